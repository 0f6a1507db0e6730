// Pid files: what is written is read back, only a plain positive number is a
// pid, the file is the user's only, and a process removes only its own.
#include "PidFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

class TstPidFile : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    QString path() const { return dir.filePath(QStringLiteral("NDIServer.pid")); }

private slots:
    void cleanup() { QFile::remove(path()); }

    void writtenIsRead()
    {
        QVERIFY(PidFile::write(path(), 4242));
        QCOMPARE(PidFile::read(path()), qint64(4242));
        // Group and others get nothing.
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                QFileDevice::WriteOther | QFileDevice::ExeOther;
        QCOMPARE(QFile::permissions(path()) & others, QFileDevice::Permissions());
        QVERIFY(QFile::permissions(path()) & QFileDevice::ReadOwner);
        // A newer registration replaces the older one whole.
        QVERIFY(PidFile::write(path(), 7));
        QCOMPARE(PidFile::read(path()), qint64(7));
    }

    void refusedWrites()
    {
        QString error;
        QVERIFY(!PidFile::write(path(), 0, &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(!QFile::exists(path()));
        QVERIFY(!PidFile::write(dir.filePath(QStringLiteral("missing/NDIServer.pid")), 5, &error));
    }

    void onlyAPlainNumberIsAPid_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("with line end") << QByteArray("123\n") << qint64(123);
        QTest::newRow("without line end") << QByteArray("123") << qint64(123);
        QTest::newRow("empty") << QByteArray() << qint64(0);
        QTest::newRow("zero") << QByteArray("0\n") << qint64(0);
        QTest::newRow("negative") << QByteArray("-5\n") << qint64(0);
        QTest::newRow("blank before") << QByteArray(" 5\n") << qint64(0);
        QTest::newRow("text after") << QByteArray("5 lumavex\n") << qint64(0);
        QTest::newRow("two lines") << QByteArray("5\n6\n") << qint64(0);
        QTest::newRow("hex") << QByteArray("0x10\n") << qint64(0);
        QTest::newRow("too big") << QByteArray("99999999999999999999999\n") << qint64(0);
        QTest::newRow("long file") << QByteArray(4096, '1') << qint64(0);
    }
    void onlyAPlainNumberIsAPid()
    {
        QFETCH(QByteArray, contents);
        QFETCH(qint64, expected);
        QFile file(path());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(contents);
        file.close();
        QCOMPARE(PidFile::read(path()), expected);
    }

    void missingFileIsNoPid() { QCOMPARE(PidFile::read(dir.filePath(QStringLiteral("none.pid"))), qint64(0)); }

    void onlyTheNamedProcessRemovesIt()
    {
        QVERIFY(PidFile::write(path(), 300));
        QVERIFY(!PidFile::removeIfNamed(path(), 299));
        QVERIFY(QFile::exists(path()));
        QVERIFY(PidFile::removeIfNamed(path(), 300));
        QVERIFY(!QFile::exists(path()));
        QVERIFY(!PidFile::removeIfNamed(path(), 300));
    }

    // The folder is reached as the held folders reach it, the file removed by
    // its name there: a link in a folder others may write is not followed, so
    // the file it leads to stays, however well it names the process.
    void removalFollowsNoLinkOthersMayHavePut()
    {
        const QString open = dir.filePath(QStringLiteral("open"));
        const QString real = dir.filePath(QStringLiteral("real"));
        QVERIFY(QDir().mkdir(open));
        QVERIFY(QDir().mkdir(real));
        QCOMPARE(::chmod(QFile::encodeName(open).constData(), 0777), 0);
        QVERIFY(QFile::link(real, open + QStringLiteral("/runtime")));
        const QString led = real + QStringLiteral("/NDIServer.pid");
        QVERIFY(PidFile::write(led, 300));
        QVERIFY(!PidFile::removeIfNamed(open + QStringLiteral("/runtime/NDIServer.pid"), 300));
        QVERIFY(QFile::exists(led));
        // Reached without the link, it is the process's own and goes.
        QVERIFY(PidFile::removeIfNamed(led, 300));
        QVERIFY(!QFile::exists(led));
    }
};

QTEST_GUILESS_MAIN(TstPidFile)
#include "tst_pidfile.moc"
