#include "OnceReporter.h"

#include <QMutexLocker>

void OnceReporter::setSink(Sink newSink)
{
    QMutexLocker locker(&mutex);
    sink = std::move(newSink);
    reported.clear();
}

bool OnceReporter::report(const QString &cause, const QString &text)
{
    QMutexLocker locker(&mutex);
    if (!sink || reported.contains(cause))
        return false;
    reported.insert(cause);
    const Sink target = sink;
    // The sink may log, and a logger may ask for a folder again: not under the lock.
    locker.unlock();
    target(text);
    return true;
}
