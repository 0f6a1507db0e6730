// The serial camera controller as the system page runs it, on its own with a
// bare Enable/Disable list and the real controller on a socat
// pseudo-terminal pair: which ports count as present, opened and kept from
// the settings, the failures told once and disabled everywhere, a port that
// vanishes found after a device change, a terminal that ends under the
// running controller, and a port the user may not open. That one is a
// terminal closed to the operator: when the test runs as the machine's root,
// whom no mode keeps out, the operator is this program again as a uid of its
// own (child mode "--operator").
#include "../ptz/SerialPtyPair.h"

#include <DialogPTZControllerSetting.h>
#include <DialogTestKit.h>
#include <PTZControllerHandler.h>
#include <SerialControllerSetup.h>
#include <TemplateUtil.h>
#include <TestLogCapture.h>
#include <TwoUsersKit.h>
#include <Util.h>

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTextBrowser>
#include <QtTest>

#include <iostream>
#include <memory>

#include <sys/stat.h>

namespace {

const QString PermissionLine =
    QStringLiteral("Permission denied: add this user to the group \"dialout\", then log in again.");

// A line of the operator's report: a name, a tab, the text with its line
// breaks as "\n".
QString reportLine(const QString &name, QString text)
{
    return name + QLatin1Char('\t') + text.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
}

// The operator enables the controller on `device` (Enable with the port and
// speed stored), then tries the same port with the settings dialog's Test:
// what the box said, the stored Enable, the list's choice and the dialog's
// last line (without its time), one report line each.
QStringList enableAndTest(const QString &device)
{
    QStringList report;
    const QString group = QStringLiteral("PTZController");
    Util::writeSettingInt(group, QStringLiteral("Enable"), 1);
    Util::writeSettingString(group, QStringLiteral("Port"), device);
    Util::writeSettingInt(group, QStringLiteral("Speed"), 9600);
    PTZControllerHandler *handler = TemplateUtil<PTZControllerHandler>::acquireInstantiate();
    {
        QComboBox choice;
        choice.addItems({QStringLiteral("Enable"), QStringLiteral("Disable")});
        choice.setCurrentIndex(0);
        SerialControllerSetup setup(handler, &choice, nullptr);
        DialogTestKit::MessageBoxes boxes;
        setup.openPTZController();
        const bool told = boxes.waitForCount(1);
        report << reportLine(QStringLiteral("box"), told ? boxes.shown.first().whole : QStringLiteral("(none)"));
        // The whole message in sight, not scrolled.
        report << reportLine(QStringLiteral("scrolls"),
                             told && boxes.shown.first().scrolls ? QStringLiteral("yes") : QStringLiteral("no"));
        report << reportLine(QStringLiteral("enable"),
                             QString::number(Util::readSettingInt(group, QStringLiteral("Enable"), -1)));
        report << reportLine(QStringLiteral("choice"), choice.currentText());
    }
    TemplateUtil<PTZControllerHandler>::release(handler);

    DialogPTZControllerSetting::setPortLister(
        [device] { return QList<DialogPTZControllerSetting::PortEntry>{{device, QString()}}; });
    {
        DialogPTZControllerSetting dialog;
        dialog.show();
        auto *test = dialog.findChild<QPushButton *>(QStringLiteral("btnTest"));
        auto *log = dialog.findChild<QTextBrowser *>(QStringLiteral("textBrowser"));
        if (QTest::qWaitForWindowExposed(&dialog))
            QTest::mouseClick(test, Qt::LeftButton);
        const bool ended = QTest::qWaitFor(
            [log] { return log->toPlainText().contains(QStringLiteral("Failed")); }, 10000);
        // "[hh:mm:ss.zzz] " before each line.
        report << reportLine(QStringLiteral("dialog"),
                             ended ? log->toPlainText().section(QLatin1Char('\n'), -1).section(QLatin1Char(' '), 1)
                                   : QStringLiteral("(no failure line) ") + log->toPlainText());
    }
    DialogPTZControllerSetting::setPortLister({});
    return report;
}

// The operator's child: its report on standard output.
int operatorMain(const QStringList &arguments)
{
    for (const QString &line : enableAndTest(arguments.value(0)))
        std::cout << line.toStdString() << std::endl;
    return 0;
}

} // namespace

class TestSerialControllerSetup : public QObject
{
    Q_OBJECT

    PTZControllerHandler *handler = nullptr;
    std::unique_ptr<QComboBox> choice;
    std::unique_ptr<SerialControllerSetup> setup;

    static void storeSettings(int enable, const QString &port)
    {
        Util::writeSettingInt(QStringLiteral("PTZController"), QStringLiteral("Enable"), enable);
        Util::writeSettingString(QStringLiteral("PTZController"), QStringLiteral("Port"), port);
        Util::writeSettingInt(QStringLiteral("PTZController"), QStringLiteral("Speed"), 9600);
    }
    static int storedEnable()
    {
        return Util::readSettingInt(QStringLiteral("PTZController"), QStringLiteral("Enable"), -1);
    }

private slots:
    void init()
    {
        handler = TemplateUtil<PTZControllerHandler>::acquireInstantiate();
        choice = std::make_unique<QComboBox>();
        choice->addItems({QStringLiteral("Enable"), QStringLiteral("Disable")});
        choice->setCurrentIndex(0);
        setup = std::make_unique<SerialControllerSetup>(handler, choice.get(), nullptr);
    }
    void cleanup()
    {
        setup.reset();
        choice.reset();
        handler->setReplyEnabled(false);
        handler->setReading(false);
        TemplateUtil<PTZControllerHandler>::release(handler);
        handler = nullptr;
    }

    void portPresence_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<bool>("present");
        QTest::newRow("no name") << QString() << false;
        QTest::newRow("missing path") << QStringLiteral("/nonexistent/ttyNone") << false;
        QTest::newRow("missing name under /dev") << QStringLiteral("ttyNoSuchPort9") << false;
        QTest::newRow("existing path") << QStringLiteral("/dev/null") << true;
        QTest::newRow("existing name under /dev") << QStringLiteral("null") << true;
    }
    void portPresence()
    {
        QFETCH(QString, port);
        QFETCH(bool, present);
        QCOMPARE(SerialControllerSetup::isSerialPortPresent(port), present);
    }

    void disabledOrWithoutPort()
    {
        DialogTestKit::MessageBoxes boxes;
        // Enable 0: stopped, nothing said.
        storeSettings(0, QString());
        setup->openPTZController();
        QVERIFY(!handler->isReading());
        QVERIFY(!handler->isReplyEnabled());
        // Enabled without a port: one box, disabled in the settings and the list.
        storeSettings(1, QString());
        setup->openPTZController();
        QVERIFY(boxes.waitForCount(1));
        QCOMPARE(boxes.shown.first().title, QStringLiteral("Error"));
        QCOMPARE(boxes.shown.first().text,
                 QStringLiteral("No Camera Controller Setting!\nDisable Camera Controller."));
        QCOMPARE(storedEnable(), 0);
        QCOMPARE(choice->currentIndex(), 1);
        QVERIFY(!handler->isReading());
    }

    void openedKeptAndLost()
    {
        SerialPtyPair pty;
        QVERIFY2(pty.start(), "socat pair");
        const QString path = pty.devicePath();
        QVERIFY(SerialControllerSetup::isSerialPortPresent(path));
        DialogTestKit::MessageBoxes boxes;
        storeSettings(1, path);
        setup->openPTZController();
        QTRY_VERIFY_WITH_TIMEOUT(handler->isReading(), 10000);
        QVERIFY(handler->isReplyEnabled());
        QCOMPARE(handler->portName(), path);

        // The same port and speed again: kept, replies back on.
        handler->setReplyEnabled(false);
        setup->openPTZController();
        QVERIFY(handler->isReading());
        QVERIFY(handler->isReplyEnabled());
        // A device change with the port still there changes nothing.
        setup->handleDeviceChange();
        QVERIFY(handler->isReading());
        QCOMPARE(boxes.shown.size(), 0);

        // Gone from the system's names (its terminal lives on, so only the
        // device change tells): stopped, opened again, which fails and disables.
        QVERIFY(QFile::remove(path));
        TestLogCapture capture;
        setup->handleDeviceChange();
        QVERIFY(boxes.waitForCount(1));
        QCOMPARE(boxes.shown.first().whole, QStringLiteral("Open Camera Controller failed!\nPort=[%1]\nSpeed=[9600]\n"
                                                          "Disable Camera Controller.")
                                               .arg(path));
        QTRY_VERIFY_WITH_TIMEOUT(!handler->isReading(), 10000);
        QCOMPARE(storedEnable(), 0);
        QCOMPARE(choice->currentIndex(), 1);
        QTRY_VERIFY(capture.matching(QStringLiteral("Can't find setting Port"))
                        .contains(QStringLiteral("Can't find setting Port=[%1]").arg(path)));
        QCOMPARE(boxes.shown.size(), 1);
    }

    // The terminal ends under the running controller, and the device change
    // that follows an unplugged adapter comes at once: whichever is handled
    // first tells it, in one box, and the controller is off everywhere.
    void portLostToldOnce()
    {
        SerialPtyPair pty;
        QVERIFY2(pty.start(), "socat pair");
        const QString path = pty.devicePath();
        DialogTestKit::MessageBoxes boxes;
        storeSettings(1, path);
        setup->openPTZController();
        QTRY_VERIFY_WITH_TIMEOUT(handler->isReading(), 10000);
        // Direct: counted on the port thread, after the setup's queued call was posted.
        QSignalSpy lost(handler, &PTZControllerHandler::serialPortLost);
        pty.stop();
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(path), 10000);
        setup->handleDeviceChange();
        QTRY_COMPARE_WITH_TIMEOUT(lost.count(), 1, 10000);
        QCOMPARE(lost.first().first().toString(), path);
        QVERIFY(boxes.waitForCount(1));
        QCoreApplication::processEvents();
        const QString told = boxes.shown.first().whole;
        QVERIFY2(told == QStringLiteral("Camera Controller port lost!\nPort=[%1]\nThe device was unplugged or "
                                        "closed.\nDisable Camera Controller.")
                             .arg(path) ||
                     told.startsWith(QStringLiteral("Open Camera Controller failed!\nPort=[%1]\n").arg(path)),
                 qPrintable(told));
        QCOMPARE(boxes.shown.size(), 1);
        QCOMPARE(storedEnable(), 0);
        QCOMPARE(choice->currentIndex(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(!handler->isReading(), 10000);
        QVERIFY(!handler->isReplyEnabled());
    }

    // A terminal the operator may not open (as a serial port is to a user
    // outside the group "dialout"): the box of Enable and the dialog's test
    // line say why, and the controller is disabled.
    void permissionDenied()
    {
        SerialPtyPair pty;
        QVERIFY2(pty.start(), "socat pair");
        // The terminal itself: the way to its link is the test's own.
        const QString device = QFileInfo(pty.devicePath()).canonicalFilePath();
        QVERIFY2(device.startsWith(QStringLiteral("/dev/")), qPrintable(device));
        QVERIFY(::chmod(QFile::encodeName(device).constData(), 0600) == 0);
        QStringList report;
        if (UserNamespaceKit::isMachineRoot()) {
            TwoUsersKit::Scene scene;
            QVERIFY(scene.isReady());
            QVERIFY(scene.makeDataFolder(0700, 0700));
            QString output;
            QCOMPARE(scene.runAsOperator({device}, &output), 0);
            report = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        } else {
            // The terminal is this user's own: closed to him as well.
            QVERIFY(::chmod(QFile::encodeName(device).constData(), 0) == 0);
            report = enableAndTest(device);
        }
        const QStringList expected{
            reportLine(QStringLiteral("box"), QStringLiteral("Open Camera Controller failed!\nPort=[%1]\nSpeed=[9600]\n")
                                                      .arg(device) +
                                                  PermissionLine + QStringLiteral("\nDisable Camera Controller.")),
            reportLine(QStringLiteral("scrolls"), QStringLiteral("no")),
            reportLine(QStringLiteral("enable"), QStringLiteral("0")),
            reportLine(QStringLiteral("choice"), QStringLiteral("Disable")),
            reportLine(QStringLiteral("dialog"),
                       QStringLiteral("Open Port Failed!Port=[%1()] Speed=[9600] ").arg(device) + PermissionLine)};
        QCOMPARE(report, expected);
    }
};

int main(int argc, char **argv)
{
    QStringList arguments;
    if (TwoUsersKit::isOperatorMode(argc, argv, &arguments)) {
        QApplication app(argc, argv);
        QCoreApplication::setOrganizationName(QString());
        QCoreApplication::setApplicationName(QStringLiteral("Vantiro"));
        return operatorMain(arguments);
    }
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestSerialControllerSetup test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "tst_serialcontrollersetup.moc"
