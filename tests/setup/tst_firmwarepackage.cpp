// Unpacking downloaded firmware packages: the last acceptable ".dat" entry in
// archive order, written by its base name into its family's folder; folders,
// links, other suffixes, unsafe names, oversized, lying and corrupt entries and
// unreadable packages are refused, nothing lands outside the instance folder,
// and each refusal logs a line naming the package and the reason. Then the whole
// way from a download server: configuration, two families' packages that both
// hold "update.dat", each family unpacking its own.

#include "DownloadUtil.h"
#include "FileLogLines.h"
#include "FileServerDouble.h"
#include "FirmwareFolders.h"
#include "FirmwarePackage.h"
#include "FirmwareTestKit.h"
#include "FirmwareUpdateConfig.h"
#include "TestLogCapture.h"
#include "Util.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <memory>

using namespace FirmwareTestKit;

// Lets the list travel as a data column: addColumn() and QFETCH look the type up in Qt's meta-type
// system, so this has to stand at global scope, before the first use as a column.
Q_DECLARE_METATYPE(QList<FirmwareTestKit::ZipItem>)

class TstFirmwarePackage : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void unpack_data();
    void unpack();
    void unreadablePackages_data();
    void unreadablePackages();
    void entryThatWouldReplaceItsPackage();
    void logLinesOfAnExtraction();
    void entryNamesThatWouldAddLogLines_data();
    void entryNamesThatWouldAddLogLines();
    void familiesDownloadAndUnpackTheirOwnFirmware();

private:
    // Reads instance, so it is of use only after init(). Callers append a file name straight to
    // the result, so it has to end in a slash.
    QString family(const QString &key) const { return FirmwareFolders::familyFolder(instance, key); }

    // Declared before sentinel, so that it is destroyed after it, in the same order as cleanup()
    // resets them.
    std::unique_ptr<QTemporaryDir> dir;
    // Watches the tree inside dir. The tests compare its state() from before and after an
    // extraction to show that nothing outside the instance folder changed.
    std::unique_ptr<SentinelTree> sentinel;
    QString instance;
};

// QtTest runs this before each data row, so every row starts with an empty tree of its own. The
// order is fixed: the sentinel is built inside dir, and the instance folder inside the sentinel's
// download root. A failed check here keeps the row from running.
void TstFirmwarePackage::init()
{
    dir.reset(new QTemporaryDir);
    QVERIFY(dir->isValid());
    sentinel.reset(new SentinelTree(dir->path()));
    instance = FirmwareFolders::createInstanceFolder(sentinel->downloadRoot);
    QVERIFY(!instance.isEmpty());
}

void TstFirmwarePackage::cleanup()
{
    // The sentinel goes first, while the folder it was built on is still there; resetting dir then
    // deletes the tree from disk.
    sentinel.reset();
    dir.reset();
}

void TstFirmwarePackage::unpack_data()
{
    QTest::addColumn<QList<ZipItem>>("items");
    QTest::addColumn<bool>("compress");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<QString>("result"); // base name in the family folder, or ""
    QTest::addColumn<QByteArray>("content");
    // Refusal lines expected (one per text), each naming the package.
    QTest::addColumn<QStringList>("refusals");

    // Rows that are not about size pass the default limit, so their few bytes stay far below it.
    const qint64 big = FirmwarePackage::DefaultMaxEntryBytes;
    // Both entries come down to the base name "fw.dat", so the second overwrites the first: one
    // file is left, and its content tells which entry won.
    QTest::newRow("two .dat of one base name in different folders: the second")
        << QList<ZipItem>{file("a/fw.dat", "first"), file("readme.txt", "x"), file("b/fw.dat", "second")}
        << true << big << "fw.dat" << QByteArray("second") << QStringList();
    // Here the base names differ, so both files stay in the folder and only the last is returned.
    // unpack() expects the extra file for this row.
    QTest::newRow("last of two names") << QList<ZipItem>{file("one.dat", "1"), file("two.dat", "2")} << false
                                       << big << "two.dat" << QByteArray("2") << QStringList();
    QTest::newRow("suffix in any case") << QList<ZipItem>{file("FW.DAT", "upper")} << false << big << "FW.DAT"
                                        << QByteArray("upper") << QStringList();
    // ".data" begins with ".dat", so this fails if the suffix is compared by its first letters
    // only. An archive without any candidate gets one refusal line for the package.
    QTest::newRow("only fw.data") << QList<ZipItem>{file("fw.data", "not firmware")} << false << big << ""
                                  << QByteArray() << QStringList{"no .dat file entry"};
    // Three unsuitable entries still give a single line: a wrong suffix is not refused entry by
    // entry.
    QTest::newRow("dat only inside the name")
        << QList<ZipItem>{file("fw.dat.txt", "x"), file("datfile", "y"), file("fw.udat", "z")} << false << big
        << "" << QByteArray() << QStringList{"no .dat file entry"};
    // The folders are dropped from the path: "firmware/deep/fw.dat" lands as "fw.dat" beside the
    // package, and the listing in unpack() would show a folder made on the way.
    QTest::newRow("folder entries create nothing")
        << QList<ZipItem>{folder("firmware"), folder("firmware/deep"), file("firmware/deep/fw.dat", "deep")}
        << false << big << "fw.dat" << QByteArray("deep") << QStringList();
    // A ".." alone is no reason to refuse. The path is judged after cleaning: "a/../fw.dat"
    // becomes "fw.dat", which climbs nowhere, while "a/../../x.dat" below becomes "../x.dat" and
    // is refused.
    QTest::newRow("cleaned path without \"..\"") << QList<ZipItem>{file("a/../fw.dat", "clean")} << false
                                                 << big << "fw.dat" << QByteArray("clean") << QStringList();
    // The base name "x.dat" would be harmless by itself, yet the entry is refused and not cut down
    // to it. Its own line is the only one with "refused": no second one about a missing .dat entry
    // may follow.
    QTest::newRow("../x.dat") << QList<ZipItem>{file("../x.dat", "evil")} << false << big << ""
                              << QByteArray() << QStringList{"entry [../x.dat] refused: \"..\""};
    QTest::newRow("a/../../x.dat") << QList<ZipItem>{file("a/../../x.dat", "evil")} << false << big << ""
                                   << QByteArray() << QStringList{"entry [a/../../x.dat] refused: \"..\""};
    QTest::newRow("/abs/x.dat") << QList<ZipItem>{file("/abs/x.dat", "evil")} << false << big << ""
                                << QByteArray() << QStringList{"entry [/abs/x.dat] refused: absolute"};
    // The entry's name holds one backslash. The log doubles it, so that a real backslash can't be
    // mistaken for the start of an escape such as \n.
    QTest::newRow("..\\x.dat") << QList<ZipItem>{file("..\\x.dat", "evil")} << false << big << ""
                               << QByteArray() << QStringList{"entry [..\\\\x.dat] refused: backslash"};
    QTest::newRow("drive letter") << QList<ZipItem>{file("C:/fw/x.dat", "evil")} << false << big << ""
                                  << QByteArray() << QStringList{"refused: drive letter"};
    // The suffix is fine, so the changed name is the only ground for refusal. The log shows the
    // name as stored, with its leading dot.
    QTest::newRow("name the zip reader changes")
        << QList<ZipItem>{file(".fw.dat", "hidden")} << false << big << "" << QByteArray()
        << QStringList{"entry [.fw.dat] refused: the zip reader changes its name"};
    // Both names end in ".dat", so the suffix check alone would let them through. Two lines are
    // expected, in archive order.
    QTest::newRow("links with absolute and relative targets")
        << QList<ZipItem>{link("abs.dat", "/etc/passwd"), link("rel.dat", "../../outside.txt")} << false
        << big << "" << QByteArray()
        << QStringList{"entry [abs.dat] refused: link entry", "entry [rel.dat] refused: link entry"};
    // A refused entry must not end the walk through the archive: the good file after the two bad
    // ones is still taken, and both refusals are still logged.
    QTest::newRow("hostile entries before a good one")
        << QList<ZipItem>{file("../x.dat", "evil"), link("fw.dat", "/etc/passwd"), file("good.dat", "good")}
        << true << big << "good.dat" << QByteArray("good")
        << QStringList{"entry [../x.dat] refused", "entry [fw.dat] refused: link entry"};
    // 4096 equal bytes compress to far less than 1024, so the limit is shown to apply to the
    // unpacked size and not to the space taken in the archive.
    QTest::newRow("declared size over the limit")
        << QList<ZipItem>{file("fw.dat", QByteArray(4096, 'f'))} << true << qint64(1024) << "" << QByteArray()
        << QStringList{"declared size 4096 bytes is over the limit of 1024"};
    // The limit is inclusive: 1024 bytes pass a limit of 1024.
    QTest::newRow("at the limit") << QList<ZipItem>{file("fw.dat", QByteArray(1024, 'f'))} << true
                                  << qint64(1024) << "fw.dat" << QByteArray(1024, 'f') << QStringList();
}

void TstFirmwarePackage::unpack()
{
    QFETCH(QList<ZipItem>, items);
    QFETCH(bool, compress);
    QFETCH(qint64, limit);
    QFETCH(QString, result);
    QFETCH(QByteArray, content);
    QFETCH(QStringList, refusals);

    // The package lies in the folder it is unpacked into, as a downloaded one does, so the listing
    // below has to count it as well.
    const QString package = family(QStringLiteral("KS10")) + QStringLiteral("KS10_fw.zip");
    QVERIFY(QDir().mkpath(family(QStringLiteral("KS10"))));
    QVERIFY(writeZip(package, items, compress));
    // Taken after the package is written, so that only the extraction can make a difference.
    const auto before = sentinel->state(instance);

    // Has to exist before the call, or the lines of the extraction would be missed.
    TestLogCapture log;
    const QString extracted =
        FirmwarePackage::unzipAutoFirmware(package, family(QStringLiteral("KS10")), limit);
    if (result.isEmpty()) {
        // Compares by content, so a null and an empty string both count as "nothing extracted".
        QCOMPARE(extracted, QString());
    } else {
        QCOMPARE(extracted, family(QStringLiteral("KS10")) + result);
        QCOMPARE(readFile(extracted), content);
    }
    // Only the package and the result, never a folder of the archive.
    QStringList expectedFiles{QStringLiteral("KS10_fw.zip")};
    if (!result.isEmpty())
        expectedFiles << result;
    // Tied to the row's text in unpack_data(): rename the row there and this has to change with
    // it.
    if (QByteArray(QTest::currentDataTag()) == "last of two names")
        expectedFiles << QStringLiteral("one.dat"); // taken too, then followed by two.dat
    // Both lists are sorted with regard to case, so "FW.DAT" comes before "KS10_fw.zip" and
    // "fw.dat" after it.
    expectedFiles.sort();
    // Hidden and System bring in dot files, special files and links whose target is missing, which
    // a plain listing would leave out.
    const QDir::Filters everything = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;
    QCOMPARE(QDir(family(QStringLiteral("KS10"))).entryList(everything, QDir::Name), expectedFiles);
    // An entry "../x.dat" followed literally from the KS10 folder would land here, inside the
    // instance folder.
    QCOMPARE(QDir(instance).entryList(everything), QStringList{QStringLiteral("KS10")});
    QCOMPARE(sentinel->state(instance), before);

    const QStringList refusalLines = log.matching(QStringLiteral("refused"));
    // Lines and texts are paired by index below, so the count must agree first; one refusal too
    // many, or in another order, fails the row.
    QCOMPARE(refusalLines.size(), refusals.size());
    for (int i = 0; i < refusals.size(); ++i) {
        QVERIFY2(refusalLines.at(i).contains(refusals.at(i)), qPrintable(refusalLines.at(i)));
        QVERIFY(refusalLines.at(i).contains(package));
        // Refusals are logged at level 3, while the ordinary steps of an extraction are at level
        // 4, as logLinesOfAnExtraction() checks.
        QCOMPARE(log.levelOf(refusalLines.at(i)), 3);
    }
}

void TstFirmwarePackage::unreadablePackages_data()
{
    // A key for the if chain in unreadablePackages(). A key the chain doesn't know would leave the
    // package intact, and the row would fail because it unpacks.
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("reason");
    QTest::newRow("truncated") << "truncate"
                               << "not a readable zip archive";
    QTest::newRow("not a zip") << "garbage"
                               << "not a readable zip archive";
    QTest::newRow("empty file") << "empty"
                                << "not a readable zip archive";
    QTest::newRow("missing") << "missing"
                             << "not a readable zip archive";
    QTest::newRow("corrupt data") << "flip"
                                  << "checksum does not match";
    QTest::newRow("size smaller than the data") << "lie"
                                                << "read 65536 bytes, 16 declared";
    // A few bytes that would have the zip reader ask for 1.75 GiB at once.
    QTest::newRow("compressed size beyond the package")
        << "huge"
        << "declared compressed size 1879048192 bytes is beyond the package of";
}

// Sets the 32-bit field at offset of the last central directory entry.
static bool setCentralField(QByteArray &bytes, int offset, quint32 value)
{
    // The offset counts from the record's signature. A hit at 0 is turned down like a miss (-1),
    // since the entry's local header and data come before the directory. The packages damaged here
    // hold one entry, so the last record is the only one.
    const int at = bytes.lastIndexOf(QByteArray("PK\x01\x02", 4));
    if (at <= 0 || at + offset + 4 > bytes.size())
        return false;
    // Zip fields are little-endian whatever the machine, hence the explicit conversion.
    qToLittleEndian<quint32>(value, bytes.data() + at + offset);
    return true;
}

// Writes a sound package, damages its bytes in one way and puts them back, so each row differs
// from a good package in a single respect.
void TstFirmwarePackage::unreadablePackages()
{
    QFETCH(QString, damage);
    QFETCH(QString, reason);
    const QString folder = family(QStringLiteral("HR30"));
    const QString package = folder + QStringLiteral("pkg.zip");
    QVERIFY(QDir().mkpath(folder));
    // The "END" after the run of F gives the "flip" row a place to find in the file's bytes.
    const QByteArray firmware = QByteArray(65536, 'F') + "END";
    // Only the "lie" row is compressed, and its content is exactly the 65536 bytes that its log
    // line must report. The others are stored as they are, which keeps "END" searchable.
    QVERIFY(writeZip(package, {file("fw.dat", damage == "lie" ? QByteArray(65536, 'F') : firmware)},
                     damage == "lie"));
    QByteArray bytes = readFile(package);
    if (damage == "truncate") {
        // The central directory stands at the end of a zip file, so half the file has none.
        bytes.truncate(bytes.size() / 2);
    } else if (damage == "garbage") {
        bytes = QByteArray(4096, '\x5a');
    } else if (damage == "empty") {
        // The file is still written, with no bytes in it, unlike "missing", where it is removed.
        bytes.clear();
    } else if (damage == "flip") {
        const int at = bytes.indexOf("END");
        QVERIFY(at > 0);
        // One changed byte leaves every length and header intact, so only the checksum can show
        // the damage.
        bytes[at] = 'X';
    } else if (damage == "lie") {
        // The central directory claims 16 bytes for 64 KiB of compressed data.
        QVERIFY(setCentralField(bytes, 24, 16));
    } else if (damage == "huge") {
        // 0x70000000 is the 1879048192 in the expected log line, claimed by a package of about 64
        // KiB. Offset 20 is the compressed size; 24, used above, is the unpacked one.
        QVERIFY(setCentralField(bytes, 20, 0x70000000));
    }
    if (damage == "missing")
        QVERIFY(QFile::remove(package));
    else
        QVERIFY(writeFile(package, bytes));

    TestLogCapture log;
    QCOMPARE(FirmwarePackage::unzipAutoFirmware(package, folder), QString());
    // Some rows fail only once data has been read, so this also shows that no partly written or
    // unchecked firmware file stays behind.
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral("fw.dat")));
    const QStringList lines = log.matching(QStringLiteral("refused"));
    // Exactly one line, even where a single fault could upset several steps.
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().contains(reason), qPrintable(lines.first()));
    QVERIFY(lines.first().contains(package));
}

void TstFirmwarePackage::entryThatWouldReplaceItsPackage()
{
    // A package served as "fw.dat" holding "fw.dat" keeps the package.
    const QString folder = family(QStringLiteral("PL60"));
    QVERIFY(QDir().mkpath(folder));
    const QString package = folder + QStringLiteral("fw.dat");
    QVERIFY(writeZip(package, {file("fw.dat", "inner")}));
    // Read before the call, because the extraction would write to this very path.
    const QByteArray packageBytes = readFile(package);
    TestLogCapture log;
    QCOMPARE(FirmwarePackage::unzipAutoFirmware(package, folder), QString());
    QCOMPARE(readFile(package), packageBytes);
    QVERIFY(!log.matching(QStringLiteral("would overwrite its own package")).isEmpty());
}

void TstFirmwarePackage::logLinesOfAnExtraction()
{
    const QString target = family(QStringLiteral("MR50"));
    QVERIFY(QDir().mkpath(target));
    const QString package = target + QStringLiteral("pkg.zip");
    QVERIFY(writeZip(package, {folder("docs"), file("docs/fw.dat", QByteArray(1000, 'm'))}, true));
    TestLogCapture log;
    const QString result = FirmwarePackage::unzipAutoFirmware(package, target);
    QCOMPARE(result, target + QStringLiteral("fw.dat"));
    // The fragments follow the extraction step by step: the folder entry seen, the output file
    // opened, its 1000 bytes written and the final path. On failure the whole captured log is
    // printed with the fragment.
    for (const QString &text : {QStringLiteral("isDir=[docs/]"), QStringLiteral("fileOpenResult=[1]"),
                                QStringLiteral("writeResult=[1000]"),
                                QStringLiteral("autoFirmwareFullFilePath=[%1]").arg(result)}) {
        QVERIFY2(log.levelOf(text) == 4, qPrintable(text + QLatin1Char('\n') + log.texts().join('\n')));
    }
    // The folder entry is logged above as seen, but must not be created.
    QVERIFY(!QFileInfo::exists(target + QStringLiteral("docs")));
}

void TstFirmwarePackage::entryNamesThatWouldAddLogLines_data()
{
    // A package holding an entry another party named so that its name, put
    // in a log line, reads as lines of the program's, and a good firmware
    // file after it; made by Qt's zip writer or by the real 7za.
    QTest::addColumn<QString>("maker"); // "qt" or "7za"
    // The raw name; the refusal column holds the same name as the log must print it, with a line
    // break as \n and other refused characters as \x and two hex digits for each UTF-8 byte.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("refusal"); // what the refusal line says, names made printable
    // Shaped like a line of the log, so that a raw line break before it would make it look like a
    // genuine message.
    const QString forged = QStringLiteral("FATAL         12:00:00.000 Vantiro : FORGED ");
    // Breaks two rules at once; the expected reason is the path, not the line break. The single
    // arg() fills both %1 places.
    QTest::newRow("a \"..\" path with a line break")
        << "qt" << QStringLiteral("../x\n") + forged + QStringLiteral("package.dat")
        << QStringLiteral("entry [../x\\n%1package.dat] refused: \"..\" in entry path [../x\\n%1package.dat]")
               .arg(forged);
    QTest::newRow("a plain .dat name with a line break, by 7za")
        << "7za"
        << "a\nb.dat"
        << "entry [a\\nb.dat] refused: control character in entry name [a\\nb.dat]";
    QTest::newRow("a line break before a forged line, by 7za")
        << "7za" << QStringLiteral("fw\n") + forged + QStringLiteral("fw.dat")
        << QStringLiteral("entry [fw\\n%1fw.dat] refused: control character in entry name [fw\\n%1fw.dat]")
               .arg(forged);
    // Only the line feed has a short form; a carriage return is printed as \x0d.
    QTest::newRow("a carriage return, by 7za")
        << "7za"
        << "a\rb.dat"
        << "entry [a\\x0db.dat] refused: control character in entry name [a\\x0db.dat]";
    QTest::newRow("a terminal's escape, by 7za")
        << "7za"
        << "a\x1b[2Jb.dat"
        << "entry [a\\x1b[2Jb.dat] refused: control character in entry name [a\\x1b[2Jb.dat]";
    // The literal is split because "b" is a hex digit and would be read as part of the \x85
    // escape. U+0085 is two bytes in UTF-8, and both are printed.
    QTest::newRow("C1 next line")
        << "qt"
        << QString::fromUtf8("a\xc2\x85"
                             "b.dat")
        << "entry [a\\xc2\\x85b.dat] refused: control character in entry name [a\\xc2\\x85b.dat]";
    QTest::newRow("a line separator")
        << "qt"
        << QString::fromUtf8("a\xe2\x80\xa8"
                             "b.dat")
        << "entry [a\\xe2\\x80\\xa8b.dat] refused: control character in entry name [a\\xe2\\x80\\xa8b.dat]";
    // U+202E makes the text after it display from right to left, so the name shown could differ
    // from the name stored. No split is needed here, as "x" is not a hex digit.
    QTest::newRow("a right-to-left override, by 7za")
        << "7za" << QString::fromUtf8("fw\xe2\x80\xaex.dat")
        << "entry [fw\\xe2\\x80\\xaex.dat] refused: format mark in entry name [fw\\xe2\\x80\\xaex.dat]";
    QTest::newRow("a zero-width joiner")
        << "qt"
        << QString::fromUtf8("a\xe2\x80\x8d"
                             "b.dat")
        << "entry [a\\xe2\\x80\\x8db.dat] refused: format mark in entry name [a\\xe2\\x80\\x8db.dat]";
    // U+E0001 takes two UTF-16 units in a QString, so a check that looks at one QChar at a time
    // would not recognise it.
    QTest::newRow("a format mark beyond the first plane")
        << "qt"
        << QString::fromUtf8("a\xf3\xa0\x80\x81"
                             "b.dat")
        << "entry [a\\xf3\\xa0\\x80\\x81b.dat] refused: format mark in entry name "
           "[a\\xf3\\xa0\\x80\\x81b.dat]";
}

void TstFirmwarePackage::entryNamesThatWouldAddLogLines()
{
    QFETCH(QString, maker);
    QFETCH(QString, name);
    QFETCH(QString, refusal);
    const QString target = family(QStringLiteral("KS10"));
    QVERIFY(QDir().mkpath(target));
    const QString package = target + QStringLiteral("KS10_fw.zip");
    const QByteArray good = "good firmware";
    if (maker == QLatin1String("qt")) {
        // Takes any name, even the "../" one, which on the other branch would be written as a real
        // file outside the work folder.
        QVERIFY(writeZip(package, {file(name, "evil"), file("good.dat", good)}));
    } else {
        const QString work = dir->filePath(QStringLiteral("work"));
        QVERIFY(writeFile(work + QLatin1Char('/') + name, "evil"));
        QVERIFY(writeFile(work + QStringLiteral("/good.dat"), good));
        // Run inside the work folder so that bare names are stored; "--" ends the options, so an
        // odd name can't be taken for one.
        QVERIFY(run7za({QStringLiteral("a"), QStringLiteral("-tzip"), QStringLiteral("--"), package, name,
                        QStringLiteral("good.dat")},
                       work));
        QStringList stored;
        QVERIFY(FirmwarePackage::readStoredNames(package, stored));
        // Makes sure 7za kept the odd name unchanged; otherwise the row would pass or fail for
        // another reason.
        QVERIFY2(stored.contains(name), qPrintable(stored.join(QLatin1Char('|'))));
    }
    const auto before = sentinel->state(instance);

    // Beside the tree the sentinel watches.
    QTemporaryDir logFolder;
    QVERIFY(logFolder.isValid());
    const FileLogLines::FileLog log(logFolder.filePath(QStringLiteral("vantiro.log")));
    const QString extracted = FirmwarePackage::unzipAutoFirmware(package, target);
    const QStringList lines = log.lines();
    // Runs on every way out, including the early return of a failed check, and prints the log only
    // then. It refers to lines, which therefore has to be declared before it.
    const auto explain = qScopeGuard([&lines] {
        if (QTest::currentTestFailed())
            qInfo("log:\n%s", qPrintable(lines.join(QLatin1Char('\n'))));
    });

    // The good file is taken; nothing is written under the refused name.
    QCOMPARE(extracted, target + QStringLiteral("good.dat"));
    QCOMPARE(readFile(extracted), good);
    const QDir::Filters everything = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System;
    QCOMPARE(QDir(target).entryList(everything, QDir::Name),
             (QStringList{QStringLiteral("KS10_fw.zip"), QStringLiteral("good.dat")}));
    QCOMPARE(sentinel->state(instance), before);

    // Refused with its reason on one line; every line of the log one of the
    // program's.
    QVERIFY(lines.size() > 1);
    QCOMPARE(log.strayLines(), QStringList());
    const QStringList refused = lines.filter(QStringLiteral("refused"));
    QCOMPARE(refused.size(), 1);
    // endsWith() also shows that nothing follows the printed name, so the whole refusal stays on
    // one line.
    QVERIFY2(refused.first().startsWith(QLatin1String("MAJOR WARNING ")) &&
                 refused.first().contains(package) && refused.first().endsWith(refusal),
             qPrintable(refused.first()));
    // A forged line might pass for a genuine one in the check for stray lines. So wherever the
    // text appears, the escaped line break, a backslash and an "n", must still stand before it.
    for (const QString &line : lines) {
        if (line.contains(QLatin1String("FORGED")))
            QVERIFY2(line.contains(QLatin1String("\\nFATAL")), qPrintable(line));
    }
    // Holds only if there is exactly one such line and it names the good file. With none, value(0)
    // gives an empty string, and a list of one empty string differs from an empty list.
    QCOMPARE(
        lines.filter(QStringLiteral("autoFirmwareFullFilePath=")),
        QStringList{lines.filter(QStringLiteral("autoFirmwareFullFilePath=[%1]").arg(extracted)).value(0)});
}

void TstFirmwarePackage::familiesDownloadAndUnpackTheirOwnFirmware()
{
    FileServerDouble server;
    QString error;
    // Port 0 lets the system pick a free one, so baseUrl() is read only after this.
    QVERIFY2(server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0, &error), qPrintable(error));

    // Two families whose packages hold an entry of the same name, a third
    // whose Path is not a download.
    const QString work = dir->filePath(QStringLiteral("served"));
    QVERIFY(QDir().mkpath(work));
    // Text and length differ between the two, so a mix-up of the families shows in the final
    // comparison.
    const QByteArray kestrel = "kestrel firmware " + QByteArray(100000, 'k');
    const QByteArray heron = "heron firmware " + QByteArray(90000, 'h');
    QVERIFY(writeZip(work + QStringLiteral("/k.zip"), {folder("update"), file("update/update.dat", kestrel)},
                     true));
    QVERIFY(writeZip(work + QStringLiteral("/h.zip"), {file("update.dat", heron)}, true));
    // The two URLs end in the same "fw.zip" as well, so only the family folders keep the downloads
    // apart.
    server.addFile(QStringLiteral("/fw/KS10/fw.zip"), readFile(work + QStringLiteral("/k.zip")));
    server.addFile(QStringLiteral("/fw/HR30/fw.zip"), readFile(work + QStringLiteral("/h.zip")));
    const QByteArray cfg = "[KS10]\nVersion=1.0.20\nPath=" + server.baseUrl().toUtf8() +
                           "/fw/KS10/fw.zip\n[HR30]\nVersion=1.0.30\nPath=" + server.baseUrl().toUtf8() +
                           "/fw/HR30/fw.zip\n[SW70]\nVersion=2.0\nPath=file:///etc/passwd\n";
    server.addFile(QStringLiteral("/VizUD/check4Update/CamUpdate.cfg"), cfg);

    DownloadUtil downloads;
    // Filled by the signal and read by fetch(); keyed by id, so that the result of one download
    // can't stand in for another.
    QMap<qint64, QPair<bool, QString>> finished;
    connect(&downloads, &DownloadUtil::replyDownloadResult, this,
            [&](qint64 id, bool success, const QString &path) {
                finished.insert(id, {success, path});
            });
    // A failed check inside the lambda returns from the lambda only, so the test has to ask
    // currentTestFailed() after each call or it would go on without the file.
    auto fetch = [&](const QString &url, const QString &target) {
        const qint64 id = downloads.addDownload(url, target);
        downloads.startDownload(id);
        // Keeps processing events for up to 10 seconds, which lets the transfer proceed and its
        // signal arrive.
        QTRY_VERIFY_WITH_TIMEOUT(finished.contains(id), 10000);
        QVERIFY(finished.value(id).first);
        QCOMPARE(finished.value(id).second, target);
    };

    const QString cfgPath = FirmwareFolders::configPath(instance);
    fetch(server.baseUrl() + QStringLiteral("/VizUD/check4Update/CamUpdate.cfg"), cfgPath);
    if (QTest::currentTestFailed())
        return;
    std::vector<QString> keys;
    Util::getUpperCaseFamilyNames(keys);
    QVector<FirmwareFamilyEntry> families;
    QCOMPARE(FirmwareUpdateConfig::parseUpdateConfig(cfgPath, instance, keys, families), 6);
    QCOMPARE(families[6].version, QStringLiteral("2.0"));
    QVERIFY(families[6].url.isEmpty());
    QVERIFY(families[6].localPath.isEmpty());

    // The same index serves keys and families: 0 is KS10 and 2 is HR30. The cast is there because
    // keys is a std::vector.
    for (const int i : {0, 2}) {
        QCOMPARE(families[i].localPath, family(keys[size_t(i)]) + QStringLiteral("fw.zip"));
        // Unlike the other tests, this one makes no family folder itself; the code under test has
        // to provide it.
        fetch(families[i].url, families[i].localPath);
        if (QTest::currentTestFailed())
            return;
        families[i].firmwarePath =
            FirmwarePackage::unzipAutoFirmware(families[i].localPath, family(keys[size_t(i)]));
    }
    QCOMPARE(families[0].firmwarePath, family(QStringLiteral("KS10")) + QStringLiteral("update.dat"));
    QCOMPARE(families[2].firmwarePath, family(QStringLiteral("HR30")) + QStringLiteral("update.dat"));
    QCOMPARE(readFile(families[0].firmwarePath), kestrel);
    QCOMPARE(readFile(families[2].firmwarePath), heron);
    QCOMPARE(
        FirmwareUpdateConfig::compareVersion(families, QStringLiteral("BX-K100"), QStringLiteral("1.0.19")),
        6);
    QCOMPARE(FirmwareUpdateConfig::familyHasConfig(families, QStringLiteral("BX-S800")), 0);
}

// Starts a core application without a GUI, so no display is needed, but the downloads still have
// an event loop.
QTEST_GUILESS_MAIN(TstFirmwarePackage)
#include "tst_firmwarepackage.moc"
