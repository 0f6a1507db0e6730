#pragma once

// Archives and folders for the firmware file tests: zip archives written with
// Qt's zip writer (any entry name, links and folders included), 7z archives
// made by the real 7za, the fake 7za, and a sentinel tree around an instance
// folder whose every byte a test can compare before and after.
// Header-only; the including test needs Qt GUI's private headers.

#include <private/qzipwriter_p.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <sys/stat.h>

#include "TreePaths.h"

namespace FirmwareTestKit {

struct ZipItem
{
    enum Kind
    {
        File,
        Folder,
        Link
    };
    QString name;
    QByteArray data; // file contents, or the link's target
    Kind kind = File;
};

inline ZipItem file(const QString &name, const QByteArray &data)
{
    return ZipItem{name, data, ZipItem::File};
}
inline ZipItem folder(const QString &name)
{
    return ZipItem{name, QByteArray(), ZipItem::Folder};
}
inline ZipItem link(const QString &name, const QString &target)
{
    return ZipItem{name, target.toUtf8(), ZipItem::Link};
}

inline bool writeZip(const QString &path, const QList<ZipItem> &items, bool compress = false)
{
    QZipWriter writer(path);
    writer.setCompressionPolicy(compress ? QZipWriter::AlwaysCompress : QZipWriter::NeverCompress);
    for (const ZipItem &item : items) {
        switch (item.kind) {
        case ZipItem::File:
            writer.addFile(item.name, item.data);
            break;
        case ZipItem::Folder:
            writer.addDirectory(item.name);
            break;
        case ZipItem::Link:
            writer.addSymLink(item.name, QString::fromUtf8(item.data));
            break;
        }
    }
    writer.close();
    return writer.status() == QZipWriter::NoError;
}

inline bool writeFile(const QString &path, const QByteArray &data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile out(path);
    return out.open(QIODevice::WriteOnly) && out.write(data) == data.size();
}

inline QByteArray readFile(const QString &path)
{
    QFile in(path);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
}

// Runs the real 7za in folder; true when it ends with exit code 0.
inline bool run7za(const QStringList &arguments, const QString &folder)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QStringLiteral("7za"), arguments);
    return process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// A copy of tests/platform/fake7za.sh named "7za" in folder.
inline QString installFake7za(const QString &folder)
{
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/7za");
    QFile::remove(path);
    if (!QFile::copy(TreePaths::source("tests/platform/fake7za.sh"), path))
        return QString();
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// Every entry below root except those below skip: type, bytes (or link target)
// and mode, so a test sees any file written, changed, linked or removed.
inline QMap<QString, QByteArray> treeState(const QString &root, const QString &skip)
{
    QMap<QString, QByteArray> state;
    const QString skipped = QDir::cleanPath(skip);
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path == skipped || path.startsWith(skipped + QLatin1Char('/')))
            continue;
        struct stat info;
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
            continue;
        QByteArray description = QByteArray::number(uint(info.st_mode), 8) + ' ';
        if (S_ISLNK(info.st_mode))
            description += QFile::encodeName(QFile::symLinkTarget(path));
        else if (S_ISREG(info.st_mode))
            description += QCryptographicHash::hash(readFile(path), QCryptographicHash::Sha256).toHex();
        state.insert(QDir(root).relativeFilePath(path), description);
    }
    return state;
}

// A tree with files where an escaping entry would land: beside and above the
// download root, and another instance's folder with its own firmware.
struct SentinelTree
{
    QString base;
    QString downloadRoot; // base/FWDownload
    QString outsideFile;  // a file a link may point at

    explicit SentinelTree(const QString &baseFolder)
        : base(QDir::cleanPath(baseFolder)), downloadRoot(base + QStringLiteral("/FWDownload")),
          outsideFile(base + QStringLiteral("/outside.txt"))
    {
        writeFile(outsideFile, "outside, never to be touched");
        for (const QString &name : {QStringLiteral("x.dat"), QStringLiteral("y.dat"), QStringLiteral("z.dat"),
                                    QStringLiteral("w.dat"), QStringLiteral("escaped.dat")}) {
            writeFile(base + QLatin1Char('/') + name, "sentinel " + name.toUtf8());
            writeFile(downloadRoot + QLatin1Char('/') + name, "sentinel root " + name.toUtf8());
        }
        writeFile(downloadRoot + QStringLiteral("/other-instance/KS10/update.dat"),
                  "another instance's firmware");
        writeFile(downloadRoot + QStringLiteral("/other-instance/Manual/product.sh"), "echo KS10");
    }
    QMap<QString, QByteArray> state(const QString &instanceFolder) const
    {
        return treeState(base, instanceFolder);
    }
};

} // namespace FirmwareTestKit
