// The two cruise dialogs offscreen, in both layouts, with the real data model,
// engine and statistics manager: what they show, what editing does to their
// copies, and that they write nothing themselves. A step's Remove is clicked
// as the operator clicks it. Modal runs are answered from a timer.
#include "CruiseTestKit.h"
#include "TreePaths.h"

#include <AppGlobals.h>
#include <AppUiLoader.h>
#include <AutomationResources.h>
#include <CustComboBox.h>
#include <DialogCruiseManagement.h>
#include <DialogCruiseSetting.h>
#include <ModalAnswerer.h>
#include <NameElider.h>
#include <PlainText.h>
#include <TemplateUtil.h>
#include <Util.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QRegExpValidator>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolButton>
#include <QToolTip>
#include <QtTest>

#include <memory>

using namespace CruiseTestKit;

namespace {
// An upper bound and not a delay: the waits return as soon as their condition holds, so only a
// failing one spends the whole ten seconds.
constexpr int WaitMs = 10000;

// The two fields of one step row as raw text. They stay unparsed so that a value such as "a" or an
// empty field can be compared as it stands.
struct Shown
{
    QString preset;
    QString stay;
};

// Serves both dialogs, since each form names its table the same. The result may be null if the
// form did not load, and the helpers below use it unchecked.
QTableWidget *tableOf(QWidget *dialog)
{
    return dialog->findChild<QTableWidget *>(QStringLiteral("tableWidget"));
}

// Column 0 of the step table holds the preset and column 1 the stay time, each edit being the cell
// widget itself. Any other cell gives null, so row and column must name an edit.
QLineEdit *editAt(QWidget *dialog, int row, int column)
{
    return qobject_cast<QLineEdit *>(tableOf(dialog)->cellWidget(row, column));
}

// Reads the fields and not the dialog's cruiseSteps, so it also shows edits that have not been
// saved.
QList<Shown> shownSteps(QWidget *dialog)
{
    QList<Shown> rows;
    QTableWidget *table = tableOf(dialog);
    for (int row = 0; row < table->rowCount(); ++row)
        rows.append({editAt(dialog, row, 0)->text(), editAt(dialog, row, 1)->text()});
    return rows;
}

// Two rows read "12|30,5|10". A row with both fields empty still gives "|", while a table without
// rows gives an empty text, so the two cases stay apart.
QString joined(const QList<Shown> &rows)
{
    QStringList parts;
    for (const Shown &row : rows)
        parts << row.preset + QLatin1Char('|') + row.stay;
    return parts.join(QLatin1Char(','));
}

// Each step row carries a number in column 3 that stays with it when rows above it go: removing
// the middle one of 1, 2, 3 leaves 1, 3. Comparing keys therefore shows which row went, where a
// row count would not.
QList<int> rowKeys(QWidget *dialog)
{
    QList<int> keys;
    QTableWidget *table = tableOf(dialog);
    for (int row = 0; row < table->rowCount(); ++row)
        keys << table->item(row, 3)->data(Qt::UserRole).toInt();
    return keys;
}

// The button sits inside the cell's widget, so it is searched for among the children instead of
// being cast from the cell widget as the edits are.
QPushButton *removeButtonAt(QWidget *dialog, int row)
{
    return tableOf(dialog)->cellWidget(row, 2)->findChild<QPushButton *>();
}

// A click on the middle of a row's Remove, as the operator gives it.
void clickRemove(QWidget *dialog, int row)
{
    QPushButton *remove = removeButtonAt(dialog, row);
    // Sent as mouse events instead of calling click(), so that the button's focus policy takes
    // part as it does in a real press.
    QTest::mouseClick(remove, Qt::LeftButton, Qt::NoModifier, remove->rect().center());
}

// The row of the management table that shows did.
int rowOfDid(QWidget *dialog, int did)
{
    QTableWidget *table = tableOf(dialog);
    for (int row = 0; row < table->rowCount(); ++row) {
        // A row is recognised by its combo box, whose object name is the did in decimal. The
        // search gives -1 when no row carries that name, which is how a test sees that a device is
        // not listed.
        auto *combo = table->cellWidget(row, 2)->findChild<CustComboBox *>();
        if (combo && combo->objectName() == QString::number(did))
            return row;
    }
    return -1;
}

// Looks the row up on each call, so the answer follows the table as it is now; null when the
// device has no row.
CustComboBox *comboOf(QWidget *dialog, int did)
{
    const int row = rowOfDid(dialog, did);
    return row < 0 ? nullptr : tableOf(dialog)->cellWidget(row, 2)->findChild<CustComboBox *>();
}

// As for the combo box, but in column 3, where the management table has the button that opens the
// device's steps.
QToolButton *moreOf(QWidget *dialog, int did)
{
    const int row = rowOfDid(dialog, did);
    return row < 0 ? nullptr : tableOf(dialog)->cellWidget(row, 3)->findChild<QToolButton *>();
}

// Picks an entry the way an operator does: opens the pop-up and clicks it.
bool pick(CustComboBox *combo, int index)
{
    combo->showPopup();
    QAbstractItemView *view = combo->view();
    // A click sent before the pop-up is visible would miss the entry, and the second wait below
    // keeps the caller from going on while the pop-up still covers the dialog.
    if (!QTest::qWaitFor([view] { return view->isVisible(); }, WaitMs))
        return false;
    // visualRect() is given in the viewport's coordinates, so the click goes to the viewport and
    // not to the view around it.
    const QRect rect = view->visualRect(view->model()->index(index, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    return QTest::qWaitFor([view] { return !view->isVisible(); }, WaitMs);
}

// Points into the dialog's own list, so a test sees the edits that Save has yet to hand over. The
// pointer is for use at once, as a change to the list may move its records; null when the list has
// no such device.
PresetCruiseInfo *recordIn(DialogCruiseManagement &dialog, int did)
{
    for (PresetCruiseInfo &record : dialog.cruiseList) {
        if (record.did == did)
            return &record;
    }
    return nullptr;
}

// A text with its no-break spaces as plain ones and without word joiners.
QString plain(QString text)
{
    // Both characters are invisible in a failure message but would make texts that look alike
    // compare unequal. Expected texts can thus be written with ordinary spaces.
    return text.replace(QChar(QChar::Nbsp), QLatin1Char(' ')).remove(QChar(0x2060));
}

// The lines a word-wrapped plain-text label shows, paragraph by paragraph, laid
// out as the label lays them out: its font, its width, word wrap.
QList<QStringList> wrappedLines(const QLabel *label)
{
    QTextDocument document;
    // A text document has a margin of its own by default, which would narrow the lines and break
    // them at other words than the label does.
    document.setDocumentMargin(0);
    document.setDefaultFont(label->font());
    QTextOption option = document.defaultTextOption();
    option.setWrapMode(QTextOption::WordWrap);
    document.setDefaultTextOption(option);
    document.setPlainText(label->text());
    // The label's margin applies on both sides: contents 300 pixels wide with a margin of 5 wrap
    // at 290.
    document.setTextWidth(label->contentsRect().width() - 2 * label->margin());
    document.size(); // lays the document out
    QList<QStringList> paragraphs;
    // Each newline of the text starts a new block, so a block is a paragraph and the layout inside
    // it holds the lines made by wrapping.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QStringList lines;
        const QTextLayout *layout = block.layout();
        for (int i = 0; i < layout->lineCount(); ++i)
            lines << block.text().mid(layout->lineAt(i).textStart(), layout->lineAt(i).textLength());
        paragraphs << lines;
    }
    return paragraphs;
}

// Words of a line: the runs between spaces, each Han character one word.
int wordsIn(const QString &line)
{
    int words = 0;
    // Without the Unicode option \s does not match the no-break space, so that one is listed
    // beside it. Otherwise words held together by it would count as one.
    for (const QString &run :
         line.split(QRegularExpression(QStringLiteral("[\\s\\x{00A0}]+")), Qt::SkipEmptyParts)) {
        bool other = false;
        for (const QChar c : run) {
            if (c.script() == QChar::Script_Han)
                ++words;
            else if (c.isLetterOrNumber())
                other = true;
        }
        words += other ? 1 : 0;
    }
    return words;
}

// Types into the edit as the operator would (the validator filters keys).
void typeInto(QLineEdit *edit, const QString &text)
{
    // Backspace on the selected text empties the field before typing starts. The tests that leave
    // a field empty rely on it, since keyClicks() with an empty text sends no key at all.
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, text);
}
} // namespace

// Each test runs in both layouts, on a database, cameras and engine that init() builds anew and
// cleanup() takes down, so no test meets another's records. The dialogs are given no model or
// engine as an argument, so both must be up before one is built, and the layout must be set before
// a form is loaded.
class TstCruiseDialogs : public QObject
{
    Q_OBJECT

    TestLogCapture capture;
    ModelRig rig;
    // Held by pointer so that its life can lie inside the rig's: made after the rig is open and
    // reset before the rig closes.
    std::unique_ptr<EngineRef> engine;
    // The three start differently in each test: camA has two steps and is enabled, camB has a
    // record that is off and has no steps, and camC serves the test that deletes a record. Their
    // dids are known only after init().
    int camA = -1;
    int camB = -1;
    int camC = -1;

    // The form loader chooses the file by this global, so it has to be set before a dialog is
    // built; one already built keeps the form it has.
    void useLayout()
    {
        QFETCH_GLOBAL(int, resolution);
        appResolution = resolution;
    }
    // Keeps whole events so that a test can check ButtonName and Status apart. It sees what was
    // captured since the last clear(), in order.
    QList<UsageEvent> buttonEvents() const
    {
        QList<UsageEvent> result;
        for (const UsageEvent &e : usageEvents(capture)) {
            if (e.name == QLatin1String("Button_Clicked"))
                result << e;
        }
        return result;
    }

private slots:
    // Rows given here are global: QtTest runs each test once per row and multiplies them with the
    // test's own rows. The nine rows of leavingAFieldClamps thus make 18 runs.
    void initTestCase_data()
    {
        QTest::addColumn<int>("resolution");
        QTest::newRow("1080") << 1080;
        QTest::newRow("720") << 720;
    }
    void initTestCase() { initApplication(); }
    void init()
    {
        useLayout();
        QVERIFY(rig.open());
        camA = rig.addCamera(QStringLiteral("Lobby"), QStringLiteral("10.1.0.11"));
        camB = rig.addCamera(QStringLiteral("Stage"), QStringLiteral("10.1.0.12"));
        camC = rig.addCamera(QStringLiteral("Hall"), QStringLiteral("10.1.0.13"));
        engine = std::make_unique<EngineRef>(1000);
        // Set through the engine, so the engine's record and the stored one agree from the start:
        // "12@30" is preset 12 held for 30 seconds.
        QVERIFY(engine->get()->setCruiseSteps(camA, {"12@30", "5@10"}, true));
        // Drops what the set-up itself logged, so that a test counts the events of its own
        // actions.
        capture.clear();
    }
    void cleanup()
    {
        // The engine goes first, while the model it was built on is still open.
        engine.reset();
        rig.close();
        // A handler or model still alive here would be met by the next test in place of a fresh
        // one, so the test that left it behind is the one to fail.
        QVERIFY(!TemplateUtil<PresetCruiseHandler>::exists());
        QVERIFY(!TemplateUtil<DataHandler>::exists());
        appResolution = 1080;
    }

    void formsAndResourcesLoad_data();
    void formsAndResourcesLoad();
    void managementListsDevicesWithRecords();
    void enableChoiceEditsTheCopyAndIsReported();
    void enableWithoutStepsStaysOff();
    void refusalLeavesNoWordAlone_data();
    void refusalLeavesNoWordAlone();
    void moreEditsStepsOfTheCopy();
    void closingManagementChangesNothing();
    void savedManagementIsCommittedByTheCaller();
    void settingShowsSteps_data();
    void settingShowsSteps();
    void settingFrameAndRows();
    void leavingAFieldClamps_data();
    void leavingAFieldClamps();
    void saveAppliesTheClamps();
    void removeAndAddKeepRowKeys();
    void saveWithNoRowsGivesNoSteps();
    void closingSettingKeepsTheSteps();
    void stepsByKeyboard_data();
    void stepsByKeyboard();
    void settingShowsTheNameWholeOrCut_data();
    void settingShowsTheNameWholeOrCut();
};

void TstCruiseDialogs::formsAndResourcesLoad_data()
{
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("children");
    // The widgets that both forms must have; the setting form adds its labels and the Add button
    // to this list.
    const QStringList frame{"scrollArea", "labelTitle", "widget", "tableWidget", "btnSave"};
    QTest::newRow("management") << "DialogCruiseManagement"
                                << "Cruise Management" << frame;
    QTest::newRow("setting") << "DialogCruiseSetting"
                             << "Cruise Setting"
                             << frame + QStringList{"label_DeviceName", "label_Name", "label_DeviceIp",
                                                    "label_Ip", "btnAdd"};
}

void TstCruiseDialogs::formsAndResourcesLoad()
{
    QFETCH(QString, form);
    QFETCH(QString, title);
    QFETCH(QStringList, children);
    AutomationResources::ensure();
    // The form is loaded into a bare widget without its dialog class, so a failure here points at
    // the form and not at the dialog's code.
    QWidget host;
    QWidget *loaded = AppUiLoader::loadForm(&host, form);
    QVERIFY(loaded);
    // The 720 layout has files of its own: "DialogCruiseSetting" resolves to
    // DialogCruiseSetting.ui in one and to DialogCruiseSetting_720p.ui in the other.
    QVERIFY(AppUiLoader::formPath(form).endsWith(appResolution == 1080 ? form + ".ui" : form + "_720p.ui"));
    for (const QString &name : children)
        QVERIFY2(loaded->findChild<QWidget *>(name), qPrintable(name));
    QCOMPARE(loaded->findChild<QLabel *>("labelTitle")->text(), title);
    // Tab reaches it; a click leaves the focus in the field being edited.
    QCOMPARE(loaded->findChild<QPushButton *>("btnSave")->focusPolicy(), Qt::TabFocus);
    QVERIFY(!loaded->findChild<QTableWidget *>("tableWidget")->showGrid());
    QLayout *content = loaded->findChild<QWidget *>("widget")->layout();
    const QMargins expected = appResolution == 1080 ? QMargins(50, 50, 50, 40) : QMargins(30, 30, 30, 24);
    QCOMPARE(content->contentsMargins(), expected);
    QCOMPARE(content->spacing(), appResolution == 1080 ? 15 : 10);
    // The management form has no Add button, so for it the pointer is null and the check is passed
    // over.
    if (auto *add = loaded->findChild<QPushButton *>("btnAdd"))
        QCOMPARE(add->focusPolicy(), Qt::TabFocus);

    const QString pictures = appResolution == 1080 ? ":/picture/Picture/" : ":/picture720p/Picture_720p/";
    const int side = appResolution == 1080 ? 34 : 23;
    // A picture that cannot be loaded gives a null pixmap of size 0 by 0, so comparing the size
    // also finds a missing file.
    for (const char *name : {"more_normal.png", "more_hover.png", "more_pressed.png"})
        QCOMPARE(QPixmap(pictures + name).size(), QSize(side, side));
    for (const char *sheet : {":/resource/qss/custComboBox_1080.qss", ":/resource/qss/custComboBox_720.qss",
                              ":/resource/qss/lineEdit_1080.qss", ":/resource/qss/lineEdit_728.qss"}) {
        QFile file(QString::fromLatin1(sheet));
        // An empty resource can be opened as well, hence the look at its size.
        QVERIFY2(file.open(QIODevice::ReadOnly) && file.size() > 0, sheet);
    }
}

void TstCruiseDialogs::managementListsDevicesWithRecords()
{
    // A device without a record gets no row.
    PresetCruiseInfo recordC;
    // Deleting takes the whole record and not a did, so the record is read first. Two of the three
    // cameras remain to be listed.
    QVERIFY(rig.model()->getPresetCruiseData(camC, recordC));
    QVERIFY(rig.model()->deletePresetCruiseInfo(recordC));

    DialogCruiseManagement dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Cruise Management"));
    QVERIFY(dialog.windowFlags() & Qt::WindowCloseButtonHint);
    QVERIFY(!(dialog.windowFlags() & Qt::WindowMinimizeButtonHint));
    // The smallest size is the one the content asks for, so the operator cannot shrink the window
    // until the table or the button is cut.
    QCOMPARE(dialog.minimumSize(), dialog.sizeHint());
    QCOMPARE(dialog.cruiseList.size(), 2);

    QTableWidget *table = tableOf(&dialog);
    QCOMPARE(table->columnCount(), 4);
    QCOMPARE(table->rowCount(), 2);
    QCOMPARE(table->horizontalHeaderItem(0)->text(), QStringLiteral("Device Name"));
    QCOMPARE(table->horizontalHeaderItem(1)->text(), QStringLiteral("IP Address"));
    QCOMPARE(table->horizontalHeaderItem(2)->text(), QStringLiteral("Enable"));
    QVERIFY(table->horizontalHeader()->stretchLastSection());
    QVERIFY(!table->verticalHeader()->isVisible());
    QCOMPARE(table->editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(table->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(table->selectionMode(), QAbstractItemView::SingleSelection);
    const bool big = appResolution == 1080;
    QCOMPARE(table->columnWidth(0), big ? 170 : 130);
    QCOMPARE(table->columnWidth(1), big ? 170 : 110);
    QCOMPARE(table->columnWidth(2), big ? 140 : 120);

    QCOMPARE(table->item(0, 0)->text(), QStringLiteral("Lobby"));
    QCOMPARE(table->item(0, 1)->text(), QStringLiteral("10.1.0.11"));
    QCOMPARE(table->item(1, 0)->text(), QStringLiteral("Stage"));
    QCOMPARE(table->rowHeight(0), big ? 60 : 37);
    // The deleted record's device is looked for by did as well, since two rows alone would not
    // tell which device is absent.
    QCOMPARE(rowOfDid(&dialog, camC), -1);

    for (int did : {camA, camB}) {
        CustComboBox *combo = comboOf(&dialog, did);
        QVERIFY(combo);
        QCOMPARE(combo->count(), 2);
        QCOMPARE(combo->itemText(0), QStringLiteral("Enable"));
        QCOMPARE(combo->itemText(1), QStringLiteral("Disable"));
        // Both entries carry the did, so whichever is chosen, its data tells which device is
        // meant.
        QCOMPARE(combo->itemData(0).toInt(), did);
        QCOMPARE(combo->itemData(1).toInt(), did);
        // Entry 0 is "Enable" and entry 1 "Disable", so the index runs opposite to the flag: camA,
        // which is on, shows 0.
        QCOMPARE(combo->currentIndex(), did == camA ? 0 : 1);
        QCOMPARE(combo->minimumSize(), big ? QSize(120, 34) : QSize(110, 22));
        // min-height in a style sheet counts the content without border and padding. It lies two
        // pixels below the widget's own minimum: 32 against 34, and 20 against 22.
        QVERIFY(combo->styleSheet().contains(big ? "min-height:32px" : "min-height:20px"));
        QToolButton *more = moreOf(&dialog, did);
        QVERIFY(more);
        QCOMPARE(more->objectName(), QString::number(did));
        QCOMPARE(more->minimumSize(), big ? QSize(34, 34) : QSize(23, 23));
        QVERIFY(more->styleSheet().contains((big ? ":/picture/Picture/" : ":/picture720p/Picture_720p/") +
                                            QStringLiteral("more_hover.png")));
    }
}

void TstCruiseDialogs::enableChoiceEditsTheCopyAndIsReported()
{
    // Must exist before the first pick, as it is what the queue count at the end is read from.
    StatsRig stats;
    // camB needs a step here, or its "Enable" would be refused with a message box. It stays off,
    // so that the pick is a real change.
    QVERIFY(engine->get()->setCruiseSteps(camB, {"3@4"}, false));
    DialogCruiseManagement dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Opening the dialog may have logged something, and the exact count below is meant for the
    // three picks alone.
    capture.clear();

    // Picking the entry already shown still counts.
    QVERIFY(pick(comboOf(&dialog, camA), 0));
    QVERIFY(pick(comboOf(&dialog, camB), 0));
    QVERIFY(pick(comboOf(&dialog, camA), 1));
    // The picks leave the two records swapped: camA was on and ends off, camB was off and ends on.
    QVERIFY(!recordIn(dialog, camA)->enable);
    QVERIFY(recordIn(dialog, camB)->enable);

    const QList<UsageEvent> events = buttonEvents();
    QCOMPARE(events.size(), 3);
    QStringList statuses;
    for (const UsageEvent &e : events) {
        QCOMPARE(e.params.value("ButtonName").toString(), QStringLiteral("DialogCruiseManagementEnable"));
        statuses << e.params.value("Status").toString();
    }
    // Status reports the entry that was picked and not whether it changed anything, which is why
    // camA's first pick gives "Enable_true" though it was on already.
    QCOMPARE(statuses, (QStringList{"Enable_true", "Enable_true", "Enable_false"}));
    // The log shows that the events were reported; this shows that as many also reached the
    // statistics queue.
    QCOMPARE(stats.queued(), 3);

    // Only the copy changed.
    PresetCruiseInfo stored;
    QVERIFY(engine->get()->getCruiseData(camA, stored));
    QVERIFY(stored.enable);
    // The stored form is the enable flag, a bar, then the steps joined with "#". The leading 0
    // shows that picking "Enable" has not reached the database.
    QCOMPARE(rig.storedCruise(camB), QStringLiteral("0|3@4"));
}

// A cruise without steps would be on and do nothing: "Enable" for such a row
// tells the operator and leaves it off; a cruise whose steps are all removed
// goes off with them.
void TstCruiseDialogs::enableWithoutStepsStaysOff()
{
    DialogCruiseManagement dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Made before the pick, because the box runs modally inside it and the pick returns only after
    // the box has been answered.
    ModalAnswerer answers;
    QVERIFY(pick(comboOf(&dialog, camB), 0));
    QCOMPARE(answers.seen.size(), 1);
    QCOMPARE(answers.seen.first().title, QStringLiteral("Cruise"));
    // The camera by name among the rows, and the control as the row shows it.
    QCOMPARE(plain(answers.seen.first().text),
             QStringLiteral("Stage (10.1.0.12) has no cruise steps yet, so its cruise stays off.\n"
                            "Add presets to go to with the ••• button in its row, then enable the cruise."));
    // The operator's choice moved the combo box to "Enable"; the refusal has to move it back, or
    // the row would show a state the record does not have.
    QCOMPARE(comboOf(&dialog, camB)->currentIndex(), 1);
    QVERIFY(!recordIn(dialog, camB)->enable);

    // Set up before the button is clicked: click() returns only when the dialog it opens has
    // closed, so nothing after it could press the buttons inside.
    whenModal(
        [](QWidget *modal) {
            // From the last row up, so that the first removal does not shift the row the second
            // one names.
            clickRemove(modal, 1);
            clickRemove(modal, 0);
            modal->findChild<QPushButton *>("btnSave")->click();
        },
        "DialogCruiseSetting");
    // The starting state, without which the check for "Disable" below would prove nothing.
    QCOMPARE(comboOf(&dialog, camA)->currentIndex(), 0);
    moreOf(&dialog, camA)->click();
    QCOMPARE(recordIn(dialog, camA)->cruise, QStringList());
    QVERIFY(!recordIn(dialog, camA)->enable);
    QCOMPARE(comboOf(&dialog, camA)->currentIndex(), 1);
    // Still the one box from camB: a cruise that goes off because its steps were removed does so
    // without a message.
    QCOMPARE(answers.seen.size(), 1);
}

// The refusal in each language and layout, for a short and a long camera
// name: no line of its box holds a single word below the others.
void TstCruiseDialogs::refusalLeavesNoWordAlone_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<QString>("name");
    const char *const languages[] = {"English", "zh_TW", "ko_KR"};
    // The index is the value written to the Language setting, so the order of the names must match
    // the program's numbering. Three languages and two names make six rows, twelve runs with both
    // layouts.
    for (int language = 0; language < 3; ++language) {
        for (const char *name : {"Stage", "Conference room east wall"})
            QTest::addRow("%s, %s", languages[language], name) << language << QString::fromLatin1(name);
    }
}

void TstCruiseDialogs::refusalLeavesNoWordAlone()
{
    QFETCH(int, language);
    QFETCH(QString, name);
    const QString startFolder = QDir::currentPath();
    // The language and the current folder belong to the whole process, so they are put back even
    // when a check returns early. Otherwise the later tests would compare English titles with
    // translated ones. English is loaded before the folder changes back, so in the same folder as
    // this test's own load.
    const auto restore = qScopeGuard([&startFolder] {
        Util::writeSettingInt(QStringLiteral("Setting"), QStringLiteral("Language"), 0);
        Util().loadLanguage();
        QDir::setCurrent(startFolder);
    });
    Util::writeSettingInt(QStringLiteral("Setting"), QStringLiteral("Language"), language);
    QVERIFY(QDir::setCurrent(VANTIRO_QM_DIR));
    QVERIFY(Util().loadLanguage());
    PTZDevice stage;
    QVERIFY(rig.model()->getPTZDeviceData(camB, stage));
    // The name is changed before the dialog is built, since the dialog takes its list from the
    // model when it is made.
    stage.cameraName = name;
    QVERIFY(rig.model()->updatePTZDeviceData(stage));

    DialogCruiseManagement dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    ModalAnswerer answers;
    QList<QStringList> paragraphs;
    // The lines are taken while the box is on the screen, because its label has its final width
    // then and may be gone once the pick returns. If the label is not found the list stays empty,
    // and the count of two paragraphs below fails.
    answers.onShown = [&paragraphs](const ModalAnswerer::Seen &) {
        QWidget *box = QApplication::activeModalWidget();
        if (auto *label = box ? box->findChild<QLabel *>(QStringLiteral("labelMessageText")) : nullptr)
            paragraphs = wrappedLines(label);
    };
    QVERIFY(pick(comboOf(&dialog, camB), 0));
    QCOMPARE(answers.seen.size(), 1);
    const QString text = plain(answers.seen.first().text);
    QVERIFY2(text.contains(name + QStringLiteral(" (10.1.0.12)")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("•••")), qPrintable(text));
    // The English words must appear for English and be absent otherwise. This shows that the
    // translation was in use, as an untranslated text would pass the layout check three times
    // over.
    QCOMPARE(text.contains(QStringLiteral("no cruise steps")), language == 0);
    QCOMPARE(paragraphs.size(), 2);
    QStringList alone;
    for (const QStringList &lines : qAsConst(paragraphs)) {
        QVERIFY(!lines.isEmpty());
        // Only a wrapped paragraph can leave a word behind, so a single short line passes. A last
        // line reading "cruise." has one word and is kept for the report; "the cruise." has two
        // and passes.
        if (lines.size() > 1 && wordsIn(lines.last()) < 2)
            alone << plain(lines.join(QLatin1Char('|')));
    }
    // The offenders are gathered first, so that one failure shows each bad paragraph with its line
    // breaks marked by a bar.
    QVERIFY2(alone.isEmpty(), qPrintable(alone.join(QLatin1Char('\n'))));
}

void TstCruiseDialogs::moreEditsStepsOfTheCopy()
{
    DialogCruiseManagement dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    // Closed without Save: the copy keeps its steps.
    bool ran = false;
    whenModal(
        [&](QWidget *modal) {
            // Set before the comparisons, since a failing one returns from the lambda. It proves
            // that the dialog opened at all; without it a button that did nothing would pass this
            // part.
            ran = true;
            QCOMPARE(joined(shownSteps(modal)), QStringLiteral("12|30,5|10"));
            QCOMPARE(modal->findChild<QLabel *>("label_Name")->text(), QStringLiteral("Lobby"));
            modal->close();
        },
        "DialogCruiseSetting");
    moreOf(&dialog, camA)->click();
    QVERIFY(ran);
    QCOMPARE(recordIn(dialog, camA)->cruise, (QStringList{"12@30", "5@10"}));

    // Saved: the copy takes the edited steps; the engine's record does not.
    ran = false;
    whenModal(
        [&](QWidget *modal) {
            ran = true;
            // Removing "12|30" moves "5|10" up to row 0, where its preset becomes 300. Add appends
            // "0|1", and Save brings 300 down to 255, which leaves "255@10" and "0@1".
            clickRemove(modal, 0);
            editAt(modal, 0, 0)->setText(QStringLiteral("300"));
            modal->findChild<QPushButton *>("btnAdd")->click();
            modal->findChild<QPushButton *>("btnSave")->click();
        },
        "DialogCruiseSetting");
    moreOf(&dialog, camA)->click();
    QVERIFY(ran);
    QCOMPARE(recordIn(dialog, camA)->cruise, (QStringList{"255@10", "0@1"}));
    PresetCruiseInfo stored;
    QVERIFY(engine->get()->getCruiseData(camA, stored));
    QCOMPARE(stored.cruise, (QStringList{"12@30", "5@10"}));
    // The file is checked beside the engine's record, since either could change without the other.
    QCOMPARE(rig.storedCruise(camA), QStringLiteral("1|12@30#5@10"));
}

void TstCruiseDialogs::closingManagementChangesNothing()
{
    // Taken before the dialog exists, so that writing while it opens would show as well.
    const QString fileBefore = rig.storedCruise(camA) + rig.storedCruise(camB);
    const int workersBefore = engine->get()->getWorkerCount();
    auto *dialog = new DialogCruiseManagement;
    // No class name is needed, as this is the first modal window to come up. The inner call names
    // the setting dialog because the management dialog is already modal by then.
    whenModal([&](QWidget *modal) {
        auto *management = static_cast<DialogCruiseManagement *>(modal);
        whenModal(
            [](QWidget *setting) {
                // Add gives the default step "0@1". Without a step the "Enable" below would be
                // refused and there would be no edit to throw away.
                setting->findChild<QPushButton *>("btnAdd")->click();
                setting->findChild<QPushButton *>("btnSave")->click();
            },
            "DialogCruiseSetting");
        moreOf(management, camB)->click();
        QVERIFY(pick(comboOf(management, camB), 0));
        QVERIFY(recordIn(*management, camB)->enable);
        QCOMPARE(recordIn(*management, camB)->cruise, QStringList{"0@1"});
        modal->close();
    });
    // exec() gives 0 when the window is closed and 1 after Save, which is how the caller knows
    // whether to commit.
    QCOMPARE(dialog->exec(), 0);
    // Deleted before the checks, so that anything written while it is destroyed would be seen too.
    delete dialog;
    QCOMPARE(rig.storedCruise(camA) + rig.storedCruise(camB), fileBefore);
    PresetCruiseInfo record;
    QVERIFY(engine->get()->getCruiseData(camB, record));
    QVERIFY(!record.enable);
    // Equal counts show that picking "Enable" in the dialog did not set a cruise going.
    QCOMPARE(engine->get()->getWorkerCount(), workersBefore);
}

void TstCruiseDialogs::savedManagementIsCommittedByTheCaller()
{
    auto *dialog = new DialogCruiseManagement;
    whenModal([&](QWidget *modal) {
        auto *management = static_cast<DialogCruiseManagement *>(modal);
        whenModal(
            [](QWidget *setting) {
                // camB starts without steps, so Add has to come first: it makes the row 0 that the
                // next two lines fill.
                setting->findChild<QPushButton *>("btnAdd")->click();
                editAt(setting, 0, 0)->setText(QStringLiteral("9"));
                editAt(setting, 0, 1)->setText(QStringLiteral("20"));
                setting->findChild<QPushButton *>("btnSave")->click();
            },
            "DialogCruiseSetting");
        moreOf(management, camB)->click();
        QVERIFY(pick(comboOf(management, camB), 0));
        management->findChild<QPushButton *>("btnSave")->click();
    });
    QCOMPARE(dialog->exec(), 1);
    // Saving wrote nothing yet: the caller commits.
    QCOMPARE(rig.storedCruise(camB), QStringLiteral("0|"));
    // Watching starts before the commit, so that a recall made straight after it is not missed.
    QSignalSpy recalls(engine->get(), &PresetCruiseHandler::emitRecallPreset);
    // Each record is handed over, changed or not; the check on camA below shows that an unchanged
    // one is stored as it was.
    for (const PresetCruiseInfo &record : qAsConst(dialog->cruiseList))
        QVERIFY(engine->get()->updateCruiseData(record));
    delete dialog;
    QCOMPARE(rig.storedCruise(camB), QStringLiteral("1|9@20"));
    QCOMPARE(rig.storedCruise(camA), QStringLiteral("1|12@30#5@10"));
    // The recall may come some time after the commit, and camA's cruise is enabled too and may
    // send its own. So the wait looks for preset 9 on camB among all signals instead of taking the
    // first.
    QVERIFY(QTest::qWaitFor(
        [&] {
            for (const QList<QVariant> &args : recalls) {
                if (args.at(1).toInt() == camB && args.at(0).value<ushort>() == 9)
                    return true;
            }
            return false;
        },
        WaitMs));
}

// A step is shown as two fields when exactly one "@" splits it; any other filled text becomes the
// default "0|1", and an empty one gives no row. The parts are not checked at this point.
void TstCruiseDialogs::settingShowsSteps_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("shown");
    QTest::newRow("preset and stay") << QStringList{"12@30"} << "12|30";
    QTest::newRow("no separator") << QStringList{"12"} << "0|1";
    QTest::newRow("three parts") << QStringList{"1@2@3"} << "0|1";
    // Splitting at the lone separator gives two empty parts, so this is a row with two empty
    // fields and not the default.
    QTest::newRow("separator alone") << QStringList{"@"} << "|";
    QTest::newRow("empty step adds no row") << QStringList{""} << "";
    QTest::newRow("empty among others") << QStringList{"", "4@5", ""} << "4|5";
    // Preset 300 and stay 0 lie outside the limits but are shown unchanged; the limits come in
    // when a field is left or the steps are saved.
    QTest::newRow("shown as stored") << QStringList{"300@0", "a@b"} << "300|0,a|b";
}

void TstCruiseDialogs::settingShowsSteps()
{
    QFETCH(QStringList, steps);
    QFETCH(QString, shown);
    DialogCruiseSetting dialog(camA, steps);
    QCOMPARE(joined(shownSteps(&dialog)), shown);
    // Building the rows must not rewrite the list: until Save it holds what was passed in, even
    // the texts that could not be split.
    QCOMPARE(dialog.cruiseSteps, steps);
}

void TstCruiseDialogs::settingFrameAndRows()
{
    const bool big = appResolution == 1080;
    DialogCruiseSetting dialog(camB, {"1@2", "3@4"});
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Cruise Setting"));
    QVERIFY(dialog.windowFlags() & Qt::WindowCloseButtonHint);
    QCOMPARE(dialog.findChild<QLabel *>("label_Name")->text(), QStringLiteral("Stage"));
    QCOMPARE(dialog.findChild<QLabel *>("label_Ip")->text(), QStringLiteral("10.1.0.12"));
    QCOMPARE(dialog.findChild<QLabel *>("label_DeviceName")->text(), QStringLiteral("Name"));
    QCOMPARE(dialog.findChild<QLabel *>("label_DeviceIp")->text(), QStringLiteral("IP"));

    QTableWidget *table = tableOf(&dialog);
    QCOMPARE(table->columnCount(), 4);
    QCOMPARE(table->horizontalHeaderItem(0)->text(), QStringLiteral("Go to"));
    QCOMPARE(table->horizontalHeaderItem(1)->text(), QStringLiteral("Stay time(s)"));
    QCOMPARE(table->columnWidth(0), big ? 200 : 130);
    QCOMPARE(table->columnWidth(1), big ? 200 : 110);
    QCOMPARE(table->columnWidth(2), 120);
    // The hidden column holds the row keys, which are of use to the code and not to the operator.
    QVERIFY(table->isColumnHidden(3));
    QCOMPARE(rowKeys(&dialog), (QList<int>{1, 2}));
    for (int row = 0; row < 2; ++row) {
        QCOMPARE(table->rowHeight(row), big ? 60 : 37);
        for (int column = 0; column < 2; ++column) {
            QLineEdit *edit = editAt(&dialog, row, column);
            // The object name is the row's key, which starts at 1, so row 0 is named "1".
            QCOMPARE(edit->objectName(), QString::number(row + 1));
            QCOMPARE(edit->minimumSize(), big ? QSize(34, 34) : QSize(22, 22));
            auto *validator = qobject_cast<const QRegExpValidator *>(edit->validator());
            QVERIFY(validator);
            // The pattern allows no digits at all, so a field can be emptied while it is edited,
            // and it stops at six, so 999999 is the most that can be typed.
            QCOMPARE(validator->regExp().pattern(), QStringLiteral("[0-9]{0,6}"));
            const int margin = big ? 10 : 6;
            QCOMPARE(edit->contentsMargins(), QMargins(margin, margin, margin, margin));
        }
        QPushButton *remove = removeButtonAt(&dialog, row);
        QCOMPARE(remove->text(), QStringLiteral("Remove"));
        QCOMPARE(remove->objectName(), QString::number(row + 1));
        // Tab reaches it; a click leaves the focus where it was.
        QCOMPARE(remove->focusPolicy(), Qt::TabFocus);
        QCOMPARE(remove->minimumSize(), big ? QSize(94, 34) : QSize(63, 23));
    }

    // A did no device has leaves both labels empty.
    DialogCruiseSetting unknown(4242, {"1@2"});
    // The steps are still given, so this dialog has a row; only the lookup of the name and address
    // finds nothing.
    QVERIFY(unknown.findChild<QLabel *>("label_Name")->text().isEmpty());
    QVERIFY(unknown.findChild<QLabel *>("label_Ip")->text().isEmpty());
}

void TstCruiseDialogs::leavingAFieldClamps_data()
{
    // 0 is the preset, held between 0 and 255; 1 is the stay time, at least 1. An empty field
    // takes the lower limit of its column.
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("preset 300") << 0 << "300"
                                << "255";
    QTest::newRow("preset 255") << 0 << "255"
                                << "255";
    QTest::newRow("preset empty") << 0 << ""
                                  << "0";
    // Leaving the field turns the text into a number and back, so leading zeros go even when the
    // value is within the limits.
    QTest::newRow("preset 007") << 0 << "007"
                                << "7";
    QTest::newRow("preset letters filtered") << 0 << "1a2"
                                             << "12";
    QTest::newRow("stay 0") << 1 << "0"
                            << "1";
    QTest::newRow("stay empty") << 1 << ""
                                << "1";
    QTest::newRow("stay 999999") << 1 << "999999"
                                 << "999999";
    // The limit here is the number of digits and not a highest value: the validator refuses the
    // seventh key, so the 7 is lost and 123456 remains.
    QTest::newRow("stay seven digits") << 1 << "1234567"
                                       << "123456";
}

void TstCruiseDialogs::leavingAFieldClamps()
{
    QFETCH(int, column);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    DialogCruiseSetting dialog(camA, {"12@30", "5@10"});
    dialog.show();
    // Active and not merely visible, because a widget has the keyboard focus only in the active
    // window, and it is losing the focus that sets off the correction.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QLineEdit *edit = editAt(&dialog, 0, column);
    typeInto(edit, typed);
    // Leaving the field for another one.
    editAt(&dialog, 1, 1 - column)->setFocus();
    // The field left is in row 0 and the one entered in row 1, in the other column, so the focus
    // moves between two steps as well as two kinds of field.
    QVERIFY(QTest::qWaitFor([&] { return !edit->hasFocus(); }, WaitMs));
    QCOMPARE(edit->text(), shown);
}

void TstCruiseDialogs::saveAppliesTheClamps()
{
    // Row by row: 300 for 12 gives "255@30"; 256 and 0 give "255@1"; two empty fields give "0@1";
    // and "abc" with eight nines, which came in as stored text, gives "0@999999".
    DialogCruiseSetting dialog(camA, {"12@30", "5@10", "7@7", "abc@99999999"});
    whenModal([&](QWidget *modal) {
        // Texts left in the fields without leaving them (the buttons take no
        // focus): one typed into the field that keeps the focus, the others
        // set as they stand.
        editAt(modal, 0, 0)->setText(QStringLiteral("300"));
        // setText() does not move the focus, so the correction made on leaving a field does not
        // run and the value waits for Save.
        editAt(modal, 1, 1)->setText(QStringLiteral("0"));
        editAt(modal, 2, 0)->setText(QString());
        editAt(modal, 2, 1)->setText(QString());
        // Typed last, so that the focus is in this field when Save is pressed.
        typeInto(editAt(modal, 1, 0), QStringLiteral("256"));
        // Save takes no focus from a click, so the field being edited is never left. Only the
        // limits applied by Save itself can turn 256 into 255 here.
        QTest::mouseClick(modal->findChild<QPushButton *>("btnSave"), Qt::LeftButton);
    });
    QCOMPARE(dialog.exec(), 1);
    QCOMPARE(dialog.cruiseSteps, (QStringList{"255@30", "255@1", "0@1", "0@999999"}));
}

void TstCruiseDialogs::removeAndAddKeepRowKeys()
{
    DialogCruiseSetting dialog(camA, {"1@10", "2@20", "3@30"});
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(rowKeys(&dialog), (QList<int>{1, 2, 3}));
    // The row goes at once; its button, whose click is still on the stack,
    // afterwards.
    const QPointer<QPushButton> removed = removeButtonAt(&dialog, 1);
    clickRemove(&dialog, 1);
    QCOMPARE(rowKeys(&dialog), (QList<int>{1, 3}));
    // The pointer clears itself when the button is destroyed. The wait lets the event loop run,
    // which a deletion put off until after the click needs.
    QTRY_VERIFY_WITH_TIMEOUT(!removed, WaitMs);
    dialog.findChild<QPushButton *>("btnAdd")->click();
    // The new row gets 4 and not the freed 2 or a count of rows. A key handed out twice would let
    // a Remove find the wrong row.
    QCOMPARE(rowKeys(&dialog), (QList<int>{1, 3, 4}));
    QCOMPARE(joined(shownSteps(&dialog)), QStringLiteral("1|10,3|30,0|1"));
    // Row 2 carries the name "4", which shows that the name follows the key and not the position.
    QCOMPARE(editAt(&dialog, 2, 0)->objectName(), QStringLiteral("4"));
    // The remove button of a row finds its row by key, wherever it moved.
    clickRemove(&dialog, 1);
    QCOMPARE(rowKeys(&dialog), (QList<int>{1, 4}));
    // Run modally as the management list runs it (exec() of a shown dialog
    // would not make it modal).
    dialog.hide();
    whenModal([](QWidget *modal) { modal->findChild<QPushButton *>("btnSave")->click(); });
    QCOMPARE(dialog.exec(), 1);
    // Of the three steps, the second and third were removed and one was added, so the first stays
    // as it was and the default follows it.
    QCOMPARE(dialog.cruiseSteps, (QStringList{"1@10", "0@1"}));
}

void TstCruiseDialogs::saveWithNoRowsGivesNoSteps()
{
    DialogCruiseSetting dialog(camA, {"1@10"});
    whenModal([](QWidget *modal) {
        clickRemove(modal, 0);
        modal->findChild<QPushButton *>("btnSave")->click();
    });
    QCOMPARE(dialog.exec(), 1);
    // An empty list, not a list holding one empty step.
    QVERIFY(dialog.cruiseSteps.isEmpty());
}

void TstCruiseDialogs::closingSettingKeepsTheSteps()
{
    DialogCruiseSetting dialog(camA, {"1@10", "2@20"});
    whenModal([](QWidget *modal) {
        clickRemove(modal, 0);
        modal->close();
    });
    QCOMPARE(dialog.exec(), 0);
    // The row had gone from the table, but closing does not read the table back, so both steps are
    // still there.
    QCOMPARE(dialog.cruiseSteps, (QStringList{"1@10", "2@20"}));
}

void TstCruiseDialogs::stepsByKeyboard_data()
{
    QTest::addColumn<int>("key");
    // The column holds plain integers, so the key is converted here and turned back into Qt::Key
    // where it is sent.
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Space") << int(Qt::Key_Space);
}

// Tab goes from a step's two fields to its Remove and on to the next step,
// the step with the focus is the one highlighted, and Return or Space on a
// Remove removes that step.
void TstCruiseDialogs::stepsByKeyboard()
{
    QFETCH(int, key);
    DialogCruiseSetting dialog(camA, {"1@10", "2@20", "3@30"});
    dialog.show();
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    QTableWidget *table = tableOf(&dialog);
    // Names the focused widget by its field and row, so that a whole Tab walk can be compared as
    // one list and a failure shows where it went astray.
    auto where = [&dialog, table]() -> QString {
        for (int row = 0; row < table->rowCount(); ++row) {
            if (dialog.focusWidget() == editAt(&dialog, row, 0))
                return QStringLiteral("preset %1").arg(row);
            if (dialog.focusWidget() == editAt(&dialog, row, 1))
                return QStringLiteral("stay %1").arg(row);
            if (dialog.focusWidget() == removeButtonAt(&dialog, row))
                return QStringLiteral("remove %1").arg(row);
        }
        // Focus outside the rows is reported by object name, such as "btnSave"; without any focus
        // the text is empty.
        return dialog.focusWidget() ? dialog.focusWidget()->objectName() : QString();
    };
    // The operator clicks into the first step's preset, then goes on by Tab.
    QTest::mouseClick(editAt(&dialog, 0, 0), Qt::LeftButton);
    QCOMPARE(where(), QStringLiteral("preset 0"));
    QStringList reached;
    for (int i = 0; i < 5; ++i) {
        // Sent to the window and not to a widget, so that the key goes to whichever widget has the
        // focus and Qt moves it on in the real Tab order.
        QTest::keyClick(dialog.windowHandle(), Qt::Key_Tab);
        reached << where();
    }
    QCOMPARE(reached, (QStringList{"stay 0", "remove 0", "preset 1", "stay 1", "remove 1"}));
    // The walk ended on the second step's Remove, so its row must be the current one though no row
    // was clicked.
    QCOMPARE(table->currentRow(), 1);
    QTest::keyClick(dialog.windowHandle(), Qt::Key(key));
    // Key 2 belonged to the second step. The first step's fields were passed on the way, so this
    // also shows that the key acted on the focused row alone.
    QCOMPARE(rowKeys(&dialog), (QList<int>{1, 3}));
}

// The camera's name beside "Name": whole where the row has room for it, else
// cut at the row's end with an ellipsis (the IP and Add keep their places)
// and whole, as typed, in the tool tip the pointer brings up.
void TstCruiseDialogs::settingShowsTheNameWholeOrCut_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("whole");
    // Short enough to fit, so it shows that tags are drawn as typed and not taken as formatting.
    QTest::newRow("markup") << QStringLiteral("<h1>Big</h1><i>x</i>") << true;
    QTest::newRow("short") << QStringLiteral("Lobby") << true;
    // The longest name the device dialog takes, in wide letters.
    QTest::newRow("42 wide letters") << QString(42, QLatin1Char('W')) << false;
    // Also 42 characters long, so it brings markup and cutting together.
    QTest::newRow("42 of markup") << QStringLiteral("<h1>Big</h1><i>x</i><b>Stage</b><u>Nor</u>")
                                  << false;
}

void TstCruiseDialogs::settingShowsTheNameWholeOrCut()
{
    QFETCH(QString, name);
    QFETCH(bool, whole);
    // Keeps the rows honest: a longer name would test a case that the device dialog does not let
    // in.
    QVERIFY(name.size() <= 42);
    const int did = rig.addCamera(name, QStringLiteral("10.1.0.14"));
    DialogCruiseSetting dialog(did, {"1@10"});
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *label = dialog.findChild<QLabel *>(QStringLiteral("label_Name"));
    QVERIFY(label);
    // The label keeps the full name as its text even when it is cut on the screen, so what is
    // drawn has to be asked for separately.
    QCOMPARE(label->text(), name);
    QCOMPARE(label->textFormat(), Qt::PlainText);
    const QFontMetrics metrics(label->font());
    const QString shown = NameElider::shownText(label);
    QVERIFY2(metrics.horizontalAdvance(shown) <= label->contentsRect().width(),
             qPrintable(QStringLiteral("%1 drawn %2 px wide in %3 px")
                            .arg(shown)
                            .arg(metrics.horizontalAdvance(shown))
                            .arg(label->contentsRect().width())));
    const QString ellipsis(QChar(0x2026));
    if (whole) {
        QCOMPARE(shown, name);
        QVERIFY(metrics.horizontalAdvance(name) <= label->contentsRect().width());
    } else {
        // The length check keeps a name cut down to a few letters from passing as properly
        // shortened.
        QVERIFY2(shown.endsWith(ellipsis) && shown.size() > 10, qPrintable(shown));
        // Without its last character, the ellipsis, the shown text must be the beginning of the
        // name.
        QVERIFY(name.startsWith(shown.chopped(1)));
        // Cut only when the row has no room left: nothing between the
        // address and Add but the row's spacing.
        auto *ip = dialog.findChild<QLabel *>(QStringLiteral("label_Ip"));
        auto *add = dialog.findChild<QPushButton *>(QStringLiteral("btnAdd"));
        const int spacing = label->parentWidget()->layout()->itemAt(0)->layout()->spacing();
        // QRect::right() is the last pixel inside, hence the extra 1: an address ending at pixel
        // 149 and a button starting at 160 are 10 pixels apart.
        QCOMPARE(add->geometry().left() - ip->geometry().right() - 1, spacing);
        // The address is at its smallest, so it holds no width that the name could have used.
        QCOMPARE(ip->width(), ip->minimumWidth());
    }
    // The pointer resting on the name; a whole name asks for no tip (the
    // request a resting pointer makes, sent at once).
    QToolTip::hideText();
    if (whole) {
        // That no tip comes up cannot be waited for, so the request is sent directly and the
        // answer is known when sendEvent() returns.
        QHelpEvent rest(QEvent::ToolTip, label->rect().center(), label->mapToGlobal(label->rect().center()));
        QApplication::sendEvent(label, &rest);
        QVERIFY2(!QToolTip::isVisible(), qPrintable(QToolTip::text()));
    } else {
        // Tool tips show for the active window. From the dialog's corner (the
        // pointer may rest there from a dialog before).
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QTest::mouseMove(&dialog, QPoint(1, 1));
        QTest::mouseMove(label, label->rect().center());
        QTRY_VERIFY_WITH_TIMEOUT(QToolTip::isVisible(), WaitMs);
        // Qt takes a tool tip that looks like markup as rich text, so the name is compared in the
        // form plainToolTip() gives it and not as the bare string.
        QCOMPARE(QToolTip::text(), plainToolTip(name));
    }
    // CRUISE_GRAB_DIR keeps a picture for a look: the whole screen where
    // there is one (under scripts/xscreen, with the tool tip), else the dialog.
    const QString grabs = qEnvironmentVariable("CRUISE_GRAB_DIR");
    if (!grabs.isEmpty()) {
        // Window 0 stands for the whole screen, which takes in the tool tip, a window of its own.
        // A platform that cannot grab it gives a null picture, and then the dialog draws itself.
        QPixmap picture = dialog.screen()->grabWindow(0);
        if (picture.isNull())
            picture = dialog.grab();
        // Layout and row name go into the file name, so the runs do not overwrite each other:
        // "short" at 720 gives cruise_setting_720_short.png.
        QVERIFY(picture.save(QStringLiteral("%1/cruise_setting_%2_%3.png")
                                 .arg(grabs)
                                 .arg(appResolution)
                                 .arg(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_'))));
    }
}

QTEST_MAIN(TstCruiseDialogs)
#include "tst_cruisedialogs.moc"
