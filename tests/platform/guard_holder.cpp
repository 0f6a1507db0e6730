// Test peer: holds a single-instance guard until killed.
//   platform_guard_holder KEY          acquire, listen, report raise requests
//   platform_guard_holder KEY attach   only create the segment, no socket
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
