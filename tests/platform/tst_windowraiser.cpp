/*
 * Checks which top-level widgets raiseVisibleTopLevelWidgets() brings up and counts: minimized
 * windows are included and restored, while widgets never shown stay hidden and uncounted.
 */
#include "WindowRaiser.h"

#include <QMenu>
#include <QWidget>
#include <QtTest>

class TstWindowRaiser : public QObject
{
    Q_OBJECT

private slots:
    void raisesOnlyVisibleWindows()
    {
        QWidget hidden;
        hidden.setWindowTitle("log-in");
        QWidget minimized;
        minimized.setWindowTitle("main page");
        minimized.showMinimized();
        QWidget maximizedThenMinimized;
        maximizedThenMinimized.setWindowState(Qt::WindowMaximized | Qt::WindowMinimized);
        maximizedThenMinimized.show();
        QWidget normal;
        normal.show();
        QVERIFY(QTest::qWaitForWindowExposed(&normal));
        // The window system may apply the minimized state late, so wait for it before raising.
        QTRY_VERIFY(minimized.isMinimized());

        // The two minimized windows and the normal one.
        QCOMPARE(WindowRaiser::raiseVisibleTopLevelWidgets(), 3);
        QVERIFY(hidden.isHidden());
        QVERIFY(!minimized.isMinimized());
        QVERIFY(minimized.isVisible());
        QVERIFY(!maximizedThenMinimized.isMinimized());
        // Only the minimized state may go; a plain showNormal() would lose the maximized one too.
        QVERIFY(maximizedThenMinimized.isMaximized());
        QVERIFY(normal.isVisible());
    }

    void nothingVisibleRaisesNothing()
    {
        QWidget hidden;
        QMenu menu; // a popup is not a window of its own
        QCOMPARE(WindowRaiser::raiseVisibleTopLevelWidgets(), 0);
        QVERIFY(hidden.isHidden());
    }
};

QTEST_MAIN(TstWindowRaiser)
#include "tst_windowraiser.moc"
