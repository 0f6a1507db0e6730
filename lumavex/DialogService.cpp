#include "DialogService.h"

#include "NDIServer.h"
#include "Util.h"

#include <PlainToolTip.h>
#include <Scribora.h>

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>

#include <unistd.h>

// Outside any namespace: the macro declares the resource's initializer.
static void initResources()
{
    Q_INIT_RESOURCE(lumavex);
}

DialogService::DialogService(QWidget *parent) : DialogService(Options(), parent) {}

DialogService::DialogService(const Options &options, QWidget *parent)
    : QMainWindow(parent), serverStopWaitMs(options.serverStopWaitMs)
{
    initResources();
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("DialogService"));
    resize(800, 600);
    setWindowTitle(tr("DialogService"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(windowTitleText);
    resize(400, 100);

    quitAction = new QAction(tr("&Quit"), this);
    connect(quitAction, &QAction::triggered, this, &DialogService::goToQuit);
    trayIconMenu = new QMenu(this);
    trayIconMenu->addAction(quitAction);

    const QIcon icon(QStringLiteral(":/images/Braxel NDI Service.png"));
    if (options.trayIcon) {
        trayIcon = new QSystemTrayIcon(this);
        trayIcon->setContextMenu(trayIconMenu);
        trayIcon->setIcon(icon);
    }
    setWindowIcon(icon);
    setWindowIcon(QIcon(QStringLiteral(":/images/Braxel NDI Service.ico")));
    if (trayIcon)
        trayIcon->setVisible(true);
    // main shows the window before the loop runs: it flashes up at most for a
    // moment, and only the tray icon stays.
    QTimer::singleShot(1, this, &QWidget::hide);

    server = new NDIServer(options.timing, options.runtime ? options.runtime : NdiRuntime::instance());
    server->start(QThread::InheritPriority);

    toolTipText = windowTitleText + QStringLiteral(" - Version ") + QLatin1String(VersionText) +
                  QLatin1Char('\n') + server->getNDIVersion();
    // The runtime's version is its own text: shown as its characters.
    if (trayIcon)
        trayIcon->setToolTip(plainToolTip(toolTipText));
}

DialogService::~DialogService()
{
    const QString who = QStringLiteral("DialogService::~DialogService");
    Util::writeLog(4, QStringLiteral("%1 start").arg(who));
    if (trayIcon)
        trayIcon->hide();
    Util::writeLog(7, QStringLiteral("DialogService::readyToClose"));
    server->stopServer();

    // The server thread only closes its connections; the engine's own waits
    // (bounded) have run in stopServer already.
    const QDeadlineTimer deadline(qMax(0, serverStopWaitMs));
    while (!server->wait(QDeadlineTimer(qBound<qint64>(0, deadline.remainingTime(), 100)))) {
        if (deadline.hasExpired()) {
            // A running thread is never destroyed: the process ends around it.
            Util::writeLog(2, QStringLiteral("%1 ; the server thread still runs after %2 ms ; the process "
                                             "ends without destroying it")
                                  .arg(who)
                                  .arg(serverStopWaitMs));
            Util::closeLog();
            Scribora *scribora = Scribora::getSysScribora();
            scribora->stopLog();
            ::_exit(StuckExitCode);
        }
        // Nothing queued is dispatched any more; this only keeps the thread's
        // queued notices from piling up.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 100);
    }
    delete server;
    server = nullptr;
    Util::writeLog(4, QStringLiteral("%1 end").arg(who));
    Util::closeLog();
}

void DialogService::goToQuit()
{
    Util::writeLog(7, QStringLiteral("DialogService::goToQuit"));
    if (!server->isCommandDown()) {
        // Vantiro closes itself and then ends Lumavex.
        server->sendAppQuit();
        return;
    }
    QCoreApplication::quit();
}

void DialogService::closeEvent(QCloseEvent *event)
{
    if (trayIcon && trayIcon->isVisible()) {
        hide();
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}
