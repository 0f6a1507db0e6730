#pragma once

#include "NDISourceInfo.h"
#include "NdiRuntime.h"

#include <QObject>

#include <atomic>

// Runs the engine's find passes on its work thread: each pass waits
// findWaitTries times for the runtime to report a change of sources, then turns
// the sources it last got into an NdiFindPass (copied, so nothing refers to
// the runtime's array afterwards) and hands it over with emitRunFinished.
// The find instance belongs to the engine, which keeps it alive while a pass
// may run.
//
// Threads: getNDIDevice runs on the work thread; the engine reads and sets the
// two atomics from its own thread.
class NDIFinder : public QObject
{
    Q_OBJECT

public:
    static constexpr int DefaultFindWaitMs = 2000;
    static constexpr int FindWaitTries = 5;

    NDIFinder(NDIlib_find_instance_t findInstance, const NdiRuntime *runtime,
              int findWaitMs = DefaultFindWaitMs, QObject *parent = nullptr);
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
    // emitRunFinished.
    std::atomic<bool> stopRequested{false};

public slots:
    // One find pass.
    void getNDIDevice();

signals:
    void emitRunFinished(const NdiFindPass &pass);

private:
    const NDIlib_find_instance_t findInstance;
    const NdiRuntime *const runtime;
    const int findWaitMs;
};
