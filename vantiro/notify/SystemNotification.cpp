/*
 * Turns bus notices and firmware verdicts into mails according to a rule list held in memory and
 * mirrored in the database. Both triggers pick the matching rules, build one text per rule and end
 * in sendToRecipients, which fills a queue that startQueuedMails drains up to a limit on open
 * mails. Every mail's report frees a place and queues the next start, while failure texts gather
 * behind a timer until one box shows them. Edits from the rule dialog go to the database first and
 * reach the list after it accepted them, so the two stay in step when a write is refused. The
 * destructor depends on its order: flag, dialog, remaining mails, shared handlers, thread, then
 * the objects the thread used.
 */
#include "SystemNotification.h"

#include "DialogSystemNotification.h"
#include "FirmwareCheckObj.h"
#include "SendEmail.h"

#include <AppLog.h>
#include <DBManager.h>
#include <DataHandler.h>
#include <DeviceChangeList.h>
#include <DialogShowMessage.h>
#include <EditType.h>
#include <HeldFolder.h>
#include <MsgHandler.h>
#include <MsgReciverObj.h>
#include <PTZGroup.h>
#include <TargetEntries.h>
#include <TemplateUtil.h>
#include <Util.h>
#include <VantiroResources.h>

#include <QLocale>
#include <QSet>

#include <atomic>

namespace {
// Serves as both the receiver's tag and the thread's object name.
const char *const Tag = "SystemNotification";
// Raised in construct() and lowered first thing in the destructor, so an engine that is still
// closing down is no longer counted.
std::atomic<int> liveEngines{0};
} // namespace

SystemNotification::SystemNotification(DBManager *manager, QObject *parent)
    : QObject(parent), dbManager(manager)
{
    construct();
}

SystemNotification::SystemNotification(DBManager *manager, const NotificationTiming &givenTiming,
                                       QObject *parent)
    : QObject(parent), dbManager(manager), timing(givenTiming)
{
    // An empty clock is replaced by the default one, because handleSendEmail calls timing.now()
    // without a check.
    if (!timing.now)
        timing.now = NotificationTiming().now;
    construct();
}

int SystemNotification::liveCount()
{
    return liveEngines;
}

// Shared tail of both constructors; timing must be final by now, since the firmware checker
// receives it here.
void SystemNotification::construct()
{
    ++liveEngines;
    registerMetaTypes();
    // Each acquired instance is given back by a release in the destructor; keep the pairs together
    // when adding another.
    dataHandler = TemplateUtil<DataHandler>::acquireInstantiate();
    msgHandler = TemplateUtil<MsgHandler>::acquireInstantiate();
    workerThread.setObjectName(QLatin1String(Tag));
    msgReceiver = new MsgReciverObj(QLatin1String(Tag));
    // The receiver is bound to the thread before the thread starts running.
    msgReceiver->listenOn(&workerThread);
    workerThread.start();
    connect(msgReceiver, &MsgReciverObj::emitGetMsgNotify, this, &SystemNotification::handleMsgStructNotify);

    // Notices arriving during the load wait in this thread's event queue, as the receiver hands
    // them on by a queued connection, so none meets a half-filled list.
    loadRules();

    // Single shot makes the timer one collection window: it fires once and stays idle until
    // handleSendFail starts it for the next failure.
    failureTimer.setSingleShot(true);
    connect(&failureTimer, &QTimer::timeout, this, &SystemNotification::showCollectedFailures);

    // Created without a parent, so the destructor has to delete it.
    firmwareCheck = new FirmwareCheckObj(timing);
    connect(firmwareCheck, &FirmwareCheckObj::signalGetVersionFinish, this,
            &SystemNotification::handleFirmwareVersionFinish);
    // Asked for after the connect above, so that even an immediate answer reaches
    // handleFirmwareVersionFinish.
    firmwareCheck->getFirmwareVersion();
}

SystemNotification::~SystemNotification()
{
    --liveEngines;
    // Set before anything is torn down: from here on handleMsgStructNotify ignores notices and
    // handleSendFail logs failures without opening a new collection window.
    closing = true;
    // An open rule list dialog (log-out while it runs) goes with the engine.
    delete notificationDialog.data();
    // No box may open from here on; the texts still pending are merely counted in the log below.
    failureTimer.stop();
    // Mails still waiting go out now; like the open ones they live on until
    // they report.
    if (!mailQueue.isEmpty()) {
        appLog(4, QStringLiteral("%1 ; %2 waiting mails sent at close")
                      .arg(QStringLiteral("SystemNotification::~SystemNotification"))
                      .arg(mailQueue.size()));
        // Lifts the limit just far enough for the whole queue: with 2 mails open and 5 waiting it
        // becomes 7, and the loop in startQueuedMails starts all 5 in this one call. No later call
        // could do it, because queued calls to this object are dropped with it.
        timing.maxMailsInFlight = openMails + mailQueue.size();
        startQueuedMails();
    }
    if (!pendingFailures.isEmpty())
        appLog(4, QStringLiteral("%1 ; %2 relay failures not shown (closing)")
                      .arg(QStringLiteral("SystemNotification::~SystemNotification"))
                      .arg(pendingFailures.size()));
    if (dataHandler)
        TemplateUtil<DataHandler>::release(dataHandler);
    if (msgHandler)
        TemplateUtil<MsgHandler>::release(msgHandler);
    // The receiver's loop ends by itself once quit; never terminated.
    workerThread.quit();
    // Blocks until the thread has ended. The receiver lives on that thread, so it is deleted after
    // this line, and a QThread member must not be destroyed while it still runs.
    workerThread.wait();
    delete msgReceiver;
    msgReceiver = nullptr;
    delete firmwareCheck;
    firmwareCheck = nullptr;
}

// Queued signals can carry these types only once they are registered. Registering a type again
// yields the same id, so each new engine may repeat this.
void SystemNotification::registerMetaTypes()
{
    registerMsgStructMetaType();
    qRegisterMetaType<BraxelNotification>("BraxelNotification");
    qRegisterMetaType<NotificationEntry>("NotificationEntry");
    qRegisterMetaType<QList<int>>("QList<int>");
}

// Fills the list once, from construct(). A failed query is logged and does not stop the others;
// the rules are then built from whatever the three containers hold.
void SystemNotification::loadRules()
{
    const QString where = QStringLiteral("SystemNotification::loadRules");
    if (!dbManager) {
        appLog(2, QStringLiteral("%1 ; no database manager ; no rules").arg(where));
        return;
    }
    QList<BraxelNotification> records;
    ScheduleMap groupMap;
    ScheduleMap deviceMap;
    if (dbManager->queryAllSysNoti(records) != DB_OK)
        appLog(2, QStringLiteral("%1 ; queryAllSysNoti failed").arg(where));
    if (dbManager->querySysNotiGroupMap(groupMap) != DB_OK)
        appLog(2, QStringLiteral("%1 ; querySysNotiGroupMap failed").arg(where));
    if (dbManager->querySysNotiDeviceMap(deviceMap) != DB_OK)
        appLog(2, QStringLiteral("%1 ; querySysNotiDeviceMap failed").arg(where));
    // Joins the rule records with the two maps into entries that each carry a rule and its target
    // ids, the form the rest of the engine works on.
    rules.append(TargetEntries::fromRecords<NotificationListTraits>(records, groupMap, deviceMap));
    appLog(4, QStringLiteral("%1 ; %2 rules").arg(where).arg(rules.size()));
}

// Callers test for a negative result, which stands for a sid that is not in the list.
int SystemNotification::indexOfSid(int sid) const
{
    return TargetEntries::indexOfSid<NotificationListTraits>(rules, sid);
}

// ---- the rule list dialog ----

void SystemNotification::showNotificationDialog(QList<PTZGroup> groups, DeviceList devices)
{
    // At most one dialog exists. The QPointer turns null when its dialog is destroyed, so this
    // does nothing if none is left.
    delete notificationDialog.data();
    auto *dialog = new DialogSystemNotification(rules, groups, devices, nullptr);
    notificationDialog = dialog;
    // Requests travel from the dialog to the engine, answers come back through the two finish
    // signals. The dialog works on copies, so the answer tells it whether its change was stored.
    connect(dialog, &DialogSystemNotification::signalModify, this, &SystemNotification::handleNotiModify);
    connect(dialog, &TargetListDialog::signalSchdeuleEnableChange, this,
            &SystemNotification::handleNotiEnableChange);
    connect(this, &SystemNotification::signalModifyFinish, dialog,
            &DialogSystemNotification::handleModifyFinish);
    connect(this, &SystemNotification::signalEnableChangeFinish, dialog,
            &DialogSystemNotification::handleEnableChangeFinish);
    // Runs a nested event loop: notices, timers and mail reports are still handled while the
    // dialog is open, which is how updateDevice gets called during the run.
    dialog->exec();
    // Whoever ended the run may have deleted the dialog already.
    delete notificationDialog.data();
    notificationDialog = nullptr;
}

DialogSystemNotification *SystemNotification::getNotificationDialog() const
{
    return notificationDialog.data();
}

// ---- bus notices ----

void SystemNotification::handleMsgStructNotify(MsgStruct &msgData)
{
    // A notice queued before destruction began finds the bus already given back.
    if (closing || !msgHandler)
        return;
    const char *where = "SystemNotification::handleMsgStructNotify";
    // A successful acquire must be matched by the releaseData at the end, so no branch below may
    // return early. When it fails there is nothing to release.
    if (!msgHandler->accquireData(msgData.msgId)) {
        appLog(2, "%s ; msgHandler->accquireData(%d) false !!", where, msgData.msgId);
        return;
    }
    appLog(7, "%s handleMsgStructNotify %d", where, msgData.msgId);

    if (msgData.data) {
        // The message type decides what data points to: a PTZDevice for device edits and states, a
        // PTZGroup for group edits. A new branch must cast to the type its message carries.
        if (msgData.msgType == MsgKind::DeviceEdit && msgData.subMsgType == EditDelete) {
            handleDeviceDeleted(static_cast<const PTZDevice *>(msgData.data)->did);
        } else if (msgData.msgType == MsgKind::GroupEdit && msgData.subMsgType == EditDelete) {
            handleGroupDeleted(static_cast<const PTZGroup *>(msgData.data)->gid);
        } else if (msgData.msgType == MsgKind::DeviceState) {
            // The open rule list dialog keeps its device copy current.
            if (notificationDialog)
                notificationDialog->updateDevice(msgData);
            const PTZDevice device = *static_cast<const PTZDevice *>(msgData.data);
            // The subtype is tested as a bit mask, so a notice that reports a status change along
            // with other changes counts too. Status 0 means off.
            if ((msgData.subMsgType & DeviceChangeList::ChangeStatus) && !device.isNdiSource() &&
                device.status == 0) {
                // Just the number goes into the lambda: the notice is released long before the
                // timer fires, and checkConnectionLost reads the state afresh. A camera that is
                // back on by then causes no mail.
                const int did = device.did;
                appLog(7, QStringLiteral("%1 ; did = %2 went off ; re-check in %3 ms")
                              .arg(QLatin1String(where))
                              .arg(did)
                              .arg(timing.offlineDelayMs));
                // Each notice arms its own re-check; they die with the engine.
                QTimer::singleShot(qMax(0, timing.offlineDelayMs), this,
                                   [this, did] { checkConnectionLost(did); });
            }
        }
    }

    appLog(7, "%s msgHandler->releaseData %d", where, msgData.msgId);
    // Reached on every path after a successful acquire, also when the notice had no data or an
    // unhandled type.
    msgHandler->releaseData(msgData.msgId);
}

// The table rows go first, then the ids in memory. The second step runs even when the first failed
// or there is no database manager.
void SystemNotification::handleDeviceDeleted(int did)
{
    if (dbManager && dbManager->deleteSysNotiDeviceMapByDid(did) != DB_OK)
        appLog(2, QStringLiteral("%1 ; did = %2 ; deleteSysNotiDeviceMapByDid failed")
                      .arg(QStringLiteral("SystemNotification::handleMsgStructNotify"))
                      .arg(did));
    // The device is gone whatever the table says; the rules stay, even empty.
    TargetEntries::removeTarget<NotificationListTraits>(rules, BraxelNotification::NotifyDevices, did);
}

void SystemNotification::handleGroupDeleted(int gid)
{
    if (dbManager && dbManager->deleteSysNotiGroupMapByGid(gid) != DB_OK)
        appLog(2, QStringLiteral("%1 ; gid = %2 ; deleteSysNotiGroupMapByGid failed")
                      .arg(QStringLiteral("SystemNotification::handleMsgStructNotify"))
                      .arg(gid));
    // Only rules aimed at groups hold group ids, hence the target kind: a device rule whose list
    // contains the same number keeps it.
    TargetEntries::removeTarget<NotificationListTraits>(rules, BraxelNotification::NotifyGroups, gid);
}

// ---- connection lost ----

bool SystemNotification::coversDevice(const NotificationEntry &entry, int did)
{
    // Decides by the rule's target kind whether ids holds devices, holds groups or is not
    // consulted.
    switch (entry.noti.notifyEnum) {
    case BraxelNotification::NotifyDevices:
        return entry.ids.contains(did);
    case BraxelNotification::NotifyGroups:
        // Membership as the database has it now, not at the notice.
        if (!dbManager)
            return false;
        // Queries the groups one by one and stops at the first that holds the device, so a device
        // in two chosen groups still counts once for this rule.
        for (const int gid : entry.ids) {
            const DeviceList members = dbManager->queryGroupDevices(gid);
            for (const PTZDevice &member : members) {
                if (member.did == did)
                    return true;
            }
        }
        return false;
    // Any other kind stands for all devices, so ids is ignored; handleFirmwareVersionFinish treats
    // such rules the same way.
    default:
        return true;
    }
}

void SystemNotification::checkConnectionLost(int did)
{
    PTZDevice device;
    // Gone, or back on: nothing to tell.
    if (!dataHandler || !dataHandler->getPTZDeviceData(did, device) || device.status != 0)
        return;
    // The loop runs over its own copy, so a change to rules during sending cannot disturb it.
    // QList shares its data until one side is changed, which keeps the copy cheap.
    const QList<NotificationEntry> entries = rules;
    for (const NotificationEntry &entry : entries) {
        // Both flags must be set: the rule as a whole and its connection-lost condition.
        if (!entry.noti.isEnable || !entry.noti.isEventNotify)
            continue;
        // Each covering rule sends its own mails.
        if (coversDevice(entry, did))
            handleSendEmail(entry.noti.EMail, device, entry.noti.sid);
    }
}

QString SystemNotification::zoneText(const QDateTime &now)
{
    // Fractions matter for zones off the full hour: 19800 s gives 5.5 and "GMT +5.5", -12600 s
    // gives "GMT -3.5". The minus sign comes from the number itself, so only zero and positive
    // offsets get a plus added, and UTC reads "GMT +0".
    const float hours = float(now.offsetFromUtc()) / 3600.0f;
    return QStringLiteral("GMT %1%2")
        .arg(hours >= 0 ? QStringLiteral("+") : QString())
        .arg(QString::number(double(hours), 'g', 6));
}

QString SystemNotification::connectionLostContent(const PTZDevice &device, const QDateTime &now)
{
    // The mail concerns one device, so the item number is fixed at 1. Name and IP go in through
    // one two-argument arg() call; with separate calls a camera name containing "%3" would be
    // taken for a placeholder.
    QString content = QStringLiteral("Item %1-%2-%3\n\n").arg(1).arg(device.cameraName, device.cameraIP);
    // English month names and AM/PM whatever the interface language.
    const QString dateText = QLocale(QLocale::English).toString(now, QStringLiteral("MMMM d, yyyy, h:mm AP"));
    content +=
        QStringLiteral("Date and Time: %1\n").arg(QStringLiteral("%1 (%2)").arg(dateText, zoneText(now)));
    return content;
}

void SystemNotification::handleSendEmail(QStringList emails, PTZDevice device, int sid)
{
    // Repeats the NDI test of the bus handler, because this method is public and can be called
    // without it.
    if (device.isNdiSource())
        return;
    // The time in the text is that of sending, so after a re-check it lies at least the offline
    // delay behind the moment the camera went off.
    sendToRecipients(QStringLiteral("SystemNotification::handleSendEmail"), sid, emails,
                     connectionLostContent(device, timing.now()), SendEmail::FunctionConnectionLost);
}

// ---- new firmware ----

void SystemNotification::handleFirmwareVersionFinish()
{
    if (!firmwareCheck)
        return;
    // A copy again, for the same reason as in checkConnectionLost.
    const QList<NotificationEntry> entries = rules;
    for (const NotificationEntry &entry : entries) {
        if (!entry.noti.isEnable || !entry.noti.isFirmwareNotify)
            continue;
        DeviceList found;
        // A device reached twice (two chosen groups holding it) is listed once.
        QSet<int> listed;
        // Shared filter of the three branches below. It keeps a device if the checker has an
        // update for it and this rule has not listed it yet; found and listed start empty for each
        // rule.
        const auto consider = [&](const PTZDevice &device) {
            if (listed.contains(device.did) || !firmwareCheck->isDeviceUpdatable(device.did))
                return;
            listed.insert(device.did);
            found.append(device);
        };
        if (entry.noti.notifyEnum == BraxelNotification::NotifyDevices) {
            for (const int did : entry.ids) {
                PTZDevice device;
                // An id the data handler does not know is skipped without a log line.
                if (dataHandler && dataHandler->getPTZDeviceData(did, device))
                    consider(device);
            }
        } else if (entry.noti.notifyEnum == BraxelNotification::NotifyGroups) {
            for (const int gid : entry.ids) {
                const DeviceList members = dbManager ? dbManager->queryGroupDevices(gid) : DeviceList();
                for (const PTZDevice &member : members)
                    consider(member);
            }
        } else {
            DeviceList all;
            if (dbManager)
                dbManager->queryAllDevice(all);
            for (const PTZDevice &device : qAsConst(all))
                consider(device);
        }
        // A rule whose devices are all up to date sends nothing.
        if (!found.isEmpty())
            handleSendFirmwareEmail(entry.noti.EMail, found, entry.noti.sid);
    }
}

QString SystemNotification::firmwareContent(const DeviceList &devices)
{
    QString content;
    int number = 0;
    for (const PTZDevice &device : devices) {
        // NDI sources are neither listed nor counted.
        if (device.isNdiSource())
            continue;
        // The number rises only for listed devices, so a camera, an NDI source and another camera
        // become items 1 and 2 without a gap.
        content += QStringLiteral("Item %1-%2-%3\n").arg(++number).arg(device.cameraName, device.cameraIP);
    }
    return content;
}

void SystemNotification::handleSendFirmwareEmail(QStringList emails, DeviceList devices, int sid)
{
    const QString where = QStringLiteral("SystemNotification::handleSendFirmwareEmail");
    // Comes out empty when the list holds nothing but NDI sources, which the caller's own check
    // for an empty list does not catch.
    const QString content = firmwareContent(devices);
    if (content.isEmpty()) {
        // A mail without a single line would tell nothing.
        appLog(4, QStringLiteral("%1 ; sid = %2 ; no camera to report ; nothing sent").arg(where).arg(sid));
        return;
    }
    sendToRecipients(where, sid, emails, content, SendEmail::FunctionNewFirmware);
}

// ---- sending and results ----

void SystemNotification::sendToRecipients(const QString &where, int sid, const QStringList &emails,
                                          const QString &content, int functionType)
{
    // Counts addresses put in the queue, not mails delivered; the outcome arrives later through
    // the mail's signals.
    int sent = 0;
    for (const QString &address : emails) {
        if (!Util::isValidEmail(address))
            continue;
        mailQueue.append(QueuedMail{where, address, content, functionType});
        ++sent;
    }
    // Called once the whole list is queued; what exceeds the limit waits for earlier mails to
    // report.
    startQueuedMails();
    // With 4 addresses of which 1 is invalid, 3 are queued and "1 of 4" is logged. An empty list
    // gives "0 of 0" and is logged as well, through the test on sent.
    const int skipped = emails.size() - sent;
    // One line per rule and event, so a rule that mails nobody can be found.
    if (skipped > 0 || sent == 0)
        appLog(3, QStringLiteral("%1 ; sid = %2 ; %3 of %4 addresses skipped (empty or not valid)%5")
                      .arg(where)
                      .arg(sid)
                      .arg(skipped)
                      .arg(emails.size())
                      .arg(sent == 0 ? QStringLiteral(" ; nobody mailed") : QString()));
}

void SystemNotification::startQueuedMails()
{
    // A limit of zero or less would leave the queue standing for good, so at least one mail may be
    // open.
    const int limit = qMax(1, timing.maxMailsInFlight);
    // startMail raises openMails, which ends the loop: with a limit of 3 and 5 waiting, 3 start
    // now unless one reports at once, and the others follow as places become free.
    while (openMails < limit && !mailQueue.isEmpty()) {
        // Taken out of the queue before it starts, so no other pass can send the same mail again.
        const QueuedMail mail = mailQueue.takeFirst();
        startMail(mail.where, mail.address, mail.content, mail.functionType);
    }
}

void SystemNotification::startMail(const QString &where, const QString &address, const QString &content,
                                   int functionType)
{
    // Has no parent and is not stored anywhere: the object lives until it reports and then deletes
    // itself, even if the engine is gone by then.
    auto *mail = new SendEmail(address, content);
    connect(mail, &SendEmail::sendFailString, this, &SystemNotification::handleSendFail);
    connect(mail, &SendEmail::sendSuccess, this, &SystemNotification::handleSendSuccess);
    // The mail is its own receiver here, so these two connections outlive the engine, unlike those
    // bound to this. Without them a mail still open at log-out would not be freed.
    connect(mail, &SendEmail::sendFail, mail, &QObject::deleteLater);
    connect(mail, &SendEmail::sendSuccess, mail, &QObject::deleteLater);
    // A reported mail frees its place; the next starts from the event loop,
    // not inside the reporting object's signal.
    const auto reported = [this] {
        --openMails;
        QMetaObject::invokeMethod(this, &SystemNotification::startQueuedMails, Qt::QueuedConnection);
    };
    // The count relies on each mail emitting exactly one of these two signals once; sendFailString
    // carries the text and frees no place.
    connect(mail, &SendEmail::sendSuccess, this, reported);
    connect(mail, &SendEmail::sendFail, this, reported);
    // Counted before sending, so a report given from inside sendMail lowers a number that already
    // includes this mail.
    ++openMails;
    mail->sendMail(functionType);
    appLog(4,
           QStringLiteral("%1 Sending E-Mail ... email[%2]").arg(where, HeldFolder::printableName(address)));
}

// Just logs; the place in the queue is freed by the lambda set up in startMail.
void SystemNotification::handleSendSuccess()
{
    appLog(4, QStringLiteral("[%1]").arg(QStringLiteral("SystemNotification::handleSendSuccess")));
}

void SystemNotification::handleSendFail(QString info)
{
    QString flat = info;
    // Line breaks are replaced for the log alone, which keeps the entry on one line; the box
    // receives info as it came.
    flat.replace(QLatin1Char('\n'), QStringLiteral(" ; "));
    appLog(4, QStringLiteral("[%1] %2").arg(QStringLiteral("SystemNotification::handleSendFail"), flat));
    if (closing)
        return;
    pendingFailures.append(info);
    // The first failure opens the window; the rest of it joins the same box.
    if (!failureTimer.isActive())
        failureTimer.start(qMax(0, timing.failureWindowMs));
}

QDialog *SystemNotification::failureBox() const
{
    return failureDialog.data();
}

// Merges the failures of the last window into the texts already on display and shows them in one
// box, new or still open.
void SystemNotification::showCollectedFailures()
{
    if (pendingFailures.isEmpty())
        return;
    // A box still open takes the new failures; a closed one starts afresh.
    if (!failureDialog)
        shownFailures.clear();
    // Equal texts appear once: if A is on display and A, B, B are pending, the box then lists A
    // and B.
    for (const QString &text : qAsConst(pendingFailures)) {
        if (!shownFailures.contains(text))
            shownFailures.append(text);
    }
    // Emptied once merged, so the next window starts from nothing and pendingFailureCount() drops
    // to 0.
    pendingFailures.clear();
    const QString message = SendEmail::withRelayProblem(
        QStringLiteral("%1\n%2").arg(shownFailures.join(QLatin1Char('\n')), tr("Unable to send the email.")));

    // Null when no box is open, because the box deletes itself on closing and the QPointer
    // follows; a new one is made in that case.
    auto *box = qobject_cast<DialogShowMessage *>(failureDialog.data());
    if (!box) {
        ensureVantiroResources();
        box = new DialogShowMessage(nullptr);
        box->setAttribute(Qt::WA_DeleteOnClose);
        failureDialog = box;
    }
    // On the label page, however many failures: there the box keeps the
    // settings file's path whole, widens for it and grows until the whole
    // list shows (up to nine tenths of the screen, beyond which it scrolls).
    box->setTextMode(true);
    box->setMessage(tr("Error"), message);
    box->fitToMessage();
    // Not a nested event loop: mails, timers and notices go on meanwhile.
    if (!box->isVisible())
        box->open();
}

// ---- rule edits ----

void SystemNotification::handleNotiModify(int modifyType, BraxelNotification noti, QList<int> ids)
{
    const QString where = QStringLiteral("SystemNotification::handleNotiModify");
    bool ok = true;
    // In each branch the database comes first and the list is touched after DB_OK. A missing
    // manager counts as a refusal, with DB_ERR_INVALID_PARAM as its result.
    if (modifyType == 0) {
        const int result = dbManager ? dbManager->createSysNotiLink(noti, ids) : int(DB_ERR_INVALID_PARAM);
        ok = result == DB_OK;
        if (ok)
            rules.append(NotificationEntry{noti, ids});
        else
            appLog(2, QStringLiteral("%1 ; add ; createSysNotiLink failed ; result = %2 ; nothing changed")
                          .arg(where)
                          .arg(result));
    } else if (modifyType == 1) {
        // Map rows and the row in one transaction: a failure leaves the old ones.
        const int result = dbManager ? dbManager->modifySysNotiLink(noti, ids) : int(DB_ERR_INVALID_PARAM);
        ok = result == DB_OK;
        if (ok) {
            const int index = indexOfSid(noti.sid);
            if (index >= 0)
                rules[index] = NotificationEntry{noti, ids};
        } else {
            appLog(2,
                   QStringLiteral("%1 ; modify ; sid = %2 ; modifySysNotiLink failed ; result = %3 ; nothing "
                                  "changed")
                       .arg(where)
                       .arg(noti.sid)
                       .arg(result));
        }
    } else {
        // Without such a rule nothing is deleted, and the dialog still gets its answer.
        const int index = indexOfSid(noti.sid);
        if (index >= 0) {
            // The record handed over is the engine's own copy; of the dialog's noti only the sid
            // is used here.
            const int result =
                dbManager ? dbManager->deleteSysNoti(rules.at(index).noti) : int(DB_ERR_INVALID_PARAM);
            ok = result == DB_OK;
            if (ok)
                rules.removeAt(index);
            else
                appLog(2,
                       QStringLiteral("%1 ; delete ; sid = %2 ; deleteSysNoti failed ; result = %3 ; nothing "
                                      "changed")
                           .arg(where)
                           .arg(noti.sid)
                           .arg(result));
        }
    }
    // Sent on every path, with the arguments echoed, so the dialog can match the answer to its
    // request.
    emit signalModifyFinish(modifyType, noti, ids, ok);
}

void SystemNotification::handleNotiEnableChange(int sid, bool enable)
{
    const QString where = QStringLiteral("SystemNotification::handleNotiEnableChange");
    const int index = indexOfSid(sid);
    if (index < 0) {
        appLog(2, QStringLiteral("%1 ; idx < 0").arg(where));
        return;
    }
    // The flag is changed on a copy, so a refused write leaves the rule in memory as it was; the
    // target ids are not touched either way.
    BraxelNotification changed = rules.at(index).noti;
    changed.isEnable = enable;
    const int result = dbManager ? dbManager->writeSysNotiData(changed) : int(DB_ERR_INVALID_PARAM);
    const bool ok = result == DB_OK;
    if (ok)
        rules[index].noti = changed;
    else
        appLog(2, QStringLiteral("%1 ; sid = %2 ; writeSysNotiData failed ; result = %3 ; nothing changed")
                      .arg(where)
                      .arg(sid)
                      .arg(result));
    emit signalEnableChangeFinish(sid, enable, ok);
}

// ---- clock change ----

void SystemNotification::startFirmwareCheckTimer()
{
    // Re-arms the one daily timer, and tries today if it is not done yet.
    if (firmwareCheck)
        firmwareCheck->getFirmwareVersion();
}
