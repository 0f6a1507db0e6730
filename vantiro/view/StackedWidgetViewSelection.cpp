// The view's double clicks and full views, and the selection the main page
// asks for.
#include "StackedWidgetView.h"

#include "AppLog.h"
#include "AudioDeviceManager.h"
#include "CameraItem.h"
#include "CameraLabel.h"

#include <QEvent>
#include <QLabel>

// These connections are not unique, so a second call would run each slot twice per signal: one
// double click on the grid would then open the full page and go straight on to screen full.
void StackedWidgetView::connectSelectionSignals()
{
    for (CameraLabel *tile : qAsConst(allCameraLabels)) {
        connect(tile, &CameraLabel::doubleClicked, this, &StackedWidgetView::handleDeviceDoubleClicked);
        connect(tile, &CameraLabel::emitMosuePTEvent, this, &StackedWidgetView::handleClickToCenter);
    }
}

// In the grid layouts a double click moves one step round a cycle: grid (page 0), full page (page
// 1), screen full, then back to the grid. In the one-camera layout it turns no page and only
// toggles screenFull.
void StackedWidgetView::handleDeviceDoubleClicked(CameraItem *item)
{
    if (!item)
        return;
    const PTZDevice &device = item->device;
    // An NDI source is let through whatever its power, login or stream status says.
    if (!device.isNdiSource() && !isViewable(device))
        return;
    const int did = device.did;
    if (currentLayout == OneLayout) {
        // The flag is flipped before the call because recordFullScreenStayTime reads it.
        screenFull = !screenFull;
        recordFullScreenStayTime();
        emit emitDoubleClicked();
        return;
    }
    if (currentLayout != FourLayout && currentLayout != SixteenLayout)
        return;
    QStackedWidget *stack = innerStack(currentLayout);
    CameraLabel *full = fullTile();
    QLabel *fullName = fullNameLabel();
    const QList<CameraLabel *> tiles = gridTiles();
    const QList<QLabel *> names = gridNames();
    const int gridMode = currentLayout == FourLayout ? 1 : 2;

    if (stack->currentIndex() == 1 && screenFull) {
        // Screen full -> back to the grid with this camera selected.
        stack->setCurrentIndex(0);
        exitFullView(currentLayout);
        fullName->hide();
        // The loop goes on after the match, since the names of the remaining tiles must still be
        // shown or hidden.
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
        streamBook->setGridDecodeModes(gridMode, did);
        // Cleared only now, so the page change above reaches handlePageChangedStat, once that is
        // connected, with screenFull still true.
        screenFull = false;
    } else if (stack->currentIndex() == 1) {
        screenFull = true;
        recordFullScreenStayTime();
    } else {
        full->setGeometry(labelSingleCamera->geometry());
        // The item now sits on two tiles, its grid tile and the full tile, which is why
        // setRtspImage and outputSizeFor look at both.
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
            for (QLabel *name : names)
                name->hide();
        } else if (ndiTiles->isAvailable()) {
            connectNDIAudio(did);
        }
        // This comes after the full tile has its item, is shown and has its page current, because
        // outputSizeFor gives the full tile's size only when all three hold.
        updateSessionOutputSizes();
    }
    selectCurrentLabel(did);
    emit emitDoubleClicked();
}

// Acts like a double click on the full tile, so it moves on to screen full or back to the grid.
// With neither full tile visible it does nothing.
void StackedWidgetView::doubleClickVisibleFullView()
{
    traceOperation(QStringLiteral("doubleClickVisibleFullView()"));
    if (labelFullInFour->isVisible())
        handleDeviceDoubleClicked(labelFullInFour->cameraItem());
    else if (labelFullInSixteen->isVisible())
        handleDeviceDoubleClicked(labelFullInSixteen->cameraItem());
}

// Leaves the full view even when item is null or the layout is no grid. If the camera is on none
// of the tiles, none is selected here, but the names are refreshed and the decode modes are still
// set for its did.
void StackedWidgetView::selectCameraLabel(CameraItem *item)
{
    traceOperation(QStringLiteral("selectCameraLabel(%1)").arg(item ? item->device.did : 0));
    exitFullView(currentLayout);
    if ((currentLayout != FourLayout && currentLayout != SixteenLayout) || !item)
        return;
    fullNameLabel()->hide();
    const QList<CameraLabel *> tiles = gridTiles();
    const QList<QLabel *> names = gridNames();
    const int did = item->device.did;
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
    const int gridMode = currentLayout == FourLayout ? 1 : 2;
    streamBook->setGridDecodeModes(gridMode, did);
}
