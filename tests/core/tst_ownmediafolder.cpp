// The program's own folder for pictures and recordings under the umask 002 of
// a user with a group of its own: what it makes there is 0700 and 0600 (an
// older, wider folder of ours narrowed), while folders elsewhere and links
// the operator placed keep the umask's modes.
#include "OwnFolderPlaces.h"

#include <HeldFolder.h>
#include <OwnMediaFolder.h>
#include <PTZAccount.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

class TstOwnMediaFolder : public QObject, private OwnFolderPlaces
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(setUpPlaces()); }
    void init()
    {
        QVERIFY(QDir(documents + QStringLiteral("/Braxel")).removeRecursively());
        QVERIFY(QDir(elsewhere.filePath(QStringLiteral("share"))).removeRecursively());
        QFile::remove(elsewhere.filePath(QStringLiteral("pictures")));
    }

    void rootIsThePictureFoldersParent()
    {
        QCOMPARE(OwnMediaFolder::root(), documents + QStringLiteral("/Braxel/Vantiro"));
        QCOMPARE(PTZAccount::defaultSnapshotFolder(), OwnMediaFolder::root() + QStringLiteral("/Picture/"));
    }

    void holds_data()
    {
        QTest::addColumn<QString>("folder"); // "@" stands for Documents, "~" for a folder elsewhere
        QTest::addColumn<QString>("link");   // a link made first, at this place, to a folder elsewhere
        QTest::addColumn<bool>("held");
        QTest::newRow("the root") << "@/Braxel/Vantiro" << QString() << true;
        QTest::newRow("the picture folder") << "@/Braxel/Vantiro/Picture/" << QString() << true;
        QTest::newRow("a camera folder not made yet")
            << "@/Braxel/Vantiro/Picture/cam_10.0.0.5" << QString() << true;
        QTest::newRow("a path with dots") << "@/Braxel/Log/../Vantiro/Picture" << QString() << true;
        QTest::newRow("Documents") << "@" << QString() << false;
        QTest::newRow("the maker's folder") << "@/Braxel" << QString() << false;
        QTest::newRow("the log folder") << "@/Braxel/Log/Vantiro" << QString() << false;
        QTest::newRow("a name that only begins alike") << "@/Braxel/VantiroShared" << QString() << false;
        QTest::newRow("leaving by dots") << "@/Braxel/Vantiro/../Shared" << QString() << false;
        QTest::newRow("a folder elsewhere") << "~/share" << QString() << false;
        QTest::newRow("the picture folder as a link") << "@/Braxel/Vantiro/Picture"
                                                      << "@/Braxel/Vantiro/Picture" << false;
        QTest::newRow("below a picture folder that is a link") << "@/Braxel/Vantiro/Picture/cam_1"
                                                               << "@/Braxel/Vantiro/Picture" << false;
        QTest::newRow("a camera folder that is a link") << "@/Braxel/Vantiro/Picture/cam_1"
                                                        << "@/Braxel/Vantiro/Picture/cam_1" << false;
        QTest::newRow("nothing") << QString() << QString() << false;
    }
    void holds()
    {
        QFETCH(QString, folder);
        QFETCH(QString, link);
        QFETCH(bool, held);
        if (!link.isEmpty()) {
            const QString target = elsewhere.filePath(QStringLiteral("share"));
            makeOpen(target);
            makeOpen(QFileInfo(place(link)).path());
            QVERIFY(QFile::link(target, place(link)));
        }
        QCOMPARE(OwnMediaFolder::holds(place(folder)), held);
    }

    // The folder actually opened decides, whatever path reached it: one
    // reached through the operator's link elsewhere lies in the own folder;
    // the own folder's path that a link leads out of does not.
    void holdsWhatWasOpened_data()
    {
        QTest::addColumn<QString>("folder"); // reached with HeldFolder::reach; "@" Documents, "~" elsewhere
        QTest::addColumn<QString>("link");   // "<place>-><target>": a link made first
        QTest::addColumn<bool>("held");
        QTest::newRow("the own folder") << "@/Braxel/Vantiro" << QString() << true;
        QTest::newRow("a camera folder") << "@/Braxel/Vantiro/Picture/cam_1" << QString() << true;
        QTest::newRow("the maker's folder") << "@/Braxel" << QString() << false;
        QTest::newRow("a folder elsewhere") << "~/share" << QString() << false;
        QTest::newRow("through a link elsewhere to the picture folder")
            << "~/pictures/cam_1"
            << "~/pictures->@/Braxel/Vantiro/Picture" << true;
        QTest::newRow("the picture folder a link elsewhere") << "@/Braxel/Vantiro/Picture/cam_1"
                                                             << "@/Braxel/Vantiro/Picture->~/share" << false;
        QTest::newRow("not there") << "@/Braxel/Vantiro/Picture/missing" << QString() << false;
    }
    void holdsWhatWasOpened()
    {
        QFETCH(QString, folder);
        QFETCH(QString, link);
        QFETCH(bool, held);
        makeOpen(place(QStringLiteral("@/Braxel/Vantiro/Picture")));
        makeOpen(place(QStringLiteral("~/share/cam_1")));
        if (!link.isEmpty()) {
            const QString at = place(link.section(QStringLiteral("->"), 0, 0));
            QVERIFY(QDir(at).removeRecursively());
            makeOpen(QFileInfo(at).path());
            // The operator's own link, in a folder nobody else may change:
            // one in a folder open to the group is not followed at all.
            QVERIFY(QFile::setPermissions(QFileInfo(at).path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                                    QFileDevice::ExeOwner));
            QVERIFY(QFile::link(place(link.section(QStringLiteral("->"), 1)), at));
        }
        if (!folder.endsWith(QLatin1String("missing")))
            makeOpen(place(folder));
        const HeldFolder opened = HeldFolder::reach(place(folder));
        QCOMPARE(opened.isValid(), !folder.endsWith(QLatin1String("missing")));
        QCOMPARE(OwnMediaFolder::holds(opened), held);
    }

    void madeInsidePrivate()
    {
        const QString camera = documents + QStringLiteral("/Braxel/Vantiro/Picture/cam_10.0.0.5");
        QVERIFY(OwnMediaFolder::make(camera));
        for (const QString &folder : {QStringLiteral("/Braxel"), QStringLiteral("/Braxel/Vantiro"),
                                      QStringLiteral("/Braxel/Vantiro/Picture"),
                                      QStringLiteral("/Braxel/Vantiro/Picture/cam_10.0.0.5")})
            QCOMPARE(FileModes::octal(documents + folder), QStringLiteral("700"));
    }

    // A picture folder an older version made with the umask is narrowed when
    // used; what is around it and what it holds stay as they are.
    void olderFolderInsideIsNarrowed()
    {
        const QString picture = documents + QStringLiteral("/Braxel/Vantiro/Picture");
        makeOpen(picture);
        QFile old(picture + QStringLiteral("/Snapshot01.jpg"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.close();
        QVERIFY(OwnMediaFolder::make(picture + QLatin1Char('/')));
        QCOMPARE(FileModes::octal(picture), QStringLiteral("700"));
        QCOMPARE(FileModes::octal(documents + QStringLiteral("/Braxel/Vantiro")), FileModes::umaskFolder());
        QCOMPARE(FileModes::octal(old.fileName()), FileModes::umaskFile());
    }

    void foldersElsewhereFollowTheUmask_data()
    {
        QTest::addColumn<bool>("throughLink");
        QTest::newRow("a shared disk") << false;
        // In the own media folder as a start leaves it: the operator's alone.
        QTest::newRow("the picture folder linked to a shared disk") << true;
    }
    void foldersElsewhereFollowTheUmask()
    {
        QFETCH(bool, throughLink);
        const QString share = elsewhere.filePath(QStringLiteral("share"));
        QString camera = share + QStringLiteral("/cam_10.0.0.5");
        if (throughLink) {
            makeOpen(share);
            const QString media = documents + QStringLiteral("/Braxel/Vantiro");
            makeOpen(media);
            QVERIFY(::chmod(QFile::encodeName(media).constData(), 0700) == 0);
            QVERIFY(QFile::link(share, media + QStringLiteral("/Picture")));
            camera = documents + QStringLiteral("/Braxel/Vantiro/Picture/cam_10.0.0.5");
        }
        QVERIFY(OwnMediaFolder::make(camera));
        QCOMPARE(FileModes::octal(share + QStringLiteral("/cam_10.0.0.5")), FileModes::umaskFolder());
        QCOMPARE(FileModes::octal(share), FileModes::umaskFolder());
    }
};

QTEST_GUILESS_MAIN(TstOwnMediaFolder)
#include "tst_ownmediafolder.moc"
