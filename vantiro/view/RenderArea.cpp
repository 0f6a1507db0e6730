/*
 * setLevel keeps a clamped level and asks for a repaint; paintEvent then draws everything anew
 * from that level and the current appResolution.
 */
#include "RenderArea.h"

#include "AppGlobals.h"
#include "AppUiLoader.h"

#include <QPainter>

RenderArea::RenderArea(QWidget *parent) : QWidget(parent)
{
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    setMinimumSize(200, 30);
}

void RenderArea::registerWithFormLoader()
{
    if (!AppUiLoader::isRegistered(QStringLiteral("RenderArea")))
        AppUiLoader::registerClass<RenderArea>(QStringLiteral("RenderArea"));
}

void RenderArea::setLevel(double value)
{
    m_level = qBound(0.0, value, 1.0);
    // Only queues a repaint, so several levels set before it runs give one paint of the last.
    update();
}

void RenderArea::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    const bool layout1080 = appResolution == 1080;
    const QString picture = layout1080 ? QStringLiteral(":/picture/Picture/level_normal.png")
                                       : QStringLiteral(":/picture720p/Picture_720p/level_normal.png");
    const QRect source = layout1080 ? QRect(0, 0, 255, 20) : QRect(0, 0, 182, 17);
    // The path is kept even when loading fails, so a missing picture is not tried again at each
    // paint.
    if (m_pixmapPath != picture) {
        m_pixmap.load(picture);
        m_pixmapPath = picture;
    }

    const QRect viewport = painter.viewport();
    const int left = viewport.left();
    const int top = viewport.top();
    const int right = viewport.right();
    const int bottom = viewport.bottom();
    const QRect frame(left, top + 2, right, bottom - 2);
    painter.fillRect(frame, QColor(0x8c, 0x8c, 0x8c));
    // QRect::right() is left + width - 1: a widget 200 wide at level 0.5 gets int(199 * 0.5) = 99
    // pixels.
    const int barWidth = int((right - left) * m_level);
    painter.fillRect(QRect(left, top + 2, barWidth, bottom - 2), QColor(0x05, 0x99, 0xff));
    if (!m_pixmap.isNull())
        painter.drawPixmap(frame, m_pixmap, source);
}
