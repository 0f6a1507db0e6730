#pragma once

// Shared fixture of the preset-cruise tests: the real data model over a fresh
// SQLite file in the test's HOME, a second connection for rows written or read
// behind the model's back, the engine held for one test, and the usage
// statistics manager (real, not started) whose event bodies are read back from
// its trace lines.
#include <DBManager.h>
#include <DataHandler.h>
#include <DialogTestKit.h>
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

// The statistics manager with consent given, its usage events and the runner
// for the next modal dialog, as every dialog test has them.
using DialogTestKit::StatsRig;
using DialogTestKit::UsageEvent;
using DialogTestKit::usageEvents;
using DialogTestKit::whenModal;

// Posts a copy of the device on the real message bus.
bool postDevice(int msgType, int subMsgType, const PTZDevice &device);

} // namespace CruiseTestKit
