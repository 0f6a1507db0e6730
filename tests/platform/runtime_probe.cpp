// Where the private runtime folder lies for the user and the environment this
// program runs with: the tests run it as another uid inside a user namespace
// of its own, where every other user's folder shows as the overflow uid.
// Prints "report <text>" for each candidate skipped (or the last resort
// used), then "path <folder>" (empty when none) and "error <why>".
#include "PrivateRuntimeDir.h"

#include <HelperOutput.h>

#include <QCoreApplication>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    using HelperOutput::say;
    PrivateRuntimeDir::setReporter([](const QString &text) { say(QStringLiteral("report ") + text); });
    QString error;
    const QString path = PrivateRuntimeDir::path(&error);
    say(QStringLiteral("path ") + path);
    say(QStringLiteral("error ") + error);
    return 0;
}
