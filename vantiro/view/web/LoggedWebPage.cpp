/*
 * Turns each console message of a page's scripts into one log line with level, source and line
 * number.
 */
#include "LoggedWebPage.h"

#include <AppLog.h>

#include <QWebEngineProfile>

LoggedWebPage::LoggedWebPage(QWebEngineProfile *profile, QObject *parent) : QWebEnginePage(profile, parent) {}

void LoggedWebPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message,
                                             int lineNumber, const QString &sourceID)
{
    static const char *const LevelNames[] = {"info", "warning", "error"};
    // Keeps a level outside the three names from indexing past the table.
    const int index = qBound(0, int(level), 2);
    // One entry per message, whatever line ends the page put in it.
    QString text = message;
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // The text is filled in last, so a percent sequence in it is not taken for a placeholder.
    appLog(7, QStringLiteral("LoggedWebPage ; console %1 [%2:%3] %4")
                  .arg(QLatin1String(LevelNames[index]), sourceID)
                  .arg(lineNumber)
                  .arg(text));
}
