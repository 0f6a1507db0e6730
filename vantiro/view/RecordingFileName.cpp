#include "RecordingFileName.h"

#include <HeldFolder.h>

#include <QFileInfo>
#include <QRegularExpression>

namespace {
// The base in `held`, named with `folder` as the caller gave it.
QString baseIn(const HeldFolder &held, const QString &folder, const QDateTime &now)
{
    const QString stem =
        now.toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('_') + now.toString(QStringLiteral("hhmm"));
    const QString base = folder + QLatin1Char('/') + stem;
    // A folder that cannot be opened has no entries; the file's creation
    // says why it fails.
    if (!held.contains(stem + RecordingFileName::extension()))
        return base;

    const QStringList entries = held.entryNames();
    int n = 0;
    for (const QString &entry : entries) {
        if (entry.contains(stem))
            ++n;
    }
    // The count can name a file that is still there (an earlier one of the
    // minute was deleted); such a name is skipped, never replaced. Any entry
    // takes a name, a link included.
    while (held.contains(QStringLiteral("%1(%2)%3").arg(stem).arg(n).arg(RecordingFileName::extension())))
        ++n;
    return QStringLiteral("%1(%2)").arg(base).arg(n);
}
} // namespace

QString RecordingFileName::makeFileBase(const QString &folder, const QDateTime &now)
{
    // Without a folder the name would land in the file system's root.
    if (folder.isEmpty())
        return QString();
    return baseIn(HeldFolder::reach(QFileInfo(folder).absoluteFilePath()), folder, now);
}

QString RecordingFileName::makeFileBase(const HeldFolder &folder, const QDateTime &now)
{
    if (!folder.isValid() || folder.path().isEmpty())
        return QString();
    return baseIn(folder, folder.path(), now);
}

bool RecordingFileName::isRecordingFileName(const QString &fileName)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9]{8}_[0-9]{4}(\\([0-9]+\\))?\\.mp4$"));
    return pattern.match(fileName).hasMatch();
}
