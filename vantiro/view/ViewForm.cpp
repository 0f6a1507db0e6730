/*
 * Answers which widgets belong to a grid layout and how large a camera's images are wanted. The
 * look-ups share byGrid, which picks the four or sixteen page's part; fullTileShown and
 * outputSizeFor build on them.
 */
#include "ViewForm.h"

#include "CameraItem.h"
#include "CameraLabel.h"
#include "StackedWidgetView.h"

#include <QStackedWidget>

namespace {
// The four page's or the sixteen page's part by the view's layout; empty for the others.
template <typename T>
T byGrid(int layout, const T &four, const T &sixteen)
{
    if (layout == StackedWidgetView::FourLayout)
        return four;
    if (layout == StackedWidgetView::SixteenLayout)
        return sixteen;
    // A value-initialized T is a null pointer for widgets and an empty list for lists.
    return T();
}
} // namespace

QList<CameraLabel *> ViewForm::gridTiles(int layout) const
{
    return byGrid(layout, fourCameraLabels, sixteenCameraLabels);
}

QList<QLabel *> ViewForm::gridNames(int layout) const
{
    return byGrid(layout, fourNameLabels, sixteenNameLabels);
}

QList<QLabel *> ViewForm::gridStates(int layout) const
{
    return byGrid(layout, fourStateLabels, sixteenStateLabels);
}

CameraLabel *ViewForm::fullTile(int layout) const
{
    return byGrid(layout, labelFullInFour, labelFullInSixteen);
}

QLabel *ViewForm::fullNameLabel(int layout) const
{
    return byGrid(layout, labelFourFullCameraName, labelSixteenFullCameraName);
}

QStackedWidget *ViewForm::innerStack(int layout) const
{
    return byGrid(layout, stackedWidget_4_channel, stackedWidget_16_channel);
}

bool ViewForm::fullTileShown(int layout) const
{
    CameraLabel *full = fullTile(layout);
    // The null test of full comes first: it also rules out layouts without an inner stack, which
    // is used unchecked after it.
    return full && innerStack(layout)->currentIndex() == 1 && !full->isHidden() && full->cameraItem();
}

QSize ViewForm::outputSizeFor(int layout, int did) const
{
    const auto shows = [did](const CameraLabel *tile) {
        return tile && tile->cameraItem() && tile->cameraItem()->device.did == did;
    };
    if (layout == StackedWidgetView::OneLayout)
        return shows(labelSingleCamera) ? labelSingleCamera->contentsRect().size() : QSize();
    if (layout != StackedWidgetView::FourLayout && layout != StackedWidgetView::SixteenLayout)
        return QSize();
    // The full tile goes before the grid, where the same camera may hold a smaller tile.
    if (fullTileShown(layout) && shows(fullTile(layout)))
        return fullTile(layout)->contentsRect().size();
    for (CameraLabel *tile : gridTiles(layout)) {
        // isHidden asks whether the tile itself was hidden, not whether its page is on screen.
        if (shows(tile) && !tile->isHidden())
            return tile->contentsRect().size();
    }
    return QSize();
}
