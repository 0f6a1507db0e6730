#pragma once

#include "RtspCameraSettings.h"

#include <QHostAddress>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// The RTSP server of one simulated camera: gst-rtsp-server on the camera's own
// address serving /live_st1 from fixture clips held in memory. Every client
// gets its own stream, beginning at a key frame (or at startFrame), looped
// with continuous time stamps and sent at real-time pace; the compressed
// access units are passed on as they are, so the server's CPU stays small.
// Runs on a GLib main-loop thread of its own, started by start() and joined by
// stop(); the streams run on GStreamer's streaming threads.
class RtspCameraServer
{
public:
    // What happened so far (for checks).
    struct Stats
    {
        int connections = 0;  // TCP connections accepted
        int unauthorized = 0; // 401 answers
        int plays = 0;        // PLAY requests answered 200
        int closedByFault = 0;
        int liveStreams = 0; // media pipelines that exist now
        QStringList peers;   // client addresses, one per connection
    };

    RtspCameraServer(const QHostAddress &address, const RtspCameraSettings &settings, const QString &account,
                     const QString &password);
    ~RtspCameraServer();

    // Loads the fixture clips, binds address:port (port 0: any free port) and
    // starts the server thread; false with a reason.
    bool start(QString *error);
    // Closes every connection, stops listening and joins the thread.
    void stop();
    bool isRunning() const;

    QHostAddress address() const;
    quint16 port() const;
    // rtsp://<address>:<port>/live_st1 (no credentials).
    QString url() const;
    Stats stats() const;
    // Closes every client connection at once, as a camera that drops its
    // streams does; the server keeps listening.
    void dropConnections();
    // One line per RTSP exchange; called on the server thread.
    void setLogSink(const std::function<void(const QString &)> &sink);

private:
    struct Private;
    std::unique_ptr<Private> d;
};
