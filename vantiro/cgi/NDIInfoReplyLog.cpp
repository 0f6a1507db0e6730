/*
 * Sorts unreadable NDI answers into two kinds of log line, with a process-wide set of camera
 * addresses that keeps the stream-settings line from repeating. After forgetNotedCameras() empties
 * the set, each camera can be noted again.
 */
#include "NDIInfoReplyLog.h"

#include "CgiReplyParser.h"

#include <AppLog.h>

#include <QMutex>
#include <QMutexLocker>
#include <QSet>

namespace {

// The addresses of the cameras whose stream-settings answer was noted.
struct NotedCameras
{
    QMutex mutex;
    QSet<QString> addresses;
};

NotedCameras &notedCameras()
{
    static NotedCameras noted;
    return noted;
}

} // namespace

void NDIInfoReplyLog::unreadable(const QString &cameraIP, const QString &text)
{
    if (CgiReplyParser::isNDIStreamSettingsAnswer(text)) {
        NotedCameras &noted = notedCameras();
        {
            // Look-up and insert share one lock, so of two threads with the same new address only
            // one goes on to log. The block ends before appLog(), which runs without this mutex.
            QMutexLocker lock(&noted.mutex);
            if (noted.addresses.contains(cameraIP))
                return;
            noted.addresses.insert(cameraIP);
        }
        appLog(4, QStringLiteral("replyNDIInfo ; IP[%1] answers the NDI question with its stream settings: "
                                 "no NDI on this camera (noted once) ; reply [%2]")
                      .arg(cameraIP, CgiReplyParser::logText(text)));
        return;
    }
    appLog(
        2,
        QStringLiteral("replyNDIInfo Error :IP[%1] reply [%2]").arg(cameraIP, CgiReplyParser::logText(text)));
}

void NDIInfoReplyLog::forgetNotedCameras()
{
    NotedCameras &noted = notedCameras();
    QMutexLocker lock(&noted.mutex);
    noted.addresses.clear();
}
