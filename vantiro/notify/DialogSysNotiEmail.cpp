/*
 * Lets the user edit a line of mail addresses and hands it back as a list. The constructor loads
 * the form, shows the given recipients and reads the limit; OK then splits the line, checks each
 * address and the number of them, and closes the dialog with 1. A failed check shows its message
 * and leaves the dialog open for correction. Cancel closes it with 0, so the caller takes the list
 * only when exec() returned 1.
 */
#include "DialogSysNotiEmail.h"

#include "NotifyDialogResources.h"

#include <AppLog.h>
#include <AppUiLoader.h>
#include <TargetEditorDialog.h>
#include <WindowTitle.h>

#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

DialogSysNotiEmail::DialogSysNotiEmail(QString recipients, QWidget *parent) : QDialog(parent)
{
    // Has to come first: it fills the widget pointers that the rest of the constructor uses.
    loadForm();
    WindowTitle::set(this, labelTitleMsg);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);

    const double scale = Util::getAppScale();
    for (QWidget *widget : {static_cast<QWidget *>(this), static_cast<QWidget *>(toolButtonCancel),
                            static_cast<QWidget *>(toolButtonOK), static_cast<QWidget *>(lineEditMail)})
        util.setLanguageFont(widget, 12 * scale);
    util.setLanguageFont(labelTitleMsg, 13.5 * scale);
    util.setLanguageFont(label_To, 13.5 * scale);

    if (labelErrorMsg)
        labelErrorMsg->clear();
    recipientsText = recipients;
    if (lineEditMail) {
        if (recipientsText.isEmpty())
            lineEditMail->setPlaceholderText(tr("E-Mail"));
        else
            lineEditMail->setText(recipientsText);
    }
    // Read once for each dialog, so a changed setting takes effect the next time the dialog is
    // opened.
    recipientsLimit = readRecipientsLimit();
}

DialogSysNotiEmail::~DialogSysNotiEmail() = default;

void DialogSysNotiEmail::loadForm()
{
    NotifyDialogResources::ensure();
    QWidget *form = AppUiLoader::loadForm(this, QStringLiteral("DialogSysNotiEmail"));
    const QString owner = QStringLiteral("DialogSysNotiEmail::loadForm");
    labelTitleMsg = TargetEditorDialog::formChild<QLabel>(form, QStringLiteral("labelTitleMsg"), owner);
    label_To = TargetEditorDialog::formChild<QLabel>(form, QStringLiteral("label_To"), owner);
    lineEditMail = TargetEditorDialog::formChild<QLineEdit>(form, QStringLiteral("lineEditMail"), owner);
    labelErrorMsg = TargetEditorDialog::formChild<QLabel>(form, QStringLiteral("labelErrorMsg"), owner);
    toolButtonCancel =
        TargetEditorDialog::formChild<QToolButton>(form, QStringLiteral("toolButtonCancel"), owner);
    toolButtonOK = TargetEditorDialog::formChild<QToolButton>(form, QStringLiteral("toolButtonOK"), owner);
}

int DialogSysNotiEmail::readRecipientsLimit()
{
    const QString group = QStringLiteral("Setting");
    const QString key = QStringLiteral("EmailRecipientsLimit");
    const QString text =
        Util::readSettingString(group, key, QString::number(DefaultRecipientsLimit)).trimmed();
    bool ok = false;
    const int limit = text.toInt(&ok);
    // Spaces around the number are trimmed, so " 20 " gives 20. "0", "-3", "ten" and a number too
    // large for an int all end in the default of 50.
    if (ok && limit >= 1)
        return limit;
    appLog(3, QStringLiteral("DialogSysNotiEmail::readRecipientsLimit ; [%1] %2 = \"%3\" is not a limit ; "
                             "using %4")
                  .arg(group, key, text.left(32))
                  .arg(DefaultRecipientsLimit));
    return DefaultRecipientsLimit;
}

void DialogSysNotiEmail::on_toolButtonOK_clicked()
{
    recipientsText = lineEditMail ? lineEditMail->text() : QString();
    emailList = recipientsText.split(QLatin1Char(';'), Qt::KeepEmptyParts, Qt::CaseSensitive);
    for (const QString &address : qAsConst(emailList)) {
        if (!Util::isValidEmail(address)) {
            if (labelErrorMsg)
                labelErrorMsg->setText(tr("Invalid email format."));
            return;
        }
    }
    // The limit itself is allowed: with 50, the 51st address is the first to be refused. The form
    // of the addresses is checked before, so a bad address is reported ahead of a list that is too
    // long.
    if (emailList.size() > recipientsLimit) {
        if (labelErrorMsg)
            labelErrorMsg->setText(tr("Sorry, a maximum of %1 recipients is allowed.").arg(recipientsLimit));
        return;
    }
    if (labelErrorMsg)
        labelErrorMsg->clear();
    done(1);
}

void DialogSysNotiEmail::on_toolButtonCancel_clicked()
{
    done(0);
}
