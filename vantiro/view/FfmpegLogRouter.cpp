#include "FfmpegLogRouter.h"

#include "AppLog.h"
#include "CgiRequestBuilder.h"

#include <QByteArray>

#include <cstdarg>
#include <mutex>

extern "C" {
#include <libavutil/log.h>
}

namespace {

void routeLine(void *avcl, int level, const char *format, va_list args)
{
    const int appLevel = FfmpegLogRouter::appLevelFor(level);
    if (appLevel < 0)
        return;
    // FFmpeg builds one line from several calls; each thread keeps its own part.
    thread_local QByteArray pending;
    thread_local int printPrefix = 1;
    char text[2048];
    av_log_format_line2(avcl, level, format, args, text, int(sizeof text), &printPrefix);
    pending += text;
    if (!pending.endsWith('\n'))
        return;
    pending.chop(1);
    const QString line = FfmpegLogRouter::redact(QString::fromUtf8(pending));
    pending.clear();
    if (!line.trimmed().isEmpty())
        appLog(appLevel, QStringLiteral("FFmpeg: %1").arg(line));
}

} // namespace

void FfmpegLogRouter::install()
{
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_callback(routeLine); });
}

QString FfmpegLogRouter::redact(const QString &text)
{
    return CgiRequestBuilder::redactedUrl(text);
}

int FfmpegLogRouter::appLevelFor(int ffmpegLevel)
{
    if (ffmpegLevel <= AV_LOG_ERROR)
        return 2;
    if (ffmpegLevel <= AV_LOG_WARNING)
        return 3;
    if (ffmpegLevel <= AV_LOG_INFO)
        return 7;
    return -1;
}
