// Quota passes over real camera folders in the test's HOME, with GB-sized
// recordings made as sparse files: the oldest recordings go until the rest is
// below the quota, the newest never, foreign files and cameras without a quota
// are left alone, and files that cannot be deleted (a bind mount in a private
// mount namespace; root deletes anything else) are tried six times and passed.
#include "RecordingFileObj.h"
#include "RecordingHandlerRig.h"
#include "TestLogCapture.h"

#include <QProcess>
#include <QTemporaryDir>

#include <unistd.h>

using namespace RecordingRig;

namespace {
const char *const namespaceMark = "BRAXEL_RECORDING_QUOTA_MOUNTNS";

// Whether this process runs in a private mount namespace of its own.
bool privateMounts()
{
    return qgetenv(namespaceMark) == "1";
}

bool run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(program, args);
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

struct Spec
{
    QString name;
    qint64 bytes;
};

// Makes the files oldest first (a minute apart), sparse: no disk is used.
QStringList makeFiles(const QString &folder, const QList<Spec> &files, int firstMinute = 0)
{
    QDir().mkpath(folder);
    QStringList paths;
    const QDateTime start = QDateTime::currentDateTime().addDays(-1);
    int i = firstMinute;
    for (const Spec &spec : files) {
        QFile file(folder + QLatin1Char('/') + spec.name);
        if (!file.open(QIODevice::WriteOnly) || !file.resize(spec.bytes))
            qWarning("cannot make %s", qPrintable(file.fileName()));
        file.setFileTime(start.addSecs(60 * i++), QFileDevice::FileModificationTime);
        paths << file.fileName();
    }
    return paths;
}

QStringList present(const QStringList &paths)
{
    QStringList left;
    for (const QString &p : paths) {
        if (QFileInfo::exists(p))
            left << QFileInfo(p).fileName();
    }
    return left;
}

// Recording names whose dates run against the files' age: the pass goes by age.
QString recName(int i)
{
    return QStringLiteral("202401%1_1432.mp4").arg(28 - i, 2, 10, QLatin1Char('0'));
}

constexpr qint64 MB = 1LL << 20;
constexpr qint64 GB = 1LL << 30;
} // namespace

class TestRecordingQuota : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void quotaPass_data();
    void quotaPass();
    void manySmallFilesCountInBytes();
    void linksNamedLikeRecordingsAreNotCounted();
    void closingStopsThePass();
    void pinnedFileIsTriedSixTimesThenPassed();
    void readOnlyFolderEndsThePass();
    void handlerRunsPassesForQuotaRowsOnly();

private:
    QTemporaryDir dir;
};

void TestRecordingQuota::initTestCase()
{
    initApplication();
    QVERIFY(dir.isValid());
}

void TestRecordingQuota::quotaPass_data()
{
    QTest::addColumn<int>("quotaGB");
    QTest::addColumn<QList<qint64>>("recordings"); // sizes, oldest first
    QTest::addColumn<QStringList>("foreign");      // 3 GB each, newer than every recording
    QTest::addColumn<QList<int>>("kept");          // indices of the recordings left

    using Sizes = QList<qint64>;
    QTest::newRow("2 GB, five of 600 MB") << 2 << Sizes{600 * MB, 600 * MB, 600 * MB, 600 * MB, 600 * MB}
                                          << QStringList() << QList<int>{2, 3, 4};
    QTest::newRow("2 GB, exactly 2048 MB")
        << 2 << Sizes{1024 * MB, 1024 * MB} << QStringList() << QList<int>{1};
    QTest::newRow("2 GB, below") << 2 << Sizes{1000 * MB, 1000 * MB} << QStringList() << QList<int>{0, 1};
    QTest::newRow("one file is never deleted") << 2 << Sizes{3 * GB} << QStringList() << QList<int>{0};
    QTest::newRow("the newest stays though over")
        << 1 << Sizes{2 * GB, 2 * GB, 2 * GB} << QStringList() << QList<int>{2};
    QTest::newRow("0 GB: no quota") << 0 << Sizes{600 * MB, 600 * MB, 600 * MB, 600 * MB, 600 * MB}
                                    << QStringList() << QList<int>{0, 1, 2, 3, 4};
    const QStringList foreign{QStringLiteral("notes.txt"), QStringLiteral("20240105_1432.mkv"),
                              QStringLiteral("clip.mp4"), QStringLiteral("20240105_1432(x).mp4"),
                              QStringLiteral("x20240105_1432.mp4")};
    QTest::newRow("foreign files neither count nor go")
        << 2 << Sizes{600 * MB, 600 * MB} << foreign << QList<int>{0, 1};
    QTest::newRow("foreign files stay when over")
        << 2 << Sizes{600 * MB, 600 * MB, 600 * MB, 600 * MB} << foreign << QList<int>{1, 2, 3};
}

void TestRecordingQuota::quotaPass()
{
    QFETCH(int, quotaGB);
    QFETCH(QList<qint64>, recordings);
    QFETCH(QStringList, foreign);
    QFETCH(QList<int>, kept);

    const QString folder = dir.filePath(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_'));
    QList<Spec> specs;
    for (int i = 0; i < recordings.size(); ++i)
        specs << Spec{i % 2 ? recName(i)
                            : recName(i).replace(QStringLiteral(".mp4"), QStringLiteral("(1).mp4")),
                      recordings.at(i)};
    for (const QString &name : foreign)
        specs << Spec{name, 3 * GB};
    const QStringList paths = makeFiles(folder, specs);
    // The foreign files are the newest of the folder.
    RecordingFileInfo info;
    info.did = 1;
    info.allocate = quotaGB;
    auto shared = std::make_shared<RecordingFileObj::Shared>();
    RecordingFileObj worker(folder, info, shared);
    QSignalSpy finished(&worker, &RecordingFileObj::emitFinish);
    TestLogCapture log;
    worker.checkAndHandleFile();
    QCOMPARE(finished.size(), 1);

    QStringList expected;
    for (int i : kept)
        expected << QFileInfo(paths.at(i)).fileName();
    expected << foreign;
    QCOMPARE(present(paths), expected);
    const int removed = recordings.size() - kept.size();
    QCOMPARE(log.matching(QStringLiteral("RecordingFileObj::checkAndHandleFile ; remove ")).size(), removed);
    // A second call does nothing more: one pass per worker.
    worker.checkAndHandleFile();
    QCOMPARE(finished.size(), 2);
    QCOMPARE(present(paths), expected);
}

// 2100 files just under 1 MB: whole megabytes per file would count each as 0
// and empty the folder; counted in bytes, 52 go.
void TestRecordingQuota::manySmallFilesCountInBytes()
{
    const QString folder = dir.filePath(QStringLiteral("small"));
    QList<Spec> specs;
    for (int i = 0; i < 2100; ++i) {
        specs << Spec{QStringLiteral("20240105_1432(%1).mp4").arg(i), MB - 1};
    }
    const QStringList paths = makeFiles(folder, specs);
    RecordingFileInfo info;
    info.allocate = 2;
    RecordingFileObj worker(folder, info, std::make_shared<RecordingFileObj::Shared>());
    worker.checkAndHandleFile();
    const QStringList left = present(paths);
    QCOMPARE(left.size(), 2048);
    QCOMPARE(left.constFirst(), QStringLiteral("20240105_1432(52).mp4"));
}

// A link in the camera folder named like a recording (to a large file on
// another disk, say) is not a recording of this camera: it neither counts at
// its target's size nor goes, and the real recordings stay.
void TestRecordingQuota::linksNamedLikeRecordingsAreNotCounted()
{
    const QString folder = dir.filePath(QStringLiteral("linked"));
    const QStringList recordings = makeFiles(folder, {{recName(0), 600 * MB}, {recName(1), 600 * MB}});
    // Newer than both recordings: counted, it would push them out.
    const QStringList targets =
        makeFiles(dir.filePath(QStringLiteral("elsewhere")), {{QStringLiteral("big.mp4"), 3 * GB}}, 10);
    const QString link = folder + QLatin1Char('/') + recName(2);
    QVERIFY(QFile::link(targets.first(), link));
    RecordingFileInfo info;
    info.allocate = 2;
    RecordingFileObj worker(folder, info, std::make_shared<RecordingFileObj::Shared>());
    TestLogCapture log;
    worker.checkAndHandleFile();
    QCOMPARE(present(recordings), (QStringList{recName(0), recName(1)}));
    QVERIFY(QFileInfo(link).isSymLink());
    QVERIFY(QFileInfo::exists(targets.first()));
    QVERIFY(log.matching(QStringLiteral("RecordingFileObj::checkAndHandleFile ; remove ")).isEmpty());
}

void TestRecordingQuota::closingStopsThePass()
{
    const QString folder = dir.filePath(QStringLiteral("closing"));
    const QStringList paths =
        makeFiles(folder, {{recName(0), 2 * GB}, {recName(1), 2 * GB}, {recName(2), GB}});
    RecordingFileInfo info;
    info.allocate = 1;
    auto shared = std::make_shared<RecordingFileObj::Shared>();
    RecordingFileObj worker(folder, info, shared);
    QCOMPARE(shared->live.size(), 1);
    shared->closing = true;
    QSignalSpy finished(&worker, &RecordingFileObj::emitFinish);
    worker.checkAndHandleFile();
    QCOMPARE(finished.size(), 1);
    QCOMPARE(present(paths).size(), 3);
}

void TestRecordingQuota::pinnedFileIsTriedSixTimesThenPassed()
{
    if (!privateMounts())
        QSKIP("no private mount namespace (unshare -m)");
    const QString folder = dir.filePath(QStringLiteral("pinned"));
    const QStringList paths =
        makeFiles(folder, {{recName(0), GB}, {recName(1), GB}, {recName(2), GB}, {recName(3), GB}});
    // A mount point cannot be unlinked, whoever asks.
    QVERIFY(run(QStringLiteral("mount"), {QStringLiteral("--bind"), paths.at(0), paths.at(0)}));
    QVERIFY(!QFile(paths.at(0)).remove());

    RecordingFileInfo info;
    info.allocate = 2;
    RecordingFileObj worker(folder, info, std::make_shared<RecordingFileObj::Shared>());
    TestLogCapture log;
    worker.checkAndHandleFile();
    run(QStringLiteral("umount"), {paths.at(0)});

    QCOMPARE(log.matching(QStringLiteral("; remove ") + paths.at(0)).size(), 6);
    const QStringList cannot = log.matching(QStringLiteral("Can not remove"));
    QCOMPARE(cannot.size(), 1);
    QVERIFY(cannot.constFirst().endsWith(paths.at(0)));
    QCOMPARE(log.levelOf(QStringLiteral("Can not remove")), 2);
    // Counted as handled, the pass went on with the next oldest until below.
    QCOMPARE(present(paths), (QStringList{recName(0), recName(3)}));
}

void TestRecordingQuota::readOnlyFolderEndsThePass()
{
    if (!privateMounts())
        QSKIP("no private mount namespace (unshare -m)");
    const QString folder = dir.filePath(QStringLiteral("readonly"));
    const QStringList paths =
        makeFiles(folder, {{recName(0), GB}, {recName(1), GB}, {recName(2), GB}, {recName(3), GB}});
    QVERIFY(run(QStringLiteral("mount"), {QStringLiteral("--bind"), folder, folder}));
    QVERIFY(run(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("remount,bind,ro"), folder}));

    RecordingFileInfo info;
    info.allocate = 1;
    RecordingFileObj worker(folder, info, std::make_shared<RecordingFileObj::Shared>());
    QSignalSpy finished(&worker, &RecordingFileObj::emitFinish);
    TestLogCapture log;
    worker.checkAndHandleFile();
    run(QStringLiteral("umount"), {folder});

    QCOMPARE(finished.size(), 1);
    QCOMPARE(present(paths).size(), 4);
    // Each of the three older files tried six times, then passed; the newest never.
    QCOMPARE(log.matching(QStringLiteral("Can not remove")).size(), 3);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(log.matching(QStringLiteral("; remove ") + paths.at(i)).size(), 6);
    QVERIFY(log.matching(QStringLiteral("; remove ") + paths.at(3)).isEmpty());
}

void TestRecordingQuota::handlerRunsPassesForQuotaRowsOnly()
{
    setRootPath(dir.filePath(QStringLiteral("root")));
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("root"))));
    Rig rig;
    const PTZDevice a = rig.addDevice(QStringLiteral("a"), QStringLiteral("127.0.0.2"));
    const PTZDevice b = rig.addDevice(QStringLiteral("b"), QStringLiteral("127.0.0.3"));
    rig.storeRow(a.did, 2, 1);
    rig.storeRow(b.did, 0, 1);
    const QString root = dir.filePath(QStringLiteral("root"));
    const QList<Spec> files{{recName(0), 700 * MB}, {recName(1), 700 * MB}, {recName(2), 700 * MB}};
    const QStringList aFiles = makeFiles(root + QStringLiteral("/a_127.0.0.2"), files);
    const QStringList bFiles = makeFiles(root + QStringLiteral("/b_127.0.0.3"), files);

    // Nearly full with cameras on: no pass at all.
    RecordingFileHandler *handler = rig.openHandler([](const QString &) { return figuresGB(100, 5); });
    QCOMPARE(handler->storageState(), 2);
    QCOMPARE(handler->liveWorkerCount(), 0);
    QCOMPARE(present(aFiles).size(), 3);
    rig.closeHandler();

    // Usable: the pass runs on the worker thread for camera a only.
    handler = rig.openHandler([](const QString &) { return figuresGB(100, 50); });
    QVERIFY(rig.waitForQuotaPasses());
    QCOMPARE(present(aFiles), (QStringList{recName(1), recName(2)}));
    QCOMPARE(present(bFiles).size(), 3);
    // A new round each time the storage timer asks.
    makeFiles(root + QStringLiteral("/a_127.0.0.2"), {{recName(5), 700 * MB}}, 10);
    handler->checkStorage();
    handler->startRecordingFileCheck();
    // The pass may already have ended on the worker thread; what it removed shows it ran.
    QVERIFY(rig.waitForQuotaPasses());
    QCOMPARE(present(aFiles), (QStringList{recName(2)}));
}

int main(int argc, char **argv)
{
    // The whole program runs in a private mount namespace, so bind mounts made
    // by the tests are its own and vanish with it.
    if (!qEnvironmentVariableIsSet(namespaceMark)) {
        qputenv(namespaceMark, "1");
        std::vector<char *> args{const_cast<char *>("unshare"), const_cast<char *>("-m"),
                                 const_cast<char *>("--propagation"), const_cast<char *>("private"),
                                 const_cast<char *>("--")};
        for (int i = 0; i < argc; ++i)
            args.push_back(argv[i]);
        args.push_back(nullptr);
        execvp("unshare", args.data());
        qputenv(namespaceMark, "0");
    }
    QCoreApplication app(argc, argv);
    TestRecordingQuota test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_recordingquota.moc"
