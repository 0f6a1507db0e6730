/*
 * Puts simulated RTSP cameras, TCP peers that never answer in RTSP, and client sessions under test
 * in one process. A session is wrapped in a SessionRig, whose constructor attaches the signal
 * spies before start() runs the thread, so early signals are recorded too. release() takes session
 * and spies down in a fixed order, and the destructor relies on it.
 */
#include "RtspTestKit.h"

#include "CameraModuleRegistry.h"
#include "RtspCameraModule.h"
#include "RtspCameraServer.h"
#include "RtspClientSession.h"
#include "SimCamera.h"

#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace RtspTestKit {

std::unique_ptr<SimCamera> startCamera(const QString &address, const QJsonObject &rtspSettings,
                                       const QString &password, QString *error)
{
    // The registry outlives one call, so a second camera in the same process finds the module
    // there and does not register it again.
    if (!CameraModuleRegistry::instance().contains(QStringLiteral("rtsp")))
        RtspCameraModule::registerModule();
    CameraConfig config = CameraConfig::forModel(QStringLiteral("BX-K100"), 1);
    config.name = QStringLiteral("rtsp-%1").arg(address);
    config.address = address;
    config.password = password;
    config.fallbackPort = false;
    config.modules = QStringList{QStringLiteral("rtsp")};
    config.moduleSettings.insert(QStringLiteral("rtsp"), rtspSettings);
    auto camera = std::make_unique<SimCamera>(config);
    if (!camera->start(error))
        return nullptr;
    return camera;
}

RtspCameraServer *serverOf(SimCamera *camera)
{
    auto *module = dynamic_cast<RtspCameraModule *>(camera->module(QStringLiteral("rtsp")));
    return module ? module->server() : nullptr;
}

QString urlFor(const QString &address, const QString &password, const QString &account)
{
    return RtspClientSession::makeUrl(account, password, address);
}

bool TcpPeer::listenOn(const QString &address, quint16 port)
{
    return listen(QHostAddress(address), port);
}

void TcpPeer::incomingConnection(qintptr handle)
{
    // The base class is not called, so nothing is queued as a pending connection. The server is
    // the socket's parent and deletes it with itself.
    ++accepted;
    auto *socket = new QTcpSocket(this);
    socket->setSocketDescriptor(handle);
    sockets.append(socket);
    if (peerMode == Noise) {
        // Lines that are no RTSP answer, then more of them now and then.
        auto *timer = new QTimer(socket);
        QObject::connect(timer, &QTimer::timeout, socket, [socket] {
            socket->write("\x16\x03\x01 garbage \xff\xfe\r\nHTTP/1.1 200 OK\r\nnoise: yes\r\n\r\n");
        });
        timer->start(50);
    }
}

SessionRig::SessionRig(int did, const QString &url, int streamMode)
    : session(new RtspClientSession(did, url, streamMode, nullptr))
{
    images.reset(new QSignalSpy(session.get(), &RtspClientSession::getImageNotify));
    fails.reset(new QSignalSpy(session.get(), &RtspClientSession::runFailEvent));
    audioReady.reset(new QSignalSpy(session.get(), &RtspClientSession::audioInitReady));
}

SessionRig::~SessionRig()
{
    release();
}

void SessionRig::start()
{
    session->startThread();
}

void SessionRig::release()
{
    // A test may release early; the destructor's later call then ends here.
    if (!session)
        return;
    session->readyToClose();
    session->stop();
    images.reset();
    fails.reset();
    audioReady.reset();
    session.reset();
}

int failCode(const QSignalSpy &fails, int i)
{
    // Argument 1 of the recorded signal is the code. With two reports, i = 2 gives -1.
    if (i >= fails.size())
        return -1;
    return fails.at(i).at(1).value<RtspClientSession::RtspErrorCode>();
}

} // namespace RtspTestKit

int RtspTestKit::settledImagesListed(RtspClientSession *session)
{
    // -1 differs from a real count, so at least one wait happens. Counts of 5, 7, 7 store 5, then
    // 7, and return 7 when the third reading matches.
    int listed = -1;
    const QDeadlineTimer settle(10000);
    while (session->decodeCounters().imagesListed != listed && !settle.hasExpired()) {
        listed = session->decodeCounters().imagesListed;
        QTest::qWait(300);
    }
    return listed;
}
