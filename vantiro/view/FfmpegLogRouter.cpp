#include "FfmpegLogRouter.h"

#include "AppLog.h"
#include "CgiRequestBuilder.h"

#include <HeldFolder.h>

#include <QByteArray>

#include <cstdarg>
#include <mutex>

extern "C" {
#include <libavutil/log.h>
}

namespace {

// The innermost session scope of this thread; null outside any.
thread_local const std::function<bool()> *sessionTearingDown = nullptr;

void routeLine(void *avcl, int level, const char *format, va_list args)
{
    const bool tearingDown = sessionTearingDown && (*sessionTearingDown)();
    const int appLevel = FfmpegLogRouter::appLevelFor(level, tearingDown);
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
    // A line can carry what a camera sent (a stream's title, its metadata):
    // FFmpeg breaks such a value at its own line breaks into one line of
    // ours, which must stay one line of the log.
    const QString line = FfmpegLogRouter::redact(HeldFolder::printableName(pending));
    pending.clear();
    if (line.trimmed().isEmpty())
        return;
    if (appLevel == FfmpegLogRouter::TeardownLevel && FfmpegLogRouter::appLevelFor(level) < appLevel)
        appLog(appLevel, QStringLiteral("FFmpeg (stream cut at teardown): %1").arg(line));
    else
        appLog(appLevel, QStringLiteral("FFmpeg: %1").arg(line));
}

} // namespace

FfmpegLogRouter::SessionScope::SessionScope(std::function<bool()> tearingDown)
    : check(std::move(tearingDown)), outer(sessionTearingDown)
{
    sessionTearingDown = &check;
}

FfmpegLogRouter::SessionScope::~SessionScope()
{
    sessionTearingDown = outer;
}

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

int FfmpegLogRouter::appLevelFor(int ffmpegLevel, bool tearingDown)
{
    const int level = appLevelFor(ffmpegLevel);
    // Errors and warnings only: a fatal fault stays one, information stays so.
    const bool demoted = tearingDown && ffmpegLevel > AV_LOG_FATAL && level >= 0 && level < TeardownLevel;
    return demoted ? TeardownLevel : level;
}
