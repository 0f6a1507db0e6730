/*
 * Serves prerecorded clips over RTSP and can misbehave on purpose: stall, cut a picture, change
 * size, refuse credentials or close the connection. start() loads the clips, builds the GStreamer
 * server and runs its main loop on a thread of its own. Each client gets a pipeline whose appsrc
 * elements ask pushVideo() and pushAudio() for the next frame. Counters, clips and the log sink
 * sit in a reference-counted ServerShared, because callbacks can outlive a run. stop() depends on
 * its order: no new clients, close the old ones while the loop still runs, then quit and join.
 */
#include "RtspGst.h"

#include "RtspCameraServer.h"

#include "RtspClip.h"

#include <QMutex>
#include <QMutexLocker>
#include <QTime>

#include <atomic>
#include <thread>

namespace {

constexpr const char *mountPath = "/live_st1";

// The state of one client's stream: which clip and frame come next and the
// time stamp they get. The video fields are touched only by the video
// source's streaming thread, the audio fields only by the audio one's.
struct StreamFeed
{
    // Both clips are shared by every stream and read-only, so the cursors and counters that change
    // are kept here for each client.
    std::shared_ptr<const RtspClip> clip;
    std::shared_ptr<const RtspClip> otherClip; // after the size change
    GstClockTime sizeChangeAt = GST_CLOCK_TIME_NONE;
    GstClockTime stallAt = GST_CLOCK_TIME_NONE;
    GstClockTime cutAt = GST_CLOCK_TIME_NONE; // the stream stops inside a picture

    int videoCursor = 0;
    quint64 videoCount = 0;
    bool switched = false;
    bool firstVideo = true;
    bool cut = false;

    int audioCursor = 0;
    quint64 audioCount = 0;
};

using FeedRef = std::shared_ptr<StreamFeed>;

GstClockTime secondsToTime(double seconds)
{
    // Zero or less becomes GST_CLOCK_TIME_NONE, which the push functions take as "this fault never
    // happens".
    return seconds > 0 ? GstClockTime(seconds * GST_SECOND) : GST_CLOCK_TIME_NONE;
}

void pushVideo(GstAppSrc *src, guint, gpointer data)
{
    StreamFeed &f = **static_cast<FeedRef *>(data);
    const RtspClip *clip = f.switched ? f.otherClip.get() : f.clip.get();
    // Computed from the frame count and not by adding durations, so rounding does not build up: at
    // 30 frames a second, frame 30 lies at exactly 1 s.
    const GstClockTime pts = gst_util_uint64_scale(f.videoCount, GST_SECOND, guint64(clip->frameRate));
    // Returning without a push leaves videoCount as it is, so each later call computes the same
    // time and ends here again. Tested before the cut, so when both fall on the same frame the
    // stall wins.
    if (GST_CLOCK_TIME_IS_VALID(f.stallAt) && pts >= f.stallAt)
        return; // stalled: nothing more, the connection stays
    if (GST_CLOCK_TIME_IS_VALID(f.cutAt) && pts >= f.cutAt) {
        // The beginning of a key frame, its parameter sets, and then nothing:
        // the receiver holds a picture that never comes.
        if (!f.cut && !clip->parameterSets.isEmpty()) {
            // Pushed once, as f.cut is set right after; later calls find the same time stamp and
            // send nothing.
            GstBuffer *sets =
                gst_buffer_new_memdup(clip->parameterSets.constData(), gsize(clip->parameterSets.size()));
            GST_BUFFER_PTS(sets) = pts;
            GST_BUFFER_DTS(sets) = pts;
            gst_app_src_push_buffer(src, sets);
        }
        f.cut = true;
        return;
    }
    // The count runs on across the change, so time stamps keep rising while the new clip begins at
    // its first frame. With a change after 4 s at 25 frames a second, frame 100 is the first of
    // the other size. The caps go in before that frame is pushed.
    if (!f.switched && f.otherClip && GST_CLOCK_TIME_IS_VALID(f.sizeChangeAt) && pts >= f.sizeChangeAt) {
        f.switched = true;
        f.videoCursor = 0;
        clip = f.otherClip.get();
        gst_app_src_set_caps(src, clip->videoCaps);
    }
    const RtspClip::VideoFrame &frame = clip->video.at(f.videoCursor);
    // The clip's buffer belongs to all streams, so the time stamps below are written to a copy
    // with metadata of its own.
    GstBuffer *buffer = gst_buffer_copy(frame.buffer); // shares the bytes
    if (f.firstVideo && !frame.key && !clip->parameterSets.isEmpty()) {
        // A stream that begins between key frames still carries its
        // parameter sets, as a camera's does after it was asked for them.
        GstBuffer *sets =
            gst_buffer_new_memdup(clip->parameterSets.constData(), gsize(clip->parameterSets.size()));
        // gst_buffer_append() takes both buffers and returns the first one extended, with the
        // metadata of the parameter sets. The frame's delta flag is lost that way and has to be
        // set again, or the buffer would pass for a key frame.
        buffer = gst_buffer_append(sets, buffer);
        GST_BUFFER_FLAG_SET(buffer, GST_BUFFER_FLAG_DELTA_UNIT);
    }
    f.firstVideo = false;
    GST_BUFFER_PTS(buffer) = pts;
    GST_BUFFER_DTS(buffer) = pts;
    GST_BUFFER_DURATION(buffer) = gst_util_uint64_scale(1, GST_SECOND, guint64(clip->frameRate));
    // The clip repeats while videoCount goes on: in a clip of 50 frames that began at 0, count 50
    // shows frame 0 again, with the time stamp of frame 50.
    f.videoCursor = (f.videoCursor + 1) % clip->video.size();
    ++f.videoCount;
    // The push takes over the buffer, so it is not released here.
    gst_app_src_push_buffer(src, buffer);
}

void pushAudio(GstAppSrc *src, guint, gpointer data)
{
    StreamFeed &f = **static_cast<FeedRef *>(data);
    const RtspClip *clip = f.clip.get();
    // Time follows from the samples sent so far: with 1024 samples a frame at 16000 Hz, frame 125
    // starts at 128000 / 16000 = 8 s.
    const GstClockTime pts = gst_util_uint64_scale(f.audioCount * guint64(clip->samplesPerFrame), GST_SECOND,
                                                   guint64(clip->sampleRate));
    // Sound ends at whichever of the two faults comes first. The size change does not matter here,
    // as audio stays with the first clip.
    for (GstClockTime end : {f.stallAt, f.cutAt})
        if (GST_CLOCK_TIME_IS_VALID(end) && pts >= end)
            return;
    GstBuffer *buffer = gst_buffer_copy(clip->audio.at(f.audioCursor));
    GST_BUFFER_PTS(buffer) = pts;
    GST_BUFFER_DTS(buffer) = pts;
    GST_BUFFER_DURATION(buffer) =
        gst_util_uint64_scale(guint64(clip->samplesPerFrame), GST_SECOND, guint64(clip->sampleRate));
    f.audioCursor = (f.audioCursor + 1) % clip->audio.size();
    ++f.audioCount;
    gst_app_src_push_buffer(src, buffer);
}

void deleteFeedRef(gpointer data)
{
    // Drops one source's reference; the feed itself goes when the video and audio sources have
    // both let go.
    delete static_cast<FeedRef *>(data);
}

QString nowText()
{
    return QTime::currentTime().toString(QStringLiteral("hh:mm:ss.zzz"));
}

// What the server's callbacks share. GStreamer runs clients on threads of its
// own pool and may finish a client or a stream after stop() returned, so every
// callback holds a reference of its own.
struct ServerShared
{
    // Address, settings and clips are in place before the server thread starts and stay unchanged
    // during the run, so callbacks read them without the lock.
    QHostAddress address;
    RtspCameraSettings settings;
    std::shared_ptr<const RtspClip> clip;
    std::shared_ptr<const RtspClip> otherClip;
    std::atomic<int> port{0};
    mutable QMutex mutex;                // guards stats, liveClients, logSink and context
    GMainContext *context = nullptr;     // the server thread's (fault timers); null once stopping
    GMainContext *loopContext = nullptr; // the server thread's for the whole run (a reference)
    RtspCameraServer::Stats stats;
    int liveClients = 0;
    std::function<void(const QString &)> logSink;

    ~ServerShared()
    {
        if (loopContext)
            g_main_context_unref(loopContext);
    }

    void log(const QString &line)
    {
        // The sink is copied under the lock and called outside it, so it may itself call stats()
        // or setLogSink() without a deadlock. A sink just replaced can therefore still receive a
        // line already under way.
        std::function<void(const QString &)> sink;
        {
            QMutexLocker lock(&mutex);
            sink = logSink;
        }
        if (sink)
            sink(QStringLiteral("%1 %2:%3 %4").arg(nowText(), address.toString()).arg(port.load()).arg(line));
    }
};

using SharedRef = std::shared_ptr<ServerShared>;

ServerShared &sharedOf(gpointer data)
{
    return **static_cast<SharedRef *>(data);
}

gpointer newRef(const SharedRef &shared)
{
    // Every signal handler and weak reference gets a heap copy of its own, to be freed by exactly
    // one deleteRef().
    return new SharedRef(shared);
}

void deleteRef(gpointer data, GClosure * = nullptr)
{
    delete static_cast<SharedRef *>(data);
}

void onStreamGone(gpointer data, GObject *)
{
    {
        // The block ends the lock before deleteRef(), which may drop the last reference and
        // destroy the mutex along with the shared state.
        ServerShared &s = sharedOf(data);
        QMutexLocker lock(&s.mutex);
        --s.stats.liveStreams;
    }
    deleteRef(data);
}

void onClientGone(gpointer data, GObject *)
{
    {
        ServerShared &s = sharedOf(data);
        QMutexLocker lock(&s.mutex);
        --s.liveClients;
    }
    deleteRef(data);
}

// A new client's stream: its own pipeline, fed from the shared clips.
void onMediaConfigure(GstRTSPMediaFactory *, GstRTSPMedia *media, gpointer data)
{
    ServerShared &s = sharedOf(data);
    auto feed = std::make_shared<StreamFeed>();
    feed->clip = s.clip;
    feed->otherClip = s.otherClip;
    feed->sizeChangeAt = secondsToTime(s.settings.sizeChangeAfter);
    feed->stallAt = secondsToTime(s.settings.stallAfter);
    feed->cutAt = secondsToTime(s.settings.cutInPictureAfter);
    // A start frame past the end wraps: 130 in a clip of 50 frames begins at frame 30. The clip
    // must have at least one video frame.
    feed->videoCursor = s.settings.startFrame % s.clip->video.size();

    GstElement *bin = gst_rtsp_media_get_element(media);
    // The names are those launchLine() gives the sources; a branch it left out is not found and is
    // skipped.
    if (GstElement *v = gst_bin_get_by_name(GST_BIN(bin), "vsrc")) {
        gst_app_src_set_caps(GST_APP_SRC(v), s.clip->videoCaps);
        GstAppSrcCallbacks callbacks = {};
        callbacks.need_data = pushVideo;
        // The source owns this reference and frees it through deleteFeedRef(), so the feed lasts
        // as long as either source can call back.
        gst_app_src_set_callbacks(GST_APP_SRC(v), &callbacks, new FeedRef(feed), deleteFeedRef);
        gst_object_unref(v);
    }
    if (GstElement *a = gst_bin_get_by_name(GST_BIN(bin), "asrc")) {
        gst_app_src_set_caps(GST_APP_SRC(a), s.clip->audioCaps);
        GstAppSrcCallbacks callbacks = {};
        callbacks.need_data = pushAudio;
        gst_app_src_set_callbacks(GST_APP_SRC(a), &callbacks, new FeedRef(feed), deleteFeedRef);
        gst_object_unref(a);
    }
    gst_object_unref(bin);
    {
        QMutexLocker lock(&s.mutex);
        ++s.stats.liveStreams;
    }
    // Balances the increment above when the media object is freed; closeClients() waits for that
    // count to reach zero.
    g_object_weak_ref(G_OBJECT(media), onStreamGone, newRef(*static_cast<SharedRef *>(data)));
}

QString peerOf(GstRTSPClient *client)
{
    const char *peer = static_cast<const char *>(g_object_get_data(G_OBJECT(client), "camsim-peer"));
    return QString::fromUtf8(peer ? peer : "?");
}

struct CloseJob
{
    SharedRef shared;
    GstRTSPClient *client;
};

void scheduleClose(const SharedRef &shared, GstRTSPClient *client)
{
    // Held until the timer is attached, so stop() cannot clear the context in between.
    QMutexLocker lock(&shared->mutex);
    if (!shared->context)
        return; // the server is stopping
    // Seconds to milliseconds: 2 becomes 2000.
    GSource *timer = g_timeout_source_new(guint(shared->settings.closeAfter * 1000));
    // The job holds a reference to the client, so a client that leaves before the timer fires is
    // still a valid object when it does.
    auto *job = new CloseJob{shared, GST_RTSP_CLIENT(g_object_ref(client))};
    g_source_set_callback(
        timer,
        [](gpointer p) -> gboolean {
            auto *j = static_cast<CloseJob *>(p);
            {
                // Released before log(), which locks the same mutex.
                QMutexLocker lock(&j->shared->mutex);
                ++j->shared->stats.closedByFault;
            }
            j->shared->log(
                QStringLiteral("<- %1 RTSP closing the connection (closeAfter)").arg(peerOf(j->client)));
            gst_rtsp_client_close(j->client);
            return G_SOURCE_REMOVE;
        },
        job,
        [](gpointer p) {
            // Runs after the timer has fired and also when the context is destroyed with the timer
            // pending, so the client's reference is dropped either way.
            auto *j = static_cast<CloseJob *>(p);
            g_object_unref(j->client);
            delete j;
        });
    g_source_attach(timer, shared->context);
    g_source_unref(timer);
}

void onSendMessage(GstRTSPClient *client, GstRTSPContext *ctx, GstRTSPMessage *message, gpointer data)
{
    ServerShared &s = sharedOf(data);
    if (gst_rtsp_message_get_type(message) != GST_RTSP_MESSAGE_RESPONSE)
        return;
    GstRTSPStatusCode code = GST_RTSP_STS_INVALID;
    gst_rtsp_message_parse_response(message, &code, nullptr, nullptr);
    // Stays invalid when there is no request to read, and is then logged as "?".
    GstRTSPMethod method = GST_RTSP_INVALID;
    const gchar *uri = nullptr;
    if (ctx && ctx->request)
        gst_rtsp_message_parse_request(ctx->request, &method, &uri, nullptr);
    {
        QMutexLocker lock(&s.mutex);
        // A client that first asks without credentials and then repeats the request with them adds
        // one here, even though it gets in.
        if (code == GST_RTSP_STS_UNAUTHORIZED)
            ++s.stats.unauthorized;
        if (method == GST_RTSP_PLAY && code == GST_RTSP_STS_OK)
            ++s.stats.plays;
    }
    s.log(QStringLiteral("<- %1 RTSP %2 %3 -> %4")
              .arg(peerOf(client),
                   QString::fromUtf8(method == GST_RTSP_INVALID ? "?" : gst_rtsp_method_as_text(method)),
                   QString::fromUtf8(uri ? uri : ""))
              .arg(int(code)));
    if (method == GST_RTSP_PLAY && code == GST_RTSP_STS_OK && s.settings.closeAfter > 0)
        scheduleClose(*static_cast<SharedRef *>(data), client);
}

gboolean releaseClosedClient(gpointer)
{
    return G_SOURCE_REMOVE; // the source's destroy notify drops the reference
}

void onClientClosed(GstRTSPClient *client, gpointer data)
{
    sharedOf(data).log(QStringLiteral("<- %1 RTSP closed").arg(peerOf(client)));
    // When sending stream data to a client fails, gst-rtsp-server closes the
    // client later from an idle source on the client's context, without a
    // reference of its own. Served on this thread (no client threads), the
    // client is freed as soon as its watch goes, and that idle would close a
    // freed client. So the client lives on until the idles queued before this
    // one (at a lower priority, so after any of theirs that are ready) ran.
    GSource *release = g_idle_source_new();
    g_source_set_priority(release, G_PRIORITY_DEFAULT_IDLE + 1);
    g_source_set_callback(release, releaseClosedClient, g_object_ref(client), g_object_unref);
    // Uses loopContext because the other context pointer is already null while stop() closes the
    // clients, which is when many of these calls come.
    g_source_attach(release, sharedOf(data).loopContext);
    g_source_unref(release);
}

void onClientConnected(GstRTSPServer *, GstRTSPClient *client, gpointer data)
{
    ServerShared &s = sharedOf(data);
    const SharedRef &shared = *static_cast<SharedRef *>(data);
    GstRTSPConnection *conn = gst_rtsp_client_get_connection(client);
    const QString peer = QString::fromUtf8(conn ? gst_rtsp_connection_get_ip(conn) : "?");
    {
        QMutexLocker lock(&s.mutex);
        ++s.stats.connections;
        ++s.liveClients;
        s.stats.peers.append(peer);
    }
    // Kept on the client as text, so later log lines can name the peer without asking the
    // connection.
    g_object_set_data_full(G_OBJECT(client), "camsim-peer", g_strdup(peer.toUtf8().constData()), g_free);
    g_signal_connect_data(client, "send-message", G_CALLBACK(onSendMessage), newRef(shared), deleteRef,
                          GConnectFlags(0));
    g_signal_connect_data(client, "closed", G_CALLBACK(onClientClosed), newRef(shared), deleteRef,
                          GConnectFlags(0));
    // Tied to the object's end and not to "closed", since a closed client lives on until its
    // release source has run.
    g_object_weak_ref(G_OBJECT(client), onClientGone, newRef(shared));
    s.log(QStringLiteral("<- %1 RTSP connected").arg(peer));
}

GstRTSPFilterResult removeClient(GstRTSPServer *, GstRTSPClient *, gpointer)
{
    return GST_RTSP_FILTER_REMOVE;
}

} // namespace

struct RtspCameraServer::Private
{
    SharedRef shared = std::make_shared<ServerShared>();
    QString account;
    QString password;

    // These are set while the server runs and null otherwise; a failed start() resets them itself.
    // Whether it runs is told by the thread being joinable.
    GMainContext *context = nullptr;
    GMainLoop *loop = nullptr;
    GstRTSPServer *server = nullptr;
    GSource *listenSource = nullptr;
    std::thread thread;

    QString launchLine() const
    {
        const RtspCameraSettings &settings = shared->settings;
        const bool hevc = settings.codec == QLatin1String("hevc");
        // The time format matches the nanosecond stamps of the push functions. With
        // config-interval=-1 the payloader repeats the parameter sets at every key frame, so a
        // receiver can join at any of them.
        const QString videoBranch =
            QStringLiteral("appsrc name=vsrc format=time ! %1 name=pay0 pt=96 config-interval=-1 ")
                .arg(hevc ? QStringLiteral("rtph265pay") : QStringLiteral("rtph264pay"));
        // The RTSP server looks for payloaders named pay0, pay1 and so on without gaps, so audio
        // is pay1 beside video but must be pay0 when alone.
        const QString audioBranch =
            QStringLiteral("appsrc name=asrc format=time ! rtpmp4gpay name=pay%1 pt=97 ")
                .arg(settings.noVideo ? 0 : 1);
        QString line = QStringLiteral("( ");
        if (!settings.noVideo)
            line += videoBranch;
        if (settings.audio)
            line += audioBranch;
        return line + QStringLiteral(")");
    }

    // Runs fn on the server thread and waits for it.
    void runOnServerThread(const std::function<void()> &fn)
    {
        // On the stack, which works because this function does not return before the server thread
        // has finished with it.
        struct Call
        {
            std::function<void()> fn;
            bool done = false;
            GMutex mutex;
            GCond cond;
        } call;
        call.fn = fn;
        g_mutex_init(&call.mutex);
        g_cond_init(&call.cond);
        g_main_context_invoke(
            context,
            [](gpointer p) -> gboolean {
                auto *c = static_cast<Call *>(p);
                c->fn();
                g_mutex_lock(&c->mutex);
                c->done = true;
                // Signalled under the mutex, so the waiting thread cannot go on and clear the
                // condition while this call still uses it.
                g_cond_signal(&c->cond);
                g_mutex_unlock(&c->mutex);
                return G_SOURCE_REMOVE;
            },
            &call);
        g_mutex_lock(&call.mutex);
        // The flag covers both a wakeup without a signal and a call that finished before the wait
        // began.
        while (!call.done)
            g_cond_wait(&call.cond, &call.mutex);
        g_mutex_unlock(&call.mutex);
        g_mutex_clear(&call.mutex);
        g_cond_clear(&call.cond);
    }

    // Closes every client and waits (bounded) until their streams are gone.
    void closeClients()
    {
        // Done on the server thread, the one that dispatches the clients' watches.
        runOnServerThread([this] { gst_rtsp_server_client_filter(server, removeClient, nullptr); });
        const qint64 deadline = g_get_monotonic_time() + 5 * G_TIME_SPAN_SECOND;
        while (g_get_monotonic_time() < deadline) {
            {
                // Released before the sleep, as onClientGone() and onStreamGone() need this lock
                // to bring the counts down.
                QMutexLocker lock(&shared->mutex);
                if (shared->liveClients <= 0 && shared->stats.liveStreams <= 0)
                    return;
            }
            g_usleep(5000);
        }
    }
};

RtspCameraServer::RtspCameraServer(const QHostAddress &address, const RtspCameraSettings &settings,
                                   const QString &account, const QString &password)
    : d(new Private)
{
    d->shared->address = address;
    d->shared->settings = settings;
    d->account = account;
    d->password = password;
}

RtspCameraServer::~RtspCameraServer()
{
    stop();
}

bool RtspCameraServer::start(QString *error)
{
    stop();
    if (!RtspGst::init(error))
        return false;
    // Callbacks of an earlier run may still hold the old shared state.
    SharedRef old = d->shared;
    // A fresh state also sets the counters and the port back to zero for the new run.
    d->shared = std::make_shared<ServerShared>();
    d->shared->address = old->address;
    d->shared->settings = old->settings;
    d->shared->logSink = old->logSink;
    ServerShared &s = *d->shared;
    // Clips are loaded before any GLib object is created, so a missing one needs no cleanup.
    s.clip = RtspClip::load(s.settings.fixturePath(s.settings.size), error);
    if (!s.clip)
        return false;
    if (s.settings.sizeChangeAfter > 0) {
        s.otherClip = RtspClip::load(s.settings.fixturePath(s.settings.otherSize()), error);
        if (!s.otherClip)
            return false;
    }

    d->context = g_main_context_new();
    d->loop = g_main_loop_new(d->context, FALSE);
    // A late onClientClosed() attaches to this context, so the shared state keeps it alive
    // independently of d->context.
    s.loopContext = g_main_context_ref(d->context);
    {
        QMutexLocker lock(&s.mutex);
        s.context = d->context;
    }
    d->server = gst_rtsp_server_new();
    // Clients are served on this server's own thread, so stop() closes them on
    // the thread that dispatches their watches. With a client thread of
    // GStreamer's pool, a watch could still run on a connection that was freed
    // from here and spin on its dead stream.
    GstRTSPThreadPool *pool = gst_rtsp_server_get_thread_pool(d->server);
    gst_rtsp_thread_pool_set_max_threads(pool, 0);
    g_object_unref(pool);
    gst_rtsp_server_set_address(d->server, s.address.toString().toUtf8().constData());
    gst_rtsp_server_set_service(d->server, QByteArray::number(s.settings.port).constData());

    GstRTSPMediaFactory *factory = gst_rtsp_media_factory_new();
    gst_rtsp_media_factory_set_launch(factory, d->launchLine().toUtf8().constData());
    // Not shared: each client gets a media object of its own, and with it a feed that starts from
    // the beginning.
    gst_rtsp_media_factory_set_shared(factory, FALSE);
    g_signal_connect_data(factory, "media-configure", G_CALLBACK(onMediaConfigure), newRef(d->shared),
                          deleteRef, GConnectFlags(0));

    if (s.settings.auth != RtspCameraSettings::AuthNone) {
        GstRTSPAuth *auth = gst_rtsp_auth_new();
        // Credentials lead to this role, and the role gets its permissions on the factory below;
        // the two names must match or a correct login would still be refused.
        GstRTSPToken *token =
            gst_rtsp_token_new(GST_RTSP_TOKEN_MEDIA_FACTORY_ROLE, G_TYPE_STRING, "camera-user", nullptr);
        // A camera that refuses the credentials knows another password.
        const QByteArray password =
            (s.settings.refuseCredentials ? d->password + QStringLiteral("-refused") : d->password).toUtf8();
        const QByteArray user = d->account.toUtf8();
        if (s.settings.auth == RtspCameraSettings::AuthBasic) {
            gchar *basic = gst_rtsp_auth_make_basic(user.constData(), password.constData());
            // The auth object keeps its own reference to the token, so ours is released after
            // either branch.
            gst_rtsp_auth_add_basic(auth, basic, token);
            g_free(basic);
            gst_rtsp_auth_set_supported_methods(auth, GST_RTSP_AUTH_BASIC);
        } else {
            gst_rtsp_auth_add_digest(auth, user.constData(), password.constData(), token);
            gst_rtsp_auth_set_supported_methods(auth, GST_RTSP_AUTH_DIGEST);
        }
        gst_rtsp_token_unref(token);
        gst_rtsp_server_set_auth(d->server, auth);
        g_object_unref(auth);
        gst_rtsp_media_factory_add_role(factory, "camera-user", GST_RTSP_PERM_MEDIA_FACTORY_ACCESS,
                                        G_TYPE_BOOLEAN, TRUE, GST_RTSP_PERM_MEDIA_FACTORY_CONSTRUCT,
                                        G_TYPE_BOOLEAN, TRUE, nullptr);
    }
    GstRTSPMountPoints *mounts = gst_rtsp_server_get_mount_points(d->server);
    gst_rtsp_mount_points_add_factory(mounts, mountPath, factory); // takes the factory
    g_object_unref(mounts);
    g_signal_connect_data(d->server, "client-connected", G_CALLBACK(onClientConnected), newRef(d->shared),
                          deleteRef, GConnectFlags(0));

    GError *gerror = nullptr;
    // Binding happens here on the caller's thread, so an address or port that cannot be used is
    // reported by start() itself.
    d->listenSource = gst_rtsp_server_create_source(d->server, nullptr, &gerror);
    if (!d->listenSource) {
        *error = QStringLiteral("RTSP on %1:%2: %3")
                     .arg(s.address.toString())
                     .arg(s.settings.port)
                     .arg(QString::fromUtf8(gerror ? gerror->message : "cannot listen"));
        g_clear_error(&gerror);
        g_object_unref(d->server);
        d->server = nullptr;
        g_main_loop_unref(d->loop);
        d->loop = nullptr;
        {
            QMutexLocker lock(&s.mutex);
            s.context = nullptr;
        }
        g_main_context_unref(d->context);
        d->context = nullptr;
        return false;
    }
    g_source_attach(d->listenSource, d->context);
    // With port 0 in the settings this is the number the system chose, which port(), url() and the
    // log lines then show.
    s.port = gst_rtsp_server_get_bound_port(d->server);

    GMainContext *context = d->context;
    GMainLoop *loop = d->loop;
    d->thread = std::thread([context, loop] {
        // Sources that library code attaches to this thread's default context then land in this
        // loop and not in the process-wide one.
        g_main_context_push_thread_default(context);
        g_main_loop_run(loop);
        g_main_context_pop_thread_default(context);
    });
    // A caller that tries again after a failure may pass the same string, so the earlier text is
    // removed. The pointer must not be null.
    error->clear();
    return true;
}

void RtspCameraServer::stop()
{
    // Makes stop() harmless when nothing runs; start() and the destructor call it without asking.
    if (!d->thread.joinable())
        return;
    // Clients are accepted on this same thread, so once this has run no new one can appear, and
    // with the context null no new fault timer is set.
    d->runOnServerThread([this] {
        g_source_destroy(d->listenSource);
        QMutexLocker lock(&d->shared->mutex);
        d->shared->context = nullptr;
    });
    // Needs the loop still running, since the clients are closed and freed on it.
    d->closeClients();
    g_main_context_invoke(
        d->context,
        [](gpointer loop) -> gboolean {
            g_main_loop_quit(static_cast<GMainLoop *>(loop));
            return G_SOURCE_REMOVE;
        },
        d->loop);
    // The thread cannot join itself, so stop() must not be called from the log sink, which runs on
    // it. After the join this thread may dispatch the context alone.
    d->thread.join();
    g_source_unref(d->listenSource);
    d->listenSource = nullptr;
    g_object_unref(d->server);
    d->server = nullptr;
    // Fault timers still pending go with the context.
    while (g_main_context_pending(d->context))
        g_main_context_iteration(d->context, FALSE);
    g_main_loop_unref(d->loop);
    d->loop = nullptr;
    // Only this object's reference; loopContext holds another for as long as the shared state
    // lives.
    g_main_context_unref(d->context);
    d->context = nullptr;
}

bool RtspCameraServer::isRunning() const
{
    return d->thread.joinable();
}

QHostAddress RtspCameraServer::address() const
{
    return d->shared->address;
}

quint16 RtspCameraServer::port() const
{
    // Zero until a start has succeeded; after stop() it still gives the last port.
    return quint16(d->shared->port.load());
}

QString RtspCameraServer::url() const
{
    return QStringLiteral("rtsp://%1:%2%3")
        .arg(address().toString())
        .arg(port())
        .arg(QLatin1String(mountPath));
}

RtspCameraServer::Stats RtspCameraServer::stats() const
{
    QMutexLocker lock(&d->shared->mutex);
    // A copy made under the lock, so its counters belong together. They stay readable after
    // stop(), until the next start().
    return d->shared->stats;
}

void RtspCameraServer::dropConnections()
{
    // The listener stays open, so clients may connect again at once; one that does so during the
    // wait can stretch it to its five-second limit.
    if (d->thread.joinable())
        d->closeClients();
}

void RtspCameraServer::setLogSink(const std::function<void(const QString &)> &sink)
{
    QMutexLocker lock(&d->shared->mutex);
    // start() carries the sink over to the new shared state, so it can be set before the first
    // start and survives a restart.
    d->shared->logSink = sink;
}
