// The stream-information timer on its own, without widgets: at a layout start
// it follows the "ExternalOutput" setting both ways, a receiver's start only
// ever starts it, and while it runs it ticks.
#include <CoreUtil.h>
#include <ViewStreamInfoTimer.h>

#include <QSignalSpy>
#include <QtTest>

namespace {
void writeExternalOutput(int value)
{
    CoreUtil::writeSettingInt(QStringLiteral("Setting"), QStringLiteral("ExternalOutput"), value);
}
} // namespace

class TstViewStreamInfoTimer : public QObject
{
    Q_OBJECT

private slots:
    void init() { writeExternalOutput(0); }

    void followsTheSettingAtEachLayoutStart()
    {
        ViewStreamInfoTimer timer;
        QVERIFY(!timer.isActive());
        writeExternalOutput(2);
        QVERIFY(!timer.isActive()); // read only when asked
        timer.followSetting();
        QCOMPARE(timer.externalOutput(), 2);
        QVERIFY(timer.isActive());

        QSignalSpy ticks(&timer, &ViewStreamInfoTimer::tick);
        QVERIFY(ticks.wait(30000));

        writeExternalOutput(0);
        timer.followSetting();
        QCOMPARE(timer.externalOutput(), 0);
        QVERIFY(!timer.isActive());
    }

    void receiverStartOnlyStartsIt()
    {
        ViewStreamInfoTimer timer;
        timer.startIfSettingOn();
        QVERIFY(!timer.isActive());

        writeExternalOutput(1);
        timer.startIfSettingOn();
        QVERIFY(timer.isActive());
        // The layout's reading stays what it was.
        QCOMPARE(timer.externalOutput(), 0);

        writeExternalOutput(0);
        timer.startIfSettingOn();
        QVERIFY(timer.isActive());
        timer.stop();
        QVERIFY(!timer.isActive());
    }
};

QTEST_GUILESS_MAIN(TstViewStreamInfoTimer)
#include "tst_viewstreaminfotimer.moc"
