// The serial controller's settings and test dialog, offscreen: the port list
// comes through the dialog's seam (pseudo-terminals are not listed by the
// system), tests run against a socat pseudo-terminal pair, settings go to the
// real settings file of the test's HOME, and usage events are built by a real
// statistics manager.
#include "DialogPTZControllerSetting.h"
#include "PTZControllerHandler.h"
#include "SerialPtyPair.h"
#include "TestLogCapture.h"
// The message-box and form-loader helpers of the widget tests.
#include "../widgets/WidgetTestHelpers.h"

#include <AppGlobals.h>
#include <GoogleAnalyticsManager.h>
#include <Util.h>

#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextBrowser>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <memory>

using WidgetTest::whenModal;
// Lets QList<PortEntry> serve as the type of a test-data column, as storedPortSelection_data does
// with Ports. The macro has to stand at global scope, so it comes before the unnamed namespace.
Q_DECLARE_METATYPE(DialogPTZControllerSetting::PortEntry)

namespace {
using Ports = QList<DialogPTZControllerSetting::PortEntry>;

// Turns a spaced frame listing into raw bytes: "81 09 04 35 FF" becomes five bytes, ready to be
// written to the pseudo-terminal.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// The settings section that the tests fill before a dialog is built and read back after a save.
const QString Group = QStringLiteral("PTZController");
// The handler's session ends within milliseconds; a loaded machine may take
// longer than the dialog's own second, never ten.
constexpr int WaitSteps = 1000;

// Finds a descendant by type and object name. A miss aborts the whole run through qFatal instead
// of returning null, so callers use the result without checking it. Renaming a widget in the
// dialog's form therefore stops the run here.
template<class T> T *child(QWidget *dialog, const char *name)
{
    T *widget = dialog->findChild<T *>(QLatin1String(name));
    if (!widget)
        qFatal("no widget %s", name);
    return widget;
}

// The lines of the test log, each without its time prefix (checked on the way).
QStringList logLines(QWidget *dialog, bool *allPrefixed = nullptr)
{
    // Matches a stamp such as "[12:34:56.789] ", fifteen characters with the trailing space. It is
    // static so that the pattern is built once, although logLines is called many times.
    static const QRegularExpression prefix(QStringLiteral("^\\[\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d\\] "));
    QStringList lines;
    bool ok = true;
    const QStringList raw =
        child<QTextBrowser>(dialog, "textBrowser")->toPlainText().split(QLatin1Char('\n'));
    for (const QString &line : raw) {
        // Splitting an empty text yields one empty string. Skipping it makes an empty log come
        // back as an empty list, which noPortSaysSo compares against for a dialog that has a port.
        if (line.isEmpty())
            continue;
        const QRegularExpressionMatch match = prefix.match(line);
        ok = ok && match.hasMatch();
        // Without a match the captured length is 0, so the line is kept whole and only the ok flag
        // tells that its prefix was missing.
        lines << line.mid(match.capturedLength());
    }
    if (allPrefixed)
        *allPrefixed = ok;
    return lines;
}

// Picks an item as the operator would (activated is what the dialog listens to).
void pick(QComboBox *combo, const QString &text)
{
    // The text must equal the whole item, case included, for instance "COM3(USB Serial Port)". On
    // a miss the check below records the failure and leaves pick alone; the calling test goes on
    // to its next statement.
    const int index = combo->findText(text);
    QVERIFY2(index >= 0, qPrintable(text));
    // Setting the index from code does not emit activated, so the signal is raised by hand
    // afterwards. The index goes first so that the dialog's slot already finds the new choice in
    // the list.
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}
} // namespace

// Drives the dialog through its widgets and judges it by its test log, the captured application
// log and the settings file. Each test first sets the port lister and the stored settings, because
// the dialog takes both in while it is constructed. Tests that need a live line write frames into
// the pseudo-terminal once the dialog's test handler is reading, then wait for isTesting to turn
// false. The lister, the settings file and appResolution outlive a dialog, so init and cleanup
// reset them around every test function and data row.
class TstDialogPTZControllerSetting : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void storedPortSelection_data();
    void storedPortSelection();
    void storedSpeedSelection_data();
    void storedSpeedSelection();
    void silentControllerTimesOut();
    void commandDuringTest_data();
    void commandDuringTest();
    void panTiltOnlyTimesOut();
    void portLostDuringTestFails();
    void openFailureThenRetry();
    void returnOnTestKeepsItsFocus_data();
    void returnOnTestKeepsItsFocus();
    void portListChangeWarnsOnce();
    void noPortSaysSo();
    void saveWritesPortAndSpeed();
    void saveNeedsBothChoices();
    void usageEvents();
    void layouts_data();
    void layouts();

private:
    // Replaces the static port lister, so it also reaches dialogs that are already open, at their
    // next updatePortList.
    void listPorts(const Ports &ports);
    // A dialog on the pty, its speed stored as 9600, test ticks of tickMs.
    std::unique_ptr<DialogPTZControllerSetting> ptyDialog(int tickMs);

    // Made once for the whole run and emptied in init, so counts of matching messages cover the
    // current test or data row only.
    std::unique_ptr<TestLogCapture> logs;
    // A fresh pair for each test or row, since portLostDuringTestFails stops its pair halfway
    // through.
    std::unique_ptr<SerialPtyPair> pty;
};

void TstDialogPTZControllerSetting::initTestCase()
{
    QCoreApplication::setOrganizationName(QString());
    QCoreApplication::setApplicationName(QStringLiteral("Vantiro"));
    // Creates only the directory. The file itself is deleted in init, and its absence stands for
    // an installation with nothing stored.
    QDir().mkpath(QFileInfo(Util::getSystemSettingPath()).path());
    logs = std::make_unique<TestLogCapture>();
}

void TstDialogPTZControllerSetting::init()
{
    // Qt Test calls init before every data row as well, so a row that writes no Port or Speed does
    // not see the values of the row before it.
    QFile::remove(Util::getSystemSettingPath());
    logs->clear();
    // A global that layouts changes; the other tests expect the 1080 form.
    appResolution = 1080;
    pty = std::make_unique<SerialPtyPair>();
    QVERIFY2(pty->start(), qPrintable(pty->error()));
}

void TstDialogPTZControllerSetting::cleanup()
{
    // Dialogs (and their test handlers) are gone; let their deferred deletes run.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Empties the static lister. It holds a copy of this test's ports, which would otherwise still
    // be listed when the next test builds a dialog.
    DialogPTZControllerSetting::setPortLister({});
    pty.reset();
    appResolution = 1080;
}

void TstDialogPTZControllerSetting::listPorts(const Ports &ports)
{
    // Captures the list by value: callers pass temporaries, while the dialog calls the lister
    // later, on construction and on each updatePortList.
    DialogPTZControllerSetting::setPortLister([ports] { return ports; });
}

// Stores the settings before building the dialog, so that port and speed are already selected and
// Test is enabled when it is returned. The tick length decides how a test can end: the log shows
// five ticks before the time-out, so 20 ms gives up quickly, while 2000 ms leaves seconds for a
// frame to be answered.
std::unique_ptr<DialogPTZControllerSetting> TstDialogPTZControllerSetting::ptyDialog(int tickMs)
{
    // The description makes the item text the device path followed by "(pty)", the form the log
    // lines are compared with.
    listPorts({{pty->devicePath(), QStringLiteral("pty")}});
    Util::writeSettingString(Group, QStringLiteral("Port"), pty->devicePath());
    Util::writeSettingString(Group, QStringLiteral("Speed"), QStringLiteral("9600"));
    auto dialog = std::make_unique<DialogPTZControllerSetting>();
    dialog->setTestTickInterval(tickMs);
    dialog->setWaitTestFinishSteps(WaitSteps);
    return dialog;
}

void TstDialogPTZControllerSetting::storedPortSelection_data()
{
    QTest::addColumn<Ports>("ports");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("selected"); // empty: nothing selected
    // COM10 stands before COM1 on purpose. A search for items that merely start with "COM1" would
    // stop at "COM10(USB A)" instead of reaching "COM1(USB B)".
    const Ports com{{"COM10", "USB A"}, {"COM1", "USB B"}, {"COM3", "USB Serial Port"}};
    const Ports tty{{"ttyUSB10", "FT232R"}, {"ttyUSB1", "CP2102"}};
    QTest::newRow("COM1 with COM10 listed first") << com << "COM1"
                                                  << "COM1(USB B)";
    QTest::newRow("COM10") << com << "COM10"
                           << "COM10(USB A)";
    QTest::newRow("ttyUSB1 with ttyUSB10 listed first") << tty << "ttyUSB1"
                                                        << "ttyUSB1(CP2102)";
    QTest::newRow("not listed") << com << "COM4"
                                << "";
    // Every listed item begins with "COM", yet none may be selected: the stored name has to equal
    // a port's whole name. The next row shows that its case counts too.
    QTest::newRow("a prefix only") << com << "COM"
                                   << "";
    QTest::newRow("other case") << com << "com1"
                                << "";
    QTest::newRow("nothing stored") << com << ""
                                    << "";
    QTest::newRow("no ports") << Ports{} << "COM1"
                              << "";
}

void TstDialogPTZControllerSetting::storedPortSelection()
{
    QFETCH(Ports, ports);
    QFETCH(QString, stored);
    QFETCH(QString, selected);
    listPorts(ports);
    // An empty value leaves the key out of the file altogether, which is the state of a first
    // start, rather than storing an empty string.
    if (!stored.isEmpty())
        Util::writeSettingString(Group, QStringLiteral("Port"), stored);
    // A valid speed in every row, so that whether Save and Test are enabled depends on the port
    // alone.
    Util::writeSettingInt(Group, QStringLiteral("Speed"), 9600);
    DialogPTZControllerSetting dialog;
    auto *combo = child<QComboBox>(&dialog, "comboBoxPort");
    QCOMPARE(combo->count(), ports.size());
    for (int i = 0; i < ports.size(); ++i)
        QCOMPARE(combo->itemText(i), QStringLiteral("%1(%2)").arg(ports[i].name, ports[i].description));
    QCOMPARE(combo->currentText(), selected);
    // Checks the index as well as the text: with nothing selected it has to be negative, not
    // merely point at an item whose text is blank.
    QCOMPARE(combo->currentIndex() >= 0, !selected.isEmpty());
    QCOMPARE(child<QPushButton>(&dialog, "btnSave")->isEnabled(), !selected.isEmpty());
    QCOMPARE(child<QPushButton>(&dialog, "btnTest")->isEnabled(), !selected.isEmpty());
    // The log reports the stored name as it was read, even if it is not listed: the "not listed"
    // row expects port=[COM4] while the list shows no selection.
    QCOMPARE(logs->levelOf(QStringLiteral("Get PTZ Controller Setting ! port=[%1] ").arg(stored)), 4);
}

void TstDialogPTZControllerSetting::storedSpeedSelection_data()
{
    // Held as text so that a row can store something that is no number, such as "fast".
    QTest::addColumn<QString>("stored"); // as written to the file
    QTest::addColumn<QString>("selected");
    QTest::newRow("9600") << "9600"
                          << "9600";
    QTest::newRow("115200") << "115200"
                            << "115200";
    QTest::newRow("1200") << "1200"
                          << "1200";
    QTest::newRow("0") << "0"
                       << "";
    QTest::newRow("-1") << "-1"
                        << "";
    // A plain positive number that the list does not offer. It selects nothing, and is not rounded
    // to a neighbour such as 9600 or 19200.
    QTest::newRow("14400") << "14400"
                           << "";
    QTest::newRow("not a number") << "fast"
                                  << "";
    QTest::newRow("absent") << ""
                            << "";
}

void TstDialogPTZControllerSetting::storedSpeedSelection()
{
    QFETCH(QString, stored);
    QFETCH(QString, selected);
    listPorts({{"COM3", "USB Serial Port"}});
    // The port is listed and selected in each row, so the state of the buttons follows the speed
    // alone.
    Util::writeSettingString(Group, QStringLiteral("Port"), QStringLiteral("COM3"));
    if (!stored.isEmpty())
        Util::writeSettingString(Group, QStringLiteral("Speed"), stored);
    DialogPTZControllerSetting dialog;
    auto *speed = child<QComboBox>(&dialog, "comboBoxSpeed");
    QStringList items;
    for (int i = 0; i < speed->count(); ++i)
        items << speed->itemText(i);
    // Compares the whole list at once, so an added, missing or reordered speed fails here.
    QCOMPARE(items, QStringList({"1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"}));
    QCOMPARE(speed->currentText(), selected);
    auto *save = child<QPushButton>(&dialog, "btnSave");
    auto *test = child<QPushButton>(&dialog, "btnTest");
    QCOMPARE(save->isEnabled(), !selected.isEmpty());
    QCOMPARE(test->isEnabled(), !selected.isEmpty());
    // Picking a speed enables both.
    pick(speed, QStringLiteral("4800"));
    QVERIFY(save->isEnabled());
    QVERIFY(test->isEnabled());
}

void TstDialogPTZControllerSetting::silentControllerTimesOut()
{
    auto dialog = ptyDialog(20);
    auto *test = child<QPushButton>(dialog.get(), "btnTest");
    test->click();
    // The test starts within the click itself, so no waiting is needed before this check. Test is
    // disabled for as long as it runs, which keeps a second click from starting another.
    QVERIFY(dialog->isTesting());
    QVERIFY(!test->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->isTesting(), 10000);
    bool prefixed = false;
    const QStringList lines = logLines(dialog.get(), &prefixed);
    QVERIFY(prefixed);
    const QString port = pty->devicePath() + QStringLiteral("(pty)");
    // The complete log of a failed test: the opening line, five numbered ticks, the time-out and
    // the advice. The comparison is exact, so a sixth tick or a reply line would fail it.
    QCOMPARE(lines, QStringList({QStringLiteral("Test Port=[%1] Speed=[9600] ").arg(port), "Testing...(1)",
                                 "Testing...(2)", "Testing...(3)", "Testing...(4)", "Testing...(5)",
                                 "Test time out.", "Test Failed!Please check power, port and speed."}));
    QVERIFY(test->isEnabled());
    // The handler's session has ended and the port is free again.
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->testHandler()->isRunning(), 10000);
    // A handler that no longer runs must have let go of the port as well; otherwise the next test
    // or the application itself would find it in use.
    QVERIFY(!dialog->testHandler()->isPortOpen());
    QCOMPARE(logs->levelOf(QStringLiteral("Begin Test PTZ Controller Setting , port=[%1] speed=[9600]")
                               .arg(pty->devicePath())),
             4);
    // No more ticks after the time-out.
    QTest::qWait(100);
    // The 100 ms just waited would hold about five more ticks of 20 ms, so a timer left running
    // would have added lines by now.
    QCOMPARE(logLines(dialog.get()).size(), lines.size());
}

// Each row gives a frame and the name the dialog is to log for it. The three inquiries, with 09 as
// their second byte, appear under a query name. The focus command, with 01 there, appears under
// its number instead, so its expected text carries cmd=[19].
void TstDialogPTZControllerSetting::commandDuringTest_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QString>("name");
    QTest::newRow("white balance inquiry") << hex("81 09 04 35 FF") << "Query_WHITE_BALANCE_MODE";
    QTest::newRow("focus inquiry") << hex("81 09 04 38 FF") << "Query_FOCUS_MODE";
    QTest::newRow("exposure inquiry") << hex("81 09 04 39 FF") << "Query_EXPOSURE_MODE";
    QTest::newRow("focus auto") << hex("81 01 04 38 02 FF")
                                << "[DialogPTZControllerSetting::handleTestControllerCmd] cmd=[19]";
}

void TstDialogPTZControllerSetting::commandDuringTest()
{
    QFETCH(QByteArray, frame);
    QFETCH(QString, name);
    // Long ticks: the answer must win on any machine.
    auto dialog = ptyDialog(2000);
    auto *test = child<QPushButton>(dialog.get(), "btnTest");
    // Two rounds on one dialog, because the second takes another path: it runs on the handler the
    // first one left behind.
    for (int round = 0; round < 2; ++round) {
        test->click();
        QVERIFY(dialog->isTesting());
        // The frame goes in only when the handler is reading, so that it reaches this round's
        // session and not the opening phase.
        QTRY_VERIFY_WITH_TIMEOUT(dialog->testHandler()->isReading(), 10000);
        QVERIFY(pty->write(frame));
        QTRY_VERIFY_WITH_TIMEOUT(!dialog->isTesting(), 10000);
        const QString success = QStringLiteral("Testing reply successfully.(%1)").arg(name);
        // The reply has to be the last line: once an answer has come, no tick, time-out or failure
        // may follow it.
        QCOMPARE(logLines(dialog.get()).last(), success);
        QVERIFY(test->isEnabled());
        // Checked without waiting, unlike after a time-out: when an answered test is reported as
        // over, its session has already ended, so the next round can click at once.
        QVERIFY(!dialog->testHandler()->isRunning());
        // The session's own stop commands never count as an answer.
        QTest::qWait(50);
        // The dialog's log keeps growing across rounds, so one reply is expected after the first
        // round and two after the second. A stop command mistaken for an answer would make it one
        // more.
        QCOMPARE(logLines(dialog.get()).filter(QStringLiteral("Testing reply")).size(), round + 1);
    }
    // The second test reused the first test's handler.
    QCOMPARE(logs->matching(QStringLiteral("New Test PTZ Controller Setting")).size(), 1);
    // One handler created and one reset over the two rounds; a handler made anew for each test
    // would log the creation twice.
    QCOMPARE(logs->matching(QStringLiteral("Reset Test PTZ Controller Setting")).size(), 1);
}

void TstDialogPTZControllerSetting::panTiltOnlyTimesOut()
{
    // Ticks of 100 ms leave about half a second of testing, during which the frames arrive and
    // must not end it, and still keep the test short.
    auto dialog = ptyDialog(100);
    child<QPushButton>(dialog.get(), "btnTest")->click();
    QTRY_VERIFY_WITH_TIMEOUT(dialog->testHandler()->isReading(), 10000);
    // The joystick moves: these arrive as commands with parameters only.
    QVERIFY(pty->write(hex("81 01 06 01 0C 0A 03 01 FF 81 01 06 01 0C 0A 03 03 FF 81 01 04 07 25 FF")));
    // The three frames went out in one write. None may end the test, so the wait is for the
    // time-out, and the failure text has to be the last line.
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->isTesting(), 10000);
    const QStringList lines = logLines(dialog.get());
    QVERIFY(lines.filter(QStringLiteral("Testing reply")).isEmpty());
    QCOMPARE(lines.last(), QStringLiteral("Test Failed!Please check power, port and speed."));
}

// The adapter unplugged while a test waits: the stop commands the handler
// sends for what the controller may have been driving are its own, never the
// controller's answer; the test fails.
void TstDialogPTZControllerSetting::portLostDuringTestFails()
{
    auto dialog = ptyDialog(100);
    child<QPushButton>(dialog.get(), "btnTest")->click();
    QTRY_VERIFY_WITH_TIMEOUT(dialog->testHandler()->isReading(), 10000);
    // Takes the pseudo-terminal away while the handler is reading from it, so the loss falls in
    // the middle of a session and not at opening.
    pty->stop();
    QTRY_VERIFY_WITH_TIMEOUT(!dialog->isTesting(), 10000);
    const QStringList lines = logLines(dialog.get());
    // Hands the whole log to the failure message, because a wrong reply line is only understood
    // next to the ticks around it.
    QVERIFY2(lines.filter(QStringLiteral("Testing reply")).isEmpty(), qPrintable(lines.join(QLatin1Char('\n'))));
    QCOMPARE(lines.last(), QStringLiteral("Test Failed!Please check power, port and speed."));
}

void TstDialogPTZControllerSetting::openFailureThenRetry()
{
    // A path next to the real device that does not exist, so opening it fails at once. It is put
    // in the list anyway, because only a listed port can be selected and tested.
    const QString missing = pty->devicePath() + QStringLiteral("-gone");
    listPorts({{missing, "gone"}, {pty->devicePath(), "pty"}});
    Util::writeSettingString(Group, QStringLiteral("Port"), missing);
    Util::writeSettingInt(Group, QStringLiteral("Speed"), 19200);
    DialogPTZControllerSetting dialog;
    dialog.setTestTickInterval(2000);
    dialog.setWaitTestFinishSteps(WaitSteps);
    auto *test = child<QPushButton>(&dialog, "btnTest");
    test->click();
    // A failed open is known within the click: no test is left running, and Test stays enabled for
    // another try.
    QVERIFY(!dialog.isTesting());
    QVERIFY(test->isEnabled());
    // A single line is expected. The "Test Port=" line belongs to a test that has begun, and this
    // one never did.
    QCOMPARE(logLines(&dialog),
             QStringList{QStringLiteral("Open Port Failed!Port=[%1(gone)] Speed=[19200] ").arg(missing)});
    QCOMPARE(logs->levelOf(QStringLiteral("First Test,open PTZ Controller Error")), 2);
    QCOMPARE(
        logs->levelOf(QStringLiteral("open PTZ Controller Error , inputComName=[%1] inputBaudRate=[19200]")
                          .arg(missing)),
        2);

    // The same handler opens the right port on the next try.
    pick(child<QComboBox>(&dialog, "comboBoxPort"), pty->devicePath() + QStringLiteral("(pty)"));
    test->click();
    QVERIFY(dialog.isTesting());
    QTRY_VERIFY_WITH_TIMEOUT(dialog.testHandler()->isReading(), 10000);
    // The speed was chosen before the failed attempt and must still be in force when the handler
    // opens the other port.
    QCOMPARE(dialog.testHandler()->baudRate(), 19200);
    QVERIFY(pty->write(hex("81 09 04 39 FF")));
    QTRY_VERIFY_WITH_TIMEOUT(!dialog.isTesting(), 10000);
    QCOMPARE(logLines(&dialog).last(), QStringLiteral("Testing reply successfully.(Query_EXPOSURE_MODE)"));

    // A port that vanished since: reopening fails.
    pick(child<QComboBox>(&dialog, "comboBoxPort"), missing + QStringLiteral("(gone)"));
    test->click();
    // This failure comes after a session has run, so the application log names it as a reopening,
    // where the first attempt was reported as a first test.
    QVERIFY(!dialog.isTesting());
    QCOMPARE(logLines(&dialog).last(),
             QStringLiteral("Open Port Failed!Port=[%1(gone)] Speed=[19200] ").arg(missing));
    QCOMPARE(logs->levelOf(QStringLiteral("Reopen PTZ Controller Error")), 2);
}

void TstDialogPTZControllerSetting::returnOnTestKeepsItsFocus_data()
{
    QTest::addColumn<bool>("opens");
    QTest::newRow("the port fails to open") << false;
    QTest::newRow("the controller stays silent") << true;
}

// Tab goes from the speed list straight to Test (the log only reports);
// Return there runs the test, and however it ends the focus is on Test
// again, so a second Return tests once more and stores nothing.
void TstDialogPTZControllerSetting::returnOnTestKeepsItsFocus()
{
    QFETCH(bool, opens);
    // One of the two ways a test can fail: the existing device opens and stays silent, while the
    // "-gone" path does not open at all.
    const QString port = opens ? pty->devicePath() : pty->devicePath() + QStringLiteral("-gone");
    listPorts({{port, QStringLiteral("pty")}});
    Util::writeSettingString(Group, QStringLiteral("Port"), port);
    Util::writeSettingString(Group, QStringLiteral("Speed"), QStringLiteral("9600"));
    DialogPTZControllerSetting dialog;
    dialog.setTestTickInterval(20);
    dialog.setWaitTestFinishSteps(WaitSteps);
    dialog.show();
    dialog.activateWindow();
    // Without an active window there is no focus widget, and the focus checks below would compare
    // with null.
    QVERIFY(QTest::qWaitForWindowActive(&dialog, 10000));
    auto *speed = child<QComboBox>(&dialog, "comboBoxSpeed");
    auto *test = child<QPushButton>(&dialog, "btnTest");
    // Walks to the speed list by Tab from wherever the focus starts, so the test does not depend
    // on the first focused widget. Ten steps at most keep it from looping for ever if the list
    // cannot be reached.
    for (int i = 0; i < 10 && QApplication::focusWidget() != speed; ++i)
        QTest::keyClick(dialog.windowHandle(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(speed));
    // Keys go to the window and not to a widget, so that they land wherever the focus really is.
    QTest::keyClick(dialog.windowHandle(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(test));
    // A silent controller's test times out; a port that does not open fails at
    // once. Either way the round ends in failure: the stop commands of the
    // first round's session are no answer to the second.
    const QString failure = opens ? QStringLiteral("Test Failed!") : QStringLiteral("Open Port Failed!");
    for (int round = 1; round <= 2; ++round) {
        QTest::keyClick(dialog.windowHandle(), Qt::Key_Return);
        // For a port that does not open this holds at once. For the silent one it waits through
        // the ticks, and Test is disabled meanwhile, which is when the focus could move elsewhere.
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.isTesting(), 30000);
        const QStringList lines = logLines(&dialog);
        QVERIFY2(lines.last().startsWith(failure), qPrintable(lines.join(QStringLiteral(" | "))));
        // One failure line after the first Return, two after the second. This proves that each key
        // press really ran a test, since the last line alone would look the same if the second
        // Return did nothing.
        QCOMPARE(lines.filter(failure).size(), round);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(test));
        // Return in a dialog can trigger a default button. The dialog still being open, and no
        // save in the log below, show that Save was not pressed.
        QVERIFY(dialog.isVisible());
    }
    QVERIFY(logs->matching(QStringLiteral("Save PTZ Controller Setting")).isEmpty());
}

void TstDialogPTZControllerSetting::portListChangeWarnsOnce()
{
    listPorts({{"ttyUSB0", "FT232R"}});
    Util::writeSettingString(Group, QStringLiteral("Port"), QStringLiteral("ttyUSB0"));
    Util::writeSettingInt(Group, QStringLiteral("Speed"), 9600);
    DialogPTZControllerSetting dialog;
    dialog.show();
    auto *combo = child<QComboBox>(&dialog, "comboBoxPort");
    QCOMPARE(combo->currentText(), QStringLiteral("ttyUSB0(FT232R)"));

    // A list of the same length leaves the choice alone.
    listPorts({{"ttyUSB1", "CP2102"}});
    // One port was exchanged for another, so the count stays at one and the list keeps its old
    // item, although ttyUSB0 is no longer reported.
    dialog.updatePortList();
    QCOMPARE(combo->currentText(), QStringLiteral("ttyUSB0(FT232R)"));

    // An adapter is plugged in: the items change, the choice goes, one warning
    // shows, and a further change while it is on screen shows no second one.
    int warnings = 0;
    QString title;
    QString text;
    listPorts({{"ttyUSB0", "FT232R"}, {"ttyUSB1", "CP2102"}});
    // Has to be arranged before updatePortList, because that call shows the modal box and returns
    // only when the box is closed. The lambda may capture locals by reference since it runs inside
    // that call.
    whenModal([&](QWidget *box) {
        ++warnings;
        title = child<QLabel>(box, "labelTitleText")->text();
        text = child<QLabel>(box, "labelMessageText")->text();
        listPorts({{"ttyUSB0", "FT232R"}, {"ttyUSB1", "CP2102"}, {"ttyACM0", "Joystick"}});
        dialog.updatePortList();
        // The inner update has returned while the first box is still the active modal widget, so
        // no second box was opened on top of it.
        QCOMPARE(QApplication::activeModalWidget(), box);
        // Closing the box lets the outer updatePortList return.
        child<QToolButton>(box, "toolButtonOK")->click();
    });
    dialog.updatePortList();
    QCOMPARE(warnings, 1);
    QCOMPARE(title, QStringLiteral("Warning"));
    QCOMPARE(text, QStringLiteral("Port list is changed!\nPlease reselect port."));
    // The count is three, not two: the update made while the warning was on screen did refresh the
    // items, it only kept quiet.
    QCOMPARE(combo->count(), 3);
    QCOMPARE(combo->itemText(2), QStringLiteral("ttyACM0(Joystick)"));
    // Nothing is selected although ttyUSB0 is still in the list; the operator has to choose again,
    // and both buttons stay disabled until then.
    QCOMPARE(combo->currentIndex(), -1);
    QVERIFY(!child<QPushButton>(&dialog, "btnSave")->isEnabled());
    QVERIFY(!child<QPushButton>(&dialog, "btnTest")->isEnabled());

    // Once it is closed, the next change warns again.
    listPorts({{"ttyUSB0", "FT232R"}});
    whenModal([&](QWidget *box) {
        ++warnings;
        child<QToolButton>(box, "toolButtonOK")->click();
    });
    // From three ports back to one, so a shorter list counts as a change just as a longer one
    // does.
    dialog.updatePortList();
    QCOMPARE(warnings, 2);
}

// Without a serial port the dialog says so, in the list and in its log, rather
// than showing two empty lists; a port that appears takes its place, and one
// that goes brings the words back.
void TstDialogPTZControllerSetting::noPortSaysSo()
{
    const QString noPort = QStringLiteral("No serial port found.");
    const QString line =
        noPort + QStringLiteral(" Connect the camera controller; the list is read again when "
                                "a port appears.");
    listPorts({});
    // A port is stored but no speed, so the missing port has to be reported even though the
    // settings name one.
    Util::writeSettingString(Group, QStringLiteral("Port"), QStringLiteral("ttyUSB0"));
    DialogPTZControllerSetting dialog;
    dialog.show();
    auto *ports = child<QComboBox>(&dialog, "comboBoxPort");
    auto *speeds = child<QComboBox>(&dialog, "comboBoxSpeed");
    QCOMPARE(ports->count(), 0);
    QCOMPARE(ports->placeholderText(), noPort);
    bool prefixed = false;
    QCOMPARE(logLines(&dialog, &prefixed), QStringList{line});
    QVERIFY(prefixed);
    // Nothing chosen: the lists say what to do.
    QCOMPARE(speeds->currentIndex(), -1);
    QCOMPARE(speeds->placeholderText(), QStringLiteral("Choose a speed"));
    QVERIFY(!child<QPushButton>(&dialog, "btnTest")->isEnabled());
    QVERIFY(!child<QPushButton>(&dialog, "btnSave")->isEnabled());
    // What the operator sees in the closed list is the placeholder.
    QImage drawn(ports->size(), QImage::Format_ARGB32);
    // A new QImage holds undefined pixels. Both images are filled with the same colour so that
    // they can differ only in what the list paints.
    drawn.fill(Qt::black);
    ports->render(&drawn);
    QImage blank(ports->size(), QImage::Format_ARGB32);
    blank.fill(Qt::black);
    // The second rendering differs from the first only by the missing placeholder. If the two
    // images were equal, the text would be set but never drawn. It is put back afterwards, so that
    // the dialog goes on with the text it had set itself.
    ports->setPlaceholderText(QString());
    ports->render(&blank);
    ports->setPlaceholderText(noPort);
    QVERIFY(drawn != blank);

    // A port appears: it is listed, with the usual warning, and nothing more is said.
    listPorts({{"ttyUSB0", "FT232R"}});
    // Going from no port to one changes the length, so the modal warning opens here as well and
    // has to be answered for updatePortList to return.
    whenModal([](QWidget *box) { child<QToolButton>(box, "toolButtonOK")->click(); });
    dialog.updatePortList();
    QCOMPARE(ports->count(), 1);
    QCOMPARE(ports->placeholderText(), QStringLiteral("Choose a port"));
    // Still the one line from the start: a port that appears changes the placeholder but adds
    // nothing to the log.
    QCOMPARE(logLines(&dialog).size(), 1);

    // It goes again: the words come back.
    listPorts({});
    whenModal([](QWidget *box) { child<QToolButton>(box, "toolButtonOK")->click(); });
    dialog.updatePortList();
    QCOMPARE(ports->count(), 0);
    QCOMPARE(ports->placeholderText(), noPort);
    // The message is logged once for each time the list becomes empty, so it now stands there
    // twice.
    QCOMPARE(logLines(&dialog), (QStringList{line, line}));

    // A listed port is never described as missing.
    listPorts({{"ttyUSB0", "FT232R"}});
    DialogPTZControllerSetting listed;
    QCOMPARE(child<QComboBox>(&listed, "comboBoxPort")->placeholderText(), QStringLiteral("Choose a port"));
    // The log of a dialog that starts with a port is empty, not even holding a greeting line.
    QCOMPARE(logLines(&listed), QStringList());
}

void TstDialogPTZControllerSetting::saveWritesPortAndSpeed()
{
    listPorts({{"COM1", "Communications Port"}, {"COM3", "USB Serial Port"}});
    // A neighbouring key in the same section, there to show that saving leaves it alone.
    Util::writeSettingInt(Group, QStringLiteral("Enable"), 1);
    DialogPTZControllerSetting dialog;
    // The choices are made from inside exec, since it blocks until the dialog closes. The click on
    // Save is what ends it.
    whenModal([&dialog](QWidget *) {
        pick(child<QComboBox>(&dialog, "comboBoxPort"), QStringLiteral("COM3(USB Serial Port)"));
        pick(child<QComboBox>(&dialog, "comboBoxSpeed"), QStringLiteral("38400"));
        child<QPushButton>(&dialog, "btnSave")->click();
    });
    QCOMPARE(dialog.exec(), DialogPTZControllerSetting::ResultSaved);
    // Only the port's name is stored. The item reads "COM3(USB Serial Port)", but the description
    // stays out, which is why a stored name can be found again at the next start.
    QCOMPARE(Util::readSettingString(Group, QStringLiteral("Port"), QString()), QStringLiteral("COM3"));
    QCOMPARE(Util::readSettingString(Group, QStringLiteral("Speed"), QString()), QStringLiteral("38400"));
    // The default of -5 differs from the value written, so a lost key cannot pass for an untouched
    // one.
    QCOMPARE(Util::readSettingInt(Group, QStringLiteral("Enable"), -5), 1);
    QCOMPARE(logs->levelOf(QStringLiteral("Save PTZ Controller Setting , port=[COM3] speed=[38400]")), 4);
    // Port then Speed, and nothing else, in the file.
    QFile file(Util::getSystemSettingPath());
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QString content = QString::fromUtf8(file.readAll());
    // Compares the positions of the two entries. A missing entry would give -1 and could satisfy
    // the comparison, but the reads above have already shown that both keys are there.
    QVERIFY2(content.indexOf(QLatin1String("Port=COM3")) < content.indexOf(QLatin1String("Speed=38400")),
             qPrintable(content));
}

void TstDialogPTZControllerSetting::saveNeedsBothChoices()
{
    listPorts({{"COM3", "USB Serial Port"}});
    DialogPTZControllerSetting dialog;
    // Nothing is stored in this test, so the speed is still open after the port is picked, and
    // Save must stay disabled.
    pick(child<QComboBox>(&dialog, "comboBoxPort"), QStringLiteral("COM3(USB Serial Port)"));
    auto *save = child<QPushButton>(&dialog, "btnSave");
    QVERIFY(!save->isEnabled());
    // Even if it were reached, Save without a speed only logs.
    QMetaObject::invokeMethod(&dialog, "handleClickSavebtn");
    // A result of 0 means that the dialog was not finished as saved.
    QCOMPARE(dialog.result(), 0);
    QCOMPARE(logs->levelOf(QStringLiteral("Save PTZ Controller Setting Error! port=[COM3] speed=[]")), 2);
    // The default comes back, so the chosen port was not written on its own: either both values
    // are stored or neither is.
    QCOMPARE(Util::readSettingString(Group, QStringLiteral("Port"), QStringLiteral("none")),
             QStringLiteral("none"));
}

void TstDialogPTZControllerSetting::usageEvents()
{
    // Set before the statistics manager is built, so that the setting is in place from its first
    // use.
    QSettings(QSettings::NativeFormat, QSettings::UserScope, "Braxel", "Vantiro")
        .setValue("UserDataCollectAgree", 1);
    // The dialog reports through this global pointer. The test owns the manager and both deletes
    // it and sets the pointer to null at the end, so that later tests do not reach a deleted
    // object.
    gaManager = new GoogleAnalyticsManager;
    // The port cannot be opened, so the click on Test returns at once with no session left
    // running, and yet it has to count as a use of the button.
    listPorts({{pty->devicePath() + "-gone", "USB Serial Port"}});
    {
        // The dialog lives in its own block and is destroyed before the events are counted.
        DialogPTZControllerSetting dialog;
        pick(child<QComboBox>(&dialog, "comboBoxPort"), pty->devicePath() + "-gone(USB Serial Port)");
        pick(child<QComboBox>(&dialog, "comboBoxSpeed"), QStringLiteral("38400"));
        child<QPushButton>(&dialog, "btnTest")->click();
        child<QPushButton>(&dialog, "btnSave")->click();
    }
    // Two choices and two clicks make four events.
    QCOMPARE(gaManager->queuedItems(), 4);
    const QStringList bodies = logs->matching(QStringLiteral("GoogleAnalyticsManager::makeGABody"));
    // In the order of the actions above. Choices carry the chosen text as their Status; for the
    // buttons the closing brace follows the name directly, so a stray Status would break the
    // match.
    const QStringList expected{
        QStringLiteral(
            "\"ButtonName\":\"DialogPTZControllerSettingPortCombo\",\"Status\":\"%1-gone(USB Serial "
            "Port)\"}")
            .arg(pty->devicePath()),
        QStringLiteral("\"ButtonName\":\"DialogPTZControllerSettingSpeedCombo\",\"Status\":\"38400\"}"),
        QStringLiteral("\"ButtonName\":\"DialogPTZControllerSettingbtnTest\"}"),
        QStringLiteral("\"ButtonName\":\"DialogPTZControllerSettingbtnSave\"}"),
    };
    // Checked before the loop, which indexes bodies by the positions of expected.
    QCOMPARE(bodies.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i)
        QVERIFY2(bodies[i].contains(expected[i]), qPrintable(bodies[i]));
    delete gaManager;
    gaManager = nullptr;
}

// Expected sizes for the two resolutions, 1080 and 720. Heights and widths are in pixels, the last
// two columns are font sizes in points.
void TstDialogPTZControllerSetting::layouts_data()
{
    QTest::addColumn<int>("resolution");
    QTest::addColumn<int>("titleHeight");
    QTest::addColumn<QSize>("combo");
    QTest::addColumn<QSize>("button");
    QTest::addColumn<int>("titlePoints");
    QTest::addColumn<int>("points");
    QTest::newRow("1080") << 1080 << 45 << QSize(400, 34) << QSize(135, 34) << 13 << 12;
    QTest::newRow("720") << 720 << 30 << QSize(280, 22) << QSize(87, 22) << 9 << 8;
}

void TstDialogPTZControllerSetting::layouts()
{
    QFETCH(int, resolution);
    QFETCH(int, titleHeight);
    QFETCH(QSize, combo);
    QFETCH(QSize, button);
    QFETCH(int, titlePoints);
    QFETCH(int, points);
    // Set before the dialog is constructed, which is when the form for the resolution is chosen.
    // cleanup restores 1080.
    appResolution = resolution;
    listPorts({{"COM3", "USB Serial Port"}});
    DialogPTZControllerSetting dialog;
    dialog.show();
    // Sizes are only final once the window has been laid out and shown, so the measurements wait
    // for it.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Camera Controller Setting"));
    QVERIFY(dialog.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!dialog.windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
    auto *title = child<QLabel>(&dialog, "labelTitle");
    QCOMPARE(title->text(), QStringLiteral("Camera Controller Setting"));
    QCOMPARE(title->height(), titleHeight);
    QCOMPARE(title->font().pointSize(), titlePoints);
    for (const char *name : {"comboBoxPort", "comboBoxSpeed"}) {
        QCOMPARE(child<QComboBox>(&dialog, name)->size(), combo);
        QCOMPARE(child<QComboBox>(&dialog, name)->font().pointSize(), points);
    }
    for (const char *name : {"btnTest", "btnSave"}) {
        QCOMPARE(child<QPushButton>(&dialog, name)->size(), button);
        QCOMPARE(child<QPushButton>(&dialog, name)->font().pointSize(), points);
    }
    QCOMPARE(child<QLabel>(&dialog, "labelPort")->text(), QStringLiteral("Port"));
    QCOMPARE(child<QLabel>(&dialog, "labelSpeed")->font().pointSize(), points);
    auto *browser = child<QTextBrowser>(&dialog, "textBrowser");
    QCOMPARE(browser->font().pointSize(), points);
    // The buttons sit centred; the log is #313131 on the dialog's #1a1a1a.
    const int left = child<QPushButton>(&dialog, "btnTest")->mapTo(&dialog, QPoint()).x();
    // The space to the right of Save: the dialog's width less the position of the button's right
    // edge, which is the button's own point (width, 0) mapped to the dialog.
    const int right = dialog.width() -
                      child<QPushButton>(&dialog, "btnSave")->mapTo(&dialog, QPoint(button.width(), 0)).x();
    // A difference of up to two pixels is allowed, since an odd remainder cannot be split evenly
    // between the two sides.
    QVERIFY2(qAbs(left - right) <= 2, qPrintable(QStringLiteral("%1 / %2").arg(left).arg(right)));
    const QImage image = dialog.grab().toImage();
    // Twenty pixels in from the right edge and ten up from the bottom, a spot where the background
    // shows and neither text nor frame is painted.
    const QPoint inLog = browser->mapTo(&dialog, QPoint(browser->width() - 20, browser->height() - 10));
    QCOMPARE(QColor(image.pixel(inLog)).name(), QStringLiteral("#313131"));
    // Five pixels left of the log, which lies outside it on the dialog's own background.
    const QPoint inMargin = browser->mapTo(&dialog, QPoint(-5, 5));
    QCOMPARE(QColor(image.pixel(inMargin)).name(), QStringLiteral("#1a1a1a"));
}

// Supplies main with a QApplication, which widgets need, and runs the private slots in order. The
// moc output is included below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TstDialogPTZControllerSetting)
#include "tst_dialogptzcontrollersetting.moc"
