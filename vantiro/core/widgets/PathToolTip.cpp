#include "PathToolTip.h"

#include "MessageWrap.h"
#include "PlainText.h"

#include <QEvent>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QScreen>
#include <QToolTip>

PathToolTip::PathToolTip(QLabel *label) : QObject(label), label(label)
{
    setObjectName(QStringLiteral("PathToolTip"));
}

void PathToolTip::attach(QLabel *label)
{
    if (!label || label->findChild<PathToolTip *>(QStringLiteral("PathToolTip"), Qt::FindDirectChildrenOnly))
        return;
    // A tool tip takes the sheets of the widget it is shown for, and of that
    // widget's parents: their dark grounds and white letters would reach it.
    // The label's own rule comes first among them.
    label->setStyleSheet(label->styleSheet() + toolTipRule());
    label->installEventFilter(new PathToolTip(label));
}

QString PathToolTip::toolTipRule()
{
    return QStringLiteral("QToolTip{color:#000000;background-color:#ffffff;border:1px solid #565656;}");
}

bool PathToolTip::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != label || event->type() != QEvent::ToolTip || label->toolTip().isEmpty())
        return QObject::eventFilter(watched, event);
    const auto *help = static_cast<QHelpEvent *>(event);
    // Laid out for the screen the pointer is on; a tool tip wider than its
    // screen would be wrapped by Qt wherever a line may break.
    const QScreen *screen = QGuiApplication::screenAt(help->globalPos());
    if (!screen)
        screen = label->screen();
    const int width = screen ? screen->availableGeometry().width() * 9 / 10 : 0;
    QToolTip::showText(help->globalPos(),
                       plainToolTip(MessageWrap::toolTipLines(label->toolTip(), QToolTip::font(), width)),
                       label, QRect(), label->toolTipDuration());
    return true;
}
