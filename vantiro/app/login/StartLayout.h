#pragma once

#include <QSize>

class QScreen;

// Chooses the layout (1080 or 720) a start of the program uses: the operator's
// stored choice, else the larger layout when its main window fits the
// available area of the screen the log-in window opens on. It stores nothing:
// the setting is written only when the operator chooses a layout.
class StartLayout
{
public:
    // The area the main page's form is drawn for at the 1080 layout.
    static QSize mainWindowAt1080();
    // The layout for an available screen area, when none is stored.
    static int forArea(const QSize &available);
    // Setting/Resolution when it is stored, else forArea of the start screen.
    static int choose();
    // The screen under the mouse pointer, else the primary screen (may be null).
    static QScreen *startScreen();
    // Tests: an available area used in place of the start screen's; an invalid
    // size gives the screen's own back.
    static void setAvailableAreaOverride(const QSize &area);
};
