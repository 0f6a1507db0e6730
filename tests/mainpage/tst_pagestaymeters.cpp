// The main page's stay-time meters without any widget: which stays end on
// each move, in which order, and that an idle meter sends nothing.
#include <PageStayMeters.h>

#include <QStringList>
#include <QtTest>

// Each test builds its own meters through makeMeters, and init empties what the sink recorded, so
// no stay carries over from one test to the next.
class TstPageStayMeters : public QObject
{
    Q_OBJECT

    QStringList sent; // names of the stays handed to the sink, oldest first
    int cameraLeft = 0;

    // The camera callback writes its marker into the same list as the stay names, so one
    // comparison checks the order between the two kinds of call. The seconds are dropped, as they
    // depend on how fast the test runs.
    PageStayMeters makeMeters()
    {
        return PageStayMeters([this](const QString &name, uint) { sent.append(name); },
                              [this] {
                                  ++cameraLeft;
                                  sent.append(QStringLiteral("<camera left>"));
                              });
    }

private slots:
    void init()
    {
        sent.clear();
        cameraLeft = 0;
    }

    // The first page entered is metered as PageCamera even though its index is 2; in the next
    // test, where page 2 follows another page, its stay ends as PageManagement.
    void firstPageOnlyStartsTheCameraMeter()
    {
        PageStayMeters meters = makeMeters();
        meters.enterPage(2);
        QCOMPARE(meters.pageName(), QString("PageCamera"));
        QVERIFY(sent.isEmpty());
        QCOMPARE(cameraLeft, 0);
    }

    // On a page change the page's own stay ends before the stay inside it: enterPage(1) sends
    // PageCamera and then UserGroup, enterPage(2) sends PageSetting and then SetupUser.
    void movesEndTheStaysInOrder()
    {
        PageStayMeters meters = makeMeters();
        meters.enterPage(0);
        meters.showGroup("AllGroup");
        meters.showGroup("UserGroup");
        meters.enterPage(1);
        meters.enterSetup(0);
        meters.enterSetup(1);
        QCOMPARE(meters.pageName(), QString("PageSetting"));
        QCOMPARE(meters.setupName(), QString("SetupUser"));
        QVERIFY(meters.groupIdle());
        meters.enterPage(2);
        QVERIFY(meters.setupIdle());
        meters.enterPage(0);
        QCOMPARE(sent, QStringList({"AllGroup", "PageCamera", "<camera left>", "UserGroup", "SetupDevice",
                                    "PageSetting", "SetupUser", "<camera left>", "PageManagement"}));
        QCOMPARE(cameraLeft, 2);
    }

    void idleMetersSendNothing()
    {
        PageStayMeters meters = makeMeters();
        meters.closeGroup();
        meters.closeSetup();
        QVERIFY(sent.isEmpty());
        meters.showGroup("AllGroup");
        meters.closeGroup();
        meters.closeGroup();
        QCOMPARE(sent, QStringList({"AllGroup"}));
    }

    void pageStayAtShutdown()
    {
        // Starts at 99 so that the 0 checked below can only come from a call to the sink.
        uint seconds = 99;
        PageStayMeters never([&](const QString &, uint s) { seconds = s; }, {});
        never.closePage();
        QCOMPARE(seconds, 0u); // a meter that never started sends 0 s

        PageStayMeters meters = makeMeters();
        meters.enterPage(0);
        meters.closePage();
        QCOMPARE(sent, QStringList({"PageCamera"}));
    }
};

QTEST_GUILESS_MAIN(TstPageStayMeters)
#include "tst_pagestaymeters.moc"
