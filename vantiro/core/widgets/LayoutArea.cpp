#include "LayoutArea.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

QSize LayoutArea::mainWindowAt1080()
{
    // The main page's form at 1080 is drawn for a full HD screen less a panel
    // and a title bar; on less, its right column and buttons fall off screen.
    return QSize(1920, 1009);
}

bool LayoutArea::fits(int layout, const QSize &available)
{
    if (layout != 1080)
        return true;
    const QSize needed = mainWindowAt1080();
    return available.width() >= needed.width() && available.height() >= needed.height();
}

int LayoutArea::largestFitting(const QSize &available)
{
    return fits(1080, available) ? 1080 : 720;
}

QSize LayoutArea::availableFor(const QWidget *widget)
{
    QScreen *screen = widget ? widget->window()->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().size() : QSize();
}
