// The live view's camera item: model families from the one family table and
// the model list file, its session's lifetime, and the relayed signals.

#include "SessionTestRig.h"

#include "TestLogCapture.h"

#include "CoreUtil.h"
#include "ModelFamilies.h"

#include <QDir>
#include <QPointer>
#include <QStandardPaths>

using namespace SessionTest;

namespace {

// Writes the list into the application's local data folder, making the folder if needed. Truncate
// drops earlier text, so the second file in processWideListsMerge keeps nothing of the first. The
// QFile closes when the function returns, so the text is written out before the caller starts the
// parser. A failed check returns from this helper only; the calling slot runs on, already marked
// as failed.
void writeModelListFile(const QString &text)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
    QVERIFY(QDir().mkpath(folder));
    QFile file(folder + QStringLiteral("/SupportModelList.cfg"));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
}

} // namespace

// Qt Test runs the slots in the order they are declared. processWideListsMerge changes lists that
// outlive a single item, so it has to stay last: a later slot that expects the built-in lists, as
// the first one does, would meet the longer ones.
class TstCameraItem : public QObject
{
    Q_OBJECT

private slots:
    // Runs before any model list file is read.
    void builtInListsComeFromTheFamilyTable()
    {
        CameraItem item;
        for (int family = 0; family < ModelFamilies::FamilyCount; ++family) {
            QStringList expected;
            // The model array carries no length; a null pointer ends it.
            for (const char *const *m = ModelFamilies::families[family].models; *m; ++m)
                expected << QString::fromLatin1(*m);
            // Without this, an empty table entry would match an empty list and the comparison
            // would prove nothing.
            QVERIFY(!expected.isEmpty());
            QCOMPARE(item.getSupportModelList(family), expected);
        }
        QCOMPARE(item.getStorksModelList(), item.getSupportModelList(0));
        QCOMPARE(item.getWebuiModelList(), item.getSupportModelList(1));
        QCOMPARE(item.getCgiBinModelList(), item.getSupportModelList(2));
        // Indexes below and past the table must both give an empty list.
        QVERIFY(item.getSupportModelList(-1).isEmpty());
        QVERIFY(item.getSupportModelList(7).isEmpty());
        // A new item has neither session nor family until createCgiCmdSession and updateModelFlags
        // are called.
        QVERIFY(!item.getCgiCmdSession());
        QVERIFY(!item.isRtspStream);
        for (bool flag : item.familyFlags)
            QVERIFY(!flag);
    }

    // Each family is tried with its first listed model. A family of -1 stands for a model that
    // sets no flag and makes updateModelFlags return false.
    void modelFlags_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("family"); // -1: none
        for (int family = 0; family < ModelFamilies::FamilyCount; ++family)
            QTest::addRow("family %d", family)
                << QString::fromLatin1(ModelFamilies::families[family].models[0]) << family;
        // Family 1's second model in small letters: the match has to ignore case and look beyond
        // the first entry. The row needs that family to list at least two models.
        QTest::newRow("lower case") << QString::fromLatin1(ModelFamilies::families[1].models[1]).toLower()
                                    << 1;
        QTest::newRow("unknown model") << QString::fromLatin1(ModelFamilies::unknownModelExample) << -1;
        QTest::newRow("empty model") << "" << -1;
        QTest::newRow("NDI source") << "NDI" << -1;
    }
    // Checks that the flags are rebuilt from the model and not merely added to. For family 2 the
    // call returns true and flag 2 alone stays set.
    void modelFlags()
    {
        QFETCH(QString, model);
        QFETCH(int, family);
        CameraItem item;
        item.familyFlags.fill(true); // left from an earlier model
        item.device.cameraModel = model;
        QCOMPARE(item.updateModelFlags(), family >= 0);
        for (int f = 0; f < ModelFamilies::FamilyCount; ++f) {
            // With family at -1 the right side is false for each f, so these two lines also cover
            // the rows without a family.
            QCOMPARE(item.familyFlags[f], f == family);
            QCOMPARE(item.isFamily(f), f == family);
        }
        QVERIFY(!item.isFamily(7));
    }

    // Makes a second session on the same item before sending anything. If the item were connected
    // twice, the counts below would be 2 instead of 1.
    void sessionSignalsAreRelayedOnce()
    {
        auto cam = startCamera(QStringLiteral("BX-H400"), 60, [](CameraConfig &c) {
            c.autoZoom = 1;
            c.tracking = 1;
            c.trackingMode = 2;
            c.zones = {QRect(1, 2, 3, 4)};
        });
        QVERIFY(cam);
        auto item = itemFor(cam.get());
        // A QPointer turns null when its object is deleted, so the check below shows that the
        // first session was destroyed by the time the call returned.
        QPointer<CgiCmdSession> first = item->getCgiCmdSession();
        item->createCgiCmdSession(item.get()); // replaces the first session
        QVERIFY(first.isNull());
        QVERIFY(item->getCgiCmdSession());

        QSignalSpy zoom(item.get(), &CameraItem::getAutoZoomValue);
        QSignalSpy track(item.get(), &CameraItem::getTrackValue);
        QSignalSpy mode(item.get(), &CameraItem::getModeValue);
        QSignalSpy zones(item.get(), &CameraItem::getZoneInfo);
        QSignalSpy picture(item.get(), &CameraItem::snapshotReady);
        CgiCmdSession *session = item->getCgiCmdSession();
        session->sendCmd(105);
        session->sendCmd(100);
        session->sendCmd(101);
        // This one needs two requests, the zone count and then the zones themselves, so its signal
        // comes later than a single reply would bring it.
        session->sendCmd(102);
        session->sendCmd(0, false);
        QTRY_COMPARE(zones.count(), 1);
        QTRY_COMPARE(picture.count(), 1);
        // Only when no reply is outstanding are the other counts final and fit to be compared
        // without waiting.
        QTRY_COMPARE(repliesOf(session), 0);
        QCOMPARE(zoom.count(), 1);
        QCOMPARE(zoom.first().first().toInt(), 1);
        QCOMPARE(track.count(), 1);
        QCOMPARE(track.first().first().toInt(), 1);
        QCOMPARE(mode.count(), 1);
        QCOMPARE(mode.first().first().toInt(), 2);
        QCOMPARE(zones.first().first().value<QList<ZoneInfo>>().size(), 1);
        QCOMPARE(picture.first().first().toByteArray(), cam->snapshotJpeg());
    }

    // Calls the item's handlers directly, with no session or camera, to show that the arguments
    // pass through to the signals unchanged.
    void slotsEmitTheirSignals()
    {
        CameraItem item;
        QSignalSpy smart(&item, &CameraItem::getSmartShoot);
        QSignalSpy message(&item, &CameraItem::showSnapshotMessage);
        QSignalSpy zones(&item, &CameraItem::getZoneInfo);
        item.handleSmartShoot(1);
        item.handleShowSnapshotMessage(QStringLiteral("t"), QStringLiteral("m"));
        ZoneInfo zone;
        zone.x = 7;
        item.handleGetZoneInfo({zone});
        QCOMPARE(smart.count(), 1);
        QCOMPARE(smart.first().first().toInt(), 1);
        // The spy keeps each emission as a list of QVariant, so title and text are compared
        // together and in order.
        QCOMPARE(message.first(), (QList<QVariant>{QStringLiteral("t"), QStringLiteral("m")}));
        QCOMPARE(zones.first().first().value<QList<ZoneInfo>>().first().x, 7);
    }

    void releaseAndDestroy()
    {
        TestLogCapture capture;
        auto item = std::make_unique<CameraItem>();
        // Set before the first session is made, because the log lines matched at the end carry the
        // name.
        item->device.cameraName = QStringLiteral("Lobby");
        item->releaseCgiSession(); // nothing to release
        QCOMPARE(capture.matching(QStringLiteral("releaseCgiSession")).size(), 0);
        item->createCgiCmdSession(item.get());
        QPointer<CgiCmdSession> session = item->getCgiCmdSession();
        QVERIFY(session);
        item->releaseCgiSession();
        QVERIFY(session.isNull());
        QVERIFY(!item->getCgiCmdSession());

        item->createCgiCmdSession(item.get());
        session = item->getCgiCmdSession();
        int notices = 0;
        QObject watcher;
        connect(item.get(), &CameraItem::destroyNotify, &watcher, [&] { ++notices; });
        // Destroying the item has to release the second session too and send destroyNotify once.
        item.reset();
        // Detached only after the item is gone, so that lines logged while it is destroyed are
        // captured as well.
        capture.detach();
        QCOMPARE(notices, 1);
        QVERIFY(session.isNull());
        // Two sessions were made and two released, one by the explicit call and one with the item.
        // The first release call had no session and logged nothing.
        QCOMPARE(
            capture.matching(QStringLiteral("CameraItem::createCgiCmdSession ; CameraName : Lobby")).size(),
            2);
        QCOMPARE(
            capture.matching(QStringLiteral("CameraItem::releaseCgiSession ; CameraName : Lobby")).size(), 2);
        QCOMPARE(capture.levelOf(QStringLiteral("CameraItem::createCgiCmdSession")), 7);
    }

    void snapshotFolderReachesNewSessions()
    {
        CameraItem item;
        item.setSnapshotFolderSource([] { return QStringLiteral("/pictures"); });
        item.createCgiCmdSession(&item);
        // The source is a function, not a stored path, so it is checked for being set before it is
        // called.
        QVERIFY(item.snapshotFolderSource());
        QCOMPARE(item.snapshotFolderSource()(), QStringLiteral("/pictures"));
    }

    // The first family whose process-wide list (from the model list file) is
    // longer than the built-in one replaces the item's list; only that one.
    void processWideListsMerge()
    {
        const QStringList heron = CameraItem::builtInModelList(2) << QStringLiteral("BX-H490");
        // Only family 2's section, hr30, is in this file. Its list is the built-in one plus
        // BX-H490, so it is longer and takes over, while family 0 stays as built in.
        writeModelListFile(QStringLiteral("[SupportModel]\nModel=hr30\n[hr30]\nSeriesCnt=1\nSeries_1=%1\n")
                               .arg(heron.join(QLatin1Char(','))));
        CoreUtil::parseSupportModelList(nullptr);
        {
            CameraItem item;
            QCOMPARE(item.getSupportModelList(2), heron);
            QCOMPARE(item.getSupportModelList(0), CameraItem::builtInModelList(0));
            // Models that come from the file must also match without regard to case.
            item.device.cameraModel = QStringLiteral("bx-h490");
            QVERIFY(item.updateModelFlags());
            QVERIFY(item.isFamily(2));
        }

        const QStringList kestrel = CameraItem::builtInModelList(0) << QStringLiteral("BX-K190");
        // Both lists are now longer than the built-in ones. Family 0, from ks10, comes first and
        // wins, so family 2 falls back to its built-in list and BX-H490 is unknown again below.
        // The ks10 section has no SeriesCnt line, yet its one series must still be read.
        writeModelListFile(QStringLiteral("[SupportModel]\nModel=ks10,hr30\n[ks10]\nSeries_1=%1\n"
                                          "[hr30]\nSeriesCnt=1\nSeries_1=%2\n")
                               .arg(kestrel.join(QLatin1Char(',')), heron.join(QLatin1Char(','))));
        CoreUtil::parseSupportModelList(nullptr);
        CameraItem item;
        QCOMPARE(item.getSupportModelList(0), kestrel);
        QCOMPARE(item.getSupportModelList(2), CameraItem::builtInModelList(2));
        item.device.cameraModel = QStringLiteral("BX-H490");
        QVERIFY(!item.updateModelFlags());
    }
};

QTEST_GUILESS_MAIN(TstCameraItem)
#include "tst_cameraitem.moc"
