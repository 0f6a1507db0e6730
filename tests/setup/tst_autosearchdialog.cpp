// The automatic search dialog against the real LAN discovery (the simulator's
// discovery responder in a namespace joined by veth) and the NDI source table,
// and the device dialog taking an entry over from it.
#include "NetnsDiscoveryHost.h"
#include "SetupFrameKit.h"
#include "TreePaths.h"

#include <AppGlobals.h>
#include <DataHandler.h>
#include <DialogAutoSearchDevice.h>
#include <DialogModifyDevice.h>
#include <MsgUtil.h>
#include <NDIHandler.h>
#include <NdiLinkEndpoint.h>
#include <NdiMessageBody.h>
#include <NdiMessageType.h>
#include <NdiServiceDouble.h>
#include <SettingUtil.h>
#include <TemplateUtil.h>
#include <TestLogCapture.h>
#include <UtilitySearch.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <memory>

using namespace SetupFrameKit;

namespace {
// Upper limit in milliseconds for the QTRY waits below. They go on as soon as their condition
// holds, so a generous value costs time only when a test fails.
constexpr int WaitMs = 10000;
// One hour in milliseconds (3,600,000), given to UtilitySearch as its send interval, so that the
// probe a test works with is the one init() sends itself.
constexpr int HandCycles = 3600 * 1000;
const QString LocalA = QStringLiteral("10.78.1.1");

// Object names from the dialog's form. form() looks each one up and requires a widget that is not
// hidden, so renaming a widget in the form means changing it here too.
const QStringList FormWidgets = {
    "labelTitleText",        "radioAll",         "radioBraxel",  "radioNDI",
    "tableWidgetAutoSearch", "toolButtonCancel", "toolButtonOk", "toolButtonRefresh"};

// Searches all descendants of the dialog and returns null when none has both the type T and the
// object name. The tests use the result directly, so name and type must match the form.
template<class T> T *child(QWidget *dialog, const char *name)
{
    return dialog->findChild<T *>(QLatin1String(name));
}

// A cell's text, with "tick" for the "Added" column's picture after it.
QString cellText(const QTableWidgetItem *item)
{
    // A cell without an item gives "-", which keeps it apart from a cell whose item has an empty
    // text, such as the port of an NDI row.
    if (!item)
        return QStringLiteral("-");
    if (item->icon().isNull())
        return item->text();
    // Compared as a pixmap holds them (premultiplied), so rounding cannot differ.
    const QImage mark =
        QImage(DialogAutoSearchDevice::addedMarkPath()).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // The icon is asked for at the mark's own size, because QImage's comparison also takes in the
    // dimensions.
    const QImage shown =
        item->icon().pixmap(mark.size()).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // If the mark's picture cannot be loaded, both images are null and would compare equal. The
    // isNull() check makes that case read "picture" instead of "tick".
    return item->text() +
           (!mark.isNull() && shown == mark ? QStringLiteral("tick") : QStringLiteral("picture"));
}

QStringList rowTexts(QTableWidget *table, int row)
{
    QStringList texts;
    for (int column = 0; column < table->columnCount(); ++column)
        texts << cellText(table->item(row, column));
    return texts;
}

QList<QStringList> allRows(QTableWidget *table)
{
    QList<QStringList> rows;
    for (int row = 0; row < table->rowCount(); ++row)
        rows << rowTexts(table, row);
    return rows;
}

// One source of Lumavex's list reply.
NdiDeviceRecord source(const QString &company, const QString &name, const QString &ip, bool online)
{
    NdiDeviceRecord record;
    record.companyName = company;
    record.ndiFullName = name;
    record.ipAddress = ip;
    record.onlineStatus = online ? 1 : 0;
    return record;
}
} // namespace

// The stored devices, the namespace with its cameras and the NDI handler are built once in
// initTestCase() and shared by all tests. QtTest calls init() and cleanup() around every test
// function and every data row, so each of them starts from a fresh probe and default settings. A
// test that changes shared state beyond what init() sets back would affect the tests declared
// after it.
class TestAutoSearchDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void form_data();
    void form();
    void rowsAndMarks();
    void okInEachLanguage_data();
    void okInEachLanguage();
    void ndiFilterTakesTheTable();
    void blockedRow_data();
    void blockedRow();
    void okWithoutRowDoesNothing();
    void cancelAndClose();
    void noticeDuringSearchRefreshesOnceAfterIt();
    void emptyDiscoveryListsNdiOnly();
    void deviceDialogTakesTheEntry();
    void usageEvents();

private:
    // Runs f once the dialog opened by the next exec() shows.
    void whenShown(std::function<void(DialogAutoSearchDevice *)> f);

    ModelRig model;
    std::unique_ptr<StatsRig> stats;
    std::unique_ptr<TestLogCapture> logs;
    std::unique_ptr<NetnsDiscoveryHost> host;
    std::unique_ptr<NdiServiceDouble> service;
    // Stays empty and serves as the handler's program folder. As a member it outlives the handler,
    // which cleanupTestCase() destroys.
    QTemporaryDir noProgram;
    // Owns the handler that the global ndiHandler points to, so the global has to be cleared
    // before this is reset.
    std::unique_ptr<NDIHandler> ndi;
    // Source-list queries the service double has received.
    int queries() const;
    // The reference init() acquired for the running test. Null means the test has already released
    // it, and cleanup() then does not release it a second time.
    UtilitySearch *search = nullptr;
    SettingUtil *settings = nullptr;
    int otherMacDid = 0;
};

void TestAutoSearchDialog::initTestCase()
{
    QVERIFY(model.open());
    stats = std::make_unique<StatsRig>();
    logs = std::make_unique<TestLogCapture>();
    settings = TemplateUtil<SettingUtil>::acquireInstantiate();
    UtilitySearch::setSendInterval(HandCycles);

    // Stored devices: the camera at .3 with its MAC, another MAC at .4, one
    // without MAC at .5, and an NDI source.
    DataHandler *data = model.model();
    // Stores one device and returns the id found in the record after addDevice(), or -1 on
    // failure. The callers' check for more than 0 therefore catches both a refused device and one
    // that got no id.
    auto add = [data](const QString &name, const QString &ip, const QString &mac,
                      const QString &cameraModel) {
        PTZDevice device;
        device.cameraName = name;
        device.cameraIP = ip;
        device.cameraMAC = mac;
        device.cameraModel = cameraModel;
        device.hostNameType = USE_IP_MODE;
        return data->addDevice(device) ? device.did : -1;
    };
    // The MAC is stored in upper case while the camera announces it in lower case. rowsAndMarks()
    // still expects the tick for this row, so the comparison must not depend on case.
    QVERIFY(add(QStringLiteral("same"), QStringLiteral("10.78.1.3"), QStringLiteral("AA:BB:CC:00:00:01"),
                {}) > 0);
    otherMacDid = add(QStringLiteral("other mac"), QStringLiteral("10.78.1.4"),
                      QStringLiteral("AA:BB:CC:00:00:99"), {});
    QVERIFY(otherMacDid > 0);
    QVERIFY(add(QStringLiteral("no mac"), QStringLiteral("10.78.1.5"), QString(), {}) > 0);
    // Has the name and address of the MAKER-1 source in the service's list below, which is what
    // gives that NDI row its tick.
    QVERIFY(add(QStringLiteral("MAKER-1 (Cam)"), QStringLiteral("10.78.1.50"), QString(),
                QStringLiteral("NDI")) > 0);

    host = std::make_unique<NetnsDiscoveryHost>();
    QVERIFY(host->start());
    QVERIFY(host->addLink(QStringLiteral("vd1a"), QStringLiteral("vd1b"), LocalA + QStringLiteral("/24"),
                          QStringLiteral("10.78.1.2/24")));
    // One more address for each of the four cameras below, all on the namespace's end of the link.
    for (const char *extra : {"10.78.1.3/24", "10.78.1.4/24", "10.78.1.5/24", "10.78.1.6/24"})
        QVERIFY(host->ipInChild({QStringLiteral("addr"), QStringLiteral("add"), QString::fromLatin1(extra),
                                 QStringLiteral("dev"), QStringLiteral("vd1b")}));
    QVERIFY(host->addCamera(QStringLiteral("c1"), QStringLiteral("address=10.78.1.3 mac=aa:bb:cc:00:00:01 "
                                                                 "model=BX-K100 firmware=1.0 name=first")));
    QVERIFY(host->addCamera(QStringLiteral("c2"), QStringLiteral("address=10.78.1.4 mac=aa:bb:cc:00:00:02 "
                                                                 "model=BX-O300 firmware=1.0 name=second")));
    QVERIFY(host->addCamera(QStringLiteral("c3"), QStringLiteral("address=10.78.1.5 mac=aa:bb:cc:00:00:03 "
                                                                 "model=BX-K100 firmware=1.0 name=third")));
    // This camera is discovered like the others, and init() waits for four entries, but the dialog
    // does not list it: rowsAndMarks() expects only three camera rows.
    QVERIFY(host->addCamera(QStringLiteral("c4"), QStringLiteral("address=10.78.1.6 mac=aa:bb:cc:00:00:04 "
                                                                 "model=ZZ-9000 firmware=1.0 name=unknown")));

    // The real NDI handler on the service double's link (no Lumavex to start).
    service = std::make_unique<NdiServiceDouble>(NdiLinkEndpoint::serverPath());
    // Lumavex's list: what the handler's source table is built from.
    service->deviceListReply = NdiMessageBody::encodeDeviceList(
        {source(QStringLiteral("BRAXEL"), QStringLiteral("BRAXEL (own)"), QStringLiteral("10.78.1.40"), true),
         source(QStringLiteral("MAKER"), QStringLiteral("MAKER-1 (Cam)"), QStringLiteral("10.78.1.50"), true),
         source(QStringLiteral("MAKER"), QStringLiteral("MAKER-2 (Cam)"), QStringLiteral("10.78.1.051"),
                true),
         source(QStringLiteral("MAKER"), QStringLiteral("MAKER-3 (off)"), QStringLiteral("10.78.1.52"),
                false),
         source(QStringLiteral("braxel"), QStringLiteral("lower (Cam)"), QStringLiteral("10.78.1.60"),
                true)});
    QVERIFY(service->listen());
    NDIHandler::Config config;
    config.programFolder = noProgram.path();
    config.reconnectSteps = 4;
    ndi = std::make_unique<NDIHandler>(nullptr, config);
    // Several tests expect NDI rows in the dialog, so the global is set here once and stays valid
    // until cleanupTestCase() clears it.
    ndiHandler = ndi.get();
    // The query and its answer travel over the link while the event loop runs, so the query is
    // awaited first and the filled table after it.
    QTRY_VERIFY_WITH_TIMEOUT(queries() >= 1, WaitMs);
    // The five sources carry three company names, BRAXEL, MAKER and braxel, which differ by case,
    // and that gives three entries in the map.
    QTRY_COMPARE_WITH_TIMEOUT(ndi->getNDIDeviceMap().size(), 3, WaitMs);
}

void TestAutoSearchDialog::init()
{
    logs->clear();
    // form() changes the resolution and blockedRow() the blocking, so both go back to their
    // defaults before every test.
    appResolution = 1080;
    settings->BlockSameIP = 1;
    // Has to come before the probe, since two tests switch the answers off and leave them so.
    QVERIFY(host->setAnswering(true));
    search = UtilitySearch::acquire();
    search->startSearch();
    UtilitySearch::setSendInterval(HandCycles);
    search->sendProbe();
    // Waiting for all four cameras here means that a dialog's first read already finds the
    // complete list, and the row numbers used in the tests hold.
    QTRY_COMPARE_WITH_TIMEOUT(search->foundList().size(), 4, WaitMs);
}

void TestAutoSearchDialog::cleanup()
{
    if (search)
        UtilitySearch::release();
    search = nullptr;
}

void TestAutoSearchDialog::cleanupTestCase()
{
    // The order matters: the global is cleared before its handler goes, and the handler is closed
    // and destroyed while the service double still exists.
    ndiHandler = nullptr;
    ndi->readyToClose();
    ndi.reset();
    service.reset();
    host.reset();
    TemplateUtil<SettingUtil>::release(settings);
    stats.reset();
    model.close();
}

// The count runs from the start of the service and is not reset between tests, so a test has to
// compare it with a value taken earlier.
int TestAutoSearchDialog::queries() const
{
    int count = 0;
    for (const NdiSocketMessage &frame : service->frames(0))
        count += frame.type == int(Control_QueryAllDevice_Request) ? 1 : 0;
    return count;
}

// Must be called before the dialog is opened, because exec() does not return until the dialog
// closes. The timer keeps firing in exec()'s own event loop and looks for any visible search
// dialog, so it also finds the one that DialogModifyDevice opens.
void TestAutoSearchDialog::whenShown(std::function<void(DialogAutoSearchDevice *)> f)
{
    auto *timer = new QTimer(this);
    timer->setInterval(10);
    connect(timer, &QTimer::timeout, this, [timer, f] {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<DialogAutoSearchDevice *>(widget);
            if (dialog && dialog->isVisible()) {
                // Stopped before f runs, so that an f which lets events be processed is not
                // entered again by the next tick.
                timer->stop();
                timer->deleteLater();
                f(dialog);
                return;
            }
        }
    });
    timer->start();
}

// Five widths for six columns: the width of the last one, "Added", is not compared.
void TestAutoSearchDialog::form_data()
{
    QTest::addColumn<int>("resolution");
    QTest::addColumn<QList<int>>("widths");
    QTest::newRow("1080") << 1080 << QList<int>{70, 260, 70, 260, 190};
    QTest::newRow("720") << 720 << QList<int>{55, 160, 45, 160, 160};
}

void TestAutoSearchDialog::form()
{
    QFETCH(int, resolution);
    QFETCH(QList<int>, widths);
    // Set before the dialog is constructed, since the column widths and the tick's size are
    // checked without any later layout step.
    appResolution = resolution;
    DialogAutoSearchDevice dialog;
    // The dialog is not shown at this point, so isVisible() would be false for every child.
    // isHidden() is true only for a widget that was itself hidden.
    for (const QString &name : FormWidgets) {
        QWidget *widget = dialog.findChild<QWidget *>(name);
        QVERIFY2(widget && !widget->isHidden(), qPrintable(name));
    }
    QVERIFY(linesAt(*logs, 2).isEmpty());
    // 17 is 16 + 1, both kinds together: the other tests get 1 with radioBraxel and 16 with
    // radioNDI.
    QCOMPARE(dialog.getFilter(), 17);
    QVERIFY(child<QRadioButton>(&dialog, "radioAll")->isChecked());
    QCOMPARE(child<QLabel>(&dialog, "labelTitleText")->text(), QStringLiteral("Auto Search"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Auto Search"));
    auto *table = child<QTableWidget>(&dialog, "tableWidgetAutoSearch");
    // The "Added" tick, drawn for the layout, at its own size.
    const QImage mark(DialogAutoSearchDevice::addedMarkPath());
    QCOMPARE(mark.size(), resolution == 1080 ? QSize(24, 24) : QSize(16, 16));
    QCOMPARE(table->iconSize(), mark.size());
    QCOMPARE(table->rowCount(), 0); // no search at construction
    QCOMPARE(table->columnCount(), 6);
    QCOMPARE(table->horizontalHeaderItem(5)->text(), QStringLiteral("Added"));
    for (int column = 0; column < widths.size(); ++column)
        QCOMPARE(table->columnWidth(column), widths.at(column));
    QVERIFY(!child<QToolButton>(&dialog, "toolButtonOk")->isEnabled());
    // The row height can only be read once there is a row, so the search comes first.
    dialog.searchDevice();
    QCOMPARE(table->rowHeight(0), resolution == 1080 ? 60 : 37);
    // Optional pictures for a look by eye: the variable names an existing folder, which then gets
    // autosearch_1080.png and autosearch_720.png. Without it the dialog is never shown here.
    if (qEnvironmentVariableIsSet("DEVICE_DIALOG_SHOTS")) {
        dialog.show();
        QTest::qWait(300);
        dialog.grab().save(QStringLiteral("%1/autosearch_%2.png")
                               .arg(qEnvironmentVariable("DEVICE_DIALOG_SHOTS"))
                               .arg(resolution));
    }
}

void TestAutoSearchDialog::rowsAndMarks()
{
    DialogAutoSearchDevice dialog;
    dialog.searchDevice();
    auto *table = child<QTableWidget>(&dialog, "tableWidgetAutoSearch");
    // Cameras come first and NDI sources after them, numbered in one sequence. The columns are
    // number, address, port, name, model and "Added"; NDI rows have no port. Other tests select
    // rows by their position in this list, counted from 0.
    const QList<QStringList> expected = {
        {"1", "10.78.1.3", "80", "first", "BX-K100", "tick"},    // same MAC and IP
        {"2", "10.78.1.4", "80", "second", "BX-O300", ""},       // stored with another MAC
        {"3", "10.78.1.5", "80", "third", "BX-K100", "tick"},    // stored without MAC
        {"4", "10.78.1.50", "", "MAKER-1 (Cam)", "NDI", "tick"}, // stored NDI source
        {"5", "10.78.1.51", "", "MAKER-2 (Cam)", "NDI", ""},  // address normalised
        {"6", "10.78.1.60", "", "lower (Cam)", "NDI", ""}};   // "BRAXEL" is matched exactly
    QCOMPARE(allRows(table), expected);
    QCOMPARE(dialog.getFoundList().size(), 3);
    QVERIFY(child<QToolButton>(&dialog, "toolButtonRefresh")->isEnabled());

    // Cameras only; each filter change asks the service for its sources again.
    const int queriesBefore = queries();
    child<QRadioButton>(&dialog, "radioBraxel")->click();
    QCOMPARE(dialog.getFilter(), 1);
    QCOMPARE(table->rowCount(), 3);
    child<QRadioButton>(&dialog, "radioAll")->click();
    QCOMPARE(dialog.getFilter(), 17);
    QCOMPARE(allRows(table), expected);
    // Two filter changes were made, so at least two more queries must arrive. More are accepted,
    // as the handler may also ask on its own.
    QTRY_VERIFY_WITH_TIMEOUT(queries() >= queriesBefore + 2, WaitMs);
}

// The button reads "OK" as in every other box, in the form itself too, so that
// it needs no English translation to read right.
void TestAutoSearchDialog::okInEachLanguage_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::newRow("en_US") << "en_US"
                           << "OK";
    QTest::newRow("zh_TW") << "zh_TW" << QString::fromUtf8("確定");
    QTest::newRow("ko_KR") << "ko_KR" << QString::fromUtf8("확인");
}

void TestAutoSearchDialog::okInEachLanguage()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);
    {
        // In a block of its own, so that this dialog is gone before the translator is installed.
        DialogAutoSearchDevice untranslated;
        QCOMPARE(child<QToolButton>(&untranslated, "toolButtonOk")->text(), QStringLiteral("OK"));
    }
    // A local translator: its destructor removes it from the application, so the tests that follow
    // run in English again. Being declared before the dialog, it also outlives it.
    QTranslator translator;
    QVERIFY(translator.load((VANTIRO_QM_DIR + QStringLiteral("/Vantiro_%1.qm")).arg(locale)));
    QVERIFY(QCoreApplication::installTranslator(&translator));
    DialogAutoSearchDevice dialog;
    QCOMPARE(child<QToolButton>(&dialog, "toolButtonOk")->text(), text);
    // Every box of the program says it the same way.
    QCOMPARE(QCoreApplication::translate("DialogShowMessageForm", "OK"), text);
}

void TestAutoSearchDialog::ndiFilterTakesTheTable()
{
    DialogAutoSearchDevice dialog;
    dialog.searchDevice();
    auto *table = child<QTableWidget>(&dialog, "tableWidgetAutoSearch");
    child<QRadioButton>(&dialog, "radioNDI")->click();
    QCOMPARE(dialog.getFilter(), 16);
    QCOMPARE(table->rowCount(), 3);
    QCOMPARE(rowTexts(table, 0).value(3), QStringLiteral("MAKER-1 (Cam)"));
    // The numbering starts at 1 again under this filter, although the same source is number 4 when
    // every kind is shown.
    QCOMPARE(rowTexts(table, 0).value(0), QStringLiteral("1"));
    whenShown([](DialogAutoSearchDevice *shown) {
        auto *t = child<QTableWidget>(shown, "tableWidgetAutoSearch");
        t->selectRow(1);
        child<QToolButton>(shown, "toolButtonOk")->click();
    });
    // exec() gives 60 after OK. Cancel gives 61 and closing the window 0, as cancelAndClose()
    // checks.
    QCOMPARE(dialog.exec(), 60);
    const SearchCamInfo chosen = dialog.getSelectedDevice();
    QCOMPARE(chosen.ipAdr, QStringLiteral("10.78.1.51"));
    QCOMPARE(chosen.name, QStringLiteral("MAKER-2 (Cam)"));
    QCOMPARE(chosen.model, QStringLiteral("NDI"));
    QCOMPARE(chosen.mac, QString());

    // With every kind shown, an NDI row beyond the cameras also comes from the table.
    child<QRadioButton>(&dialog, "radioAll")->click();
    whenShown([](DialogAutoSearchDevice *shown) {
        // Index 4 is the fifth row: three cameras at 0 to 2, MAKER-1 at 3, MAKER-2 at 4.
        child<QTableWidget>(shown, "tableWidgetAutoSearch")->selectRow(4);
        child<QToolButton>(shown, "toolButtonOk")->click();
    });
    QCOMPARE(dialog.exec(), 60);
    QCOMPARE(dialog.getSelectedDevice().name, QStringLiteral("MAKER-2 (Cam)"));
    QCOMPARE(dialog.getSelectedDevice().model, QStringLiteral("NDI"));
    // A camera row gives the whole discovery record.
    whenShown([](DialogAutoSearchDevice *shown) {
        child<QTableWidget>(shown, "tableWidgetAutoSearch")->selectRow(1);
        child<QToolButton>(shown, "toolButtonOk")->click();
    });
    QCOMPARE(dialog.exec(), 60);
    QCOMPARE(dialog.getSelectedDevice().mac.toLower(), QStringLiteral("aa:bb:cc:00:00:02"));
    QCOMPARE(dialog.getSelectedDevice().softVersion, QStringLiteral("1.0"));
}

// The rows are positions in the list of rowsAndMarks(), and "V" marks those that carry the tick.
// Row 1 counts as new although its address is stored, because the stored MAC differs.
void TestAutoSearchDialog::blockedRow_data()
{
    QTest::addColumn<int>("block");
    QTest::addColumn<int>("row");
    QTest::addColumn<bool>("okEnabled");
    QTest::newRow("V camera, blocking") << 1 << 0 << false;
    QTest::newRow("V without MAC, blocking") << 1 << 2 << false;
    QTest::newRow("V NDI, blocking") << 1 << 3 << false;
    QTest::newRow("V camera, not blocking") << 0 << 0 << true;
    QTest::newRow("new camera, blocking") << 1 << 1 << true;
    QTest::newRow("new NDI, blocking") << 1 << 4 << true;
}

void TestAutoSearchDialog::blockedRow()
{
    QFETCH(int, block);
    QFETCH(int, row);
    QFETCH(bool, okEnabled);
    settings->BlockSameIP = block;
    DialogAutoSearchDevice dialog;
    // Shown, unlike in most tests, because a widget in a hidden window cannot have the keyboard
    // focus that is checked at the end.
    dialog.show();
    dialog.searchDevice();
    auto *table = child<QTableWidget>(&dialog, "tableWidgetAutoSearch");
    // Focus is given before the row is selected, so that its absence afterwards shows that the
    // blocked selection took it away.
    table->setFocus();
    table->selectRow(row);
    QCOMPARE(child<QToolButton>(&dialog, "toolButtonOk")->isEnabled(), okEnabled);
    // A blocked row does not stay selected: the selection is cleared along with OK being disabled.
    QCOMPARE(table->selectedRanges().isEmpty(), !okEnabled);
    if (!okEnabled)
        QVERIFY(!table->hasFocus());
}

void TestAutoSearchDialog::okWithoutRowDoesNothing()
{
    DialogAutoSearchDevice dialog;
    dialog.searchDevice();
    // open() shows the dialog without blocking, so the test can go on and check that it stays
    // open.
    dialog.open();
    // Called directly because the button is disabled without a row, and click() on a disabled
    // button does nothing.
    dialog.pressOk();
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.getSelectedDevice().ipAdr, QString());
    dialog.pressCancel();
    QCOMPARE(dialog.result(), 61);
}

void TestAutoSearchDialog::cancelAndClose()
{
    DialogAutoSearchDevice dialog;
    dialog.searchDevice();
    whenShown([](DialogAutoSearchDevice *shown) { child<QToolButton>(shown, "toolButtonCancel")->click(); });
    QCOMPARE(dialog.exec(), 61);
    whenShown([](DialogAutoSearchDevice *shown) { shown->close(); });
    QCOMPARE(dialog.exec(), 0);
}

void TestAutoSearchDialog::noticeDuringSearchRefreshesOnceAfterIt()
{
    // A discovery that stays empty makes the search wait between its reads.
    UtilitySearch::release();
    // Tells cleanup() that the reference is already given back.
    search = nullptr;
    QVERIFY(host->setAnswering(false));
    DialogAutoSearchDevice dialog;
    // Long enough that the shot at 50 ms falls into the first wait between two reads.
    dialog.setRetryWaitMs(200);
    auto *table = child<QTableWidget>(&dialog, "tableWidgetAutoSearch");
    auto *refresh = child<QToolButton>(&dialog, "toolButtonRefresh");
    // While the search waits: the controls are off; a device notice arrives
    // (the camera stored with another MAC now has the discovered one).
    bool seenDisabled = false;
    // Fires while searchDevice() below is still waiting, which works because that wait processes
    // events. Capturing by reference is fine, as the locals live until the call has returned.
    QTimer::singleShot(50, this, [&] {
        seenDisabled = !refresh->isEnabled() && !child<QRadioButton>(&dialog, "radioNDI")->isEnabled() &&
                       dialog.isSearching();
        PTZDevice changed;
        for (const PTZDevice &device : model.model()->getPTZDeviceList())
            if (device.did == otherMacDid)
                changed = device;
        changed.cameraMAC = QStringLiteral("AA:BB:CC:00:00:02");
        MsgUtil poster;
        poster.postDevice(3, 3, 1, changed);
    });
    dialog.searchDevice();
    QVERIFY(seenDisabled);
    // Two searches, the one asked for and one for the notice. A nesting depth of 1 shows that the
    // second began only after the first had ended, not from within it.
    QCOMPARE(dialog.searchCount(), 2);
    QCOMPARE(dialog.deepestNesting(), 1);
    QVERIFY(refresh->isEnabled());
    QStringList names;
    for (const QStringList &row : allRows(table))
        names << row.value(3);
    QCOMPARE(names, QStringList({"MAKER-1 (Cam)", "MAKER-2 (Cam)", "lower (Cam)"}));
    bool updated = false;
    // The repeated search must also have read the notice's record into the dialog's own device
    // list.
    for (const PTZDevice &device : dialog.getDeviceList())
        if (device.did == otherMacDid)
            updated = device.cameraMAC == QLatin1String("AA:BB:CC:00:00:02");
    QVERIFY(updated);
}

void TestAutoSearchDialog::emptyDiscoveryListsNdiOnly()
{
    UtilitySearch::release();
    search = nullptr;
    QVERIFY(host->setAnswering(false));
    // Created before the search so that it would note any message box; at the end none may have
    // appeared.
    BoxAnswerer boxes;
    DialogAutoSearchDevice dialog;
    QElapsedTimer clock;
    clock.start();
    dialog.searchDevice();
    // The retry wait is left at its default here. Five waits come to 500 ms, and the limit of 450
    // leaves room for timers that fire a little early.
    QVERIFY(clock.elapsed() >= 450); // five retries 100 ms apart
    auto *table = child<QTableWidget>(&dialog, "tableWidgetAutoSearch");
    QCOMPARE(table->rowCount(), 3);
    QCOMPARE(rowTexts(table, 0).value(4), QStringLiteral("NDI"));
    QCOMPARE(boxes.seen(), QStringList());
}

void TestAutoSearchDialog::deviceDialogTakesTheEntry()
{
    DialogModifyDevice device(model.model()->getPTZGroupList());
    // Host name mode and port 8080 are chosen to differ from what the entry brings, so that the
    // change to IP mode and port 80 can be seen. Account and remark are not part of an entry and
    // must survive.
    child<QRadioButton>(&device, "radioHostName")->click();
    child<QLineEdit>(&device, "lineEditCameraPort")->setText(QStringLiteral("8080"));
    child<QLineEdit>(&device, "lineEditLoginAccount")->setText(QStringLiteral("admin"));
    child<QLineEdit>(&device, "lineEditCameraRemark")->setText(QStringLiteral("kept"));
    whenShown([](DialogAutoSearchDevice *shown) {
        child<QTableWidget>(shown, "tableWidgetAutoSearch")->selectRow(1);
        child<QToolButton>(shown, "toolButtonOk")->click();
    });
    // Returns only after the search dialog has closed, so whenShown() had to be set up before it.
    device.pressAutoSearch();
    QVERIFY(!device.autoSearchDialog());
    QVERIFY(child<QRadioButton>(&device, "radioIP")->isChecked());
    QCOMPARE(child<QLineEdit>(&device, "lineEditCameraName")->text(), QStringLiteral("second"));
    QCOMPARE(child<QLineEdit>(&device, "lineEditCameraIP")->text(), QStringLiteral("10.78.1.4"));
    QCOMPARE(child<QLineEdit>(&device, "lineEditCameraPort")->text(), QStringLiteral("80"));
    QCOMPARE(child<QLineEdit>(&device, "lineEditLoginAccount")->text(), QStringLiteral("admin"));
    QCOMPARE(child<QLineEdit>(&device, "lineEditCameraRemark")->text(), QStringLiteral("kept"));
    // The device kinds use the same values as the search filter: 1 for a camera, 16 for NDI.
    QCOMPARE(device.getDeviceType(), 1);

    // An NDI source switches the kind; Cancel changes nothing.
    whenShown([](DialogAutoSearchDevice *shown) {
        child<QTableWidget>(shown, "tableWidgetAutoSearch")->selectRow(4);
        child<QToolButton>(shown, "toolButtonOk")->click();
    });
    device.pressAutoSearch();
    QCOMPARE(device.getDeviceType(), 16);
    QCOMPARE(child<QLineEdit>(&device, "lineEditCameraName")->text(), QStringLiteral("MAKER-2 (Cam)"));
    whenShown([](DialogAutoSearchDevice *shown) { child<QToolButton>(shown, "toolButtonCancel")->click(); });
    device.pressAutoSearch();
    QCOMPARE(child<QLineEdit>(&device, "lineEditCameraName")->text(), QStringLiteral("MAKER-2 (Cam)"));
    QCOMPARE(device.getDeviceType(), 16);
}

void TestAutoSearchDialog::usageEvents()
{
    DialogAutoSearchDevice dialog;
    dialog.searchDevice();
    dialog.open();
    // Cleared after opening, so that only the clicks below are counted.
    logs->clear();
    child<QToolButton>(&dialog, "toolButtonRefresh")->click();
    // Selected after the refresh, which searches again and fills the table anew.
    child<QTableWidget>(&dialog, "tableWidgetAutoSearch")->selectRow(1);
    child<QToolButton>(&dialog, "toolButtonOk")->click();
    // OK has closed the dialog, so it is opened again for Cancel.
    dialog.open();
    child<QToolButton>(&dialog, "toolButtonCancel")->click();
    // Cancel is the last click, so once its event is in the log the earlier ones are looked up
    // without further waiting.
    QTRY_VERIFY_WITH_TIMEOUT(buttonEvents(*logs).contains(QStringLiteral("DialogAutoSearchCancel")), WaitMs);
    const QStringList events = buttonEvents(*logs);
    for (const char *name : {"DialogAutoSearchRefresh", "DialogAutoSearchItemSelect", "DialogAutoSearchOk",
                             "DialogAutoSearchCancel"})
        QVERIFY2(events.contains(QLatin1String(name)), name);
}

int main(int argc, char **argv)
{
    initApplication();
    QApplication app(argc, argv);
    // Created after the QApplication, which widgets need, and therefore destroyed before it.
    TestAutoSearchDialog test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_autosearchdialog.moc"
