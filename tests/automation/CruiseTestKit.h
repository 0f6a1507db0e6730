#pragma once

// Shared fixture of the preset-cruise tests: the real data model over a fresh
// SQLite file in the test's HOME, a second connection for rows written or read
// behind the model's back, the engine held for one test, and the usage
// statistics manager (real, not started) whose event bodies are read back from
// its trace lines.
#include <DBManager.h>
#include <DataHandler.h>
#include <ModelFileRig.h>
#include <PresetCruiseHandler.h>
#include <TestLogCapture.h>

#include <QJsonObject>
#include <QList>
#include <QWidget>

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

namespace CruiseTestKit {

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

    // A camera (or NDI source) stored through the model; its did, or -1.
    // Cameras are marked authorised and powered on in the model's memory.
    int addCamera(const QString &name, const QString &ip, bool authorised = true);
    int addNdiSource(const QString &name);

    // Through a second connection, as another writer would.
    bool exec(const QString &statement, const QVariantList &values = QVariantList());
    QVariant value(const QString &select, const QVariantList &values = QVariantList());
    // A PresetCruise row as stored, "enable|cruise"; empty when there is none.
    QString storedCruise(int did);
    int storedRowCount(int did);
    // Makes every write of table PresetCruise fail inside SQLite, or lifts that.
    bool failCruiseWrites(bool on);
};

// The engine singleton held for one scope, with short test waits.
class EngineRef
{
public:
    explicit EngineRef(int dwellUnitMs = 1000);
    ~EngineRef();
    EngineRef(const EngineRef &) = delete;
    EngineRef &operator=(const EngineRef &) = delete;
    PresetCruiseHandler *operator->() const { return engine; }
    PresetCruiseHandler *get() const { return engine; }
    // Releases early (the destructor then does nothing).
    void release();

private:
    PresetCruiseHandler *engine = nullptr;
};

// The process's statistics manager with the user's consent given, not started,
// so that events stay in its queue.
class StatsRig
{
public:
    StatsRig();
    ~StatsRig();
    StatsRig(const StatsRig &) = delete;
    StatsRig &operator=(const StatsRig &) = delete;
    int queued() const;
};

// One usage event as the statistics manager built it.
struct UsageEvent
{
    QString name;
    QJsonObject params;
};
// Events whose bodies were built since the capture was last cleared, in order.
QList<UsageEvent> usageEvents(const TestLogCapture &capture);

// Runs action on the next modal dialog (of that class, when given) as soon
// as it shows (for exec()).
void whenModal(std::function<void(QWidget *)> action, const char *className = nullptr);

// Posts a copy of the device on the real message bus.
bool postDevice(int msgType, int subMsgType, const PTZDevice &device);

} // namespace CruiseTestKit
