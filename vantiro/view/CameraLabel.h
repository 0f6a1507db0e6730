#pragma once

#include "SnapshotJpegDecoder.h"
#include "ZoneInfo.h"

#include <QByteArray>
#include <QImage>
#include <QLabel>
#include <QList>
#include <QMetaObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QTimer>

class CameraItem;

// One tile of the live view: shows a camera's pictures, is bound to the
// camera's CameraItem (whose CGI session answers arrive through it), and turns
// clicks, double clicks, single clicks on the big tiles and wheel turns into
// signals. Its role follows its object name: "labelSingleCamera" is the
// one-camera tile, it and the full tiles "labelFullInFour",
// "labelFullInSixteen" and "labelSingleCameraNDI" are layout tiles, every other
// name is a grid tile. GUI thread only.
class CameraLabel : public QLabel
{
    Q_OBJECT

public:
    static constexpr const char *SelectedStyle = "border: 4px solid #0599ff;background-color: #313131;";
    static constexpr const char *UnselectedStyle = "border: 1px solid #1a1a1a;background-color: #313131;";
    static constexpr int DefaultDoubleClickIntervalMs = 500;
    static constexpr int DefaultPressIntervalMs = 1000;

    explicit CameraLabel(QWidget *parent = nullptr);
    ~CameraLabel() override;

    // Sets the name and the roles it gives. A name set any other way (the base
    // class's setter, a form property) is followed too.
    void setObjectName(const QString &name);

    CameraItem *cameraItem() const;
    // Binds the tile to a camera; null unbinds it.
    void connectCameraItem(CameraItem *cameraItem);
    void setSelectedStyle(bool on);
    bool isSelected() const { return selected; }
    // Whether clicks on the tile count: a camera that is on, authorised and
    // streams, or an NDI source whose video is shown.
    bool isClickable() const;

    // The status the view last gave the tile (5: live video is shown).
    int status() const { return statusCode; }
    void setStatus(int code) { statusCode = code; }

    // Live video: the frame is painted centred in the tile's contents (inside
    // its border, which stays whole), at its own size when the decoder made
    // it for them, else fitted into them. It bypasses the label's pixmap: no
    // layout pass, no copy, and only the picture's rectangle is painted again.
    // A still picture (setPixmap, clear) ends it.
    void showFrame(const QImage &frame);
    // The live frame shown; null when none.
    QImage frame() const { return liveFrame; }
    // Where the live frame is painted, always within contentsRect(); empty
    // without one.
    QRect frameRect() const;
    // The size of the picture shown: the painted live frame's, else the pixmap's.
    QSize pictureSize() const;
    // QLabel's, ending the live frame first.
    void setPixmap(const QPixmap &pixmap);
    void clear();

    bool isSingleCamera() const { return singleCamera; }
    bool isLayoutLabel() const { return layoutLabel; }
    bool isMouseInside() const { return mouseInside; }

    // Test seams: the double-click window and the wait before a single click
    // on a layout tile reports its position.
    void setDoubleClickInterval(int ms) { doubleClickIntervalMs = ms; }
    int doubleClickInterval() const { return doubleClickIntervalMs; }
    void setPressInterval(int ms) { pressTimer.setInterval(ms); }
    int pressInterval() const { return pressTimer.interval(); }

signals:
    void clicked(int uniqueId, bool isSelected, CameraItem *cameraItem);
    void mouseEnterWidget();
    void mouseLeaveWidget();
    void getTrackValue(int value);
    void getSmartShoot(int value);
    void getModeValue(int value);
    void getAutoZoomValue(int value);
    void getZoneInfo(QList<ZoneInfo> zones);
    void doubleClicked(CameraItem *item);
    void getImage(int uniqueId);
    void showSnapshotMessage(QString title, QString message);
    void emitCameraLabelMouseWheelEvent(QPoint value);
    void emitMosuePTEvent(int x, int y);

public slots:
    void handleGetSnapshot(QByteArray jpeg);
    void handleGetTrack(int value);
    void handleSmartShoot(int value);
    void handleGetMode(int value);
    void handleGetAutoZoom(int value);
    void handleGetZoneInfo(QList<ZoneInfo> zones);
    void handleShowSnapshotMessage(QString title, QString message);
    void clickTimeout();
    void handleCameraItemDestroyed();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void enterEvent(QEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void updateRoles();
    int cameraId() const;
    void endFrame();

    bool selected = false;
    int doubleClickIntervalMs = DefaultDoubleClickIntervalMs;
    int statusCode = -1;
    QPointer<CameraItem> item;
    QList<QMetaObject::Connection> itemConnections;
    QTimer *clickTimer = nullptr;
    QTimer pressTimer;
    int pressX = 0;
    int pressY = 0;
    bool singleCamera = false;
    bool layoutLabel = false;
    SnapshotJpegDecoder jpegDecoder;
    bool mouseInside = false;
    QImage liveFrame;
};
