/*
 * Lets the operator choose the recording root folder and, per camera, whether to record and how
 * many GB to allot. The constructor loads the form, takes the disk figures from the recording
 * handler and fills the table; each row's size edit and combo box are also kept in two lists that
 * share one index. Edits change only widgets and the running sum, which turns red once it exceeds
 * the disk's capacity. Choosing another folder replaces the capacity and free figures that the sum
 * and the save checks are measured against. Rows and folder setting are written by handleSave
 * alone, after its checks have passed.
 */
#include "DialogRecordingFile.h"

#include "AppGlobals.h"
#include "AppLog.h"
#include "AppUiLoader.h"
#include "CruiseDialogUtil.h"
#include "CustComboBox.h"
#include "DataHandler.h"
#include "FileChooser.h"
#include "GoogleAnalyticsManager.h"
#include "RecordingDialogResources.h"
#include "RecordingFileHandler.h"
#include "TemplateUtil.h"
#include "WindowTitle.h"

#include <FormChild.h>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegExpValidator>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QToolButton>

#include <algorithm>
#include <WidgetUtil.h>

namespace {
const QString SettingGroup = QStringLiteral("RecordingFile");
const QString SettingKey = QStringLiteral("path");

// Read afresh at each call, so after a save it yields the new folder at once. It is empty while
// none has been stored, and callers compare it as plain text with the folder edit.
QString storedFolder()
{
    return Util::readSettingString(SettingGroup, SettingKey, QString());
}
} // namespace

DialogRecordingFile::DialogRecordingFile(QWidget *parent) : QDialog(parent)
{
    RecordingDialogResources::ensure();
    dataHandler = TemplateUtil<DataHandler>::acquireInstantiate();
    recordingHandler = TemplateUtil<RecordingFileHandler>::acquireInstantiate();
    CruiseDialogUtil::frameDialog(this);

    QWidget *form = AppUiLoader::loadForm(this, QStringLiteral("DialogRecordingFile"));
    // A child missing from the form leaves its pointer null instead of stopping the dialog, which
    // is why the code below tests these pointers before calling through them.
    FormChild formChildren(
        form, this, QStringLiteral("DialogRecordingFile::DialogRecordingFile ; form child [%1] missing"),
        FormChild::Missing::Null);
    labelTitle = formChildren.get<QLabel>("labelTitle");
    lineEditFolder = formChildren.get<QLineEdit>("lineEditFolder");
    toolButtonFolder = formChildren.get<QToolButton>("toolButtonFolder");
    label_HardDiskInfo = formChildren.get<QLabel>("label_HardDiskInfo");
    label_Capacity = formChildren.get<QLabel>("label_Capacity");
    label_Capacity_Num = formChildren.get<QLabel>("label_Capacity_Num");
    label_Used = formChildren.get<QLabel>("label_Used");
    label_Used_Num = formChildren.get<QLabel>("label_Used_Num");
    label_Free = formChildren.get<QLabel>("label_Free");
    label_Free_Num = formChildren.get<QLabel>("label_Free_Num");
    label_Allocated = formChildren.get<QLabel>("label_Allocated");
    label_Allocated_Num = formChildren.get<QLabel>("label_Allocated_Num");
    tableWidget = formChildren.get<QTableWidget>("tableWidget");
    btnSave = formChildren.get<QPushButton>("btnSave");
    WindowTitle::set(this, labelTitle);

    const double scale = Util::getAppScale();
    util.setLanguageFont(this, 12 * scale);
    for (QWidget *widget :
         {static_cast<QWidget *>(label_HardDiskInfo), static_cast<QWidget *>(label_Capacity),
          static_cast<QWidget *>(label_Capacity_Num), static_cast<QWidget *>(label_Used),
          static_cast<QWidget *>(label_Used_Num), static_cast<QWidget *>(label_Free),
          static_cast<QWidget *>(label_Free_Num), static_cast<QWidget *>(label_Allocated),
          static_cast<QWidget *>(label_Allocated_Num), static_cast<QWidget *>(lineEditFolder),
          static_cast<QWidget *>(btnSave)}) {
        if (widget)
            util.setLanguageFont(widget, 12 * scale);
    }
    if (labelTitle)
        util.setLanguageFont(labelTitle, 13.5 * scale);

    // Needed before initTable, which ends by colouring the allocated sum against totalGB; with
    // totalGB still 0, every positive sum would start out red.
    totalGB = recordingHandler->totalSizeGB();
    freeGB = recordingHandler->freeSizeGB();
    showDiskFigures(totalGB, recordingHandler->usedSizeGB(), freeGB);

    // A child made after the form, so the rows' combo boxes go before it.
    comboDelegate = new QStyledItemDelegate(this);
    initTable();

    if (toolButtonFolder)
        connect(toolButtonFolder, &QToolButton::clicked, this, &DialogRecordingFile::handleBrowseFolder);
    if (btnSave) {
        connect(btnSave, &QPushButton::clicked, this, &DialogRecordingFile::handleSave);
        // Return in a camera's size is Save.
        btnSave->setDefault(true);
    }
    if (lineEditFolder) {
        lineEditFolder->setReadOnly(true);
        lineEditFolder->setPlaceholderText(tr("Folder"));
        lineEditFolder->setText(storedFolder());
    }
    // The signal passes free before used, while showDiskFigures takes used before free;
    // updateStorageInfo swaps them.
    connect(recordingHandler, &RecordingFileHandler::emitUpdateStorageInfo, this,
            &DialogRecordingFile::updateStorageInfo);
}

DialogRecordingFile::~DialogRecordingFile()
{
    // First: a window taken down while shown reports its focused field's
    // leaving only later, in QWidget's destructor.
    WidgetUtil::cutChildLinks(this);
    // Done while the handler is still held, since the pointer must not be used once it has been
    // released below.
    disconnect(recordingHandler, &RecordingFileHandler::emitUpdateStorageInfo, this,
               &DialogRecordingFile::updateStorageInfo);
    TemplateUtil<RecordingFileHandler>::release(recordingHandler);
    TemplateUtil<DataHandler>::release(dataHandler);
}

void DialogRecordingFile::initTable()
{
    if (!tableWidget)
        return;
    WidgetUtil::clearTableWidget(tableWidget);
    tableWidget->setRowCount(0);
    // The lists point at cell widgets, which go with the table's rows, so they must be emptied
    // together with the table or they would keep dangling pointers.
    sizeEdits.clear();
    enableBoxes.clear();
    CruiseDialogUtil::setUpTable(tableWidget,
                                 {{tr("Device Name"), 190, 130},
                                  {tr("IP Address"), 170, 110},
                                  {tr("Mac Address"), 180, 120},
                                  {tr("Storage Size(GB)"), 180, 120},
                                  {tr("Enable"), 180, 120}},
                                 widgetUtil, util);
    util.setLanguageFont(tableWidget->horizontalHeader(), 12 * Util::getAppScale());
    WidgetUtil::setScrollBarPadding(tableWidget);

    allocatedSum = 0;
    const QList<RecordingFileInfo> rows = recordingHandler->getRecordingInfoList();
    // A recording row whose camera is unknown gets no table row and does not count: stored sizes
    // of 100, 50 and 200 with the third camera unknown give a sum of 150. Such a row is also left
    // untouched by a save, which walks the table's widgets.
    for (const RecordingFileInfo &info : rows) {
        PTZDevice device;
        if (!dataHandler->getPTZDeviceData(info.did, device))
            continue;
        addTableRow(device, info);
        allocatedSum += info.allocate;
    }
    showAllocatedSpace();
}

// Appends one camera and registers its two editors. Both lists must grow by one in each call,
// because handleSave pairs combo box i with size edit i. An NDI source is shown with grey name and
// address and disabled editors, so its stored values can be seen but not changed here.
void DialogRecordingFile::addTableRow(const PTZDevice &device, const RecordingFileInfo &info)
{
    const int row = tableWidget->rowCount();
    tableWidget->insertRow(row);
    const double scale = Util::getAppScale();
    const bool ndi = device.isNdiSource();
    const QColor grey(128, 128, 128);

    auto *nameItem = new QTableWidgetItem(device.cameraName);
    auto *macItem = new QTableWidgetItem(device.cameraMAC);
    if (ndi) {
        nameItem->setForeground(grey);
        macItem->setForeground(grey);
    }
    tableWidget->setItem(row, 0, nameItem);
    tableUtil.setDeviceCellLabel(tableWidget, row, 1, device.cameraIP, 12, device);
    tableWidget->setItem(row, 2, macItem);

    auto *sizeEdit = new QLineEdit;
    sizeEdit->setObjectName(QString::number(device.did));
    // The pattern also accepts an empty text, so the operator can clear the field before typing;
    // leaving it empty then turns it into "0". The largest size that can be typed is 999999.
    sizeEdit->setValidator(new QRegExpValidator(QRegExp(QStringLiteral("[0-9]{0,6}")), sizeEdit));
    sizeEdit->setMinimumSize(FormChild::layoutValue(110, 70), FormChild::layoutValue(34, 22));
    sizeEdit->setStyleSheet(CruiseDialogUtil::layoutStyleSheet(QStringLiteral("lineEdit_1080.qss"),
                                                               QStringLiteral("lineEdit_728.qss")));
    util.setLanguageFont(sizeEdit, 12 * scale);
    sizeEdit->setText(QString::number(info.allocate));
    sizeEdit->setEnabled(!ndi);
    connect(sizeEdit, &QLineEdit::editingFinished, this,
            [sizeEdit] { sizeEdit->setText(normalizedSize(sizeEdit->text())); });
    // Connected after the first setText, so filling the table does not recount the sum for each
    // row; initTable adds it up itself.
    connect(sizeEdit, &QLineEdit::textChanged, this, &DialogRecordingFile::updateAllocatedSpace);
    tableWidget->setCellWidget(row, 3, CruiseDialogUtil::transparentContainer(sizeEdit));
    sizeEdits.append(sizeEdit);

    auto *combo = new CustComboBox;
    combo->setObjectName(QStringLiteral("enable"));
    combo->setComboStyleSheet(CruiseDialogUtil::layoutStyleSheet(QStringLiteral("custComboBox_1080.qss"),
                                                                 QStringLiteral("custComboBox_720.qss")));
    combo->setMinimumSize(FormChild::layoutValue(170, 110), FormChild::layoutValue(34, 22));
    combo->setItemDelegate(comboDelegate);
    // Both entries carry the camera's did, so it can be read from a fixed entry whatever is
    // selected. It is what ties the row to its camera at save time.
    combo->addItem(tr("Enable"), device.did);
    combo->addItem(tr("Disable"), device.did);
    util.setLanguageFont(combo, 12 * scale);
    combo->setCurrentIndex(info.enable ? enableIndex : disableIndex);
    combo->setEnabled(!ndi);
    connect(combo, QOverload<int>::of(&QComboBox::activated), this,
            [this, combo](int index) { handleEnableActivated(combo, index); });
    tableWidget->setCellWidget(row, 4, CruiseDialogUtil::transparentContainer(combo));
    enableBoxes.append(combo);

    tableWidget->setRowHeight(row, Util::getRowHeight());
}

// A null edit also counts as 0, which is what QList::value hands over for an index past the end of
// the list.
int DialogRecordingFile::sizeValue(const QLineEdit *edit)
{
    // The validator allows six digits at most; text set around it counts as 0.
    bool ok = false;
    const int value = edit ? edit->text().toInt(&ok) : 0;
    return ok && value > 0 ? value : 0;
}

// The text form of the same rule as sizeValue: "" becomes "0" and "007" becomes "7". Applying it
// twice changes nothing more.
QString DialogRecordingFile::normalizedSize(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    return QString::number(ok && value > 0 ? value : 0);
}

// Recounts all rows instead of applying a difference, so the sum cannot drift from the texts.
// Disabled cameras and NDI sources count too, as their sizes are in the same list.
void DialogRecordingFile::updateAllocatedSpace()
{
    int sum = 0;
    for (const QLineEdit *edit : qAsConst(sizeEdits))
        sum += sizeValue(edit);
    allocatedSum = sum;
    showAllocatedSpace();
}

void DialogRecordingFile::showAllocatedSpace()
{
    if (!label_Allocated_Num)
        return;
    label_Allocated_Num->setText(QString::number(allocatedSum));
    // Red uses the same comparison that makes handleSave refuse: with a capacity of 465, a sum of
    // 465 stays white and 466 turns red.
    label_Allocated_Num->setStyleSheet(totalGB < allocatedSum ? QStringLiteral("color:rgb(255,0,0);")
                                                              : QStringLiteral("color:rgb(255,255,255);"));
}

void DialogRecordingFile::showDiskFigures(int total, int used, int free)
{
    if (label_Capacity_Num)
        label_Capacity_Num->setText(QString::number(total));
    if (label_Used_Num)
        label_Used_Num->setText(QString::number(used));
    if (label_Free_Num)
        label_Free_Num->setText(QString::number(free));
}

// Comparing the edit with the stored setting keeps a late update for the old folder from
// overwriting the figures of one just chosen but not yet saved.
void DialogRecordingFile::updateStorageInfo(int total, int free, int used)
{
    // Figures of the stored folder; once another folder is chosen they are not its.
    if (!lineEditFolder || lineEditFolder->text() != storedFolder())
        return;
    totalGB = total;
    freeGB = free;
    showDiskFigures(total, used, free);
}

// Both outputs are zeroed first, so a caller may ignore the result and still show defined figures.
// Shifting by 30 divides by 1024³ and drops the remainder: 500107862016 bytes become 465.
bool DialogRecordingFile::readFolderStorage(const QString &folder, int *total, int *free) const
{
    *total = 0;
    *free = 0;
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return false;
    const RecordingFileHandler::StorageFigures figures = recordingHandler->storageFiguresOf(folder);
    if (!RecordingFileHandler::isUsable(figures))
        return false;
    *total = static_cast<int>(figures.bytesTotal >> 30);
    *free = static_cast<int>(figures.bytesFree >> 30);
    return true;
}

void DialogRecordingFile::handleBrowseFolder()
{
    if (!lineEditFolder)
        return;
    // The recording root; before there is one, the program's folder (not the
    // snapshots' folder: recordings are another kind of file).
    const QString start = FileChooser::startFolder({lineEditFolder->text()});
    const QString chosen = FileChooser::existingFolder(this, tr("Recording"), start);
    // A cancelled chooser returns an empty path; the folder, its figures and folderChosen then
    // stay as they were.
    if (chosen.isEmpty())
        return;
    folderChosen = true;
    // The native form is what gets displayed, compared with the setting and finally stored.
    lineEditFolder->setText(QDir::toNativeSeparators(chosen));
    int total = 0;
    int free = 0;
    // The result is ignored on purpose of display: an unusable folder shows 0 for all three
    // figures, and any positive allocation turns red. Saving such a folder is refused later.
    readFolderStorage(chosen, &total, &free);
    totalGB = total;
    freeGB = free;
    showDiskFigures(total, total - free, free);
    showAllocatedSpace();
}

// Runs on the operator's choice only, since QComboBox::activated is not emitted by
// setCurrentIndex; putting the box back to Disable below therefore does not call this again. The
// choice is reported to analytics before the folder is checked, so an Enable that is then taken
// back is reported as well.
void DialogRecordingFile::handleEnableActivated(CustComboBox *combo, int index)
{
    if (gaManager)
        gaManager->sendButtonClicked(
            gaName + QStringLiteral("Enable"),
            gaManager->appendStringParam(
                QString(), gaManager->GA_PARAM_STATUS,
                QStringLiteral("Enable_%1")
                    .arg(index == enableIndex ? QStringLiteral("true") : QStringLiteral("false"))));
    // Recording needs its folder: without one the camera is not enabled, and
    // the operator is asked to choose the folder now.
    if (index != enableIndex || !lineEditFolder || !lineEditFolder->text().isEmpty())
        return;
    if (WidgetUtil::askYesNo(tr("Recording"), tr("Choose a folder for recordings first."), this))
        handleBrowseFolder();
    // Tested on the edit rather than on the answer, so declining the question and cancelling the
    // chooser both end in Disable.
    if (lineEditFolder->text().isEmpty())
        combo->setCurrentIndex(disableIndex);
}

void DialogRecordingFile::warn(const QString &text)
{
    WidgetUtil::showMessage(tr("Warning"), text, this);
}

// Validates everything first and writes afterwards, so a failed check leaves rows and setting as
// they were and the dialog open. Each failure shows one warning and returns; the order of the
// checks decides which one the operator sees.
void DialogRecordingFile::handleSave()
{
    if (!tableWidget || !lineEditFolder)
        return;
    // A size still being typed has not been normalised by leaving its edit.
    for (QLineEdit *edit : qAsConst(sizeEdits))
        edit->setText(normalizedSize(edit->text()));

    bool anyEnabled = false;
    for (int i = 0; i < enableBoxes.size(); ++i) {
        const CustComboBox *combo = enableBoxes.at(i);
        PTZDevice device;
        if (!dataHandler->getPTZDeviceData(combo->itemData(enableIndex).toInt(), device))
            continue;
        // Only enabled cameras that are not NDI sources need a size of at least 1 and make a
        // folder and free space necessary.
        if (device.isNdiSource() || combo->currentIndex() != enableIndex)
            continue;
        if (sizeValue(sizeEdits.value(i)) < 1) {
            warn(tr("%1 storage space can't be zero").arg(device.cameraName));
            return;
        }
        anyEnabled = true;
    }

    const QString folder = lineEditFolder->text();
    if (anyEnabled && folder.isEmpty()) {
        warn(tr("Please set recoridng folder!"));
        return;
    }
    int total = 0;
    int free = 0;
    // Applies even when no camera is enabled: an empty folder fails here, so a save always needs
    // an existing folder on a usable disk.
    if (!readFolderStorage(folder, &total, &free)) {
        warn(tr("Invalid folder path!"));
        return;
    }
    // The free space must be strictly above the given share of the capacity. Were the divisor 10,
    // a 500 GB disk with 50 GB free would be refused and one with 51 accepted.
    if (anyEnabled && freeGB <= totalGB / recordingHandler->freeSizeDivisor()) {
        warn(tr("Insufficient storage space!\nRecording can not enable!"));
        return;
    }
    // The sum is current here because normalising the edits above emits textChanged for each text
    // that changed. An allocation equal to the capacity passes.
    if (totalGB < allocatedSum) {
        warn(tr("Allocate space is larger than capacity"));
        return;
    }

    // Read again so that each row is changed on top of its stored state: fields not shown in the
    // table keep their values, and a camera whose row has gone meanwhile is skipped.
    const QList<RecordingFileInfo> rows = recordingHandler->getRecordingInfoList();
    bool stored = true;
    for (int i = 0; i < enableBoxes.size(); ++i) {
        const int did = enableBoxes.at(i)->itemData(enableIndex).toInt();
        auto found = std::find_if(rows.cbegin(), rows.cend(),
                                  [did](const RecordingFileInfo &row) { return row.did == did; });
        if (found == rows.cend())
            continue;
        RecordingFileInfo info = *found;
        PTZDevice device;
        // An NDI source's row is passed on with its stored enable and size, whatever its disabled
        // widgets show.
        const bool ndi = dataHandler->getPTZDeviceData(did, device) && device.isNdiSource();
        if (!ndi) {
            info.enable = enableBoxes.at(i)->currentIndex() == enableIndex ? 1 : 0;
            info.allocate = sizeValue(sizeEdits.value(i));
        }
        // A failed row does not stop the loop, so the remaining rows are still stored. The failure
        // is remembered, and the folder setting is then not written.
        if (!recordingHandler->modifyRecordingInfo(info)) {
            appLog(2, QStringLiteral("%1 ; recording row of did %2 not stored")
                          .arg(QStringLiteral("DialogRecordingFile::handleSave"))
                          .arg(did));
            stored = false;
        }
    }
    if (!stored) {
        warn(tr("Fetch database error."));
        return;
    }

    // Written last, once all rows are stored. Saving with the same folder leaves folderChanged
    // false, so the caller can tell a moved root from changed rows alone.
    if (folder != storedFolder()) {
        folderChanged = true;
        Util::writeSettingString(SettingGroup, SettingKey, folder);
    }
    done(1);
}
