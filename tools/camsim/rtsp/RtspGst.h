#pragma once

// The GStreamer headers of the RTSP module. GLib's headers use "signals" as a
// field name, which Qt defines as a keyword: keep it out of their way.
#pragma push_macro("signals")
#undef signals
#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>
#include <gst/rtsp-server/rtsp-server.h>
#pragma pop_macro("signals")

#include <QString>

namespace RtspGst {
// Initialises GStreamer once per process; false with a reason when it cannot.
bool init(QString *error);
} // namespace RtspGst
