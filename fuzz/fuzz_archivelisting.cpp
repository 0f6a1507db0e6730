// Fuzz target: 7-Zip's listing output as the firmware file check reads it. The
// first byte chooses whether a header and separator come first (so the entry
// table is reached often); the rest is the program's output. A listing is
// either whole or refused, its entries have names and sizes, and a name judged
// safe has no ".." part, leading "/", backslash or drive letter.
#include "ArchiveListing.h"
#include "ArchiveTool.h"

#include <cstdint>
#include <cstdlib>
#include <limits>

namespace {
void check(bool condition)
{
    if (!condition)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    QStringList lines;
    if (data[0] & 1)
        lines << ArchiveListing::headerLine() << ArchiveListing::separatorLine();
    lines += ArchiveTool::splitLines(QByteArray(reinterpret_cast<const char *>(data + 1), int(size - 1)));

    const ArchiveListing::Listing listing = ArchiveListing::parse(lines);
    check(listing.valid == listing.problem.isEmpty());
    if (!listing.valid)
        check(listing.entries.isEmpty() && listing.totalSize == 0);
    qint64 total = 0;
    for (const ArchiveListing::Entry &entry : listing.entries) {
        check(!entry.name.isEmpty());
        check(entry.size >= 0);
        total = entry.size > std::numeric_limits<qint64>::max() - total ? std::numeric_limits<qint64>::max()
                                                                        : total + entry.size;
        if (ArchiveListing::unsafeNameReason(entry.name).isEmpty()) {
            check(!entry.name.startsWith(QLatin1Char('/')));
            check(!entry.name.contains(QLatin1Char('\\')));
            check(!entry.name.split(QLatin1Char('/')).contains(QStringLiteral("..")));
            check(!(entry.name.size() >= 2 && entry.name.at(1) == QLatin1Char(':') &&
                    entry.name.at(0).unicode() < 128 && entry.name.at(0).isLetter()));
        }
    }
    check(total == listing.totalSize);

    const QString first = ArchiveListing::firstArchiveEntry(lines);
    if (!first.isEmpty()) {
        check(listing.valid && !ArchiveListing::hasArchiveError(lines));
        check(first == listing.entries.first().name);
    } else {
        check(!listing.valid || listing.entries.isEmpty() || ArchiveListing::hasArchiveError(lines));
    }
    return 0;
}
