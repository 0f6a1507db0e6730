#include "PTZControllerHandler.h"

#include <AppLog.h>

#include <QDeadlineTimer>
#include <QMetaObject>
#include <QMutexLocker>

#include <cerrno>
#include <functional>
#include <type_traits>

namespace {
using C = PTZControllerCmd;

// Refused for the user's rights (the device's mode and groups). Qt files a
// device locked or busy under another program as a permission error too, so
// the system's own text of the failed open tells them apart.
bool refusedForRights(const QSerialPort &port)
{
    const QString text = port.errorString();
    return text == qt_error_string(EACCES) || text == qt_error_string(EPERM);
}
} // namespace

PTZControllerHandler::PTZControllerHandler(QObject *parent) : QThread(parent)
{
    // Thread names show in top and gdb (at most 15 characters).
    setObjectName(QStringLiteral("PTZCtrlSession"));
    portThread = std::make_unique<QThread>();
    portThread->setObjectName(QStringLiteral("PTZCtrlPort"));
    portContext = std::make_unique<QObject>();
    portContext->moveToThread(portThread.get());
    portThread->start();
}

PTZControllerHandler::PTZControllerHandler(const QString &portName, int baudRate, QObject *parent)
    : PTZControllerHandler(parent)
{
    {
        QMutexLocker lock(&settingsMutex);
        name = portName;
        baud = baudRate;
    }
    onPortThread([this, portName, baudRate] { return openSerialPort(portName, baudRate); });
}

PTZControllerHandler::~PTZControllerHandler()
{
    // No terminate: the session ends as soon as the port thread has closed the
    // port, and the port thread only ever waits for a reply write (100 ms).
    setReading(false);
    waitForThread(this, "session");
    onPortThread([this] { deletePort(); });
    portThread->quit();
    waitForThread(portThread.get(), "port thread");
    portContext.reset();
}

template<typename F> auto PTZControllerHandler::onPortThread(F f) -> decltype(f())
{
    using R = decltype(f());
    if (QThread::currentThread() == portThread.get())
        return f();
    if constexpr (std::is_void_v<R>) {
        QMetaObject::invokeMethod(portContext.get(), f, Qt::BlockingQueuedConnection);
    } else {
        R result{};
        QMetaObject::invokeMethod(portContext.get(), f, Qt::BlockingQueuedConnection, &result);
        return result;
    }
}

void PTZControllerHandler::waitForThread(QThread *thread, const char *what)
{
    if (thread->wait(QDeadlineTimer(stopWaitMs)))
        return;
    appLog(2, QStringLiteral("%1 ; %2 still running after %3 ms, waiting for it to end")
                  .arg(QStringLiteral("PTZControllerHandler::~PTZControllerHandler"), QLatin1String(what))
                  .arg(stopWaitMs));
    thread->wait();
}

// ---- Caller side ----

bool PTZControllerHandler::reopenSerialPort(const QString &portName, int baudRate)
{
    {
        QMutexLocker lock(&settingsMutex);
        name = portName;
        baud = baudRate;
    }
    if (portName.isEmpty())
        return false;
    // A session told to stop may still be closing the port; let it finish first,
    // or its close would land on the port opened here.
    if (isRunning() && isInterruptionRequested() && !wait(QDeadlineTimer(stopWaitMs)))
        appLog(2, QStringLiteral("PTZControllerHandler::reopenSerialPort ; the ending session is late"));
    return onPortThread([this, portName, baudRate] { return reopenOnPortThread(portName, baudRate); });
}

bool PTZControllerHandler::isPortOpen() const
{
    return portOpen.load();
}

QString PTZControllerHandler::portName() const
{
    QMutexLocker lock(&settingsMutex);
    return name;
}

int PTZControllerHandler::baudRate() const
{
    QMutexLocker lock(&settingsMutex);
    return baud;
}

bool PTZControllerHandler::isReading() const
{
    return reading.load();
}

void PTZControllerHandler::setReading(bool on)
{
    QMutexLocker lock(&sessionMutex);
    reading.store(on);
    if (!on) {
        // Also ends a session that has been started but has not turned reading
        // on yet (ignored when no session runs). Under the session's lock: a
        // session whose port thread turned reading on after the store above
        // sees the request when it checks, or is already waiting for the wake.
        requestInterruption();
        sessionCondition.wakeAll();
    }
}

void PTZControllerHandler::setReplyEnabled(bool enabled)
{
    // Only a change of state starts a new turn.
    quint32 gate = replyGate.load();
    while (((gate & 1u) != 0) != enabled && !replyGate.compare_exchange_weak(gate, gate + 1)) {
    }
}

void PTZControllerHandler::replyFocusMode(bool isAuto)
{
    queueReply(isAuto ? C::FOCUS_MODE_AUTO : C::FOCUS_MODE_MANUAL);
}

void PTZControllerHandler::replyWhiteBalanceMode(bool isAuto)
{
    queueReply(isAuto ? C::WB_AUTO : C::WB_MANUAL);
}

void PTZControllerHandler::replyExposureMode(int aeMode)
{
    int cmd = C::NO_REPLY;
    switch (aeMode) {
    case 0:
        cmd = C::AE_FULL_AUTO;
        break;
    case 3:
        cmd = C::AE_MANUAL;
        break;
    case 10:
        cmd = C::AE_SHUTTER_PRIORITY;
        break;
    case 11:
        cmd = C::AE_IRIS_PRIORITY;
        break;
    case 13:
        cmd = C::AE_BRIGHT;
        break;
    default:
        break;
    }
    queueReply(cmd);
}

void PTZControllerHandler::replyPowerStatus(int power)
{
    if (!decoder.isPowerInquiryPending())
        return;
    // Any other value queues 0, which writes nothing and keeps the inquiry pending.
    queueReply(power == 2 ? C::POWER_ON_REPLY : power == 3 ? C::POWER_STANDBY_REPLY : 0);
}

void PTZControllerHandler::queueReply(int cmd)
{
    {
        QMutexLocker lock(&replyMutex);
        pendingReplies.append(cmd);
    }
    QMetaObject::invokeMethod(
        portContext.get(), [this] { sendPendingReplies(); }, Qt::QueuedConnection);
}

// ---- Session ----

void PTZControllerHandler::run()
{
    const bool go = !isInterruptionRequested();
    onPortThread([this, go] { beginReading(go); });
    {
        QMutexLocker lock(&sessionMutex);
        while (reading.load() && !isInterruptionRequested())
            sessionCondition.wait(&sessionMutex);
    }
    onPortThread([this] { endReading(); });
}

// ---- Port thread ----

bool PTZControllerHandler::openSerialPort(const QString &portName, int baudRate)
{
    if (portName.isEmpty())
        return false;
    if (!serialPort)
        serialPort = new QSerialPort;
    serialPort->setPortName(portName);
    serialPort->setBaudRate(baudRate, QSerialPort::AllDirections);
    serialPort->setDataBits(QSerialPort::Data8);
    serialPort->setParity(QSerialPort::NoParity);
    serialPort->setStopBits(QSerialPort::OneStop);
    serialPort->setFlowControl(QSerialPort::NoFlowControl);
    if (baudRate > 0 && serialPort->open(QIODevice::ReadWrite)) {
        appLog(4, QStringLiteral("Open port %1 success,error=[%2] errMsg=[%3] baudRate=[%4]")
                      .arg(portName)
                      .arg(int(serialPort->error()))
                      .arg(serialPort->errorString())
                      .arg(serialPort->baudRate()));
        connectPort();
        portOpen.store(true);
        openDenied.store(false);
        return true;
    }
    openDenied.store(baudRate > 0 && refusedForRights(*serialPort));
    appLog(2, QStringLiteral("Failed to open port %1, error: %2")
                  .arg(portName,
                       baudRate > 0 ? serialPort->errorString() : QStringLiteral("Invalid baud rate")));
    return false;
}

bool PTZControllerHandler::reopenOnPortThread(const QString &portName, int baudRate)
{
    if (!serialPort)
        return openSerialPort(portName, baudRate);
    if (serialPort->isOpen()) {
        disconnectPort();
        serialPort->close();
        portOpen.store(false);
    }
    serialPort->setPortName(portName);
    serialPort->setBaudRate(baudRate, QSerialPort::AllDirections);
    if (baudRate > 0 && serialPort->open(QIODevice::ReadWrite)) {
        connectPort();
        portOpen.store(true);
        openDenied.store(false);
        return true;
    }
    openDenied.store(baudRate > 0 && refusedForRights(*serialPort));
    appLog(4, QStringLiteral("Failed to open port %1, error: %2")
                  .arg(portName,
                       baudRate > 0 ? serialPort->errorString() : QStringLiteral("Invalid baud rate")));
    return false;
}

void PTZControllerHandler::connectPort()
{
    disconnectPort();
    // Direct: the port and these slots both run on the port thread.
    connect(serialPort, &QSerialPort::readyRead, this, &PTZControllerHandler::handleReadyRead,
            Qt::DirectConnection);
    connect(serialPort, &QSerialPort::errorOccurred, this, &PTZControllerHandler::handleError,
            Qt::DirectConnection);
}

void PTZControllerHandler::disconnectPort()
{
    disconnect(serialPort, &QSerialPort::readyRead, this, &PTZControllerHandler::handleReadyRead);
    disconnect(serialPort, &QSerialPort::errorOccurred, this, &PTZControllerHandler::handleError);
}

void PTZControllerHandler::beginReading(bool go)
{
    inputBuffer.clear();
    bufferedSize.store(0);
    if (go)
        reading.store(true);
    sendPendingReplies();
}

void PTZControllerHandler::endReading()
{
    reading.store(false);
    if (!serialPort)
        return;
    sendStopCommands();
    if (serialPort->isOpen()) {
        disconnectPort();
        serialPort->close();
        portOpen.store(false);
    }
}

void PTZControllerHandler::handleReadyRead()
{
    if (!serialPort)
        return;
    const QByteArray data = serialPort->readAll();
    if (!reading.load())
        return;
    inputBuffer.append(data);
    decodeBuffer();
}

void PTZControllerHandler::decodeBuffer()
{
    while (PTZControllerDecoder::hasFrameEnd(inputBuffer)) {
        const QByteArray frame = PTZControllerDecoder::takeFrame(inputBuffer);
        if (frame.isEmpty())
            continue;
        const PTZControllerDecoder::Outputs outputs = decoder.parseViscaCommand(frame);
        selectedAddr.store(decoder.selectedAddress());
        for (const PTZControllerDecoder::Output &out : outputs) {
            if (out.isList)
                sendOutList(out.cmd, out.params);
            else
                sendOut(out.cmd);
        }
    }
    PTZControllerDecoder::boundBuffer(inputBuffer);
    bufferedSize.store(inputBuffer.size());
    sendPendingReplies();
}

void PTZControllerHandler::sendOut(int cmd)
{
    emit emitControllerCmd(cmd);
    forwardInTurn([this, cmd] { emit replyControllerCmd(cmd); });
}

void PTZControllerHandler::sendOutList(int cmd, const QStringList &params)
{
    emit emitControllerCmdList(cmd, params);
    forwardInTurn([this, cmd, params] { emit replyControllerCmdList(cmd, params); });
}

void PTZControllerHandler::forwardInTurn(std::function<void()> forward)
{
    // Decided as it is decoded and again as it arrives: forwarding switched
    // off and on meanwhile (a test or a session that ended) drops it.
    const quint32 gate = replyGate.load();
    if ((gate & 1u) == 0)
        return;
    QMetaObject::invokeMethod(
        this,
        [this, gate, forward = std::move(forward)] {
            if (replyGate.load() == gate)
                forward();
        },
        Qt::QueuedConnection);
}

void PTZControllerHandler::sendStopCommands()
{
    sendOutList(C::PAN_TILT_DRIVE_STOP, QStringList());
    sendOutList(C::ZOOM_STOP, QStringList());
    sendOut(C::FOCUS_STOP);
}

void PTZControllerHandler::handleError(QSerialPort::SerialPortError error)
{
    // A vanished device (an unplugged adapter, a closed terminal) keeps the port
    // readable with nothing to read, which would wake this thread without end:
    // the port is closed instead. Other errors are not acted on.
    if (error != QSerialPort::ResourceError && error != QSerialPort::ReadError)
        return;
    if (!serialPort || !serialPort->isOpen() || portLost)
        return;
    portLost = true;
    appLog(2, QStringLiteral(
                  "PTZControllerHandler::handleError ; port %1 lost, error=[%2] errMsg=[%3], closing it")
                  .arg(serialPort->portName())
                  .arg(int(error))
                  .arg(serialPort->errorString()));
    // Not inside the port's own notification, which closing would delete.
    QMetaObject::invokeMethod(
        portContext.get(), [this] { closeLostPort(); }, Qt::QueuedConnection);
}

void PTZControllerHandler::closeLostPort()
{
    portLost = false;
    if (!serialPort || !serialPort->isOpen())
        return;
    disconnectPort();
    serialPort->close();
    portOpen.store(false);
    // Whatever the controller was driving must not go on without it.
    if (reading.load())
        sendStopCommands();
    // The owner tells the operator and switches the controller off.
    emit serialPortLost(portName());
}

void PTZControllerHandler::sendPendingReplies()
{
    if (!reading.load())
        return;
    for (;;) {
        int cmd = 0;
        {
            QMutexLocker lock(&replyMutex);
            if (pendingReplies.isEmpty())
                return;
            cmd = pendingReplies.takeFirst();
        }
        if (!serialPort || !serialPort->isOpen())
            continue;
        const QByteArray reply = decoder.buildReply(cmd);
        if (reply.isEmpty())
            continue;
        serialPort->write(reply);
        serialPort->waitForBytesWritten(ReplyWriteWaitMs);
    }
}

void PTZControllerHandler::deletePort()
{
    if (!serialPort)
        return;
    disconnectPort();
    if (serialPort->isOpen())
        serialPort->close();
    delete serialPort;
    serialPort = nullptr;
    portOpen.store(false);
}
