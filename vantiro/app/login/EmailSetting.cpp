/*
 * Asks for an e-mail address twice and stores it with the account the caller passed in. The
 * constructor loads the form, looks up its children and wires the Save button and the Return key
 * to comfirmAdminEmail. That slot checks the format, then equality, then writes to the database;
 * refuse reports a bad entry and leaves the dialog open, while a stored address closes it as
 * accepted. The dialog deletes neither the database manager nor the account, and both must stay
 * valid while it can save.
 */
#include "EmailSetting.h"

#include "LoginFormChildren.h"
#include "LoginResources.h"

#include <AppLog.h>
#include <AppUiLoader.h>
#include <DBManager.h>
#include <GoogleAnalyticsManager.h>
#include <HeldFolder.h>
#include <PTZAccount.h>
#include <Util.h>
#include <WidgetUtil.h>

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

EmailSetting::EmailSetting(DBManager *db, Util *utilObject, PTZAccount *accountRecord, QWidget *parent)
    : QDialog(parent), dbManager(db), util(utilObject), account(accountRecord)
{
    // The form lives in these resources, so they must be registered before loadForm looks for it.
    LoginResources::ensure();
    QWidget *form = AppUiLoader::loadForm(this, QStringLiteral("EmailSetting"));
    const char *owner = "EmailSetting::EmailSetting";
    frame.find(form, owner);
    LoginFormChildren::find(form, labelEmailSettingTitle, "labelEmailSettingTitle", owner);
    LoginFormChildren::find(form, lineEditMail, "lineEditMail", owner);
    LoginFormChildren::find(form, lineEditMailConfirm, "lineEditMailConfirm", owner);
    LoginFormChildren::find(form, labelEmailSettingPic1, "labelEmailSettingPic1", owner);
    LoginFormChildren::find(form, labelEmailSettingPic2, "labelEmailSettingPic2", owner);
    LoginFormChildren::find(form, labelErrorMsg, "labelErrorMsg", owner);
    LoginFormChildren::find(form, toolButtonSave, "toolButtonSave", owner);

    connect(toolButtonSave, &QToolButton::clicked, this, &EmailSetting::comfirmAdminEmail);
    // Return goes on to the confirmation, and there saves.
    connect(lineEditMail, &QLineEdit::returnPressed, this, [this] {
        if (lineEditMailConfirm->text().isEmpty())
            lineEditMailConfirm->setFocus(Qt::TabFocusReason);
        else
            comfirmAdminEmail();
    });
    connect(lineEditMailConfirm, &QLineEdit::returnPressed, this, &EmailSetting::comfirmAdminEmail);

    // The utility object may be null; this local one then sets the fonts. The reference is not
    // used after the constructor ends, so a stack object is enough.
    Util fallbackUtil;
    const Util &fonts = util ? *util : fallbackUtil;
    const double s = Util::getAppScale();
    fonts.setLanguageFont(this, 12 * s);
    fonts.setLanguageFont(labelEmailSettingTitle, 13.5 * s);
    fonts.setLanguageFont(lineEditMail, 12 * s);
    fonts.setLanguageFont(lineEditMailConfirm, 12 * s);
    fonts.setLanguageFont(labelErrorMsg, 10.5 * s);
    fonts.setLanguageFont(toolButtonSave, 12 * s);

    setWindowTitle(labelEmailSettingTitle->text());
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    labelErrorMsg->hide();
    lineEditMail->setPlaceholderText(tr("User E-Mail"));
    lineEditMailConfirm->setPlaceholderText(tr("Confirm your E-Mail"));
    // A step of the log-in: closing it leaves the operator at the log-in
    // window and never ends the program.
    setAttribute(Qt::WA_QuitOnClose, false);
    // Typing starts in the address field.
    lineEditMail->setFocus(Qt::OtherFocusReason);
}

void EmailSetting::refuse(const QString &text, QLineEdit *field)
{
    // The box belongs to this dialog; afterwards the field to correct has the
    // focus, its text selected so that typing replaces it.
    WidgetUtil::showMessage(tr("Warning"), text, this);
    field->setFocus(Qt::OtherFocusReason);
    field->selectAll();
}

EmailSetting::~EmailSetting() = default;

void EmailSetting::comfirmAdminEmail()
{
    if (gaManager)
        gaManager->sendButtonClicked(QStringLiteral("EmailSettingOk"), QString());
    const QString mail = lineEditMail->text();
    const QString confirm = lineEditMailConfirm->text();
    if (!Util::isValidEmail(mail)) {
        refuse(tr("Error E-Mail format."), lineEditMail);
        return;
    }
    // The comparison is exact, with no trimming and no case folding: an address starting with ann
    // does not match one starting with Ann.
    if (mail != confirm) {
        refuse(tr("E-Mail is not matched."), lineEditMailConfirm);
        return;
    }
    bool stored = false;
    if (dbManager && account) {
        // The new address goes into a copy first, so a failed write leaves the caller's account
        // with its old address.
        PTZAccount copy = *account;
        copy.email = mail;
        stored = dbManager->writeAccountData(copy);
    }
    if (stored) {
        account->email = mail;
        appLog(
            4,
            QStringLiteral("comfirmAdminEmail successful, email=[%1]").arg(HeldFolder::printableName(mail)));
        accept();
        return;
    }
    // Reached when the write fails and also when the database manager or the account is null; the
    // dialog stays open for another try.
    WidgetUtil::showMessage(tr("Warning"), tr("Fetch database error."), this);
    // The log names the address the account still holds, not the one just typed.
    appLog(3, QStringLiteral("comfirmAdminEmail Fail email=[%1]")
                  .arg(account ? HeldFolder::printableName(account->email) : QString()));
}
