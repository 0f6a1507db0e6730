// The 7-Zip layer: finding 7za on PATH only, argument lists that survive any
// path, standard input at end of file, separate capped streams, the deadline
// kill of a whole run, a crash, an absent program. The real 7za where it can
// show the behaviour, tests/platform/fake7za.sh where it cannot.

#include "ArchiveTool.h"
#include "ProcessCheck.h"
#include "TreePaths.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <thread>

namespace {

// A copy of the fake program named "7za" in folder.
QString installFake(const QString &folder)
{
    const QString path = folder + QStringLiteral("/7za");
    // QFile::copy does not overwrite, so a 7za left in the folder would make the copy fail.
    QFile::remove(path);
    if (!QFile::copy(TreePaths::source("tests/platform/fake7za.sh"), path))
        return QString();
    // The copy carries the source's permissions along; the script must be executable by its owner
    // to be started as a program.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// Builds the archives the tests list, with QProcess directly so that ArchiveTool is not tested
// against itself. Relative names in the arguments resolve against folder. False covers a failed
// start, a run over 30 s, a crash and a nonzero exit code.
bool runReal7za(const QStringList &arguments, const QString &folder)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QStringLiteral("7za"), arguments);
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

} // namespace

// Qt Test calls init and cleanup around each test function, so each one gets its own temporary
// folder and fake program. The FAKE7ZA_ variables belong to the whole process and are the way a
// test picks what the fake does; they have to be set before the run and gone before the next test.
class TstArchiveTool : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void findsProgramOnAbsolutePathFoldersOnly();
    void realListingTakesAnyPathAsOneArgument();
    void passwordQuestionFailsAtOnce();
    void environmentStandardInputAndStreams();
    void neverEndingRunIsKilledWithItsChildren();
    void absentProgramDoesNotStart();
    void threadWithoutEventLoopDoesNotStart();
    void crashIsReported();
    void floodIsCutAndKilled();
    void splitLines_data();
    void splitLines();

private:
    std::unique_ptr<QTemporaryDir> dir;
    // Full path of the fake 7za in the bin folder under dir; it goes away with dir.
    QString fake;
};

void TstArchiveTool::init()
{
    dir.reset(new QTemporaryDir);
    QVERIFY(dir->isValid());
    QVERIFY(QDir().mkpath(dir->filePath(QStringLiteral("bin"))));
    fake = installFake(dir->filePath(QStringLiteral("bin")));
    QVERIFY(!fake.isEmpty());
    qunsetenv("FAKE7ZA_MODE");
}

void TstArchiveTool::cleanup()
{
    // Cleared here and not at the end of each test, because a failing QVERIFY or QCOMPARE returns
    // from the test early, while cleanup still runs.
    qunsetenv("FAKE7ZA_MODE");
    qunsetenv("FAKE7ZA_PIDFILE");
    qunsetenv("FAKE7ZA_EXIT");
    dir.reset();
}

void TstArchiveTool::findsProgramOnAbsolutePathFoldersOnly()
{
    QVERIFY2(!ArchiveTool::findProgram().isEmpty(), "the real 7za (p7zip-full) is on PATH");
    QCOMPARE(QFileInfo(ArchiveTool::findProgram()).fileName(), QStringLiteral("7za"));

    // A 7za in the working folder is never found through ".", an empty entry
    // or a relative folder.
    const QString work = dir->filePath(QStringLiteral("bin"));
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(work));
    // Now in the parent of bin, where the entries "bin" and "./bin" below would both lead to the
    // fake if relative folders were searched.
    QVERIFY(QDir::setCurrent(QStringLiteral("..")));
    // Comes out as ".::bin:./bin:<dir>/nothing": the double colon is the empty entry, and the one
    // absolute folder does not exist.
    const QByteArray relativeOnly =
        QByteArray(".:") + ":bin:./bin:" + QFile::encodeName(dir->path()) + "/nothing";
    const QString found = ArchiveTool::findProgram(relativeOnly);
    // Goes back before the result is compared: a failed comparison returns at once and would leave
    // the process in a folder that cleanup deletes.
    QDir::setCurrent(previous);
    QCOMPARE(found, QString());
    QCOMPARE(ArchiveTool::findProgram(QByteArray("/nonexistent:") + QFile::encodeName(work)), fake);
    QCOMPARE(ArchiveTool::findProgram(QByteArray()), QString());

    ArchiveTool tool;
    tool.setProgram(fake);
    QCOMPARE(tool.program(), fake);
    // An empty name drops the fixed program and brings back the search on PATH.
    tool.setProgram(QString());
    QCOMPARE(tool.program(), ArchiveTool::findProgram());
}

void TstArchiveTool::realListingTakesAnyPathAsOneArgument()
{
    QFile content(dir->filePath(QStringLiteral("fw data.bin")));
    QVERIFY(content.open(QIODevice::WriteOnly));
    content.write("firmware bytes");
    content.close();
    const QString archive = dir->filePath(QStringLiteral("-my \"fw\" 'file'.7z"));
    // The file is added by its relative name from within dir, so the listing shows "fw data.bin"
    // without a folder in front.
    QVERIFY(runReal7za({QStringLiteral("a"), QStringLiteral("--"), archive, QStringLiteral("fw data.bin")},
                       dir->path()));

    ArchiveTool tool;
    const ArchiveTool::Result result = tool.run({QStringLiteral("l"), QStringLiteral("--"), archive});
    QVERIFY(result.finishedCleanly());
    QCOMPARE(result.exitCode, 0);
    QVERIFY(result.errLines.isEmpty());
    QVERIFY(result.outLines.contains(
        QStringLiteral("   Date      Time    Attr         Size   Compressed  Name")));
    QVERIFY(!result.outLines.filter(QStringLiteral("  fw data.bin")).isEmpty());
    // The path comes back in the output unaltered, spaces and both kinds of quotes included, so it
    // was neither split nor unquoted on the way.
    QVERIFY(!result.outLines.filter(archive).isEmpty());

    // A file that is not there: 7za's "ERROR:" goes to standard error, the
    // exit code says so.
    const ArchiveTool::Result missing =
        tool.run({QStringLiteral("l"), QStringLiteral("--"), dir->filePath(QStringLiteral("missing.7z"))});
    QVERIFY(missing.started);
    QVERIFY(!missing.finishedCleanly());
    QCOMPARE(missing.exitCode, 2);
    QVERIFY(!missing.errLines.filter(QStringLiteral("ERROR:")).isEmpty());
    QVERIFY(missing.outLines.filter(QStringLiteral("ERROR:")).isEmpty());
}

void TstArchiveTool::passwordQuestionFailsAtOnce()
{
    QFile content(dir->filePath(QStringLiteral("secret.bin")));
    QVERIFY(content.open(QIODevice::WriteOnly));
    content.write("secret firmware");
    content.close();
    const QString archive = dir->filePath(QStringLiteral("locked.7z"));
    // -mhe=on encrypts the headers too. Without it the names could be listed without a password,
    // and 7za would have nothing to ask.
    QVERIFY(runReal7za({QStringLiteral("a"), QStringLiteral("-pwordpass"), QStringLiteral("-mhe=on"),
                        QStringLiteral("--"), archive, QStringLiteral("secret.bin")},
                       dir->path()));

    ArchiveTool tool;
    tool.setTimeoutMs(40000); // far beyond what the question takes to fail
    const ArchiveTool::Result result = tool.run({QStringLiteral("l"), QStringLiteral("--"), archive});
    QVERIFY(result.started);
    QVERIFY(!result.timedOut);
    // An exit code of 7za's own: it gave up at the end of its input. A run killed at the deadline
    // would give -1 and timedOut.
    QCOMPARE(result.exitCode, 255);
    QVERIFY(!result.finishedCleanly());
}

void TstArchiveTool::environmentStandardInputAndStreams()
{
    qputenv("FAKE7ZA_MODE", "env");
    qputenv("FAKE7ZA_EXIT", "3");
    ArchiveTool tool;
    tool.setProgram(fake);
    const QStringList arguments = {QStringLiteral("x"),
                                   QStringLiteral("-y"),
                                   QStringLiteral("-o/tmp/out folder/"),
                                   QStringLiteral("--"),
                                   QStringLiteral("-name with \"quotes\" and 'more'.dat"),
                                   QString::fromUtf8("ü.dat")};
    const ArchiveTool::Result result = tool.run(arguments);
    QVERIFY(result.started);
    QCOMPARE(result.exitCode, 3);
    QVERIFY(!result.finishedCleanly());
    QStringList expected = {QStringLiteral("LC_ALL=C.UTF-8"), QStringLiteral("stdin=0")};
    // One output line per argument, so six arguments make eight lines in all; an argument split at
    // a space or a quote would add lines and fail the comparison.
    for (const QString &argument : arguments)
        expected << QStringLiteral("arg=") + argument;
    QCOMPARE(result.outLines, expected);
    QCOMPARE(result.errLines, (QStringList{QStringLiteral("err one"), QStringLiteral("err two"),
                                           QStringLiteral("err three")}));
}

void TstArchiveTool::neverEndingRunIsKilledWithItsChildren()
{
    const QString pidFile = dir->filePath(QStringLiteral("pids"));
    qputenv("FAKE7ZA_MODE", "hang");
    qputenv("FAKE7ZA_PIDFILE", QFile::encodeName(pidFile));
    ArchiveTool tool;
    tool.setProgram(fake);
    tool.setTimeoutMs(1000);

    // The caller's events go on while the program runs.
    bool timerRan = false;
    // Due long before the 1000 ms deadline, and checked right after run returns, so it can only
    // have fired while run was waiting.
    QTimer::singleShot(50, [&] { timerRan = true; });
    const ArchiveTool::Result result = tool.run({QStringLiteral("l"), QStringLiteral("--"), pidFile});
    QVERIFY(timerRan);
    QVERIFY(result.started);
    QVERIFY(result.timedOut);
    QCOMPARE(result.exitCode, -1);
    QVERIFY(!result.finishedCleanly());

    QFile pids(pidFile);
    QVERIFY(pids.open(QIODevice::ReadOnly));
    const QList<QByteArray> ids = pids.readAll().trimmed().split(' ');
    QCOMPARE(ids.size(), 2);
    for (const QByteArray &id : ids) {
        const qint64 pid = id.toLongLong();
        // toLongLong gives 0 for text that is not a number, which must not pass for a process id.
        QVERIFY(pid > 0);
        // A killed process may take a moment to disappear, hence a wait for each id and not a
        // single look.
        QVERIFY2(waitProcessEnded(pid, 10000), qPrintable(QString::number(pid)));
    }
}

void TstArchiveTool::absentProgramDoesNotStart()
{
    ArchiveTool tool;
    tool.setProgram(dir->filePath(QStringLiteral("nothing/7za")));
    const ArchiveTool::Result result = tool.run({QStringLiteral("l")});
    QVERIFY(!result.started);
    QVERIFY(!result.startError.isEmpty());
    QVERIFY(!result.finishedCleanly());

    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(dir->filePath(QStringLiteral("nothing"))));
    ArchiveTool searching;
    const ArchiveTool::Result notFound = searching.run({QStringLiteral("l")});
    // PATH is put back before the checks, since a failing one would return and leave the later
    // tests without the real 7za.
    qputenv("PATH", path);
    QVERIFY(!notFound.started);
    QCOMPARE(notFound.startError, QStringLiteral("7za not found on PATH"));
}

void TstArchiveTool::threadWithoutEventLoopDoesNotStart()
{
    // Waiting there could never notice the end or the deadline.
    qputenv("FAKE7ZA_MODE", "env");
    ArchiveTool tool;
    tool.setProgram(fake);
    ArchiveTool::Result result;
    // A plain std::thread runs no Qt event loop. The result is read only after join, so the two
    // threads never touch it at once, and the checks stay in the test's own thread.
    std::thread plain([&] { result = tool.run({QStringLiteral("l")}); });
    plain.join();
    QVERIFY(!result.started);
    QCOMPARE(result.startError, QStringLiteral("no event loop in the calling thread"));
}

void TstArchiveTool::crashIsReported()
{
    qputenv("FAKE7ZA_MODE", "crash");
    ArchiveTool tool;
    tool.setProgram(fake);
    const ArchiveTool::Result result = tool.run({QStringLiteral("l")});
    QVERIFY(result.started);
    QVERIFY(result.crashed);
    QVERIFY(!result.timedOut);
    QCOMPARE(result.exitCode, -1);
    QVERIFY(!result.finishedCleanly());
}

void TstArchiveTool::floodIsCutAndKilled()
{
    qputenv("FAKE7ZA_MODE", "flood");
    ArchiveTool tool;
    tool.setProgram(fake);
    tool.setOutputCapBytes(64 * 1024);
    const ArchiveTool::Result result = tool.run({QStringLiteral("l")});
    QVERIFY(result.started);
    QVERIFY(result.truncated);
    QVERIFY(!result.timedOut);
    QVERIFY(!result.finishedCleanly());
    // The lines hold what fitted under the cap (the last one may be cut).
    qint64 kept = 0;
    // The added 1 stands for the line break that splitLines removed. A last line cut at the cap
    // had none, so the sum may reach 65536 + 1; the lower bound shows that the output before the
    // cut is kept.
    for (const QString &line : result.outLines)
        kept += line.size() + 1;
    QVERIFY(kept > 32 * 1024);
    QVERIFY(kept <= 64 * 1024 + 1);
}

void TstArchiveTool::splitLines_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("lf, cr lf, cr") << QByteArray("a\nb\r\nc\rd") << QStringList{"a", "b", "c", "d"};
    // Only lines of length zero go; the next row but one shows that a space or a tab is enough to
    // keep a line.
    QTest::newRow("empty lines dropped") << QByteArray("\n\na\r\n\r\n\rb\n") << QStringList{"a", "b"};
    QTest::newRow("nothing") << QByteArray() << QStringList();
    QTest::newRow("blank lines kept") << QByteArray(" \n\t\n") << QStringList{" ", "\t"};
    QTest::newRow("utf-8") << QByteArray("f\xc3\xbc.dat\n") << QStringList{QString::fromUtf8("fü.dat")};
}

void TstArchiveTool::splitLines()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, lines);
    QCOMPARE(ArchiveTool::splitLines(bytes), lines);
}

// Creates a QCoreApplication, which gives the main thread the event handling the runs need,
// without a display.
QTEST_GUILESS_MAIN(TstArchiveTool)
#include "tst_archivetool.moc"
