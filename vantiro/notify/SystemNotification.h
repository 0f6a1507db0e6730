#pragma once

#include "NotificationEntry.h"
#include "NotificationTiming.h"

#include <BraxelNotification.h>
#include <DeviceList.h>
#include <MsgStruct.h>
#include <PTZDevice.h>
#include <PTZGroup.h>

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QTimer>

class DBManager;
class DataHandler;
class DialogSystemNotification;
class FirmwareCheckObj;
class MsgHandler;
class MsgReciverObj;
class QDialog;

// The notification engine: keeps every stored notification rule, mails a
// connection-lost notice when a camera that went off is still off after the
// offline delay, and mails the findings of the daily firmware check
// (FirmwareCheckObj). Mails go through the mail relay, one SendEmail per
// recipient. The only writer of tables SystemNotification, SysNotiDeviceMap and
// SysNotiGroupMap. Created by the main page after log-in with its database
// manager (not owned) and deleted at log-out.
//
// Threads: everything here, its timers and the mail objects run on the GUI
// thread; the bus receiver (tagged "SystemNotification") lives on workerThread
// and hands each notice on by a queued connection, so no lock is needed.
class SystemNotification : public QObject
{
    Q_OBJECT

public:
    explicit SystemNotification(DBManager *dbManager, QObject *parent = nullptr);
    // The same with another clock, waits and pacing (tests).
    SystemNotification(DBManager *dbManager, const NotificationTiming &timing, QObject *parent = nullptr);
    ~SystemNotification() override;

    // Shows the rule list dialog modally over copies of the rules and of the
    // given groups and devices (the main page passes its data model's), connected
    // both ways, and deletes it afterwards. Device-change notices reach the
    // dialog while it is open.
    void showNotificationDialog(QList<PTZGroup> groups, DeviceList devices);

    // Bus notices: deleted devices and groups leave the rules' targets; a
    // camera that went off is re-checked after the offline delay.
    void handleMsgStructNotify(MsgStruct &msgData);
    // From the rule list dialog: modifyType 0 add, 1 modify, any other delete.
    // Stores the change, then answers with signalModifyFinish; ok is false when
    // the database refused it, and then the rules are unchanged.
    void handleNotiModify(int modifyType, BraxelNotification noti, QList<int> ids);
    // Stores the enable flag; answers with signalEnableChangeFinish (nothing
    // for an unknown sid).
    void handleNotiEnableChange(int sid, bool enable);

    // The re-check of a device that went off: mails every enabled rule with
    // the connection-lost condition that covers it, if it is still off.
    void checkConnectionLost(int did);
    // The daily firmware check's verdicts are ready: mails every enabled rule
    // with the new-firmware condition about its updatable devices.
    void handleFirmwareVersionFinish();
    // The connection-lost mail about one device to each valid address; sid
    // names the rule in the log line about skipped addresses.
    void handleSendEmail(QStringList emails, PTZDevice device, int sid = 0);
    // The new-firmware mail about the devices to each valid address.
    void handleSendFirmwareEmail(QStringList emails, DeviceList devices, int sid = 0);
    // A mail object's failure text: logged, and shown in one box with the other
    // failures of the collection window.
    void handleSendFail(QString info);

    // Mail contents (not translated).
    static QString connectionLostContent(const PTZDevice &device, const QDateTime &now);
    static QString zoneText(const QDateTime &now);
    // Empty when no listed device is a camera.
    static QString firmwareContent(const DeviceList &devices);

    // Registers the records for queued signals (any thread).
    static void registerMetaTypes();

    // For checks.
    static int liveCount();
    QList<NotificationEntry> getRules() const { return rules; }
    // The rule list dialog while showNotificationDialog runs it, else null.
    DialogSystemNotification *getNotificationDialog() const;
    FirmwareCheckObj *firmwareChecker() const { return firmwareCheck; }
    // The open box of relay failures, or null.
    QDialog *failureBox() const;
    int pendingFailureCount() const { return pendingFailures.size(); }
    int queuedMailCount() const { return mailQueue.size(); }
    int mailsInFlight() const { return openMails; }
    const QThread *receiverThread() const { return &workerThread; }

public slots:
    void handleSendSuccess();
    // The system clock was set: re-arms the daily firmware check for the new
    // next midnight and runs today's check if it is not done yet.
    void startFirmwareCheckTimer();

signals:
    void signalModifyFinish(int modifyType, BraxelNotification inputNoti, QList<int> inputList, bool ok);
    void signalEnableChangeFinish(int sid, bool inputEnable, bool ok);

private:
    void construct();
    void loadRules();
    int indexOfSid(int sid) const;
    bool coversDevice(const NotificationEntry &entry, int did);
    void handleDeviceDeleted(int did);
    void handleGroupDeleted(int gid);
    void sendToRecipients(const QString &where, int sid, const QStringList &emails, const QString &content,
                          int functionType);
    void startQueuedMails();
    void startMail(const QString &where, const QString &address, const QString &content, int functionType);
    void showCollectedFailures();

    QList<NotificationEntry> rules;
    DataHandler *dataHandler = nullptr;
    DBManager *dbManager = nullptr;
    MsgHandler *msgHandler = nullptr;
    MsgReciverObj *msgReceiver = nullptr;
    QThread workerThread;
    FirmwareCheckObj *firmwareCheck = nullptr;

    NotificationTiming timing;
    // Mails waiting for a free place among the open ones, in order.
    struct QueuedMail
    {
        QString where;
        QString address;
        QString content;
        int functionType = 0;
    };
    QList<QueuedMail> mailQueue;
    int openMails = 0;
    // Relay failures waiting for the end of the collection window, and the
    // box showing the ones already collected while it is open.
    QStringList pendingFailures;
    QTimer failureTimer;
    QPointer<QDialog> failureDialog;
    QStringList shownFailures;
    // The rule list dialog while showNotificationDialog runs it.
    QPointer<DialogSystemNotification> notificationDialog;
    // Set when destruction begins: a notice still queued is ignored.
    bool closing = false;
};
