#pragma once

#include "NDISourceInfo.h"
#include "NdiRuntime.h"

#include <QObject>

#include <atomic>

// Runs the engine's find passes on its work thread: each pass waits
// findWaitTries times for the runtime to report a change of sources, then turns
// the sources it last got into an NdiFindPass (copied, so nothing refers to
// the runtime's array afterwards) and hands it over with emitRunFinished.
// A runtime's wait blocks for its whole time while nothing changes, so the
// sources are also handed over (emitSourcesChanged) as soon as a wait reports
// a change, and, when the finder watches, it goes on waiting after the pass
// until it is asked to leave: a source is listed when the runtime sees it,
// not at the end of a pass or at the next search.
// The find instance belongs to the engine, which keeps it alive while the
// finder is busy.
//
// Threads: getNDIDevice runs on the work thread; the engine reads and sets the
// atomics from its own thread.
class NDIFinder : public QObject
{
    Q_OBJECT

public:
    static constexpr int DefaultFindWaitMs = 2000;
    static constexpr int FindWaitTries = 5;

    NDIFinder(NDIlib_find_instance_t findInstance, const NdiRuntime *runtime,
              int findWaitMs = DefaultFindWaitMs, bool watch = false, QObject *parent = nullptr);
    ~NDIFinder() override;

    // The address part of a URL: the text before its last ":", "" without one.
    static QString ipOfUrl(const QString &url);
    // Company and device of an NDI name: "MAKER (UNIT)" gives "MAKER" and
    // "UNIT"; a name without " (" gives " " and the whole name; the device ends
    // before the name's last character and is "" when nothing is left.
    static void splitName(const QString &ndiName, QString *companyName, QString *deviceName);
    // The tables of one pass over the given sources.
    static NdiFindPass buildPass(const NdiSourceList &sources);

    // False from the engine's request of a pass until the pass has ended.
    std::atomic<bool> isFindSrcFinish{true};
    // Ends a pass at its next check (at most one find wait later), without
    // emitRunFinished, and every later one at once.
    std::atomic<bool> stopRequested{false};
    // True from the engine's request of a pass until getNDIDevice has
    // returned (the pass and the watch after it); the find instance is in use
    // meanwhile.
    std::atomic<bool> busy{false};
    // Ends the current pass (without emitRunFinished) or watch at its next
    // check; the engine clears it when it asks for a pass.
    std::atomic<bool> leaveRequested{false};

public slots:
    // One find pass, then, when watching, waits until asked to leave or stop.
    void getNDIDevice();

signals:
    // The end of a pass.
    void emitRunFinished(const NdiFindPass &pass);
    // A wait reported sources that differ from those handed over last.
    void emitSourcesChanged(const NdiFindPass &pass);
    // getNDIDevice has returned (busy is false): the finder is idle.
    void emitLoopEnded();

private:
    bool leaving() const { return stopRequested.load() || leaveRequested.load(); }
    // Waits once; on a change fetches the sources into *sources (logged) and
    // hands them over when they differ from those handed over last.
    void waitOnce(const QString &who, int r, NdiSourceList *sources, bool logUnchanged);
    void publish(const NdiSourceList &sources);
    void endLoop();

    const NDIlib_find_instance_t findInstance;
    const NdiRuntime *const runtime;
    const int findWaitMs;
    const bool watch;
    // Work thread only: the sources handed over last.
    NdiSourceList published;
};
