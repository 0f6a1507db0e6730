// The check of a chosen firmware file with the real 7za: the listing parser,
// product.sh, accepted files (7z and zip, a space in the inner archive's name)
// and every hostile case (unsafe names, links, corrupt and encrypted archives,
// missing or unusable product.sh, claimed sizes), then the fake 7za for what the
// real one cannot do. In every refusal the tree around the instance folder is
// unchanged, the manual folder is left empty, and one line names the file and
// the reason.

#include "ArchiveListing.h"
#include "FirmwareFolders.h"
#include "FirmwareTestKit.h"
#include "ManualFirmwareCheck.h"
#include "TestLogCapture.h"
#include "Util.h"

#include <HeldFolder.h>

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace FirmwareTestKit;

namespace {

// Runs the two-step firmware check against archives built on the spot, and the listing parser and
// small helpers against hand-made input. An archive case takes one path: buildCase makes the
// chosen file, the state of the surrounding tree is recorded, runChecks unpacks the outer archive
// and then checks the inner one, and the outcome is compared, for a refusal by verifyRefusal. The
// snapshot has to come after all planting of files and before the checks, or it would not show
// what the checks changed. The tests share fields that init() sets up again for each data row.
const QString Separator =
    QStringLiteral("------------------- ----- ------------ ------------  ------------------------");
// The table is laid out by fixed columns. Counted along the separator, the size takes 12
// characters from offset 26, the compressed size 12 from offset 39, and the name starts at offset
// 53.
const QString Header = QStringLiteral("   Date      Time    Attr         Size   Compressed  Name");

// One table line in the layout of the separator. Sizes are right-aligned in 12 characters, so
// 999999999999 is the largest that keeps the name in its column. The name is filled in last, so a
// percent sign in it is not taken for a placeholder.
QString entryLine(const QString &name, qint64 size = 10)
{
    return QStringLiteral("2026-01-01 00:00:00 ....A %1 %2  %3").arg(size, 12).arg(size, 12).arg(name);
}

// Wraps the entries in a complete listing. The summary line after the closing separator is fixed
// and need not agree with the entries, so the totals expected by the rows can only come from the
// entry lines.
QStringList listingLines(const QStringList &entries)
{
    return QStringList{QStringLiteral("7-Zip (a) 26.02"), QStringLiteral("Listing archive: x.dat"), Header,
                       Separator} +
           entries + QStringList{Separator, QStringLiteral("2026-01-01 00:00:00  20  20  2 files")};
}

// Content of a well-formed inner archive. The script sits at update/product.sh, the one path the
// second step asks 7za for.
QList<ZipItem> innerItems(const QByteArray &script)
{
    return {folder("update"), file("update/product.sh", script),
            file("update/fw.bin", QByteArray(3000, 'b'))};
}

} // namespace

// QtTest runs each private slot as a test, feeds it the rows of the slot with the same name plus
// _data, and calls init() and cleanup() around every row. One object serves all of them, so
// whatever a row changes in a field stays until init() replaces it.
class TstManualFirmwareCheck : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void listing_data();
    void listing();
    void unsafeNames_data();
    void unsafeNames();
    void productModel_data();
    void productModel();
    void familyOfModel();
    void argumentLists();

    void acceptedFiles_data();
    void acceptedFiles();
    void refusedFiles_data();
    void refusedFiles();
    void misbehavingTool_data();
    void misbehavingTool();
    void manualFolderIsEmptiedFirst();
    void manualFolderLinkIsRemovedNotFollowed();

private:
    // The inner archive (zip) in the work folder.
    QString writeInner(const QString &name, const QList<ZipItem> &items);
    // Builds the chosen file for one case; "" when it cannot.
    QString buildCase(const QString &kind, const QByteArray &script);
    // Runs both steps; the step that failed (0 none) and the family found.
    int runChecks(const QString &file, int *family);
    // Takes the step that failed and the step that should have failed, and reads the remaining
    // evidence from check, innerPath and sentinelBefore, so it has to follow runChecks directly.
    void verifyRefusal(const QString &file, int failedStep, int expectedStep, const QString &reason,
                       const TestLogCapture &log);

    std::unique_ptr<QTemporaryDir> dir;
    std::unique_ptr<SentinelTree> sentinel;
    std::unique_ptr<ManualFirmwareCheck> check;
    // State of the tree around the instance folder just before the checks ran; each archive test
    // fills it itself.
    QMap<QString, QByteArray> sentinelBefore;
    QString instance;
    // Ends with a slash, so file names are appended to it directly.
    QString manual;
    // Scratch folder beside the sentinel tree. Archives are put together here, so building a case
    // does not show up in the tree comparison.
    QString work;
    // Written by the first step and read by the second. It has to be empty after a refused first
    // step.
    QString innerPath;
    // Upper-case family names that a model is looked up in.
    std::vector<QString> keys;
};

// The order matters: the sentinel tree lies inside the temporary folder, and the instance folder
// inside the tree's download root. When a QVERIFY fails here, QtTest skips the test function for
// that row.
void TstManualFirmwareCheck::init()
{
    dir.reset(new QTemporaryDir);
    QVERIFY(dir->isValid());
    sentinel.reset(new SentinelTree(dir->filePath(QStringLiteral("tree"))));
    instance = FirmwareFolders::createInstanceFolder(sentinel->downloadRoot);
    QVERIFY(!instance.isEmpty());
    manual = FirmwareFolders::manualFolder(instance);
    work = dir->filePath(QStringLiteral("work"));
    QVERIFY(QDir().mkpath(work));
    check.reset(new ManualFirmwareCheck);
    // A generous limit for the real 7za, so a slow machine does not turn into a timeout refusal.
    // misbehavingTool() lowers it.
    check->archiveTool().setTimeoutMs(30000);
    Util::getUpperCaseFamilyNames(keys);
    innerPath.clear();
    // The fake 7za is steered through the environment, which child processes inherit. A value left
    // from an earlier row would change its behaviour in this one.
    qunsetenv("FAKE7ZA_MODE");
    qunsetenv("FAKE7ZA_TARGET");
}

// Releases in reverse order of creation: the check first, then the tree, then the temporary folder
// that holds the tree.
void TstManualFirmwareCheck::cleanup()
{
    qunsetenv("FAKE7ZA_MODE");
    qunsetenv("FAKE7ZA_TARGET");
    check.reset();
    sentinel.reset();
    dir.reset();
}

// Columns: the raw lines, whether the table can be trusted to be complete, the entry names in
// order, the sum of their sizes, and what firstArchiveEntry() makes of the same lines.
void TstManualFirmwareCheck::listing_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<qint64>("total");
    QTest::addColumn<QString>("first");

    // Only the column decides where a name starts, so leading and trailing spaces belong to it.
    // The total is 448 + 2 = 450.
    QTest::newRow("names with spaces")
        << listingLines({entryLine("my fw.zip", 448), entryLine(" lead and trail ", 2)}) << true
        << QStringList{"my fw.zip", " lead and trail "} << qint64(450) << "my fw.zip";
    // Parsing keeps unsafe names as they are. Refusing them is the task of unsafeNameReason().
    QTest::newRow("raw unsafe names as 7za prints them")
        << listingLines({entryLine("../x"), entryLine("..\\w.dat")}) << true
        << QStringList{"../x", "..\\w.dat"} << qint64(20) << "../x";
    // A blank size counts as 0 and does not make the line invalid, so the total is 0 + 3. The
    // first entry may be a folder; firstArchiveEntry() does not skip it.
    QTest::newRow("blank sizes of a solid archive and folders")
        << listingLines(
               {QStringLiteral("2026-01-01 00:00:00 D.... %1 %2  update")
                    .arg(QString(), 12)
                    .arg(QString(), 12),
                QStringLiteral("2026-01-01 00:00:00 ....A %1 %2  c.txt").arg(3, 12).arg(QString(), 12)})
        << true << QStringList{"update", "c.txt"} << qint64(3) << "update";
    // A listing without entries is valid. That lets the check say that the archive is empty
    // instead of calling the format unknown.
    QTest::newRow("empty table") << listingLines({}) << true << QStringList() << qint64(0) << "";
    // The table still parses, but firstArchiveEntry() gives nothing once the tool has printed an
    // ERROR: line anywhere in its output.
    QTest::newRow("an ERROR: line") << (listingLines({entryLine("a.zip")})
                                        << QStringLiteral("ERROR: a.zip : Data Error"))
                                    << true << QStringList{"a.zip"} << qint64(10) << "";
    QTest::newRow("no header") << QStringList{Separator, entryLine("a.zip"), Separator} << false
                               << QStringList() << qint64(0) << "";
    QTest::newRow("header without separator")
        << QStringList{Header, entryLine("a.zip"), Separator} << false << QStringList() << qint64(0) << "";
    // Without the second separator the output may have been cut off, so the entries read so far
    // are dropped as well.
    QTest::newRow("table never closed")
        << QStringList{Header, Separator, entryLine("a.zip")} << false << QStringList() << qint64(0) << "";
    // Two sizes of 13 digits push the name from offset 53 to 55. Reading by column would then give
    // wrong values, so the whole listing is rejected.
    QTest::newRow("size column overflowed, name shifted")
        << listingLines({QStringLiteral("2026-01-01 00:00:00 ....A 1234567890123 1234567890123  a.zip")})
        << false << QStringList() << qint64(0) << "";
    QTest::newRow("line too short for a name") << listingLines({QStringLiteral("2026-01-01 00:00:00 ....A")})
                                               << false << QStringList() << qint64(0) << "";
    QTest::newRow("size that is not a number")
        << listingLines({QStringLiteral("2026-01-01 00:00:00 ....A         12ab           10  a.zip")})
        << false << QStringList() << qint64(0) << "";
    // Both sizes just fill the column. Their exact sum, 1999999999998, does not fit in 32 bits, so
    // this row needs a 64-bit total.
    QTest::newRow("huge sizes saturate")
        << listingLines({entryLine("a", 999999999999), entryLine("b", 999999999999)}) << true
        << QStringList{"a", "b"} << qint64(1999999999998) << "a";
    QTest::newRow("unknown format") << QStringList{"Some other archiver 1.0", "inner.zip 10 bytes"} << false
                                    << QStringList() << qint64(0) << "";
    QTest::newRow("nothing") << QStringList() << false << QStringList() << qint64(0) << "";
}

// Besides the row's values this holds the parser to one rule: a problem text is present exactly
// when the listing is not valid, and a rejected listing hands out no entries.
void TstManualFirmwareCheck::listing()
{
    QFETCH(QStringList, lines);
    QFETCH(bool, valid);
    QFETCH(QStringList, names);
    QFETCH(qint64, total);
    QFETCH(QString, first);
    const ArchiveListing::Listing parsed = ArchiveListing::parse(lines);
    QCOMPARE(parsed.valid, valid);
    QCOMPARE(parsed.problem.isEmpty(), valid);
    QStringList parsedNames;
    for (const ArchiveListing::Entry &entry : parsed.entries)
        parsedNames << entry.name;
    QCOMPARE(parsedNames, names);
    QCOMPARE(parsed.totalSize, total);
    QCOMPARE(ManualFirmwareCheck::firstArchiveEntry(lines), first);
}

// The reason column is a part of the expected text, except that an empty one means the name must
// be accepted.
void TstManualFirmwareCheck::unsafeNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason"); // "" when safe
    QTest::newRow("plain") << "my fw.zip"
                           << "";
    QTest::newRow("sub folder") << "update/product.sh"
                                << "";
    // Two dots are refused only as a whole path part, so a version like this one stays allowed.
    QTest::newRow("dots in a name") << "fw..v2.zip"
                                    << "";
    QTest::newRow("dot part") << "./fw.zip"
                              << "";
    QTest::newRow("parent") << "../x.dat"
                            << "\"..\"";
    QTest::newRow("parent inside") << "a/../../x.dat"
                                   << "\"..\"";
    QTest::newRow("parent last") << "a/.."
                                 << "\"..\"";
    QTest::newRow("absolute") << "/abs/x.dat"
                              << "absolute";
    QTest::newRow("backslash") << "..\\x.dat"
                               << "backslash";
    QTest::newRow("leading backslash") << "\\x.dat"
                                       << "backslash";
    QTest::newRow("drive letter") << "C:x.dat"
                                  << "drive letter";
    // The reason may not be empty here either, since an empty reason means that the name is
    // accepted.
    QTest::newRow("empty") << ""
                           << "empty";
    // A name as a reason shows it: made printable, a backslash doubled.
    QTest::newRow("backslash shown") << "..\\x.dat"
                                     << "backslash in entry name [..\\\\x.dat]";
    // Controls would start lines of their own wherever the name is written.
    QTest::newRow("line break")
        << "fw\nFATAL 12:00:00.000 Vantiro : FORGED.zip"
        << "control character in entry name [fw\\nFATAL 12:00:00.000 Vantiro : FORGED.zip]";
    QTest::newRow("carriage return") << "fw\r.zip"
                                     << "control character in entry name [fw\\x0d.zip]";
    QTest::newRow("tab") << "fw\t.zip"
                         << "control character in entry name [fw\\x09.zip]";
    QTest::newRow("escape") << "fw\x1b[31m.zip"
                            << "control character in entry name [fw\\x1b[31m.zip]";
    QTest::newRow("DEL") << "fw\x7f.zip"
                         << "control character in entry name [fw\\x7f.zip]";
    // Control characters beyond ASCII are shown as their UTF-8 bytes: U+0085 becomes \xc2\x85. The
    // literal is split because F and A are hex digits and would otherwise be read as part of the
    // escape.
    QTest::newRow("C1 next line") << QString::fromUtf8("fw\xc2\x85"
                                                       "FATAL.zip")
                                  << "control character in entry name [fw\\xc2\\x85FATAL.zip]";
    // U+2028 is no control character by its code, but it breaks a line in Unicode text and is
    // refused in the same way. The literal is split for the same reason as above.
    QTest::newRow("line separator") << QString::fromUtf8("fw\xe2\x80\xa8"
                                                         "FATAL.zip")
                                    << "control character in entry name [fw\\xe2\\x80\\xa8FATAL.zip]";
    // Being outside ASCII is no reason for refusal by itself.
    QTest::newRow("letters of other scripts stay") << QString::fromUtf8("\xe9\x9f\x8c\xe9\xab\x94.zip") << "";
}

void TstManualFirmwareCheck::unsafeNames()
{
    QFETCH(QString, name);
    QFETCH(QString, reason);
    const QString found = ArchiveListing::unsafeNameReason(name);
    if (reason.isEmpty())
        QCOMPARE(found, QString());
    else
        QVERIFY2(found.contains(reason), qPrintable(found));
}

// The rows fit one rule: take the first line containing ECHO in any case, split it at blanks and
// quotes, and return the last word in upper case. So echo "model" "bx-h400" gives BX-H400, and a
// line with nothing but the command gives ECHO itself.
void TstManualFirmwareCheck::productModel_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QString>("model");
    QTest::newRow("quoted") << QByteArray("#!/bin/sh\nECHO \"BX-S800\"\n") << "BX-S800";
    QTest::newRow("lower case, bare") << QByteArray("echo sw70") << "SW70";
    QTest::newRow("first ECHO line only")
        << QByteArray("x=1\r\necho \"model\" \"bx-h400\"\r\necho BX-K100\r\n") << "BX-H400";
    QTest::newRow("quote ends the line") << QByteArray("Echo model=\"BX-P700\"") << "BX-P700";
    QTest::newRow("ECHO inside another word") << QByteArray("# no-echo-here BX-F500\n") << "BX-F500";
    QTest::newRow("no ECHO") << QByteArray("#!/bin/sh\nexit 0\n") << "";
    QTest::newRow("ECHO alone") << QByteArray("echo \" \"\n") << "ECHO";
    // 70000 line feeds put the ECHO line behind the first 65536 bytes, where it is no longer
    // found. The limit keeps a huge script from being read whole.
    QTest::newRow("ECHO past 64 KiB") << QByteArray(70000, '\n') + "echo BX-S800\n"
                                      << "";
    QTest::newRow("empty") << QByteArray() << "";
}

void TstManualFirmwareCheck::productModel()
{
    QFETCH(QByteArray, script);
    QFETCH(QString, model);
    const QString path = work + QStringLiteral("/product.sh");
    QVERIFY(writeFile(path, script));
    QCOMPARE(ManualFirmwareCheck::readProductModel(path), model);

    // Only a regular file is read.
    const QString linked = work + QStringLiteral("/linked.sh");
    // The link leads to the script that was just read with success, so an empty result can only
    // come from its being a link.
    QVERIFY(QFile::link(path, linked));
    QCOMPARE(ManualFirmwareCheck::readProductModel(linked), QString());
    QCOMPARE(ManualFirmwareCheck::readProductModel(work), QString());
    QCOMPARE(ManualFirmwareCheck::readProductModel(work + QStringLiteral("/missing.sh")), QString());
}

// 7 is the answer for a model of no family. Both a family key such as SW70 and a model such as
// BX-S800 are found, here with the same result 6. The lookup is case-sensitive, so it relies on
// readProductModel() returning upper case.
void TstManualFirmwareCheck::familyOfModel()
{
    QCOMPARE(ManualFirmwareCheck::familyOfModel(QStringLiteral("SW70"), keys), 6);
    QCOMPARE(ManualFirmwareCheck::familyOfModel(QStringLiteral("KS10"), keys), 0);
    QCOMPARE(ManualFirmwareCheck::familyOfModel(QStringLiteral("BX-S800"), keys), 6);
    QCOMPARE(ManualFirmwareCheck::familyOfModel(QStringLiteral("BX-H450"), keys), 2);
    QCOMPARE(ManualFirmwareCheck::familyOfModel(QStringLiteral("BX-Z990"), keys), 7);
    QCOMPARE(ManualFirmwareCheck::familyOfModel(QStringLiteral("sw70"), keys), 7);
    QCOMPARE(ManualFirmwareCheck::familyOfModel(QString(), keys), 7);
}

void TstManualFirmwareCheck::argumentLists()
{
    // A blank, quotes and a dash in the name: the path has to reach 7za as one unchanged argument,
    // with no quoting added.
    const QString file = QStringLiteral("/home/u/-a \"b\".dat");
    QCOMPARE(ManualFirmwareCheck::listArguments(file), (QStringList{"l", "--", file}));
    // "x" keeps the folders of the archive, -y answers questions with yes so that 7za does not
    // wait for input, and -o takes its folder without a blank. "--" ends the options, so what
    // follows is read as a name. The outer parentheses keep the commas of the list from splitting
    // the macro's arguments.
    QCOMPARE(ManualFirmwareCheck::extractArguments(file, manual),
             (QStringList{"x", "-y", "-o" + manual, "--", file}));
    // "e" drops the folders, so update/product.sh arrives as product.sh directly in the manual
    // folder, where acceptedFiles() looks for it.
    QCOMPARE(ManualFirmwareCheck::extractScriptArguments(file, manual),
             (QStringList{"e", "-y", "-o" + manual, "--", file, "update/product.sh"}));
}

// Returns the full path, or "" when the zip could not be written.
QString TstManualFirmwareCheck::writeInner(const QString &name, const QList<ZipItem> &items)
{
    const QString path = work + QLatin1Char('/') + name;
    return writeZip(path, items, true) ? path : QString();
}

// The kind picks the case and also becomes part of the chosen file's name. An empty result, from a
// failed build or an unknown kind, makes the caller's QVERIFY fail, so a mistyped kind cannot pass
// as a refusal.
QString TstManualFirmwareCheck::buildCase(const QString &kind, const QByteArray &script)
{
    const QString chosen = dir->filePath(QStringLiteral("chosen/-fw \"%1\".dat").arg(kind));
    // A kind such as outer:../x.dat brings slashes into the path, so the folder to create is taken
    // from the finished name.
    QDir().mkpath(QFileInfo(chosen).path());
    const QString inner = writeInner(QStringLiteral("my fw.zip"), innerItems(script));
    if (inner.isEmpty())
        return QString();
    const QByteArray innerBytes = readFile(inner);
    auto zipCase = [&](const QList<ZipItem> &items) { return writeZip(chosen, items) ? chosen : QString(); };
    // Overwrites the inner archive in the work folder with other items and wraps it in an
    // otherwise ordinary outer zip, so the first step passes and the second meets the fault.
    auto innerCase = [&](const QList<ZipItem> &items) {
        const QByteArray bytes = writeZip(inner, items, true) ? readFile(inner) : QByteArray();
        return zipCase({file("my fw.zip", bytes)});
    };

    // 7za runs in the work folder and gets a bare file name, so the entry is stored without a
    // path.
    if (kind == "7z") {
        // 7z, solid, made by the real program.
        return run7za({QStringLiteral("a"), QStringLiteral("-ms=on"), QStringLiteral("--"), chosen,
                       QStringLiteral("my fw.zip")},
                      work)
                   ? chosen
                   : QString();
    }
    // The inner archive has to come first, because the check takes the first entry for it. The
    // second entry shows that further files do no harm.
    if (kind == "zip")
        return zipCase({file("my fw.zip", innerBytes), file("notes.txt", "release notes")});
    // The text after the prefix of 6 characters is the hostile entry name. It stands behind a good
    // first entry, so it is refused only if all names are checked.
    if (kind.startsWith("outer:"))
        return zipCase({file("my fw.zip", innerBytes), file(kind.mid(6), "evil")});
    if (kind.startsWith("inner:"))
        return innerCase(innerItems(script) << file(kind.mid(6), "evil"));
    if (kind == "outer link absolute")
        return zipCase({file("my fw.zip", innerBytes), link("escape", sentinel->outsideFile)});
    if (kind == "outer link relative")
        return zipCase({file("my fw.zip", innerBytes), link("escape", "../../../../outside.txt")});
    if (kind == "product.sh link")
        return innerCase({folder("update"), link("update/product.sh", sentinel->outsideFile)});
    if (kind == "corrupt") {
        // A correct 7z signature followed by filler: the file looks like a 7z archive but has no
        // usable header.
        QByteArray bytes = QByteArray("7z\xbc\xaf\x27\x1c", 6) + QByteArray(500, '\x11');
        return writeFile(chosen, bytes) ? chosen : QString();
    }
    if (kind == "damaged 7z") {
        if (!run7za({QStringLiteral("a"), QStringLiteral("--"), chosen, QStringLiteral("my fw.zip")}, work))
            return QString();
        QByteArray bytes = readFile(chosen);
        // Changes the bytes at 40, 47, 54 and so on, and leaves the first and last 40 alone. The
        // 32-byte start header stays whole, so the damage lies behind it.
        for (int i = 40; i < bytes.size() - 40; i += 7)
            bytes[i] = char(bytes[i] ^ 0x5a);
        return writeFile(chosen, bytes) ? chosen : QString();
    }
    if (kind == "encrypted names" || kind == "encrypted data") {
        QStringList arguments{QStringLiteral("a"), QStringLiteral("-psecret")};
        // With -mhe=on the entry names are encrypted too, so even the listing needs the password.
        // Without it the names can be listed and only the data is locked.
        if (kind == "encrypted names")
            arguments << QStringLiteral("-mhe=on");
        arguments << QStringLiteral("--") << chosen << QStringLiteral("my fw.zip");
        return run7za(arguments, work) ? chosen : QString();
    }
    if (kind == "no product.sh")
        return innerCase({folder("update"), file("update/fw.bin", "x")});
    // Each name contains or resembles update/product.sh without being equal to it, so a search by
    // part, beginning or end of the name would wrongly succeed.
    if (kind == "product.sh elsewhere")
        return innerCase({file("update/product.sh.bak", script), file("old/update/product.sh", script),
                          file("update/product.shx", script)});
    // The usable archive is in second place. It must not be searched for; the first entry decides.
    if (kind == "first entry a folder")
        return zipCase({folder("firmware"), file("my fw.zip", innerBytes)});
    if (kind == "inner not an archive")
        return zipCase({file("my fw.zip", "plain text, not an archive")});
    if (kind == "empty archive")
        return zipCase({});
    // A path where no file was made. It is not empty, so the caller goes on and the refusal has to
    // come from the check.
    if (kind == "missing")
        return dir->filePath(QStringLiteral("chosen/not there.dat"));
    return QString();
}

// Family starts as -1, a value no lookup gives, so a caller can tell whether the second step set
// it. That step runs only after the first succeeded, on the innerPath the first one filled in.
int TstManualFirmwareCheck::runChecks(const QString &file, int *family)
{
    *family = -1;
    if (!check->unpackManualFile(file, instance, innerPath))
        return 1;
    if (!check->checkManualFirmwareFile(innerPath, instance, keys, *family))
        return 2;
    return 0;
}

// QCOMPARE and QVERIFY return only from this function when they fail. A caller that goes on
// afterwards has to ask QTest::currentTestFailed() itself.
void TstManualFirmwareCheck::verifyRefusal(const QString &file, int failedStep, int expectedStep,
                                           const QString &reason, const TestLogCapture &log)
{
    QCOMPARE(failedStep, expectedStep);
    QVERIFY2(check->lastProblem().contains(reason), qPrintable(check->lastProblem()));
    // One line names the file (the inner archive in step two), made
    // printable as every name in a log line, and the reason.
    const QString named = HeldFolder::printableName(expectedStep == 1 ? file : innerPath);
    QStringList lines;
    for (const TestLogCapture::Line &line : log.lines()) {
        // Only levels up to 3 count as the refusal's line. Lines with a higher level number are
        // passed over and may be there in any number.
        if (line.level <= 3)
            lines << line.text;
    }
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().contains(named) && lines.first().contains(reason), qPrintable(lines.first()));
    QCOMPARE(sentinel->state(instance), sentinelBefore);
    // A refused first step must not leave a path that the second step could be started with.
    if (expectedStep == 1)
        QVERIFY(innerPath.isEmpty());
}

void TstManualFirmwareCheck::acceptedFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<int>("family");
    QTest::newRow("7z, ECHO \"BX-S800\"") << "7z" << QByteArray("#!/bin/sh\nECHO \"BX-S800\"\n") << 6;
    QTest::newRow("zip, echo SW70") << "zip" << QByteArray("echo SW70\n") << 6;
    QTest::newRow("7z, CR LF, model of family 2")
        << "7z" << QByteArray("set -e\r\necho \"bx-h400\"\r\n") << 2;
    QTest::newRow("zip, family key KS10") << "zip" << QByteArray("echo \"KS10\"") << 0;
}

// Beyond the family this checks what a success leaves: the inner archive and the script in the
// manual folder, an empty problem text, and nothing but Manual in the instance folder.
void TstManualFirmwareCheck::acceptedFiles()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, script);
    QFETCH(int, family);
    const QString chosen = buildCase(kind, script);
    QVERIFY(!chosen.isEmpty());
    sentinelBefore = sentinel->state(instance);

    // Created after the case is built, so the capture covers the checks alone.
    TestLogCapture log;
    int found = -1;
    QCOMPARE(runChecks(chosen, &found), 0);
    QCOMPARE(found, family);
    QCOMPARE(innerPath, manual + QStringLiteral("my fw.zip"));
    QVERIFY(QFileInfo(manual + QStringLiteral("product.sh")).isFile());
    QCOMPARE(check->lastProblem(), QString());
    QCOMPARE(sentinel->state(instance), sentinelBefore);
    QCOMPARE(QDir(instance).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{QStringLiteral("Manual")});
    QVERIFY(!log.matching(QStringLiteral("model [")).isEmpty());
}

void TstManualFirmwareCheck::refusedFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<int>("step");
    QTest::addColumn<QString>("reason");
    // A script that would be accepted, so the rows using it are refused for their archive and not
    // for the model.
    const QByteArray good("echo \"BX-S800\"\n");
    QTest::newRow("outer ../x.dat") << "outer:../x.dat" << good << 1 << "\"..\" in entry path [../x.dat]";
    QTest::newRow("outer a/../../x.dat") << "outer:a/../../x.dat" << good << 1 << "\"..\" in entry path";
    QTest::newRow("outer /abs/x.dat")
        << "outer:/abs/x.dat" << good << 1 << "absolute entry path [/abs/x.dat]";
    QTest::newRow("outer ..\\x.dat") << "outer:..\\x.dat" << good << 1 << "backslash in entry name";
    QTest::newRow("inner ../x.dat") << "inner:../x.dat" << good << 2 << "\"..\" in entry path";
    QTest::newRow("inner a/../../x.dat") << "inner:a/../../x.dat" << good << 2 << "\"..\" in entry path";
    QTest::newRow("inner /abs/x.dat") << "inner:/abs/x.dat" << good << 2 << "absolute entry path";
    QTest::newRow("inner ..\\x.dat") << "inner:..\\x.dat" << good << 2 << "backslash in entry name";
    // 7za rewrites an absolute target into the folder but still makes a link.
    QTest::newRow("link, absolute target") << "outer link absolute" << good << 1 << "symbolic link";
    // 7za skips a relative target leading outside, says so and exits with 2.
    QTest::newRow("link, relative target") << "outer link relative" << good << 1 << "Dangerous link path";
    QTest::newRow("product.sh is a link") << "product.sh link" << good << 2 << "symbolic link";
    QTest::newRow("corrupt .dat") << "corrupt" << good << 1 << "Cannot open the file as archive";
    // Only the tool's name is expected, since the wording depends on where 7za meets the damage.
    QTest::newRow("damaged 7z") << "damaged 7z" << good << 1 << "7za";
    QTest::newRow("encrypted names") << "encrypted names" << good << 1 << "exit code 255";
    QTest::newRow("encrypted data") << "encrypted data" << good << 1 << "exit code 255";
    QTest::newRow("inner without update/product.sh")
        << "no product.sh" << good << 2 << "no entry update/product.sh";
    QTest::newRow("product.sh only as part of other names")
        << "product.sh elsewhere" << good << 2 << "no entry update/product.sh";
    // The archives of this row and the next are sound; the script alone causes the refusal.
    QTest::newRow("product.sh without ECHO")
        << "zip" << QByteArray("#!/bin/sh\nexit 0\n") << 2 << "no ECHO line";
    QTest::newRow("model of no family")
        << "zip" << QByteArray("echo BX-Z990\n") << 2 << "[BX-Z990] belongs to no family";
    QTest::newRow("first entry a folder") << "first entry a folder" << good << 1 << "is not a regular file";
    QTest::newRow("inner not an archive") << "inner not an archive" << good << 2 << "7za";
    QTest::newRow("empty archive") << "empty archive" << good << 1 << "the archive is empty";
    QTest::newRow("file not there") << "missing" << good << 1 << "7za reported";
    // The same archive is accepted under the normal limit. refusedFiles() recognises this row by
    // its name and lowers the limit, so the two texts have to stay equal.
    QTest::newRow("claims more than the limit") << "zip" << good << 1 << "over the limit of 100";
}

void TstManualFirmwareCheck::refusedFiles()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, script);
    QFETCH(int, step);
    QFETCH(QString, reason);
    const QString chosen = buildCase(kind, script);
    QVERIFY(!chosen.isEmpty());
    // Has to happen before runChecks. The lowered limit does not reach the next row, because
    // init() makes a new check.
    if (QByteArray(QTest::currentDataTag()) == "claims more than the limit")
        check->setMaxUnpackedBytes(100);
    sentinelBefore = sentinel->state(instance);

    TestLogCapture log;
    int found = -1;
    const int failed = runChecks(chosen, &found);
    verifyRefusal(chosen, failed, step, reason, log);
    // Without this the lines below would add further failures to one already reported by
    // verifyRefusal().
    if (QTest::currentTestFailed())
        return;
    // A refused second step sets the value for no family, not a leftover. After a refused first
    // step the value is still -1.
    if (step == 2)
        QCOMPARE(found, 7);
    // A step that extracted something and then failed leaves nothing behind.
    const QStringList left =
        QDir(manual).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    // In step two only the link case is held to an empty folder. For the other refusals there
    // nothing is claimed about the files in Manual.
    if (step == 1 || reason == "symbolic link")
        QCOMPARE(left, QStringList());
    QCOMPARE(QDir(instance).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{QStringLiteral("Manual")});
}

// The mode is passed to the fake tool, apart from "absent", where no program exists at the path
// that is set. All of these rows must fail in the first step.
void TstManualFirmwareCheck::misbehavingTool_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("reason");
    QTest::newRow("never ends") << "hang"
                                << "did not end in time";
    QTest::newRow("absent") << "absent"
                            << "7za did not start";
    QTest::newRow("killed by a signal") << "crash"
                                        << "7za crashed";
    QTest::newRow("floods its output") << "flood"
                                       << "more output than allowed";
    QTest::newRow("unknown listing format") << "unknown"
                                            << "unknown format";
    QTest::newRow("leaves a link pointing outside") << "link"
                                                    << "symbolic link";
    QTest::newRow("writes through \"..\"") << "dotdot"
                                           << "wrote outside the manual folder";
    QTest::newRow("hard-links a file from outside") << "hardlink"
                                                    << "hard link";
}

void TstManualFirmwareCheck::misbehavingTool()
{
    QFETCH(QString, mode);
    QFETCH(QString, reason);
    // A chosen file that passes with the real 7za, so the refusal is caused by the tool's
    // behaviour alone.
    const QString chosen = buildCase(QStringLiteral("zip"), "echo SW70");
    QVERIFY(!chosen.isEmpty());
    const QString fake = installFake7za(dir->filePath(QStringLiteral("bin")));
    QVERIFY(!fake.isEmpty());
    check->archiveTool().setProgram(mode == "absent" ? dir->filePath(QStringLiteral("nothing/7za")) : fake);
    // A short time limit and a small output cap let the "hang" and "flood" rows end quickly.
    check->archiveTool().setTimeoutMs(1000);
    check->archiveTool().setOutputCapBytes(64 * 1024);
    qputenv("FAKE7ZA_MODE", mode.toUtf8());
    // The file outside the instance folder that the fake is pointed at. Its content is compared
    // again at the end.
    qputenv("FAKE7ZA_TARGET", QFile::encodeName(sentinel->outsideFile));
    qputenv("FAKE7ZA_PIDFILE", QFile::encodeName(dir->filePath(QStringLiteral("pids"))));
    sentinelBefore = sentinel->state(instance);

    TestLogCapture log;
    int found = -1;
    // The arguments are evaluated before the call, so the checks have run by the time
    // verifyRefusal() reads the log, which it gets by reference.
    verifyRefusal(chosen, runChecks(chosen, &found), 1, reason, log);
    QCOMPARE(QDir(manual).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
             QStringList());
    QCOMPARE(QDir(instance).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
             QStringList{QStringLiteral("Manual")});
    QCOMPARE(readFile(sentinel->outsideFile), QByteArray("outside, never to be touched"));
    qunsetenv("FAKE7ZA_PIDFILE");
}

void TstManualFirmwareCheck::manualFolderIsEmptiedFirst()
{
    QVERIFY(writeFile(manual + QStringLiteral("stale/old.zip"), "old"));
    // The stale script names family 0 and the new one family 6, so a result of 6 shows that the
    // old file was not used.
    QVERIFY(writeFile(manual + QStringLiteral("product.sh"), "echo KS10"));
    // Emptying the folder has to remove this link itself; the tree comparison at the end would
    // show a change to the file behind it.
    QVERIFY(QFile::link(sentinel->outsideFile, manual + QStringLiteral("stale-link")));
    const QString chosen = buildCase(QStringLiteral("zip"), "echo SW70");
    sentinelBefore = sentinel->state(instance);
    int found = -1;
    QCOMPARE(runChecks(chosen, &found), 0);
    QCOMPARE(found, 6);
    QStringList left =
        QDir(manual).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    left.sort();
    // A successful run keeps all files of the outer archive, with the extracted script beside
    // them. Nothing stale may be left.
    QCOMPARE(left, (QStringList{"my fw.zip", "notes.txt", "product.sh"}));
    QCOMPARE(sentinel->state(instance), sentinelBefore);
}

void TstManualFirmwareCheck::manualFolderLinkIsRemovedNotFollowed()
{
    // Manual/ is a link to another instance's folder: only the link goes.
    const QString other = sentinel->downloadRoot + QStringLiteral("/other-instance/Manual");
    // The trailing slash has to go, or the path would name something inside Manual and not the
    // link itself. Creating the link works only while Manual does not exist yet, which holds right
    // after init().
    QVERIFY(QFile::link(other, QDir::cleanPath(manual)));
    const QString chosen = buildCase(QStringLiteral("7z"), "echo SW70");
    sentinelBefore = sentinel->state(instance);
    int found = -1;
    QCOMPARE(runChecks(chosen, &found), 0);
    QCOMPARE(found, 6);
    // The link has been replaced by a folder of its own, and the comparison below shows that the
    // other instance's files were neither emptied nor overwritten.
    QVERIFY(FirmwareFolders::isRealFolder(manual));
    QCOMPARE(sentinel->state(instance), sentinelBefore);
}

// Makes a core application without a GUI, so the tests need no display. The moc include below is
// needed because a class with Q_OBJECT is defined in a source file.
QTEST_GUILESS_MAIN(TstManualFirmwareCheck)
#include "tst_manualfirmwarecheck.moc"
