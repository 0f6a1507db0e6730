#include "ViewForm.h"

#include "StackedWidgetView.h"

namespace {
// The four page's or the sixteen page's part by the view's layout; empty for the others.
template <typename T>
T byGrid(int layout, const T &four, const T &sixteen)
{
    if (layout == StackedWidgetView::FourLayout)
        return four;
    if (layout == StackedWidgetView::SixteenLayout)
        return sixteen;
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
