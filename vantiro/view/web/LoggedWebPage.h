#pragma once

#include <QWebEnginePage>

class QWebEngineProfile;

// A camera's web page whose script console messages go to the log at debug
// level instead of the terminal: they are the camera's, not faults of ours.
class LoggedWebPage : public QWebEnginePage
{
    Q_OBJECT

public:
    explicit LoggedWebPage(QWebEngineProfile *profile, QObject *parent = nullptr);

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message, int lineNumber,
                                  const QString &sourceID) override;
};
