// The main page's way-out state without any widget: which window closes are
// announced, that the log-out is announced once at teardown, and when the
// page counts as stopped.
#include <MainPageExitState.h>

#include <QtTest>

class TstMainPageExitState : public QObject
{
    Q_OBJECT

private slots:
    void freshPageRuns()
    {
        const MainPageExitState state;
        QVERIFY(!state.isLogoutStarted());
        QVERIFY(!state.isClosingByLogout());
        QVERIFY(!state.isTearingDown());
        QVERIFY(!state.isStopped());
    }

    void stoppedByLogoutOrTeardown_data()
    {
        QTest::addColumn<bool>("logout");
        QTest::addColumn<bool>("tearDown");
        QTest::newRow("log-out step") << true << false;
        QTest::newRow("teardown") << false << true;
        QTest::newRow("both") << true << true;
    }

    void stoppedByLogoutOrTeardown()
    {
        QFETCH(bool, logout);
        QFETCH(bool, tearDown);
        MainPageExitState state;
        if (logout)
            state.startLogout();
        if (tearDown)
            state.startTearDown();
        QVERIFY(state.isStopped());
        QCOMPARE(state.isLogoutStarted(), logout);
        QCOMPARE(state.isTearingDown(), tearDown);
        // Neither marks a close as the log-out's own.
        QVERIFY(!state.isClosingByLogout());
    }

    void closeAfterTheLogoutLabelIsNotAnnounced()
    {
        MainPageExitState state;
        state.logoutByLabel();
        state.startLogout();
        QVERIFY(state.isClosingByLogout());
        // The close the label caused is not the program's close; the next one is.
        QVERIFY(!state.takeCloseAnnouncement());
        QVERIFY(!state.isClosingByLogout());
        QVERIFY(state.takeCloseAnnouncement());
        QVERIFY(state.takeCloseAnnouncement());
    }

    void closeWithoutTheLabelIsAnnounced()
    {
        MainPageExitState state;
        state.startLogout();
        QVERIFY(state.takeCloseAnnouncement());
        QVERIFY(!state.isClosingByLogout());
    }

    void logoutAnnouncedOnceAtTeardown_data()
    {
        QTest::addColumn<bool>("byLabel");
        QTest::addColumn<bool>("announceAtTeardown");
        QTest::newRow("label announced it") << true << false;
        QTest::newRow("never announced") << false << true;
    }

    void logoutAnnouncedOnceAtTeardown()
    {
        QFETCH(bool, byLabel);
        QFETCH(bool, announceAtTeardown);
        MainPageExitState state;
        if (byLabel) {
            state.logoutByLabel();
            state.startLogout();
            state.noteLogoutAnnounced();
        }
        state.startLogout();
        QCOMPARE(state.takeFinalLogoutAnnouncement(), announceAtTeardown);
        // Whatever happened before, a second teardown call announces nothing.
        QVERIFY(!state.takeFinalLogoutAnnouncement());
    }
};

QTEST_APPLESS_MAIN(TstMainPageExitState)
#include "tst_mainpageexitstate.moc"
