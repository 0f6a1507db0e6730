/*
 * Hands a file to an external launcher process and turns the way that process ends into one
 * finished() signal. open() resolves the launcher first and falls back to the desktop services
 * when there is none to run. Otherwise the outcome comes later through the process's own signals,
 * which share an output buffer and a guarded pointer to the opener. The process deletes itself on
 * either ending, even if the opener is gone by then.
 */
#include "DesktopFileOpener.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMetaObject>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include <memory>

namespace {

// The tail of the launcher's output kept for the report.
constexpr int KeptOutputBytes = 2048;

} // namespace

DesktopFileOpener::DesktopFileOpener(QObject *parent) : QObject(parent) {}

void DesktopFileOpener::open(const QString &path)
{
    QString program;
    if (!launcherProgram.isEmpty()) {
        // findExecutable() returns an empty string when PATH has no match, which leads to the same
        // fallback as a full path that is not executable.
        program = QFileInfo(launcherProgram).isAbsolute() ? launcherProgram
                                                          : QStandardPaths::findExecutable(launcherProgram);
        if (!program.isEmpty() && !QFileInfo(program).isExecutable())
            program.clear();
    }
    if (program.isEmpty()) {
        openWithDesktopServices(path);
        return;
    }

    // No parent: with a viewer in the foreground the launcher lives as long as
    // the viewer, and neither may end with this object (a log-out).
    auto *process = new QProcess;
    // Error text joins the normal output, so one buffer holds whatever the launcher says.
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    // Shared by the two handlers that capture it, since both run after open() has returned.
    auto output = std::make_shared<QByteArray>();
    connect(process, &QProcess::readyRead, process, [process, output] {
        output->append(process->readAll());
        if (output->size() > KeptOutputBytes)
            output->remove(0, output->size() - KeptOutputBytes);
    });
    // Becomes null when the opener is destroyed; the handlers test it before emitting and still
    // clean up the process.
    const QPointer<DesktopFileOpener> self(this);
    connect(process, &QProcess::errorOccurred, process,
            [self, process, path, program](QProcess::ProcessError error) {
                // A process that failed to start does not emit QProcess::finished, so this case
                // has to report and delete here.
                if (error != QProcess::FailedToStart)
                    return; // a crash or a read error ends in finished() below
                process->deleteLater();
                if (self)
                    emit self->finished(
                        path, false,
                        QStringLiteral("%1 did not start: %2").arg(program, process->errorString()));
            });
    connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), process,
            [self, process, path, program, output](int exitCode, QProcess::ExitStatus status) {
                // Collects what arrived after the last readyRead, before the report is built.
                output->append(process->readAll());
                process->deleteLater();
                if (!self)
                    return;
                const bool opened = status == QProcess::NormalExit && exitCode == 0;
                QString detail =
                    QStringLiteral("%1 exit %2").arg(QFileInfo(program).fileName()).arg(exitCode);
                if (status != QProcess::NormalExit)
                    detail = QStringLiteral("%1 crashed").arg(QFileInfo(program).fileName());
                // Line breaks collapse to spaces, giving a one-line detail such as "xdg-open exit
                // 3: no program found".
                const QString said = QString::fromLocal8Bit(*output).simplified();
                if (!said.isEmpty())
                    detail += QStringLiteral(": ") + said;
                emit self->finished(path, opened, detail);
            });
    // Returns without waiting; the handlers are connected beforehand so that an early failure is
    // caught too.
    process->start(program, {path});
}

void DesktopFileOpener::openWithDesktopServices(const QString &path)
{
    const bool opened = QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    const QString detail = opened ? QString() : QStringLiteral("no launcher found by the desktop services");
    // Reported from the event loop, as the launcher's outcome is.
    QMetaObject::invokeMethod(
        this, [this, path, opened, detail] { emit finished(path, opened, detail); }, Qt::QueuedConnection);
}
