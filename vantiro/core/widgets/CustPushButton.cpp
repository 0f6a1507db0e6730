/*
 * A press starts one repeating timer at the first interval, its first timeout switches it to the
 * repeat interval, and the release stops it and restores the first interval for the next press.
 */
#include "CustPushButton.h"

#include <QMouseEvent>
#include <QTimer>

CustPushButton::CustPushButton(QWidget *parent) : QPushButton(parent), repeatTimer(new QTimer(this))
{
    repeatTimer->setSingleShot(false);
    connect(repeatTimer, &QTimer::timeout, this, &CustPushButton::onTimeOut);
}

void CustPushButton::setLongPressIntervals(int firstMs, int repeatMs)
{
    firstIntervalMs = qMax(1, firstMs);
    repeatIntervalMs = qMax(1, repeatMs);
    if (!held)
        interval = firstIntervalMs;
}

void CustPushButton::onTimeOut()
{
    interval = repeatIntervalMs;
    // With 500 and 50 ms the signals come 500, 550 and 600 ms after the press; later ticks find
    // the interval already set and leave the timer running.
    if (repeatTimer->interval() != repeatIntervalMs)
        repeatTimer->start(repeatIntervalMs);
    emit onBtnLongPressed();
}

void CustPushButton::mousePressEvent(QMouseEvent *event)
{
    if (!held) {
        held = true;
        repeatTimer->start(interval);
    }
    QPushButton::mousePressEvent(event);
}

void CustPushButton::mouseReleaseEvent(QMouseEvent *event)
{
    // The base handling emits clicked once for a release inside the button; an
    // extra emission here would run every command twice.
    QPushButton::mouseReleaseEvent(event);
    if (held) {
        repeatTimer->stop();
        held = false;
        interval = firstIntervalMs;
        emit releaseButton();
    }
}
