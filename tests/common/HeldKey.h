#pragma once

// A key held down as a keyboard holds it: one press, then the keyboard's
// auto-repeat (a release and a press, both marked as repeats) from a timer,
// so that the repeats keep coming inside whatever modal loop the press or a
// repeat opened, then the release. Every event takes the way a keyboard's
// takes (the window system's key event: shortcuts first, then the widget
// with the focus) and goes to the window that has the keyboard at that
// moment: an open menu, else the top modal window, else the window the key
// was first pressed in or, once that has closed, the shown window below it
// (its parent), as a window manager gives the keyboard to a dialog that
// opens and back to the window below when it closes. The window system's
// activation of that window comes on its own time, and a repeat can come
// before it: the key then goes to what the window has as its focus so far,
// or to the window itself when it has none yet. The helper sends so, without
// activating the window first, and sends one repeat as soon as a window
// opens while the key is down, before the window system's activation of it
// is handled (the moment a keyboard's next repeat may well come).
//
// On X11 a repeat is a release and a press with one timestamp, and Qt marks
// the pair as a repeat only when it has read both together; a pair read apart
// comes unmarked. With unmarkedRepeat set, the key's events carry a scan code
// and timestamps as the window system's do, and that repeat (counted from 1)
// comes so. Tests that use it need Qt's private GUI include folders.
#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <functional>

#include <qpa/qwindowsysteminterface.h>

class HeldKey : public QObject
{
public:
    // Presses key in window (which should have the keyboard); repeats follow
    // every intervalMs until releaseWhen holds (checked before each repeat),
    // then the key is released. The press may open a modal loop, in which
    // the repeats keep coming: the constructor returns when it has ended.
    HeldKey(QWidget *window, Qt::Key key, std::function<bool()> releaseWhen,
            Qt::KeyboardModifiers modifiers = Qt::NoModifier, int intervalMs = 30, int unmarkedRepeat = 0)
        : home(window), key(key), modifiers(modifiers), stop(std::move(releaseWhen)),
          unmarkedRepeat(unmarkedRepeat), intervalMs(intervalMs)
    {
        timer.setInterval(intervalMs);
        connect(&timer, &QTimer::timeout, this, &HeldKey::tick);
        timer.start();
        qApp->installEventFilter(this);
        send(QEvent::KeyPress, false);
    }
    ~HeldKey() override
    {
        qApp->removeEventFilter(this);
        if (!released)
            release();
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // A window shows: a repeat is asked for with the events already
        // waiting (which are handled before the window system's).
        if (event->type() == QEvent::Show && !event->spontaneous() && !released) {
            auto *widget = qobject_cast<QWidget *>(watched);
            if (widget && widget->isWindow() && widget->windowType() != Qt::Popup &&
                widget->windowType() != Qt::ToolTip)
                QCoreApplication::postEvent(this, new QEvent(RepeatNow), Qt::HighEventPriority);
        }
        return QObject::eventFilter(watched, event);
    }
    bool event(QEvent *event) override
    {
        if (event->type() != RepeatNow)
            return QObject::event(event);
        tick();
        return true;
    }

    bool isReleased() const { return released; }
    // Repeats sent so far (each a release and a press).
    int repeats() const { return repeatCount; }

    // The window a keyboard's key goes to now.
    QWidget *keyboardWindow() const
    {
        if (QWidget *popup = QApplication::activePopupWidget())
            return popup;
        if (QWidget *modal = QApplication::activeModalWidget(); modal && modal->isVisible())
            return modal;
        // The window of the press, or the one below it that is still shown.
        for (QWidget *below = home; below; below = below->parentWidget())
            if (below->isVisible())
                return below->window();
        return nullptr;
    }

private:
    static constexpr QEvent::Type RepeatNow = QEvent::Type(QEvent::User + 71);

    QString text() const
    {
        switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            return QStringLiteral("\r");
        case Qt::Key_Space:
            return QStringLiteral(" ");
        case Qt::Key_Escape:
            return QStringLiteral("\x1b");
        default:
            if (key >= Qt::Key_A && key <= Qt::Key_Z)
                return QString(QChar('a' + (key - Qt::Key_A)));
            return QString();
        }
    }
    // The X11 key code of the key, as a keyboard's events carry it.
    quint32 scanCode() const
    {
        switch (key) {
        case Qt::Key_Return:
            return 36;
        case Qt::Key_Enter:
            return 104;
        case Qt::Key_Space:
            return 65;
        case Qt::Key_Escape:
            return 9;
        default:
            return 8 + quint32(key & 0x7f);
        }
    }
    void send(QEvent::Type type, bool autoRepeat)
    {
        QWidget *target = keyboardWindow();
        if (!target || !target->windowHandle())
            return;
        if (unmarkedRepeat == 0) {
            qt_handleKeyEvent(target->windowHandle(), type, key, modifiers, text(), autoRepeat);
            return;
        }
        QWindowSystemInterface::handleExtendedKeyEvent(
            target->windowHandle(), time, type, key, modifiers, scanCode(), 0, 0, text(), autoRepeat);
        // Handled now, as qt_handleKeyEvent's are.
        QWindowSystemInterface::flushWindowSystemEvents();
    }
    void tick()
    {
        if (released)
            return;
        if (stop && stop()) {
            release();
            return;
        }
        ++repeatCount;
        time += ulong(intervalMs);
        // Armed anew: a timer does not fire again inside its own handler, so
        // a modal loop that this repeat opens would get no more repeats.
        timer.start();
        const bool marked = repeatCount != unmarkedRepeat;
        send(QEvent::KeyRelease, marked);
        send(QEvent::KeyPress, marked);
    }
    void release()
    {
        released = true;
        timer.stop();
        time += ulong(intervalMs);
        send(QEvent::KeyRelease, false);
    }

    QPointer<QWidget> home;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    std::function<bool()> stop;
    QTimer timer;
    bool released = false;
    int repeatCount = 0;
    int unmarkedRepeat = 0;
    int intervalMs = 30;
    // The window system's time of the events, in ms.
    ulong time = 500000;
};
