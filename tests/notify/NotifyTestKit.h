#pragma once

// Shared fixture of the notification-engine tests and benchmark: the real data
// model over a fresh SQLite file in the test's HOME, the mail-relay double on a
// loopback address with a throw-away certificate, a clock the test sets, and
// firmware verdicts scripted behind the firmware check's seam.
#include "TestCertificate.h"

#include <DeviceList.h>
#include <DialogTestKit.h>
#include <FirmwareVerdictSource.h>
#include <MailRelayDouble.h>
#include <ModelFileRig.h>
#include <NotificationTiming.h>

#include <QDateTime>
#include <QList>
#include <QMutex>
#include <QScopedPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

class BraxelNotification;
class DBManager;
class DataHandler;

namespace NotifyTestKit {

// Application and organisation names as the program sets them; a quick
// password hash for the database's default account.
void initApplication();

// The process-wide data model over a database file made afresh by open().
class ModelRig : public ModelFileRig
{
public:
    ~ModelRig() override { close(); }
    // Also closes the second connection (the engine must be gone first).
    void close();
    // Empties the device, group and rule tables and the model's lists, so one
    // file serves a whole test program (making a file takes a while).
    bool reset();

    // A camera stored through the model, powered on and authorised in memory;
    // its did, or -1.
    int addCamera(const QString &name, const QString &ip);
    int addNdiSource(const QString &name);
    // A group holding those devices; its gid, or -1.
    int addGroup(const QString &name, const QList<int> &dids);
    bool setGroupMembers(int gid, const QList<int> &dids);
    // A notification rule stored as the rule editor would store it; its sid, or -1.
    int storeRule(BraxelNotification rule, const QList<int> &ids = QList<int>());

    // Sets the device's power state in the model and posts the change on the
    // real message bus, as the status poll does.
    bool setStatus(int did, int status);
    // Posts a notice of `changes` about the device as the model holds it.
    bool postChange(int did, int changes);
    // Removes the device from the model's memory only.
    void forgetDevice(int did);

    // Through a second connection, as another writer would.
    bool exec(const QString &statement, const QVariantList &values = QVariantList());
    QVariantList column(const QString &select, const QVariantList &values = QVariantList());
    // Makes every INSERT, UPDATE or DELETE on table fail inside SQLite, or lifts that.
    bool failWrites(const QString &table, bool on);
};

// The mail-relay double on 127.0.0.2 serving TLS with a certificate only this
// process trusts; [SystemNotification] MailRelayUrl points at it.
class RelayRig
{
public:
    bool start(QString *error);
    MailRelayDouble *relay() const { return double_.data(); }
    // Mails received so far as "<functionType>|<recipient>|<contentString>".
    QStringList mails() const;
    // Request bodies as they arrived.
    QList<QByteArray> bodies() const;
    bool waitForMails(int count, int timeoutMs = 10000) const;

private:
    TestCertificate certificate;
    QScopedPointer<MailRelayDouble> double_;
};

// The engine's "now", set by the test; the timing's waits are short.
class ManualClock
{
public:
    void set(const QDateTime &moment) { now = moment; }
    QDateTime get() const { return now; }
    NotificationTiming timing(int offlineDelayMs = 200, int verdictDelayMs = 100,
                              int failureWindowMs = 300) const;

private:
    QDateTime now;
};

// A local date-time from "yyyy-MM-ddThh:mm[:ss]".
QDateTime at(const QString &iso);
using DialogTestKit::useTimeZone;

// Firmware verdicts as the test scripts them, made through the check's
// factory while this object lives. A verdict object answers only for the
// devices of the list it was made over, and only once it has finished.
class ScriptedVerdicts
{
public:
    ScriptedVerdicts();
    ~ScriptedVerdicts();
    ScriptedVerdicts(const ScriptedVerdicts &) = delete;
    ScriptedVerdicts &operator=(const ScriptedVerdicts &) = delete;

    // The devices whose verdict is "updatable".
    void setUpdatable(const QSet<int> &dids);
    // Objects made from now on finish this many ms after they were made
    // (0: at once; -1: never, as when the configuration download failed).
    void setFinishAfterMs(int ms);

    int made() const;
    // The device list the latest object was made over.
    DeviceList lastDevices() const;

    // What the verdict objects share with the script.
    struct State;

private:
    std::shared_ptr<State> state;
};

} // namespace NotifyTestKit
