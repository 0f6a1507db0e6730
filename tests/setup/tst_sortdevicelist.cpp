// The device order dialog: its form in both layouts, the comparison of its
// cells, moves by arrow, by typed position (Enter or Return only) and by the
// Up and Down keys, sorting by name and address, the header's indicator, the
// result and devicePositions(), and usage events. Devices come from the real
// data model over a SQLite file.
#include "SetupFrameKit.h"

#include <AppGlobals.h>
#include <ClickableLabel.h>
#include <DataHandler.h>
#include <DialogSortDeviceList.h>
#include <EventObject.h>
#include <IntTableWidgetItem.h>
#include <TestLogCapture.h>
#include <WidgetUtil.h>

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegExpValidator>
#include <QScrollArea>
#include <QTableWidget>
#include <QTimer>
#include <QToolTip>
#include <QtTest>

#include <memory>

using namespace SetupFrameKit;

namespace {
// Name and address of one test device. Its index in Devices is how the tests refer to it, and
// order() turns such indexes into dids.
struct Spec
{
    const char *name;
    const char *ip;
};
// In list order; the names and addresses sort differently.
const Spec Devices[] = {{"abc", "192.168.1.10"},
                        {"10", "192.168.1.9"},
                        {"192.168.1.10", "10.0.0.2"},
                        {"2", "10.0.0.10"},
                        {"192.168.1.9", "172.16.0.1"}};
} // namespace

// The model, the dids, the stats rig and the log capture are made once and shared; a dialog is
// made by the tests that need one and dropped in cleanup(). Expected orders are written as indexes
// into Devices, row by row: {1, 0, 2, 3, 4} means that the second device has moved to the first
// row.
class TestSortDeviceList : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void form_data();
    void form();
    void compare_data();
    void compare();
    void arrows_data();
    void arrows();
    void typedPosition_data();
    void typedPosition();
    void typedPositionNotApplied_data();
    void typedPositionNotApplied();
    void sortByName();
    void sortByIP();
    void otherHeadersChangeNothing_data();
    void otherHeadersChangeNothing();
    void keyMoves();
    void tooltipHidesOnMove();
    void result_data();
    void result();
    void usageEvents();

private:
    // The dialog shown and active, so focus and keys behave as for a user.
    void openDialog();
    // dids of the Devices entries by index, in the order given.
    QList<int> order(const QList<int> &indexes) const;
    void checkNumbering();
    void clickHeader(int column);

    // Stays open from initTestCase() to cleanupTestCase(): the dialogs are filled from it, and
    // checkNumbering() reads the names back from it.
    ModelRig model;
    std::unique_ptr<StatsRig> stats;
    // Cleared in init(), so form() and usageEvents() look at what was logged since their own
    // start.
    std::unique_ptr<TestLogCapture> logs;
    // The did at index i belongs to Devices[i]; checkNumbering() also uses the reverse lookup.
    QList<int> dids;
    // Null until a test creates it. checkNumbering() and clickHeader() use it without a check, so
    // the dialog has to be made before they are called.
    std::unique_ptr<DialogSortDeviceList> dialog;
};

// A failed check here makes Qt Test skip all the test functions, so they can count on five valid
// dids.
void TestSortDeviceList::initTestCase()
{
    QVERIFY(model.open());
    for (const Spec &spec : Devices)
        dids << model.addDevice(QLatin1String(spec.name), QLatin1String(spec.ip));
    // Any did of 0 or less is taken as a failed insert.
    for (int did : dids)
        QVERIFY(did > 0);
    stats = std::make_unique<StatsRig>();
    logs = std::make_unique<TestLogCapture>();
}

// Releases things in the reverse order of initTestCase(): the capture, then the stats rig, then
// the model that was opened first.
void TestSortDeviceList::cleanupTestCase()
{
    logs.reset();
    stats.reset();
    model.close();
}

// Called before each test function and each data row.
void TestSortDeviceList::init()
{
    appResolution = 1080;
    logs->clear();
}

// Qt Test calls this after a failed check too, so neither a dialog nor a changed resolution
// reaches the next row.
void TestSortDeviceList::cleanup()
{
    dialog.reset();
    // appResolution is a global and form() sets it to 720 for its second row; left that way, it
    // would carry over into whatever runs next.
    appResolution = 1080;
}

void TestSortDeviceList::openDialog()
{
    dialog = std::make_unique<DialogSortDeviceList>(model.model()->getPTZDeviceList());
    dialog->show();
    // Qt gives keyboard focus only to widgets in the active window, so the tests that wait for
    // hasFocus() depend on this step and on the wait after it.
    QApplication::setActiveWindow(dialog.get());
    QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
}

// For example, order({3, 1}) returns the did of Devices[3] followed by that of Devices[1]. The
// indexes must lie within dids.
QList<int> TestSortDeviceList::order(const QList<int> &indexes) const
{
    QList<int> out;
    for (int index : indexes)
        out << dids.at(index);
    return out;
}

// Checks that the table, the row widgets and devicePositions() agree with each other, whatever the
// current order is. With the order {1, 0, 2, 3, 4}, the first row must show 1 and Devices[1] must
// have position 1. The expected order itself is left to the caller to compare.
void TestSortDeviceList::checkNumbering()
{
    QTableWidget *table = dialog->sortTable();
    const QList<int> rows = dialog->rowDids();
    const QMap<int, int> positions = dialog->devicePositions();
    // Equal sizes rule out extra entries. A missing did is caught in the loop, since value() then
    // gives 0 and row + 1 is at least 1.
    QCOMPARE(positions.size(), rows.size());
    for (int row = 0; row < rows.size(); ++row) {
        QCOMPARE(table->item(row, 0)->text(), QString::number(row + 1));
        QCOMPARE(positions.value(rows.at(row)), row + 1);
        // The row's widgets moved with it.
        QCOMPARE(dialog->upArrow(row)->objectName(), QString::number(rows.at(row)));
        // The arrows and the edit carry the did of their device as object name, which shows
        // whether they still sit in the right row.
        QCOMPARE(dialog->positionEdit(row)->objectName(), QString::number(rows.at(row)));
        // The did is turned back into its index in Devices, and that index is used in the model's
        // list. This needs the model to return the devices in the order they were added.
        QCOMPARE(table->item(row, 1)->text(),
                 model.model()->getPTZDeviceList().at(dids.indexOf(rows.at(row))).cameraName);
    }
}

// Clicks the middle of a header section. The position is in viewport coordinates, so the click
// goes to the header's viewport. A section that starts at 70 and is 206 wide is clicked at x =
// 173, well away from its edges, where a press could start a resize.
void TestSortDeviceList::clickHeader(int column)
{
    QHeaderView *header = dialog->sortTable()->horizontalHeader();
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                    header->height() / 2);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

void TestSortDeviceList::form_data()
{
    QTest::addColumn<int>("resolution");
    QTest::addColumn<QSize>("size");
    // Widths of the first four columns; form() has no expectation for the width of the fifth.
    QTest::addColumn<QList<int>>("widths");
    QTest::addColumn<int>("arrow");
    QTest::addColumn<QSize>("editSize");
    QTest::addColumn<int>("editMargin");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("sheet");
    QTest::newRow("1080") << 1080 << QSize(830, 845) << QList<int>{70, 206, 200, 115} << 34 << QSize(60, 34)
                          << 17 << ":/picture/Picture/"
                          << "lineEdit_1080.qss";
    QTest::newRow("720") << 720 << QSize(587, 512) << QList<int>{45, 137, 150, 88} << 23 << QSize(40, 22)
                         << 15 << ":/picture720p/Picture_720p/"
                         << "lineEdit_728.qss";
}

void TestSortDeviceList::form()
{
    QFETCH(int, resolution);
    QFETCH(QSize, size);
    QFETCH(QList<int>, widths);
    QFETCH(int, arrow);
    QFETCH(QSize, editSize);
    QFETCH(int, editMargin);
    QFETCH(QString, folder);
    QFETCH(QString, sheet);
    // Has to be set before the dialog is constructed, because the dialog is checked right after
    // construction and must already have this layout.
    appResolution = resolution;
    DialogSortDeviceList sorter(model.model()->getPTZDeviceList());
    for (const char *name :
         {"scrollArea", "scrollAreaWidgetContents", "labelTitle", "widget", "tableWidgetSort", "btnSave"}) {
        QWidget *widget = sorter.findChild<QWidget *>(QLatin1String(name));
        // isVisible() would be false for every child here, as the dialog has not been shown.
        // isHidden() is true only for a widget that was itself hidden.
        QVERIFY2(widget && !widget->isHidden(), name);
    }
    for (const char *name : {"verticalLayout_3", "verticalLayout", "verticalLayout_2"})
        QVERIFY2(sorter.findChild<QLayout *>(QLatin1String(name)), name);
    QVERIFY(linesAt(*logs, 2).isEmpty());
    // The minimum size is checked because the dialog has not been shown yet and its actual size is
    // not settled.
    QVERIFY(sorter.minimumWidth() >= size.width() && sorter.minimumHeight() >= size.height());
    QCOMPARE(sorter.windowTitle(), QStringLiteral("Sort Device"));
    QVERIFY(sorter.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!sorter.windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
    QCOMPARE(sorter.findChild<QLabel *>(QStringLiteral("labelTitle"))->text(), QStringLiteral("Sort Device"));

    QTableWidget *table = sorter.sortTable();
    QCOMPARE(table->columnCount(), 5);
    QCOMPARE(table->rowCount(), 5);
    const QStringList headers = {"Item", "Device Name", "IP Address", "Moving To", "Manual Input"};
    for (int column = 0; column < 5; ++column)
        QCOMPARE(table->horizontalHeaderItem(column)->text(), headers.at(column));
    for (int column = 0; column < widths.size(); ++column)
        QVERIFY2(table->columnWidth(column) >= widths.at(column), qPrintable(QString::number(column)));
    // The other widths are lower bounds, but the name column has to match exactly.
    QCOMPARE(table->columnWidth(1), widths.at(1));
    QHeaderView *header = table->horizontalHeader();
    QVERIFY(header->isSortIndicatorShown());
    // Section -1 means that no column is marked as sorted until a header is clicked; the rows
    // start in the order of the list passed in.
    QCOMPARE(header->sortIndicatorSection(), -1);
    QVERIFY(header->styleSheet().contains(QStringLiteral(":/picture/Picture/sort2_hover.png")));
    QVERIFY(header->styleSheet().contains(QStringLiteral(":/picture/Picture/sort1_hover.png")));
    QCOMPARE(table->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(table->selectionMode(), QAbstractItemView::SingleSelection);
    QCOMPARE(table->editTriggers(), QAbstractItemView::NoEditTriggers);

    for (int row = 0; row < 5; ++row) {
        QCOMPARE(table->rowHeight(row), resolution == 1080 ? 60 : 37);
        QCOMPARE(table->item(row, 0)->text(), QString::number(row + 1));
        // The cell shows the position, while its UserRole data holds the did. The two are
        // independent: the first row shows 1 whatever the did of its device is.
        QCOMPARE(table->item(row, 0)->data(Qt::UserRole).toInt(), dids.at(row));
        QCOMPARE(table->item(row, 1)->toolTip().isEmpty(), false);
        QVERIFY(dynamic_cast<IntTableWidgetItem *>(table->item(row, 2)));
        ClickableLabel *up = sorter.upArrow(row);
        ClickableLabel *down = sorter.downArrow(row);
        QVERIFY(up && down);
        QCOMPARE(up->size(), QSize(arrow, arrow));
        QCOMPARE(down->objectName(), QString::number(dids.at(row)));
        for (const char *state : {"normal", "hover", "pressed", "disable"}) {
            for (const auto &pair :
                 {qMakePair(up, QStringLiteral("up")), qMakePair(down, QStringLiteral("dw"))}) {
                // For the 1080 row, the up arrow and the hover state this gives
                // :/picture/Picture/moving_up_hover.png.
                const QString picture =
                    QStringLiteral("%1moving_%2_%3.png").arg(folder, pair.second, QLatin1String(state));
                QVERIFY2(pair.first->styleSheet().contains(picture), qPrintable(picture));
                // A style sheet can name a picture that is not there, so the resource itself is
                // looked up as well.
                QVERIFY2(QFile::exists(picture), qPrintable(picture));
            }
        }
        QLineEdit *edit = sorter.positionEdit(row);
        QCOMPARE(edit->size(), editSize);
        QCOMPARE(edit->text(), QString());
        QCOMPARE(edit->styleSheet(), WidgetUtil::readStyleSheet(sheet));
        // Two empty strings would also pass the comparison before this line.
        QVERIFY(!edit->styleSheet().isEmpty());
        auto *validator = qobject_cast<const QRegExpValidator *>(edit->validator());
        QVERIFY(validator);
        // At most six digits and no sign can be typed, so 999999 is the largest number the edit
        // takes. The pattern also allows an empty text, which is why typedPosition() tries both.
        QCOMPARE(validator->regExp().pattern(), QStringLiteral("[0-9]{0,6}"));
        // The edit sits inside a wrapper widget in its cell, and the margin belongs to the layout
        // of that wrapper.
        QCOMPARE(edit->parentWidget()->layout()->contentsMargins().left(), editMargin);
    }
    for (const char *picture : {":/picture/Picture/sort1_hover.png", ":/picture/Picture/sort2_hover.png"})
        QVERIFY(QFile::exists(QLatin1String(picture)));
    // Saves a picture of the dialog only when the variable is set, and its value is the target
    // folder. This comes after the checks, so showing the dialog cannot affect them. The
    // resolution in the file name keeps the two data rows from overwriting each other.
    if (qEnvironmentVariableIsSet("SORT_DIALOG_SHOTS")) {
        sorter.show();
        table->selectRow(2);
        QTest::qWait(300);
        sorter.grab().save(QStringLiteral("%1/sortdevicelist_%2.png")
                               .arg(qEnvironmentVariable("SORT_DIALOG_SHOTS"))
                               .arg(resolution));
    }
}

// The reversed and equal pairs matter as much as the plain ones: sorting needs a strict order,
// where a pair is never less both ways and equal values are not less at all.
void TestSortDeviceList::compare_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("less");
    QTest::newRow("numbers") << "2"
                             << "10" << true;
    QTest::newRow("numbers reversed") << "10"
                                      << "2" << false;
    // The first three parts are equal and 9 is less than 10 in the last. Compared as text, the
    // result would be the opposite.
    QTest::newRow("addresses by parts") << "192.168.1.9"
                                        << "192.168.1.10" << true;
    QTest::newRow("addresses reversed") << "192.168.1.10"
                                        << "192.168.1.9" << false;
    // 9 is less than 10 in the first part, so the larger parts after it do not count.
    QTest::newRow("first part decides") << "9.255.255.255"
                                        << "10.0.0.0" << true;
    QTest::newRow("equal addresses") << "10.0.0.1"
                                     << "10.0.0.1" << false;
    QTest::newRow("text") << "abc"
                          << "abd" << true;
    // Upper-case letters have lower character codes than lower-case ones, so B comes before a.
    QTest::newRow("text is case-sensitive") << "B"
                                            << "a" << true;
    QTest::newRow("number before text") << "10"
                                        << "abc" << true;
    // The second character decides, b before c. With the tags stripped, x would be compared with
    // an empty text and the answer would be false.
    QTest::newRow("markup as text") << "<b>x</b>"
                                    << "<c>" << true;
}

void TestSortDeviceList::compare()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, less);
    QCOMPARE(IntTableWidgetItem::lessThan(a, b), less);
    IntTableWidgetItem itemA(a);
    IntTableWidgetItem itemB(b);
    // The operator is what QTableWidget uses to sort items, so it has to give the same answer as
    // the static function.
    QCOMPARE(itemA < itemB, less);
}

// Covers both edges, where the order must stay as it is, and moves inside the list, where two
// neighbours change places.
void TestSortDeviceList::arrows_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("up");
    QTest::addColumn<QList<int>>("expected");
    QTest::newRow("up on the first row") << 0 << true << QList<int>{0, 1, 2, 3, 4};
    QTest::newRow("down on the last row") << 4 << false << QList<int>{0, 1, 2, 3, 4};
    // Row 3 changes places with row 2, so Devices[3] ends up before Devices[2].
    QTest::newRow("up on the fourth") << 3 << true << QList<int>{0, 1, 3, 2, 4};
    QTest::newRow("down on the first") << 0 << false << QList<int>{1, 0, 2, 3, 4};
    QTest::newRow("down on the fourth") << 3 << false << QList<int>{0, 1, 2, 4, 3};
}

void TestSortDeviceList::arrows()
{
    QFETCH(int, row);
    QFETCH(bool, up);
    QFETCH(QList<int>, expected);
    openDialog();
    ClickableLabel *arrow = up ? dialog->upArrow(row) : dialog->downArrow(row);
    QVERIFY(arrow);
    // A real click on the arrow.
    QTest::mouseClick(arrow, Qt::LeftButton, Qt::NoModifier, arrow->rect().center());
    // Polls for up to two seconds, so the move may finish after the click has returned.
    QTRY_COMPARE_WITH_TIMEOUT(dialog->rowDids(), order(expected), 2000);
    checkNumbering();
}

// The typed number is the position, counted from 1, that the device has after the move; the
// devices in between close up. Accepted numbers run from 1 to the number of rows.
void TestSortDeviceList::typedPosition_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("key");
    QTest::addColumn<QList<int>>("expected"); // empty: refused
    // Devices[3] takes the second row, and Devices[1] and Devices[2] each slide down by one.
    QTest::newRow("fourth of five to 2") << 3 << "2" << int(Qt::Key_Return) << QList<int>{0, 3, 1, 2, 4};
    // Moving down, the device first leaves its old row: Devices[2] and Devices[3] slide up and
    // Devices[1] lands in row 4. Treating the number as a place to insert before would leave it in
    // row 3.
    QTest::newRow("second to 4") << 1 << "4" << int(Qt::Key_Enter) << QList<int>{0, 2, 3, 1, 4};
    QTest::newRow("last to 1") << 4 << "1" << int(Qt::Key_Return) << QList<int>{4, 0, 1, 2, 3};
    QTest::newRow("first to 5") << 0 << "5" << int(Qt::Key_Return) << QList<int>{1, 2, 3, 4, 0};
    // A device's own position is accepted like any other, so no warning appears and the edit is
    // cleared, though nothing moves.
    QTest::newRow("own position") << 2 << "3" << int(Qt::Key_Return) << QList<int>{0, 1, 2, 3, 4};
    QTest::newRow("zero") << 2 << "0" << int(Qt::Key_Return) << QList<int>{};
    QTest::newRow("empty") << 2 << "" << int(Qt::Key_Return) << QList<int>{};
    QTest::newRow("6 of 5") << 2 << "6" << int(Qt::Key_Return) << QList<int>{};
    QTest::newRow("999999") << 2 << "999999" << int(Qt::Key_Return) << QList<int>{};
}

void TestSortDeviceList::typedPosition()
{
    QFETCH(int, row);
    QFETCH(QString, typed);
    QFETCH(int, key);
    QFETCH(QList<int>, expected);
    openDialog();
    QLineEdit *edit = dialog->positionEdit(row);
    edit->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(edit->hasFocus(), 2000);
    QTest::keyClicks(edit, typed);
    // Confirms that the validator let every typed character through, so the key press below acts
    // on the intended text.
    QCOMPARE(edit->text(), typed);
    // Created before the key press, so that a warning raised by it is recorded.
    BoxAnswerer boxes;
    QTest::keyClick(edit, Qt::Key(key));
    // Enter belongs to the edit: it does not press Save.
    QVERIFY(dialog->isVisible());
    // A dialog that was never finished also has result 0, so this says something only together
    // with the visibility check.
    QCOMPARE(dialog->result(), 0);
    if (expected.isEmpty()) {
        QCOMPARE(boxes.seen(), QStringList{"Warning|Invalid Sequence"});
        QCOMPARE(dialog->rowDids(), order({0, 1, 2, 3, 4}));
        // After a refusal the typed text stays in the edit; an accepted number is cleared from it.
        QCOMPARE(edit->text(), typed);
    } else {
        QCOMPARE(boxes.seen(), QStringList());
        QCOMPARE(dialog->rowDids(), order(expected));
        QCOMPARE(edit->text(), QString());
    }
    // The numbering has to hold after a refusal as well as after a move.
    checkNumbering();
}

void TestSortDeviceList::typedPositionNotApplied_data()
{
    QTest::addColumn<bool>("tab");
    QTest::newRow("Tab") << true;
    QTest::newRow("click elsewhere") << false;
}

// The last row gets a 3, which on Enter or Return would be a valid move to {0, 1, 4, 2, 3}. The
// unchanged order therefore shows that the number was not applied, not that it was refused.
void TestSortDeviceList::typedPositionNotApplied()
{
    QFETCH(bool, tab);
    openDialog();
    QLineEdit *edit = dialog->positionEdit(4);
    edit->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(edit->hasFocus(), 2000);
    QTest::keyClicks(edit, QStringLiteral("3"));
    BoxAnswerer boxes;
    if (tab) {
        QTest::keyClick(edit, Qt::Key_Tab);
    } else {
        QTableWidget *table = dialog->sortTable();
        QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier,
                          table->visualItemRect(table->item(0, 1)).center());
        // Moves the focus explicitly, so the edit loses it even if the click alone does not take
        // it.
        table->setFocus();
    }
    // Tab moves the table's current cell (the edit may keep its focus); a
    // click elsewhere takes the focus away. Neither applies the number.
    if (!tab)
        QTRY_VERIFY_WITH_TIMEOUT(!edit->hasFocus(), 2000);
    // Nothing is expected to happen, so there is nothing to poll for; the pause gives a late move
    // or warning time to show up before the checks.
    QTest::qWait(50);
    QCOMPARE(boxes.seen(), QStringList());
    QCOMPARE(dialog->rowDids(), order({0, 1, 2, 3, 4}));
    QCOMPARE(edit->text(), QStringLiteral("3"));
}

void TestSortDeviceList::sortByName()
{
    openDialog();
    clickHeader(1);
    // Whole numbers numerically, addresses by parts, text last.
    QCOMPARE(dialog->rowDids(), order({3, 1, 4, 2, 0}));
    QHeaderView *header = dialog->sortTable()->horizontalHeader();
    QCOMPARE(header->sortIndicatorSection(), 1);
    QCOMPARE(header->sortIndicatorOrder(), Qt::AscendingOrder);
    checkNumbering();
    clickHeader(1);
    // No two names are equal, so the descending order is exactly the ascending one reversed.
    QCOMPARE(dialog->rowDids(), order({0, 2, 4, 1, 3}));
    QCOMPARE(header->sortIndicatorSection(), 1);
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    checkNumbering();
}

void TestSortDeviceList::sortByIP()
{
    openDialog();
    clickHeader(2);
    QCOMPARE(dialog->rowDids(), order({2, 3, 4, 1, 0}));
    checkNumbering();
    clickHeader(2);
    QCOMPARE(dialog->rowDids(), order({0, 1, 4, 3, 2}));
    // Another column starts ascending.
    clickHeader(1);
    QCOMPARE(dialog->rowDids(), order({3, 1, 4, 2, 0}));
}

// Each of the three columns is tried on an unsorted table and on a sorted one, since a click must
// neither start a sort nor disturb an existing one.
void TestSortDeviceList::otherHeadersChangeNothing_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("sortedFirst");
    QTest::newRow("Item") << 0 << false;
    QTest::newRow("Moving To") << 3 << false;
    QTest::newRow("Manual Input") << 4 << false;
    QTest::newRow("Item after a sort") << 0 << true;
    QTest::newRow("Moving To after a sort") << 3 << true;
    QTest::newRow("Manual Input after a sort") << 4 << true;
}

void TestSortDeviceList::otherHeadersChangeNothing()
{
    QFETCH(int, column);
    QFETCH(bool, sortedFirst);
    openDialog();
    QHeaderView *header = dialog->sortTable()->horizontalHeader();
    // Two clicks leave the address column descending. A fall back to ascending would then show up
    // in both the rows and the indicator.
    if (sortedFirst) {
        clickHeader(2);
        clickHeader(2);
    }
    const QList<int> before = dialog->rowDids();
    const int section = header->sortIndicatorSection();
    const Qt::SortOrder sortOrder = header->sortIndicatorOrder();
    QCOMPARE(section, sortedFirst ? 2 : -1);
    // Clicked twice because on the sortable columns the second click acts differently from the
    // first, reversing the order.
    clickHeader(column);
    clickHeader(column);
    QCOMPARE(dialog->rowDids(), before);
    // QHeaderView by itself moves a shown sort indicator to the clicked section, so unchanged rows
    // alone would not prove that the click had no effect.
    QCOMPARE(header->sortIndicatorSection(), section);
    QCOMPARE(header->sortIndicatorOrder(), sortOrder);
    checkNumbering();
}

void TestSortDeviceList::keyMoves()
{
    openDialog();
    QTableWidget *table = dialog->sortTable();
    table->setFocus();
    // Starts on the last row, which holds Devices[4].
    table->setCurrentCell(4, 0);
    QTRY_VERIFY_WITH_TIMEOUT(table->hasFocus(), 2000);
    // Each press moves the device and the current row together, so the next press carries the same
    // device on: from row 4 to 3, 2 and 1. If the current row stayed behind, later presses would
    // move other devices.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(table, Qt::Key_Up);
    // The selected device went three places up and stays selected.
    QCOMPARE(dialog->rowDids(), order({0, 4, 1, 2, 3}));
    QCOMPARE(table->currentRow(), 1);
    // Rows are selected as a whole, one at a time, so exactly one selected row must be left, and
    // it must be the moved device's.
    QCOMPARE(table->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(table->selectionModel()->selectedRows().first().row(), 1);
    checkNumbering();
    // Takes Devices[4] one row back down, where it changes places with Devices[1].
    QTest::keyClick(table, Qt::Key_Down);
    QCOMPARE(dialog->rowDids(), order({0, 1, 4, 2, 3}));
    QCOMPARE(table->currentRow(), 2);
    // On the first row Up moves nothing.
    table->setCurrentCell(0, 0);
    // Devices[0] is still in the first row; the current row must stay there and not wrap round to
    // the end.
    QTest::keyClick(table, Qt::Key_Up);
    QCOMPARE(dialog->rowDids(), order({0, 1, 4, 2, 3}));
    QCOMPARE(table->currentRow(), 0);
    // On the last row Down moves nothing.
    table->setCurrentCell(4, 0);
    // The last row now holds Devices[3], since the earlier moves left the order {0, 1, 4, 2, 3}.
    QTest::keyClick(table, Qt::Key_Down);
    QCOMPARE(dialog->rowDids(), order({0, 1, 4, 2, 3}));
    checkNumbering();
}

void TestSortDeviceList::tooltipHidesOnMove()
{
    openDialog();
    QWidget *viewport = dialog->sortTable()->viewport();
    QToolTip::showText(viewport->mapToGlobal(QPoint(20, 20)), QStringLiteral("192.168.1.10"), viewport);
    // The tooltip has to be showing before the move is sent, or the check that it goes away would
    // pass without proving anything.
    QTRY_VERIFY_WITH_TIMEOUT(QToolTip::isVisible(), 2000);
    // A move over the table while a tooltip shows only takes the tooltip away.
    QMouseEvent move(QEvent::MouseMove, QPoint(30, 30), viewport->mapToGlobal(QPoint(30, 30)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    // Delivers the event at once and straight to the viewport, wherever the real mouse pointer is.
    // The value returned is that of the receiver or of an event filter, so true means that the
    // move was handled.
    QVERIFY(QApplication::sendEvent(viewport, &move));
    // Polls because a tooltip may take a moment to disappear after it is told to hide.
    QTRY_VERIFY_WITH_TIMEOUT(!QToolTip::isVisible(), 2000);
}

void TestSortDeviceList::result_data()
{
    QTest::addColumn<bool>("saved");
    QTest::newRow("Save") << true;
    QTest::newRow("title-bar close") << false;
}

void TestSortDeviceList::result()
{
    QFETCH(bool, saved);
    // The dialog is not shown here, as openDialog() would do, because exec() shows it.
    dialog = std::make_unique<DialogSortDeviceList>(model.model()->getPTZDeviceList());
    DialogSortDeviceList *sorter = dialog.get();
    // exec() blocks until the dialog closes, so the steps are queued first and run inside its
    // event loop. With sorter as context, the call is dropped if the dialog is destroyed before
    // it.
    QTimer::singleShot(0, sorter, [sorter, saved] {
        emit sorter->downArrow(0)->clicked();
        if (saved)
            sorter->saveButton()->click();
        else
            sorter->close();
    });
    const int result = sorter->exec();
    // exec() returns 1 for an accepted dialog and 0 for a rejected one; closing the window counts
    // as rejected.
    QCOMPARE(result, saved ? 1 : 0);
    QMap<int, int> expected;
    // Down on the first row swaps Devices[0] and Devices[1], so the map holds position 1 for
    // Devices[1] and 2 for Devices[0].
    const QList<int> moved = order({1, 0, 2, 3, 4});
    for (int i = 0; i < moved.size(); ++i)
        expected[moved.at(i)] = i + 1;
    // The same positions are expected in both cases: closing does not undo the moves. A caller
    // therefore has to go by the result of exec() to tell whether they were saved.
    QCOMPARE(sorter->devicePositions(), expected);
}

// Goes through the actions in the same order as the expected list. The rows are chosen so that
// each move is possible, as none starts at an edge and heads outwards. The resulting order is not
// checked here, only the events.
void TestSortDeviceList::usageEvents()
{
    openDialog();
    emit dialog->upArrow(2)->clicked();
    // Row 2 now holds another device than before, because the step above swapped rows 1 and 2. The
    // arrow is fetched again by row for that reason.
    emit dialog->downArrow(2)->clicked();
    QTableWidget *table = dialog->sortTable();
    table->setFocus();
    table->setCurrentCell(3, 0);
    QTest::keyClick(table, Qt::Key_Up);
    QTest::keyClick(table, Qt::Key_Down);
    QLineEdit *edit = dialog->positionEdit(0);
    edit->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(edit->hasFocus(), 2000);
    QTest::keyClicks(edit, QStringLiteral("2"));
    // Return applies the 2 as a move from the first row to the second and gives the KeyMoveManual
    // event.
    QTest::keyClick(edit, Qt::Key_Return);
    clickHeader(1);
    clickHeader(1);
    clickHeader(2);
    // The Item header does not sort, so the four header clicks account for only three entries in
    // the expected list.
    clickHeader(0);
    dialog->saveButton()->click();
    const QStringList expected = {"DialogSortDeviceListMoveUp",
                                  "DialogSortDeviceListMoveDown",
                                  "DialogSortDeviceListKeyMoveUp",
                                  "DialogSortDeviceListKeyMoveDown",
                                  "DialogSortDeviceListKeyMoveManual",
                                  "DialogSortDeviceListSortByDeviceNameAsc",
                                  "DialogSortDeviceListSortByDeviceNameDes",
                                  "DialogSortDeviceListSortByIPAsc",
                                  "DialogSortDeviceListbtnSave"};
    // Waits for the number of events first, as they may reach the log some time after the actions.
    // The full comparison that follows then also checks their names and order.
    QTRY_COMPARE_WITH_TIMEOUT(buttonEvents(*logs).size(), expected.size(), 10000);
    QCOMPARE(buttonEvents(*logs), expected);
}

int main(int argc, char **argv)
{
    // Comes before the QApplication, so it must not need one.
    initApplication();
    QApplication app(argc, argv);
    TestSortDeviceList test;
    // qExec() returns the number of failed tests, so the exit code is 0 only when none failed.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_sortdevicelist.moc"
