// Test peer: holds a single-instance guard until killed, or asks the running
// copy to raise its windows. Refused peers are reported on stdout
// ("refused <text>").
//   platform_guard_holder KEY          acquire, listen, report raise requests
//   platform_guard_holder KEY attach   only create the segment, no socket
//   platform_guard_holder KEY raise    ask the running copy: "answered 1" or "answered 0"
#include "LocalPeer.h"
#include "SingleInstanceGuard.h"

#include <QCoreApplication>
#include <QSharedMemory>
#include <QTextStream>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2)
        return 2;
    QTextStream out(stdout);
    LocalPeer::setReporter([&out](const QString &text) { out << "refused " << text << Qt::endl; });
    SingleInstanceGuard guard(args.at(1));
    if (args.size() > 2 && args.at(2) == QLatin1String("attach")) {
        QSharedMemory memory;
        memory.setNativeKey(guard.segmentKey());
        if (!memory.create(SingleInstanceGuard::SegmentSize)) {
            out << "failed " << memory.errorString() << Qt::endl;
            return 3;
        }
        out << "ready" << Qt::endl;
        return app.exec();
    }
    if (args.size() > 2 && args.at(2) == QLatin1String("raise")) {
        guard.setTimeout(10000);
        const bool answered = guard.requestRaise();
        out << "answered " << (answered ? 1 : 0) << Qt::endl;
        return 0;
    }
    const SingleInstanceGuard::State state = guard.acquire();
    if (state != SingleInstanceGuard::State::Acquired || !guard.listen()) {
        out << "failed " << int(state) << Qt::endl;
        return 1;
    }
    QObject::connect(&guard, &SingleInstanceGuard::raiseRequested,
                     [&out] { out << "raise request" << Qt::endl; });
    out << "ready" << Qt::endl;
    return app.exec();
}
