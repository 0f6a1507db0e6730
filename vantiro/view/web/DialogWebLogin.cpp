/*
 * Builds the prompt from a form and hands its result back through exec(): pressOk() copies the
 * field texts before done(), so the caller can read them once the window has closed. Widgets
 * missing from the form stay null, and the code here works without them. Button presses and
 * finished edits are reported to analytics by name only, without what was typed.
 */
#include "DialogWebLogin.h"

#include "AppLog.h"
#include "AppUiLoader.h"
#include "GoogleAnalyticsManager.h"
#include "WebDialogResources.h"

#include <FormChild.h>
#include <WidgetUtil.h>
#include <WindowTitle.h>

#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

DialogWebLogin::DialogWebLogin(QWidget *parent) : QDialog(parent)
{
    // Must come before the form is loaded, as it registers the resources holding it.
    WebDialogResources::ensure();
    QWidget *form = AppUiLoader::loadForm(this, QStringLiteral("DialogWebLogin"));
    // Missing::Null makes an absent child a null pointer, so each one is tested before it is used.
    FormChild formChildren(form, this,
                           QStringLiteral("DialogWebLogin::DialogWebLogin ; form child [%1] missing"),
                           FormChild::Missing::Null);
    labelTitleText = formChildren.get<QLabel>("labelTitleText");
    lineEditDeviceLoginAccount = formChildren.get<QLineEdit>("lineEditDeviceLoginAccount");
    labelDeviceAccountPic = formChildren.get<QLabel>("labelDeviceAccountPic");
    lineEditDevicePassword = formChildren.get<QLineEdit>("lineEditDevicePassword");
    labelDevicePasswordPic = formChildren.get<QLabel>("labelDevicePasswordPic");
    toolButtonCancel = formChildren.get<QToolButton>("toolButtonCancel");
    toolButtonOK = formChildren.get<QToolButton>("toolButtonOK");

    if (toolButtonCancel)
        connect(toolButtonCancel, &QToolButton::clicked, this, &DialogWebLogin::pressCancel);
    if (toolButtonOK)
        connect(toolButtonOK, &QToolButton::clicked, this, &DialogWebLogin::pressOk);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    WindowTitle::set(this, labelTitleText);

    // At a scale of 1.5 the title gets size 21, the fields and buttons 18.
    const double scale = Util::getAppScale();
    if (labelTitleText)
        util.setLanguageFont(labelTitleText, 14 * scale);
    // The casts give the list one element type, which the loop needs for a mix of line edits and
    // buttons.
    for (QWidget *widget :
         {static_cast<QWidget *>(lineEditDeviceLoginAccount), static_cast<QWidget *>(lineEditDevicePassword),
          static_cast<QWidget *>(toolButtonCancel), static_cast<QWidget *>(toolButtonOK)}) {
        if (widget)
            util.setLanguageFont(widget, 12 * scale);
    }
    if (lineEditDeviceLoginAccount) {
        lineEditDeviceLoginAccount->clear();
        lineEditDeviceLoginAccount->setPlaceholderText(tr("Username"));
        // editingFinished comes on Enter and when the field loses focus, so one visit to the
        // prompt can report it more than once.
        connect(lineEditDeviceLoginAccount, &QLineEdit::editingFinished, this,
                [this] { sendClicked(QStringLiteral("EditAccount")); });
    }
    if (lineEditDevicePassword) {
        lineEditDevicePassword->clear();
        lineEditDevicePassword->setEchoMode(QLineEdit::Password);
        lineEditDevicePassword->setPlaceholderText(tr("Password"));
        connect(lineEditDevicePassword, &QLineEdit::editingFinished, this,
                [this] { sendClicked(QStringLiteral("EditPassword")); });
    }
    // The sizes may have grown with the fonts.
    setMinimumSize(sizeHint());
    resize(sizeHint());
}

// The editingFinished handlers read gaName, which is already destroyed by the time QWidget's
// destructor runs, so the links are cut while the object is whole.
DialogWebLogin::~DialogWebLogin()
{
    // A window taken down while shown reports its focused field's leaving only
    // later, in QWidget's destructor.
    WidgetUtil::cutChildLinks(this);
}

// The name is appended to gaName, as in DialogWebLoginOK. Without an analytics manager nothing is
// sent.
void DialogWebLogin::sendClicked(const QString &name) const
{
    if (gaManager)
        gaManager->sendButtonClicked(gaName + name, QString());
}

void DialogWebLogin::pressOk()
{
    sendClicked(QStringLiteral("OK"));
    // Empty fields are accepted as they are. Any other way of closing leaves both strings empty.
    account = lineEditDeviceLoginAccount ? lineEditDeviceLoginAccount->text() : QString();
    password = lineEditDevicePassword ? lineEditDevicePassword->text() : QString();
    done(ResultOk);
}

void DialogWebLogin::pressCancel()
{
    sendClicked(QStringLiteral("Cancel"));
    done(ResultCancel);
}
