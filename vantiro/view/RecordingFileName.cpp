#include "RecordingFileName.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

QString RecordingFileName::makeFileBase(const QString &folder, const QDateTime &now)
{
    // Without a folder the name would land in the file system's root.
    if (folder.isEmpty())
        return QString();
    const QString stem =
        now.toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('_') + now.toString(QStringLiteral("hhmm"));
    const QString base = folder + QLatin1Char('/') + stem;
    if (!QFileInfo::exists(base + extension()))
        return base;

    const QStringList entries =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    int n = 0;
    for (const QString &entry : entries) {
        if (entry.contains(stem))
            ++n;
    }
    // The count can name a file that is still there (an earlier one of the
    // minute was deleted); such a name is skipped, never replaced.
    while (QFileInfo::exists(QStringLiteral("%1(%2)%3").arg(base).arg(n).arg(extension())))
        ++n;
    return QStringLiteral("%1(%2)").arg(base).arg(n);
}

bool RecordingFileName::isRecordingFileName(const QString &fileName)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9]{8}_[0-9]{4}(\\([0-9]+\\))?\\.mp4$"));
    return pattern.match(fileName).hasMatch();
}
