#pragma once

#include <Util.h>

#include <QList>
#include <QObject>

// Relays mouse presses and releases and the Up and Down keys of the watched
// objects (a table and its viewport) as signals. Installed as an application
// event filter; it never consumes an event.
class EventObject : public QObject
{
    Q_OBJECT

public:
    explicit EventObject(QObject *parent = nullptr);

    void setWatchedObjects(const QList<QObject *> &objects) { watched = objects; }
    QList<QObject *> watchedObjects() const { return watched; }

signals:
    void emitMouseButtonPressEvent();
    void emitMouseButtonReleaseEvent();
    void emitKeyPressUpEvent();
    void emitKeyPressDownEvent();
    void emitKeyReleaseUpEvent();
    void emitKeyReleaseDownEvent();

protected:
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    QList<QObject *> watched;
    Util util;
};
