#pragma once

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>

#include <functional>

// Small helpers shared by the widget tests.
namespace WidgetTest {

// The form loader loads Qt's Designer plug-ins, among them the web view's,
// which wants shared OpenGL contexts set before the application object.
inline const bool sharedContexts = [] {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return true;
}();

// Sends one mouse event straight to the widget (no pointer warping).
inline void sendMouse(QWidget *widget, QEvent::Type type, const QPoint &pos, Qt::MouseButton button,
                      Qt::MouseButtons buttons)
{
    QMouseEvent event(type, QPointF(pos), QPointF(widget->mapToGlobal(pos)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

inline void press(QWidget *widget, const QPoint &pos, Qt::MouseButton button = Qt::LeftButton)
{
    sendMouse(widget, QEvent::MouseButtonPress, pos, button, button);
}

inline void release(QWidget *widget, const QPoint &pos, Qt::MouseButton button = Qt::LeftButton)
{
    sendMouse(widget, QEvent::MouseButtonRelease, pos, button, Qt::NoButton);
}

inline void move(QWidget *widget, const QPoint &pos, Qt::MouseButtons buttons = Qt::NoButton)
{
    sendMouse(widget, QEvent::MouseMove, pos, Qt::NoButton, buttons);
}

// Runs action on the modal dialog as soon as one shows (for exec()).
inline void whenModal(std::function<void(QWidget *)> action)
{
    auto *timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        action(modal);
    });
    timer->start();
}

// The children of that class below the widget that are not hidden (the focus
// mark hides the frame the focus left at once and deletes it later).
template<class T> int shownChildren(const QWidget *widget, Qt::FindChildOptions options = Qt::FindChildrenRecursively)
{
    int count = 0;
    for (const T *child : widget->findChildren<T *>(QString(), options))
        count += !child->isHidden();
    return count;
}

inline QColor pixelAt(const QImage &image, const QPoint &point)
{
    return QColor::fromRgba(image.pixel(point));
}

} // namespace WidgetTest
