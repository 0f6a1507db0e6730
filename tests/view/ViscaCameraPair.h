#pragma once

// Two simulated VISCA cameras for the PTZ relay tests, each in a network
// namespace of its own joined to the test's by a veth pair (the VISCA
// controller binds its port on every local address, so the cameras cannot
// live in the test's namespace), and the process-wide VISCA controller bound
// to both. Header only: only the tests that link the ptz test support use it.
#include <NetnsCamera.h>
#include <ViscaOipControl.h>

#include <QStringList>
#include <QtTest>

#include <memory>

class ViscaCameraPair
{
public:
    ViscaCameraPair() = default;
    ViscaCameraPair(const ViscaCameraPair &) = delete;
    ViscaCameraPair &operator=(const ViscaCameraPair &) = delete;
    ~ViscaCameraPair()
    {
        if (control)
            ViscaOipControl::release();
        a.reset();
        b.reset();
    }

    // Camera a at <subnetA>.2 and b at <subnetB>.2 (subnets like "10.77.51"),
    // with links named <prefix>1a/1b and <prefix>2a/2b; false with error() set.
    bool start(const QString &subnetA, const QString &subnetB, const QString &prefix)
    {
        a = std::make_unique<NetnsCamera>();
        b = std::make_unique<NetnsCamera>();
        const QList<std::pair<NetnsCamera *, QString>> cameras{{a.get(), subnetA}, {b.get(), subnetB}};
        int n = 0;
        for (const auto &camera : cameras) {
            ++n;
            const QString link = prefix + QString::number(n);
            if (!camera.first->start() ||
                !camera.first->addLink(link + QLatin1Char('a'), link + QLatin1Char('b'), camera.second + ".1/24",
                                       camera.second + ".2/24") ||
                !camera.first->bind(camera.second + ".2")) {
                failure = camera.first->error();
                return false;
            }
        }
        control = ViscaOipControl::acquire();
        if (!QTest::qWaitFor([this] { return control->getBindStateList().size() >= 2; }, 10000)) {
            failure = QStringLiteral("the VISCA controller did not bind both links");
            return false;
        }
        return true;
    }
    QString error() const { return failure; }

    // The VISCA payloads a camera logged (count of them, or what came within
    // the wait), as lower-case hex; the log is cleared afterwards.
    static QStringList payloads(NetnsCamera &camera, int count, int timeoutMs = 10000)
    {
        QStringList out;
        for (const NetnsCamera::Datagram &d : camera.waitLog(count, timeoutMs))
            out << QString::fromLatin1(d.bytes.mid(8).toHex(' '));
        camera.clearLog();
        return out;
    }

    std::unique_ptr<NetnsCamera> a;
    std::unique_ptr<NetnsCamera> b;
    ViscaOipControl *control = nullptr;

private:
    QString failure;
};
