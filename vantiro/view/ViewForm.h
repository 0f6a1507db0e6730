#pragma once

#include <QList>
#include <QSize>

class CameraLabel;
class QLabel;
class QStackedWidget;
class QWidget;
class SnapshotDialog;

// The widgets of the view's form: its four pages, the tiles with their name
// and state labels, and the two full tiles. The view holds the one copy it
// fills while it takes the form's pages; it owns the widgets. The look-ups
// take the view's layout (its page index) and answer for the four and
// sixteen pages, empty or null for the others.
struct ViewForm
{
    // The tiles, name and state labels of the four or sixteen page.
    QList<CameraLabel *> gridTiles(int layout) const;
    QList<QLabel *> gridNames(int layout) const;
    QList<QLabel *> gridStates(int layout) const;
    // The full tile of the four or sixteen page, and the name above it.
    CameraLabel *fullTile(int layout) const;
    QLabel *fullNameLabel(int layout) const;
    // The stack of the four or sixteen page: 0 the grid, 1 the full tile.
    QStackedWidget *innerStack(int layout) const;
    // The four or sixteen layout shows its full page with a camera.
    bool fullTileShown(int layout) const;
    // The size camera did's images are wanted at in the layout: the inside
    // (contents, border excluded) of the biggest tile they are painted on,
    // where the tile paints them unscaled (empty when none).
    QSize outputSizeFor(int layout, int did) const;

    QWidget *oneViewPage = nullptr;
    QWidget *fourViewPage = nullptr;
    QWidget *sixteenViewPage = nullptr;
    QWidget *ndiViewPage = nullptr;
    QLabel *labelSingleCameraName = nullptr;
    CameraLabel *labelSingleCamera = nullptr;
    QLabel *labelSingleCameraState = nullptr;
    QLabel *labelClickTrack = nullptr;
    QStackedWidget *stackedWidget_4_channel = nullptr;
    QLabel *labelFourFullCameraName = nullptr;
    CameraLabel *labelFullInFour = nullptr;
    QStackedWidget *stackedWidget_16_channel = nullptr;
    QLabel *labelSixteenFullCameraName = nullptr;
    CameraLabel *labelFullInSixteen = nullptr;
    QLabel *labelSingleCameraNameNDI = nullptr;
    QLabel *labelClickTrackNDI = nullptr;
    CameraLabel *labelSingleCameraNDI = nullptr;
    QLabel *labelSingleCameraStateNDI = nullptr;
    // Made in code, not in the form; a child of the view.
    SnapshotDialog *snapshotDlg = nullptr;
    // Every tile of the four pages, and the grids in the order of their slots.
    QList<CameraLabel *> allCameraLabels;
    QList<CameraLabel *> fourCameraLabels;
    QList<QLabel *> fourNameLabels;
    QList<QLabel *> fourStateLabels;
    QList<CameraLabel *> sixteenCameraLabels;
    QList<QLabel *> sixteenNameLabels;
    QList<QLabel *> sixteenStateLabels;
};
