#include "EmailSetting.h"

#include "LoginFormChildren.h"
#include "LoginResources.h"

#include <AppLog.h>
#include <AppUiLoader.h>
#include <DBManager.h>
#include <GoogleAnalyticsManager.h>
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

    Util fallbackUtil;
    const Util &fonts = util ? *util : fallbackUtil;
    const double s = Util::getAppScale();
    fonts.setLanguageFont(this, 12 * s);
    fonts.setLanguageFont(labelEmailSettingTitle, 13.5 * s);
    fonts.setLanguageFont(lineEditMail, 12 * s);
    fonts.setLanguageFont(lineEditMailConfirm, 12 * s);
    fonts.setLanguageFont(labelErrorMsg, 10.5 * s);
    fonts.setLanguageFont(toolButtonSave, 12 * s);

    setWindowTitle(QStringLiteral(" "));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    labelErrorMsg->hide();
    lineEditMail->setPlaceholderText(tr("User E-Mail"));
    lineEditMailConfirm->setPlaceholderText(tr("Confirm your E-Mail"));
}

EmailSetting::~EmailSetting() = default;

void EmailSetting::comfirmAdminEmail()
{
    if (gaManager)
        gaManager->sendButtonClicked(QStringLiteral("EmailSettingOk"), QString());
    const QString mail = lineEditMail->text();
    const QString confirm = lineEditMailConfirm->text();
    if (!Util::isValidEmail(mail)) {
        WidgetUtil::showMessage(tr("Warning"), tr("Error E-Mail format."), nullptr);
        return;
    }
    if (mail != confirm) {
        WidgetUtil::showMessage(tr("Warning"), tr("E-Mail is not matched."), nullptr);
        return;
    }
    bool stored = false;
    if (dbManager && account) {
        PTZAccount copy = *account;
        copy.email = mail;
        stored = dbManager->writeAccountData(copy);
    }
    if (stored) {
        account->email = mail;
        appLog(4, QStringLiteral("comfirmAdminEmail successful, email=[%1]").arg(mail));
        accept();
        return;
    }
    WidgetUtil::showMessage(tr("Warning"), tr("Fetch database error."), nullptr);
    appLog(3, QStringLiteral("comfirmAdminEmail Fail email=[%1]").arg(account ? account->email : QString()));
}
