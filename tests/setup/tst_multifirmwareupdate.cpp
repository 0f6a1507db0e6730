// The firmware update of many cameras against simulated cameras (one per model
// family), a file server holding the update configuration and the family
// packages, the real SQLite data model, the real CGI front end and download
// utility (time-outs shortened) and the real message bus: one download and one
// extraction per family, the preparatory commands, the upload outcomes and the
// stamps they leave, closing, row states, the manual file and the hidden
// instance of the daily check.
#include <AccountPassword.h>
#include <AppGlobals.h>
#include <CameraHttpServer.h>
#include <CgiUtil.h>
#include <CheckboxHeader.h>
#include <DBManager.h>
#include <DataHandler.h>
#include <DeviceChangeList.h>
#include <DialogMultiFirmwareUpdate.h>
#include <DownloadUtil.h>
#include <FileServerDouble.h>
#include <FirmwareCheckObj.h>
#include <FirmwareFolders.h>
#include <FirmwareTestKit.h>
#include <FirmwareUpdateVerdicts.h>
#include <GoogleAnalyticsManager.h>
#include <HttpFault.h>
#include <ModalBoxWatcher.h>
#include <MsgHandler.h>
#include <MsgStruct.h>
#include <MsgUtil.h>
#include <SimCamera.h>
#include <TemplateUtil.h>
#include <TestLogCapture.h>
#include <Util.h>

#include <QCheckBox>
#include <QCryptographicHash>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QScrollArea>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVector>
#include <QtTest>

#include <memory>

using namespace FirmwareTestKit;

namespace {
// The attribute only takes effect if it is set before the application object exists. QTEST_MAIN
// builds that object at the start of main(), so the call sits in the initialiser of a namespace
// constant, which runs earlier.
const bool sharedContexts = [] {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return true;
}();

// Upper limit for the polling waits. A wait ends as soon as its condition holds, so only a failing
// test spends the full ten seconds.
constexpr int WaitMs = 10000;
// A package of many megabytes through download, unpacking and upload: far
// longer than the other waits on a machine busy with other tests.
constexpr int UploadWaitMs = 30000;
// The package the camera stops reading: what is in flight when it stalls is
// the sender's socket buffer (at most 4 MB, net.ipv4.tcp_wmem) and the
// simulator's fixed receive buffer, so at three times that the upload is still
// under way. (Below about 4 MB the whole body fits and it reaches 100 %.)
constexpr int StopMidUploadBytes = 12 * 1024 * 1024;
// Given to each dialog by makeDialog(). preCommandNeverAnswered() uses it as the least time its
// run must last, and closingAndEscape() replaces it with a longer one.
constexpr int PreCommandWaitMs = 800;
// Cameras report this version unless a test says otherwise, while serveConfig() offers NewFirmware
// for each family. A camera from addCamera() is thus out of date by default, and one added with
// NewFirmware counts as up to date.
const QString OldFirmware = QStringLiteral("1.0.1");
const QString NewFirmware = QStringLiteral("1.0.9");

// The time-outs that end a stuck request are cut to a few seconds at most, so an upload against a
// silent camera fails well inside UploadWaitMs. The renewal interval and the stale age stay at a
// minute, longer than the longest single wait here, so that neither comes due during one.
CgiUtil::Timing fastTiming()
{
    CgiUtil::Timing t;
    t.cleanupIntervalMs = 50;
    t.timeoutTickMs = 100;
    t.renewalIntervalMs = 60000;
    t.senderStaleAgeMs = 60000;
    t.itemRequestTimeoutMs = 3000;
    t.itemUploadSilenceTimeoutMs = 1500;
    t.itemResponseAfterUploadTimeoutMs = 1500;
    return t;
}

// Bytes that differ by key, from a generator seeded with the key's hash (fast
// enough for packages of many megabytes).
QByteArray firmwareBytes(const QString &key, int size)
{
    // The hash has 32 bytes, which seed the generator with eight 32-bit words. The same key gives
    // the same bytes on each call, and different keys give different ones, so a camera that
    // received another family's package shows up as a hash mismatch.
    const QByteArray seed = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256);
    QRandomGenerator generator(reinterpret_cast<const quint32 *>(seed.constData()),
                               seed.size() / int(sizeof(quint32)));
    // Rounded up to whole words, because the generator fills 32-bit words. A size of 5 gives (5 +
    // 3) / 4 = 2 words, that is 8 bytes, and the last line copies only the first 5 of them.
    QVector<quint32> words((size + 3) / 4);
    generator.fillRange(words.data(), words.size());
    return QByteArray(reinterpret_cast<const char *>(words.constData()), size);
}

QByteArray sha256(const QByteArray &data)
{
    // Hexadecimal text, the form in which the simulated camera reports the hash of an upload.
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
}

// Searches the whole tree below the parent, not only its direct children. The result is null if no
// object has both the name and the type, and most callers use it unchecked, so a widget renamed in
// the form crashes the test here rather than failing a comparison.
template<class T> T *child(QWidget *parent, const char *name)
{
    return parent->findChild<T *>(QLatin1String(name));
}
} // namespace

// The database, data handler, download utility and file server live from initTestCase() to
// cleanupTestCase(). init() brings them back to a known state before each test, and cleanup()
// stops the test's cameras afterwards. Dialogs are locals of the test functions, so they are gone
// before their cameras are. Most tests follow one path: addCamera(), then makeReadyDialog(), then
// checkAndStart(), and then a look at the row, the camera's events and the stored device.
class TstMultiFirmwareUpdate : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void layouts_data();
    void layouts();
    void twoCamerasOfOneFamilyShareOneDownload();
    void packageNotFoundDownloadsAgain();
    void packageNotAZip();
    void preCommandsByFamily_data();
    void preCommandsByFamily();
    void preCommandNeverAnswered();
    void uploadOutcomes_data();
    void uploadOutcomes();
    void conflictPostedDuringRunRefusesTheCamera();
    void closingAndEscape();
    void configurationFaults();
    void configurationServerDown();
    void serverNotConfigured();
    void rowStates();
    void manualFile();
    void secondFileWhileChecking();
    void hiddenInstanceBesideVisible();
    void staleFoldersRemoved();
    void dailyCheckUsesTheHiddenDialog();
    void busNoticeNotAcquired();
    void usageEvents();

private:
    // Ties a running simulator to the id that its device has in the database. Tests use the first
    // to see what the camera received and the second to see what the program recorded.
    struct Cam
    {
        std::unique_ptr<SimCamera> sim;
        int did = 0;
    };
    // The reference stays valid when further cameras are added: the vector may move its unique_ptr
    // elements, but not the Cam objects they own. It ends with cleanup().
    Cam &addCamera(const QString &model, const QString &firmware = OldFirmware);
    std::unique_ptr<DialogMultiFirmwareUpdate> makeDialog(const QList<int> &dids);
    std::unique_ptr<DialogMultiFirmwareUpdate> makeReadyDialog(const QList<int> &dids);
    void serveConfig(const QStringList &skipPathOf = QStringList());
    void servePackage(int family, int size = 200 * 1024);
    QString packageUrlPath(int family) const;
    static void refresh(DialogMultiFirmwareUpdate *dialog);
    static QString cell(DialogMultiFirmwareUpdate *dialog, int row, int column);
    static QColor cellColour(DialogMultiFirmwareUpdate *dialog, int row, int column);
    static QCheckBox *rowBox(DialogMultiFirmwareUpdate *dialog, int row);
    static void checkAndStart(DialogMultiFirmwareUpdate *dialog, const QList<int> &rows);
    int packageGets(int family) const;
    int configGets() const;
    PTZDevice stored(int did) const;

    QTemporaryDir home;
    DBManager *dbManager = nullptr;
    DataHandler *dataHandler = nullptr;
    DownloadUtil *downloads = nullptr;
    std::unique_ptr<FileServerDouble> server;
    // Family names by family number, 0 to 6. The number that Util::getModelFamily() returns for a
    // model is the index used here.
    std::vector<QString> keys;
    QMap<int, QByteArray> firmware; // family -> the .dat bytes of its package
    std::vector<std::unique_ptr<Cam>> cameras;
    int nextAddress = 10;
    // The box watcher and the log capture are made anew in init(), so the counts that tests
    // compare cover one test only.
    std::unique_ptr<ModalBoxWatcher> boxes;
    std::unique_ptr<TestLogCapture> logs;
};

void TstMultiFirmwareUpdate::initTestCase()
{
    // Qt derives its default settings and data locations from these two names, so they are set
    // before the database or a setting is touched.
    QCoreApplication::setApplicationName(QStringLiteral("Vantiro"));
    QCoreApplication::setOrganizationName(QString());
    AccountPassword::setIterations(1000);
    registerMsgStructMetaType();
    // Changed before the first dialog exists, so that no upload in this run starts with the longer
    // time-outs.
    CgiUtil::setDefaultTiming(fastTiming());
    // The journal and the write-ahead log go together with the database. SQLite pairs these files
    // by name, so one left by an aborted run could otherwise be applied to the new, empty
    // database.
    for (const QString &suffix : {QString(), QStringLiteral("-journal"), QStringLiteral("-wal")})
        QFile::remove(DBManager::databaseFilePath() + suffix);
    dbManager = new DBManager(2000);
    // Each acquireInstantiate() here is matched by a release() in cleanupTestCase(). The handler
    // needs the open database, hence the order.
    dataHandler = TemplateUtil<DataHandler>::acquireInstantiate();
    dataHandler->initData(dbManager);
    QVERIFY(dbManager->isOpen());
    downloads = TemplateUtil<DownloadUtil>::acquireInstantiate();
    // A stalled download must give up well before WaitMs, or the test would report its own
    // time-out instead of the dialog's state.
    downloads->setInactivityTimeoutMs(2000);
    Util::getUpperCaseFamilyNames(keys);
    // The loops over families run to 7 and some tests use keys[6] directly. If this comparison
    // fails, Qt Test runs none of the test functions, so no index goes out of range.
    QCOMPARE(int(keys.size()), 7);

    server = std::make_unique<FileServerDouble>();
    QString error;
    // Port 0 lets the system choose a free port. The real address is known only after this call,
    // which is why init() writes the setting and serveConfig() builds the package paths from
    // baseUrl().
    QVERIFY2(server->listen(QHostAddress(QStringLiteral("127.0.0.1")), 0, &error), qPrintable(error));
}

void TstMultiFirmwareUpdate::cleanupTestCase()
{
    // The teardown runs against the order of creation: the data handler works on the database, so
    // it is released before the manager is deleted. The null checks matter when initTestCase()
    // stopped half-way.
    server.reset();
    if (downloads)
        TemplateUtil<DownloadUtil>::release(downloads);
    if (dataHandler)
        TemplateUtil<DataHandler>::release(dataHandler);
    // The name is copied first because the manager is deleted on the next line. The connection may
    // only be removed once nothing uses it any more; Qt warns about a connection still in use
    // otherwise.
    const QString connection = dbManager ? dbManager->connectionName() : QString();
    delete dbManager;
    QSqlDatabase::removeDatabase(connection);
}

void TstMultiFirmwareUpdate::init()
{
    // layouts() switches this global to 720, so it is set back before each test.
    appResolution = 1080;
    // serverNotConfigured() empties this setting, so it is written again each time.
    Util::writeSettingString(QStringLiteral("Server"), QStringLiteral("DownloadUrl"), server->baseUrl());
    // Faults from the previous test would hit this one's downloads, and old requests would spoil
    // the counts of packageGets() and configGets().
    server->clearFaults();
    server->clearRequests();
    // Configuration and packages are served afresh, as some tests replace them with an incomplete
    // configuration, a file that is no archive or a package of many megabytes.
    firmware.clear();
    serveConfig();
    for (int family = 0; family < 7; ++family)
        servePackage(family);
    QSqlDatabase db = QSqlDatabase::database(dbManager->connectionName());
    // The rows are deleted behind the data handler's back, directly in SQL. The reload that
    // follows brings its list in memory back in line with the empty table.
    db.exec(QStringLiteral("DELETE FROM Device"));
    dataHandler->loadDeviceList();
    // Created last, so that boxes and log lines caused by the set-up above are not counted as the
    // test's own.
    boxes = std::make_unique<ModalBoxWatcher>();
    logs = std::make_unique<TestLogCapture>();
}

void TstMultiFirmwareUpdate::cleanup()
{
    // Qt Test calls this after a failed test too, so simulators don't run on into the next one.
    cameras.clear();
    boxes.reset();
    logs.reset();
    // The chooser is shared by all dialogs, and the functions that manualFile() and
    // secondFileWhileChecking() install refer to their local variables. Left in place, it would
    // reach into variables that no longer exist.
    DialogMultiFirmwareUpdate::setFileChooser({});
}

// The simulator is started first, because only then is its port known, and the device is stored
// with that port. The result is a camera that is online and signed in, ready for an update unless
// the test changes it.
TstMultiFirmwareUpdate::Cam &TstMultiFirmwareUpdate::addCamera(const QString &model, const QString &version)
{
    auto cam = std::make_unique<Cam>();
    CameraConfig config = CameraConfig::forModel(model, 1);
    config.address = QStringLiteral("127.0.0.%1").arg(nextAddress++);
    config.fallbackPort = false;
    config.firmware = version;
    cam->sim = std::make_unique<SimCamera>(config);
    QString error;
    // QVERIFY can't be used here: it returns without a value, and this function has to return a
    // reference. A camera that doesn't start therefore ends the whole program.
    if (!cam->sim->start(&error))
        qFatal("camera did not start: %s", qPrintable(error));
    PTZDevice device;
    device.cameraName = QStringLiteral("Cam %1").arg(cameras.size() + 1);
    device.cameraIP = config.address;
    device.port = QString::number(cam->sim->http()->port());
    device.loginAccount = config.account;
    device.password = config.password;
    device.cameraModel = model;
    device.firmwareVer = version;
    device.hostNameType = USE_IP_MODE;
    if (!dataHandler->addDevice(device))
        qFatal("device not stored");
    // addDevice() has filled in the id by now. Status 1 means online;
    // hiddenInstanceBesideVisible() sets 0 for its offline camera. Without this status and the
    // successful sign-in the row would not be offered for an update.
    dataHandler->updatePTZDeviceStatus(device.did, 1);
    dataHandler->updatePTZDeviceAuthCode(device.did, DEVICE_AUTH_SUCCESS, 0);
    cam->did = device.did;
    cameras.push_back(std::move(cam));
    return *cameras.back();
}

// The one place that forms this path. The configuration, the served file and the request count all
// use it, so they can't drift apart.
QString TstMultiFirmwareUpdate::packageUrlPath(int family) const
{
    return QStringLiteral("/pkg/%1_fw.zip").arg(keys[size_t(family)]);
}

// Writes an INI section for each of the seven families. A family named in skipPathOf keeps its
// section and version but gets no Path line, which the dialog treats as an incomplete
// configuration (autoState 6). Calling it again replaces the configuration served before.
void TstMultiFirmwareUpdate::serveConfig(const QStringList &skipPathOf)
{
    QByteArray cfg;
    for (int family = 0; family < 7; ++family) {
        const QString key = keys[size_t(family)];
        cfg += "[" + key.toUtf8() + "]\nVersion=" + NewFirmware.toUtf8() + "\n";
        if (!skipPathOf.contains(key))
            cfg += "Path=" + (server->baseUrl() + packageUrlPath(family)).toUtf8() + "\n";
    }
    server->addFile(QStringLiteral("/VizUD/check4Update/CamUpdate.cfg"), cfg);
}

// Builds an archive with a folder "fw" and the family's .dat file inside, and serves it under the
// path that the configuration names. A second call for the same family replaces the package, so it
// has to come before the dialog downloads it.
void TstMultiFirmwareUpdate::servePackage(int family, int size)
{
    const QString key = keys[size_t(family)];
    const QByteArray dat = firmwareBytes(key, size);
    const QString path = home.filePath(key + QStringLiteral(".zip"));
    QVERIFY(writeZip(path, {folder(QStringLiteral("fw")), file(QStringLiteral("fw/") + key + ".dat", dat)}));
    server->addFile(packageUrlPath(family), readFile(path));
    // The unpacked .dat is kept, not the archive, since the .dat is what the camera receives and
    // what the tests compare by hash.
    firmware.insert(family, dat);
}

// Counts requests, not successful downloads: one answered with a 404 counts as well, which
// packageNotFoundDownloadsAgain() relies on.
int TstMultiFirmwareUpdate::packageGets(int family) const
{
    int count = 0;
    for (const HttpRequest &request : server->requests())
        count += request.path == packageUrlPath(family) ? 1 : 0;
    return count;
}

int TstMultiFirmwareUpdate::configGets() const
{
    int count = 0;
    for (const HttpRequest &request : server->requests())
        count += request.path.endsWith(QLatin1String("CamUpdate.cfg")) ? 1 : 0;
    return count;
}

// Returns a copy taken at the time of the call. After a run it has to be called again to see the
// new stamps.
PTZDevice TstMultiFirmwareUpdate::stored(int did) const
{
    PTZDevice device;
    dataHandler->getPTZDeviceData(did, device);
    return device;
}

// The rows of the table follow the order of the ids. The dialog is returned at once, while its
// configuration may still be on the way; tests about failed configurations start from here.
std::unique_ptr<DialogMultiFirmwareUpdate> TstMultiFirmwareUpdate::makeDialog(const QList<int> &dids)
{
    DeviceList list;
    for (int did : dids)
        list.append(stored(did));
    auto dialog = std::make_unique<DialogMultiFirmwareUpdate>(list);
    dialog->setPreCommandTimeoutMs(PreCommandWaitMs);
    return dialog;
}

// Runs the event loop until the configuration has been read. State 5 means that it is complete, 6
// that at least one family is missing something. The failure state 3 is not waited for, so a test
// expecting it would lose the full WaitMs here and should use makeDialog(). A time-out only gives
// a warning and the dialog is still returned; the caller's own checks then fail.
std::unique_ptr<DialogMultiFirmwareUpdate> TstMultiFirmwareUpdate::makeReadyDialog(const QList<int> &dids)
{
    auto dialog = makeDialog(dids);
    QElapsedTimer clock;
    clock.start();
    while (dialog->getAutoState() != 5 && dialog->getAutoState() != 6 && clock.elapsed() < WaitMs)
        QTest::qWait(10);
    if (dialog->getAutoState() != 5 && dialog->getAutoState() != 6)
        qWarning("configuration not read: autoState %d", dialog->getAutoState());
    // Rewrites the rows now, so that the caller reads cells that match the state just reached.
    refresh(dialog.get());
    return dialog;
}

// The slot is called by name, which works whatever its access level. In the same thread the call
// is direct, so the cells are up to date on return. A misspelt or renamed slot is not caught by
// the compiler and only leaves a warning at run time.
void TstMultiFirmwareUpdate::refresh(DialogMultiFirmwareUpdate *dialog)
{
    QMetaObject::invokeMethod(dialog, "updateFirmwareUpdateDeviceListStatus");
}

// Reads one table cell as text. Column 4 holds a label widget, the others hold items. A missing
// cell gives the same empty string as an empty one. The tests mostly read column 6, the server
// version or file state, and column 7, the row's status.
QString TstMultiFirmwareUpdate::cell(DialogMultiFirmwareUpdate *dialog, int row, int column)
{
    auto *table = child<QTableWidget>(dialog, "tableWidgetMultiFirmwareUpdate");
    if (column == 4) {
        auto *label = qobject_cast<QLabel *>(table->cellWidget(row, column));
        return label ? label->text() : QString();
    }
    QTableWidgetItem *item = table->item(row, column);
    return item ? item->text() : QString();
}

// Gives an invalid colour if the cell has no item, which equals none of the colours the tests
// compare with.
QColor TstMultiFirmwareUpdate::cellColour(DialogMultiFirmwareUpdate *dialog, int row, int column)
{
    auto *table = child<QTableWidget>(dialog, "tableWidgetMultiFirmwareUpdate");
    QTableWidgetItem *item = table->item(row, column);
    return item ? item->foreground().color() : QColor();
}

QCheckBox *TstMultiFirmwareUpdate::rowBox(DialogMultiFirmwareUpdate *dialog, int row)
{
    auto *table = child<QTableWidget>(dialog, "tableWidgetMultiFirmwareUpdate");
    return qobject_cast<QCheckBox *>(table->cellWidget(row, 0));
}

// Ticks the given rows and presses the start button. The click returns only when the run is over;
// timers that tests set beforehand fire in the meantime, from the event loop inside the run. A
// failed check leaves only this helper: the test is marked as failed, but the caller goes on with
// its next line.
void TstMultiFirmwareUpdate::checkAndStart(DialogMultiFirmwareUpdate *dialog, const QList<int> &rows)
{
    for (int row : rows) {
        QCheckBox *box = rowBox(dialog, row);
        // The message adds the row's status text, which usually tells why its box is disabled.
        QVERIFY2(box && box->isEnabled(),
                 qPrintable(QStringLiteral("row %1 not checkable: %2").arg(row).arg(cell(dialog, row, 7))));
        // A click toggles, so the row has to be unticked before. A row already ticked would be
        // left out of the run.
        box->click();
    }
    auto *start = child<QPushButton>(dialog, "pushButtonSwitchOnOff");
    QVERIFY(start->isEnabled());
    start->click(); // runs the whole update
    // Finished says that the run is over, not that it went well; runs in which all cameras failed
    // pass this line too.
    QCOMPARE(dialog->getUpdateState(), DialogMultiFirmwareUpdate::StateFinished);
    QCOMPARE(start->text(), QStringLiteral("Close"));
}

// ---- Tests ----

void TstMultiFirmwareUpdate::layouts_data()
{
    QTest::addColumn<int>("resolution");
    QTest::addColumn<QSize>("minimum");
    QTest::addColumn<QSize>("table");
    QTest::addColumn<QSize>("button");
    // The smaller layout can't be worked out from the resolutions: 935 / 1445 is about 0.65, while
    // 720 / 1080 is about 0.67. Both sets are therefore written out.
    QTest::newRow("1080") << 1080 << QSize(1445, 912) << QSize(1345, 640) << QSize(135, 34);
    QTest::newRow("720") << 720 << QSize(935, 590) << QSize(866, 409) << QSize(87, 22);
}

void TstMultiFirmwareUpdate::layouts()
{
    QFETCH(int, resolution);
    QFETCH(QSize, minimum);
    QFETCH(QSize, table);
    QFETCH(QSize, button);
    // Has to be set before the dialog is built, as the sizes checked below are those of the new
    // dialog.
    appResolution = resolution;
    // An empty device list is enough here, and it also shows that the start button stays disabled
    // while no row can be ticked.
    auto dialog = makeDialog({});
    for (const char *name :
         {"scrollArea", "scrollAreaWidgetContents", "labelTitleText", "radioButtonAutoUpdate",
          "radioButtonManualUpdate", "lineEditFirmwareFilePath", "toolButtonSelectManualFirmware",
          "tableWidgetMultiFirmwareUpdate", "pushButtonSwitchOnOff"}) {
        QWidget *widget = dialog->findChild<QWidget *>(QLatin1String(name));
        QVERIFY2(widget && widget->parentWidget() != dialog.get(), name); // from the form, not a fallback
    }
    for (const char *name :
         {"verticalLayout", "verticalLayout_2", "horizontalLayout", "verticalLayout_4", "verticalLayout_3"})
        QVERIFY2(dialog->findChild<QLayout *>(QLatin1String(name)), name);
    QWidget *form = child<QWidget>(dialog.get(), "DialogMultiFirmwareUpdate");
    QVERIFY(form);
    QCOMPARE(form->minimumSize(), minimum);
    QCOMPARE(child<QTableWidget>(dialog.get(), "tableWidgetMultiFirmwareUpdate")->minimumSize(), table);
    QCOMPARE(child<QPushButton>(dialog.get(), "pushButtonSwitchOnOff")->minimumSize(), button);
    QVERIFY(!child<QPushButton>(dialog.get(), "pushButtonSwitchOnOff")->isEnabled());
    QVERIFY(child<QRadioButton>(dialog.get(), "radioButtonAutoUpdate")->isChecked());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Firmware Update"));
    // Qt adds the system menu hint by itself; the help button stays off.
    for (Qt::WindowType flag :
         {Qt::Dialog, Qt::WindowTitleHint, Qt::CustomizeWindowHint, Qt::WindowCloseButtonHint})
        QVERIFY(dialog->windowFlags().testFlag(flag));
    QVERIFY(!dialog->windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
    QVERIFY(!dialog->windowFlags().testFlag(Qt::WindowMinMaxButtonsHint));
    auto *tableWidget = child<QTableWidget>(dialog.get(), "tableWidgetMultiFirmwareUpdate");
    QCOMPARE(tableWidget->columnCount(), 8);
    QVERIFY(qobject_cast<CheckboxHeader *>(tableWidget->horizontalHeader()));
    QCOMPARE(tableWidget->horizontalHeaderItem(6)->text(), QStringLiteral("Server FW Ver."));
    // Pictures are saved only if this variable names a folder. The folder has to exist, since
    // saving doesn't create it and the check would fail.
    const QString shots = qEnvironmentVariable("FIRMWARE_TEST_SHOTS");
    if (!shots.isEmpty()) {
        dialog->resize(dialog->minimumSize());
        QVERIFY(dialog->grab().save(shots + QStringLiteral("/firmware-%1.png").arg(resolution)));
    }
    // The manual mode names column 6 after the file.
    child<QRadioButton>(dialog.get(), "radioButtonManualUpdate")->click();
    QCOMPARE(tableWidget->horizontalHeaderItem(6)->text(), QStringLiteral("FW File Availability"));
}

void TstMultiFirmwareUpdate::twoCamerasOfOneFamilyShareOneDownload()
{
    const int h = Util::getModelFamily(QStringLiteral("BX-H400"));
    Cam &a = addCamera(QStringLiteral("BX-H400"));
    Cam &b = addCamera(QStringLiteral("BX-H400"));
    auto dialog = makeReadyDialog({a.did, b.did});
    QCOMPARE(cell(dialog.get(), 0, 6), NewFirmware);
    QCOMPARE(cell(dialog.get(), 0, 7), QStringLiteral("New version available"));
    checkAndStart(dialog.get(), {0, 1});
    // Both cameras were updated in the run, yet the package was requested once. The single log
    // line with the path of the unpacked file shows the same for the extraction.
    QCOMPARE(packageGets(h), 1);
    QCOMPARE(logs->texts().filter(QStringLiteral("autoFirmwareFullFilePath=")).size(), 1);
    const QByteArray expected = sha256(firmware.value(h));
    for (Cam *cam : {&a, &b}) {
        // The run ends once every byte is sent; the camera records the
        // upload when it has read the whole body.
        QTRY_COMPARE_WITH_TIMEOUT(cam->sim->events().uploads.size(), 1, WaitMs);
        const QList<CameraEvents::Upload> uploads = cam->sim->events().uploads;
        QCOMPARE(uploads.size(), 1);
        QCOMPARE(uploads.first().sha256, expected);
        QCOMPARE(uploads.first().target, QStringLiteral("/system/"));
        // The done stamp, no start stamp left.
        QVERIFY(!stored(cam->did).lastUpdateDoneTime.isEmpty());
        QVERIFY(stored(cam->did).lastUpdateExeTime.isEmpty());
    }
    // The row may still show its progress when the run ends; the final text comes with the
    // camera's answer, so this is polled.
    QTRY_COMPARE_WITH_TIMEOUT(cell(dialog.get(), 1, 7), QStringLiteral("Upload completed"), WaitMs);
    // The download's progress is logged by tens, each step once, up to 100.
    const QStringList progress = logs->texts().filter(QStringLiteral(" Download progress=["));
    QVERIFY(!progress.isEmpty());
    int previous = 0;
    for (const QString &line : progress) {
        // Takes the text between the last opening bracket and the next closing one, so a line
        // ending in "progress=[40]" gives 40.
        const int value = line.section(QLatin1Char('['), -1).section(QLatin1Char(']'), 0, 0).toInt();
        // Starting from 0, each value must be a multiple of ten and larger than the one before. A
        // repeated step fails, and so would a second download, whose progress would start low
        // again.
        QVERIFY2(value % 10 == 0 && value > previous, qPrintable(progress.join(QLatin1String(" | "))));
        previous = value;
    }
    QCOMPARE(previous, 100);
    // FIRMWARE_TEST_SHOTS=<folder>: a picture of the dialog after the run.
    const QString shots = qEnvironmentVariable("FIRMWARE_TEST_SHOTS");
    if (!shots.isEmpty()) {
        dialog->resize(dialog->minimumSize());
        QVERIFY(dialog->grab().save(shots + QStringLiteral("/firmware-after-run.png")));
    }
    // A closed dialog after the run answers 22.
    dialog->show();
    dialog->close();
    QCOMPARE(dialog->result(), DialogMultiFirmwareUpdate::ResultUpdated);
}

// A failed download must not be remembered as the family's package. The second camera tries again,
// so there are two requests here against one in twoCamerasOfOneFamilyShareOneDownload().
void TstMultiFirmwareUpdate::packageNotFoundDownloadsAgain()
{
    const int h = Util::getModelFamily(QStringLiteral("BX-H400"));
    Cam &a = addCamera(QStringLiteral("BX-H400"));
    Cam &b = addCamera(QStringLiteral("BX-H400"));
    auto dialog = makeReadyDialog({a.did, b.did});
    // Added after the dialog has read its configuration and for the package path only, so the rows
    // can still be ticked and the failure falls into the run.
    server->addFault(HttpFault::withStatus(packageUrlPath(h), 404));
    checkAndStart(dialog.get(), {0, 1});
    QCOMPARE(cell(dialog.get(), 0, 7), QStringLiteral("Download failed"));
    QCOMPARE(cellColour(dialog.get(), 0, 7), QColor(255, 0, 0));
    QCOMPARE(cell(dialog.get(), 1, 7), QStringLiteral("Download failed"));
    QCOMPARE(packageGets(h), 2);
    QVERIFY(a.sim->events().uploads.isEmpty());
    QVERIFY(b.sim->events().uploads.isEmpty());
}

void TstMultiFirmwareUpdate::packageNotAZip()
{
    const int h = Util::getModelFamily(QStringLiteral("BX-H400"));
    // Replaces the package served by init(). The download succeeds with these bytes, so the
    // unpacking is the step that fails.
    server->addFile(packageUrlPath(h), QByteArray("this is not a zip archive"));
    Cam &a = addCamera(QStringLiteral("BX-H400"));
    auto dialog = makeReadyDialog({a.did});
    checkAndStart(dialog.get(), {0});
    QCOMPARE(cell(dialog.get(), 0, 7), QStringLiteral("Failed to unzip auto firmware file"));
    QCOMPARE(cellColour(dialog.get(), 0, 7), QColor(255, 0, 0));
    QCOMPARE(logs->count(QStringLiteral("Failed to unzip auto firmware file=[")), 1);
    QVERIFY(a.sim->events().uploads.isEmpty());
    // A run that ends before the upload must not leave a start stamp behind.
    QVERIFY(stored(a.did).lastUpdateExeTime.isEmpty());
}

// The two numbers are how often the camera should see each preparatory command. A model expects
// one kind of command or none at all, so a command sent to the wrong family fails the test as
// well.
void TstMultiFirmwareUpdate::preCommandsByFamily_data()
{
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("ledUpdates");
    QTest::addColumn<int>("ispEnables");
    QTest::newRow("BX-K100 pre-off") << "BX-K100" << 1 << 0;
    QTest::newRow("BX-F500 ISP") << "BX-F500" << 0 << 1;
    QTest::newRow("BX-S800 ISP") << "BX-S800" << 0 << 1;
    QTest::newRow("BX-O300 none") << "BX-O300" << 0 << 0;
}

void TstMultiFirmwareUpdate::preCommandsByFamily()
{
    QFETCH(QString, model);
    QFETCH(int, ledUpdates);
    QFETCH(int, ispEnables);
    Cam &cam = addCamera(model);
    auto dialog = makeReadyDialog({cam.did});
    checkAndStart(dialog.get(), {0});
    // The run ends once every byte is sent; the camera records the upload
    // when it has read the whole body.
    QTRY_COMPARE_WITH_TIMEOUT(cam.sim->events().uploads.size(), 1, WaitMs);
    const CameraEvents events = cam.sim->events();
    QCOMPARE(events.ledUpdates, ledUpdates);
    QCOMPARE(events.ispEnables, ispEnables);
    QCOMPARE(events.uploads.size(), 1);
    QCOMPARE(events.uploads.first().sha256, sha256(firmware.value(Util::getModelFamily(model))));
    // The preparatory command went out before the upload.
    const QList<HttpRequest> requests = cam.sim->http()->requests();
    // Position of the first request of each kind, with -1 for none. The conditional assignments in
    // the loop keep the first match, so later requests of the same kind don't move it.
    int commandAt = -1;
    int uploadAt = -1;
    for (int i = 0; i < requests.size(); ++i) {
        if (requests.at(i).query.contains(QLatin1String("set_update_led")) ||
            requests.at(i).query.contains(QLatin1String("web_fw_update")))
            commandAt = commandAt < 0 ? i : commandAt;
        if (requests.at(i).method == "POST")
            uploadAt = uploadAt < 0 ? i : uploadAt;
    }
    QVERIFY(uploadAt >= 0);
    if (ledUpdates + ispEnables > 0)
        QVERIFY(commandAt >= 0 && commandAt < uploadAt);
    else
        QCOMPARE(commandAt, -1);
}

void TstMultiFirmwareUpdate::preCommandNeverAnswered()
{
    Cam &cam = addCamera(QStringLiteral("BX-K100"));
    // The camera takes the command but never replies, so the dialog has to end the wait by its own
    // time-out.
    cam.sim->http()->addFault(HttpFault::noAnswer(QStringLiteral("/storks/")));
    auto dialog = makeReadyDialog({cam.did});
    QElapsedTimer clock;
    clock.start();
    checkAndStart(dialog.get(), {0});
    // Shows that the run waited for an answer and did not fail for some quicker reason.
    QVERIFY(clock.elapsed() >= PreCommandWaitMs);
    QCOMPARE(cell(dialog.get(), 0, 7), QStringLiteral("Upload Failed"));
    QCOMPARE(cellColour(dialog.get(), 0, 7), QColor(255, 0, 0));
    QVERIFY(cam.sim->events().uploads.isEmpty());
    QVERIFY(stored(cam.did).lastUpdateExeTime.isEmpty());
}

// Each row names a fault, the beginning of the status text and whether the done stamp is renewed.
// Only the beginning is compared, because the rest of a failure text is not fixed here.
void TstMultiFirmwareUpdate::uploadOutcomes_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("status");
    QTest::addColumn<bool>("done");
    QTest::newRow("stopped mid-upload") << "stop"
                                        << "Upload failed (" << false;
    // Once the whole body has been sent, a camera that stays silent still counts as updated: the
    // row keeps its 100 % and gets a new done stamp.
    QTest::newRow("silent after the body") << "silent"
                                           << "Uploading 100 %" << true;
    // The number in the row is not the HTTP status: the simulator answers 500, and the row is
    // expected to show 401.
    QTest::newRow("500 after the body") << "500"
                                        << "Upload failed (401 " << false;
    QTest::newRow("wrong password") << "password"
                                    << "Incorrect camera account or password" << false;
}

void TstMultiFirmwareUpdate::uploadOutcomes()
{
    QFETCH(QString, fault);
    QFETCH(QString, status);
    QFETCH(bool, done);
    const int h = Util::getModelFamily(QStringLiteral("BX-H400"));
    // Only this case needs the large package. It has to be served before the run, which is when
    // the package is downloaded.
    if (fault == QLatin1String("stop"))
        servePackage(h, StopMidUploadBytes);
    Cam &cam = addCamera(QStringLiteral("BX-H400"));
    // A recognisable old stamp lets the end of the test tell a kept stamp from a renewed or
    // cleared one. It is also old enough not to trigger the six-minute refusal shown in
    // rowStates().
    const QString previousDone = QStringLiteral("2020-01-02T03:04:05");
    {
        PTZDevice device = stored(cam.did);
        device.lastUpdateDoneTime = previousDone;
        QVERIFY(dataHandler->updatePTZDeviceData(device));
    }
    // The first three cases put a fault on the upload path. The wrong password needs none: it is
    // changed on the camera alone, so the one stored in the database no longer matches.
    if (fault == QLatin1String("stop"))
        cam.sim->http()->addFault(HttpFault::stopMidUpload(QStringLiteral("/system/"), 1000));
    else if (fault == QLatin1String("silent"))
        cam.sim->http()->addFault(HttpFault::silentAfterBody(QStringLiteral("/system/")));
    else if (fault == QLatin1String("500"))
        cam.sim->http()->addFault(HttpFault::withStatus(QStringLiteral("/system/"), 500));
    else
        cam.sim->update([](CameraConfig &c) { c.password = QStringLiteral("changed-on-camera"); });
    auto dialog = makeReadyDialog({cam.did});
    checkAndStart(dialog.get(), {0});
    // The run may end at 100 % before the camera's final answer.
    QTRY_COMPARE_WITH_TIMEOUT(logs->count(QStringLiteral("uploadFirmware result=[")), 1, UploadWaitMs);
    QVERIFY2(cell(dialog.get(), 0, 7).startsWith(status), qPrintable(cell(dialog.get(), 0, 7)));
    // Makes sure that the failure came from an unfinished body. If the whole package had fitted
    // into the buffers, the case would have tested a missing answer instead.
    if (fault == QLatin1String("stop")) {
        // The camera stopped reading while the body was still coming.
        bool stopped = false;
        for (const HttpRequest &request : cam.sim->http()->requests())
            stopped =
                stopped || (request.path.startsWith(QLatin1String("/system/")) && !request.bodyComplete);
        QVERIFY(stopped);
    }
    const PTZDevice after = stored(cam.did);
    // The start stamp is removed in each of the four outcomes; only the done stamp depends on how
    // the upload ended.
    QVERIFY(after.lastUpdateExeTime.isEmpty());
    if (done) {
        QVERIFY(after.lastUpdateDoneTime != previousDone);
        QVERIFY(!after.lastUpdateDoneTime.isEmpty());
        QCOMPARE(cellColour(dialog.get(), 0, 7), QColor(0, 200, 83));
    } else {
        QCOMPARE(after.lastUpdateDoneTime, previousDone);
        QCOMPARE(cellColour(dialog.get(), 0, 7), QColor(255, 0, 0));
    }
}

// The first camera never answers its preparatory command and so holds the run for
// PreCommandWaitMs, 800 ms. The conflict is posted after 200 ms, while the second camera is still
// waiting for its turn, and must be noticed before its upload starts.
void TstMultiFirmwareUpdate::conflictPostedDuringRunRefusesTheCamera()
{
    Cam &first = addCamera(QStringLiteral("BX-K100"));
    first.sim->http()->addFault(HttpFault::noAnswer(QStringLiteral("/storks/")));
    Cam &second = addCamera(QStringLiteral("BX-H400"));
    auto dialog = makeReadyDialog({first.did, second.did});
    const int secondDid = second.did;
    // Fires from the event loop inside checkAndStart(). The id is captured by value.
    QTimer::singleShot(200, this, [this, secondDid] {
        dataHandler->updatePTZDeviceIPConflict(secondDid, true);
        PTZDevice device = stored(secondDid);
        // Set on the copy that goes out with the message, so that the dialog gets the conflict
        // whatever the stored device says.
        device.isIPConflict = true;
        MsgUtil().postDevice(MsgPoster::MainPage, MsgKind::DeviceState, DeviceChangeList::ChangeIPConflict,
                             device);
    });
    checkAndStart(dialog.get(), {0, 1});
    // The two texts differ in one capital letter. "Upload Failed" is the unanswered preparatory
    // command, "Upload failed" the camera refused because of the conflict.
    QCOMPARE(cell(dialog.get(), 0, 7), QStringLiteral("Upload Failed"));
    QCOMPARE(cell(dialog.get(), 1, 7), QStringLiteral("Upload failed"));
    QCOMPARE(cellColour(dialog.get(), 1, 7), QColor(255, 0, 0));
    QVERIFY(second.sim->events().uploads.isEmpty());
    QVERIFY(stored(secondDid).lastUpdateExeTime.isEmpty());
}

void TstMultiFirmwareUpdate::closingAndEscape()
{
    Cam &cam = addCamera(QStringLiteral("BX-K100"));
    {
        // Before a run: 23.
        auto dialog = makeReadyDialog({cam.did});
        dialog->show();
        dialog->close();
        QCOMPARE(dialog->result(), DialogMultiFirmwareUpdate::ResultNotUpdated);
        QVERIFY(!dialog->isVisible());
    }
    cam.sim->http()->addFault(HttpFault::noAnswer(QStringLiteral("/storks/")));
    auto dialog = makeReadyDialog({cam.did});
    // Longer than the usual 800 ms, so that the attempts to close at 200 and 500 ms both fall well
    // inside the run.
    dialog->setPreCommandTimeoutMs(1500);
    dialog->show();
    DialogMultiFirmwareUpdate *raw = dialog.get();
    // Both start as false, so a timer that didn't fire during the run fails the test too.
    bool visibleAfterClose = false;
    bool visibleAfterEsc = false;
    QTimer::singleShot(200, this, [raw, &visibleAfterClose] {
        // The state is read straight after the attempt. The dialog has to be visible and still
        // running, which shows that the close was refused and not merely delayed.
        raw->close();
        visibleAfterClose =
            raw->isVisible() && raw->getUpdateState() == DialogMultiFirmwareUpdate::StateRunningAuto;
    });
    QTimer::singleShot(500, this, [raw, &visibleAfterEsc] {
        QTest::keyClick(raw, Qt::Key_Escape);
        visibleAfterEsc =
            raw->isVisible() && raw->getUpdateState() == DialogMultiFirmwareUpdate::StateRunningAuto;
    });
    checkAndStart(raw, {0});
    QVERIFY(visibleAfterClose);
    QVERIFY(visibleAfterEsc);
    QVERIFY(boxes->waitForBoxes(2));
    QCOMPARE(boxes->summaries()
                 .filter(QStringLiteral("FW update is in progress, please do not close the window."))
                 .size(),
             2);
    QVERIFY(raw->isVisible());
    // After the run Escape closes the dialog. The result is ResultUpdated although the only upload
    // failed: it tells that a run took place, not that it succeeded.
    QTest::keyClick(raw, Qt::Key_Escape);
    QCOMPARE(raw->result(), DialogMultiFirmwareUpdate::ResultUpdated);
}

void TstMultiFirmwareUpdate::configurationFaults()
{
    // The family of the BX-S800, whose row is the first one below.
    const QString swift = keys[6];
    serveConfig({swift});
    Cam &s = addCamera(QStringLiteral("BX-S800"));
    Cam &h = addCamera(QStringLiteral("BX-H400"));
    auto dialog = makeReadyDialog({s.did, h.did});
    QCOMPARE(dialog->getAutoState(), 6);
    QCOMPARE(cell(dialog.get(), 0, 7), QStringLiteral("Failed to parse auto cfg"));
    // The version was served, but without a path it is not shown: the family's entry counts as a
    // whole or not at all. The other family is not affected and its row can be ticked.
    QCOMPARE(cell(dialog.get(), 0, 6), QStringLiteral("Unknown Server FW Ver"));
    QVERIFY(!rowBox(dialog.get(), 0)->isEnabled());
    QVERIFY(rowBox(dialog.get(), 1)->isEnabled());
    QCOMPARE(configGets(), 1);
    // Incomplete: the auto mode downloads again; a complete one is kept.
    serveConfig();
    // Going to the manual mode and back is what makes the dialog look at its configuration again.
    child<QRadioButton>(dialog.get(), "radioButtonManualUpdate")->click();
    child<QRadioButton>(dialog.get(), "radioButtonAutoUpdate")->click();
    QTRY_COMPARE_WITH_TIMEOUT(dialog->getAutoState(), 5, WaitMs);
    QCOMPARE(configGets(), 2);
    child<QRadioButton>(dialog.get(), "radioButtonManualUpdate")->click();
    child<QRadioButton>(dialog.get(), "radioButtonAutoUpdate")->click();
    // A fixed wait, since there is no event to wait for when nothing should happen. A needless
    // download would show in the count below.
    QTest::qWait(300);
    QCOMPARE(configGets(), 2);
    QCOMPARE(dialog->getAutoState(), 5);
    // A configuration that is not INI text leaves every family missing.
    server->addFile(QStringLiteral("/VizUD/check4Update/CamUpdate.cfg"),
                    QByteArray("\x01\x02 not ini \xff", 13));
    // A new dialog is needed, because the open one keeps the complete configuration that it has
    // already read.
    auto garbled = makeReadyDialog({h.did});
    QCOMPARE(garbled->getAutoState(), 6);
    QCOMPARE(cell(garbled.get(), 0, 7), QStringLiteral("Failed to parse auto cfg"));
}

void TstMultiFirmwareUpdate::configurationServerDown()
{
    Cam &h = addCamera(QStringLiteral("BX-H400"));
    server->addFault(HttpFault::withStatus(QStringLiteral("/VizUD/check4Update/CamUpdate.cfg"), 404));
    // Not makeReadyDialog(), which doesn't stop at state 3 and would use up its full wait.
    auto dialog = makeDialog({h.did});
    QTRY_COMPARE_WITH_TIMEOUT(dialog->getAutoState(), 3, WaitMs);
    QVERIFY(boxes->waitForBoxes(1));
    QCOMPARE(
        boxes->summaries().first(),
        QStringLiteral("Warning|Failed to download auto update, please check your network connection and "
                       "try again."));
    refresh(dialog.get());
    QCOMPARE(cell(dialog.get(), 0, 7), QStringLiteral("Failed to dowload auto cfg"));
    QVERIFY(!rowBox(dialog.get(), 0)->isEnabled());
    // With the fault gone, the change of mode downloads again. The count of 2 at the end includes
    // the failed first request.
    server->clearFaults();
    child<QRadioButton>(dialog.get(), "radioButtonManualUpdate")->click();
    child<QRadioButton>(dialog.get(), "radioButtonAutoUpdate")->click();
    QTRY_COMPARE_WITH_TIMEOUT(dialog->getAutoState(), 5, WaitMs);
    QCOMPARE(configGets(), 2);
}

void TstMultiFirmwareUpdate::serverNotConfigured()
{
    Util::writeSettingString(QStringLiteral("Server"), QStringLiteral("DownloadUrl"), QString());
    Cam &h = addCamera(QStringLiteral("BX-H400"));
    {
        // The block ends the hidden instance before the visible one is made, so the box seen
        // further down can only come from the latter.
        FirmwareUpdateVerdicts hidden(dataHandler->getPTZDeviceList());
        QCOMPARE(hidden.dialog()->getAutoState(), 3);
        // Gives a box time to appear. The hidden instance must show none and writes a log line
        // instead.
        QTest::qWait(200);
        QVERIFY(boxes->boxes().isEmpty());
        // Without a configuration there is no verdict, so the evaluation must not be reported as
        // finished.
        QVERIFY(!hidden.isEvaluationFinished());
        QCOMPARE(logs->texts().filter(QStringLiteral("DownloadUrl is not set")).size(), 1);
    }
    auto dialog = makeDialog({h.did});
    // The state is already set when the constructor returns, as there is no request to wait for.
    QCOMPARE(dialog->getAutoState(), 3);
    QVERIFY(boxes->waitForBoxes(1));
    // Nothing was sent: the box names the missing setting and its file, not the network.
    QCOMPARE(boxes->summaries().first(),
             QStringLiteral(
                 "Warning|No download server is set. While Vantiro is not running, enter its address as "
                 "DownloadUrl in the [Server] section of %1.")
                 .arg(Util::getSystemSettingPath()));
    QCOMPARE(server->requestCount(), 0);
}

void TstMultiFirmwareUpdate::rowStates()
{
    Cam &conflict = addCamera(QStringLiteral("BX-H400"));
    dataHandler->updatePTZDeviceIPConflict(conflict.did, true);
    Cam &recent = addCamera(QStringLiteral("BX-H400"));
    {
        PTZDevice device = stored(recent.did);
        // 100 seconds ago lies inside the six minutes (360 seconds) during which a camera is
        // refused. The stamp is local time in ISO form and has to be stored before the dialog
        // copies the device.
        device.lastUpdateDoneTime = QDateTime::currentDateTime().addSecs(-100).toString(Qt::ISODate);
        QVERIFY(dataHandler->updatePTZDeviceData(device));
    }
    // Stored directly instead of through addCamera(), because this device has no simulator behind
    // it.
    PTZDevice ndi;
    ndi.cameraName = QStringLiteral("Studio NDI");
    ndi.cameraIP = QStringLiteral("10.9.9.9");
    ndi.cameraModel = QStringLiteral("NDI");
    ndi.hostNameType = USE_IP_MODE;
    QVERIFY(dataHandler->addDevice(ndi));
    dataHandler->updatePTZDeviceStatus(ndi.did, 1);
    auto dialog = makeReadyDialog({conflict.did, recent.did, ndi.did});
    QCOMPARE(cell(dialog.get(), 0, 3), QString());
    QCOMPARE(cell(dialog.get(), 0, 5), QString());
    QCOMPARE(cell(dialog.get(), 0, 7), QStringLiteral("IP Conflict."));
    QCOMPARE(cellColour(dialog.get(), 0, 7), QColor(255, 0, 0));
    QCOMPARE(cell(dialog.get(), 1, 7),
             QStringLiteral("Update prohibited within 6 minutes of the last update."));
    // The NDI row gives no reason; it is only shown in grey and can't be ticked.
    QCOMPARE(cell(dialog.get(), 2, 7), QString());
    QCOMPARE(cellColour(dialog.get(), 2, 2), QColor(128, 128, 128));
    for (int row = 0; row < 3; ++row)
        QVERIFY(!rowBox(dialog.get(), row)->isEnabled());
    // The header box checks none of them.
    QMetaObject::invokeMethod(dialog.get(), "checkAllFirmwareUpdateItem", Q_ARG(bool, true));
    for (int row = 0; row < 3; ++row)
        QVERIFY(!rowBox(dialog.get(), row)->isChecked());
}

void TstMultiFirmwareUpdate::manualFile()
{
    // The check of a manual file unpacks it with the real program, so the test means nothing
    // without it.
    if (ArchiveTool::findProgram().isEmpty())
        QSKIP("7za is not installed");
    Cam &s = addCamera(QStringLiteral("BX-S800"));
    Cam &h = addCamera(QStringLiteral("BX-H400"));
    const QString work = home.filePath(QStringLiteral("manual"));
    QDir().mkpath(work);
    // A manual file is an archive within an archive: the .dat holds fw.zip, and that holds
    // update/product.sh, whose echo line names the family. The name written here is keys[6], the
    // family of the BX-S800.
    const QString inner = work + QStringLiteral("/fw.zip");
    QVERIFY(
        writeZip(inner,
                 {folder(QStringLiteral("update")),
                  file(QStringLiteral("update/product.sh"), "#!/bin/sh\necho \"" + keys[6].toUtf8() + "\"\n"),
                  file(QStringLiteral("update/fw.bin"), firmwareBytes(QStringLiteral("bin"), 4000))},
                 true));
    const QString dat = work + QStringLiteral("/swift.dat");
    QVERIFY(writeZip(dat, {file(QStringLiteral("fw.zip"), readFile(inner))}));
    auto dialog = makeReadyDialog({s.did, h.did});
    QString askedFolder;
    QString askedFilter;
    DialogMultiFirmwareUpdate::setFileChooser(
        [&](QWidget *, const QString &, const QString &folder, const QString &filter) {
            askedFolder = folder;
            askedFilter = filter;
            return dat;
        });
    child<QRadioButton>(dialog.get(), "radioButtonManualUpdate")->click();
    // State 0 means that no file has been chosen yet.
    QCOMPARE(dialog->getManualState(), 0);
    refresh(dialog.get());
    QCOMPARE(cell(dialog.get(), 0, 6), QStringLiteral("No file"));
    QCOMPARE(cell(dialog.get(), 0, 7), QStringLiteral("No firmware file selected"));
    // The click returns after the chooser and the whole check of the file, so the state can be
    // compared at once.
    child<QToolButton>(dialog.get(), "toolButtonSelectManualFirmware")->click();
    QVERIFY(askedFolder.endsWith(QLatin1String("/Braxel/Vantiro/")));
    QCOMPARE(askedFilter, QStringLiteral("Dat (*.dat)"));
    // The two sixes are unrelated: the first is the state of a file that passed its check, the
    // second the family number found in it.
    QCOMPARE(dialog->getManualState(), 6);
    QCOMPARE(dialog->getManualFamily(), 6);
    refresh(dialog.get());
    QCOMPARE(cell(dialog.get(), 0, 6), QStringLiteral("Ready to go"));
    QCOMPARE(cell(dialog.get(), 0, 7), QStringLiteral("File available"));
    QCOMPARE(cell(dialog.get(), 1, 6), QStringLiteral("File do no match"));
    QVERIFY(!rowBox(dialog.get(), 1)->isEnabled());
    checkAndStart(dialog.get(), {0});
    QTRY_COMPARE_WITH_TIMEOUT(s.sim->events().uploads.size(), 1, WaitMs);
    const QList<CameraEvents::Upload> uploads = s.sim->events().uploads;
    QCOMPARE(uploads.size(), 1);
    // The chosen .dat is sent as it is. In the automatic mode the camera gets the file unpacked
    // from the downloaded archive.
    QCOMPARE(uploads.first().sha256, sha256(readFile(dat)));
    QVERIFY(h.sim->events().uploads.isEmpty());
}

void TstMultiFirmwareUpdate::secondFileWhileChecking()
{
    // The unpacking program is replaced by one that hangs, so the first check is still running
    // when a second file is chosen.
    Cam &s = addCamera(QStringLiteral("BX-S800"));
    const QString fake = installFake7za(home.filePath(QStringLiteral("fake7za")));
    QVERIFY(!fake.isEmpty());
    // Set through the environment, which the started program inherits.
    qputenv("FAKE7ZA_MODE", "hang");
    qputenv("FAKE7ZA_PIDFILE", home.filePath(QStringLiteral("fake7za.pid")).toUtf8());
    const QString dat = home.filePath(QStringLiteral("hanging.dat"));
    QVERIFY(writeFile(dat, "whatever"));
    auto dialog = makeReadyDialog({s.did});
    dialog->manualFileCheck().archiveTool().setProgram(fake);
    // Long enough for the second click after 300 ms to fall into the check, short enough to end
    // the hanging program soon afterwards.
    dialog->manualFileCheck().archiveTool().setTimeoutMs(3000);
    int asked = 0;
    DialogMultiFirmwareUpdate::setFileChooser(
        [&](QWidget *, const QString &, const QString &, const QString &) {
            ++asked;
            return dat;
        });
    child<QRadioButton>(dialog.get(), "radioButtonManualUpdate")->click();
    auto *select = child<QToolButton>(dialog.get(), "toolButtonSelectManualFirmware");
    // Stays at -1 if the timer never fires, which the comparison with 1, a check in progress,
    // would reveal.
    int stateDuringCheck = -1;
    QTimer::singleShot(300, this, [&] {
        stateDuringCheck = dialog->getManualState();
        select->click(); // a second file while the first is checked
    });
    select->click();
    // Reset before the first comparison, since a failed one would leave the function and pass the
    // mode on to later tests.
    qunsetenv("FAKE7ZA_MODE");
    // The chooser opens for the second click too; the refusal comes only after a file has been
    // chosen.
    QCOMPARE(asked, 2);
    QCOMPARE(stateDuringCheck, 1);
    QVERIFY(boxes->waitForBoxes(1));
    QCOMPARE(
        boxes->summaries().first(),
        QStringLiteral("Warning|Previous file is processing, please wait until the process is over and try "
                       "again.\nPlease close the warning dialog to continue the process."));
    // The running check went on to its end: the hanging program failed it.
    QCOMPARE(dialog->getManualState(), 4);
    refresh(dialog.get());
    QCOMPARE(cell(dialog.get(), 0, 7), QStringLiteral("Failed to unzip firmware file"));
    QCOMPARE(cell(dialog.get(), 0, 6), QStringLiteral("Check failed"));
}

void TstMultiFirmwareUpdate::hiddenInstanceBesideVisible()
{
    // One camera that can be updated and one for each reason against it: already up to date,
    // offline, not authorised and in conflict. Each other property is left as addCamera() sets it,
    // so a wrong verdict points to a single reason.
    Cam &ready = addCamera(QStringLiteral("BX-H400"));
    Cam &latest = addCamera(QStringLiteral("BX-H400"), NewFirmware);
    Cam &offline = addCamera(QStringLiteral("BX-F500"));
    dataHandler->updatePTZDeviceStatus(offline.did, 0);
    Cam &unauthorised = addCamera(QStringLiteral("BX-K100"));
    dataHandler->updatePTZDeviceAuthCode(unauthorised.did, DEVICE_AUTH_FAIL, 204);
    Cam &conflict = addCamera(QStringLiteral("BX-O300"));
    dataHandler->updatePTZDeviceIPConflict(conflict.did, true);

    auto visible = makeReadyDialog({ready.did, latest.did});
    auto hidden = std::make_unique<FirmwareUpdateVerdicts>(dataHandler->getPTZDeviceList());
    // Allows for both timings: a positive verdict is accepted only if the evaluation has already
    // finished.
    QVERIFY(!hidden->isReadyToUpdate(stored(ready.did)) || hidden->isEvaluationFinished());
    QTRY_VERIFY_WITH_TIMEOUT(hidden->isEvaluationFinished(), WaitMs);
    QVERIFY(!hidden->dialog()->isVisible());
    QVERIFY(hidden->isReadyToUpdate(stored(ready.did)));
    for (const Cam *cam : {&latest, &offline, &unauthorised, &conflict})
        QVERIFY2(!hidden->isReadyToUpdate(stored(cam->did)), qPrintable(stored(cam->did).cameraModel));

    // Each instance downloads into a folder of its own. Destroying one removes its folder and has
    // to leave the other's configuration alone, which is tried in both directions.
    const QString visibleFolder = visible->downloadFolder();
    const QString hiddenFolder = hidden->dialog()->downloadFolder();
    QVERIFY(!visibleFolder.isEmpty());
    QVERIFY(visibleFolder != hiddenFolder);
    QVERIFY(QFileInfo::exists(FirmwareFolders::configPath(hiddenFolder)));
    visible.reset();
    QVERIFY(!QFileInfo::exists(visibleFolder));
    QVERIFY(QFileInfo::exists(FirmwareFolders::configPath(hiddenFolder)));
    auto another = makeReadyDialog({ready.did});
    const QString anotherFolder = another->downloadFolder();
    hidden.reset();
    QVERIFY(!QFileInfo::exists(hiddenFolder));
    QVERIFY(QFileInfo::exists(FirmwareFolders::configPath(anotherFolder)));
}

void TstMultiFirmwareUpdate::staleFoldersRemoved()
{
    const QString root = FirmwareFolders::downloadRoot();
    QVERIFY(QDir().mkpath(root));
    // A process id above the largest the kernel hands out never runs.
    const QString stale = root + QStringLiteral("4194999-1");
    // Carries the id of this running process, so it must be kept, as must the next one, whose name
    // has no process id in front.
    const QString own = root + QStringLiteral("%1-999").arg(QCoreApplication::applicationPid());
    const QString other = root + QStringLiteral("not-an-instance");
    for (const QString &folder : {stale, own, other})
        QVERIFY(writeFile(folder + QStringLiteral("/CamUpdate.cfg"), "x"));
    // Private, as an instance makes its folder (one open to others is kept).
    QVERIFY(QFile::setPermissions(stale, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // Building a dialog is what triggers the removal.
    auto dialog = makeDialog({});
    QVERIFY(!QFileInfo::exists(stale));
    QVERIFY(QFileInfo::exists(own));
    QVERIFY(QFileInfo::exists(other));
    QVERIFY(QDir(dialog->downloadFolder())
                .dirName()
                .startsWith(QStringLiteral("%1-").arg(QCoreApplication::applicationPid())));
    // Cleared by hand, as the dialogs leave both of them alone.
    QVERIFY(FirmwareFolders::removeTree(own));
    QVERIFY(FirmwareFolders::removeTree(other));
}

void TstMultiFirmwareUpdate::dailyCheckUsesTheHiddenDialog()
{
    Cam &ready = addCamera(QStringLiteral("BX-H400"));
    Cam &latest = addCamera(QStringLiteral("BX-O300"), NewFirmware);
    // Emptied so that a value from an earlier run can't influence this check.
    Util::writeSettingString(FirmwareCheckObj::settingsGroup(), FirmwareCheckObj::settingsKey(), QString());
    // From here on the daily check takes its verdicts from a hidden dialog. The factory is static,
    // so the last line of the test puts an empty one back.
    FirmwareUpdateVerdicts::install();
    NotificationTiming timing;
    // Leaves the hidden dialog time to fetch and read the configuration before its verdicts are
    // taken.
    timing.verdictDelayMs = 1500;
    FirmwareCheckObj check(timing);
    // Connected before the check starts, so that the signal can't be missed.
    QSignalSpy finished(&check, &FirmwareCheckObj::signalGetVersionFinish);
    check.getFirmwareVersion();
    auto *verdicts = dynamic_cast<FirmwareUpdateVerdicts *>(check.verdictSource());
    QVERIFY(verdicts);
    QVERIFY(!verdicts->dialog()->parent());
    QCOMPARE(verdicts->dialog()->deviceList().size(), 2);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, WaitMs);
    QVERIFY(check.isDeviceUpdatable(ready.did));
    QVERIFY(!check.isDeviceUpdatable(latest.did));
    QVERIFY(!verdicts->dialog()->isVisible());
    FirmwareCheckObj::setVerdictFactory(FirmwareVerdictFactory());
}

void TstMultiFirmwareUpdate::busNoticeNotAcquired()
{
    Cam &h = addCamera(QStringLiteral("BX-H400"));
    auto dialog = makeReadyDialog({h.did});
    MsgHandler *bus = TemplateUtil<MsgHandler>::acquireInstantiate();
    const int keptMs = bus->getDeleteTime();
    // Messages are now freed after 20 ms, long before the dialog gets to read this one. The old
    // value is kept and restored, as the bus is shared with the rest of the run.
    bus->setDeleteTime(20);
    // Earlier messages go first, so that the count below moves for this notice
    // alone and not for an older one freed late.
    const auto busDrained = [bus] { return bus->queuedCount() == 0 && bus->waitDeleteCount() == 0; };
    QElapsedTimer waited;
    waited.start();
    // Sleeps instead of using QTest::qWait(), which would run events and let the dialog handle its
    // messages.
    while (!busDrained() && waited.elapsed() < WaitMs)
        QThread::msleep(10);
    QVERIFY(busDrained());
    const int freedBefore = bus->freedCount();
    PTZDevice changed = stored(h.did);
    changed.cameraName = QStringLiteral("Renamed");
    QVERIFY(MsgUtil().postDevice(MsgPoster::MainPage, MsgKind::DeviceState, DeviceChangeList::ChangeStatus,
                                 changed));
    // The GUI thread runs no events meanwhile: the bus frees the notice first.
    waited.restart();
    // Both conditions are needed: the count shows that the notice was freed, and the empty queues
    // show that nothing else is pending.
    while ((bus->freedCount() == freedBefore || !busDrained()) && waited.elapsed() < WaitMs)
        QThread::msleep(10);
    QVERIFY(bus->freedCount() > freedBefore);
    QVERIFY(busDrained());
    // Only this wait runs events again. The dialog now receives the notice, finds its data gone
    // and reports that in a box; its device entry stays as it was.
    QVERIFY(boxes->waitForBoxes(1));
    QVERIFY2(boxes->summaries().first().startsWith(QStringLiteral(
                 "Error|DialogMultiFirmwareUpdate::handleMsgStructNotify ; msgHandler->accquireData(")),
             qPrintable(boxes->summaries().first()));
    QCOMPARE(dialog->deviceList().first().cameraName, stored(h.did).cameraName);
    bus->setDeleteTime(keptMs);
    TemplateUtil<MsgHandler>::release(bus);
    // A notice that arrives in time replaces the entry.
    QVERIFY(MsgUtil().postDevice(MsgPoster::MainPage, MsgKind::DeviceState, DeviceChangeList::ChangeStatus,
                                 changed));
    QTRY_COMPARE_WITH_TIMEOUT(dialog->deviceList().first().cameraName, QStringLiteral("Renamed"), WaitMs);
}

void TstMultiFirmwareUpdate::usageEvents()
{
    // The user's consent to usage data is stored before the manager is created, so that the events
    // are produced at all.
    QSettings(QSettings::NativeFormat, QSettings::UserScope, "Braxel", "Vantiro")
        .setValue("UserDataCollectAgree", 1);
    gaManager = new GoogleAnalyticsManager;
    Cam &h = addCamera(QStringLiteral("BX-H400"));
    auto dialog = makeReadyDialog({h.did});
    auto *header = qobject_cast<CheckboxHeader *>(
        child<QTableWidget>(dialog.get(), "tableWidgetMultiFirmwareUpdate")->horizontalHeader());
    QVERIFY(header && header->isCheckable());
    // Emitted directly, as a click on the header's box would do. The second emission also unticks
    // the row, which checkAndStart() needs because its click toggles.
    emit header->checkStausChange(true);
    QVERIFY(rowBox(dialog.get(), 0)->isChecked());
    emit header->checkStausChange(false);
    // An empty path is what a cancelled chooser returns. The event for the button is expected all
    // the same.
    DialogMultiFirmwareUpdate::setFileChooser(
        [](QWidget *, const QString &, const QString &, const QString &) { return QString(); });
    child<QRadioButton>(dialog.get(), "radioButtonManualUpdate")->click();
    child<QToolButton>(dialog.get(), "toolButtonSelectManualFirmware")->click();
    emit child<QLineEdit>(dialog.get(), "lineEditFirmwareFilePath")->editingFinished();
    child<QRadioButton>(dialog.get(), "radioButtonAutoUpdate")->click();
    refresh(dialog.get());
    checkAndStart(dialog.get(), {0});
    QStringList names;
    QStringList statuses;
    for (const QString &body : logs->matching(QStringLiteral("GoogleAnalyticsManager::makeGABody "))) {
        const int at = body.indexOf(QLatin1String("\"ButtonName\":\""));
        QVERIFY(at >= 0);
        // 14 is the length of the searched text "ButtonName":" with its quotes and colon, so the
        // name starts there and runs to the next quote. The 10 for "Status":" below is counted in
        // the same way.
        const QString name = body.mid(at + 14).section(QLatin1Char('"'), 0, 0);
        // Repeats that follow each other are merged, so ticking and unticking all rows gives one
        // entry. The two status values checked at the end tell them apart.
        if (names.isEmpty() || names.last() != name)
            names << name;
        const int status = body.indexOf(QLatin1String("\"Status\":\""));
        if (status >= 0)
            statuses << body.mid(status + 10).section(QLatin1Char('"'), 0, 0);
    }
    QCOMPARE(names,
             (QStringList{"DialogFirmwareCheckBoxAll", "DialogFirmwareManual", "DialogFirmwareFileSelect",
                          "DialogFirmwareFilePath", "DialogFirmwareAuto", "DialogFirmwareStart"}));
    QVERIFY(statuses.contains(QStringLiteral("SetAll_1")));
    QVERIFY(statuses.contains(QStringLiteral("SetAll_0")));
    // The pointer is global and is cleared after the deletion, so that later code doesn't use the
    // deleted manager.
    delete gaManager;
    gaManager = nullptr;
}

QTEST_MAIN(TstMultiFirmwareUpdate)
#include "tst_multifirmwareupdate.moc"
