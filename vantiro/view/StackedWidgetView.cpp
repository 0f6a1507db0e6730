// The view's widget tree, construction and destruction, paging through a
// group, switching groups and layouts, the tiles' status pictures, names and
// selection, and the sizes and fonts of its labels.
#include "StackedWidgetView.h"

#include "AppGlobals.h"
#include "AppLog.h"
#include "AppUiLoader.h"
#include "AudioDeviceManager.h"
#include "CameraItem.h"
#include "CameraLabel.h"
#include "DBUtil.h"
#include "DataHandler.h"
#include "FormChild.h"
#include "FreeRtspResourceThread.h"
#include "NDIHandler.h"
#include "PresetCruiseHandler.h"
#include "RecordingFileHandler.h"
#include "RecordingFileInfo.h"
#include "SnapshotDialog.h"
#include "TemplateUtil.h"
#include "ViewAudioOutput.h"
#include "ViewAudioRoute.h"
#include "ViewClickTrack.h"
#include "ViewDeviceChange.h"
#include "ViewPageResources.h"
#include "ViewSessionKeeper.h"
#include "ViewStreamInfo.h"
#include "ViscaOipControl.h"
#include "WindowSeenWatcher.h"

#include <NdiMessageType.h>

#include <QAudio>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QMutexLocker>
#include <QPixmap>
#include <QResizeEvent>

namespace {
// The order is the slot order of the four-camera page: entry k here becomes entry k of the tile,
// name and state lists, and the paging code puts camera i on slot i % n. The names are also parts
// of object names in the form, such as labelUpperLeftName and labelUpperLeftState.
const char *const FourSlotNames[] = {"UpperLeft", "UpperRight", "LowerLeft", "LowerRight"};

// A camera whose tile can be selected: on, authorised (or already streaming)
// and offering a stream.
bool isSelectable(const CameraItem *item)
{
    const PTZDevice &device = item->device;
    return device.getPowerStatus() == 1 && (device.isAuthSuccess() || item->isRtspStream) &&
           device.streamStatus != DEVICE_STREAM_UNKNOW && device.streamStatus != DEVICE_USB_ONLY;
}

// A missing item gives 0, so the operation texts further down can be put together without a null
// check in every method.
int didOf(const CameraItem *item)
{
    return item ? item->device.did : 0;
}
} // namespace

// Builds the view in the order its parts need each other: shared handlers, widget tree, tile
// lists, audio output, NDI tiles, stream book, session keeper and audio route, the later ones
// being given pointers to the earlier ones. The functions handed to the helpers read currentLayout
// and the form when they are called, so they follow a change of layout without being set again.
StackedWidgetView::StackedWidgetView(QWidget *parent) : QStackedWidget(parent), nameLook(appResolution)
{
    ViewPageResources::ensure();

    // Each acquireInstantiate in this constructor has its release in the destructor; a handler
    // acquired here in addition needs a release there too.
    dataHandler = TemplateUtil<DataHandler>::acquireInstantiate();
    dbManager = dataHandler->getDBManager();
    recordingFileHandler = TemplateUtil<RecordingFileHandler>::acquireInstantiate();
    connect(recordingFileHandler, &RecordingFileHandler::emitActionRecordingFile, this,
            &StackedWidgetView::handleRecordingAction);
    presetCruiseHandler = TemplateUtil<PresetCruiseHandler>::acquireInstantiate();

    setObjectName(QStringLiteral("StackedWidgetView"));
    buildWidgetTree();
    // Chosen before currentChanged is connected to initLayout below, so picking the first page
    // does not run the layout set-up while the tile lists and the helpers are still missing.
    setCurrentIndex(SixteenLayout);
    form.stackedWidget_4_channel->setCurrentIndex(0);
    QMetaObject::connectSlotsByName(this);
    // A queued connection can carry only argument types that Qt's meta-type system knows; without
    // the registration such a signal would be dropped at run time with a warning.
    qRegisterMetaType<RtspClientSession::RtspErrorCode>("RtspClientSession::RtspErrorCode");

    connect(this, &QStackedWidget::currentChanged, this, &StackedWidgetView::initLayout);

    // Has to come first: it fills form.allCameraLabels, which connectSelectionSignals walks to
    // connect the double clicks.
    connectTiles();
    connectSelectionSignals();
    initCameraLabelLists();

    // Over the pages, not one of them; clicks go through to the tiles.
    emptyGroupNotice = new QLabel(this);
    emptyGroupNotice->setObjectName(QStringLiteral("labelEmptyGroup"));
    emptyGroupNotice->setAlignment(Qt::AlignCenter);
    emptyGroupNotice->setStyleSheet(QStringLiteral("QLabel{color:#d9d9d9;background-color:#1a1a1a;"
                                                   "border:1px solid #565656;border-radius:5px;"
                                                   "padding:12px 24px;}"));
    emptyGroupNotice->setAttribute(Qt::WA_TransparentForMouseEvents);
    emptyGroupNotice->setText(tr("No cameras in this group."));
    emptyGroupNotice->hide();

    audioOutput.reset(new ViewAudioOutput);
    AudioDeviceManager *audioDeviceMgr = audioOutput->manager();
    connect(this, &StackedWidgetView::emitSetAudioFormat, audioDeviceMgr,
            &AudioDeviceManager::setAudioFormat);
    qRegisterMetaType<QAudio::State>("QAudio::State");
    connect(audioDeviceMgr, &AudioDeviceManager::emitStateChanged, this,
            &StackedWidgetView::handleAudioStateChanged);
    // NDI audio blocks go to this playback; source list and link notices rebuild tiles.
    ndiTiles.reset(new NdiTileSource(audioDeviceMgr, presetCruiseHandler));
    connect(ndiTiles.data(), &NdiTileSource::sourceListChanged, this, &StackedWidgetView::handleUpdateNDIList);
    connect(ndiTiles.data(), &NdiTileSource::sourceChanged, this, &StackedWidgetView::handleUpdateOneDevice);
    connect(ndiTiles.data(), &NdiTileSource::linkRestored, this, &StackedWidgetView::handleNDIReconnect);
    connect(ndiTiles.data(), &NdiTileSource::frameNotice, this, &StackedWidgetView::handleNDIImageNotify);
    connect(ndiTiles.data(), &NdiTileSource::receiverFailed, this, &StackedWidgetView::handleNDIFailed);
    connect(ndiTiles.data(), &NdiTileSource::audioReady, this, &StackedWidgetView::handleNDIAudioInit);

    form.snapshotDlg = new SnapshotDialog(this);
    ptzRelay.reset(new ViewPtzRelay(dataHandler));
    // A function and not a list: the selected cameras are worked out from the tiles at the moment
    // the relay calls it, so no copy of the selection has to be kept up to date here.
    ptzRelay->setSelection([this] { return selectedCameraItems(); });
    ptzRelay->setUsageReport([this](int group, int cmd, CameraItem *item, ushort preset) {
        sendPtzUsageEvent(group, cmd, item, preset);
    });

    updateLabelFonts();
    dbUtil = TemplateUtil<DBUtil>::acquireInstantiate();

    connect(&streamInfoTimer, &ViewStreamInfoTimer::tick, this, &StackedWidgetView::updateStreamInfoLabels);
    form.stackedWidget_4_channel->setCurrentIndex(0);
    form.stackedWidget_16_channel->setCurrentIndex(0);
    cgiFunctions.setSelection([this] { return selectedCameraItems(); });
    // True only in the one-camera layout with its tile selected, and then when the tile has no
    // camera or the camera has no CGI session. In the other layouts, or with the tile not
    // selected, the answer is false.
    cgiFunctions.setSingleTileCheck([this] {
        if (currentLayout != OneLayout || !form.labelSingleCamera->isSelected())
            return false;
        CameraItem *item = form.labelSingleCamera->cameraItem();
        return !item || !item->getCgiCmdSession();
    });
    clickTrack = new ViewClickTrack(form.labelClickTrack, form.labelSingleCamera, &cgiFunctions, this);
    // The height is that of the picture last painted on a large tile, kept by setRtspImage.
    // setViewPage puts it back to 0 when it leaves a layout, so a height from the old layout is
    // not used for the new one.
    clickTrack->setVideoHeightSource([this] { return shownVideoHeight; });
    clickTrack->setOneLayoutCheck([this] { return currentLayout == OneLayout; });
    connect(clickTrack, &ViewClickTrack::zonesWanted, this, &StackedWidgetView::getZoneNumber);

    streamBook.reset(new ViewStreamBook(audioDeviceMgr));
    streamBook->setOutputSizeSource([this](int did) { return form.outputSizeFor(currentLayout, did); });
    connect(streamBook.data(), &ViewStreamBook::frameNotice, this, &StackedWidgetView::setImageNotify);
    sessionKeeper.reset(new ViewSessionKeeper(streamBook.data(), dataHandler, recordingFileHandler));
    // A failed session goes to the keeper and not to the tiles. The keeper's own sessionFailed
    // then marks the tile below, and its retryDue later draws the camera again through
    // updateCameraViewById, which opens the stream anew.
    connect(streamBook.data(), &ViewStreamBook::sessionFailed, sessionKeeper.data(),
            &ViewSessionKeeper::handleFailure);
    connect(sessionKeeper.data(), &ViewSessionKeeper::aboutToOpen, this, &StackedWidgetView::selectCurrentLabel);
    connect(sessionKeeper.data(), &ViewSessionKeeper::recordingSessionReleased, this,
            &StackedWidgetView::updateNameLabels);
    connect(sessionKeeper.data(), &ViewSessionKeeper::sessionFailed, this, [this](int did) {
        setCameraLabelStatusPicById(did, StatusUnavailable);
        if (form.labelClickTrack->isVisible())
            form.labelClickTrack->clear();
    });
    connect(sessionKeeper.data(), &ViewSessionKeeper::retryDue, this, &StackedWidgetView::updateCameraViewById);
    connect(streamBook.data(), &ViewStreamBook::audioReady, this, &StackedWidgetView::handleAudioDeviceInit);
    connect(streamBook.data(), &ViewStreamBook::recordingChanged, this, &StackedWidgetView::updateNameLabels);

    // A view nobody can see (hidden or minimised window) has no pictures made.
    seenWatcher = new WindowSeenWatcher(this);
    connect(seenWatcher, &WindowSeenWatcher::seenChanged, this,
            [this] { if (streamBook) streamBook->setPicturesWanted(seenWatcher->isSeen()); });
    // The signal above tells of changes only, so the state at the start is handed over once by
    // hand.
    streamBook->setPicturesWanted(seenWatcher->isSeen());

    audioRoute.reset(new ViewAudioRoute(audioDeviceMgr, streamBook.data(), ndiTiles.data()));
    audioRoute->setCurrentCamera([this] { return currentCameraId(); });
    // The grid layouts listen to the selected camera, the others to the camera on the single tile.
    // The number is checked against the item list at the end, so a camera that is no longer in the
    // view gives -1, just as no selection does.
    audioRoute->setListenedNdiCamera([this] {
        int current = -1;
        if (currentLayout == FourLayout || currentLayout == SixteenLayout)
            current = selectedCameraId();
        else if (CameraItem *item = form.labelSingleCamera->cameraItem())
            current = item->device.did;
        return cameras.indexOf(current) < 0 ? -1 : current;
    });
    // The flag isRtspStream decides between the two roads. createRtspStreamByCameraLabel sets it
    // and createNDIStreamByCameraLabel clears it, so the answer follows the kind of stream that
    // was last asked for. A camera without an item counts as not shown.
    audioRoute->setRoadOf([this](int did) {
        CameraItem *item = cameras.byId(did);
        if (!item)
            return ViewAudioRoute::NotShown;
        return item->isRtspStream ? ViewAudioRoute::Rtsp : ViewAudioRoute::Ndi;
    });
    connect(audioRoute.data(), &ViewAudioRoute::audioFormat, this, &StackedWidgetView::emitSetAudioFormat);
    connect(sessionKeeper.data(), &ViewSessionKeeper::sessionOpened, audioRoute.data(),
            &ViewAudioRoute::sessionOpened);
}

// Takes the helpers down from the users to the used: the audio route holds pointers to the NDI
// tiles and the stream book and goes first, while the audio output, whose manager they were all
// given, goes last. The shared handlers are released after the helpers that were built on them.
// Keep this order when a helper is added.
StackedWidgetView::~StackedWidgetView()
{
    audioRoute.reset();
    ndiTiles.reset();
    streamInfoTimer.stop();
    // The last sessions go to the release thread, which ends once they are
    // deleted: the GUI thread never waits for a session. The watcher, a
    // child, outlives the book.
    disconnect(seenWatcher, nullptr, this, nullptr);
    // The keeper was given a plain pointer to the book, so it has to be gone before the book is.
    sessionKeeper.reset();
    streamBook.reset();
    resetAllCameraLabels();
    if (dbUtil)
        TemplateUtil<DBUtil>::release(dbUtil);
    ptzRelay.reset();
    // A child that the base class would delete too. Deleted here, it leaves the child list by
    // itself, so there is no second deletion, and the pointer is cleared for code that still tests
    // it.
    delete form.snapshotDlg;
    form.snapshotDlg = nullptr;
    if (recordingFileHandler) {
        // Disconnected before the release: the handler is acquired as a shared object and may live
        // on, and its signal must not reach a view that is half taken down.
        disconnect(recordingFileHandler, nullptr, this, nullptr);
        TemplateUtil<RecordingFileHandler>::release(recordingFileHandler);
    }
    if (presetCruiseHandler)
        TemplateUtil<PresetCruiseHandler>::release(presetCruiseHandler);
    if (dataHandler)
        TemplateUtil<DataHandler>::release(dataHandler);
    audioOutput.reset();
}

// ---- widget tree ----

void StackedWidgetView::buildWidgetTree()
{
    const QString path = AppUiLoader::formPath(QStringLiteral("StackedWidgetView"));
    QFile file(path);
    QWidget *loaded = nullptr;
    if (file.open(QIODevice::ReadOnly)) {
        AppUiLoader loader;
        loaded = loader.load(&file, this);
        if (!loaded)
            appLog(1, QStringLiteral("%1 cannot load [%2] : %3")
                          .arg(QStringLiteral("StackedWidgetView::buildWidgetTree"), path,
                               loader.errorString()));
    } else {
        appLog(1, QStringLiteral("%1 cannot open [%2]")
                      .arg(QStringLiteral("StackedWidgetView::buildWidgetTree"), path));
    }
    // The form is a stacked widget of the four pages; the view takes them.
    if (auto *pages = qobject_cast<QStackedWidget *>(loaded)) {
        // Index 0 is taken each time because removeWidget moves the remaining pages down by one.
        // The pages arrive here in the form's order, and that order matters: a page's index in
        // this stack is used as the layout number.
        while (pages->count() > 0) {
            QWidget *page = pages->widget(0);
            pages->removeWidget(page);
            addWidget(page);
        }
        resize(pages->size());
    }
    // Removes the emptied container, or whatever else the form's root turned out to be. The pages
    // belong to the view by now and stay. With nothing loaded this deletes a null pointer, which
    // does nothing.
    delete loaded;
    // A widget the form lacks (a form that does not match this code) is made
    // empty and hidden on its page, so that the view never follows a null
    // pointer, and logged.
    const QString missingLine = QStringLiteral("StackedWidgetView::buildWidgetTree ; form has no [%1]");
    const auto onPage = [this, &missingLine](QWidget *owner) {
        return FormChild(this, owner, missingLine, FormChild::Missing::StandIn, 1);
    };
    // Looks among the direct children only, where addWidget has put the pages; a widget of the
    // same name deeper down is not taken for a page. A missing page is made and added at the end
    // of the stack, so without a form the four calls below decide the page order.
    const auto page = [this, &onPage](const char *name) {
        QWidget *found = findChild<QWidget *>(QLatin1String(name), Qt::FindDirectChildrenOnly);
        if (!found) {
            found = onPage(this).get<QWidget>(name);
            addWidget(found);
        }
        return found;
    };
    form.oneViewPage = page("OneViewPage");
    form.fourViewPage = page("FourViewPage");
    form.sixteenViewPage = page("SixteenViewPage");
    form.ndiViewPage = page("NDIViewPage");
    FormChild one = onPage(form.oneViewPage);
    FormChild four = onPage(form.fourViewPage);
    FormChild sixteen = onPage(form.sixteenViewPage);
    FormChild ndi = onPage(form.ndiViewPage);

    form.labelSingleCameraName = one.get<QLabel>(QStringLiteral("labelSingleCameraName"));
    form.labelSingleCamera = one.get<CameraLabel>(QStringLiteral("labelSingleCamera"));
    form.labelSingleCameraState = one.get<QLabel>(QStringLiteral("labelSingleCameraState"));
    form.labelClickTrack = one.get<QLabel>(QStringLiteral("labelClickTrack"));
    form.stackedWidget_4_channel = four.get<QStackedWidget>(QStringLiteral("stackedWidget_4_channel"));
    form.labelFourFullCameraName = four.get<QLabel>(QStringLiteral("labelFourFullCameraName"));
    form.labelFullInFour = four.get<CameraLabel>(QStringLiteral("labelFullInFour"));
    form.stackedWidget_16_channel = sixteen.get<QStackedWidget>(QStringLiteral("stackedWidget_16_channel"));
    form.labelSixteenFullCameraName = sixteen.get<QLabel>(QStringLiteral("labelSixteenFullCameraName"));
    form.labelFullInSixteen = sixteen.get<CameraLabel>(QStringLiteral("labelFullInSixteen"));
    form.labelSingleCameraNameNDI = ndi.get<QLabel>(QStringLiteral("labelSingleCameraNameNDI"));
    form.labelClickTrackNDI = ndi.get<QLabel>(QStringLiteral("labelClickTrackNDI"));
    form.labelSingleCameraNDI = ndi.get<CameraLabel>(QStringLiteral("labelSingleCameraNDI"));
    form.labelSingleCameraStateNDI = ndi.get<QLabel>(QStringLiteral("labelSingleCameraStateNDI"));

    // The results are not kept. The calls make sure that each slot has its three widgets, with a
    // log line for a missing one; initCameraLabelLists looks the same names up again and stores
    // them.
    for (const char *slot : FourSlotNames) {
        four.get<CameraLabel>(QStringLiteral("label%1").arg(QLatin1String(slot)));
        four.get<QLabel>(QStringLiteral("label%1Name").arg(QLatin1String(slot)));
        four.get<QLabel>(QStringLiteral("label%1State").arg(QLatin1String(slot)));
    }
    for (int i = 1; i <= 16; ++i) {
        sixteen.get<CameraLabel>(QStringLiteral("labelImage%1").arg(i));
        sixteen.get<QLabel>(QStringLiteral("labelImageName%1").arg(i));
        sixteen.get<QLabel>(QStringLiteral("labelState%1").arg(i));
    }
}

// Connects every CameraLabel below the view, so the grid tiles, the single tile and the full tiles
// share one set of slots. The slots tell cameras apart by the arguments of the signals, not by the
// tile that sent them.
void StackedWidgetView::connectTiles()
{
    form.allCameraLabels = findChildren<CameraLabel *>();
    for (CameraLabel *tile : qAsConst(form.allCameraLabels)) {
        connect(tile, &CameraLabel::clicked, this, &StackedWidgetView::handleTileClicked);
        connect(tile, &CameraLabel::getTrackValue, this, &StackedWidgetView::handleGetTrack);
        connect(tile, &CameraLabel::getSmartShoot, this, &StackedWidgetView::handleSmartShoot);
        connect(tile, &CameraLabel::getModeValue, this, &StackedWidgetView::handleGetMode);
        connect(tile, &CameraLabel::getAutoZoomValue, this, &StackedWidgetView::handleGetAutoZoom);
        connect(tile, &CameraLabel::getImage, this, &StackedWidgetView::handleGetImage);
        connect(tile, &CameraLabel::showSnapshotMessage, this, &StackedWidgetView::handleShowSnapshotMessage);
        connect(tile, &CameraLabel::emitCameraLabelMouseWheelEvent, this,
                &StackedWidgetView::emitMouseWheelEvent);
    }
}

// Fills three parallel lists for each grid page. Entry k of the tile, name and state lists belongs
// to the same slot, and the paging code depends on that when it uses one index for all three.
void StackedWidgetView::initCameraLabelLists()
{
    for (const char *slot : FourSlotNames) {
        form.fourCameraLabels << findChild<CameraLabel *>(QStringLiteral("label%1").arg(QLatin1String(slot)));
        form.fourNameLabels << findChild<QLabel *>(QStringLiteral("label%1Name").arg(QLatin1String(slot)));
        form.fourStateLabels << findChild<QLabel *>(QStringLiteral("label%1State").arg(QLatin1String(slot)));
    }
    for (int i = 1; i <= 16; ++i) {
        form.sixteenCameraLabels << findChild<CameraLabel *>(QStringLiteral("labelImage%1").arg(i));
        form.sixteenNameLabels << findChild<QLabel *>(QStringLiteral("labelImageName%1").arg(i));
        form.sixteenStateLabels << findChild<QLabel *>(QStringLiteral("labelState%1").arg(i));
    }
    // A slot hidden because the page has fewer cameras keeps its cell: the
    // grid keeps all its rows and columns, so the shown tiles keep the grid's
    // shape instead of stretching over the free rows.
    QList<QWidget *> cells;
    for (QWidget *cell : form.fourCameraLabels + form.sixteenCameraLabels)
        cells << cell;
    for (QWidget *cell :
         form.fourNameLabels + form.sixteenNameLabels + form.fourStateLabels + form.sixteenStateLabels)
        cells << cell;
    for (QWidget *cell : qAsConst(cells)) {
        QSizePolicy policy = cell->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        cell->setSizePolicy(policy);
    }
    // State labels lie over their tiles; clicks must reach the tiles.
    QList<QLabel *> states = form.fourStateLabels + form.sixteenStateLabels;
    states << form.labelSingleCameraState << form.labelSingleCameraStateNDI;
    for (QLabel *state : qAsConst(states))
        state->setAttribute(Qt::WA_TransparentForMouseEvents);
}

// ---- helpers ----

void StackedWidgetView::leaveFullViews()
{
    // Both grid pages are left, whichever is shown: each has its own inner stack and its own full
    // tile, and exitFullView chooses them by its argument.
    exitFullView(FourLayout);
    exitFullView(SixteenLayout);
}

// ---- layouts ----

void StackedWidgetView::setViewPage(int page)
{
    // The clean-up runs while currentLayout still names the old layout, so the full views are
    // closed and the tiles drawn again on the page that is being left. After the assignment at the
    // end it would reach the new page instead.
    if (page != currentLayout) {
        leaveFullViews();
        if (pager.page() >= 0) {
            shownVideoHeight = 0;
            showDefaultCameraLabelPic();
            updateLabelFonts();
            // The new page's name labels are sized once its layout has settled.
            QTimer::singleShot(3000, this, [this] { resizeEvent(nullptr); });
        }
    }
    setCurrentIndex(page);
    // setCurrentIndex already ran initLayout through currentChanged, but that one returns at once
    // while the main page is not active, and the signal does not come for an unchanged index. The
    // assignment here keeps the number right in those cases too.
    currentLayout = page;
}

// Shows the first camera page of a newly chosen layout. currentLayout has to be set before the
// paging calls, because showCameraPage, isLastCameraPage and the look-ups of the tiles read it.
// While the main page is not active nothing happens, not even the change of currentLayout.
void StackedWidgetView::initLayout(int index)
{
    if (!mainPageActive)
        return;
    streamInfoTimer.followSetting();
    form.labelClickTrack->hide();
    // Qt keeps one entry for a filter object: installing it again at a later layout change moves
    // it to the front and does not make eventFilter run twice for an event.
    form.labelClickTrack->installEventFilter(this);
    leaveFullViews();
    emit changeCameraLayout();
    currentLayout = index;
    appLog(7, QStringLiteral("%1  Current index =  %2")
                  .arg(QStringLiteral("StackedWidgetView::initLayout"))
                  .arg(index));
    pager.setPage(0);
    clearLabelSelection();
    emit disablePreviousCameraBtn(true);
    // The data model may have opened its database after the view was made.
    if (!dbManager && dataHandler)
        dbManager = dataHandler->getDBManager();
    if (dbManager) {
        // loadFlag lets the group be loaded once; sendStayTimeStat raises it again. Even with the
        // flag up, devices that are already there are kept, so initStayTimeStat empties the device
        // list to force a fresh load.
        if (loadFlag) {
            if (cameras.devices().isEmpty())
                loadGroupCameras();
            loadFlag = false;
        }
        showCameraPage(0);
        emit disableNextCameraBtn(isLastCameraPage());
    }
    updateLabelFonts();
}

// ---- camera items ----

void StackedWidgetView::loadGroupCameras()
{
    // The old devices and the bindings of the tiles go before the shown group is read, so no grid
    // tile keeps an item of the old list while the new one is filled.
    cameras.clearDevices();
    resetAllCameraLabels();
    cameras.loadGroup(*dataHandler, shownGroupId);
}

void StackedWidgetView::addCameraItem(PTZDevice device) { cameras.add(device); }

// The tiles hold plain pointers to camera items. They let go of them first and the list is emptied
// last; the other way round, a tile would for a moment name an item that the list no longer has.
void StackedWidgetView::resetAllCameraLabels()
{
    form.labelSingleCamera->connectCameraItem(nullptr);
    for (CameraLabel *tile : qAsConst(form.fourCameraLabels))
        tile->connectCameraItem(nullptr);
    for (CameraLabel *tile : qAsConst(form.sixteenCameraLabels))
        tile->connectCameraItem(nullptr);
    cameras.clear();
}

// ---- paging ----

bool StackedWidgetView::isLastCameraPage()
{
    // A layout without camera pages has page size 0. It is logged and counts as being on its last
    // page, which keeps the button for the next page off.
    if (ViewPager::pageSize(currentLayout) == 0) {
        appLog(2, QStringLiteral("Error when isLastCameraPage"));
        return true;
    }
    return pager.isLastPage(currentLayout, cameras.size());
}

// Shows a page from a clean start: CGI sessions, NDI receivers and RTSP sessions are let go, the
// tiles get their default pictures, and then each camera of the page is bound and its stream
// opened by updateCameraViewById. A negative page lets everything go and stops there.
void StackedWidgetView::showCameraPage(int page)
{
    pager.setPage(page);
    for (CameraItem *item : cameras.items())
        item->releaseCgiSession();
    releaseNDIStream();
    releaseRtspStream();
    clearCameraLabel();
    showDefaultCameraLabelPic();
    if (page < 0)
        return;
    const int n = ViewPager::pageSize(currentLayout);
    if (currentLayout == FourLayout || currentLayout == SixteenLayout) {
        const QList<CameraLabel *> tiles = form.gridTiles(currentLayout);
        const QList<QLabel *> names = form.gridNames(currentLayout);
        const QList<QLabel *> states = form.gridStates(currentLayout);
        // With n = 4 and page 2 the loop covers cameras 8 to 11, and i % n maps them to slots 0 to
        // 3. If the group has 10 cameras, 8 and 9 are drawn and slots 2 and 3 become empty cells.
        for (int i = page * n; i < page * n + n; ++i) {
            const int k = i % n;
            if (i < cameras.size())
                updateCameraViewById(cameras.at(i)->device.did);
            else
                showEmptyCell(tiles[k], names[k], states[k]);
        }
    } else if (currentLayout == OneLayout && page < cameras.size()) {
        updateCameraViewById(cameras.at(page)->device.did);
    }
    // The value -1 accepts whichever camera the large tile shows. On a grid without an open full
    // view there is no large tile and this selects nothing.
    selectCurrentLabel(-1);
}

// mayTurn can refuse a turn, and turned is called when the new page is up; every turn has to keep
// this pair. The selection, including the chosen camera, is dropped before the page changes. Once
// the new page is the last one, the button for the next page is switched off.
void StackedWidgetView::showNextCameraPage()
{
    if (!pager.mayTurn())
        return;
    clearLabelSelection();
    pager.next();
    if (isLastCameraPage())
        emit disableNextCameraBtn(true);
    showCameraPage(pager.page());
    pager.turned();
    emit disablePreviousCameraBtn(false);
}

// The mirror of showNextCameraPage. The button for the next page is switched on without a test,
// because the page that was just left lies behind the one now shown.
void StackedWidgetView::showPreviousCameraPage()
{
    if (!pager.mayTurn())
        return;
    clearLabelSelection();
    pager.previous();
    if (pager.page() == 0)
        emit disablePreviousCameraBtn(true);
    showCameraPage(pager.page());
    pager.turned();
    emit disableNextCameraBtn(false);
}

// Brings the page that holds the camera on screen and selects the camera there. When that page is
// already shown nothing is let go, so running streams are not interrupted and only the selection
// changes.
void StackedWidgetView::findPageByCameraId(int did)
{
    if (cameras.isEmpty())
        return;
    const int index = cameras.indexOf(did);
    if (index < 0) {
        // Integer division would turn -1 into page 0 of a grid layout, and the
        // one-camera layout into page -1 with every stream let go.
        appLog(3, QStringLiteral("%1 did = %2 is not shown ; page kept")
                      .arg(QStringLiteral("StackedWidgetView::findPageByCameraId"))
                      .arg(did));
        return;
    }
    // The page depends on the layout: camera index 9 lies on page 2 with four tiles to a page, on
    // page 0 with sixteen, and on page 9 in the one-camera layout.
    int page = ViewPager::pageOf(currentLayout, index);
    if (page < 0) {
        appLog(2, QStringLiteral("Error when findPageByCameraId"));
        page = pager.page();
    }
    if (page != pager.page()) {
        releaseNDIStream();
        releaseRtspStream();
        clearCameraLabel();
        pager.setPage(page);
        emit disablePreviousCameraBtn(page == 0);
        emit disableNextCameraBtn(isLastCameraPage());
        showCameraPage(page);
    }
    selectShownCamera(did);
}

void StackedWidgetView::showFirstCamera()
{
    if (!cameras.isEmpty())
        findPageByCameraId(cameras.items().first()->device.did);
}

// Notes whether a grid camera is selected now, for one later call of setFullPageCamera. Outside
// the two grid layouts selectedCameraId gives -1, so the flag stays down and that later call
// changes no page.
int StackedWidgetView::updateFullPageFlag()
{
    const int did = selectedCameraId();
    keepSelected = did > 0;
    return did;
}

// The flag is used up by one call, whether or not the camera was found; a second call without a
// new updateFullPageFlag does nothing.
void StackedWidgetView::setFullPageCamera(int did)
{
    if (keepSelected)
        findPageByCameraId(did);
    keepSelected = false;
}

// ---- groups ----

void StackedWidgetView::changeShownGroup(int gid)
{
    // The number is stored even when no page is shown, so the next loadGroupCameras reads the
    // right group; only the drawing is left out in that case.
    shownGroupId = gid;
    if (pager.page() < 0)
        return;
    pager.setPage(0);
    emit disablePreviousCameraBtn(true);
    loadGroupCameras();
    releaseNDIStream();
    releaseRtspStream();
    clearLabelSelection();
    clearCameraLabel();
    showCameraPage(0);
    emit disableNextCameraBtn(isLastCameraPage());
}

void StackedWidgetView::refreshShownGroup(int unused, int gid)
{
    Q_UNUSED(unused)
    if (gid == shownGroupId)
        changeShownGroup(gid);
}

// ---- re-laying a page ----

void StackedWidgetView::arrangeCameraView(int did)
{
    // Puts the page in order after a camera was removed. did is the camera to keep selected, or a
    // number below 1 for none. On a grid that camera may still be on this page or have moved to
    // the one before; without a selection the page either still exists, and is bound again, or has
    // run empty, and the view steps back. An unknown camera changes nothing.
    const int n = ViewPager::pageSize(currentLayout);
    if (currentLayout == FourLayout || currentLayout == SixteenLayout) {
        const int index = did > 0 ? cameras.indexOf(did) : -1;
        if (did > 0 && index < 0) {
            appLog(2, QStringLiteral("%1 %2").arg(QStringLiteral("StackedWidgetView::arrangeCameraView"),
                                                  QString()));
            return;
        }
        // A removal moves all later cameras one place down. With n = 4 and page 1 shown, a
        // selected camera at index 4 becomes index 3, which is on page 0, so the test fails and
        // the next branch follows it.
        if (index >= 0 && ViewPager::pageOf(currentLayout, index) == pager.page()) {
            bindPageLabels(did);
        } else if (index >= 0) {
            // The removal moved the selected camera onto the previous page.
            for (int i = pager.page() * n; i < cameras.size(); ++i) {
                CameraItem *item = cameras.at(i);
                if (item->device.did == did)
                    continue;
                // The CGI session goes in any case. An RTSP session stays when recording is
                // enabled for the camera, because the recording goes on needing it after the tile
                // is gone.
                item->releaseCgiSession();
                if (item->isRtspStream && !recordingFileHandler->isRecordingEnabled(item->device.did))
                    releaseRtspSession(item->device.did);
            }
            pager.previous();
            const QList<CameraLabel *> tiles = form.gridTiles(currentLayout);
            // Just the last slot can hold the camera that moved: it was first on its page and went
            // one place down, to the end of the page before.
            for (int k = 0; k < n; ++k)
                tiles[k]->setSelectedStyle(k == n - 1);
            for (int i = pager.page() * n; i < pager.page() * n + n && i < cameras.size(); ++i)
                updateCameraViewById(cameras.at(i)->device.did);
        } else {
            const int pages = ViewPager::pageCount(currentLayout, cameras.size());
            // Page 0 is never left, even when it is empty. Otherwise, with n = 4 and five cameras,
            // page 1 holds only the fifth; when that one goes, page 1 lies past the last page and
            // the view turns back to page 0.
            if (pager.page() != 0 && pager.page() >= pages) {
                if (pager.mayTurn()) {
                    clearLabelSelection();
                    pager.previous();
                    if (pager.page() == 0)
                        emit disablePreviousCameraBtn(true);
                    showCameraPage(pager.page());
                    pager.turned();
                    emit disableNextCameraBtn(false);
                }
            } else {
                bindPageLabels(did);
            }
        }
    } else if (currentLayout == OneLayout) {
        // Keeps the page inside the list: page 3 with three cameras left becomes page 2. With none
        // left, size - 1 is -1 and qMax keeps the page at 0 instead of a negative one, which would
        // stand for no page shown.
        if (pager.page() > cameras.size() - 1)
            pager.setPage(qMax(0, cameras.size() - 1));
        if (!cameras.isEmpty())
            updateCameraViewById(cameras.at(pager.page())->device.did);
        else
            showDefaultCameraLabelPic();
    }
    // Comes after all the cases and so has the last word on the next button, also where the page
    // just turned to has become the last one.
    emit disableNextCameraBtn(isLastCameraPage());
    if (pager.page() == 0)
        emit disablePreviousCameraBtn(true);
}

// Binds and draws every slot of the page again. The selection mark is cleared and set before
// updateCameraViewById runs; selectChosenAgain then finds the tile selected already and does not
// report the camera a second time.
void StackedWidgetView::bindPageLabels(int did)
{
    if (currentLayout != FourLayout && currentLayout != SixteenLayout)
        return;
    const int n = ViewPager::pageSize(currentLayout);
    const QList<CameraLabel *> tiles = form.gridTiles(currentLayout);
    const QList<QLabel *> names = form.gridNames(currentLayout);
    const QList<QLabel *> states = form.gridStates(currentLayout);
    for (int i = pager.page() * n; i < pager.page() * n + n; ++i) {
        const int k = i % n;
        tiles[k]->setSelectedStyle(false);
        if (i >= 0 && i < cameras.size()) {
            CameraItem *item = cameras.at(i);
            if (item->device.did == did)
                tiles[k]->setSelectedStyle(true);
            updateCameraViewById(item->device.did);
        } else {
            showEmptyCell(tiles[k], names[k], states[k]);
        }
    }
}

// The tile itself stays visible, so a free slot shows as an empty frame while its name and state
// texts are hidden. The item pointer goes first, which makes the tile count as free in the loops
// that skip tiles without a camera.
void StackedWidgetView::showEmptyCell(CameraLabel *tile, QLabel *name, QLabel *state)
{
    tile->connectCameraItem(nullptr);
    tile->clear();
    // Set only when it differs: a new style sheet polishes the tile again.
    if (tile->isSelected() || tile->styleSheet() != QLatin1String(CameraLabel::UnselectedStyle))
        tile->setSelectedStyle(false);
    tile->show();
    name->setText(QString());
    name->hide();
    state->hide();
}

void StackedWidgetView::updateEmptyGroupNotice()
{
    if (!emptyGroupNotice)
        return;
    // All three must hold: a page is shown, the layout has camera pages, and the group has no
    // camera. Without the first test the notice would appear before the cameras of the group have
    // been loaded.
    const bool empty = pager.page() >= 0 && ViewPager::pageSize(currentLayout) > 0 && cameras.isEmpty();
    if (!empty) {
        emptyGroupNotice->hide();
        return;
    }
    placeEmptyGroupNotice();
    emptyGroupNotice->show();
    // The notice and the pages are children of the same parent, so it has to be raised to lie over
    // the current page.
    emptyGroupNotice->raise();
}

void StackedWidgetView::placeEmptyGroupNotice()
{
    // A box in the middle of the view: the text on one line, or wrapped
    // when the view is narrower than that line.
    emptyGroupNotice->ensurePolished();
    // Leaves 20 pixels free on each side: a view 300 wide gives 260. For a view of 40 pixels or
    // less qMax keeps the width at 1 instead of zero or below.
    const int room = qMax(1, width() - 40);
    // Wrapping is switched off before measuring, because an earlier call may have left it on and
    // sizeHint would then not give the length of the single line.
    emptyGroupNotice->setWordWrap(false);
    QSize size = emptyGroupNotice->sizeHint();
    if (size.width() > room) {
        emptyGroupNotice->setWordWrap(true);
        size = QSize(room, emptyGroupNotice->heightForWidth(room));
    }
    QRect box(QPoint(0, 0), size);
    box.moveCenter(rect().center());
    emptyGroupNotice->setGeometry(box);
}

// The way by which one camera is drawn anew: it binds the tile, sets the name and hands over to
// updateGridCamera or updateSingleCamera, which choose the stream. A camera that is not on the
// current page matches nothing here, so callers may pass any camera number without checking the
// page.
void StackedWidgetView::updateCameraViewById(int did)
{
    appLog(7, QStringLiteral("%1").arg(QStringLiteral("StackedWidgetView::updateCameraViewById")));
    if (pager.page() < 0)
        return;
    const int n = ViewPager::pageSize(currentLayout);
    if (currentLayout == FourLayout || currentLayout == SixteenLayout) {
        const QList<CameraLabel *> tiles = form.gridTiles(currentLayout);
        const QList<QLabel *> names = form.gridNames(currentLayout);
        const QList<QLabel *> states = form.gridStates(currentLayout);
        for (int i = pager.page() * n; i < pager.page() * n + n && i < cameras.size(); ++i) {
            CameraItem *item = cameras.at(i);
            if (item->device.did != did)
                continue;
            const int k = i % n;
            tiles[k]->connectCameraItem(item);
            updateCameraNameLabel(names[k], item->device);
            names[k]->show();
            tiles[k]->show();
            updateGridCamera(item, tiles[k], names[k], states[k]);
        }
    } else if (currentLayout == OneLayout && pager.page() < cameras.size()) {
        CameraItem *item = cameras.at(pager.page());
        if (item->device.did == did) {
            form.labelSingleCamera->connectCameraItem(item);
            updateCameraNameLabel(form.labelSingleCameraName, item->device);
            updateSingleCamera(item);
        }
    }
}

// Closes the full view if it shows this camera, then drops the selection of its grid tile.
// handleDeviceClicked is told of the deselection, but chosenCameraId is kept, so selectChosenAgain
// can select the camera when it can be viewed again.
void StackedWidgetView::leaveUnviewableCamera(CameraItem *item, CameraLabel *tile)
{
    const int did = item->device.did;
    CameraLabel *full = form.fullTile(currentLayout);
    if (full && full->cameraItem() && full->cameraItem()->device.did == did)
        exitFullView(currentLayout);
    if (tile->isSelected()) {
        tile->setSelectedStyle(false);
        handleDeviceClicked(did, false, item);
    }
}

// isRtspStream must still tell the old kind of stream here. Call this before the flag is changed,
// or the wrong side is asked to stop and the running stream stays.
void StackedWidgetView::releaseStreamOf(CameraItem *item)
{
    // An NDI receiver is stopped through the NDI handler.
    if (item->isRtspStream)
        releaseRtspSession(item->device.did);
    else
        ndiTiles->stop(item->device.did);
}

// Carries out the plan that tileStatus makes from the device. Source, powered-off, account and
// no-stream tiles are finished inside the switch; the two stream kinds break out of it and go on
// to the CGI session, the names and the stream below.
void StackedWidgetView::updateGridCamera(CameraItem *item, CameraLabel *tile, QLabel *name, QLabel *state)
{
    const PTZDevice &device = item->device;
    const int did = device.did;
    const ViewTileStatus::TilePlan plan = tileStatus.tilePlan(device);
    switch (plan.kind) {
    case ViewTileStatus::TilePlan::NdiSourceTile:
        createNDIStreamByCameraLabel(tile, state, 0);
        return;
    case ViewTileStatus::TilePlan::PoweredOffTile: {
        // Reported while the tile still counts as selected, since setSelectedStyle(false) follows
        // below. chosenCameraId is left alone, so a camera that comes back on is selected again
        // without a click.
        if (tile->isSelected())
            emit selectedDeviceOffline();
        CameraLabel *full = form.fullTile(currentLayout);
        if (full->cameraItem() && full->cameraItem()->device.did == did)
            exitFullView(currentLayout);
        item->releaseCgiSession();
        tile->clear();
        tile->setSelectedStyle(false);
        setCameraLabelStatusPic(tile, state, plan.code);
        return;
    }
    case ViewTileStatus::TilePlan::AccountTile:
    case ViewTileStatus::TilePlan::NoStreamTile:
        leaveUnviewableCamera(item, tile);
        setCameraLabelStatusPic(tile, state, plan.code);
        releaseStreamOf(item);
        return;
    case ViewTileStatus::TilePlan::NdiStreamTile:
    case ViewTileStatus::TilePlan::RtspStreamTile:
        break;
    }
    item->createCgiCmdSession(item);
    CameraLabel *full = form.fullTile(currentLayout);
    if (full->cameraItem())
        form.fullNameLabel(currentLayout)->show();
    else
        form.fullNameLabel(currentLayout)->hide();
    // updateCameraViewById has just shown the grid name. While the full tile is open it has to be
    // hidden again, whichever camera of the page was drawn.
    if (!full->isHidden())
        name->hide();
    if (plan.kind == ViewTileStatus::TilePlan::NdiStreamTile) {
        // The camera streams over NDI: its RTSP session goes.
        if (item->isRtspStream)
            releaseRtspSession(did);
        // This call clears isRtspStream, which is why the flag is tested before it: afterwards the
        // session would no longer be recognised and let go.
        createNDIStreamByCameraLabel(tile, state, 0);
        selectChosenAgain(item, tile);
        return;
    }
    // The same change in the other direction: createRtspStreamByCameraLabel sets the flag, so a
    // camera that was on NDI until now has its receiver stopped first.
    if (!item->isRtspStream)
        stopNDIReceive(device);
    createRtspStreamByCameraLabel(tile);
    selectChosenAgain(item, tile);
}

// Follows the same plans as the grid, but on the one large tile. Here the stream kinds return from
// inside the switch, and the powered-off camera is the case that breaks out and is dealt with at
// the end.
void StackedWidgetView::updateSingleCamera(CameraItem *item)
{
    const PTZDevice &device = item->device;
    const int did = device.did;
    const ViewTileStatus::TilePlan plan = tileStatus.tilePlan(device);
    switch (plan.kind) {
    case ViewTileStatus::TilePlan::NdiSourceTile:
        createNDIStreamByCameraLabel(form.labelSingleCamera, form.labelSingleCameraState, 100);
        return;
    case ViewTileStatus::TilePlan::NdiStreamTile:
    case ViewTileStatus::TilePlan::RtspStreamTile:
        item->createCgiCmdSession(item);
        if (plan.kind == ViewTileStatus::TilePlan::NdiStreamTile) {
            if (item->isRtspStream)
                releaseRtspSession(did);
            createNDIStreamByCameraLabel(form.labelSingleCamera, form.labelSingleCameraState, 100);
            return;
        }
        if (!item->isRtspStream)
            stopNDIReceive(device);
        createRtspStreamByCameraLabel(form.labelSingleCamera);
        return;
    case ViewTileStatus::TilePlan::AccountTile:
    case ViewTileStatus::TilePlan::NoStreamTile:
        setCameraLabelStatusPic(form.labelSingleCamera, form.labelSingleCameraState, plan.code);
        if (item->isRtspStream)
            releaseRtspSession(did);
        else
            releaseNDIStream();
        return;
    case ViewTileStatus::TilePlan::PoweredOffTile:
        break;
    }
    if (form.labelSingleCamera->isSelected())
        emit selectedDeviceOffline();
    // Only the marks go. clearLabelSelection would also forget the chosen camera, which is kept
    // here.
    unselectTiles();
    if (item->isRtspStream)
        releaseRtspStream();
    else
        releaseNDIStream();
    clearCameraLabel();
    // Draws the default picture once more after 100 ms, when the call that led here has returned.
    // The view is the timer's receiver, so nothing runs if it is deleted in the meantime.
    QTimer::singleShot(100, this, &StackedWidgetView::showDefaultCameraLabelPic);
}

// Empties the pictures of the current layout and ends by drawing the default ones, so the tiles do
// not stay blank. In the one-camera layout a camera that is powered on is also reported through
// selectedDeviceOffline and loses its selection mark.
void StackedWidgetView::clearCameraLabel()
{
    if (currentLayout == OneLayout) {
        form.labelSingleCamera->clear();
        CameraItem *item = form.labelSingleCamera->cameraItem();
        if (item && item->device.getPowerStatus() == 1) {
            emit selectedDeviceOffline();
            unselectTiles();
        }
    } else if (currentLayout == FourLayout || currentLayout == SixteenLayout) {
        for (CameraLabel *tile : form.gridTiles(currentLayout))
            tile->clear();
    } else {
        appLog(4, QStringLiteral("Error when clearCameraLabel"));
    }
    showDefaultCameraLabelPic();
}

// ---- status pictures, names and the selection of the tiles ----

void StackedWidgetView::setStreamModeAwaited(int did, bool awaited)
{
    if (!tileStatus.setStreamModeAwaited(did, awaited))
        return;
    // A tile that waits for the type, or blames the video mode, is drawn again.
    CameraItem *item = cameras.byId(did);
    if (item && ViewTileStatus::showsStreamModeWait(item->device))
        updateCameraViewById(did);
}

void StackedWidgetView::setPowerAwaited(int did, bool awaited, bool redraw)
{
    // The order of the two tests matters: the new state has to be recorded even when redraw is
    // false, and with redraw tested first the || would skip the call.
    if (!tileStatus.setPowerAwaited(did, awaited) || !redraw)
        return;
    // Only a tile that shows the camera off shows the wait.
    CameraItem *item = cameras.byId(did);
    // For an NDI source, or a camera that is powered on, the wait is recorded but the tile stays
    // as it is.
    if (item && !item->device.isNdiSource() && item->device.getPowerStatus() != 1)
        updateCameraViewById(did);
}

// Puts one state on a tile: its code, the picture for the layout, and the text and margin of the
// label above it. The code may be replaced on the way, so the tile's status afterwards can differ
// from the one passed in.
void StackedWidgetView::setCameraLabelStatusPic(CameraLabel *tile, QLabel *stateLabel, int code)
{
    if (!tile || !stateLabel)
        return;
    // A camera the split pages do not show says so there, whatever its state.
    const CameraItem *item = tile->cameraItem();
    if (item && !item->isShownInSplitView && form.gridTiles(currentLayout).contains(tile))
        code = StatusNotInSplitView;
    tile->setStatus(code);
    if (ViewPager::pageSize(currentLayout) == 0) {
        appLog(2, QStringLiteral("Error when clearCameraLabel"));
        return;
    }
    // Stays null when the state has no picture or the file cannot be loaded. It is set on the tile
    // all the same, which takes the previous picture away and leaves the text alone.
    QPixmap picture;
    const QString path = ViewTileStatus::picturePath(code, currentLayout);
    if (!path.isEmpty() && picture.load(path))
        picture =
            picture.scaled(ViewTileStatus::pictureSize(currentLayout), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    tile->setPixmap(picture);
    stateLabel->show();
    stateLabel->setText(statusText(code));
    stateLabel->setMargin(ViewTileStatus::margin(code, currentLayout));
}

// Walks the tiles and not the item list, so a camera is marked only where it is bound at this
// moment; one that has been paged away is ignored. The full tile is not marked by this method.
void StackedWidgetView::setCameraLabelStatusPicById(int did, int code)
{
    if (currentLayout == FourLayout || currentLayout == SixteenLayout) {
        const QList<CameraLabel *> tiles = form.gridTiles(currentLayout);
        const QList<QLabel *> states = form.gridStates(currentLayout);
        for (int k = 0; k < tiles.size(); ++k) {
            CameraItem *item = tiles[k]->cameraItem();
            if (item && item->device.did == did)
                setCameraLabelStatusPic(tiles[k], states[k], code);
        }
    } else if (currentLayout == OneLayout) {
        CameraItem *item = form.labelSingleCamera->cameraItem();
        if (item && item->device.did == did)
            setCameraLabelStatusPic(form.labelSingleCamera, form.labelSingleCameraState, code);
    }
}

// Draws the page from the item list alone and opens no stream: every slot gets its camera, name
// and the state it has before a stream, and slots past the end of the list become empty cells.
// Callers run it when streams were let go, and the notice for an empty group is brought up to date
// at the end.
void StackedWidgetView::showDefaultCameraLabelPic()
{
    if (pager.page() < 0)
        return;
    if (currentLayout == FourLayout || currentLayout == SixteenLayout) {
        const int n = ViewPager::pageSize(currentLayout);
        const QList<CameraLabel *> tiles = form.gridTiles(currentLayout);
        const QList<QLabel *> names = form.gridNames(currentLayout);
        const QList<QLabel *> states = form.gridStates(currentLayout);
        // Two conditions: the inner stack is on its full page, and the full tile itself has not
        // been hidden. While both hold, the grid names are filled in below but not shown.
        const bool fullShown =
            form.innerStack(currentLayout)->currentIndex() == 1 && !form.fullTile(currentLayout)->isHidden();
        for (int i = pager.page() * n; i < pager.page() * n + n; ++i) {
            const int k = i % n;
            if (i >= cameras.size()) {
                showEmptyCell(tiles[k], names[k], states[k]);
                continue;
            }
            CameraItem *item = cameras.at(i);
            setCameraLabelStatusPic(tiles[k], states[k],
                                    item->isShownInSplitView ? tileStatus.statusBeforeStream(item->device)
                                                             : int(StatusNotInSplitView));
            tiles[k]->connectCameraItem(item);
            updateCameraNameLabel(names[k], item->device);
            tiles[k]->show();
            if (!fullShown)
                names[k]->show();
        }
    } else if (currentLayout == OneLayout) {
        // The page number is the camera index in this layout. Past the end of the list, as in an
        // empty group, the tile is unbound and hidden with its labels.
        if (pager.page() < cameras.size()) {
            CameraItem *item = cameras.at(pager.page());
            setCameraLabelStatusPic(form.labelSingleCamera, form.labelSingleCameraState,
                                    tileStatus.statusBeforeStream(item->device));
            form.labelSingleCamera->connectCameraItem(item);
            form.labelSingleCameraName->setText(item->device.cameraName);
            form.labelSingleCamera->show();
            form.labelSingleCameraName->show();
        } else {
            form.labelSingleCamera->connectCameraItem(nullptr);
            form.labelSingleCamera->hide();
            form.labelSingleCameraName->hide();
            form.labelSingleCameraState->hide();
        }
    }
    updateEmptyGroupNotice();
}

// Draws the texts again after a change of language. The code comes from the tile, where
// setCameraLabelStatusPic stored it, and not from the device, so the state stays and only its
// wording changes.
void StackedWidgetView::updateCameraLabelPicLang()
{
    if (pager.page() < 0)
        return;
    if (currentLayout == FourLayout || currentLayout == SixteenLayout) {
        const int n = ViewPager::pageSize(currentLayout);
        const QList<CameraLabel *> tiles = form.gridTiles(currentLayout);
        const QList<QLabel *> states = form.gridStates(currentLayout);
        for (int i = pager.page() * n; i < pager.page() * n + n && i < cameras.size(); ++i) {
            const int k = i % n;
            setCameraLabelStatusPic(tiles[k], states[k], tiles[k]->status());
        }
    } else if (currentLayout == OneLayout) {
        setCameraLabelStatusPic(form.labelSingleCamera, form.labelSingleCameraState,
                                form.labelSingleCamera->status());
    }
}

void StackedWidgetView::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::LanguageChange) {
        updateCameraLabelPicLang();
        if (emptyGroupNotice) {
            // Set from code, so it has to be translated again by hand; the box is placed anew
            // because the translated text has another width.
            emptyGroupNotice->setText(tr("No cameras in this group."));
            placeEmptyGroupNotice();
        }
    }
    QStackedWidget::changeEvent(event);
}

// ---- names ----

void StackedWidgetView::updateCameraNameLabel(QLabel *nameLabel, PTZDevice device)
{
    if (!nameLabel)
        return;
    // One look-up decides both the style and the text, so the colour and the wording of a name
    // cannot disagree about a recording.
    const bool recording = hasRecordingSession(device.did);
    nameLabel->setStyleSheet(ViewNameLook::styleSheet(recording));
    nameLabel->setText(ViewNameLook::text(device, recording));
}

// The names follow the items bound to the tiles: a slot without a camera hides its name, and an
// open full view has its own name refreshed too, so a new camera name or a recording mark shows in
// both places.
void StackedWidgetView::updateNameLabels()
{
    if (pager.page() < 0)
        return;
    if (currentLayout == FourLayout || currentLayout == SixteenLayout) {
        const QList<CameraLabel *> tiles = form.gridTiles(currentLayout);
        const QList<QLabel *> names = form.gridNames(currentLayout);
        for (int k = 0; k < tiles.size(); ++k) {
            if (CameraItem *item = tiles[k]->cameraItem()) {
                updateCameraNameLabel(names[k], item->device);
                names[k]->show();
            } else {
                names[k]->hide();
            }
        }
        if (CameraItem *item = form.fullTile(currentLayout)->cameraItem())
            updateCameraNameLabel(form.fullNameLabel(currentLayout), item->device);
    } else if (currentLayout == OneLayout && pager.page() < cameras.size()) {
        if (CameraItem *item = form.labelSingleCamera->cameraItem())
            updateCameraNameLabel(form.labelSingleCameraName, item->device);
    }
}

// ---- selection ----

int StackedWidgetView::selectedCameraId()
{
    if (currentLayout != FourLayout && currentLayout != SixteenLayout)
        return -1;
    // An open full view wins: its camera counts as the selected one, whichever grid tile carries
    // the mark.
    if (CameraItem *item = form.fullTile(currentLayout)->cameraItem())
        return item->device.did;
    int did = -1;
    // With several tiles selected the last one in slot order is returned. Commands that should
    // reach all of them use selectedCameraItems instead.
    for (CameraLabel *tile : form.gridTiles(currentLayout)) {
        CameraItem *item = tile->cameraItem();
        if (tile->isSelected() && item)
            did = item->device.did;
    }
    return did;
}

// Differs from selectedCameraId in the one-camera layout, where the camera on the tile is the
// answer whether it is selected or not. The audio route and startNDI use this to decide whose
// sound is played.
int StackedWidgetView::currentCameraId()
{
    if (currentLayout == FourLayout || currentLayout == SixteenLayout)
        return selectedCameraId();
    if (currentLayout == OneLayout) {
        CameraItem *item = form.labelSingleCamera->cameraItem();
        return item ? item->device.did : -1;
    }
    return -1;
}

// Works on a large tile only, the single one or an open full one; on a plain grid big stays null
// and nothing happens. A did of -1 accepts the camera that is there. Any other value must match
// it, so a late notice for a camera shown before cannot select the present one.
void StackedWidgetView::selectCurrentLabel(int did)
{
    CameraLabel *big = nullptr;
    if (currentLayout == OneLayout)
        big = form.labelSingleCamera;
    else if ((currentLayout == FourLayout || currentLayout == SixteenLayout) &&
             form.innerStack(currentLayout)->currentIndex() == 1)
        big = form.fullTile(currentLayout);
    if (!big)
        return;
    CameraItem *item = big->cameraItem();
    if (!item || !big->isClickable() || (did != -1 && did != item->device.did))
        return;
    big->setSelectedStyle(true);
    handleDeviceClicked(item->device.did, true, item);
}

// Selects through handleDeviceClicked and not by the style alone, so the chosen camera, the
// clicked signal and the sound follow. On a grid the search ends at the camera's tile even if that
// camera cannot be selected.
void StackedWidgetView::selectShownCamera(int did)
{
    if (currentLayout == FourLayout || currentLayout == SixteenLayout) {
        for (CameraLabel *tile : form.gridTiles(currentLayout)) {
            CameraItem *item = tile->cameraItem();
            if (!item || item->device.did != did)
                continue;
            if (isSelectable(item)) {
                tile->setSelectedStyle(true);
                handleDeviceClicked(did, true, item);
            }
            return;
        }
    } else if (currentLayout == OneLayout) {
        CameraItem *item = form.labelSingleCamera->cameraItem();
        if (item && item->device.did == did && isSelectable(item)) {
            form.labelSingleCamera->setSelectedStyle(true);
            handleDeviceClicked(did, true, item);
        }
    }
}

// Also forgets the chosen camera, so selectChosenAgain cannot bring the selection back later. Use
// unselectTiles where the camera may return and should then be selected again.
void StackedWidgetView::clearLabelSelection()
{
    chosenCameraId = -1;
    unselectTiles();
}

void StackedWidgetView::unselectTiles()
{
    for (CameraLabel *tile : qAsConst(form.allCameraLabels))
        tile->setSelectedStyle(false);
}

// Gives a rebuilt tile the selection it lost. A camera that was chosen, went off and came on again
// is selected here without a click, provided that its tile is clickable and that no other camera
// was chosen or let go in between.
void StackedWidgetView::selectChosenAgain(CameraItem *item, CameraLabel *tile)
{
    const int did = item->device.did;
    if (did != chosenCameraId || tile->isSelected() || !tile->isClickable())
        return;
    // A full view of another camera keeps the selection it has.
    const CameraItem *full =
        form.fullTile(currentLayout) ? form.fullTile(currentLayout)->cameraItem() : nullptr;
    if (full && full->device.did != did)
        return;
    appLog(4, QStringLiteral("%1 did = %2 ; back, selected again")
                  .arg(QStringLiteral("StackedWidgetView::selectChosenAgain"))
                  .arg(did));
    tile->setSelectedStyle(true);
    handleDeviceClicked(did, true, item);
}

// Takes the mark from the other tiles and never sets one, so the camera itself must be selected
// elsewhere. No clicked signal goes out for the tiles that lose their mark.
void StackedWidgetView::selectOnlyDevice(int did)
{
    for (CameraLabel *tile : qAsConst(form.allCameraLabels)) {
        CameraItem *item = tile->cameraItem();
        if (!item || item->device.did != did)
            tile->setSelectedStyle(false);
    }
}

// Brings a grid page back to its tiles. For a layout without an inner stack only screenFull is
// reset. The full tile is unbound before updateNameLabels, which would otherwise still write a
// name for it, and the output sizes are worked out last, when the full tile no longer counts as
// shown.
void StackedWidgetView::exitFullView(int layout)
{
    screenFull = false;
    QStackedWidget *stack = form.innerStack(layout);
    if (!stack)
        return;
    // Chosen by the argument and not by currentLayout, because leaveFullViews also passes the
    // layout that is not shown.
    CameraLabel *full = layout == FourLayout ? form.labelFullInFour : form.labelFullInSixteen;
    stack->setCurrentIndex(0);
    full->clear();
    full->connectCameraItem(nullptr);
    full->hide();
    updateNameLabels();
    emit updateFullscreenStatus(false);
    streamBook->updateOutputSizes();
}

// Clicks on a tile arrive here. Code that selects or deselects a camera calls handleDeviceClicked
// directly, so a deselection made by the program does not make the view forget the chosen camera.
void StackedWidgetView::handleTileClicked(int uniqueId, bool isSelected, CameraItem *item)
{
    // The operator let go of the camera.
    if (!isSelected && uniqueId == chosenCameraId)
        chosenCameraId = -1;
    handleDeviceClicked(uniqueId, isSelected, item);
}

// Notes the chosen camera, passes the click on and then moves the sound to the selected grid tile.
// The sound part ends early for other layouts, for an open full view, when audio output is off and
// when there is no item or session.
void StackedWidgetView::handleDeviceClicked(int uniqueId, bool isSelected, CameraItem *item)
{
    appLog(7, QStringLiteral("%1  uniqueId = %2")
                  .arg(QStringLiteral("StackedWidgetView::handleDeviceClicked"))
                  .arg(uniqueId));
    if (isSelected && item)
        chosenCameraId = uniqueId;
    // Sent before the audio tests, so listeners hear of each selection even when the sound is off
    // or the camera has no session yet.
    emit clicked(uniqueId, isSelected, item);
    // The selected grid tile's audio; a full view routes its own.
    if ((currentLayout != FourLayout && currentLayout != SixteenLayout) || form.fullTileShown(currentLayout))
        return;
    // The value -1 is no camera number, so after a deselection the output belongs to none of the
    // cameras.
    if (!isSelected)
        audioOutput->manager()->setCurrentDevice(-1);
    if (!audioOutput->manager()->isAudioOutputEnable() || !item)
        return;
    if (!item->isRtspStream) {
        if (isSelected)
            connectNDIAudio(item->device.did);
        return;
    }
    RtspClientSession *session = sessionByDeviceId(item->device.did);
    if (!session) {
        appLog(4,
               QStringLiteral("StackedWidgetView::handleDeviceClicked  rtspItem null   = %1 ").arg(uniqueId));
        return;
    }
    if (isSelected) {
        session->setAudioEnable(true);
        // The format can be set only once the session knows its sample rate. Until then the output
        // is just pointed at the camera, and the format follows when the book's audioReady reaches
        // handleAudioDeviceInit.
        if (session->audioSampleRate() > 0)
            emit emitSetAudioFormat(item->device.did, session->audioSampleRate(), session->audioChannels(),
                                    session->audioFrameSize());
        else
            audioOutput->manager()->setCurrentDevice(item->device.did);
    }
}

// ---- relays of the tiles ----

void StackedWidgetView::handleGetTrack(int value)
{
    emit getTrackValue(value);
}

void StackedWidgetView::handleSmartShoot(int value)
{
    emit getSmartShoot(value);
}

void StackedWidgetView::handleGetMode(int value)
{
    emit getModeValue(value);
}

void StackedWidgetView::handleGetAutoZoom(int value)
{
    emit getAutoZoomValue(value);
}

void StackedWidgetView::handleGetImage(int did)
{
    // A snapshot picture on a tile: its state text must not cover it.
    if (currentLayout == OneLayout) {
        CameraItem *item = form.labelSingleCamera->cameraItem();
        if (item && item->device.did == did)
            form.labelSingleCameraState->hide();
    } else if (currentLayout == FourLayout || currentLayout == SixteenLayout) {
        const QList<CameraLabel *> tiles = form.gridTiles(currentLayout);
        const QList<QLabel *> states = form.gridStates(currentLayout);
        for (int k = 0; k < tiles.size(); ++k) {
            CameraItem *item = tiles[k]->cameraItem();
            if (item && item->device.did == did)
                states[k]->hide();
        }
    }
}

// show returns at once, unlike exec, so snapshotFinished goes out while the dialog is still open;
// it does not mean that the operator has pressed OK.
void StackedWidgetView::handleShowSnapshotMessage(QString title, QString message)
{
    form.snapshotDlg->setTitleText(title);
    form.snapshotDlg->setContentText(message);
    form.snapshotDlg->show();
    emit snapshotFinished();
}

// ---- the selected cameras ----

QList<CameraItem *> StackedWidgetView::selectedCameraItems() const
{
    QList<CameraLabel *> tiles;
    if (currentLayout == OneLayout) {
        tiles << form.labelSingleCamera;
    } else if (currentLayout == FourLayout || currentLayout == SixteenLayout) {
        tiles = currentLayout == FourLayout ? form.fourCameraLabels : form.sixteenCameraLabels;
        CameraLabel *full = currentLayout == FourLayout ? form.labelFullInFour : form.labelFullInSixteen;
        // isHidden tells whether the full tile was hidden by a call. It does not depend on the
        // pages above it being on screen, as isVisible does.
        if (!full->isHidden())
            tiles << full;
    }
    QList<CameraItem *> items;
    QStringList addresses;
    for (CameraLabel *tile : qAsConst(tiles)) {
        CameraItem *item = tile->isSelected() ? tile->cameraItem() : nullptr;
        if (!item)
            continue;
        // A camera selected on its grid tile and on the full tile moves once.
        const QString address = ViscaOipControl::normalizeCameraAddress(item->device.cameraIP);
        // Two items with the same normalised address are one camera, and a command must reach it
        // once. An empty address is never taken for a duplicate, so several cameras without an
        // address are all kept.
        if (items.contains(item) || (!address.isEmpty() && addresses.contains(address)))
            continue;
        items << item;
        addresses << address;
    }
    return items;
}

// ---- the operations of the panel, through the relay ----

void StackedWidgetView::sendViscaCommand(CameraItem *item, int cmd, int group, int value)
{
    ptzRelay->sendViscaCommand(item, cmd, group, value);
}

void StackedWidgetView::sendViscaCommandToSelectedCamera(int cmd, int group, int value)
{
    ptzRelay->sendViscaCommandToSelectedCamera(cmd, group, value);
}

// The drive and focus starts that follow differ only in the value they pass here. The operation is
// announced first, with the camera number or 0 when there is no item, and then the relay gets the
// same item, null included.
void StackedWidgetView::relayDrive(ViewPtzRelay::Drive drive, CameraItem *item)
{
    emit operationCalled(QStringLiteral("%1(%2)").arg(QLatin1String(ViewPtzRelay::driveName(drive))).arg(didOf(item)));
    ptzRelay->drive(drive, item);
}

void StackedWidgetView::panTiltUpStart(CameraItem *item)
{
    relayDrive(ViewPtzRelay::PanTiltUpDrive, item);
}

void StackedWidgetView::panTiltDownStart(CameraItem *item)
{
    relayDrive(ViewPtzRelay::PanTiltDownDrive, item);
}

void StackedWidgetView::panTiltLeftStart(CameraItem *item)
{
    relayDrive(ViewPtzRelay::PanTiltLeftDrive, item);
}

void StackedWidgetView::panTiltRightStart(CameraItem *item)
{
    relayDrive(ViewPtzRelay::PanTiltRightDrive, item);
}

void StackedWidgetView::panTiltUpLeftStart(CameraItem *item)
{
    relayDrive(ViewPtzRelay::PanTiltUpLeftDrive, item);
}

void StackedWidgetView::panTiltUpRightStart(CameraItem *item)
{
    relayDrive(ViewPtzRelay::PanTiltUpRightDrive, item);
}

void StackedWidgetView::panTiltDownLeftStart(CameraItem *item)
{
    relayDrive(ViewPtzRelay::PanTiltDownLeftDrive, item);
}

void StackedWidgetView::panTiltDownRightStart(CameraItem *item)
{
    relayDrive(ViewPtzRelay::PanTiltDownRightDrive, item);
}

void StackedWidgetView::panTiltHomeStart(CameraItem *item)
{
    relayDrive(ViewPtzRelay::PanTiltHomeDrive, item);
}

void StackedWidgetView::zoomInStart(CameraItem *item)
{
    relayDrive(ViewPtzRelay::ZoomInDrive, item);
}

void StackedWidgetView::zoomOutStart(CameraItem *item)
{
    relayDrive(ViewPtzRelay::ZoomOutDrive, item);
}

void StackedWidgetView::focusAuto(CameraItem *item)
{
    relayDrive(ViewPtzRelay::FocusAutoDrive, item);
}

void StackedWidgetView::focusManual(CameraItem *item)
{
    relayDrive(ViewPtzRelay::FocusManualDrive, item);
}

void StackedWidgetView::focusFarStart(CameraItem *item)
{
    relayDrive(ViewPtzRelay::FocusFarDrive, item);
}

void StackedWidgetView::focusNearStart(CameraItem *item)
{
    relayDrive(ViewPtzRelay::FocusNearDrive, item);
}

void StackedWidgetView::focusOnePushAF(CameraItem *item)
{
    relayDrive(ViewPtzRelay::FocusOnePushDrive, item);
}

// Stopping has its own call on the relay and no Drive value, so its text is written out here
// instead of coming from driveName. zoomEnd and focusEnd do the same.
void StackedWidgetView::panTiltStop(CameraItem *item)
{
    emit operationCalled(QStringLiteral("panTiltStop(%1)").arg(didOf(item)));
    ptzRelay->panTiltStop(item);
}

void StackedWidgetView::zoomEnd(CameraItem *item)
{
    emit operationCalled(QStringLiteral("zoomEnd(%1)").arg(didOf(item)));
    ptzRelay->zoomEnd(item);
}

void StackedWidgetView::focusEnd(CameraItem *item)
{
    emit operationCalled(QStringLiteral("focusEnd(%1)").arg(didOf(item)));
    ptzRelay->focusEnd(item);
}

void StackedWidgetView::recallPresetValue(ushort preset, CameraItem *item)
{
    emit operationCalled(QStringLiteral("recallPresetValue(%1,%2)").arg(preset).arg(didOf(item)));
    ptzRelay->recallPreset(preset, item);
}

void StackedWidgetView::setPresetValue(ushort preset, CameraItem *item)
{
    emit operationCalled(QStringLiteral("setPresetValue(%1,%2)").arg(preset).arg(didOf(item)));
    ptzRelay->setPreset(preset, item);
}

void StackedWidgetView::setPanTiltSpeed(int speed, CameraItem *item)
{
    emit operationCalled(QStringLiteral("setPanTiltSpeed(%1,%2)").arg(speed).arg(didOf(item)));
    ptzRelay->setPanTiltSpeed(speed, item);
}

void StackedWidgetView::recallPresetValueByDid(ushort preset, int did)
{
    emit operationCalled(QStringLiteral("recallPresetValueByDid(%1,%2)").arg(preset).arg(did));
    ptzRelay->recallPresetByDid(preset, did);
}

// ---- CGI functions (ViewCgiFunctions) and click tracking (ViewClickTrack) ----

void StackedWidgetView::sendCgiCommandToSelectedCamera(int cmdIndex, const QString &label, int arg)
{
    cgiFunctions.send(cmdIndex, label, arg);
}

void StackedWidgetView::setTrack(bool on)
{
    // Flags are written as numbers, so switching on reads setTrack(1) and switching off
    // setTrack(0); the other on-off operations below use the same form.
    emit operationCalled(QStringLiteral("setTrack(%1)").arg(int(on)));
    cgiFunctions.setTrack(on);
}

void StackedWidgetView::setMode(int mode)
{
    emit operationCalled(QStringLiteral("setMode(%1)").arg(int(mode)));
    cgiFunctions.setMode(mode);
}

void StackedWidgetView::setClickTrack(bool on)
{
    emit operationCalled(QStringLiteral("setClickTrack(%1)").arg(int(on)));
    // The overlay on the tile and the detect updates of the CGI functions are switched by the same
    // flag, so neither stays on without the other after this call.
    clickTrack->showOverlay(on);
    cgiFunctions.setDetectUpdate(on);
}

void StackedWidgetView::setSmartShoot(bool on)
{
    emit operationCalled(QStringLiteral("setSmartShoot(%1)").arg(int(on)));
    cgiFunctions.setSmartShoot(on);
}

void StackedWidgetView::setAutoZoom(int value)
{
    emit operationCalled(QStringLiteral("setAutoZoom(%1)").arg(int(value)));
    cgiFunctions.setAutoZoom(value);
}

void StackedWidgetView::getTrack()
{
    emit operationCalled(QStringLiteral("getTrack()"));
    cgiFunctions.getTrack();
}

void StackedWidgetView::getMode()
{
    emit operationCalled(QStringLiteral("getMode()"));
    cgiFunctions.getMode();
}

void StackedWidgetView::getZoneNumber()
{
    emit operationCalled(QStringLiteral("getZoneNumber()"));
    cgiFunctions.getZoneNumber();
}

void StackedWidgetView::getSmartShoot()
{
    emit operationCalled(QStringLiteral("getSmartShoot()"));
    cgiFunctions.getSmartShoot();
}

void StackedWidgetView::getAutoZoom()
{
    emit operationCalled(QStringLiteral("getAutoZoom()"));
    cgiFunctions.getAutoZoom();
}

void StackedWidgetView::doSnapshot()
{
    emit operationCalled(QStringLiteral("doSnapshot()"));
    cgiFunctions.doSnapshot();
}

void StackedWidgetView::setKeepTriggerClickTrack(bool on)
{
    emit operationCalled(QStringLiteral("setKeepTriggerClickTrack(%1)").arg(int(on)));
    clickTrack->setKept(on);
}

void StackedWidgetView::keepTriggerClickTrack()
{
    clickTrack->keepTrigger();
}

void StackedWidgetView::handleGetZoneInfo(QList<ZoneInfo> zones)
{
    clickTrack->showZones(zones);
}

void StackedWidgetView::handleClickToCenter(int x, int y)
{
    // The signal carries only the position, so the tile is taken from sender(). That works while
    // this runs as a slot of a CameraLabel; a call from ordinary code has no tile to offer.
    clickTrack->clickToCentre(qobject_cast<CameraLabel *>(sender()), x, y);
}

bool StackedWidgetView::eventFilter(QObject *watched, QEvent *event)
{
    // The label is recognised by its object name, which has to stay the same as in the form. The
    // event type is tested first, and that makes the cast to QMouseEvent valid. The event is then
    // passed on, so the label still gets it.
    if (event->type() == QEvent::MouseButtonRelease &&
        watched->objectName() == QLatin1String("labelClickTrack"))
        clickTrack->overlayReleased(static_cast<QMouseEvent *>(event)->pos());
    return QStackedWidget::eventFilter(watched, event);
}

// ---- double clicks, full views and the selection the main page asks for ----

void StackedWidgetView::connectSelectionSignals()
{
    for (CameraLabel *tile : qAsConst(form.allCameraLabels)) {
        connect(tile, &CameraLabel::doubleClicked, this, &StackedWidgetView::handleDeviceDoubleClicked);
        connect(tile, &CameraLabel::emitMosuePTEvent, this, &StackedWidgetView::handleClickToCenter);
    }
}

// Steps through the views. In the one-camera layout each double click switches screen full on or
// off. On a grid the first opens the camera in the full tile, the second makes it screen full and
// the third returns to the grid with that camera selected. emitDoubleClicked follows each step,
// after screenFull has its new value.
void StackedWidgetView::handleDeviceDoubleClicked(CameraItem *item)
{
    if (!item)
        return;
    const PTZDevice &device = item->device;
    // A camera that cannot be viewed is ignored, so no empty full view opens; an NDI source is let
    // through without that test.
    if (!device.isNdiSource() && !ViewTileStatus::isViewable(device))
        return;
    const int did = device.did;
    if (currentLayout == OneLayout) {
        screenFull = !screenFull;
        recordFullScreenStayTime();
        emit emitDoubleClicked();
        return;
    }
    if (currentLayout != FourLayout && currentLayout != SixteenLayout)
        return;
    QStackedWidget *stack = form.innerStack(currentLayout);
    CameraLabel *full = form.fullTile(currentLayout);
    QLabel *fullName = form.fullNameLabel(currentLayout);

    if (stack->currentIndex() == 1 && screenFull) {
        // Screen full -> back to the grid with this camera selected.
        stack->setCurrentIndex(0);
        exitFullView(currentLayout);
        fullName->hide();
        showGridSelecting(did);
        screenFull = false;
    } else if (stack->currentIndex() == 1) {
        screenFull = true;
        recordFullScreenStayTime();
    } else {
        // The full tile takes the geometry of the one-camera page's tile before its own inner page
        // is switched in, so it has its large size from the start.
        full->setGeometry(form.labelSingleCamera->geometry());
        full->connectCameraItem(item);
        full->show();
        stack->setCurrentIndex(1);
        emit updateFullscreenStatus(true);
        fullName->show();
        updateCameraNameLabel(fullName, device);
        if (item->isRtspStream) {
            // The others only decode key frames while they are not seen.
            if (RtspClientSession *own = streamBook->focusFullView(did)) {
                if (!own->isClosing())
                    handleAudioDeviceConnection(did);
                else
                    appLog(4, QStringLiteral(
                                  "StackedWidgetView::handleAudioDeviceInit rtsp resource is not alive!"));
            }
            for (QLabel *name : form.gridNames(currentLayout))
                name->hide();
        } else if (ndiTiles->isAvailable()) {
            connectNDIAudio(did);
        }
        // Comes last, when the full tile is bound and its page is the current one, so the sessions
        // get the sizes of the new state.
        streamBook->updateOutputSizes();
    }
    // After a return to the grid this does nothing, because there is no large tile any more;
    // showGridSelecting has already selected the camera there.
    selectCurrentLabel(did);
    emit emitDoubleClicked();
}

// Does what a double click on the open full tile would do. isVisible also takes the pages above
// the tile into account, so the full tile of the grid that is not on screen is passed over; with
// no full view open nothing but the announcement happens.
void StackedWidgetView::doubleClickVisibleFullView()
{
    emit operationCalled(QStringLiteral("doubleClickVisibleFullView()"));
    if (form.labelFullInFour->isVisible())
        handleDeviceDoubleClicked(form.labelFullInFour->cameraItem());
    else if (form.labelFullInSixteen->isVisible())
        handleDeviceDoubleClicked(form.labelFullInSixteen->cameraItem());
}

// The full view is closed in any case, even without an item. Selecting needs a grid layout and an
// item, and exitFullView has made the tiles current by then.
void StackedWidgetView::selectCameraLabel(CameraItem *item)
{
    emit operationCalled(QStringLiteral("selectCameraLabel(%1)").arg(item ? item->device.did : 0));
    exitFullView(currentLayout);
    if ((currentLayout != FourLayout && currentLayout != SixteenLayout) || !item)
        return;
    form.fullNameLabel(currentLayout)->hide();
    showGridSelecting(item->device.did);
}

// The way back from a full view: the names that were hidden meanwhile return, the camera is
// selected, and the sessions get their grid decode modes again, which focusFullView had changed
// for the cameras out of sight.
void StackedWidgetView::showGridSelecting(int did)
{
    const QList<CameraLabel *> tiles = form.gridTiles(currentLayout);
    const QList<QLabel *> names = form.gridNames(currentLayout);
    for (int k = 0; k < tiles.size(); ++k) {
        CameraItem *shown = tiles[k]->cameraItem();
        if (!shown) {
            names[k]->hide();
            continue;
        }
        names[k]->show();
        if (shown->device.did == did) {
            tiles[k]->setSelectedStyle(true);
            handleDeviceClicked(did, true, shown);
        }
    }
    // Anything but the four-camera layout is taken for the sixteen-camera one, so call this in a
    // grid layout only, as both callers do.
    const int gridMode = currentLayout == FourLayout ? 1 : 2;
    streamBook->setGridDecodeModes(gridMode, did);
}

// ---- device changes that the main page forwards: cameras added to or
// removed from the shown group, and modified cameras by the bits of their
// change mask (ViewDeviceChange). Every tile whose camera changed is rebuilt
// through updateCameraViewById, which lets go of the stream that no longer
// fits. ----

void StackedWidgetView::handleDeviceListChange(int type, PTZDevice device)
{
    appLog(7, QStringLiteral("StackedWidgetView::handleDeviceListChange(%1,%2)").arg(type).arg(device.did));
    // No frame is painted while the camera items change. The lock counts its
    // depth on this thread: what runs below may paint or select, and a second
    // lock of the mutex here would freeze the window.
    ReentrantImageLock::Holder lock(imageLock);
    // Type 0 adds a camera, 1 modifies one and 2 removes one; another type is logged and changes
    // nothing. Adding a camera that is there, or removing one that is not, ends early as well.
    switch (type) {
    case 0: {
        if (cameras.indexOf(device.did) >= 0) {
            appLog(3, QStringLiteral("%1 ; did = %2 already shown ; not added again")
                          .arg(QStringLiteral("StackedWidgetView::handleDeviceListChange"))
                          .arg(device.did));
            return;
        }
        // The item is added first, because updateCameraViewById finds cameras through the list. It
        // draws the new one only if its place falls on the page now shown, and the next button is
        // then set anew, since the camera may have opened a further page.
        addCameraItem(device);
        updateCameraViewById(device.did);
        emit disableNextCameraBtn(isLastCameraPage());
        break;
    }
    case 1:
        // uint(-1) has every bit set, so each field counts as changed and the mask leaves nothing
        // out.
        handleDeviceChangeByMask(device, uint(-1));
        break;
    case 2: {
        CameraItem *item = cameras.byId(device.did);
        if (!item) {
            appLog(3, QStringLiteral("%1 ; did = %2 not shown ; nothing removed")
                          .arg(QStringLiteral("StackedWidgetView::handleDeviceListChange"))
                          .arg(device.did));
            return;
        }
        // The order is needed: the grid tiles let go of the item and its stream is stopped while
        // item is still valid, and only then is it removed from the list. item must not be used
        // after that.
        removeDeviceFromLabels(device.did);
        releaseStreamOf(item);
        cameras.remove(device.did);
        if (chosenCameraId == device.did)
            chosenCameraId = -1;
        // A wait for the stream type must not outlive the camera, or one added later under the
        // same number would start out waiting.
        tileStatus.setStreamModeAwaited(device.did, false);
        int keep = -1;
        if (currentLayout == FourLayout || currentLayout == SixteenLayout) {
            // On a grid the removed camera has already left its tile, so this gives the camera
            // that is still selected, or -1 if the removed one was the selection.
            keep = selectedCameraId();
        } else if (CameraItem *shown = form.labelSingleCamera->cameraItem()) {
            keep = shown->device.did;
        }
        arrangeCameraView(keep);
        break;
    }
    default:
        appLog(3, QStringLiteral("%1 ; unknown type = %2 ; ignored")
                      .arg(QStringLiteral("StackedWidgetView::handleDeviceListChange"))
                      .arg(type));
        break;
    }
    // Adding the first camera and removing the last one both change whether the group is empty, so
    // the notice is checked once after all the types.
    updateEmptyGroupNotice();
}

// Turns a notice that carries only numbers into a device record and passes it to
// handleDeviceListChange. A removal is not looked up, because the data model may no longer have
// the camera and its number is enough. Notices for other groups are dropped.
void StackedWidgetView::handleDeviceMessage(int type, int gid, int did)
{
    appLog(7, QStringLiteral("StackedWidgetView::handleDeviceMessage(%1,%2,%3)").arg(type).arg(gid).arg(did));
    if (gid != shownGroupId)
        return;
    PTZDevice device;
    device.did = did;
    if (type != 2 && !(dataHandler && dataHandler->getPTZDeviceData(did, device))) {
        appLog(3, QStringLiteral("%1 ; did = %2 not in the data model ; ignored")
                      .arg(QStringLiteral("StackedWidgetView::handleDeviceMessage"))
                      .arg(did));
        return;
    }
    handleDeviceListChange(type, device);
}

// Only unbinds the grid tile and closes a full view of the camera; the stream goes on. Both
// callers therefore let releaseStreamOf follow, while the item still exists.
void StackedWidgetView::removeDeviceFromLabels(int did)
{
    if (currentLayout != FourLayout && currentLayout != SixteenLayout)
        return;
    for (CameraLabel *tile : form.gridTiles(currentLayout)) {
        CameraItem *item = tile->cameraItem();
        if (item && item->device.did == did)
            tile->connectCameraItem(nullptr);
    }
    CameraLabel *full = form.fullTile(currentLayout);
    if (full->cameraItem() && full->cameraItem()->device.did == did)
        exitFullView(currentLayout);
}

// Takes the changed fields over and then acts on what the change means: first the session of an
// old address goes, then authorisation, stream type and name are brought up to date. The rebuild
// comes last, so that it plans the tile from an item with all its new values.
void StackedWidgetView::handleDeviceChangeByMask(PTZDevice device, uint mask)
{
    const int did = device.did;
    appLog(7, QStringLiteral("StackedWidgetView::handleDeviceChangeByMask(%1,%2)").arg(did).arg(int(mask)));
    CameraItem *item = nullptr;
    for (CameraItem *candidate : cameras.items()) {
        if (candidate->device.did == did)
            item = candidate;
    }
    if (!item)
        return;
    const ViewDeviceChange::Outcome outcome = ViewDeviceChange::takeFields(item, device, mask);
    if (outcome.streamModeWaitEnds)
        tileStatus.setStreamModeAwaited(did, false);
    // Sessions are looked up by camera number. One opened for the old address would be found and
    // used again by createRtspStreamByCameraLabel, so it has to go before the tile is drawn.
    if (outcome.addressChanged)
        releaseRtspSession(did);
    if (outcome.authorizationToSync)
        syncDeviceAuthorizationStatus(device);
    if (mask & ViewDeviceChange::StreamTypeBit)
        updateDeviceStreamMode(device);
    // The name is compared directly, whatever the mask says, so a new name is taken over even when
    // its change was not announced.
    if (item->device.cameraName != device.cameraName) {
        appLog(7, QStringLiteral("%1 %2").arg(QStringLiteral("StackedWidgetView::handleDeviceChangeByMask"),
                                              QStringLiteral("CameraName_Change")));
        item->device.cameraName = device.cameraName;
        updateNameLabels();
    }
    // All three steps are needed: the tile is unbound, the old stream stopped, and
    // updateCameraViewById binds the tile again and opens the stream that fits now.
    if (outcome.rebuild) {
        removeDeviceFromLabels(did);
        releaseStreamOf(item);
        updateCameraViewById(did);
    }
}

// Replaces the whole device record and not just the authorisation, so updateModelFlags has to run
// after the copy to work from the new record. Nothing is drawn when the two records agree on the
// authorisation.
void StackedWidgetView::syncDeviceAuthorizationStatus(PTZDevice device)
{
    for (CameraItem *item : cameras.items()) {
        if (item->device.did != device.did || !ViewTileStatus::authorizationDiffers(item->device, device))
            continue;
        appLog(7, QStringLiteral("%1 did = %2 auth %3 -> %4")
                      .arg(QStringLiteral("StackedWidgetView::syncDeviceAuthorizationStatus"))
                      .arg(device.did)
                      .arg(item->device.getAuthStatus())
                      .arg(device.getAuthStatus()));
        item->device = device;
        item->updateModelFlags();
        updateCameraViewById(device.did);
        return;
    }
}

// Stores the new stream type and draws the camera again if that matters. A change between offering
// a stream and not offering one redraws any camera; another change of type redraws only cameras
// that are no NDI source. An unchanged type draws nothing.
void StackedWidgetView::updateDeviceStreamMode(PTZDevice device)
{
    CameraItem *item = cameras.byId(device.did);
    if (!item)
        return;
    const int did = device.did;
    const int oldType = item->device.streamStatus;
    const int newType = device.streamStatus;
    // Stored before any redraw, because updateCameraViewById plans the tile from the item and not
    // from the device passed in.
    item->device.streamStatus = newType;
    if (ViewDeviceChange::offersStream(oldType) != ViewDeviceChange::offersStream(newType)) {
        appLog(7, QStringLiteral("%1 did = %2 stream type %3 -> %4")
                      .arg(QStringLiteral("StackedWidgetView::updateDeviceStreamMode"))
                      .arg(did)
                      .arg(oldType)
                      .arg(newType));
        // An enabled recording gets its session here as soon as the camera offers a stream. That
        // also covers a camera on another page, for which updateCameraViewById opens nothing.
        if (newType == DEVICE_STREAM_ONLY || newType == DEVICE_STREAM_USB) {
            RecordingFileInfo info;
            // Recording needs the camera's frame rate to write its file.
            if (recordingFileHandler->getRecordingInfo(did, info) && info.enable && info.frameRate > 0 &&
                !hasRecordingSession(did))
                initRtspSession(did, rtspUrl(item), 5);
        }
        updateCameraViewById(did);
    } else if (!item->device.isNdiSource() && newType != oldType) {
        updateCameraViewById(did);
    }
}

// ---- sizes and fonts ----

void StackedWidgetView::resizeEvent(QResizeEvent *event)
{
    // The event is not read, which is what lets setViewPage call this with a null pointer to lay
    // the names out again without a real change of size.
    Q_UNUSED(event)
    const int fourNameWidth = nameLook.gridNameWidth(FourLayout);
    const int sixteenNameWidth = nameLook.gridNameWidth(SixteenLayout);
    for (int k = 0; k < form.fourNameLabels.size(); ++k) {
        form.fourNameLabels[k]->setMaximumWidth(fourNameWidth);
        // The minimum follows the tile when that is wider: a name width of 300 over a tile of 480
        // gives a minimum of 480. The two lists are parallel, so k is the same slot in both.
        form.fourNameLabels[k]->setMinimumWidth(qMax(fourNameWidth, form.fourCameraLabels[k]->width()));
    }
    for (int k = 0; k < form.sixteenNameLabels.size(); ++k) {
        form.sixteenNameLabels[k]->setMaximumWidth(sixteenNameWidth);
        form.sixteenNameLabels[k]->setMinimumWidth(
            qMax(sixteenNameWidth, form.sixteenCameraLabels[k]->width()));
    }
    // The decode threads scale to the tiles' new sizes.
    streamBook->updateOutputSizes();
    if (emptyGroupNotice)
        placeEmptyGroupNotice();
}

// Gives all labels of the view a common font and then sets the larger fonts of the state texts
// over it. The order matters: the state labels are found by the first loop as well and would end
// with the small font if it ran last.
void StackedWidgetView::updateLabelFonts()
{
    const double s = Util::getAppScale();
    const double f = viewUtil.fontScale;
    for (QLabel *label : findChildren<QLabel *>()) {
        // The snapshot dialog keeps the fonts it set for itself.
        if (form.snapshotDlg && form.snapshotDlg->isAncestorOf(label))
            continue;
        viewUtil.setLanguageFont(label, 12 * s);
    }
    // A tile that shows "no stream" keeps its narrower margin (35 and 25 where
    // the others have 40 and 30), also when the fonts are set after the page
    // was drawn, as at every layout change.
    const auto margin = [f, s](const CameraLabel *tile, int base, int noStream) {
        // Scaled and cut to whole pixels: with f = 1 and s = 1.5 the base 40 gives 60, and the 35
        // of a tile without a stream gives 52.
        return int((tile->status() == StatusNoStream ? noStream : base) * f * s);
    };
    const QList<QPair<QLabel *, CameraLabel *>> singles{
        {form.labelSingleCameraState, form.labelSingleCamera},
        {form.labelSingleCameraStateNDI, form.labelSingleCameraNDI}};
    for (const auto &single : singles) {
        viewUtil.setLanguageFont(single.first, 59 * s);
        single.first->setMargin(margin(single.second, 40, 35));
    }
    for (int k = 0; k < form.fourStateLabels.size(); ++k) {
        viewUtil.setLanguageFont(form.fourStateLabels[k], 29 * s);
        form.fourStateLabels[k]->setMargin(margin(form.fourCameraLabels[k], 30, 25));
    }
    // These get their font only; their margin is set with each state by setCameraLabelStatusPic.
    for (QLabel *state : qAsConst(form.sixteenStateLabels))
        viewUtil.setLanguageFont(state, 14 * s);
    // The notice is a label of the view too and got the common font above. Its own size is set
    // after that, and the box is placed again because its text now takes another width.
    if (emptyGroupNotice) {
        viewUtil.setLanguageFont(emptyGroupNotice, 20 * s);
        placeEmptyGroupNotice();
    }
}

void StackedWidgetView::systemResolutionChange(QRect rect)
{
    Q_UNUSED(rect)
    appLog(7, QStringLiteral("%1").arg(QStringLiteral("StackedWidgetView::systemResolutionChange")));
    // The scale is reset first, since updateLabelFonts reads it once at its start and uses that
    // value for all labels.
    viewUtil.resetScale();
    updateLabelFonts();
}

// ---- usage statistics: which stacks report page changes, when the stay
// time goes out, and the PTZ actions of the relay (names and events are
// ViewUsageStats') ----

void StackedWidgetView::initStayTimeStat()
{
    emit operationCalled(QStringLiteral("initStayTimeStat()"));
    // The next layout loads the group's cameras afresh.
    cameras.clearDevices();
    usageStats.start();
    // UniqueConnection lets this method run more than once without counting a page change twice.
    // Qt can recognise a repeated connection only for member functions, so these slots must not be
    // turned into lambdas.
    connect(this, &QStackedWidget::currentChanged, this, &StackedWidgetView::handlePageChangedStat,
            Qt::UniqueConnection);
    connect(form.stackedWidget_4_channel, &QStackedWidget::currentChanged, this,
            &StackedWidgetView::handlePageChangedStat, Qt::UniqueConnection);
    connect(form.stackedWidget_16_channel, &QStackedWidget::currentChanged, this,
            &StackedWidgetView::handlePageChangedStat, Qt::UniqueConnection);
}

void StackedWidgetView::handlePageChangedStat(int index)
{
    // Three stacks share this slot, the view itself and the two inner ones; sender() tells them
    // apart and the object name stands for the stack in the statistics. A call that does not come
    // from a stack is ignored.
    auto *stack = qobject_cast<QStackedWidget *>(sender());
    if (!stack)
        return;
    usageStats.pageChanged(stack->objectName(), index, screenFull);
}

void StackedWidgetView::recordFullScreenStayTime()
{
    usageStats.fullScreenChanged(currentLayout, screenFull);
}

// loadFlag also serves as the guard against sending twice: it goes up here and comes down in
// initLayout, so further calls send nothing until a layout has been set up again.
void StackedWidgetView::sendStayTimeStat()
{
    emit operationCalled(QStringLiteral("sendStayTimeStat()"));
    if (loadFlag)
        return;
    usageStats.sendStayTime();
    loadFlag = true;
}

void StackedWidgetView::sendPtzUsageEvent(int type, int kind, CameraItem *item, ushort preset)
{
    usageStats.sendPtzUsage(type, kind, item, preset);
}

// ---- the current camera's audio (ViewAudioRoute) ----

void StackedWidgetView::handleAudioDeviceConnection(int deviceIdx) { audioRoute->connectSession(deviceIdx); }

void StackedWidgetView::handleAudioDeviceInit(int did, int objId) { audioRoute->sessionAudioReady(did, objId); }

void StackedWidgetView::setMuteEnable(bool mute) { audioRoute->setMute(mute); }

// The audio output lives longer than the route at both ends: its signal is connected before the
// route is made, and the destructor drops the route first. A state change in between is ignored.
void StackedWidgetView::handleAudioStateChanged(int state) { if (audioRoute) audioRoute->outputStateChanged(state); }

void StackedWidgetView::handleWMDeviceChange(qulonglong, qlonglong) { audioRoute->devicesChanged(); }

void StackedWidgetView::connectNDIAudio(int did) { audioRoute->connectNdi(did); }

// Only the camera number counts; the second argument is left unused. An NDI camera whose audio
// becomes ready takes the same way as one that is selected.
void StackedWidgetView::handleNDIAudioInit(int did, int) { audioRoute->connectNdi(did); }

// ---- session keeping (ViewSessionKeeper) ----

RtspClientSession *StackedWidgetView::initRtspSession(int did, const QString &url, int streamMode)
{
    return sessionKeeper->open(did, url, streamMode);
}

void StackedWidgetView::releaseRtspSession(int did) { sessionKeeper->release(did); }

void StackedWidgetView::releaseRtspStream() { sessionKeeper->releaseAll(); }

// Reports a failure by camera number alone, with no session to go with it. Failures noticed by the
// stream book do not pass here; they are connected straight to the keeper.
void StackedWidgetView::handleRtspFailed(int did, RtspClientSession::RtspErrorCode errorCode)
{
    sessionKeeper->handleFailure(nullptr, did, errorCode);
}

void StackedWidgetView::retryRtspSession(int did) { sessionKeeper->retry(did); }

void StackedWidgetView::handleRecordingAction(int did, int action)
{
    // The recording signal is connected before the keeper is made, and it is disconnected only
    // after the destructor has dropped the keeper, so an action may arrive without one.
    if (sessionKeeper)
        sessionKeeper->handleRecordingAction(did, action);
}

// ---- stream-information texts (ViewStreamInfo) ----

QString StackedWidgetView::buildRtspInfoText(const QString &name, RtspClientSession *session)
{
    return ViewStreamInfo::rtspText(name, session);
}

QString StackedWidgetView::buildStreamInfoText(CameraItem *item, RtspClientSession *session)
{
    return ViewStreamInfo::cameraText(item, session, ndiTiles.data());
}

// ======== Stream sessions ========
// The view's stream sessions: one RtspClientSession per shown or recorded
// camera, created or reused in the layout's stream mode, frames painted on the
// camera's tiles, and the stream-information texts.

// ---- addresses and look-ups ----

QString StackedWidgetView::rtspUrl(CameraItem *item)
{
    return item ? rtspUrl(item->device) : QString();
}

QString StackedWidgetView::rtspUrl(const PTZDevice &device)
{
    return ViewStreamBook::rtspUrl(device);
}

// ---- creating and reusing sessions ----

void StackedWidgetView::createRtspStreamByCameraLabel(CameraLabel *tile)
{
    appLog(7, QStringLiteral("%1 ; currentCameraPage =  %2")
                  .arg(QStringLiteral("StackedWidgetView::createRtspStreamByCameraLabel"))
                  .arg(pager.page()));
    CameraItem *item = tile ? tile->cameraItem() : nullptr;
    if (!item)
        return;
    // Set before any of the returns below, so the flag tells which kind of stream the tile is
    // meant to have even when no session is opened.
    item->isRtspStream = true;
    const int did = item->device.did;
    if (currentLayout == OneLayout) {
        if (!ViewTileStatus::isViewable(item->device)) {
            releaseRtspSession(did);
            QTimer::singleShot(100, this, &StackedWidgetView::clearCameraLabel);
            return;
        }
        // A session that is still there, such as one kept for a recording, is used again: it only
        // gets the mode and size of this layout, and no second connection to the camera is made.
        if (RtspClientSession *session = sessionByDeviceId(did)) {
            session->setStreamMode(OneLayout);
            streamBook->updateOutputSize(session);
        } else {
            // Shown before the session is opened, so that a failure during the opening is not
            // painted over by the connecting state afterwards.
            setCameraLabelStatusPic(tile, form.labelSingleCameraState, StatusConnecting);
            initRtspSession(did, rtspUrl(item), OneLayout);
        }
    } else if (currentLayout == FourLayout || currentLayout == SixteenLayout) {
        // On the grids a camera that cannot be viewed, or is not to be shown there, simply gets no
        // session; its tile already carries the matching state.
        if (!ViewTileStatus::isViewable(item->device) || !item->isShownInSplitView)
            return;
        if (RtspClientSession *session = sessionByDeviceId(did)) {
            session->setStreamMode(currentLayout);
            streamBook->updateOutputSize(session);
            return;
        }
        setCameraLabelStatusPicById(did, StatusConnecting);
        RtspClientSession *session = initRtspSession(did, rtspUrl(item), currentLayout);
        // The camera's full view is already open, as after a retry. The new session then gets the
        // decode mode for it at once, and its sound is connected if it is ready; if not, the
        // book's audioReady does that later.
        if (form.fullTileShown(currentLayout) && form.fullTile(currentLayout)->cameraItem()->device.did == did) {
            session->setDecodeMode(1, true);
            if (session->isAudioReady())
                handleAudioDeviceInit(did, session->objId());
        }
    } else {
        appLog(2, QStringLiteral("Error when createRtspStream"));
    }
}

// ---- letting sessions go ----

void StackedWidgetView::releaseNDIStream()
{
    if (!ndiTiles->isAvailable())
        return;
    appLog(7, QStringLiteral("%1 all").arg(QStringLiteral("StackedWidgetView::releaseNDIStream")));
    ndiTiles->stopAll();
}

// The closing mark comes first. The frame slots, startNDI and the NDI retry test it, so a notice
// that arrives while the streams are going neither paints a frame nor starts a receiver again.
void StackedWidgetView::releaseAllForLogout()
{
    appLog(4, QStringLiteral("StackedWidgetView::releaseAllForLogout"));
    sessionKeeper->setClosing(true);
    releaseNDIStream();
    releaseRtspStream();
    leaveFullViews();
}

// ---- frames ----

void StackedWidgetView::setImageNotify(int did, int objId)
{
    if (sessionKeeper->isClosing())
        return;
    QImage image;
    // The picture comes back through image. A null session means that this notice has no frame to
    // paint, so nothing is drawn and no size is set.
    RtspClientSession *session = streamBook->takeFrame(did, objId, image);
    if (!session)
        return;
    // The tiles may have changed size since the last frame.
    streamBook->updateOutputSize(session);
    setRtspImage(did, image);
}

// Returns the height at which the picture is shown; setRtspImage keeps it for the large tiles as
// shownVideoHeight. A frame whose size differs from that of the shown area had to be fitted on the
// GUI thread and is counted.
int StackedWidgetView::paintOnTile(CameraLabel *tile, const QImage &image)
{
    // The session scales to the tile on its own thread (to an even size); the
    // tile paints the picture as it is, and fits only a frame of another size.
    tile->showFrame(image);
    const QRect shown = tile->frameRect();
    if (shown.size() != image.size())
        streamBook->countGuiScaled();
    return shown.height();
}

// Paints frames of both kinds, since handleNDIImageNotify ends here too. It takes the same lock as
// handleDeviceListChange. The first frame after another state also hides the state text and sets
// StatusVideo; later frames find that status and go straight to painting.
void StackedWidgetView::setRtspImage(int did, QImage image)
{
    ReentrantImageLock::Holder lock(imageLock);
    if (image.isNull())
        return;
    if (currentLayout == OneLayout) {
        CameraItem *item = form.labelSingleCamera->cameraItem();
        // Only the shown camera's frames: a late frame of the camera shown
        // before must not cover this one.
        if (!item || item->device.did != did)
            return;
        if (form.labelSingleCamera->status() != StatusVideo) {
            form.labelSingleCameraState->hide();
            form.labelSingleCamera->setStatus(StatusVideo);
            selectCurrentLabel(did);
        }
        shownVideoHeight = paintOnTile(form.labelSingleCamera, image);
        streamBook->countPainted();
    } else if (currentLayout == FourLayout || currentLayout == SixteenLayout) {
        const QList<CameraLabel *> tiles = form.gridTiles(currentLayout);
        const QList<QLabel *> states = form.gridStates(currentLayout);
        // The inner stack shows either the tiles or the full page. The state of the grid tile is
        // kept up to date in both cases, and only its painting depends on this.
        const bool gridShown = form.innerStack(currentLayout)->currentIndex() == 0;
        bool painted = false;
        for (int k = 0; k < tiles.size(); ++k) {
            CameraItem *item = tiles[k]->cameraItem();
            if (!item || item->device.did != did)
                continue;
            if (tiles[k]->status() != StatusVideo) {
                tiles[k]->setStatus(StatusVideo);
                states[k]->hide();
            }
            // Under the full page the grid is not seen; its tile is painted
            // again by the next frame once the grid is back.
            if (gridShown) {
                paintOnTile(tiles[k], image);
                painted = true;
            }
            // A camera is bound to one slot of the page, so the search ends at the first match.
            break;
        }
        CameraLabel *full = form.fullTile(currentLayout);
        if (form.fullTileShown(currentLayout) && full->cameraItem()->device.did == did) {
            if (full->status() != StatusVideo) {
                full->setStatus(StatusVideo);
                selectCurrentLabel(did);
            }
            // Only a large tile sets the height. Painting a grid tile leaves it alone, because the
            // click tracking it is meant for works on the single tile.
            shownVideoHeight = paintOnTile(full, image);
            painted = true;
        }
        // Counted once for the frame, and not at all when no tile took it, for example when its
        // camera is on another page.
        if (painted)
            streamBook->countPainted();
    } else {
        appLog(4, QStringLiteral("Error when setImage"));
    }
}

// ---- stream information in the names ----

void StackedWidgetView::updateStreamInfoLabels()
{
    ReentrantImageLock::Holder lock(imageLock);
    if (pager.page() < 0)
        return;
    if (currentLayout == FourLayout || currentLayout == SixteenLayout) {
        const int n = ViewPager::pageSize(currentLayout);
        const QList<CameraLabel *> tiles = form.gridTiles(currentLayout);
        const QList<QLabel *> names = form.gridNames(currentLayout);
        CameraLabel *full = form.fullTile(currentLayout);
        for (int i = pager.page() * n; i < pager.page() * n + n && i < cameras.size(); ++i) {
            const int k = i % n;
            CameraItem *item = tiles[k]->cameraItem();
            if (!item)
                continue;
            // An NDI camera has no session, and an RTSP camera may have none yet; the null pointer
            // is passed on to the text builder in both cases.
            RtspClientSession *session = item->isRtspStream ? sessionByDeviceId(item->device.did) : nullptr;
            // Red marks a recording and white anything else, a missing session included. Only the
            // four-camera page sets the colour here, and only for RTSP cameras.
            if (currentLayout == FourLayout && item->isRtspStream)
                names[k]->setStyleSheet(session && session->isRecording() ? QStringLiteral("color:#FF0000")
                                                                          : QStringLiteral("color:#FFFFFF"));
            const QString text = buildStreamInfoText(item, session);
            names[k]->setText(text);
            // The open full view repeats the text of its camera, so both names change at the same
            // tick.
            if (!full->isHidden() && full->cameraItem() && full->cameraItem()->device.did == item->device.did)
                form.fullNameLabel(currentLayout)->setText(text);
        }
    } else if (currentLayout == OneLayout && pager.page() < cameras.size()) {
        CameraItem *item = form.labelSingleCamera->cameraItem();
        if (!item)
            return;
        RtspClientSession *session = item->isRtspStream ? sessionByDeviceId(item->device.did) : nullptr;
        form.labelSingleCameraName->setText(buildStreamInfoText(item, session));
    }
}

// ======== NDI sources ========
// The view's side of NDI sources and of cameras that stream over NDI: a
// receiver started once per source through the NDI handler, its frames painted
// on the camera's tiles, its failures shown and retried, and the tiles rebuilt when the NDI link or its
// source list changes.

// ---- the NDI handler's notices ----

void StackedWidgetView::handleUpdateNDIList()
{
    if (!ndiTiles->isAvailable())
        return;
    appLog(4, QStringLiteral("%1").arg(QStringLiteral("StackedWidgetView::handleUpdateNDIList")));
    // A changed source list is treated like a restored link: every camera that is not on RTSP is
    // drawn again, and startNDI leaves alone the receivers that already have video.
    handleNDIReconnect();
}

void StackedWidgetView::handleNDIReconnect()
{
    // A copy: rebuilding a tile never changes the item list, but stays safe if it did.
    QList<int> dids;
    for (CameraItem *item : cameras.items()) {
        if (!item->isRtspStream)
            dids << item->device.did;
    }
    for (int did : qAsConst(dids))
        updateCameraViewById(did);
}

void StackedWidgetView::handleUpdateOneDevice(int did, int inOnlineStatus)
{
    Q_UNUSED(inOnlineStatus)
    if (!ndiTiles->isAvailable())
        return;
    appLog(4, QStringLiteral("%1").arg(QStringLiteral("StackedWidgetView::handleUpdateOneDevice")));
    for (CameraItem *item : cameras.items()) {
        if (item->device.did != did || item->isRtspStream)
            continue;
        // A camera with a receiver keeps it undisturbed. Without one, the redraw plans the tile
        // afresh and may start a receiver.
        if (!ndiTiles->hasReceiver(did))
            updateCameraViewById(did);
        return;
    }
}

// ---- starting and stopping receivers ----

void StackedWidgetView::createNDIStreamByCameraLabel(CameraLabel *tile, QLabel *stateLabel, int bandwidth)
{
    appLog(7, QStringLiteral("%1").arg(QStringLiteral("StackedWidgetView::createNDIStreamByCameraLabel")));
    CameraItem *item = tile ? tile->cameraItem() : nullptr;
    if (item) {
        // The address is registered and the flag cleared before the receiver is started. A missing
        // tile or item is not caught here but in startNDI, which logs it and stops.
        ndiTiles->registerDeviceIP(item->device.cameraIP);
        item->isRtspStream = false;
    }
    // The frames are painted into the tile like RTSP frames: the tile stays
    // an ordinary child widget (a native child window under a painted label
    // breaks stacking and repaint under X11).
    startNDI(tile, stateLabel, bandwidth);
}

// Starts a receiver for the tile's camera or leaves a running one as it is. A tile without a
// camera of this view, a missing handler and a log-out in progress are logged and end the call. A
// running receiver without video shows the connecting state, one with video is not touched, and
// only a new start also sets the information timer going.
void StackedWidgetView::startNDI(CameraLabel *tile, QLabel *stateLabel, int bandwidth)
{
    const QString who = QStringLiteral("StackedWidgetView::startNDI");
    if (!tile) {
        appLog(2, QStringLiteral("%1 ; cameraLabel == nullptr").arg(who));
        return;
    }
    CameraItem *item = tile->cameraItem();
    if (!item || cameras.indexOf(item->device.did) < 0) {
        appLog(2, QStringLiteral("%1 ; cameraLabel shows no camera of the view").arg(who));
        return;
    }
    if (!ndiTiles->isAvailable() || sessionKeeper->isClosing()) {
        appLog(2, QStringLiteral("%1 ; no NDI handler or closing").arg(who));
        return;
    }
    const int did = item->device.did;
    // Sound is asked for only when this is the current camera and the audio output is enabled; a
    // receiver for any other tile starts without it.
    const bool audioPlay = did == currentCameraId() && audioOutput->manager()->isAudioOutputEnable();
    const NdiTileSource::StartResult started = ndiTiles->start(item->device, bandwidth, audioPlay);
    if (started == NdiTileSource::RunningWithoutVideo)
        setCameraLabelStatusPic(tile, stateLabel, StatusConnecting);
    if (started == NdiTileSource::RunningWithoutVideo || started == NdiTileSource::RunningWithVideo)
        return;
    // Asked for: an NDI stream even when no receiver came of it.
    item->isRtspStream = false;
    if (started != NdiTileSource::Started)
        return;
    setCameraLabelStatusPic(tile, stateLabel, StatusConnecting);
    streamInfoTimer.startIfSettingOn();
}

void StackedWidgetView::stopNDIReceive(PTZDevice device)
{
    ndiTiles->stop(device.did);
}

// ---- frames and failures ----

void StackedWidgetView::handleNDIImageNotify(int did)
{
    if (sessionKeeper->isClosing())
        return;
    QImage image;
    if (ndiTiles->takeFrame(did, image))
        setRtspImage(did, image);
}

// Shows the failure on the camera's tile and draws the camera again after the session keeper's
// retry delay, which starts the receiver anew. A camera that is no longer in the view gets neither
// a mark nor a retry.
void StackedWidgetView::handleNDIFailed(int did, int code)
{
    const QString who = QStringLiteral("StackedWidgetView::handleNDIFailed");
    appLog(2, QStringLiteral("%1 did = %2 ; code %3").arg(who).arg(did).arg(code));
    if (sessionKeeper->isClosing())
        return;
    CameraItem *shown = cameras.byId(did);
    if (!shown) {
        appLog(3, QStringLiteral("%1 did = %2 is not shown ; ignored").arg(who).arg(did));
        return;
    }
    const int status = ViewTileStatus::ofNdiFailure(code);
    const auto fail = [this, status](CameraLabel *tile, QLabel *state) {
        // A repeated notice of the same failure leaves the tile as it is, so the picture and text
        // are not set again.
        if (tile->status() == status)
            return;
        // Both callers have checked that the tile shows the camera, so the item is not null here;
        // a new caller has to do the same.
        tile->cameraItem()->isRtspStream = false;
        tile->clear();
        state->show();
        setCameraLabelStatusPic(tile, state, status);
    };
    if (currentLayout == FourLayout || currentLayout == SixteenLayout) {
        const QList<CameraLabel *> tiles = form.gridTiles(currentLayout);
        const QList<QLabel *> states = form.gridStates(currentLayout);
        for (int k = 0; k < tiles.size(); ++k) {
            CameraItem *item = tiles[k]->cameraItem();
            if (!item || item->device.did != did)
                continue;
            fail(tiles[k], states[k]);
            break;
        }
        // The full tile gets only the status. That is enough to make setRtspImage treat the next
        // frame as a first one and select the camera again.
        if (form.fullTileShown(currentLayout) && form.fullTile(currentLayout)->cameraItem()->device.did == did)
            form.fullTile(currentLayout)->setStatus(status);
    } else if (currentLayout == OneLayout) {
        CameraItem *item = form.labelSingleCamera->cameraItem();
        if (item && item->device.did == did)
            fail(form.labelSingleCamera, form.labelSingleCameraState);
    } else {
        appLog(4, QStringLiteral("Error when setImage"));
    }
    // The camera is remembered by number and looked up when the time comes, so one removed or
    // paged away in the meantime is passed over. The view is the timer's receiver, and if it is
    // deleted first the function never runs.
    QTimer::singleShot(sessionKeeper->retryDelay(), this, [this, did] {
        // A retry that comes due after log-out began starts nothing.
        if (!sessionKeeper->isClosing())
            updateCameraViewById(did);
    });
}
