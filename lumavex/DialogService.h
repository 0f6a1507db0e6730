#pragma once

#include "NDIServiceHandler.h"

#include <QMainWindow>
#include <QString>

class NDIServer;
class QAction;
class QCloseEvent;
class QMenu;
class QSystemTrayIcon;

// Lumavex's window: a small hidden main window with a tray icon whose only
// menu entry is Quit. It owns the link server (NDIServer), which owns the NDI
// engine, starts it at construction and shuts both down in order when it is
// destroyed after the event loop has ended. Without a system tray it is built
// hidden and without an icon; the server runs all the same, and Lumavex is
// ended by SIGTERM (main).
class DialogService : public QMainWindow
{
    Q_OBJECT

public:
    struct Options
    {
        // A tray icon with the Quit menu; false: hidden, no icon.
        bool trayIcon = true;
        NDIServiceHandler::Timing timing;
        // Null: the process's runtime.
        const NdiRuntime *runtime = nullptr;
        // How long the destructor waits for the server thread before it gives
        // up and leaves the process without destroying it.
        int serverStopWaitMs = 30000;
    };
    static constexpr const char *VersionText = "1.1.1002.0";
    // The exit code when the server thread outlived its wait.
    static constexpr int StuckExitCode = 3;

    explicit DialogService(QWidget *parent = nullptr);
    explicit DialogService(const Options &options, QWidget *parent = nullptr);
    // Stops the server and the engine and waits for the server thread; the
    // very last step closes Lumavex's log.
    ~DialogService() override;

    // The Quit entry: with a command connection registered only the quit notice
    // (type 19) goes to Vantiro, which then ends Lumavex; else the event loop ends.
    void goToQuit();

    // For checks.
    NDIServer *getServer() const { return server; }
    QSystemTrayIcon *getTrayIcon() const { return trayIcon; }
    QAction *getQuitAction() const { return quitAction; }
    QMenu *getTrayIconMenu() const { return trayIconMenu; }
    QString getToolTipText() const { return toolTipText; }

protected:
    // Only hides the window while the tray icon is shown.
    void closeEvent(QCloseEvent *event) override;

private:
    QAction *quitAction = nullptr;
    QSystemTrayIcon *trayIcon = nullptr;
    QMenu *trayIconMenu = nullptr;
    const QString windowTitleText = QStringLiteral("Braxel NDI Service");
    NDIServer *server = nullptr;
    QString toolTipText;
    const int serverStopWaitMs;
};
