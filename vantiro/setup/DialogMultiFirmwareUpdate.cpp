/*
 * Updates the firmware of several cameras from one dialog, either with packages a download server
 * offers or with one file the operator picks. While idle, a timer rebuilds the row texts and check
 * boxes once a second from the device list and from autoState or manualState, which the
 * configuration download and the file check move along. The start button runs the checked rows in
 * order: fetch and unpack the package if needed, send a preparing command to some model families,
 * then queue the upload. That run stays inside one slot and polls in waits that process events, so
 * answers, progress and bus messages arrive meanwhile. Answers find their row through link ids, in
 * uploadItems for camera commands and in the family entries for downloads.
 */
#include "DialogMultiFirmwareUpdate.h"

#include "DialogBusSubscription.h"
#include "FirmwareFolders.h"
#include "FirmwarePackage.h"
#include "FirmwareUpdateConfig.h"

#include <AppGlobals.h>
#include <AppLog.h>
#include <AppUiLoader.h>
#include <CgiErrorMsg.h>
#include <CgiUtil.h>
#include <CheckboxHeader.h>
#include <DataFolder.h>
#include <DataHandler.h>
#include <DownloadUtil.h>
#include <FileChooser.h>
#include <FormChild.h>
#include <GoogleAnalyticsManager.h>
#include <HeldFolder.h>
#include <LayoutUtil.h>
#include <MsgStruct.h>
#include <TemplateUtil.h>
#include <VantiroResources.h>
#include <WidgetUtil.h>
#include <WindowTitle.h>

#include <QAbstractItemDelegate>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMetaEnum>
#include <QNetworkReply>
#include <QPushButton>
#include <QRadioButton>
#include <QReadLocker>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStandardPaths>
#include <QStyleOptionViewItem>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWriteLocker>

#include <atomic>
#include <cerrno>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

// Stays outside the unnamed namespace: Q_INIT_RESOURCE declares the resource's init function where
// it is expanded, and inside a namespace that declaration would name a function that does not
// exist.
static void initFirmwareUpdateQrc()
{
    Q_INIT_RESOURCE(firmwareupdate);
    Q_INIT_RESOURCE(deviceimport);
}

namespace {
const QColor Red(255, 0, 0);
const QColor Green(0, 200, 83);
const QColor White(255, 255, 255);
const QColor Grey(128, 128, 128);
// The family number that stands for no match. manualFamily holds it whenever no firmware file has
// been accepted, so comparisons with a camera's family have to rule it out first.
constexpr int NoFamily = 7;
// Starts with a slash because the constructor cuts trailing slashes from the server setting before
// it appends this path.
const char *const ConfigPath = "/VizUD/check4Update/CamUpdate.cfg";

// The folder of the last firmware file chosen in this run, for the next
// dialog's chooser (GUI thread).
QString &lastFirmwareFolder()
{
    // Built on the first call and shared by the dialogs of this process; it is empty until a file
    // has been chosen.
    static QString folder;
    return folder;
}

void ensureResources()
{
    static std::atomic<bool> done{false};
    // exchange() returns the former value, so only the first caller sees false and registers the
    // resources, even if two threads get here together.
    if (!done.exchange(true))
        initFirmwareUpdateQrc();
    ensureVantiroResources();
}

DialogMultiFirmwareUpdate::FileChooser &fileChooser()
{
    // Holds no function until setFileChooser() stores one; selectManualUpdateFile() tests for that
    // and then opens the ordinary file dialog.
    static DialogMultiFirmwareUpdate::FileChooser chooser;
    return chooser;
}

// Instance folders are named "<pid>-<n>" so that a later process can tell
// which ones were left behind by a process that no longer runs.
std::atomic<int> instanceCounter{0};

// Signal 0 delivers nothing and only asks whether the process exists. EPERM also means yes: it
// exists but belongs to another user.
bool processRuns(qint64 pid)
{
    // kill() takes 0 and negative numbers as process groups, so they must not get through to it.
    if (pid <= 0)
        return false;
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

// A new folder of this instance's in the download root, made by its name in
// the folder held, 0700 from the start.
QString createOwnFolder(const CheckedFolder &root)
{
    // A name can be taken already when an earlier process had the same pid and left its folder.
    // EEXIST therefore tries the next number, while another error, such as a full disk, would only
    // repeat and ends the loop.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = QStringLiteral("%1-%2").arg(::getpid()).arg(++instanceCounter);
        if (::mkdirat(root.folder().descriptor(), QFile::encodeName(name).constData(), 0700) == 0)
            return root.filePath(name) + QLatin1Char('/');
        if (errno != EEXIST)
            break;
    }
    // An empty result tells the constructor that there is no folder; the configuration download
    // then fails without sending anything.
    return QString();
}

// Turns a number such as 204 into its Qt name, AuthenticationRequiredError. A number the enum does
// not know gives an empty string.
QString networkErrorName(int code)
{
    const QMetaEnum meta = QMetaEnum::fromType<QNetworkReply::NetworkError>();
    const char *key = meta.valueToKey(code);
    return key ? QString::fromLatin1(key) : QString();
}

// An error the camera answered with after the whole body was sent: the
// content (201..299, a wrong account included) or server (401..499) ranges.
bool isCameraRefusal(int networkError)
{
    // For example 204 (authentication required) and 401 (internal server error) are answers from
    // the camera, while 2 (remote host closed) and 4 (timeout) are not and return false.
    return (networkError >= 201 && networkError <= 299) || (networkError >= 401 && networkError <= 499);
}
} // namespace

// The order matters: the widgets are found before anything is connected to them, the working
// folder exists before the configuration path is derived from it, and the table is set up before
// the rows are added. The mode that is checked starts last, because it already works on all of
// these.
DialogMultiFirmwareUpdate::DialogMultiFirmwareUpdate(DeviceList givenDevices, QWidget *parent,
                                                     Presentation how)
    : QDialog(parent), presentation(how)
{
    ensureResources();
    appLog(4,
           QStringLiteral("DialogMultiFirmwareUpdate::DialogMultiFirmwareUpdate ; devices=[%1] hidden=[%2]")
               .arg(givenDevices.size())
               .arg(how == Presentation::Hidden ? 1 : 0));
    lastFolder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) +
                 QStringLiteral("/Braxel/Vantiro/");
    layoutUtil = new LayoutUtil(this);
    QWidget *form = AppUiLoader::loadForm(this, QStringLiteral("DialogMultiFirmwareUpdate"));
    findWidgets(form);
    connectStatisticsHooks();
    devices = std::move(givenDevices);

    // Subscribed after devices has been filled, because a message is matched against the entries
    // of that list.
    bus = new DialogBusSubscription(QStringLiteral("DialogMultiFirmwareUpdate"), this,
                                    [this](MsgStruct &msg) { handleMsgStructNotify(msg); });

    WindowTitle::set(this, labelTitleText);
    // CustomizeWindowHint switches off the default title bar hints, so only the title and the
    // close button named here are asked for.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    lineEditFirmwareFilePath->clear();
    lineEditFirmwareFilePath->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    connect(radioButtonAutoUpdate, &QRadioButton::clicked, this,
            &DialogMultiFirmwareUpdate::clickedAutoUpdate);
    connect(radioButtonManualUpdate, &QRadioButton::clicked, this,
            &DialogMultiFirmwareUpdate::clickedManualUpdate);
    connect(toolButtonSelectManualFirmware, &QToolButton::clicked, this,
            &DialogMultiFirmwareUpdate::selectManualUpdateFile);
    connect(pushButtonSwitchOnOff, &QPushButton::clicked, this,
            &DialogMultiFirmwareUpdate::clickedSwitchOnOff);
    applyFonts();
    // Has to be idle before the rows are added: addDeviceRow() fills the status column only in
    // this state. autoState 0 in turn makes clickedAutoUpdate() fetch the configuration.
    updateState = StateIdle;
    autoState = 0;

    // Each acquireInstantiate() here is paired with a release() in the destructor.
    dataHandler = TemplateUtil<DataHandler>::acquireInstantiate();
    cgiUtil = TemplateUtil<CgiUtil>::acquireInstantiate();
    downloadUtil = TemplateUtil<DownloadUtil>::acquireInstantiate();
    // The signals carry a link id and the slots ignore ids this dialog has not recorded, so an
    // answer to some other request changes nothing here.
    connect(cgiUtil, &CgiUtil::popUploadProgressValue, this,
            &DialogMultiFirmwareUpdate::handleUploadProgressValue);
    connect(cgiUtil, &CgiUtil::replyFirmwareUploadResult, this,
            &DialogMultiFirmwareUpdate::handleFirmwareUploadResult);
    // Both kinds of preparing command report to the same slot; runPreCommand() waits for either in
    // the same way.
    connect(cgiUtil, &CgiUtil::replyPtzPreOffResult, this,
            &DialogMultiFirmwareUpdate::handlePrecedingCmdResult);
    connect(cgiUtil, &CgiUtil::replyEnableISP, this, &DialogMultiFirmwareUpdate::handlePrecedingCmdResult);
    connect(downloadUtil, &DownloadUtil::replyDownloadResult, this,
            &DialogMultiFirmwareUpdate::handleDownloadReply);
    connect(downloadUtil, &DownloadUtil::popProgressValue, this,
            &DialogMultiFirmwareUpdate::getDownloadProgressValue);

    // Created before setupTable(), which installs it as the table's header, and before
    // buildHeader(), which resets its check mark.
    checkboxHeader = new CheckboxHeader(Qt::Horizontal, tableWidgetMultiFirmwareUpdate);
    connect(checkboxHeader, &CheckboxHeader::checkStausChange, this,
            &DialogMultiFirmwareUpdate::checkAllFirmwareUpdateItem);
    connect(checkboxHeader, &CheckboxHeader::checkStausChange, this, [this](bool checked) {
        QString params;
        if (gaManager)
            params = gaManager->appendStringParam(QString(), QStringLiteral("Status"),
                                                  QStringLiteral("SetAll_%1").arg(checked ? 1 : 0));
        sendButtonClicked(QStringLiteral("CheckBoxAll"), params);
    });

    // Folders left by firmware dialogs of processes that ended go first; this
    // instance then works in a folder of its own.
    // The root lies in the data folder and is reached as CheckedFolder
    // reaches it: nobody else can change the way to it, so what the
    // downloads, the unpacking and 7za make below it by path stays there.
    const CheckedFolder root = DataFolder::reachLocal(QStringLiteral("FWDownload"));
    // Without a valid root the dialog still opens. instanceFolder then stays empty, and so does
    // the path the configuration would be saved to.
    if (root.isValid()) {
        removeStaleFolders(root.folder());
        instanceFolder = createOwnFolder(root);
    }
    if (instanceFolder.isEmpty())
        appLog(2, QStringLiteral("DialogMultiFirmwareUpdate::DialogMultiFirmwareUpdate ; no download folder "
                                 "below [%1] %2")
                      .arg(FirmwareFolders::downloadRoot(), root.problem()));
    QString server =
        Util::readSettingString(QStringLiteral("Server"), QStringLiteral("DownloadUrl")).trimmed();
    // Every trailing slash is cut, so a setting ending in two of them does not lead to a doubled
    // slash before ConfigPath. If nothing is set, the URL stays empty, which startConfigDownload()
    // takes as no server.
    while (server.endsWith(QLatin1Char('/')))
        server.chop(1);
    // -1 means that no download has been queued; handleDownloadReply() never matches an entry in
    // that state.
    cfgEntry.linkId = -1;
    if (!server.isEmpty())
        cfgEntry.url = server + QLatin1String(ConfigPath);
    cfgEntry.localPath = instanceFolder.isEmpty() ? QString() : FirmwareFolders::configPath(instanceFolder);
    // families and familyKeys run in parallel: entry f of both belongs to the family that
    // Util::getModelFamily() numbers f. Resizing one without the other would break the lookups in
    // the download slots.
    Util::getUpperCaseFamilyNames(familyKeys);
    families.resize(int(familyKeys.size()));

    setupTable();
    // Rows are added from 0 upwards because addDeviceRow() appends to lists that are later indexed
    // by row.
    for (int row = 0; row < devices.size(); ++row)
        addDeviceRow(row, devices.at(row));
    rowsBuilt = true;

    // The radio buttons report only real clicks, so the mode the form starts with has to be
    // entered by hand.
    if (radioButtonAutoUpdate->isChecked())
        clickedAutoUpdate();
    else if (radioButtonManualUpdate->isChecked())
        clickedManualUpdate();
    refreshTimer.setInterval(1000);
    connect(&refreshTimer, &QTimer::timeout, this,
            &DialogMultiFirmwareUpdate::updateFirmwareUpdateDeviceListStatus);
    refreshTimer.start();
    layoutUtil->setScrollAreaStyle(scrollArea);
}

// Stops whatever could still call into the dialog before its members go: child signals, the timer,
// then the answers of the two network helpers. Only after that are the helpers released and the
// files removed.
DialogMultiFirmwareUpdate::~DialogMultiFirmwareUpdate()
{
    // First: a window taken down while shown reports its focused field's
    // leaving only later, in QWidget's destructor.
    WidgetUtil::cutChildLinks(this);
    refreshTimer.stop();
    // Cut before the release below, so that no answer reaches a dialog that is partly taken down.
    if (cgiUtil)
        disconnect(cgiUtil, nullptr, this, nullptr);
    if (downloadUtil)
        disconnect(downloadUtil, nullptr, this, nullptr);
    if (manualFile) {
        manualFile->close();
        delete manualFile;
        manualFile = nullptr;
    }
    if (dataHandler)
        TemplateUtil<DataHandler>::release(dataHandler);
    if (cgiUtil)
        TemplateUtil<CgiUtil>::release(cgiUtil);
    if (downloadUtil)
        TemplateUtil<DownloadUtil>::release(downloadUtil);
    if (bus)
        bus->disconnectBus();
    delete bus;
    bus = nullptr;
    // Only this instance's folder: another dialog (the daily check's hidden
    // one) may still need its own files.
    QStringList kept;
    // An empty instanceFolder means that none could be created, and then there is nothing to
    // remove. What could not be deleted is listed in the log.
    if (!instanceFolder.isEmpty() && !FirmwareFolders::removeTree(instanceFolder, &kept))
        appLog(2, QStringLiteral("removeFWDir Fail,Dir=[%1] kept %2")
                      .arg(instanceFolder, HeldFolder::boundedList(kept)));
}

// Removes the folders of ended processes and returns how many went; the constructor does not use
// the number. Entries are examined and removed by name relative to the held folder, not by full
// path.
int DialogMultiFirmwareUpdate::removeStaleFolders(const HeldFolder &root)
{
    // Both ends are anchored and the first group is the pid: "4711-2" matches with 4711, while
    // "4711" or "4711-2.zip" is left alone.
    static const QRegularExpression pattern(QStringLiteral("^(\\d+)-\\d+$"));
    int removed = 0;
    const QStringList names = root.entryNames();
    for (const QString &name : names) {
        const QRegularExpressionMatch match = pattern.match(name);
        if (!match.hasMatch())
            continue;
        // Only a real folder of ours is an instance folder: another user's
        // under such a name is his, whatever it holds (the data folder's
        // check has moved it aside already). And only one 0700, as
        // createOwnFolder() makes it: one others could change may hold what
        // they moved there, another folder of the operator's among it.
        struct stat info;
        // AT_SYMLINK_NOFOLLOW examines a link itself instead of its target, so a symbolic link
        // fails the directory test and is skipped, as is an entry that cannot be examined.
        if (::fstatat(root.descriptor(), QFile::encodeName(name).constData(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid())
            continue;
        // The mask includes the setuid, setgid and sticky bits, so 0755 is kept but so is 01700;
        // only exactly 0700 goes on to removal.
        if ((info.st_mode & 07777) != S_IRWXU) {
            appLog(2,
                   QStringLiteral("DialogMultiFirmwareUpdate::removeStaleFolders ; [%1] kept: mode %2, not "
                                  "0700 as the download folders are made")
                       .arg(root.filePath(name))
                       .arg(uint(info.st_mode & 07777), 4, 8, QLatin1Char('0')));
            continue;
        }
        const qint64 pid = match.captured(1).toLongLong();
        // Folders with this process's own pid may belong to another open dialog. If an old pid has
        // been given to a new process, the folder stays until a dialog opens after that process
        // has ended.
        if (pid == ::getpid() || processRuns(pid))
            continue;
        QStringList kept;
        if (root.removeTree(name, &kept))
            ++removed;
        else
            appLog(2,
                   QStringLiteral("removeFWDir Fail,Dir=[%1] kept %2")
                       .arg(root.filePath(HeldFolder::printableName(name)), HeldFolder::boundedList(kept)));
    }
    return removed;
}

// Applies to the whole process, not to one dialog. Passing an empty function brings the ordinary
// file dialog back.
void DialogMultiFirmwareUpdate::setFileChooser(FileChooser chooser)
{
    fileChooser() = std::move(chooser);
}

// Fills the widget pointers from the loaded form. Widgets go through FormChild, which logs a
// missing name.
void DialogMultiFirmwareUpdate::findWidgets(QWidget *form)
{
    FormChild formChildren(
        form, this, QStringLiteral("DialogMultiFirmwareUpdate::DialogMultiFirmwareUpdate ; no widget %1"),
        FormChild::Missing::StandIn);
    if (form) {
        // Unlike the widgets, the layouts are looked up directly: findChild() gives null for a
        // missing name, and without a form they are not assigned at all. Check them before use.
        verticalLayout = form->findChild<QVBoxLayout *>(QStringLiteral("verticalLayout"));
        verticalLayout_2 = form->findChild<QVBoxLayout *>(QStringLiteral("verticalLayout_2"));
        horizontalLayout = form->findChild<QHBoxLayout *>(QStringLiteral("horizontalLayout"));
        verticalLayout_4 = form->findChild<QVBoxLayout *>(QStringLiteral("verticalLayout_4"));
        verticalLayout_3 = form->findChild<QVBoxLayout *>(QStringLiteral("verticalLayout_3"));
    }
    scrollArea = formChildren.get<QScrollArea>("scrollArea");
    scrollAreaWidgetContents = formChildren.get<QWidget>("scrollAreaWidgetContents");
    labelTitleText = formChildren.get<QLabel>("labelTitleText");
    radioButtonAutoUpdate = formChildren.get<QRadioButton>("radioButtonAutoUpdate");
    radioButtonManualUpdate = formChildren.get<QRadioButton>("radioButtonManualUpdate");
    lineEditFirmwareFilePath = formChildren.get<QLineEdit>("lineEditFirmwareFilePath");
    toolButtonSelectManualFirmware = formChildren.get<QToolButton>("toolButtonSelectManualFirmware");
    tableWidgetMultiFirmwareUpdate = formChildren.get<QTableWidget>("tableWidgetMultiFirmwareUpdate");
    pushButtonSwitchOnOff = formChildren.get<QPushButton>("pushButtonSwitchOnOff");
    if (!form) {
        // Without the form the radios would not be exclusive or checked.
        radioButtonAutoUpdate->setChecked(true);
    }
}

// Called before the constructor connects the working slots. Qt runs slots in the order they were
// connected, so the start click is reported before clickedSwitchOnOff() begins, which returns only
// when the whole run is over.
void DialogMultiFirmwareUpdate::connectStatisticsHooks()
{
    connect(pushButtonSwitchOnOff, &QPushButton::clicked, this,
            [this] { sendButtonClicked(QStringLiteral("Start")); });
    connect(toolButtonSelectManualFirmware, &QToolButton::clicked, this,
            [this] { sendButtonClicked(QStringLiteral("FileSelect")); });
    connect(radioButtonAutoUpdate, &QRadioButton::clicked, this,
            [this] { sendButtonClicked(QStringLiteral("Auto")); });
    connect(radioButtonManualUpdate, &QRadioButton::clicked, this,
            [this] { sendButtonClicked(QStringLiteral("Manual")); });
    // editingFinished comes with Return and also when the field loses focus, so it can fire
    // without any typing; this is the signal the destructor has to cut off early.
    connect(lineEditFirmwareFilePath, &QLineEdit::editingFinished, this,
            [this] { sendButtonClicked(QStringLiteral("FilePath")); });
}

void DialogMultiFirmwareUpdate::sendButtonClicked(const QString &suffix, const QString &params)
{
    // Without a statistics manager the call does nothing, so callers need not check for one.
    if (gaManager)
        gaManager->sendButtonClicked(gaPrefix + suffix, params);
}

// Runs at construction and again after a resolution change, so the scale is read here each time
// and not kept.
void DialogMultiFirmwareUpdate::applyFonts()
{
    const double scale = Util::getAppScale();
    util.setLanguageFont(labelTitleText, 14 * scale);
    for (QWidget *widget :
         {static_cast<QWidget *>(radioButtonAutoUpdate), static_cast<QWidget *>(radioButtonManualUpdate),
          static_cast<QWidget *>(lineEditFirmwareFilePath),
          static_cast<QWidget *>(toolButtonSelectManualFirmware),
          static_cast<QWidget *>(tableWidgetMultiFirmwareUpdate),
          static_cast<QWidget *>(pushButtonSwitchOnOff)})
        util.setLanguageFont(widget, 12 * scale);
}

// Prepares the table once, before any row is filled. The two connections at the end are made here
// so that the first texts of the rows already adjust the row heights.
void DialogMultiFirmwareUpdate::setupTable()
{
    QTableWidget *table = tableWidgetMultiFirmwareUpdate;
    WidgetUtil::clearTableWidget(table);
    table->setColumnCount(8);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setFocusPolicy(Qt::NoFocus);
    table->verticalHeader()->setHidden(true);
    WidgetUtil::setScrollBarStyle(table);
    widgetUtil.setNoFocusDelegate(table);
    // Must come before buildHeader(), which sets labels, widths and style on whatever header the
    // table has at that moment.
    table->setHorizontalHeader(checkboxHeader);
    buildHeader();
    table->setRowCount(devices.size());
    // Every text the rows get, and every column width (the status column
    // stretches with the dialog), may change how many lines a text takes.
    connect(table->model(), &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &topLeft, const QModelIndex &bottomRight) {
                for (int row = topLeft.row(); row <= bottomRight.row(); ++row)
                    fitRowHeight(row);
            });
    // A narrower column can wrap a text onto more lines in any row, so a width change measures all
    // rows again.
    connect(checkboxHeader, &QHeaderView::sectionResized, this, [this] {
        for (int row = 0; row < tableWidgetMultiFirmwareUpdate->rowCount(); ++row)
            fitRowHeight(row);
    });
}

// Asks the table's own delegate how tall each text in the row gets at its column's width, and
// takes the largest answer plus the clearance, but never less than the standard row height. With a
// standard of 30, a need of 40 gives 46, while a need of 20 gives 26 and therefore 30.
void DialogMultiFirmwareUpdate::fitRowHeight(int row)
{
    // Three pixels above and below a wrapped text.
    constexpr int Clearance = 3;
    QTableWidget *table = tableWidgetMultiFirmwareUpdate;
    if (row < 0 || row >= table->rowCount())
        return;
    // Each text's height as the table's delegate lays it out in its column.
    int need = 0;
    for (int column = 0; column < table->columnCount(); ++column) {
        const QTableWidgetItem *item = table->item(row, column);
        // Cells that hold a widget, such as the check box in column 0, are not drawn by the
        // delegate and do not count.
        if (!item || item->text().isEmpty() || table->cellWidget(row, column))
            continue;
        QStyleOptionViewItem option;
        option.initFrom(table);
        option.widget = table;
        option.font = table->font();
        option.fontMetrics = QFontMetrics(option.font);
        // The width is what matters here: with wrapping on, the delegate breaks the text at this
        // rectangle's width, so a wrong width would give a wrong number of lines.
        option.rect = QRect(0, 0, table->columnWidth(column), table->rowHeight(row));
        if (table->wordWrap())
            option.features |= QStyleOptionViewItem::WrapText;
        const QModelIndex index = table->model()->index(row, column);
        need = qMax(need, table->itemDelegate(index)->sizeHint(option, index).height());
    }
    const int height = qMax(Util::getRowHeight(), need + 2 * Clearance);
    // Setting a height lays the table out again, so an unchanged one is left as it is.
    if (table->rowHeight(row) != height)
        table->setRowHeight(row, height);
}

// Called on every mode change because the title of column 6 depends on the mode, and after a
// resolution change because the widths depend on the scale. It also clears the header's check mark
// and locks it until a refresh finds a row that can be updated.
void DialogMultiFirmwareUpdate::buildHeader()
{
    QTableWidget *table = tableWidgetMultiFirmwareUpdate;
    const bool oneWord = util.readLanguageSetting() == 1;
    const QString serverVersion =
        oneWord ? tr("Server") + tr("FW Ver.") : tr("Server") + QStringLiteral(" ") + tr("FW Ver.");
    const QStringList texts{QString(),
                            tr("Item"),
                            tr("Camera Name"),
                            tr("Model"),
                            tr("IP Info."),
                            tr("FW Ver."),
                            isAutoMode() ? serverVersion : tr("FW File Availability"),
                            tr("FW Update Status")};
    table->setHorizontalHeaderLabels(texts);
    const bool big = appResolution == 1080;
    // One width for each of the eight columns, scaled by the font factor: 245 at a factor of 1.2
    // becomes 294. A new column needs an entry in both tables and in texts, and the count in
    // setupTable() and in the loop has to follow. The last width is only a start, as that section
    // is stretched below.
    static const int wide[8] = {31, 46, 245, 195, 195, 159, 162, 15};
    static const int small[8] = {31, 32, 160, 110, 125, 105, 105, 15};
    for (int column = 0; column < 8; ++column)
        table->setColumnWidth(column, int((big ? wide[column] : small[column]) * util.fontScale));
    QHeaderView *header = table->horizontalHeader();
    WidgetUtil::setTableHeaderStyle(header);
    QFont font = header->font();
    util.setLanguageFont(header, 12 * Util::getAppScale());
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setMinimumSectionSize(int(50 * util.fontScale));
    TableUtil::fitColumnsToHeader(table);
    header->setStretchLastSection(true);
    WidgetUtil::setScrollBarPadding(table);
    checkboxHeader->setChecked(false);
    checkboxHeader->setCheckable(false);
}

// Appends one entry each to rowCheckBoxes and rowWasReady, whose index is used as the row number
// everywhere else. It must therefore be called once per row, in ascending order.
void DialogMultiFirmwareUpdate::addDeviceRow(int row, const PTZDevice &device)
{
    QTableWidget *table = tableWidgetMultiFirmwareUpdate;
    table->setRowHeight(row, Util::getRowHeight());
    auto *box = new QCheckBox(table);
    TableUtil::setTransparentCheckbox(box);
    WidgetUtil::setCheckboxStyle(box);
    // Stays locked until a refresh finds the row ready, so nothing can be ticked before the
    // firmware for it is known.
    box->setEnabled(false);
    table->setCellWidget(row, 0, box);
    rowCheckBoxes.append(box);
    rowWasReady.append(false);
    // clicked is used and not toggled, so that changes made by code, as in
    // checkAllFirmwareUpdateItem() and the refresh, do not run the slot.
    connect(box, &QCheckBox::clicked, this, &DialogMultiFirmwareUpdate::checkFirmwareUpdateItemSelectSlot,
            Qt::UniqueConnection);
    const bool ndi = device.cameraModel == QLatin1String("NDI");
    auto setItem = [&](int column, const QString &text) {
        auto *item = new QTableWidgetItem(text);
        if (ndi)
            item->setForeground(Grey);
        table->setItem(row, column, item);
    };
    setItem(1, QString::number(row + 1));
    setItem(2, device.cameraName);
    setItem(3, device.cameraModel);
    tableUtil.setDeviceCellLabel(table, row, 4, device.getCameraIP(), 12, device);
    setItem(5, device.firmwareVer);
    setItem(6, tr("Checking"));
    table->setItem(row, 7, new QTableWidgetItem());
    if (updateState == StateIdle) {
        QColor colour = White;
        const QString text = statusText(device, colour);
        TableUtil::setCellText(table, row, 7, text, &colour);
    }
}

bool DialogMultiFirmwareUpdate::isAutoMode() const
{
    // Also false while the button has not been found yet, which counts as manual mode.
    return radioButtonAutoUpdate && radioButtonAutoUpdate->isChecked();
}

DeviceList DialogMultiFirmwareUpdate::deviceList()
{
    // The lock is held just for the copy. The caller works on its own list and does not see later
    // bus messages in it.
    QReadLocker lock(&deviceLock);
    return devices;
}

PTZDevice DialogMultiFirmwareUpdate::deviceAt(int row)
{
    QReadLocker lock(&deviceLock);
    // A row outside the list gives a default device instead of failing, so a caller has to expect
    // an empty record.
    return row >= 0 && row < devices.size() ? devices.at(row) : PTZDevice();
}

// ---- Row states and texts ----

int DialogMultiFirmwareUpdate::rowState(const PTZDevice &device)
{
    // The number returned sums up why a row can or cannot be updated; rowReady() accepts just one
    // value per mode, 6 in auto and 13 in manual. The order sets the priority: a recent update (1)
    // and an unreachable camera (2) are reported before the model is looked at (0), and only then
    // does the mode count.
    const int status = device.getDeviceStatus();
    if (status == 3 || status == 4)
        return 1;
    if (status == 0 || status == 2)
        return 2;
    if (Util::getModelFamily(device.cameraModel) == NoFamily || Util::isUnsupportedModel(device.cameraModel))
        return 0;
    if (isAutoMode()) {
        // A family offered without a package (or a version) has nothing to
        // install: as if nothing were configured for it.
        if (FirmwareUpdateConfig::familyHasConfig(families, device.cameraModel) == 0 &&
            !device.firmwareVer.isEmpty())
            return FirmwareUpdateConfig::NoServerVersion;
        return FirmwareUpdateConfig::compareVersion(families, device.cameraModel, device.firmwareVer);
    }
    // State 5, a file that was unpacked but not accepted, falls to the default. With a file for
    // family 3, a camera of family 3 gets 13 and one of family 5 gets 12.
    switch (manualState) {
    case 0:
    case 1:
    case 3:
        return lineEditFirmwareFilePath->text().isEmpty() ? 7 : 8;
    case 2:
        return 9;
    case 4:
        return 10;
    case 6:
        return manualFamily != NoFamily && Util::getModelFamily(device.cameraModel) == manualFamily ? 13 : 12;
    default:
        return 11;
    }
}

// Adds the two conditions rowState() does not look at: the camera account must have been accepted
// and the address must not be in conflict. The refresh unlocks a row's check box only when this is
// true.
bool DialogMultiFirmwareUpdate::rowReady(const PTZDevice &device)
{
    if (device.getAuthStatus() != DEVICE_AUTH_SUCCESS || device.isIPConflict)
        return false;
    return rowState(device) == (isAutoMode() ? 6 : 13);
}

bool DialogMultiFirmwareUpdate::isReadyToUpdate(const PTZDevice &device)
{
    return rowReady(device);
}

// The first condition that applies decides the text, so the order is the priority: a camera that
// is both in conflict and offline reads "IP Conflict." The colour is set ahead for the group of
// returns that follows it, so a return moved to another place may change its colour. An empty text
// makes the refresh leave the cell as it is.
QString DialogMultiFirmwareUpdate::statusText(const PTZDevice &device, QColor &colour)
{
    colour = White;
    const int status = device.getDeviceStatus();
    if (status == 3 || status == 4)
        return tr("Update prohibited within 6 minutes of the last update.");
    colour = Red;
    if (device.hostNameType == HOST_NAME_UNKNOWN)
        return tr("Unknown IP Info.");
    if (device.hostNameType == HOST_NAME_ERROR)
        return tr("Look up IP failed.");
    if (device.isIPConflict)
        return tr("IP Conflict.");
    colour = White;
    if (device.cameraModel == QLatin1String("NDI"))
        return QString();
    if (status == 0 || status == 2)
        return tr("Camera is offline or IP changed.");
    if (Util::isUnsupportedModel(device.cameraModel))
        return tr("Prohibit to update unsupported camera");
    colour = Red;
    if (device.getAuthStatus() == DEVICE_AUTH_UNKNOW) {
        QString text = tr("Unauthorized camera account or password");
        // Code 0 adds nothing. Code 204 adds "204:AuthenticationRequiredError" after the
        // translated words.
        if (const int code = device.getAuthErrorCode())
            text +=
                tr(", ") + tr("error code") + QStringLiteral(": %1:%2").arg(code).arg(networkErrorName(code));
        return text;
    }
    if (device.getAuthStatus() == DEVICE_AUTH_FAIL)
        return tr("Incorrect camera account or password");
    // Without the test for NoFamily, a camera of no known family would match while no file has
    // been accepted, because both sides would then be 7.
    const bool familyMatches =
        manualFamily != NoFamily && Util::getModelFamily(device.cameraModel) == manualFamily;
    if (!isAutoMode()) {
        switch (manualState) {
        case 2:
            return tr("Failed to open firmware file");
        case 4:
            return tr("Failed to unzip firmware file");
        case 5:
            colour = White;
            return tr("This firmware file doesn't support the camera model");
        case 6:
            colour = familyMatches ? Green : White;
            return familyMatches ? tr("File available")
                                 : tr("This firmware file doesn't support the camera model");
        case 0:
        case 1:
        case 3:
            colour = White;
            return lineEditFirmwareFilePath->text().isEmpty() ? tr("No firmware file selected")
                                                              : tr("Analyzing firmware file");
        default:
            break;
        }
    } else {
        // The colour is still red at this point, so both failures below are shown in red; it turns
        // white only for the results of the comparison.
        if (autoState == 3)
            return tr("Failed to dowload auto cfg");
        // In state 6 single families may lack an entry, and only their cameras get this text.
        // Cameras of the other families go on to the version comparison.
        if (autoState == 6 && FirmwareUpdateConfig::familyHasConfig(families, device.cameraModel) == 0)
            return tr("Failed to parse auto cfg");
        colour = White;
        if (autoState == 5 || autoState == 6) {
            switch (FirmwareUpdateConfig::compareVersion(families, device.cameraModel, device.firmwareVer)) {
            case FirmwareUpdateConfig::NoDeviceVersion:
                return tr("Failed to recognize camera FW ver");
            case FirmwareUpdateConfig::NoServerVersion:
                return tr("Failed to recognize camera model");
            case FirmwareUpdateConfig::UpToDate:
                return tr("You already have the latest version");
            default:
                return tr("New version available");
            }
        }
        if (autoState == 0 || autoState == 1 || autoState == 2 || autoState == 4)
            return tr("Checking") + QString(dotCount, QLatin1Char('.'));
    }
    return QString();
}

QString DialogMultiFirmwareUpdate::columnSixText(const PTZDevice &device)
{
    if (isAutoMode()) {
        QString version;
        // A failed download is said once, in the status column; nothing is
        // being checked any more.
        if (autoState == 3)
            return QString();
        // 3 has been dealt with above, so this covers 0, 1, 2 and 4, the states before the
        // configuration has been read.
        if (autoState <= 4)
            return tr("Checking") + QString(dotCount, QLatin1Char('.'));
        if (autoState == 5) {
            version = FirmwareUpdateConfig::serverVersionOf(families, device.cameraModel);
        } else if (autoState == 6) {
            const int has = FirmwareUpdateConfig::familyHasConfig(families, device.cameraModel);
            if (has == 0)
                return tr("Unknown Server FW Ver");
            version = FirmwareUpdateConfig::serverVersionOf(families, device.cameraModel);
        } else {
            return QString();
        }
        // No version for this model in the configuration: the text tells a model that is known as
        // unsupported from one that is not known.
        if (version.isEmpty())
            return Util::isUnsupportedModel(device.cameraModel) ? tr("Unsupported camera model")
                                                                : tr("Unknown camera model");
        return version;
    }
    switch (manualState) {
    case 0:
        return lineEditFirmwareFilePath->text().isEmpty() ? tr("No file") : tr("Checking");
    case 1:
    case 3:
        return tr("Checking") + QString(dotCount, QLatin1Char('.'));
    case 6:
        return manualFamily != NoFamily && Util::getModelFamily(device.cameraModel) == manualFamily
                   ? tr("Ready to go")
                   : tr("File do no match");
    case 2:
    case 4:
    case 5:
        return tr("Check failed");
    default:
        return QString();
    }
}

// Rebuilds the rows from the device list. The timer calls it, and so do the slots that want a
// change seen at once. It does nothing outside the idle state, because during and after a run the
// status column holds the progress and results written by setStatus().
void DialogMultiFirmwareUpdate::updateFirmwareUpdateDeviceListStatus()
{
    if (updateState != StateIdle)
        return;
    // A refresh already under way is not waited for; this call is dropped and the next tick
    // catches up.
    if (!refreshMutex.tryLock())
        return;
    // Runs 0, 1, 2, 3 and back to 0, which is the number of dots after "Checking".
    dotCount = (dotCount + 1) % 4;
    if (rowsBuilt) {
        DeviceList copy;
        {
            // Bus messages write to the list, so it is copied under the lock and the slower work
            // on the cells is done without it.
            QReadLocker lock(&deviceLock);
            copy = devices;
        }
        QTableWidget *table = tableWidgetMultiFirmwareUpdate;
        for (int row = 0; row < copy.size() && row < rowCheckBoxes.size(); ++row) {
            PTZDevice d = copy.at(row);
            // Model and version are blanked in the copy only. With an address conflict it is not
            // certain which camera they belong to, and the stored record must keep them for when
            // the conflict ends.
            if (d.isIPConflict) {
                d.cameraModel.clear();
                d.firmwareVer.clear();
            }
            const bool ndi = d.cameraModel == QLatin1String("NDI");
            const QColor *itemColour = ndi ? &Grey : nullptr;
            TableUtil::setCellText(table, row, 3, d.cameraModel, itemColour);
            tableUtil.setDeviceCellLabel(table, row, 4, d.getCameraIP(), 12, d);
            TableUtil::setCellText(table, row, 5, d.firmwareVer, itemColour);
            TableUtil::setCellText(table, row, 6, columnSixText(d), itemColour);
            QColor colour = White;
            const QString status = statusText(d, colour);
            if (!status.isEmpty())
                TableUtil::setCellText(table, row, 7, status, &colour);
            const bool ready = rowReady(d);
            QCheckBox *box = rowCheckBoxes.at(row);
            // Unticked as well as locked, because startUpdate() picks its rows by the tick alone
            // and would otherwise include a camera that is no longer ready.
            if (!ready)
                box->setChecked(false);
            box->setEnabled(ready);
            // Logged only when the readiness changes; otherwise the same line would be written
            // every second.
            if (isAutoMode() && ready != rowWasReady.at(row)) {
                if (ready)
                    appLog(7, QStringLiteral("NewFW=[%1] model=[%2] ip=[%3] deviceFW=[%4]")
                                  .arg(columnSixText(d), HeldFolder::printableName(d.cameraModel),
                                       d.getCameraIP(), HeldFolder::printableName(d.firmwareVer)));
                else if (rowState(d) == 4)
                    appLog(7, QStringLiteral("null numberCfgFirmwareVer=[%1] model=[%2] ip=[%3]")
                                  .arg(FirmwareUpdateConfig::serverVersionOf(families, d.cameraModel),
                                       HeldFolder::printableName(d.cameraModel), d.getCameraIP()));
            }
            rowWasReady[row] = ready;
        }
        // false leaves the header's own tick alone and only brings its lock and the start button
        // in line with the rows.
        checkFirmwareUpdateItemSelect(false);
    }
    refreshMutex.unlock();
}

// ---- Modes ----

void DialogMultiFirmwareUpdate::clickedAutoUpdate()
{
    // Entering the mode locks and unticks everything first, because a tick made for the chosen
    // file says nothing about the server's version. The next refresh unlocks the rows that are
    // ready.
    checkboxHeader->setCheckable(false);
    checkboxHeader->setChecked(false);
    pushButtonSwitchOnOff->setEnabled(false);
    lineEditFirmwareFilePath->setEnabled(false);
    toolButtonSelectManualFirmware->setEnabled(false);
    buildHeader();
    checkAllFirmwareUpdateItem(false);
    // A new download starts only if none was made (0), the last one failed (3) or its content may
    // be incomplete (6). In 1, 2 and 4 one is still being handled, and in 5 the configuration is
    // there.
    if (autoState == 0 || autoState == 3 || autoState == 6) {
        updateFirmwareUpdateDeviceListStatus();
        startConfigDownload();
    }
}

void DialogMultiFirmwareUpdate::startConfigDownload()
{
    // Set before the checks below, since configDownloadFailed() replaces it with 3.
    autoState = 1;
    if (cfgEntry.url.isEmpty() || cfgEntry.localPath.isEmpty()) {
        // Nothing to ask: no server configured, or no folder to save into.
        cfgEntry.linkId = -1;
        // If both the server and the folder are missing, the unset server is the one reported.
        configDownloadFailed(cfgEntry.url.isEmpty());
        return;
    }
    // The id is stored before the download starts, so that handleDownloadReply() recognises the
    // answer however soon it comes.
    cfgEntry.linkId = downloadUtil->addDownload(cfgEntry.url, cfgEntry.localPath);
    downloadUtil->startDownload(cfgEntry.linkId);
}

void DialogMultiFirmwareUpdate::configDownloadFailed(bool serverUnset)
{
    autoState = 3;
    // The rows say so at once (the warning below waits for the operator).
    updateFirmwareUpdateDeviceListStatus();
    // A hidden dialog only logs an unset server. Other failures still bring up the warning, even
    // when the dialog itself is not shown.
    if (serverUnset && presentation == Presentation::Hidden) {
        appLog(3, QStringLiteral("DialogMultiFirmwareUpdate ; [Server] DownloadUrl is not set, the firmware "
                                 "update configuration is not downloaded"));
        return;
    }
    if (serverUnset)
        appLog(3, QStringLiteral("DialogMultiFirmwareUpdate ; [Server] DownloadUrl is not set"));
    // Nothing was sent without a server: the network is not the cause then.
    const QString text =
        serverUnset
            ? tr("No download server is set. While Vantiro is not running, enter its address as DownloadUrl "
                 "in the [Server] section of %1.")
                  .arg(Util::getSystemSettingPath())
            : tr("Failed to download auto update, please check your network connection and "
                 "try again.");
    // Shown once the caller's slot has returned (the constructor included).
    QTimer::singleShot(0, this, [text] { WidgetUtil::showMessage(tr("Warning"), text, nullptr); });
}

void DialogMultiFirmwareUpdate::clickedManualUpdate()
{
    checkboxHeader->setCheckable(false);
    checkboxHeader->setChecked(false);
    pushButtonSwitchOnOff->setEnabled(false);
    lineEditFirmwareFilePath->setEnabled(true);
    toolButtonSelectManualFirmware->setEnabled(true);
    buildHeader();
    checkAllFirmwareUpdateItem(false);
    // In 1 and 3 a check is under way and in 6 a file has been accepted, so there is nothing to
    // redo. After a failure, or with no check made yet, the file is checked again on entering the
    // mode.
    if (manualState == 1 || manualState == 3 || manualState == 6)
        return;
    if (!resetManualFile())
        return;
    runManualCheck();
}

// Takes the chosen file through the states of manualState: 1 opened, 3 unpacked, 6 accepted with
// its family known. The failures are 2 for opening, 4 for unpacking and 5 for a file that is not
// accepted. The short waits between the steps let events through, so a refresh can show the state
// in between. With no path the state stays 0.
void DialogMultiFirmwareUpdate::runManualCheck()
{
    // A call that arrives during one of the waits below finds the mutex taken and is dropped, so
    // two checks never work in the same folder at once.
    if (!manualCheckMutex.tryLock())
        return;
    const QString path = lineEditFirmwareFilePath->text();
    if (!path.isEmpty()) {
        if (!manualFile)
            manualFile = new QFile(path);
        else
            manualFile->setFileName(path);
        Util::waitMs(10);
        if (!manualFile->open(QIODevice::ReadOnly)) {
            manualState = 2;
        } else {
            manualState = 1;
            Util::waitMs(10);
            if (!manualCheck.unpackManualFile(path, instanceFolder, innerArchivePath)) {
                manualState = 4;
            } else {
                manualState = 3;
                Util::waitMs(10);
                int family = NoFamily;
                const bool ok =
                    manualCheck.checkManualFirmwareFile(innerArchivePath, instanceFolder, familyKeys, family);
                // The family counts only if the check succeeded; otherwise NoFamily keeps every
                // row from matching.
                manualFamily = ok ? family : NoFamily;
                manualState = ok ? 6 : 5;
            }
        }
        appLog(4, QStringLiteral("DialogMultiFirmwareUpdate ; manual file [%1] manualState=[%2] family=[%3]")
                      .arg(HeldFolder::printableName(path))
                      .arg(manualState)
                      .arg(manualFamily));
    }
    manualCheckMutex.unlock();
}

// Forgets the current file and goes back to state 0. Returns false if a running check has not let
// go of the mutex after about a second; nothing has been changed then, and the caller must not
// start a new check.
bool DialogMultiFirmwareUpdate::resetManualFile()
{
    if (!manualCheckMutex.tryLock()) {
        // A check running inside a wait of this thread cannot end while we
        // block, so the wait processes events as the check's own waits do.
        QElapsedTimer clock;
        clock.start();
        bool held = false;
        while (!held && clock.elapsed() < 1000) {
            Util::waitMs(10);
            held = manualCheckMutex.tryLock();
        }
        if (!held)
            return false;
    }
    if (manualFile) {
        manualFile->close();
        delete manualFile;
        manualFile = nullptr;
    }
    manualState = 0;
    manualFamily = NoFamily;
    manualCheckMutex.unlock();
    return true;
}

void DialogMultiFirmwareUpdate::selectManualUpdateFile()
{
    // The English shown is "Firmware File" (the translation files): a file is chosen here.
    const QString caption = tr("Firmware Folder");
    const QString filter = QStringLiteral("Dat (*.dat)");
    const QString start = ::FileChooser::startFolder({lastFirmwareFolder(), lastFolder});
    const QString chosen = fileChooser() ? fileChooser()(this, caption, start, filter)
                                         : ::FileChooser::openFile(this, caption, start, filter);
    if (chosen.isEmpty())
        return;
    // Done before the path or the folder is touched, so a refusal leaves the field showing the
    // file that is still being processed.
    if (!resetManualFile()) {
        WidgetUtil::showMessage(
            tr("Warning"),
            tr("Previous file is processing, please wait until the process is over and try "
               "again.") +
                QStringLiteral("\n") + tr("Please close the warning dialog to continue the process."),
            nullptr);
        return;
    }
    // Keeps the slash: "/a/b/x.dat" gives "/a/b/".
    lastFolder = chosen.left(chosen.lastIndexOf(QLatin1Char('/')) + 1);
    lastFirmwareFolder() = lastFolder;
    lineEditFirmwareFilePath->setText(chosen);
    // The rows show the new state at once, and restarting the timer gives a full second until the
    // next tick.
    refreshTimer.stop();
    updateFirmwareUpdateDeviceListStatus();
    refreshTimer.start();
    // manualState is 0 after the reset, so this call goes on to check the new path.
    clickedManualUpdate();
}

// ---- Check boxes ----

void DialogMultiFirmwareUpdate::checkAllFirmwareUpdateItem(bool isCheck)
{
    // Locked boxes end up unticked whatever is asked. Since code does not trigger clicked, the
    // start button is not updated here; the next refresh does that.
    for (QCheckBox *box : qAsConst(rowCheckBoxes))
        box->setChecked(box->isEnabled() ? isCheck : false);
}

void DialogMultiFirmwareUpdate::checkFirmwareUpdateItemSelectSlot()
{
    // A click by the operator, so the header's tick follows the rows as well.
    checkFirmwareUpdateItemSelect(true);
}

// Derives the header and the start button from the unlocked rows. With three unlocked and two of
// them ticked, the button is enabled and, if updateAll is set, the header loses its tick.
void DialogMultiFirmwareUpdate::checkFirmwareUpdateItemSelect(bool updateAll)
{
    bool anyUnchecked = false;
    bool anyEnabled = false;
    bool anyChecked = false;
    for (QCheckBox *box : qAsConst(rowCheckBoxes)) {
        if (!box->isEnabled())
            continue;
        anyEnabled = true;
        if (box->isChecked())
            anyChecked = true;
        else
            anyUnchecked = true;
        // Once both a ticked and an unticked box have been seen, further rows cannot change the
        // outcome.
        if (anyEnabled && anyChecked && anyUnchecked)
            break;
    }
    if (updateAll)
        checkboxHeader->setChecked(!anyUnchecked);
    // Only ever unlocks the header; it is locked again by buildHeader(), by a mode change and by
    // the start of a run.
    if (anyEnabled)
        checkboxHeader->setCheckable(true);
    pushButtonSwitchOnOff->setEnabled(anyChecked);
}

// ---- Downloads ----

void DialogMultiFirmwareUpdate::handleDownloadReply(qint64 downloadId, bool ok, const QString &fullPath)
{
    appLog(4,
           QStringLiteral("handleDownloadReply result=[%1],FileFullPath=[%2]").arg(ok ? 1 : 0).arg(fullPath));
    // The configuration and the firmware packages share this slot and are told apart by link id.
    // The test for -1 keeps an entry that was never queued from matching.
    if (downloadId == cfgEntry.linkId && cfgEntry.linkId != -1) {
        if (ok) {
            autoState = 2;
            cfgEntry.localPath = fullPath;
            autoState = 4;
            // Fills families and gives the state that lasts, 5 or 6 in the texts above. The 2 and
            // 4 set just before are passed within this one call.
            autoState =
                FirmwareUpdateConfig::parseUpdateConfig(fullPath, instanceFolder, familyKeys, families);
            appLog(4, QStringLiteral("Download AutoCfg File") + QStringLiteral(" Successful"));
        } else {
            appLog(4, QStringLiteral("Download AutoCfg File") + QStringLiteral(" Failed"));
            configDownloadFailed(false);
        }
        return;
    }
    for (int f = 0; f < families.size(); ++f) {
        FirmwareFamilyEntry &entry = families[f];
        if (entry.linkId != downloadId || entry.linkId == -1)
            continue;
        if (ok) {
            entry.localPath = fullPath;
            // These two flags are what updateDeviceAuto() polls for. The link id stays as it is,
            // which tells later rows of the family that the package has already been asked for.
            entry.downloaded = true;
        } else {
            entry.downloadFailed = true;
        }
        appLog(4, QStringLiteral("Download ") + familyKeys[size_t(f)] +
                      (ok ? QStringLiteral(" File Successful") : QStringLiteral(" File Failed")));
        return;
    }
}

void DialogMultiFirmwareUpdate::getDownloadProgressValue(qint64 linkId, int percent)
{
    for (int f = 0; f < families.size(); ++f) {
        FirmwareFamilyEntry &entry = families[f];
        if (entry.linkId != linkId || linkId == -1)
            continue;
        // Shown in the row that started the download; other cameras of the same family show
        // nothing of it.
        setStatus(entry.progressRow, tr("Downloading") + QStringLiteral(" %1 %").arg(percent), Green);
        if (!entry.downloaded && !entry.downloadFailed) {
            if (entry.lastPercent < 100)
                entry.lastPercent = percent;
            // Writes about one log line per ten percent: 10 is logged and moves the mark to 20, 15
            // is not logged, 20 is. After 100 lastPercent becomes 101, which ends the logging for
            // this download.
            if (entry.lastPercent / 10 > 0 && percent >= entry.nextLogPercent && entry.lastPercent <= 100) {
                appLog(4, familyKeys[size_t(f)] +
                              QStringLiteral(" Download progress=[%1]").arg((entry.lastPercent / 10) * 10));
                entry.nextLogPercent += 10;
            }
            if (entry.lastPercent > 99)
                entry.lastPercent = 101;
        }
        return;
    }
}

// ---- The run ----

void DialogMultiFirmwareUpdate::clickedSwitchOnOff()
{
    // The same button starts the run and, once that is over, closes the dialog. Clicks in between
    // are ignored.
    if (updateState == StateFinished) {
        done(ResultUpdated);
        return;
    }
    if (updateState != StateIdle)
        return;
    // Not started again afterwards, so the results of the run stay in the rows until the dialog
    // closes.
    refreshTimer.stop();
    // Records the mode for the whole run; startUpdate() reads it from here.
    updateState = isAutoMode() ? StateRunningAuto : StateRunningManual;
    pushButtonSwitchOnOff->setText(tr("Processing"));
    radioButtonAutoUpdate->setEnabled(false);
    radioButtonManualUpdate->setEnabled(false);
    lineEditFirmwareFilePath->setEnabled(false);
    toolButtonSelectManualFirmware->setEnabled(false);
    // Locks the boxes without clearing the ticks, which startUpdate() reads next.
    for (QCheckBox *box : qAsConst(rowCheckBoxes))
        box->setEnabled(false);
    pushButtonSwitchOnOff->setEnabled(false);
    checkboxHeader->setCheckable(false);
    // Returns only when every upload has an outcome. Events are processed meanwhile, which is why
    // all controls had to be locked first and why closing is refused during the run.
    startUpdate();
    pushButtonSwitchOnOff->setText(tr("Close"));
    pushButtonSwitchOnOff->setEnabled(true);
    updateState = StateFinished;
}

// Works in two parts: the ticked rows are started one after the other, then all uploads are waited
// for together. A package download or a preparing command holds up the next row, but an upload
// does not, so several cameras can be uploading at once.
void DialogMultiFirmwareUpdate::startUpdate()
{
    QList<int> rows;
    for (int row = 0; row < rowCheckBoxes.size(); ++row) {
        if (rowCheckBoxes.at(row)->isChecked())
            rows.append(row);
    }
    const bool autoMode = updateState == StateRunningAuto;
    const QString manualPath = lineEditFirmwareFilePath->text();
    for (int row : qAsConst(rows)) {
        if (autoMode)
            updateDeviceAuto(row);
        else
            uploadFirmware(row, manualPath);
    }
    for (;;) {
        bool pending = false;
        for (const UploadItem &item : qAsConst(uploadItems)) {
            // An upload is pending while it has neither a result nor 100 %. Entries of preparing
            // commands never hold the loop up, because runPreCommand() always leaves them with a
            // result. There is no time limit here, so each upload relies on cgiUtil to report an
            // end.
            if (item.result == 0 && item.progress != 100)
                pending = true;
        }
        if (!pending)
            break;
        Util::waitMs(100);
    }
}

void DialogMultiFirmwareUpdate::updateDeviceAuto(int row)
{
    // The record as it stands now: a conflict or address change announced
    // while earlier cameras ran applies to this one.
    const PTZDevice d = deviceAt(row);
    const int f = Util::getModelFamily(d.cameraModel);
    // The family number is used as an index below, so a model without an entry has to end here.
    if (f < 0 || f >= families.size()) {
        setStatus(row, tr("Failed to analyze camera model"), Red);
        return;
    }
    for (;;) {
        // Looked up again on every pass, since the wait below lets other slots run that work on
        // these entries.
        FirmwareFamilyEntry &e = families[f];
        // The first row of a family queues the download. Later rows find the id set and the
        // package there, and leave the loop after one pass.
        if (e.linkId == -1) {
            e.progressRow = row;
            e.downloaded = false;
            e.downloadFailed = false;
            e.lastPercent = 0;
            e.nextLogPercent = 10;
            if (e.url.isEmpty() || e.localPath.isEmpty()) {
                e.downloadFailed = true;
            } else {
                e.linkId = downloadUtil->addDownload(e.url, e.localPath);
                downloadUtil->startDownload(e.linkId);
            }
        }
        const bool finished = e.downloaded || e.downloadFailed;
        Util::waitMs(100);
        if (finished)
            break;
    }
    FirmwareFamilyEntry &e = families[f];
    if (e.downloadFailed) {
        setStatus(row, tr("Download failed"), Red);
        // Lets the next ticked camera of this family try the download again instead of failing
        // with it.
        e.linkId = -1;
        return;
    }
    // Unpacked once per family and then reused. If the unpacking fails, the path stays empty and
    // the next row of the family tries again with the package already downloaded.
    if (e.firmwarePath.isEmpty()) {
        e.firmwarePath = FirmwarePackage::unzipAutoFirmware(
            e.localPath, FirmwareFolders::familyFolder(instanceFolder, familyKeys[size_t(f)]));
        if (e.firmwarePath.isEmpty()) {
            // Its name is the file name of a URL the download server gave.
            appLog(2, QStringLiteral("Failed to unzip auto firmware file=[%1]")
                          .arg(HeldFolder::printableName(e.localPath)));
            setStatus(row, tr("Failed to unzip auto firmware file"), Red);
            return;
        }
    }
    uploadFirmware(row, e.firmwarePath);
}

void DialogMultiFirmwareUpdate::uploadFirmware(int row, const QString &path)
{
    PTZDevice d = deviceAt(row);
    appLog(4, QStringLiteral("uploadFirmware row=[%1],name=[%2],IP=[%3],MAC=[%4],FWver=[%5],Model=[%6]")
                  .arg(row)
                  .arg(HeldFolder::printableName(d.cameraName), d.getCameraIP(),
                       HeldFolder::printableName(d.cameraMAC), HeldFolder::printableName(d.firmwareVer),
                       HeldFolder::printableName(d.cameraModel)));
    // The reason is already in the status column when this returns false.
    if (!runPreCommand(row, d))
        return;
    // The pre-command's wait may have brought news of this camera.
    d = deviceAt(row);
    PTZDevice stored;
    // The done time from before this update, taken from the stored record if there is one. It must
    // be read before the times are changed below, because handleFirmwareUploadResult() puts it
    // back if the camera refuses the firmware after 100 %.
    QString previousDone = d.lastUpdateDoneTime;
    if (dataHandler && dataHandler->getPTZDeviceData(d.did, stored))
        previousDone = stored.lastUpdateDoneTime;
    // Of the three flags, the second is passed here before sending, the first when an upload is
    // done and the third when it has failed.
    dataHandler->updateDeviceUpdateTime(d, false, true, false);
    const qint64 linkId = cgiUtil->sendUploadFirmwareFile(d, path);
    if (linkId < 0) {
        appLog(2, QStringLiteral("uploadFirmware refused row=[%1],name=[%2],IP=[%3]")
                      .arg(row)
                      .arg(HeldFolder::printableName(d.cameraName), d.getCameraIP()));
        setStatus(row, tr("Upload failed"), Red);
        dataHandler->updateDeviceUpdateTime(d, false, false, true);
        return;
    }
    UploadItem item;
    item.row = row;
    item.upload = true;
    item.did = d.did;
    item.previousDoneTime = previousDone;
    // The answers look their entry up by link id and are dropped if there is none, so nothing that
    // processes events may come between sending and this line.
    uploadItems.insert(linkId, item);
}

// Sends the command some families need before an upload and waits for the answer. Family 0 gets
// one command, families 3, 5 and 6 another, and the rest go straight on. True means that the
// upload may follow.
bool DialogMultiFirmwareUpdate::runPreCommand(int row, const PTZDevice &d)
{
    const int f = Util::getModelFamily(d.cameraModel);
    qint64 linkId = -1;
    if (f == 0)
        linkId = cgiUtil->sendPTZUpdatePreOff(d);
    else if (f == 3 || f == 5 || f == 6)
        linkId = cgiUtil->sendEnableISP(d);
    else
        return true;
    if (linkId < 0) {
        appLog(2, QStringLiteral("runPreCommand refused row=[%1],name=[%2],IP=[%3]")
                      .arg(row)
                      .arg(HeldFolder::printableName(d.cameraName), d.getCameraIP()));
        setStatus(row, tr("Upload failed"), Red);
        return false;
    }
    // upload stays false, which marks the entry as a preparing command for the answer slots. Its
    // result is 0 while open, 1 for failed and 2 for done.
    UploadItem item;
    item.row = row;
    item.did = d.did;
    uploadItems.insert(linkId, item);
    QElapsedTimer clock;
    clock.start();
    // The entry is fetched anew each time, because the wait lets other slots change the map;
    // handlePrecedingCmdResult() sets the result during it.
    while (uploadItems.value(linkId).result == 0 && clock.elapsed() <= preCommandTimeoutMs)
        Util::waitMs(100);
    UploadItem &current = uploadItems[linkId];
    if (current.result == 2)
        return true;
    if (current.result == 1)
        return false;
    // Marks the command as given up, so that an answer arriving later finds a result and is
    // ignored.
    current.result = 1;
    appLog(2, QStringLiteral("runPreCommand no answer within %1 ms row=[%2],IP=[%3]")
                  .arg(preCommandTimeoutMs)
                  .arg(row)
                  .arg(d.getCameraIP()));
    setStatus(row, tr("Upload Failed"), Red);
    return false;
}

// Writes the status column during a run. A row outside the table is ignored.
void DialogMultiFirmwareUpdate::setStatus(int row, const QString &text, const QColor &colour)
{
    if (row < 0 || row >= tableWidgetMultiFirmwareUpdate->rowCount())
        return;
    if (!tableWidgetMultiFirmwareUpdate->item(row, 7))
        tableWidgetMultiFirmwareUpdate->setItem(row, 7, new QTableWidgetItem());
    TableUtil::setCellText(tableWidgetMultiFirmwareUpdate, row, 7, text, &colour);
}

QString DialogMultiFirmwareUpdate::failureText(const CgiErrorMsg &err) const
{
    return tr("Upload failed") + QStringLiteral(" (%1 %2)").arg(err.networkError).arg(err.errorString);
}

// ---- Answers ----

void DialogMultiFirmwareUpdate::handlePrecedingCmdResult(qlonglong linkId, CgiErrorMsg &err)
{
    auto it = uploadItems.find(linkId);
    // Entries of uploads share the map but have slots of their own, so each slot takes only its
    // own kind.
    if (it == uploadItems.end() || it->upload)
        return;
    if (it->result != 0)
        return; // already given up on (time-out)
    if (err.networkError == CgiErrorMsg::NoError) {
        it->result = 2;
        return;
    }
    it->result = 1;
    const QString text = failureText(err);
    // For a rejected account this text is replaced at once by a plainer one, while the log line
    // below keeps the error number.
    setStatus(it->row, text, Red);
    if (err.networkError == CgiErrorMsg::AuthenticationRequired)
        setStatus(it->row, tr("Incorrect camera account or password"), Red);
    appLog(2, text);
}

void DialogMultiFirmwareUpdate::handleUploadProgressValue(qlonglong linkId, int percent)
{
    auto it = uploadItems.find(linkId);
    if (it == uploadItems.end() || !it->upload)
        return;
    // Never goes back and never passes 100: after 40, a report of 35 leaves 40.
    it->progress = qMin(100, qMax(it->progress, percent));
    if (it->result != 0)
        return;
    setStatus(it->row, tr("Uploading") + QStringLiteral(" %1 %").arg(it->progress), Green);
    // Sending the whole body already counts as done, as a camera may restart without answering.
    // The done time is stamped here and startUpdate() stops waiting for this entry; a later
    // refusal can still reverse both.
    if (it->progress >= 100) {
        dataHandler->updateDeviceUpdateTime(deviceAt(it->row), true, false, false);
        it->result = 2;
    }
}

void DialogMultiFirmwareUpdate::handleFirmwareUploadResult(qlonglong linkId, CgiErrorMsg &err)
{
    // The outcome depends on the error and on how far the upload got: no error is success, an
    // error before 100 % is a failure, and after 100 % only an answer of refusal from the camera
    // counts as one.
    auto it = uploadItems.find(linkId);
    if (it == uploadItems.end() || !it->upload)
        return;
    const PTZDevice d = deviceAt(it->row);
    QString outcome;
    if (err.networkError == CgiErrorMsg::NoError) {
        // An upload already marked as failed stays failed, even if a success is reported later.
        if (it->result != 1) {
            it->result = 2;
            setStatus(it->row, tr("Upload completed"), Green);
            dataHandler->updateDeviceUpdateTime(d, true, false, false);
        }
        outcome = QStringLiteral("Success");
    } else if (it->progress < 100) {
        // The body was not sent completely, so the done time was not stamped and there is nothing
        // to take back.
        it->result = 1;
        const QString text = failureText(err);
        setStatus(it->row, text, Red);
        dataHandler->updateDeviceUpdateTime(d, false, false, true);
        if (err.networkError == CgiErrorMsg::AuthenticationRequired)
            setStatus(it->row, tr("Incorrect camera account or password"), Red);
        outcome = QStringLiteral("Error ") + text;
    } else if (isCameraRefusal(err.networkError)) {
        // The camera refused the whole body (a wrong account is often only
        // seen then): not done, and the done stamp of 100 % is taken back.
        it->result = 1;
        const QString text = failureText(err);
        setStatus(it->row, text, Red);
        if (err.networkError == CgiErrorMsg::AuthenticationRequired)
            setStatus(it->row, tr("Incorrect camera account or password"), Red);
        dataHandler->restoreDeviceUpdateTime(d, it->previousDoneTime);
        outcome = QStringLiteral("Error ") + text;
    }
    // Any other error after 100 % (closed, timed out: the camera restarting)
    // leaves the upload counted as done.
    appLog(4, QStringLiteral("uploadFirmware result=[%1],name=[%2],IP=[%3],MAC=[%4],FWver=[%5],Model=[%6]")
                  .arg(outcome, HeldFolder::printableName(d.cameraName), d.getCameraIP(),
                       HeldFolder::printableName(d.cameraMAC), HeldFolder::printableName(d.firmwareVer),
                       HeldFolder::printableName(d.cameraModel)));
}

// ---- Bus ----

void DialogMultiFirmwareUpdate::handleMsgStructNotify(MsgStruct &msgData)
{
    appLog(7, QStringLiteral("[%1] msgType=[%2] subMsgType=[%3] thread Id=[0x%4]")
                  .arg(QStringLiteral("DialogMultiFirmwareUpdate::handleMsgStructNotify"))
                  .arg(msgData.msgType)
                  .arg(msgData.subMsgType)
                  .arg(quintptr(QThread::currentThreadId()), 0, 16));
    // Only for this kind of message does data point to a PTZDevice, which the cast below relies
    // on.
    if (msgData.msgType != MsgKind::DeviceState || !msgData.data)
        return;
    const auto *device = static_cast<const PTZDevice *>(msgData.data);
    // Keeps readers from copying a half-written record. Only the list is changed here, no widget;
    // the next refresh shows the news.
    QWriteLocker lock(&deviceLock);
    for (PTZDevice &entry : devices) {
        // The entry is replaced in its place and none is added or removed, so row numbers and list
        // positions keep matching. A camera that is not in the list is ignored.
        if (entry.did == device->did) {
            entry = *device;
            break;
        }
    }
}

// ---- Closing ----

void DialogMultiFirmwareUpdate::refuseClose()
{
    WidgetUtil::showMessage(tr("Warning"), tr("FW update is in progress, please do not close the window."),
                            nullptr);
}

void DialogMultiFirmwareUpdate::closeEvent(QCloseEvent *event)
{
    if (isRunning()) {
        // Without this the window would close although the run is still using it.
        event->ignore();
        refuseClose();
        return;
    }
    event->accept();
    done(updateState);
}

void DialogMultiFirmwareUpdate::reject()
{
    // Esc behaves as the close button: a running update stays in sight.
    if (isRunning()) {
        refuseClose();
        return;
    }
    // ResultUpdated means that a run took place, not that every camera accepted the firmware.
    done(updateState == StateFinished ? ResultUpdated : ResultNotUpdated);
}

void DialogMultiFirmwareUpdate::systemResolutionChange(QRect)
{
    // Comes first, since the fonts and the column widths set below are computed from the scale.
    util.resetScale();
    applyFonts();
    buildHeader();
    for (int row = 0; row < rowCheckBoxes.size(); ++row) {
        // Goes back to the standard height of the new scale, then fitRowHeight() enlarges the row
        // again if its texts need more.
        tableWidgetMultiFirmwareUpdate->setRowHeight(row, Util::getRowHeight());
        fitRowHeight(row);
        WidgetUtil::setCheckboxStyle(rowCheckBoxes.at(row));
    }
    scrollArea->resize(size());
    resize(int(width() * 1.1), int(height() * 1.1));
    WidgetUtil::emptyWidgetHook(this, false);
}
