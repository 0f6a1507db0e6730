#pragma once

#include "PTZControllerCmd.h"
#include "PTZControllerDecoder.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QSerialPort>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QWaitCondition>

#include <atomic>
#include <functional>
#include <memory>

// The serial VISCA joystick or keyboard: reads its frames from a serial port,
// decodes them into controller commands (PTZControllerCmd) for the main page,
// and answers its focus, white-balance, exposure and power inquiries with
// completion replies. One shared instance (TemplateUtil); the settings dialog
// makes a private one for its test.
//
// Threads. The handler object lives on the thread that made it (the GUI
// thread); the decoded commands are forwarded from there, in decoding order,
// as replyControllerCmd / replyControllerCmdList. The serial port belongs to a
// port thread of the handler's own, started by the constructor and ended by the
// destructor: opening, reading, cutting, decoding and writing replies all
// happen there, driven by the port's readyRead and by queued reply requests,
// so nothing spins while the controller is idle. Opening and reopening are
// handed to that thread and wait for its result. The QThread itself (start /
// run) is the reading session: run() turns reading on, sleeps until
// setReading(false), then has the port thread emit the stop commands (pan-tilt,
// zoom, focus) and close the port.
class PTZControllerHandler : public QThread
{
    Q_OBJECT

public:
    // Each reply write waits at most this long for its bytes to leave.
    static constexpr int ReplyWriteWaitMs = 100;
    // How long the destructor waits for the session and the port thread before it
    // logs that they are late (it then waits on: a running thread is never deleted).
    static constexpr int DefaultStopWaitMs = 1000;

    // Settings of the controller: group "PTZController", keys "Enable" (int,
    // default 0), "Port" (text, default empty) and "Speed" (int, default -1).
    static QString settingsGroup() { return QStringLiteral("PTZController"); }
    static QString enableKey() { return QStringLiteral("Enable"); }
    static QString portKey() { return QStringLiteral("Port"); }
    static QString speedKey() { return QStringLiteral("Speed"); }

    // No port yet (the shared instance is made this way).
    explicit PTZControllerHandler(QObject *parent = nullptr);
    // Stores the port and speed and opens the port at once.
    PTZControllerHandler(const QString &portName, int baudRate, QObject *parent = nullptr);
    ~PTZControllerHandler() override;

    // Stores both and (re)opens the port with them at 8N1 without flow control;
    // true when the port is open afterwards. A session that is ending is waited
    // for first, so its closing never lands on the new port.
    bool reopenSerialPort(const QString &portName, int baudRate);
    bool isPortOpen() const;
    // The last opening failed because the user may not open the device (its
    // mode and groups, e.g. not in the group "dialout"); false after a success.
    bool wasOpenDenied() const { return openDenied.load(); }
    QString portName() const;
    int baudRate() const;
    bool isReading() const;
    // false ends the reading session; true only sets the flag (start() begins a session).
    void setReading(bool reading);
    // Decoded commands reach the outside only while this is on (on at
    // construction), and only those decoded since it was last turned on: a
    // command still on its way when forwarding went off (a session's stop
    // commands among them) is dropped, even if forwarding is on again by the
    // time it arrives.
    void setReplyEnabled(bool enabled);
    bool isReplyEnabled() const { return (replyGate.load() & 1u) != 0; }

    // Answers to the controller's inquiries, written while a session reads.
    void replyFocusMode(bool isAuto);
    void replyWhiteBalanceMode(bool isAuto);
    // 0, 3, 10, 11, 13 are the camera's exposure modes; others write nothing.
    void replyExposureMode(int aeMode);
    // Only while a power inquiry to the selected address is pending: 2 on, 3 standby.
    void replyPowerStatus(int power);

    // For checks.
    quint8 selectedAddress() const { return selectedAddr.load(); }
    bool isPowerInquiryPending() const { return decoder.isPowerInquiryPending(); }
    // Received bytes not yet cut into frames.
    int bufferedBytes() const { return bufferedSize.load(); }
    void setStopWaitMs(int ms) { stopWaitMs = ms; }

signals:
    void replyControllerCmd(int cmd);
    void emitControllerCmd(int cmd);
    void replyControllerCmdList(int cmd, QStringList cmdList);
    void emitControllerCmdList(int cmd, QStringList cmdList);
    // The open port went away under the session (an unplugged adapter, an
    // ended terminal) and was closed; emitted once per opening, on the port
    // thread, after the stop commands. The session itself goes on until
    // setReading(false).
    void serialPortLost(QString portName);

protected:
    void run() override;

private slots:
    // Run on the port thread (direct connections from the port).
    void handleReadyRead();
    void handleError(QSerialPort::SerialPortError error);

private:
    // ---- Port thread only ----
    bool openSerialPort(const QString &name, int baud);
    bool reopenOnPortThread(const QString &name, int baud);
    void connectPort();
    void disconnectPort();
    void beginReading(bool go);
    void endReading();
    void decodeBuffer();
    // Emit the command (emitControllerCmd, here on the port thread) and forward it.
    void sendOut(int cmd);
    void sendOutList(int cmd, const QStringList &params);
    // Has forward() run on the handler's own thread, in order, if forwarding
    // is on now and still in the same turn then.
    void forwardInTurn(std::function<void()> forward);
    // Nothing the controller started may keep moving once it is no longer read.
    void sendStopCommands();
    void queueReply(int cmd);
    void sendPendingReplies();
    void deletePort();
    void closeLostPort();

    // Runs f on the port thread and returns its result (directly when already there).
    template<typename F> auto onPortThread(F f) -> decltype(f());
    void waitForThread(QThread *thread, const char *what);

    std::unique_ptr<QThread> portThread;
    std::unique_ptr<QObject> portContext; // lives on portThread; target of queued calls
    QSerialPort *serialPort = nullptr;    // created, used and deleted on portThread
    QByteArray inputBuffer;               // port thread only
    bool portLost = false;                // port thread only: a close is queued
    PTZControllerDecoder decoder;         // port thread only (its power flag: any thread)

    mutable QMutex settingsMutex; // name, baud
    QString name;
    int baud = 0;

    std::atomic<bool> portOpen{false};
    std::atomic<bool> openDenied{false};
    std::atomic<bool> reading{false};
    // Forwarding's state and turn: odd while on; every switch on or off adds
    // one, so a command is forwarded only if the gate still reads as when it
    // was decoded.
    std::atomic<quint32> replyGate{1};
    std::atomic<quint8> selectedAddr{0};
    std::atomic<int> bufferedSize{0};

    // Wakes run() when reading is turned off.
    QMutex sessionMutex;
    QWaitCondition sessionCondition;

    mutable QMutex replyMutex; // pendingReplies
    QList<int> pendingReplies;

    int stopWaitMs = DefaultStopWaitMs;
};
