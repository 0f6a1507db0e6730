/*
 * Runs gst_init_check behind a once-flag and keeps its outcome in statics, so later callers on
 * whichever thread get the first attempt's result and text, without a retry.
 */
#include "RtspGst.h"

#include <mutex>

namespace RtspGst {

bool init(QString *error)
{
    static std::once_flag once;
    static bool ok = false;
    static QString why;
    std::call_once(once, [] {
        GError *gerror = nullptr;
        ok = gst_init_check(nullptr, nullptr, &gerror);
        if (!ok)
            why =
                QStringLiteral("GStreamer: %1").arg(QString::fromUtf8(gerror ? gerror->message : "no init"));
        g_clear_error(&gerror);
    });
    if (!ok && error)
        *error = why;
    return ok;
}

} // namespace RtspGst
