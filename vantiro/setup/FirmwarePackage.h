#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Unpacks the firmware file of a downloaded firmware package (a zip archive)
// with Qt's zip reader. Entries are visited in archive order; a file entry is
// taken when its suffix is "dat" (any case), its path is safe (no ".." part
// once cleaned, not absolute, no backslash, drive letter or control
// character, ArchiveListing::unsafeNameReason()), its declared size
// is within the limit, and its data has exactly the declared size and checksum.
// It is written as <family folder>/<base name> through a save file. Folder and
// link entries create nothing. The last file taken is the result. Names go
// into log lines only made printable (HeldFolder::printableName()).
class FirmwarePackage
{
public:
    static constexpr qint64 DefaultMaxEntryBytes = 1024ll * 1024 * 1024;

    // The path of the extracted firmware file, or "" when the package cannot
    // be read or holds no acceptable ".dat" entry. The zip reader holds one
    // entry in memory at a time.
    static QString unzipAutoFirmware(const QString &packagePath, const QString &familyFolder,
                                     qint64 maxEntryBytes = DefaultMaxEntryBytes);

    // One entry of the package's central directory, as stored.
    struct StoredEntry
    {
        QString name;
        qint64 compressedSize = 0;
    };

    // The entry names exactly as the package's central directory stores them
    // (the zip reader drops leading "." and "/" characters), in directory
    // order; false when the directory cannot be read.
    static bool readStoredNames(const QString &packagePath, QStringList &names);
    // The same entries with the compressed size each declares (which the zip
    // reader reads in one piece, whatever it is).
    static bool readStoredEntries(const QString &packagePath, QList<StoredEntry> &entries);
};
