#pragma once

// Fixture of the setup-request tests: the real main page over a fresh SQLite
// model (MainPageTestKit::PageRig), requests emitted through the setup area's
// requestDataChange as the setup pages emit them, every answer recorded while
// the request's emission still runs, the page's posts read by a second bus
// receiver on a thread of its own, and the database refusals the tests need: a
// trigger that aborts the write of one chosen row, and a second connection that
// holds the file so a writer keeps the model's write lock past its limit.
#include "MainPageTestKit.h"

#include <DBManager.h>
#include <DataHandler.h>
#include <DeviceMonitor.h>
#include <ImportDeviceItem.h>
#include <MsgHandler.h>
#include <MsgReciverObj.h>
#include <MsgUtil.h>
#include <SettingUtil.h>
#include <StackedWidgetSetup.h>
#include <TemplateUtil.h>

#include <QMutex>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QtTest>

namespace SetupRequestTest {

// The poster id the tests use where the kind of sender does not matter: a
// dialog's (the setup frame leaves a dialog's refusals to the dialog and shows
// no box of its own, which a page's own request, 21, would open).
constexpr int DialogPoster = 13;

// Whether a line of this level containing part was logged.
inline bool logged(const TestLogCapture &capture, int level, const QString &part)
{
    for (const TestLogCapture::Line &line : capture.lines()) {
        if (line.level == level && line.text.contains(part))
            return true;
    }
    return false;
}

// One answer of the page, copied while the request's emission ran.
struct Answer
{
    int wndUid = 0;
    int msgType = 0;
    int subMsgType = 0;
    bool result = false;
    QString errorMsg;
    int id = 0;              // did, gid or aid of the answered record (0 for lists)
    bool duringEmit = false; // the answer came before the request's emission returned
};

// One message the page posted, as a second receiver saw it.
struct Post
{
    int wndUid = 0;
    int msgType = 0;
    int subMsgType = 0;
    int id = 0;    // did, gid or aid; the list's size for kind 5
    QString pairs; // kind 5: "gid:did" joined by ","
};

// A listening component of its own: its receiver on a thread, the payload read
// between accquireData and releaseData, as every window of the program reads it.
class BusProbe
{
public:
    BusProbe()
    {
        thread.start();
        receiver = new MsgReciverObj(QStringLiteral("SetupRequestProbe"));
        bus = receiver->getHandler();
        QObject::connect(
            receiver, &MsgReciverObj::emitGetMsgNotify, receiver, [this](MsgStruct &msg) { record(msg); },
            Qt::DirectConnection);
        receiver->listenOn(&thread);
    }
    ~BusProbe()
    {
        receiver->deleteLater();
        thread.quit();
        thread.wait();
    }

    // Posts a marker and waits until it arrives: every earlier post has then
    // arrived as well (the bus hands messages on in order).
    bool settle()
    {
        const int marker = ++markers;
        if (!sender.postInt(99, MsgKind::Unused0, 0, marker))
            return false;
        QDeadlineTimer limit(10000);
        while (!limit.hasExpired()) {
            {
                QMutexLocker lock(&mutex);
                if (lastMarker == marker)
                    return true;
            }
            QTest::qWait(5);
        }
        return false;
    }
    // Posts from the main page (wndUid 3) since the last clear, oldest first.
    QList<Post> pagePosts()
    {
        QMutexLocker lock(&mutex);
        return seen;
    }
    QStringList describe()
    {
        QStringList out;
        for (const Post &post : pagePosts())
            out << QStringLiteral("%1/%2/%3/%4%5")
                       .arg(post.wndUid)
                       .arg(post.msgType)
                       .arg(post.subMsgType)
                       .arg(post.id)
                       .arg(post.pairs.isEmpty() ? QString() : QLatin1Char(' ') + post.pairs);
        return out;
    }
    void clear()
    {
        settle();
        QMutexLocker lock(&mutex);
        seen.clear();
    }

private:
    void record(MsgStruct &msg)
    {
        if (!bus->accquireData(msg.msgId))
            return;
        Post post{msg.wndUid, msg.msgType, msg.subMsgType, 0, {}};
        switch (msg.msgType) {
        case MsgKind::DeviceEdit:
        case MsgKind::DeviceState:
            post.id = static_cast<PTZDevice *>(msg.data)->did;
            break;
        case MsgKind::GroupEdit:
            post.id = static_cast<PTZGroup *>(msg.data)->gid;
            break;
        case MsgKind::AccountEdit:
            post.id = static_cast<PTZAccount *>(msg.data)->aid;
            break;
        case MsgKind::GroupDevices: {
            const auto *list = static_cast<QList<GroupDeviceInfo> *>(msg.data);
            post.id = list->size();
            QStringList pairs;
            for (const GroupDeviceInfo &entry : *list)
                pairs << QStringLiteral("%1:%2").arg(entry.gid).arg(entry.did);
            post.pairs = pairs.join(QLatin1Char(','));
            break;
        }
        case MsgKind::Unused0:
            post.id = *static_cast<int *>(msg.data);
            break;
        default:
            break;
        }
        bus->releaseData(msg.msgId);
        QMutexLocker lock(&mutex);
        if (post.wndUid == 99)
            lastMarker = post.id;
        else if (post.wndUid == MsgPoster::MainPage)
            seen << post;
    }

    QThread thread;
    MsgReciverObj *receiver = nullptr;
    MsgHandler *bus = nullptr;
    MsgUtil sender;
    int markers = 0;
    QMutex mutex; // seen, lastMarker
    QList<Post> seen;
    int lastMarker = 0;
};

// A second connection to the model's file, for the refusals a test sets up.
class RawDatabase
{
public:
    explicit RawDatabase(const QString &name) : name(name)
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(DBManager::databaseFilePath());
        db.open();
    }
    ~RawDatabase()
    {
        {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            if (db.isOpen())
                db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
    bool exec(const QString &sql)
    {
        QSqlQuery query(QSqlDatabase::database(name));
        if (query.exec(sql))
            return true;
        qWarning() << sql << query.lastError().text();
        return false;
    }
    // Aborts every write of `operation` ("INSERT", "UPDATE", "DELETE") on `table`
    // whose row matches `condition` (with NEW. or OLD.).
    bool refuse(const QString &table, const QString &operation, const QString &condition)
    {
        static int triggers = 0;
        const QString trigger = QStringLiteral("refuse_%1").arg(++triggers);
        if (!exec(QStringLiteral("CREATE TRIGGER %1 BEFORE %2 ON %3 WHEN %4 "
                                 "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END")
                      .arg(trigger, operation, table, condition)))
            return false;
        made << trigger;
        return true;
    }
    // Drops the refusals made here.
    bool allow()
    {
        bool ok = true;
        for (const QString &trigger : qAsConst(made))
            ok = exec(QStringLiteral("DROP TRIGGER %1").arg(trigger)) && ok;
        made.clear();
        return ok;
    }

private:
    QString name;
    QStringList made;
};

// The page and its model, a recorder of answers and the bus probe.
class Rig
{
public:
    MainPageTestKit::PageRig page;
    QList<Answer> answers;
    int emitting = 0;

    // A fresh model with `cameras` cameras (Cam1.. at 127.0.0.2..) and the groups
    // "First" (Cam1, Cam2) and "Second" (Cam3); `prepare` may change the model
    // before the page is built; then the page, with the administrator or an
    // ordinary user (type 1, group "First") logged in.
    bool open(int cameras = 3, bool ordinaryUser = false, const std::function<void()> &prepare = {})
    {
        page.close();
        if (!page.openModel(cameras) || !page.logIn(ordinaryUser))
            return false;
        if (prepare)
            prepare();
        // The device monitoring posts nothing of its own meanwhile: no online
        // check marks the silent cameras off, no host name is looked up.
        DeviceMonitor::Intervals quiet;
        quiet.onlineCheckMs = 3600 * 1000;
        quiet.refreshMs = 3600 * 1000;
        quiet.hostLookupMs = 3600 * 1000;
        quiet.hostLookupDelayMs = 3600 * 1000;
        DeviceMonitor::setIntervals(quiet);
        DialogMainPage *p = page.openPage(1080);
        if (!p)
            return false;
        answers.clear();
        QObject::connect(
            p, &DialogMainPage::replySetupDataChangeResult, p,
            [this](MsgStruct request, bool result, QString errorMsg) {
                recordAnswer(request, result, errorMsg);
            },
            Qt::DirectConnection);
        return true;
    }
    void close() { page.close(); }
    DataHandler *model() { return page.model().model(); }
    DialogMainPage *mainPage() { return page.page(); }

    // Emits a request as the setup pages do; returns the answers it got.
    QList<Answer> request(int wndUid, int msgType, int subMsgType, void *data)
    {
        MsgStruct msg;
        msg.wndUid = wndUid;
        msg.msgType = msgType;
        msg.subMsgType = subMsgType;
        msg.data = data;
        const int before = answers.size();
        ++emitting;
        emit page.setup()->requestDataChange(msg);
        --emitting;
        return answers.mid(before);
    }
    QList<Answer> device(int subMsgType, PTZDevice &device, int wndUid = DialogPoster)
    {
        return request(wndUid, MsgKind::DeviceEdit, subMsgType, &device);
    }

    PTZDevice stored(int did)
    {
        PTZDevice device;
        model()->getPTZDeviceData(did, device);
        return device;
    }
    bool hasDevice(int did)
    {
        PTZDevice device;
        return model()->getPTZDeviceData(did, device);
    }
    bool hasCameraNamed(const QString &name)
    {
        for (const PTZDevice &device : model()->getPTZDeviceList()) {
            if (device.cameraName == name)
                return true;
        }
        return false;
    }
    PTZGroup group(int gid)
    {
        PTZGroup out;
        model()->getPTZGroupData(gid, out);
        return out;
    }
    // A new camera record at an address (not stored).
    static PTZDevice newCamera(const QString &name, const QString &ip)
    {
        PTZDevice device;
        device.cameraName = name;
        device.cameraIP = ip;
        device.cameraModel = QStringLiteral("BX-K100");
        device.loginAccount = QStringLiteral("admin");
        device.password = QStringLiteral("admin");
        return device;
    }

private:
    void recordAnswer(const MsgStruct &request, bool result, const QString &errorMsg)
    {
        Answer answer{request.wndUid, request.msgType, request.subMsgType, result, errorMsg, 0, emitting > 0};
        if (request.data) {
            switch (request.msgType) {
            case MsgKind::DeviceEdit:
                answer.id = static_cast<PTZDevice *>(request.data)->did;
                break;
            case MsgKind::GroupEdit:
                answer.id = static_cast<PTZGroup *>(request.data)->gid;
                break;
            case MsgKind::AccountEdit:
                answer.id = static_cast<PTZAccount *>(request.data)->aid;
                break;
            default:
                break;
            }
        }
        answers << answer;
    }
};

// The process-wide limits, put back when the scope ends.
class LimitsScope
{
public:
    LimitsScope() : limits(TemplateUtil<SettingUtil>::acquireInstantiate()), saved(*limits) {}
    ~LimitsScope()
    {
        *limits = saved;
        TemplateUtil<SettingUtil>::release(limits);
    }
    SettingUtil *operator->() { return limits; }

private:
    SettingUtil *limits;
    SettingUtil saved;
};

} // namespace SetupRequestTest
