// The view's paging without any widget: cameras per page of each layout, the
// last page of 0, 1, 4, 5, 16, 17 and 33 cameras, the page of a camera, the
// number of pages, and the least time between two page turns.
#include <ViewPager.h>

#include <QtTest>

class TstViewPager : public QObject
{
    Q_OBJECT

private slots:
    void pageSize_data()
    {
        QTest::addColumn<int>("layout");
        QTest::addColumn<int>("size");
        QTest::newRow("one camera") << int(ViewPager::OneLayout) << 1;
        QTest::newRow("four") << int(ViewPager::FourLayout) << 4;
        QTest::newRow("sixteen") << int(ViewPager::SixteenLayout) << 16;
        QTest::newRow("NDI page") << 3 << 0;
        QTest::newRow("negative") << -1 << 0;
    }
    void pageSize()
    {
        QFETCH(int, layout);
        QFETCH(int, size);
        QCOMPARE(ViewPager::pageSize(layout), size);
    }

    // Every page of count cameras; only the last one says so.
    void lastPage_data()
    {
        QTest::addColumn<int>("layout");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("pages");
        QTest::newRow("four, none") << int(ViewPager::FourLayout) << 0 << 1;
        QTest::newRow("four, one") << int(ViewPager::FourLayout) << 1 << 1;
        QTest::newRow("four, a full page") << int(ViewPager::FourLayout) << 4 << 1;
        QTest::newRow("four, five") << int(ViewPager::FourLayout) << 5 << 2;
        QTest::newRow("four, seventeen") << int(ViewPager::FourLayout) << 17 << 5;
        QTest::newRow("sixteen, sixteen") << int(ViewPager::SixteenLayout) << 16 << 1;
        QTest::newRow("sixteen, seventeen") << int(ViewPager::SixteenLayout) << 17 << 2;
        QTest::newRow("sixteen, 33") << int(ViewPager::SixteenLayout) << 33 << 3;
        QTest::newRow("one, none") << int(ViewPager::OneLayout) << 0 << 1;
        QTest::newRow("one, five") << int(ViewPager::OneLayout) << 5 << 5;
    }
    void lastPage()
    {
        QFETCH(int, layout);
        QFETCH(int, count);
        QFETCH(int, pages);
        QCOMPARE(ViewPager::pageCount(layout, count), count == 0 ? 0 : pages);
        ViewPager pager;
        for (int page = 0; page < pages; ++page) {
            pager.setPage(page);
            QCOMPARE(pager.isLastPage(layout, count), page == pages - 1);
        }
        // A page past the end (before a removal is re-laid) is not the last,
        // unless there are no cameras at all.
        pager.setPage(pages);
        QCOMPARE(pager.isLastPage(layout, count), count == 0);
    }

    void layoutWithoutPages()
    {
        ViewPager pager;
        pager.setPage(0);
        QVERIFY(pager.isLastPage(3, 20));
        QCOMPARE(ViewPager::pageOf(3, 7), -1);
        QCOMPARE(ViewPager::pageCount(3, 20), 0);
    }

    void pageOfACamera_data()
    {
        QTest::addColumn<int>("layout");
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("page");
        QTest::newRow("one, first") << int(ViewPager::OneLayout) << 0 << 0;
        QTest::newRow("one, eighth") << int(ViewPager::OneLayout) << 7 << 7;
        QTest::newRow("four, fourth") << int(ViewPager::FourLayout) << 3 << 0;
        QTest::newRow("four, fifth") << int(ViewPager::FourLayout) << 4 << 1;
        QTest::newRow("four, seventeenth") << int(ViewPager::FourLayout) << 16 << 4;
        QTest::newRow("sixteen, sixteenth") << int(ViewPager::SixteenLayout) << 15 << 0;
        QTest::newRow("sixteen, seventeenth") << int(ViewPager::SixteenLayout) << 16 << 1;
    }
    void pageOfACamera()
    {
        QFETCH(int, layout);
        QFETCH(int, index);
        QFETCH(int, page);
        QCOMPARE(ViewPager::pageOf(layout, index), page);
    }

    void turnsStepOnePage()
    {
        ViewPager pager;
        QCOMPARE(pager.page(), -1);
        pager.setPage(0);
        pager.next();
        pager.next();
        QCOMPARE(pager.page(), 2);
        pager.previous();
        QCOMPARE(pager.page(), 1);
    }

    // The least time between turns: a second turn inside it is refused, and
    // the clock counts from the last turn done (an hour cannot pass here).
    void leastTimeBetweenTurns()
    {
        ViewPager pager;
        QCOMPARE(pager.interval(), ViewPager::DefaultIntervalMs);
        QCOMPARE(ViewPager::DefaultIntervalMs, 100);
        pager.setInterval(3600 * 1000);
        QVERIFY(!pager.mayTurn());
        pager.setInterval(0);
        QVERIFY(pager.mayTurn());
        pager.turned();
        QVERIFY(pager.mayTurn());
        pager.setInterval(3600 * 1000);
        QVERIFY(!pager.mayTurn());
        // Past the least time, a turn is allowed again.
        pager.setInterval(20);
        QTRY_VERIFY_WITH_TIMEOUT(pager.mayTurn(), 15000);
        pager.turned();
        pager.setInterval(3600 * 1000);
        QVERIFY(!pager.mayTurn());
    }
};

QTEST_APPLESS_MAIN(TstViewPager)
#include "tst_viewpager.moc"
