#include "RecordingFileObj.h"

#include "AppLog.h"
#include "RecordingFileName.h"

#include <QDir>
#include <QFile>
#include <QSet>

#include <algorithm>
#include <vector>

RecordingFileObj::RecordingFileObj(const QString &folderPath, const RecordingFileInfo &info,
                                   std::shared_ptr<Shared> shared, QObject *parent)
    : QObject(parent), folderPath(folderPath), fileInfo(info), shared(std::move(shared))
{
    if (this->shared) {
        QMutexLocker lock(&this->shared->mutex);
        this->shared->live.insert(this);
    }
}

RecordingFileObj::~RecordingFileObj()
{
    if (shared) {
        QMutexLocker lock(&shared->mutex);
        shared->live.remove(this);
    }
}

QFileInfoList RecordingFileObj::listRecordings(const QString &folderPath)
{
    struct Entry
    {
        qint64 modified;
        QFileInfo info;
    };
    std::vector<Entry> entries;
    const QFileInfoList found =
        QDir(folderPath).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    entries.reserve(found.size());
    for (const QFileInfo &entry : found) {
        if (!entry.isSymLink() && RecordingFileName::isRecordingFileName(entry.fileName()))
            entries.push_back({entry.lastModified().toMSecsSinceEpoch(), entry});
    }
    // Times compared as numbers: comparing local date-times converts each time.
    std::stable_sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        return a.modified != b.modified ? a.modified < b.modified : a.info.fileName() < b.info.fileName();
    });
    QFileInfoList files;
    files.reserve(int(entries.size()));
    for (const Entry &entry : entries)
        files << entry.info;
    return files;
}

void RecordingFileObj::checkAndHandleFile()
{
    const QString where = QStringLiteral("RecordingFileObj::checkAndHandleFile");
    if (!done) {
        done = true;
        // A camera without a quota keeps everything.
        if (!isClosing() && !folderPath.isEmpty() && fileInfo.allocate > 0) {
            QFileInfoList files = listRecordings(folderPath);
            // Counted in bytes: whole megabytes per file would let many small
            // files go without lowering the sum.
            qint64 used = 0;
            for (const QFileInfo &file : qAsConst(files))
                used += file.size();
            const qint64 quota = qint64(fileInfo.allocate) << 30;
            QSet<QString> skipped;
            QString last;
            int tries = 0;
            while (used >= quota && !isClosing()) {
                // The oldest file not given up on; the newest (the one being
                // written) is never a candidate.
                int j = 0;
                while (j < files.size() - 1 && skipped.contains(files.at(j).absoluteFilePath()))
                    ++j;
                if (j >= files.size() - 1)
                    break;
                const QString path = files.at(j).absoluteFilePath();
                const qint64 size = files.at(j).size();
                tries = path == last ? tries + 1 : 1;
                last = path;
                appLog(4, QStringLiteral("%1 ; remove %2 ; size %3 MB; file cnt %4")
                              .arg(where, path)
                              .arg(size >> 20)
                              .arg(files.size()));
                if (QFile::remove(path)) {
                    used -= size;
                    files.removeAt(j);
                    continue;
                }
                // The folder may have changed under the failed deletion.
                files = listRecordings(folderPath);
                const bool stillThere =
                    std::any_of(files.cbegin(), files.cend(),
                                [&path](const QFileInfo &f) { return f.absoluteFilePath() == path; });
                if (!stillThere) {
                    used -= size;
                } else if (tries >= MaxRemoveTries) {
                    appLog(2, QStringLiteral("%1 ; Can not remove %2").arg(where, path));
                    // Handled: the pass goes on with the others and always ends.
                    skipped.insert(path);
                    used -= size;
                }
            }
        }
    }
    emit emitFinish();
}
