#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

// Asks for the name and remark of one NDI group; accepted (result 1) only with
// a name that is not empty and not another group's.
class DialogNDIGroupEdit : public QDialog
{
    Q_OBJECT

public:
    // editedUid: the group being edited (its own name may be kept), -1 for a new one.
    DialogNDIGroupEdit(QString name, QString remark, QWidget *parent = nullptr, int editedUid = -1);
    ~DialogNDIGroupEdit() override;

    // What was entered, as typed (not trimmed); read after the dialog was accepted.
    QString groupName() const { return name; }
    QString groupRemark() const { return remark; }

    QLineEdit *nameEdit() const { return editName; }
    QLineEdit *remarkEdit() const { return editRemark; }

public slots:
    void on_pushButtonOK_clicked();
    void on_pushButtonCancel_clicked();

private:
    void setupFonts();

    QString name;
    QString remark;
    int editedUid = -1;
    QWidget *form = nullptr;
    QLabel *labelTitle = nullptr;
    QLineEdit *editName = nullptr;
    QLineEdit *editRemark = nullptr;
    QPushButton *pushButtonOK = nullptr;
    QPushButton *pushButtonCancel = nullptr;
};
