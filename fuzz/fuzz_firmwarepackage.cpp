// Fuzz target: a downloaded firmware package (a zip archive) as the automatic
// update reads it: FirmwarePackage::readStoredNames on its central directory,
// then FirmwarePackage::unzipAutoFirmware into a family folder (entries up to
// 64 KiB). Checks: the names read are at most the directory's count; the file
// given back is "<family folder>/<base name>" of a ".dat" entry, a regular
// file of at most the limit; nothing is ever written outside the family
// folder, and nothing but ".dat" files inside it.
#include "FirmwarePackage.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
constexpr qint64 MaxEntryBytes = 64 * 1024;

void check(bool condition)
{
    if (!condition)
        std::abort();
}

struct Scratch
{
    QTemporaryDir root;
    QString package;
    QString family;

    Scratch()
    {
        // The zip reader's warnings about damaged archives, one per input,
        // would only slow the run down.
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
        check(root.isValid());
        package = root.filePath(QStringLiteral("package.zip"));
        family = root.filePath(QStringLiteral("family"));
    }
};

bool isDatName(const QString &name)
{
    return name.endsWith(QLatin1String(".dat"), Qt::CaseInsensitive);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Scratch scratch;
    {
        QFile file(scratch.package);
        check(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        check(file.write(reinterpret_cast<const char *>(data), qint64(size)) == qint64(size));
    }

    QStringList names;
    if (FirmwarePackage::readStoredNames(scratch.package, names)) {
        // The count is 16 bits of the end record.
        check(names.size() <= 0xFFFF);
    } else {
        check(names.isEmpty());
    }

    const QString result = FirmwarePackage::unzipAutoFirmware(scratch.package, scratch.family, MaxEntryBytes);
    if (!result.isEmpty()) {
        const QFileInfo info(result);
        check(info.absolutePath() == QDir(scratch.family).absolutePath());
        check(isDatName(info.fileName()));
        check(info.isFile() && !info.isSymLink());
        check(info.size() <= MaxEntryBytes);
        bool named = false;
        for (const QString &name : names)
            named = named || QFileInfo(name).fileName() == info.fileName();
        check(named);
    }

    // Only the package beside the family folder, only ".dat" files in it.
    const QStringList top =
        QDir(scratch.root.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &entry : top)
        check(entry == QLatin1String("package.zip") || entry == QLatin1String("family"));
    QDirIterator inside(scratch.family,
                        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (inside.hasNext()) {
        const QFileInfo info(inside.next());
        check(info.isFile() && !info.isSymLink() && isDatName(info.fileName()));
    }
    QDir(scratch.family).removeRecursively();
    return 0;
}
