// The VISCA-over-IP receive path with real sockets: a datagram from a camera
// address reaches ViscaOipControl's socket and goes through its receive, the
// reply parser and the inquiry decoder. Runs only inside a private network
// namespace (scripts/isolated): it adds 127.9.0.1/32 to lo as the program's
// local address and plays the camera on 127.9.0.2.
//
// Input: byte 0 picks the inquiry (or plain command) asked first, byte 1 says
// whether the datagram gets that request's sequence number and a matching
// length field patched in (so the decoder is reached often), the rest is the
// datagram. After it a power inquiry and its well-formed answer serve as a
// marker: once the marker's reply signal arrives, the fuzzed datagram has been
// handled (it comes from a second camera address, 127.9.0.3, so it leaves the
// first camera's request record alone, and arrives on the same socket after
// the fuzzed one). Checks: every decoded answer names the camera it came
// from, modes stay in their ranges, and the marker is answered exactly once.
#include "NetworkInterfaceMonitor.h"
#include "ViscaOipControl.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QProcess>
#include <QUdpSocket>
#include <QtEndian>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {
void check(bool condition)
{
    if (!condition)
        std::abort();
}

const QString Local = QStringLiteral("127.9.0.1");
const QString Camera = QStringLiteral("127.9.0.2");
const QString MarkerCamera = QStringLiteral("127.9.0.3");

struct Setup
{
    int argc = 1;
    char name[16] = "fuzz_visca";
    char *argv[2] = {name, nullptr};
    QCoreApplication app{argc, argv};
    ViscaOipControl *control = nullptr;
    QUdpSocket camera;
    QUdpSocket markerCamera;
    int markerReplies = 0;

    Setup()
    {
        // Never on a real network: only lo may exist here.
        for (const QNetworkInterface &iface : QNetworkInterface::allInterfaces()) {
            if (!(iface.flags() & QNetworkInterface::IsLoopBack)) {
                std::fprintf(stderr,
                             "fuzz_viscareceive: run inside a private network namespace "
                             "(scripts/isolated); found interface %s\n",
                             qPrintable(iface.name()));
                std::exit(2);
            }
        }
        if (!QNetworkInterface::allAddresses().contains(QHostAddress(Local)))
            check(QProcess::execute(QStringLiteral("ip"), {QStringLiteral("addr"), QStringLiteral("add"),
                                                           Local + QStringLiteral("/32"),
                                                           QStringLiteral("dev"), QStringLiteral("lo")}) ==
                  0);
        control = ViscaOipControl::acquire();
        bool bound = false;
        for (const ViscaBindState &state : control->getBindStateList())
            bound = bound || (state.isBound && state.ip == Local);
        check(bound);
        check(camera.bind(QHostAddress(Camera), ViscaOipControl::ViscaPort));
        check(markerCamera.bind(QHostAddress(MarkerCamera), ViscaOipControl::ViscaPort));
        QObject::connect(control, &ViscaOipControl::viscaOipControlInquiryPowerStatusReply, &app,
                         [this](const QString &ip, int mode) {
                             check(mode == 2 || mode == 3);
                             if (ip == MarkerCamera)
                                 ++markerReplies;
                             else
                                 check(ip == Camera);
                         });
        const auto mode = [](const QString &ip, int value) {
            check(ip == Camera);
            check(value >= -1 && value <= 0xFF);
        };
        QObject::connect(control, &ViscaOipControl::viscaOipControlInquiryCmdFocusModeReply, &app, mode);
        QObject::connect(control, &ViscaOipControl::viscaOipControlInquiryCmdWhiteBalanceModeReply, &app,
                         mode);
        QObject::connect(control, &ViscaOipControl::viscaOipControlInquiryCmdExposureModeReply, &app, mode);
        QObject::connect(control, &ViscaOipControl::viscaOipControlInquiryCmdBackLightModeReply, &app, mode);
        const auto position = [](const QString &ip, ushort) { check(ip == Camera); };
        QObject::connect(control, &ViscaOipControl::viscaOipControlInquiryCmdFocusPositionReply, &app,
                         position);
        QObject::connect(control, &ViscaOipControl::viscaOipControlInquiryCmdZoomPositionReply, &app,
                         position);
    }

    // The request the program just sent to a camera: its sequence number.
    static quint32 takeRequest(QUdpSocket &camera)
    {
        QDeadlineTimer limit(10000);
        while (!camera.hasPendingDatagrams()) {
            check(!limit.hasExpired());
            camera.waitForReadyRead(10);
        }
        quint32 seq = 0;
        while (camera.hasPendingDatagrams()) {
            QByteArray datagram(int(qMax<qint64>(camera.pendingDatagramSize(), 1)), '\0');
            const qint64 got = camera.readDatagram(datagram.data(), datagram.size());
            check(got >= 8);
            seq = qFromBigEndian<quint32>(datagram.constData() + 4);
        }
        return seq;
    }
    static void sendToProgram(QUdpSocket &camera, const QByteArray &datagram)
    {
        check(camera.writeDatagram(datagram, QHostAddress(Local), ViscaOipControl::ViscaPort) ==
              datagram.size());
    }
};

void ask(ViscaOipControl *control, int which)
{
    switch (which % 8) {
    case 0:
        control->viscaOipControlInquiryCmdFocus(Camera, 0);
        break;
    case 1:
        control->viscaOipControlInquiryCmdFocus(Camera, 1);
        break;
    case 2:
        control->viscaOipControlInquiryCmdZoom(Camera, 0);
        break;
    case 3:
        control->viscaOipControlInquiryCmdPowerStatus(Camera, true);
        break;
    case 4:
        control->viscaOipControlInquiryCmdWhiteBalance(Camera, 0);
        break;
    case 5:
        control->viscaOipControlInquiryCmdExposure(Camera, 0);
        break;
    case 6:
        control->viscaOipControlInquiryCmdExposure(Camera, 1);
        break;
    default:
        control->viscaOipControlCmdPresetSend(Camera, 1, 3);
        break;
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Setup setup;
    if (size < 2)
        return 0;
    ask(setup.control, data[0]);
    const quint32 seq = Setup::takeRequest(setup.camera);
    QByteArray datagram(reinterpret_cast<const char *>(data + 2), int(size - 2));
    if ((data[1] & 1) && datagram.size() >= 8)
        qToBigEndian<quint32>(seq, datagram.data() + 4);
    if ((data[1] & 2) && datagram.size() >= 8)
        qToBigEndian<quint16>(quint16(qMin(datagram.size() - 8, 0xFFFF)), datagram.data() + 2);
    Setup::sendToProgram(setup.camera, datagram);

    // The marker: a power inquiry to the second camera and its answer.
    setup.control->viscaOipControlInquiryCmdPowerStatus(MarkerCamera, true);
    QByteArray marker = QByteArray::fromHex("0111000400000000905002ff");
    qToBigEndian<quint32>(Setup::takeRequest(setup.markerCamera), marker.data() + 4);
    const int before = setup.markerReplies;
    Setup::sendToProgram(setup.markerCamera, marker);
    QDeadlineTimer limit(10000);
    while (setup.markerReplies == before) {
        check(!limit.hasExpired());
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
    check(setup.markerReplies == before + 1);
    return 0;
}
