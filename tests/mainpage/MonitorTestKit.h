#pragma once

// Shared fixture of the device-monitoring tests: a tap on the message bus that
// keeps the page's device-state notices, stored devices made to measure, and
// the page's caches as the monitoring tests need to read them.
#include <DeviceChangeList.h>
#include <DeviceList.h>
#include <MsgStruct.h>
#include <PTZDevice.h>

#include <QList>
#include <QMutex>
#include <QPair>
#include <QString>
#include <QThread>

#include <functional>

class DataHandler;
class DialogMainPage;
class MsgReciverObj;
class TestLogCapture;

namespace MonitorTestKit {

// One device-state notice (msgType 3) the main page posted.
struct Post
{
    int did = 0;
    int mask = 0;
    PTZDevice device;
};

// Listens on the message bus as a window does (a receiver on a thread of its
// own) and keeps every device-state notice of the main page (poster 3).
class BusTap
{
public:
    // ignoreHostNameOnly: notices that carry only the host-name state bit (the
    // start-up migration of every device in IP mode) are not kept.
    explicit BusTap(bool ignoreHostNameOnly = true);
    ~BusTap();
    BusTap(const BusTap &) = delete;
    BusTap &operator=(const BusTap &) = delete;

    QList<Post> posts() const;
    // The notices about did, oldest first; those with all bits of mask when
    // mask is not 0.
    QList<Post> postsOf(int did, int mask = 0) const;
    void clear();
    // Waits (events running) until a notice about did with all bits of mask is
    // there; false after timeoutMs.
    bool waitForPost(int did, int mask, int timeoutMs = 10000) const;

private:
    QThread thread;
    MsgReciverObj *receiver = nullptr;
    bool ignoreHostNameOnly = true;
    mutable QMutex mutex;
    QList<Post> seen;
};

// A stored device; its did, or -1. status, auth and host-name state are set in
// the model's memory as the running program keeps them.
struct DeviceSpec
{
    QString name = QStringLiteral("Cam");
    QString ip;
    QString mac;
    QString model = QStringLiteral("BX-K100");
    QString firmware = QStringLiteral("1.0.0");
    QString hostName;
    int hostNameType = USE_IP_MODE;
    int status = 1;
    int authStatus = DEVICE_AUTH_SUCCESS;
    int streamStatus = DEVICE_STREAM_ONLY;
    bool ipConflict = false;
    QString account = QStringLiteral("admin");
    QString password = QStringLiteral("admin");
};
int addDevice(DataHandler *model, const DeviceSpec &spec);
// Sets the run-time state of spec (status, authorization, stream, host-name
// state, conflict flag) on the model's record of did and on the page's cached
// copy. That state is not stored: a page built for an administrator reloads
// the model, so tests set it again once the page is there.
void applyRuntime(DataHandler *model, DialogMainPage *page, int did, const DeviceSpec &spec);

// The devices a test stored, to give them their run-time state again after
// the page was built.
class DeviceSet
{
public:
    int add(DataHandler *model, const DeviceSpec &spec);
    void applyAll(DataHandler *model, DialogMainPage *page) const;
    void clear() { specs.clear(); }

private:
    QList<QPair<int, DeviceSpec>> specs;
};
// The model's record of did (a default record when there is none).
PTZDevice stored(DataHandler *model, int did);
// The device of did in a list, as a page's cache look-up answers; false when absent.
bool findDevice(const DeviceList &devices, int did, PTZDevice &out);

// Polls until condition holds, events running; false after timeoutMs.
bool waitFor(const std::function<bool()> &condition, int timeoutMs = 10000);

// Whether the page's own cache edits are in place: the main-page data work
// keeps the caches; until it does, cache-dependent cases are skipped.
bool pageCachesFollow(DialogMainPage *page);

// How many captured lines contain text (at level when level >= 0).
int countLines(const TestLogCapture &logs, const QString &text, int level = -1);

} // namespace MonitorTestKit
