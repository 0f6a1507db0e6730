// Lumavex's window in-process: how it is built with and without a tray icon,
// closing it, the tray's Quit with and without Vantiro's command connection,
// and the order of its shutdown.
#include "LinkTestClient.h"
#include "NdiEngineKit.h"
#include "NdiStandInKit.h"
#include "TestLogCapture.h"

#include <DialogService.h>
#include <NDIServer.h>
#include <Util.h>

#include <QAction>
#include <QApplication>
#include <QEventLoop>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QtTest>

#include <memory>

namespace {
const QString ToolTip =
    QStringLiteral("Braxel NDI Service - Version 1.1.1002.0\nBraxel NDI runtime stand-in 5.0");

// Runs a local event loop in which start is called; the loop's result: 0 when
// something quit the application's loops, 1 when done() came true first, 2
// after 10 s.
int runLoop(const std::function<void()> &start, const std::function<bool()> &done)
{
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.exit(1);
    });
    poll.start(20);
    QTimer::singleShot(0, &loop, start);
    QTimer::singleShot(10000, &loop, [&] { loop.exit(2); });
    return loop.exec();
}
} // namespace

class TstDialogService : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void windowAsBuilt();
    void withoutTrayItIsHiddenAndServes();
    void closingOnlyHidesWhileTheTrayIconShows_data();
    void closingOnlyHidesWhileTheTrayIconShows();
    void shutdownRunsInOrderAndClosesTheLog();
    // Last: an application quit leaves the thread's event loops quitting.
    void quitNotifiesVantiroOrEndsTheLoop();

private:
    DialogService *makeWindow(bool trayIcon);

    std::unique_ptr<NdiStandInKit::Scenario> scenario;
    std::unique_ptr<NdiRuntime> runtime;
    std::unique_ptr<DialogService> window;
};

void TstDialogService::initTestCase()
{
    // As main: a hidden window must not end the program.
    QApplication::setQuitOnLastWindowClosed(false);
    scenario = std::make_unique<NdiStandInKit::Scenario>();
    QVERIFY(scenario->writeSources(
        {NdiStandInKit::source(QStringLiteral("BRAXEL (PTZ-ONE)"), QStringLiteral("127.0.0.2:5961"))}));
    runtime = std::make_unique<NdiRuntime>(NdiStandInKit::libraryPath(5));
    QVERIFY(runtime->isLoaded());
}

void TstDialogService::init()
{
    Util::resetForTests();
}

void TstDialogService::cleanup()
{
    window.reset();
    // The window's destructor closes Lumavex's log.
    Util::resetForTests();
}

DialogService *TstDialogService::makeWindow(bool trayIcon)
{
    DialogService::Options options;
    options.trayIcon = trayIcon;
    options.timing = NdiEngineKit::quickTiming();
    options.runtime = runtime.get();
    window = std::make_unique<DialogService>(options);
    return window.get();
}

void TstDialogService::windowAsBuilt()
{
    DialogService *dialog = makeWindow(true);
    QCOMPARE(dialog->objectName(), QStringLiteral("DialogService"));
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Braxel NDI Service"));
    QCOMPARE(dialog->size(), QSize(400, 100));
    const Qt::WindowFlags flags =
        Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;
    QCOMPARE(dialog->windowFlags() & flags, flags);
    QVERIFY(!(dialog->windowFlags() & Qt::WindowMinMaxButtonsHint));

    QCOMPARE(dialog->getTrayIconMenu()->actions().size(), 1);
    QCOMPARE(dialog->getTrayIconMenu()->actions().first(), dialog->getQuitAction());
    QCOMPARE(dialog->getQuitAction()->text(), QStringLiteral("&Quit"));
    QSystemTrayIcon *tray = dialog->getTrayIcon();
    QVERIFY(tray);
    QVERIFY(tray->isVisible());
    QCOMPARE(tray->contextMenu(), dialog->getTrayIconMenu());
    QVERIFY(!tray->icon().isNull());
    QCOMPARE(tray->toolTip(), ToolTip);
    QCOMPARE(dialog->getToolTipText(), ToolTip);
    QVERIFY(!dialog->windowIcon().isNull());
    QVERIFY(!QImage(QStringLiteral(":/images/Braxel NDI Service.png")).isNull());
    QVERIFY(!QImage(QStringLiteral(":/images/Braxel NDI Service.ico")).isNull());

    // Shown by main, hidden again at once: only the tray icon stays.
    dialog->show();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->isVisible(), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(dialog->getServer()->isListening(), 10000);
}

void TstDialogService::withoutTrayItIsHiddenAndServes()
{
    DialogService *dialog = makeWindow(false);
    QVERIFY(!dialog->getTrayIcon());
    QCOMPARE(dialog->getToolTipText(), ToolTip);
    QTRY_VERIFY_WITH_TIMEOUT(dialog->getServer()->isListening(), 10000);
    QVERIFY(!dialog->isVisible());
    LinkTestClient command(NdiCommandConnection);
    QVERIFY(command.connectAndRegister(dialog->getServer()->listenPath()));
    QVERIFY(command.waitForCount(Control_QueryAllGroupInfo_Request, 1));
    QVERIFY(!dialog->isVisible());
}

void TstDialogService::closingOnlyHidesWhileTheTrayIconShows_data()
{
    QTest::addColumn<bool>("trayIcon");
    QTest::addColumn<bool>("iconShown");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("tray icon shown") << true << true << false;
    QTest::newRow("tray icon hidden") << true << false << true;
    QTest::newRow("no tray") << false << false << true;
}

void TstDialogService::closingOnlyHidesWhileTheTrayIconShows()
{
    QFETCH(bool, trayIcon);
    QFETCH(bool, iconShown);
    QFETCH(bool, accepted);
    DialogService *dialog = makeWindow(trayIcon);
    if (trayIcon && !iconShown)
        dialog->getTrayIcon()->hide();
    // Past the hide of the start.
    QTest::qWait(20);
    dialog->show();
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->close(), accepted);
    QVERIFY(!dialog->isVisible());
    // Either way Lumavex goes on serving.
    QVERIFY(dialog->getServer()->isRunning());
}

void TstDialogService::shutdownRunsInOrderAndClosesTheLog()
{
    TestLogCapture logs;
    DialogService *dialog = makeWindow(true);
    QTRY_VERIFY_WITH_TIMEOUT(dialog->getServer()->isListening(), 10000);
    LinkTestClient command(NdiCommandConnection);
    QVERIFY(command.connectAndRegister(dialog->getServer()->listenPath()));
    QVERIFY(command.waitForCount(Control_QueryAllGroupInfo_Request, 1));
    const QString path = dialog->getServer()->listenPath();

    window.reset();
    const QStringList texts = logs.texts();
    const int start = texts.indexOf(QStringLiteral("DialogService::~DialogService start"));
    const int closing = texts.indexOf(QStringLiteral("DialogService::readyToClose"));
    const int stop = texts.indexOf(QStringLiteral("NDIServer::stopServer"));
    const int end = texts.indexOf(QStringLiteral("DialogService::~DialogService end"));
    QVERIFY(start >= 0);
    QVERIFY(closing > start);
    QVERIFY(stop > closing);
    QVERIFY(end > stop);
    QCOMPARE(end, texts.size() - 1);
    QCOMPARE(logs.levelOf(QStringLiteral("DialogService::~DialogService start")), 4);
    QCOMPARE(logs.levelOf(QStringLiteral("DialogService::readyToClose")), 7);
    QCOMPARE(logs.levelOf(QStringLiteral("DialogService::~DialogService end")), 4);
    // The log is closed; the connection and the socket are gone.
    Util::writeLog(2, QStringLiteral("after the end"));
    QVERIFY(!logs.contains(QStringLiteral("after the end")));
    QVERIFY(command.waitForEnd());
    QVERIFY(!QFile::exists(path));
}

void TstDialogService::quitNotifiesVantiroOrEndsTheLoop()
{
    DialogService *dialog = makeWindow(true);
    QTRY_VERIFY_WITH_TIMEOUT(dialog->getServer()->isListening(), 10000);
    auto command = std::make_unique<LinkTestClient>(NdiCommandConnection);
    QVERIFY(command->connectAndRegister(dialog->getServer()->listenPath()));
    QVERIFY(command->waitForCount(Control_QueryAllGroupInfo_Request, 1));

    // With Vantiro's command connection: the notice, and Lumavex goes on.
    const int withCommand = runLoop([dialog] { dialog->getQuitAction()->trigger(); },
                                    [&] { return command->countOf(Control_App_Quit) > 0; });
    QCOMPARE(withCommand, 1);
    QVERIFY(command->roundTrip());
    QCOMPARE(command->countOf(Control_App_Quit), 1);
    const LinkTestClient::Frame notice = command->framesOf(Control_App_Quit).first();
    QCOMPARE(notice.message.did, NdiNoDeviceDid);
    QCOMPARE(notice.raw, QByteArray::fromHex("00000008"
                                             "56616e7469726f00"
                                             "0000270f"
                                             "00000013"
                                             "00000000"));

    // Vantiro closes; then Quit ends the loop with 0.
    command->close();
    command.reset();
    QTRY_VERIFY_WITH_TIMEOUT(dialog->getServer()->isCommandDown(), 10000);
    const int without = runLoop([dialog] { dialog->goToQuit(); }, [] { return false; });
    QCOMPARE(without, 0);
}

QTEST_MAIN(TstDialogService)
#include "tst_dialogservice.moc"
