#pragma once

#include <QMutex>
#include <QSet>
#include <QString>

#include <functional>

// Passes a report to its sink once per cause, however often the cause comes
// back: for conditions met on every call (a runtime folder refused, a peer
// refused at each connection) that would otherwise flood the log. A report
// made while there is no sink is dropped and not remembered. Any thread.
class OnceReporter
{
public:
    using Sink = std::function<void(const QString &)>;

    explicit OnceReporter(Sink sink = Sink()) : sink(std::move(sink)) {}

    // A new sink hears every cause again.
    void setSink(Sink newSink);
    // Passes `text` on unless `cause` has been passed on already; true when
    // it was passed on.
    bool report(const QString &cause, const QString &text);

private:
    QMutex mutex;
    Sink sink;
    QSet<QString> reported;
};
