/*
 * Turns raw mouse and key events into press, click, enter and leave signals, and runs a delayed
 * tooltip beside them. A left press sets isPressed, and the release emits clicked() only if
 * nothing has cleared that flag meanwhile. In tooltip mode every move stores the pointer position
 * and restarts the single-shot timer, whose timeout shows the full text there. Leaving, by
 * whichever event it is noticed, goes through handleLeave(), which cancels both the tooltip and
 * the press.
 */
#include "ClickableLabel.h"

#include "PlainText.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QToolTip>

namespace {
constexpr int TipOffsetX = 15;
}

ClickableLabel::ClickableLabel(QWidget *parent) : QLabel(parent)
{
    // Without tracking, moves arrive only while a button is held, and the tooltip timer would not
    // start on hovering.
    setMouseTracking(true);
}

ClickableLabel::~ClickableLabel()
{
    if (tipTimer) {
        tipTimer->disconnect();
        tipTimer->stop();
        delete tipTimer;
        tipTimer = nullptr;
    }
}

void ClickableLabel::setShowTip(bool on)
{
    tipMode = on;
    if (!on)
        QToolTip::hideText();
    if (!tipTimer) {
        tipTimer = new QTimer(this);
        tipTimer->setSingleShot(true);
        tipTimer->setInterval(tipDelayMs);
        connect(tipTimer, &QTimer::timeout, this, &ClickableLabel::showTipMessageWithLastPoint);
    }
}

void ClickableLabel::setTipText(const QString &text)
{
    fullText = text;
}

void ClickableLabel::restoreFullText()
{
    if (tipMode)
        setText(fullText);
}

void ClickableLabel::setTipDelay(int ms)
{
    tipDelayMs = qMax(0, ms);
    // Before the timer exists the delay is only stored; setShowTip() applies it on creation.
    if (tipTimer)
        tipTimer->setInterval(tipDelayMs);
}

void ClickableLabel::setTipFont(const QFont &font)
{
    // QToolTip has one font for the whole application, so this changes the tooltips of other
    // widgets too.
    QToolTip::setFont(font);
}

void ClickableLabel::showTipMessageWithLastPoint()
{
    // setShowTip(false) leaves a running timer alone, so a timeout can still arrive after the mode
    // is off.
    if (tipMode)
        showTipAt(QPoint(lastX + TipOffsetX, lastY));
}

void ClickableLabel::showTipAt(const QPoint &globalPos)
{
    // Names come from cameras and users: shown as typed, never as markup.
    QToolTip::showText(globalPos, plainToolTip(fullText), this);
}

void ClickableLabel::mousePressEvent(QMouseEvent *event)
{
    if (isPressed)
        return;
    if (event->button() == Qt::LeftButton) {
        isPressed = true;
        emit pressed();
    }
}

void ClickableLabel::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Dragging off the label has already cleared isPressed, so a release outside is no click.
    if (isPressed) {
        emit clicked();
        if (tipMode)
            showTipAt(event->globalPos() + QPoint(TipOffsetX, 0));
    }
    isPressed = false;
}

void ClickableLabel::keyPressEvent(QKeyEvent *event)
{
    // A label that a form lets Tab reach is a link: the keys of a button
    // press it, once per press.
    const bool plain = event->modifiers() == Qt::NoModifier ||
                       (event->modifiers() == Qt::KeypadModifier && event->key() == Qt::Key_Enter);
    const int key = event->key();
    if (!plain || (key != Qt::Key_Return && key != Qt::Key_Enter && key != Qt::Key_Space)) {
        QLabel::keyPressEvent(event);
        return;
    }
    event->accept();
    if (event->isAutoRepeat() || !isEnabled())
        return;
    emit pressed();
    emit clicked();
}

void ClickableLabel::mouseMoveEvent(QMouseEvent *event)
{
    if (tipMode) {
        QToolTip::hideText();
        if (tipTimer)
            tipTimer->stop();
        lastX = event->globalPos().x();
        lastY = event->globalPos().y();
        // start() restarts a running timer: with moves at 0, 200 and 400 ms and a delay of 500,
        // the tooltip shows at 900 ms.
        if (tipTimer)
            tipTimer->start();
    }
    // While a button is held the label keeps the mouse grab and gets moves from outside it, so
    // leaving is detected by position. handleLeave() clears isPressed, which keeps further moves
    // from reporting it again.
    if (isPressed && !rect().contains(event->pos()))
        handleLeave();
}

void ClickableLabel::enterEvent(QEvent *event)
{
    QLabel::enterEvent(event);
    emit mouseEnterWidget();
}

void ClickableLabel::leaveEvent(QEvent *event)
{
    QLabel::leaveEvent(event);
    handleLeave();
}

void ClickableLabel::dragLeaveEvent(QDragLeaveEvent *event)
{
    QLabel::dragLeaveEvent(event);
    handleLeave();
}

void ClickableLabel::handleLeave()
{
    if (tipMode) {
        QToolTip::hideText();
        if (tipTimer)
            tipTimer->stop();
    }
    isPressed = false;
    emit mouseLeaveWidget();
}
