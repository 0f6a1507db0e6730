#include "WindowRaiser.h"

#include <QApplication>
#include <QWidget>

int WindowRaiser::raiseVisibleTopLevelWidgets()
{
    int raised = 0;
    const QWidgetList widgets = QApplication::topLevelWidgets();
    for (QWidget *widget : widgets) {
        // Menus, tooltips and the desktop are top-level too, but no window of their own.
        if (!widget->isVisible() || !widget->isWindow() || widget->windowType() == Qt::Popup ||
            widget->windowType() == Qt::ToolTip || widget->windowType() == Qt::Desktop)
            continue;
        // Restore a minimized window to what it was before (maximized stays so).
        if (widget->isMinimized())
            widget->setWindowState(widget->windowState() & ~Qt::WindowMinimized);
        widget->raise();
        widget->activateWindow();
        ++raised;
    }
    return raised;
}
