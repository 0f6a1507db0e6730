#pragma once

#include "HeldFolder.h"
#include "RecordingFileInfo.h"

#include <QList>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>

#include <atomic>
#include <memory>

// One quota pass over one camera's recording folder, run on the recording
// handler's worker thread: while the camera's recordings fill its quota, the
// oldest go, the newest (normally the file being written) never. Only files
// named like recordings are counted or deleted. The worker deletes itself
// after its pass.
class RecordingFileObj : public QObject
{
    Q_OBJECT

public:
    // Tries of a file that will not go before the pass moves past it.
    static constexpr int MaxRemoveTries = 6;

    // What the handler and its workers share: the closing flag (set, a pass
    // stops between files) and the workers alive, each listed from its
    // construction to its destruction under the mutex.
    struct Shared
    {
        std::atomic<bool> closing{false};
        QMutex mutex;
        QSet<RecordingFileObj *> live;
    };

    // A pass over the folder at folderPath, reached as HeldFolder::reach
    // reaches a path when the pass runs.
    RecordingFileObj(const QString &folderPath, const RecordingFileInfo &info, std::shared_ptr<Shared> shared,
                     QObject *parent = nullptr);
    // A pass over a folder held open: it lists, checks and deletes through the
    // folder's descriptor only, whatever its name leads to meanwhile.
    RecordingFileObj(HeldFolder folder, const RecordingFileInfo &info, std::shared_ptr<Shared> shared,
                     QObject *parent = nullptr);
    ~RecordingFileObj() override;

    // The camera's recordings (plain files named like recordings, no links),
    // oldest first (by modification time, then name).
    static QList<HeldFolder::Entry> listRecordings(const HeldFolder &folder);

    QString folder() const { return folderPath; }
    RecordingFileInfo info() const { return fileInfo; }

public slots:
    // The quota pass; runs once, then emitFinish.
    void checkAndHandleFile();
    void setClosing() { closing = true; }

signals:
    void emitFinish();

private:
    bool isClosing() const { return closing || (shared && shared->closing); }

    QString folderPath;
    HeldFolder held;
    RecordingFileInfo fileInfo;
    std::atomic<bool> closing{false};
    std::shared_ptr<Shared> shared;
    bool done = false;
};
