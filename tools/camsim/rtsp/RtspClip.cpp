/*
 * Reads an MP4 fixture completely into memory as compressed access units, and shares the result
 * between all users of the same path. load looks in a process-wide cache and otherwise has
 * readFile run a GStreamer pipeline to its end, then collect the buffers, caps and picture data
 * from its two sinks. The parameter sets are then cut out of the first video frame and the audio
 * is trimmed to the video's length. A clip owns one reference to each buffer and caps it holds and
 * gives them back in its destructor.
 */
#include "RtspGst.h"

#include "RtspClip.h"

#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

namespace {

// The VPS/SPS/PPS NAL units of an Annex-B access unit, each with a 4-byte start code.
QByteArray parameterSetsOf(const QByteArray &au, bool hevc)
{
    // Example for H.264: in 00 00 00 01 67 AA 00 00 00 01 68 BB the first start code is found at
    // 1, so the payload begins at 4. The next one is at 7, and the zero at 6 belongs to it, so the
    // unit is 67 AA. 0x67 & 0x1F is 7, an SPS; 0x68 gives 8, a PPS. In HEVC the type sits one bit
    // higher: 0x40 gives 32, a VPS.
    QByteArray sets;
    const int n = au.size();
    const auto *p = reinterpret_cast<const uchar *>(au.constData());
    int i = 0;
    // Finds the three-byte form 00 00 01, which also matches the tail of a four-byte code; n means
    // there is none, which ends the loop below.
    auto nextStart = [&](int from) {
        for (int k = from; k + 2 < n; ++k) {
            if (p[k] == 0 && p[k + 1] == 0 && p[k + 2] == 1)
                return k;
        }
        return n;
    };
    i = nextStart(0);
    while (i < n) {
        const int payload = i + 3;
        int next = nextStart(payload);
        int end = next;
        // A 4-byte start code of the next unit: its leading zero is not ours.
        if (end < n && end > payload && p[end - 1] == 0)
            --end;
        if (payload < n) {
            const int type = hevc ? (p[payload] >> 1) & 0x3F : p[payload] & 0x1F;
            const bool isSet = hevc ? (type >= 32 && type <= 34) : (type == 7 || type == 8);
            if (isSet) {
                // The length is given because the text begins with a zero byte and would otherwise
                // count as empty.
                sets.append(QByteArray::fromRawData("\0\0\0\1", 4));
                sets.append(au.mid(payload, end - payload));
            }
        }
        i = next;
    }
    return sets;
}

// Returns a deep copy, since the mapped memory may not be used after the unmap; empty if the
// buffer cannot be mapped.
QByteArray bytesOf(GstBuffer *buffer)
{
    GstMapInfo map;
    if (!gst_buffer_map(buffer, &map, GST_MAP_READ))
        return QByteArray();
    QByteArray bytes(reinterpret_cast<const char *>(map.data), int(map.size));
    gst_buffer_unmap(buffer, &map);
    return bytes;
}

} // namespace

// Also runs for a clip whose readFile failed halfway, so either caps may still be unset.
RtspClip::~RtspClip()
{
    for (VideoFrame &f : video)
        gst_buffer_unref(f.buffer);
    for (GstBuffer *b : qAsConst(audio))
        gst_buffer_unref(b);
    if (videoCaps)
        gst_caps_unref(videoCaps);
    if (audioCaps)
        gst_caps_unref(audioCaps);
}

std::shared_ptr<const RtspClip> RtspClip::load(const QString &path, QString *error)
{
    // The lock is held while a file is read, so two cameras asking for the same clip read it once
    // and the second waits. Failures are not stored, so a later call tries again. Stored clips
    // stay until the process ends, and a file changed on disk is not read anew.
    static QMutex mutex;
    static QHash<QString, std::shared_ptr<const RtspClip>> loaded;
    const QString key = QFileInfo(path).absoluteFilePath();
    QMutexLocker lock(&mutex);
    if (loaded.contains(key))
        return loaded.value(key);
    if (!RtspGst::init(error))
        return nullptr;
    std::shared_ptr<RtspClip> clip(new RtspClip);
    clip->path = key;
    if (!clip->readFile(error))
        return nullptr;
    loaded.insert(key, clip);
    return clip;
}

bool RtspClip::readFile(QString *error)
{
    if (!QFileInfo(path).isFile()) {
        *error = QStringLiteral("fixture %1 not found").arg(path);
        return false;
    }
    const QString name = QFileInfo(path).fileName();
    // The codec comes from the file name alone; any name not beginning with "hevc" is read as
    // H.264.
    codec = name.startsWith(QLatin1String("hevc")) ? QStringLiteral("hevc") : QStringLiteral("h264");
    const bool hevc = codec == QLatin1String("hevc");
    const QString parser = hevc ? QStringLiteral("h265parse") : QStringLiteral("h264parse");
    const QString caps = hevc ? QStringLiteral("video/x-h265") : QStringLiteral("video/x-h264");
    // config-interval=-1 puts the parameter sets in front of every key frame, where
    // parameterSetsOf looks for them. sync=false reads as fast as possible instead of at playing
    // speed. Samples are pulled only after the end of stream, so wait-on-eos must be off, or the
    // sinks would hold that message back until someone pulls.
    const QString launch =
        QStringLiteral(
            "filesrc name=src ! qtdemux name=d "
            "d.video_0 ! queue ! %1 config-interval=-1 ! %2,stream-format=byte-stream,alignment=au "
            "! appsink name=v sync=false wait-on-eos=false "
            "d.audio_0 ! queue ! aacparse ! audio/mpeg,stream-format=raw ! appsink name=a sync=false "
            "wait-on-eos=false")
            .arg(parser, caps);
    GError *gerror = nullptr;
    GstElement *pipeline = gst_parse_launch(launch.toUtf8().constData(), &gerror);
    if (!pipeline) {
        *error =
            QStringLiteral("cannot read %1: %2").arg(name, QString::fromUtf8(gerror ? gerror->message : ""));
        g_clear_error(&gerror);
        return false;
    }
    // GStreamer can return a pipeline and still set an error, so it is freed on this path too.
    g_clear_error(&gerror);
    GstElement *src = gst_bin_get_by_name(GST_BIN(pipeline), "src");
    // Set as a property, so that blanks or quotes in the path need no escaping in the launch text.
    g_object_set(src, "location", QFile::encodeName(path).constData(), nullptr);
    gst_object_unref(src);
    GstElement *videoSink = gst_bin_get_by_name(GST_BIN(pipeline), "v");
    GstElement *audioSink = gst_bin_get_by_name(GST_BIN(pipeline), "a");

    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus *bus = gst_element_get_bus(pipeline);
    // The pipeline reports its end only when both sinks have reached it, so both tracks are then
    // complete. No message within 60 seconds gives null, reported as "no end of stream".
    GstMessage *msg =
        gst_bus_timed_pop_filtered(bus, 60 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    bool ok = msg && GST_MESSAGE_TYPE(msg) == GST_MESSAGE_EOS;
    if (!ok) {
        QString why = QStringLiteral("no end of stream");
        if (msg && GST_MESSAGE_TYPE(msg) == GST_MESSAGE_ERROR) {
            GError *e = nullptr;
            gst_message_parse_error(msg, &e, nullptr);
            why = QString::fromUtf8(e ? e->message : "error");
            g_clear_error(&e);
        }
        *error = QStringLiteral("cannot read %1: %2").arg(name, why);
    }
    if (msg)
        gst_message_unref(msg);
    gst_object_unref(bus);

    while (ok) {
        // Everything is queued by now, so a zero timeout suffices and null means the track is used
        // up.
        GstSample *sample = gst_app_sink_try_pull_sample(GST_APP_SINK(videoSink), 0);
        if (!sample)
            break;
        if (!videoCaps) {
            videoCaps = gst_caps_copy(gst_sample_get_caps(sample));
            const GstStructure *s = gst_caps_get_structure(videoCaps, 0);
            gst_structure_get_int(s, "width", &width);
            gst_structure_get_int(s, "height", &height);
            int num = 0, den = 1;
            // Rounds to the nearest whole rate: 30000/1001 becomes (30000 + 500) / 1001 = 30.
            if (gst_structure_get_fraction(s, "framerate", &num, &den) && den > 0)
                frameRate = (num + den / 2) / den;
        }
        VideoFrame frame;
        // The sample only lends its buffer; the extra reference keeps it alive after the sample
        // and the pipeline are gone.
        frame.buffer = gst_buffer_ref(gst_sample_get_buffer(sample));
        frame.key = !GST_BUFFER_FLAG_IS_SET(frame.buffer, GST_BUFFER_FLAG_DELTA_UNIT);
        video.append(frame);
        gst_sample_unref(sample);
    }
    QVector<GstBuffer *> allAudio;
    while (ok) {
        GstSample *sample = gst_app_sink_try_pull_sample(GST_APP_SINK(audioSink), 0);
        if (!sample)
            break;
        if (!audioCaps) {
            audioCaps = gst_caps_copy(gst_sample_get_caps(sample));
            gst_structure_get_int(gst_caps_get_structure(audioCaps, 0), "rate", &sampleRate);
        }
        allAudio.append(gst_buffer_ref(gst_sample_get_buffer(sample)));
        gst_sample_unref(sample);
    }
    // An element must be back in the NULL state before its last reference is dropped.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(videoSink);
    gst_object_unref(audioSink);
    gst_object_unref(pipeline);

    if (ok && (video.isEmpty() || !video.first().key || frameRate <= 0 || width <= 0 || height <= 0)) {
        *error = QStringLiteral("%1 has no usable video (it must start with a key frame)").arg(name);
        ok = false;
    }
    if (ok && (allAudio.isEmpty() || sampleRate <= 0)) {
        *error = QStringLiteral("%1 has no AAC audio").arg(name);
        ok = false;
    }
    if (ok) {
        parameterSets = parameterSetsOf(bytesOf(video.first().buffer), hevc);
        // As many audio frames as cover the video's length; the first ones of a
        // longer track are the encoder's priming frames.
        const qint64 wanted = qint64(video.size()) * sampleRate / (qint64(frameRate) * samplesPerFrame);
        // If samplesPerFrame is 1024, 300 frames at 30 per second with 48000 Hz want 468 audio
        // frames (468.75 rounded down); of 470 the first 2 go. A shorter track is kept whole.
        const int skip = qMax(0, allAudio.size() - int(wanted));
        for (int i = 0; i < allAudio.size(); ++i) {
            if (i < skip)
                gst_buffer_unref(allAudio[i]);
            else
                audio.append(allAudio[i]);
        }
    } else {
        // These buffers are not in the clip yet, so its destructor would miss them; the video and
        // caps already stored are left to it.
        for (GstBuffer *b : qAsConst(allAudio))
            gst_buffer_unref(b);
    }
    return ok;
}
