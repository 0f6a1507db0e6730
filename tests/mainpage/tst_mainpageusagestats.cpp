// The main page's usage statistics through their own face, on a plain window
// with a few named controls and the real statistics manager: known controls
// send their events, unknown ones nothing, and the tabs drive the stay meters.
#include "MainPageTestKit.h"

#include <ClickableLabel.h>
#include <MainPageUsageStats.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <QtTest>

using namespace MainPageTestKit;

// Fires the signals of controls looked up by object name and reads back, through the log capture,
// what the statistics object sent. init() builds a new rig, window and set of controls for each
// test, and cleanup() takes them down in the opposite order. The hooks given to the statistics
// object read and write members of this class when they are called, so a test changes an answer by
// setting micSent or setupSubPage before it fires a signal.
class TstMainPageUsageStats : public QObject
{
    Q_OBJECT

    TestLogCapture capture;
    std::unique_ptr<StatsRig> stats;
    std::unique_ptr<QWidget> window;
    // Not deleted here: it is created with the window as its last argument, and cleanup() only
    // clears the pointer once the window is gone.
    MainPageUsageStats *usage = nullptr;
    // What the hooks answer and how often the camera page was left.
    bool micSent = false;
    int setupSubPage = 0;
    int cameraLeft = 0;

    // The window is the parent and so owns the control. The object name is the key for findChild()
    // in the tests.
    template<class T> T *add(const char *name)
    {
        auto *control = new T(window.get());
        control->setObjectName(QLatin1String(name));
        return control;
    }

private slots:
    void init()
    {
        micSent = false;
        setupSubPage = 0;
        cameraLeft = 0;
        // The rig exists before the object that reports to it and outlives it, since cleanup()
        // resets the window first.
        stats.reset(new StatsRig);
        window.reset(new QWidget);
        // The first hook fills in 3 seconds and the model whatever it returns. The idle "record"
        // row therefore shows that the returned flag decides between the two events, not the
        // filled values.
        usage = new MainPageUsageStats({[this](qint64 &seconds, QString &model) {
                                            seconds = 3;
                                            model = QStringLiteral("BX-K100");
                                            return micSent;
                                        },
                                        [this] { return setupSubPage; }, [this] { ++cameraLeft; }},
                                       window.get());
        QList<ClickableLabel *> tabs;
        for (const char *name : {"labelCameraBtn", "labelSetupBtn", "labelManageBtn", "labelUserBtn",
                                 "labelSystemBtn", "labelUnknown"})
            tabs << add<ClickableLabel>(name);
        usage->watchTabs(tabs);
        usage->watchButtons({add<QPushButton>("btnSnapshot"), add<QPushButton>("btnRecord"),
                             add<QPushButton>("btnSavePreset")});
        usage->watchEdits({add<QLineEdit>("lineEditPointNumber"), add<QLineEdit>("lineEditOther")});
        usage->watchSelectors(add<QComboBox>("comboBoxGroupList"), add<QComboBox>("comboBoxCameraList"));
        // Attached and cleared last, so that lines logged while the controls are set up do not
        // count as events.
        capture.attach();
        capture.clear();
    }
    void cleanup()
    {
        window.reset();
        usage = nullptr;
        stats.reset();
    }

    void controlsSendTheirEvents_data()
    {
        QTest::addColumn<QString>("sender");
        QTest::addColumn<QString>("signal");
        QTest::addColumn<QStringList>("events");
        QTest::newRow("button") << "btnSnapshot" << "clicked" << QStringList{"Snapshot"};
        QTest::newRow("tab") << "labelManageBtn" << "clicked" << QStringList{"MainManagement"};
        QTest::newRow("edit") << "lineEditPointNumber" << "editingFinished" << QStringList{"PresetEdit"};
        QTest::newRow("record, microphone idle") << "btnRecord" << "clicked" << QStringList{"Record"};
        // The unknown controls were handed to the watch calls in init() like the others, so an
        // empty list means that the name has no event, not that nothing was connected.
        QTest::newRow("unknown button") << "btnSavePreset" << "clicked" << QStringList();
        QTest::newRow("unknown tab") << "labelUnknown" << "clicked" << QStringList();
        QTest::newRow("unknown edit") << "lineEditOther" << "editingFinished" << QStringList();
    }
    void controlsSendTheirEvents()
    {
        QFETCH(QString, sender);
        QFETCH(QString, signal);
        QFETCH(QStringList, events);
        QObject *control = window->findChild<QObject *>(sender);
        QVERIFY(control);
        // Signals can be invoked by name, which lets one body serve labels, buttons and line
        // edits. The call returns false when the class has no such signal without arguments, so a
        // typing error in a row fails here.
        QVERIFY(QMetaObject::invokeMethod(control, signal.toLatin1().constData()));
        QCOMPARE(buttonEvents(capture), events);
        // The total is compared as well, so an event of another kind sent beside the expected one
        // also fails the row.
        QCOMPARE(usageEvents(capture).size(), events.size());
    }

    void recordWhileTheMicrophoneSentIsTwoWayAudio()
    {
        micSent = true;
        QVERIFY(QMetaObject::invokeMethod(window->findChild<QObject *>("btnRecord"), "clicked"));
        QVERIFY(buttonEvents(capture).isEmpty());
        const QList<UsageEvent> events = usageEvents(capture);
        QCOMPARE(events.size(), 1);
        QCOMPARE(events.first().name, QString("Two_Way_Audio"));
        QCOMPARE(events.first().params.value("Time").toInt(), 3);
        QCOMPARE(events.first().params.value("ModelName").toString(), QString("BX-K100"));
    }

    void selectorsAndWindowChanges()
    {
        auto *groups = window->findChild<QComboBox *>("comboBoxGroupList");
        // The boxes hold no items, so the status can only come from the index in the signal: 0
        // gives AllGroup, 1 gives UserGroup.
        emit groups->activated(0);
        emit groups->activated(1);
        emit window->findChild<QComboBox *>("comboBoxCameraList")->activated(0);
        usage->sendWindowChange(QStringLiteral("WindowResize"));
        QCOMPARE(buttonEvents(capture), QStringList({"MainGroupCameraCombobox", "MainGroupCameraCombobox",
                                                     "MainDeviceCameraCombobox"}));
        const QList<UsageEvent> events = usageEvents(capture);
        // Three selections and one window change. The last is missing from the button events
        // above.
        QCOMPARE(events.size(), 4);
        QCOMPARE(events.at(0).params.value("Status").toString(), QString("AllGroup"));
        QCOMPARE(events.at(1).params.value("Status").toString(), QString("UserGroup"));
        QVERIFY(!events.at(2).params.contains("Status"));
        const UsageEvent change = events.at(3);
        QCOMPARE(change.name, QString("Window_Change"));
        QCOMPARE(change.params.value("Status").toString(), QString("WindowResize"));
        QCOMPARE(change.params.value("ObjectName").toString(), QString("DialogMainPage"));
    }

    void tabsDriveTheStayMeters()
    {
        PageStayMeters &meters = usage->stayMeters();
        meters.enterPage(0);
        QCOMPARE(meters.pageName(), QString("PageCamera"));
        // The setup tab opens the sub-page shown last.
        setupSubPage = 2;
        emit window->findChild<ClickableLabel *>("labelSetupBtn")->clicked();
        QCOMPARE(meters.pageName(), QString("PageSetting"));
        QCOMPARE(meters.setupName(), QString("SetupSystem"));
        // The way from the camera page to the setup page calls the hook once.
        QCOMPARE(cameraLeft, 1);
        emit window->findChild<ClickableLabel *>("labelUserBtn")->clicked();
        QCOMPARE(meters.setupName(), QString("SetupUser"));
        emit window->findChild<ClickableLabel *>("labelManageBtn")->clicked();
        QCOMPARE(meters.pageName(), QString("PageManagement"));
        QVERIFY(meters.setupIdle());
        emit window->findChild<ClickableLabel *>("labelCameraBtn")->clicked();
        QCOMPARE(meters.pageName(), QString("PageCamera"));
        // An unknown tab moves no meter.
        emit window->findChild<ClickableLabel *>("labelUnknown")->clicked();
        QCOMPARE(meters.pageName(), QString("PageCamera"));
        const QStringList stays = stayTimes(capture);
        QStringList names;
        for (const QString &stay : stays)
            names << stay.section(QLatin1Char('='), 0, 0);
        // The first camera stay is listed, but the one begun by the click on labelCameraBtn is
        // still running, so PageCamera appears once. Only the part before the equals sign is
        // compared, because the rest depends on timing.
        QCOMPARE(names, QStringList({"PageCamera", "SetupSystem", "PageSetting", "SetupUser", "PageManagement"}));
    }
};

// The test object is made after the QApplication and destroyed before it, so its widgets never
// exist without an application.
int main(int argc, char **argv)
{
    MainPageTestKit::initApplication();
    QApplication app(argc, argv);
    TstMainPageUsageStats test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_mainpageusagestats.moc"
