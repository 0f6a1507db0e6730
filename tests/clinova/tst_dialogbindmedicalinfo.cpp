// The bed-binding table against the ward service double (127.0.0.7:80) and a
// real binding table: its form and sizes in the 1080, 720 and other layouts,
// the rows built from the stored bindings, the switches written at once (and
// put back when the write fails), the setting dialog opened from a row, the
// refresh it asks for, the label fit, names from the service shown as text,
// and the export that runs it.
// With CLINOVA_TEST_SHOTS=<folder> set, the table is also saved as PNG files.
#include "BindingDialogRig.h"
#include "ModalDialogScript.h"

#include <ClinovaExports.h>
#include <DialogBindMedicalInfo.h>
#include <OrvenaDbHandler.h>

#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QTableWidget>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#include <TestLogCapture.h>

using namespace ClinovaTestKit;

namespace {
MedicalDeviceInfo device(int did)
{
    MedicalDeviceInfo info;
    info.did = did;
    info.name = QStringLiteral("Camera %1").arg(did);
    info.ipAddress = QStringLiteral("192.168.1.%1").arg(did);
    info.fwVersion = QStringLiteral("FW 2.%1").arg(did);
    return info;
}

// Keeps the order of dids, which is also the order of the table rows: the did at index 2 is shown
// in row 2.
QList<MedicalDeviceInfo> devices(const QList<int> &dids)
{
    QList<MedicalDeviceInfo> list;
    for (int did : dids)
        list << device(did);
    return list;
}

QTableWidget *tableOf(QWidget *dialog)
{
    return dialog->findChild<QTableWidget *>(QStringLiteral("tableWidgetBind"));
}

// The widgets of one table row.
struct RowView
{
    // Looks the widgets up once, in column 3 for the warning switch and in column 4 for the rest.
    // The pointers are borrowed from the dialog, so a view must not be used after the dialog is
    // gone.
    RowView(QWidget *dialog, int row)
    {
        QTableWidget *table = tableOf(dialog);
        if (QWidget *cell = table->cellWidget(row, 3))
            warning = cell->findChild<QComboBox *>();
        if (QWidget *cell = table->cellWidget(row, 4)) {
            bind = cell->findChild<QComboBox *>();
            settings = cell->findChild<QToolButton *>();
            label = cell->findChild<QLabel *>();
        }
    }
    // A missing cell or widget leaves its pointer null, so tests call this before they use a
    // freshly built view.
    bool complete() const { return warning && bind && settings && label; }

    QComboBox *warning = nullptr;
    QComboBox *bind = nullptr;
    QToolButton *settings = nullptr;
    QLabel *label = nullptr;
};

// Looks at the start of the style sheet alone, because a tooltip rule follows the colour in the
// same sheet.
bool isRed(const QLabel *label)
{
    return label->styleSheet().startsWith(QLatin1String("QLabel{color: red;}"));
}

void saveShot(QWidget &widget, const QString &name)
{
    const QString folder = qEnvironmentVariable("CLINOVA_TEST_SHOTS");
    if (!folder.isEmpty())
        widget.grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

// Returns an empty string when the file cannot be opened. Callers check for that, or two empty
// sheets would compare as equal.
QString resourceText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}
} // namespace

// The ward service runs for the whole class, while the script that answers modal dialogs is new
// for each test row. A test opens the rig with its stored rows first and builds the dialog
// afterwards, because the constructor already reads the table and asks for a refresh.
class TstDialogBindMedicalInfo : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void layouts_data();
    void layouts();
    void rowsFromTheTable();
    void emptyListStillRefreshes();
    void switchesAreStored_data();
    void switchesAreStored();
    void failedSwitchGoesBack_data();
    void failedSwitchGoesBack();
    void settingDialogFromARow();
    void failedSaveShowsTheStoredRow();
    void refreshAnswers_data();
    void refreshAnswers();
    void labelFitFollowsTheHeader_data();
    void labelFitFollowsTheHeader();
    void namesFromTheServiceAreText();
    void exportReadsTheResolution();

private:
    // The label width handleFitAllBindLabel gives for the dialog as it is.
    static int fittedLabelWidth(QWidget *dialog, bool large);

    QScopedPointer<WardServiceDouble> service;
    BindingDialogRig rig;
    QScopedPointer<ModalDialogScript> script;
    // Owned by this class and deleted in cleanupTestCase, after the service has been stopped.
    TestLogCapture *capture = nullptr;
    QTemporaryDir workDir;
};

void TstDialogBindMedicalInfo::initTestCase()
{
    capture = new TestLogCapture();
    QVERIFY(workDir.isValid());
    // Relative paths now resolve inside the temporary folder, so files written that way do not
    // land in the source or build tree.
    QVERIFY(QDir::setCurrent(workDir.path()));
    service.reset(new WardServiceDouble());
    QString error;
    QVERIFY2(service->start(&error), qPrintable(error));
}

void TstDialogBindMedicalInfo::cleanupTestCase()
{
    service.reset();
    delete capture;
    capture = nullptr;
}

// Runs before each data row, not just before each test function, so that faults, requests and log
// lines of one row do not reach the next.
void TstDialogBindMedicalInfo::init()
{
    service->http().clearFaults();
    service->http().clearRequests();
    BindingDialogRig::setWard(*service);
    script.reset(new ModalDialogScript());
    // A standing answer: message boxes are closed by their OK button and their texts collected in
    // answered. Without it a box would block the test inside its own event loop.
    script->answer(QStringLiteral("DialogShowMessage"), QStringLiteral("toolButtonOK"));
    script->start();
    capture->clear();
}

void TstDialogBindMedicalInfo::cleanup()
{
    script.reset();
    // Each test's dialog has left its scope by now, so the rig's close can require that the
    // adapter has no other holder.
    QVERIFY2(rig.close(), "a dialog still holds the adapter");
    // These values must not turn up in the log. settingDialogFromARow does store a chart number of
    // CB-05, so the check has something to find if a save were to log it.
    for (const QString &value : {QStringLiteral("Eve Ng"), QStringLiteral("CB-05"), QStringLiteral("IB-05")})
        QCOMPARE(capture->count(value), 0);
}

// Repeats the dialog's sum independently. For the 1080 form: 1350 wide, less columns of 190 + 170
// + 140 + 140 = 640, less 14 and 229, gives 467 before the two margins, and 20 less again when the
// table scrolls.
int TstDialogBindMedicalInfo::fittedLabelWidth(QWidget *dialog, bool large)
{
    QTableWidget *table = tableOf(dialog);
    const int margin =
        dialog->findChild<QVBoxLayout *>(QStringLiteral("verticalLayout"))->contentsMargins().left();
    // The left margin is taken for both sides, so the sum holds while the form's side margins are
    // equal.
    int width = dialog->width() - 2 * margin;
    // The first four columns have set widths. The fifth, which holds the label, is stretched over
    // what is left.
    for (int column = 0; column < 4; ++column)
        width -= table->columnWidth(column);
    int rows = table->horizontalHeader()->height();
    for (int row = 0; row < table->rowCount(); ++row)
        rows += table->rowHeight(row);
    // A scroll bar is expected once header and rows are higher than the table. Thirty rows of 60
    // make 1800, well over a 600 high dialog, while three rows make 180.
    const int scrollBar = rows > table->height() ? (large ? 20 : 14) : 0;
    // These numbers have to match handleFitAllBindLabel, so a change to its spacing or button
    // sizes needs the same change here.
    return width - 2 * 7 - scrollBar - (large ? 229 : 147);
}

void TstDialogBindMedicalInfo::layouts_data()
{
    QTest::addColumn<QString>("resolution");
    QTest::addColumn<QSize>("minimum");
    // Widths of the first four columns. The last one stretches and is checked through the label
    // fit instead.
    QTest::addColumn<QList<int>>("widths");
    QTest::addColumn<int>("rowHeight");
    QTest::addColumn<QSize>("comboMinimum");
    QTest::addColumn<QString>("comboSheet");
    QTest::addColumn<int>("buttonSize");
    // Starts with a slash and lacks the leading colon, which the test adds when it builds each
    // picture's resource path.
    QTest::addColumn<QString>("pictures");
    QTest::addColumn<double>("scale");
    QTest::addColumn<int>("titleHeight");
    // QTestData stores a plain string literal as a QString, so these values fit the QString
    // columns.
    QTest::newRow("1080") << "1080" << QSize(1350, 600) << QList<int>{190, 170, 140, 140} << 60
                          << QSize(120, 34) << ":/qss/custComboBox_1080.qss" << 34 << "/picture/Picture"
                          << 1.0 << 51;
    QTest::newRow("720") << "720" << QSize(860, 400) << QList<int>{120, 110, 100, 120} << 37 << QSize(110, 22)
                         << ":/qss/custComboBox_720.qss" << 23 << "/picture720p/Picture_720p" << 2.0 / 3.0
                         << 30;
    // Neither: the 720 form, widths and rows with the 1080 sizes, fonts and pictures.
    QTest::newRow("900") << "900" << QSize(860, 400) << QList<int>{120, 110, 100, 120} << 37 << QSize(120, 34)
                         << ":/qss/custComboBox_1080.qss" << 34 << "/picture/Picture" << 1.0 << 30;
}

void TstDialogBindMedicalInfo::layouts()
{
    QFETCH(QString, resolution);
    QFETCH(QSize, minimum);
    QFETCH(QList<int>, widths);
    QFETCH(int, rowHeight);
    QFETCH(QSize, comboMinimum);
    QFETCH(QString, comboSheet);
    QFETCH(int, buttonSize);
    QFETCH(QString, pictures);
    QFETCH(double, scale);
    QFETCH(int, titleHeight);
    // The stored rows and the resolution must be in place before the dialog is built, since its
    // constructor uses both.
    QVERIFY(rig.open(*service, {BindingDialogRig::row(3, "A", "Ward A", "02", true, true)}, resolution));
    // Device 3 has a stored row and device 8 has none, so the form checks cover a row that was
    // read as well as one that was just added.
    DialogBindMedicalInfo dialog(devices({3, 8}));

    for (const char *name : {"verticalLayout_3", "scrollArea", "scrollAreaWidgetContents", "verticalLayout_2",
                             "labelTitle", "verticalLayout", "tableWidgetBind"})
        QVERIFY2(dialog.findChild<QObject *>(QLatin1String(name)), name);
    QCOMPARE(dialog.minimumSize(), minimum);
    QCOMPARE(dialog.size(), minimum);
    QCOMPARE(dialog.windowTitle(), QStringLiteral(" "));
    const Qt::WindowFlags flags = dialog.windowFlags();
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Dialog);
    for (Qt::WindowType hint : {Qt::WindowTitleHint, Qt::CustomizeWindowHint, Qt::WindowCloseButtonHint})
        QVERIFY(flags.testFlag(hint));
    QVERIFY(!dialog.windowIcon().isNull());

    auto *title = dialog.findChild<QLabel *>(QStringLiteral("labelTitle"));
    QCOMPARE(title->text(), QStringLiteral("Medical Setting"));
    QCOMPARE(title->minimumHeight(), titleHeight);
    QCOMPARE(title->font().pointSizeF(), 14 * scale);
    QTableWidget *table = tableOf(&dialog);
    QCOMPARE(table->font().pointSizeF(), 12 * scale);
    QCOMPARE(table->horizontalHeader()->font().pointSizeF(), 12 * scale);
    QCOMPARE(table->columnCount(), 5);
    QStringList headers;
    for (int column = 0; column < 5; ++column)
        headers << table->horizontalHeaderItem(column)->text();
    QCOMPARE(headers,
             (QStringList{"Camera Name", "IP Info.", "FW Ver.", "Warning Remind", "Binding Setting"}));
    QVERIFY(table->verticalHeader()->isHidden());
    // The stretched last section is why just four column widths are compared below.
    QVERIFY(table->horizontalHeader()->stretchLastSection());
    QCOMPARE(table->editTriggers(), QAbstractItemView::NoEditTriggers);
    QCOMPARE(table->selectionBehavior(), QAbstractItemView::SelectRows);
    for (int column = 0; column < 4; ++column)
        QCOMPARE(table->columnWidth(column), widths.at(column));
    QCOMPARE(table->rowCount(), 2);

    const QString sheet = resourceText(comboSheet);
    // Guards the style comparison below: an unreadable resource would give an empty sheet, which
    // would equal a combo box without any style.
    QVERIFY(!sheet.isEmpty());
    for (int row = 0; row < 2; ++row) {
        QCOMPARE(table->rowHeight(row), rowHeight);
        RowView view(&dialog, row);
        QVERIFY(view.complete());
        for (QComboBox *combo : {view.warning, view.bind}) {
            QCOMPARE(combo->objectName(), QStringLiteral("enable"));
            // The class name tells the library's own combo box from a plain QComboBox, which the
            // pointer type here would also accept.
            QCOMPARE(QString::fromLatin1(combo->metaObject()->className()), QStringLiteral("CustComboBox"));
            QCOMPARE(combo->minimumSize(), comboMinimum);
            QCOMPARE(combo->styleSheet(), sheet);
            QCOMPARE(combo->font().pointSizeF(), 12 * scale);
            QCOMPARE(comboTexts(combo), (QStringList{"Enable", "Disable"}));
        }
        // The button's name ends in the row index, not the did: row 0 gives "settings0" although
        // its device is 3.
        QCOMPARE(view.settings->objectName(), QStringLiteral("settings%1").arg(row));
        QCOMPARE(view.settings->minimumSize(), QSize(buttonSize, buttonSize));
        for (const char *picture : {"more_normal", "more_hover", "more_pressed", "more_disable"}) {
            // For the 1080 pictures this gives, for example, ":/picture/Picture/more_normal.png".
            const QString path = QStringLiteral(":%1/%2.png").arg(pictures, QLatin1String(picture));
            QVERIFY2(view.settings->styleSheet().contains(path), qPrintable(path));
            QVERIFY2(!QImage(path).isNull(), qPrintable(path));
        }
        QCOMPARE(view.label->font().pointSizeF(), 12 * scale);
        // The scaled size is printed without needless decimals: 12 * 1.0 gives "12pt" and 12 * 2/3
        // gives "8pt".
        QVERIFY(view.label->styleSheet().endsWith(QStringLiteral("QToolTip {font: %1pt}").arg(12 * scale)));
    }
    QCOMPARE(table->item(0, 0)->text(), QStringLiteral("Camera 3"));
    QCOMPARE(table->item(1, 1)->text(), QStringLiteral("192.168.1.8"));
    QCOMPARE(table->item(1, 2)->text(), QStringLiteral("FW 2.8"));

    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // True for 900 as well, because that layout takes the button and combo box sizes of 1080.
    const bool large = resolution != QLatin1String("720");
    // The fit runs from a timer after the dialog is shown, so the first label is polled. The
    // second one must already be right by then.
    QTRY_COMPARE(RowView(&dialog, 0).label->maximumWidth(), fittedLabelWidth(&dialog, large));
    QCOMPARE(RowView(&dialog, 1).label->maximumWidth(), fittedLabelWidth(&dialog, large));
    saveShot(dialog, QStringLiteral("bindmedicalinfo_") + resolution);
}

void TstDialogBindMedicalInfo::rowsFromTheTable()
{
    // 4: stored before the refresh, with a bed the ward does not have.
    QVERIFY(rig.open(*service, {BindingDialogRig::row(4, "B", "Ward B", "77", true)}));
    // Bed 77 is unknown to the ward, so the refresh made while the rig opened has marked device 4
    // as unmatched.
    QVERIFY(rig.adapter->isUpdateErrorDid(4));
    // Waits for the adapter's own message box to be answered, so that it cannot come up in the
    // middle of the checks below.
    QTRY_COMPARE(script->answered.size(), 1);
    // The last two arguments are the binding and the warning switch: row 2 is given false and
    // true, and later shows its warning enabled. These rows are written after the first refresh,
    // so it has not judged them.
    writeBindingRows(rig.folder(), {BindingDialogRig::row(2, "A", "Ward A", QString(), false, true),
                                    BindingDialogRig::row(3, "A", "Ward A", "02", true, true)});
    // Set up before the dialog exists, because the constructor asks for the refresh whose answer
    // is awaited here.
    QSignalSpy refreshed(rig.adapter, &OrvenaDLLObject::replyRequestAllAreaBedResult);

    DialogBindMedicalInfo dialog(devices({1, 2, 3, 4}));
    QTableWidget *table = tableOf(&dialog);
    QCOMPARE(table->rowCount(), 4);

    // 1 had no row: one is added with both switches off.
    const OrvenaInfo added = rig.stored(1);
    // Building the dialog writes to the table: a device without a row gets one, so the next lookup
    // of device 1 succeeds.
    QCOMPARE(added.did, 1);
    QVERIFY(!added.warningEnable && !added.bindingEnable);
    QCOMPARE(capture->count(QStringLiteral("4 query OrvenaInfoByDid Failed! did=[1]")), 1);
    QCOMPARE(
        capture->count(QStringLiteral("4 DialogBindMedicalInfo::initMedicalData Add Orvena data ! DID=[1]")),
        1);
    QCOMPARE(capture->count(QStringLiteral("4 query OrvenaInfoByDid, did=[3]")), 1);
    RowView first(&dialog, 0);
    QVERIFY(first.complete());
    QCOMPARE(first.warning->currentText(), QStringLiteral("Disable"));
    QCOMPARE(first.bind->currentText(), QStringLiteral("Disable"));
    // Binding needs an area and a bed, so its switch stays locked until both are stored.
    QVERIFY(!first.bind->isEnabled());
    // The label joins area, " \n" and bed. With both empty just the separator is left, so the
    // label's text is not a test for an unbound row.
    QCOMPARE(first.label->text(), QStringLiteral(" \n"));
    QCOMPARE(first.label->toolTip(), QString());
    // 2 has an area but no bed: nothing to switch yet.
    RowView second(&dialog, 1);
    // The warning switch does not depend on a bed: it shows the stored value although the binding
    // is locked.
    QCOMPARE(second.warning->currentText(), QStringLiteral("Enable"));
    QVERIFY(!second.bind->isEnabled());
    // 3 is complete.
    RowView third(&dialog, 2);
    QCOMPARE(third.warning->currentText(), QStringLiteral("Enable"));
    QCOMPARE(third.bind->currentText(), QStringLiteral("Enable"));
    QVERIFY(third.bind->isEnabled());
    QCOMPARE(third.label->text(), QStringLiteral("Ward A \n02"));
    QVERIFY(!isRed(third.label));
    // The widgets carry the did, here 3, while the row index is 2. Code that handles a row must
    // not take one for the other.
    QCOMPARE(third.settings->accessibleName(), QStringLiteral("3"));
    QCOMPARE(third.label->accessibleName(), QStringLiteral("3"));
    for (int index = 0; index < 2; ++index)
        QCOMPARE(third.warning->itemData(index, Qt::UserRole).toInt(), 3);
    // 4 could not be matched by the last refresh: its label is red.
    RowView fourth(&dialog, 3);
    QVERIFY(isRed(fourth.label));
    // A red label reports a failed match but does not lock the binding, since area and bed are
    // still stored.
    QVERIFY(fourth.bind->isEnabled());

    const QList<MedicalDeviceInfo> &list = dialog.getDeviceList();
    // The device list follows the table: index 2 is device 3 with all flags set, and index 1 is
    // device 2, which has no bed and so cannot be edited.
    QVERIFY(list.at(2).warningEnable && list.at(2).bindingEnable && list.at(2).bindingEditable);
    QVERIFY(!list.at(1).bindingEditable);

    // The refresh it asked for answers; it went well, so the table shows no
    // box of its own (the adapter's list of unmatched rows may come).
    QVERIFY(dialog.getLastReqCGILinkId() > 0);
    QTRY_VERIFY_WITH_TIMEOUT(!refreshed.isEmpty(), 10000);
    // The answer carries the link id first and success second. The id must be the one the dialog
    // remembered for its request.
    QCOMPARE(refreshed.at(0).at(0).toLongLong(), dialog.getLastReqCGILinkId());
    QCOMPARE(refreshed.at(0).at(1).toBool(), true);
    // An absent box can be checked just by waiting: this gives a wrong message time to appear
    // before the list is searched.
    QTest::qWait(200);
    QVERIFY(!script->answered.contains(QStringLiteral("Error|Update medical data failed!")));
}

void TstDialogBindMedicalInfo::emptyListStillRefreshes()
{
    QVERIFY(rig.open(*service, {}));
    // Opening the rig may already have asked for areas, so the test counts from here and expects
    // exactly one more request.
    const int asked = service->areaRequestCount();
    QSignalSpy refreshed(rig.adapter, &OrvenaDLLObject::replyRequestAllAreaBedResult);
    DialogBindMedicalInfo dialog({});
    QCOMPARE(tableOf(&dialog)->rowCount(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!refreshed.isEmpty(), 10000);
    QCOMPARE(refreshed.at(0).at(0).toLongLong(), dialog.getLastReqCGILinkId());
    QCOMPARE(service->areaRequestCount(), asked + 1);
}

void TstDialogBindMedicalInfo::switchesAreStored_data()
{
    QTest::addColumn<bool>("warning"); // else the binding switch
    QTest::addColumn<bool>("vanished");
    QTest::newRow("warning") << true << false;
    QTest::newRow("binding") << false << false;
    QTest::newRow("warning, row gone") << true << true;
    QTest::newRow("binding, row gone") << false << true;
}

void TstDialogBindMedicalInfo::switchesAreStored()
{
    QFETCH(bool, warning);
    QFETCH(bool, vanished);
    QVERIFY(rig.open(*service, {}));
    // The row has an area and a bed, so the binding switch is unlocked and both switches can be
    // operated.
    const OrvenaInfo row = BindingDialogRig::row(3, "A", "Ward A", "01");
    writeBindingRows(rig.folder(), {row});
    DialogBindMedicalInfo dialog(devices({3}));
    RowView view(&dialog, 0);
    QVERIFY(view.complete());
    // Deleted after the dialog was built, because the constructor would add a missing row again
    // and the case would be lost.
    if (vanished)
        QVERIFY(runBindingStatement(rig.folder(), QStringLiteral("DELETE FROM MedicalTable WHERE did = 3")));

    QComboBox *combo = warning ? view.warning : view.bind;
    QVERIFY(chooseComboItem(combo, QStringLiteral("Enable")));
    OrvenaInfo expected;
    if (vanished) {
        // A new row holding only that switch.
        expected.did = 3;
    } else {
        expected = rig.stored(3);
        QCOMPARE(expected.areaName, QStringLiteral("Ward A"));
    }
    (warning ? expected.warningEnable : expected.bindingEnable) = true;
    OrvenaInfo stored = rig.stored(3);
    // The table assigns the uid, so it is copied over and takes no part in the comparison.
    expected.uid = stored.uid;
    QCOMPARE(stored, expected);
    // Still a single row: the switch updated the existing one or added one, but left no duplicate
    // behind.
    QCOMPARE(readBindingRows(rig.folder()).size(), 1);

    // And back off.
    QVERIFY(chooseComboItem(combo, QStringLiteral("Disable")));
    QVERIFY(!(warning ? rig.stored(3).warningEnable : rig.stored(3).bindingEnable));
    // A successful write stays silent, so the script must not have had a message box to answer.
    QVERIFY(script->answered.isEmpty());
}

void TstDialogBindMedicalInfo::failedSwitchGoesBack_data()
{
    QTest::addColumn<bool>("warning");
    QTest::addColumn<bool>("vanished"); // the row is gone and adding it fails
    QTest::newRow("warning, update refused") << true << false;
    QTest::newRow("binding, update refused") << false << false;
    QTest::newRow("warning, add refused") << true << true;
    QTest::newRow("binding, add refused") << false << true;
}

void TstDialogBindMedicalInfo::failedSwitchGoesBack()
{
    QFETCH(bool, warning);
    QFETCH(bool, vanished);
    QVERIFY(rig.open(*service, {}));
    // Both switches on: the stored value a failed write returns to.
    writeBindingRows(rig.folder(), {BindingDialogRig::row(3, "A", "Ward A", "01", true, true)});
    DialogBindMedicalInfo dialog(devices({3}));
    RowView view(&dialog, 0);
    QComboBox *combo = warning ? view.warning : view.bind;
    QCOMPARE(combo->currentText(), QStringLiteral("Enable"));
    if (vanished)
        QVERIFY(runBindingStatement(rig.folder(), QStringLiteral("DELETE FROM MedicalTable WHERE did = 3")));
    // Blocks the statement this case needs: INSERT when the row is gone and has to be added,
    // UPDATE when it still stands.
    QVERIFY(
        refuseBindingWrites(rig.folder(), vanished ? QStringLiteral("INSERT") : QStringLiteral("UPDATE")));
    // Taken after the row was deleted and writes were refused, so that the comparison at the end
    // shows that the failed switch changed nothing.
    const OrvenaInfoList before = readBindingRows(rig.folder());

    QSignalSpy changes(combo, QOverload<int>::of(&QComboBox::currentIndexChanged));
    chooseComboItem(combo, QStringLiteral("Disable"));
    // Stored: still on; gone: nothing stored, so off.
    QCOMPARE(combo->currentText(), vanished ? QStringLiteral("Disable") : QStringLiteral("Enable"));
    QCOMPARE(changes.count(), 1); // the operator's change only; the way back is silent
    QTRY_COMPARE(script->answered.size(), 1);
    QVERIFY2(script->answered.at(0).contains(QStringLiteral("Error|Save medical setting failed!")),
             qPrintable(script->answered.at(0)));
    const QString flag = warning ? QStringLiteral("warningEnable") : QStringLiteral("bindingEnable");
    const QString self =
        warning ? QStringLiteral("handleEnableWarningChanged") : QStringLiteral("handleEnableBindChanged");
    // Both patterns take the handler's name and the flag's name. The two spaces before "Failed!"
    // belong to the logged text, and the count depends on them.
    const QString line =
        vanished ? QStringLiteral("2 DialogBindMedicalInfo::%1 addItem for %2  Failed! did=[3] "
                                  "isEnable=[0]")
                 : QStringLiteral("2 DialogBindMedicalInfo::%1 update %2  Failed! did=[3] isEnable=[0]");
    QCOMPARE(capture->count(line.arg(self, flag)), 1);
    QCOMPARE(readBindingRows(rig.folder()), before);
}

void TstDialogBindMedicalInfo::settingDialogFromARow()
{
    QVERIFY(rig.open(*service, {BindingDialogRig::row(4, "B", "Ward B", "77", false)}));
    QTRY_COMPARE(script->answered.size(), 1);
    // Drops the box about the unknown bed 77, so that the empty list expected at the end speaks
    // for the save alone.
    script->answered.clear();
    DialogBindMedicalInfo dialog(devices({2, 4}));
    dialog.show();
    RowView view(&dialog, 1);
    QVERIFY(isRed(view.label));

    bool buttonHeld = false;
    // Steps are queued before the click, because the click does not return while the setting
    // dialog is open. Each step has an action and a condition that must hold before it runs.
    script->add(
        QStringLiteral("DialogBindSetting"),
        [&](QWidget *setting) {
            // Read while the setting dialog is open, to show that the row's button stays pressed
            // for that time. It must be released again afterwards.
            buttonHeld = view.settings->isChecked();
            chooseComboItem(setting->findChild<QComboBox *>(QStringLiteral("comboBoxArea")),
                            QStringLiteral("Ward B"));
        },
        [](QWidget *setting) {
            return setting->findChild<QComboBox *>(QStringLiteral("comboBoxArea"))->isEnabled();
        });
    // A second step for the same dialog: the beds arrive after an area is chosen, so it waits
    // until the bed box is enabled and has more than one entry.
    script->add(
        QStringLiteral("DialogBindSetting"),
        [](QWidget *setting) {
            chooseComboItem(setting->findChild<QComboBox *>(QStringLiteral("comboBoxBed")),
                            QStringLiteral("05"));
            saveShot(*setting, QStringLiteral("bindsetting_from_table"));
            QTest::mouseClick(setting->findChild<QToolButton *>(QStringLiteral("toolButtonSave")),
                              Qt::LeftButton);
        },
        [](QWidget *setting) {
            auto *bed = setting->findChild<QComboBox *>(QStringLiteral("comboBoxBed"));
            return bed->isEnabled() && bed->count() > 1;
        });
    QTest::mouseClick(view.settings, Qt::LeftButton);
    QVERIFY(script->finished());
    QVERIFY(buttonHeld);
    QVERIFY(!view.settings->isChecked());

    // The view taken before the save is still used here, so the dialog has to update the row's
    // widgets in place and not replace them.
    QCOMPARE(view.label->text(), QStringLiteral("Ward B \n05"));
    QVERIFY2(view.label->styleSheet().startsWith(QStringLiteral("QLabel{color: white;}")),
             qPrintable(view.label->styleSheet()));
    // The tooltip holds the label's text converted to escaped rich text, so the plain string would
    // not match it.
    QCOMPARE(view.label->toolTip(),
             Qt::convertFromPlainText(QStringLiteral("Ward B \n05"), Qt::WhiteSpaceNormal));
    // The row was stored with its binding off. Saving a valid bed turned it on, unlocked the
    // switch and cleared the mark of the failed match.
    QCOMPARE(view.bind->currentText(), QStringLiteral("Enable"));
    QVERIFY(view.bind->isEnabled());
    QVERIFY(!rig.adapter->isUpdateErrorDid(4));
    QVERIFY(rig.stored(4).bindingEnable);
    QCOMPARE(rig.stored(4).chartNo, QStringLiteral("CB-05"));
    QVERIFY(script->answered.isEmpty());
    // Row 2 was not touched.
    QCOMPARE(RowView(&dialog, 0).label->text(), QStringLiteral(" \n"));
    saveShot(dialog, QStringLiteral("bindmedicalinfo_after_save"));
}

void TstDialogBindMedicalInfo::failedSaveShowsTheStoredRow()
{
    QVERIFY(rig.open(*service, {}));
    // Device 1 has no row, so building the dialog adds an empty one. The later save is therefore
    // an UPDATE, the statement this test refuses.
    DialogBindMedicalInfo dialog(devices({1}));
    dialog.show();
    RowView view(&dialog, 0);
    QVERIFY(!view.bind->isEnabled());
    const QString folder = rig.folder();
    script->add(
        QStringLiteral("DialogBindSetting"),
        [](QWidget *setting) {
            chooseComboItem(setting->findChild<QComboBox *>(QStringLiteral("comboBoxArea")),
                            QStringLiteral("Ward A"));
        },
        [](QWidget *setting) {
            return setting->findChild<QComboBox *>(QStringLiteral("comboBoxArea"))->isEnabled();
        });
    script->add(
        QStringLiteral("DialogBindSetting"),
        [folder](QWidget *setting) {
            chooseComboItem(setting->findChild<QComboBox *>(QStringLiteral("comboBoxBed")),
                            QStringLiteral("01"));
            // Set immediately before Save, so that everything up to that point runs against a
            // table that accepts writes.
            refuseBindingWrites(folder, QStringLiteral("UPDATE"));
            QTest::mouseClick(setting->findChild<QToolButton *>(QStringLiteral("toolButtonSave")),
                              Qt::LeftButton);
        },
        [](QWidget *setting) {
            auto *bed = setting->findChild<QComboBox *>(QStringLiteral("comboBoxBed"));
            return bed->isEnabled() && bed->count() > 1;
        });
    QTest::mouseClick(view.settings, Qt::LeftButton);
    QVERIFY(script->finished());
    QCOMPARE(script->answered.size(), 1);
    QVERIFY(script->answered.at(0).contains(QStringLiteral("Save binding setting failed!")));

    // The row is re-read: still without area and bed, so its binding stays
    // locked although its label text (" \n") is not empty.
    QCOMPARE(view.label->text(), QStringLiteral(" \n"));
    QVERIFY(!view.bind->isEnabled());
    QCOMPARE(view.bind->currentText(), QStringLiteral("Disable"));
    // The table agrees with the row shown: bed 01 was chosen in the dialog but did not get stored.
    QCOMPARE(rig.stored(1).bedNo, QString());
}

void TstDialogBindMedicalInfo::refreshAnswers_data()
{
    QTest::addColumn<bool>("foreign"); // else the service fails
    QTest::newRow("another link id") << true;
    QTest::newRow("refresh fails") << false;
}

void TstDialogBindMedicalInfo::refreshAnswers()
{
    QFETCH(bool, foreign);
    QVERIFY(rig.open(*service, {BindingDialogRig::row(3, "A", "Ward A", "02", true)}));
    // The fault is added after the rig's own refresh and before the dialog is built, so it meets
    // the request from the constructor. The init slot clears it for the next row.
    if (!foreign)
        service->http().addFault(HttpFault::withStatus(WardServiceDouble::AreaListPath, 503));
    QSignalSpy refreshed(rig.adapter, &OrvenaDLLObject::replyRequestAllAreaBedResult);
    DialogBindMedicalInfo dialog(devices({3}));
    RowView view(&dialog, 0);
    const QString label = view.label->text();
    if (foreign) {
        // The dialog's own refresh is over first, so whatever follows can come just from the
        // signal emitted below.
        QTRY_VERIFY_WITH_TIMEOUT(!refreshed.isEmpty(), 10000);
        // Another dialog's refresh failing is none of this one's business.
        emit rig.adapter->replyRequestAllAreaBedResult(dialog.getLastReqCGILinkId() + 1000, false);
        QCOMPARE(
            capture->count(QStringLiteral("2 DialogBindMedicalInfo::handleRequestAllAreaBedResult unKnow "
                                          "linkId! linkId=[%1] lastReqCGILinkId=[%2]")
                               .arg(dialog.getLastReqCGILinkId() + 1000)
                               .arg(dialog.getLastReqCGILinkId())),
            1);
        QTest::qWait(200);
        QVERIFY(script->answered.isEmpty());
    } else {
        // The failing refresh must show its message once. The wait and the second count below
        // would reveal a repeated box.
        QTRY_COMPARE_WITH_TIMEOUT(script->answered.size(), 1, 10000);
        QVERIFY2(script->answered.at(0).contains(QStringLiteral("Error|Update medical data failed!")),
                 qPrintable(script->answered.at(0)));
        QTest::qWait(200);
        QCOMPARE(script->answered.size(), 1);
    }
    // Neither answer may disturb what is shown: the row, its label and its unlocked binding are as
    // they were before.
    QCOMPARE(tableOf(&dialog)->rowCount(), 1);
    QCOMPARE(view.label->text(), label);
    QVERIFY(view.bind->isEnabled());
}

void TstDialogBindMedicalInfo::labelFitFollowsTheHeader_data()
{
    QTest::addColumn<QString>("resolution");
    // Three rows fit without a scroll bar. Thirty make 1800 in the 1080 layout and 30 * 37 = 1110
    // in the 720 layout, more than either dialog's height.
    QTest::addColumn<int>("cameras");
    QTest::newRow("1080, few rows") << "1080" << 3;
    QTest::newRow("1080, scrolling") << "1080" << 30;
    QTest::newRow("720, scrolling") << "720" << 30;
}

void TstDialogBindMedicalInfo::labelFitFollowsTheHeader()
{
    QFETCH(QString, resolution);
    QFETCH(int, cameras);
    QVERIFY(rig.open(*service, {}, resolution));
    QList<int> dids;
    for (int did = 1; did <= cameras; ++did)
        dids << did;
    DialogBindMedicalInfo dialog(devices(dids));
    // The interval in milliseconds. Header changes that follow each other within it restart the
    // timer and so lead to a single refit.
    QCOMPARE(dialog.getFitLabelInterval(), 100);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const bool large = resolution != QLatin1String("720");
    // The RowView is a temporary, but the label belongs to the dialog and stays valid after it.
    QLabel *label = RowView(&dialog, 0).label;
    QTRY_COMPARE(label->maximumWidth(), fittedLabelWidth(&dialog, large));

    // A header change only restarts the timer; the refit follows it.
    label->setMaximumWidth(5);
    emit tableOf(&dialog)->horizontalHeader()->geometriesChanged();
    QVERIFY(dialog.isFitLabelTimerActive());
    // The width of 5 serves as a marker: it must still be there right after the signal, since the
    // refit waits for the timer.
    QCOMPARE(label->maximumWidth(), 5);
    QTRY_COMPARE(label->maximumWidth(), fittedLabelWidth(&dialog, large));

    // A wider window gives wider labels, all of them.
    const int before = label->maximumWidth();
    // Just the width changes, so the scroll bar stays as it was. The first four columns keep their
    // widths, and the labels gain the full 200.
    dialog.resize(dialog.width() + 200, dialog.height());
    QTRY_COMPARE(label->maximumWidth(), before + 200);
    QCOMPARE(label->maximumWidth(), fittedLabelWidth(&dialog, large));
    // The last row is checked too, even where it is scrolled out of view, to show that the refit
    // is not limited to the visible rows.
    QCOMPARE(RowView(&dialog, cameras - 1).label->maximumWidth(), before + 200);
    saveShot(dialog, QStringLiteral("bindmedicalinfo_%1_%2").arg(resolution).arg(cameras));
}

void TstDialogBindMedicalInfo::namesFromTheServiceAreText()
{
    const QString area = QStringLiteral("<b>Ward</b> & <img src=\"/etc/passwd\">");
    // 304 characters without a space, so word wrapping finds no ordinary place to break them and
    // the width limit has to hold the label.
    const QString bed = QStringLiteral("Bed-") + QStringLiteral("9").repeated(300);
    QVERIFY(rig.open(*service, {}));
    writeBindingRows(rig.folder(), {BindingDialogRig::row(3, "A", area, bed, true)});
    DialogBindMedicalInfo dialog(devices({3}));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    RowView view(&dialog, 0);
    const QString text = area + QStringLiteral(" \n") + bed;
    QCOMPARE(view.label->text(), text);
    QCOMPARE(view.label->textFormat(), Qt::PlainText);
    // A label can be set to plain text, but a tooltip detects markup by itself. The text is
    // therefore escaped before it becomes the tooltip.
    QCOMPARE(view.label->toolTip(), Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal));
    QVERIFY(view.label->toolTip().contains(QStringLiteral("&lt;b&gt;Ward&lt;/b&gt; &amp; &lt;img")));
    // The long bed number stays inside its cell.
    QTRY_COMPARE(view.label->maximumWidth(), fittedLabelWidth(&dialog, true));
    QVERIFY(view.label->width() <= view.label->maximumWidth());
    QTableWidget *table = tableOf(&dialog);
    // Translates the label's right edge into viewport coordinates, because the label's own
    // position is relative to its cell.
    const QPoint right = view.label->mapTo(table->viewport(), QPoint(view.label->width(), 0));
    QVERIFY2(right.x() <= table->viewport()->width(), qPrintable(QString::number(right.x())));
    saveShot(dialog, QStringLiteral("bindmedicalinfo_markup"));
}

void TstDialogBindMedicalInfo::exportReadsTheResolution()
{
    QVERIFY(rig.open(*service, {}));
    // The host changed its layout since the library read it.
    writeSettings(rig.dataDir->path(), {{QStringLiteral("Resolution"), QStringLiteral("720")}});
    QSize seen;
    // The step notes the form's minimum size and closes the table, which lets the export return.
    script->add(QStringLiteral("DialogBindMedicalInfo"), [&seen](QWidget *table) {
        seen = table->minimumSize();
        table->close();
    });
    execBedBindingDialog(devices({6}));
    QVERIFY(script->finished());
    // 860 by 400 is the 720 form. The rig was opened with another layout, so the export must have
    // loaded the changed setting itself.
    QCOMPARE(seen, QSize(860, 400));
    // The dialog is gone and holds no reference: only the rig's is left.
    QCOMPARE(TemplateUtil<OrvenaDLLObject>::holderCount(), 1);
    // The export builds the same dialog, so device 6 has been given a row even though nothing was
    // operated.
    QCOMPARE(rig.stored(6).did, 6);
}

// Creates the QApplication that these widgets need. The moc output is included after it because
// the class is declared in this .cpp file.
QTEST_MAIN(TstDialogBindMedicalInfo)
#include "tst_dialogbindmedicalinfo.moc"
