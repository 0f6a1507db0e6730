/*
 * Starts one CgiUtil with chosen timings and turns the signals it emits into a list a test can
 * count, filter by name and wait on. A test builds the FrontEnd first, then a Recorder on its
 * pointer, and sends requests after that, since emissions before the connections are made are not
 * kept. The waiting methods run the calling thread's event loop until enough entries have arrived
 * or their deadline passes. FrontEnd and LoggedIn both change process-wide state, so each belongs
 * to the scope of one test.
 */
#pragma once

// Shared by the CGI front-end tests: the front end acquired as the program
// acquires it (with short timings), and a recorder of every result signal.
#include "AppGlobals.h"
#include "CameraHttpServer.h"
#include "CgiTestHarness.h"
#include "CgiUtil.h"
#include "SimCamera.h"
#include "TemplateUtil.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QtTest>

namespace cgiutiltest {

// Periods short enough for tests; time-outs long unless a test shortens them.
inline CgiUtil::Timing fastTiming()
{
    CgiUtil::Timing t;
    t.cleanupIntervalMs = 50;
    t.timeoutTickMs = 100;
    // At 60 seconds no renewal falls due during a short test; the renewal test sets 100 here to
    // see several.
    t.renewalIntervalMs = 60000;
    t.senderStaleAgeMs = 60000;
    t.itemRequestTimeoutMs = 30000;
    return t;
}

// The singleton for one test; released (and so destroyed) by the destructor.
class FrontEnd
{
public:
    explicit FrontEnd(const CgiUtil::Timing &timing = fastTiming())
    {
        // The timings travel through a static default, so it must be set before the acquire.
        // Afterwards a default-built Timing goes back in, so that a later acquire elsewhere does
        // not inherit this test's periods.
        CgiUtil::setDefaultTiming(timing);
        util = TemplateUtil<CgiUtil>::acquireInstantiate();
        CgiUtil::setDefaultTiming(CgiUtil::Timing());
    }
    ~FrontEnd() { release(); }
    void release()
    {
        if (util)
            TemplateUtil<CgiUtil>::release(util);
    }
    CgiUtil *operator->() const { return util; }
    CgiUtil *get() const { return util; }

private:
    CgiUtil *util = nullptr;
};

// One emission of a result signal.
struct Emission
{
    QString signal;
    PTZDevice device;
    CgiErrorMsg error;
    // Stays 0 for signals that carry a device instead of an id.
    qint64 linkId = 0;
    int value = 0; // percent, or the reboot's network error
};

// Records every result signal of a front end, in order.
class Recorder : public QObject
{
public:
    explicit Recorder(CgiUtil *util)
    {
        // Builds one slot per signal name. The name is kept as a bare pointer, so it must outlive
        // the connection, as the string literals below do.
        auto device = [this](const char *name) {
            return [this, name](const PTZDevice &d) { add({QString::fromLatin1(name), d, {}, 0, 0}); };
        };
        auto link = [this](const char *name) {
            return [this, name](qlonglong id, CgiErrorMsg &e) {
                add({QString::fromLatin1(name), {}, e, id, 0});
            };
        };
        connect(util, &CgiUtil::getDeviceInfo, this, device("getDeviceInfo"));
        connect(util, &CgiUtil::replyDeviceInfoError, this, device("replyDeviceInfoError"));
        connect(util, &CgiUtil::getAuthorizationStatus, this, device("getAuthorizationStatus"));
        connect(util, &CgiUtil::replyStreamStatus, this, device("replyStreamStatus"));
        connect(util, &CgiUtil::replyNDIInfo, this, device("replyNDIInfo"));
        connect(util, &CgiUtil::replyFrameRateInfo, this, device("replyFrameRateInfo"));
        connect(util, &CgiUtil::updateFinish, this, device("updateFinish"));
        connect(util, &CgiUtil::updateFail, this, device("updateFail"));
        connect(util, &CgiUtil::replyFirmwareUploadResult, this, link("replyFirmwareUploadResult"));
        connect(util, &CgiUtil::replyPtzPreOffResult, this, link("replyPtzPreOffResult"));
        connect(util, &CgiUtil::replyEnableISP, this, link("replyEnableISP"));
        connect(util, &CgiUtil::getRebootResult, this,
                [this](const PTZDevice &d, QNetworkReply::NetworkError e) {
                    // QNetworkReply::NoError is 0, so a value of 0 means the reboot reported no
                    // network error.
                    add({QStringLiteral("getRebootResult"), d, {}, 0, int(e)});
                });
        connect(util, &CgiUtil::getFactoryResetResult, this, [this](PTZDevice &d, CgiErrorMsg &e) {
            add({QStringLiteral("getFactoryResetResult"), d, e, 0, 0});
        });
        connect(util, &CgiUtil::popUploadProgressValue, this, [this](qlonglong id, int percent) {
            add({QStringLiteral("popUploadProgressValue"), {}, {}, id, percent});
        });
    }

    QList<Emission> all() const { return emissions; }
    // Copies the matches in order of emission. An unknown or misspelt name gives an empty list, so
    // check the size or wait before calling first().
    QList<Emission> named(const QString &signal) const
    {
        QList<Emission> found;
        for (const Emission &e : emissions) {
            if (e.signal == signal)
                found << e;
        }
        return found;
    }
    // Result signals only (progress left out).
    int resultCount() const
    {
        return emissions.size() - named(QStringLiteral("popUploadProgressValue")).size();
    }
    // Succeeds on count or more, so a test for "exactly once" must compare the count separately
    // afterwards.
    bool waitFor(const QString &signal, int count, int timeoutMs = 15000) const
    {
        QDeadlineTimer deadline(timeoutMs);
        while (named(signal).size() < count && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        return named(signal).size() >= count;
    }
    // Counts results of all names together: one updateFinish and one updateFail satisfy a count of
    // 2, whereas progress entries add nothing.
    bool waitForResults(int count, int timeoutMs = 15000) const
    {
        QDeadlineTimer deadline(timeoutMs);
        while (resultCount() < count && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
        return resultCount() >= count;
    }
    void clear() { emissions.clear(); }

private:
    void add(const Emission &e) { emissions << e; }
    QList<Emission> emissions;
};

// Sets the operator's log-in flag for one scope.
class LoggedIn
{
public:
    // The old flag is read before the body overwrites it, so scopes nest: a LoggedIn(false) inside
    // a LoggedIn(true) puts true back.
    explicit LoggedIn(bool on = true) : before(mainPageActive.load()) { mainPageActive = on; }
    ~LoggedIn() { mainPageActive = before; }

private:
    bool before;
};

// Gives 64 lower-case hex digits, so a digest compared with it as text must use the same case.
inline QByteArray sha256Hex(const QByteArray &data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
}

} // namespace cgiutiltest
