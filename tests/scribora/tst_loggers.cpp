// The file loggers: serial file-name patterns, banner and line format, Latin-1,
// open modes and files that cannot be opened.
#include <QtTest>

#include "FileModes.h"
#include "LogTestUtil.h"
#include "UserNamespaceKit.h"

#include <AutoSerialFileLogger.h>
#include <QDebugLogger.h>
#include <Scribora.h>
#include <SimpleFileLogger.h>

#include <functional>
#include <type_traits>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

// A logger owns its open file: a copy would close it twice.
static_assert(!std::is_copy_constructible<SysLogger>::value && !std::is_copy_assignable<SysLogger>::value);
static_assert(!std::is_copy_constructible<FileBasedLogger>::value &&
              !std::is_copy_assignable<FileBasedLogger>::value);
static_assert(!std::is_copy_constructible<SimpleFileLogger>::value &&
              !std::is_copy_assignable<SimpleFileLogger>::value);
static_assert(!std::is_copy_constructible<AutoSerialFileLogger>::value &&
              !std::is_copy_assignable<AutoSerialFileLogger>::value);
static_assert(!std::is_copy_constructible<QDebugLogger>::value &&
              !std::is_copy_assignable<QDebugLogger>::value);
// Scribora is no logger itself but is held to the same rule, so a struct that has one as a member,
// such as StartedFileScribora, cannot be copied either.
static_assert(!std::is_copy_constructible<Scribora>::value && !std::is_copy_assignable<Scribora>::value);

namespace {

// An AutoSerialFileLogger whose calendar the test sets.
class DatedLogger : public AutoSerialFileLogger
{
public:
    using AutoSerialFileLogger::AutoSerialFileLogger;
    // The default is the date behind every 240307 and 20240307 in the expected names. A test
    // assigns another date between two starts to play a change of day.
    QDate today{2024, 3, 7};
    // Asks for a name without starting the logger, so a pattern can be checked with no file
    // opened. The call is virtual: on a RacedLogger it would run the hook too.
    QString nextName() { return getFileName(); }

protected:
    QDate currentDate() const override { return today; }
};

// A DatedLogger that, once, runs `onChosen` with the name it has just chosen,
// before the start opens it: another process putting something there in
// between, as a race would.
class RacedLogger : public DatedLogger
{
public:
    using DatedLogger::DatedLogger;
    // Receives the name just chosen. An empty function means that nothing comes between the choice
    // and the open.
    std::function<void(const QString &name)> onChosen;

protected:
    // Lets the base choose first, so the hook acts on a name that was still free when it was
    // picked. When the start then has to ask for another name, the hook is already used up and the
    // second choice goes through undisturbed.
    QString getFileName() override
    {
        const QString name = DatedLogger::getFileName();
        if (onChosen) {
            // The hook is taken out and cleared before it runs. A moved-from std::function may
            // still hold something, so without the assignment of nullptr the next call could plant
            // at the second name as well.
            const auto once = std::move(onChosen);
            onChosen = nullptr;
            once(name);
        }
        return name;
    }
};

// A SimpleFileLogger driven directly, without a started Scribora.
class ProbeLogger : public SimpleFileLogger
{
public:
    using SimpleFileLogger::SimpleFileLogger;
    // start, stop and log are called straight from the test, so a line can be written before any
    // start, after a stop, or with a module number that no Scribora has given out.
    void begin() { start(); }
    void end() { stop(); }
    void writeLine(int module, Scribora::LogLevel level, const QString &text) { log(module, level, text); }
};

// A name ending in "/" becomes a folder, with its missing parents, and any other name an empty
// file. A failing QVERIFY returns from this helper only; the test is marked as failed, but its
// caller runs on.
void touch(const QString &path)
{
    if (path.endsWith(QLatin1Char('/'))) {
        QDir().mkpath(path);
        return;
    }
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
}

// Head and tail include the spaces next to the time stamp, because banner() cuts the stamp out by
// the lengths of these two strings.
const QString bannerHead = QStringLiteral("------------------- Log file started at ");
const QString bannerTail = QStringLiteral(" -------------------");

// The uid of "nobody", the other user of these tests.
uid_t stranger()
{
    // Where the system has no such account, 65534 stands in. Callers use the result as the group
    // number too.
    const passwd *entry = ::getpwnam("nobody");
    return entry ? entry->pw_uid : uid_t(65534);
}

// Uses lstat, so a link is described itself and not what it points to. On failure only st_mode is
// set, to 0, and the other fields are left unset: test the file type first, as nextNameTaken()
// does, before reading the link count.
struct stat statOf(const QString &path)
{
    struct stat info;
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        info.st_mode = 0;
    return info;
}

// What another process may have put at a log file's name, made at `name`:
// "dangling link" (to "planted.txt", not there), "link to our file" and
// "hard link to our file" (the user's "notes.txt"), "FIFO" (with a reader:
// *fifoReader is its descriptor, open without blocking), "folder", "others'
// file" (a file of another user's, open to all). Returns false when it could
// not be made.
bool plant(const QString &what, const QString &name, int *fifoReader)
{
    // The POSIX calls below need the name as the file system's own bytes. The names are relative
    // and resolve in the folder that init() made current; the link targets are relative too and
    // resolve in the folder of the link.
    const QByteArray native = QFile::encodeName(name);
    if (what == QLatin1String("dangling link"))
        return ::symlink("planted.txt", native.constData()) == 0;
    if (what == QLatin1String("link to our file"))
        return ::symlink("notes.txt", native.constData()) == 0;
    // Unlike a symbolic link, a hard link needs its target to exist, so the caller has to write
    // "notes.txt" before it plants anything.
    if (what == QLatin1String("hard link to our file"))
        return ::link("notes.txt", native.constData()) == 0;
    if (what == QLatin1String("folder"))
        return ::mkdir(native.constData(), 0700) == 0;
    if (what == QLatin1String("FIFO")) {
        // The reader matters: opening a FIFO for writing without blocking fails when nobody reads
        // it. With a reader there such an open would succeed, so a refusal has to come from a look
        // at the file's type. O_NONBLOCK lets this open return although there is no writer yet.
        if (::mkfifo(native.constData(), 0600) != 0)
            return false;
        *fifoReader = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        // The descriptor now belongs to the caller, who closes it through a scope guard.
        return *fifoReader >= 0;
    }
    if (what == QLatin1String("others' file")) {
        // The mode given to open is reduced by the umask (0666 under umask 002 gives 0664), hence
        // the fchmod afterwards. The chain stops at the first step that fails, and the descriptor
        // is closed either way. The fchown needs root.
        const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        const bool made = fd >= 0 && ::write(fd, "theirs\n", 7) == 7 && ::fchmod(fd, 0666) == 0 &&
                          ::fchown(fd, stranger(), stranger()) == 0;
        if (fd >= 0)
            ::close(fd);
        return made;
    }
    // An unknown word counts as not made, so a mistyped data row fails the caller's QVERIFY
    // instead of testing nothing.
    return false;
}

// Whether what was planted is as it was made: no "planted.txt", "notes.txt"
// and the other user's file with their first bytes only, nothing come
// through the FIFO, the folder empty.
void checkUntouched(const QString &what, const QString &name, int fifoReader)
{
    // Opening the dangling link for writing with creation would make "planted.txt", so its absence
    // shows that the link was not followed. "notes.txt" is compared for every kind of plant, so
    // the caller must have written it with exactly this text.
    QVERIFY(!QFileInfo::exists(QStringLiteral("planted.txt")));
    QCOMPARE(readAll(QStringLiteral("notes.txt")), QByteArray("the user's notes\n"));
    if (what == QLatin1String("FIFO")) {
        // End of file or nothing yet, never a byte.
        char byte = 0;
        // read returns 0 when no writer has the FIFO open and -1 when one has it open but sent
        // nothing. The descriptor does not block, so the second case cannot hang the test.
        QVERIFY(::read(fifoReader, &byte, 1) <= 0);
    }
    if (what == QLatin1String("folder"))
        QCOMPARE(QDir(name).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    if (what == QLatin1String("others' file"))
        QCOMPARE(readAll(name), QByteArray("theirs\n"));
}

} // namespace

// Qt Test runs a slot once for each row of its _data partner and calls init() and cleanup() around
// every row, so each row starts in an empty folder and may reuse fixed file names. initTestCase()
// runs once, before all of them.
class TstLoggers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void patterns_data();
    void patterns();
    void firstFreeSerialOnEachStart();
    void dateChangeResetsSerial();
    void failedStartMovesSerialOn();
    void banner();
    void lineFormat_data();
    void lineFormat();
    void unknownModuleGivesEmptyColumn();
    void latin1_data();
    void latin1();
    void simpleFileOpenModes();
    void fixedNameAutoSerialAppends();
    void newFilesAreTheUsersAlone_data();
    void newFilesAreTheUsersAlone();
    void unopenableFile_data();
    void unopenableFile();
    void destructorClosesFile();
    void qdebugLoggerFormatsLine();
    void nextNameTaken_data();
    void nextNameTaken();
    void fixedNameRefused_data();
    void fixedNameRefused();
    void folderOthersMayChange_data();
    void folderOthersMayChange();
    void noteGoesToTheNextLog();

private:
    // Held by pointer so that cleanup() can destroy it, and with it the folder on disk, between
    // two tests.
    QScopedPointer<QTemporaryDir> dir;
    QString previousDir;
};

void TstLoggers::initTestCase()
{
    // Every test here runs under the umask of a user with a group of its own.
    FileModes::useGroupUmask();
}

void TstLoggers::init()
{
    // Patterns are relative names so that the "-" positions are exactly those
    // written here; each test works in a fresh empty folder.
    dir.reset(new QTemporaryDir(QDir::tempPath() + QStringLiteral("/logsXXXXXX")));
    QVERIFY(dir->isValid());
    // Read before the change below, since cleanup() needs the folder the process came from.
    previousDir = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir->path()));
}

void TstLoggers::cleanup()
{
    // Leaves the folder before it is deleted. In the other order the process would stand in a
    // folder that is gone, and the next init() would have no valid path to remember.
    QDir::setCurrent(previousDir);
    dir.reset();
}

// "existing" is made by touch(), so a trailing "/" asks for a folder. "autoSerial" tells whether
// the pattern is read as date plus serial; if not, the expected name is the pattern itself,
// unchanged.
void TstLoggers::patterns_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<bool>("autoSerial");
    QTest::addColumn<QString>("expected");

    // All rows are on 7 March 2024.
    QTest::newRow("YYMMDD-999 empty folder")
        << "app-YYMMDD-999.log" << QStringList() << true << "app-240307-001.log";
    QTest::newRow("YYMMDD-999 001 002 present")
        << "app-YYMMDD-999.log" << QStringList{"app-240307-001.log", "app-240307-002.log"} << true
        << "app-240307-003.log";
    QTest::newRow("gap is filled") << "app-YYMMDD-999.log"
                                   << QStringList{"app-240307-001.log", "app-240307-003.log"} << true
                                   << "app-240307-002.log";
    QTest::newRow("folder of that name counts")
        << "app-YYMMDD-999.log" << QStringList{"app-240307-001.log/"} << true << "app-240307-002.log";
    // Both names carry serial 001, but one has another date and the other the same date with an
    // eight-digit year, so neither occupies app-240307-001.log.
    QTest::newRow("other days do not count")
        << "app-YYMMDD-999.log" << QStringList{"app-240306-001.log", "app-20240307-001.log"} << true
        << "app-240307-001.log";
    // The number of nines sets the width of the serial: four give 0001, where three give 001.
    QTest::newRow("YYYYMMDD-9999") << "appYYYYMMDD-9999.txt" << QStringList() << true
                                   << "app20240307-0001.txt";
    QTest::newRow("lower case") << "app-yymmdd-99.log" << QStringList() << true << "app-240307-01.log";
    QTest::newRow("mixed case four-digit year")
        << "app-YyyYmmDd-999.log" << QStringList() << true << "app-20240307-001.log";
    QStringList full;
    // Fills every three-digit serial, from 001 to 999 (7 becomes 007). The width is therefore a
    // minimum and no limit: the next name simply grows to 1000.
    for (int i = 1; i <= 999; ++i)
        full << QStringLiteral("app-240307-%1.log").arg(i, 3, 10, QLatin1Char('0'));
    QTest::newRow("999 then 1000") << "app-YYMMDD-999.log" << full << true << "app-240307-1000.log";
    // The six letters of YYMMDD put the dash at index 6 with nothing before the date, the shortest
    // such name in these rows. "ab-999.log" below has its dash at index 2, where no date fits
    // before it.
    QTest::newRow("dash at 6, empty prefix") << "YYMMDD-999.log" << QStringList() << true << "240307-001.log";
    QTest::newRow("in a sub folder") << "logs/Vantiro-YYMMDD-999.log" << QStringList{"logs/"} << true
                                     << "logs/Vantiro-240307-001.log";
    QTest::newRow("no suffix") << "app-YYMMDD-99" << QStringList() << true << "app-240307-01";
    // Just the nines directly after the last dash are the serial. Here that is one digit, so 9x9
    // becomes 1x9 and the later 9 stays as plain text.
    QTest::newRow("serial ends at first non-9")
        << "app-YYMMDD-9x9.log" << QStringList() << true << "app-240307-1x9.log";
    QTest::newRow("dash at 2: fixed") << "ab-999.log" << QStringList() << false << "ab-999.log";
    QTest::newRow("tail not 9: fixed")
        << "app-YYMMDD-001.log" << QStringList() << false << "app-YYMMDD-001.log";
    // The date has to stand right before the last dash. Here "app" stands there, so the nines are
    // ordinary characters and the name is fixed.
    QTest::newRow("no date before last dash: fixed")
        << "YYMMDD-app-999.log" << QStringList() << false << "YYMMDD-app-999.log";
    QTest::newRow("no dash: fixed") << "plain.log" << QStringList() << false << "plain.log";
    // A fixed name is given even when the file exists, since there is no serial to move on to; the
    // logger then appends, as fixedNameAutoSerialAppends() shows.
    QTest::newRow("fixed name already there")
        << "ab-999.log" << QStringList{"ab-999.log"} << false << "ab-999.log";
}

void TstLoggers::patterns()
{
    QFETCH(QString, pattern);
    QFETCH(QStringList, existing);
    QFETCH(bool, autoSerial);
    QFETCH(QString, expected);
    // Made in list order, so a row can name a folder before something inside it.
    for (const QString &name : qAsConst(existing))
        touch(name);
    DatedLogger logger(pattern);
    QCOMPARE(logger.isAutoSerial(), autoSerial);
    QCOMPARE(logger.nextName(), expected);
}

// A logger remembers its last serial for as long as it lives, while a new one looks at the disk
// from 1. With 001 and 002 present the first logger opens 003 and then 004, although 003 was
// removed in between. The fresh one finds 001, 002 and 004 and takes 003.
void TstLoggers::firstFreeSerialOnEachStart()
{
    touch(QStringLiteral("app-240307-001.log"));
    touch(QStringLiteral("app-240307-002.log"));
    const QString pattern = dir->filePath(QStringLiteral("app-YYMMDD-999.log"));
    Scribora s;
    {
        DatedLogger logger(pattern);
        s.setLogger(&logger);
        s.startLog();
        QCOMPARE(logger.openedFileName(), dir->filePath(QStringLiteral("app-240307-003.log")));
        s.logText(0, Scribora::LogError, QStringLiteral("one"));
        s.stopLog();
        QCOMPARE(linesOf(QStringLiteral("app-240307-003.log")).size(), 2);

        // A second start in the same process tries the next serial, even when
        // the earlier file has gone meanwhile.
        QVERIFY(QFile::remove(QStringLiteral("app-240307-003.log")));
        s.startLog();
        QCOMPARE(logger.openedFileName(), dir->filePath(QStringLiteral("app-240307-004.log")));
        s.stopLog();
        // The logger ends with this block while the Scribora lives on, so the pointer has to be
        // taken back first.
        s.setLogger(nullptr);
    }
    // A new program run starts from 1 again and takes the first free one.
    DatedLogger fresh(pattern);
    s.setLogger(&fresh);
    s.startLog();
    QCOMPARE(fresh.openedFileName(), dir->filePath(QStringLiteral("app-240307-003.log")));
    s.stopLog();
    // With 004 still there, the fresh logger's 003 was the first gap and not one past the highest
    // serial.
    QVERIFY(QFileInfo::exists(QStringLiteral("app-240307-004.log")));
}

void TstLoggers::dateChangeResetsSerial()
{
    Scribora s;
    DatedLogger logger(QStringLiteral("Vantiro-YYMMDD-999.log"));
    s.setLogger(&logger);
    QStringList opened;
    // One start and stop, noting the file name while the log is open. The files stay on disk,
    // which is what the later cycles have to count past.
    auto cycle = [&] {
        s.startLog();
        opened << QFileInfo(logger.openedFileName()).fileName();
        s.stopLog();
    };
    cycle();
    cycle();
    // The remembered serial is 2 at this point, yet the next file is 240308-001: the serial
    // belongs to its date and restarts when the date differs from that of the last start.
    logger.today = QDate(2024, 3, 8);
    cycle();
    cycle();
    // Back to a date seen before: counting starts at 1 and skips existing files.
    logger.today = QDate(2024, 3, 7);
    cycle();
    QCOMPARE(opened,
             (QStringList{"Vantiro-240307-001.log", "Vantiro-240307-002.log", "Vantiro-240308-001.log",
                          "Vantiro-240308-002.log", "Vantiro-240307-003.log"}));
}

// The folder "later" does not exist at first, so the name with 001 is chosen but cannot be opened.
// That start still uses up its serial: once the folder is there the next one opens 002, although
// 001 was never made.
void TstLoggers::failedStartMovesSerialOn()
{
    Scribora s;
    DatedLogger logger(QStringLiteral("later/app-YYMMDD-999.log"));
    s.setLogger(&logger);
    // Must be set before the start that warns. Qt Test also fails the test when the announced
    // message does not come, so this checks the text as well as hiding it.
    QTest::ignoreMessage(QtWarningMsg, "Unable to open log file \"later/app-240307-001.log\"!");
    s.startLog();
    QVERIFY(s.isStarted());
    QVERIFY(!logger.isOpened());
    s.stopLog();
    // A folder only the user may change.
    QVERIFY(::mkdir("later", 0700) == 0);
    s.startLog();
    QVERIFY(logger.isOpened());
    QCOMPARE(logger.openedFileName(), QStringLiteral("later/app-240307-002.log"));
    s.stopLog();
}

void TstLoggers::banner()
{
    Scribora s;
    SimpleFileLogger logger(QStringLiteral("banner.log"), false);
    s.setLogger(&logger);
    QDateTime before = QDateTime::currentDateTime();
    // The banner has whole seconds, so the lower limit is cut to whole seconds too. A start at
    // 10:00:05.700 is stamped 10:00:05, which would otherwise lie before its own lower limit. The
    // upper limit needs no cut, as dropping milliseconds only makes the stamp earlier.
    before.setTime(QTime(before.time().hour(), before.time().minute(), before.time().second()));
    s.startLog();
    const QDateTime after = QDateTime::currentDateTime();
    s.stopLog();

    const QByteArray all = readAll(QStringLiteral("banner.log"));
    // Checked on the raw bytes, because linesOf() gives the same list with and without the final
    // line end.
    QVERIFY(all.endsWith('\n'));
    const QList<QByteArray> lines = linesOf(QStringLiteral("banner.log"));
    QCOMPARE(lines.size(), 1);
    const QString line = QString::fromLatin1(lines.first());
    QVERIFY2(line.startsWith(bannerHead), qPrintable(line));
    QVERIFY2(line.endsWith(bannerTail), qPrintable(line));
    const QString stamp = line.mid(bannerHead.size(), line.size() - bannerHead.size() - bannerTail.size());
    // Local time, seconds, no zone and no milliseconds.
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d$"))
                 .match(stamp)
                 .hasMatch(),
             qPrintable(stamp));
    const QDateTime when = QDateTime::fromString(stamp, QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    QVERIFY(when.isValid());
    QVERIFY(when >= before);
    QVERIFY(when <= after);
}

// The level column is padded to 13 characters, the length of "MAJOR WARNING", so "ERROR" is
// followed by eight spaces and then the separating one. The other columns of the line start at
// fixed places because of this.
void TstLoggers::lineFormat_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("module");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("levelColumn");
    QTest::newRow("0") << 0 << "Vantiro"
                       << "fatal text"
                       << "FATAL        ";
    QTest::newRow("1") << 1 << "Vantiro"
                       << "critical"
                       << "CRITICAL     ";
    QTest::newRow("2") << 2 << "Vantiro"
                       << "error"
                       << "ERROR        ";
    QTest::newRow("3") << 3 << "Vantiro"
                       << "warn"
                       << "MAJOR WARNING";
    QTest::newRow("4") << 4 << "Vantiro"
                       << "RtspClientSession::freeResource() start ObjId = [7]"
                       << "MAJOR MSG    ";
    QTest::newRow("5") << 5 << "Lumavex"
                       << "minor warn"
                       << "MINOR WARNING";
    QTest::newRow("6") << 6 << "Lumavex"
                       << "minor"
                       << "MINOR MSG    ";
    QTest::newRow("7") << 7 << "Lumavex"
                       << "detail"
                       << "DETAIL MSG   ";
    // A text may hold place markers of QString::arg. If the line were put together by chained arg
    // calls, a marker in an inserted value would be replaced by the next one; these two rows
    // expect text and module name to come out letter for letter.
    QTest::newRow("markers in text") << 2 << "Vantiro"
                                     << "%1 %2 %3 : %4"
                                     << "ERROR        ";
    QTest::newRow("markers in module name") << 2 << "Cam%4%1"
                                            << "text %2"
                                            << "ERROR        ";
    QTest::newRow("empty text") << 2 << "Vantiro"
                                << ""
                                << "ERROR        ";
}

void TstLoggers::lineFormat()
{
    QFETCH(int, level);
    QFETCH(QString, module);
    QFETCH(QString, text);
    QFETCH(QString, levelColumn);
    // The most detailed threshold, so that the rows for levels 4 to 7 are written too; the default
    // of StartedFileScribora is LogMajorWarning, level 3.
    StartedFileScribora f(QStringLiteral("line.log"), false, Scribora::LogDetailMsg);
    Scribora &s = f.s;
    const int m = s.registerLoggedModule(module);
    // Taken on both sides of the call, so the time in the line can be checked without knowing it
    // exactly.
    const QTime before = QTime::currentTime();
    s.logText(m, Scribora::LogLevel(level), text);
    const QTime after = QTime::currentTime();

    // Read while the file is still open: every line is flushed on its own.
    const QList<QByteArray> lines = linesOf(QStringLiteral("line.log"));
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines.at(0).startsWith(bannerHead.toLatin1()));
    const QString line = QString::fromLatin1(lines.at(1));
    // 13 characters of level and one space put the time at index 14, and hh:mm:ss.zzz is 12
    // characters long. The module name follows after another space, at index 27.
    const QString time = line.mid(14, 12);
    const QTime when = QTime::fromString(time, QStringLiteral("hh:mm:ss.zzz"));
    QVERIFY2(when.isValid(), qPrintable(line));
    QVERIFY(when >= before && when <= after);
    QCOMPARE(line, levelColumn + QLatin1Char(' ') + time + QLatin1Char(' ') + module + QStringLiteral(" : ") +
                       text);
    s.stopLog();
}

// A module number without a name must not lose the line: the name is left empty and the " : "
// stays. Tried with a number past the list, a negative one, and a logger that was never given to a
// Scribora and so has no module list at all.
void TstLoggers::unknownModuleGivesEmptyColumn()
{
    Scribora s;
    ProbeLogger attached(QStringLiteral("attached.log"), false);
    s.setLogger(&attached); // owner set, module list {"Scribora"}
    attached.begin();
    attached.writeLine(0, Scribora::LogError, QStringLiteral("known"));
    attached.writeLine(5, Scribora::LogError, QStringLiteral("beyond the list"));
    attached.writeLine(-1, Scribora::LogError, QStringLiteral("negative"));
    attached.end();

    ProbeLogger ownerless(QStringLiteral("ownerless.log"), false);
    ownerless.begin();
    ownerless.writeLine(0, Scribora::LogError, QStringLiteral("no owner"));
    ownerless.end();

    // Nine spaces: eight of padding and the separating one. The captured rest starts after the
    // time's space, so an empty module name shows up as a leading " : ".
    const QRegularExpression re(QStringLiteral("^ERROR         \\d\\d:\\d\\d:\\d\\d\\.\\d{3} (.*)$"));
    QStringList rest;
    // mid(1) drops the banner of each file before the two lists are joined.
    for (const QByteArray &l :
         linesOf(QStringLiteral("attached.log")).mid(1) + linesOf(QStringLiteral("ownerless.log")).mid(1)) {
        const QRegularExpressionMatch m = re.match(QString::fromLatin1(l));
        QVERIFY2(m.hasMatch(), l.constData());
        rest << m.captured(1);
    }
    QCOMPARE(rest, (QStringList{"Scribora : known", " : beyond the list", " : negative", " : no owner"}));
}

// Whether `line` holds a byte that moves a terminal's cursor, starts an
// escape sequence or ends a line (C0 but the tab, DEL, C1).
static bool hasControlByte(const QByteArray &line)
{
    for (const char byte : line) {
        // char may be signed, and then a byte such as 0xe9 would be negative and count as less
        // than 0x20.
        const uchar c = uchar(byte);
        // From 0xa0 on Latin-1 has printable characters and the no-break space, so the upper range
        // ends at 0x9f.
        if ((c < 0x20 && c != '\t') || (c >= 0x7f && c <= 0x9f))
            return true;
    }
    return false;
}

void TstLoggers::latin1_data()
{
    QTest::addColumn<QString>("module");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("latin1 kept") << "M" << QStringLiteral("caf\u00e9 \u00ff\u00a0\u00b5")
                                 << QByteArray("M : caf\xe9 \xff\xa0\xb5");
    // The expected bytes are split in two literals because a \x escape takes every hex digit that
    // follows: written in one piece, the "e" after \xdf would become part of the escape.
    QTest::newRow("euro") << "M" << QStringLiteral("Gr\u00fc\u00dfe \u20ac5")
                          << QByteArray("M : Gr\xfc\xdf"
                                        "e ?5");
    QTest::newRow("cjk") << "M" << QStringLiteral("\u65e5\u672c x") << QByteArray("M : ?? x");
    // This character takes two QChars, a surrogate pair. Replacing QChar by QChar would give two
    // question marks; one is expected.
    QTest::newRow("outside the BMP: one character, one ?") << "M"
                                                           << QString::fromUtf8("a\xf0\x9f\x98\x80"
                                                                                "b")
                                                           << QByteArray("M : a?b");
    QTest::newRow("module name") << QStringLiteral("Kamera\u2116\u00e4") << "t"
                                 << QByteArray("Kamera?\xe4 : t");
    // Whatever control characters a text holds, one call is one line.
    for (ushort c = 0; c <= 0x9f; ++c) {
        // Passes over the printable ASCII characters and the tab, which are written as they are.
        // What remains is 0x00 to 0x1f without the tab, and 0x7f to 0x9f.
        if ((c >= 0x20 && c < 0x7f) || c == '\t')
            continue;
        // Line feed and carriage return get their short escapes, the others \x and two hex digits:
        // 7 is shown as \x07 and 0x85 as \x85.
        const QByteArray shown = c == '\n' ? QByteArray("\\n")
                                 : c == '\r'
                                     ? QByteArray("\\r")
                                     : QByteArray::number(c, 16).rightJustified(2, '0').prepend("\\x");
        QTest::newRow(qPrintable(QStringLiteral("U+%1").arg(c, 4, 16, QLatin1Char('0'))))
            << "M" << (QStringLiteral("a") + QChar(c) + QStringLiteral("b"))
            << QByteArray("M : a" + shown + "b");
    }
    QTest::newRow("a forged line after CR")
        << "M" << QStringLiteral("Not Found\rFATAL        00:00:00.000 Vantiro : x")
        << QByteArray("M : Not Found\\rFATAL        00:00:00.000 Vantiro : x");
    QTest::newRow("erase-line sequence")
        << "M" << QStringLiteral("grp\x1b[2K\rFATAL") << QByteArray("M : grp\\x1b[2K\\rFATAL");
    QTest::newRow("NEL, CRLF and NUL")
        << "M" << QString(QStringLiteral("a\u0085b\r\nc")) + QChar(0) + QLatin1Char('d')
        << QByteArray("M : a\\x85b\\r\\nc\\x00d");
    // A backslash already in the text is not doubled, so the four characters \x41 come out as they
    // went in.
    QTest::newRow("tab, backslash and Latin-1 stay")
        << "M" << QStringLiteral("a\tb\\x41 \u00e9\u00a0") << QByteArray("M : a\tb\\x41 \xe9\xa0");
    QTest::newRow("control in a module name")
        << QStringLiteral("Cam\rFATAL") << "t" << QByteArray("Cam\\rFATAL : t");

    // A text past the bound is cut between two characters, and the line
    // says how many bytes it left out.
    const int bound = SysLogger::MaxTextBytes;
    // Pins the bound to 65536 bytes. The rows below divide it by 4 and by 2, so a new value must
    // stay divisible by 4 for their counts to hold.
    QCOMPARE(bound, 64 * 1024);
    // The number left out counts bytes as they would have been written, after escaping, not
    // characters of the text.
    const auto cut = [](const QByteArray &kept, qint64 leftOut) {
        return "M : " + kept + "...[" + QByteArray::number(leftOut) + " more bytes left out]";
    };
    const int mib = 1024 * 1024;
    // 1048576 letters less the 65536 kept leave 983040 bytes out.
    QTest::newRow("1 MiB of letters")
        << "M" << QString(mib, QLatin1Char('a')) << cut(QByteArray(bound, 'a'), mib - bound);
    // Each ESC is written as four bytes, so 16384 of them fill the bound and the other 1032192
    // make 4128768 bytes left out. Carriage returns take two bytes each: 32768 fit, and 2031616
    // bytes are left out.
    QTest::newRow("1 MiB of ESC") << "M" << QString(mib, QChar(0x1b))
                                  << cut(QByteArray("\\x1b").repeated(bound / 4),
                                         qint64(mib - bound / 4) * 4);
    QTest::newRow("1 MiB of CR") << "M" << QString(mib, QLatin1Char('\r'))
                                 << cut(QByteArray("\\r").repeated(bound / 2), qint64(mib - bound / 2) * 2);
    QTest::newRow("exactly the bound")
        << "M" << QString(bound, QLatin1Char('a')) << "M : " + QByteArray(bound, 'a');
    // 65534 letters and the two bytes of \r make exactly 65536, so the escape still fits and just
    // the final "b" is left out.
    QTest::newRow("escape ending at the bound")
        << "M" << QString(bound - 2, QLatin1Char('a')) + QStringLiteral("\rb")
        << cut(QByteArray(bound - 2, 'a') + "\\r", 1);
    // After 65535 letters there is room for one byte but the escape needs two. It is not split:
    // its two bytes and the "b" make the 3 left out.
    QTest::newRow("escape across the bound is left out whole")
        << "M" << QString(bound - 1, QLatin1Char('a')) + QStringLiteral("\rb")
        << cut(QByteArray(bound - 1, 'a'), 3);
    // The surrogate pair becomes a single "?", which fits as byte 65536. Just the "z" is left out,
    // so the pair counts as one byte and not two.
    QTest::newRow("pair at the bound stays whole")
        << "M" << QString(bound - 1, QLatin1Char('a')) + QString::fromUtf8("\xf0\x9f\x98\x80z")
        << cut(QByteArray(bound - 1, 'a') + '?', 1);
}

void TstLoggers::latin1()
{
    QFETCH(QString, module);
    QFETCH(QString, text);
    QFETCH(QByteArray, expected);
    StartedFileScribora f(QStringLiteral("latin1.log"), false);
    Scribora &s = f.s;
    s.logText(s.registerLoggedModule(module), Scribora::LogError, text);
    s.stopLog();
    const QList<QByteArray> lines = linesOf(QStringLiteral("latin1.log"));
    QCOMPARE(lines.size(), 2);
    // The messages show the first 200 bytes, percent-encoded, because a line may be over 64 KiB
    // long or hold the very control bytes the test looks for.
    QVERIFY2(lines.at(1).startsWith("ERROR         "), lines.at(1).left(200).toPercentEncoding().constData());
    QVERIFY2(!hasControlByte(lines.at(1)), lines.at(1).left(200).toPercentEncoding().constData());
    QVERIFY2(lines.at(1).endsWith(' ' + expected), lines.at(1).left(200).toPercentEncoding().constData());
    // The columns before the module name take 13 + 1 + 12 + 1 = 27 bytes. endsWith alone would
    // accept extra bytes between them and the expected end; the exact length does not.
    QCOMPARE(lines.at(1).size(), 27 + expected.size());
}

void TstLoggers::simpleFileOpenModes()
{
    for (const bool append : {false, true}) {
        const QString name = append ? QStringLiteral("append.log") : QStringLiteral("truncate.log");
        {
            QFile f(name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("old content\n");
        }
        // The constructor already starts the log, so the first banner comes from here and the
        // second from the startLog() further down.
        StartedFileScribora f(name, append);
        Scribora &s = f.s;
        s.logText(0, Scribora::LogError, QStringLiteral("first"));
        s.stopLog();
        s.startLog();
        s.logText(0, Scribora::LogError, QStringLiteral("second"));
        s.stopLog();

        const QList<QByteArray> lines = linesOf(name);
        QStringList shape;
        // Reduces each line to what can be compared without a clock: a banner to one word, a log
        // line to what follows its first 27 characters, anything else to itself.
        for (const QByteArray &l : lines)
            shape << (l.startsWith(bannerHead.toLatin1()) ? QStringLiteral("banner")
                      : l.startsWith("ERROR ")            ? QString::fromLatin1(l.mid(27))
                                                          : QString::fromLatin1(l));
        // Every start opens the file anew. When emptying, the second start therefore removes the
        // first start's lines as well as the old content, and one banner and one line remain.
        if (append)
            QCOMPARE(shape, (QStringList{"old content", "banner", "Scribora : first", "banner",
                                         "Scribora : second"}));
        else
            QCOMPARE(shape, (QStringList{"banner", "Scribora : second"}));
    }
}

void TstLoggers::fixedNameAutoSerialAppends()
{
    {
        QFile f(QStringLiteral("ab-999.log"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("earlier run\n");
    }
    Scribora s;
    AutoSerialFileLogger logger(QStringLiteral("ab-999.log"));
    QVERIFY(!logger.isAutoSerial());
    s.setLogger(&logger);
    for (const char *text : {"one", "two"}) {
        s.startLog();
        QCOMPARE(logger.openedFileName(), QStringLiteral("ab-999.log"));
        s.logText(0, Scribora::LogError, QString::fromLatin1(text));
        s.stopLog();
    }
    const QList<QByteArray> lines = linesOf(QStringLiteral("ab-999.log"));
    // The earlier line, then a banner and a log line for each of the two starts.
    QCOMPARE(lines.size(), 5);
    QCOMPARE(lines.at(0), QByteArray("earlier run"));
    QVERIFY(lines.at(1).startsWith(bannerHead.toLatin1()));
    QVERIFY(lines.at(2).endsWith("Scribora : one"));
    QVERIFY(lines.at(3).startsWith(bannerHead.toLatin1()));
    QVERIFY(lines.at(4).endsWith("Scribora : two"));
    // No second file: a start with a fixed name makes no serial one beside it.
    QCOMPARE(QDir().entryList(QDir::Files), QStringList{"ab-999.log"});
}

// A log tells what the cameras and the operator did: under the umask that
// opens files to the group and everyone, a new log file is still 0600. A file
// that is already there keeps its mode and its lines.
void TstLoggers::newFilesAreTheUsersAlone_data()
{
    QTest::addColumn<QString>("logger");
    QTest::addColumn<bool>("existing");
    QTest::addColumn<QString>("mode");
    QTest::newRow("dated serial file") << "auto" << false << "600";
    QTest::newRow("simple, appending") << "append" << false << "600";
    QTest::newRow("simple, emptying") << "truncate" << false << "600";
    // The file was made by a plain QFile under the test's umask, and opening it for logging must
    // not change that mode.
    QTest::newRow("an existing file appended to") << "append" << true << FileModes::umaskFile();
    QTest::newRow("an existing file emptied") << "truncate" << true << FileModes::umaskFile();
}

void TstLoggers::newFilesAreTheUsersAlone()
{
    QFETCH(QString, logger);
    QFETCH(bool, existing);
    QFETCH(QString, mode);
    // The dated row uses an ordinary AutoSerialFileLogger, which goes by the real calendar, so the
    // name is built from today's date. The serial is 001 because the folder is empty.
    const QString name =
        logger == QLatin1String("auto")
            ? QStringLiteral("Vantiro-%1-001.log").arg(QDate::currentDate().toString("yyMMdd"))
            : QStringLiteral("fixed.log");
    if (existing) {
        QFile f(name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("earlier run\n");
    }
    Scribora s;
    AutoSerialFileLogger autoSerial(QStringLiteral("Vantiro-YYMMDD-999.log"));
    SimpleFileLogger simple(name, logger == QLatin1String("append"));
    // Both branches are cast to the common base, as the conditional operator needs one type for
    // its two results.
    FileBasedLogger &used = logger == QLatin1String("auto") ? static_cast<FileBasedLogger &>(autoSerial)
                                                            : static_cast<FileBasedLogger &>(simple);
    s.setLogger(&used);
    s.startLog();
    QCOMPARE(used.openedFileName(), name);
    s.logText(0, Scribora::LogError, QStringLiteral("camera 5 moved"));
    s.stopLog();
    QCOMPARE(FileModes::octal(name), mode);
    const QList<QByteArray> lines = linesOf(name);
    QVERIFY(lines.last().endsWith("Scribora : camera 5 moved"));
    // The earlier line is still the first one just when there was such a file and the logger
    // appends. In the other rows the banner comes first.
    QCOMPARE(lines.first() == "earlier run", existing && logger == QLatin1String("append"));
}

void TstLoggers::unopenableFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("makeFolder");
    QTest::addColumn<QString>("why"); // said after the warning
    // A reason, where there is one, starts with its own space, because the message below puts it
    // straight after the exclamation mark.
    QTest::newRow("missing folder") << "missing/sub/x.log" << false << "";
    QTest::newRow("a folder") << "afolder" << true << " it is a folder";
    QTest::newRow("empty name") << "" << false << "";
}

void TstLoggers::unopenableFile()
{
    QFETCH(QString, name);
    QFETCH(bool, makeFolder);
    QFETCH(QString, why);
    if (makeFolder)
        QVERIFY(QDir().mkdir(name));
    Scribora s;
    SimpleFileLogger logger(name, true);
    s.setLogger(&logger);
    QTest::ignoreMessage(QtWarningMsg,
                         qPrintable(QStringLiteral("Unable to open log file \"%1\"!%2").arg(name, why)));
    s.startLog();
    QVERIFY(s.isStarted()); // the Scribora stays started; the logger drops the lines
    QVERIFY(!logger.isOpened());
    QCOMPARE(logger.openedFileName(), QString());
    // Both ways of logging are tried, the finished text and the printf-style one, as neither may
    // fail without an open file.
    s.logText(0, Scribora::LogFatal, QStringLiteral("dropped"));
    s.log(0, Scribora::LogFatal, QStringLiteral("dropped %d"), 1);
    s.stopLog();
    // The logger does not make missing folders. The next check looks at files only, so the folder
    // of the "a folder" row does not count.
    QVERIFY(!QFileInfo::exists(QStringLiteral("missing")));
    QCOMPARE(QDir().entryList(QDir::Files), QStringList());
}

// The inner block ends without end(), so its line and its file depend on the destructor alone. The
// second logger appends to the same file.
void TstLoggers::destructorClosesFile()
{
    {
        ProbeLogger logger(QStringLiteral("dtor.log"), false);
        logger.begin();
        logger.begin(); // already open: no second banner
        QVERIFY(logger.isOpened());
        logger.writeLine(0, Scribora::LogError, QStringLiteral("last words"));
    }
    const QList<QByteArray> lines = linesOf(QStringLiteral("dtor.log"));
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines.at(1).endsWith(" : last words"));

    // Closed by stop, a line is dropped and stop twice is harmless.
    ProbeLogger again(QStringLiteral("dtor.log"), true);
    again.begin();
    again.end();
    again.end();
    again.writeLine(0, Scribora::LogError, QStringLiteral("after stop"));
    // Banner and "last words" from the first logger and the banner of the second make three. The
    // line written after the stop is not among them.
    QCOMPARE(linesOf(QStringLiteral("dtor.log")).size(), 3);
}

void TstLoggers::qdebugLoggerFormatsLine()
{
    Scribora s;
    QDebugLogger logger;
    s.setLogger(&logger);
    s.startLog();
    const int m = s.registerLoggedModule(QStringLiteral("Lumavex"));
    s.setLogLevel(Scribora::LogMajorMsg);
    // logText takes the text as finished, so "%s" must come out as it is and not be read as a
    // format.
    s.logText(m, Scribora::LogMajorMsg, QStringLiteral("hello %s"));
    QVERIFY2(
        QRegularExpression(QStringLiteral("^MAJOR MSG     \\d\\d:\\d\\d:\\d\\d\\.\\d{3} Lumavex : hello %s$"))
            .match(logger.lastLine())
            .hasMatch(),
        qPrintable(logger.lastLine()));
    s.stopLog();
    // This logger writes to no file, so the test folder stays empty.
    QCOMPARE(QDir().entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot), QStringList());
}

// Whatever stands at the next serial name, put there before the name is
// chosen or between the choice and the open, takes that name: nothing is
// written through it or into it, and the log goes to a new plain file of the
// user's under the next name.
void TstLoggers::nextNameTaken_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<bool>("beforeTheChoice");
    // Five kinds at two moments make ten rows. "others' file" is not among them, so none of these
    // rows needs root.
    for (const char *what : {"dangling link", "link to our file", "hard link to our file", "FIFO", "folder"}) {
        QTest::addRow("%s, there before the choice", what) << QString::fromLatin1(what) << true;
        QTest::addRow("%s, put there after the choice", what) << QString::fromLatin1(what) << false;
    }
}

void TstLoggers::nextNameTaken()
{
    QFETCH(QString, what);
    QFETCH(bool, beforeTheChoice);
    {
        QFile notes(QStringLiteral("notes.txt"));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("the user's notes\n");
    }
    // "notes.txt" itself is a private plain file, so the hard-link rows differ from an acceptable
    // log file in nothing but the second name.
    QVERIFY(::chmod("notes.txt", 0600) == 0);
    const QString first = QStringLiteral("Vantiro-240307-001.log");
    const QString second = QStringLiteral("Vantiro-240307-002.log");
    // -1 means no reader. The guard closes the descriptor on every way out, including the early
    // return of a failing QVERIFY.
    int fifoReader = -1;
    const auto closeReader = qScopeGuard([&fifoReader] {
        if (fifoReader >= 0)
            ::close(fifoReader);
    });
    Scribora s;
    RacedLogger logger(QStringLiteral("Vantiro-YYMMDD-999.log"));
    if (beforeTheChoice) {
        // The name is occupied before the logger looks. With the dangling link, an existence check
        // that follows links would still call the name free, yet 002 is expected here too.
        QVERIFY(plant(what, first, &fifoReader));
    } else {
        // The comparison shows that 001 was free when it was chosen, so the plant meets the open
        // and not the choice. The same start then has to go on to 002 by itself.
        logger.onChosen = [&](const QString &name) {
            QCOMPARE(name, first);
            QVERIFY(plant(what, name, &fifoReader));
        };
    }
    s.setLogger(&logger);
    s.startLog();
    QVERIFY(logger.isOpened());
    QCOMPARE(logger.openedFileName(), second);
    s.logText(0, Scribora::LogError, QStringLiteral("camera 5 moved"));
    s.stopLog();
    checkUntouched(what, first, fifoReader);
    const struct stat written = statOf(second);
    // Checked first, since statOf() leaves the link count unset when it fails. It looks at the
    // name itself, so a link to a plain file would not pass.
    QVERIFY(S_ISREG(written.st_mode));
    QCOMPARE(written.st_nlink, nlink_t(1));
    QCOMPARE(FileModes::octal(second), QStringLiteral("600"));
    const QList<QByteArray> lines = linesOf(second);
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines.at(1).endsWith("Scribora : camera 5 moved"));
}

// A fixed name (SimpleFileLogger, or a pattern without a serial) that is not
// a plain file of the user's with that one name gets no log: one warning
// says why, and nothing is written through it or into it.
void TstLoggers::fixedNameRefused_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("why");
    QTest::newRow("dangling link") << "dangling link"
                                   << "it is a link";
    QTest::newRow("link to our file") << "link to our file"
                                      << "it is a link";
    QTest::newRow("hard link to our file") << "hard link to our file"
                                           << "it has other names too (hard links)";
    QTest::newRow("FIFO with a reader") << "FIFO"
                                        << "it is not a plain file";
    QTest::newRow("another user's file, open to all") << "others' file"
                                                      << "it belongs to another user";
}

void TstLoggers::fixedNameRefused()
{
    QFETCH(QString, what);
    QFETCH(QString, why);
    // Skips this row alone; the others run without root.
    if (what == QLatin1String("others' file") && !UserNamespaceKit::isMachineRoot())
        QSKIP("giving a file to another user needs root");
    {
        QFile notes(QStringLiteral("notes.txt"));
        QVERIFY(notes.open(QIODevice::WriteOnly));
        notes.write("the user's notes\n");
    }
    const QString name = QStringLiteral("fixed.log");
    int fifoReader = -1;
    const auto closeReader = qScopeGuard([&fifoReader] {
        if (fifoReader >= 0)
            ::close(fifoReader);
    });
    // Planted once for both passes below, so the second pass also shows that the first refusal
    // left everything as it was.
    QVERIFY(plant(what, name, &fifoReader));
    // The emptying mode has to be refused as well: a file truncated on opening would lose its
    // content before a later check could turn it down.
    for (const bool append : {true, false}) {
        Scribora s;
        SimpleFileLogger logger(name, append);
        s.setLogger(&logger);
        QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("Unable to open log file \"%1\"! %2")
                                                          .arg(name, why)));
        s.startLog();
        QVERIFY(!logger.isOpened());
        s.logText(0, Scribora::LogFatal, QStringLiteral("dropped"));
        s.stopLog();
        checkUntouched(what, name, fifoReader);
    }
}

// A folder others may change is no place for a log (a name chosen there
// could be a link the next moment): nothing is made in it, one warning says
// why, and the first log the logger can open once the folder is the user's
// alone tells that the earlier start wrote none.
void TstLoggers::folderOthersMayChange_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("strangers");
    QTest::addColumn<QString>("why");
    // The modes are octal literals, and the reason repeats them in octal. The sticky bit in the
    // next row does not make the folder acceptable, since others may still add files to it.
    QTest::newRow("open to the group") << 0775 << false << "other users may change its folder (mode 775)";
    QTest::newRow("open to all, sticky") << 01777 << false << "other users may change its folder (mode 1777)";
    // Mode 0700 is fine in itself, so the owner is the one thing wrong in this row.
    QTest::newRow("another user's") << 0700 << true << "its folder belongs to another user";
}

void TstLoggers::folderOthersMayChange()
{
    QFETCH(int, mode);
    QFETCH(bool, strangers);
    QFETCH(QString, why);
    if (strangers && !UserNamespaceKit::isMachineRoot())
        QSKIP("giving a folder to another user needs root");
    QVERIFY(::mkdir("logs", 0700) == 0);
    // A separate chmod because mkdir would reduce the mode by the umask: under umask 002, a folder
    // asked to be open to all would not be open to others.
    QVERIFY(::chmod("logs", mode_t(mode)) == 0);
    if (strangers)
        QVERIFY(::chown("logs", stranger(), stranger()) == 0);
    Scribora s;
    DatedLogger logger(QStringLiteral("logs/app-YYMMDD-999.log"));
    s.setLogger(&logger);
    const QString refused = QStringLiteral("logs/app-240307-001.log");
    QTest::ignoreMessage(QtWarningMsg,
                         qPrintable(QStringLiteral("Unable to open log file \"%1\"! %2").arg(refused, why)));
    s.startLog();
    QVERIFY(!logger.isOpened());
    s.logText(0, Scribora::LogFatal, QStringLiteral("dropped"));
    s.stopLog();
    QCOMPARE(QDir(QStringLiteral("logs")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());

    // The user takes the folder back.
    QVERIFY(::chown("logs", ::geteuid(), ::getegid()) == 0);
    QVERIFY(::chmod("logs", 0700) == 0);
    s.startLog();
    // The refused start used up 001 although no file was made, so the log continues at 002.
    QCOMPARE(logger.openedFileName(), QStringLiteral("logs/app-240307-002.log"));
    s.logText(0, Scribora::LogError, QStringLiteral("written"));
    s.stopLog();
    const QList<QByteArray> lines = linesOf(QStringLiteral("logs/app-240307-002.log"));
    // The banner, why the earlier start wrote none, what it logged meanwhile
    // (kept for this file), then this start's line.
    QCOMPARE(lines.size(), 4);
    QVERIFY(lines.at(0).startsWith(bannerHead.toLatin1()));
    // Name and reason are escaped because they hold characters with a meaning in a pattern, such
    // as the dots and the brackets around "mode 775".
    const QRegularExpression told(
        QStringLiteral("^ERROR         \\d\\d:\\d\\d:\\d\\d\\.\\d{3} Scribora : FileBasedLogger::start ; %1 was not "
                       "opened at \\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d: %2$")
            .arg(QRegularExpression::escape(refused), QRegularExpression::escape(why)));
    QVERIFY2(told.match(QString::fromLatin1(lines.at(1))).hasMatch(), lines.at(1).constData());
    // The kept line still has its own level, FATAL, while the notice about the refused start is
    // written as ERROR.
    QVERIFY2(lines.at(2).startsWith("FATAL") && lines.at(2).endsWith("Scribora : dropped"), lines.at(2).constData());
    QVERIFY(lines.at(3).endsWith("Scribora : written"));
    // Told once.
    s.startLog();
    s.stopLog();
    // The third file holds its banner alone: neither the notice nor the kept line is written
    // again.
    QCOMPARE(linesOf(QStringLiteral("logs/app-240307-003.log")).size(), 1);
}

// What a program's start-up could not log yet (its log folder's set-up runs
// before the log) goes on stderr at once and into the next log file opened
// in the process, once.
void TstLoggers::noteGoesToTheNextLog()
{
    QTest::ignoreMessage(QtWarningMsg, "Set-up ; something happened");
    // Called on the class before any logger exists, so the note is kept for the process and not
    // for one logger.
    FileBasedLogger::noteForNextLog(QStringLiteral("Set-up ; something happened"));
    // Each pass builds a new Scribora and a new logger, which shows that whichever file is opened
    // first takes the note.
    for (const char *name : {"first.log", "second.log"}) {
        StartedFileScribora f(QString::fromLatin1(name), false);
        f.s.logText(0, Scribora::LogError, QStringLiteral("line"));
        f.s.stopLog();
    }
    const QList<QByteArray> first = linesOf(QStringLiteral("first.log"));
    // Banner, note, line: the note goes in ahead of whatever the program logs itself. The second
    // file has just its banner and line.
    QCOMPARE(first.size(), 3);
    QVERIFY(first.at(1).startsWith("ERROR "));
    QVERIFY(first.at(1).endsWith("Scribora : Set-up ; something happened"));
    QVERIFY(first.at(2).endsWith("Scribora : line"));
    QCOMPARE(linesOf(QStringLiteral("second.log")).size(), 2);
}

// Runs without a GUI application, so no display is needed. The class with Q_OBJECT stands in this
// source file, so the moc output has to be included after it.
QTEST_GUILESS_MAIN(TstLoggers)
#include "tst_loggers.moc"
