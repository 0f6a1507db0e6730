// The Scribora logger object: module registry, filters, start/stop, re-entry,
// literal texts and lines written from several threads at once.
#include <QtTest>

#include "LogTestUtil.h"

#include <Scribora.h>
#include <SimpleFileLogger.h>
#include <SysLogger.h>

#include <atomic>
#include <functional>
#include <future>
#include <thread>
#include <vector>

namespace {

// One call of log() as the recorder received it. The level is kept as a plain int so that tests
// can compare it with table values and int(Scribora::LogError).
struct Line
{
    int module;
    int level;
    QString text;
};

// Remembers every call the Scribora makes, so a test sees exactly what passed.
class RecordingLogger : public SysLogger
{
public:
    // Filled on whichever thread is writing, with no lock of its own: it relies on the Scribora
    // making its log() calls one at a time. Tests read it only once the writers have finished.
    QList<Line> lines;
    QList<QPair<QString, int>> registered;
    // While the logger runs, starts is one ahead of stops; after a stop the two are equal.
    // noLineReachesAStoppedLogger depends on this difference.
    int starts = 0;
    int stops = 0;
    // Runs inside log(), on the writing thread.
    std::function<void(RecordingLogger *)> onLog;

    // Exposes the inherited owner, which setLogger() fills in. It stays set after another logger
    // takes over, so it tells who attached this logger, not whether it is still in use.
    Scribora *attachedTo() const { return owner; }
    QStringList texts() const
    {
        QStringList out;
        for (const Line &l : lines)
            out << l.text;
        return out;
    }

protected:
    void moduleRegistered(QString name, int index) override { registered.append({name, index}); }
    void start() override { ++starts; }
    void stop() override { ++stops; }
    void log(int module, Scribora::LogLevel level, QString text) override
    {
        // The line is stored before the hook runs, so a nested line that got through would appear
        // after the one that caused it.
        lines.append({module, int(level), text});
        if (onLog)
            onLog(this);
    }
};

// Turns an ordinary argument list into the va_list that the fourth overload parameter needs. The
// format is decoded as Latin-1, while the bytes of a %s argument are read as UTF-8, so callers
// must encode the two differently.
void viaVaList(Scribora &s, int module, Scribora::LogLevel level, const char *format, ...)
{
    va_list args;
    va_start(args, format);
    s.log(module, level, QString::fromLatin1(format), args);
    va_end(args);
}

// Captures the four columns of a file line: level padded to 13 characters, time with milliseconds,
// module name and text. "MINOR MSG" has 9 characters and is therefore followed by 4 spaces inside
// the first group. The name group takes no white space, so module names in the file tests must
// have none.
const QRegularExpression lineRe(QStringLiteral("^(.{13}) (\\d\\d:\\d\\d:\\d\\d\\.\\d{3}) (\\S*) : (.*)$"));
// Matches the line written on each start of the file logger, which has no level or module columns
// and would fail lineRe.
const QRegularExpression
    bannerRe(QStringLiteral("^------------------- Log file started at "
                            "\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d -------------------$"));

} // namespace

// Qt Test calls the private slots in the order declared and runs a test once for each row of its
// _data slot. The tests build their own Scribora, so filters and registered names do not leak
// between them; only processWideObject touches the shared one.
class TstScribora : public QObject
{
    Q_OBJECT

private slots:
    void newObjectHoldsModuleZero();
    void sameNameSameIndex();
    void registryFull();
    void registryFullMessageVisibility_data();
    void registryFullMessageVisibility();
    void levelFilter_data();
    void levelFilter();
    void setLogLevelOutOfRangeIgnored();
    void filteredRequestsWriteNothing();
    void enableBitOfModuleNotYetRegistered();
    void startAndStopOnlyOnce();
    void setLoggerWhileStartedIgnored();
    void reentrantCallDropped();
    void percentInTextStaysLiteral_data();
    void percentInTextStaysLiteral();
    void printfFormStillFormats();
    void latin1BytesInFile_data();
    void latin1BytesInFile();
    void filteredFormatNeverExpanded();
    void registryReadWhileRegistering();
    void threadsWriteAtOnce();
    void stopAndStartWhileThreadsWrite();
    void noLineReachesAStoppedLogger();
    void processWideObject();

private:
    // Lives as long as the test object, so files outlast a single test or row. Each file test uses
    // its own name, and those that run once per row delete the old file first.
    QTemporaryDir tmp;
};

void TstScribora::newObjectHoldsModuleZero()
{
    Scribora s;
    QCOMPARE(s.getRegisteredModules(), QList<QString>{QStringLiteral("Scribora")});
    QCOMPARE(s.registerLoggedModule(QStringLiteral("Scribora")), 0);
    QCOMPARE(s.getRegisteredModules().size(), 1);
    // This default is level 3, the number that the tables of levelFilter and
    // registryFullMessageVisibility are built on.
    QCOMPARE(s.getLogLevel(), Scribora::LogMajorWarning);
    QVERIFY(!s.isStarted());
}

void TstScribora::sameNameSameIndex()
{
    Scribora s;
    RecordingLogger rec;
    s.setLogger(&rec);
    QCOMPARE(s.registerLoggedModule(QStringLiteral("Vantiro")), 1);
    QCOMPARE(s.registerLoggedModule(QStringLiteral("Vantiro")), 1);
    // Lookup is case-sensitive: a name that differs only in case is a new module with the next
    // free index, even when it resembles the built-in one.
    QCOMPARE(s.registerLoggedModule(QStringLiteral("vantiro")), 2);
    QCOMPARE(s.registerLoggedModule(QStringLiteral("SCRIBORA")), 3);
    QCOMPARE(s.getRegisteredModules(), (QList<QString>{"Scribora", "Vantiro", "vantiro", "SCRIBORA"}));
    // The logger hears of each new module once, with its index.
    QCOMPARE(rec.registered, (QList<QPair<QString, int>>{{"Vantiro", 1}, {"vantiro", 2}, {"SCRIBORA", 3}}));
}

void TstScribora::registryFull()
{
    Scribora s;
    RecordingLogger rec;
    s.setLogger(&rec);
    s.startLog();
    // The registry holds 256 names and index 0 is taken from the start, so exactly 255 more fit,
    // with indices 1 to 255.
    for (int i = 1; i <= 255; ++i)
        QCOMPARE(s.registerLoggedModule(QStringLiteral("m%1").arg(i)), i);
    QCOMPARE(rec.registered.size(), 255);
    QVERIFY(rec.lines.isEmpty());

    // The name is put into the message literally: its '%' are not a format.
    const QString name = QStringLiteral("over%s%n%x %1");
    // The refused registration gives -1 and reports itself as an error line of module 0, so it
    // needs a started logger to be seen.
    QCOMPARE(s.registerLoggedModule(name), -1);
    QCOMPARE(rec.lines.size(), 1);
    QCOMPARE(rec.lines.at(0).module, 0);
    QCOMPARE(rec.lines.at(0).level, int(Scribora::LogError));
    QCOMPARE(rec.lines.at(0).text,
             QStringLiteral("Too many modules in the log system, \"over%s%n%x %1\" cannot be registered "
                            "successfully!"));
    // A refused name leaves no trace: the logger is not told of it and the list stays at 256
    // entries.
    QCOMPARE(rec.registered.size(), 255);
    QCOMPARE(s.getRegisteredModules().size(), 256);

    // Names already there still resolve; another new one fails again.
    QCOMPARE(s.registerLoggedModule(QStringLiteral("m255")), 255);
    // Existing names must be looked up before the limit is checked, or a full registry would
    // refuse modules that already have an index.
    QCOMPARE(s.registerLoggedModule(QStringLiteral("m7")), 7);
    QCOMPARE(s.registerLoggedModule(QStringLiteral("Scribora")), 0);
    QCOMPARE(s.registerLoggedModule(QStringLiteral("another")), -1);
    QCOMPARE(rec.lines.size(), 2);
}

// The message about a full registry goes through the same filters as other lines. It has level 2,
// so thresholds 3 and 2 let it pass and threshold 1 drops it; a disabled module 0 or a stopped log
// also hides it.
void TstScribora::registryFullMessageVisibility_data()
{
    QTest::addColumn<bool>("start");
    QTest::addColumn<int>("threshold");
    QTest::addColumn<bool>("moduleZeroEnabled");
    QTest::addColumn<bool>("shown");
    QTest::newRow("started, default threshold") << true << 3 << true << true;
    QTest::newRow("threshold 2") << true << 2 << true << true;
    QTest::newRow("threshold 1") << true << 1 << true << false;
    QTest::newRow("module 0 disabled") << true << 3 << false << false;
    QTest::newRow("stopped") << false << 3 << true << false;
}

void TstScribora::registryFullMessageVisibility()
{
    QFETCH(bool, start);
    QFETCH(int, threshold);
    QFETCH(bool, moduleZeroEnabled);
    QFETCH(bool, shown);
    Scribora s;
    RecordingLogger rec;
    s.setLogger(&rec);
    s.setLogLevel(Scribora::LogLevel(threshold));
    if (!moduleZeroEnabled)
        s.disableModuleLog(0);
    if (start)
        s.startLog();
    for (int i = 1; i <= 255; ++i)
        s.registerLoggedModule(QString::number(i));
    // The return value is -1 in every row: the filters decide only whether the message is seen,
    // not whether registration fails.
    QCOMPARE(s.registerLoggedModule(QStringLiteral("full")), -1);
    QCOMPARE(rec.lines.size(), shown ? 1 : 0);
}

void TstScribora::levelFilter_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("passes");
    // Smaller numbers are more severe. With the untouched threshold of 3, levels 0 to 3 pass and 4
    // to 7 are dropped.
    for (int level = 0; level <= 7; ++level)
        QTest::addRow("level %d", level) << level << (level <= 3);
}

void TstScribora::levelFilter()
{
    QFETCH(int, level);
    QFETCH(bool, passes);
    Scribora s;
    RecordingLogger rec;
    s.setLogger(&rec);
    s.startLog();
    const int m = s.registerLoggedModule(QStringLiteral("Vantiro"));
    // The same level is sent by the literal and the printf road, so a pass gives two lines and a
    // drop gives none. For level 3 the second text is "printf 3".
    s.logText(m, Scribora::LogLevel(level), QStringLiteral("literal"));
    s.log(m, Scribora::LogLevel(level), QStringLiteral("printf %d"), level);
    QCOMPARE(rec.lines.size(), passes ? 2 : 0);
    if (passes) {
        QCOMPARE(rec.lines.at(0).level, level);
        QCOMPARE(rec.lines.at(1).text, QStringLiteral("printf %1").arg(level));
    }
}

void TstScribora::setLogLevelOutOfRangeIgnored()
{
    Scribora s;
    RecordingLogger rec;
    s.setLogger(&rec);
    s.startLog();
    // Valid levels run from 0 to 7, so 8 and -1 are the nearest values outside on either side. The
    // old threshold must survive both.
    s.setLogLevel(Scribora::LogLevel(8));
    QCOMPARE(s.getLogLevel(), Scribora::LogMajorWarning);
    s.setLogLevel(Scribora::LogLevel(-1));
    QCOMPARE(s.getLogLevel(), Scribora::LogMajorWarning);
    // Checks the filter itself and not just the getter: the level beyond the default is still
    // dropped and the default level still passes.
    s.logText(0, Scribora::LogMajorMsg, QStringLiteral("dropped"));
    s.logText(0, Scribora::LogMajorWarning, QStringLiteral("kept"));
    QCOMPARE(rec.texts(), QStringList{"kept"});

    s.setLogLevel(Scribora::LogDetailMsg);
    s.logText(0, Scribora::LogDetailMsg, QStringLiteral("detail"));
    // The strictest setting: even LogCritical is now too low in severity, and LogFatal alone gets
    // through.
    s.setLogLevel(Scribora::LogFatal);
    s.logText(0, Scribora::LogCritical, QStringLiteral("critical dropped"));
    s.logText(0, Scribora::LogFatal, QStringLiteral("fatal"));
    QCOMPARE(rec.texts(), (QStringList{"kept", "detail", "fatal"}));
}

void TstScribora::filteredRequestsWriteNothing()
{
    Scribora s;
    RecordingLogger rec;
    s.setLogger(&rec);
    const int m = s.registerLoggedModule(QStringLiteral("A"));
    // Opens the level filter wide, so that the drops below can only come from the started state,
    // the module index, the enable bits or the check for negative levels.
    s.setLogLevel(Scribora::LogDetailMsg);

    // Logger attached but not started.
    s.logText(m, Scribora::LogError, QStringLiteral("before start"));
    s.log(m, Scribora::LogError, QStringLiteral("before start %d"), 1);
    QVERIFY(rec.lines.isEmpty());

    s.startLog();
    // Index m + 1 is 2, one past the last registered module, and 255 is the highest index the bit
    // array covers. Both have an enable bit but no name, so the bit alone must not let a line
    // through.
    s.logText(m + 1, Scribora::LogError, QStringLiteral("unregistered index"));
    s.logText(255, Scribora::LogError, QStringLiteral("unregistered index"));
    s.logText(-1, Scribora::LogError, QStringLiteral("negative module"));
    // A negative level is smaller than any threshold, so a bare "level <= threshold" test would
    // accept it. It has to be refused separately.
    s.logText(m, Scribora::LogLevel(-1), QStringLiteral("negative level"));
    s.disableModuleLog(m);
    s.logText(m, Scribora::LogError, QStringLiteral("disabled module"));
    s.logText(0, Scribora::LogError, QStringLiteral("module 0 still on"));
    QCOMPARE(rec.texts(), QStringList{"module 0 still on"});

    // Switches off module 0 too, and not even LogFatal gets past a cleared bit. enableAllLog()
    // then sets the bit of m again, although it was cleared on its own earlier.
    s.disableAllLog();
    s.logText(0, Scribora::LogFatal, QStringLiteral("all off"));
    s.enableAllLog();
    s.logText(m, Scribora::LogFatal, QStringLiteral("all on"));

    // Indices outside 0..255 are ignored, not written past the bit array.
    s.disableModuleLog(-1);
    // 256 is the first index past the array, and 100000 lies far outside it.
    s.disableModuleLog(256);
    s.disableModuleLog(100000);
    s.logText(m, Scribora::LogFatal, QStringLiteral("still on"));
    s.logText(0, Scribora::LogFatal, QStringLiteral("zero still on"));

    s.stopLog();
    s.logText(m, Scribora::LogFatal, QStringLiteral("after stop"));
    QCOMPARE(rec.texts(), (QStringList{"module 0 still on", "all on", "still on", "zero still on"}));
}

void TstScribora::enableBitOfModuleNotYetRegistered()
{
    Scribora s;
    RecordingLogger rec;
    s.setLogger(&rec);
    s.disableAllLog();
    // Enable bits belong to the index, not to a name, and registering does not change them. The
    // bit set here waits for the third module registered, "c", while indices 0, 1 and 2 stay off.
    s.enableModuleLog(3);
    s.enableModuleLog(256); // ignored
    s.enableModuleLog(-5);  // ignored
    s.startLog();
    QCOMPARE(s.registerLoggedModule(QStringLiteral("a")), 1);
    QCOMPARE(s.registerLoggedModule(QStringLiteral("b")), 2);
    QCOMPARE(s.registerLoggedModule(QStringLiteral("c")), 3);
    for (int m = 0; m <= 3; ++m)
        s.logText(m, Scribora::LogFatal, QString::number(m));
    QCOMPARE(rec.texts(), QStringList{"3"});
    QCOMPARE(rec.lines.at(0).module, 3);
}

void TstScribora::startAndStopOnlyOnce()
{
    Scribora s;
    s.startLog(); // no logger: stays stopped
    QVERIFY(!s.isStarted());

    RecordingLogger rec;
    s.setLogger(&rec);
    QCOMPARE(rec.attachedTo(), &s);
    s.startLog();
    // A repeated start or stop must not reach the logger, because start() and stop() are expected
    // to come in pairs.
    s.startLog();
    QVERIFY(s.isStarted());
    QCOMPARE(rec.starts, 1);
    s.stopLog();
    s.stopLog();
    QVERIFY(!s.isStarted());
    QCOMPARE(rec.stops, 1);
    s.startLog();
    QCOMPARE(rec.starts, 2);

    // The stop has to come before the detach, since setLogger() is ignored while the log is
    // started.
    s.stopLog();
    s.setLogger(nullptr);
    s.startLog();
    QVERIFY(!s.isStarted());
    QCOMPARE(rec.starts, 2);
}

void TstScribora::setLoggerWhileStartedIgnored()
{
    Scribora s;
    RecordingLogger first;
    RecordingLogger second;
    s.setLogger(&first);
    s.startLog();
    // Swapping is refused while the log runs. Otherwise the second logger would get lines without
    // a start and the first would never be stopped.
    s.setLogger(&second);
    QCOMPARE(second.attachedTo(), nullptr);
    s.logText(0, Scribora::LogError, QStringLiteral("to first"));
    QCOMPARE(first.texts(), QStringList{"to first"});
    QVERIFY(second.lines.isEmpty());

    s.stopLog();
    // The same call takes effect once the log is stopped. Attaching does not start the new logger;
    // that still takes startLog().
    s.setLogger(&second);
    QCOMPARE(second.attachedTo(), &s);
    QCOMPARE(first.attachedTo(), &s); // a detached logger keeps its owner
    s.startLog();
    QCOMPARE(second.starts, 1);
    s.logText(0, Scribora::LogError, QStringLiteral("to second"));
    QCOMPARE(second.texts(), QStringList{"to second"});
    QCOMPARE(first.lines.size(), 1);
}

void TstScribora::reentrantCallDropped()
{
    Scribora s;
    RecordingLogger rec;
    int depth = 0;
    rec.onLog = [&depth](RecordingLogger *self) {
        // Guard so a fault shows as extra lines rather than endless recursion.
        if (depth++ > 0)
            return;
        // Both roads are tried from inside log(), and both lines are dropped for good, not queued:
        // neither text appears after "outer" or after the next line.
        self->attachedTo()->logText(0, Scribora::LogError, QStringLiteral("inner literal"));
        self->attachedTo()->log(0, Scribora::LogError, QStringLiteral("inner %d"), 2);
        self->attachedTo()->registerLoggedModule(QStringLiteral("fromInside"));
        // Reset so that the second outer line tries the nested calls again. By then "fromInside"
        // is known and simply resolves to its index.
        depth = 0;
    };
    s.setLogger(&rec);
    s.startLog();
    s.logText(0, Scribora::LogError, QStringLiteral("outer"));
    QCOMPARE(rec.texts(), QStringList{"outer"});
    // Registering from inside the logger works (it takes no write lock).
    QCOMPARE(s.getRegisteredModules().last(), QStringLiteral("fromInside"));

    // The guard is cleared again: the next ordinary line is written.
    s.log(0, Scribora::LogError, QStringLiteral("next %s"), "line");
    QCOMPARE(rec.texts(), (QStringList{"outer", "next line"}));
}

void TstScribora::percentInTextStaysLiteral_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("conversions") << QStringLiteral("%s%n%x %1");
    QTest::newRow("lone percent") << QStringLiteral("%");
    QTest::newRow("trailing percent") << QStringLiteral("100%");
    QTest::newRow("double percent") << QStringLiteral("%%");
    QTest::newRow("many %s") << QStringLiteral("%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s%s");
    QTest::newRow("width from args") << QStringLiteral("%*d %.*s %-*p");
    // These are the place markers of QString::arg(), so the row catches a text that is passed
    // through arg() on its way as well as through printf.
    QTest::newRow("qt markers") << QStringLiteral("%1%2%3%4 %L1 %99");
    QTest::newRow("camera url") << QStringLiteral("http://cam/cgi?name=Lobby%20%s&x=%n%n");
    // The recorder must get this text unchanged, but in the file the euro sign becomes '?',
    // because Latin-1 has no such character. The accented e keeps its place as one byte.
    QTest::newRow("non latin1") << QStringLiteral("%s caf\u00e9 \u20ac %n");
}

void TstScribora::percentInTextStaysLiteral()
{
    QFETCH(QString, text);
    Scribora s;
    RecordingLogger rec;
    s.setLogger(&rec);
    s.startLog();
    s.logText(0, Scribora::LogError, text);
    QCOMPARE(rec.texts(), QStringList{text});

    // And through a real file, where the text is the last column.
    const QString path = tmp.filePath(QStringLiteral("percent.log"));
    // Each row uses the same path, and the exact line count below must not include an earlier
    // row's lines.
    QFile::remove(path);
    SimpleFileLogger file(path, false);
    // The recorder has to be stopped before the file logger can take its place.
    s.stopLog();
    s.setLogger(&file);
    s.startLog();
    const int m = s.registerLoggedModule(QStringLiteral("Cam"));
    s.logText(m, Scribora::LogError, text);
    // Stopping closes the file, so the read that follows sees the complete text.
    s.stopLog();
    const QList<QByteArray> lines = readAll(path).split('\n');
    QCOMPARE(lines.size(), 3); // banner, line, empty after the last "\n"
    QVERIFY(lines.at(1).endsWith(" Cam : " + text.toLatin1()));
}

void TstScribora::printfFormStillFormats()
{
    Scribora s;
    RecordingLogger rec;
    s.setLogger(&rec);
    s.startLog();
    s.log(0, Scribora::LogError, QStringLiteral("a %d b %s c %.2f d %x"), 42, "xy", 1.5, 255u);
    // A literal 0 as the only argument must still take the variadic road.
    s.log(0, Scribora::LogError, QStringLiteral("zero %d"), 0);
    // Like the 0 above, nullptr could be taken for a va_list where that type is a pointer. It must
    // arrive as a value for %p.
    s.log(0, Scribora::LogError, QStringLiteral("null %p"), nullptr);
    // The number needs more than 32 bits, so it would come out cut if the l modifier were lost.
    s.log(0, Scribora::LogError, QStringLiteral("long %ld"), 1234567890123L);
    // log() expands its format even without arguments, so "%%" becomes one '%'. logText() would
    // keep both.
    s.log(0, Scribora::LogError, QStringLiteral("no args, 100%% sure"));
    viaVaList(s, 0, Scribora::LogError, "va %d/%s", 7, "h\xc3\xa9llo");
    QCOMPARE(rec.texts(),
             (QStringList{"a 42 b xy c 1.50 d ff", "zero 0", QStringLiteral("null 0x0"), "long 1234567890123",
                          "no args, 100% sure", QStringLiteral("va 7/h\u00e9llo")}));
}

void TstScribora::latin1BytesInFile_data()
{
    QTest::addColumn<int>("road");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    // The order matters: latin1BytesInFile tests for the numbers 0 and 1 and treats anything else
    // as the %s road.
    enum
    {
        Printf,
        Literal,
        StringArgument
    };
    // Six characters that must become six bytes: the accented e goes from the UTF-8 pair C3 A9 to
    // the single byte E9, and the Chinese character, three bytes in UTF-8, becomes 3F, a '?'.
    const QString cafe = QString::fromUtf8("caf\xc3\xa9 \xe4\xb8\xad");
    const QByteArray cafeBytes("\x63\x61\x66\xE9\x20\x3F");
    QTest::newRow("printf format") << int(Printf) << cafe << cafeBytes;
    QTest::newRow("literal text") << int(Literal) << cafe << cafeBytes;
    QTest::newRow("%s argument") << int(StringArgument) << cafe << cafeBytes;
    // Every Latin-1 character above 0x7F keeps its byte; a pair of surrogates is one '?'.
    const QString upper = QString::fromUtf8("\xc2\xa0\xc3\x9f\xc3\xbf \xf0\x9f\x98\x80!");
    const QByteArray upperBytes("\xA0\xDF\xFF ?!");
    QTest::newRow("printf upper half") << int(Printf) << upper << upperBytes;
    QTest::newRow("literal upper half") << int(Literal) << upper << upperBytes;
    QTest::newRow("argument upper half") << int(StringArgument) << upper << upperBytes;
}

// What reaches the file: the text expanded with every character kept, then
// written in Latin-1 with '?' only for characters outside it.
void TstScribora::latin1BytesInFile()
{
    QFETCH(int, road);
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    const QString path = tmp.filePath(QStringLiteral("latin1.log"));
    QFile::remove(path);
    {
        StartedFileScribora f(path, false);
        const int m = f.s.registerLoggedModule(QStringLiteral("Cam"));
        // All three roads must give the same bytes followed by " 7". In the first the text is
        // itself the format, so it must hold no '%'; in the last it is an argument and is passed
        // as UTF-8.
        if (road == 0)
            f.s.log(m, Scribora::LogError, text + QStringLiteral(" %d"), 7);
        else if (road == 1)
            f.s.logText(m, Scribora::LogError, text + QStringLiteral(" 7"));
        else
            viaVaList(f.s, m, Scribora::LogError, "%s %d", text.toUtf8().constData(), 7);
        f.s.stopLog();
    }
    // Two lines are expected, banner and text: linesOf() does not count an empty piece after the
    // last line break, as the plain split elsewhere does.
    const QList<QByteArray> lines = linesOf(path);
    QCOMPARE(lines.size(), 2);
    // On failure the line is shown as hex, since bytes above 0x7F would be hard to read in the
    // test output.
    QVERIFY2(lines.at(1).endsWith(" Cam : " + bytes + " 7"), lines.at(1).toHex(' ').constData());
}

void TstScribora::filteredFormatNeverExpanded()
{
    Scribora s;
    RecordingLogger rec;
    s.setLogger(&rec);
    s.startLog();
    // Expanding these without arguments would read and write through garbage
    // pointers; a dropped request must not look at its format at all.
    s.log(0, Scribora::LogDetailMsg, QStringLiteral("%s%s%s%s%s%s%n%n%n%n"));
    s.stopLog();
    // LogFatal would pass the level filter, so here the stopped state alone must keep the format
    // from being expanded.
    s.log(0, Scribora::LogFatal, QStringLiteral("%s%s%s%s%s%s%n%n%n%n"));
    QVERIFY(rec.lines.isEmpty());
}

void TstScribora::registryReadWhileRegistering()
{
    const QString path = tmp.filePath(QStringLiteral("registry.log"));
    StartedFileScribora f(path, false);
    Scribora &s = f.s;
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 1; i <= 255; ++i) {
            s.registerLoggedModule(QStringLiteral("mod%1").arg(i));
            s.logText(i, Scribora::LogError, QStringLiteral("x"));
        }
        done = true;
    });
    // Faults are counted and checked after the join. A failing QCOMPARE returns from the function,
    // and destroying a thread that is still joinable ends the program.
    int badCopies = 0;
    // The loop also tests this for zero, so at least one copy is checked even if the writer
    // finishes before the first read.
    int reads = 0;
    // Each copy must be a whole prefix of the final list, never a half-grown one.
    while (!done || reads == 0) {
        const QList<QString> copy = s.getRegisteredModules();
        ++reads;
        if (copy.isEmpty() || copy.size() > 256 || copy.first() != QLatin1String("Scribora"))
            ++badCopies;
        for (int i = 1; i < copy.size(); ++i)
            if (copy.at(i) != QStringLiteral("mod%1").arg(i))
                ++badCopies;
    }
    writer.join();
    QCOMPARE(badCopies, 0);
    QCOMPARE(s.getRegisteredModules().size(), 256);
    s.stopLog();
    const QList<QByteArray> lines = readAll(path).split('\n');
    // The banner, 255 lines and the empty piece after the last line break make 257. With the
    // banner at index 0, the line of module i sits at index i.
    QCOMPARE(lines.size(), 1 + 255 + 1);
    QVERIFY(lines.at(255).endsWith(" mod255 : x"));
}

void TstScribora::threadsWriteAtOnce()
{
    constexpr int threads = 8;
    constexpr int perThread = 2000;
    const QString path = tmp.filePath(QStringLiteral("threads.log"));
    // The threshold is raised because the workers write at LogMinorMsg.
    StartedFileScribora f(path, false, Scribora::LogDetailMsg);
    Scribora &s = f.s;
    SimpleFileLogger &file = f.logger;
    QVector<int> modules;
    // All modules are registered before any thread starts, so the workers only read the index
    // list.
    for (int t = 0; t < threads; ++t)
        modules << s.registerLoggedModule(QStringLiteral("Worker%1").arg(t));
    const QString payload = QStringLiteral("%s%n payload ").repeated(8);

    // A starting gate: the workers block on it until all have been created, so that their writes
    // really overlap.
    std::promise<void> go;
    std::shared_future<void> ready = go.get_future().share();
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        // t is captured by value, because the loop changes it while the threads already run.
        pool.emplace_back([&, t] {
            ready.wait();
            for (int i = 0; i < perThread; ++i) {
                // Alternate the literal and the printf road.
                if (i % 2)
                    s.logText(modules[t], Scribora::LogMinorMsg,
                              QStringLiteral("T%1 N%2 ").arg(t).arg(i) + payload);
                else
                    s.log(modules[t], Scribora::LogMinorMsg, QStringLiteral("T%d N%d %s"), t, i,
                          "printf payload");
            }
        });
    }
    go.set_value();
    for (std::thread &th : pool)
        th.join();
    // Called after the joins, so every accepted line is in the file and the total can be exact: 1
    // + 8 * 2000 = 16001.
    s.stopLog();
    QVERIFY(!file.isOpened());

    const QByteArray all = readAll(path);
    QVERIFY(all.endsWith('\n'));
    QList<QByteArray> lines = all.split('\n');
    lines.removeLast();
    QCOMPARE(lines.size(), 1 + threads * perThread);
    // Takes the banner off the list, leaving only lines that must match lineRe.
    QVERIFY(bannerRe.match(QString::fromLatin1(lines.takeFirst())).hasMatch());

    const QRegularExpression textRe(QStringLiteral("^T(\\d+) N(\\d+) (.*)$"));
    QVector<int> next(threads, 0);
    for (const QByteArray &raw : qAsConst(lines)) {
        const QString line = QString::fromLatin1(raw);
        const QRegularExpressionMatch m = lineRe.match(line);
        QVERIFY2(m.hasMatch(), raw.constData());
        QCOMPARE(m.captured(1), QStringLiteral("MINOR MSG    "));
        const QRegularExpressionMatch tm = textRe.match(m.captured(4));
        QVERIFY2(tm.hasMatch(), raw.constData());
        const int t = tm.captured(1).toInt();
        const int i = tm.captured(2).toInt();
        QVERIFY(t >= 0 && t < threads);
        QCOMPARE(m.captured(3), QStringLiteral("Worker%1").arg(t));
        // Each thread's lines arrive whole and in its own order.
        QCOMPARE(i, next[t]);
        // Lines of different threads may mix, but for one thread the numbers must run 0, 1, 2 and
        // so on. A lost, doubled or swapped line breaks the comparison above.
        ++next[t];
        QCOMPARE(tm.captured(3), (i % 2) ? payload : QStringLiteral("printf payload"));
    }
    for (int t = 0; t < threads; ++t)
        QCOMPARE(next[t], perThread);
}

void TstScribora::stopAndStartWhileThreadsWrite()
{
    constexpr int threads = 6;
    constexpr int cycles = 20;
    const QString path = tmp.filePath(QStringLiteral("stopstart.log"));
    // The file is opened again in each cycle and must keep what earlier cycles wrote; the banner
    // count at the end relies on this.
    StartedFileScribora f(path, true);
    Scribora &s = f.s;
    SimpleFileLogger &file = f.logger;
    const int m = s.registerLoggedModule(QStringLiteral("W"));

    std::atomic<bool> stop{false};
    // Each writer releases one permit for every 50 requests, whether or not the lines are
    // accepted. Acquiring six waits for that much work from the pool as a whole, not for one
    // permit from each thread.
    QSemaphore progress;
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&, t] {
            for (int i = 0; !stop; ++i) {
                s.logText(m, Scribora::LogError, QStringLiteral("T%1 N%2 end").arg(t).arg(i));
                if (i % 50 == 0)
                    progress.release();
            }
        });
    }
    // Close and reopen the file many times while lines are being written.
    for (int c = 0; c < cycles; ++c) {
        progress.acquire(threads);
        s.stopLog();
        QVERIFY(!file.isOpened());
        // Lets the writers run on against the stopped log, so that requests really meet the closed
        // file before it is reopened.
        progress.acquire(threads);
        s.startLog();
        QVERIFY(file.isOpened());
    }
    progress.acquire(threads);
    // The log is stopped while the writers are still busy, and only then are they told to end, so
    // the last stop is tested under load too.
    s.stopLog();
    stop = true;
    for (std::thread &th : pool)
        th.join();
    QVERIFY(!file.isOpened());

    // Nothing more reaches the closed file.
    const QByteArray all = readAll(path);
    s.logText(m, Scribora::LogError, QStringLiteral("after stop"));
    QCOMPARE(readAll(path), all);

    QVERIFY(all.endsWith('\n'));
    QList<QByteArray> lines = all.split('\n');
    lines.removeLast();
    int banners = 0;
    int written = 0;
    // Starts at -1 so that number 0 counts as an increase.
    QVector<int> last(threads, -1);
    const QRegularExpression textRe(QStringLiteral("^T(\\d+) N(\\d+) end$"));
    for (const QByteArray &raw : qAsConst(lines)) {
        const QString line = QString::fromLatin1(raw);
        if (bannerRe.match(line).hasMatch()) {
            ++banners;
            continue;
        }
        const QRegularExpressionMatch lm = lineRe.match(line);
        QVERIFY2(lm.hasMatch(), raw.constData());
        const QRegularExpressionMatch tm = textRe.match(lm.captured(4));
        QVERIFY2(tm.hasMatch(), raw.constData());
        const int t = tm.captured(1).toInt();
        const int i = tm.captured(2).toInt();
        // Gaps are allowed here, since lines sent while the log was stopped are dropped: 49 may be
        // followed by 180. Only a repeat or a step back is an error.
        QVERIFY(i > last[t]);
        last[t] = i;
        ++written;
    }
    // One banner from the first start and one from each of the 20 restarts make 21.
    QCOMPARE(banners, cycles + 1);
    QVERIFY(written > 0);
    QVERIFY(QString::fromLatin1(lines.first()).startsWith(QLatin1String("-------------------")));
}

void TstScribora::noLineReachesAStoppedLogger()
{
    // A line accepted just before stopLog must not be handed to the logger
    // after its stop (a test's capture is deleted right after it).
    Scribora s;
    RecordingLogger a;
    RecordingLogger b;
    int whileStopped = 0; // counted under the write lock, like the calls themselves
    auto check = [&whileStopped](RecordingLogger *l) {
        // A line that arrives after stop() finds starts equal to stops and is counted. This also
        // holds when a logger is used again: in its third run it has 3 starts and 2 stops.
        if (l->starts != l->stops + 1)
            ++whileStopped;
    };
    a.onLog = check;
    b.onLog = check;
    const int m = s.registerLoggedModule(QStringLiteral("R"));
    s.setLogLevel(Scribora::LogDetailMsg);

    std::atomic<bool> stop{false};
    std::atomic<int> sent{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < 4; ++t) {
        pool.emplace_back([&] {
            while (!stop) {
                s.logText(m, Scribora::LogError, QStringLiteral("x"));
                // Counts finished requests, including those dropped while the log was stopped.
                ++sent;
                // Lets the stopping thread at the write lock: the mutex is not
                // fair, and on a busy machine four writers could keep it for seconds.
                std::this_thread::yield();
            }
        });
    }
    for (int c = 0; c < 2000; ++c) {
        // Even rounds use b and odd rounds use a, so a late line from one round would reach a
        // logger that has already been stopped.
        RecordingLogger *next = (c % 2) ? &a : &b;
        s.setLogger(next);
        s.startLog();
        // Waits for four more requests after the start, so the stop below falls among active
        // writers and not before they have run.
        const int before = sent;
        while (sent < before + 4)
            std::this_thread::yield();
        s.stopLog();
    }
    stop = true;
    for (std::thread &th : pool)
        th.join();
    // Without this, a run in which no line got through would pass the next check for no good
    // reason.
    QVERIFY(a.lines.size() + b.lines.size() > 0);
    QCOMPARE(whileStopped, 0);
}

void TstScribora::processWideObject()
{
    Scribora *a = Scribora::getSysScribora();
    QVERIFY(a);
    QCOMPARE(Scribora::getSysScribora(), a);
    // value(0) gives an empty string for an empty list, where at(0) would assert, so a fault shows
    // as a failed comparison.
    QCOMPARE(a->getRegisteredModules().value(0), QStringLiteral("Scribora"));
    QCOMPARE(a->registerLoggedModule(QStringLiteral("Scribora")), 0);
    // A private object is separate from the shared one.
    Scribora own;
    own.registerLoggedModule(QStringLiteral("OnlyHere"));
    QVERIFY(!a->getRegisteredModules().contains(QStringLiteral("OnlyHere")));
}

// Provides main() with a QCoreApplication only, so the tests run without a display. The moc file
// is included after it because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TstScribora)
#include "tst_scribora.moc"
