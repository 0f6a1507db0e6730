#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QScreen>

#include <functional>

// The screen changes of one window, one at a time: it watches the screen that
// holds the window, keeps a change that comes while the window is hidden for
// its next show, and, since applying a change pumps events, applies a change
// that arrives meanwhile once right after the running one instead of waiting
// for it. No widgets.
class ScreenChangeQueue : public QObject
{
    Q_OBJECT

public:
    struct Host
    {
        // Whether the window is shown; a change to a hidden window waits.
        std::function<bool()> isShown;
        // Applies one change; may pump events and so offer the next.
        std::function<void(const QRect &)> apply;
    };

    explicit ScreenChangeQueue(Host host, QObject *parent = nullptr);

    // Watches `screen` instead of the screen watched so far; nothing for a
    // null screen or the one already watched.
    void watch(QScreen *screen);
    void stopWatching();
    QScreen *watchedScreen() const { return watched; }

    // A new geometry: applied now when the window is shown, else at its next show.
    void offer(const QRect &geometry);
    // The window was shown: applies the change kept while it was hidden.
    void applyKept();
    // Applies `geometry`; while a change is being applied, the latest
    // geometry that arrives is applied once after it.
    void apply(const QRect &geometry);

    // How many changes were applied (a re-entrant one counts once, after the
    // running one).
    int applications() const { return applied; }

signals:
    // The watched screen's notices.
    void geometryChanged(QRect geometry);
    void dotsPerInchChanged(qreal dpi);

private:
    Host host;
    QPointer<QScreen> watched;
    bool screenChangeLock = false; // a change is being applied
    bool pending = false;          // one arrived meanwhile
    bool keptForShow = false;      // one arrived while the window was hidden
    QRect pendingGeometry;         // the geometry of either
    int applied = 0;
};
