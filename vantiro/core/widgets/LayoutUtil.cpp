/*
 * Picks a scroll-bar sheet by appResolution, reads it and sets it on a bar, with both public
 * setters going through applySheet. The size is chosen anew at each call, so a bar styled earlier
 * keeps its sheet until it is styled again.
 */
#include "LayoutUtil.h"

#include "WidgetUtil.h"

#include <AppGlobals.h>

#include <QAbstractScrollArea>
#include <QScrollBar>

LayoutUtil::LayoutUtil(QObject *parent) : QObject(parent) {}

LayoutUtil::~LayoutUtil() = default;

QString LayoutUtil::verticalSheetFile()
{
    return appResolution == 720 ? QStringLiteral("layoutVerticalScrollBar_728.qss")
                                : QStringLiteral("layoutVerticalScrollBar_1080.qss");
}

QString LayoutUtil::horizontalSheetFile()
{
    return appResolution == 720 ? QStringLiteral("layoutHorizontalScrollBar_728.qss")
                                : QStringLiteral("layoutHorizontalScrollBar_1080.qss");
}

void LayoutUtil::applySheet(QWidget *bar, const QString &fileName)
{
    if (!bar)
        return;
    util.resetScale();
    const QString sheet = WidgetUtil::readStyleSheet(fileName);
    // An empty sheet is not set, as it would wipe the style the bar already has.
    if (!sheet.isEmpty())
        bar->setStyleSheet(sheet);
}

void LayoutUtil::setScrollAreaStyle(QAbstractScrollArea *area)
{
    if (!area)
        return;
    applySheet(area->verticalScrollBar(), verticalSheetFile());
    applySheet(area->horizontalScrollBar(), horizontalSheetFile());
}

void LayoutUtil::setVerticalScrollBarStyle(QWidget *bar)
{
    applySheet(bar, verticalSheetFile());
}
