// How recording files are named and told apart: the date-and-minute base, the
// "(N)" suffix of a second file in one minute that never lands on a name still
// taken, and which names the quota may ever delete.
#include "RecordingFileName.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Checks both directions of the naming rule with tables of rows: building a base name for a given
// minute, and recognising a finished name as a recording. The first runs against a real temporary
// folder filled anew for each row, because the result depends on what is already there. The second
// works on the name alone and needs no files.
class TestRecordingFileName : public QObject
{
    Q_OBJECT

private slots:
    void fileBase_data();
    void fileBase();
    void noFolderNoName();
    void recordingNames_data();
    void recordingNames();
};

// The expected names fit one rule: the plain name if it is free, otherwise a suffix starting at
// the number of entries that name the minute and counting up past taken ones. With the plain file
// and "(2)" present the count is 2, "(2)" is taken, and the result is "(3)".
void TestRecordingFileName::fileBase_data()
{
    QTest::addColumn<QStringList>("existing"); // entries already in the folder; a trailing "/" makes a folder
    QTest::addColumn<QTime>("time");
    QTest::addColumn<QString>("expected");

    // The 59 seconds must leave no trace in the name, which ends at the minute.
    const QTime t1432(14, 32, 59);
    QTest::newRow("empty folder") << QStringList() << t1432 << "20240105_1432";
    QTest::newRow("second of the minute") << QStringList{"20240105_1432.mp4"} << t1432 << "20240105_1432(1)";
    QTest::newRow("third of the minute")
        << QStringList{"20240105_1432.mp4", "20240105_1432(1).mp4"} << t1432 << "20240105_1432(2)";
    QTest::newRow("(1) deleted, (2) left: (3), not (2)")
        << QStringList{"20240105_1432.mp4", "20240105_1432(2).mp4"} << t1432 << "20240105_1432(3)";
    QTest::newRow("several taken names in a row are passed")
        << QStringList{"20240105_1432.mp4", "20240105_1432(3).mp4", "20240105_1432(4).mp4"} << t1432
        << "20240105_1432(5)";
    QTest::newRow("plain deleted: the plain name is free")
        << QStringList{"20240105_1432(1).mp4"} << t1432 << "20240105_1432";
    // Three entries contain the minute, so the suffix is 3 although "(1)" and "(2)" are free.
    QTest::newRow("entries naming the minute count, folders too")
        << QStringList{"20240105_1432.mp4", "20240105_1432 notes/", "old_20240105_1432.txt"} << t1432
        << "20240105_1432(3)";
    QTest::newRow("other minutes do not count")
        << QStringList{"20240105_1432.mp4", "20240105_1431.mp4", "20240105_1433.mp4"} << t1432
        << "20240105_1432(1)";
    // Holds only on a case-sensitive file system.
    QTest::newRow("upper-case extension is another file on Linux")
        << QStringList{"20240105_1432.MP4"} << t1432 << "20240105_1432";
    QTest::newRow("a folder of the plain name is taken")
        << QStringList{"20240105_1432.mp4/"} << t1432 << "20240105_1432(1)";
    QTest::newRow("after midnight") << QStringList() << QTime(0, 5) << "20240105_0005";
    QTest::newRow("24-hour clock") << QStringList() << QTime(23, 59, 59) << "20240105_2359";
}

void TestRecordingFileName::fileBase()
{
    QFETCH(QStringList, existing);
    QFETCH(QTime, time);
    QFETCH(QString, expected);

    QTemporaryDir dir;
    for (const QString &entry : existing) {
        if (entry.endsWith(QLatin1Char('/'))) {
            // The trailing slash only marks the entry as a folder and is cut off before the folder
            // is made.
            QVERIFY(QDir(dir.path()).mkdir(entry.chopped(1)));
        } else {
            QFile file(dir.filePath(entry));
            // Opening for writing is enough to create the empty file.
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
    }
    // The fixed date keeps the expected names independent of the day the test runs.
    const QString base = RecordingFileName::makeFileBase(dir.path(), QDateTime(QDate(2024, 1, 5), time));
    QCOMPARE(base, dir.filePath(expected));
    // Checks against the disk, apart from the table, that the file to be written does not exist
    // yet.
    QVERIFY(!QFileInfo::exists(base + RecordingFileName::extension()));
}

void TestRecordingFileName::noFolderNoName()
{
    QVERIFY(RecordingFileName::makeFileBase(QString(), QDateTime::currentDateTime()).isEmpty());
}

// A name accepted here is one the quota may delete, so the rows expecting false protect files that
// merely resemble recordings.
void TestRecordingFileName::recordingNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("recording");

    QTest::newRow("plain") << "20240105_1432.mp4" << true;
    QTest::newRow("suffixed") << "20240105_1432(1).mp4" << true;
    QTest::newRow("suffix of two digits") << "20240105_1432(12).mp4" << true;
    QTest::newRow("upper-case extension") << "20240105_1432.MP4" << false;
    QTest::newRow("other container") << "20240105_1432.mkv" << false;
    QTest::newRow("empty suffix") << "20240105_1432().mp4" << false;
    QTest::newRow("text suffix") << "20240105_1432(a).mp4" << false;
    QTest::newRow("prefix") << "x20240105_1432.mp4" << false;
    // The date has seven digits instead of eight.
    QTest::newRow("short date") << "2024015_1432.mp4" << false;
    QTest::newRow("seconds") << "20240105_143259.mp4" << false;
    QTest::newRow("other file") << "notes.txt" << false;
    QTest::newRow("hidden copy") << ".20240105_1432.mp4" << false;
    // QChar::isDigit() is true for these characters too, so the check has to accept ASCII digits
    // alone.
    QTest::newRow("arabic-indic digits") << QString::fromUtf8("٢٠٢٤٠١٠٥_١٤٣٢.mp4") << false;
}

void TestRecordingFileName::recordingNames()
{
    QFETCH(QString, name);
    QFETCH(bool, recording);
    QCOMPARE(RecordingFileName::isRecordingFileName(name), recording);
}

QTEST_GUILESS_MAIN(TestRecordingFileName)
#include "tst_recordingfilename.moc"
