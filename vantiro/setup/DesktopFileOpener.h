#pragma once

#include <QObject>
#include <QString>

// Opens a local file with the desktop's program for its kind and tells
// whether one took it, without blocking the GUI thread. The launcher
// (xdg-open) runs as a child and its exit status is read: it ends with a
// status other than 0 when no program for the file's type is found (3) or
// opening failed (4). Without the launcher on PATH, Qt's desktop services are
// asked instead (they try the browsers they know). No widgets.
class DesktopFileOpener : public QObject
{
    Q_OBJECT

public:
    explicit DesktopFileOpener(QObject *parent = nullptr);

    // The program run with the file's path: a name looked up in PATH (default
    // "xdg-open") or a full path. Empty: Qt's desktop services only.
    void setLauncher(const QString &program) { launcherProgram = program; }
    QString launcher() const { return launcherProgram; }

    // Starts opening path; finished() follows, also when nothing could start.
    void open(const QString &path);

signals:
    // opened false: no program took the file; detail says what the launcher
    // reported (its last output, or why it did not run).
    void finished(const QString &path, bool opened, const QString &detail);

private:
    void openWithDesktopServices(const QString &path);

    QString launcherProgram = QStringLiteral("xdg-open");
};
