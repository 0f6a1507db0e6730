#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QLabel;
class QRadioButton;
class QToolButton;

// The import's conflict question: a stored device and the imported one that
// matches it, Replace or Append, and "Do this for all conflicts". The choice
// stays for the next question asked through the same dialog.
class DialogImportConfiguration : public QDialog
{
    Q_OBJECT

public:
    explicit DialogImportConfiguration(QWidget *parent = nullptr);

    void setMessage(const QString &text);
    bool isReplace() const;
    bool isDoThisForAll() const;

    QLabel *messageLabel() const { return labelMsg; }
    QRadioButton *replaceButton() const { return radioButtonReplace; }
    QRadioButton *appendButton() const { return radioButtonAppend; }
    QCheckBox *doThisAllBox() const { return checkBoxDoThisAll; }
    QToolButton *okButton() const { return toolButtonOK; }

public slots:
    void pressOK();
    void handleCheckBoxChange() {}
    void clickedReplaceRadio() {}
    void clickedAppendRadio() {}

private:
    QLabel *labelTitleText = nullptr;
    QLabel *labelMsg = nullptr;
    QRadioButton *radioButtonReplace = nullptr;
    QRadioButton *radioButtonAppend = nullptr;
    QCheckBox *checkBoxDoThisAll = nullptr;
    QToolButton *toolButtonOK = nullptr;
};
