// Entry of the Vantiro program: one running copy per user, the log file, the
// main window and the event loop, then an orderly shutdown.
#include "Vantiro.h"

#include <AppLog.h>
#include <AutoSerialFileLogger.h>
#include <FirmwareUpdateVerdicts.h>
#include <HeapReturn.h>
#include <LocalPeer.h>
#include <LogFolder.h>
#include <MetaTypes.h>
#include <PrivateRuntimeDir.h>
#include <Scribora.h>
#include <SingleInstanceGuard.h>
#include <UnixSignalWatcher.h>
#include <Util.h>
#include <WebEngineSandbox.h>
#include <WindowRaiser.h>

#include <QApplication>

#include <csignal>

// Process id of the Vantiro already running; set only when this start found one.
unsigned int runningInstancePid = 0;

int main(int argc, char **argv)
{
    // Before any thread: camera streams come and go for days, and what their
    // large buffers freed must not stay with the heap.
    HeapReturn::fixThresholds();
    // Before the web engine can start: as root it needs its sandbox switched off.
    const bool webSandboxSwitchedOff = WebEngineSandbox::switchOffForRoot();
    // High-DPI screens: Qt's own handling on Linux, nothing to declare.
    // The form loader pulls in the web-view plugin, which needs shared contexts
    // before the application object exists.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // Settings then live in ~/.local/share/Vantiro/Vantiro.ini.
    QCoreApplication::setOrganizationName(QString());
    QCoreApplication::setApplicationName(QStringLiteral("Vantiro"));

    // A system shutdown or `kill` ends the program like closing its window,
    // from the first moment on: a signal that comes while the program starts
    // waits in the watcher's pipe instead of ending it half set up.
    bool closeRequested = false;
    UnixSignalWatcher signalWatcher({SIGTERM, SIGINT, SIGHUP});
    QObject::connect(&signalWatcher, &UnixSignalWatcher::signalReceived, &app, [&closeRequested](int number) {
        appLog(4, QStringLiteral("main ; signal %1 received, closing").arg(number));
        closeRequested = true;
        QApplication::closeAllWindows();
        QCoreApplication::quit();
    });

    SingleInstanceGuard guard(QStringLiteral("BraxelVantiro"));
    const SingleInstanceGuard::State guardState = guard.acquire();
    if (guardState == SingleInstanceGuard::State::OtherInstance) {
        // No window, no log file: bring the running copy to the front and leave.
        runningInstancePid = static_cast<unsigned int>(guard.runningInstancePid());
        guard.requestRaise();
        return 0;
    }
    // At once, so that a second start right after this one finds someone to
    // ask; a failure is logged once the log is open.
    const bool listening = guard.listen();

    registerVantiroMetaTypes();
    // The daily firmware check evaluates through the firmware update dialog, run hidden.
    FirmwareUpdateVerdicts::install();

    Scribora *scribora = Scribora::getSysScribora();
    appLogModuleName = QStringLiteral("Vantiro");
    const QString logFolder = vantiroLogFolder();
    prepareLogFolder();
    AutoSerialFileLogger logger(logFolder + QStringLiteral("Vantiro-") + QStringLiteral("YYMMDD-999.log"));
    scribora->setLogger(&logger);
    Util::applyLogLevelSetting();
    scribora->startLog();
    // A runtime folder others could reach is skipped, and that is said once.
    PrivateRuntimeDir::setReporter(
        [](const QString &text) { appLog(3, QStringLiteral("PrivateRuntimeDir::path ; %1").arg(text)); });
    // A process of another user at one of our sockets: refused, said once per user.
    LocalPeer::setReporter([](const QString &text) { appLog(2, text); });
    appLog(4, QStringLiteral("main ; Vantiro %1 started, pid = %2")
                  .arg(Util::versionText())
                  .arg(QCoreApplication::applicationPid()));
    if (webSandboxSwitchedOff)
        WebEngineSandbox::logSwitchedOff();
    if (guardState == SingleInstanceGuard::State::Unguarded && guard.segmentKey().isEmpty())
        appLog(3, QStringLiteral("main ; no private runtime folder, running without the single-instance guard"));
    else if (guardState == SingleInstanceGuard::State::Unguarded)
        appLog(3, QStringLiteral("main ; single-instance segment %1 is held by an unknown process, running "
                                 "without it")
                      .arg(guard.segmentKey()));
    if (!listening)
        appLog(3, QStringLiteral("main ; cannot listen on %1, a second start cannot raise this one")
                      .arg(guard.serverPath()));

    int result = 0;
    {
        Vantiro window;
        // The window has narrowed what an older version left open to others
        // ("Log" among it): a log folder another user's entry kept from this
        // start is taken back now, and the log written from here on (with
        // the lines logged so far).
        if (retryLogFolder()) {
            scribora->stopLog();
            scribora->startLog();
        }
        QObject::connect(&guard, &SingleInstanceGuard::raiseRequested, &window, [] {
            const int raised = WindowRaiser::raiseVisibleTopLevelWidgets();
            appLog(4,
                   QStringLiteral("main ; raise request from a second start, %1 windows raised").arg(raised));
        });
        // A signal taken while the window was being built (its start-up
        // waits run events) came before the event loop, which quit() cannot end.
        if (!closeRequested) {
            window.show();
            window.tellLogFolderClaim(logFolder, logFolderClaim());
            result = app.exec();
        }
        appLog(4, QStringLiteral("main ; event loop ended with %1").arg(result));
    }
    // The main window's destructor has closed the log call; nothing is logged
    // from here on.
    appLogClosed = true;
    // No line may reach the file logger once it is gone.
    scribora->stopLog();
    scribora->setLogger(nullptr);
    return result;
}
