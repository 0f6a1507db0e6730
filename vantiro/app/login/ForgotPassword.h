#pragma once

#include "LoginDialogFrame.h"

#include <PTZAccount.h>
#include <Util.h>

#include <QDialog>
#include <QList>
#include <QString>

class DBManager;
class MsgHandler;
class QGridLayout;
class QLabel;
class QLineEdit;
class QScrollArea;
class QTimer;
class QToolButton;
class QVBoxLayout;
class SendEmail;

// The forgotten-password dialog: finds the account of an e-mail address, has a
// new random password mailed to it through the mail relay, and stores that
// password only after the relay accepted the mail.
class ForgotPassword : public QDialog
{
    Q_OBJECT

public:
    // States shown by handleState.
    enum State
    {
        StateSent = 11,
        StateBadAddress = 12,
        StateNoAccount = 13,
        StateCancelled = 14,
        StateSendFail = 15,
        StateStoreFail = 16,
        StateIdle = 17
    };
    static constexpr int PasswordLength = 8;
    static constexpr int AnimationIntervalMs = 500;

    explicit ForgotPassword(QWidget *parent = nullptr);
    ~ForgotPassword() override;

    void setAccountList(QList<PTZAccount> *list);
    // Set only when none is set yet.
    void setDBManager(DBManager *db);
    void resetState();

    int state() const { return stateCode; }
    SendEmail *currentSender() const { return sender; }
    QString statusText() const;

public slots:
    void clickForgotMail();
    void updateUI();
    void changePassword();
    void getSendFail();
    void sendAssignEmail(PTZAccount &accountInput);
    QString getRandomString();
    void handleState(int code);

protected:
    void closeEvent(QCloseEvent *event) override;
    // Esc while the mail is on its way is refused like the close button.
    void reject() override;

private:
    void enableInput(bool on);
    bool fromOldSender() const;

    QTimer *timer = nullptr;
    LoginDialogFrame frame;
    QLabel *labelForgotMsg = nullptr;
    QLineEdit *lineEditForgetMail = nullptr;
    QLabel *label = nullptr;
    QLabel *labelErrorMsg = nullptr;
    QToolButton *toolButtonOK = nullptr;

    QList<PTZAccount> *accountList = nullptr;
    PTZAccount *account = nullptr;
    Util util;
    QString labelText;
    DBManager *dbManager = nullptr;
    int stateCode = StateIdle;
    QString newPassword;
    QString oldPassword;
    SendEmail *sender = nullptr;
    MsgHandler *msgHandler = nullptr;
};
