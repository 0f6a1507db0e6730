#pragma once

#include <QString>

// The log line of an answer to the NDI question that gives no NDI group. A
// camera whose dialect answers with its stream settings (storks, webui) has no
// NDI by design: that is noted once per camera address, at level 4, however
// often the question is asked. Any other answer that cannot be read is an
// error (level 2) each time. Thread-safe: both request paths call it from
// their own threads.
class NDIInfoReplyLog
{
public:
    // text: the reply body as the reader took it.
    static void unreadable(const QString &cameraIP, const QString &text);
    // The cameras noted so far are forgotten (tests start over with it).
    static void forgetNotedCameras();
};
