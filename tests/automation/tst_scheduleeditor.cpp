// The schedule editor offscreen, in both layouts: its form, the two-digit time
// fields, the weekday rules, every refused save with its message, what a save
// emits, edit mode, the target section (filter, hand marks, NDI sources, the
// check-all header), stored times it cannot read, the answer of the list
// dialog, and its usage events. Message boxes are answered from a timer.
#include "ScheduleDialogKit.h"

#include <AppGlobals.h>
#include <CheckboxHeader.h>
#include <DialogDeviceControlSchedule.h>
#include <ScheduleSettingSpinBox.h>
#include <TargetSection.h>

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTableWidget>
#include <QtTest>

#include <memory>

using namespace CruiseTestKit;
using namespace ScheduleDialogKit;

namespace {
// Device ids in the fixture are the row number plus one, so this source sits in row 4 of the
// unfiltered table.
const int NdiDid = 5;

// One save as the list dialog would receive it. Mode is 0 for a new schedule and 1 for an edited
// one; -1 means that nothing was emitted.
struct Emitted
{
    int mode = -1;
    BraxelSchedule schedule;
    QList<int> ids;
};

// Unpacks the latest signalScheduleModify. With no signal recorded it returns the defaults, so a
// test fails on a comparison instead of on reading the last entry of an empty spy.
Emitted lastEmitted(const QSignalSpy &spy)
{
    Emitted e;
    if (spy.isEmpty())
        return e;
    const QList<QVariant> args = spy.last();
    e.mode = args.at(0).toInt();
    e.schedule = args.at(1).value<BraxelSchedule>();
    e.ids = args.at(2).value<QList<int>>();
    return e;
}

// The names shown in the device (or group) table, in row order.
QStringList shownNames(QTableWidget *table)
{
    // Both tables keep the name as an item in column 1, so one helper serves the two. The result
    // reflects the rows shown now, after any filter.
    QStringList names;
    for (int row = 0; row < table->rowCount(); ++row)
        names << table->item(row, 1)->text();
    return names;
}

// Gives row numbers, not device or group ids. This relies on the boxes standing in row order, one
// for each row.
QList<int> checkedRows(const QList<QCheckBox *> &boxes)
{
    QList<int> rows;
    for (int i = 0; i < boxes.size(); ++i) {
        if (boxes.at(i)->isChecked())
            rows << i;
    }
    return rows;
}

// Clicks the check box drawn in the header, as an operator does.
void clickHeaderBox(CheckboxHeader *header)
{
    // A header view gets its mouse events through its viewport, so the click goes there, at the
    // middle of the drawn box.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, header->checkboxRect().center());
}

// A schedule whose values differ from those of a new one: it has an id, is disabled, and holds an
// off time although power off is not chosen. Edit mode has to carry these through a save.
BraxelSchedule storedSchedule()
{
    BraxelSchedule s;
    s.sid = 41;
    s.isEnable = false;
    s.isMon = true;
    s.isFri = true;
    s.onTime = QStringLiteral("06:00");
    s.isPowerOn = true;
    s.offTime = QStringLiteral("22:15");
    s.isPowerOff = false;
    s.rebootTime = QStringLiteral("03:30");
    s.isReboot = true;
    s.scheduleObject = BraxelSchedule::ObjectDevices;
    return s;
}
} // namespace

// Each test starts from a fresh editor in add mode. init fills the lists, then makes the answerer
// and the editor with its spy; a test works the widgets by object name, saves, and reads the
// message texts and the spy.
class TstScheduleEditor : public QObject
{
    Q_OBJECT

    TestLogCapture capture;
    std::unique_ptr<StatsRig> stats;
    // The editor is given the addresses of both lists and reads them again on a refill. They must
    // therefore outlive it, and a test can change them while it is open.
    QList<PTZGroup> groups;
    DeviceList devices;
    std::unique_ptr<DialogDeviceControlSchedule> editor;
    // A message box shown by save() blocks until it is closed. This object closes it and keeps
    // what it said as "title|text".
    std::unique_ptr<ModalAnswerer> answerer;
    // Bound to one editor and renewed with it, so its count starts at 0 after openEditor.
    std::unique_ptr<QSignalSpy> spy;

    // Gives null when no child has both this name and this type. Callers use the result unchecked,
    // so a renamed widget in the form breaks them; formLoads is the test that reports such a name.
    template<class T> T *child(const char *name) const { return editor->findChild<T *>(QLatin1String(name)); }
    // Belongs to the current editor, so ask again after openEditor instead of keeping the pointer.
    TargetSection *targets() const { return editor->getTargetSection(); }
    // The device table is on page 1 of the stack. The group table, on page 0, has the plain name
    // "tableWidget".
    QTableWidget *deviceTable() const { return child<QTableWidget>("tableWidget_Device"); }
    QTableWidget *groupTable() const { return child<QTableWidget>("tableWidget"); }
    ScheduleSettingSpinBox *spin(const char *name) const { return child<ScheduleSettingSpinBox>(name); }
    QCheckBox *box(const char *name) const { return child<QCheckBox>(name); }
    // Opens a fresh editor over the fixture's lists.
    void openEditor()
    {
        // The assignment destroys an editor that is still open, along with pointers a test took
        // from it. The new one starts in add mode and fills its tables from the lists as they are
        // now.
        editor = std::make_unique<DialogDeviceControlSchedule>(&groups, &devices);
        spy = std::make_unique<QSignalSpy>(editor.get(), &DialogDeviceControlSchedule::signalScheduleModify);
        editor->show();
    }
    // click() runs the whole save before it returns, message boxes included, so the results can be
    // checked on the next line.
    void save() { child<QPushButton>("btnSave")->click(); }
    // Setting the text alone stands for typing without confirming; the Return key is what applies
    // the filter.
    void typeFilter(const QString &text, bool enter)
    {
        auto *edit = child<QLineEdit>("lineEditFilter");
        edit->setText(text);
        if (enter)
            QTest::keyClick(edit, Qt::Key_Return);
    }
    // Sets the fields only. Whether the time counts in a save depends on the check box of its
    // action.
    void setTime(const char *hour, const char *minute, int h, int m)
    {
        spin(hour)->setValue(h);
        spin(minute)->setValue(m);
    }

private slots:
    void initTestCase_data()
    {
        // Data given to initTestCase is global in Qt Test, so each test function, and each of its
        // own data rows, runs once per layout.
        QTest::addColumn<int>("resolution");
        QTest::newRow("1080") << 1080;
        QTest::newRow("720") << 720;
    }
    void initTestCase()
    {
        initApplication();
        // QSignalSpy can record an argument only if its type is known to the meta-type system
        // under the name used in the signal. The registration therefore has to come before the
        // first openEditor.
        qRegisterMetaType<BraxelSchedule>("BraxelSchedule");
        qRegisterMetaType<QList<int>>("QList<int>");
    }
    void init()
    {
        QFETCH_GLOBAL(int, resolution);
        // Must be set before openEditor, because the column widths and row heights of the tables
        // follow from it.
        appResolution = resolution;
        stats = std::make_unique<StatsRig>();
        // "Stage" is also part of "Backstage" when case is ignored, so one filter text can match
        // two groups.
        groups = {group(11, QStringLiteral("Lobby")), group(12, QStringLiteral("Stage")),
                  group(13, QStringLiteral("Backstage"))};
        // Rows 0 to 5 hold ids 1 to 6. The names and Mac addresses mix upper and lower case for
        // the filter tests, row 4 is the NDI source without a Mac address, and row 5 has markup in
        // its name.
        devices = {
            camera(1, QStringLiteral("Cam"), QStringLiteral("10.0.0.1"), QStringLiteral("00:11:22:33:44:01")),
            camera(2, QStringLiteral("CAM-2"), QStringLiteral("10.0.0.2"),
                   QStringLiteral("00:11:22:33:44:AA")),
            camera(3, QStringLiteral("hall cam"), QStringLiteral("10.0.0.3"),
                   QStringLiteral("00:11:22:33:44:aB")),
            camera(4, QStringLiteral("Hall"), QStringLiteral("10.0.0.4"),
                   QStringLiteral("00:11:22:33:44:04")),
            camera(NdiDid, QStringLiteral("NDI Studio"), QStringLiteral("10.0.0.5"), QStringLiteral("-"),
                   QLatin1String(PTZDevice::NdiModel)),
            camera(6, QStringLiteral("<b>Bold</b>"), QStringLiteral("10.0.0.6"),
                   QStringLiteral("00:11:22:33:44:06"))};
        answerer = std::make_unique<ModalAnswerer>();
        openEditor();
        // Comes last, so that nothing logged while the editor was being opened is counted by the
        // test.
        capture.clear();
    }
    void cleanup()
    {
        // The spy and the editor go first, while the answerer and the stats rig the editor may
        // still use exist.
        spy.reset();
        editor.reset();
        answerer.reset();
        stats.reset();
        // This is a global, so it is put back to the 1080 layout and a 720 run leaves nothing
        // behind.
        appResolution = 1080;
    }

    void formLoads();
    void spinBoxShowsTwoDigits_data();
    void spinBoxShowsTwoDigits();
    void weekdayRules();
    void everyDayClearedByHandTheFirstTime();
    void refusedSaves_data();
    void refusedSaves();
    void savedTimes_data();
    void savedTimes();
    void remindOnlyForPowerOn_data();
    void remindOnlyForPowerOn();
    void savedTargets_data();
    void savedTargets();
    void editModeKeepsSidEnableAndStoredTimes();
    void unreadableStoredTime_data();
    void unreadableStoredTime();
    void radioButtonsSwitchThePage();
    void filterOnEnterOnly_data();
    void filterOnEnterOnly();
    void refillDropsHandMarksEditModeRestoresStored();
    void ndiSourceCanNeverBeChosen();
    void noCamerasHeaderNotCheckable();
    void refreshDeviceTableShowsNewAddress();
    void markupShowsAsText();
    void updateFinish();
    void cancelCloses();
    void usageEvents();
};

void TstScheduleEditor::formLoads()
{
    // Object names and classes the form has to provide. The helpers of this class find widgets by
    // these names, so a rename in the form has to be made here and in the tests that use it.
    const QList<QPair<const char *, const char *>> named = {{"labelTitle", "QLabel"},
                                                            {"label_Repeat", "QLabel"},
                                                            {"checkBox_EveryDay", "QCheckBox"},
                                                            {"checkBox_Mon", "QCheckBox"},
                                                            {"checkBox_Tue", "QCheckBox"},
                                                            {"checkBox_Wed", "QCheckBox"},
                                                            {"checkBox_Thu", "QCheckBox"},
                                                            {"checkBox_Fri", "QCheckBox"},
                                                            {"checkBox_Sat", "QCheckBox"},
                                                            {"checkBox_Sun", "QCheckBox"},
                                                            {"checkBox_OnTime", "QCheckBox"},
                                                            {"checkBox_OffTime", "QCheckBox"},
                                                            {"checkBox_RebootTime", "QCheckBox"},
                                                            {"spinBox_OnTime_HR", "ScheduleSettingSpinBox"},
                                                            {"spinBox_OnTime_MIN", "ScheduleSettingSpinBox"},
                                                            {"spinBox_OffTime_HR", "ScheduleSettingSpinBox"},
                                                            {"spinBox_OffTime_MIN", "ScheduleSettingSpinBox"},
                                                            {"spinBox_Reboot_HR", "ScheduleSettingSpinBox"},
                                                            {"spinBox_Reboot_MIN", "ScheduleSettingSpinBox"},
                                                            {"label_HR_OnTime", "QLabel"},
                                                            {"label_HR_OffTime", "QLabel"},
                                                            {"label_HR_Reboot", "QLabel"},
                                                            {"label_Min_OnTime", "QLabel"},
                                                            {"label_Min_OffTime", "QLabel"},
                                                            {"label_Min_Reboot", "QLabel"},
                                                            {"label_9", "QLabel"},
                                                            {"label_10", "QLabel"},
                                                            {"label_11", "QLabel"},
                                                            {"rbtnAll", "QRadioButton"},
                                                            {"rbtnGroup", "QRadioButton"},
                                                            {"rbtnSelectDevice", "QRadioButton"},
                                                            {"lineEditFilter", "QLineEdit"},
                                                            {"comboBoxFilter", "QComboBox"},
                                                            {"stackedWidget", "QStackedWidget"},
                                                            {"tableWidget", "QTableWidget"},
                                                            {"tableWidget_Device", "QTableWidget"},
                                                            {"btnCancel", "QPushButton"},
                                                            {"btnSave", "QPushButton"}};
    for (const auto &entry : named) {
        // Looked up as a plain QObject first, so that a missing name and a wrong class fail on
        // different lines, both with the name in the message.
        QObject *found = editor->findChild<QObject *>(QLatin1String(entry.first));
        QVERIFY2(found, entry.first);
        QVERIFY2(found->inherits(entry.second), entry.first);
    }
    QCOMPARE(child<QLabel>("labelTitle")->text(), QStringLiteral("Device Control Schedule"));
    QCOMPARE(editor->windowTitle(), QStringLiteral("Device Control Schedule"));
    QVERIFY(editor->windowFlags() & Qt::WindowCloseButtonHint);
    QCOMPARE(child<QLineEdit>("lineEditFilter")->placeholderText(), QStringLiteral("Filter"));
    // Everything fits at the dialog's own size: no scrolling sideways.
    auto *scroll = child<QScrollArea>("scrollArea");
    QVERIFY(scroll);
    // A scroll bar maximum of 0 means that the content is no wider than the view.
    QCOMPARE(scroll->horizontalScrollBar()->maximum(), 0);

    for (const char *name : {"spinBox_OnTime_HR", "spinBox_OffTime_HR", "spinBox_Reboot_HR"}) {
        // Hours run from 0 to 23 and start at "00". Without wrapping, a step up from 23 stays
        // there instead of jumping to 00.
        QCOMPARE(spin(name)->maximum(), 23);
        QCOMPARE(spin(name)->text(), QStringLiteral("00"));
        QVERIFY(!spin(name)->wrapping());
    }
    for (const char *name : {"spinBox_OnTime_MIN", "spinBox_OffTime_MIN", "spinBox_Reboot_MIN"}) {
        QCOMPARE(spin(name)->maximum(), 59);
        QCOMPARE(spin(name)->minimum(), 0);
    }

    // Add mode: cameras page, everything unchecked.
    QVERIFY(child<QRadioButton>("rbtnSelectDevice")->isChecked());
    // Page 0 holds the groups and page 1 the cameras.
    QCOMPARE(child<QStackedWidget>("stackedWidget")->currentIndex(), 1);
    QVERIFY(!editor->isEditMode());
    QCOMPARE(deviceTable()->columnCount(), 4);
    QCOMPARE(groupTable()->columnCount(), 2);
    QCOMPARE(deviceTable()->rowCount(), devices.size());
    QCOMPARE(groupTable()->rowCount(), groups.size());
    // The cast gives null for a plain header, so this shows that the header with the check box was
    // put in place.
    QVERIFY(qobject_cast<CheckboxHeader *>(deviceTable()->horizontalHeader()));
    QVERIFY(qobject_cast<CheckboxHeader *>(groupTable()->horizontalHeader()));
    QCOMPARE(deviceTable()->horizontalHeaderItem(1)->text(), QStringLiteral("Device Name"));
    QCOMPARE(deviceTable()->horizontalHeaderItem(3)->text(), QStringLiteral("Mac Address"));
    QCOMPARE(groupTable()->horizontalHeaderItem(1)->text(), QStringLiteral("Group"));
    // The expected sizes come in pairs, first for the 1080 layout, then for the 720 one.
    const bool big = appResolution == 1080;
    QCOMPARE(deviceTable()->columnWidth(0), big ? 71 : 50);
    QCOMPARE(deviceTable()->columnWidth(1), big ? 150 : 100);
    QCOMPARE(deviceTable()->columnWidth(2), big ? 250 : 170);
    QCOMPARE(deviceTable()->rowHeight(0), big ? 60 : 37);
    QCOMPARE(checkedRows(targets()->getDeviceBoxes()), QList<int>());
    auto *combo = child<QComboBox>("comboBoxFilter");
    // The camera page can filter by three fields. Their order matters, since the filter test picks
    // them by index: 0 name, 1 address, 2 Mac address.
    QCOMPARE(combo->count(), 3);
    QCOMPARE(combo->itemText(2), QStringLiteral("Mac Address"));
    QVERIFY(targets()->isComboReady());
}

void TstScheduleEditor::spinBoxShowsTwoDigits_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");
    // 9 and 10 are the two sides of the limit where the leading zero ends.
    QTest::newRow("0") << 0 << "00";
    QTest::newRow("7") << 7 << "07";
    QTest::newRow("9") << 9 << "09";
    QTest::newRow("10") << 10 << "10";
    QTest::newRow("23") << 23 << "23";
}

void TstScheduleEditor::spinBoxShowsTwoDigits()
{
    QFETCH(int, value);
    QFETCH(QString, text);
    ScheduleSettingSpinBox *hour = spin("spinBox_OnTime_HR");
    // From either side of 10, so the prefix is both set and taken away.
    for (const int start : {15, 3}) {
        // For a value of 7, coming from 15 has to add the zero and coming from 3 has to keep it.
        // For 10, coming from 3 has to remove it.
        hour->setValue(start);
        hour->setValue(value);
        QCOMPARE(hour->text(), text);
    }
    if (value == 0)
        return; // a typed "0" is still being edited until the field is left
    // Typed as an operator does.
    hour->setValue(0);
    // With everything selected, the first key replaces the old text. Typing 23 passes through the
    // value 2, and the zero put before that single digit must not spoil the second key.
    hour->setFocus();
    hour->selectAll();
    QTest::keyClicks(hour, QString::number(value));
    QCOMPARE(hour->value(), value);
    QCOMPARE(hour->text(), text);
}

// The rule works in both directions: "Every Day" sets or clears the seven days, and the days set
// or clear "Every Day". When a single day clears it, that change must not run on and clear the
// other six.
void TstScheduleEditor::weekdayRules()
{
    QCheckBox *everyDay = box("checkBox_EveryDay");
    const QList<QCheckBox *> days = {box("checkBox_Mon"), box("checkBox_Tue"), box("checkBox_Wed"),
                                     box("checkBox_Thu"), box("checkBox_Fri"), box("checkBox_Sat"),
                                     box("checkBox_Sun")};
    // Gives one mark per day from Monday to Sunday, so a failed comparison shows which day is
    // wrong. Without Wednesday the text is "xx.xxxx".
    auto checkedDays = [&days] {
        QString marks;
        for (const QCheckBox *day : days)
            marks += day->isChecked() ? QLatin1Char('x') : QLatin1Char('.');
        return marks;
    };

    everyDay->click();
    QCOMPARE(checkedDays(), QStringLiteral("xxxxxxx"));

    // One day off: "Every Day" goes, the other six stay.
    box("checkBox_Wed")->click();
    QVERIFY(!everyDay->isChecked());
    QCOMPARE(checkedDays(), QStringLiteral("xx.xxxx"));

    // The seventh day back: "Every Day" again.
    box("checkBox_Wed")->click();
    QVERIFY(everyDay->isChecked());
    QCOMPARE(checkedDays(), QStringLiteral("xxxxxxx"));

    // By hand after a guarded clearing: all seven go.
    everyDay->click();
    QCOMPARE(checkedDays(), QStringLiteral("......."));
    QVERIFY(!everyDay->isChecked());

    // Six days by hand leave "Every Day" off; the seventh sets it.
    for (int i = 0; i < 6; ++i)
        days.at(i)->click();
    // Checked after the sixth day, so that a rule which sets "Every Day" too early fails here and
    // not only at the end.
    QVERIFY(!everyDay->isChecked());
    days.at(6)->click();
    QVERIFY(everyDay->isChecked());
}

void TstScheduleEditor::everyDayClearedByHandTheFirstTime()
{
    // Seven days by hand, then "Every Day" unchecked by hand, with no
    // earlier guarded clearing: all seven go.
    for (const char *name : {"checkBox_Mon", "checkBox_Tue", "checkBox_Wed", "checkBox_Thu", "checkBox_Fri",
                             "checkBox_Sat", "checkBox_Sun"})
        box(name)->click();
    // Here the seventh day has set the box, not a click on it. The next click therefore unchecks
    // it, and it has to take the days along.
    QVERIFY(box("checkBox_EveryDay")->isChecked());
    box("checkBox_EveryDay")->click();
    for (const char *name : {"checkBox_Mon", "checkBox_Tue", "checkBox_Wed", "checkBox_Thu", "checkBox_Fri",
                             "checkBox_Sat", "checkBox_Sun"})
        QVERIFY2(!box(name)->isChecked(), name);
}

// The rows fix the order in which a save is checked: day first, then action, then target. Where
// several are missing, the message for the earliest one is expected, and no other.
void TstScheduleEditor::refusedSaves_data()
{
    QTest::addColumn<bool>("day");
    QTest::addColumn<QStringList>("actions");
    // Object name of the radio button to choose. The messages further down are written as title
    // and text with a bar between them.
    QTest::addColumn<QString>("target");
    QTest::addColumn<QList<int>>("rowsToCheck");
    QTest::addColumn<QString>("message");

    const QString noDay = QStringLiteral("Warning|Please at least select one schedule.");
    const QString noAction = QStringLiteral("Warning|Please at least select one request.(On/Off)");
    const QStringList on = {QStringLiteral("checkBox_OnTime")};
    QTest::newRow("no day, no action") << false << QStringList() << "rbtnAll" << QList<int>() << noDay;
    QTest::newRow("no day, an action") << false << on << "rbtnAll" << QList<int>() << noDay;
    QTest::newRow("no day, no target") << false << on << "rbtnGroup" << QList<int>() << noDay;
    QTest::newRow("a day, no action") << true << QStringList() << "rbtnAll" << QList<int>() << noAction;
    // The action is asked for before the target, so the missing camera is not mentioned here.
    QTest::newRow("no action, no target")
        << true << QStringList() << "rbtnSelectDevice" << QList<int>() << noAction;
    QTest::newRow("no group") << true << QStringList{"checkBox_OffTime"} << "rbtnGroup" << QList<int>()
                              << "Warning|Please at least select one group.";
    QTest::newRow("no camera") << true << QStringList{"checkBox_RebootTime"} << "rbtnSelectDevice"
                               << QList<int>() << "Warning|Please at least select one device.";
    // The NDI source's box cannot be ticked.
    QTest::newRow("only the NDI source") << true << QStringList{"checkBox_OffTime"} << "rbtnSelectDevice"
                                         << QList<int>{4} << "Warning|Please at least select one device.";
}

void TstScheduleEditor::refusedSaves()
{
    QFETCH(bool, day);
    QFETCH(QStringList, actions);
    QFETCH(QString, target);
    QFETCH(QList<int>, rowsToCheck);
    QFETCH(QString, message);

    if (day)
        box("checkBox_Tue")->click();
    for (const QString &action : actions)
        editor->findChild<QCheckBox *>(action)->click();
    // Clicking the radio button that is already chosen leaves it chosen, so the camera page needs
    // no case of its own.
    editor->findChild<QRadioButton *>(target)->click();
    // "All" also ends up with the device boxes here, which does no harm because its rows check
    // none.
    const QList<QCheckBox *> &boxes =
        target == QLatin1String("rbtnGroup") ? targets()->getGroupBoxes() : targets()->getDeviceBoxes();
    for (const int row : rowsToCheck)
        boxes.at(row)->click();
    // Taken after the form is filled in and before the save. The comparison below then shows that
    // a refused save leaves the kind of target and the ids it holds as they were.
    const ScheduleEntry before = editor->getEntry();

    save();
    // The whole list is compared, so a second message box after the first would fail as well.
    QCOMPARE(answerer->texts(), QStringList{message});
    QCOMPARE(spy->count(), 0);
    QVERIFY(editor->isVisible());
    QCOMPARE(editor->getEntry().schedule.scheduleObject, before.schedule.scheduleObject);
    QCOMPARE(editor->getEntry().ids, before.ids);
    // What was entered stays.
    QCOMPARE(box("checkBox_Tue")->isChecked(), day);
    QCOMPARE(editor->findChild<QRadioButton *>(target)->isChecked(), true);
}

// Times are given as on, reboot, off throughout these rows. An action that stays unchecked in a
// new schedule is stored with an empty time, not with "00:00".
void TstScheduleEditor::savedTimes_data()
{
    QTest::addColumn<QList<int>>("on"); // hour, minute; empty: unchecked
    QTest::addColumn<QList<int>>("reboot");
    QTest::addColumn<QList<int>>("off");
    QTest::addColumn<QStringList>("stored"); // onTime, rebootTime, offTime
    QTest::addColumn<QString>("flags");      // on, reboot, off

    // Both parts are below 10, so this row shows the hour and the minute padded to two digits.
    QTest::newRow("07:05 on") << QList<int>{7, 5} << QList<int>() << QList<int>()
                              << QStringList{"07:05", "", ""} << "100";
    QTest::newRow("12:30 off") << QList<int>() << QList<int>() << QList<int>{12, 30}
                               << QStringList{"", "", "12:30"} << "001";
    // Includes both ends of the day, 00:00 and 23:59. A checked action at 00:00 must be stored as
    // a time and not be taken for an empty one.
    QTest::newRow("all three") << QList<int>{0, 0} << QList<int>{23, 59} << QList<int>{9, 10}
                               << QStringList{"00:00", "23:59", "09:10"} << "111";
    QTest::newRow("reboot only") << QList<int>() << QList<int>{3, 7} << QList<int>()
                                 << QStringList{"", "03:07", ""} << "010";
}

void TstScheduleEditor::savedTimes()
{
    QFETCH(QList<int>, on);
    QFETCH(QList<int>, reboot);
    QFETCH(QList<int>, off);
    QFETCH(QStringList, stored);
    QFETCH(QString, flags);

    box("checkBox_Sat")->click();
    // An empty list means the action is not used: its box stays clear and its fields keep their
    // start values.
    auto setAction = [this](const QList<int> &time, const char *boxName, const char *hour,
                            const char *minute) {
        if (time.isEmpty())
            return;
        box(boxName)->click();
        setTime(hour, minute, time.at(0), time.at(1));
    };
    setAction(on, "checkBox_OnTime", "spinBox_OnTime_HR", "spinBox_OnTime_MIN");
    setAction(reboot, "checkBox_RebootTime", "spinBox_Reboot_HR", "spinBox_Reboot_MIN");
    setAction(off, "checkBox_OffTime", "spinBox_OffTime_HR", "spinBox_OffTime_MIN");
    // "All" needs no rows to be checked, so the save depends on the day and the actions alone.
    child<QRadioButton>("rbtnAll")->click();
    save();

    QCOMPARE(spy->count(), 1);
    const Emitted e = lastEmitted(*spy);
    // Mode 0 is a new schedule. It goes out with id 0 and enabled, as checked below.
    QCOMPARE(e.mode, 0);
    QCOMPARE((QStringList{e.schedule.onTime, e.schedule.rebootTime, e.schedule.offTime}), stored);
    // Joins the three flags in the order of the columns, so "010" means reboot alone.
    QCOMPARE(QStringLiteral("%1%2%3")
                 .arg(e.schedule.isPowerOn ? 1 : 0)
                 .arg(e.schedule.isReboot ? 1 : 0)
                 .arg(e.schedule.isPowerOff ? 1 : 0),
             flags);
    QVERIFY(e.schedule.isSat);
    QVERIFY(!e.schedule.isSun);
    QVERIFY(e.schedule.isEnable);
    QCOMPARE(e.schedule.sid, 0);
    // The editor stays open until the list dialog answers.
    QVERIFY(editor->isVisible());
}

// The reminder depends on power on being among the chosen actions; adding power off to it changes
// nothing.
void TstScheduleEditor::remindOnlyForPowerOn_data()
{
    QTest::addColumn<QStringList>("actions");
    QTest::addColumn<bool>("remind");
    QTest::newRow("power on") << QStringList{"checkBox_OnTime"} << true;
    QTest::newRow("on and off") << QStringList{"checkBox_OnTime", "checkBox_OffTime"} << true;
    QTest::newRow("power off") << QStringList{"checkBox_OffTime"} << false;
    QTest::newRow("reboot") << QStringList{"checkBox_RebootTime"} << false;
    QTest::newRow("off and reboot") << QStringList{"checkBox_OffTime", "checkBox_RebootTime"} << false;
}

void TstScheduleEditor::remindOnlyForPowerOn()
{
    QFETCH(QStringList, actions);
    QFETCH(bool, remind);
    box("checkBox_Mon")->click();
    for (const QString &action : actions)
        editor->findChild<QCheckBox *>(action)->click();
    // One checked camera makes the target valid, so no warning mixes with the reminder.
    targets()->getDeviceBoxes().at(0)->click();
    // Stays -1 if no box is shown. The callback below notes how many signals had gone out when the
    // box appeared.
    int emittedWhenShown = -1;
    answerer->onShown = [&](const ModalAnswerer::Seen &) { emittedWhenShown = spy->count(); };

    save();
    QCOMPARE(spy->count(), 1);
    if (remind) {
        QCOMPARE(answerer->texts(),
                 QStringList{
                     "Remind|Make sure all devices are connected via ethernet cable in order to power on."});
        // 0 means that the reminder came up before the signal was emitted, so the operator reads
        // it before the list dialog gets the schedule.
        QCOMPARE(emittedWhenShown, 0);
    } else {
        QCOMPARE(answerer->texts(), QStringList());
    }
}

void TstScheduleEditor::savedTargets_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QList<int>>("rowsToCheck");
    // The numbers are the stored kinds of target: 1 for all devices, 2 for chosen devices, 3 for
    // groups.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QList<int>>("ids");
    QTest::newRow("all") << "rbtnAll" << QList<int>() << 1 << QList<int>();
    // Rows checked on the device page stay out of an "All" save.
    QTest::newRow("all after device marks") << "rbtnAll" << QList<int>{0, 1} << 1 << QList<int>();
    // The rows are clicked in reverse on purpose. Rows 2 and 0 are ids 13 and 11, and the save
    // lists them in table order as 11, 13.
    QTest::newRow("groups") << "rbtnGroup" << QList<int>{2, 0} << 3 << QList<int>{11, 13};
    // Rows 3 and 1 are ids 4 and 2, which come out as 2, 4.
    QTest::newRow("cameras") << "rbtnSelectDevice" << QList<int>{3, 1} << 2 << QList<int>{2, 4};
}

void TstScheduleEditor::savedTargets()
{
    QFETCH(QString, target);
    QFETCH(QList<int>, rowsToCheck);
    QFETCH(int, kind);
    QFETCH(QList<int>, ids);
    box("checkBox_Sun")->click();
    // Power off is used because it brings up no reminder.
    box("checkBox_OffTime")->click();
    if (target == QLatin1String("rbtnGroup")) {
        child<QRadioButton>("rbtnGroup")->click();
        for (const int row : rowsToCheck)
            targets()->getGroupBoxes().at(row)->click();
    } else {
        // The editor opens on the camera page, so the boxes are ticked there before the radio
        // button is clicked. That lets one row leave ticks behind and then switch to "All".
        for (const int row : rowsToCheck)
            targets()->getDeviceBoxes().at(row)->click();
        editor->findChild<QRadioButton *>(target)->click();
    }
    save();
    QCOMPARE(spy->count(), 1);
    const Emitted e = lastEmitted(*spy);
    QCOMPARE(e.schedule.scheduleObject, kind);
    QCOMPARE(e.ids, ids);
}

void TstScheduleEditor::editModeKeepsSidEnableAndStoredTimes()
{
    // Passing an entry to the editor is what turns on edit mode. The second part of the entry
    // holds the target ids.
    editor->setScheduleData({storedSchedule(), {1, 3}});
    QVERIFY(editor->isEditMode());
    QVERIFY(box("checkBox_Mon")->isChecked());
    QVERIFY(box("checkBox_Fri")->isChecked());
    QVERIFY(!box("checkBox_Tue")->isChecked());
    QVERIFY(!box("checkBox_EveryDay")->isChecked());
    QVERIFY(box("checkBox_OnTime")->isChecked());
    QCOMPARE(spin("spinBox_OnTime_HR")->text(), QStringLiteral("06"));
    QVERIFY(!box("checkBox_OffTime")->isChecked());
    // An action that is off still shows its stored time.
    QCOMPARE(spin("spinBox_OffTime_HR")->text(), QStringLiteral("22"));
    QCOMPARE(spin("spinBox_OffTime_MIN")->text(), QStringLiteral("15"));
    QCOMPARE(spin("spinBox_Reboot_MIN")->text(), QStringLiteral("30"));
    QVERIFY(child<QRadioButton>("rbtnSelectDevice")->isChecked());
    // Ids 1 and 3 are the cameras in rows 0 and 2.
    QCOMPARE(checkedRows(targets()->getDeviceBoxes()), (QList<int>{0, 2}));

    // Changing the off time's fields while its box is off changes nothing stored.
    setTime("spinBox_OffTime_HR", "spinBox_OffTime_MIN", 1, 2);
    // The box for power on is checked, so this change from 06:00 to 07:45 does reach the save.
    setTime("spinBox_OnTime_HR", "spinBox_OnTime_MIN", 7, 45);
    save();
    QCOMPARE(spy->count(), 1);
    const Emitted e = lastEmitted(*spy);
    // Mode 1 tells the list dialog to change schedule 41 instead of adding one.
    QCOMPARE(e.mode, 1);
    QCOMPARE(e.schedule.sid, 41);
    // The form has no field for this flag. It has to come from the stored schedule, since a new
    // one would be enabled.
    QVERIFY(!e.schedule.isEnable);
    QCOMPARE(e.schedule.onTime, QStringLiteral("07:45"));
    // Still the stored time, although the fields show 01:02 by now.
    QCOMPARE(e.schedule.offTime, QStringLiteral("22:15"));
    QVERIFY(!e.schedule.isPowerOff);
    QCOMPARE(e.schedule.rebootTime, QStringLiteral("03:30"));
    QVERIFY(e.schedule.isReboot);
    QCOMPARE(e.ids, (QList<int>{1, 3}));

    // All seven stored days show "Every Day".
    openEditor();
    BraxelSchedule week = storedSchedule();
    // Monday and Friday are set already, so these five complete the week.
    week.isTue = week.isWed = week.isThu = week.isSat = week.isSun = true;
    editor->setScheduleData({week, {}});
    QVERIFY(box("checkBox_EveryDay")->isChecked());
}

// "shown" is what the fields display and "saved" is what a save without changes writes back. The
// two differ only for an empty time whose action is off.
void TstScheduleEditor::unreadableStoredTime_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("on");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("saved");
    QTest::newRow("valid, on") << "08:30" << true << "08:30"
                               << "08:30";
    QTest::newRow("valid, off") << "08:30" << false << "08:30"
                                << "08:30";
    // A time needs two digits on both sides, so "7:5" counts as unreadable and is written back as
    // 00:00 even though its action is off.
    QTest::newRow("one digit, off") << "7:5" << false << "00:00"
                                    << "00:00";
    QTest::newRow("out of range, on") << "25:61" << true << "00:00"
                                      << "00:00";
    QTest::newRow("words, off") << "ab:cd" << false << "00:00"
                                << "00:00";
    QTest::newRow("three parts, on") << "10:20:30" << true << "00:00"
                                     << "00:00";
    // An empty time with the action off is normal for a new schedule, so it stays empty in the
    // save.
    QTest::newRow("empty, off") << "" << false << "00:00"
                                << "";
    // With the action on, the time is taken from the fields, and these show 00:00.
    QTest::newRow("empty, on") << "" << true << "00:00"
                               << "00:00";
}

void TstScheduleEditor::unreadableStoredTime()
{
    QFETCH(QString, stored);
    QFETCH(bool, on);
    QFETCH(QString, shown);
    QFETCH(QString, saved);
    BraxelSchedule s = storedSchedule();
    s.offTime = stored;
    s.isPowerOff = on;
    s.isPowerOn = false; // no reminder
    // With this target the save needs no ids, so the empty list below is accepted.
    s.scheduleObject = BraxelSchedule::ObjectAllDevices;
    editor->setScheduleData({s, {}});
    QCOMPARE(box("checkBox_OffTime")->isChecked(), on);
    QCOMPARE(spin("spinBox_OffTime_HR")->text() + QLatin1Char(':') + spin("spinBox_OffTime_MIN")->text(),
             shown);
    save();
    QCOMPARE(spy->count(), 1);
    const Emitted e = lastEmitted(*spy);
    QCOMPARE(e.schedule.offTime, saved);
    QCOMPARE(e.schedule.isPowerOff, on);
}

void TstScheduleEditor::radioButtonsSwitchThePage()
{
    auto *stack = child<QStackedWidget>("stackedWidget");
    auto *combo = child<QComboBox>("comboBoxFilter");
    auto *edit = child<QLineEdit>("lineEditFilter");
    child<QRadioButton>("rbtnAll")->click();
    // isHidden() looks at the widget's own state, so the check does not depend on whether its
    // parents are shown.
    QVERIFY(stack->isHidden());
    QVERIFY(combo->isHidden());
    QVERIFY(edit->isHidden());
    child<QRadioButton>("rbtnGroup")->click();
    QVERIFY(!stack->isHidden());
    QVERIFY(!edit->isHidden());
    QCOMPARE(stack->currentIndex(), 0);
    // The list of filter fields is refilled with each page; groups can be searched by name alone.
    QCOMPARE(combo->count(), 1);
    QCOMPARE(combo->itemText(0), QStringLiteral("Group Name"));
    child<QRadioButton>("rbtnSelectDevice")->click();
    QCOMPARE(stack->currentIndex(), 1);
    QCOMPARE(combo->itemText(1), QStringLiteral("IP Address"));
    // The filter text stays; no table is refilled.
    edit->setText(QStringLiteral("x"));
    child<QRadioButton>("rbtnGroup")->click();
    QCOMPARE(edit->text(), QStringLiteral("x"));
    // No group name contains an "x". Had the page switch applied the text as a filter, the table
    // would be empty instead of showing three rows.
    QCOMPARE(groupTable()->rowCount(), 3);
}

void TstScheduleEditor::filterOnEnterOnly_data()
{
    QTest::addColumn<QString>("page");
    // Index into the filter fields of the chosen page.
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("names");
    // The text is looked for anywhere in the name and without regard to case, so "cam" and "CAM"
    // give the same three rows.
    QTest::newRow("name cam") << "rbtnSelectDevice" << 0 << "cam" << QStringList{"Cam", "CAM-2", "hall cam"};
    QTest::newRow("name CAM") << "rbtnSelectDevice" << 0 << "CAM" << QStringList{"Cam", "CAM-2", "hall cam"};
    QTest::newRow("address") << "rbtnSelectDevice" << 1 << "0.0.4" << QStringList{"Hall"};
    // Matches the address ending in "44:aB" but not the one ending in "44:AA".
    QTest::newRow("mac any case") << "rbtnSelectDevice" << 2 << "44:ab" << QStringList{"hall cam"};
    QTest::newRow("mac AA") << "rbtnSelectDevice" << 2 << ":aa" << QStringList{"CAM-2"};
    QTest::newRow("nothing") << "rbtnSelectDevice" << 0 << "zzz" << QStringList();
    QTest::newRow("groups") << "rbtnGroup" << 0 << "STAGE" << QStringList{"Stage", "Backstage"};
}

void TstScheduleEditor::filterOnEnterOnly()
{
    QFETCH(QString, page);
    QFETCH(int, field);
    QFETCH(QString, text);
    QFETCH(QStringList, names);
    editor->findChild<QRadioButton *>(page)->click();
    // Has to follow the radio button, because the page switch refills the combo box and would undo
    // the choice.
    child<QComboBox>("comboBoxFilter")->setCurrentIndex(field);
    QTableWidget *table = page == QLatin1String("rbtnGroup") ? groupTable() : deviceTable();
    const QStringList all = shownNames(table);

    typeFilter(text, false);
    QCOMPARE(shownNames(table), all);
    // This is the Enter key of the number pad. typeFilter sends Return, so both keys are covered.
    QTest::keyClick(child<QLineEdit>("lineEditFilter"), Qt::Key_Enter);
    QCOMPARE(shownNames(table), names);
    // Boxes and shown lists stay one per row.
    const int boxes = page == QLatin1String("rbtnGroup") ? targets()->getGroupBoxes().size()
                                                         : targets()->getDeviceBoxes().size();
    QCOMPARE(boxes, names.size());

    // An empty text matches everything, which brings back the full table in its old order.
    typeFilter(QString(), true);
    QCOMPARE(shownNames(table), all);
}

void TstScheduleEditor::refillDropsHandMarksEditModeRestoresStored()
{
    // Add mode: marks set by hand go with a refill.
    targets()->getDeviceBoxes().at(0)->click();
    targets()->getDeviceBoxes().at(1)->click();
    typeFilter(QStringLiteral("cam"), true);
    // Cam and CAM-2 are both still shown after this filter, so their marks are gone because of the
    // refill and not because the rows are.
    QCOMPARE(checkedRows(targets()->getDeviceBoxes()), QList<int>());

    // Edit mode: the stored ids come back, hand marks do not.
    openEditor();
    // Id 3 is "hall cam", which passes the filter below. Id 4 is "Hall", which does not.
    editor->setScheduleData({storedSchedule(), {3, 4}});
    targets()->getDeviceBoxes().at(0)->click(); // Cam, not stored
    typeFilter(QStringLiteral("cam"), true);
    QCOMPARE(shownNames(deviceTable()), (QStringList{"Cam", "CAM-2", "hall cam"}));
    // Row 2 is id 3, marked again from the stored ids. The mark on row 0 was set by hand and is
    // gone.
    QCOMPARE(checkedRows(targets()->getDeviceBoxes()), QList<int>{2});
    // The ids of a save come from the rows shown now.
    targets()->getDeviceBoxes().at(1)->click();
    save();
    // Row 1 adds id 2. The stored id 4 is missing from the save because the filter hides its row,
    // so saving with a filter set drops the targets that are not shown.
    QCOMPARE(lastEmitted(*spy).ids, (QList<int>{2, 3}));

    // Stored groups are marked on the group page too.
    openEditor();
    BraxelSchedule s = storedSchedule();
    s.scheduleObject = BraxelSchedule::ObjectGroups;
    editor->setScheduleData({s, {12}});
    QVERIFY(child<QRadioButton>("rbtnGroup")->isChecked());
    QCOMPARE(checkedRows(targets()->getGroupBoxes()), QList<int>{1});
    // Stored ids apply to the kind of target they were saved for; a group id must not tick a
    // camera.
    QCOMPARE(checkedRows(targets()->getDeviceBoxes()), QList<int>());
}

void TstScheduleEditor::ndiSourceCanNeverBeChosen()
{
    const int ndiRow = 4;
    QCheckBox *ndi = targets()->getDeviceBoxes().at(ndiRow);
    QVERIFY(!ndi->isEnabled());
    QVERIFY(!ndi->isChecked());
    const QColor grey(128, 128, 128);
    // Name and Mac address are table items, so their colour can be read here. The address in
    // column 2 is a label and is left out.
    QCOMPARE(deviceTable()->item(ndiRow, 1)->foreground().color(), grey);
    QCOMPARE(deviceTable()->item(ndiRow, 3)->foreground().color(), grey);
    QVERIFY(deviceTable()->item(0, 1)->foreground().color() != grey);
    // click() does nothing on a disabled button, as a real mouse click would.
    ndi->click();
    QVERIFY(!ndi->isChecked());

    // Check-all through the header: every camera but the NDI source.
    CheckboxHeader *header = targets()->getDeviceHeader();
    QVERIFY(header->isCheckable());
    clickHeaderBox(header);
    QCOMPARE(checkedRows(targets()->getDeviceBoxes()), (QList<int>{0, 1, 2, 3, 5}));
    // A recompute never shows the header checked while the NDI row is clear.
    targets()->getDeviceBoxes().at(0)->click();
    // Off and on again makes the header work out its state anew. All five selectable rows are
    // ticked at this point, yet the header stays clear because row 4 is.
    targets()->getDeviceBoxes().at(0)->click();
    QVERIFY(!header->isChecked());
    clickHeaderBox(header); // header was clear: checks all again
    clickHeaderBox(header); // and clears all
    // The second click found the header checked and cleared the rows. So its own click can check
    // it, although a recompute does not.
    QCOMPARE(checkedRows(targets()->getDeviceBoxes()), QList<int>());

    // Stored with the NDI source among its ids: the row stays clear and the
    // save leaves it out.
    openEditor();
    editor->setScheduleData({storedSchedule(), {NdiDid, 2}});
    // Id 2 is row 1. Id 5 was stored too, but its box cannot be ticked.
    QCOMPARE(checkedRows(targets()->getDeviceBoxes()), QList<int>{1});
    save();
    QCOMPARE(lastEmitted(*spy).ids, QList<int>{2});
}

void TstScheduleEditor::noCamerasHeaderNotCheckable()
{
    // Emptied before the editor is opened, because the tables are filled at that point.
    devices.clear();
    groups.clear();
    openEditor();
    QCOMPARE(deviceTable()->rowCount(), 0);
    QVERIFY(!targets()->getDeviceHeader()->isCheckable());
    QVERIFY(!targets()->getGroupHeader()->isCheckable());
    // The click lands on the box but must have no effect on a header that is not checkable.
    clickHeaderBox(targets()->getDeviceHeader());
    QVERIFY(!targets()->getDeviceHeader()->isChecked());
    box("checkBox_Wed")->click();
    box("checkBox_RebootTime")->click();
    save();
    // The camera page is still chosen, so an empty system gives the usual message about a missing
    // device.
    QCOMPARE(answerer->texts(), QStringList{"Warning|Please at least select one device."});
    QCOMPARE(spy->count(), 0);
}

void TstScheduleEditor::refreshDeviceTableShowsNewAddress()
{
    // The address column holds a label as cell widget, so it cannot be read through item() as the
    // name can.
    auto ipAt = [this](int row) { return qobject_cast<QLabel *>(deviceTable()->cellWidget(row, 2))->text(); };
    QCOMPARE(ipAt(0), QStringLiteral("10.0.0.1"));
    // Marked by hand to show further down that the refresh drops the mark, as a refill by the
    // filter does.
    targets()->getDeviceBoxes().at(0)->click();
    // The list the editor reads is the caller's, live.
    devices[0].cameraIP = QStringLiteral("10.9.9.9");
    devices.removeAt(3);
    // Changing the list alone leaves the table as it was until it is refreshed.
    QCOMPARE(ipAt(0), QStringLiteral("10.0.0.1"));
    editor->refreshDeviceTable();
    QCOMPARE(ipAt(0), QStringLiteral("10.9.9.9"));
    QCOMPARE(deviceTable()->rowCount(), devices.size());
    // The camera removed from the list must take its box along. Saving goes by row, so a box left
    // over would shift the ids.
    QCOMPARE(targets()->getDeviceBoxes().size(), devices.size());
    QCOMPARE(checkedRows(targets()->getDeviceBoxes()), QList<int>());
}

void TstScheduleEditor::markupShowsAsText()
{
    const int row = 5;
    // The name is a table item, which shows its text as it stands.
    QCOMPARE(deviceTable()->item(row, 1)->text(), QStringLiteral("<b>Bold</b>"));
    auto *ip = qobject_cast<QLabel *>(deviceTable()->cellWidget(row, 2));
    QVERIFY(ip);
    // A label left at its default would guess the format and could render markup, so plain text
    // has to be set on it.
    QCOMPARE(ip->textFormat(), Qt::PlainText);
    // Added after the group table was filled. The new group appears through the refill that the
    // filter causes below.
    groups.append(group(14, QStringLiteral("<i>x</i>")));
    child<QRadioButton>("rbtnGroup")->click();
    typeFilter(QStringLiteral("<i>"), true);
    QCOMPARE(shownNames(groupTable()), QStringList{"<i>x</i>"});
}

void TstScheduleEditor::updateFinish()
{
    box("checkBox_Thu")->click();
    box("checkBox_OffTime")->click();
    child<QRadioButton>("rbtnAll")->click();
    save();
    QCOMPARE(spy->count(), 1);

    // Plays the part of the list dialog, which reports whether the schedule was stored.
    editor->handleUpdateFinish(false);
    QCOMPARE(answerer->texts(), QStringList{"Warning|DialogDeviceControlSchedule modify result error."});
    QCOMPARE(answerer->seen.at(0).kind, QStringLiteral("warning"));
    // After a failure the editor stays open with its entries, so the same save can be tried again,
    // as the next step does.
    QVERIFY(editor->isVisible());

    save();
    QCOMPARE(spy->count(), 2);
    editor->handleUpdateFinish(true);
    QVERIFY(!editor->isVisible());
    // Success closes the editor without a message, so the warning from before is still the only
    // one.
    QCOMPARE(answerer->seen.size(), 1);
}

void TstScheduleEditor::cancelCloses()
{
    box("checkBox_Thu")->click();
    child<QPushButton>("btnCancel")->click();
    // Cancel drops the entered day without asking and without emitting anything.
    QVERIFY(!editor->isVisible());
    QCOMPARE(spy->count(), 0);
}

void TstScheduleEditor::usageEvents()
{
    box("checkBox_EveryDay")->click();
    // This also unchecks "Every Day". The expected list has no second event for that, since only
    // the box that was clicked is reported.
    box("checkBox_Wed")->click();
    box("checkBox_OffTime")->click();
    spin("spinBox_OffTime_HR")->setValue(7);
    // setValue() does not send editingFinished, so it is emitted by hand as if the field had been
    // left. The event carries the two-digit text, "07" and not "7".
    emit spin("spinBox_OffTime_HR")->editingFinished();
    spin("spinBox_Reboot_MIN")->setValue(45);
    emit spin("spinBox_Reboot_MIN")->editingFinished();
    // The camera page is chosen at the start, so the group page has to come first for both clicks
    // to be real changes.
    child<QRadioButton>("rbtnGroup")->click();
    child<QRadioButton>("rbtnSelectDevice")->click();
    emit child<QLineEdit>("lineEditFilter")->editingFinished();
    // A refill of the combo (the page switches above) sent nothing; a pick does.
    emit child<QComboBox>("comboBoxFilter")->activated(1);
    // The header was clear, so this click checks the rows and is reported as SetAll_1.
    clickHeaderBox(targets()->getDeviceHeader());
    child<QRadioButton>("rbtnGroup")->click();
    clickHeaderBox(targets()->getGroupHeader());
    // Six days, power off and the ticked groups make this a valid save without a message box. The
    // editor stays open afterwards, so Cancel can still be clicked.
    child<QPushButton>("btnSave")->click();
    child<QPushButton>("btnCancel")->click();

    // The complete list is compared in order, so an extra event fails the test just as a missing
    // one does.
    QCOMPARE(buttonEvents(capture),
             (QStringList{"ScheduleControlEveryDay", "ScheduleControlWed", "ScheduleControlOffTime",
                          "ScheduleControlOffTimeHR|07", "ScheduleControlRebootMIN|45",
                          "ScheduleControlTableGroup", "ScheduleControlTableSelectDevice",
                          "ScheduleControlFilterEdit", "ScheduleControlFilterCombo|IP Address",
                          "ScheduleControlDeviceCheckBoxAll|SetAll_1", "ScheduleControlTableGroup",
                          "ScheduleControlGroupCheckBoxAll|SetAll_1", "ScheduleControlSave",
                          "ScheduleControlCancel"}));
    // Shows that the events were also queued for the statistics and not just written to the log.
    QVERIFY(stats->queued() > 0);
}

QTEST_MAIN(TstScheduleEditor)
#include "tst_scheduleeditor.moc"
