/*
 * Shows import progress as one text put together from a message, zero to three dots and an
 * optional step. The timer, startProcessing and setMessageText each change one part and then
 * rebuild the text in updateMessage. The dots move only while the event loop runs, so a long
 * import must let events through.
 */
#include "DialogImportProcessing.h"

#include "ImportForms.h"

#include <Util.h>
#include <WindowTitle.h>

#include <QLabel>
#include <QVBoxLayout>

DialogImportProcessing::DialogImportProcessing(QWidget *parent) : QDialog(parent)
{
    FormChild formChildren = ImportForms::loadForm(this, QStringLiteral("DialogImportProcessing"));
    labelTitleText = formChildren.get<QLabel>("labelTitleText");
    labelMessageText = formChildren.get<QLabel>("labelMessageText");
    labelTitleText->setText(tr("Import"));
    labelMessageText->setText(tr("Importing..."));

    WindowTitle::set(this, labelTitleText);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    setWindowModality(Qt::WindowModal);
    Util util;
    util.setLanguageFont(labelTitleText, 14 * Util::getAppScale());
    util.setLanguageFont(labelMessageText, 14 * Util::getAppScale());
    timer.setInterval(1000);
    connect(&timer, &QTimer::timeout, this, &DialogImportProcessing::handleProcessTimeOut);
}

DialogImportProcessing::~DialogImportProcessing()
{
    // Cut before the members and the base class are destroyed, so no timeout can reach a dialog
    // that is partly gone.
    timer.disconnect(this);
    timer.stop();
}

void DialogImportProcessing::startProcessing(const QString &title, const QString &message)
{
    labelTitleText->setText(title);
    WindowTitle::set(this, title);
    this->message = message;
    updateMessage();
    // start() on a running timer would begin its interval anew; a repeated call thus changes the
    // texts without disturbing the dots.
    if (!timer.isActive())
        timer.start();
}

void DialogImportProcessing::setMessageText(const QString &text)
{
    stepText = text;
    updateMessage();
}

QString DialogImportProcessing::shownText() const
{
    return labelMessageText->text();
}

void DialogImportProcessing::handleProcessTimeOut()
{
    // Runs 0, 1, 2, 3 and back to 0.
    dotCount = (dotCount + 1) % 4;
    updateMessage();
}

void DialogImportProcessing::updateMessage()
{
    // With the message "Importing", two dots and the step "3/12" the label reads "Importing.." and
    // below it "(3/12)".
    QString text = message + QString(dotCount, QLatin1Char('.'));
    if (!stepText.isEmpty())
        text += QStringLiteral("\n(%1)").arg(stepText);
    labelMessageText->setText(text);
}
