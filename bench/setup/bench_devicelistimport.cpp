// Importing a device list at the program's limits (256 devices, 64 groups of
// 16) into an empty database through the real request path: every add is a
// request through the setup page, applied to the data model by a main-page
// stand-in that answers during the call, as the main page does.
#include "DBManager.h"
#include "DataHandler.h"
#include "DeviceListFile.h"
#include "DeviceListTransfer.h"
#include "DialogImport.h"
#include "DialogShowMessage.h"
#include "EditType.h"
#include "GroupDeviceInfo.h"
#include "MsgHandler.h"
#include "PTZOrder.h"
#include "StackedWidgetSetup.h"
#include "TemplateUtil.h"

#include <QApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <benchmark/benchmark.h>

namespace {

constexpr int DeviceCount = 256;
constexpr int GroupCount = 64;
constexpr int PerGroup = 16;

// Borrowed pointers that main fills before the benchmarks run. manager points at a local of main's
// inner block, so neither is usable once that block has ended.
DBManager *manager = nullptr;
DataHandler *model = nullptr;
QString listPath;

void writeList(const QString &path)
{
    DeviceList devices;
    for (int i = 0; i < DeviceCount; ++i) {
        PTZDevice device;
        device.did = i + 1;
        device.cameraName = QStringLiteral("Camera %1").arg(i);
        device.cameraIP = QStringLiteral("10.0.%1.%2").arg(i / 250).arg(i % 250 + 1);
        device.password = QStringLiteral("pw");
        devices << device;
    }
    QList<PTZGroup> groups;
    for (int g = 0; g < GroupCount; ++g) {
        PTZGroup group;
        group.groupName = QStringLiteral("Group %1").arg(g);
        QStringList members;
        // Ids start at 1 and wrap after the last device: group 15 holds 241 to 256 and group 16
        // starts again at 1, so each device ends up in four groups.
        for (int k = 0; k < PerGroup; ++k)
            members << QString::number((g * 16 + k) % DeviceCount + 1);
        group.ownCamera = members.join(QLatin1Char(','));
        groups << group;
    }
    DeviceListFile::exportFile(path, devices, groups);
}

// The deletes go straight to the database, past the model, so initData has to come after them.
void clearModel()
{
    QSqlQuery query(manager->database());
    for (const char *table : {"deviceOrder", "Device", "deviceGroup"})
        query.exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
    model->initData(manager);
}

// Plays the main page's part. msgType decides which type the untyped data pointer is cast to, so
// each branch must match what the sender of that kind stored there. A kind without a branch
// changes nothing but still gets the success reply.
void applyRequest(StackedWidgetSetup *page, MsgStruct request)
{
    if (request.msgType == MsgKind::DeviceEdit) {
        // Needed only to make the call; nothing reads these lists afterwards.
        EditGroupDeviceInfoList orders;
        EditPTZGroupList groups;
        EditPTZAccountList accounts;
        model->editDevice(EditType(request.subMsgType), *static_cast<PTZDevice *>(request.data), orders,
                          groups, accounts);
    } else if (request.msgType == MsgKind::GroupEdit && request.subMsgType == EditAdd) {
        model->addGroup(*static_cast<PTZGroup *>(request.data));
    } else if (request.msgType == MsgKind::GroupDevices) {
        QList<PTZOrder> pairs;
        for (const GroupDeviceInfo &member : *static_cast<QList<GroupDeviceInfo> *>(request.data))
            pairs << PTZOrder(member.gid, member.did, 0);
        EditPTZGroupList groups;
        EditPTZDeviceList devices;
        model->modifyGroupOwnDevice(EditAdd, pairs, groups, devices);
    }
    page->receiveDataChangeResult(request, true, QString());
}

// Answers the confirmation with OK and every message box with OK.
void answerModals()
{
    // Runs on every tick of the driver timer, which keeps firing while a modal dialog runs its own
    // event loop.
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible())
        return;
    if (auto *confirm = qobject_cast<DialogImport *>(modal)) {
        // Ticks can find the same dialog again before it closes. The property is unset, hence
        // false, on the first visit and then stops a second click.
        if (!confirm->property("clicked").toBool()) {
            confirm->setProperty("clicked", true);
            // Queued so that this slot returns before the click runs, leaving later ticks free to
            // answer whatever the click opens. With the button as context, the click is dropped if
            // the dialog is gone by then.
            QTimer::singleShot(0, confirm->importButton(), &QToolButton::click);
        }
    } else if (auto *box = qobject_cast<DialogShowMessage *>(modal)) {
        box->done(1);
    }
}

void BM_ImportAtLimits(benchmark::State &state)
{
    StackedWidgetSetup page;
    PTZAccount admin;
    admin.aid = 1;
    admin.type = 0;
    page.setSetupData({admin}, admin, {}, {});
    // A direct connection applies the request and delivers its result before the emit returns,
    // while the request's data is still in place.
    QObject::connect(
        &page, &StackedWidgetSetup::requestDataChange, &page,
        [&page](MsgStruct request) { applyRequest(&page, request); }, Qt::DirectConnection);
    DeviceListTransfer *transfer = DeviceListTransfer::of(&page);
    // Must be running before importFile, which would otherwise wait at its first modal dialog. The
    // 2 ms interval is part of the measured time, as a dialog stays open until the next tick.
    QTimer driver;
    QObject::connect(&driver, &QTimer::timeout, &answerModals);
    driver.start(2);
    for (auto _ : state) {
        state.PauseTiming();
        clearModel();
        state.ResumeTiming();
        transfer->importFile(listPath);
    }
    // Read from the model after the run, so an incomplete import shows up as fewer than 256
    // devices or 64 groups.
    state.counters["devices"] = double(model->getPTZDeviceList().size());
    state.counters["groups"] = double(model->getPTZGroupList().size());
}
BENCHMARK(BM_ImportAtLimits)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    // The database goes to a folder of its own, never the user's.
    QTemporaryDir data;
    // Both variables are set before QApplication is constructed, since it picks the platform
    // plugin then; offscreen lets the dialogs run without a display.
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QString());
    QCoreApplication::setApplicationName(QStringLiteral("Vantiro"));
    listPath = data.filePath(QStringLiteral("list.csv"));
    writeList(listPath);
    {
        // The inner block destroys db before removeDatabase runs below, because Qt expects a
        // connection to be out of use when it is removed.
        DBManager db;
        manager = &db;
        // Held for the whole run: acquired before the model and released after it.
        MsgHandler *bus = TemplateUtil<MsgHandler>::acquireInstantiate();
        model = TemplateUtil<DataHandler>::acquireInstantiate();
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        TemplateUtil<DataHandler>::release(model);
        TemplateUtil<MsgHandler>::release(bus);
        manager = nullptr;
    }
    QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
    return 0;
}
