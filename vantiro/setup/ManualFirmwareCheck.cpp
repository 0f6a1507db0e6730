/*
 * Finds out which camera family a user-chosen firmware archive is for, by unpacking it in two
 * steps with 7za. unpackManualFile must succeed first; the inner archive path it yields goes into
 * checkManualFirmwareFile, which reads the model from product.sh and turns it into a family
 * number. Both steps follow one pattern: list, judge the listing, snapshot the instance folder,
 * extract, compare with the snapshot. The local text `why` keeps the first reason found, and fail
 * stores it for lastProblem.
 */
#include "ManualFirmwareCheck.h"

#include "AppLog.h"
#include "ArchiveListing.h"
#include "CoreUtil.h"
#include "FirmwareFolders.h"
#include "ModelFamilies.h"

#include <HeldFolder.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>

#include <sys/stat.h>

namespace {

// What the instance folder held outside the manual folder before 7za ran. The
// update configuration (and its download's part file) may arrive at any time
// while 7za runs, so it is not watched; family folders are written only during
// an update run, never during a file check.
struct EntryState
{
    mode_t mode = 0;
    off_t size = 0;
    ino_t inode = 0;
    qint64 mtimeNs = 0;
    // Size shows a longer or shorter file, the inode one replaced by another of the same name, and
    // the time a rewrite in place.
    bool operator!=(const EntryState &other) const
    {
        return mode != other.mode || size != other.size || inode != other.inode || mtimeNs != other.mtimeNs;
    }
};
using FolderSnapshot = QMap<QString, EntryState>;

// Walks the tree without following links, since QDirIterator does so only when asked. Hidden and
// System bring in dot names, broken links, FIFOs and sockets, which a plain listing leaves out.
FolderSnapshot snapshotOutside(const QString &instanceFolder, const QString &manualFolder)
{
    FolderSnapshot snapshot;
    const QString manual = QDir::cleanPath(manualFolder);
    const QString config = QDir::cleanPath(FirmwareFolders::configPath(instanceFolder));
    QDirIterator it(QDir::cleanPath(instanceFolder),
                    QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString entry = it.next();
        // The manual folder is matched with a slash, so a sibling such as Manual2 is still
        // watched; the configuration is a bare prefix, which also covers longer names that begin
        // with its path.
        if (entry == manual || entry.startsWith(manual + QLatin1Char('/')) || entry.startsWith(config))
            continue;
        struct stat info;
        // lstat describes a link itself, not its target. An entry that vanished since it was
        // listed is skipped.
        if (::lstat(QFile::encodeName(entry).constData(), &info) != 0)
            continue;
        snapshot.insert(entry, EntryState{info.st_mode, info.st_size, info.st_ino,
                                          qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec});
    }
    return snapshot;
}

// After an extraction: what 7za left that must not stay (new entries outside
// the manual folder are removed again); "" when all is well.
QString checkAfterExtraction(const QString &instanceFolder, const QString &manualFolder,
                             const FolderSnapshot &before)
{
    const FolderSnapshot after = snapshotOutside(instanceFolder, manualFolder);
    QString outside;
    // Only the first finding is worded, but the loop goes on so that each new entry is passed to
    // removeTree. Keys are sorted, so a folder comes before its contents: a file added to an
    // existing subfolder is usually reported as a change of that subfolder, whose modification
    // time moved.
    for (auto it = after.constBegin(); it != after.constEnd(); ++it) {
        const auto old = before.constFind(it.key());
        if (old == before.constEnd()) {
            if (outside.isEmpty())
                outside = QStringLiteral("7za wrote outside the manual folder: %1")
                              .arg(HeldFolder::printableName(it.key()));
            FirmwareFolders::removeTree(it.key());
        } else if (old.value() != it.value() && outside.isEmpty()) {
            outside = QStringLiteral("7za changed %1 outside the manual folder")
                          .arg(HeldFolder::printableName(it.key()));
        }
    }
    if (!outside.isEmpty())
        return outside;
    if (!FirmwareFolders::isRealFolder(manualFolder))
        return QStringLiteral("the manual folder is no longer a folder");
    const QString special = FirmwareFolders::findSpecialEntry(manualFolder);
    return special.isEmpty() ? QString() : QStringLiteral("extraction left a %1").arg(special);
}

// Whether a listed archive may be extracted: readable, entries with safe names.
QString judgeListing(const ArchiveListing::Listing &listing)
{
    if (!listing.valid)
        return listing.problem;
    for (const ArchiveListing::Entry &entry : listing.entries) {
        const QString unsafe = ArchiveListing::unsafeNameReason(entry.name);
        if (!unsafe.isEmpty())
            return unsafe;
    }
    return QString();
}

// Compares paths with links and ".." resolved. canonicalFilePath gives an empty text for something
// that does not exist; without the test for that, an empty folder would leave "/" as the prefix,
// which every absolute path has. The added slash keeps /a/Manual2/x out of /a/Manual.
bool insideFolder(const QString &path, const QString &folder)
{
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    const QString canonicalPath = QFileInfo(path).canonicalFilePath();
    return !canonicalFolder.isEmpty() && canonicalPath.startsWith(canonicalFolder + QLatin1Char('/'));
}

} // namespace

// After "--" 7za reads no more switches, so a file name that begins with "-" stays a file name.
QStringList ManualFirmwareCheck::listArguments(const QString &archive)
{
    return {QStringLiteral("l"), QStringLiteral("--"), archive};
}

// "x" keeps the folders stored in the archive, "-y" answers 7za's questions with yes, and "-o"
// must be joined to its folder without a space.
QStringList ManualFirmwareCheck::extractArguments(const QString &file, const QString &manualFolder)
{
    return {QStringLiteral("x"), QStringLiteral("-y"), QStringLiteral("-o") + manualFolder,
            QStringLiteral("--"), file};
}

// "e" drops stored folders, so update/product.sh lands directly in the manual folder as
// product.sh, where checkManualFirmwareFile looks for it.
QStringList ManualFirmwareCheck::extractScriptArguments(const QString &innerArchive,
                                                        const QString &manualFolder)
{
    return {QStringLiteral("e"),  QStringLiteral("-y"), QStringLiteral("-o") + manualFolder,
            QStringLiteral("--"), innerArchive,         productScriptEntry()};
}

QString ManualFirmwareCheck::firstArchiveEntry(const QStringList &lines)
{
    return ArchiveListing::firstArchiveEntry(lines);
}

bool ManualFirmwareCheck::hasArchiveError(const QStringList &lines)
{
    return ArchiveListing::hasArchiveError(lines);
}

// The order picks the reason when several apply: a run that was killed is named as such before a
// crash, and an ERROR: line, which says more, comes before the bare exit code.
QString ManualFirmwareCheck::runProblem(const ArchiveTool::Result &result)
{
    if (!result.started)
        return QStringLiteral("7za did not start (%1)").arg(result.startError);
    if (result.timedOut)
        return QStringLiteral("7za did not end in time and was killed");
    if (result.truncated)
        return QStringLiteral("7za wrote more output than allowed and was killed");
    if (result.crashed)
        return QStringLiteral("7za crashed");
    for (const QStringList *lines : {&result.errLines, &result.outLines}) {
        for (const QString &line : *lines) {
            if (line.contains(QLatin1String("ERROR:")))
                return QStringLiteral("7za reported [%1] (exit code %2)")
                    .arg(HeldFolder::printableName(line.trimmed()))
                    .arg(result.exitCode);
        }
    }
    if (result.exitCode == 255)
        return QStringLiteral(
            "7za stopped with exit code 255 (a password-protected archive cannot be checked)");
    if (result.exitCode != 0)
        return QStringLiteral("7za ended with exit code %1").arg(result.exitCode);
    return QString();
}

QString ManualFirmwareCheck::readProductModel(const QString &path)
{
    if (!FirmwareFolders::isRegularFile(path))
        return QString();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    const QStringList lines = ArchiveTool::splitLines(file.read(ProductScriptReadLimit));
    static const QRegularExpression separators(QStringLiteral("[\" ]"));
    for (const QString &line : lines) {
        const QString upper = line.toUpper();
        if (!upper.contains(QLatin1String("ECHO")))
            continue;
        // The line echo "AB-12" becomes ECHO "AB-12" and splits into ECHO and AB-12, so the model
        // is AB-12. Later ECHO lines are not looked at.
        const QStringList parts = upper.split(separators, Qt::SkipEmptyParts);
        return parts.isEmpty() ? QString() : parts.last();
    }
    return QString();
}

// Keys are compared exactly with a model that readProductModel has upper-cased, so a key with
// lower-case letters does not match. The index of the key is the family: with keys A and B, model
// B gives 1. Keys beyond FamilyCount are ignored.
int ManualFirmwareCheck::familyOfModel(const QString &model, const std::vector<QString> &familyKeys)
{
    if (model.isEmpty())
        return ModelFamilies::NoFamily;
    for (size_t k = 0; k < familyKeys.size() && k < size_t(ModelFamilies::FamilyCount); ++k) {
        if (familyKeys[k] == model)
            return int(k);
    }
    return CoreUtil::getModelFamily(model);
}

bool ManualFirmwareCheck::fail(const char *step, const QString &file, const QString &reason)
{
    problem = reason;
    appLog(3, QStringLiteral("ManualFirmwareCheck::%1 ; [%2] refused: %3")
                  .arg(QLatin1String(step), HeldFolder::printableName(file), reason));
    return false;
}

bool ManualFirmwareCheck::unpackManualFile(const QString &manualFilePath, const QString &instanceFolder,
                                           QString &innerArchivePath)
{
    static const char step[] = "unpackManualFile";
    problem.clear();
    innerArchivePath.clear();
    const QString manual = FirmwareFolders::manualFolder(instanceFolder);
    // A leftover from an earlier check could otherwise pass for the entry extracted now.
    if (!FirmwareFolders::emptyFolder(manual))
        return fail(step, manualFilePath,
                    QStringLiteral("the manual folder [%1] cannot be emptied")
                        .arg(HeldFolder::printableName(manual)));

    const ArchiveTool::Result listed = runArchiveTool(listArguments(manualFilePath));
    QString why = runProblem(listed);
    const ArchiveListing::Listing listing = ArchiveListing::parse(listed.outLines);
    if (why.isEmpty())
        why = judgeListing(listing);
    if (why.isEmpty() && listing.entries.isEmpty())
        why = QStringLiteral("the archive is empty");
    // These are the sizes the archive states, judged before a byte is written; a total equal to
    // the limit passes.
    if (why.isEmpty() && listing.totalSize > maxUnpackedBytes)
        why = QStringLiteral("the archive claims %1 bytes, over the limit of %2")
                  .arg(listing.totalSize)
                  .arg(maxUnpackedBytes);
    if (!why.isEmpty())
        return fail(step, manualFilePath, why);
    const QString first = listing.entries.first().name;

    const FolderSnapshot before = snapshotOutside(instanceFolder, manual);
    const ArchiveTool::Result extracted = runArchiveTool(extractArguments(manualFilePath, manual));
    why = runProblem(extracted);
    // Runs even when 7za failed, since a failed run can still have written files; the run's own
    // problem keeps precedence as the reason.
    const QString after = checkAfterExtraction(instanceFolder, manual, before);
    if (why.isEmpty())
        why = after;
    // The folder path brings its own trailing slash. An entry that is a folder, or one that
    // resolves to a place elsewhere, is refused here.
    const QString inner = manual + first;
    if (why.isEmpty() && (!FirmwareFolders::isRegularFile(inner) || !insideFolder(inner, manual)))
        why = QStringLiteral("the first entry [%1] is not a regular file in the manual folder")
                  .arg(HeldFolder::printableName(first));
    if (!why.isEmpty()) {
        // Partly extracted files do not stay behind, and innerArchivePath is still empty from the
        // start.
        FirmwareFolders::emptyFolder(manual);
        return fail(step, manualFilePath, why);
    }
    innerArchivePath = inner;
    appLog(4, QStringLiteral("ManualFirmwareCheck::unpackManualFile ; [%1] inner archive [%2]")
                  .arg(HeldFolder::printableName(manualFilePath), HeldFolder::printableName(inner)));
    return true;
}

bool ManualFirmwareCheck::checkManualFirmwareFile(const QString &innerArchivePath,
                                                  const QString &instanceFolder,
                                                  const std::vector<QString> &familyKeys, int &manualFamily)
{
    static const char step[] = "checkManualFirmwareFile";
    problem.clear();
    manualFamily = ModelFamilies::NoFamily;
    const QString manual = FirmwareFolders::manualFolder(instanceFolder);
    if (!FirmwareFolders::isRegularFile(innerArchivePath) || !insideFolder(innerArchivePath, manual))
        return fail(step, innerArchivePath,
                    QStringLiteral("the inner archive is not a regular file in the manual folder"));
    const QString script = manual + QStringLiteral("product.sh");
    // With the old script gone, a product.sh found after the extraction comes from this run.
    if (!FirmwareFolders::removeTree(script))
        return fail(step, innerArchivePath,
                    QStringLiteral("the old [%1] cannot be deleted").arg(HeldFolder::printableName(script)));

    const ArchiveTool::Result listed = runArchiveTool(listArguments(innerArchivePath));
    QString why = runProblem(listed);
    const ArchiveListing::Listing listing = ArchiveListing::parse(listed.outLines);
    if (why.isEmpty())
        why = judgeListing(listing);
    if (why.isEmpty()) {
        // The name must match exactly, folder and case included. Only this entry is extracted, so
        // its size alone is held against the limit, not the total.
        const auto entry =
            std::find_if(listing.entries.cbegin(), listing.entries.cend(),
                         [](const ArchiveListing::Entry &e) { return e.name == productScriptEntry(); });
        if (entry == listing.entries.cend())
            why = QStringLiteral("the archive has no entry %1").arg(productScriptEntry());
        else if (entry->size > maxUnpackedBytes)
            why = QStringLiteral("%1 claims %2 bytes, over the limit of %3")
                      .arg(productScriptEntry())
                      .arg(entry->size)
                      .arg(maxUnpackedBytes);
    }
    if (!why.isEmpty())
        return fail(step, innerArchivePath, why);

    const FolderSnapshot before = snapshotOutside(instanceFolder, manual);
    const ArchiveTool::Result extracted = runArchiveTool(extractScriptArguments(innerArchivePath, manual));
    why = runProblem(extracted);
    const QString after = checkAfterExtraction(instanceFolder, manual, before);
    if (why.isEmpty())
        why = after;
    if (why.isEmpty() && !FirmwareFolders::isRegularFile(script))
        why = QStringLiteral("%1 was not extracted as a regular file").arg(productScriptEntry());
    if (!why.isEmpty()) {
        // This deletes the inner archive too, so another try has to begin with unpackManualFile.
        FirmwareFolders::emptyFolder(manual);
        return fail(step, innerArchivePath, why);
    }

    const QString model = readProductModel(script);
    if (model.isEmpty())
        return fail(step, innerArchivePath, QStringLiteral("product.sh has no ECHO line naming a model"));
    const int family = familyOfModel(model, familyKeys);
    // NoFamily falls outside the range and is refused; manualFamily is assigned only after this
    // test, so a failure leaves it at NoFamily.
    if (family < 0 || family >= ModelFamilies::FamilyCount)
        return fail(
            step, innerArchivePath,
            QStringLiteral("the model [%1] belongs to no family").arg(HeldFolder::printableName(model)));
    manualFamily = family;
    appLog(4, QStringLiteral("ManualFirmwareCheck::checkManualFirmwareFile ; [%1] model [%2] family [%3]")
                  .arg(HeldFolder::printableName(innerArchivePath), HeldFolder::printableName(model))
                  .arg(family));
    return true;
}
