#pragma once

#include <Util.h>

#include <QDialog>
#include <QString>
#include <QStringList>

class QLabel;
class QLineEdit;
class QToolButton;

// The modal recipients dialog behind the rule editor's "Settings" button: one
// line of addresses separated by ";", each checked for a valid form, at most
// [Setting] EmailRecipientsLimit of them. Errors show in the dialog itself;
// exec() returns 1 after a valid OK, and the caller then reads getEmailList().
//
// GUI thread only.
class DialogSysNotiEmail : public QDialog
{
    Q_OBJECT

public:
    static constexpr int DefaultRecipientsLimit = 50;

    // recipients: the current addresses joined with ";".
    explicit DialogSysNotiEmail(QString recipients, QWidget *parent = nullptr);
    ~DialogSysNotiEmail() override;

    // The addresses of the last valid OK (the dialog's result).
    QStringList getEmailList() const { return emailList; }
    // The recipients line as last read.
    QString getRecipientsText() const { return recipientsText; }
    int getRecipientsLimit() const { return recipientsLimit; }

    // [Setting] EmailRecipientsLimit; a value that is not a whole number of at
    // least 1 reads as the default (it would otherwise refuse every list).
    static int readRecipientsLimit();

public slots:
    void on_toolButtonOK_clicked();
    void on_toolButtonCancel_clicked();

private:
    void loadForm();

    QString recipientsText;
    QStringList emailList;

    QLabel *labelTitleMsg = nullptr;
    QLabel *label_To = nullptr;
    QLineEdit *lineEditMail = nullptr;
    QLabel *labelErrorMsg = nullptr;
    QToolButton *toolButtonCancel = nullptr;
    QToolButton *toolButtonOK = nullptr;

    Util util;
    int recipientsLimit = DefaultRecipientsLimit;
};
