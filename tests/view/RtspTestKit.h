#pragma once

#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

#include <memory>

class QSignalSpy;
class RtspCameraServer;
class RtspClientSession;
class SimCamera;

// Cameras and peers for the RTSP session tests, all on 127.0.0.N inside the
// test's private network namespace.
namespace RtspTestKit {

// A simulated camera serving only RTSP on address:554 with the given "rtsp"
// settings (see camsim --help), account "admin" and the given password. Null
// with a failed check message in *error.
std::unique_ptr<SimCamera> startCamera(const QString &address, const QJsonObject &rtspSettings,
                                       const QString &password, QString *error);
RtspCameraServer *serverOf(SimCamera *camera);

// The session URL for a camera of this kit.
QString urlFor(const QString &address, const QString &password,
               const QString &account = QStringLiteral("admin"));

// A TCP peer on address:port that accepts and then stays silent, or sends
// noise; it counts the connections it got.
class TcpPeer : public QTcpServer
{
public:
    enum Mode
    {
        Silent,
        Noise
    };
    explicit TcpPeer(Mode mode) : peerMode(mode) {}
    bool listenOn(const QString &address, quint16 port);
    int connections() const { return accepted; }

protected:
    void incomingConnection(qintptr handle) override;

private:
    Mode peerMode;
    int accepted = 0;
    QList<QPointer<QTcpSocket>> sockets;
};

// A session with spies on its signals; deleted the way the view lets one go
// (readyToClose, stop, delete).
class SessionRig
{
public:
    SessionRig(int did, const QString &url, int streamMode);
    ~SessionRig();
    void start();
    RtspClientSession *operator->() const { return session.get(); }
    RtspClientSession *get() const { return session.get(); }
    // Deletes the session now.
    void release();

    std::unique_ptr<RtspClientSession> session;
    std::unique_ptr<QSignalSpy> images;
    std::unique_ptr<QSignalSpy> fails;
    std::unique_ptr<QSignalSpy> audioReady;
};

// The code of the i-th failure report.
int failCode(const QSignalSpy &fails, int i = 0);

// Waits until the session lists no more images (a frame being converted when
// pictures were switched off may still arrive; 300 ms without one counts as
// settled); the count of images listed then.
int settledImagesListed(RtspClientSession *session);

} // namespace RtspTestKit
