// The view's tiles and labels: status pictures and texts, name labels, the
// selection, the full views, and the relays of the tiles' answers.
#include "StackedWidgetView.h"

#include "AppGlobals.h"
#include "AppLog.h"
#include "AudioDeviceManager.h"
#include "CameraItem.h"
#include "CameraLabel.h"
#include "SnapshotDialog.h"

#include <QEvent>
#include <QLabel>
#include <QPixmap>

namespace {
// A camera whose tile can be selected: on, authorised (or already streaming)
// and offering a stream.
bool isSelectable(const CameraItem *item)
{
    // The account check passes for a camera whose login state is not a success as long as its item
    // already streams over RTSP. Power and a viewable stream type are required in either case, so
    // a USB-only camera cannot be selected even when it is on and authorised.
    const PTZDevice &device = item->device;
    return device.getPowerStatus() == 1 && (device.isAuthSuccess() || item->isRtspStream) &&
           device.streamStatus != DEVICE_STREAM_UNKNOW && device.streamStatus != DEVICE_USB_ONLY;
}
} // namespace

// ---- status pictures ----

int StackedWidgetView::defaultStatusOf(const PTZDevice &device)
{
    // The tests run from the widest cause to the narrowest and the first that applies decides. An
    // NDI source is answered before its power, authorization and stream type are looked at, so
    // those fields do not affect its picture.
    if (device.isNdiSource())
        return StatusUnavailable;
    if (device.getPowerStatus() != 1)
        return StatusOff;
    // A camera that is on, authorised and offers a stream still gets StatusUnavailable: this is
    // the picture for a tile without video, not a verdict on the camera. An unknown or USB-only
    // stream type gives StatusNoStream instead.
    if (device.isAuthSuccess()) {
        const bool streams =
            device.streamStatus != DEVICE_STREAM_UNKNOW && device.streamStatus != DEVICE_USB_ONLY;
        return streams ? StatusUnavailable : StatusNoStream;
    }
    // Only an authorization state that is still unknown reads as unauthorized; every other state
    // that is not a success is shown as a wrong account or password.
    return device.getAuthStatus() == DEVICE_AUTH_UNKNOW ? StatusUnauthorized : StatusWrongAccount;
}

// Differs from defaultStatusOf in one case only: a NoStream verdict that rests on an unknown
// stream type while that type is awaited becomes StatusConnecting. A USB-only camera keeps
// StatusNoStream even while it is in the awaited set, because its type is already known.
int StackedWidgetView::statusBeforeStream(const PTZDevice &device) const
{
    const int code = defaultStatusOf(device);
    if (code == StatusNoStream && device.streamStatus == DEVICE_STREAM_UNKNOW &&
        streamModeAwaited.contains(device.did))
        return StatusConnecting;
    return code;
}

void StackedWidgetView::setStreamModeAwaited(int did, bool awaited)
{
    // For awaited = false the remove call both ends the wait and tells whether there was one; for
    // true the set is only asked here and filled below. A repeated call with the same value
    // therefore changes nothing and draws nothing.
    const bool changed = awaited ? !streamModeAwaited.contains(did) : streamModeAwaited.remove(did);
    if (!changed)
        return;
    if (awaited)
        streamModeAwaited.insert(did);
    // A tile that waits for the type, or blames the video mode, is drawn again.
    CameraItem *item = itemById(did);
    // These two conditions are the ones under which statusBeforeStream looks at the awaited set,
    // so no other camera's picture can depend on this change. A did without an item is still
    // remembered or forgotten, just not drawn.
    if (item && defaultStatusOf(item->device) == StatusNoStream &&
        item->device.streamStatus == DEVICE_STREAM_UNKNOW)
        updateCameraViewById(did);
}

// Builds the resource path from folder, status and layout. StatusOff in FourLayout at resolution
// 720 gives ":/picture720p/Picture_720p/Offline_4ch.png". Several codes share a picture and differ
// only in statusText. Codes without a picture, such as StatusVideo, and layouts other than one,
// four and sixteen give an empty string, which the caller takes as "no picture".
QString StackedWidgetView::statusPicturePath(int code, int layout)
{
    QString base;
    switch (code) {
    case StatusOff:
        base = QStringLiteral("Offline_");
        break;
    case StatusUnavailable:
    case StatusNoStream:
    case StatusNotInSplitView:
        base = QStringLiteral("streaming_unavailable_");
        break;
    case StatusConnecting:
        base = QStringLiteral("connecting_");
        break;
    case StatusWrongAccount:
    case StatusUnauthorized:
        base = QStringLiteral("wrong_acc_pw_");
        break;
    default:
        return QString();
    }
    QString suffix;
    switch (layout) {
    case OneLayout:
        suffix = QStringLiteral("1ch.png");
        break;
    case FourLayout:
        suffix = QStringLiteral("4ch.png");
        break;
    case SixteenLayout:
        suffix = QStringLiteral("16ch.png");
        break;
    default:
        return QString();
    }
    const QString folder = appResolution == 720 ? QStringLiteral("/picture720p/Picture_720p")
                                                : QStringLiteral("/picture/Picture");
    return QStringLiteral(":%1/").arg(folder) + base + suffix;
}

// The size a status picture is stretched to, by layout and by the same resolution test that picks
// the folder in statusPicturePath; the two must stay in step. Other layouts get an invalid size.
QSize StackedWidgetView::statusPictureSize(int layout)
{
    const bool small = appResolution == 720;
    switch (layout) {
    case OneLayout:
        return small ? QSize(732, 452) : QSize(1125, 680);
    case FourLayout:
        return small ? QSize(365, 219) : QSize(561, 316);
    case SixteenLayout:
        return small ? QSize(102, 57) : QSize(280, 145);
    default:
        return QSize();
    }
}

// The margin in pixels around the state text. StatusNoStream has 5 less than the other codes in
// each layout, which leaves its text more room: 25 instead of 30 in FourLayout, for example.
int StackedWidgetView::statusMargin(int code, int layout)
{
    const bool noStream = code == StatusNoStream;
    switch (layout) {
    case OneLayout:
        return noStream ? 35 : 40;
    case FourLayout:
        return noStream ? 25 : 30;
    case SixteenLayout:
        return noStream ? 10 : 15;
    default:
        return 0;
    }
}

// The text is translated at each call and not kept, so a label follows a language change only when
// its status is set again, as updateCameraLabelPicLang does. Codes without a text, StatusVideo
// among them, give an empty string.
QString StackedWidgetView::statusText(int code)
{
    switch (code) {
    case StatusOff:
        return tr("Off");
    case StatusUnavailable:
        return tr("Streaming Unavailable");
    case StatusConnecting:
        return tr("Connecting...");
    case StatusWrongAccount:
        return tr("Incorrect Camera Account or Password");
    case StatusUnauthorized:
        return tr("Unauthorized camera account or password");
    case StatusNoStream:
        return tr("Livestream unavailable, incorrect camera video mode");
    case StatusNotInSplitView:
        return tr("This model is not available for 4 and 16 Split Screen.");
    default:
        return QString();
    }
}

void StackedWidgetView::setCameraLabelStatusPic(CameraLabel *tile, QLabel *stateLabel, int code)
{
    if (!tile || !stateLabel)
        return;
    // A camera the split pages do not show says so there, whatever its state.
    const CameraItem *item = tile->cameraItem();
    // The camera bound to the tile at this moment decides, and only for tiles of the current grid.
    // A tile outside gridTiles(), such as the one-camera tile, keeps the code passed in.
    if (item && !item->isShownInSplitView && gridTiles().contains(tile))
        code = StatusNotInSplitView;
    // The code is stored before anything can return early, because updateCameraLabelPicLang later
    // reads it back from the tile to draw the same status again.
    tile->setStatus(code);
    if (pageSize(currentLayout) == 0) {
        appLog(2, QStringLiteral("Error when clearCameraLabel"));
        return;
    }
    // Stays null when the code has no picture or the resource does not load. The null picture is
    // still set on the tile, so a picture of an earlier status is not left standing under the new
    // text.
    QPixmap picture;
    const QString path = statusPicturePath(code, currentLayout);
    if (!path.isEmpty() && picture.load(path))
        picture =
            picture.scaled(statusPictureSize(currentLayout), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    tile->setPixmap(picture);
    stateLabel->show();
    stateLabel->setText(statusText(code));
    stateLabel->setMargin(statusMargin(code, currentLayout));
}

// Tiles and state labels are matched by index, so gridTiles() and gridStates() must keep the same
// order. The search does not stop at the first match, and only the current layout is touched; a
// camera that is not on the page shown is passed over silently.
void StackedWidgetView::setCameraLabelStatusPicById(int did, int code)
{
    if (currentLayout == FourLayout || currentLayout == SixteenLayout) {
        const QList<CameraLabel *> tiles = gridTiles();
        const QList<QLabel *> states = gridStates();
        for (int k = 0; k < tiles.size(); ++k) {
            CameraItem *item = tiles[k]->cameraItem();
            if (item && item->device.did == did)
                setCameraLabelStatusPic(tiles[k], states[k], code);
        }
    } else if (currentLayout == OneLayout) {
        CameraItem *item = labelSingleCamera->cameraItem();
        if (item && item->device.did == did)
            setCameraLabelStatusPic(labelSingleCamera, labelSingleCameraState, code);
    }
}

void StackedWidgetView::showDefaultCameraLabelPic()
{
    // A negative page means that no page has been laid out yet. The loop below would then start at
    // a negative list index.
    if (currentCameraPage < 0)
        return;
    if (currentLayout == FourLayout || currentLayout == SixteenLayout) {
        const int n = pageSize(currentLayout);
        const QList<CameraLabel *> tiles = gridTiles();
        const QList<QLabel *> names = gridNames();
        const QList<QLabel *> states = gridStates();
        // Page 1 of the inner stack is the full view and page 0 the grid. While the full view is
        // visible the grid's names are filled in but not shown; exitFullView brings them back
        // through updateNameLabels.
        const bool fullShown = innerStack(currentLayout)->currentIndex() == 1 && !fullTile()->isHidden();
        // i counts through the camera list and k through the cells of the page. On page 2 of the
        // four layout i runs from 8 to 11 and k from 0 to 3; with 10 cameras, cells 2 and 3 are
        // unbound and hidden.
        for (int i = currentCameraPage * n; i < currentCameraPage * n + n; ++i) {
            const int k = i % n;
            if (i >= cameraItemList.size()) {
                tiles[k]->connectCameraItem(nullptr);
                tiles[k]->hide();
                names[k]->hide();
                states[k]->hide();
                continue;
            }
            CameraItem *item = cameraItemList.at(i);
            setCameraLabelStatusPic(tiles[k], states[k],
                                    item->isShownInSplitView ? statusBeforeStream(item->device)
                                                             : int(StatusNotInSplitView));
            tiles[k]->connectCameraItem(item);
            updateCameraNameLabel(names[k], item->device);
            tiles[k]->show();
            if (!fullShown)
                names[k]->show();
        }
    } else if (currentLayout == OneLayout) {
        // With one camera to a page, the page number is itself the index in the camera list.
        if (currentCameraPage < cameraItemList.size()) {
            CameraItem *item = cameraItemList.at(currentCameraPage);
            setCameraLabelStatusPic(labelSingleCamera, labelSingleCameraState,
                                    statusBeforeStream(item->device));
            labelSingleCamera->connectCameraItem(item);
            labelSingleCameraName->setText(item->device.cameraName);
            labelSingleCamera->show();
            labelSingleCameraName->show();
        } else {
            labelSingleCamera->connectCameraItem(nullptr);
            labelSingleCamera->hide();
            labelSingleCameraName->hide();
            labelSingleCameraState->hide();
        }
    }
}

void StackedWidgetView::updateCameraLabelPicLang()
{
    if (currentCameraPage < 0)
        return;
    if (currentLayout == FourLayout || currentLayout == SixteenLayout) {
        const int n = pageSize(currentLayout);
        const QList<CameraLabel *> tiles = gridTiles();
        const QList<QLabel *> states = gridStates();
        // Stops at the end of the list as well as at the end of the page: setCameraLabelStatusPic
        // shows the state label, which would bring back the labels of cells that have no camera.
        for (int i = currentCameraPage * n; i < currentCameraPage * n + n && i < cameraItemList.size(); ++i) {
            const int k = i % n;
            setCameraLabelStatusPic(tiles[k], states[k], tiles[k]->status());
        }
    } else if (currentLayout == OneLayout) {
        setCameraLabelStatusPic(labelSingleCamera, labelSingleCameraState, labelSingleCamera->status());
    }
}

void StackedWidgetView::changeEvent(QEvent *event)
{
    // Qt sends this event when a translator is installed or removed, so tr() already answers in
    // the new language here.
    if (event->type() == QEvent::LanguageChange)
        updateCameraLabelPicLang();
    QStackedWidget::changeEvent(event);
}

// ---- names ----

void StackedWidgetView::updateCameraNameLabel(QLabel *nameLabel, PTZDevice device)
{
    if (!nameLabel)
        return;
    // Recording takes precedence over the source type: an NDI source that is being recorded is
    // marked "[Rec] " in red, and "[NDI] " appears only while no recording session is open for it.
    const bool recording = hasRecordingSession(device.did);
    QString mark;
    if (recording)
        mark = QStringLiteral("[Rec] ");
    else if (device.isNdiSource())
        mark = QStringLiteral("[NDI] ");
    nameLabel->setStyleSheet(QLatin1String(recording ? NameStyleRed : NameStyleWhite));
    nameLabel->setText(QStringLiteral("%1%2").arg(mark, device.cameraName));
}

void StackedWidgetView::updateNameLabels()
{
    if (currentCameraPage < 0)
        return;
    if (currentLayout == FourLayout || currentLayout == SixteenLayout) {
        const QList<CameraLabel *> tiles = gridTiles();
        const QList<QLabel *> names = gridNames();
        for (int k = 0; k < tiles.size(); ++k) {
            if (CameraItem *item = tiles[k]->cameraItem()) {
                updateCameraNameLabel(names[k], item->device);
                names[k]->show();
            } else {
                names[k]->hide();
            }
        }
        // The full tile keeps a camera only while its full view is in use; exitFullView unbinds it
        // before it calls this method, so its name is then left alone.
        if (CameraItem *item = fullTile()->cameraItem())
            updateCameraNameLabel(fullNameLabel(), item->device);
    } else if (currentLayout == OneLayout && currentCameraPage < cameraItemList.size()) {
        if (CameraItem *item = labelSingleCamera->cameraItem())
            updateCameraNameLabel(labelSingleCameraName, item->device);
    }
}

// ---- selection ----

int StackedWidgetView::selectedCameraId()
{
    if (currentLayout != FourLayout && currentLayout != SixteenLayout)
        return -1;
    // A camera bound to the full tile wins over any selection in the grid. This relies on
    // exitFullView unbinding that tile, since a leftover binding would keep answering here after
    // the grid has returned.
    if (CameraItem *item = fullTile()->cameraItem())
        return item->device.did;
    // Without a selected tile that has a camera the answer stays -1. Should several tiles be
    // selected, the last one in grid order is returned.
    int did = -1;
    for (CameraLabel *tile : gridTiles()) {
        CameraItem *item = tile->cameraItem();
        if (tile->isSelected() && item)
            did = item->device.did;
    }
    return did;
}

int StackedWidgetView::currentCameraId()
{
    if (currentLayout == FourLayout || currentLayout == SixteenLayout)
        return selectedCameraId();
    // The one-camera tile counts as current whether or not it is drawn as selected. The NDI page
    // has no current camera and gives -1.
    if (currentLayout == OneLayout) {
        CameraItem *item = labelSingleCamera->cameraItem();
        return item ? item->device.did : -1;
    }
    return -1;
}

void StackedWidgetView::selectCurrentLabel(int did)
{
    // Stays null while a grid is shown without its full view, and the call then does nothing;
    // selectShownCamera is the one that handles grid tiles.
    CameraLabel *big = nullptr;
    if (currentLayout == OneLayout)
        big = labelSingleCamera;
    else if ((currentLayout == FourLayout || currentLayout == SixteenLayout) &&
             innerStack(currentLayout)->currentIndex() == 1)
        big = fullTile();
    if (!big)
        return;
    CameraItem *item = big->cameraItem();
    // A did of -1 accepts whichever camera the big tile shows; any other value must match it.
    if (!item || !big->isClickable() || (did != -1 && did != item->device.did))
        return;
    big->setSelectedStyle(true);
    handleDeviceClicked(item->device.did, true, item);
}

void StackedWidgetView::selectShownCamera(int did)
{
    if (currentLayout == FourLayout || currentLayout == SixteenLayout) {
        for (CameraLabel *tile : gridTiles()) {
            CameraItem *item = tile->cameraItem();
            if (!item || item->device.did != did)
                continue;
            if (isSelectable(item)) {
                tile->setSelectedStyle(true);
                handleDeviceClicked(did, true, item);
            }
            // The first tile of the camera settles the search, even when the camera cannot be
            // selected; the existing selection is then left as it was.
            return;
        }
    } else if (currentLayout == OneLayout) {
        CameraItem *item = labelSingleCamera->cameraItem();
        if (item && item->device.did == did && isSelectable(item)) {
            labelSingleCamera->setSelectedStyle(true);
            handleDeviceClicked(did, true, item);
        }
    }
}

// Changes the tiles' look only, on the pages not shown as well. No clicked signal is emitted and
// the audio is not switched, so a caller that needs either must see to it.
void StackedWidgetView::clearLabelSelection()
{
    for (CameraLabel *tile : qAsConst(allCameraLabels))
        tile->setSelectedStyle(false);
}

// Despite its name this selects nothing: it unselects every tile that is empty or holds another
// camera, and leaves the tiles of did in whatever state they have.
void StackedWidgetView::selectOnlyDevice(int did)
{
    for (CameraLabel *tile : qAsConst(allCameraLabels)) {
        CameraItem *item = tile->cameraItem();
        if (!item || item->device.did != did)
            tile->setSelectedStyle(false);
    }
}

void StackedWidgetView::exitFullView(int layout)
{
    screenFull = false;
    QStackedWidget *stack = innerStack(layout);
    if (!stack)
        return;
    // Chosen by the layout passed in, not by currentLayout, so the full view of a page that is not
    // showing can be left too.
    CameraLabel *full = layout == FourLayout ? labelFullInFour : labelFullInSixteen;
    stack->setCurrentIndex(0);
    full->clear();
    // Must come before updateNameLabels and the signal: once the tile is unbound, selectedCameraId
    // answers from the grid again.
    full->connectCameraItem(nullptr);
    full->hide();
    updateNameLabels();
    emit updateFullscreenStatus(false);
    updateSessionOutputSizes();
}

void StackedWidgetView::handleDeviceClicked(int uniqueId, bool isSelected, CameraItem *item)
{
    appLog(7, QStringLiteral("%1  uniqueId = %2")
                  .arg(QStringLiteral("StackedWidgetView::handleDeviceClicked"))
                  .arg(uniqueId));
    // Sent in every layout and before any audio is touched. The full-view test comes after it, so
    // it sees any change a directly connected slot has made.
    emit clicked(uniqueId, isSelected, item);
    // The selected grid tile's audio; a full view routes its own.
    if ((currentLayout != FourLayout && currentLayout != SixteenLayout) || fullTileShown())
        return;
    // -1 stands for no camera. This happens before the checks on audio output and item, so
    // unselecting ends the current sound even for a null item.
    if (!isSelected)
        audioDeviceMgr->setCurrentDevice(-1);
    if (!audioDeviceMgr->isAudioOutputEnable() || !item)
        return;
    // Without RTSP the sound comes from the NDI receiver. Unselecting needs nothing more here, as
    // the current device has already been set to none.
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
        // A positive rate means the session knows its audio format, which is then announced
        // together with the did. Before that there is no format to pass on, and the camera is only
        // made the current device.
        if (session->audioSampleRate() > 0)
            emit emitSetAudioFormat(item->device.did, session->audioSampleRate(), session->audioChannels(),
                                    session->audioFrameSize());
        else
            audioDeviceMgr->setCurrentDevice(item->device.did);
    }
}

// ---- relays of the tiles ----

void StackedWidgetView::handleGetTrack(int value)
{
    // Passed on unchanged, as in the three handlers that follow, so a listener can connect to the
    // view instead of to individual tiles.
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
        CameraItem *item = labelSingleCamera->cameraItem();
        if (item && item->device.did == did)
            labelSingleCameraState->hide();
    } else if (currentLayout == FourLayout || currentLayout == SixteenLayout) {
        const QList<CameraLabel *> tiles = gridTiles();
        const QList<QLabel *> states = gridStates();
        // Only the label is hidden; the tile's status code stays, so the next
        // setCameraLabelStatusPic for the tile shows the text again.
        for (int k = 0; k < tiles.size(); ++k) {
            CameraItem *item = tiles[k]->cameraItem();
            if (item && item->device.did == did)
                states[k]->hide();
        }
    }
}

void StackedWidgetView::handleShowSnapshotMessage(QString title, QString message)
{
    snapshotDlg->setTitleText(title);
    snapshotDlg->setContentText(message);
    // show() returns without waiting for the dialog to be closed, so snapshotFinished goes out
    // while the message is still on screen. One dialog serves every message, and a later one
    // replaces the title and text.
    snapshotDlg->show();
    emit snapshotFinished();
}
