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

    void fallbackThatIsAFileIsRefused()
    {
        qunsetenv("XDG_RUNTIME_DIR");
        const QString expected = QDir::tempPath() + QStringLiteral("/braxel-%1").arg(::geteuid());
        QDir(expected).removeRecursively();
        QFile file(expected);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QString error;
        QCOMPARE(PrivateRuntimeDir::path(&error), QString());
        QVERIFY(!error.isEmpty());
        QVERIFY(QFile::remove(expected));
    }
};

QTEST_GUILESS_MAIN(TstPrivateRuntimeDir)
#include "tst_privateruntimedir.moc"
