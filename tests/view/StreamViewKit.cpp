/*
 * Builds the surroundings of a stream test and takes them down again. initCase() prepares storage
 * figures, the recording folder and the data model for the whole test class, while initTest(),
 * openWindow() and cleanupTest() frame a single test. The tile and group helpers work through the
 * view pointer, so they need openWindow() first. Teardown drops the handler and the window, then
 * pumps events until the process-wide counts of sessions and their resources reach zero, so one
 * test's leftovers do not leak into the next.
 */
#include "StreamViewKit.h"

#include <CameraLabel.h>
#include <CameraModuleRegistry.h>
#include <FreeRtspResourceThread.h>
#include <RecordingFileHandler.h>
#include <RecordingFileInfo.h>
#include <RtspCameraModule.h>
#include <SimCamera.h>
#include <TemplateUtil.h>
#include <TestLogCapture.h>
#include <Util.h>
#include <ViewSessionKeeper.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QLabel>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

namespace StreamViewKit {

SimCamera *startStreamingCamera(ViewTestKit::CameraFleet &fleet, int simIndex, const QJsonObject &rtsp,
                                const QString &password)
{
    if (!CameraModuleRegistry::instance().contains(QStringLiteral("rtsp")))
        RtspCameraModule::registerModule();
    QJsonObject settings{{QStringLiteral("size"), QStringLiteral("640x360")},
                         {QStringLiteral("audio"), false}};
    // The caller's keys go in last and replace the defaults: {"audio": true} keeps 640x360 but
    // turns sound on.
    for (auto it = rtsp.begin(); it != rtsp.end(); ++it)
        settings.insert(it.key(), it.value());
    return fleet.start(simIndex, QStringLiteral("BX-K100"), [settings, password](CameraConfig &config) {
        config.password = password;
        config.modules = QStringList{QStringLiteral("http"), QStringLiteral("rtsp")};
        config.moduleSettings.insert(QStringLiteral("rtsp"), settings);
    });
}

RtspCameraServer *rtspServerOf(SimCamera *camera)
{
    auto *module =
        camera ? dynamic_cast<RtspCameraModule *>(camera->module(QStringLiteral("rtsp"))) : nullptr;
    return module ? module->server() : nullptr;
}

ViewTestKit::CameraSpec specFor(const QString &name, int simIndex, const QString &password)
{
    ViewTestKit::CameraSpec spec;
    spec.name = name;
    spec.simIndex = simIndex;
    spec.password = password;
    return spec;
}

RtspClientSession::Timing quickTiming(int streamWatchMs)
{
    RtspClientSession::Timing timing;
    timing.openWatchMs = 8000;
    timing.streamWatchMs = streamWatchMs;
    timing.workStopWaitMs = 5000;
    return timing;
}

int sessionsBeingReleased()
{
    return freeRtspThreadCnt.load();
}

bool waitForReleases(int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // Events are processed between the checks, so work that a release posts to this thread can
    // run. The short sleep keeps the loop from spinning.
    while (freeRtspThreadCnt.load() > 0 && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    // The count is read again, so a release that finished just at the deadline still counts as
    // success.
    return freeRtspThreadCnt.load() == 0;
}

// ---- the fixture ----

StreamViewFixture::StreamViewFixture() = default;

StreamViewFixture::~StreamViewFixture()
{
    // This may follow an explicit cleanupCase(). The second run finds null pointers and has
    // nothing left to free.
    cleanupCase();
}

bool StreamViewFixture::initCase()
{
    // Fixed figures of 100 GiB in total and 50 GiB free keep the tests independent of the real
    // disk. The qint64 casts matter, because 100 << 30 does not fit in an int.
    RecordingFileHandler::setDefaultStorageProvider([](const QString &) {
        RecordingFileHandler::StorageFigures f;
        f.valid = true;
        f.ready = true;
        f.bytesTotal = qint64(100) << 30;
        f.bytesFree = qint64(50) << 30;
        return f;
    });
    // The folder belongs to the fixture and is not removed by cleanupCase(), so it lasts until the
    // fixture is destroyed or initCase() replaces it.
    recordings.reset(new QTemporaryDir);
    if (!recordings->isValid())
        return false;
    Util::writeSettingString(QStringLiteral("RecordingFile"), QStringLiteral("path"), recordings->path());
    rig = std::make_unique<ViewTestKit::ModelRig>();
    return rig->open();
}

void StreamViewFixture::initTest(TestLogCapture &capture)
{
    // The short waits become the process-wide default here, and cleanupTest() puts the normal ones
    // back.
    RtspClientSession::setDefaultTiming(quickTiming());
    capture.clear();
}

bool StreamViewFixture::cleanupTest(TestLogCapture &capture, bool failed)
{
    if (failed) {
        for (const QString &line : capture.texts())
            qInfo("log: %s", qPrintable(line));
    }
    // The handler is given back while the window still exists. The view belongs to the window, so
    // its raw pointer is cleared along with it.
    if (handler)
        TemplateUtil<RecordingFileHandler>::release(handler);
    handler = nullptr;
    window.reset();
    view = nullptr;
    // Every session let go is deleted on the release thread; none holds FFmpeg.
    bool released = waitForReleases();
    // This wait has its own 15 seconds on top of those in waitForReleases(), so a stuck test can
    // take about 30 seconds to report false.
    QDeadlineTimer deadline(15000);
    while (RtspClientSession::liveResourceCount() > 0 && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    released = released && RtspClientSession::liveResourceCount() == 0;
    RtspClientSession::setDefaultTiming(RtspClientSession::Timing());
    return released;
}

void StreamViewFixture::cleanupCase()
{
    if (handler)
        TemplateUtil<RecordingFileHandler>::release(handler);
    handler = nullptr;
    window.reset();
    view = nullptr;
    rig.reset();
    RecordingFileHandler::setDefaultStorageProvider({});
}

bool StreamViewFixture::openWindow()
{
    window = std::make_unique<ViewTestKit::ViewWindow>(1080, true);
    if (!window->isValid())
        return false;
    view = window->view();
    view->setPageChangeInterval(0);
    view->sessionKeeping()->setRetryDelay(1500);
    // Reached only with a valid window. After a failed open in a fresh test the handler stays
    // null, and cleanup has no reference to give back.
    handler = TemplateUtil<RecordingFileHandler>::acquireInstantiate();
    return true;
}

void StreamViewFixture::waitPastRetryDelay()
{
    // The same kind of timer as the keeper's, so the deadlines compare.
    const int delay = view->sessionKeeping()->retryDelay();
    QEventLoop loop;
    // A delay of 1500 ms gets a precise timer and one of 2000 ms a coarse one, which is Qt's own
    // default rule. A coarse timer may be off by about 5 percent, so mixing the types could let
    // this one fire before the retry.
    QTimer::singleShot(delay, delay < 2000 ? Qt::PreciseTimer : Qt::CoarseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

bool StreamViewFixture::showGroup(int gid, int layout)
{
    view->changeShownGroup(gid);
    // If the view already has the wanted layout, it goes to the other one first, so that the next
    // call is a real switch. Asking for four tiles while four are shown goes to sixteen and back.
    if (layout == view->layoutMode())
        view->setViewPage(layout == StackedWidgetView::FourLayout ? StackedWidgetView::SixteenLayout
                                                                  : StackedWidgetView::FourLayout);
    view->setViewPage(layout);
    return view->layoutMode() == layout && view->cameraPage() == 0;
}

CameraLabel *StreamViewFixture::gridTile(int k) const
{
    // Any layout other than the four-tile one reads the sixteen-tile list. k counts from 0 and
    // must lie within the list in use.
    return view->layoutMode() == StackedWidgetView::FourLayout ? view->viewForm().fourCameraLabels.at(k)
                                                               : view->viewForm().sixteenCameraLabels.at(k);
}

QLabel *StreamViewFixture::gridState(int k) const
{
    return view->layoutMode() == StackedWidgetView::FourLayout ? view->viewForm().fourStateLabels.at(k)
                                                               : view->viewForm().sixteenStateLabels.at(k);
}

QLabel *StreamViewFixture::gridName(int k) const
{
    return view->layoutMode() == StackedWidgetView::FourLayout ? view->viewForm().fourNameLabels.at(k)
                                                               : view->viewForm().sixteenNameLabels.at(k);
}

CameraLabel *StreamViewFixture::singleTile() const
{
    return view->findChild<CameraLabel *>(QStringLiteral("labelSingleCamera"));
}

QLabel *StreamViewFixture::singleState() const
{
    return view->findChild<QLabel *>(QStringLiteral("labelSingleCameraState"));
}

int StreamViewFixture::addCameras(const QList<ViewTestKit::CameraSpec> &specs, QList<int> *dids,
                                  const QString &group)
{
    // New ids are appended to *dids without clearing it, so ids already in the list join the group
    // too. If a camera fails, the list keeps those added before it and no group is made.
    for (const ViewTestKit::CameraSpec &spec : specs) {
        const int did = rig->addCamera(spec);
        if (did < 0)
            return -1;
        *dids << did;
    }
    return rig->addGroup(group, *dids);
}

bool StreamViewFixture::enableRecording(int did)
{
    // The stored row is read first, so changing two fields leaves the others as they were. The
    // frame rate is set only once the row has been saved.
    RecordingFileInfo row;
    if (!handler || !handler->getRecordingInfo(did, row))
        return false;
    row.allocate = 10;
    row.enable = 1;
    if (!handler->modifyRecordingInfo(row))
        return false;
    rig->model()->setRecordingFileFrameRate(did, 30);
    return true;
}

} // namespace StreamViewKit
