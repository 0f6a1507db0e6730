// Whether a widget can be seen: shown or hidden itself, its window hidden,
// minimised and restored, and moved into another window; each change told once.

#include "ViewTestKit.h"

#include <WindowSeenWatcher.h>

#include <QSignalSpy>
#include <QtTest>

using namespace ViewTestKit;

namespace {
// An upper limit only: the QTRY macros go on as soon as their condition holds.
constexpr int waitMs = 10000;
}

class TstWindowSeenWatcher : public QObject
{
    Q_OBJECT

private slots:
    void followsWidgetAndWindow()
    {
        QWidget window;
        // The window owns this child. The watcher is declared later, so it is destroyed before the
        // widget it watches.
        auto *inner = new QWidget(&window);
        window.resize(200, 100);
        WindowSeenWatcher watcher(inner);
        QVERIFY(!watcher.isSeen());
        QSignalSpy changes(&watcher, &WindowSeenWatcher::seenChanged);
        window.show();
        QTRY_VERIFY_WITH_TIMEOUT(watcher.isSeen(), waitMs);
        QCOMPARE(changes.count(), 1);
        // takeFirst() also removes this entry, so the count below starts at the minimising.
        QCOMPARE(changes.takeFirst().at(0).toBool(), true);

        // Each step waits for its state before the next, so that no two changes can merge and
        // upset the count of six.
        window.showMinimized();
        QTRY_VERIFY_WITH_TIMEOUT(!watcher.isSeen(), waitMs);
        window.showNormal();
        QTRY_VERIFY_WITH_TIMEOUT(watcher.isSeen(), waitMs);
        window.hide();
        QTRY_VERIFY_WITH_TIMEOUT(!watcher.isSeen(), waitMs);
        window.show();
        QTRY_VERIFY_WITH_TIMEOUT(watcher.isSeen(), waitMs);
        inner->hide();
        QTRY_VERIFY_WITH_TIMEOUT(!watcher.isSeen(), waitMs);
        inner->show();
        QTRY_VERIFY_WITH_TIMEOUT(watcher.isSeen(), waitMs);
        // Every change once, alternating.
        QCOMPARE(changes.count(), 6);
        // Entry 0 is the minimising (false), entry 1 the restoring (true), and so on to entry 5,
        // the child shown again (true).
        for (int i = 0; i < changes.count(); ++i)
            QCOMPARE(changes.at(i).at(0).toBool(), i % 2 == 1);
        // Nothing told when nothing changed.
        window.raise();
        QCoreApplication::processEvents();
        QCOMPARE(changes.count(), 6);
    }

    // Moved into another window: that window's state counts from then on.
    void followsANewWindow()
    {
        QWidget first, second;
        auto *inner = new QWidget(&first);
        WindowSeenWatcher watcher(inner);
        first.show();
        second.show();
        QTRY_VERIFY_WITH_TIMEOUT(watcher.isSeen(), waitMs);
        inner->setParent(&second);
        // setParent() hides the widget, so it must be shown again to be seen in the second window.
        inner->show();
        first.hide();
        // The watcher is already seen at this point, so pending events of the first window are
        // handled before the check.
        QCoreApplication::processEvents();
        QTRY_VERIFY_WITH_TIMEOUT(watcher.isSeen(), waitMs);
        second.showMinimized();
        QTRY_VERIFY_WITH_TIMEOUT(!watcher.isSeen(), waitMs);
    }
};

int main(int argc, char **argv)
{
    initApplication();
    QApplication app(argc, argv);
    TstWindowSeenWatcher test;
    // The number of failed tests becomes the exit code.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_windowseenwatcher.moc"
