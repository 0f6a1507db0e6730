// The setup area's frame: its forms, its copies of the data model, the
// request-and-reply cycle (answered by SetupRequestResponder over the real data
// model), the button states by account kind, usage statistics, language
// change and shutdown.
#include "SetupFrameKit.h"
#include "SetupRequestResponder.h"

#include <AppGlobals.h>
#include <CgiUtil.h>
#include <ClickableLabel.h>
#include <ConflictIPHandler.h>
#include <CustComboBox.h>
#include <DBNoticeUtil.h>
#include <DBUtil.h>
#include <DataHandler.h>
#include <DeviceListTransfer.h>
#include <GroupStackedTable.h>
#include <MsgHandler.h>
#include <PTZControllerHandler.h>
#include <SettingUtil.h>
#include <SetupDevicePage.h>
#include <SetupFrameWatch.h>
#include <SetupRequestCycle.h>
#include <StackedWidgetSetup.h>
#include <TemplateUtil.h>
#include <TestRecords.h>
#include <Util.h>

#include "../widgets/WidgetTestHelpers.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QTranslator>

#include <memory>

#include <sys/resource.h>

using namespace SetupFrameKit;

namespace {

// A translation that marks every text of the setup frame, so a language change
// shows which texts were applied again.
class MarkingTranslator : public QTranslator
{
public:
    // A translator that calls itself empty is refused by installTranslator() and no LanguageChange
    // event goes out. This one loads no file, so without the override it would count as empty.
    bool isEmpty() const override { return false; }
    // The null string for a foreign context makes Qt go on to the next translator or the source
    // text, so just the frame's own texts change. "Add" in the context StackedWidgetSetup comes
    // back as "<Add>".
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        if (QLatin1String(context) != QLatin1String("StackedWidgetSetup"))
            return QString();
        return QStringLiteral("<%1>").arg(QString::fromUtf8(sourceText));
    }
};

// The type comes first here and the id second, the other way round than in TestRecords::accountOf.
// accountOf(1, 2, "guest") is therefore an account of type 1 with aid 2; swapping the two compiles
// without a complaint.
PTZAccount accountOf(int type, int aid = 1, const QString &name = QStringLiteral("admin"))
{
    return TestRecords::accountOf(aid, name, type);
}

// The name follows from the id, so deviceOf(2, ip) is called "Cam2". modifyOperations() relies on
// that name being different from "changed".
PTZDevice deviceOf(int did, const QString &ip)
{
    return TestRecords::deviceOf(did, QStringLiteral("Cam%1").arg(did), ip);
}

using TestRecords::groupOf;

// Keeps the order of the list, so a comparison with the result checks the order of the devices as
// well as their presence.
QList<int> dids(const DeviceList &list)
{
    QList<int> ids;
    for (const PTZDevice &device : list)
        ids << device.did;
    return ids;
}

// One row of the table in designWidgets(). A null text means that form() checks the name and class
// of the widget but not what it shows.
struct WidgetSpec
{
    const char *name;
    const char *className;
    const char *text;
};

// Every widget of the design: object name, class, text of the design.
const QList<WidgetSpec> &designWidgets()
{
    // The texts are the untranslated source texts, so form() needs a frame without an installed
    // translator. A widget that is renamed, or whose text is changed in the design, has to be
    // changed here too.
    static const QList<WidgetSpec> specs = {
        {"page", "QWidget", nullptr},
        {"page_2", "QWidget", nullptr},
        {"page_3", "QWidget", nullptr},
        {"toolButtonAddDevice", "QToolButton", "Add"},
        {"comboBoxAddDevice", "CustComboBox", nullptr},
        {"toolButtonEditDevice", "QToolButton", "Edit"},
        {"toolButtonDeleteDevice", "QToolButton", "Delete"},
        {"toolButtonSortDevice", "QToolButton", "Sort"},
        {"toolButtonGroup", "QToolButton", "Group"},
        {"toolButtonNDIManager", "QToolButton", "NDI Manager"},
        {"toolButtonSetupDevice", "QToolButton", "Go to Web"},
        {"widgetStackedDeviceTable", "GroupStackedTable", nullptr},
        {"toolButtonImport", "QToolButton", "Import"},
        {"toolButtonExport", "QToolButton", "Export"},
        {"toolButtonAddUser", "QToolButton", "Add"},
        {"toolButtonEditUser", "QToolButton", "Edit"},
        {"toolButtonDeleteUser", "QToolButton", "Delete"},
        {"tableWidgetUser", "QTableWidget", nullptr},
        {"labelVersion", "QLabel", "Version"},
        {"labelVersionNum", "QLabel", "1.1.1037.0"},
        {"labelLanguage", "QLabel", "Language Selection"},
        {"comboLanguageSelection", "QComboBox", nullptr},
        {"labelResolutionSetting", "QLabel", "Adjust Resolution"},
        {"comboResolution", "QComboBox", nullptr},
        {"labelPTZCntroller", "QLabel", "Camera Controller"},
        {"comboBoxPTZController", "QComboBox", nullptr},
        {"btnPTZController", "QPushButton", "Setting"},
        {"labelUserDataCollect", "QLabel", "Usage Data"},
        {"comboUserDataCollect", "QComboBox", nullptr},
        {"labelPrivacyPolicy", "ClickableLabel", "Privacy Policy"},
        {"labelSupportList", "QLabel", "Supported Camera Update"},
        {"btnUpdateSupportList", "QPushButton", "Update"},
        {"labelUserManual", "QLabel", "User Manual"},
        {"btnUserManual", "QPushButton", "Read"},
        {"labelSnapshotFolder", "QLabel", "Snapshot Folder"},
        {"lineEditSnapshotFolder", "QLineEdit", nullptr},
        {"toolButtonSnapshotFolder", "QToolButton", "..."},
    };
    return specs;
}

// Gives a null string for a widget that is neither a label nor a button. form() therefore asks
// only for rows with a text, and a text added to a row of another class would fail the comparison.
QString widgetText(QWidget *widget)
{
    if (auto *label = qobject_cast<QLabel *>(widget))
        return label->text();
    if (auto *button = qobject_cast<QAbstractButton *>(widget))
        return button->text();
    return QString();
}

// Holder counts of the frame's singletons.
QList<int> holderCounts()
{
    // The counts are compared as a whole list before and after a frame's life, so one holder that
    // is not given back makes the lists differ. A singleton that the frame starts to hold has to
    // be added here to be covered.
    return {
        TemplateUtil<SettingUtil>::holderCount(),       TemplateUtil<DBUtil>::holderCount(),
        TemplateUtil<DBNoticeUtil>::holderCount(),      TemplateUtil<DataHandler>::holderCount(),
        TemplateUtil<ConflictIPHandler>::holderCount(), TemplateUtil<MsgHandler>::holderCount(),
        TemplateUtil<CgiUtil>::holderCount(),           TemplateUtil<PTZControllerHandler>::holderCount()};
}

} // namespace

// Runs the tests against one data model that stays open for the whole run, while the frame is made
// anew inside the tests and removed by cleanup(). A test calls makeFrame() before it uses the
// frame or creates a responder for it, because both the pointer and the spy on the group tables
// are empty until then.
class TestSetupFrame : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void form_data();
    void form();
    void setupDataCopies();
    void modifyOperations_data();
    void modifyOperations();
    void groupChangeReachesGroupTables();
    void dialogRequestAnsweredInPlace();
    void pageDeviceDelete_data();
    void pageDeviceDelete();
    void deviceListAndGroupDevices_data();
    void deviceListAndGroupDevices();
    void accountDeleteRedrawsUsers();
    void importRequest_data();
    void importRequest();
    void importDeviceAddThroughModel();
    void buttonEvents();
    void accountKinds_data();
    void accountKinds();
    void languageChange();
    void destructionWithDialogOpen();
    void unhandledReplyAndUnknownRequest();
    void callFromWorkerThread();
    void callFromWorkerThreadStopsDebugBuild();

private:
    // Replaces the current frame and its spy. Pointers to widgets of the earlier frame are
    // dangling afterwards.
    StackedWidgetSetup *makeFrame(int resolution = 1080);
    // Number of showTable signals since makeFrame() attached the spy, and 0 while there is none.
    // Tests with a data column of the same name have a local variable that hides this method, so
    // they call it through this->.
    int rebuilds() const { return showTableSpy ? showTableSpy->count() : 0; }

    // Opened once and shared by the tests, so records added by one test can still be there in the
    // next. Compare with a count taken beforehand, as importDeviceAddThroughModel() does, and not
    // with a fixed number.
    ModelRig model;
    // Owned by this class and deleted in cleanup(). A test that deletes the frame itself has to
    // set the pointer to null, or cleanup() would delete it a second time.
    StackedWidgetSetup *frame = nullptr;
    // Watches the group tables inside the frame. It is tied to one frame and has to be made again
    // with the next.
    std::unique_ptr<QSignalSpy> showTableSpy;
    // Value of the global appResolution before the test, put back in cleanup() because makeFrame()
    // overwrites it.
    int previousResolution = 1080;
};

void TestSetupFrame::initTestCase()
{
    // A failure here keeps Qt Test from running the test functions, which is wanted because they
    // would work on a model that did not open.
    QVERIFY(model.open());
}

void TestSetupFrame::cleanupTestCase()
{
    model.close();
}

void TestSetupFrame::init()
{
    previousResolution = appResolution;
}

void TestSetupFrame::cleanup()
{
    // Qt Test calls cleanup() after a failed test as well, so a test that returns early from a
    // failed check still leaves no frame, spy or changed global behind.
    showTableSpy.reset();
    delete frame;
    frame = nullptr;
    appResolution = previousResolution;
    // Turned off by callFromWorkerThread(). Putting it back here and not at the end of that test
    // covers the case where one of its checks fails first.
    SetupRequestCycle::setWrongThreadFatal(true);
}

StackedWidgetSetup *TestSetupFrame::makeFrame(int resolution)
{
    // The pointer is null at the first call of a test, where the delete does nothing.
    delete frame;
    // Has to be set before the frame is constructed: nothing sets it afterwards, and form()
    // expects fonts of 12 points at 1080 and 8 points at 720 in the finished frame.
    appResolution = resolution;
    frame = new StackedWidgetSetup(nullptr);
    // A value other than 1080 gets the small size, 1226 by 572, which is about two thirds of 1840
    // by 860.
    frame->resize(resolution == 1080 ? 1840 : 1226, resolution == 1080 ? 860 : 572);
    // Attached after the constructor has run, so signals sent while the frame builds itself are
    // not counted and rebuilds() starts at 0.
    showTableSpy = std::make_unique<QSignalSpy>(frame->groupTables(), &GroupStackedTable::showTable);
    return frame;
}

void TestSetupFrame::form_data()
{
    QTest::addColumn<int>("resolution");
    QTest::addColumn<int>("points");
    QTest::newRow("1080") << 1080 << 12;
    QTest::newRow("720") << 720 << 8;
}

void TestSetupFrame::form()
{
    QFETCH(int, resolution);
    QFETCH(int, points);
    makeFrame(resolution);
    // The page order matters beyond the design: deviceListAndGroupDevices() picks the device page
    // as index 0 and the user page as index 1.
    QCOMPARE(frame->count(), 3);
    QCOMPARE(frame->currentIndex(), 0);
    QCOMPARE(frame->widget(0)->objectName(), QString("page"));
    QCOMPARE(frame->widget(1)->objectName(), QString("page_2"));
    QCOMPARE(frame->widget(2)->objectName(), QString("page_3"));
    QCOMPARE(frame->styleSheet(), QString("background-color:#1a1a1a"));
    for (const WidgetSpec &spec : designWidgets()) {
        // The lookup is by object name through the whole frame, so renaming a widget in the design
        // breaks this test and the others that find it the same way.
        auto *widget = frame->findChild<QWidget *>(QLatin1String(spec.name));
        // The name is passed as the message because the failing line alone would not tell which
        // row of the table was being checked.
        QVERIFY2(widget, spec.name);
        QVERIFY2(widget->inherits(spec.className), spec.name);
        if (spec.text)
            QCOMPARE(widgetText(widget), QString::fromUtf8(spec.text));
    }
    // The language font in the layout's size on the buttons and the system page.
    for (const char *name :
         {"toolButtonAddDevice", "toolButtonImport", "toolButtonAddUser", "tableWidgetUser",
          "comboBoxAddDevice", "labelVersion", "comboResolution", "btnUserManual", "lineEditSnapshotFolder"})
        QCOMPARE(frame->findChild<QWidget *>(QLatin1String(name))->font().pointSize(), points);
    // The Add list shares the Add button's cell, under it.
    auto *combo = frame->findChild<CustComboBox *>("comboBoxAddDevice");
    // The count comes before the texts, so a third entry added to the list is noticed too.
    QCOMPARE(combo->count(), 2);
    QCOMPARE(combo->itemText(0), QString("Add New"));
    QCOMPARE(combo->itemText(1), QString("From Existing List"));
    frame->show();
    // The layout places the widgets when the frame is shown. Comparing the geometry before that
    // could compare positions that are not set yet and would pass without proving anything.
    QVERIFY(QTest::qWaitForWindowExposed(frame));
    auto *add = frame->findChild<QToolButton *>("toolButtonAddDevice");
    // Only the top left corners are compared, since sharing a cell does not mean having the same
    // size.
    QCOMPARE(combo->geometry().topLeft(), add->geometry().topLeft());
    const QWidgetList siblings =
        frame->findChild<QWidget *>("page")->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    // Qt keeps sibling widgets in stacking order, the last one on top. The button must come after
    // the list, or the list would cover it and take its clicks.
    QVERIFY(siblings.indexOf(add) > siblings.indexOf(combo));
    QCOMPARE(frame->findChild<QComboBox *>("comboResolution")->currentIndex(), resolution == 1080 ? 0 : 1);
    // SETUP_FRAME_GRAB_DIR=<folder> keeps pictures of the three pages to look at.
    const QString grabs = qEnvironmentVariable("SETUP_FRAME_GRAB_DIR");
    // The variable is tested in the loop condition, so without it the loop ends at once and no
    // picture is taken. With it, the files are named like setup-720-page0.png, and a folder that
    // cannot be written to fails the test.
    for (int index = 0; !grabs.isEmpty() && index < 3; ++index) {
        frame->setCurrentIndex(index);
        QVERIFY(frame->grab().save(
            QStringLiteral("%1/setup-%2-page%3.png").arg(grabs).arg(resolution).arg(index)));
    }
    // Undoes the page changes of the picture loop, so the rest runs on the same page with and
    // without pictures.
    frame->setCurrentIndex(0);
    QCOMPARE(frame->findChild<QComboBox *>("comboLanguageSelection")->count(), 3);
}

void TestSetupFrame::setupDataCopies()
{
    makeFrame();
    // Before the first setSetupData() the current account is expected to have the id of a
    // default-constructed record.
    QCOMPARE(frame->getCurrentAccount().aid, PTZAccount().aid);
    const QList<PTZAccount> accounts{accountOf(0, 1, "admin"), accountOf(1, 2, "guest")};
    // The ids run 5, 3 and the groups 9, 4 on purpose: a copy that sorted its records would show
    // up in the checks of the order below.
    const DeviceList devices{deviceOf(5, "127.0.0.5"), deviceOf(3, "127.0.0.3")};
    const QList<PTZGroup> groups{groupOf(9, "Hall"), groupOf(4, "Lobby")};
    frame->setSetupData(accounts, accounts.at(1), devices, groups);
    QCOMPARE(frame->getAccountList().size(), 2);
    QCOMPARE(frame->getAccountList().at(1).userName, QString("guest"));
    QCOMPARE(frame->getCurrentAccount().aid, 2);
    QCOMPARE(dids(frame->getDeviceList()), QList<int>({5, 3}));
    QCOMPARE(frame->getGroupList().size(), 2);
    QCOMPARE(frame->getGroupList().at(0).gid, 9);
    // The group tables keep a list of their own, so it is checked apart from the frame's copy.
    QCOMPARE(frame->groupTables()->groupList().size(), 2);
    QCOMPARE(frame->groupTables()->groupList().at(1).groupName, QString("Lobby"));
    // Handing over the data does not draw the tables. Whoever calls setSetupData() has to ask for
    // the drawing separately.
    QCOMPARE(rebuilds(), 0);
    frame->setCurrentAccount(accounts.at(0));
    QCOMPARE(frame->getCurrentAccount().userName, QString("admin"));
}

void TestSetupFrame::modifyOperations_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("editType");
    QTest::addColumn<int>("id");
    QTest::addColumn<QList<int>>("expected");
    QTest::addColumn<QString>("warning");
    const QList<int> start{1, 2};
    // Three kinds with six rows make 18 cases, and one set of expectations serves them because
    // devices, groups and accounts have to follow the same rules.
    for (const QString &kind : {QString("device"), QString("group"), QString("account")}) {
        const QString word = kind == "device" ? "Device" : kind == "group" ? "Group" : "Account";
        // Puts the kind in front of the row name, as in "device add new", so the names stay unique
        // across the three passes of the loop.
        auto row = [&](const char *name, int editType, int id, QList<int> expected, QString warning) {
            QTest::newRow(qPrintable(kind + " " + name)) << kind << editType << id << expected << warning;
        };
        // A new id goes to the end of the list: 1, 2 becomes 1, 2, 3.
        row("add new", 0, 3, {1, 2, 3}, QString());
        // Adding an id that is present leaves the list alone and logs a line. For devices the
        // expected part is "] Device existed editType=[0],".
        row("add present", 0, 2, start, QString("] %1 existed editType=[0],").arg(word));
        row("modify present", 1, 2, start, QString());
        row("modify absent", 1, 7, start, QString("] No %1 existed editType=[1],").arg(word));
        // Deleting id 1 must leave exactly 2, which also shows that the right record went.
        row("delete present", 2, 1, {2}, QString());
        row("delete absent", 2, 7, start, QString("] No %1 existed editType=[2],").arg(word));
    }
}

void TestSetupFrame::modifyOperations()
{
    QFETCH(QString, kind);
    QFETCH(int, editType);
    QFETCH(int, id);
    QFETCH(QList<int>, expected);
    QFETCH(QString, warning);
    makeFrame();
    // The three kinds start with the same ids 1 and 2, matching the start list of the data
    // function.
    frame->setSetupData({accountOf(0, 1, "a1"), accountOf(1, 2, "a2")}, accountOf(0, 1, "a1"),
                        {deviceOf(1, "127.0.0.2"), deviceOf(2, "127.0.0.3")},
                        {groupOf(1, "g1"), groupOf(2, "g2")});
    // Begins after the starting data is set, so lines logged by setSetupData() cannot be taken for
    // those of the change.
    TestLogCapture capture;
    QList<int> ids;
    QString changedName;
    if (kind == "device") {
        PTZDevice device = deviceOf(id, "127.0.0.9");
        // The mark that tells the incoming record from the stored one. After "device add present"
        // with id 2 the copy must still read "Cam2"; had the add overwritten it, the name would be
        // "changed".
        device.cameraName = "changed";
        frame->modifyDeviceData(EditType(editType), device);
        for (const PTZDevice &d : frame->getDeviceList()) {
            ids << d.did;
            if (d.did == id)
                changedName = d.cameraName;
        }
    } else if (kind == "group") {
        frame->modifyGroupData(EditType(editType), groupOf(id, "changed"));
        for (const PTZGroup &g : frame->getGroupList()) {
            ids << g.gid;
            if (g.gid == id)
                changedName = g.groupName;
        }
    } else {
        // The id is the second argument. The type 1 is the same in all account rows and plays no
        // part in the checks.
        frame->modifyAccountData(EditType(editType), accountOf(1, id, "changed"));
        for (const PTZAccount &a : frame->getAccountList()) {
            ids << a.aid;
            if (a.aid == id)
                changedName = a.userName;
        }
    }
    // Compares the ids in order, so a change that moved a record would fail as well.
    QCOMPARE(ids, expected);
    // (The group tables log their own view of a group change.)
    const QStringList majors = linesAt(capture, 3).filter("[StackedWidgetSetup::");
    if (warning.isEmpty()) {
        QVERIFY2(majors.isEmpty(), qPrintable(majors.join("\n")));
        // Skipped for a delete, because the record is gone and changedName stays empty.
        if (editType != 2)
            QCOMPARE(changedName, QString("changed"));
    } else {
        // Exactly one line: a refused change that logged twice would fail here.
        QCOMPARE(majors.size(), 1);
        QVERIFY2(majors.first().contains(warning), qPrintable(majors.first()));
        QVERIFY(majors.first().startsWith("[StackedWidgetSetup::modify"));
        // Holds in two ways: for a present id the old name was found, and for an absent id nothing
        // was found and the name is empty.
        QVERIFY(changedName != QString("changed"));
    }
    // No table is redrawn by a change of the copies.
    QCOMPARE(rebuilds(), 0);
}

void TestSetupFrame::groupChangeReachesGroupTables()
{
    makeFrame();
    frame->setSetupData({}, accountOf(0), {}, {groupOf(1, "g1")});
    // The group tables are told whatever the copy's outcome.
    frame->modifyGroupData(EditAdd, groupOf(1, "again"));
    // The duplicate before this line leaves one group with id 1, so this add brings both lists to
    // two. A third entry in the group tables would mean that they had taken the duplicate in.
    frame->modifyGroupData(EditAdd, groupOf(2, "g2"));
    QCOMPARE(frame->getGroupList().size(), 2);
    QCOMPARE(frame->groupTables()->groupList().size(), 2);
    frame->modifyGroupData(EditDelete, groupOf(1, "g1"));
    QCOMPARE(frame->groupTables()->groupList().size(), 1);
    // Checks which group is left, since the size alone would also fit if the wrong one had been
    // removed.
    QCOMPARE(frame->groupTables()->groupList().at(0).gid, 2);
}

void TestSetupFrame::dialogRequestAnsweredInPlace()
{
    makeFrame();
    // Stands in for the main page: it takes the frame's requests and sends back the result. It has
    // to exist before a dialog runs, or the request would get no answer.
    SetupRequestResponder responder(frame);
    // Refuse one named device, accept others.
    responder.setScript([](const SetupRequestResponder::Request &request) {
        // The answer depends on the camera name, so both dialogs of the loop below can use the
        // same responder and still get different results.
        if (request.device.cameraName == QLatin1String("Refused"))
            return SetupRequestResponder::Answer{false,
                                                 QStringLiteral("This device's IP is already existing.")};
        return SetupRequestResponder::Answer{true, QString()};
    });
    // Shared between the test and the dialogs because a dialog is deleted when its run ends, while
    // its replies are checked after that.
    auto log = std::make_shared<RequestLog>();
    QPointer<QDialog> holder;
    for (const char *name : {"Accepted", "Refused"}) {
        // Not deleted by the test: runDialog() does that, and the guard below proves it. For the
        // same reason the dialog must not be touched after the call.
        auto *dialog = new RequestDialog(log, MsgKind::DeviceEdit, frame);
        dialog->deviceSent = deviceOf(0, "127.0.0.7");
        dialog->deviceSent.cameraName = QLatin1String(name);
        // A QPointer turns null when its object is deleted, which lets the test ask about the
        // dialog without using a dangling pointer.
        QPointer<RequestDialog> guard(dialog);
        const int result =
            SetupRequestCycle::runDialog(frame, dialog, holder, &RequestDialog::requestDeviceChange, MsgKind::DeviceEdit,
                                    &RequestDialog::receiveDeviceChangeResult);
        QCOMPARE(result, 40);
        QVERIFY(!guard);  // deleted after its run
        QVERIFY(!holder); // and forgotten
    }
    QCOMPARE(log->requestsSent, 2);
    QCOMPARE(log->replies.size(), 2);
    QVERIFY(log->replies.at(0).result);
    // The reply has to arrive while the dialog's request signal is still being emitted. Code after
    // the emit may then rely on the result being there.
    QVERIFY(log->replies.at(0).duringEmit);
    QVERIFY(!log->replies.at(1).result);
    QCOMPARE(log->replies.at(1).text, QString("This device's IP is already existing."));
    QVERIFY(log->replies.at(1).duringEmit);
    QCOMPARE(responder.requestCount(), 2);
    // The requests reached the responder on the expected thread, which the answer in place depends
    // on.
    QCOMPARE(responder.offThreadCount(), 0);
    QCOMPARE(responder.requests().at(1).device.cameraName, QString("Refused"));
    // The request carries the id of the dialog as its sender, and the reply is routed by it.
    QCOMPARE(responder.requests().at(1).msg.wndUid, int(MsgPoster::ModifyDeviceDialog));

    // A late reply reaches no dialog (the links are gone with it).
    MsgStruct late;
    late.wndUid = MsgPoster::ModifyDeviceDialog;
    late.msgType = MsgKind::DeviceEdit;
    // Built with the same sender and kind as a real reply, so only the missing link can keep it
    // from being delivered. The log stays at 2.
    frame->receiveDataChangeResult(late, true, QString());
    QCOMPARE(log->replies.size(), 2);

    // A dialog that is open but not the asker gets nothing either: only the
    // running dialog is linked.
    auto otherLog = std::make_shared<RequestLog>();
    // Has a log of its own, since with the shared one a reply to the wrong dialog could not be
    // told from a reply to the right one.
    RequestDialog idle(otherLog, MsgKind::DeviceEdit, nullptr);
    auto *asker = new RequestDialog(log, MsgKind::DeviceEdit, frame);
    SetupRequestCycle::runDialog(frame, asker, holder, &RequestDialog::requestDeviceChange, MsgKind::DeviceEdit,
                            &RequestDialog::receiveDeviceChangeResult);
    // The third reply belongs to the asker, which shows that the cycle still works after the two
    // earlier runs and the late reply.
    QCOMPARE(log->replies.size(), 3);
    QVERIFY(otherLog->replies.isEmpty());
}

void TestSetupFrame::pageDeviceDelete_data()
{
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<int>("rebuilds");
    // A refusal shows its text and leaves the tables alone.
    QTest::newRow("refused") << false << "Fetch database error." << QStringList{"Error|Fetch database error."}
                             << 0;
    // An empty text means no box, even though the result is passed on and the tables are drawn
    // again.
    QTest::newRow("accepted") << true << "" << QStringList{} << 1;
    // The box depends on the text and the redraw on the result, so a success that comes with a
    // text gives both. The box is titled "Error" in this case too.
    QTest::newRow("accepted with a text")
        << true << "Deleted, but the camera kept its schedule."
        << QStringList{"Error|Deleted, but the camera kept its schedule."} << 1;
}

void TestSetupFrame::pageDeviceDelete()
{
    QFETCH(bool, result);
    QFETCH(QString, text);
    QFETCH(QStringList, boxes);
    QFETCH(int, rebuilds);
    makeFrame();
    SetupRequestResponder responder(frame);
    responder.setDefaultAnswer(result, text);
    QSignalSpy replies(frame, &StackedWidgetSetup::replyDeviceChangeResult);
    // Has to exist before the request is sent: the whole cycle, including the box, runs inside the
    // emit, and an unanswered modal box would hold the test there.
    BoxAnswerer answerer;
    PTZDevice device = deviceOf(4, "127.0.0.4");
    MsgStruct request;
    request.wndUid = MsgPoster::SetupPage;
    request.msgType = MsgKind::DeviceEdit;
    request.subMsgType = EditDelete;
    // Points to a local record. That is enough because the request is dealt with before the emit
    // returns; handling it later would need a copy.
    request.data = &device;
    // Emits the signal directly and so goes past handleDataChange(). What is checked here is the
    // path of the reply.
    emit frame->requestDataChange(request);
    QCOMPARE(answerer.seen(), boxes);
    QCOMPARE(this->rebuilds(), rebuilds);
    // The reply signal is sent once for a refusal as well as for a success.
    QCOMPARE(replies.count(), 1);
    QCOMPARE(responder.requests().at(0).device.did, 4);
    // The stored device is gone, so a row kept as selected could point to a different device.
    if (result)
        QCOMPARE(frame->devicePage()->getSelectedDeviceRow(), -1);
}

void TestSetupFrame::deviceListAndGroupDevices_data()
{
    QTest::addColumn<int>("msgType");
    QTest::addColumn<int>("page");
    QTest::addColumn<bool>("result");
    QTest::addColumn<int>("boxes");
    QTest::addColumn<int>("rebuilds");
    QTest::addColumn<int>("groupDeviceReplies");
    // A refused device list still draws the tables again, unlike a refused single delete, so the
    // tables go back to showing what the copies hold.
    QTest::newRow("device list refused") << 8 << 0 << false << 1 << 1 << 0;
    QTest::newRow("device list accepted") << 8 << 0 << true << 0 << 1 << 0;
    // The reply is passed on, but the tables are not drawn because the device page is not the
    // current one. The next row has the same request on page 0 and expects one redraw.
    QTest::newRow("group devices on the user page") << 5 << 1 << true << 0 << 0 << 1;
    QTest::newRow("group devices on the device page") << 5 << 0 << true << 0 << 1 << 1;
}

void TestSetupFrame::deviceListAndGroupDevices()
{
    QFETCH(int, msgType);
    QFETCH(int, page);
    QFETCH(bool, result);
    QFETCH(int, boxes);
    QFETCH(int, rebuilds);
    QFETCH(int, groupDeviceReplies);
    makeFrame();
    // Set before the request, because the redraw after a change of group devices depends on the
    // current page.
    frame->setCurrentIndex(page);
    SetupRequestResponder responder(frame);
    responder.setDefaultAnswer(result, result ? QString() : QStringLiteral("Fetch database error."));
    QSignalSpy replies(frame, &StackedWidgetSetup::replyGroupDeviceChangeResult);
    BoxAnswerer answerer;
    DeviceList list{deviceOf(1, "127.0.0.2"), deviceOf(2, "127.0.0.3")};
    QList<GroupDeviceInfo> members{{7, 1}};
    MsgStruct request;
    request.wndUid = MsgPoster::SetupPage;
    request.msgType = msgType;
    request.subMsgType = EditDelete;
    // The record travels as an untyped pointer and the receiver picks the type from msgType. Kind
    // and pointer have to match, or the receiver would read the wrong type. The cast gives both
    // branches one common type.
    request.data = msgType == MsgKind::DeviceListRequest ? static_cast<void *>(&list) : &members;
    frame->handleDataChange(request);
    QCOMPARE(answerer.seen().size(), boxes);
    QCOMPARE(this->rebuilds(), rebuilds);
    QCOMPARE(replies.count(), groupDeviceReplies);
    // Shows that the list arrives whole and in its order at the answering side.
    if (msgType == MsgKind::DeviceListRequest)
        QCOMPARE(dids(responder.requests().at(0).deviceList), QList<int>({1, 2}));
    else
        QCOMPARE(responder.requests().at(0).members, members);
}

void TestSetupFrame::accountDeleteRedrawsUsers()
{
    makeFrame();
    PTZAccount account = accountOf(1, 3, "guest");
    frame->setSetupData({accountOf(0), account}, accountOf(0), {}, {});
    auto *users = frame->findChild<QTableWidget *>(QStringLiteral("tableWidgetUser"));
    // The guest is the second account and thus row 1. Selecting it gives five selected items, one
    // for each column of the row.
    const auto selectGuest = [this, users] {
        frame->updateUserTable(true);
        users->selectRow(1);
        // Inside a lambda a failed QCOMPARE returns from the lambda alone. The failure is
        // recorded, but the test goes on.
        QCOMPARE(users->selectedItems().size(), 5);
    };
    selectGuest();
    SetupRequestResponder responder(frame);
    MsgStruct request;
    request.wndUid = MsgPoster::SetupPage;
    request.msgType = MsgKind::AccountEdit;
    request.subMsgType = EditDelete;
    request.data = &account;
    // Stored: the table is filled again with no row chosen.
    SetupFrameWatch watch(frame);
    // The responder has no answer set yet, and its default accepts the request.
    frame->handleDataChange(request);
    QCOMPARE(watch.userTableFills(), 1);
    QVERIFY(users->selectedItems().isEmpty());
    // Refused: the table stays as it was.
    selectGuest();
    // From here on the same responder refuses, so the second half repeats the same request with
    // the other outcome.
    responder.setDefaultAnswer(false, QStringLiteral("Delete User date Fail."));
    // selectGuest() has just filled the table itself. Marking after it makes the count below cover
    // the refused request alone.
    watch.mark();
    BoxAnswerer answerer;
    frame->handleDataChange(request);
    QCOMPARE(watch.userTableFills(), 0);
    // Keeping the selection lets the user try again without choosing the row once more.
    QCOMPARE(users->selectedItems().size(), 5);
    QCOMPARE(answerer.seen(), QStringList{"Error|Delete User date Fail."});
}

void TestSetupFrame::importRequest_data()
{
    QTest::addColumn<int>("msgType");
    QTest::addColumn<int>("subMsgType");
    QTest::addColumn<bool>("result");
    QTest::addColumn<int>("rebuilds");
    // The redraw follows the kind: a device add draws the tables only on success, a group add does
    // not draw them, and a change of group devices draws them even when refused.
    QTest::newRow("device add accepted") << 1 << 0 << true << 1;
    QTest::newRow("device add refused") << 1 << 0 << false << 0;
    QTest::newRow("group add accepted") << 2 << 0 << true << 0;
    QTest::newRow("group devices refused") << 5 << 0 << false << 1;
}

void TestSetupFrame::importRequest()
{
    QFETCH(int, msgType);
    QFETCH(int, subMsgType);
    QFETCH(bool, result);
    QFETCH(int, rebuilds);
    makeFrame();
    SetupRequestResponder responder(frame);
    responder.setDefaultAnswer(result, result ? QString() : QStringLiteral("Fetch database error."));
    bool pendingDuringCall = false;
    // Runs in the middle of the request, which is the one moment when the pending mark can be
    // seen. Reading it after handleDataChange() would find it cleared already.
    responder.setApply([&](SetupRequestResponder::Request &, MsgStruct &) {
        pendingDuringCall = frame->isImportReplyPending();
    });
    TestLogCapture capture;
    BoxAnswerer answerer;
    PTZDevice device = deviceOf(0, "127.0.0.8");
    PTZGroup group = groupOf(0, "Imported");
    QList<GroupDeviceInfo> members{{1, 1}};
    MsgStruct request;
    request.wndUid = MsgPoster::SetupImport;
    request.msgType = msgType;
    request.subMsgType = subMsgType;
    // The three rows of kinds 1, 2 and 5 need a device, a group and a member list. A new kind in
    // the data function needs a branch here, or it would send the member list.
    request.data = msgType == 1   ? static_cast<void *>(&device)
                   : msgType == 2 ? static_cast<void *>(&group)
                                  : &members;
    frame->handleDataChange(request);
    QVERIFY(pendingDuringCall);
    // A mark left standing would make the import wait for a reply that has already come.
    QVERIFY(!frame->isImportReplyPending());
    QCOMPARE(this->rebuilds(), rebuilds);
    // An import sends many requests, so a failure goes to the log and does not stop the run with a
    // box.
    QVERIFY(answerer.seen().isEmpty());
    const QStringList errors = linesAt(capture, 2);
    if (result) {
        QVERIFY(errors.isEmpty());
    } else {
        QCOMPARE(errors.size(), 1);
        // With subMsgType 0 the line reads editType=[0] result=[0], followed by the text of the
        // refusal. The two spaces after the name are part of the format.
        QCOMPARE(errors.first(), QString("[StackedWidgetSetup::receiveDataChangeResult]ID_ImportDeviceGroup  "
                                         "editType=[%1] result=[0] error=[Fetch database error.]")
                                     .arg(subMsgType));
    }
    // The request's own level-7 line, by kind.
    const QStringList details = linesAt(capture, 7).filter("[StackedWidgetSetup::handleDataChange]");
    QCOMPARE(details.size(), 1);
}

void TestSetupFrame::importDeviceAddThroughModel()
{
    // The responder applies the add through the real data model and gives the
    // frame the stored record, as the main page does.
    makeFrame();
    // The frame starts from what the model holds at this moment, so its copy and the model agree
    // before the add.
    frame->setSetupData({}, accountOf(0), model.model()->getPTZDeviceList(), {});
    const int before = frame->getDeviceList().size();
    SetupRequestResponder responder(frame);
    responder.setApply([this](SetupRequestResponder::Request &request, MsgStruct &live) {
        // This is the caller's own record, not a copy. The id that the model gives out is written
        // into it and is how the importer learns it.
        auto *device = static_cast<PTZDevice *>(live.data);
        if (model.model()->addDevice(*device)) {
            // The responder keeps a record of the request taken before the add. It is brought up
            // to date here with the new id.
            request.device.did = device->did;
            // Done only after the model has accepted the device, so the frame does not list one
            // that was not stored.
            frame->modifyDeviceData(EditAdd, *device);
        }
    });
    PTZDevice device = deviceOf(0, "127.0.0.12");
    device.cameraName = "Imported";
    MsgStruct request;
    request.wndUid = MsgPoster::SetupImport;
    request.msgType = MsgKind::DeviceEdit;
    request.subMsgType = EditAdd;
    request.data = &device;
    frame->handleDataChange(request);
    // The record was sent with id 0, so a positive id can only have been written back through the
    // request's pointer.
    QVERIFY(device.did > 0);
    QCOMPARE(frame->getDeviceList().size(), before + 1);
    QCOMPARE(frame->getDeviceList().last().did, device.did);
    PTZDevice stored;
    // Reads the device from the model itself, since the frame's copy alone would not prove that it
    // was stored.
    QVERIFY(model.model()->getPTZDeviceData(device.did, stored));
    QCOMPARE(stored.cameraName, QString("Imported"));
    QCOMPARE(rebuilds(), 1);
    QCOMPARE(frame->devicePage()->getSelectedDeviceRow(), -1);
}

void TestSetupFrame::buttonEvents()
{
    StatsRig stats;
    makeFrame();
    // Import and Export ask for a file or folder: answered with Cancel.
    DeviceListTransfer *transfer = DeviceListTransfer::of(frame);
    // An empty path is what a cancelled chooser gives. Without these two replacements a real file
    // dialog would open.
    transfer->setFolderChooser([](QWidget *, const QString &, const QString &) { return QString(); });
    transfer->setFileChooser(
        [](QWidget *, const QString &, const QString &, const QString &) { return QString(); });
    // The buttons now open their boxes and dialogs: each is closed as it
    // shows, and the manual is "opened" by a handler of the test.
    QTimer closer;
    // click() does not return while a modal dialog is open, so the test cannot close it with a
    // later line. The timer keeps firing in the dialog's own event loop and does it from there.
    closer.setInterval(5);
    connect(&closer, &QTimer::timeout, [] {
        // Looks up the active modal widget at every tick, so a dialog that opens after another one
        // is closed too.
        if (auto *modal = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            QMetaObject::invokeMethod(modal, "reject");
    });
    closer.start();
    QObject manualViewer;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &manualViewer, "deleteLater");
    TestLogCapture capture;
    const QList<QPair<const char *, const char *>> expected = {
        {"btnUpdateSupportList", "SetupSystemUpdataSupportList"},
        {"btnPTZController", "SetupSystemPTZController"},
        {"btnUserManual", "SetupSystemUserManual"},
        {"toolButtonSnapshotFolder", "SetupSystemSnapshotFolder"},
        {"toolButtonAddUser", "SetupUserAdd"},
        {"toolButtonEditUser", "SetupUserEdit"},
        {"toolButtonDeleteUser", "SetupUserDelete"},
        {"toolButtonAddDevice", "SetupDeviceAdd"},
        {"toolButtonDeleteDevice", "SetupDeviceDelete"},
        {"toolButtonSortDevice", "SetupDeviceSort"},
        {"toolButtonNDIManager", "SetupDeviceNDIManager"},
        {"toolButtonEditDevice", "SetupDeviceEdit"},
        {"toolButtonSetupDevice", "SetupDeviceGoToWeb"},
        {"toolButtonImport", "SetupDeviceImport"},
        {"toolButtonExport", "SetupDeviceExport"},
        {"toolButtonGroup", "SetupDeviceGroup"},
    };
    QStringList want;
    for (const auto &pair : expected) {
        auto *button = frame->findChild<QAbstractButton *>(QLatin1String(pair.first));
        QVERIFY2(button, pair.first);
        // No account is set and no row is selected, so some buttons may be disabled, and click()
        // does nothing on a disabled button. The test is about the event, not about the button
        // states.
        button->setEnabled(true);
        // Leaves only the lines of the next click, so the comparison with a one-item list also
        // catches a second event from the same button.
        capture.clear();
        button->click();
        // Waits up to ten seconds because the event need not be in the log when click() returns.
        QTRY_COMPARE_WITH_TIMEOUT(SetupFrameKit::buttonEvents(capture),
                                  QStringList{QLatin1String(pair.second)}, 10000);
    }
    capture.clear();
    auto *privacy = frame->findChild<ClickableLabel *>("labelPrivacyPolicy");
    // The privacy label is expected to add no button event. The final comparison, which allows one
    // single entry, proves it.
    emit privacy->clicked();
    // A combo box of the system page gives its pick event, not a button's.
    frame->findChild<QComboBox *>("comboResolution")->activated(0);
    // A fixed wait, because the check is also that something does not come, and that cannot be
    // waited for with a condition.
    QTest::qWait(100);
    QCOMPARE(SetupFrameKit::buttonEvents(capture), QStringList{QStringLiteral("SetupSystemResolution")});
    // URL handlers belong to the whole application, so one left in place would catch file links in
    // later tests.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

void TestSetupFrame::accountKinds_data()
{
    QTest::addColumn<int>("type");
    // Type 0 alone has the administrator's rights. The row with type 5 makes sure that an unknown
    // type is treated like an ordinary user.
    QTest::newRow("administrator") << 0;
    QTest::newRow("ordinary user") << 1;
    QTest::newRow("other type") << 5;
}

void TestSetupFrame::accountKinds()
{
    QFETCH(int, type);
    makeFrame();
    frame->setSetupData({accountOf(type)}, accountOf(type), {}, {});
    // The states are applied by this call and not by setSetupData(), so it has to follow whenever
    // the account changes.
    frame->initSystemPage();
    const bool admin = type == 0;
    // Enabled for type 0 and disabled for types 1 and 5; the name in the message tells which
    // widget is off.
    for (const char *name :
         {"toolButtonAddDevice", "toolButtonGroup", "toolButtonImport", "toolButtonExport",
          "toolButtonAddUser", "toolButtonSortDevice", "toolButtonNDIManager", "comboResolution",
          "comboBoxPTZController", "btnPTZController", "btnUpdateSupportList", "comboUserDataCollect"})
        QVERIFY2(frame->findChild<QWidget *>(QLatin1String(name))->isEnabled() == admin, name);
    // Edit, Delete and "Go to Web" wait for a selection whatever the account.
    for (const char *name : {"toolButtonEditUser", "toolButtonDeleteUser", "toolButtonEditDevice",
                             "toolButtonDeleteDevice", "toolButtonSetupDevice"})
        QVERIFY2(!frame->findChild<QWidget *>(QLatin1String(name))->isEnabled(), name);
    for (const char *name : {"comboLanguageSelection", "toolButtonSnapshotFolder", "btnUserManual"})
        QVERIFY2(frame->findChild<QWidget *>(QLatin1String(name))->isEnabled(), name);
    auto *usage = frame->findChild<QComboBox *>("comboUserDataCollect");
    // The combo box gets a different arrow through its style sheet, so the look has to follow the
    // enabled state.
    QCOMPARE(usage->styleSheet().contains("arrow1_disabled.png"), !admin);
    QCOMPARE(frame->findChild<QLabel *>("labelPrivacyPolicy")->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(frame->findChild<QLabel *>("labelVersionNum")->text(), QString("1.1.1037.0"));

    // The main page repeats it at each show: an administrator after a user gets
    // everything back, the disabled look added only once.
    frame->initSystemPage();
    // Counts the occurrences and does not just look for one: a second call that appended the rule
    // again would give 2.
    QCOMPARE(usage->styleSheet().count("arrow1_disabled.png"), admin ? 0 : 1);
    // Switches the same frame from a restricted account to an administrator. For the row of type 0
    // this repeats what was already applied.
    frame->setCurrentAccount(accountOf(0));
    frame->initSystemPage();
    QVERIFY(frame->findChild<QWidget *>("toolButtonSortDevice")->isEnabled());
    QVERIFY(usage->isEnabled());
}

void TestSetupFrame::languageChange()
{
    // Stored before the frame is made, because the language list takes its starting index from the
    // setting.
    Util::writeSettingInt("Setting", "Language", 2);
    makeFrame();
    QCOMPARE(frame->findChild<QComboBox *>("comboLanguageSelection")->currentIndex(), 2);
    auto *version = frame->findChild<QLabel *>("labelVersionNum");
    // A value that the language change has to overwrite, so the later check shows that the text
    // was applied again and not merely left as it was.
    version->setText("changed");
    {
        // Out of step with the stored language (choosing an item would store it).
        auto *language = frame->findChild<QComboBox *>("comboLanguageSelection");
        // Blocks the signal of the combo box while its index is changed. Otherwise the stored
        // language would follow, and there would be nothing left to bring back.
        const QSignalBlocker block(language);
        language->setCurrentIndex(0);
    }
    MarkingTranslator translator;
    // Sends the LanguageChange event and returns true because the translator does not count as
    // empty.
    QVERIFY(QCoreApplication::installTranslator(&translator));
    // Qt posts the event to the top-level widgets, so the texts change when the event loop runs
    // next. Once this first text has changed, the others can be compared directly.
    QTRY_COMPARE(frame->findChild<QToolButton *>("toolButtonAddDevice")->text(), QString("<Add>"));
    QCOMPARE(frame->findChild<QToolButton *>("toolButtonSetupDevice")->text(), QString("<Go to Web>"));
    QCOMPARE(frame->findChild<QLabel *>("labelUserManual")->text(), QString("<User Manual>"));
    QCOMPARE(frame->findChild<QComboBox *>("comboBoxAddDevice")->itemText(1),
             QString("<From Existing List>"));
    QCOMPARE(frame->findChild<QComboBox *>("comboUserDataCollect")->itemText(0), QString("<Enable>"));
    QCOMPARE(frame->findChild<QComboBox *>("comboBoxPTZController")->itemText(1), QString("<Disable>"));
    // The version number comes back without the marks, so it is not passed through the
    // translation.
    QCOMPARE(version->text(), QString("1.1.1037.0"));
    // The list was put on 0 above and returns to the stored 2, so the change reads the setting
    // again.
    QCOMPARE(frame->findChild<QComboBox *>("comboLanguageSelection")->currentIndex(), 2);
    // Applying the language sets the font again, and it has to keep the size of the 1080 layout.
    QCOMPARE(frame->findChild<QWidget *>("toolButtonExport")->font().pointSize(), 12);
    // The translator is a local object, so it is taken out before it goes. The removal sends the
    // same event and must bring the plain texts back.
    QCoreApplication::removeTranslator(&translator);
    QTRY_COMPARE(frame->findChild<QToolButton *>("toolButtonAddDevice")->text(), QString("Add"));
    // The setting lives outside the frame and cleanup() does not touch it, so the 2 would
    // otherwise reach later tests.
    Util::writeSettingInt("Setting", "Language", -1);
}

void TestSetupFrame::destructionWithDialogOpen()
{
    // Taken while no frame exists, since cleanup() has deleted that of the test before.
    const QList<int> before = holderCounts();
    makeFrame();
    // Without this check the equal counts at the end would prove nothing, as they would also be
    // equal if the frame held no singleton at all.
    QVERIFY(holderCounts() != before);
    auto log = std::make_shared<RequestLog>();
    QPointer<QDialog> holder;
    auto *dialog = new RequestDialog(log, MsgKind::DeviceEdit, frame);
    // The dialog must stay open without sending a request, so that deleting the frame is what ends
    // it.
    dialog->sendOnShow = false;
    QPointer<RequestDialog> guard(dialog);
    bool deletedInside = false;
    // Prepared before runDialog(), which does not return while the dialog is open. The function
    // runs from inside the dialog's event loop.
    WidgetTest::whenModal([&](QWidget *) {
        showTableSpy.reset();
        delete frame;
        // Keeps cleanup() from deleting the frame again.
        frame = nullptr;
        deletedInside = true;
    });
    // The frame goes while its dialog runs: the dialog goes with it and the
    // run ends without touching the frame again.
    StackedWidgetSetup *running = frame;
    // The call goes through a copy of the pointer, because the member is set to null while the
    // call is still running.
    const int result =
        SetupRequestCycle::runDialog(running, dialog, holder, &RequestDialog::requestDeviceChange, MsgKind::DeviceEdit,
                                  &RequestDialog::receiveDeviceChangeResult);
    // If the function had not run, the checks below would say nothing about a deleted frame.
    QVERIFY(deletedInside);
    // A run cut short by the deletion gives 0, unlike the 40 of the finished runs in
    // dialogRequestAnsweredInPlace().
    QCOMPARE(result, 0);
    QVERIFY(!guard);
    // The frame gave back the singletons it held even though it was deleted from within a nested
    // event loop.
    QCOMPARE(holderCounts(), before);
}

void TestSetupFrame::unhandledReplyAndUnknownRequest()
{
    makeFrame();
    SetupRequestResponder responder(frame);
    QSignalSpy device(frame, &StackedWidgetSetup::replyDeviceChangeResult);
    QSignalSpy group(frame, &StackedWidgetSetup::replyGroupChangeResult);
    QSignalSpy account(frame, &StackedWidgetSetup::replyAccountChangeResult);
    QSignalSpy members(frame, &StackedWidgetSetup::replyGroupDeviceChangeResult);
    TestLogCapture capture;
    BoxAnswerer answerer;
    MsgStruct request;
    request.wndUid = MsgPoster::ModifyDeviceDialog;
    // A kind the frame does not know. It is logged, and the responder still gets to see it, as the
    // request count further down shows.
    request.msgType = 99;
    frame->handleDataChange(request);
    QVERIFY(linesAt(capture, 7).contains("[StackedWidgetSetup::handleDataChange]unknow msgType =[99]"));
    // A refusal with a text, yet no box and no reply signal come of it, because the kind decides
    // where a reply goes and this one belongs nowhere.
    frame->receiveDataChangeResult(request, false, "nobody");
    QCOMPARE(device.count() + group.count() + account.count() + members.count(), 0);
    QCOMPARE(rebuilds(), 0);
    QVERIFY(answerer.seen().isEmpty());
    // A request without its record is passed on and logged with empty values.
    request.msgType = MsgKind::DeviceEdit;
    frame->handleDataChange(request);
    // Two requests: the unknown kind was passed on as well as the one without a record.
    QCOMPARE(responder.requestCount(), 2);
    // A receiver has to check the data pointer before it reads the record, since a request can
    // arrive without one.
    QVERIFY(!responder.requests().at(1).hadData);
    // The missing record does not stop the reply: the signal for devices is sent once, this time
    // because the kind is known.
    QCOMPARE(device.count(), 1);
}

void TestSetupFrame::callFromWorkerThread()
{
    makeFrame();
    // In a debug build the call would otherwise end the whole test program. With this off, it is
    // logged and dropped, which can be checked here.
    SetupRequestCycle::setWrongThreadFatal(false);
    SetupRequestResponder responder(frame);
    QSignalSpy replies(frame, &StackedWidgetSetup::replyDeviceChangeResult);
    TestLogCapture capture;
    PTZDevice device = deviceOf(2, "127.0.0.3");
    MsgStruct request;
    request.wndUid = MsgPoster::SetupImport;
    request.msgType = MsgKind::DeviceEdit;
    request.data = &device;
    // The lambda uses local variables by reference. That works because the test waits for the
    // thread before it leaves the scope.
    QThread *worker = QThread::create([&] {
        frame->handleDataChange(request);
        frame->receiveDataChangeResult(request, true, QString());
    });
    worker->start();
    // Blocks this thread without running its event loop, so neither call may depend on something
    // being handled over here.
    QVERIFY(worker->wait(10000));
    delete worker;
    // The dropped request reached nobody, and the dropped result below sent no signal.
    QCOMPARE(responder.requestCount(), 0);
    QCOMPARE(replies.count(), 0);
    // The request names the import as its sender, so a call that was dropped too late would have
    // left the pending mark behind.
    QVERIFY(!frame->isImportReplyPending());
    const QStringList errors = linesAt(capture, 2);
    // One line for each of the two calls, in the order in which they were made.
    QCOMPARE(errors.size(), 2);
    QVERIFY(errors.at(0).startsWith("StackedWidgetSetup::handleDataChange ; called on another thread"));
    QVERIFY(
        errors.at(1).startsWith("StackedWidgetSetup::receiveDataChangeResult ; called on another thread"));
}

void TestSetupFrame::callFromWorkerThreadStopsDebugBuild()
{
#ifdef QT_NO_DEBUG
    QSKIP("a release build logs and drops the call (callFromWorkerThread)");
#endif
    // The same program, started again, makes the call and must stop.
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // main() looks for this variable and makes the call instead of running the tests. Without it
    // the child would run the whole test program, including this test, and start further children.
    environment.insert("SETUP_FRAME_WRONG_THREAD_CHILD", "1");
    child.setProcessEnvironment(environment);
    // Started without arguments, so options given to the parent, such as the choice of a single
    // test, do not reach the child.
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    QVERIFY(child.waitForFinished(30000));
    // A child that survives the call returns 0 and would give a normal exit, so this fails if the
    // call does not stop the program.
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    // Tells the expected stop from a crash for some other reason.
    QVERIFY(child.readAllStandardError().contains("called on another thread than the setup pages' own"));
}

// The child of callFromWorkerThreadStopsDebugBuild: a request from a worker thread.
static int wrongThreadChild()
{
    // The stop is expected: no core file.
    const rlimit noCore{0, 0};
    // Set before the call, and only in the child, so crashes of the parent keep their core file.
    setrlimit(RLIMIT_CORE, &noCore);
    ModelRig model;
    model.open();
    StackedWidgetSetup frame;
    MsgStruct request;
    request.msgType = MsgKind::AccountEdit;
    // The request has no record, since the wrong thread has to be noticed before the contents
    // matter.
    QThread *worker = QThread::create([&] { frame.handleDataChange(request); });
    worker->start();
    worker->wait();
    // Reached only if the call did not stop the program; the parent then sees a normal exit and
    // fails.
    return 0;
}

int main(int argc, char **argv)
{
    SetupFrameKit::initApplication();
    QApplication app(argc, argv);
    // Checked after QApplication is made, because the child creates a frame and widgets need an
    // application object.
    if (qEnvironmentVariableIsSet("SETUP_FRAME_WRONG_THREAD_CHILD"))
        return wrongThreadChild();
    TestSetupFrame test;
    // The result is the number of failed tests, so 0 as the exit code means that none failed.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_setupframe.moc"
