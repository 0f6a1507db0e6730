/*
 * Records device-state posts from the message bus and sets up devices whose state a test controls.
 * BusTap collects on its own thread and hands out copies taken under a mutex. The device helpers
 * write to the model first and then, if given a page, to the page's copy.
 */
#include "MonitorTestKit.h"

#include "MainPageTestKit.h"

#include <DataHandler.h>
#include <DialogMainPage.h>
#include <MsgReciverObj.h>
#include <TestLogCapture.h>

#include <QDeadlineTimer>
#include <QMetaObject>
#include <QMutexLocker>
#include <QTest>

namespace MonitorTestKit {

BusTap::BusTap(bool ignoreHostNameOnly) : ignoreHostNameOnly(ignoreHostNameOnly)
{
    thread.setObjectName(QStringLiteral("MonitorBusTap"));
    thread.start();
    receiver = new MsgReciverObj(QStringLiteral("MonitorBusTap"));
    // Read on the receiver's thread while the bus still holds the payload.
    QObject::connect(
        receiver, &MsgReciverObj::emitGetMsgNotify, receiver,
        [this](MsgStruct &message) {
            if (message.wndUid != MsgPoster::MainPage || message.msgType != MsgKind::DeviceState ||
                !message.data)
                return;
            Post post;
            post.device = *static_cast<PTZDevice *>(message.data);
            post.did = post.device.did;
            post.mask = message.subMsgType;
            // Only a mask equal to this value is dropped; combined with other changes, the post is
            // kept. The constructor parameter of the same name is not captured, hence this->.
            if (this->ignoreHostNameOnly && post.mask == DeviceChangeList::ChangeHostNameType)
                return;
            QMutexLocker lock(&mutex);
            seen.append(post);
        },
        Qt::DirectConnection);
    receiver->listenOn(&thread);
}

BusTap::~BusTap()
{
    // Deleting the receiver on its own thread means no handler is running once the call returns.
    // The blocking call needs that thread's loop, so it comes before quit() and must not be made
    // from that thread.
    MsgReciverObj *gone = receiver;
    QMetaObject::invokeMethod(
        gone, [gone] { delete gone; }, Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();
}

QList<Post> BusTap::posts() const
{
    QMutexLocker lock(&mutex);
    return seen;
}

QList<Post> BusTap::postsOf(int did, int mask) const
{
    QList<Post> list;
    for (const Post &post : posts()) {
        // All bits asked for must be set: mask 3 accepts a post with 7 but not one with 1, and
        // mask 0 accepts any post of the device.
        if (post.did == did && (post.mask & mask) == mask)
            list << post;
    }
    return list;
}

void BusTap::clear()
{
    QMutexLocker lock(&mutex);
    seen.clear();
}

// Posts already recorded count too, so call clear() before the action whose post is awaited.
bool BusTap::waitForPost(int did, int mask, int timeoutMs) const
{
    return waitFor([&] { return !postsOf(did, mask).isEmpty(); }, timeoutMs);
}

int addDevice(DataHandler *model, const DeviceSpec &spec)
{
    PTZDevice device;
    device.cameraName = spec.name;
    device.cameraIP = spec.ip;
    device.cameraMAC = spec.mac;
    device.cameraModel = spec.model;
    device.firmwareVer = spec.firmware;
    device.hostName = spec.hostName;
    device.hostNameType = spec.hostNameType;
    device.loginAccount = spec.account;
    device.password = spec.password;
    device.port = QStringLiteral("80");
    if (!model || !model->addDevice(device))
        return -1;
    // The status updates go by did, so they can run only after the model has added the device.
    applyRuntime(model, nullptr, device.did, spec);
    return device.did;
}

void applyRuntime(DataHandler *model, DialogMainPage *page, int did, const DeviceSpec &spec)
{
    if (!model)
        return;
    model->updatePTZDeviceStatus(did, spec.status);
    model->updatePTZDeviceAuthCode(did, spec.authStatus, 0);
    model->updatePTZDeviceStreamStatus(did, spec.streamStatus);
    model->updatePTZDeviceHostNameStatus(did, spec.hostNameType);
    model->updatePTZDeviceIPConflict(did, spec.ipConflict);
    // The page gets the whole record as read back from the model, not just the fields updated
    // here.
    PTZDevice device;
    if (page && model->getPTZDeviceData(did, device))
        MainPageTestKit::putCachedDevice(page, device);
}

int DeviceSet::add(DataHandler *model, const DeviceSpec &spec)
{
    const int did = addDevice(model, spec);
    // A failed add is not remembered, so applyAll() skips it.
    if (did > 0)
        specs.append({did, spec});
    return did;
}

void DeviceSet::applyAll(DataHandler *model, DialogMainPage *page) const
{
    for (const auto &entry : specs)
        applyRuntime(model, page, entry.first, entry.second);
}

bool findDevice(const DeviceList &devices, int did, PTZDevice &out)
{
    for (const PTZDevice &device : devices) {
        if (device.did == did) {
            out = device;
            return true;
        }
    }
    return false;
}

PTZDevice stored(DataHandler *model, int did)
{
    PTZDevice device;
    if (model)
        model->getPTZDeviceData(did, device);
    return device;
}

// The condition is tested before the deadline, so at least once even with a timeout of 0. qWait
// runs the event loop, letting queued work go on.
bool waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(10);
    }
    return true;
}

// Writes a changed remark through the page's data side and checks whether getDevice() returns it.
// The original is written back only when the probe got through.
bool pageCachesFollow(DialogMainPage *page)
{
    const DeviceList devices = page->getDeviceList();
    if (devices.isEmpty())
        return false;
    PTZDevice probe = devices.first();
    const PTZDevice original = probe;
    probe.remark = QStringLiteral("cache probe");
    page->pageDataObject()->updateDevicesData(DeviceList{probe});
    PTZDevice seen;
    const bool follows = page->getDevice(probe.did, seen) && seen.remark == probe.remark;
    if (follows)
        page->pageDataObject()->updateDevicesData(DeviceList{original});
    return follows;
}

// A negative level matches any level, and a line holding the text twice counts once.
int countLines(const TestLogCapture &logs, const QString &text, int level)
{
    int n = 0;
    for (const TestLogCapture::Line &line : logs.lines()) {
        if (line.text.contains(text) && (level < 0 || line.level == level))
            ++n;
    }
    return n;
}

} // namespace MonitorTestKit
