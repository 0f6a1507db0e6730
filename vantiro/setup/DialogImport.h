#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QLabel;
class QScrollArea;
class QToolButton;

// The import's confirmation: what the file holds next to what is stored, a
// limit warning, "Delete All and Import" and OK. Closing the window cancels.
class DialogImport : public QDialog
{
    Q_OBJECT

public:
    explicit DialogImport(QWidget *parent = nullptr);

    void setTexts(const QString &title, const QString &text);
    void setWarning(const QString &text);
    void clearWarning();
    void setBlocked(bool blocked);
    void disableDeleteAll();
    bool isDeleteAllChecked() const;
    void updateImportButton();

    QLabel *importDataLabel() const { return labelImportData; }
    QLabel *warningLabel() const { return labelWarning; }
    QCheckBox *deleteAllBox() const { return checkBoxDeleteAllAndImport; }
    QToolButton *importButton() const { return toolButtonImport; }

public slots:
    void pressImport();
    void handleCheckBoxChange();

private:
    void setupWindow();

    QLabel *labelTitleText = nullptr;
    QScrollArea *scrollArea = nullptr;
    QLabel *labelImportData = nullptr;
    QLabel *labelWarning = nullptr;
    QCheckBox *checkBoxDeleteAllAndImport = nullptr;
    QToolButton *toolButtonImport = nullptr;
    bool importBlocked = false;
};
