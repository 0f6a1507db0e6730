#pragma once

// Lumavex's NDI engine run in-process against the stand-in runtime: short
// timings, an engine that counts the passes it has taken, and readers of its
// device list and of the stand-in's call log.
#include "NdiStandInKit.h"

#include <NDIServiceHandler.h>
#include <NdiMessageBody.h>

#include <QtTest>

#include <memory>

namespace NdiEngineKit {

// Passes of 5 × 30 ms, ticks only when a test asks (or sets an interval),
// checks of 400 ms polled every 20 ms, receivers with a 300 ms capture time-out.
inline NDIServiceHandler::Timing quickTiming()
{
    NDIServiceHandler::Timing timing;
    timing.searchIntervalMs = 3600 * 1000;
    timing.findWaitMs = 30;
    timing.check.checkTimeoutMs = 400;
    timing.check.pollMs = 20;
    timing.finderStopWaitMs = 20000;
    timing.checkerStopWaitMs = 20000;
    timing.receiverStopWaitMs = 20000;
    timing.receiver.captureTimeoutMs = 300;
    timing.receiver.audioWaitTries = 100;
    return timing;
}

// The bandwidth of every start request of the tests: the call log tells a
// receiver of the engine (created with it) from a checker's (the defaults).
constexpr int TestBandwidth = 7;

// One engine and what it announced.
class Engine : public QObject
{
public:
    Engine(const NDIServiceHandler::Timing &timing, const NdiRuntime *runtime)
    {
        handler = std::make_unique<NDIServiceHandler>(timing, runtime);
        connect(handler.get(), &NDIServiceHandler::emitUpdateDeviceList, this, [this] { ++passCount; });
        connect(handler.get(), &NDIServiceHandler::emitDeviceStatusUpdate, this,
                [this](int did, const QString &body) { statusUpdates << qMakePair(did, body); });
    }
    ~Engine() override { close(); }

    NDIServiceHandler *operator->() const { return handler.get(); }
    NDIServiceHandler *get() const { return handler.get(); }

    // Waits (10 s at most) until the engine has taken count passes.
    bool waitForPasses(int count, int ms = 10000)
    {
        return QTest::qWaitFor([&] { return passCount >= count; }, ms);
    }
    // One tick, then waits until its pass has been taken.
    bool tick()
    {
        const int before = passCount;
        handler->searchNDIDevice();
        return waitForPasses(before + 1);
    }
    // Ticks until done() holds after a pass (10 s at most). Not for QTRY_*,
    // which evaluates its expression once more after it held.
    template<typename Done> bool tickUntil(Done done, int ms = 10000)
    {
        const QDeadlineTimer deadline(ms);
        while (!deadline.hasExpired()) {
            if (!tick())
                return false;
            if (done())
                return true;
        }
        return false;
    }
    // Closes and destroys the engine.
    void close()
    {
        if (!handler)
            return;
        handler->readyToClose();
        handler.reset();
    }

    // The device list body, decoded.
    QList<NdiDeviceRecord> deviceList() const
    {
        return NdiMessageBody::decodeDeviceList(handler->getDeviceListJson()).list;
    }

    std::unique_ptr<NDIServiceHandler> handler;
    int passCount = 0;
    QList<QPair<int, QString>> statusUpdates;
};

// Keys of a scenario source.
inline QJsonObject keys(std::initializer_list<QPair<QString, QJsonValue>> list)
{
    QJsonObject object;
    for (const auto &pair : list)
        object.insert(pair.first, pair.second);
    return object;
}

// The texts a finder was created with (a call-log line): groups, then extra
// addresses.
inline QStringList finderTexts(const QJsonObject &line)
{
    const QJsonArray values = line.value(QStringLiteral("values")).toArray();
    return {values.at(1).toString(), values.at(2).toString()};
}

// The call log's creations of receivers the engine made for start requests
// (bandwidth TestBandwidth).
inline QVector<QJsonObject> receiverCreations(const NdiStandInKit::Scenario &scenario)
{
    QVector<QJsonObject> lines;
    for (const QJsonObject &line : scenario.calls(QStringLiteral("recv_create_v3"))) {
        if (line.value(QStringLiteral("values")).toArray().at(1).toInt() == TestBandwidth)
            lines << line;
    }
    return lines;
}

// The runtime receiver id of the last receiver the engine created for a start
// request; -1 when none.
inline int lastReceiverId(const NdiStandInKit::Scenario &scenario)
{
    const QVector<QJsonObject> lines = receiverCreations(scenario);
    return lines.isEmpty() ? -1 : lines.last().value(QStringLiteral("recv")).toInt();
}

// The NDI name a runtime receiver connected to; "" when it did not.
inline QString connectedName(const NdiStandInKit::Scenario &scenario, int recvId)
{
    for (const QJsonObject &line : scenario.calls(QStringLiteral("recv_connect"))) {
        if (line.value(QStringLiteral("recv")).toInt() == recvId)
            return line.value(QStringLiteral("values")).toArray().at(0).toString();
    }
    return QString();
}

// A call-log line as text: the call, then its values (numbers with 9
// significant digits, as the runtime wrote them).
inline QString callText(const QJsonObject &line)
{
    QStringList parts{line.value(QStringLiteral("call")).toString()};
    for (const QJsonValue &value : line.value(QStringLiteral("values")).toArray()) {
        if (value.isDouble())
            parts << QString::number(value.toDouble(), 'g', 9);
        else if (value.isBool())
            parts << (value.toBool() ? QStringLiteral("true") : QStringLiteral("false"));
        else
            parts << QLatin1Char('"') + value.toString() + QLatin1Char('"');
    }
    return parts.join(QLatin1Char(' '));
}

} // namespace NdiEngineKit
