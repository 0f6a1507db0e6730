/*
 * Passes screen geometries to the host so that its apply callback never runs inside itself.
 * offer() either keeps a geometry for applyKept() or hands it to apply(), whose loop also serves
 * the calls that arrive while it runs.
 */
#include "ScreenChangeQueue.h"

ScreenChangeQueue::ScreenChangeQueue(Host host, QObject *parent) : QObject(parent), host(std::move(host)) {}

void ScreenChangeQueue::watch(QScreen *screen)
{
    if (!screen || screen == watched)
        return;
    stopWatching();
    watched = screen;
    connect(screen, &QScreen::geometryChanged, this, &ScreenChangeQueue::geometryChanged);
    connect(screen, &QScreen::logicalDotsPerInchChanged, this, &ScreenChangeQueue::dotsPerInchChanged);
}

void ScreenChangeQueue::stopWatching()
{
    if (watched)
        disconnect(watched, nullptr, this, nullptr);
    watched = nullptr;
}

void ScreenChangeQueue::offer(const QRect &geometry)
{
    if (!host.isShown()) {
        keptForShow = true;
        pendingGeometry = geometry;
        return;
    }
    apply(geometry);
}

void ScreenChangeQueue::applyKept()
{
    if (!keptForShow)
        return;
    keptForShow = false;
    apply(pendingGeometry);
}

void ScreenChangeQueue::apply(const QRect &geometry)
{
    // A nested call only leaves its geometry for the outer loop. If B and then C arrive while A is
    // applied, the host gets A and then C, and the count grows by 2.
    if (screenChangeLock) {
        pending = true;
        pendingGeometry = geometry;
        return;
    }
    screenChangeLock = true;
    QRect next = geometry;
    for (;;) {
        ++applied;
        host.apply(next);
        if (!pending)
            break;
        pending = false;
        next = pendingGeometry;
    }
    screenChangeLock = false;
}
