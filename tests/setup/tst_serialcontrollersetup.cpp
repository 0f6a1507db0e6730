// The serial camera controller as the system page runs it, on its own with a
// bare Enable/Disable list and the real controller on a socat
// pseudo-terminal pair: which ports count as present, opened and kept from
// the settings, the two failures told once and disabled everywhere, and a
// port that vanishes found after a device change.
#include "../ptz/SerialPtyPair.h"

#include <DialogTestKit.h>
#include <PTZControllerHandler.h>
#include <SerialControllerSetup.h>
#include <TemplateUtil.h>
#include <TestLogCapture.h>
#include <Util.h>

#include <QComboBox>
#include <QFile>
#include <QtTest>

#include <memory>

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

        // Unplugged: stopped, opened again, which fails and disables.
        pty.stop();
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(path), 10000);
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
};

DIALOG_TEST_MAIN(TestSerialControllerSetup)
#include "tst_serialcontrollersetup.moc"
