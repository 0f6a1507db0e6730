// The main page's screen changes on their own, without a window: a host that
// records each application, a second screen added to the application through
// the window-system interface, and the queue between them. A change that
// arrives while one is applied is applied once after it and never waited for,
// a change to a hidden window waits for the show, and switching screens moves
// the watch.
#include <ScreenChangeQueue.h>

#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QtTest>
#include <qpa/qplatformscreen.h>
#include <qpa/qwindowsysteminterface.h>

#include <memory>

namespace {

// A screen the test adds to the application and changes as a display would.
class SpareScreen : public QPlatformScreen
{
public:
    QRect geometry() const override { return QRect(1920, 0, 1280, 720); }
    int depth() const override { return 32; }
    QImage::Format format() const override { return QImage::Format_RGB32; }
};

} // namespace

class TstScreenChangeQueue : public QObject
{
    Q_OBJECT

    bool shown = true;
    QList<QRect> appliedGeometries;
    // Runs inside the next application (once), as a nested event would.
    std::function<void()> duringApplication;
    std::unique_ptr<ScreenChangeQueue> queue;

    QScreen *addScreen()
    {
        auto *platformScreen = new SpareScreen;
        QWindowSystemInterface::handleScreenAdded(platformScreen);
        return platformScreen->screen();
    }
    static void changeGeometry(QScreen *screen, const QRect &geometry)
    {
        QWindowSystemInterface::handleScreenGeometryChange(screen, geometry, geometry);
        QWindowSystemInterface::flushWindowSystemEvents();
    }

private slots:
    void init()
    {
        shown = true;
        appliedGeometries.clear();
        duringApplication = nullptr;
        ScreenChangeQueue::Host host;
        host.isShown = [this] { return shown; };
        host.apply = [this](const QRect &geometry) {
            appliedGeometries << geometry;
            if (auto nested = std::exchange(duringApplication, nullptr))
                nested();
        };
        queue = std::make_unique<ScreenChangeQueue>(std::move(host));
    }
    void cleanup() { queue.reset(); }

    // Changes that arrive while the first is applied: none is applied inside
    // the running one; the latest is applied once right after it.
    void changesDuringAnApplication_data()
    {
        QTest::addColumn<int>("nested");
        QTest::addColumn<int>("applications");
        QTest::newRow("none") << 0 << 1;
        QTest::newRow("one") << 1 << 2;
        QTest::newRow("three") << 3 << 2;
    }
    void changesDuringAnApplication()
    {
        QFETCH(int, nested);
        QFETCH(int, applications);
        const QRect first(0, 0, 1920, 1080);
        QList<int> seenWhenNestedReturned;
        duringApplication = [&] {
            for (int n = 1; n <= nested; ++n) {
                queue->apply(QRect(n * 10, 0, 1280, 720));
                seenWhenNestedReturned << appliedGeometries.size();
            }
        };
        queue->apply(first);
        QCOMPARE(queue->applications(), applications);
        QCOMPARE(appliedGeometries.size(), applications);
        QCOMPARE(appliedGeometries.first(), first);
        if (nested > 0)
            QCOMPARE(appliedGeometries.last(), QRect(nested * 10, 0, 1280, 720));
        // Each nested call came back at once, with only the running change applied.
        QCOMPARE(seenWhenNestedReturned, QVector<int>(nested, 1).toList());
        // The queue is free again: the next change is applied at once.
        queue->apply(first);
        QCOMPARE(queue->applications(), applications + 1);
    }

    void hiddenWindowWaitsForTheShow()
    {
        shown = false;
        queue->offer(QRect(0, 0, 1280, 720));
        queue->offer(QRect(0, 0, 1024, 768));
        QVERIFY(appliedGeometries.isEmpty());
        QCOMPARE(queue->applications(), 0);
        shown = true;
        queue->applyKept();
        QCOMPARE(appliedGeometries, QList<QRect>{QRect(0, 0, 1024, 768)});
        // Kept once: a second show applies nothing.
        queue->applyKept();
        QCOMPARE(queue->applications(), 1);
        // Shown, an offer is applied at once.
        queue->offer(QRect(0, 0, 1920, 1080));
        QCOMPARE(appliedGeometries.last(), QRect(0, 0, 1920, 1080));
        QCOMPARE(queue->applications(), 2);
    }

    void showWithoutAKeptChangeAppliesNothing()
    {
        queue->applyKept();
        QCOMPARE(queue->applications(), 0);
    }

    // The watched screen's notices are passed on; after a switch only the
    // new screen's, and watching the same screen again connects nothing twice.
    void screenSwitchMovesTheWatch()
    {
        QScreen *primary = QGuiApplication::primaryScreen();
        QVERIFY(primary);
        QScreen *spare = addScreen();
        QVERIFY(spare);
        QVERIFY(spare != primary);
        QSignalSpy geometries(queue.get(), &ScreenChangeQueue::geometryChanged);
        QSignalSpy dpis(queue.get(), &ScreenChangeQueue::dotsPerInchChanged);

        queue->watch(primary);
        queue->watch(nullptr);
        QCOMPARE(queue->watchedScreen(), primary);
        queue->watch(spare);
        queue->watch(spare);
        QCOMPARE(queue->watchedScreen(), spare);
        // Each of the watched screen's own notices of its dots per inch, once.
        QSignalSpy screenDpis(spare, &QScreen::logicalDotsPerInchChanged);
        const QRect primaryGeometry = primary->geometry();
        changeGeometry(primary, primaryGeometry.adjusted(0, 0, -100, -100));
        changeGeometry(primary, primaryGeometry);
        QCOMPARE(geometries.count(), 0);
        changeGeometry(spare, QRect(1920, 0, 1024, 768));
        QCOMPARE(geometries.count(), 1);
        QCOMPARE(geometries.at(0).at(0).toRect(), QRect(1920, 0, 1024, 768));
        QWindowSystemInterface::handleScreenLogicalDotsPerInchChange(spare, 144, 144);
        QWindowSystemInterface::flushWindowSystemEvents();
        QVERIFY(!screenDpis.isEmpty());
        QCOMPARE(dpis.count(), screenDpis.count());
        QCOMPARE(dpis.last().at(0).toReal(), 144.0);
        // Notices only, never an application by themselves.
        QCOMPARE(queue->applications(), 0);

        // (A new dots per inch may change the screen's geometry as well.)
        const int watchedNotices = geometries.count();
        queue->stopWatching();
        QVERIFY(!queue->watchedScreen());
        changeGeometry(spare, QRect(1920, 0, 1280, 720));
        QCOMPARE(geometries.count(), watchedNotices);
        // Back to the primary screen.
        queue->watch(primary);
        changeGeometry(primary, primaryGeometry.adjusted(0, 0, -100, -100));
        changeGeometry(primary, primaryGeometry);
        QCOMPARE(geometries.count(), watchedNotices + 2);

        // A screen that goes away is no longer watched.
        queue->watch(spare);
        QWindowSystemInterface::handleScreenRemoved(spare->handle());
        QVERIFY(!queue->watchedScreen());
    }
};

QTEST_MAIN(TstScreenChangeQueue)
#include "tst_screenchangequeue.moc"
