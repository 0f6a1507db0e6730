/*
 * Writes the stored cameras and groups to a file in a chosen folder, and reads such a file back
 * into the store. An import runs in a fixed order: read the file, ask for confirmation, empty the
 * store if wanted, then handle groups, devices and group membership, since membership needs the
 * new ids of both. Deletes, new groups, membership and devices without a conflict go as requests
 * through the page, whose answers return by signal into shared reply fields. Replacements and
 * forced additions write to the data handler directly. Failures gather in one error text and one
 * summary, shown at the end.
 */
#include "DeviceListTransfer.h"

#include "DeviceListFile.h"
#include "DialogImport.h"
#include "DialogImportConfiguration.h"
#include "DialogImportProcessing.h"
#include "StackedWidgetSetup.h"

#include <AppLog.h>
#include <DataHandler.h>
#include <DialogShowMessage.h>
#include <EditType.h>
#include <FileChooser.h>
#include <GroupDeviceInfo.h>
#include <HeldFolder.h>
#include <MsgUtil.h>
#include <PTZOrder.h>
#include <SettingUtil.h>
#include <TemplateUtil.h>
#include <Util.h>
#include <WidgetUtil.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QSet>
#include <QTextStream>
#include <QTimer>

namespace {

// Upper bound in milliseconds for one pass of event handling, so that a full event queue hands
// control back to the import between events.
constexpr int EventSliceMs = 100;
const QString importContext = QStringLiteral("ID_ImportDeviceGroup");

// Empty parts are skipped, so "3,,5" gives "3" and "5", and an empty ownCamera gives an empty
// list. Parts are not trimmed, which matters to callers that compare them as text.
QStringList unitsOf(const PTZGroup &group)
{
    return group.ownCamera.split(QLatin1Char(','), Qt::SkipEmptyParts);
}

// The mask has eight stars whatever the password's length, so the length is not given away. An
// empty password stays empty, which shows the reader that none is set.
QString maskPassword(const QString &password)
{
    return password.isEmpty() ? QString() : QStringLiteral("********");
}

} // namespace

// Keeps one transfer object per page: an existing direct child is reused, so its remembered
// folders last from one call to the next. A new one is parented to the page, which deletes it;
// callers must not. A null page gives null.
DeviceListTransfer *DeviceListTransfer::of(StackedWidgetSetup *page)
{
    if (!page)
        return nullptr;
    if (auto *existing = page->findChild<DeviceListTransfer *>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new DeviceListTransfer(page);
}

DeviceListTransfer::DeviceListTransfer(StackedWidgetSetup *page) : QObject(page), page(page)
{
    dataHandler = TemplateUtil<DataHandler>::acquireInstantiate();
    settingUtil = TemplateUtil<SettingUtil>::acquireInstantiate();
    folderChooser = [](QWidget *parent, const QString &caption, const QString &start) {
        return ::FileChooser::existingFolder(parent, caption, start);
    };
    fileChooser = [](QWidget *parent, const QString &caption, const QString &start, const QString &filter) {
        return ::FileChooser::openFile(parent, caption, start, filter);
    };
    // The page relays the main page's answer by msgType; only the import's are ours.
    auto note = [this](MsgStruct request, bool result, QString text) { noteReply(request, result, text); };
    // Direct connections run noteReply inside the emit. sendImportRequest reads the reply fields
    // as soon as the page has stopped waiting, so a queued delivery could come too late and a
    // success would count as a refusal.
    connect(page, &StackedWidgetSetup::replyDeviceChangeResult, this, note, Qt::DirectConnection);
    connect(page, &StackedWidgetSetup::replyGroupChangeResult, this, note, Qt::DirectConnection);
    connect(page, &StackedWidgetSetup::replyGroupDeviceChangeResult, this, note, Qt::DirectConnection);
}

// The override cursor belongs to the whole application and would outlive this object, so it is
// taken back first. The timer has no parent, hence the explicit delete, and the two releases match
// the acquires in the constructor.
DeviceListTransfer::~DeviceListTransfer()
{
    stopBusyCursor();
    delete busyCursorTimer;
    TemplateUtil<SettingUtil>::release(settingUtil);
    TemplateUtil<DataHandler>::release(dataHandler);
}

// The value is kept for a timer that startBusyCursorTimer has yet to create, and passed on to one
// that already exists.
void DeviceListTransfer::setBusyCursorDelay(int ms)
{
    busyCursorDelayMs = ms;
    if (busyCursorTimer)
        busyCursorTimer->setInterval(ms);
}

// ---- Export ----

QString DeviceListTransfer::exportStartFolder() const
{
    return ::FileChooser::startFolder({lastExportFolder, lastImportFolder});
}

QString DeviceListTransfer::importStartFolder() const
{
    return ::FileChooser::startFolder({lastImportFolder, lastExportFolder});
}

// Asks for a folder again as long as the file cannot be written; cancelling gives an empty folder
// and ends the loop. The folder is remembered only after a successful export, so a failed choice
// does not replace the last good one.
void DeviceListTransfer::exportDevice()
{
    for (;;) {
        const QString folder = folderChooser(page, tr("Export Device"), exportStartFolder());
        if (folder.isEmpty())
            return;
        // The slash is added only where it is missing: "/home/a" becomes "/home/a/", while "/"
        // stays as it is.
        const QString withSlash = folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
        bool openFailed = false;
        if (exportFile(withSlash, openFailed)) {
            appLog(4, QStringLiteral("[%1] Export file successful!exportFolder=[%2]")
                          .arg(QStringLiteral("StackedWidgetSetup::exportDevice"), withSlash));
            lastExportFolder = withSlash;
            return;
        }
        if (!openFailed)
            return;
    }
}

// openFailed tells the caller to ask for another folder. It is cleared on entry and set only when
// saving failed, after the user has seen the reason.
bool DeviceListTransfer::exportFile(const QString &folder, bool &openFailed)
{
    openFailed = false;
    const QString path = DeviceListFile::exportFilePath(folder);
    QStringList changed;
    QString problem;
    // The lines are produced in a callback, devices first and then groups, so the outcome of the
    // whole save is known before success is reported.
    const DeviceListFile::SaveResult saved = DeviceListFile::savePrivateFile(
        path,
        [&](QTextStream &stream) {
            exportDeviceLines(stream);
            exportGroupLines(stream);
        },
        &problem);
    if (saved != DeviceListFile::SaveResult::Saved) {
        // A folder refused for what lies on its way is named; other failures
        // keep their short text.
        const QString why =
            saved == DeviceListFile::SaveResult::FolderRefused ? problem : tr("Open file error.");
        WidgetUtil::showMessage(tr("Warning"),
                                why + QStringLiteral("\n") + tr("Please reselect export folder."), page);
        appLog(3, QStringLiteral("exportFile error exportFileName[%1]").arg(path));
        openFailed = true;
        return false;
    }
    appLog(4, QStringLiteral("exportFile exportFileName[%1]").arg(path));
    // Which devices the writer had to change: the same lines written once more to memory.
    QString scratch;
    QTextStream scratchStream(&scratch);
    // exportDeviceLines drops the list that the writer returns, which is why a second pass is
    // needed. Its text in scratch is thrown away and cannot touch the saved file.
    changed = DeviceListFile::writeDeviceLines(scratchStream, dataHandler->getPTZDeviceList());
    showResult(tr("Export"), exportDoneText(path), page);
    if (!changed.isEmpty()) {
        WidgetUtil::showMessage(
            tr("Warning"),
            tr("These cameras had \"|\" or line breaks in their texts; they were replaced "
               "by spaces. Check their passwords after an import:") +
                QStringLiteral("\n") + changed.join(QLatin1Char('\n')),
            page);
    }
    return true;
}

void DeviceListTransfer::exportDeviceLines(QTextStream &stream)
{
    DeviceListFile::writeDeviceLines(stream, dataHandler->getPTZDeviceList());
}

void DeviceListTransfer::exportGroupLines(QTextStream &stream)
{
    DeviceListFile::writeGroupLines(stream, dataHandler->getPTZGroupList());
}

// The shared importErrorText is handed along, so errors found while reading end up in the same
// text as the failures of the later steps.
bool DeviceListTransfer::readImportDevices(QIODevice *file, DeviceList &out, int *refused)
{
    return DeviceListFile::readImportDevices(file, out, importErrorText, refused);
}

bool DeviceListTransfer::readImportGroups(QIODevice *file, QList<PTZGroup> &out, int *refused)
{
    return DeviceListFile::readImportGroups(file, out, importErrorText, refused);
}

void DeviceListTransfer::readDeviceExternalData(int lineNumber, PTZDevice &device, const QString &json)
{
    DeviceListFile::readDeviceExternalData(lineNumber, device, json);
}

// ---- Import ----

bool DeviceListTransfer::importDevice()
{
    // importFile gives false only for a file that cannot be opened or that yields neither a device
    // nor a group, and those cases bring the chooser back. A declined confirmation counts as
    // handled and ends the loop.
    for (;;) {
        const QString path = fileChooser(page, tr("Import Device"), importStartFolder(),
                                         QStringLiteral("File (*.csv);;All files(*);;Text (*.txt)"));
        if (path.isEmpty())
            return false;
        // Remembered before the import is tried, so that after a failure the chooser can start in
        // the same folder: "/data/list.csv" gives "/data".
        if (path.contains(QLatin1Char('/')))
            lastImportFolder = path.left(path.lastIndexOf(QLatin1Char('/')));
        if (importFile(path)) {
            appLog(4, QStringLiteral("[%1] Import file successful!importFileName=[%2]")
                          .arg(QStringLiteral("StackedWidgetSetup::importDevice"),
                               HeldFolder::printableName(path)));
            return true;
        }
    }
}

// Up to the confirmation dialog this only reads and counts. The store is changed in runImportSteps
// alone, and that is reached only when the dialog returns 1.
bool DeviceListTransfer::importFile(const QString &path)
{
    // 1.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        appLog(3, QStringLiteral("importFile error importFileName[%1]").arg(HeldFolder::printableName(path)));
        WidgetUtil::showMessage(
            tr("Warning"), tr("Open file error.") + QStringLiteral("\n") + tr("Please reselect import file."),
            page);
        return false;
    }
    // 2.
    importErrorText.clear();
    // Summary and error text are reset once per import and then only added to. The text shown
    // after the steps therefore contains the reading errors again that were shown before the
    // confirmation.
    summary = Summary();
    DeviceList readDevices;
    QList<PTZGroup> readGroups;
    startBusyCursorTimer();
    // Lines refused here are not imported either: the summary counts them
    // with the failures, and with the lines the file holds.
    int refusedDevices = 0;
    int refusedGroups = 0;
    readImportDevices(&file, readDevices, &refusedDevices);
    readImportGroups(&file, readGroups, &refusedGroups);
    summary.failedDevices = refusedDevices;
    summary.failedGroups = refusedGroups;
    // With 10 usable and 2 refused lines the file counts as 12 devices, and failedDevices already
    // stands at 2 before the first step runs.
    const int devicesInFile = readDevices.size() + refusedDevices;
    const int groupsInFile = readGroups.size() + refusedGroups;
    file.close();
    // Taken back before a dialog can open, so that the user is not asked to answer under a busy
    // cursor.
    stopBusyCursor();
    // 3.
    if (readDevices.isEmpty() && readGroups.isEmpty()) {
        WidgetUtil::showMessage(tr("Error"), tr("Parse file failed."), nullptr);
        return false;
    }
    // 4.
    if (!importErrorText.isEmpty())
        showErrors(importErrorText);
    // 5.-6.
    const int storedDevices = dataHandler->getPTZDeviceList().size();
    const int storedGroups = dataHandler->getPTZGroupList().size();
    QScopedPointer<DialogImport> confirm(new DialogImport(page));
    QString text = QStringLiteral("Vantiro\n");
    text += tr("Current added device") + QStringLiteral(": %1\n").arg(storedDevices);
    text += tr("Current added group") + QStringLiteral(": %1\n").arg(storedGroups);
    text += QStringLiteral("\n");
    text += tr("Import Data") + QStringLiteral("\n");
    text += tr("Import device") + QStringLiteral(": %1\n").arg(devicesInFile);
    text += tr("Import group") + QStringLiteral(": %1\n").arg(groupsInFile);
    confirm->setTexts(tr("Import"), text);
    if (storedDevices == 0 && storedGroups == 0)
        confirm->disableDeleteAll();
    // 7.
    if (settingUtil->isOverDeviceLimit(storedDevices + readDevices.size()) ||
        settingUtil->isOverGroupLimit(storedGroups + readGroups.size())) {
        confirm->setWarning(
            tr("Warning") + QStringLiteral("\n") + tr("The import devices exceed the maximum number") +
            QStringLiteral(": %1.").arg(settingUtil->maxDeviceLimit) + QStringLiteral("\n") + tr("Or") +
            QStringLiteral("\n") + tr("The import groups exceed the maximum number") +
            QStringLiteral(": %1.").arg(settingUtil->maxGroupLimit));
        confirm->setBlocked(false);
        // Too many devices or groups together with the stored ones is only a warning, because
        // deleting everything first makes room; too many in the file alone blocks the import. With
        // a limit of 100, 80 stored and 40 imported make 120 and give a warning, while 130
        // imported are blocked.
        if (settingUtil->isOverDeviceLimit(readDevices.size()) ||
            settingUtil->isOverGroupLimit(readGroups.size()))
            confirm->setBlocked(true);
    } else {
        confirm->clearWarning();
    }
    // 8.
    importing = true;
    // The hook hears true before the confirmation opens and false after the last step, also when
    // the user declines, so that the two calls come as a pair.
    if (importingHook)
        importingHook(true);
    const QPointer<DialogImport> guard(confirm.data());
    const int result = confirm->exec();
    startBusyCursorTimer();
    // 9.
    const bool stepsRun = result == 1 && guard;
    if (stepsRun)
        runImportSteps(readDevices, readGroups, confirm->isDeleteAllChecked(), devicesInFile, groupsInFile);
    // 10.
    confirm.reset();
    stopBusyCursor();
    importing = false;
    if (importingHook)
        importingHook(false);
    // Sent after importing is false again and the hook has been told, so a receiver meets a
    // finished import. A declined import sends nothing.
    if (stepsRun && page)
        emit page->replyImportFinished();
    return true;
}

// The lists are taken by value because the steps rewrite the groups in place, first gid and
// ownCamera's pruning, later the units. The order is binding: pruning works on the ids of the
// file, remapping needs the ids that importDevices collects, and appending needs both the stored
// gids and the remapped units.
void DeviceListTransfer::runImportSteps(DeviceList devices, QList<PTZGroup> groups, bool deleteAll,
                                        int devicesInFile, int groupsInFile)
{
    // 1.
    importProcessingDialog = new DialogImportProcessing(page);
    importProcessingDialog->startProcessing(tr("Import"), tr("Importing"));
    // open returns at once, so the steps run while the box is visible. It is repainted only when a
    // step processes events, as progress does.
    importProcessingDialog->open();
    // 2.-6.
    if (deleteAll)
        deleteAllDevicesAndGroups();
    pruneImportGroupUnits(groups, devices);
    importGroups(groups);
    // Key is the id a device has in the file, value the id it has in the store.
    QHash<int, int> fileToStored;
    importDevices(devices, fileToStored);
    remapImportGroupUnits(groups, fileToStored);
    appendImportDevicesToGroups(groups);
    // 7.
    if (importProcessingDialog)
        importProcessingDialog->close();
    stopBusyCursor();
    // 8.-9.
    showResult(tr("Import"), summaryText(devicesInFile, groupsInFile, summary), page);
    if (!importErrorText.isEmpty())
        showErrors(importErrorText);
    // 10.
    delete importProcessingDialog.data();
}

QString DeviceListTransfer::exportDoneText(const QString &path)
{
    return tr(" Export file successful. \n") + QStringLiteral("[%1]").arg(path) + QStringLiteral("\n") +
           tr("The file holds the cameras' passwords. Keep it in a safe place.");
}

// The caller owns the box and deletes it, as showResult does after exec. Fitting comes last
// because it works on the message set just before.
DialogShowMessage *DeviceListTransfer::makeResultBox(const QString &title, const QString &text, QWidget *parent)
{
    // Built as WidgetUtil::showMessage builds its box: parent first, then the message.
    auto *box = new DialogShowMessage(nullptr);
    if (parent)
        box->setParent(parent);
    box->setTextMode(true);
    box->setMessage(title, text);
    box->fitToMessage();
    return box;
}

void DeviceListTransfer::showResult(const QString &title, const QString &text, QWidget *parent)
{
    DialogShowMessage *box = makeResultBox(title, text, parent);
    box->exec();
    delete box;
}

void DeviceListTransfer::showErrors(const QString &text)
{
    DialogShowMessage box(nullptr);
    box.setTextMode(true);
    box.setMessage(tr("Error"), text);
    box.exec();
}

QString DeviceListTransfer::summaryText(int devicesInFile, int groupsInFile, const Summary &summary)
{
    // "<what>=[<count>]" a line; the line's form is translatable too, so a
    // language can word each line as a sentence.
    const auto line = [](const QString &what, int count) {
        // Both values go in with one call, so a "%2" inside the wording is not mistaken for the
        // place of the count. "Added device" and 3 give "Added device=[3]".
        return tr("%1=[%2]\n").arg(what, QString::number(count));
    };
    QString text = tr("Import result: \n") + QStringLiteral("\n");
    text += line(tr("Import device"), devicesInFile);
    text += line(tr("Import group"), groupsInFile);
    text += line(tr("Added device"), summary.addedDevices);
    text += line(tr("Replaced device"), summary.replacedDevices);
    text += line(tr("Failed device"), summary.failedDevices);
    text += line(tr("Added group"), summary.addedGroups);
    text += line(tr("Merged group"), summary.mergedGroups);
    text += line(tr("Failed group"), summary.failedGroups);
    text += line(tr("Device left out of group"), summary.leftOutOfGroups);
    return text;
}

// ---- Steps ----

void DeviceListTransfer::deleteAllDevicesAndGroups()
{
    // The loop runs over a snapshot, because the stored list shrinks as the deletes succeed and an
    // index into it would skip entries. A refused delete is noted and the loop goes on, so a
    // device left over can still turn up as a conflict in importDevices.
    const DeviceList storedDevices = dataHandler->getPTZDeviceList();
    for (int i = 0; i < storedDevices.size(); ++i) {
        // The request takes a writable pointer, so it gets a copy; the name for an error entry
        // comes from the untouched snapshot.
        PTZDevice device = storedDevices.at(i);
        if (!sendImportRequest(MsgKind::DeviceEdit, EditDelete, &device))
            addEntry(tr("Delete device"), storedDevices.at(i).cameraName, refusalText());
        progress(tr("Delete device"), i + 1, storedDevices.size());
    }
    clearProgress();
    const QList<PTZGroup> storedGroups = dataHandler->getPTZGroupList();
    for (int i = 0; i < storedGroups.size(); ++i) {
        PTZGroup group = storedGroups.at(i);
        if (!sendImportRequest(MsgKind::GroupEdit, EditDelete, &group))
            addEntry(tr("Delete group"), storedGroups.at(i).groupName, refusalText());
        progress(tr("Delete group"), i + 1, storedGroups.size());
    }
    clearProgress();
}

void DeviceListTransfer::pruneImportGroupUnits(QList<PTZGroup> &groups, const DeviceList &devices)
{
    // A unit must name exactly one device line: did 0 and a did that several
    // lines carry cannot be told apart, so they are dropped too.
    QHash<uint, int> lines;
    for (const PTZDevice &device : devices)
        ++lines[uint(device.did)];
    for (PTZGroup &group : groups) {
        QStringList kept;
        for (const QString &unit : unitsOf(group)) {
            bool ok = false;
            const uint did = unit.trimmed().toUInt(&ok);
            if (ok && did != 0 && lines.value(did) == 1)
                kept.append(unit.trimmed());
        }
        group.ownCamera = kept.join(QLatin1Char(','));
    }
}

// Writes the stored gid into each group in place. A group that could not be added keeps gid 0, and
// appendImportDevicesToGroups passes over it.
void DeviceListTransfer::importGroups(QList<PTZGroup> &groups)
{
    for (int i = 0; i < groups.size(); ++i) {
        PTZGroup &group = groups[i];
        // The gid in the file may belong to a different group in this store, so it is wiped before
        // a stored one is looked up.
        group.gid = 0;
        // 1. The same name (case-sensitive) merges into the stored group.
        const QList<PTZGroup> stored = dataHandler->getPTZGroupList();
        bool merged = false;
        // The stored list is read again for each group, so a second line named "Lobby" finds the
        // group that the first one added: one counts as added, the other as merged.
        for (const PTZGroup &candidate : stored) {
            if (candidate.groupName == group.groupName) {
                group.gid = candidate.gid;
                merged = true;
                break;
            }
        }
        if (merged) {
            // Merging is tested before the limit because it needs no further group; a full store
            // can still take members for the groups it has.
            ++summary.mergedGroups;
        } else if (settingUtil->isOverGroupLimit(stored.size() + 1)) {
            // 2.
            addEntry(tr("Add group"), group.groupName,
                     tr("The number of group exceeds the maximum number supported") +
                         QStringLiteral(" :[%1],").arg(settingUtil->maxGroupLimit));
            appLog(2, QStringLiteral("Add import Group failed!Group Name=[%1]")
                          .arg(HeldFolder::printableName(group.groupName)));
            ++summary.failedGroups;
        } else {
            // 3.
            PTZGroup request;
            // Only the name goes into the request. ownCamera still holds ids from the file, which
            // could name other devices in this store; the members follow once they are remapped.
            request.groupName = group.groupName;
            request.gid = 0;
            const bool answered = sendImportRequest(MsgKind::GroupEdit, EditAdd, &request);
            int gid = request.gid;
            // An accepted request can leave gid unset. The group is then looked up by name, which
            // is enough here because no stored group had this name a moment ago.
            if (answered && gid <= 0) {
                for (const PTZGroup &candidate : dataHandler->getPTZGroupList()) {
                    if (candidate.groupName == group.groupName) {
                        gid = candidate.gid;
                        break;
                    }
                }
            }
            if (answered && gid > 0) {
                group.gid = gid;
                ++summary.addedGroups;
            } else {
                addEntry(tr("Add group"), group.groupName, refusalText());
                ++summary.failedGroups;
            }
        }
        // 4.
        progress(tr("Add group"), i + 1, groups.size());
    }
    clearProgress();
}

// A conflicting device either replaces the stored one or is added beside it, as the user chooses;
// others are simply added. devices keeps its file ids throughout, and fileToStored receives an
// entry for devices that ended up in the store.
void DeviceListTransfer::importDevices(DeviceList &devices, QHash<int, int> &fileToStored)
{
    // 1.
    QScopedPointer<DialogImportConfiguration> question(new DialogImportConfiguration(page));
    bool answerForAll = false;
    bool replaceChosen = false;
    int maxDid = 0;
    // Starts as the highest stored id and rises with each addition. addImportDevice takes an id
    // above it as the sign of a new device.
    for (const PTZDevice &device : dataHandler->getPTZDeviceList())
        maxDid = qMax(maxDid, device.did);
    int showCountdown = 0;
    auto showProgress = [this] {
        if (importProcessingDialog && importProcessingDialog->isHidden())
            importProcessingDialog->open();
    };
    // 2.
    for (int i = 0; i < devices.size(); ++i) {
        PTZDevice &device = devices[i];
        const int fileDid = device.did;
        PTZDevice existing;
        const bool conflict = findExistingDevice(device, existing);
        // After an answer for all, replaceChosen keeps its last value and settles the later
        // conflicts without a question.
        if (conflict && !answerForAll) {
            if (importProcessingDialog && importProcessingDialog->isVisible()) {
                importProcessingDialog->hide();
                showCountdown = 3;
            }
            stopBusyCursor();
            question->setMessage(conflictText(existing, device));
            question->exec();
            if (!question)
                return;
            replaceChosen = question->isReplace();
            answerForAll = question->isDoThisForAll();
            startBusyCursorTimer();
            if (answerForAll)
                showProgress();
        } else if (conflict) {
            showProgress();
        }
        int storedDid = 0;
        if (conflict && replaceChosen) {
            if (replaceExistingDevice(existing, device)) {
                // A replaced device keeps its stored id: file id 3 replacing stored device 12 is
                // mapped from 3 to 12.
                storedDid = existing.did;
                maxDid = qMax(maxDid, existing.did);
            }
        } else {
            storedDid = addImportDevice(maxDid, device, conflict);
            if (!conflict && showCountdown > 0)
                --showCountdown;
        }
        // A device that failed has storedDid 0 and gets no entry, which makes
        // remapImportGroupUnits drop it from its groups.
        if (storedDid > 0 && fileDid > 0)
            fileToStored.insert(fileDid, storedDid);
        if (importProcessingDialog && importProcessingDialog->isHidden() && showCountdown == 0)
            showProgress();
        progress(tr("Add device"), i + 1, devices.size());
    }
    // 3.
    showProgress();
    clearProgress();
}

// One matching field is enough, and the first match in stored order wins. Empty stored fields are
// left out, or two cameras without a host name would count as the same. Only the imported MAC is
// normalized; the stored one is compared as it stands. existing is written only when the result is
// true.
bool DeviceListTransfer::findExistingDevice(const PTZDevice &device, PTZDevice &existing)
{
    const QString mac = Util::normalizeMac(device.cameraMAC);
    // Read again for every device: a line added just before is a conflict too.
    for (const PTZDevice &stored : dataHandler->getPTZDeviceList()) {
        if ((!stored.cameraMAC.isEmpty() && stored.cameraMAC == mac) ||
            (!stored.cameraIP.isEmpty() && stored.cameraIP == device.cameraIP) ||
            (!stored.hostName.isEmpty() && stored.hostName == device.hostName)) {
            existing = stored;
            return true;
        }
    }
    return false;
}

// Returns the stored id, or 0 on failure, and does the counting itself: each call raises either
// addedDevices or failedDevices by one. maxDid follows the new id, so the next call measures
// against it.
int DeviceListTransfer::addImportDevice(int &maxDid, PTZDevice device, bool force)
{
    static const QString failedLine =
        QStringLiteral("import new device failed!did=[%1] name=[%2] IP=[%3] MAC=[%4]");
    const int oldDid = device.did;
    // 1.
    const int storedCount = dataHandler->getPTZDeviceList().size();
    if (settingUtil->isOverDeviceLimit(storedCount + 1)) {
        importErrorText +=
            tr("Add device") + QStringLiteral(" name=[%1],").arg(device.cameraName) + tr("ErrorMsg") +
            QStringLiteral("=[%1]\n").arg(tr("The number of devices exceeds the maximum number "
                                             "supported") +
                                          QStringLiteral(" :[%1]").arg(settingUtil->maxDeviceLimit));
        appLog(2, QStringLiteral("import new device failed!isOverMaxDeviceLimit=[%1]")
                      .arg(settingUtil->maxDeviceLimit));
        // The number goes in first and the three texts together, so a camera name that contains
        // "%3" is logged as it is.
        appLog(2, failedLine.arg(oldDid).arg(HeldFolder::printableName(device.cameraName), device.cameraIP,
                                             device.cameraMAC));
        ++summary.failedDevices;
        return 0;
    }
    int newDid = 0;
    if (force) {
        // 3. Appending beside a stored device: written here, announced on the bus.
        PTZDevice copy = device;
        // The id of the file is cleared and addDevice has to put the new one into copy; success
        // without an id above 0 is handled as a failure.
        copy.did = 0;
        if (dataHandler->addDevice(copy) && copy.did > 0) {
            MsgUtil msgUtil;
            msgUtil.postDevice(MsgPoster::SetupImport, MsgKind::DeviceEdit, EditAdd, copy);
            processEventsBriefly();
            maxDid = qMax(maxDid, copy.did);
            newDid = copy.did;
            // The device goes to the end: a last order of 7 gives 8. If this fails, the error is
            // reported but newDid stays set, so the device still counts as added and can join its
            // groups.
            const PTZOrder order(0, copy.did, dataHandler->getLastDeviceOrder(0) + 1);
            if (!dataHandler->addOrder(order)) {
                appLog(2,
                       QStringLiteral("forceAdd import new device ORDER failed!gid=[%1] did=[%2] order=[%3]")
                           .arg(order.gid)
                           .arg(order.did)
                           .arg(order.dOrder));
                // The device is stored but missing from the order of all devices.
                addEntry(tr("Add device"), device.cameraName, tr("Fetch database error."));
            }
            processEventsBriefly();
        } else {
            addEntry(tr("Add device"), device.cameraName, tr("Fetch database error."));
            appLog(2,
                   QStringLiteral("forceAdd import new device failed!did=[%1] name=[%2] IP=[%3] MAC=[%4]")
                       .arg(oldDid)
                       .arg(HeldFolder::printableName(device.cameraName), device.cameraIP, device.cameraMAC));
        }
    } else {
        // 4.
        PTZDevice request = device;
        request.did = 0;
        if (sendImportRequest(MsgKind::DeviceEdit, EditAdd, &request)) {
            // With maxDid 20, a returned did of 21 is taken as it stands. A did still at 0 proves
            // nothing, so the stored list is searched for the new device instead.
            if (request.did > maxDid) {
                newDid = request.did;
                maxDid = request.did;
            } else if (updateImportNewDid(request, maxDid)) {
                newDid = request.did;
            } else {
                addEntry(tr("Add device"), device.cameraName, tr("Fetch database error."));
            }
        } else {
            addEntry(tr("Add device"), device.cameraName, refusalText());
        }
    }
    if (newDid > 0) {
        ++summary.addedDevices;
    } else {
        ++summary.failedDevices;
        appLog(2, failedLine.arg(oldDid).arg(HeldFolder::printableName(device.cameraName), device.cameraIP,
                                             device.cameraMAC));
    }
    return newDid;
}

bool DeviceListTransfer::updateImportNewDid(PTZDevice &device, int &maxDid)
{
    // Only a device that is newer than every id seen so far and carries the
    // request's name and address (or host name): never one that discovery or
    // another window added meanwhile.
    for (const PTZDevice &stored : dataHandler->getPTZDeviceList()) {
        // With maxDid 20 and a request for "Gate", a stored 21 named "Gate" with another address
        // and host name is passed over, while 22 with the same address is taken and raises maxDid
        // to 22.
        if (stored.did <= maxDid || stored.cameraName != device.cameraName)
            continue;
        // An empty address or host name is not compared, since it would match a different device
        // that lacks one too.
        const bool sameAddress = !device.cameraIP.isEmpty() && stored.cameraIP == device.cameraIP;
        const bool sameHost = !device.hostName.isEmpty() && stored.hostName == device.hostName;
        if (sameAddress || sameHost) {
            device.did = stored.did;
            maxDid = stored.did;
            return true;
        }
    }
    appLog(2, QStringLiteral("updateImportNewDid failed!import did=[%1] IP=[%2] MAC=[%3] Name=[%5]")
                  .arg(device.did)
                  .arg(device.cameraIP, device.cameraMAC, HeldFolder::printableName(device.cameraName)));
    return false;
}

// Starts from the stored copy, so the did and the fields not set from the file survive. The change
// is posted on the bus only after it has been stored, so listeners do not hear of an update that
// failed.
bool DeviceListTransfer::replaceExistingDevice(const PTZDevice &stored, const PTZDevice &imported)
{
    PTZDevice copy = stored;
    copy.cameraName = imported.cameraName;
    copy.cameraIP = imported.cameraIP;
    copy.cameraMAC = imported.cameraMAC;
    copy.port = imported.port;
    copy.loginAccount = imported.loginAccount;
    copy.password = imported.password;
    copy.remark = imported.remark;
    copy.cameraModel = imported.cameraModel;
    copy.firmwareVer = imported.firmwareVer;
    copy.hostName = imported.hostName;
    copy.hostNameType = imported.hostNameType;
    // What the program learnt of the stored camera holds only while the file
    // names it at the same address, host name and model, as a reload keeps
    // it; a camera moved elsewhere is off and unknown until it is asked there.
    if (!copy.keepRunTimeStateOf(stored))
        copy.forgetRunTimeState();
    if (!dataHandler->updatePTZDeviceData(copy)) {
        addEntry(tr("Update device"), imported.cameraName, tr("Fetch database error."));
        ++summary.failedDevices;
        return false;
    }
    MsgUtil msgUtil;
    msgUtil.postDevice(MsgPoster::SetupImport, MsgKind::DeviceEdit, EditModify, copy);
    ++summary.replacedDevices;
    return true;
}

void DeviceListTransfer::remapImportGroupUnits(QList<PTZGroup> &groups, const QHash<int, int> &fileToStored)
{
    for (PTZGroup &group : groups) {
        QStringList mapped;
        for (const QString &unit : unitsOf(group)) {
            // A unit without a stored device gives 0 and is dropped. If file ids 4 and 9 both
            // replaced stored device 17, "4,9" becomes "17" only once.
            const int stored = fileToStored.value(int(unit.toUInt()), 0);
            const QString text = QString::number(stored);
            if (stored > 0 && !mapped.contains(text))
                mapped.append(text);
        }
        group.ownCamera = mapped.join(QLatin1Char(','));
    }
}

void DeviceListTransfer::appendImportDevicesToGroups(const QList<PTZGroup> &groups)
{
    for (const PTZGroup &group : groups) {
        // 1.
        PTZGroup stored;
        // Leaves out groups that importGroups could not add. The stored group is read now, after
        // the devices, so that its current members are known.
        if (group.gid <= 0 || !dataHandler->getPTZGroupData(group.gid, stored))
            continue;
        // 2.
        const QStringList members = unitsOf(stored);
        // New members are collected and sent as one request per group, so a refusal leaves out the
        // whole batch and all of it is counted.
        QList<GroupDeviceInfo> pending;
        int overflow = 0;
        for (const QString &unit : unitsOf(group)) {
            const int did = unit.toInt();
            PTZDevice device;
            // A device that is already a member, as can happen in a merged group, is not sent
            // again and takes up no room under the limit.
            if (!dataHandler->getPTZDeviceData(did, device) || members.contains(unit))
                continue;
            // Asks about the size the group would have with this device: 8 members and 2 pending
            // make it 11. Devices beyond the limit are counted while those that fit are still
            // sent.
            if (settingUtil->isOverGroupContainLimit(pending.size() + members.size() + 1)) {
                appLog(2, logText(QStringLiteral("Append device to group failed!group Name=[%1] did=[%2]"),
                                  HeldFolder::printableName(group.groupName), did));
                ++overflow;
            } else {
                pending.append(GroupDeviceInfo(group.gid, did));
            }
        }
        summary.leftOutOfGroups += overflow;
        // 3.
        if (!pending.isEmpty() && !sendImportRequest(MsgKind::GroupDevices, EditAdd, &pending)) {
            addEntry(tr("Add existing device"), group.groupName, refusalText());
            summary.leftOutOfGroups += pending.size();
        }
        // 4.
        if (overflow > 0) {
            // One entry per group, however many devices did not fit; the single devices appear in
            // the log.
            importErrorText +=
                tr("Group Name") + QStringLiteral("=[%1],").arg(group.groupName) + tr("ErrorMsg") +
                QStringLiteral("=[%1]\n").arg(
                    tr("The number of devices in a group exceeds the maximum number supported") +
                    QStringLiteral(":%1").arg(settingUtil->maxGroupContainLimit));
        }
    }
}

// ---- Requests ----

bool DeviceListTransfer::sendImportRequest(int msgType, int subMsgType, void *data)
{
    // data must point to the type that msgType stands for, because waitImportModifyReply casts it
    // by that when it logs a timeout, and it must stay alive until this call returns. Callers read
    // a new did or gid back from it.
    MsgStruct request;
    request.wndUid = MsgPoster::SetupImport;
    request.msgId = 0;
    request.msgType = msgType;
    request.subMsgType = subMsgType;
    request.data = data;
    // Reset before the page is called, because the answer can arrive during handleDataChange and a
    // later reset would wipe it out.
    replyArrived = false;
    replyResult = false;
    replyText.clear();
    page->handleDataChange(request);
    if (!waitImportModifyReply(request))
        return false;
    // If the page has stopped waiting but no answer was noted, the request counts as refused.
    return replyArrived && replyResult;
}

// True means only that the page is no longer waiting, not that the change succeeded; false means
// the time ran out.
bool DeviceListTransfer::waitImportModifyReply(const MsgStruct &request)
{
    // 1.-2. The main page normally answers during the call.
    QCoreApplication::processEvents(QEventLoop::AllEvents, EventSliceMs);
    if (!page->isImportReplyPending())
        return true;
    // 3.
    QDeadlineTimer deadline(replyTimeoutMs);
    // The deadline is looked at between slices, so a slice in progress is finished first and the
    // wait can last a little longer than replyTimeoutMs.
    while (page->isImportReplyPending() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, EventSliceMs);
    if (!page->isImportReplyPending())
        return true;
    // 4.
    static const QString method = QStringLiteral("StackedWidgetSetup::waitImportModifyReply");
    appLog(2, QStringLiteral("[%1]ID_ImportDeviceGroup TimeOut! msgType=[%2]  editType=[%3] ")
                  .arg(method)
                  .arg(request.msgType)
                  .arg(request.subMsgType));
    if (request.msgType == MsgKind::DeviceEdit) {
        const PTZDevice *device = static_cast<const PTZDevice *>(request.data);
        appLog(2, QStringLiteral("[%1]DeviceChange Error! did=[%2]  IP=[%3] MAC=[%4] ")
                      .arg(method)
                      .arg(device ? device->did : 0)
                      .arg(device ? device->cameraIP : QString(),
                           device ? HeldFolder::printableName(device->cameraMAC) : QString()));
    } else if (request.msgType == MsgKind::GroupEdit) {
        const PTZGroup *group = static_cast<const PTZGroup *>(request.data);
        appLog(2, QStringLiteral("[%1]GroupChange Error! gid=[%2]  groupName=[%3]")
                      .arg(method)
                      .arg(group ? group->gid : 0)
                      .arg(group ? HeldFolder::printableName(group->groupName) : QString()));
    } else {
        appLog(2, QStringLiteral("[%1]unknow data type! msgType=[%2]  editType=[%3] ")
                      .arg(method)
                      .arg(request.msgType)
                      .arg(request.subMsgType));
    }
    // A late answer must not count for the next request.
    page->receiveDataChangeResult(request, false, QString());
    // Cleared after the call above, since that can come back through noteReply and set it.
    replyArrived = false;
    return false;
}

void DeviceListTransfer::noteReply(const MsgStruct &request, bool result, const QString &text)
{
    // The signals also carry answers to changes that did not come from an import; those would
    // overwrite the answer being waited for.
    if (request.wndUid != MsgPoster::SetupImport)
        return;
    replyArrived = true;
    replyResult = result;
    replyText = text;
}

// Speaks of the latest request only, so it has to be read before the next sendImportRequest clears
// the reply. A timeout or an answer without text gives the general message.
QString DeviceListTransfer::refusalText() const
{
    if (replyArrived && !replyText.isEmpty())
        return replyText;
    return tr("Fetch database error.");
}

// ---- Entries and progress ----

void DeviceListTransfer::addEntry(const QString &step, const QString &name, const QString &reason)
{
    // Untranslated, step "Add group", name "Lobby" and reason "full" give "Add group
    // :[Lobby],ErrorMsg=[full]" and a line break.
    importErrorText +=
        step + QStringLiteral(" :[%1],").arg(name) + tr("ErrorMsg") + QStringLiteral("=[%1]\n").arg(reason);
}

void DeviceListTransfer::progress(const QString &step, int index, int count)
{
    if (importProcessingDialog)
        importProcessingDialog->setMessageText(step + QStringLiteral(": %1/%2 ").arg(index).arg(count));
    // Lets the box repaint. Other handlers run here too and may change the store, so a list read
    // before this call can be out of date after it.
    QCoreApplication::processEvents(QEventLoop::AllEvents, EventSliceMs);
}

void DeviceListTransfer::clearProgress()
{
    if (importProcessingDialog)
        importProcessingDialog->setMessageText(QString());
    QCoreApplication::processEvents(QEventLoop::AllEvents, EventSliceMs);
}

void DeviceListTransfer::processEventsBriefly()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents, EventSliceMs);
}

// ---- Busy cursor ----

void DeviceListTransfer::startBusyCursorTimer()
{
    if (busyCursorShown)
        return;
    if (!busyCursorTimer) {
        busyCursorTimer = new QTimer;
        busyCursorTimer->setSingleShot(true);
        busyCursorTimer->setInterval(busyCursorDelayMs);
        connect(busyCursorTimer, &QTimer::timeout, this, &DeviceListTransfer::handleImportTimerTimeout);
    }
    // Starting a running timer begins its delay anew. The cursor changes only if no stop comes
    // within the delay and events are processed, so short work leaves it alone.
    busyCursorTimer->start();
}

void DeviceListTransfer::handleImportTimerTimeout()
{
    if (busyCursorShown)
        return;
    busyCursorShown = true;
    // Qt keeps override cursors on a stack, and each one set needs its own restore.
    // busyCursorShown holds this class to a single entry.
    QApplication::setOverrideCursor(Qt::BusyCursor);
}

// Can be called repeatedly: without a cursor of its own it restores nothing. Stopping the timer
// keeps a pending timeout from changing the cursor later, for instance over a question.
void DeviceListTransfer::stopBusyCursor()
{
    if (busyCursorShown)
        QApplication::restoreOverrideCursor();
    busyCursorShown = false;
    if (busyCursorTimer)
        busyCursorTimer->stop();
}

// ---- Texts ----

QString DeviceListTransfer::conflictText(const PTZDevice &stored, const PTZDevice &imported)
{
    // Passwords are never shown: only whether the imported one matches.
    auto lines = [](const PTZDevice &device, const QString &password) {
        QString text;
        // Only the host name line is left out when empty; the other lines stay, so that the two
        // blocks can be compared line by line.
        if (!device.hostName.isEmpty())
            text += tr("Hostname") + QStringLiteral(": %1\n").arg(device.hostName);
        text += tr("IP info.") + QStringLiteral(": %1\n").arg(device.cameraIP);
        text += tr("MAC Address") + QStringLiteral(": %1\n").arg(device.cameraMAC);
        text += tr("Port") + QStringLiteral(": %1\n").arg(device.port);
        text += tr("Camera Name") + QStringLiteral(": %1\n").arg(device.cameraName);
        text += tr("Camera Model") + QStringLiteral(": %1\n").arg(device.cameraModel);
        text += tr("Camera Acccount") + QStringLiteral(": %1\n").arg(device.loginAccount);
        text += tr("Camera Password") + QStringLiteral(": %1").arg(password);
        return text;
    };
    // The real passwords are compared and only the mask is shown: stored "abc" and imported "abd"
    // give "******** (different)", while two empty ones give just " (same)".
    const QString importedPassword =
        maskPassword(imported.password) +
        (imported.password == stored.password ? tr(" (same)") : tr(" (different)"));
    return QStringLiteral("Vantiro\n") + lines(stored, maskPassword(stored.password)) +
           QStringLiteral("\n\n") + tr("Import Data") + QStringLiteral("\n") +
           lines(imported, importedPassword);
}
