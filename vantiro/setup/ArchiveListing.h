#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// Reads the entry table of 7-Zip's listing ("7za l") and judges entry names.
// The table is the lines between the separator that follows the header and the
// next separator; each entry's name starts at the column where the separator's
// last run of dashes starts, so names may hold spaces. Anything else in that
// region makes the whole listing unreadable rather than half-read.
class ArchiveListing
{
public:
    // "   Date      Time    Attr         Size   Compressed  Name"
    static QString headerLine();
    // Runs of 19, 5, 12, 12 and 24 dashes.
    static QString separatorLine();
    static constexpr int NameColumn = 53;

    struct Entry
    {
        QString name;
        qint64 size = 0; // the Size column; 0 when blank
    };

    struct Listing
    {
        bool valid = false;
        QString problem; // why it is not valid
        QList<Entry> entries;
        qint64 totalSize = 0; // saturates at the largest qint64
    };

    static Listing parse(const QStringList &lines);

    // Name of the first entry; "" when a line holds "ERROR:" or the listing is
    // unreadable or empty.
    static QString firstArchiveEntry(const QStringList &lines);
    // True when any line holds "ERROR:".
    static bool hasArchiveError(const QStringList &lines);

    // Why a name may not be extracted: empty, a ".." part, a leading "/", a
    // backslash (also a leading one), a drive letter, a control character
    // (C0, DEL, C1, a line or paragraph separator) or a format mark (such as
    // U+202E); "" when it may. The
    // reason names it made printable (HeldFolder::printableName()).
    static QString unsafeNameReason(const QString &name);
};
