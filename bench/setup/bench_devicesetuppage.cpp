// Cost of the device setup page's table at the device limit: the first fill of
// the All Devices table of a new page (256 rows, eight cells each, a check box
// and an address label per row) and the rewrite of every row that follows a
// device change, a column resize or a language change. The data model runs
// over a real SQLite file. Both layouts; offscreen.
#include <AppGlobals.h>
#include <DBManager.h>
#include <DataHandler.h>
#include <GroupStackedTable.h>
#include <MsgHandler.h>
#include <SetupDevicePage.h>
#include <StackedWidgetSetup.h>
#include <TemplateUtil.h>
#include <Util.h>

#include <QApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QStandardPaths>
#include <QTableWidget>

#include <benchmark/benchmark.h>

namespace {

// The data model over a fresh database file with `count` devices.
class Model
{
public:
    explicit Model(int count)
    {
        QFile::remove(DBManager::databaseFilePath());
        db = new DBManager(2000);
        connection = db->connectionName();
        bus = TemplateUtil<MsgHandler>::acquireInstantiate();
        model = TemplateUtil<DataHandler>::acquireInstantiate();
        model->initData(db);
        for (int i = 0; i < count; ++i) {
            PTZDevice device;
            device.cameraName = QStringLiteral("Camera %1 in the north wing").arg(i + 1);
            device.cameraIP = QStringLiteral("10.0.%1.%2").arg(i / 200).arg(i % 200 + 1);
            device.cameraModel = QStringLiteral("BX-K100");
            device.hostName = QStringLiteral("cam-%1.example.lan").arg(i + 1);
            device.remark = QStringLiteral("Ceiling mount, %1").arg(i);
            device.status = i % 3 == 0 ? 0 : 1;
            device.hostNameType = 1;
            model->addDevice(device);
        }
    }
    ~Model()
    {
        TemplateUtil<DataHandler>::release(model);
        TemplateUtil<MsgHandler>::release(bus);
        delete db;
        QSqlDatabase::removeDatabase(connection);
    }
    DataHandler *model = nullptr;

private:
    DBManager *db = nullptr;
    MsgHandler *bus = nullptr;
    QString connection;
};

PTZAccount administrator()
{
    PTZAccount account;
    account.aid = 1;
    account.userName = QStringLiteral("admin");
    return account;
}

void BM_FirstFill(benchmark::State &state)
{
    appResolution = int(state.range(0));
    Model data(256);
    for (auto _ : state) {
        state.PauseTiming();
        auto *page = new StackedWidgetSetup(nullptr);
        page->resize(1840, 860);
        page->setSetupData({administrator()}, administrator(), data.model->getPTZDeviceList(), {});
        state.ResumeTiming();
        page->refreshGroupTables(true, true);
        benchmark::DoNotOptimize(page->devicePage()->deviceTable()->rowCount());
        state.PauseTiming();
        delete page;
        state.ResumeTiming();
    }
    appResolution = 1080;
}
BENCHMARK(BM_FirstFill)->Arg(1080)->Arg(720)->Unit(benchmark::kMillisecond);

void BM_UpdateAllRows(benchmark::State &state)
{
    appResolution = int(state.range(0));
    Model data(256);
    StackedWidgetSetup page(nullptr);
    page.resize(1840, 860);
    page.setSetupData({administrator()}, administrator(), data.model->getPTZDeviceList(), {});
    page.refreshGroupTables(true, true);
    for (auto _ : state) {
        page.updateAmendDeviceTable(0);
        benchmark::DoNotOptimize(page.devicePage()->deviceTable()->rowCount());
    }
    appResolution = 1080;
}
BENCHMARK(BM_UpdateAllRows)->Arg(1080)->Arg(720)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Vantiro"));
    Util::loadAppFont();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
