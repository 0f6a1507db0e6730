// Where the private runtime folder lies for the user and the environment this
// program runs with: the tests run it as another uid inside a user namespace
// of its own, where every other user's folder shows as the overflow uid.
// Prints "report <text>" for each candidate skipped (or the last resort
// used), then "path <folder>" (empty when none) and "error <why>".
#include "PrivateRuntimeDir.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    auto say = [](const QString &line) {
        std::printf("%s\n", line.toLocal8Bit().constData());
        std::fflush(stdout);
    };
    PrivateRuntimeDir::setReporter([&say](const QString &text) { say(QStringLiteral("report ") + text); });
    QString error;
    const QString path = PrivateRuntimeDir::path(&error);
    say(QStringLiteral("path ") + path);
    say(QStringLiteral("error ") + error);
    return 0;
}
