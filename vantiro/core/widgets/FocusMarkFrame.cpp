#include "FocusMarkFrame.h"

#include <QEvent>
#include <QPainter>

FocusMarkFrame::FocusMarkFrame(QWidget *button) : QWidget(button)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(button->rect());
    button->installEventFilter(this);
    raise();
    show();
}

QColor FocusMarkFrame::colour()
{
    return QColor(Qt::white);
}

int FocusMarkFrame::lineWidth()
{
    return 2;
}

bool FocusMarkFrame::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        setGeometry(parentWidget()->rect());
    return QWidget::eventFilter(watched, event);
}

void FocusMarkFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal width = lineWidth();
    painter.setPen(QPen(colour(), width));
    painter.setBrush(Qt::NoBrush);
    // The line's outer edge on the button's edge; corners rounded a little,
    // as the program's buttons are.
    const QRectF edge = QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2);
    painter.drawRoundedRect(edge, width, width);
}
