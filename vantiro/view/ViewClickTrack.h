#pragma once

#include "ZoneInfo.h"

#include <QList>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QTimer>

#include <functional>

class CameraLabel;
class QLabel;
class ViewCgiFunctions;

// The clicks on the view's big tiles: the click-track overlay over the
// one-camera tile (the zones the camera reports, drawn in the shown picture
// and cleared again after a while; a click in a zone makes the camera follow
// it), the kept click tracking that asks for zones every second, and
// click-to-centre on a camera of the one-click family.
//
// GUI thread only. Log lines keep the view's texts.
class ViewClickTrack : public QObject
{
    Q_OBJECT

public:
    // overlay is "labelClickTrack", bigTile the one-camera tile; the CGI
    // functions send the detection updates. None is owned.
    ViewClickTrack(QLabel *overlay, CameraLabel *bigTile, ViewCgiFunctions *cgi, QObject *parent = nullptr);

    // The height of the last frame painted on a big tile (0 without video).
    void setVideoHeightSource(std::function<int()> source) { videoHeight = std::move(source); }
    // Whether the view shows the one-camera layout.
    void setOneLayoutCheck(std::function<bool()> check) { oneLayout = std::move(check); }

    // The rectangle a tile's picture is painted in on an area of that size
    // (centred; the area's width and the video height when the tile holds no
    // picture of that height); empty without video.
    static QRect shownPictureRect(const CameraLabel *tile, const QSize &area, int videoHeight);

    // The overlay shown and raised, or cleared and hidden.
    void showOverlay(bool on);
    // Kept click tracking: zones asked for every keep-trigger period and drawn
    // as they come; click-to-centre is off meanwhile.
    void setKept(bool on);
    bool isKept() const { return kept; }
    // One keep-trigger period: detection on, and zonesWanted after the ask delay.
    void keepTrigger();
    // Draws the zones on the overlay (one-camera layout, overlay shown, video
    // on the tile), or clears it without video.
    void showZones(const QList<ZoneInfo> &zones);
    // The zones last drawn, in the overlay's coordinates.
    QList<ZoneInfo> zones() const { return drawnZones; }
    void clearOverlay();
    // A release on the overlay: the first zone that holds it is followed.
    void overlayReleased(const QPoint &pos);
    // A single click on a big tile at (x, y) in the tile.
    void clickToCentre(CameraLabel *tile, int x, int y);
    // Test seams: the keep-trigger period, the wait before the zones are asked
    // for, and how long drawn zones stay.
    void setTimings(int keepTriggerMs, int zoneAskMs, int overlayMs);

signals:
    // The zone count is to be asked of the selected cameras.
    void zonesWanted();

private:
    QRect shownPicture(const CameraLabel *tile, const QSize &area) const;

    QLabel *overlay = nullptr;
    CameraLabel *bigTile = nullptr;
    ViewCgiFunctions *cgi = nullptr;
    std::function<int()> videoHeight;
    std::function<bool()> oneLayout;
    bool kept = false;
    // Created when kept tracking is first switched on.
    QTimer *keepTriggerTimer = nullptr;
    QTimer overlayTimer;
    QList<ZoneInfo> drawnZones;
    int keepTriggerIntervalMs = 1000;
    int zoneAskDelayMs = 100;
};
