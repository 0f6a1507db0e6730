#include "PrivateRuntimeDir.h"

#include <FileModes.h>
#include <PlantedIpc.h>

#include <QMutex>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {
// "nobody": the other user of these tests.
const uid_t Stranger = PlantedIpc::stranger();
} // namespace

class TstPrivateRuntimeDir : public QObject
{
    Q_OBJECT

private:
    static bool setOwnerAndMode(const QString &path, uid_t owner, int mode)
    {
        const QByteArray native = QFile::encodeName(path);
        return ::chown(native.constData(), owner, owner) == 0 && ::chmod(native.constData(), mode_t(mode)) == 0;
    }

    QByteArray savedRuntime;
    QByteArray savedCache;
    QMutex reportMutex;
    QStringList reports;

private slots:
    void init()
    {
        savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        savedCache = qgetenv("XDG_CACHE_HOME");
        reports.clear();
        PrivateRuntimeDir::setReporter([this](const QString &text) {
            QMutexLocker locker(&reportMutex);
            reports << text;
        });
    }
    void cleanup()
    {
        PrivateRuntimeDir::setReporter(nullptr);
        qputenv("XDG_RUNTIME_DIR", savedRuntime);
        qputenv("XDG_CACHE_HOME", savedCache);
        QDir(QDir::tempPath() + QStringLiteral("/braxel-%1").arg(::geteuid())).removeRecursively();
        QFile::remove(QDir::tempPath() + QStringLiteral("/braxel-%1").arg(::geteuid()));
    }

    void usesSessionRuntimeFolder()
    {
        QTemporaryDir dir;
        QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.path()));
        QCOMPARE(PrivateRuntimeDir::path(), dir.path());
    }

    void fallsBackWhenRuntimeFolderUnusable_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("unset") << "unset";
        QTest::newRow("relative") << "relative";
        QTest::newRow("open to others") << "open";
        QTest::newRow("missing") << "missing";
        QTest::newRow("symlink") << "symlink";
    }
    void fallsBackWhenRuntimeFolderUnusable()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        QString value;
        if (kind == "relative") {
            value = QStringLiteral("run");
        } else if (kind == "open") {
            value = dir.path();
            QVERIFY(::chmod(QFile::encodeName(value).constData(), 0755) == 0);
        } else if (kind == "missing") {
            value = dir.path() + "/gone";
        } else if (kind == "symlink") {
            QVERIFY(QDir(dir.path()).mkdir("real"));
            ::chmod(QFile::encodeName(dir.path() + "/real").constData(), 0700);
            QVERIFY(QFile::link(dir.path() + "/real", dir.path() + "/link"));
            value = dir.path() + "/link";
        }
        if (kind == "unset")
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(value));

        const QString path = PrivateRuntimeDir::path();
        QCOMPARE(path, QDir::tempPath() + QStringLiteral("/braxel-%1").arg(::geteuid()));
        QCOMPARE(FileModes::of(path), 0700);
        // A session folder open to others is not ours to change.
        if (kind == "open")
            QCOMPARE(FileModes::of(value), 0755);
    }

    void fallbackFolderIsNarrowedWhenOpen()
    {
        qunsetenv("XDG_RUNTIME_DIR");
        const QString expected = QDir::tempPath() + QStringLiteral("/braxel-%1").arg(::geteuid());
        QDir().mkpath(expected);
        QVERIFY(::chmod(QFile::encodeName(expected).constData(), 0777) == 0);
        QCOMPARE(PrivateRuntimeDir::path(), expected);
        QCOMPARE(FileModes::of(expected), 0700);
    }

    // The temp folder's name is predictable: another user can make it (or a
    // file or link under it) before our first run. Then the folder is ours in
    // our own cache folder, never theirs and never none.
    void fallbackNameTakenGoesToTheCacheFolder_data()
    {
        QTest::addColumn<QString>("taken");
        QTest::newRow("a file") << "file";
        QTest::newRow("a link to a folder of ours") << "link";
        QTest::newRow("another user's folder open to all") << "stranger";
    }
    void fallbackNameTakenGoesToTheCacheFolder()
    {
        QFETCH(QString, taken);
        qunsetenv("XDG_RUNTIME_DIR");
        const QString name = QDir::tempPath() + QStringLiteral("/braxel-%1").arg(::geteuid());
        QDir(name).removeRecursively();
        QFile::remove(name);
        QTemporaryDir ours;
        if (taken == "file") {
            QFile file(name);
            QVERIFY(file.open(QIODevice::WriteOnly));
        } else if (taken == "link") {
            QVERIFY(::chmod(QFile::encodeName(ours.path()).constData(), 0700) == 0);
            QVERIFY(QFile::link(ours.path(), name));
        } else {
            if (!PlantedIpc::canActAsAnotherUser())
                QSKIP("making a folder of another user needs root");
            QVERIFY(QDir().mkdir(name));
            QVERIFY(::chown(QFile::encodeName(name).constData(), Stranger, Stranger) == 0);
            QVERIFY(::chmod(QFile::encodeName(name).constData(), 0777) == 0);
        }

        QString error;
        const QString path = PrivateRuntimeDir::path(&error);
        QCOMPARE(path, PrivateRuntimeDir::homeFallback());
        QVERIFY2(path.startsWith(qEnvironmentVariable("XDG_CACHE_HOME") + QStringLiteral("/braxel-runtime-")),
                 qPrintable(path));
        QCOMPARE(FileModes::of(path), 0700);
        // What was there is left as it was.
        if (taken == "stranger")
            QCOMPARE(FileModes::of(name), 0777);
        QVERIFY(QFile::remove(name) || QDir(name).removeRecursively());
    }

    // No cache folder yet, and a umask that lets the group write: the cache
    // folder made for the fallback must not be refused as too open, now or
    // at any later start.
    void missingCacheFolderIsMadePrivate()
    {
        qunsetenv("XDG_RUNTIME_DIR");
        const QString name = QDir::tempPath() + QStringLiteral("/braxel-%1").arg(::geteuid());
        QDir(name).removeRecursively();
        QFile taken(name);
        QVERIFY(taken.open(QIODevice::WriteOnly));
        QTemporaryDir scratch;
        const QString cache = scratch.filePath(QStringLiteral("cache"));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cache));
        const mode_t umaskBefore = ::umask(002);
        const auto restoreUmask = qScopeGuard([umaskBefore] { ::umask(umaskBefore); });

        for (int start = 0; start < 2; ++start) {
            QString error;
            const QString path = PrivateRuntimeDir::path(&error);
            QVERIFY2(!path.isEmpty(), qPrintable(error));
            QCOMPARE(path, PrivateRuntimeDir::homeFallback());
            QVERIFY2(path.startsWith(cache + QStringLiteral("/braxel-runtime-")), qPrintable(path));
            QCOMPARE(FileModes::octal(cache), QStringLiteral("700"));
        }
    }

    void noFolderAtAllSaysWhy()
    {
        qunsetenv("XDG_RUNTIME_DIR");
        const QByteArray savedCache = qgetenv("XDG_CACHE_HOME");
        const QString name = QDir::tempPath() + QStringLiteral("/braxel-%1").arg(::geteuid());
        QDir(name).removeRecursively();
        QFile file(name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        // A cache folder that is a file cannot hold the fallback either.
        QTemporaryDir scratch;
        const QString cacheFile = scratch.filePath(QStringLiteral("cache"));
        QFile blocker(cacheFile);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cacheFile));
        QString error;
        QCOMPARE(PrivateRuntimeDir::path(&error), QString());
        qputenv("XDG_CACHE_HOME", savedCache);
        QVERIFY2(error.contains(name) && error.contains(cacheFile), qPrintable(error));
        QVERIFY(QFile::remove(name));
    }

    // A session folder of ours is only as private as the folders above it:
    // whoever may rename entries in one of them can put a folder of theirs
    // in place of ours between two look-ups of a path. Such a candidate is
    // skipped, and why is reported once.
    void foldersAboveMustBeSafe_data()
    {
        // The folders above the session folder "<parent>/run", from the top
        // (owner "me" or "stranger", mode); "link": the parent is a link to
        // the last folder.
        QTest::addColumn<QStringList>("above");
        QTest::addColumn<bool>("link");
        // "" when used; else what the report says of the folder above.
        QTest::addColumn<QString>("refusal");
        QTest::newRow("ours, closed") << QStringList{"me 0755"} << false << "";
        QTest::newRow("root's, sticky and open to all") << QStringList{"me 1777"} << false << "";
        QTest::newRow("another user's, closed")
            << QStringList{"stranger 0755"} << false << "belongs to uid {stranger}";
        QTest::newRow("another user's, sticky")
            << QStringList{"stranger 1777"} << false << "belongs to uid {stranger}";
        QTest::newRow("another user's, two folders up")
            << QStringList{"stranger 0755", "me 0755"} << false << "belongs to uid {stranger}";
        QTest::newRow("ours, open to all") << QStringList{"me 0777"} << false
                                           << "may be changed by group or others (mode 0777)";
        QTest::newRow("ours, open to the group")
            << QStringList{"me 0770"} << false << "may be changed by group or others (mode 0770)";
        QTest::newRow("a link to a folder of ours") << QStringList{"me 0755"} << true << "";
        QTest::newRow("a link to another user's folder")
            << QStringList{"stranger 0777"} << true << "belongs to uid {stranger}";
    }
    void foldersAboveMustBeSafe()
    {
        QFETCH(QStringList, above);
        QFETCH(bool, link);
        QFETCH(QString, refusal);
        refusal.replace(QLatin1String("{stranger}"), QString::number(Stranger));
        if (above.join(' ').contains("stranger") && !PlantedIpc::canActAsAnotherUser())
            QSKIP("making a folder of another user needs root");
        QTemporaryDir scratch;
        QVERIFY(::chmod(QFile::encodeName(scratch.path()).constData(), 0755) == 0);
        QString parent = scratch.path();
        for (const QString &folder : above) {
            parent += QStringLiteral("/f");
            QVERIFY(QDir().mkdir(parent));
            const QStringList spec = folder.split(' ');
            QVERIFY(setOwnerAndMode(parent, spec[0] == "me" ? ::geteuid() : Stranger, spec[1].toInt(nullptr, 8)));
        }
        QString runtime = parent + QStringLiteral("/run");
        QVERIFY(QDir().mkdir(runtime));
        QVERIFY(setOwnerAndMode(runtime, ::geteuid(), 0700));
        QString named = runtime;
        if (link) {
            QVERIFY(QFile::link(parent, scratch.filePath(QStringLiteral("link"))));
            named = scratch.filePath(QStringLiteral("link/run"));
        }
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(named));

        const QString path = PrivateRuntimeDir::path();
        if (refusal.isEmpty()) {
            // The links resolved: the path passes through checked folders only.
            QCOMPARE(path, runtime);
            QCOMPARE(reports, QStringList());
            return;
        }
        QCOMPARE(path, QDir::tempPath() + QStringLiteral("/braxel-%1").arg(::geteuid()));
        QCOMPARE(reports.size(), 1);
        QVERIFY2(reports[0].startsWith(QStringLiteral("private runtime folder: $XDG_RUNTIME_DIR not used: ")) &&
                     reports[0].contains(QStringLiteral(" above %1 ").arg(named)) && reports[0].contains(refusal),
                 qPrintable(reports[0]));
        // Each reason once, however often the folder is asked for.
        PrivateRuntimeDir::path();
        QCOMPARE(reports.size(), 1);
        // Nothing of ours was changed.
        QCOMPARE(FileModes::of(runtime), 0700);
    }

    // The cache folder a link into another user's folder and the temporary
    // folder's name taken: no candidate is left, nothing is made in the other
    // user's folder, and the error says why of each.
    void cacheLinkedIntoAnotherUsersFolder()
    {
        if (!PlantedIpc::canActAsAnotherUser())
            QSKIP("making a folder of another user needs root");
        qunsetenv("XDG_RUNTIME_DIR");
        const QString taken = QDir::tempPath() + QStringLiteral("/braxel-%1").arg(::geteuid());
        QVERIFY(QDir().mkdir(taken));
        QVERIFY(setOwnerAndMode(taken, Stranger, 0777));
        QTemporaryDir scratch;
        QVERIFY(::chmod(QFile::encodeName(scratch.path()).constData(), 0755) == 0);
        const QString theirs = scratch.filePath(QStringLiteral("theirs"));
        QVERIFY(QDir().mkdir(theirs));
        QVERIFY(setOwnerAndMode(theirs, Stranger, 0777));
        const QString cache = scratch.filePath(QStringLiteral("cache"));
        QVERIFY(QFile::link(theirs, cache));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cache));

        QString error;
        QCOMPARE(PrivateRuntimeDir::path(&error), QString());
        QVERIFY2(error.contains(QStringLiteral("%1 is not a folder of this user").arg(taken)), qPrintable(error));
        QVERIFY2(error.contains(QStringLiteral("%1 above %2/braxel-runtime-").arg(theirs, cache)) &&
                     error.contains(QStringLiteral("belongs to uid %1").arg(Stranger)),
                 qPrintable(error));
        QCOMPARE(QDir(theirs).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList());
        QCOMPARE(reports.size(), 2);
    }
};

QTEST_GUILESS_MAIN(TstPrivateRuntimeDir)
#include "tst_privateruntimedir.moc"
