// The program's folders in Documents/Braxel as an older version left them
// under the umask 002 of a user with a group of its own (every folder 0775,
// logs and pictures 0664): a start takes them back to the user alone, up to
// Documents/Braxel, and the snapshots in them; a folder the operator chose,
// the way to it, files of other kinds and whatever lies behind a link stay
// as they were.
#include "OwnFolderPlaces.h"

#include <OwnFolders.h>
#include <OwnMediaFolder.h>

#include <QtTest>

class TstOwnFolders : public QObject, private OwnFolderPlaces
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(setUpPlaces()); }
    void init()
    {
        // A link left by the last case goes first; what it led to is below.
        if (QFileInfo(documents + QStringLiteral("/Braxel")).isSymLink())
            QVERIFY(QFile::remove(documents + QStringLiteral("/Braxel")));
        QVERIFY(QDir(documents + QStringLiteral("/Braxel")).removeRecursively());
        QVERIFY(QDir(elsewhere.filePath(QStringLiteral("share"))).removeRecursively());
    }

    void makerFolderIsAboveTheOwnFolder()
    {
        QCOMPARE(OwnFolders::makerFolder(), documents + QStringLiteral("/Braxel"));
        QCOMPARE(OwnMediaFolder::root(), OwnFolders::makerFolder() + QStringLiteral("/Vantiro"));
    }

    void snapshotNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("snapshot");
        QTest::newRow("the first") << "Snapshot01.jpg" << true;
        QTest::newRow("past 99") << "Snapshot100.jpg" << true;
        QTest::newRow("another picture") << "holiday.jpg" << false;
        QTest::newRow("lower case") << "snapshot01.jpg" << false;
        QTest::newRow("another kind") << "Snapshot01.png" << false;
        QTest::newRow("without a number") << "Snapshot.jpg" << false;
        QTest::newRow("more after it") << "Snapshot01.jpg.txt" << false;
    }
    void snapshotNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, snapshot);
        QCOMPARE(OwnFolders::isSnapshotName(name), snapshot);
    }

    // The older layout, then one start. Columns: what the operator chose (the
    // recording root, the accounts' snapshot folders), where a link stands
    // (to a shared folder elsewhere, holding what would be there), and the
    // modes expected afterwards of each place ("umask" for the umask's).
    void olderLayoutIsNarrowed_data()
    {
        QTest::addColumn<QStringList>("chosen");
        QTest::addColumn<QString>("link");
        QTest::addColumn<QStringList>("expected"); // "<place>=<mode>"
        const QString u = QStringLiteral("umask");
        const QStringList own{"@/Braxel=700",
                              "@/Braxel/Log=700",
                              "@/Braxel/Vantiro=700",
                              "@/Braxel/Vantiro/Picture=700",
                              "@/Braxel/Vantiro/Picture/Snapshot01.jpg=600",
                              "@/Braxel/Vantiro/Picture/Snapshot02.jpg=600",
                              "@/Braxel/Vantiro/Picture/notes.txt=664",
                              "@/Braxel/Notes=775"};
        QTest::newRow("nothing chosen") << QStringList() << QString() << own;
        QTest::newRow("the own folders chosen")
            << QStringList{"@/Braxel/Vantiro/Picture/", "@/Braxel/Vantiro"} << QString() << own;
        QTest::newRow("an account's own snapshot folder")
            << QStringList{"@/Braxel/Vantiro/alice"} << QString()
            << own + QStringList{"@/Braxel/Vantiro/alice=700", "@/Braxel/Vantiro/alice/Snapshot01.jpg=600"};
        QTest::newRow("a recording root in the maker's folder")
            << QStringList{"@/Braxel/Shared"} << QString()
            << QStringList{"@/Braxel=775", "@/Braxel/Log=700", "@/Braxel/Vantiro=700",
                           "@/Braxel/Vantiro/Picture/Snapshot01.jpg=600", "@/Braxel/Shared=775"};
        QTest::newRow("the maker's folder chosen")
            << QStringList{"@/Braxel/"} << QString()
            << QStringList{"@/Braxel=775", "@/Braxel/Log=700", "@/Braxel/Vantiro=700"};
        QTest::newRow("a snapshot folder elsewhere")
            << QStringList{"~/share/pictures"} << QString()
            << own + QStringList{"~/share/pictures=775", "~/share/pictures/Snapshot01.jpg=664"};
        QTest::newRow("the maker's folder a link")
            << QStringList() << "@/Braxel"
            << QStringList{"~/share=775", "~/share/Log=775", "~/share/Vantiro=775",
                           "~/share/Vantiro/Picture=775", "~/share/Vantiro/Picture/Snapshot01.jpg=664"};
        QTest::newRow("the log folder a link")
            << QStringList() << "@/Braxel/Log"
            << QStringList{"@/Braxel=700", "~/share=775", "~/share/Vantiro=775", "@/Braxel/Vantiro=700"};
        QTest::newRow("the own folder a link")
            << QStringList() << "@/Braxel/Vantiro"
            << QStringList{"@/Braxel=700", "@/Braxel/Log=700", "~/share=775", "~/share/Picture=775",
                           "~/share/Picture/Snapshot01.jpg=664"};
        // Every account's default snapshot folder is among the chosen: a link
        // on its way keeps nothing of the program's open.
        QTest::newRow("the own folder a link, its picture folder chosen")
            << QStringList{"@/Braxel/Vantiro/Picture"} << "@/Braxel/Vantiro"
            << QStringList{"@/Braxel=700", "@/Braxel/Log=700", "~/share=775", "~/share/Picture=775",
                           "~/share/Picture/Snapshot01.jpg=664"};
        QTest::newRow("the picture folder a link")
            << QStringList() << "@/Braxel/Vantiro/Picture"
            << QStringList{"@/Braxel=700", "@/Braxel/Vantiro=700", "~/share=775",
                           "~/share/Snapshot01.jpg=664"};
    }
    void olderLayoutIsNarrowed()
    {
        QFETCH(QStringList, chosen);
        QFETCH(QString, link);
        QFETCH(QStringList, expected);

        // Everything an older version had, every file 0664 and folder 0775.
        const QStringList files{"@/Braxel/Log/Vantiro/Vantiro-240101-001.log",
                                "@/Braxel/Log/Lumavex/Lumavex240101-001.log",
                                "@/Braxel/Vantiro/Picture/Snapshot01.jpg",
                                "@/Braxel/Vantiro/Picture/Snapshot02.jpg",
                                "@/Braxel/Vantiro/Picture/notes.txt",
                                "@/Braxel/Vantiro/alice/Snapshot01.jpg",
                                "@/Braxel/Shared/Snapshot01.jpg",
                                "~/share/pictures/Snapshot01.jpg"};
        const QString documentsMode = FileModes::octal(documents);
        if (!link.isEmpty()) {
            // What was there moves behind the link.
            const QString at = place(link);
            const QString share = elsewhere.filePath(QStringLiteral("share"));
            for (const QString &file : files) {
                if (place(file).startsWith(at + QLatin1Char('/')))
                    writeOpen(share + place(file).mid(at.size()));
            }
            makeOpen(QFileInfo(at).path());
            QVERIFY(QFile::link(share, at));
        }
        for (const QString &file : files) {
            if (link.isEmpty() || !place(file).startsWith(place(link) + QLatin1Char('/')))
                writeOpen(place(file));
        }
        // A folder of the operator's own beside the program's.
        makeOpen(place(QStringLiteral("@/Braxel/Notes")));
        for (const QString &entry : expected) {
            const QString path = place(entry.section(QLatin1Char('='), 0, 0));
            QVERIFY2(QFileInfo::exists(path), qPrintable(path));
            const bool isFolder = QFileInfo(path).isDir();
            QCOMPARE(FileModes::octal(path), isFolder ? FileModes::umaskFolder() : FileModes::umaskFile());
        }

        for (QString &folder : chosen)
            folder = place(folder);
        OwnFolders::narrowOlderLayout(chosen);

        for (const QString &entry : expected) {
            const QString path = place(entry.section(QLatin1Char('='), 0, 0));
            QCOMPARE(FileModes::octal(path) + QStringLiteral(" ") + path,
                     entry.section(QLatin1Char('='), 1) + QStringLiteral(" ") + path);
        }
        // A link stays a link, and Documents is not the program's.
        if (!link.isEmpty())
            QVERIFY(QFileInfo(place(link)).isSymLink());
        QCOMPARE(FileModes::octal(documents), documentsMode);
        // Narrowing again changes nothing.
        OwnFolders::narrowOlderLayout(chosen);
        for (const QString &entry : expected) {
            const QString path = place(entry.section(QLatin1Char('='), 0, 0));
            QCOMPARE(FileModes::octal(path), entry.section(QLatin1Char('='), 1));
        }
    }

    void nothingThereNothingMade()
    {
        const QString documentsMode = FileModes::octal(documents);
        OwnFolders::narrowOlderLayout({});
        QVERIFY(!QFileInfo::exists(documents + QStringLiteral("/Braxel")));
        QCOMPARE(FileModes::octal(documents), documentsMode);
    }
};

QTEST_GUILESS_MAIN(TstOwnFolders)
#include "tst_ownfolders.moc"
