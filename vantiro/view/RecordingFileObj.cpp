#include "RecordingFileObj.h"

#include "AppLog.h"
#include "RecordingFileName.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

RecordingFileObj::RecordingFileObj(const QString &folderPath, const RecordingFileInfo &info,
                                   std::shared_ptr<Shared> shared, QObject *parent)
    : QObject(parent), folderPath(folderPath), fileInfo(info), shared(std::move(shared))
{
    if (this->shared) {
        QMutexLocker lock(&this->shared->mutex);
        this->shared->live.insert(this);
    }
}

RecordingFileObj::RecordingFileObj(HeldFolder folder, const RecordingFileInfo &info,
                                   std::shared_ptr<Shared> shared, QObject *parent)
    : RecordingFileObj(folder.path(), info, std::move(shared), parent)
{
    held = std::move(folder);
}

RecordingFileObj::~RecordingFileObj()
{
    if (shared) {
        QMutexLocker lock(&shared->mutex);
        shared->live.remove(this);
    }
}

QList<HeldFolder::Entry> RecordingFileObj::listRecordings(const HeldFolder &folder)
{
    QList<HeldFolder::Entry> files = folder.files();
    files.erase(std::remove_if(files.begin(), files.end(),
                               [](const HeldFolder::Entry &entry) {
                                   return !RecordingFileName::isRecordingFileName(entry.name);
                               }),
                files.end());
    // Times compared as numbers: comparing local date-times converts each time.
    std::stable_sort(files.begin(), files.end(), [](const HeldFolder::Entry &a, const HeldFolder::Entry &b) {
        return a.modifiedMs != b.modifiedMs ? a.modifiedMs < b.modifiedMs : a.name < b.name;
    });
    return files;
}

void RecordingFileObj::checkAndHandleFile()
{
    const QString where = QStringLiteral("RecordingFileObj::checkAndHandleFile");
    if (!done) {
        done = true;
        // A camera without a quota keeps everything.
        if (!isClosing() && !folderPath.isEmpty() && fileInfo.allocate > 0) {
            // A folder given by its path is reached as any folder of ours:
            // a link another user could have put on the way is not followed.
            if (!held.isValid())
                held = HeldFolder::reach(QFileInfo(folderPath).absoluteFilePath());
            // The paths the log names.
            const QString base =
                HeldFolder::printableName(QDir::cleanPath(QFileInfo(folderPath).absoluteFilePath()));
            QList<HeldFolder::Entry> files = listRecordings(held);
            // Counted in bytes: whole megabytes per file would let many small
            // files go without lowering the sum.
            qint64 used = 0;
            for (const HeldFolder::Entry &file : qAsConst(files))
                used += file.size;
            const qint64 quota = qint64(fileInfo.allocate) << 30;
            QSet<QString> skipped;
            QString last;
            int tries = 0;
            while (used >= quota && !isClosing()) {
                // The oldest file not given up on; the newest (the one being
                // written) is never a candidate.
                int j = 0;
                while (j < files.size() - 1 && skipped.contains(files.at(j).name))
                    ++j;
                if (j >= files.size() - 1)
                    break;
                const QString name = files.at(j).name;
                const qint64 size = files.at(j).size;
                tries = name == last ? tries + 1 : 1;
                last = name;
                // For the log: another user sharing the root may name a file
                // so that it reads as lines of ours.
                const QString path = base + QLatin1Char('/') + HeldFolder::printableName(name);
                appLog(4, QStringLiteral("%1 ; remove %2 ; size %3 MB; file cnt %4")
                              .arg(where, path)
                              .arg(size >> 20)
                              .arg(files.size()));
                if (held.removeFile(name)) {
                    used -= size;
                    files.removeAt(j);
                    continue;
                }
                // The folder may have changed under the failed deletion.
                files = listRecordings(held);
                const bool stillThere =
                    std::any_of(files.cbegin(), files.cend(),
                                [&name](const HeldFolder::Entry &f) { return f.name == name; });
                if (!stillThere) {
                    used -= size;
                } else if (tries >= MaxRemoveTries) {
                    appLog(2, QStringLiteral("%1 ; Can not remove %2").arg(where, path));
                    // Handled: the pass goes on with the others and always ends.
                    skipped.insert(name);
                    used -= size;
                }
            }
        }
    }
    emit emitFinish();
}
