/*
 * Draws the switch and moves its thumb a pixel per timer tick towards the end that the state asks
 * for. A click changes nothing here: the owner hears the signal and calls setToggle, which starts
 * the timer, and each tick repaints until the thumb rests.
 */
#include "SwitchControl.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

SwitchControl::SwitchControl(short trackWidth, short trackHeight, short cornerRadius, short margin,
                             short thumbDiameter, QWidget *parent)
    : QWidget(parent), W(trackWidth), H(trackHeight), r(cornerRadius), M(margin), D(thumbDiameter),
      timer(new QTimer(this))
{
    // An odd difference would put the thumb half a pixel off centre.
    if ((H - D) % 2 != 0)
        D = H > D ? short(D - 1) : short(D + 1);
    // Room for a thumb that is taller than the track: with H 14, D 20 and M 2 the margin becomes
    // 6.
    if (D > H)
        M = short(qMax<int>(M, D - H));
    radius = r;
    setFixedWidth(W + 2 * M);
    setFixedHeight(qMax(H, D) + 2 * M);
    setCursor(Qt::PointingHandCursor);
    connect(timer, &QTimer::timeout, this, &SwitchControl::onTimeout);
}

QSize SwitchControl::sizeHint() const
{
    return QSize(2 * (H + M), H + 2 * M);
}

QSize SwitchControl::minimumSizeHint() const
{
    return sizeHint();
}

int SwitchControl::checkedOffset() const
{
    // With W 36, H 20, D 16 and M 2 the width is 40 and m is 6, so the thumb rests at 40 - 6 - 16
    // = 18.
    const int m = H > D ? H - D + M : M;
    return width() - m - D;
}

bool SwitchControl::isAnimating() const
{
    return timer->isActive();
}

void SwitchControl::setToggle(bool on)
{
    checked = on;
    // A change in mid-slide turns the thumb round where it is; if it is already at rest, the first
    // tick stops the timer.
    timer->start(StepMs);
}

void SwitchControl::onTimeout()
{
    if (checked) {
        const int end = checkedOffset();
        if (xOffset < end)
            xOffset += 1;
        if (xOffset >= end)
            timer->stop();
    } else {
        if (xOffset > 0)
            xOffset -= 1;
        if (xOffset <= 0)
            timer->stop();
    }
    update();
}

QRect SwitchControl::thumbRect() const
{
    const int x = H >= D ? int(xOffset) + M + (H - D) / 2 : int(xOffset) + M;
    // Negative for a thumb taller than the track, which then sticks out evenly, as the constructor
    // made the difference even.
    const int y = int(yOffset) + M + (H - D) / 2;
    return QRect(x, y, D, D);
}

void SwitchControl::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    if (isEnabled()) {
        painter.setBrush(checked ? onColor : offColor);
        painter.setOpacity(checked ? 0.6 : 0.8);
    } else {
        painter.setBrush(Qt::black);
        painter.setOpacity(0.26);
    }
    painter.drawRoundedRect(QRectF(M, M, width() - M, H), radius, radius);
    painter.setOpacity(1.0);
    painter.setBrush(isEnabled() ? thumbColor : disabledThumbColor);
    painter.drawEllipse(thumbRect());
}

void SwitchControl::mousePressEvent(QMouseEvent *event)
{
    if (!isEnabled()) {
        event->ignore();
        return;
    }
    // An ignored press goes on to the parent widget.
    if (event->buttons() & Qt::LeftButton)
        event->accept();
    else
        event->ignore();
}

void SwitchControl::mouseReleaseEvent(QMouseEvent *event)
{
    if (!isEnabled() || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    emit clicked();
}

void SwitchControl::resizeEvent(QResizeEvent *event)
{
    // The resting place depends on the width, so the thumb starts again from the off end and
    // slides to its place.
    xOffset = 0;
    yOffset = 0;
    QWidget::resizeEvent(event);
    timer->start(StepMs);
}
