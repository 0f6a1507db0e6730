#pragma once

#include <QByteArray>
#include <QString>

// Qt WebEngine (the privacy page, a camera's web page) refuses to start as
// root unless its sandbox is switched off, and then ends the whole program.
// Run as root, the program switches the sandbox off for itself, before the
// application object exists, and says so in its log once the log is open.
class WebEngineSandbox
{
public:
    // Before the application object: as root, and when the variable is not
    // set yet, sets QTWEBENGINE_DISABLE_SANDBOX=1. True when it set it.
    static bool switchOffForRoot();
    // After the log is open: the line that says the sandbox was switched off,
    // and whether uid 0 is the real root or only root of a user namespace.
    static void logSwitchedOff();

    // Who uid 0 is, from the text of /proc/self/uid_map: "root" in the
    // machine's own user namespace, else "uid 0 in a user namespace (uid N
    // outside)".
    static QString rootKind(const QByteArray &uidMap);

    // The variable Qt WebEngine reads.
    static const char *variableName() { return "QTWEBENGINE_DISABLE_SANDBOX"; }
};
