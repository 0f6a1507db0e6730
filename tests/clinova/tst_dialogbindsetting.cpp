// The binding setting dialog against the ward service double (127.0.0.7:80)
// and a real binding table: its form in both layouts, the state it opens in
// for every kind of row, the area and bed choices with their requests, Save
// (last bed entry wins, flags kept, error set left), a failed Save, and
// replies it must not use (another link id, failures, garbage).
// With CLINOVA_TEST_SHOTS=<folder> set, the dialog is also saved as PNG files.
#include "BindingDialogRig.h"
#include "ModalDialogScript.h"

#include <DialogBindSetting.h>
#include <OrvenaDbHandler.h>

#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QToolButton>
#include <QtTest>

#include <TestLogCapture.h>

using namespace ClinovaTestKit;

namespace {
// The DID whose row every test opens the dialog for; it comes back as DID=[5] in the expected log
// lines, so a change here must be made there too.
const int Did = 5;

// Looks up the four controls of the dialog by object name. findChild gives null for a name it does
// not find, so complete() is the check to make before the pointers are used. Renaming a control in
// the dialog shows up here first.
struct SettingView
{
    explicit SettingView(QWidget *dialog)
        : area(dialog->findChild<QComboBox *>(QStringLiteral("comboBoxArea"))),
          bed(dialog->findChild<QComboBox *>(QStringLiteral("comboBoxBed"))),
          enable(dialog->findChild<QComboBox *>(QStringLiteral("comboBoxEnable"))),
          save(dialog->findChild<QToolButton *>(QStringLiteral("toolButtonSave")))
    {
    }
    bool complete() const { return area && bed && enable && save; }

    // The dialog owns these widgets, so a view must not be used after its dialog is gone.
    QComboBox *area;
    QComboBox *bed;
    QComboBox *enable;
    QToolButton *save;
};

// Renders the widget itself rather than the screen. With the variable unset or empty nothing is
// written, and the result of save() is not checked, so a bad folder fails no test. A relative
// folder is looked up from the current directory, which initTestCase has moved to a temporary one,
// so an absolute path is needed.
void saveShot(QWidget &widget, const QString &name)
{
    const QString folder = qEnvironmentVariable("CLINOVA_TEST_SHOTS");
    if (!folder.isEmpty())
        widget.grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}
} // namespace

// Each test opens the rig with the rows it wants, then builds a dialog on the stack and reads it
// through a SettingView. Faults and replaced ward data change what the service answers, and the
// captured log shows what the dialog made of the answer. The order matters: the dialog reads its
// row in the constructor, so rows, refused writes and area list faults have to be in place before
// that.
class TstDialogBindSetting : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void layouts_data();
    void layouts();
    void openStates_data();
    void openStates();
    void addingTheRowFails();
    void saveStoresTheChoice_data();
    void saveStoresTheChoice();
    void wardNamesLoggedOnOneLine();
    void secondAreaBeforeFirstBeds();
    void selectAsAreaAsksNothing();
    void failedSaveStillEndsWithOne();
    void areaListNotUsed_data();
    void areaListNotUsed();
    void bedListNotUsed_data();
    void bedListNotUsed();

private:
    // A dialog for Did that has asked for the area list and got it.
    void openWithAreaList(DialogBindSetting &dialog);

    // Started once and shared by all tests; init() puts its state back before each data row.
    QScopedPointer<WardServiceDouble> service;
    BindingDialogRig rig;
    // Made anew for each data row, so answers and steps queued by one test cannot reach the next.
    QScopedPointer<ModalDialogScript> script;
    TestLogCapture *capture = nullptr;
    QTemporaryDir workDir;
};

// The log capture comes first so that it also sees the service start. The current directory is
// moved to a temporary folder before anything else runs, so files written with a relative path
// land there. If a check fails here, Qt Test runs none of the test functions.
void TstDialogBindSetting::initTestCase()
{
    capture = new TestLogCapture();
    QVERIFY(workDir.isValid());
    QVERIFY(QDir::setCurrent(workDir.path()));
    service.reset(new WardServiceDouble());
    QString error;
    QVERIFY2(service->start(&error), qPrintable(error));
}

// Takes things down in the reverse order: the service stops while the capture still exists.
void TstDialogBindSetting::cleanupTestCase()
{
    service.reset();
    delete capture;
    capture = nullptr;
}

// Runs before every data row, not just once per test function. The ward is set again each time
// because some tests replace areas, beds or whole reply bodies. The capture is cleared last, so
// the exact counts in the tests start from zero.
void TstDialogBindSetting::init()
{
    service->http().clearFaults();
    service->http().clearRequests();
    BindingDialogRig::setWard(*service);
    // Every box that comes up is answered with OK, as an operator would.
    script.reset(new ModalDialogScript());
    script->answer(QStringLiteral("DialogShowMessage"), QStringLiteral("toolButtonOK"));
    script->start();
    capture->clear();
}

// Runs after the test function has returned, so a dialog on its stack is already destroyed and the
// rig can close the adapter. A dialog kept alive longer would make close() fail here.
void TstDialogBindSetting::cleanup()
{
    script.reset();
    QVERIFY2(rig.close(), "a dialog still holds the adapter");
    // Patient data reaches the log only masked.
    for (const QString &value : {QStringLiteral("Ann Lee"), QStringLiteral("Carl Ma"),
                                 QStringLiteral("CA-22"), QStringLiteral("IA-22"), QStringLiteral("CA-01")})
        QCOMPARE(capture->count(value), 0);
}

// Checks the link id right after construction, when a positive value means that the area request
// is under way; the combo stays disabled until the reply comes. A failed check leaves this helper
// only: it is recorded, and the calling test goes on.
void TstDialogBindSetting::openWithAreaList(DialogBindSetting &dialog)
{
    SettingView view(&dialog);
    QVERIFY(view.complete());
    QVERIFY(dialog.getLinkId() > 0);
    QTRY_VERIFY_WITH_TIMEOUT(view.area->isEnabled(), 10000);
    QCOMPARE(comboTexts(view.area), BindingDialogRig::areaItems());
}

// The pixel sizes of 720 are listed and not computed, since they are not plain two thirds of 1080:
// the width 525 would give 350 but is 348, and the title height 51 would give 34 but is 30. Only
// the font sizes follow the scale.
void TstDialogBindSetting::layouts_data()
{
    QTest::addColumn<QString>("resolution");
    QTest::addColumn<QSize>("minimum");
    QTest::addColumn<int>("titleHeight");
    QTest::addColumn<QList<int>>("gridMargins"); // left, top, right, bottom
    QTest::addColumn<QSize>("comboMinimum");
    QTest::addColumn<QSize>("saveMinimum");
    QTest::addColumn<double>("scale");
    QTest::newRow("1080") << QStringLiteral("1080") << QSize(525, 375) << 51 << QList<int>{50, 40, 50, 40}
                          << QSize(240, 34) << QSize(135, 34) << 1.0;
    QTest::newRow("720") << QStringLiteral("720") << QSize(348, 250) << 30 << QList<int>{32, 20, 32, 20}
                         << QSize(155, 22) << QSize(87, 22) << 2.0 / 3.0;
}

// Uses a complete row, so that the combos are filled as soon as the dialog is built and no reply
// has to be awaited before the checks.
void TstDialogBindSetting::layouts()
{
    QFETCH(QString, resolution);
    QFETCH(QSize, minimum);
    QFETCH(int, titleHeight);
    QFETCH(QList<int>, gridMargins);
    QFETCH(QSize, comboMinimum);
    QFETCH(QSize, saveMinimum);
    QFETCH(double, scale);
    QVERIFY(rig.open(*service, {BindingDialogRig::row(Did, "B", "Ward B", "05", true)}, resolution));
    DialogBindSetting dialog(Did);

    // The names are looked up as QObject because layouts are among them, which are not widgets.
    // The name is also the failure message, so the log tells which object was not found.
    for (const char *name :
         {"verticalLayout", "scrollArea", "scrollAreaWidgetContents", "verticalLayout_2", "labelTitle",
          "gridLayout", "labelArea", "comboBoxArea", "labelBed", "comboBoxBed", "labelEnable",
          "comboBoxEnable", "horizontalLayout", "toolButtonSave"})
        QVERIFY2(dialog.findChild<QObject *>(QLatin1String(name)), name);
    SettingView view(&dialog);
    QVERIFY(view.complete());
    for (QComboBox *combo : {view.area, view.bed, view.enable}) {
        // Plain combos, not the table's custom ones.
        QCOMPARE(QString::fromLatin1(combo->metaObject()->className()), QStringLiteral("QComboBox"));
        QCOMPARE(combo->minimumSize(), comboMinimum);
        // For 720 this is 12 * 2/3 = 8 points and for the title 14 * 2/3 = 9.33. QCOMPARE compares
        // doubles with a tolerance, so the rounding of 2.0 / 3.0 does no harm.
        QCOMPARE(combo->font().pointSizeF(), 12 * scale);
    }
    auto *title = dialog.findChild<QLabel *>(QStringLiteral("labelTitle"));
    QCOMPARE(title->text(), QStringLiteral("Binding Setting"));
    // The same minimum and maximum fix the height of the title, so a resized dialog gives the
    // extra room to other parts.
    QCOMPARE(title->minimumHeight(), titleHeight);
    QCOMPARE(title->maximumHeight(), titleHeight);
    QCOMPARE(title->font().pointSizeF(), 14 * scale);
    // QFont::family() returns the family that was asked for, so this holds on a machine without
    // the font as well.
    QCOMPARE(title->font().family(), QStringLiteral("Roboto"));
    for (const char *name : {"labelArea", "labelBed", "labelEnable"})
        QCOMPARE(dialog.findChild<QLabel *>(QLatin1String(name))->font().pointSizeF(), 12 * scale);
    QCOMPARE(view.save->minimumSize(), saveMinimum);
    QCOMPARE(view.save->text(), QStringLiteral("Save"));
    QCOMPARE(view.save->font().pointSizeF(), 12 * scale);
    auto *grid = dialog.findChild<QGridLayout *>(QStringLiteral("gridLayout"));
    const QMargins margins = grid->contentsMargins();
    // The outer parentheses are needed: without them the macro would take the commas between the
    // braces as separators of its own arguments.
    QCOMPARE((QList<int>{margins.left(), margins.top(), margins.right(), margins.bottom()}), gridMargins);
    QCOMPARE(grid->horizontalSpacing(), 20);
    QCOMPARE(grid->verticalSpacing(), 20);

    QCOMPARE(dialog.minimumSize(), minimum);
    QCOMPARE(dialog.size(), minimum);
    QCOMPARE(dialog.windowTitle(), QStringLiteral(" "));
    const Qt::WindowFlags flags = dialog.windowFlags();
    // The mask leaves just the window type, so the hints checked below cannot disturb the
    // comparison.
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Dialog);
    for (Qt::WindowType hint : {Qt::WindowTitleHint, Qt::CustomizeWindowHint, Qt::WindowCloseButtonHint})
        QVERIFY(flags.testFlag(hint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(!dialog.windowIcon().isNull());

    // A complete row shows at once.
    QCOMPARE(view.area->currentText(), QStringLiteral("Ward B"));
    QCOMPARE(view.bed->currentText(), QStringLiteral("05"));
    QCOMPARE(view.enable->currentText(), QStringLiteral("Enable"));
    QVERIFY(view.save->isEnabled());
    // The picture is taken only after the window is exposed, so that it has been laid out and
    // polished.
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    saveShot(dialog, QStringLiteral("bindsetting_") + resolution);
}

// The columns describe the dialog directly after construction, except asksAreas, which decides how
// openStates() ends: either no area request follows, or exactly one does and its list arrives. The
// kind is both the row's name and the key by which openStates() prepares the table.
void TstDialogBindSetting::openStates_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("asksAreas");
    QTest::addColumn<QStringList>("areaItems"); // before an area list arrives
    QTest::addColumn<QString>("areaShown");
    QTest::addColumn<bool>("bedEnabled");
    QTest::addColumn<QStringList>("bedItems");
    QTest::addColumn<QString>("bedShown");
    QTest::addColumn<QString>("enableShown");
    QTest::addColumn<bool>("saveEnabled");
    // Ward A lists bed 02 twice and the combo shows both entries, without merging them.
    const QStringList bedsOfA{"Select", "01", "02", "02"};
    // An empty combo, without even "Select". The "area missing" row differs: there the combos
    // already hold "Select" while the list is being asked for.
    const QStringList none;
    // New, incomplete and failed rows are bound afresh: "Enable", lists asked for.
    for (const char *kind : {"no row", "no bed", "no area code", "error set"})
        QTest::newRow(kind) << kind << true << none << QString() << false << none << QString() << "Enable"
                            << false;
    // No request is needed for complete rows: the combos are filled from what the adapter has
    // already loaded.
    QTest::newRow("complete, off") << "complete, off" << false << BindingDialogRig::areaItems() << "Ward A"
                                   << true << bedsOfA << "02"
                                   << "Disable" << true;
    QTest::newRow("complete, on") << "complete, on" << false << BindingDialogRig::areaItems() << "Ward B"
                                  << true << QStringList{"Select", "05", "06"} << "06"
                                  << "Enable" << true;
    // Bed 09 is not among 01, 02 and 02, so the bed falls back to "Select" and Save stays off,
    // while the area is kept and the beds can be chosen at once.
    QTest::newRow("bed missing") << "bed missing" << false << BindingDialogRig::areaItems() << "Ward A"
                                 << true << bedsOfA << "Select"
                                 << "Enable" << false;
    // The start-up refresh failed: the row's area is not among the adapter's.
    QTest::newRow("area missing") << "area missing" << true << QStringList{"Select"} << "Select" << false
                                  << QStringList{"Select"} << "Select"
                                  << "Disable" << false;
}

void TstDialogBindSetting::openStates()
{
    QFETCH(QString, kind);
    QFETCH(bool, asksAreas);
    QFETCH(QStringList, areaItems);
    QFETCH(QString, areaShown);
    QFETCH(bool, bedEnabled);
    QFETCH(QStringList, bedItems);
    QFETCH(QString, bedShown);
    QFETCH(QString, enableShown);
    QFETCH(bool, saveEnabled);

    // The difference decides the case: a row stored before the refresh is matched against the ward
    // and can get the error set, as bed 77 does, while a row written afterwards reaches the dialog
    // without that check.
    OrvenaInfoList before; // stored before the adapter's first refresh
    OrvenaInfoList after;  // stored after it
    if (kind == QLatin1String("no bed"))
        after << BindingDialogRig::row(Did, "A", "Ward A", QString());
    else if (kind == QLatin1String("no area code"))
        after << BindingDialogRig::row(Did, QString(), "Ward A", "01");
    else if (kind == QLatin1String("error set"))
        before << BindingDialogRig::row(Did, "A", "Ward A", "77");
    else if (kind == QLatin1String("complete, off"))
        after << BindingDialogRig::row(Did, "A", "Ward A", "02", false);
    else if (kind == QLatin1String("complete, on"))
        after << BindingDialogRig::row(Did, "B", "Ward B", "06", true);
    else if (kind == QLatin1String("bed missing"))
        after << BindingDialogRig::row(Did, "A", "Ward A", "09", true);
    else if (kind == QLatin1String("area missing")) {
        after << BindingDialogRig::row(Did, "A", "Ward A", "01", false);
        // The fault is used up by the adapter's start-up refresh. With times = 1 the dialog's own
        // request is answered normally, which the end of this test relies on.
        HttpFault fault = HttpFault::withStatus(WardServiceDouble::AreaListPath, 500);
        fault.times = 1;
        service->http().addFault(fault);
    }
    QVERIFY(rig.open(*service, before));
    writeBindingRows(rig.folder(), after);
    if (kind == QLatin1String("error set")) {
        QVERIFY(rig.adapter->isUpdateErrorDid(Did));
        // Waits until the box has been answered, so that it is not still open and modal when the
        // dialog is built.
        QTRY_COMPARE(script->answered.size(), 1); // the adapter's box about it
    }
    // Taken after the rig has opened, so the adapter's own requests are not counted as the
    // dialog's.
    const int areaRequests = service->areaRequestCount();

    DialogBindSetting dialog(Did);
    SettingView view(&dialog);
    QVERIFY(view.complete());
    // From here to the Save check no event loop runs, so a reply cannot have been handled yet and
    // the state seen is the one before the list arrives.
    QCOMPARE(view.area->isEnabled(), !asksAreas);
    QCOMPARE(comboTexts(view.area), areaItems);
    QCOMPARE(view.area->currentText(), areaShown);
    QCOMPARE(view.bed->isEnabled(), bedEnabled);
    QCOMPARE(comboTexts(view.bed), bedItems);
    QCOMPARE(view.bed->currentText(), bedShown);
    QVERIFY(view.enable->isEnabled());
    QCOMPARE(comboTexts(view.enable), (QStringList{"Enable", "Disable"}));
    QCOMPARE(view.enable->currentText(), enableShown);
    QCOMPARE(view.save->isEnabled(), saveEnabled);

    if (kind == QLatin1String("no row")) {
        // The row is added with its defaults; "Enable" is only preselected.
        const OrvenaInfo added = rig.stored(Did);
        QCOMPARE(added.did, Did);
        QVERIFY(added.uid > 0);
        QVERIFY(!added.bindingEnable && !added.warningEnable);
        QCOMPARE(capture->count(QStringLiteral("4 DialogBindSetting::initCombox Add Orvena data ! DID=[5]")),
                 1);
    }
    if (kind == QLatin1String("bed missing"))
        QCOMPARE(capture->count(QStringLiteral(
                     "2 DialogBindSetting::setOrvenaDataToCombox find bedNo Failed! bedNo=[09]")),
                 1);
    if (kind == QLatin1String("area missing"))
        QCOMPARE(capture->count(QStringLiteral(
                     "2 DialogBindSetting::setOrvenaDataToCombox find areaName Failed! areaName=[Ward A]")),
                 1);

    if (!asksAreas) {
        QCOMPARE(dialog.getLinkId(), qint64(-1));
        // Gives a wrongly sent request time to reach the service; without the wait the count below
        // would pass too early.
        QTest::qWait(100);
        QCOMPARE(service->areaRequestCount(), areaRequests);
        return;
    }
    // The list arrives: "Select" and the areas; the rest stays as it was.
    QTRY_VERIFY_WITH_TIMEOUT(view.area->isEnabled(), 10000);
    QCOMPARE(service->areaRequestCount(), areaRequests + 1);
    QCOMPARE(comboTexts(view.area), BindingDialogRig::areaItems());
    // The list is filled in with "Select" current, even where the row names an area in it. The
    // operator has to choose again, so the beds and Save stay off.
    QCOMPARE(view.area->currentIndex(), 0);
    QCOMPARE(view.bed->isEnabled(), false);
    QCOMPARE(view.enable->currentText(), enableShown);
    QVERIFY(!view.save->isEnabled());
}

// With INSERT refused the dialog has no row to work on. It must then disable all four controls and
// send no request, so that nothing can be chosen or saved for a row that does not exist.
void TstDialogBindSetting::addingTheRowFails()
{
    QVERIFY(rig.open(*service, {}));
    QVERIFY(refuseBindingWrites(rig.folder(), QStringLiteral("INSERT")));
    const int areaRequests = service->areaRequestCount();
    DialogBindSetting dialog(Did);
    SettingView view(&dialog);
    QVERIFY(view.complete());
    // The list type is spelled out because the pointers have different types, and a bare braced
    // list could not be deduced.
    for (QWidget *widget : std::initializer_list<QWidget *>{view.area, view.bed, view.enable, view.save})
        QVERIFY(!widget->isEnabled());
    QCOMPARE(dialog.getLinkId(), qint64(-1));
    QCOMPARE(
        capture->count(QStringLiteral("2 DialogBindSetting::initCombox Add Orvena data Failed! DID=[5]")), 1);
    QTest::qWait(100);
    QCOMPARE(service->areaRequestCount(), areaRequests);
    QCOMPARE(readBindingRows(rig.folder()).size(), 0);
}

void TstDialogBindSetting::saveStoresTheChoice_data()
{
    QTest::addColumn<QString>("bed");
    QTest::addColumn<QString>("enable");
    QTest::addColumn<BedInfo>("patient");
    // Bed 02 is listed twice: the last entry's patient is stored.
    QTest::newRow("bed listed twice, on") << "02"
                                          << "Enable" << BedInfo{"CA-22", "IA-22", "02", "Carl Ma"};
    QTest::newRow("bed once, off") << "01"
                                   << "Disable" << BedInfo{"CA-01", "IA-01", "01", "Ann Lee"};
}

// Goes the operator's whole way: area, beds by request, bed, enable, Save. Bed 77 does not exist
// in Ward B, so the row starts with its error set and the lists are asked for afresh.
void TstDialogBindSetting::saveStoresTheChoice()
{
    QFETCH(QString, bed);
    QFETCH(QString, enable);
    QFETCH(BedInfo, patient);
    // A stored binding the last refresh could not match, warning switched on.
    QVERIFY(rig.open(*service, {BindingDialogRig::row(Did, "B", "Ward B", "77", false, true)}));
    QVERIFY(rig.adapter->isUpdateErrorDid(Did));
    const OrvenaInfo before = rig.stored(Did);

    DialogBindSetting dialog(Did);
    dialog.show();
    openWithAreaList(dialog);
    SettingView view(&dialog);
    QVERIFY(chooseComboItem(view.area, QStringLiteral("Ward A")));
    // Choosing an area locks the beds and Save until the beds of that area arrive; otherwise a bed
    // of the former area could be saved with the new one.
    QVERIFY(!view.bed->isEnabled());
    QVERIFY(!view.save->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(view.bed->isEnabled(), 10000);
    QCOMPARE(comboTexts(view.bed), (QStringList{"Select", "01", "02", "02"}));
    // Beds have arrived but "Select" is still current, which is not a bed, so Save must wait for a
    // real choice.
    QVERIFY(!view.save->isEnabled());
    QVERIFY(chooseComboItem(view.bed, bed));
    QVERIFY(view.save->isEnabled());
    QVERIFY(chooseComboItem(view.enable, enable));
    saveShot(dialog, QStringLiteral("bindsetting_chosen"));
    QTest::mouseClick(view.save, Qt::LeftButton);

    QCOMPARE(dialog.result(), 1);
    QVERIFY(!dialog.isVisible());
    // Starts from the stored row and replaces just the fields Save may change. Comparing the whole
    // row then proves that the rest, such as uid and the warning flag, is kept.
    OrvenaInfo expected = before;
    expected.areaCode = QStringLiteral("A");
    expected.areaName = QStringLiteral("Ward A");
    expected.bedNo = bed;
    expected.chartNo = patient.chartNo;
    expected.ipdNo = patient.ipdNo;
    expected.patientName = patient.patientName;
    expected.bindingEnable = enable == QLatin1String("Enable");
    QCOMPARE(rig.stored(Did), expected);
    // Makes sure that the warning really was on beforehand; with it off, the comparison above
    // could not show that Save keeps it.
    QVERIFY(expected.warningEnable);
    QVERIFY(!rig.adapter->isUpdateErrorDid(Did));
    // Only the first character of patient data is logged. For bed 02 switched on, "Carl Ma" gives
    // patientName=[C***] and bindingEnable=[1]; for bed 01 switched off it is [A***] and [0].
    const QString line =
        QStringLiteral(
            "4 DialogBindSetting::handleSaveBindSetting Update Orvena data success! DID=[5] "
            "areaCode=[A],areaName=[Ward A],bedNo=[%1],chartNo=[C***],ipdNo=[I***]patientName=[%2***],"
            "bindingEnable=[%3]")
            .arg(bed, patient.patientName.left(1),
                 expected.bindingEnable ? QStringLiteral("1") : QStringLiteral("0"));
    QCOMPARE(capture->count(line), 1);
}

// An area and a bed the ward service names with line breaks, and a patient
// whose name begins with one: the adapter's loads and the dialog's save log
// them escaped, every line one line, the patient still masked.
void TstDialogBindSetting::wardNamesLoggedOnOneLine()
{
    const QString area = QStringLiteral("Ward\nFATAL 12:00:00.000 Vantiro : FORGED area");
    const QString bed = QStringLiteral("03\nERROR 12:00:00.000 Vantiro : FORGED bed");
    service->setAreas({{"A", "Ward A"}, {"E", area}});
    // The name begins with the line break on purpose: masking keeps the first character, so here
    // that very character must still be escaped, giving [\n***].
    service->setBeds("E", {BedInfo{"CE-03", "IE-03", bed, "\nFATAL 12:00:00.000 Vantiro : FORGED patient"}});
    // Bound to that bed before: each load of the table logs the row.
    QVERIFY(rig.open(*service, {BindingDialogRig::row(Did, "E", area, bed, true)}));

    DialogBindSetting dialog(Did);
    dialog.show();
    SettingView view(&dialog);
    QVERIFY(view.complete());
    QTRY_VERIFY_WITH_TIMEOUT(view.area->isEnabled() && view.bed->isEnabled(), 10000);
    QCOMPARE(view.area->currentText(), area);
    QCOMPARE(view.bed->currentText(), bed);
    QTest::mouseClick(view.save, Qt::LeftButton);
    QCOMPARE(dialog.result(), 1);

    // The doubled backslash stands for a real backslash followed by n, which is how the log has to
    // show the break.
    const QString escapedArea = QStringLiteral("Ward\\nFATAL 12:00:00.000 Vantiro : FORGED area");
    const QString escapedBed = QStringLiteral("03\\nERROR 12:00:00.000 Vantiro : FORGED bed");
    QCOMPARE(
        capture->count(QStringLiteral("4 DialogBindSetting::handleSaveBindSetting Update Orvena data "
                                      "success! DID=[5] areaCode=[E],areaName=[%1],bedNo=[%2],"
                                      "chartNo=[C***],ipdNo=[I***]patientName=[\\n***],bindingEnable=[1]")
                           .arg(escapedArea, escapedBed)),
        1);
    // Asks for at least one line and not an exact number, since each load of the table writes one.
    QVERIFY(capture->count(QStringLiteral("areaName=[%1] bedNo=[%2]").arg(escapedArea, escapedBed)) > 0);
    for (const QString &text : capture->texts())
        QVERIFY2(!text.contains(QLatin1Char('\n')), qPrintable(text));
    QCOMPARE(capture->count(QStringLiteral("FORGED patient")), 0);
}

// Ward A's beds are held back for 1500 ms, so Ward B's answer arrives first. Every choice of an
// area gets a new bed link id, and a reply is used only if it carries the current one; without
// that, Ward A's late beds would replace those of Ward B.
void TstDialogBindSetting::secondAreaBeforeFirstBeds()
{
    QVERIFY(rig.open(*service, {}));
    DialogBindSetting dialog(Did);
    dialog.show();
    openWithAreaList(dialog);
    SettingView view(&dialog);
    HttpFault late = HttpFault::delay(WardServiceDouble::patientPathOf(QStringLiteral("A")), 1500);
    late.times = 1;
    service->http().addFault(late);

    QVERIFY(chooseComboItem(view.area, QStringLiteral("Ward A")));
    const qint64 first = dialog.getBedLinkId();
    QVERIFY(first > 0);
    QVERIFY(chooseComboItem(view.area, QStringLiteral("Ward B")));
    const qint64 second = dialog.getBedLinkId();
    QVERIFY(second != first);
    QTRY_VERIFY_WITH_TIMEOUT(view.bed->isEnabled(), 10000);
    QCOMPARE(comboTexts(view.bed), (QStringList{"Select", "05", "06"}));
    QVERIFY(!view.save->isEnabled());

    // Ward A's answer comes last and is only logged.
    QTRY_COMPARE_WITH_TIMEOUT(
        capture->count(
            QStringLiteral("2 DialogBindSetting::handleAllBedDateByAreaCode get All Bed Date  Failed! "
                           "inputLinkId=[%1],this bedLinkId=[%2]")
                .arg(first)
                .arg(second)),
        1, 10000);
    // Looked at again after the late reply has been logged, which is the moment at which the combo
    // could have been overwritten.
    QCOMPARE(comboTexts(view.bed), (QStringList{"Select", "05", "06"}));
    QVERIFY(chooseComboItem(view.bed, QStringLiteral("06")));
    QVERIFY(view.save->isEnabled());
    QTest::mouseClick(view.save, Qt::LeftButton);
    // Finn Ho is the patient in bed 06 of Ward B, so the stored patient also comes from the list
    // that was accepted.
    QCOMPARE(rig.stored(Did).patientName, QStringLiteral("Finn Ho"));
}

void TstDialogBindSetting::selectAsAreaAsksNothing()
{
    QVERIFY(rig.open(*service, {}));
    DialogBindSetting dialog(Did);
    dialog.show();
    openWithAreaList(dialog);
    SettingView view(&dialog);
    HttpFault late = HttpFault::delay(WardServiceDouble::patientPathOf(QStringLiteral("C")), 800);
    late.times = 1;
    service->http().addFault(late);
    const int patientRequests = service->patientRequestCodes().size();

    QVERIFY(chooseComboItem(view.area, QStringLiteral("ICU")));
    const qint64 icu = dialog.getBedLinkId();
    QVERIFY(chooseComboItem(view.area, QStringLiteral("Select")));
    // Going back to "Select" drops the pending request by setting the id to -1. The reply for ICU
    // then no longer matches, even though no newer request has replaced it.
    QCOMPARE(dialog.getBedLinkId(), qint64(-1));
    QCOMPARE(comboTexts(view.bed), QStringList{"Select"});
    QVERIFY(!view.bed->isEnabled());
    QVERIFY(!view.save->isEnabled());

    // ICU's late beds do not fill the combo, and "Select" asked for nothing.
    QTRY_COMPARE_WITH_TIMEOUT(
        capture->count(
            QStringLiteral("get All Bed Date  Failed! inputLinkId=[%1],this bedLinkId=[-1]").arg(icu)),
        1, 10000);
    // The codes requested since the count was taken: one for ICU, whose code is C, and none for
    // "Select".
    QCOMPARE(service->patientRequestCodes().mid(patientRequests), QStringList{"C"});
    QCOMPARE(comboTexts(view.bed), QStringList{"Select"});
    QVERIFY(!view.save->isEnabled());
}

// A result of 1 does not tell the caller that the row was stored; with UPDATE refused, the error
// box and the log line are the only signs of the failure.
void TstDialogBindSetting::failedSaveStillEndsWithOne()
{
    QVERIFY(rig.open(*service, {}));
    const OrvenaInfo row = BindingDialogRig::row(Did, "A", "Ward A", "01", true, true);
    writeBindingRows(rig.folder(), {row});
    const OrvenaInfo before = rig.stored(Did);
    QVERIFY(refuseBindingWrites(rig.folder(), QStringLiteral("UPDATE")));

    DialogBindSetting dialog(Did);
    // exec() blocks, so the clicks have to be queued beforehand. The last function tells when the
    // step may run: once Save is enabled.
    script->add(
        QStringLiteral("DialogBindSetting"),
        [](QWidget *shown) {
            SettingView view(shown);
            chooseComboItem(view.enable, QStringLiteral("Disable"));
            QTest::mouseClick(view.save, Qt::LeftButton);
        },
        [](QWidget *shown) { return SettingView(shown).save->isEnabled(); });
    QCOMPARE(dialog.exec(), 1);
    QVERIFY(script->finished());
    QCOMPARE(script->answered.size(), 1);
    QVERIFY2(script->answered.at(0).contains(QStringLiteral("Error|Save binding setting failed!")),
             qPrintable(script->answered.at(0)));
    // The whole row is as before, including the binding flag that the operator had switched to
    // "Disable".
    QCOMPARE(rig.stored(Did), before);
    QCOMPARE(
        capture->count(QStringLiteral("2 DialogBindSetting::handleSaveBindSetting Update Orvena data Failed! "
                                      "DID=[5]")),
        1);
}

void TstDialogBindSetting::areaListNotUsed_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("logged");
    QTest::newRow("another link id") << "foreign"
                                     << "get All Area Date  Failed! inputLinkId=";
    QTest::newRow("service fails") << "status 500"
                                   << "get All Area Date  Failed!";
    QTest::newRow("garbage body") << "garbage"
                                  << "get All Area Date  Failed!";
}

void TstDialogBindSetting::areaListNotUsed()
{
    QFETCH(QString, kind);
    QFETCH(QString, logged);
    QVERIFY(rig.open(*service, {}));
    // The faults are set after the rig has opened and before the dialog exists, so the adapter
    // starts up normally and the dialog's request meets them.
    if (kind == QLatin1String("status 500"))
        service->http().addFault(HttpFault::withStatus(WardServiceDouble::AreaListPath, 500));
    if (kind == QLatin1String("garbage"))
        service->setAreaBody("<html><body>Service Unavailable</body></html>");

    DialogBindSetting dialog(Did);
    SettingView view(&dialog);
    // The stray reply reports success and carries a usable list, so the link id is the only ground
    // for refusing it. It is emitted before the event loop runs again, hence before the real
    // answer, which must still be accepted afterwards.
    if (kind == QLatin1String("foreign")) {
        // Another dialog's answer, before this one's.
        emit rig.adapter->replyAllAreaData(dialog.getLinkId() + 1000, true, {{"X", "Other ward"}});
        QCOMPARE(
            capture->count(QStringLiteral("2 DialogBindSetting::handleAllAreaDate get All Area Date  Failed! "
                                          "inputLinkId=[%1],this linkId=[%2]")
                               .arg(dialog.getLinkId() + 1000)
                               .arg(dialog.getLinkId())),
            1);
        QVERIFY(!view.area->isEnabled());
        QCOMPARE(view.area->count(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(view.area->isEnabled(), 10000);
        QCOMPARE(comboTexts(view.area), BindingDialogRig::areaItems());
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(
        capture->count(QStringLiteral("2 DialogBindSetting::handleAllAreaDate ") + logged) == 1, 10000);
    // A failed list leaves the area combo locked and empty, so no choice can lead to Save.
    QVERIFY(!view.area->isEnabled());
    QCOMPARE(view.area->count(), 0);
    QCOMPARE(view.enable->currentText(), QStringLiteral("Enable"));
    QVERIFY(!view.save->isEnabled());
    // The operator can still close it: nothing saved.
    const OrvenaInfo before = rig.stored(Did);
    // Closing makes exec() return 0. The row itself already exists, as opening the dialog added
    // it, so the check compares its content and not whether there is one.
    script->add(QStringLiteral("DialogBindSetting"), [](QWidget *shown) { shown->close(); });
    QCOMPARE(dialog.exec(), 0);
    QCOMPARE(rig.stored(Did), before);
}

void TstDialogBindSetting::bedListNotUsed_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("another link id") << "foreign";
    QTest::newRow("service fails") << "status 500";
    QTest::newRow("garbage body") << "garbage";
}

// The area list is fetched normally first; the faults are then set for the beds of Ward B alone,
// before that area is chosen and its request goes out.
void TstDialogBindSetting::bedListNotUsed()
{
    QFETCH(QString, kind);
    QVERIFY(rig.open(*service, {}));
    DialogBindSetting dialog(Did);
    dialog.show();
    openWithAreaList(dialog);
    SettingView view(&dialog);
    const QString path = WardServiceDouble::patientPathOf(QStringLiteral("B"));
    // Holds the real answer back while the stray one is sent and checked.
    if (kind == QLatin1String("foreign"))
        service->http().addFault(HttpFault::delay(path, 300));
    if (kind == QLatin1String("status 500"))
        service->http().addFault(HttpFault::withStatus(path, 500));
    // The text is cut off before the closing brace and has a number where a list belongs, so it is
    // no valid JSON.
    if (kind == QLatin1String("garbage"))
        service->setBedBody(QStringLiteral("B"), "{\"returnList\": 7");

    QVERIFY(chooseComboItem(view.area, QStringLiteral("Ward B")));
    if (kind == QLatin1String("foreign")) {
        emit rig.adapter->replyBedDataByAreaCode(dialog.getBedLinkId() + 1000, true,
                                                 {BedInfo{"X", "X", "99", "Stranger"}});
        QCOMPARE(capture->count(QStringLiteral("this bedLinkId=[%1]").arg(dialog.getBedLinkId())), 1);
        QVERIFY(!view.bed->isEnabled());
        QVERIFY(!comboTexts(view.bed).contains(QStringLiteral("99")));
        QTRY_VERIFY_WITH_TIMEOUT(view.bed->isEnabled(), 10000);
        QCOMPARE(comboTexts(view.bed), (QStringList{"Select", "05", "06"}));
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(
        capture->count(
            QStringLiteral("2 DialogBindSetting::handleAllBedDateByAreaCode get All Bed Date  Failed!")),
        1, 10000);
    QVERIFY(!view.bed->isEnabled());
    QVERIFY(!view.save->isEnabled());
    // The area stays open after a failed bed list, so the operator can choose an area again
    // without reopening the dialog.
    QVERIFY(view.area->isEnabled());
}

// With the widgets module in use this macro creates a QApplication, which the dialogs need. The
// moc file is included below because the Q_OBJECT class is defined in this source file and not in
// a header.
QTEST_MAIN(TstDialogBindSetting)
#include "tst_dialogbindsetting.moc"
