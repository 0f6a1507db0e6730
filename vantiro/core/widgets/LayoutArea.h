#pragma once

#include <QSize>

class QWidget;

// The screen area each of the program's two layouts (1080 and 720) needs, and
// the available area of the screen a window is on. The start-up choice and
// the operator's later choice use the same rule.
class LayoutArea
{
public:
    // The area the main page's form is drawn for at the 1080 layout.
    static QSize mainWindowAt1080();
    // Whether the layout (1080 or 720) fits an available area. The 720 layout
    // is the smallest there is and always fits.
    static bool fits(int layout, const QSize &available);
    // The larger layout that fits the area.
    static int largestFitting(const QSize &available);
    // The available area (without panels) of the screen widget's window is
    // on, else of the primary screen; invalid without any screen.
    static QSize availableFor(const QWidget *widget);
};
