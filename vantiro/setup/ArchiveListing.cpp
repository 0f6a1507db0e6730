#include "ArchiveListing.h"

#include <HeldFolder.h>

#include <limits>

QString ArchiveListing::headerLine()
{
    return QStringLiteral("   Date      Time    Attr         Size   Compressed  Name");
}

QString ArchiveListing::separatorLine()
{
    return QStringLiteral("------------------- ----- ------------ ------------  ------------------------");
}

namespace {

// Columns of the separator: date and time, attributes, size, compressed size.
constexpr int SizeColumn = 26;
constexpr int SizeWidth = 12;
// Where the separator has blanks; an entry line has them too unless a column
// overflowed, which would shift the name.
constexpr int GapColumns[] = {19, 25, 38, 51, 52};

bool readEntry(const QString &line, ArchiveListing::Entry &entry)
{
    if (line.size() <= ArchiveListing::NameColumn)
        return false;
    for (const int column : GapColumns) {
        if (line.at(column) != QLatin1Char(' '))
            return false;
    }
    const QString sizeText = line.mid(SizeColumn, SizeWidth).trimmed();
    qint64 size = 0;
    for (const QChar c : sizeText) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        const int digit = c.unicode() - '0';
        if (size > (std::numeric_limits<qint64>::max() - digit) / 10) {
            size = std::numeric_limits<qint64>::max();
            break;
        }
        size = size * 10 + digit;
    }
    entry.name = line.mid(ArchiveListing::NameColumn);
    entry.size = size;
    return true;
}

} // namespace

ArchiveListing::Listing ArchiveListing::parse(const QStringList &lines)
{
    Listing listing;
    const QString separator = separatorLine();
    int at = lines.indexOf(headerLine());
    if (at < 0) {
        listing.problem = QStringLiteral("listing in an unknown format (no header line)");
        return listing;
    }
    if (at + 1 >= lines.size() || lines.at(at + 1) != separator) {
        listing.problem = QStringLiteral("listing in an unknown format (no separator after the header)");
        return listing;
    }
    for (at += 2; at < lines.size(); ++at) {
        const QString &line = lines.at(at);
        if (line == separator) {
            listing.valid = true;
            return listing;
        }
        Entry entry;
        if (!readEntry(line, entry)) {
            listing.entries.clear();
            listing.totalSize = 0;
            listing.problem =
                QStringLiteral("listing line in an unknown format [%1]").arg(HeldFolder::printableName(line));
            return listing;
        }
        listing.totalSize = entry.size > std::numeric_limits<qint64>::max() - listing.totalSize
                                ? std::numeric_limits<qint64>::max()
                                : listing.totalSize + entry.size;
        listing.entries << entry;
    }
    listing.entries.clear();
    listing.totalSize = 0;
    listing.problem = QStringLiteral("listing ends inside the entry table");
    return listing;
}

QString ArchiveListing::firstArchiveEntry(const QStringList &lines)
{
    if (hasArchiveError(lines))
        return QString();
    const Listing listing = parse(lines);
    return listing.valid && !listing.entries.isEmpty() ? listing.entries.first().name : QString();
}

bool ArchiveListing::hasArchiveError(const QStringList &lines)
{
    for (const QString &line : lines) {
        if (line.contains(QLatin1String("ERROR:")))
            return true;
    }
    return false;
}

QString ArchiveListing::unsafeNameReason(const QString &name)
{
    // The name as a reason (a log line, the operator's message) may hold it.
    const QString shown = HeldFolder::printableName(name);
    if (name.isEmpty())
        return QStringLiteral("empty entry name");
    if (name.contains(QLatin1Char('\\')))
        return QStringLiteral("backslash in entry name [%1]").arg(shown);
    if (name.startsWith(QLatin1Char('/')))
        return QStringLiteral("absolute entry path [%1]").arg(shown);
    if (name.size() >= 2 && name.at(1) == QLatin1Char(':') && name.at(0).unicode() < 128 &&
        name.at(0).isLetter())
        return QStringLiteral("drive letter in entry name [%1]").arg(shown);
    const QStringList parts = name.split(QLatin1Char('/'));
    for (const QString &part : parts) {
        if (part == QLatin1String(".."))
            return QStringLiteral("\"..\" in entry path [%1]").arg(shown);
    }
    // A line break or another control in a name would start lines of its
    // own wherever the name is written (a log, a listing), and no firmware
    // file is named so: the C0 controls, DEL, the C1 controls and the line
    // and paragraph separators. A format mark (a right-to-left override, a
    // zero-width joiner) shows the name other than it is, as it does in a
    // recording folder's name. By whole characters: a mark beyond the first
    // plane counts too.
    const QVector<uint> codes = name.toUcs4();
    for (const uint code : codes) {
        const QChar::Category category = QChar::category(code);
        if (category == QChar::Other_Control || category == QChar::Separator_Line ||
            category == QChar::Separator_Paragraph)
            return QStringLiteral("control character in entry name [%1]").arg(shown);
        if (category == QChar::Other_Format)
            return QStringLiteral("format mark in entry name [%1]").arg(shown);
    }
    return QString();
}
