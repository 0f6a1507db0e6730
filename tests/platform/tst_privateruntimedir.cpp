#include "PrivateRuntimeDir.h"

#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

class TstPrivateRuntimeDir : public QObject
{
    Q_OBJECT

private:
    static int modeOf(const QString &path)
    {
        struct stat st;
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
            return -1;
        return int(st.st_mode & 0777);
    }

    QByteArray savedRuntime;

private slots:
    void init() { savedRuntime = qgetenv("XDG_RUNTIME_DIR"); }
    void cleanup() { qputenv("XDG_RUNTIME_DIR", savedRuntime); }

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
        QCOMPARE(modeOf(path), 0700);
        // A session folder open to others is not ours to change.
        if (kind == "open")
            QCOMPARE(modeOf(value), 0755);
    }

    void fallbackFolderIsNarrowedWhenOpen()
    {
        qunsetenv("XDG_RUNTIME_DIR");
        const QString expected = QDir::tempPath() + QStringLiteral("/braxel-%1").arg(::geteuid());
        QDir().mkpath(expected);
        QVERIFY(::chmod(QFile::encodeName(expected).constData(), 0777) == 0);
        QCOMPARE(PrivateRuntimeDir::path(), expected);
        QCOMPARE(modeOf(expected), 0700);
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
            if (::geteuid() != 0)
                QSKIP("making a folder of another user needs root");
            QVERIFY(QDir().mkdir(name));
            QVERIFY(::chown(QFile::encodeName(name).constData(), 65534, 65534) == 0);
            QVERIFY(::chmod(QFile::encodeName(name).constData(), 0777) == 0);
        }

        QString error;
        const QString path = PrivateRuntimeDir::path(&error);
        QCOMPARE(path, PrivateRuntimeDir::homeFallback());
        QVERIFY2(path.startsWith(qEnvironmentVariable("XDG_CACHE_HOME") + QStringLiteral("/braxel-runtime-")),
                 qPrintable(path));
        QCOMPARE(modeOf(path), 0700);
        // What was there is left as it was.
        if (taken == "stranger")
            QCOMPARE(modeOf(name), 0777);
        QVERIFY(QFile::remove(name) || QDir(name).removeRecursively());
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
};

QTEST_GUILESS_MAIN(TstPrivateRuntimeDir)
#include "tst_privateruntimedir.moc"
