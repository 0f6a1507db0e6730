/*
 * Extracts the firmware from a zip package while checking each entry against the archive's central
 * directory. That directory is read twice, by QZipReader and by readStoredEntries(), and both
 * lists must have the same length because they are paired by index. A .dat entry passes name, size
 * and target checks before its data is read, and size and checksum checks before it is written. An
 * entry that fails them is logged and skipped, so later ones still get their chance, whereas a
 * mismatch between the two lists ends the whole run.
 */
#include "FirmwarePackage.h"

#include "AppLog.h"
#include "ArchiveListing.h"
#include "FirmwareFolders.h"

#include <HeldFolder.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <private/qzipreader_p.h>

#include <zlib.h>

namespace {

// The record sizes cover the fixed parts only. A comment of up to 65535 bytes may follow the end
// record, so that record starts within the last 22 + 65535 = 65557 bytes of the file.
constexpr int EndRecordSize = 22;
constexpr int MaxCommentSize = 65535;
constexpr int CentralHeaderSize = 46;
constexpr quint32 EndSignature = 0x06054b50;
constexpr quint32 CentralSignature = 0x02014b50;
constexpr quint16 Utf8NamesFlag = 0x0800;

// Zip numbers are little-endian: the bytes 34 12 (hex) give 0x1234. Going through uchar keeps
// bytes above 0x7f from being sign-extended.
quint16 u16(const char *p)
{
    return quint16(uchar(p[0]) | (uchar(p[1]) << 8));
}

// Each byte is widened to quint32 before the shift, as a shift by 24 in a signed int could reach
// the sign bit.
quint32 u32(const char *p)
{
    return quint32(uchar(p[0])) | (quint32(uchar(p[1])) << 8) | (quint32(uchar(p[2])) << 16) |
           (quint32(uchar(p[3])) << 24);
}

quint32 checksum(const QByteArray &data)
{
    uLong crc = crc32(0L, Z_NULL, 0);
    const char *p = data.constData();
    qint64 left = data.size();
    while (left > 0) {
        // crc32() takes its length as a uInt, so longer data is fed in pieces of at most 1 GiB,
        // each continuing the running value.
        const uInt chunk = uInt(qMin<qint64>(left, 1 << 30));
        crc = crc32(crc, reinterpret_cast<const Bytef *>(p), chunk);
        p += chunk;
        left -= chunk;
    }
    return quint32(crc);
}

// The package's name comes from the download server's configuration and the
// entries' from the package: each goes into a line only made printable. The
// reason names what it names made printable already.
void logRefused(const QString &packagePath, const QString &entry, const QString &reason)
{
    appLog(3, QStringLiteral("FirmwarePackage::unzipAutoFirmware ; [%1] entry [%2] refused: %3")
                  .arg(HeldFolder::printableName(packagePath), HeldFolder::printableName(entry), reason));
}

// The stored name without the trailing "/" of a folder entry.
QString withoutTrailingSlashes(QString name)
{
    while (name.endsWith(QLatin1Char('/')))
        name.chop(1);
    return name;
}

} // namespace

bool FirmwarePackage::readStoredNames(const QString &packagePath, QStringList &names)
{
    names.clear();
    QList<StoredEntry> entries;
    if (!readStoredEntries(packagePath, entries))
        return false;
    for (const StoredEntry &entry : qAsConst(entries))
        names << entry.name;
    return true;
}

bool FirmwarePackage::readStoredEntries(const QString &packagePath, QList<StoredEntry> &entries)
{
    // Cleared before anything can fail, so a false result always comes with an empty list.
    entries.clear();
    QFile file(packagePath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    const qint64 tailSize = qMin<qint64>(size, EndRecordSize + MaxCommentSize);
    if (tailSize < EndRecordSize || !file.seek(size - tailSize))
        return false;
    const QByteArray tail = file.read(tailSize);
    if (tail.size() != tailSize)
        return false;
    // The end record nearest the end of the file, as the zip reader finds it.
    int end = -1;
    // The scan starts where a whole end record still fits, which keeps the reads at offsets 10 and
    // 16 below inside the buffer.
    for (int at = int(tail.size()) - EndRecordSize; at >= 0; --at) {
        if (u32(tail.constData() + at) == EndSignature) {
            end = at;
            break;
        }
    }
    if (end < 0)
        return false;
    // Offset 10 holds the number of entries and offset 16 the position of the first central header
    // in the file.
    const int count = u16(tail.constData() + end + 10);
    const quint32 start = u32(tail.constData() + end + 16);
    if (!file.seek(start))
        return false;
    for (int i = 0; i < count; ++i) {
        const QByteArray header = file.read(CentralHeaderSize);
        // A damaged header ends the loop, not the function: the result is still true, with a
        // shorter list. unzipAutoFirmware() notices this by comparing the length with the reader's
        // count.
        if (header.size() != CentralHeaderSize || u32(header.constData()) != CentralSignature)
            break;
        const quint16 flags = u16(header.constData() + 8);
        const quint32 compressedSize = u32(header.constData() + 20);
        const int nameLength = u16(header.constData() + 28);
        // The extra field and the entry comment follow the name; skipping both puts the file
        // position on the next header.
        const int skip = u16(header.constData() + 30) + u16(header.constData() + 32);
        const QByteArray name = file.read(nameLength);
        // Seeking past the end of a file can succeed, so the new position is also compared with
        // the file size.
        if (name.size() != nameLength || !file.seek(file.pos() + skip) || file.pos() > size)
            break;
        StoredEntry entry;
        entry.name = (flags & Utf8NamesFlag) ? QString::fromUtf8(name) : QString::fromLocal8Bit(name);
        entry.compressedSize = compressedSize;
        entries << entry;
    }
    return true;
}

QString FirmwarePackage::unzipAutoFirmware(const QString &packagePath, const QString &familyFolder,
                                           qint64 maxEntryBytes)
{
    QZipReader reader(packagePath);
    QList<StoredEntry> storedEntries;
    const int count = reader.count();
    if (!reader.isReadable() || reader.status() != QZipReader::NoError || count <= 0 ||
        !readStoredEntries(packagePath, storedEntries) || storedEntries.size() != count) {
        appLog(3,
               QStringLiteral("FirmwarePackage::unzipAutoFirmware ; [%1] refused: not a readable zip archive")
                   .arg(HeldFolder::printableName(packagePath)));
        return QString();
    }
    const QString folder = QDir::cleanPath(familyFolder) + QLatin1Char('/');
    const QString packageCanonical = QFileInfo(packagePath).canonicalFilePath();
    const qint64 packageSize = QFileInfo(packagePath).size();

    QString result;
    bool anyRefused = false;
    for (int i = 0; i < count; ++i) {
        const QZipReader::FileInfo info = reader.entryInfoAt(i);
        const QString stored = storedEntries.at(i).name;
        const QString trimmed = withoutTrailingSlashes(stored);
        // The reader may have dropped leading characters, so only the end has to match: stored
        // "./a.dat" fits the reader's "a.dat". A mismatch means the two lists are out of step and
        // no index can be relied on. Files already written for earlier entries stay in the folder,
        // but "" is returned.
        if (!trimmed.endsWith(info.filePath)) {
            appLog(3,
                   QStringLiteral("FirmwarePackage::unzipAutoFirmware ; [%1] refused: entry %2 [%3] does not "
                                  "match the zip directory")
                       .arg(HeldFolder::printableName(packagePath))
                       .arg(i)
                       .arg(HeldFolder::printableName(stored)));
            return QString();
        }
        if (info.isDir) {
            appLog(4, QStringLiteral("isDir=[%1]").arg(HeldFolder::printableName(stored)));
            continue;
        }
        if (info.isSymLink) {
            anyRefused = true;
            logRefused(packagePath, stored, QStringLiteral("link entry"));
            continue;
        }
        // Other file types are passed over without a log line and do not count as refused.
        if (!info.isFile ||
            QFileInfo(stored).suffix().compare(QLatin1String("dat"), Qt::CaseInsensitive) != 0)
            continue;

        // The reason stays empty as long as the checks pass, and each check runs only while it is
        // empty, so the first failure is the one logged. Because of the cleaning, "a/../b.dat" is
        // judged as "b.dat", while "../b.dat" keeps its "..".
        QString reason = ArchiveListing::unsafeNameReason(QDir::cleanPath(stored));
        // Folders inside the archive are dropped: "x/fw.dat" and "y/fw.dat" share one target, and
        // the later one replaces the earlier.
        const QString target = folder + QFileInfo(stored).fileName();
        // fileData() is asked for the entry by this name, so a name the reader altered might not
        // lead back to the same entry.
        if (reason.isEmpty() && trimmed != info.filePath)
            reason = QStringLiteral("the zip reader changes its name to [%1]")
                         .arg(HeldFolder::printableName(info.filePath));
        if (reason.isEmpty() && (info.size < 0 || info.size > maxEntryBytes))
            reason = QStringLiteral("declared size %1 bytes is over the limit of %2")
                         .arg(info.size)
                         .arg(maxEntryBytes);
        // The zip reader takes the compressed data in one read of the size
        // declared: a few bytes could otherwise ask for gigabytes.
        if (reason.isEmpty() && storedEntries.at(i).compressedSize > packageSize)
            reason = QStringLiteral("declared compressed size %1 bytes is beyond the package of %2 bytes")
                         .arg(storedEntries.at(i).compressedSize)
                         .arg(packageSize);
        // A target that does not exist yet has an empty canonical path and cannot equal the
        // package's. Canonical paths also reveal a target that reaches the package through a link.
        if (reason.isEmpty() && QFileInfo(target).canonicalFilePath() == packageCanonical)
            reason = QStringLiteral("it would overwrite its own package");
        // Tested last, so the family folder is created only once an entry has passed the other
        // checks.
        if (reason.isEmpty() && (!QDir().mkpath(folder) || !FirmwareFolders::isRealFolder(folder)))
            reason =
                QStringLiteral("family folder [%1] cannot be made").arg(HeldFolder::printableName(folder));
        if (!reason.isEmpty()) {
            anyRefused = true;
            logRefused(packagePath, stored, reason);
            continue;
        }

        const QByteArray data = reader.fileData(info.filePath);
        // The data was fetched by name, not by index, so it is held against this entry's own size
        // and checksum. A failed read also shows up here, as data of the wrong length.
        if (data.size() != info.size) {
            anyRefused = true;
            logRefused(packagePath, stored,
                       QStringLiteral("read %1 bytes, %2 declared").arg(data.size()).arg(info.size));
            continue;
        }
        if (checksum(data) != info.crc) {
            anyRefused = true;
            logRefused(packagePath, stored, QStringLiteral("checksum does not match"));
            continue;
        }

        // The data goes to a temporary file that takes the target's name only in commit(); until
        // then an earlier file there stays as it was.
        QSaveFile out(target);
        const bool opened = out.open(QIODevice::WriteOnly);
        appLog(4, QStringLiteral("fileOpenResult=[%1]").arg(opened ? 1 : 0));
        if (!opened) {
            anyRefused = true;
            logRefused(packagePath, stored,
                       QStringLiteral("cannot open [%1]: %2")
                           .arg(HeldFolder::printableName(target), out.errorString()));
            continue;
        }
        const qint64 written = out.write(data);
        appLog(4, QStringLiteral("writeResult=[%1]").arg(written));
        bool writtenOk = written == data.size();
        if (!writtenOk)
            out.cancelWriting();
        else
            writtenOk = out.commit();
        if (writtenOk && QFileInfo(target).size() != info.size) {
            // Committed but not what was written: that file must not be uploaded.
            QFile::remove(target);
            // An earlier entry with the same base name may have set the result to this path, whose
            // file is now gone. A result with another name stays valid.
            if (result == target)
                result.clear();
            writtenOk = false;
        }
        if (!writtenOk) {
            anyRefused = true;
            logRefused(packagePath, stored,
                       QStringLiteral("writing [%1] failed").arg(HeldFolder::printableName(target)));
            continue;
        }
        result = target;
        appLog(4, QStringLiteral("autoFirmwareFullFilePath=[%1]").arg(HeldFolder::printableName(result)));
    }
    reader.close();
    // Written only when nothing was refused, as each refusal has already logged its own reason.
    if (result.isEmpty() && !anyRefused)
        appLog(3, QStringLiteral("FirmwarePackage::unzipAutoFirmware ; [%1] refused: no .dat file entry")
                      .arg(HeldFolder::printableName(packagePath)));
    return result;
}
