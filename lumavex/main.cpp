// Entry of Lumavex, Vantiro's NDI helper: the log file, the arguments, the tray
// window (or a hidden one without a system tray) that owns the link server,
// the event loop, and an orderly shutdown however the loop ends.
#include "DialogService.h"
#include "NdiDiscoveryCheck.h"
#include "NdiRuntime.h"
#include "NDIServiceTimeouts.h"
#include "Util.h"

#include <AutoSerialFileLogger.h>
#include <LocalPeer.h>
#include <PrivateRuntimeDir.h>
#include <Scribora.h>
#include <UnixSignalWatcher.h>

#include <QApplication>
#include <QSystemTrayIcon>

#include <csignal>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    // Lumavex's data folder is ~/.local/share/Lumavex, beside Vantiro's.
    QCoreApplication::setOrganizationName(QString());
    QCoreApplication::setApplicationName(QStringLiteral("Lumavex"));

    Scribora *scribora = Scribora::getSysScribora();
    Util::removeOldLogFiles();
    AutoSerialFileLogger logger(Util::logFilePattern());
    scribora->setLogger(&logger);

    // Vantiro names its settings file; Lumavex finds the same file by its own
    // rule (Util::getSystemSettingPath), so the path is only logged.
    QString iniPath;
    const QStringList arguments = QCoreApplication::arguments();
    for (int i = 0; i + 1 < arguments.size(); ++i) {
        if (arguments.at(i) == QLatin1String("-iniPath")) {
            iniPath = arguments.at(i + 1);
            break;
        }
    }

    Util::loadLogLevel();
    scribora->startLog();
    // A runtime folder others could reach is skipped, and that is said once.
    PrivateRuntimeDir::setReporter(
        [](const QString &text) { Util::writeLog(3, QStringLiteral("PrivateRuntimeDir::path ; %1").arg(text)); });
    // A process of another user at the link's socket: refused, said once per user.
    LocalPeer::setReporter([](const QString &text) { Util::writeLog(2, text); });
    Util::writeLog(4, QStringLiteral("Start"));
    for (int i = 0; i < argc; ++i)
        Util::writeLog(4, QStringLiteral("argv[%1] %2").arg(i).arg(QString::fromUtf8(argv[i])));
    if (!iniPath.isEmpty())
        Util::writeLog(4, QStringLiteral("main ; -iniPath %1 ; settings are read from %2")
                              .arg(iniPath, Util::getSystemSettingPath()));

    const NDIServiceTimeouts::Result timeouts = NDIServiceTimeouts::fromEnvironment();
    for (const QString &problem : timeouts.problems)
        Util::writeLog(
            3,
            QStringLiteral("main ; %1 ; %2").arg(QLatin1String(NDIServiceTimeouts::VariableName), problem));
    if (!timeouts.applied.isEmpty())
        Util::writeLog(4, QStringLiteral("main ; %1 ; time-outs %2")
                              .arg(QLatin1String(NDIServiceTimeouts::VariableName),
                                   timeouts.applied.join(QLatin1Char(','))));

    // Vantiro's quit request (and a system shutdown) is SIGTERM: the loop ends
    // as the tray's Quit ends it, and the same shutdown follows.
    UnixSignalWatcher signalWatcher({SIGTERM, SIGINT});
    QObject::connect(&signalWatcher, &UnixSignalWatcher::signalReceived, &app, [](int number) {
        Util::writeLog(4, QStringLiteral("main ; signal %1 received, quitting").arg(number));
        QCoreApplication::quit();
    });

    // The tray window hides itself; closing it must not end Lumavex.
    QApplication::setQuitOnLastWindowClosed(false);
    DialogService::Options options;
    options.timing = timeouts.timing;
    options.trayIcon = QSystemTrayIcon::isSystemTrayAvailable();
    if (!options.trayIcon)
        // Vantiro restarts a Lumavex that ends: stopping here would loop.
        Util::writeLog(3, QStringLiteral("main ; I couldn't detect any system tray on this system. ; running "
                                         "hidden without a tray icon ; end Lumavex with SIGTERM"));

    int result = 0;
    {
        DialogService window(options);
        if (options.trayIcon)
            window.show();
        // The runtime is loaded now; say once when it can find no announced source.
        NdiDiscoveryCheck discoveryCheck;
        discoveryCheck.start(*NdiRuntime::instance());
        result = app.exec();
        Util::writeLog(4, QStringLiteral("main ; event loop ended with %1").arg(result));
    }
    // The window's destructor has closed Lumavex's log; no line may reach the
    // file logger once it is gone.
    scribora->stopLog();
    scribora->setLogger(nullptr);
    return result;
}
