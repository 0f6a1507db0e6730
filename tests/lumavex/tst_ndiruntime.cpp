// Lumavex's way to the NDI runtime, NdiRuntime: the look-up as the NDI SDK
// documents it (NDI_RUNTIME_DIR_V<n>, the loader path, our stand-in beside the
// program; in a program of its own), candidates passed over with their reason,
// running on without a runtime, what each entry of the stand-in's published
// table does, a runtime the tests install, and the stand-in through the
// table: finders with groups, extra addresses and a timeline, captures of
// video and audio kept apart across threads, the 16-bit conversion,
// connection counts and the call log.
#include "NdiStandInKit.h"
#include "TestLogCapture.h"
#include "installedndi/InstalledRuntimeFacts.h"
#include "TreePaths.h"

#include <NDIObj.h>
#include <NdiRuntime.h>

#include <QProcess>
#include <QSet>
#include <QtTest>

#include <atomic>
#include <cmath>
#include <dlfcn.h>
#include <thread>

using namespace NdiStandInKit;

namespace {
// These texts are compared whole with what version() and the probe report, so a changed version
// text in a runtime copy has to be followed here. programFindsTheRuntimeTheSdkWay chooses among
// the three by the path it expects: a name ending in libndiruntime.so stands for one of the first
// two, any other name for the installed runtime.
const QString Version5 = QStringLiteral("Braxel NDI runtime stand-in 5.0");
const QString Version4 = QStringLiteral("Braxel NDI runtime stand-in 4.0");
const QString InstalledVersion = QString::fromUtf8(InstalledRuntimeFacts::Version);

// The look-up probe copied into root/prog, where the stand-in copies lie
// beside the program; empty when it could not be copied.
QString probeIn(const QDir &root)
{
    // The folder has to exist before the copy, since QFile::copy creates no directories; && keeps
    // that order and skips the copy when mkpath failed. QFile::copy also refuses to replace an
    // existing file, so a second call for the same root gives the empty string. It carries the
    // permissions over, which keeps the copy executable.
    const QString probe = root.filePath(QStringLiteral("prog/probe"));
    return root.mkpath(QStringLiteral("prog")) && QFile::copy(NDIRUNTIME_PROBE, probe)
               ? probe
               : QString();
}

// The test's environment without any runtime folder or loader path, its data
// folder (Vantiro's settings) in root/data.
QProcessEnvironment environmentWithoutRuntime(const QDir &root)
{
    // The rest of the environment is kept so that the probe starts as any program on this machine
    // would; what could lead it to a runtime, or to the user's own settings, is taken out or
    // redirected below.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // keys() hands back a list of its own, so removing entries from env inside the loop does not
    // disturb the iteration. The prefix test catches a folder variable of whatever version number,
    // while the loader path has to match by its whole name.
    for (const QString &name : env.keys()) {
        if (name.startsWith(QLatin1String("NDI_RUNTIME_DIR_")) || name == QLatin1String("LD_LIBRARY_PATH"))
            env.remove(name);
    }
    // With the data folder below root, a version chosen in the settings of whoever runs the test
    // cannot change which runtime is looked for. programFindsTheRuntimeTheSdkWay writes its
    // settings file below this same folder, so the two paths have to stay in step.
    env.insert(QStringLiteral("XDG_DATA_HOME"), root.filePath(QStringLiteral("data")));
    return env;
}

// What the probe printed ("loaded=", "version=", "path=" lines); empty when
// it did not finish.
QString runProbe(const QString &probe, const QProcessEnvironment &env)
{
    // The environment goes to a child process because the loader takes LD_LIBRARY_PATH when a
    // program starts; setting it inside the running test would not change where dlopen looks. A
    // probe that cannot be started or takes over 20 seconds gives an empty string, which the
    // callers see as a missing "loaded=" line.
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(probe, QStringList());
    return process.waitForFinished(20000) ? QString::fromUtf8(process.readAllStandardOutput()) : QString();
}

// The order of the finder's answer is kept, so comparing this list with an expected one checks the
// order of the sources as well as which are there. The addresses are left out.
QStringList names(const NdiSourceList &sources)
{
    QStringList list;
    for (const NdiSource &source : sources)
        list << QString::fromUtf8(source.ndiName);
    return list;
}

// The pattern the stand-in renders (its README): blue runs along x, green
// along y, red in 32-pixel squares, the fourth byte 0xFF.
uchar patternByte(int x, int y, int channel, int width, int height)
{
    // The channel is the byte's place in a BGRX pixel, so a check of RGBX frames has to swap 0 and
    // 2. With a width of 40, x = 5 gives 5 * 255 / 39 = 32 and x = 39 gives 255; a width or height
    // of 1 gives 0 instead of dividing by zero. For red, (33, 20) lies in squares 1 + 0, an odd
    // sum, hence 0xC0, and (33, 39) in 1 + 1, hence 0x40.
    switch (channel) {
    case 0:
        return uchar(width > 1 ? x * 255 / (width - 1) : 0);
    case 1:
        return uchar(height > 1 ? y * 255 / (height - 1) : 0);
    case 2:
        return ((x / 32 + y / 32) & 1) ? 0xC0 : 0x40;
    default:
        return 0xFF;
    }
}

// The sample the audio plane of a channel is expected to hold at position n of the stream, counted
// on across blocks and not from the start of each.
float ramp(qint64 n, int channel)
{
    // The value climbs from -1.25 to 1.25 over 512 samples and starts again; each further channel
    // runs 64 samples ahead, so swapped channels show. Sample 0 is -1.25 on channel 0 and about
    // -0.937 on channel 1. Going past 1.0 on purpose gives the 16-bit conversion something to
    // clip.
    return -1.25f + 2.5f * float((n + 64 * channel) % 512) / 511.0f;
}

// Settings of a receiver as Lumavex makes one: BGRX, the whole stream.
NDIlib_recv_create_v3_t
receiverSettings(NDIlib_recv_color_format_e colorFormat = NDIlib_recv_color_format_BGRX_BGRA,
                 NDIlib_recv_bandwidth_e bandwidth = NDIlib_recv_bandwidth_highest)
{
    // No source is named here: the receiver is made unconnected and gets its source through
    // recvConnect afterwards, as the constructors of Receiver do. receiverCreationFails depends on
    // the difference between a source named at creation and one connected later.
    NDIlib_recv_create_v3_t settings{};
    settings.color_format = colorFormat;
    settings.bandwidth = bandwidth;
    settings.allow_video_fields = true;
    return settings;
}

// Receivers that destroy themselves at the end of a scope; null settings: the
// runtime's defaults.
struct Receiver
{
    // The runtime is borrowed and has to outlive this object, because the destructor calls into
    // it; the instance is owned. Both are open to the tests, which pass the instance to the
    // runtime's calls themselves.
    const NdiRuntime *runtime;
    NDIlib_recv_instance_t instance;
    Receiver(const NdiRuntime *runtime, const NdiSource &source,
             const NDIlib_recv_create_v3_t *settings = nullptr)
        : runtime(runtime)
    {
        // Null settings given to this constructor mean receiverSettings(), that is BGRX at the
        // highest bandwidth. A null pointer reaches recvCreate by way of withDefaults alone, and
        // that is how the runtime's own defaults come into play.
        const NDIlib_recv_create_v3_t bgrx = receiverSettings();
        instance = runtime->recvCreate(settings ? settings : &bgrx);
        runtime->recvConnect(instance, source);
    }
    // The runtime's defaults.
    static Receiver withDefaults(const NdiRuntime *runtime, const NdiSource &source)
    {
        // The last two arguments carry no information; they pick the private constructor, since a
        // plain nullptr would select the public one and its BGRX settings.
        return Receiver(runtime, source, nullptr, true);
    }
    // Taking the instance over and clearing it in the other object leaves one owner, so it is
    // destroyed once. Declaring this move also takes away the implicit copy, which would let two
    // objects destroy the same instance.
    Receiver(Receiver &&other) noexcept : runtime(other.runtime), instance(other.instance)
    {
        other.instance = nullptr;
    }
    // The instance is null after a move or when the runtime made no receiver; then there is
    // nothing to give back. Tests use the end of a scope as the moment a receiver leaves its
    // source, so where such an object is declared matters.
    ~Receiver()
    {
        if (instance)
            runtime->recvDestroy(instance);
    }

private:
    // Null goes straight to recvCreate here, so the colour format and bandwidth are the runtime's
    // choice; receiverSettingsDecideWhatComes expects UYVY and audio from it.
    Receiver(const NdiRuntime *runtime, const NdiSource &source, std::nullptr_t, bool) : runtime(runtime)
    {
        instance = runtime->recvCreate(nullptr);
        runtime->recvConnect(instance, source);
    }
};

// The stand-in's pattern in UYVY (BT.601, video range), written from the
// formulas of its documentation: U, Y, V, Y of the pixel pair at even x.
uchar uyvyByte(int x, int y, int i, int width, int height)
{
    // Two pixels share four bytes: U, V and the first Y come from the even pixel, the second Y
    // from its right neighbour. For x = 33 the pair begins at 32, bytes 0 to 2 use pixel 32 and
    // byte 3 uses pixel 33. The colour is taken from the even pixel as it is, not averaged over
    // the pair.
    const int first = x - (x & 1);
    const int pixel = i == 3 ? first + 1 : first;
    const int b = patternByte(pixel, y, 0, width, height);
    const int g = patternByte(pixel, y, 1, width, height);
    const int r = patternByte(pixel, y, 2, width, height);
    // Traced for (38, 29) in a 40 by 30 frame: b = 248, g = 255, r = 192. U is (1738 >> 8) + 128 =
    // 134, V is (-6802 >> 8) + 128 = 101 and Y is (51895 >> 8) + 16 = 218. V shows why the shift
    // matters: it rounds down to -27, where a division by 256 would give -26 and a byte one too
    // high.
    if (i == 0)
        return uchar(((-38 * r - 74 * g + 112 * b + 128) >> 8) + 128);
    if (i == 2)
        return uchar(((112 * r - 94 * g - 18 * b + 128) >> 8) + 128);
    return uchar(((66 * r + 129 * g + 25 * b + 128) >> 8) + 16);
}

// The entries of the published table that the runtimes fill, by index, with
// the direct call each stands for.
const QVector<QPair<int, const char *>> &tableCalls()
{
    // The numbers index the table as an array of pointers counted from 0. Entries 0, 1, 2, 42 and
    // 43 are left out because they have no direct call to compare with; tableAtThePublishedOffsets
    // tells them by their behaviour. It also counts the distinct functions, so a function listed
    // twice here would make that count fail.
    static const QVector<QPair<int, const char *>> calls{
        {5, "NDIlib_find_create_v2"},
        {6, "NDIlib_find_destroy"},
        {23, "NDIlib_recv_destroy"},
        {34, "NDIlib_recv_get_no_connections"},
        {47, "NDIlib_recv_free_video_v2"},
        {48, "NDIlib_recv_free_audio_v2"},
        {49, "NDIlib_recv_capture_v2"},
        {53, "NDIlib_util_audio_to_interleaved_16s_v2"},
        {58, "NDIlib_recv_ptz_is_supported"},
        {62, "NDIlib_recv_ptz_zoom_speed"},
        {64, "NDIlib_recv_ptz_pan_tilt_speed"},
        {65, "NDIlib_recv_ptz_store_preset"},
        {66, "NDIlib_recv_ptz_recall_preset"},
        {67, "NDIlib_recv_ptz_auto_focus"},
        {68, "NDIlib_recv_ptz_focus"},
        {84, "NDIlib_recv_create_v3"},
        {85, "NDIlib_recv_connect"},
    };
    return calls;
}
} // namespace

// Qt Test runs the private slots in the order declared, with a slot ending in _data supplying the
// rows of its namesake. The tests share one loaded runtime and one scenario. The usual path is to
// write the scenario, call initialize() so that the library reads it, and then make finders and
// receivers; a scenario written without initialize() after it leaves the library with what it read
// before. Tests of the loading itself build an NdiRuntime of their own.
class TstNdiRuntime : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void eachCopyHasItsVersion_data();
    void eachCopyHasItsVersion();
    void scenarioVersionAndInitialize();
    void withoutRuntime_data();
    void withoutRuntime();
    void searchOrder_data();
    void searchOrder();
    void programFindsTheRuntimeTheSdkWay_data();
    void programFindsTheRuntimeTheSdkWay();
    void programRunsOnWithoutARuntime();
    void brokenCandidatesArePassedOver();
    void tableAtThePublishedOffsets();
    void installedRuntimeThroughTheSameCalls();
    void findHonoursGroupsAndExtraIps_data();
    void findHonoursGroupsAndExtraIps();
    void findFollowsTheTimeline();
    void sourceTextsAsGiven();
    void videoFramesArePacedAndStamped();
    void otherFrameTypes();
    void audioRampAndConversion_data();
    void audioRampAndConversion();
    void connectionsAfterTheDelay();
    void captureHonoursItsTimeout();
    void threadsKeepVideoAndAudioApart();
    void callLogLines();
    void receiverCreationFails_data();
    void receiverCreationFails();
    void receiverSettingsDecideWhatComes_data();
    void receiverSettingsDecideWhatComes();
    void ptzKnownOnceConnected();
    void leavingReceiverDisturbsTheOthers_data();
    void leavingReceiverDisturbsTheOthers();
    void senderDropsTheFirstConnections_data();
    void senderDropsTheFirstConnections();
    void sourcesOfOneHostDifferByPort();
    void sizeChangeOfEachConnectionOrOnce_data();
    void sizeChangeOfEachConnectionOrOnce();
    void demoStudioCameraChangesSizeOnce();

private:
    // The capture is declared first, so it is destroyed after the runtime, and initTestCase
    // creates it first, so the lines written while the shared runtime loads are in it. It goes on
    // collecting over the whole run; a test that wants to show a line is absent needs a capture of
    // its own.
    std::unique_ptr<TestLogCapture> logs;
    // Held by pointer because the library may be loaded only after the log capture and the
    // scenario file are in place, which is in initTestCase and not when the test object is built.
    std::unique_ptr<NdiRuntime> runtime;
    Scenario scenario;
};

void TstNdiRuntime::initTestCase()
{
    // The order counts: first the capture, then a scenario, then the library. The scenario already
    // matters at loading, as withoutRuntime shows, where its loadFails key makes the construction
    // of an NdiRuntime fail.
    logs = std::make_unique<TestLogCapture>();
    QVERIFY(scenario.writeSources({}));
    runtime = std::make_unique<NdiRuntime>(libraryPath(5));
    QVERIFY2(runtime->isLoaded(), qPrintable(runtime->loadError()));
}

// Qt Test calls this before every test function and every row of one, so each begins with a
// scenario file without sources and without special keys. The file alone does not reach the loaded
// library; that takes the initialize() in the test.
void TstNdiRuntime::init()
{
    QVERIFY(scenario.writeSources({}));
}

void TstNdiRuntime::eachCopyHasItsVersion_data()
{
    QTest::addColumn<int>("major");
    QTest::addColumn<QString>("version");
    QTest::newRow("NDI5") << 5 << Version5;
    QTest::newRow("NDI4") << 4 << Version4;
}

void TstNdiRuntime::eachCopyHasItsVersion()
{
    QFETCH(int, major);
    QFETCH(QString, version);
    // A second NdiRuntime beside the shared one: the two majors lie in different files, and the
    // version text shows which of them answered.
    NdiRuntime copy(libraryPath(major));
    QVERIFY(copy.isLoaded());
    QCOMPARE(copy.version(), version);
    // Both sides are resolved to the real file, so links or relative parts in either path make no
    // difference. A path that does not exist resolves to an empty string, which is why isLoaded()
    // is checked before.
    QCOMPARE(QFileInfo(copy.libraryPath()).canonicalFilePath(),
             QFileInfo(libraryPath(major)).canonicalFilePath());
    QVERIFY(copy.initialize());
    QVERIFY(!logs->matching(QStringLiteral("NdiRuntime::NdiRuntime ; NDI runtime loaded from ")).isEmpty());
}

void TstNdiRuntime::scenarioVersionAndInitialize()
{
    // A failing initialize() still takes the scenario in: the version of the same file is reported
    // right after it. The second half writes a plain scenario, whose missing version key brings
    // the usual text back, and leaves the shared runtime initialized for the tests that follow.
    QVERIFY(scenario.write({{QStringLiteral("version"), QStringLiteral("5.6.1 test build")},
                            {QStringLiteral("initializeResult"), false}}));
    QVERIFY(!runtime->initialize());
    QCOMPARE(runtime->version(), QStringLiteral("5.6.1 test build"));
    QVERIFY(scenario.writeSources({}));
    QVERIFY(runtime->initialize());
    QCOMPARE(runtime->version(), Version5);
}

void TstNdiRuntime::withoutRuntime_data()
{
    // The first three rows fail on the file: an absolute path that does not exist, a bare name
    // left to the loader, and a library that opens but lacks a needed symbol. The last uses a good
    // library and has the scenario make its load function return nothing. The reason needs to be
    // only a part of the error, as the loader adds words of its own.
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("loadFails");
    QTest::addColumn<QString>("reason");
    QTest::newRow("no library") << "/nonexistent/libndiruntime.so" << false
                                << "/nonexistent/libndiruntime.so";
    QTest::newRow("not on the loader path") << "libndi.so.9" << false << "libndi.so.9";
    QTest::newRow("missing symbol") << NDIRUNTIME_PARTIAL << false
                                    << QStringLiteral("symbol NDIlib_find_create_v2 missing in ") + NDIRUNTIME_PARTIAL;
    QTest::newRow("no function table") << libraryPath(5) << true << "NDIlib_v4_load gave no function table";
}

void TstNdiRuntime::withoutRuntime()
{
    QFETCH(QString, file);
    QFETCH(bool, loadFails);
    QFETCH(QString, reason);
    // A source is written although none may be found: the empty list further down then comes from
    // the missing runtime and not from an empty scenario.
    QVERIFY(scenario.writeSources({source(QStringLiteral("MAKER (UNIT)"), QStringLiteral("127.0.0.2:5961"))},
                                  {{QStringLiteral("loadFails"), loadFails}}));
    NdiRuntime missing(file);
    QVERIFY(!missing.isLoaded());
    QVERIFY2(missing.loadError().contains(reason), qPrintable(missing.loadError()));
    // The log line and loadError() have to carry the same text, so the reason a user reads in the
    // log is the one the program can show.
    QCOMPARE(logs->levelOf(QStringLiteral("no NDI runtime, running without one: ") + missing.loadError()), 2);

    // Every call answers as a runtime without sources.
    QCOMPARE(missing.version(), QString());
    QVERIFY(!missing.initialize());
    // The null finder is passed on to the calls below on purpose. A caller can run its usual loop
    // without asking whether a runtime is there: waits say no change, lists are empty, and a
    // capture reports no frame, as it would after a time-out.
    NDIlib_find_instance_t finder = missing.findCreate("", "");
    QVERIFY(!finder);
    QVERIFY(!missing.findWaitForSources(finder, 10));
    QVERIFY(missing.findGetCurrentSources(finder).isEmpty());
    QVERIFY(!missing.recvCreate(nullptr));
    NDIlib_video_frame_v2_t video{};
    QCOMPARE(missing.recvCapture(nullptr, &video, nullptr, 10), int(NDIlib_frame_type_none));
    QVERIFY(!missing.ptzAutoFocus(nullptr));
    // Shutting down has to work as well when nothing was loaded, so that a caller needs no special
    // case at its end.
    missing.destroy();
}

void TstNdiRuntime::searchOrder_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<QStringList>("variables");
    QTest::addColumn<QStringList>("expected");
    // The expected lists have three parts: the folders named by the variables, for the wanted
    // version and newer ones; then the bare names for the loader; then the copy beside the
    // program. The rows also fix that a trailing slash is not doubled, that an empty variable
    // counts as unset, that an older version's folder is left out, and that folders go by version
    // and not by the order they were set in.
    const QString standIn5 = QStringLiteral("/opt/app/NDI5/libndiruntime.so");
    QTest::newRow("version 5, nothing set")
        << 5 << QStringList() << QStringList{"libndi.so.5", "libndi.so.6", standIn5};
    QTest::newRow("version 5, both folders")
        << 5 << QStringList{"NDI_RUNTIME_DIR_V5=/opt/ndi5", "NDI_RUNTIME_DIR_V6=/opt/ndi6/"}
        << QStringList{"/opt/ndi5/libndi.so.5", "/opt/ndi6/libndi.so.6", "libndi.so.5", "libndi.so.6",
                       standIn5};
    QTest::newRow("version 5: no older folder, no empty one")
        << 5 << QStringList{"NDI_RUNTIME_DIR_V4=/opt/ndi4", "NDI_RUNTIME_DIR_V6="}
        << QStringList{"libndi.so.5", "libndi.so.6", standIn5};
    QTest::newRow("version 4: 4, 5 and 6")
        << 4 << QStringList{"NDI_RUNTIME_DIR_V6=/opt/ndi6", "NDI_RUNTIME_DIR_V4=/opt/ndi4"}
        << QStringList{"/opt/ndi4/libndi.so.4", "/opt/ndi6/libndi.so.6", "libndi.so.4",
                       "libndi.so.5",           "libndi.so.6",           "/opt/app/NDI4/libndiruntime.so"};
}

void TstNdiRuntime::searchOrder()
{
    QFETCH(int, version);
    QFETCH(QStringList, variables);
    QFETCH(QStringList, expected);
    QProcessEnvironment environment;
    // The first "=" divides name and value; section() from 1 on takes the rest, further "="
    // included. "NDI_RUNTIME_DIR_V6=" therefore gives a variable that is set but empty, which is
    // what one of the rows needs.
    for (const QString &variable : variables)
        environment.insert(variable.section(QLatin1Char('='), 0, 0), variable.section(QLatin1Char('='), 1));
    // The environment and the program folder are passed in and the answer is a plain list, so none
    // of the /opt paths has to exist and the test's own environment plays no part.
    QCOMPARE(NdiRuntime::searchOrder(version, environment, QStringLiteral("/opt/app")), expected);
}

void TstNdiRuntime::programFindsTheRuntimeTheSdkWay_data()
{
    // Folders (below the test's own): prog/ with the probe and both stand-in
    // copies; v4/, v5/, v6/ holding libndi.so.4, .5, .6 as the SDK's installer
    // lays them out; lib5/ and lib6/ on the loader path; broken/ with a
    // libndi.so.5 that is no library. "$" stands for the test's folder.
    QTest::addColumn<QString>("settingsVersion");
    // A null settingsVersion means that no settings file is written, "4" that one is written with
    // that version. The variables may be listed in any order: the row "V5 before V6" names V6
    // first to show that the version decides.
    QTest::addColumn<QStringList>("variables");
    QTest::addColumn<QString>("expected");
    // This row and the others that end at the copies in prog need a machine where the loader finds
    // no libndi of its own in its default folders, because the bare names are tried before the
    // copy beside the program.
    QTest::newRow("started by hand: the stand-in")
        << QString() << QStringList() << "$/prog/NDI5/libndiruntime.so";
    QTest::newRow("Version 4: the stand-in of 4") << "4" << QStringList() << "$/prog/NDI4/libndiruntime.so";
    QTest::newRow("NDI_RUNTIME_DIR_V5")
        << QString() << QStringList{"NDI_RUNTIME_DIR_V5=$/v5"} << "$/v5/libndi.so.5";
    QTest::newRow("NDI_RUNTIME_DIR_V6 serves version 5")
        << QString() << QStringList{"NDI_RUNTIME_DIR_V6=$/v6"} << "$/v6/libndi.so.6";
    QTest::newRow("V5 before V6") << QString()
                                  << QStringList{"NDI_RUNTIME_DIR_V6=$/v6", "NDI_RUNTIME_DIR_V5=$/v5"}
                                  << "$/v5/libndi.so.5";
    QTest::newRow("a folder before the loader path")
        << QString() << QStringList{"NDI_RUNTIME_DIR_V6=$/v6", "LD_LIBRARY_PATH=$/lib5"}
        << "$/v6/libndi.so.6";
    QTest::newRow("the loader path") << QString() << QStringList{"LD_LIBRARY_PATH=$/lib5"}
                                     << "$/lib5/libndi.so.5";
    QTest::newRow("a newer one on the loader path")
        << QString() << QStringList{"LD_LIBRARY_PATH=$/lib6"} << "$/lib6/libndi.so.6";
    // Finding a file is not enough: the V5 folder does hold a libndi.so.5, and when that cannot be
    // loaded the search has to go on to V6 and not stop or fall back to the copy beside the
    // program.
    QTest::newRow("a broken one, then the next")
        << QString() << QStringList{"NDI_RUNTIME_DIR_V5=$/broken", "NDI_RUNTIME_DIR_V6=$/v6"}
        << "$/v6/libndi.so.6";
    QTest::newRow("an older folder is not looked in")
        << QString() << QStringList{"NDI_RUNTIME_DIR_V4=$/v4"} << "$/prog/NDI5/libndiruntime.so";
    QTest::newRow("Version 4 takes V4")
        << "4" << QStringList{"NDI_RUNTIME_DIR_V4=$/v4", "NDI_RUNTIME_DIR_V5=$/v5"} << "$/v4/libndi.so.4";
}

void TstNdiRuntime::programFindsTheRuntimeTheSdkWay()
{
    QFETCH(QString, settingsVersion);
    QFETCH(QStringList, variables);
    QFETCH(QString, expected);
    // Each row builds its own tree, which is removed when the function returns, so no row sees the
    // settings file or the libraries of another.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QDir root(folder.path());
    for (const char *sub :
         {"prog/NDI5", "prog/NDI4", "v4", "v5", "v6", "lib5", "lib6", "broken", "data/Vantiro"})
        QVERIFY(root.mkpath(sub));
    const QString probe = probeIn(root);
    QVERIFY(!probe.isEmpty());
    // Both copies lie beside the probe in every row. A row that expects an installed runtime thus
    // shows that it was preferred, not merely that it was the one thing there.
    for (int major : {5, 4})
        QVERIFY(QFile::copy(libraryPath(major),
                            root.filePath(QStringLiteral("prog/NDI%1/libndiruntime.so").arg(major))));
    // One library is copied under five names, so the version text cannot tell which copy was
    // loaded. The path line of the probe is what tells v5 from lib5 or v6.
    for (const char *installed :
         {"v4/libndi.so.4", "v5/libndi.so.5", "v6/libndi.so.6", "lib5/libndi.so.5", "lib6/libndi.so.6"})
        QVERIFY(QFile::copy(INSTALLED_NDI_RUNTIME, root.filePath(installed)));
    // The text has to be on disk before the probe runs; closing the file writes out what QFile
    // still holds in its buffer.
    QFile broken(root.filePath(QStringLiteral("broken/libndi.so.5")));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    broken.write("not a library\n");
    broken.close();
    // The test is for null, the mark of the rows without a settings file. The QSettings object
    // ends with this block and writes its file then at the latest, so the block has to be closed
    // before the probe starts.
    if (!settingsVersion.isNull()) {
        QSettings settings(root.filePath(QStringLiteral("data/Vantiro/Vantiro.ini")), QSettings::IniFormat);
        settings.setValue(QStringLiteral("NDISetting/Version"), settingsVersion);
    }

    QProcessEnvironment env = environmentWithoutRuntime(root);
    // The variable is taken by value since the placeholder in it is replaced. The "$" becomes the
    // folder of this row, whose name is known only now, and the same is done to the expected path
    // below.
    for (QString variable : variables) {
        variable.replace(QLatin1Char('$'), folder.path());
        env.insert(variable.section(QLatin1Char('='), 0, 0), variable.section(QLatin1Char('='), 1));
    }
    // The probe prints loaded, version and path in that order. value() gives an empty string for a
    // line that is not there, so a probe that printed nothing fails the comparison with "loaded=1"
    // instead of reading past the list.
    const QStringList out = runProbe(probe, env).split(QLatin1Char('\n'));
    expected.replace(QLatin1Char('$'), folder.path());
    QCOMPARE(out.value(0), QStringLiteral("loaded=1"));
    QCOMPARE(out.value(2), QStringLiteral("path=") + expected);
    // The version follows from the path: one ending in prog/NDI4/libndiruntime.so gives Version4,
    // the same name below NDI5 gives Version5, and v6/libndi.so.6 gives the installed runtime's
    // text.
    const QString version = expected.endsWith(QLatin1String("libndiruntime.so"))
                                ? (expected.contains(QLatin1String("/NDI4/")) ? Version4 : Version5)
                                : InstalledVersion;
    QCOMPARE(out.value(1), QStringLiteral("version=") + version);
}

void TstNdiRuntime::programRunsOnWithoutARuntime()
{
    // No stand-in beside the program, no runtime folder named, nothing on the
    // loader path.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QDir root(folder.path());
    const QString probe = probeIn(root);
    QVERIFY(!probe.isEmpty());
    // The whole output is compared, so a probe that crashed or hung, which gives an empty string,
    // does not pass for one that ran on without a runtime. As before, the loader's default folders
    // must hold no libndi for this to be true.
    QCOMPARE(runProbe(probe, environmentWithoutRuntime(root)), QStringLiteral("loaded=0\nversion=\npath=\n"));
}

void TstNdiRuntime::brokenCandidatesArePassedOver()
{
    QTemporaryDir folder;
    // The name is the right one and the content is a shell script, so this candidate fails when it
    // is opened as a library, not for being absent.
    const QString notALibrary = folder.filePath(QStringLiteral("libndi.so.5"));
    QFile file(notALibrary);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\nexit 0\n");
    file.close();
    const QString incomplete = INSTALLED_NDI_RUNTIME_INCOMPLETE;
    const QString partial = NDIRUNTIME_PARTIAL;
    // The shared capture already holds the "no NDI runtime" lines of withoutRuntime. The last
    // check here wants that no such line was written, which can be told only from a capture that
    // starts now.
    TestLogCapture capture;
    // Each of the first four fails in its own way: not a library, not on the loader path, lacking
    // find_create_v2, and lacking recv_ptz_recall_preset. The fifth is good, so the search has to
    // get past all of them to load at all.
    NdiRuntime found(
        QStringList{notALibrary, QStringLiteral("libndi.so.9"), partial, incomplete, libraryPath(5)});
    QVERIFY(found.isLoaded());
    QCOMPARE(QFileInfo(found.libraryPath()).canonicalFilePath(),
             QFileInfo(libraryPath(5)).canonicalFilePath());
    // The reasons of the candidates passed over stay in the log; a runtime that loaded in the end
    // reports no error.
    QCOMPARE(found.loadError(), QString());
    QCOMPARE(found.version(), Version5);

    // Each candidate passed over says why; one the loader path lacks is no fault.
    const QString who = QStringLiteral("NdiRuntime::NdiRuntime ; ");
    QCOMPARE(capture.levelOf(who + notALibrary + " not used: "), 2);
    QVERIFY(!capture.matching(who + "libndi.so.9 not used: libndi.so.9: cannot open shared object file")
                 .isEmpty());
    // A bare name that the loader does not know is the ordinary case on most machines, so it is
    // logged at level 7, while a file that is there and cannot be used gets level 2. The name
    // appears twice in the message because the loader's own text starts with it too.
    QCOMPARE(capture.levelOf(who + "libndi.so.9 not used: "), 7);
    QCOMPARE(capture.levelOf(who + partial + " not used: symbol NDIlib_find_create_v2 missing in " + partial),
             2);
    QCOMPARE(capture.levelOf(who + incomplete +
                             " not used: symbol NDIlib_recv_ptz_recall_preset missing in " + incomplete),
             2);
    QCOMPARE(
        capture.levelOf(who + "NDI runtime loaded from " + found.libraryPath() + " ; version " + Version5),
        4);
    QVERIFY(capture.matching("no NDI runtime").isEmpty());
}

// The entries are called through the types a caller of the table would use
// (a bool read as its byte), not the stand-in's own: clang's check of the
// called function's type stays off here.
#ifdef __clang__
__attribute__((no_sanitize("function")))
#endif
void TstNdiRuntime::tableAtThePublishedOffsets()
{
    // The shared runtime has this file open already, and dlopen then returns the same loaded
    // library. What is done through the table here, reading a scenario or shutting down, therefore
    // reaches the shared runtime as well.
    void *handle = dlopen(QFile::encodeName(libraryPath(5)).constData(), RTLD_NOW | RTLD_LOCAL);
    QVERIFY(handle);
    const auto load = reinterpret_cast<decltype(&NDIlib_v4_load)>(dlsym(handle, "NDIlib_v4_load"));
    QVERIFY(load);
    // Read as the runtime lays it out: one pointer per entry, counted from 0.
    const auto *entries = reinterpret_cast<void *const *>(load());
    QVERIFY(entries);
    // Comparing addresses is enough for these entries: a slot is right when it holds the very
    // function the library exports under that name. The name is the failure text, so a wrong slot
    // is named at once.
    for (const auto &call : tableCalls())
        QVERIFY2(entries[call.first] == dlsym(handle, call.second), call.second);

    // The entries without a direct call, each told apart by what it does. A
    // bool comes back as its byte, read as such: an entry that returns
    // something else (or nothing) gives no value a bool may not have.
    const auto initialize = reinterpret_cast<uchar (*)()>(entries[0]);
    const auto destroy = reinterpret_cast<void (*)()>(entries[1]);
    const auto version = reinterpret_cast<const char *(*)()>(entries[2]);
    // The signatures have to match what the entries really take, because the compiler cannot check
    // a call made through a cast pointer. If an entry moves in the table, the index and the type
    // here change together.
    const auto waitForSources = reinterpret_cast<uchar (*)(NDIlib_find_instance_t, uint32_t)>(entries[42]);
    const auto currentSources =
        reinterpret_cast<const NDIlib_source_t *(*)(NDIlib_find_instance_t, uint32_t *)>(entries[43]);
    // A set keeps equal pointers once, so its size shows whether a function sits in two slots: 5
    // entries here and 17 with direct calls have to give 22.
    QSet<void *> distinct;
    for (int index : {0, 1, 2, 42, 43}) {
        QVERIFY2(entries[index], qPrintable(QString::number(index)));
        distinct.insert(entries[index]);
    }
    for (const auto &call : tableCalls())
        distinct.insert(entries[call.first]);
    QCOMPARE(distinct.size(), 5 + tableCalls().size());

    // initialize reads the scenario anew and answers as it says; version
    // gives the text of the scenario read last.
    QCOMPARE(QString::fromUtf8(version()), Version5);
    // The version is asked before, between and after two scenarios. This shows both that entry 0
    // reads the file, even when it answers false, and that entry 2 follows the last reading;
    // swapped entries could not give this sequence.
    QVERIFY(scenario.write({{QStringLiteral("version"), QStringLiteral("5.6.1 through the table")},
                            {QStringLiteral("initializeResult"), false}}));
    QCOMPARE(initialize(), uchar(false));
    QCOMPARE(QString::fromUtf8(version()), QStringLiteral("5.6.1 through the table"));
    QVERIFY(
        scenario.writeSources({source(QStringLiteral("MAKER (UNIT)"), QStringLiteral("127.0.0.2:5961"))}));
    QCOMPARE(initialize(), uchar(true));
    QCOMPARE(QString::fromUtf8(version()), Version5);

    // find_get_current_sources hands out the sources with their count (asked
    // first: a wait in its place would leave the count as it was);
    // find_wait_for_sources waits only while nothing changed since.
    const auto findCreate = reinterpret_cast<decltype(&NDIlib_find_create_v2)>(entries[5]);
    const auto findDestroy = reinterpret_cast<decltype(&NDIlib_find_destroy)>(entries[6]);
    NDIlib_find_instance_t reported = findCreate(nullptr);
    // 99 is a count the scenario cannot produce, so the check below fails if the call leaves the
    // variable untouched.
    uint32_t count = 99;
    const NDIlib_source_t *sources = currentSources(reported, &count);
    QCOMPARE(count, 1u);
    QCOMPARE(QByteArray(sources[0].p_ndi_name), QByteArray("MAKER (UNIT)"));
    QCOMPARE(waitForSources(reported, 0), uchar(false));
    // A finder that was not yet asked counts the sources it has not handed out as a change, so its
    // wait comes back with true. The one above was asked just before, and its wait of 0 ms finds
    // nothing new.
    NDIlib_find_instance_t fresh = findCreate(nullptr);
    QCOMPARE(waitForSources(fresh, 5000), uchar(true));
    findDestroy(fresh);
    findDestroy(reported);
    // Entry 1 is called last, with both finders already destroyed. The library stays in use by the
    // shared runtime, and the later tests that use that runtime call initialize() again before
    // anything else.
    destroy();
    dlclose(handle);
}

void TstNdiRuntime::installedRuntimeThroughTheSameCalls()
{
    QTemporaryDir folder;
    // The log path goes into the environment before the library is loaded, so that it is there
    // whenever the runtime looks for it. It is taken out at the end, since the variable would
    // otherwise stay for the rest of the process.
    const QString log = folder.filePath(QStringLiteral("installed.log"));
    qputenv("INSTALLED_NDI_LOG", QFile::encodeName(log));
    NdiRuntime installed(INSTALLED_NDI_RUNTIME);
    QVERIFY2(installed.isLoaded(), qPrintable(installed.loadError()));
    QCOMPARE(installed.version(), InstalledVersion);
    QVERIFY(installed.initialize());

    // The runtime overwrites and frees an array at the next call: the copies stay.
    NDIlib_find_instance_t finder = installed.findCreate("", "");
    // The first list is compared only after the second call was made, when the array behind it is
    // gone. Lists that merely pointed into the runtime's memory would not survive this.
    const NdiSourceList first = installed.findGetCurrentSources(finder);
    const NdiSourceList second = installed.findGetCurrentSources(finder);
    QCOMPARE(first,
             (NdiSourceList{NdiSource{InstalledRuntimeFacts::SourceName, InstalledRuntimeFacts::SourceUrl}}));
    QCOMPARE(second, first);

    NDIlib_recv_create_v3_t settings{};
    // The colour format is the one NDIObj itself asks for, so a change there is tried here against
    // a runtime with its own frame layout.
    settings.color_format = NDIObj::ColorFormat;
    settings.bandwidth = NDIlib_recv_bandwidth_highest;
    settings.allow_video_fields = true;
    NDIlib_recv_instance_t receiver = installed.recvCreate(&settings);
    QVERIFY(receiver);
    installed.recvConnect(receiver, first.at(0));
    QCOMPARE(installed.recvGetNoConnections(receiver), 1);

    // Rows of BGRX pixels with padding between them, at the runtime's rate.
    using namespace InstalledRuntimeFacts;
    NDIlib_video_frame_v2_t video{};
    QCOMPARE(installed.recvCapture(receiver, &video, nullptr, 5000), int(NDIlib_frame_type_video));
    QCOMPARE(video.FourCC, NDIlib_FourCC_video_type_BGRX);
    QCOMPARE(video.xres, Width);
    QCOMPARE(video.yres, Height);
    // The stride is larger than the pixels of a row, so rows have to be reached by the stride and
    // not by the width. The loop below does so, and checks the first byte after the pixels too: a
    // runtime that packed its rows would have the next row's pixel there.
    QCOMPARE(video.line_stride_in_bytes, Width * 4 + RowPadding);
    QCOMPARE(video.frame_rate_N, RateN);
    QCOMPARE(video.frame_rate_D, RateD);
    // An empty text is the answer for a frame without objections, so a failure prints the
    // objection itself.
    QCOMPARE(NDIObj::checkVideoFrame(video), QString());
    for (int y = 0; y < Height; ++y) {
        const uchar *row = video.p_data + y * video.line_stride_in_bytes;
        for (int x = 0; x < Width; ++x) {
            for (int channel = 0; channel < 4; ++channel)
                QCOMPARE(row[x * 4 + channel], pixelByte(x, y, channel));
        }
        QCOMPARE(row[Width * 4], PaddingByte);
    }
    installed.recvFreeVideo(receiver, &video);

    // Planes apart by more than a block, interleaved by the runtime's own
    // conversion. The block's timecode tells where in the stream it starts
    // (a stalled capture gets a later block than the first).
    NDIlib_audio_frame_v2_t audio{};
    QCOMPARE(installed.recvCapture(receiver, nullptr, &audio, 5000), int(NDIlib_frame_type_audio));
    QCOMPARE(audio.channel_stride_in_bytes, PlaneFloats * 4);
    const qint64 start = firstSampleAt(audio.timecode);
    QCOMPARE(start % Samples, qint64(0));
    // The caller provides the room: one 16-bit value per channel and sample. The pointer has to be
    // set before the conversion, which writes through it and fills in the sample count checked
    // below.
    QVector<qint16> samples(Channels * audio.no_samples);
    NDIlib_audio_frame_interleaved_16s_t interleaved{};
    interleaved.p_data = samples.data();
    installed.audioToInterleaved16s(&audio, &interleaved);
    // The frame may go back only now, because the conversion read its planes; the converted
    // samples lie in the test's own vector and stay valid.
    installed.recvFreeAudio(receiver, &audio);
    QCOMPARE(interleaved.no_samples, Samples);
    // Left and right alternate, so sample i lies at 2 * i and 2 * i + 1. The right channel is the
    // left one negated, which makes swapped channels or planes read at the wrong distance visible.
    // Adding start lets the check work for a later block too.
    for (int i = 0; i < Samples; ++i) {
        const qint16 left = leftSample16(start + i);
        QCOMPARE(samples.at(2 * i), left);
        QCOMPARE(samples.at(2 * i + 1), qint16(-left));
    }

    // The two values have no short decimal form. They come back in the log as 0.638888836 and
    // 0.699999988, which shows that the floats arrived unrounded.
    QVERIFY(installed.ptzPanTiltSpeed(receiver, 0.63888884f, -0.63888884f));
    QVERIFY(installed.ptzRecallPreset(receiver, 3, 0.7f));
    installed.recvDestroy(receiver);
    installed.findDestroy(finder);
    installed.destroy();
    // The file is read after everything was destroyed, so the closing calls are in it. The last
    // check fixes their order, receiver, finder, runtime; the ones before it only ask that a line
    // is somewhere in the log.
    QFile file(log);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray lines = file.readAll();
    QVERIFY(lines.contains("recv_create_v3 color=0 bandwidth=100 fields=1 name=(null)\n"));
    QVERIFY(lines.contains(QByteArray("recv_connect ") + SourceName + " at " + SourceUrl + "\n"));
    QVERIFY(lines.contains("recv_ptz_pan_tilt_speed 0.638888836 -0.638888836\n"));
    QVERIFY(lines.contains("recv_ptz_recall_preset 3 0.699999988\n"));
    QVERIFY(lines.endsWith("recv_destroy\nfind_destroy\ndestroy\n"));
    qunsetenv("INSTALLED_NDI_LOG");
}

void TstNdiRuntime::findHonoursGroupsAndExtraIps_data()
{
    QTest::addColumn<QByteArray>("groups");
    QTest::addColumn<QByteArray>("extraIps");
    QTest::addColumn<QStringList>("expected");
    const QString pub = QStringLiteral("PUB (A)");
    const QString studio = QStringLiteral("GRP (B)");
    const QString both = QStringLiteral("BOTH (D)");
    const QString extra = QStringLiteral("XIP (C)");
    // A source without groups is public and one with groups is not, so a finder without groups
    // sees PUB alone. BOTH is in two groups and has to appear once. Group names are compared
    // without regard to case or to blanks around the commas.
    QTest::newRow("no groups: public") << QByteArray() << QByteArray() << QStringList{pub};
    QTest::newRow("one group") << QByteArray("studio") << QByteArray() << QStringList{studio, both};
    QTest::newRow("groups and public, any case")
        << QByteArray(" NEWS , Public") << QByteArray() << QStringList{pub, both};
    QTest::newRow("extra address") << QByteArray() << QByteArray("127.0.0.9, 127.0.0.4")
                                   << QStringList{pub, extra};
    QTest::newRow("extra address outside the groups")
        << QByteArray("studio") << QByteArray("127.0.0.4") << QStringList{studio, both};
}

void TstNdiRuntime::findHonoursGroupsAndExtraIps()
{
    QFETCH(QByteArray, groups);
    QFETCH(QByteArray, extraIps);
    QFETCH(QStringList, expected);
    // The expected lists follow the order of the sources here, so reordering them means changing
    // the rows. "Studio" is written with a capital on purpose, against the lower case the rows ask
    // for.
    QVERIFY(scenario.writeSources(
        {source(QStringLiteral("PUB (A)"), QStringLiteral("127.0.0.2:5961")),
         source(QStringLiteral("GRP (B)"), QStringLiteral("127.0.0.3:5961"),
                {{QStringLiteral("groups"), QJsonArray{QStringLiteral("Studio")}}}),
         source(QStringLiteral("XIP (C)"), QStringLiteral("127.0.0.4:5961"),
                {{QStringLiteral("extraIpOnly"), true}}),
         source(
             QStringLiteral("BOTH (D)"), QStringLiteral("127.0.0.5:5961"),
             {{QStringLiteral("groups"), QJsonArray{QStringLiteral("studio"), QStringLiteral("news")}}})}));
    QVERIFY(runtime->initialize());
    NDIlib_find_instance_t finder = runtime->findCreate(groups, extraIps);
    QVERIFY(finder);
    QCOMPARE(names(runtime->findGetCurrentSources(finder)), expected);
    // Nothing changes afterwards.
    QVERIFY(!runtime->findWaitForSources(finder, 50));
    runtime->findDestroy(finder);
}

void TstNdiRuntime::findFollowsTheTimeline()
{
    // The timeline has three stretches: EARLY alone up to 400 ms, LATE alone up to 900 ms, then
    // LATE and LATER. EARLY goes at the moment LATE comes, so one change covers both and the first
    // wait leads straight to the list with LATE.
    QVERIFY(scenario.writeSources({source(QStringLiteral("EARLY (A)"), QStringLiteral("127.0.0.2:5961"),
                                          {{QStringLiteral("vanishMs"), 400}}),
                                   source(QStringLiteral("LATE (B)"), QStringLiteral("127.0.0.3:5961"),
                                          {{QStringLiteral("appearMs"), 400}}),
                                   source(QStringLiteral("LATER (C)"), QStringLiteral("127.0.0.4:5961"),
                                          {{QStringLiteral("appearMs"), 900}})}));
    QVERIFY(runtime->initialize());
    NDIlib_find_instance_t finder = runtime->findCreate("", "");
    QCOMPARE(names(runtime->findGetCurrentSources(finder)), QStringList{QStringLiteral("EARLY (A)")});

    // The wait returns with the change, not at its time-out.
    QVERIFY(runtime->findWaitForSources(finder, 10000));
    QCOMPARE(names(runtime->findGetCurrentSources(finder)), QStringList{QStringLiteral("LATE (B)")});
    QVERIFY(runtime->findWaitForSources(finder, 10000));
    QCOMPARE(names(runtime->findGetCurrentSources(finder)),
             (QStringList{QStringLiteral("LATE (B)"), QStringLiteral("LATER (C)")}));
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!runtime->findWaitForSources(finder, 150));
    // elapsed() counts whole milliseconds, so a wait of 150 may read as 149. The wait has to last
    // its time, since a finder that returned early would turn its caller's loop into a busy one.
    QVERIFY(clock.elapsed() >= 149);
    runtime->findDestroy(finder);
}

void TstNdiRuntime::sourceTextsAsGiven()
{
    // None of these texts may be taken apart or tidied on the way: a name without brackets, one
    // with an open bracket, an address without a port and one in IPv6 form. The finder is
    // destroyed before the comparison, which works because the list holds copies.
    QVERIFY(scenario.writeSources({source(QStringLiteral("NoParen"), QStringLiteral("127.0.0.2:5961")),
                                   source(QStringLiteral("Trailing ("), QStringLiteral("no-colon-here")),
                                   source(QStringLiteral("MAKER (UNIT)"), QStringLiteral("[::1]:5961"))}));
    QVERIFY(runtime->initialize());
    NDIlib_find_instance_t finder = runtime->findCreate("", "");
    const NdiSourceList sources = runtime->findGetCurrentSources(finder);
    runtime->findDestroy(finder);
    QCOMPARE(sources.size(), 3);
    QCOMPARE(sources.at(0), (NdiSource{"NoParen", "127.0.0.2:5961"}));
    QCOMPARE(sources.at(1), (NdiSource{"Trailing (", "no-colon-here"}));
    QCOMPARE(sources.at(2), (NdiSource{"MAKER (UNIT)", "[::1]:5961"}));
}

void TstNdiRuntime::videoFramesArePacedAndStamped()
{
    QVERIFY(scenario.writeSources({source(QStringLiteral("CAM (1)"), QStringLiteral("127.0.0.2:5961"),
                                          {{QStringLiteral("width"), 40},
                                           {QStringLiteral("height"), 40},
                                           {QStringLiteral("strideExtra"), 12},
                                           {QStringLiteral("fpsN"), 50},
                                           {QStringLiteral("fpsD"), 1},
                                           {QStringLiteral("fourcc"), QStringLiteral("BGRA")}})}));
    QVERIFY(runtime->initialize());
    // The clock starts before the receiver exists, so the time it shows at the end includes all
    // the periods between the first and the last frame; connecting can only lengthen it.
    QElapsedTimer clock;
    clock.start();
    Receiver receiver(runtime.get(), NdiSource{"CAM (1)", "127.0.0.2:5961"});
    qint64 lastCapture = 0;
    for (quint64 k = 0; k < 6; ++k) {
        // The stamp in the picture has to fall between these two readings of the clock. A frame
        // prepared earlier and handed out late would carry a time before the first one.
        const qint64 before = monotonicNs();
        NDIlib_video_frame_v2_t frame{};
        QCOMPARE(runtime->recvCapture(receiver.instance, &frame, nullptr, 10000),
                 int(NDIlib_frame_type_video));
        const qint64 after = monotonicNs();
        QCOMPARE(frame.xres, 40);
        QCOMPARE(frame.yres, 40);
        QCOMPARE(frame.FourCC, NDIlib_FourCC_video_type_BGRA);
        QCOMPARE(frame.frame_rate_N, 50);
        QCOMPARE(frame.frame_rate_D, 1);
        QCOMPARE(frame.line_stride_in_bytes, 40 * 4 + 12);
        const Stamp stamp = stampOf(frame.p_data);
        // The numbers start at 0 for the connection and leave no gap, although the test takes time
        // for its checks in between.
        QCOMPARE(stamp.frameNumber, k);
        QVERIFY(stamp.captureNs >= before && stamp.captureNs <= after);
        QVERIFY(stamp.captureNs > lastCapture);
        lastCapture = stamp.captureNs;
        // The pattern after the stamp, and the row padding.
        for (const QPoint &p : {QPoint(5, 0), QPoint(39, 0), QPoint(0, 17), QPoint(33, 39)}) {
            for (int c = 0; c < 4; ++c)
                QCOMPARE(frame.p_data[p.y() * frame.line_stride_in_bytes + p.x() * 4 + c],
                         patternByte(p.x(), p.y(), c, 40, 40));
        }
        // A row is 40 * 4 + 12 = 172 bytes, and byte 165 of row 3 lies in the 12 after the pixels.
        // They hold a fixed filler, which a reader that mistook the padding for picture would
        // show.
        QCOMPARE(frame.p_data[3 * frame.line_stride_in_bytes + 40 * 4 + 5], uchar(0xEE));
        runtime->recvFreeVideo(receiver.instance, &frame);
    }
    // Six frames at 50 per second are five periods apart at least.
    QVERIFY(clock.elapsed() >= 100);
}

void TstNdiRuntime::otherFrameTypes()
{
    // The types include the largest 32-bit signed number and others beside video and audio, so a
    // wrapper that narrowed the value or mapped what it does not know would be found out. All are
    // due at 0 ms and are expected in the order of this list.
    QJsonArray events;
    for (int type : {3, 100, 0x7FFFFFFF, 42})
        events.append(QJsonObject{{QStringLiteral("atMs"), 0}, {QStringLiteral("type"), type}});
    QVERIFY(scenario.writeSources({source(QStringLiteral("CAM (1)"), QStringLiteral("127.0.0.2:5961"),
                                          {{QStringLiteral("frameEvents"), events},
                                           {QStringLiteral("samples"), 100},
                                           {QStringLiteral("errorAfterMs"), 300}})}));
    QVERIFY(runtime->initialize());
    Receiver receiver(runtime.get(), NdiSource{"CAM (1)", "127.0.0.2:5961"});
    // The events go to a video capture only, once each.
    NDIlib_audio_frame_v2_t audio{};
    QCOMPARE(runtime->recvCapture(receiver.instance, nullptr, &audio, 10000), int(NDIlib_frame_type_audio));
    runtime->recvFreeAudio(receiver.instance, &audio);
    // Asking for audio first took none of the events, so all four are still there for the video
    // captures. They are kept in the order they came and compared as a list.
    QList<int> types;
    NDIlib_video_frame_v2_t video{};
    for (int i = 0; i < 4; ++i)
        types << runtime->recvCapture(receiver.instance, &video, nullptr, 10000);
    QCOMPARE(types, (QList<int>{3, 100, 0x7FFFFFFF, 42}));
    // Video, then error frames from 300 ms on, for video and audio alike.
    int type = NDIlib_frame_type_video;
    // The loop ends at the first type other than video; the count of 1000 is there so that a
    // runtime without error frames fails the check instead of hanging the test. The free call is
    // made for the last frame too, whatever its type, as a plain receive loop would do.
    for (int i = 0; i < 1000 && type == NDIlib_frame_type_video; ++i) {
        type = runtime->recvCapture(receiver.instance, &video, nullptr, 10000);
        runtime->recvFreeVideo(receiver.instance, &video);
    }
    QCOMPARE(type, int(NDIlib_frame_type_error));
    QCOMPARE(runtime->recvCapture(receiver.instance, &video, nullptr, 10000), int(NDIlib_frame_type_error));
    // Audio that was due before the error may still be handed out, so this loop also drains before
    // it looks. It begins with the audio type to enter the loop at all.
    type = NDIlib_frame_type_audio;
    for (int i = 0; i < 1000 && type == NDIlib_frame_type_audio; ++i) {
        type = runtime->recvCapture(receiver.instance, nullptr, &audio, 10000);
        runtime->recvFreeAudio(receiver.instance, &audio);
    }
    QCOMPARE(type, int(NDIlib_frame_type_error));
}

void TstNdiRuntime::audioRampAndConversion_data()
{
    QTest::addColumn<int>("referenceLevel");
    QTest::addColumn<int>("padding");
    // The level scales the samples before they become 16-bit numbers. At 0 dB the ramp's 1.25 does
    // not fit, at -20 dB it does. The third row changes only the distance between the planes, so a
    // difference from the second would be a fault in reading them.
    QTest::newRow("0 dB: clipped") << 0 << 0;
    QTest::newRow("-20 dB") << -20 << 0;
    QTest::newRow("planes 24 floats apart") << -20 << 24;
}

void TstNdiRuntime::audioRampAndConversion()
{
    QFETCH(int, referenceLevel);
    QFETCH(int, padding);
    QVERIFY(scenario.writeSources({source(QStringLiteral("CAM (1)"), QStringLiteral("127.0.0.2:5961"),
                                          {{QStringLiteral("rate"), 48000},
                                           {QStringLiteral("channels"), 2},
                                           {QStringLiteral("samples"), 480},
                                           {QStringLiteral("channelPadding"), padding}})}));
    QVERIFY(runtime->initialize());
    Receiver receiver(runtime.get(), NdiSource{"CAM (1)", "127.0.0.2:5961"});
    int clipped = 0;
    for (int block = 0; block < 3; ++block) {
        NDIlib_audio_frame_v2_t audio{};
        QCOMPARE(runtime->recvCapture(receiver.instance, nullptr, &audio, 10000),
                 int(NDIlib_frame_type_audio));
        QCOMPARE(audio.sample_rate, 48000);
        QCOMPARE(audio.no_channels, 2);
        QCOMPARE(audio.no_samples, 480);
        QCOMPARE(audio.channel_stride_in_bytes, (480 + padding) * 4);
        // The planes lie one after the other, each with its padding: with 24 floats of it, channel
        // 1 starts at float 504, and the stride in bytes is 2016. Steps of 37 check samples spread
        // over the block; the conversion below is checked for every one.
        for (int c = 0; c < 2; ++c) {
            for (int i = 0; i < 480; i += 37)
                QCOMPARE(audio.p_data[c * (480 + padding) + i], ramp(block * 480 + i, c));
        }
        if (padding > 0)
            QCOMPARE(audio.p_data[480 + padding - 1], 7.0f);

        // The buffer is filled with a pattern first, so samples the conversion leaves out are
        // likely to differ from what is expected instead of passing as silence.
        QVector<qint16> samples(2 * 480, 0x5555);
        NDIlib_audio_frame_interleaved_16s_t interleaved{};
        interleaved.reference_level = referenceLevel;
        interleaved.p_data = samples.data();
        runtime->audioToInterleaved16s(&audio, &interleaved);
        QCOMPARE(interleaved.sample_rate, 48000);
        QCOMPARE(interleaved.no_channels, 2);
        QCOMPARE(interleaved.no_samples, 480);
        // At -20 dB the scale is 32767 * 0.1 = 3276.7, and the ramp's -1.25 becomes -4095.875,
        // rounded to -4096. At 0 dB the same sample is about -40959 and is held at -32768. lrint
        // rounds to the nearest number, so a conversion that cuts off the fraction would be off by
        // one here.
        const double scale = 32767.0 * std::pow(10.0, referenceLevel / 20.0);
        for (int i = 0; i < 480; ++i) {
            for (int c = 0; c < 2; ++c) {
                const double exact = std::lrint(double(ramp(block * 480 + i, c)) * scale);
                const qint16 expected = qint16(qBound(-32768.0, exact, 32767.0));
                // The comparison adds 1 for each sample that had to be held at a limit; the sum
                // over all three blocks decides the last check.
                clipped += exact != double(expected);
                QCOMPARE(samples.at(i * 2 + c), expected);
            }
        }
        runtime->recvFreeAudio(receiver.instance, &audio);
    }
    // The ramp runs beyond full scale, so only 0 dB has to clip.
    QCOMPARE(clipped > 0, referenceLevel == 0);
}

void TstNdiRuntime::connectionsAfterTheDelay()
{
    QVERIFY(scenario.writeSources({source(QStringLiteral("SLOW (1)"), QStringLiteral("127.0.0.2:5961"),
                                          {{QStringLiteral("connectDelayMs"), 300}}),
                                   source(QStringLiteral("NEVER (2)"), QStringLiteral("127.0.0.3:5961"),
                                          {{QStringLiteral("neverConnects"), true}})}));
    QVERIFY(runtime->initialize());
    // Started before the connections are asked for, so reaching 300 ms is a lower bound for the
    // delay however slow the machine is.
    QElapsedTimer clock;
    clock.start();
    Receiver slow(runtime.get(), NdiSource{"SLOW (1)", "127.0.0.2:5961"});
    Receiver never(runtime.get(), NdiSource{"NEVER (2)", "127.0.0.3:5961"});
    // No source of this name is in the scenario. Connecting to it is accepted all the same, and
    // the receiver simply has no connection, like the one whose source does not connect.
    Receiver unknown(runtime.get(), NdiSource{"GONE (3)", "127.0.0.4:5961"});
    const int first = runtime->recvGetNoConnections(slow.instance);
    // The answer 0 can be demanded only while the delay has surely not run out; on a machine so
    // busy that 250 ms went by, the check is left out.
    if (clock.elapsed() < 250)
        QCOMPARE(first, 0);
    QTRY_COMPARE_WITH_TIMEOUT(runtime->recvGetNoConnections(slow.instance), 1, 10000);
    QVERIFY(clock.elapsed() >= 300);
    QCOMPARE(runtime->recvGetNoConnections(never.instance), 0);
    QCOMPARE(runtime->recvGetNoConnections(unknown.instance), 0);
    // Frames flow only once connected.
    NDIlib_video_frame_v2_t video{};
    QCOMPARE(runtime->recvCapture(never.instance, &video, nullptr, 50), int(NDIlib_frame_type_none));
    // The same call with a long time-out on the connected receiver gives a frame, so the empty
    // answer before it came from the missing connection.
    QCOMPARE(runtime->recvCapture(slow.instance, &video, nullptr, 10000), int(NDIlib_frame_type_video));
    runtime->recvFreeVideo(slow.instance, &video);
}

void TstNdiRuntime::captureHonoursItsTimeout()
{
    QVERIFY(scenario.writeSources({source(QStringLiteral("CAM (1)"), QStringLiteral("127.0.0.2:5961"),
                                          {{QStringLiteral("stallAfterMs"), 0}})}));
    QVERIFY(runtime->initialize());
    Receiver receiver(runtime.get(), NdiSource{"CAM (1)", "127.0.0.2:5961"});
    // A time-out of 0 asks without waiting, 150 has to be waited out, less a millisecond for the
    // rounding of the clock. In both cases the frame has to stay untouched, since a caller may
    // look at its data pointer.
    for (int timeout : {0, 150}) {
        QElapsedTimer clock;
        clock.start();
        NDIlib_video_frame_v2_t video{};
        QCOMPARE(runtime->recvCapture(receiver.instance, &video, nullptr, quint32(timeout)),
                 int(NDIlib_frame_type_none));
        QVERIFY(clock.elapsed() >= timeout - 1);
        QVERIFY(!video.p_data);
    }
}

void TstNdiRuntime::threadsKeepVideoAndAudioApart()
{
    QVERIFY(scenario.writeSources({source(QStringLiteral("CAM (1)"), QStringLiteral("127.0.0.2:5961"),
                                          {{QStringLiteral("fpsN"), 200},
                                           {QStringLiteral("rate"), 48000},
                                           {QStringLiteral("samples"), 240},
                                           {QStringLiteral("ptz"), true}})}));
    QVERIFY(runtime->initialize());
    Receiver receiver(runtime.get(), NdiSource{"CAM (1)", "127.0.0.2:5961"});
    // This flag is the one variable the threads and the test use at the same time. Each map and
    // counter below belongs to a single thread and is read by the test only after the joins, so
    // none of them needs a lock.
    std::atomic<bool> stop{false};
    QMap<int, int> videoTypes;
    QMap<int, int> audioTypes;
    int ptzCalls = 0;
    quint64 lastFrame = 0;
    bool framesInOrder = true;
    std::thread videoThread([&] {
        while (!stop.load()) {
            NDIlib_video_frame_v2_t video{};
            const int type = runtime->recvCapture(receiver.instance, &video, nullptr, 1000);
            ++videoTypes[type];
            if (type == NDIlib_frame_type_video) {
                const quint64 number = stampOf(video.p_data).frameNumber;
                // The first video frame has nothing before it: its number may be 0, which is not
                // greater than the starting value of lastFrame. The count was raised just above,
                // so 1 marks that frame. Gaps are allowed, only going back or repeating is not.
                framesInOrder = framesInOrder && (videoTypes[type] == 1 || number > lastFrame);
                lastFrame = number;
            }
            runtime->recvFreeVideo(receiver.instance, &video);
        }
    });
    std::thread audioThread([&] {
        while (!stop.load()) {
            NDIlib_audio_frame_v2_t audio{};
            // Only an audio frame is passed in, so a type other than audio or none would mean that
            // the receiver gave this thread something meant for the video thread.
            ++audioTypes[runtime->recvCapture(receiver.instance, nullptr, &audio, 1000)];
            runtime->recvFreeAudio(receiver.instance, &audio);
        }
    });
    std::thread ptzThread([&] {
        while (!stop.load()) {
            runtime->ptzPanTiltSpeed(receiver.instance, 0.5f, -0.5f);
            ++ptzCalls;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    QTest::qWait(600);
    // The threads end after the call they are in, within a second at most for a capture that finds
    // nothing. All three are joined before the first check, because a failing QVERIFY leaves the
    // function, and destroying a std::thread that was not joined ends the program.
    stop.store(true);
    videoThread.join();
    audioThread.join();
    ptzThread.join();
    QVERIFY(videoTypes.value(NDIlib_frame_type_video) > 0);
    QVERIFY(audioTypes.value(NDIlib_frame_type_audio) > 0);
    QVERIFY(ptzCalls > 0);
    for (int type : videoTypes.keys())
        QVERIFY2(type == NDIlib_frame_type_none || type == NDIlib_frame_type_video,
                 qPrintable(QString::number(type)));
    for (int type : audioTypes.keys())
        QVERIFY2(type == NDIlib_frame_type_none || type == NDIlib_frame_type_audio,
                 qPrintable(QString::number(type)));
    QVERIFY(framesInOrder);
    // The number of logged calls has to equal the number made, which shows that none was lost or
    // written twice while the two captures ran beside them.
    QCOMPARE(scenario.calls(QStringLiteral("recv_ptz_pan_tilt_speed")).size(), ptzCalls);
}

void TstNdiRuntime::callLogLines()
{
    QVERIFY(scenario.writeSources({source(QStringLiteral("CAM (1)"), QStringLiteral("127.0.0.2:5961"),
                                          {{QStringLiteral("ptz"), true}})}));
    QVERIFY(runtime->initialize());
    // Taken from the clock the log's times are compared with; it is the lower limit for the first
    // entry. The times may be equal but must not go back.
    const qint64 start = monotonicNs();
    NDIlib_find_instance_t finder = runtime->findCreate("studio,news", "127.0.0.9");
    runtime->findDestroy(finder);
    NDIlib_recv_create_v3_t settings{};
    settings.color_format = NDIlib_recv_color_format_BGRX_BGRA;
    settings.bandwidth = NDIlib_recv_bandwidth_metadata_only;
    settings.allow_video_fields = true;
    NDIlib_recv_instance_t receiver = runtime->recvCreate(&settings);
    QVERIFY(receiver);
    runtime->recvConnect(receiver, NdiSource{"CAM (1)", "127.0.0.2:5961"});
    QVERIFY(runtime->recvPtzIsSupported(receiver));
    QVERIFY(runtime->ptzPanTiltSpeed(receiver, 0.63888884f, -1.0f));
    runtime->ptzZoomSpeed(receiver, -0.5f);
    runtime->ptzFocus(receiver, 1.0f);
    runtime->ptzAutoFocus(receiver);
    runtime->ptzStorePreset(receiver, 3);
    runtime->ptzRecallPreset(receiver, 3, 0.7f);
    runtime->recvDestroy(receiver);

    const QVector<QJsonObject> calls = scenario.calls();
    QStringList lines;
    qint64 last = start;
    for (const QJsonObject &call : calls) {
        QVERIFY(qint64(call.value(QStringLiteral("t")).toDouble()) >= last);
        last = qint64(call.value(QStringLiteral("t")).toDouble());
        // Call, source and values are joined by single blanks. A call made before the receiver has
        // a source leaves the middle empty, which is why two blanks follow find_create_v2 and
        // recv_create_v3 in the expected lines.
        lines << call.value(QStringLiteral("call")).toString() + QLatin1Char(' ') +
                     call.value(QStringLiteral("source")).toString() + QLatin1Char(' ') +
                     QString::fromUtf8(QJsonDocument(call.value(QStringLiteral("values")).toArray())
                                           .toJson(QJsonDocument::Compact));
    }
    // The list is complete, so a call that starts to be logged, or stops, changes it; destroying a
    // finder leaves no line. In the recv_create_v3 line, 0 and -10 are the colour format and
    // bandwidth set above, and the last value says that the receiver was made.
    const QStringList expected{
        "find_create_v2  [true,\"studio,news\",\"127.0.0.9\"]",
        "recv_create_v3  [0,-10,true,\"\",true]",
        "recv_connect CAM (1) [\"CAM (1)\",\"127.0.0.2:5961\"]",
        "recv_ptz_is_supported CAM (1) [true]",
        "recv_ptz_pan_tilt_speed CAM (1) [0.638888836,-1]",
        "recv_ptz_zoom_speed CAM (1) [-0.5]",
        "recv_ptz_focus CAM (1) [1]",
        "recv_ptz_auto_focus CAM (1) []",
        "recv_ptz_store_preset CAM (1) [3]",
        "recv_ptz_recall_preset CAM (1) [3,0.699999988]",
        "recv_destroy CAM (1) []",
    };
    QCOMPARE(lines, expected);
    // The floats as the runtime got them, to 9 digits in the file itself.
    QFile file(scenario.callLogPath());
    // The raw text is searched because the lines above went through a JSON reader and writer,
    // whose own formatting could hide how many digits the file has.
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    QVERIFY(text.contains("[0.638888836,-1]"));
    QVERIFY(text.contains("[3,0.699999988]"));
    // One receiver id ties create, connect and destroy together.
    const int id = calls.at(1).value(QStringLiteral("recv")).toInt();
    // Entry 1 is the creation, as the list just compared shows, and the last entry is the
    // destruction. An id of 0 would also be what a missing key reads as, so it has to be greater.
    QVERIFY(id > 0);
    QCOMPARE(calls.last().value(QStringLiteral("recv")).toInt(), id);
}

void TstNdiRuntime::receiverCreationFails_data()
{
    QTest::addColumn<QJsonObject>("root");
    QTest::addColumn<QJsonObject>("sourceKeys");
    QTest::addColumn<bool>("namedInSettings");
    QTest::addColumn<bool>("created");
    const QJsonObject fails{{QStringLiteral("recvCreateFails"), true}};
    // The flag works in two places. At the root it stops every creation; at a source it counts
    // only if the settings name that source. In the third row the creation does not know yet which
    // source will be connected, so it succeeds.
    QTest::newRow("every receiver") << fails << QJsonObject() << false << false;
    QTest::newRow("the source named at creation") << QJsonObject() << fails << true << false;
    QTest::newRow("source flag, creation without a source") << QJsonObject() << fails << false << true;
}

void TstNdiRuntime::receiverCreationFails()
{
    QFETCH(QJsonObject, root);
    QFETCH(QJsonObject, sourceKeys);
    QFETCH(bool, namedInSettings);
    QFETCH(bool, created);
    QVERIFY(scenario.writeSources(
        {source(QStringLiteral("CAM (1)"), QStringLiteral("127.0.0.2:5961"), sourceKeys)}, root));
    QVERIFY(runtime->initialize());
    NDIlib_recv_create_v3_t settings{};
    if (namedInSettings)
        settings.source_to_connect_to = NDIlib_source_t{"CAM (1)", "127.0.0.2:5961"};
    NDIlib_recv_instance_t receiver = runtime->recvCreate(&settings);
    QCOMPARE(receiver != nullptr, created);
    // In the two failing rows this passes null on, which has to be accepted as by a caller that
    // cleans up without checking.
    runtime->recvDestroy(receiver);
    const QVector<QJsonObject> creates = scenario.calls(QStringLiteral("recv_create_v3"));
    QCOMPARE(creates.size(), 1);
    QCOMPARE(creates.at(0).value(QStringLiteral("values")).toArray().last().toBool(), created);
}

void TstNdiRuntime::receiverSettingsDecideWhatComes_data()
{
    QTest::addColumn<bool>("defaults");
    QTest::addColumn<int>("colorFormat");
    QTest::addColumn<int>("bandwidth");
    QTest::addColumn<QString>("fourcc");
    // 0 in this column stands for no video at all. The fourcc column is a key of the source, empty
    // where the receiver's colour format is to decide; the last row sets both, and the source's
    // key wins.
    QTest::addColumn<uint>("delivered");
    QTest::addColumn<bool>("audio");
    const int all = NDIlib_recv_bandwidth_highest;
    QTest::newRow("the runtime's defaults: UYVY")
        << true << 0 << all << QString() << uint(NDIlib_FourCC_video_type_UYVY) << true;
    QTest::newRow("BGRX_BGRA: BGRX") << false << int(NDIlib_recv_color_format_BGRX_BGRA) << all << QString()
                                     << uint(NDIlib_FourCC_video_type_BGRX) << true;
    QTest::newRow("RGBX_RGBA: RGBX") << false << int(NDIlib_recv_color_format_RGBX_RGBA) << all << QString()
                                     << uint(NDIlib_FourCC_video_type_RGBX) << true;
    QTest::newRow("UYVY_RGBA: UYVY") << false << int(NDIlib_recv_color_format_UYVY_RGBA) << all << QString()
                                     << uint(NDIlib_FourCC_video_type_UYVY) << true;
    QTest::newRow("fastest: UYVY") << false << int(NDIlib_recv_color_format_fastest) << all << QString()
                                   << uint(NDIlib_FourCC_video_type_UYVY) << true;
    QTest::newRow("lowest bandwidth: video too")
        << false << int(NDIlib_recv_color_format_BGRX_BGRA) << int(NDIlib_recv_bandwidth_lowest) << QString()
        << uint(NDIlib_FourCC_video_type_BGRX) << true;
    QTest::newRow("metadata only: neither video nor audio")
        << false << int(NDIlib_recv_color_format_BGRX_BGRA) << int(NDIlib_recv_bandwidth_metadata_only)
        << QString() << 0u << false;
    QTest::newRow("audio only: no video") << false << int(NDIlib_recv_color_format_BGRX_BGRA)
                                          << int(NDIlib_recv_bandwidth_audio_only) << QString() << 0u << true;
    QTest::newRow("a source's own FourCC wins")
        << false << int(NDIlib_recv_color_format_UYVY_BGRA) << all << QStringLiteral("BGRA")
        << uint(NDIlib_FourCC_video_type_BGRA) << true;
}

void TstNdiRuntime::receiverSettingsDecideWhatComes()
{
    QFETCH(bool, defaults);
    QFETCH(int, colorFormat);
    QFETCH(int, bandwidth);
    QFETCH(QString, fourcc);
    QFETCH(uint, delivered);
    QFETCH(bool, audio);
    QJsonObject keys{{QStringLiteral("width"), 40},      {QStringLiteral("height"), 30},
                     {QStringLiteral("strideExtra"), 8}, {QStringLiteral("samples"), 100},
                     {QStringLiteral("fpsN"), 100},      {QStringLiteral("fpsD"), 1}};
    if (!fourcc.isEmpty())
        keys.insert(QStringLiteral("fourcc"), fourcc);
    const NdiSource cam{"CAM (1)", "127.0.0.2:5961"};
    QVERIFY(
        scenario.writeSources({source(QStringLiteral("CAM (1)"), QStringLiteral("127.0.0.2:5961"), keys)}));
    QVERIFY(runtime->initialize());
    const NDIlib_recv_create_v3_t settings =
        receiverSettings(NDIlib_recv_color_format_e(colorFormat), NDIlib_recv_bandwidth_e(bandwidth));
    // In the first row the settings built above are not used; withDefaults hands the runtime a
    // null pointer, and the values in that row's colour and bandwidth columns have no effect.
    Receiver receiver =
        defaults ? Receiver::withDefaults(runtime.get(), cam) : Receiver(runtime.get(), cam, &settings);
    // Connected whatever it takes.
    QTRY_COMPARE_WITH_TIMEOUT(runtime->recvGetNoConnections(receiver.instance), 1, 10000);

    NDIlib_video_frame_v2_t video{};
    // Frames are due every 10 ms: a receiver that takes video has one long before.
    const int type = runtime->recvCapture(receiver.instance, &video, nullptr, delivered ? 10000 : 400);
    if (!delivered) {
        QCOMPARE(type, int(NDIlib_frame_type_none));
    } else {
        QCOMPARE(type, int(NDIlib_frame_type_video));
        QCOMPARE(uint(video.FourCC), delivered);
        const bool uyvy = delivered == NDIlib_FourCC_video_type_UYVY;
        const bool rgb = delivered == NDIlib_FourCC_video_type_RGBX;
        // A UYVY pixel takes two bytes and the others four, so the stride is 40 * 2 + 8 = 88 or 40
        // * 4 + 8 = 168. The padding is given in bytes and does not depend on the format.
        QCOMPARE(video.line_stride_in_bytes, 40 * (uyvy ? 2 : 4) + 8);
        // Past the stamp in the first row: the pattern in the delivered layout.
        for (const QPoint &p : {QPoint(10, 1), QPoint(33, 20), QPoint(38, 29)}) {
            const uchar *pixel = video.p_data + p.y() * video.line_stride_in_bytes;
            if (uyvy) {
                // Dividing first brings an odd x to the start of its pair: 33 / 2 * 4 = 64, the
                // group of pixels 32 and 33. uyvyByte does the same to x, so both sides speak of
                // one pair.
                const int pair = p.x() / 2 * 4;
                for (int i = 0; i < 4; ++i)
                    QCOMPARE(pixel[pair + i], uyvyByte(p.x(), p.y(), i, 40, 30));
            } else {
                // RGBX has red in byte 0 and blue in byte 2, so the two outer channels of the
                // pattern change places; green stays. The fourth byte is not checked here.
                QCOMPARE(pixel[p.x() * 4 + 0], patternByte(p.x(), p.y(), rgb ? 2 : 0, 40, 30));
                QCOMPARE(pixel[p.x() * 4 + 1], patternByte(p.x(), p.y(), 1, 40, 30));
                QCOMPARE(pixel[p.x() * 4 + 2], patternByte(p.x(), p.y(), rgb ? 0 : 2, 40, 30));
            }
        }
        runtime->recvFreeVideo(receiver.instance, &video);
    }
    NDIlib_audio_frame_v2_t block{};
    // Where a block is expected the long time-out costs nothing, as the call returns with the
    // block. Where none may come the whole time is spent, so it is kept short.
    const int audioType = runtime->recvCapture(receiver.instance, nullptr, &block, audio ? 10000 : 400);
    QCOMPARE(audioType, int(audio ? NDIlib_frame_type_audio : NDIlib_frame_type_none));
    if (audio)
        runtime->recvFreeAudio(receiver.instance, &block);
}

void TstNdiRuntime::ptzKnownOnceConnected()
{
    // Known three seconds after the connection is up, as the maker's runtime
    // learns it from the sender's connection.
    QVERIFY(scenario.writeSources(
        {source(QStringLiteral("CAM (1)"), QStringLiteral("127.0.0.2:5961"),
                {{QStringLiteral("ptz"), true}, {QStringLiteral("ptzKnownAfterMs"), 3000}})}));
    QVERIFY(runtime->initialize());
    Receiver receiver(runtime.get(), NdiSource{"CAM (1)", "127.0.0.2:5961"});
    // The three seconds only have to outlast the few calls up to here. A command sent before the
    // support is known is refused with false, and the same command is accepted afterwards, so a
    // caller cannot take the first answer as final.
    QVERIFY(!runtime->recvPtzIsSupported(receiver.instance));
    QVERIFY(!runtime->ptzZoomSpeed(receiver.instance, 0.5f));
    QTRY_VERIFY_WITH_TIMEOUT(runtime->recvPtzIsSupported(receiver.instance), 20000);
    QVERIFY(runtime->ptzZoomSpeed(receiver.instance, 0.5f));
}

void TstNdiRuntime::leavingReceiverDisturbsTheOthers_data()
{
    QTest::addColumn<int>("leaverBandwidth");
    QTest::addColumn<int>("leaveStallMs");
    QTest::addColumn<bool>("stalled");
    // The stall of 60000 ms is far longer than the test runs, so a disturbed receiver does not
    // recover during the check. -1 switches the effect off. A metadata-only receiver takes no
    // picture or sound, and its leaving is expected to go unnoticed.
    QTest::newRow("a full receiver leaves") << int(NDIlib_recv_bandwidth_highest) << 60000 << true;
    QTest::newRow("an audio-only receiver leaves") << int(NDIlib_recv_bandwidth_audio_only) << 60000 << true;
    QTest::newRow("a metadata-only receiver leaves")
        << int(NDIlib_recv_bandwidth_metadata_only) << 60000 << false;
    QTest::newRow("a source that is not disturbed") << int(NDIlib_recv_bandwidth_highest) << -1 << false;
}

void TstNdiRuntime::leavingReceiverDisturbsTheOthers()
{
    QFETCH(int, leaverBandwidth);
    QFETCH(int, leaveStallMs);
    QFETCH(bool, stalled);
    const NdiSource cam{"CAM (1)", "127.0.0.2:5961"};
    const NdiSource other{"CAM (2)", "127.0.0.3:5961"};
    QVERIFY(scenario.writeSources({source(QStringLiteral("CAM (1)"), QStringLiteral("127.0.0.2:5961"),
                                          {{QStringLiteral("leaveStallMs"), leaveStallMs}}),
                                   source(QStringLiteral("CAM (2)"), QStringLiteral("127.0.0.3:5961"),
                                          {{QStringLiteral("leaveStallMs"), leaveStallMs}})}));
    QVERIFY(runtime->initialize());
    Receiver shown(runtime.get(), cam);
    Receiver elsewhere(runtime.get(), other);
    NDIlib_video_frame_v2_t video{};
    // The receiver under test has to show a frame first; otherwise having none later could be a
    // receiver that had not started.
    QCOMPARE(runtime->recvCapture(shown.instance, &video, nullptr, 10000), int(NDIlib_frame_type_video));
    runtime->recvFreeVideo(shown.instance, &video);
    {
        const NDIlib_recv_create_v3_t settings =
            receiverSettings(NDIlib_recv_color_format_BGRX_BGRA, NDIlib_recv_bandwidth_e(leaverBandwidth));
        // The visitor lives in this block and leaves at its closing brace. The wait for its
        // connection is needed, since a receiver that was not yet connected would have nothing to
        // leave.
        Receiver visitor(runtime.get(), cam, &settings);
        QTRY_COMPARE_WITH_TIMEOUT(runtime->recvGetNoConnections(visitor.instance), 1, 10000);
    }
    // Frames are due every 10 ms: 400 ms without one is the sender's drop.
    const int type = runtime->recvCapture(shown.instance, &video, nullptr, stalled ? 400 : 10000);
    // In the stalled rows the wait is expected to end empty, and in the others the long time-out
    // ends with the next frame. The source of the second receiver has the same key and stays
    // undisturbed, so the stall belongs to the source that was left and not to the runtime as a
    // whole.
    QCOMPARE(type, int(stalled ? NDIlib_frame_type_none : NDIlib_frame_type_video));
    if (type == NDIlib_frame_type_video)
        runtime->recvFreeVideo(shown.instance, &video);
    // Another source's receiver goes on either way.
    QCOMPARE(runtime->recvCapture(elsewhere.instance, &video, nullptr, 10000), int(NDIlib_frame_type_video));
    runtime->recvFreeVideo(elsewhere.instance, &video);
}

void TstNdiRuntime::senderDropsTheFirstConnections_data()
{
    QTest::addColumn<int>("dropConnections");
    QTest::addColumn<int>("firstFrameAfterMs");
    // Given: the connections' own drop times instead of dropConnections.
    QTest::addColumn<QJsonArray>("each");
    // dropConnections is also the number of drops the test waits for. With a list, each connection
    // takes the entry of its turn and -1 means that it stays, so in the last row the final 200 is
    // not reached. In the third row the first frame is due at 400 ms, after the drop at 200, so
    // that connection brings nothing.
    QTest::newRow("the first connection, after frames") << 1 << 0 << QJsonArray();
    QTest::newRow("the first two connections") << 2 << 0 << QJsonArray();
    QTest::newRow("the first connection, before its first frame") << 1 << 400 << QJsonArray();
    QTest::newRow("each of a list") << 2 << 0 << QJsonArray{200, 250};
    QTest::newRow("a list whose second stays") << 1 << 0 << QJsonArray{200, -1, 200};
}

void TstNdiRuntime::senderDropsTheFirstConnections()
{
    QFETCH(int, dropConnections);
    QFETCH(int, firstFrameAfterMs);
    QFETCH(QJsonArray, each);
    const NdiSource cam{"CAM (1)", "127.0.0.2:5961"};
    QJsonObject keys{{QStringLiteral("firstFrameAfterMs"), firstFrameAfterMs},
                     {QStringLiteral("samples"), 480}};
    // The two ways of describing the drops are not mixed: either one time for the first few
    // connections, or a list with a time for each.
    if (each.isEmpty()) {
        keys.insert(QStringLiteral("dropAfterMs"), 200);
        keys.insert(QStringLiteral("dropConnections"), dropConnections);
    } else {
        keys.insert(QStringLiteral("dropEachAfterMs"), each);
    }
    QVERIFY(
        scenario.writeSources({source(QStringLiteral("CAM (1)"), QStringLiteral("127.0.0.2:5961"), keys)}));
    QVERIFY(runtime->initialize());
    Receiver receiver(runtime.get(), cam);
    NDIlib_video_frame_v2_t video{};
    NDIlib_audio_frame_v2_t audio{};
    for (int k = 0; k < dropConnections; ++k) {
        QTRY_COMPARE_WITH_TIMEOUT(runtime->recvGetNoConnections(receiver.instance), 1, 10000);
        // Up, then dropped by the sender; before its first frame nothing comes meanwhile.
        const QDeadlineTimer deadline(10000);
        // Short captures keep the count checked often enough to notice the drop soon. The deadline
        // ends the loop if the sender does not drop, and the check after it then reports the
        // connection that is still up.
        while (runtime->recvGetNoConnections(receiver.instance) == 1 && !deadline.hasExpired()) {
            const int type = runtime->recvCapture(receiver.instance, &video, nullptr, 20);
            if (type == NDIlib_frame_type_video)
                runtime->recvFreeVideo(receiver.instance, &video);
            if (firstFrameAfterMs > 200)
                QCOMPARE(type, int(NDIlib_frame_type_none));
        }
        QCOMPARE(runtime->recvGetNoConnections(receiver.instance), 0);
        // What was due before the drop may still be taken ...
        for (int i = 0; i < 1000 && runtime->recvCapture(receiver.instance, &video, nullptr, 0) ==
                                        NDIlib_frame_type_video;
             ++i)
            runtime->recvFreeVideo(receiver.instance, &video);
        // Audio is emptied like video, or blocks left from before the drop would answer the check
        // that nothing comes. Both loops are bounded so that a stream that did not stop fails
        // there too.
        for (int i = 0; i < 1000 && runtime->recvCapture(receiver.instance, nullptr, &audio, 0) ==
                                        NDIlib_frame_type_audio;
             ++i)
            runtime->recvFreeAudio(receiver.instance, &audio);
        // ... but frames are due every 10 ms and nothing comes while it is
        // dropped, video or audio, and the runtime does not connect again by itself.
        QCOMPARE(runtime->recvCapture(receiver.instance, &video, nullptr, 300), int(NDIlib_frame_type_none));
        QCOMPARE(runtime->recvCapture(receiver.instance, nullptr, &audio, 100), int(NDIlib_frame_type_none));
        QCOMPARE(runtime->recvGetNoConnections(receiver.instance), 0);
        // The runtime does not come back by itself, as just shown, so this call makes the next
        // connection. After the last round it makes the one that is expected to stay.
        runtime->recvConnect(receiver.instance, cam);
    }
    // The next connection stays: its frames go on well past the drop time
    // (frame 60 is due 600 ms after the first), video and audio.
    QTRY_COMPARE_WITH_TIMEOUT(runtime->recvGetNoConnections(receiver.instance), 1, 10000);
    quint64 frameNumber = 0;
    while (frameNumber < 60) {
        QCOMPARE(runtime->recvCapture(receiver.instance, &video, nullptr, 10000),
                 int(NDIlib_frame_type_video));
        // The number is put together from eight bytes, lowest first, by OR, so it has to start
        // from 0 for each frame or bits of the former number would remain. Bytes 0x3C, 0, 0 and so
        // on give 60, which ends the loop.
        frameNumber = 0;
        for (int i = 0; i < 8; ++i)
            frameNumber |= quint64(video.p_data[i]) << (8 * i);
        runtime->recvFreeVideo(receiver.instance, &video);
    }
    QCOMPARE(runtime->recvCapture(receiver.instance, nullptr, &audio, 10000), int(NDIlib_frame_type_audio));
    runtime->recvFreeAudio(receiver.instance, &audio);
    QCOMPARE(runtime->recvGetNoConnections(receiver.instance), 1);
}

void TstNdiRuntime::sourcesOfOneHostDifferByPort()
{
    QVERIFY(scenario.writeSources({source(QStringLiteral("HOST (ONE)"), QStringLiteral("127.0.0.2:5961")),
                                   source(QStringLiteral("HOST (TWO)"), QStringLiteral("127.0.0.2:5962"),
                                          {{QStringLiteral("width"), 32}})}));
    QVERIFY(runtime->initialize());
    NDIlib_find_instance_t finder = runtime->findCreate("", "");
    const NdiSourceList sources = runtime->findGetCurrentSources(finder);
    runtime->findDestroy(finder);
    QCOMPARE(sources, (NdiSourceList{{"HOST (ONE)", "127.0.0.2:5961"}, {"HOST (TWO)", "127.0.0.2:5962"}}));
    // Each receiver gets its own source of the host.
    for (const NdiSource &host : sources) {
        Receiver receiver(runtime.get(), host);
        NDIlib_video_frame_v2_t video{};
        QCOMPARE(runtime->recvCapture(receiver.instance, &video, nullptr, 10000),
                 int(NDIlib_frame_type_video));
        // The second source has a width of its own and the first uses the default of 64, so the
        // picture shows which of the two was connected. The addresses differ in the port alone;
        // choosing by host would give the same width twice.
        QCOMPARE(video.xres, host.ndiName == "HOST (TWO)" ? 32 : 64);
        runtime->recvFreeVideo(receiver.instance, &video);
    }
}

void TstNdiRuntime::sizeChangeOfEachConnectionOrOnce_data()
{
    QTest::addColumn<QJsonValue>("once"); // undefined: the key left out
    // How the receiver after the first is connected: a new receiver, or the
    // first one connected again (as Lumavex does after a loss).
    QTest::addColumn<bool>("connectAgain");
    // The size the later connection's first frames have.
    QTest::addColumn<int>("laterWidth");
    // The undefined value leaves the key out, and the expected width is the same as with false, so
    // a change for each connection is the default. The rows cross this with the two ways of
    // connecting, because the state of the change must not depend on whether the receiver is the
    // old one.
    QTest::newRow("each connection, a new receiver") << QJsonValue(QJsonValue::Undefined) << false << 64;
    QTest::newRow("each connection, connected again") << QJsonValue(false) << true << 64;
    QTest::newRow("once, a new receiver") << QJsonValue(true) << false << 96;
    QTest::newRow("once, connected again") << QJsonValue(true) << true << 96;
}

// A source whose frames change size after frame 5: each connection starts at
// the first size and changes again, unless the change is the source's, made
// once, when every later connection gets the new size from its first frame,
// past the frame number of the change.
void TstNdiRuntime::sizeChangeOfEachConnectionOrOnce()
{
    QFETCH(QJsonValue, once);
    QFETCH(bool, connectAgain);
    QFETCH(int, laterWidth);
    const NdiSource cam{"CAM (1)", "127.0.0.2:5961"};
    QJsonObject keys{{QStringLiteral("sizeChangeAfterFrames"), 5},
                     {QStringLiteral("newWidth"), 96},
                     {QStringLiteral("newHeight"), 72}};
    if (!once.isUndefined())
        keys.insert(QStringLiteral("sizeChangeOnce"), once);
    QVERIFY(
        scenario.writeSources({source(QStringLiteral("CAM (1)"), QStringLiteral("127.0.0.2:5961"), keys)}));
    QVERIFY(runtime->initialize());
    // Frame numbers and widths, until two frames past the change.
    const auto play = [this](NDIlib_recv_instance_t receiver, int frames) {
        // The list is returned short when a capture brings no frame in time. The callers compare
        // its size first, so a stream that ended is reported as such and not as a wrong width.
        QList<QPair<quint64, int>> seen;
        NDIlib_video_frame_v2_t video{};
        while (seen.size() < frames &&
               runtime->recvCapture(receiver, &video, nullptr, 10000) == NDIlib_frame_type_video) {
            seen << qMakePair(stampOf(video.p_data).frameNumber, video.xres);
            runtime->recvFreeVideo(receiver, &video);
        }
        return seen;
    };
    auto first = std::make_unique<Receiver>(runtime.get(), cam);
    QList<QPair<quint64, int>> seen = play(first->instance, 8);
    QCOMPARE(seen.size(), 8);
    // Frames are counted from 0: numbers 0 to 4 have 64 and from 5 on they have 96, so eight
    // frames hold five of the old size and three of the new.
    for (const auto &frame : seen)
        QCOMPARE(frame.second, frame.first < 5 ? 64 : 96);

    std::unique_ptr<Receiver> second;
    NDIlib_recv_instance_t later = first->instance;
    if (connectAgain) {
        runtime->recvConnect(later, cam);
    } else {
        // The second receiver is made and taken into use before the first is destroyed, so "later"
        // does not point at an instance that is gone. In the other case the first receiver stays
        // and is connected again.
        second = std::make_unique<Receiver>(runtime.get(), cam);
        later = second->instance;
        first.reset();
    }
    seen = play(later, 8);
    QCOMPARE(seen.size(), 8);
    // The new connection numbers its frames from 0. That is what gives the width check its force:
    // with the change made once, frames 0 to 4 have 96 although their numbers lie before the
    // change.
    QCOMPARE(seen.first().first, quint64(0));
    for (const auto &frame : seen)
        QCOMPARE(frame.second, frame.first < 5 ? laterWidth : 96);
    // A scenario read again starts at the first size.
    QVERIFY(runtime->initialize());
    // Reading the scenario again forgets that the change was made; this connection's first frame
    // is 64 wide in every row.
    Receiver afresh(runtime.get(), cam);
    seen = play(afresh.instance, 1);
    QCOMPARE(seen.size(), 1);
    QCOMPARE(seen.first().second, 64);
}

// The demo's studio camera, from the demo's own scenario file: 720p, then
// 1080p once; the receiver made after the change (the tile's retry) gets
// 1080p from its first frame on, also past the frame number of the change,
// so the tile keeps its picture.
void TstNdiRuntime::demoStudioCameraChangesSizeOnce()
{
    QFile demo(DEMO_NDI_SCENARIO);
    QVERIFY2(demo.open(QIODevice::ReadOnly), qPrintable(demo.errorString()));
    const QJsonObject root = QJsonDocument::fromJson(demo.readAll()).object();
    QJsonObject studio;
    for (const QJsonValue &value : root.value(QStringLiteral("sources")).toArray()) {
        if (value.toObject().value(QStringLiteral("name")).toString() ==
            QLatin1String("KELMARI (STUDIO-CAM)"))
            studio = value.toObject();
    }
    QVERIFY(!studio.isEmpty());
    // A missing key reads as -1 and fails the next check. Without it the test would read no frames
    // and compare empty lists of widths.
    const int changeAt = studio.value(QStringLiteral("sizeChangeAfterFrames")).toInt(-1);
    QVERIFY(changeAt > 0);
    // The whole demo scenario is written, not just the camera, so the source is found and played
    // under the conditions the demo sets.
    QVERIFY(scenario.write(root));
    QVERIFY(runtime->initialize());
    const NdiSource found{"KELMARI (STUDIO-CAM)", studio.value(QStringLiteral("url")).toString().toUtf8()};

    // Widths of a receiver's frames until frame `until` (the connection's numbering).
    const auto widths = [this](NDIlib_recv_instance_t receiver, quint64 until) {
        // A width is noted when it differs from the one before, so thousands of frames shrink to
        // the sequence of sizes. The frame numbered "until" is still read, because the number is
        // compared before the next capture; for the first receiver that is the frame with the new
        // size.
        QList<int> seen;
        NDIlib_video_frame_v2_t video{};
        quint64 number = 0;
        while (number < until &&
               runtime->recvCapture(receiver, &video, nullptr, 10000) == NDIlib_frame_type_video) {
            number = stampOf(video.p_data).frameNumber;
            if (seen.isEmpty() || seen.last() != video.xres)
                seen << video.xres;
            runtime->recvFreeVideo(receiver, &video);
        }
        return seen;
    };
    {
        // The block ends the first receiver before the second is made, as a tile that gives up and
        // tries again would do.
        Receiver shown(runtime.get(), found);
        QCOMPARE(widths(shown.instance, quint64(changeAt)), (QList<int>{1280, 1920}));
    }
    Receiver retry(runtime.get(), found);
    // Reading five frames past the number of the change shows that it does not happen a second
    // time. A camera that started again at 1280, or changed back, would add a width to the list.
    QCOMPARE(widths(retry.instance, quint64(changeAt) + 5), QList<int>{1920});
}

// The test needs an event loop for its timed checks but no window, so it runs without a display.
// The generated file is included below it because the class with Q_OBJECT is defined in this
// source file and not in a header.
QTEST_GUILESS_MAIN(TstNdiRuntime)
#include "tst_ndiruntime.moc"
