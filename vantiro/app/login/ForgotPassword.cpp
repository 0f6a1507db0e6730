#include "ForgotPassword.h"

#include "LoginFormChildren.h"
#include "LoginResources.h"

#include <AppLog.h>
#include <AppUiLoader.h>
#include <DBManager.h>
#include <GoogleAnalyticsManager.h>
#include <HeldFolder.h>
#include <MsgHandler.h>
#include <SendEmail.h>
#include <TemplateUtil.h>
#include <WidgetUtil.h>

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

ForgotPassword::ForgotPassword(QWidget *parent) : QDialog(parent)
{
    LoginResources::ensure();
    timer = new QTimer(this);
    stateCode = StateIdle;
    QWidget *form = AppUiLoader::loadForm(this, QStringLiteral("ForgotPassword"));
    const char *owner = "ForgotPassword::ForgotPassword";
    frame.find(form, owner);
    LoginFormChildren::find(form, labelForgotMsg, "labelForgotMsg", owner);
    LoginFormChildren::find(form, lineEditForgetMail, "lineEditForgetMail", owner);
    LoginFormChildren::find(form, label, "label", owner);
    LoginFormChildren::find(form, labelErrorMsg, "labelErrorMsg", owner);
    LoginFormChildren::find(form, toolButtonOK, "toolButtonOK", owner);

    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    connect(toolButtonOK, &QToolButton::clicked, this, &ForgotPassword::clickForgotMail);
    // Return in the field is the OK button, as in the log-in window.
    connect(lineEditForgetMail, &QLineEdit::returnPressed, this, &ForgotPassword::clickForgotMail);
    timer->setInterval(AnimationIntervalMs);
    connect(timer, &QTimer::timeout, this, &ForgotPassword::updateUI);
    msgHandler = TemplateUtil<MsgHandler>::acquireInstantiate();

    // Named as the log-in window's button that opens it.
    setWindowTitle(QCoreApplication::translate("VantiroForm", "Forgot Password"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    const double s = Util::getAppScale();
    util.setLanguageFont(this, 12 * s);
    util.setLanguageFont(labelForgotMsg, 13.5 * s);
    util.setLanguageFont(labelErrorMsg, 10.5 * s);
    util.setLanguageFont(toolButtonOK, 12 * s);
    util.setLanguageFont(lineEditForgetMail, 12 * s);
    lineEditForgetMail->setPlaceholderText(tr("E-Mail"));
    labelText = labelErrorMsg->text();
    enableInput(true);
    account = nullptr;
    newPassword.clear();
    oldPassword.clear();
    stateCode = StateIdle;
    lineEditForgetMail->clear();
    // The log-in window is hidden while this dialog is up: closing it hands
    // back to that window and never ends the program.
    setAttribute(Qt::WA_QuitOnClose, false);
    // Typing starts in the address field.
    lineEditForgetMail->setFocus(Qt::OtherFocusReason);
}

ForgotPassword::~ForgotPassword()
{
    if (msgHandler)
        TemplateUtil<MsgHandler>::release(msgHandler);
    resetState();
}

void ForgotPassword::setAccountList(QList<PTZAccount> *list)
{
    accountList = list;
}

void ForgotPassword::setDBManager(DBManager *db)
{
    if (!dbManager)
        dbManager = db;
}

QString ForgotPassword::statusText() const
{
    return labelErrorMsg->text();
}

void ForgotPassword::enableInput(bool on)
{
    toolButtonOK->setEnabled(on);
    lineEditForgetMail->setEnabled(on);
}

void ForgotPassword::resetState()
{
    labelErrorMsg->setText(labelText);
    if (sender) {
        disconnect(sender, nullptr, this, nullptr);
        // Later: this may run inside one of the sender's own signals.
        sender->deleteLater();
        sender = nullptr;
    }
}

void ForgotPassword::clickForgotMail()
{
    if (gaManager)
        gaManager->sendButtonClicked(QStringLiteral("DialogForgotMail"), QString());
    timer->start();
    enableInput(false);
    stateCode = StateIdle;

    const QString text = lineEditForgetMail->text();
    if (!Util::isValidEmail(text)) {
        stateCode = StateBadAddress;
        handleState(StateBadAddress);
        enableInput(true);
        return;
    }
    if (accountList) {
        for (PTZAccount &candidate : *accountList) {
            if (candidate.email == text) {
                account = &candidate;
                sendAssignEmail(candidate);
                return;
            }
        }
    }
    stateCode = StateNoAccount;
    handleState(StateNoAccount);
}

void ForgotPassword::sendAssignEmail(PTZAccount &accountInput)
{
    newPassword = getRandomString();
    oldPassword = accountInput.password;
    resetState();

    sender = new SendEmail(accountInput.email, newPassword);
    // Queued: the answer is handled (with its modal box) after the sender has
    // left its own signal, so resetState may delete it at any time.
    connect(sender, &SendEmail::sendFail, this, &ForgotPassword::getSendFail, Qt::QueuedConnection);
    connect(sender, &SendEmail::sendSuccess, this, &ForgotPassword::changePassword, Qt::QueuedConnection);

    QString html = labelErrorMsg->text();
    Util::replaceHtmlText(html, tr("Sending E-Mail ..."));
    labelErrorMsg->setText(html);
    appLog(4,
           QStringLiteral("Sending E-Mail ... email[%1]").arg(HeldFolder::printableName(accountInput.email)));
    // After the status line is set: a relay that is not configured answers
    // from the event loop, never inside this call.
    sender->sendPasswordMail();
}

QString ForgotPassword::getRandomString()
{
    static const QString alphabet =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789");
    QString result;
    result.reserve(PasswordLength);
    QRandomGenerator *generator = QRandomGenerator::system();
    for (int i = 0; i < PasswordLength; ++i)
        result += alphabet.at(int(generator->bounded(quint32(alphabet.size()))));
    return result;
}

void ForgotPassword::updateUI()
{
    if (!sender || !sender->isSending() || stateCode != StateIdle)
        return;
    QString text = tr("Sending E-Mail");
    const QString current = labelErrorMsg->text();
    if (current.size() < text.size() + 4)
        text = current + QLatin1Char('.');
    labelErrorMsg->setText(text);
}

bool ForgotPassword::fromOldSender() const
{
    // An answer of a sender that a newer attempt has replaced.
    QObject *origin = QObject::sender();
    return origin && origin != sender;
}

void ForgotPassword::changePassword()
{
    if (fromOldSender())
        return;
    if (!account) {
        stateCode = StateStoreFail;
        return;
    }
    if (!dbManager) {
        stateCode = StateStoreFail;
        handleState(StateStoreFail);
        return;
    }
    if (!newPassword.isEmpty())
        account->password = newPassword;
    // The clear password is hashed on the way in; the record then holds the
    // stored form.
    if (dbManager->writeAccountData(*account)) {
        newPassword.clear();
        stateCode = StateSent;
        handleState(StateSent);
        appLog(4, QStringLiteral("forgot password and updateAccount successful"));
        close();
        return;
    }
    appLog(3, QStringLiteral("forgot password but updateAccount Fail"));
    stateCode = StateStoreFail;
    account->password = oldPassword;
    newPassword.clear();
    handleState(StateStoreFail);
}

void ForgotPassword::getSendFail()
{
    if (fromOldSender())
        return;
    newPassword.clear();
    stateCode = StateSendFail;
    handleState(StateSendFail);
    appLog(3, QStringLiteral("getSendFail"));
}

void ForgotPassword::handleState(int code)
{
    timer->stop();
    // Each box belongs to this dialog: closing it leaves the dialog open.
    switch (code) {
    case StateSent:
        WidgetUtil::showMessage(tr("Notification"), tr("Your password has been sent."), this);
        return;
    case StateBadAddress:
        WidgetUtil::showMessage(tr("Error"), tr("Error E-Mail format."), this);
        break;
    case StateNoAccount:
        WidgetUtil::showMessage(tr("Error"), tr("No such E-Mail."), this);
        break;
    case StateSendFail:
        // Whole: the setting to fix names a file path.
        WidgetUtil::showMessage(tr("Error"), SendEmail::withRelayProblem(tr("Send E-Mail Fail.")), this, true,
                                true);
        break;
    case StateStoreFail:
        WidgetUtil::showMessage(tr("Error"), tr("Update password to database Fail!"), this);
        break;
    default:
        break;
    }
    labelErrorMsg->setText(tr("Enter your e-mail to get a your password"));
    enableInput(true);
    if (code != StateCancelled) {
        // Disabled while checking, the field lost the focus; an address typed
        // again replaces the refused one.
        lineEditForgetMail->setFocus(Qt::OtherFocusReason);
        lineEditForgetMail->selectAll();
    }
}

void ForgotPassword::closeEvent(QCloseEvent *event)
{
    if (sender) {
        if (sender->isSending() && stateCode == StateIdle) {
            // The mail is on its way: the dialog stays until the relay answers
            // (or the request times out, which ends in the failure state).
            event->ignore();
            return;
        }
        timer->stop();
        QDialog::closeEvent(event);
        return;
    }
    timer->stop();
    resetState();
    stateCode = StateCancelled;
    handleState(StateCancelled);
    QDialog::closeEvent(event);
}

void ForgotPassword::reject()
{
    if (sender && sender->isSending() && stateCode == StateIdle)
        return;
    QDialog::reject();
}
