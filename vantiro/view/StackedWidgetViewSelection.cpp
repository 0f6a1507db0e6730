// The view's double clicks and full views, the selection the main page asks
// for, and the clicks on a big tile: click-to-centre and the click-track zone
// hit.
#include "StackedWidgetView.h"

#include "AppLog.h"
#include "AudioDeviceManager.h"
#include "CameraItem.h"
#include "CameraLabel.h"
#include "CgiCmdSession.h"
#include "GoogleAnalyticsManager.h"
#include "NDIHandler.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>

void StackedWidgetView::connectSelectionSignals()
{
    for (CameraLabel *tile : qAsConst(allCameraLabels)) {
        connect(tile, &CameraLabel::doubleClicked, this, &StackedWidgetView::handleDeviceDoubleClicked);
        connect(tile, &CameraLabel::emitMosuePTEvent, this, &StackedWidgetView::handleClickToCenter);
    }
}

void StackedWidgetView::handleDeviceDoubleClicked(CameraItem *item)
{
    if (!item)
        return;
    const PTZDevice &device = item->device;
    if (!device.isNdiSource() && !isViewable(device))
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
        screenFull = false;
    } else if (stack->currentIndex() == 1) {
        screenFull = true;
        recordFullScreenStayTime();
    } else {
        full->setGeometry(labelSingleCamera->geometry());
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
        updateSessionOutputSizes();
    }
    selectCurrentLabel(did);
    emit emitDoubleClicked();
}

void StackedWidgetView::doubleClickVisibleFullView()
{
    traceOperation(QStringLiteral("doubleClickVisibleFullView()"));
    if (labelFullInFour->isVisible())
        handleDeviceDoubleClicked(labelFullInFour->cameraItem());
    else if (labelFullInSixteen->isVisible())
        handleDeviceDoubleClicked(labelFullInSixteen->cameraItem());
}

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

void StackedWidgetView::handleClickToCenter(int x, int y)
{
    if (keepClickTrack)
        return;
    auto *tile = qobject_cast<CameraLabel *>(sender());
    CameraItem *item = tile ? tile->cameraItem() : nullptr;
    if (!item || !item->isFamily(6))
        return;
    // The click in the picture, not in the tile: a picture narrower than the
    // tile has bars at its sides.
    const QRect shown = shownPictureRect(tile, tile->size());
    if (shown.isEmpty())
        return;
    const int pointX = (x - shown.left()) * ZoneInfo::SourceWidth / shown.width();
    const int pointY = (y - shown.top()) * ZoneInfo::SourceHeight / shown.height();
    if (x < shown.left() || pointX < 0 || pointX > ZoneInfo::SourceWidth)
        return;
    if (y < shown.top() || pointY < 0 || pointY > ZoneInfo::SourceHeight)
        return;
    CgiCmdSession *session = item->getCgiCmdSession();
    if (!session)
        return;
    session->sendOneClickPtCmd(pointX, pointY, 3);
    if (gaManager)
        gaManager->sendCustomEvent(gaManager->GA_EVENT_VIEW_CLICK_CENTER, QStringLiteral("MouseClickedPT"),
                                   gaManager->appendStringParam(QString(), gaManager->GA_PARAM_MODEL_NAME,
                                                                item->device.cameraModel));
}

bool StackedWidgetView::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease &&
        watched->objectName() == QLatin1String("labelClickTrack")) {
        const QPoint pos = static_cast<QMouseEvent *>(event)->pos();
        const QRect shown = shownPictureRect(labelSingleCamera, labelClickTrack->size());
        for (const ZoneInfo &zone : qAsConst(clickTrackZones)) {
            if (zone.scaleX <= 0 || zone.scaleY <= 0 || zone.width <= 0 || zone.height <= 0)
                continue;
            if (!QRect(zone.x, zone.y, zone.width, zone.height).contains(pos))
                continue;
            // Back to the camera's picture: the drawn zone lies in the shown
            // picture, which may have bars at its sides as well as above.
            const int cameraX = int((zone.x - shown.left()) / zone.scaleX);
            const int cameraY = int((zone.y - shown.top()) / zone.scaleY);
            const int cameraW = int(zone.width / zone.scaleX);
            const int cameraH = int(zone.height / zone.scaleY);
            if (cameraX < 0 || cameraY < 0)
                break;
            appLog(4, QStringLiteral(
                          "Hit oriTransX =  %1, oriTransY =  %2, oriTransWidth =  %3, oriTransHeight =  %4")
                          .arg(cameraX)
                          .arg(cameraY)
                          .arg(cameraW)
                          .arg(cameraH));
            CameraItem *item = labelSingleCamera->cameraItem();
            if (item && item->getCgiCmdSession())
                item->getCgiCmdSession()->sendCmd(CgiCmdSession::CmdFocusZone, false, cameraX, cameraY,
                                                  cameraW, cameraH);
            break;
        }
    }
    return QStackedWidget::eventFilter(watched, event);
}
