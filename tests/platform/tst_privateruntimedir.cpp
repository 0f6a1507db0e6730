#include "PrivateRuntimeDir.h"
#include "TreePaths.h"

#include <FileModes.h>
#include <PlantedIpc.h>
#include <UserNamespaceKit.h>

#include <QMutex>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// "nobody": the other user of these tests.
const uid_t Stranger = PlantedIpc::stranger();
// The user whose folder is looked for from a user namespace of its own, and
// another user there; uids no account uses, and no other test.
constexpr uint NsUser = 43220;
constexpr uint NsStranger = 43221;

QString tempName()
{
    return QDir::tempPath() + QStringLiteral("/braxel-%1").arg(::geteuid());
}
} // namespace

class TstPrivateRuntimeDir : public QObject
{
    Q_OBJECT

private:
    // A file where a folder is looked for: that candidate is refused.
    static bool putFile(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly);
    }
    static bool setOwnerAndMode(const QString &path, uid_t owner, int mode)
    {
        const QByteArray native = QFile::encodeName(path);
        return ::chown(native.constData(), owner, owner) == 0 && ::chmod(native.constData(), mode_t(mode)) == 0;
    }

    QByteArray savedRuntime;
    QByteArray savedCache;
    QByteArray savedHome;
    QMutex reportMutex;
    QStringList reports;

private slots:
    void init()
    {
        savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        savedCache = qgetenv("XDG_CACHE_HOME");
        savedHome = qgetenv("HOME");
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
        qputenv("HOME", savedHome);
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

    // While an older start left the folder open, another user may have put
    // entries under the names the programs use (a pid file, a socket's name):
    // they are moved aside, ours stay, and the folder is used.
    void othersEntriesInAnOpenFolderAreMovedAside()
    {
        qunsetenv("XDG_RUNTIME_DIR");
        const QString expected = tempName();
        QVERIFY(QDir().mkpath(expected + QStringLiteral("/theirs")));
        QVERIFY(::chmod(QFile::encodeName(expected).constData(), 0777) == 0);
        QVERIFY(putFile(expected + QStringLiteral("/NDIServer.pid")));
        QVERIFY(putFile(expected + QStringLiteral("/ours.lock")));
        QVERIFY(setOwnerAndMode(expected + QStringLiteral("/NDIServer.pid"), Stranger, 0644));
        QVERIFY(setOwnerAndMode(expected + QStringLiteral("/theirs"), Stranger, 0777));

        QCOMPARE(PrivateRuntimeDir::path(), expected);
        QCOMPARE(FileModes::of(expected), 0700);
        const QStringList left = QDir(expected).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        QVERIFY2(left.contains(QStringLiteral("ours.lock")), qPrintable(left.join(' ')));
        QVERIFY2(!left.contains(QStringLiteral("NDIServer.pid")) && !left.contains(QStringLiteral("theirs")),
                 qPrintable(left.join(' ')));
        QCOMPARE(left.filter(QRegularExpression(QStringLiteral("^\\.moved-aside\\..*\\.(NDIServer\\.pid|theirs)$")))
                     .size(),
                 2);
        QMutexLocker locker(&reportMutex);
        QVERIFY2(reports.filter(QStringLiteral("another user's entries moved aside: 2: ")).size() == 1,
                 qPrintable(reports.join('\n')));
    }

    // Another user's entry under a name that is no UTF-8 goes as any other:
    // looked at and renamed by the bytes of its name, never skipped.
    void othersEntryNamedNotUtf8IsMovedAside()
    {
        if (!PlantedIpc::canActAsAnotherUser())
            QSKIP("giving an entry to another user needs root");
        qunsetenv("XDG_RUNTIME_DIR");
        const QString expected = tempName();
        QVERIFY(QDir().mkpath(expected));
        QVERIFY(::chmod(QFile::encodeName(expected).constData(), 0777) == 0);
        const QByteArray name("NDIServer\xff");
        const QByteArray at = QFile::encodeName(expected) + '/' + name;
        // The names set aside that keep it; QDir's removal, which decodes
        // names, cannot remove them, so they go here.
        const auto setAside = [&expected, &name]() {
            QList<QByteArray> found;
            if (DIR *listing = ::opendir(QFile::encodeName(expected).constData())) {
                while (const dirent *entry = ::readdir(listing)) {
                    const QByteArray entryName(entry->d_name);
                    if (entryName.startsWith(".moved-aside.") && entryName.endsWith('.' + name))
                        found << entryName;
                }
                ::closedir(listing);
            }
            return found;
        };
        const auto removeAll = qScopeGuard([&]() {
            ::unlink(at.constData());
            for (const QByteArray &entry : setAside())
                ::unlink((QFile::encodeName(expected) + '/' + entry).constData());
        });
        const int fd = ::open(at.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        QVERIFY(fd >= 0);
        ::close(fd);
        QVERIFY(::lchown(at.constData(), Stranger, Stranger) == 0);

        QCOMPARE(PrivateRuntimeDir::path(), expected);
        struct stat info;
        QVERIFY2(::lstat(at.constData(), &info) != 0 && errno == ENOENT,
                 "another user's entry named with \\xff is still at its name in the runtime folder");
        QCOMPARE(setAside().size(), 1);
        QMutexLocker locker(&reportMutex);
        // Named by its bytes where it stood and where it stands now.
        const QRegularExpression said(
            QStringLiteral("another user's entries moved aside: 1: NDIServer\\\\xff \\(uid %1, now "
                           "\\.moved-aside\\.[0-9a-f]{24}\\.NDIServer\\\\xff\\)$")
                .arg(Stranger));
        QVERIFY2(reports.filter(said).size() == 1, qPrintable(reports.join('\n')));
        QVERIFY2(reports.filter(QChar(QChar::ReplacementCharacter)).isEmpty(),
                 qPrintable(reports.join('\n')));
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
        QVERIFY(putFile(name));
        // A cache folder that is a file cannot hold the fallback either.
        QTemporaryDir scratch;
        const QString cacheFile = scratch.filePath(QStringLiteral("cache"));
        QVERIFY(putFile(cacheFile));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cacheFile));
        // Nor can the last resort when a file has its name.
        const QString home = scratch.filePath(QStringLiteral("home"));
        QVERIFY(QDir().mkdir(home));
        qputenv("HOME", QFile::encodeName(home));
        const QString last = PrivateRuntimeDir::lastResort();
        QVERIFY(putFile(last));
        QString error;
        QCOMPARE(PrivateRuntimeDir::path(&error), QString());
        qputenv("XDG_CACHE_HOME", savedCache);
        QVERIFY2(error.contains(name) && error.contains(cacheFile) &&
                     error.contains(QStringLiteral("%1 is not a folder of this user").arg(last)),
                 qPrintable(error));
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

    // A level above the session folder whose name is no valid UTF-8 is
    // walked by its bytes: the report names it by them and says what is
    // wrong with it, never that it does not exist.
    void levelNamedNotUtf8_data()
    {
        QTest::addColumn<int>("mode"); // of the level "caf\xe9"
        QTest::addColumn<QString>("refusal");
        QTest::newRow("ours, closed: its name cannot be held") << 0755 << "its name is no valid text";
        QTest::newRow("ours, open to all")
            << 0777 << "/caf\\xe9 above {runtime} may be changed by group or others (mode 0777)";
    }
    void levelNamedNotUtf8()
    {
        QFETCH(int, mode);
        QFETCH(QString, refusal);
        QTemporaryDir scratch;
        QVERIFY(::chmod(QFile::encodeName(scratch.path()).constData(), 0755) == 0);
        const QByteArray level = QFile::encodeName(scratch.path()) + "/caf\xe9";
        const QByteArray runtime = level + "/run";
        const auto removeBoth = qScopeGuard([&] {
            ::rmdir(runtime.constData());
            ::rmdir(level.constData());
        });
        QVERIFY(::mkdir(level.constData(), 0700) == 0 && ::chmod(level.constData(), mode_t(mode)) == 0);
        QVERIFY(::mkdir(runtime.constData(), 0700) == 0);
        qputenv("XDG_RUNTIME_DIR", runtime);
        const QString shownRuntime = scratch.path() + QStringLiteral("/caf\\xe9/run");
        refusal.replace(QLatin1String("{runtime}"), shownRuntime);

        QCOMPARE(PrivateRuntimeDir::path(), tempName());
        QCOMPARE(reports.size(), 1);
        QVERIFY2(
            reports[0].startsWith(QStringLiteral("private runtime folder: $XDG_RUNTIME_DIR not used: ")) &&
                reports[0].contains(shownRuntime) && reports[0].contains(refusal) &&
                !reports[0].contains(QString::fromLocal8Bit(std::strerror(ENOENT))),
            qPrintable(reports[0]));
        // Nothing of ours was changed.
        struct stat st;
        QVERIFY(::lstat(runtime.constData(), &st) == 0);
        QCOMPARE(int(st.st_mode & 07777), 0700);
    }

    // The temp name taken and the cache folder refused, as on a desktop
    // whose umask 002 leaves ~/.cache open to the user's own group, or where
    // it is a link into another user's folder: the last resort, a folder we
    // make 0700 directly in the home folder, and that it was used is said
    // once. Nothing is made in the refused cache folder.
    void cacheRefusedLeavesTheLastResort_data()
    {
        QTest::addColumn<QString>("cache");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("cache open to the user's group") << "group"
                                                        << "may be changed by group or others (mode 0775)";
        QTest::newRow("cache a link into another user's folder") << "link"
                                                                 << "belongs to uid {stranger}";
    }
    void cacheRefusedLeavesTheLastResort()
    {
        QFETCH(QString, cache);
        QFETCH(QString, refusal);
        refusal.replace(QLatin1String("{stranger}"), QString::number(Stranger));
        const bool asRoot = PlantedIpc::canActAsAnotherUser();
        if (cache == "link" && !asRoot)
            QSKIP("making a folder of another user needs root");
        const mode_t umaskBefore = ::umask(002);
        const auto restoreUmask = qScopeGuard([umaskBefore] { ::umask(umaskBefore); });
        qunsetenv("XDG_RUNTIME_DIR");
        // Taken by another user where the test may make one, else by a file.
        if (asRoot) {
            QVERIFY(QDir().mkdir(tempName()));
            QVERIFY(setOwnerAndMode(tempName(), Stranger, 0777));
        } else {
            QVERIFY(putFile(tempName()));
        }
        QTemporaryDir scratch;
        QVERIFY(::chmod(QFile::encodeName(scratch.path()).constData(), 0755) == 0);
        const QString home = scratch.filePath(QStringLiteral("home"));
        QVERIFY(QDir().mkdir(home));
        QVERIFY(::chmod(QFile::encodeName(home).constData(), 0700) == 0);
        const QString cacheFolder = home + QStringLiteral("/.cache");
        QString inside = cacheFolder;
        if (cache == "group") {
            // As a program under umask 002 makes it.
            QVERIFY(QDir().mkdir(cacheFolder));
            QCOMPARE(FileModes::octal(cacheFolder), FileModes::umaskFolder());
        } else {
            inside = scratch.filePath(QStringLiteral("theirs"));
            QVERIFY(QDir().mkdir(inside));
            QVERIFY(setOwnerAndMode(inside, Stranger, 01777));
            QVERIFY(QFile::link(inside, cacheFolder));
        }
        qputenv("HOME", QFile::encodeName(home));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cacheFolder));

        const QString last = home + QStringLiteral("/.braxel-runtime-") + QSysInfo::machineHostName();
        QCOMPARE(PrivateRuntimeDir::lastResort(), last);
        for (int start = 0; start < 2; ++start) {
            QString error;
            QCOMPARE(PrivateRuntimeDir::path(&error), last);
            QCOMPARE(FileModes::octal(last), QStringLiteral("700"));
        }
        QCOMPARE(reports
                     .filter(QStringLiteral("private runtime folder: %1 used, every other candidate was "
                                            "refused")
                                 .arg(last))
                     .size(),
                 1);
        const QStringList cacheRefused = reports.filter(QStringLiteral("/braxel-runtime-"));
        QVERIFY2(cacheRefused.size() == 1 && cacheRefused.first().contains(refusal),
                 qPrintable(reports.join('\n')));
        QCOMPARE(
            QDir(inside).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList());
        // The refused cache folder keeps its mode: it is the user's business.
        if (cache == "group")
            QCOMPARE(FileModes::octal(cacheFolder), FileModes::umaskFolder());
    }

    // The last resort is held to the same rules as every other candidate:
    // ours, no link, and below folders nobody else may change. Anything else
    // there is refused and left alone; a folder of ours open to others is
    // narrowed and used.
    void lastResortMustBeSafe_data()
    {
        // What is at the last resort's name, or what the home folder is.
        QTest::addColumn<QString>("setup");
        // "" when used, else what the error says.
        QTest::addColumn<QString>("refusal");
        QTest::newRow("a folder of ours open to others") << "open"
                                                         << "";
        QTest::newRow("a link to a folder of ours") << "link"
                                                    << "{last} is not a folder of this user";
        QTest::newRow("a file") << "file"
                                << "{last} is not a folder of this user";
        QTest::newRow("another user's folder") << "stranger"
                                               << "{last} is not a folder of this user";
        QTest::newRow("the home folder open to the group")
            << "home group"
            << "{home} above {last} may be changed by group or others (mode 0775)";
        QTest::newRow("the home folder another user's") << "home stranger"
                                                        << "{home} above {last} belongs to uid";
    }
    void lastResortMustBeSafe()
    {
        QFETCH(QString, setup);
        QFETCH(QString, refusal);
        if (setup.contains("stranger") && !PlantedIpc::canActAsAnotherUser())
            QSKIP("making a folder of another user needs root");
        // Every other candidate refused.
        qunsetenv("XDG_RUNTIME_DIR");
        QVERIFY(putFile(tempName()));
        QTemporaryDir scratch;
        QVERIFY(::chmod(QFile::encodeName(scratch.path()).constData(), 0755) == 0);
        const QString cacheFile = scratch.filePath(QStringLiteral("cache"));
        QVERIFY(putFile(cacheFile));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cacheFile));
        const QString home = scratch.filePath(QStringLiteral("home"));
        QVERIFY(QDir().mkdir(home));
        QVERIFY(setOwnerAndMode(home, setup == "home stranger" ? Stranger : ::geteuid(),
                                setup == "home group" ? 0775 : 0755));
        qputenv("HOME", QFile::encodeName(home));
        const QString last = PrivateRuntimeDir::lastResort();
        const QString ours = scratch.filePath(QStringLiteral("ours"));
        QVERIFY(QDir().mkdir(ours));
        if (setup == "open" || setup == "stranger") {
            QVERIFY(QDir().mkdir(last));
            QVERIFY(setOwnerAndMode(last, setup == "open" ? ::geteuid() : Stranger, 0755));
        } else if (setup == "link") {
            QVERIFY(::chmod(QFile::encodeName(ours).constData(), 0700) == 0);
            QVERIFY(QFile::link(ours, last));
        } else if (setup == "file") {
            QVERIFY(putFile(last));
        }

        QString error;
        const QString path = PrivateRuntimeDir::path(&error);
        if (refusal.isEmpty()) {
            QCOMPARE(path, last);
            QCOMPARE(FileModes::octal(last), QStringLiteral("700"));
            return;
        }
        refusal.replace(QLatin1String("{last}"), last).replace(QLatin1String("{home}"), home);
        QCOMPARE(path, QString());
        QVERIFY2(error.contains(refusal), qPrintable(error));
        QCOMPARE(reports.filter(QStringLiteral("private runtime folder: %1 not used: ").arg(last)).size(), 1);
        // What was there is left as it was, and nothing was made through it.
        if (setup == "stranger")
            QCOMPARE(FileModes::octal(last), QStringLiteral("755"));
        QCOMPARE(QDir(ours).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                 QStringList());
        if (setup.startsWith(QLatin1String("home")))
            QVERIFY(!QFileInfo::exists(last));
    }

    // Inside a user namespace that maps the user's own uid alone (a
    // sandbox of the bubblewrap kind) root's folders and every other user's
    // show the same owner, the overflow uid. Only the system's folders count
    // as root's there (those above the home folder among them, so a home
    // below /home keeps its candidates); a folder of another user above a
    // candidate refuses it, as it does outside.
    void seenFromAUserNamespace_data()
    {
        QTest::addColumn<QString>("setup");
        // Which candidate is used: "temp", "session", "cache" or "last".
        QTest::addColumn<QString>("used");
        // What the reports say of a folder refused, if one is.
        QTest::addColumn<QString>("refusal");
        const QString unmapped = QStringLiteral("belongs to uid 65534 (a user outside this user namespace)");
        QTest::newRow("the temp root is the system's") << "plain"
                                                       << "temp"
                                                       << "";
        QTest::newRow("/run/user is the system's") << "run user"
                                                   << "session"
                                                   << "";
        QTest::newRow("the session folder in another user's folder") << "session in theirs"
                                                                     << "temp" << unmapped;
        QTest::newRow("the cache a link into another user's folder, the temp name taken")
            << "cache link"
            << "last" << unmapped;
        const QString taken = QStringLiteral("/tmp/braxel-%1 is not a folder of this user").arg(NsUser);
        QTest::newRow("a home below a folder of root's, the temp name taken")
            << "temp taken, home below root's"
            << "cache" << taken;
        QTest::newRow("a home below a folder of root's, the cache a link into another user's folder")
            << "cache link, home below root's"
            << "last" << unmapped;
        // $TMPDIR need not be /tmp, but a temp folder elsewhere whose owner
        // does not show is refused: root's and another user's folder open to
        // all look the same from inside, and that user could rename ours
        // away. The cache folder serves.
        QTest::newRow("the temp folder another user's, open to all") << "temp theirs"
                                                                     << "cache" << unmapped;
        QTest::newRow("the temp folder elsewhere, root's") << "temp elsewhere"
                                                           << "cache" << unmapped;
        QTest::newRow("the temp folder a link to a folder of root's elsewhere") << "temp elsewhere, a link"
                                                                                << "cache" << unmapped;
        QTest::newRow("the temp folder elsewhere, the session folder in another user's folder")
            << "temp elsewhere, session in theirs"
            << "cache" << unmapped;
    }
    void seenFromAUserNamespace()
    {
        QFETCH(QString, setup);
        QFETCH(QString, used);
        QFETCH(QString, refusal);
        if (!UserNamespaceKit::isMachineRoot())
            QSKIP("starting a program as another user needs the machine's root");
        if (!UserNamespaceKit::sandboxWorks(NsUser))
            QSKIP("this kernel lets no ordinary user make a user namespace");
        if (setup == "run user" && !QFileInfo(QStringLiteral("/run/user")).isDir())
            QSKIP("no /run/user here");

        // Folders directly in /tmp: any other folder of root's shows there
        // as the overflow uid too, and is refused.
        QTemporaryDir programs(QStringLiteral("/tmp/braxel-nsprobe-XXXXXX"));
        QTemporaryDir home(QStringLiteral("/tmp/braxel-nshome-XXXXXX"));
        QTemporaryDir theirs(QStringLiteral("/tmp/braxel-nstheirs-XXXXXX"));
        // As /home: root's, and shown as the overflow uid.
        QTemporaryDir homes(QStringLiteral("/tmp/braxel-nshomes-XXXXXX"));
        QVERIFY(programs.isValid() && home.isValid() && theirs.isValid() && homes.isValid());
        QVERIFY(::chmod(QFile::encodeName(homes.path()).constData(), 0755) == 0);
        const QString homePath = setup.contains(QLatin1String("home below root's"))
                                     ? homes.path() + QStringLiteral("/user")
                                     : home.path();
        if (homePath != home.path())
            QVERIFY(QDir().mkdir(homePath));
        QVERIFY(::chmod(QFile::encodeName(programs.path()).constData(), 0755) == 0);
        const QString probe = UserNamespaceKit::copyProgram(RUNTIME_PROBE, programs.path());
        QVERIFY(!probe.isEmpty());
        QVERIFY(UserNamespaceKit::setOwnerAndMode(homePath, NsUser, 0700));
        QVERIFY(UserNamespaceKit::setOwnerAndMode(theirs.path(), NsStranger, 01777));
        // A temp folder elsewhere: root's, sticky and open to all, in a
        // folder of root's that is none of the system's named ones.
        QTemporaryDir tempElsewhere(QStringLiteral("/tmp/braxel-nstemp-XXXXXX"));
        QVERIFY(tempElsewhere.isValid());
        QVERIFY(::chmod(QFile::encodeName(tempElsewhere.path()).constData(), 0755) == 0);
        QString tempFolder = QStringLiteral("/tmp");
        QString tempVariable = tempFolder;
        if (setup.startsWith(QLatin1String("temp elsewhere"))) {
            tempFolder = tempElsewhere.path() + QStringLiteral("/scratch/tmp");
            QVERIFY(QDir().mkpath(tempFolder));
            QVERIFY(::chmod(QFile::encodeName(tempElsewhere.path() + QStringLiteral("/scratch")).constData(),
                            0755) == 0);
            QVERIFY(::chmod(QFile::encodeName(tempFolder).constData(), 01777) == 0);
            tempVariable = tempFolder;
            if (setup.contains(QLatin1String("a link"))) {
                tempVariable = tempElsewhere.path() + QStringLiteral("/tmp-link");
                QVERIFY(QFile::link(tempFolder, tempVariable));
            }
        } else if (setup == "temp theirs") {
            tempFolder = theirs.path();
            tempVariable = tempFolder;
        }
        const QString temp = tempFolder + QStringLiteral("/braxel-%1").arg(NsUser);
        QDir(temp).removeRecursively();
        const auto removeTemp = qScopeGuard([temp] { QDir(temp).removeRecursively(); });

        QProcessEnvironment environment;
        environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
        environment.insert(QStringLiteral("HOME"), homePath);
        environment.insert(QStringLiteral("TMPDIR"), tempVariable);
        environment.insert(QStringLiteral("XDG_CACHE_HOME"), homePath + QStringLiteral("/.cache"));
        QString session;
        if (setup.endsWith(QLatin1String("session in theirs"))) {
            QVERIFY(UserNamespaceKit::setOwnerAndMode(theirs.path(), NsStranger, 0755));
            session = theirs.path() + QStringLiteral("/run");
            QVERIFY(QDir().mkdir(session));
            QVERIFY(UserNamespaceKit::setOwnerAndMode(session, NsUser, 0700));
        } else if (setup == "run user") {
            session = QStringLiteral("/run/user/%1").arg(NsUser);
        }
        if (!session.isEmpty())
            environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), session);
        const QString cache = homePath + QStringLiteral("/.cache");
        if (!setup.startsWith(QLatin1String("cache link"))) {
            QVERIFY(QDir().mkdir(cache));
            QVERIFY(UserNamespaceKit::setOwnerAndMode(cache, NsUser, 0700));
        } else {
            QVERIFY(QFile::link(theirs.path(), cache));
            QVERIFY(UserNamespaceKit::setOwnerAndMode(cache, NsUser, -1));
        }
        if (setup.startsWith(QLatin1String("cache link")) || setup.startsWith(QLatin1String("temp taken"))) {
            QVERIFY(QDir().mkdir(temp));
            QVERIFY(UserNamespaceKit::setOwnerAndMode(temp, NsStranger, 0777));
        }

        QString program = QStringLiteral("setpriv");
        QStringList arguments = UserNamespaceKit::asUser(NsUser, true, probe);
        if (setup == "run user") {
            // A /run/user of this run alone: a mount of a namespace of its own.
            arguments =
                QStringList{QStringLiteral("--mount"),
                            QStringLiteral("--propagation"),
                            QStringLiteral("private"),
                            QStringLiteral("--"),
                            QStringLiteral("sh"),
                            QStringLiteral("-c"),
                            QStringLiteral("mount -t tmpfs -o mode=0755 tmpfs /run/user && "
                                           "mkdir -m 0700 /run/user/%1 && chown %1:%1 /run/user/%1 && "
                                           "exec setpriv \"$@\"")
                                .arg(NsUser),
                            QStringLiteral("sh")} +
                arguments;
            program = QStringLiteral("unshare");
        }
        QProcess run;
        run.setProcessEnvironment(environment);
        run.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        run.start(program, arguments);
        QVERIFY(run.waitForFinished(30000));
        QCOMPARE(run.exitStatus(), QProcess::NormalExit);
        QCOMPARE(run.exitCode(), 0);
        const QStringList lines = QString::fromLocal8Bit(run.readAllStandardOutput()).split('\n');
        const QString all = lines.join('\n');
        const QStringList paths = lines.filter(QRegularExpression(QStringLiteral("^path ")));
        QVERIFY2(paths.size() == 1, qPrintable(all));

        const QString host = QSysInfo::machineHostName();
        const QString expected = used == "temp"      ? temp
                                 : used == "session" ? session
                                 : used == "cache" ? cache + QStringLiteral("/braxel-runtime-") + host
                                                   : homePath + QStringLiteral("/.braxel-runtime-") + host;
        QCOMPARE(paths.first().mid(5), expected);
        const QStringList reported = lines.filter(QRegularExpression(QStringLiteral("^report ")));
        if (refusal.isEmpty())
            QVERIFY2(reported.isEmpty(), qPrintable(all));
        else
            QVERIFY2(!reported.filter(refusal).isEmpty(), qPrintable(all));
        // Nothing of the user's was made in the other user's folder.
        QCOMPARE(QDir(theirs.path())
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                     .filter(QStringLiteral("braxel")),
                 QStringList());
    }
};

QTEST_GUILESS_MAIN(TstPrivateRuntimeDir)
#include "tst_privateruntimedir.moc"
