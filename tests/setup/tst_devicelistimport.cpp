// Export and import of the device list on the setup page: the file written,
// the confirmation with its limits, the conflict question, the requests
// answered over the real data model (SetupRequestResponder), the id mapping of
// the groups, refusals and time-outs, the summary, rights and the busy cursor.
#include "SetupFrameKit.h"
#include "SetupRequestResponder.h"
#include "ShownWords.h"

#include <AppGlobals.h>
#include <DataHandler.h>
#include <DeviceListTransfer.h>
#include <DialogImport.h>
#include <DialogImportConfiguration.h>
#include <DialogImportProcessing.h>
#include <DialogShowMessage.h>
#include <EditType.h>
#include <FileChooser.h>
#include <GroupDeviceInfo.h>
#include <PTZOrder.h>
#include <SettingUtil.h>
#include <StackedWidgetSetup.h>
#include <TemplateUtil.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>

#include <sys/stat.h>

using namespace SetupFrameKit;

namespace {

// Drives every modal window of an import: message boxes are noted and closed
// with OK; the confirmation, the delete-all question and the conflict question
// are answered by the test's handlers (OK by default).
class ModalDriver : public QObject
{
public:
    // Runs once per confirmation window. Without a handler the driver clicks the import button. A
    // handler must end the window itself, by a click or by close(), because the driver does not
    // touch a window marked "handled" again and the import would wait on it.
    std::function<void(DialogImport *)> onConfirm;
    // Gets the same "title|text" string that goes into boxes. Its result is passed to done(), so 0
    // stands for No; without a handler the result is 1.
    std::function<int(const QString &)> onBox; // exec result of a message box
    // Only has to set the choices in the question. The driver clicks OK afterwards in either case,
    // so a handler must not close the window.
    std::function<void(DialogImportConfiguration *)> onConflict;
    // One "title|text" entry per message box, in the order shown. Tests compare the whole string,
    // so a changed title fails as well as a changed text.
    QStringList boxes;
    QStringList conflicts;
    int confirmations = 0;
    // Sticky: once an override cursor was seen while a conflict question was up it stays true,
    // however many questions follow.
    bool cursorDuringQuestion = false;

    // A modal window keeps the test's own call waiting in a nested event loop, so the answers have
    // to come from a timer that this loop serves. The driver must therefore exist before the call
    // that opens the first window.
    ModalDriver()
    {
        timer.setInterval(5);
        connect(&timer, &QTimer::timeout, this, [this] { tick(); });
        timer.start();
    }

private:
    void tick()
    {
        QWidget *modal = QApplication::activeModalWidget();
        // The progress window is not answered, since it asks nothing and the import itself ends
        // it. When it is the active modal window there is nothing to do in this tick.
        if (!modal || !modal->isVisible() || qobject_cast<DialogImportProcessing *>(modal))
            return;
        if (auto *box = qobject_cast<DialogShowMessage *>(modal)) {
            auto *title = box->findChild<QLabel *>(QStringLiteral("labelTitleText"));
            auto *text = box->findChild<QLabel *>(QStringLiteral("labelMessageText"));
            // A label that is not found gives an empty part instead of a crash, so a renamed label
            // shows up as a failed text comparison in the test.
            const QString seen = QStringLiteral("%1|%2").arg(title ? title->text() : QString(),
                                                             text ? text->text() : QString());
            boxes << seen;
            box->done(onBox ? onBox(seen) : 1);
        } else if (auto *confirm = qobject_cast<DialogImport *>(modal)) {
            // The window stays open over several ticks of 5 ms. The mark keeps later ticks from
            // counting and answering it again while its handler is still at work.
            if (confirm->property("handled").toBool())
                return;
            confirm->setProperty("handled", true);
            ++confirmations;
            // Later, so that a box the handler opens finds this timer free.
            QPointer<DialogImport> guard(confirm);
            // The QPointer turns null if the window is destroyed before the zero timer fires, and
            // the answer is then dropped.
            QTimer::singleShot(0, this, [this, guard] {
                if (!guard)
                    return;
                if (onConfirm)
                    onConfirm(guard);
                else
                    guard->importButton()->click();
            });
        } else if (auto *question = qobject_cast<DialogImportConfiguration *>(modal)) {
            // Unlike "handled" above, this mark is taken back after the answer. A question object
            // that is shown again for the next conflict is then noted and answered again, while
            // one still on screen is counted once.
            if (question->property("pending").toBool())
                return;
            question->setProperty("pending", true);
            conflicts << question->messageLabel()->text();
            cursorDuringQuestion = cursorDuringQuestion || QApplication::overrideCursor() != nullptr;
            QPointer<DialogImportConfiguration> guard(question);
            QTimer::singleShot(0, this, [this, guard] {
                if (!guard)
                    return;
                if (onConflict)
                    onConflict(guard);
                // Cleared before the click, because the click ends the question and the same
                // object may be shown again right after it.
                guard->setProperty("pending", false);
                guard->okButton()->click();
            });
        }
    }

    // Held by value, so the polling ends with the driver at the end of each test and cannot answer
    // windows of the next one.
    QTimer timer;
};

// The password is derived from the name ("Old" gives "secret-Old"), so two devices with different
// names also differ in their password. The id is left as PTZDevice sets it; the model gives the
// real one when the device is added.
PTZDevice deviceOf(const QString &name, const QString &ip, const QString &mac = QString())
{
    PTZDevice device;
    device.cameraName = name;
    device.cameraIP = ip;
    device.cameraMAC = mac;
    device.loginAccount = QStringLiteral("admin");
    device.password = QStringLiteral("secret-") + name;
    return device;
}

QString deviceLine(const QString &name, const QString &ip, const QString &mac, int did,
                   const QString &password = QStringLiteral("pw"))
{
    return QStringLiteral("%1|%2|%3|80|admin|%4|remark|PX-10|1.0|%5").arg(name, ip, mac, password).arg(did);
}

// The texts go into the JSON unescaped, so a quote or a backslash in a name would break the line.
// The units are the file's device ids, as in groupLine("G", "1,2"), and not the ids of the model.
QString groupLine(const QString &name, const QString &units)
{
    return QStringLiteral("{\"GroupName\":\"%1\",\"GroupUnits\":\"%2\"}").arg(name, units);
}

// name -> sorted member names of every stored group.
QMap<QString, QStringList> membership(DataHandler *model)
{
    // Names are compared instead of ids because an import gives devices new ids. The map is keyed
    // by group name, so of two groups with the same name only the last one read remains.
    QMap<QString, QStringList> result;
    for (const PTZGroup &group : model->getPTZGroupList()) {
        QStringList names;
        for (const QString &unit : group.ownCamera.split(',', Qt::SkipEmptyParts)) {
            PTZDevice device;
            // A member id without a device becomes "?", so a dangling id makes a comparison fail
            // instead of vanishing from the list.
            names << (model->getPTZDeviceData(unit.toInt(), device) ? device.cameraName
                                                                    : QStringLiteral("?"));
        }
        names.sort();
        result.insert(group.groupName, names);
    }
    return result;
}

} // namespace

// A test first fills the model, then calls makePage(), creates a ModalDriver and starts the export
// or import. The order matters: the page gets its device and group lists in makePage(), and the
// driver must be running before a window opens.
class TestDeviceListImport : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void exportWritesPrivateFileWithNote();
    void exportUnwritableFolderAsksAgain();
    void exportThroughALinkOthersCouldPutAsksAgain();
    void choosersInTheProgramsLook();
    void roundTripWithDeleteAll();
    void onlyGroupLinesAndNothingValid();
    void limits_data();
    void limits();
    void deleteAllQuestionAnsweredNo();
    void mergeIntoGroupOfSameName();
    void conflictReplaceKeepsStoredDevice_data();
    void conflictReplaceKeepsStoredDevice();
    void conflictAppendForAll();
    void fileIdsMappedInOnePass();
    void timeoutAndRefusal();
    void conflictQuestionMasksPasswords();
    void summaryCounts();
    void ordinaryUserDoesNothing();
    void busyCursorOnlyAfterDelay();
    void dialogSizes_data();
    void dialogSizes();
    void progressDotsAndStep();

private:
    // The page with an administrator logged in; requests applied to the model.
    void makePage(int accountType = 0);
    // Returns the path of a new file in the test's folder, or an empty string if it cannot be
    // opened. The file chooser would hand on that empty string just like a cancelled choice.
    QString writeFile(const QStringList &lines);
    void runImport(const QString &path);
    // Takes the part of the receiver of the page's requests: it carries them out on the real
    // model, so the tests can check what was stored and not only what was sent.
    void applyRequests(SetupRequestResponder::Request &, MsgStruct &live);

    ModelRig model;
    // Owned by the fixture through a plain pointer: made in makePage() and deleted in cleanup().
    StackedWidgetSetup *page = nullptr;
    // Obtained from the page and not owned here, so cleanup() only clears the pointer and does not
    // delete it.
    DeviceListTransfer *transfer = nullptr;
    std::unique_ptr<SetupRequestResponder> responder;
    std::unique_ptr<QTemporaryDir> dir;
    // Paths the replaced file chooser hands out, front first. Once the list is empty the chooser
    // answers with an empty string, which counts as cancelled and so ends an import that asks
    // again.
    QStringList chosenFiles;
    // Counts how often the file chooser opened. This tells an import that ended after one file
    // from one that asked for another.
    int fileDialogs = 0;
};

void TestDeviceListImport::init()
{
    QVERIFY(model.open());
    // Runs before each test and each data row, so none of them sees files of another. Replacing
    // the pointer also removes the previous folder.
    dir.reset(new QTemporaryDir);
    fileDialogs = 0;
    chosenFiles.clear();
}

void TestDeviceListImport::cleanup()
{
    // The responder was built on the page, so it goes first; deleting the page before it would
    // leave it with a dangling pointer.
    responder.reset();
    delete page;
    page = nullptr;
    transfer = nullptr;
    model.close();
    // The settings object is shared by the whole process. Overwriting it with a default one keeps
    // what a test left there from reaching the next.
    auto *settings = TemplateUtil<SettingUtil>::acquireInstantiate();
    *settings = SettingUtil();
    TemplateUtil<SettingUtil>::release(settings);
}

// live.data is an untyped pointer whose real type follows from msgType. The casts are unchecked,
// so each branch must match what the page puts into that kind of message. Kinds without a branch
// are answered but change nothing in the model.
void TestDeviceListImport::applyRequests(SetupRequestResponder::Request &, MsgStruct &live)
{
    DataHandler *data = model.model();
    if (live.msgType == MsgKind::DeviceEdit) {
        auto *device = static_cast<PTZDevice *>(live.data);
        // These lists only fill the parameters of the call; the test reads the result from the
        // model afterwards.
        EditGroupDeviceInfoList orders;
        EditPTZGroupList groups;
        EditPTZAccountList accounts;
        data->editDevice(EditType(live.subMsgType), *device, orders, groups, accounts);
    } else if (live.msgType == MsgKind::GroupEdit) {
        auto *group = static_cast<PTZGroup *>(live.data);
        // Only adding and deleting a group are carried out. Any other group edit would leave the
        // model as it is.
        if (live.subMsgType == EditAdd) {
            data->addGroup(*group);
        } else if (live.subMsgType == EditDelete) {
            EditPTZDeviceList devices;
            EditPTZAccountList accounts;
            data->deleteGroup(*group, devices, accounts);
        }
    } else if (live.msgType == MsgKind::GroupDevices) {
        auto *members = static_cast<QList<GroupDeviceInfo> *>(live.data);
        QList<PTZOrder> pairs;
        // The message carries gid and did for each member. They are repacked as PTZOrder pairs,
        // the form modifyGroupOwnDevice() takes, with 0 as the third value.
        for (const GroupDeviceInfo &member : *members)
            pairs << PTZOrder(member.gid, member.did, 0);
        EditPTZGroupList groups;
        EditPTZDeviceList devices;
        // Membership requests are applied as additions, whatever subMsgType the message carries.
        data->modifyGroupOwnDevice(EditAdd, pairs, groups, devices);
    }
}

// Call it after the model is filled, because the page is handed the lists as they are at this
// moment. The responder and the replaced choosers are in place before the function returns, so no
// request goes unanswered and no real file window opens.
void TestDeviceListImport::makePage(int accountType)
{
    page = new StackedWidgetSetup(nullptr);
    PTZAccount account;
    account.aid = 1;
    account.userName = QStringLiteral("admin");
    account.type = accountType;
    page->setSetupData({account}, account, model.model()->getPTZDeviceList(),
                       model.model()->getPTZGroupList());
    responder.reset(new SetupRequestResponder(page));
    responder->setApply(
        [this](SetupRequestResponder::Request &request, MsgStruct &live) { applyRequests(request, live); });
    transfer = DeviceListTransfer::of(page);
    // timeoutAndRefusal has to wait this out for the device that gets no answer.
    transfer->setReplyTimeout(300);
    transfer->setFileChooser([this](QWidget *, const QString &, const QString &, const QString &) {
        ++fileDialogs;
        return chosenFiles.isEmpty() ? QString() : chosenFiles.takeFirst();
    });
}

QString TestDeviceListImport::writeFile(const QStringList &lines)
{
    // Never reset, so two files written in the same test get different names and the second does
    // not overwrite the first.
    static int serial = 0;
    const QString path = dir->filePath(QStringLiteral("list%1.csv").arg(++serial));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    // The line ends are CR LF as in an exported file, but there is no byte order mark. Together
    // with the round trip, which reads a real export, the importer is tested with and without the
    // mark.
    file.write((lines.join("\r\n") + "\r\n").toUtf8());
    return path;
}

void TestDeviceListImport::runImport(const QString &path)
{
    chosenFiles << path;
    // The slot is called by its name, so renaming it breaks the tests at run time and not at build
    // time. The direct call returns only when the import is over, including the windows answered
    // in between, so the caller can check the results at once.
    QMetaObject::invokeMethod(page, "importDevice", Qt::DirectConnection);
}

void TestDeviceListImport::exportWritesPrivateFileWithNote()
{
    model.addDevice("Lobby", "127.0.0.20");
    // Relies on the first device of a fresh model getting the id 1.
    model.addGroup("Stage", {1});
    makePage();
    ModalDriver driver;
    int folderDialogs = 0;
    // The folder is given only for the right caption and only for the first two calls. An export
    // that kept asking would get an empty answer the third time and end instead of looping.
    transfer->setFolderChooser([&](QWidget *, const QString &caption, const QString &) {
        ++folderDialogs;
        return caption == "Export Device" && folderDialogs <= 2 ? dir->path() : QString();
    });
    QMetaObject::invokeMethod(page, "exportDevice", Qt::DirectConnection);
    QCOMPARE(folderDialogs, 1);
    // The folder is remembered with a slash at its end, although the chooser returned it without
    // one.
    QCOMPARE(transfer->lastExportFolder, dir->path() + "/");
    QMetaObject::invokeMethod(page, "exportDevice", Qt::DirectConnection);
    const QStringList files = QDir(dir->path()).entryList({"*.csv"});
    QVERIFY(!files.isEmpty());
    QVERIFY(files.size() <= 2); // the same second writes the same name
    QVERIFY(QRegularExpression("^\\d{8}_\\d\\d-\\d\\d-\\d\\d\\.csv$").match(files.first()).hasMatch());
    const QString path = dir->filePath(files.first());
    struct stat info;
    QCOMPARE(::stat(QFile::encodeName(path).constData(), &info), 0);
    // The mask drops the file type bits and keeps the permissions. Only the owner may read and
    // write, since the file holds passwords; a file created with the common umask 022 would show
    // 0644 and fail here.
    QCOMPARE(int(info.st_mode & 0777), 0600);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The file starts with the UTF-8 byte order mark.
    QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
    QVERIFY(bytes.contains("Lobby|127.0.0.20|"));
    QVERIFY(bytes.contains("\r\n{\"GroupName\":\"Stage\""));
    // Equal counts mean that no line feed stands without its carriage return.
    QCOMPARE(bytes.count("\r\n"), bytes.count("\n"));
    QCOMPARE(driver.boxes.size(), 2);
    QVERIFY(driver.boxes.first().startsWith("Export| Export file successful. \n["));
    QVERIFY(
        driver.boxes.first().endsWith("\nThe file holds the cameras' passwords. Keep it in a safe place."));
}

// The export's folder chooser and the import's file chooser are the program's
// own dark chooser (as every window's, the recording folder's among them), not
// a dialog that takes the setup page's style sheet.
void TestDeviceListImport::choosersInTheProgramsLook()
{
    makePage();
    // The fixture's transfer has its file chooser replaced, so a second one on the same page is
    // used to reach the real windows.
    DeviceListTransfer own(page); // its own choosers, none replaced
    QStringList seen;
    QTimer watch;
    watch.setInterval(5);
    // ModalDriver does not know QFileDialog, so this test brings its own watcher. It notes title,
    // kind and style of the window and then rejects it, which lets both calls return without a
    // file.
    connect(&watch, &QTimer::timeout, this, [&seen] {
        auto *chooser = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!chooser || !chooser->isVisible())
            return;
        seen << QStringLiteral("%1|%2|%3").arg(
            chooser->windowTitle(),
            chooser->testOption(QFileDialog::DontUseNativeDialog) ? QStringLiteral("own") : QStringLiteral("desktop"),
            chooser->styleSheet() == FileChooser::styleSheet() ? QStringLiteral("dark") : chooser->styleSheet());
        chooser->reject();
    });
    watch.start();
    own.exportDevice();
    QVERIFY(!own.importDevice());
    QCOMPARE(seen, QStringList({QStringLiteral("Export Device|own|dark"), QStringLiteral("Import Device|own|dark")}));
    // Two empty style sheets would also compare as equal above. This line makes sure that "dark"
    // stands for a real style sheet.
    QVERIFY(!FileChooser::styleSheet().isEmpty());
}

void TestDeviceListImport::exportUnwritableFolderAsksAgain()
{
    model.addDevice("Lobby", "127.0.0.20");
    makePage();
    ModalDriver driver;
    // A folder below a regular file can be written by nobody, not even root.
    QFile plain(dir->filePath("plain"));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.close();
    const QString locked = dir->filePath("plain/export");
    int folderDialogs = 0;
    // The first answer is the unusable folder; the second is empty and cancels, so the test ends
    // after the chooser has opened again.
    transfer->setFolderChooser([&](QWidget *, const QString &, const QString &) {
        return ++folderDialogs == 1 ? locked : QString();
    });
    QMetaObject::invokeMethod(page, "exportDevice", Qt::DirectConnection);
    QCOMPARE(folderDialogs, 2);
    QCOMPARE(driver.boxes, QStringList{"Warning|Open file error.\nPlease reselect export folder."});
    // A folder that failed must not be remembered as the last export folder.
    QVERIFY(transfer->lastExportFolder.isEmpty());
    QCOMPARE(QDir(dir->path()).entryList({"*.csv"}).size(), 0);
}

// The chosen folder is a link in a folder every user may change: anybody may
// have put it there, so it is not followed; the operator is told which
// folder, nothing is written where it leads, and the chooser opens again.
void TestDeviceListImport::exportThroughALinkOthersCouldPutAsksAgain()
{
    model.addDevice("Lobby", "127.0.0.20");
    makePage();
    ModalDriver driver;
    const QString open = dir->filePath("open");
    const QString elsewhere = dir->filePath("elsewhere");
    QVERIFY(QDir().mkpath(open) && QDir().mkpath(elsewhere));
    // mkpath() is subject to the umask, so the permissions are set explicitly. The link below is
    // then an entry in a folder that every user may write to.
    QVERIFY(::chmod(QFile::encodeName(open).constData(), 0777) == 0);
    const QString chosen = open + QStringLiteral("/lists");
    QVERIFY(QFile::link(elsewhere, chosen));
    int folderDialogs = 0;
    transfer->setFolderChooser([&](QWidget *, const QString &, const QString &) {
        return ++folderDialogs == 1 ? chosen : QString();
    });
    QMetaObject::invokeMethod(page, "exportDevice", Qt::DirectConnection);
    QCOMPARE(folderDialogs, 2);
    QCOMPARE(driver.boxes.size(), 1);
    QCOMPARE(shownWords(driver.boxes.first()),
             QStringLiteral("Warning|Nothing was exported: the folder %1 leads through a "
                            "link or a folder that another user could have put there.\n"
                            "Please reselect export folder.")
                 .arg(chosen));
    QVERIFY(transfer->lastExportFolder.isEmpty());
    // Hidden entries are listed too, so a temporary file whose name starts with a dot would also
    // be found.
    QCOMPARE(QDir(elsewhere).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
}

void TestDeviceListImport::roundTripWithDeleteAll()
{
    const int a = model.addDevice("CamA", "127.0.0.21");
    const int b = model.addDevice("CamB", "127.0.0.22");
    const int c = model.addDevice("CamC", "127.0.0.23");
    model.addGroup("Stage", {a, c});
    model.addGroup("Hall", {b});
    // Taken by name before the export, because the devices come back under other ids.
    const QMap<QString, QStringList> before = membership(model.model());
    makePage();
    ModalDriver driver;
    transfer->setFolderChooser([&](QWidget *, const QString &, const QString &) { return dir->path(); });
    QMetaObject::invokeMethod(page, "exportDevice", Qt::DirectConnection);
    const QStringList files = QDir(dir->path()).entryList({"*.csv"});
    QCOMPARE(files.size(), 1);
    // Drops the message of the export, so that only boxes of the import are left in the list.
    driver.boxes.clear();
    // The click on the import button opens the delete-all question. No onBox handler is set, so
    // the driver answers it with 1 and the import goes on.
    driver.onConfirm = [](DialogImport *confirm) {
        QVERIFY(confirm->deleteAllBox()->isEnabled());
        confirm->deleteAllBox()->click();
        confirm->importButton()->click();
    };
    // The import must report exactly one start (true) and one end (false), and then finish once.
    QSignalSpy status(page, &StackedWidgetSetup::replyImportingStatus);
    QSignalSpy finished(page, &StackedWidgetSetup::replyImportFinished);
    runImport(dir->filePath(files.first()));
    QCOMPARE(fileDialogs, 1);
    QCOMPARE(status.size(), 2);
    QCOMPARE(status.at(0).at(0).toBool(), true);
    QCOMPARE(status.at(1).at(0).toBool(), false);
    QCOMPARE(finished.size(), 1);
    QVERIFY(!page->isImporting());
    const DeviceList after = model.model()->getPTZDeviceList();
    QCOMPARE(after.size(), 3);
    for (const PTZDevice &device : after) {
        // Higher ids than the last stored one show that the devices were deleted and added anew,
        // not kept. If the stored ids were 1 to 3, each device now has 4 or more.
        QVERIFY(device.did > c);
        QCOMPARE(device.password, QString()); // stored without a password in this fixture
    }
    // The ids have changed but the names in each group have not, so the group lines were
    // translated to the new ids. Had the file's ids been taken over as they stand, the members
    // would show up as "?".
    QCOMPARE(membership(model.model()), before);
    QVERIFY(!transfer->importErrorText.size());
}

void TestDeviceListImport::onlyGroupLinesAndNothingValid()
{
    makePage();
    ModalDriver driver;
    // No device line in this file has the id 7 or 12, so both groups are created without members.
    const QString groupsOnly = writeFile({groupLine("Stage", "7,12"), groupLine("Hall", "")});
    const QString nothing = writeFile({"no|fields", "broken json"});
    // The file without a valid line comes first: it brings the error box, and the chooser opens
    // again and gets the usable file. Hence two file dialogs from a single call.
    chosenFiles << nothing << groupsOnly;
    QMetaObject::invokeMethod(page, "importDevice", Qt::DirectConnection);
    QCOMPARE(fileDialogs, 2);
    QVERIFY(driver.boxes.contains("Error|Parse file failed."));
    QCOMPARE(model.model()->getPTZGroupList().size(), 2);
    for (const PTZGroup &group : model.model()->getPTZGroupList())
        QCOMPARE(group.ownCamera, QString());
}

void TestDeviceListImport::limits_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("read");
    QTest::addColumn<bool>("warning");
    QTest::addColumn<bool>("okAtStart");
    QTest::addColumn<bool>("okWithDeleteAll");
    QTest::addColumn<bool>("deleteAllEnabled");
    // The limit is 256 devices. 257 read are too many on their own, so deleting the stored ones
    // does not help.
    QTest::newRow("257 read") << 1 << 257 << true << false << false << true;
    // 100 + 200 = 300 is over the limit, but with delete-all only the 100 read devices count, and
    // the import becomes possible.
    QTest::newRow("100 read, 200 stored") << 200 << 100 << true << false << true << true;
    // With nothing stored there is nothing to delete, so the box is disabled. The handler then
    // leaves it alone and okWithDeleteAll just reads the same state again.
    QTest::newRow("nothing stored") << 0 << 3 << false << true << true << false;
}

void TestDeviceListImport::limits()
{
    QFETCH(int, stored);
    QFETCH(int, read);
    for (int i = 0; i < stored; ++i)
        model.addDevice(QStringLiteral("S%1").arg(i),
                        QStringLiteral("10.1.%1.%2").arg(i / 250).arg(i % 250 + 1));
    makePage();
    QStringList lines;
    for (int i = 0; i < read; ++i)
        lines << deviceLine(QStringLiteral("R%1").arg(i),
                            QStringLiteral("10.2.%1.%2").arg(i / 250).arg(i % 250 + 1), QString(), i + 1);
    ModalDriver driver;
    bool warningShown = false, okAtStart = false, okWithDeleteAll = false, deleteAllEnabled = false;
    driver.onConfirm = [&](DialogImport *confirm) {
        warningShown = !confirm->warningLabel()->isHidden();
        okAtStart = confirm->importButton()->isEnabled();
        deleteAllEnabled = confirm->deleteAllBox()->isEnabled();
        if (deleteAllEnabled)
            confirm->deleteAllBox()->click();
        okWithDeleteAll = confirm->importButton()->isEnabled();
        confirm->close(); // closing cancels
    };
    QSignalSpy finished(page, &StackedWidgetSetup::replyImportFinished);
    runImport(writeFile(lines));
    QCOMPARE(driver.confirmations, 1);
    QTEST(warningShown, "warning");
    QTEST(okAtStart, "okAtStart");
    QTEST(okWithDeleteAll, "okWithDeleteAll");
    QTEST(deleteAllEnabled, "deleteAllEnabled");
    QCOMPARE(model.model()->getPTZDeviceList().size(), stored);
    // Closing the confirmation must end everything: no request was sent, no finish was reported,
    // and the file chooser did not open again.
    QCOMPARE(responder->requestCount(), 0);
    QCOMPARE(finished.size(), 0);
    QCOMPARE(fileDialogs, 1);
}

void TestDeviceListImport::deleteAllQuestionAnsweredNo()
{
    model.addDevice("Keep", "127.0.0.30");
    makePage();
    ModalDriver driver;
    bool stayed = false;
    // 0 is the answer No; without this handler the driver would confirm the deletion.
    driver.onBox = [](const QString &) { return 0; };
    driver.onConfirm = [&](DialogImport *confirm) {
        confirm->deleteAllBox()->click();
        confirm->importButton()->click(); // the question, answered No
        // After No the confirmation is still open for another choice, so the handler has to close
        // it itself to let the import return.
        stayed = confirm->isVisible();
        confirm->close();
    };
    runImport(writeFile({deviceLine("New", "127.0.0.31", "", 3)}));
    QVERIFY(stayed);
    QCOMPARE(driver.boxes.size(), 1);
    QVERIFY(driver.boxes.first().contains("Are you sure you want to delete all?"));
    // The accounts of type User lose what was given to them: the question says so.
    QVERIFY(driver.boxes.first().contains("The accounts of type User also lose the cameras and groups"));
    QCOMPARE(model.model()->getPTZDeviceList().size(), 1);
    QCOMPARE(responder->requestCount(), 0);
    QCOMPARE(fileDialogs, 1);
}

void TestDeviceListImport::mergeIntoGroupOfSameName()
{
    // With 14 members the group has two seats left of the 16 allowed. The group line also names
    // the id of a stored member, which takes no seat, so two of the four new devices fit and the
    // others give the error text.
    QList<int> members;
    for (int i = 0; i < 14; ++i)
        members << model.addDevice(QStringLiteral("S%1").arg(i), QStringLiteral("127.0.1.%1").arg(i + 1));
    model.addGroup("Stage", members);
    // Differs from "Stage" only in the case of a letter and checks that group names are matched
    // exactly.
    model.addGroup("stage", {});
    makePage();
    ModalDriver driver;
    // Four new devices into "Stage" (14 members): two fit, two do not.
    runImport(writeFile({deviceLine("N1", "127.0.2.1", "", 101), deviceLine("N2", "127.0.2.2", "", 102),
                         deviceLine("N3", "127.0.2.3", "", 103), deviceLine("N4", "127.0.2.4", "", 104),
                         groupLine("Stage", QStringLiteral("%1,101,102,103,104").arg(members.first()))}));
    PTZGroup stage;
    int stageGid = 0;
    for (const PTZGroup &group : model.model()->getPTZGroupList()) {
        // The import could have merged into the wrong group, so the right one is looked up by its
        // exact name and then read again by id.
        if (group.groupName == "Stage")
            stageGid = group.gid;
    }
    QVERIFY(model.model()->getPTZGroupData(stageGid, stage));
    QCOMPARE(model.model()->getPTZGroupList().size(), 2); // merged, not added; "stage" untouched
    QCOMPARE(stage.ownCamera.split(',', Qt::SkipEmptyParts).size(), 16);
    QVERIFY(transfer->importErrorText.contains("Group Name=[Stage],ErrorMsg=[The number of devices in a "
                                               "group exceeds the maximum number supported:16]\n"));
    QCOMPARE(transfer->summary.mergedGroups, 1);
}

void TestDeviceListImport::conflictReplaceKeepsStoredDevice_data()
{
    QTest::addColumn<QString>("importedIp");
    QTest::addColumn<bool>("stateKept");
    // The file names the camera (by its MAC) where it is: what the program
    // learnt of it stays.
    QTest::newRow("at its address") << "127.0.0.40" << true;
    // The file moves it: off and unknown until it is asked at its new address.
    QTest::newRow("at another address") << "127.0.0.41" << false;
}

void TestDeviceListImport::conflictReplaceKeepsStoredDevice()
{
    QFETCH(QString, importedIp);
    QFETCH(bool, stateKept);
    // The stored MAC has colons and capitals, the one in the file dashes and small letters. One
    // conflict in both rows shows that they are taken as the same camera; in the second row the
    // addresses differ, so only the MAC can match.
    PTZDevice stored = deviceOf("Old", "127.0.0.40", "00:11:22:AA:BB:CC");
    stored.cameraModel = QStringLiteral("PX-10");
    // Known values in all three states, so that a reset to unknown can be told from a state that
    // was kept.
    stored.status = 1;
    stored.setAuthStatus(DEVICE_AUTH_SUCCESS, 0);
    stored.streamStatus = DEVICE_STREAM_ONLY;
    QVERIFY(model.model()->addDevice(stored));
    const int gid = model.addGroup("Hall", {stored.did});
    makePage();
    ModalDriver driver;
    // No onConflict handler is set, so the driver just clicks OK and the preset choice, Replace,
    // takes effect.
    runImport(writeFile({deviceLine("New", importedIp, "00-11-22-aa-bb-cc", 77), groupLine("Stage", "77")}));
    QCOMPARE(driver.conflicts.size(), 1);
    const DeviceList after = model.model()->getPTZDeviceList();
    QCOMPARE(after.size(), 1);
    // Replacing keeps the stored id, and this is why the camera stays in "Hall". The file's id 77
    // must be mapped to that same id for "Stage" to get its member.
    QCOMPARE(after.first().did, stored.did);
    QCOMPARE(after.first().cameraName, QString("New"));
    QCOMPARE(after.first().cameraIP, importedIp);
    QCOMPARE(after.first().status, stateKept ? 1 : 0);
    QCOMPARE(after.first().getAuthStatus(), int(stateKept ? DEVICE_AUTH_SUCCESS : DEVICE_AUTH_UNKNOW));
    QCOMPARE(after.first().streamStatus, int(stateKept ? DEVICE_STREAM_ONLY : DEVICE_STREAM_UNKNOW));
    QStringList ids = model.model()->getDeviceGroupIdList(stored.did);
    QVERIFY(ids.contains(QString::number(gid)));
    QCOMPARE(membership(model.model()).value("Stage"), QStringList{"New"});
    QCOMPARE(transfer->summary.replacedDevices, 1);
}

void TestDeviceListImport::conflictAppendForAll()
{
    QVERIFY(model.addDevice("Old", "127.0.0.50") > 0);
    makePage();
    ModalDriver driver;
    driver.onConflict = [](DialogImportConfiguration *question) {
        // A failed check inside the lambda only leaves the lambda. The driver still clicks OK, so
        // the import goes on and the failure is reported at the end.
        QVERIFY(question->isReplace()); // Replace is the first choice
        question->appendButton()->click();
        question->doThisAllBox()->click();
    };
    runImport(
        writeFile({deviceLine("Twin1", "127.0.0.50", "", 5), deviceLine("Twin2", "127.0.0.50", "", 6)}));
    // Both lines clash with the stored address, but the box for all conflicts was ticked at the
    // first question, so the second is not asked.
    QCOMPARE(driver.conflicts.size(), 1);
    const DeviceList after = model.model()->getPTZDeviceList();
    QCOMPARE(after.size(), 3);
    QCOMPARE(after.at(1).cameraIP, QString("127.0.0.50"));
    QCOMPARE(after.at(2).cameraIP, QString("127.0.0.50"));
    PTZOrder order;
    // An appended device must also get its entry in the order, not only its row in the device
    // list.
    QVERIFY(model.model()->getPTZOrderData(0, after.at(2).did, order));
    QCOMPARE(transfer->summary.addedDevices, 2);
}

void TestDeviceListImport::fileIdsMappedInOnePass()
{
    // Stored 1..11; the file's 7 and 12 become 12 and 13: the old one-by-one
    // rewrite would move 12's members onto 7's device.
    for (int i = 1; i <= 11; ++i)
        model.addDevice(QStringLiteral("S%1").arg(i), QStringLiteral("127.0.3.%1").arg(i));
    makePage();
    ModalDriver driver;
    runImport(writeFile({deviceLine("Seven", "127.0.4.7", "", 7), deviceLine("Twelve", "127.0.4.12", "", 12),
                         deviceLine("DupA", "127.0.4.20", "", 20), deviceLine("DupB", "127.0.4.21", "", 20),
                         groupLine("G7", "7"), groupLine("G12", "12"), groupLine("Both", "12,7,0,20,99")}));
    const QMap<QString, QStringList> groups = membership(model.model());
    QCOMPARE(groups.value("G7"), QStringList{"Seven"});
    QCOMPARE(groups.value("G12"), QStringList{"Twelve"});
    // Of "12,7,0,20,99" only 12 and 7 count. 0 and 99 belong to no device line, and 20 is used by
    // two lines, so it cannot tell which device is meant and is left out.
    QCOMPARE(groups.value("Both"), (QStringList{"Seven", "Twelve"}));
}

void TestDeviceListImport::timeoutAndRefusal()
{
    makePage();
    ModalDriver driver;
    // One device gets no answer at all and one a refusal with its reason; the third gets the
    // default answer and must still be imported after both.
    responder->setScript([](const SetupRequestResponder::Request &request) {
        SetupRequestResponder::Answer answer;
        if (request.device.cameraName == "Silent")
            answer.silent = true;
        if (request.device.cameraName == "Refused") {
            answer.result = false;
            answer.text = "The IP address is already in use.";
        }
        return answer;
    });
    TestLogCapture capture;
    runImport(
        writeFile({deviceLine("Silent", "127.0.0.60", "", 1), deviceLine("Refused", "127.0.0.61", "", 2),
                   deviceLine("Fine", "127.0.0.62", "", 3)}));
    const QString errors = transfer->importErrorText;
    // A request that timed out has no text from the other side, so the error shows this general
    // message; a refusal shows the text it came with.
    QVERIFY2(errors.contains("Add device :[Silent],ErrorMsg=[Fetch database error.]\n"), qPrintable(errors));
    QVERIFY2(errors.contains("Add device :[Refused],ErrorMsg=[The IP address is already in use.]\n"),
             qPrintable(errors));
    QVERIFY(!errors.contains("Fine"));
    QVERIFY(
        linesAt(capture, 2).join('\n').contains("ID_ImportDeviceGroup TimeOut! msgType=[1]  editType=[0] "));
    // The silent and the refused add were still applied by the responder's
    // model; only the answered one counts, and no other device's id is taken.
    QCOMPARE(transfer->summary.addedDevices, 1);
    QCOMPARE(transfer->summary.failedDevices, 2);
    // deviceLine() uses "pw" as the password, so a log line with these letters would mean that a
    // password was logged.
    for (const QString &line : capture.texts())
        QVERIFY(!line.contains("pw"));
}

void TestDeviceListImport::conflictQuestionMasksPasswords()
{
    PTZDevice stored = deviceOf("Old", "127.0.0.70");
    stored.password = "topsecret";
    QVERIFY(model.model()->addDevice(stored));
    PTZDevice stored2 = deviceOf("Old2", "127.0.0.71");
    stored2.password = "other";
    QVERIFY(model.model()->addDevice(stored2));
    makePage();
    ModalDriver driver;
    // Only Append is chosen and not the box for all conflicts, so both clashes are asked and both
    // texts can be checked.
    driver.onConflict = [](DialogImportConfiguration *question) { question->appendButton()->click(); };
    // The first line repeats the stored password and the second changes it. This makes the two
    // endings "(same)" and "(different)" appear, though neither text shows a password.
    runImport(writeFile({deviceLine("A", "127.0.0.70", "", 1, "topsecret"),
                         deviceLine("B", "127.0.0.71", "", 2, "changed")}));
    QCOMPARE(driver.conflicts.size(), 2);
    for (const QString &text : driver.conflicts) {
        QVERIFY(!text.contains("topsecret"));
        QVERIFY(!text.contains("other"));
        QVERIFY(!text.contains("changed"));
        // The line break shows that this is the password line of the first device; the line of the
        // second one ends the text and carries the result of the comparison.
        QVERIFY(text.contains("Camera Password: ********\n"));
    }
    QVERIFY(driver.conflicts.at(0).endsWith("Camera Password: ******** (same)"));
    QVERIFY(driver.conflicts.at(1).endsWith("Camera Password: ******** (different)"));
}

void TestDeviceListImport::summaryCounts()
{
    QVERIFY(model.addDevice("Old", "127.0.0.80") > 0);
    makePage();
    ModalDriver driver;
    // Only the device named No is refused; the other requests get the default answer.
    responder->setScript([](const SetupRequestResponder::Request &request) {
        SetupRequestResponder::Answer answer;
        if (request.device.cameraName == "No") {
            answer.result = false;
            answer.text = "Refused.";
        }
        return answer;
    });
    // A, B and C are new, R has the address of the stored device and replaces it by the preset
    // choice, and No is refused: 3 + 1 + 1 = 5 lines read. Each line must be counted in exactly
    // one of the three results.
    runImport(writeFile({deviceLine("A", "127.0.0.81", "", 1), deviceLine("B", "127.0.0.82", "", 2),
                         deviceLine("C", "127.0.0.83", "", 3), deviceLine("R", "127.0.0.80", "", 4),
                         deviceLine("No", "127.0.0.84", "", 5), groupLine("G", "1,2")}));
    QString summary;
    // Several boxes may have been shown, so the summary is found by its title.
    for (const QString &box : driver.boxes) {
        if (box.startsWith("Import|"))
            summary = box;
    }
    QVERIFY2(summary.contains("Import device=[5]\nImport group=[1]\nAdded device=[3]\nReplaced device=[1]\n"
                              "Failed device=[1]\nAdded group=[1]\nMerged group=[0]\nFailed group=[0]\n"),
             qPrintable(summary));
    // The details of the failures come in a box of their own after the summary.
    QVERIFY(driver.boxes.last().startsWith("Error|"));
}

void TestDeviceListImport::ordinaryUserDoesNothing()
{
    // Type 1 is an account without administrator rights; both calls must return before any chooser
    // opens.
    makePage(1);
    ModalDriver driver;
    int folderDialogs = 0;
    transfer->setFolderChooser([&](QWidget *, const QString &, const QString &) {
        ++folderDialogs;
        return dir->path();
    });
    TestLogCapture capture;
    QMetaObject::invokeMethod(page, "exportDevice", Qt::DirectConnection);
    runImport(writeFile({deviceLine("A", "127.0.0.90", "", 1)}));
    QCOMPARE(folderDialogs, 0);
    QCOMPARE(fileDialogs, 0);
    // Exported files start with the year, while writeFile() calls its files list1.csv and so on.
    // The pattern leaves out the import file this test has written itself.
    QVERIFY(QDir(dir->path()).entryList({"2*.csv"}).isEmpty());
    // One log line for the export and one for the import.
    QCOMPARE(linesAt(capture, 3).size(), 2);
}

void TestDeviceListImport::busyCursorOnlyAfterDelay()
{
    QVERIFY(model.addDevice("Old", "127.0.0.95") > 0);
    makePage();
    transfer->setBusyCursorDelay(50);
    // Each answer takes a while, so the steps pass the delay.
    responder->setApply([this](SetupRequestResponder::Request &request, MsgStruct &live) {
        // Blocks for 30 ms per request, so the second one already passes the delay of 50. The
        // import's own result must not change through this.
        QTest::qSleep(30);
        applyRequests(request, live);
    });
    ModalDriver driver;
    bool cursorSeen = false;
    // Samples the cursor every 5 ms from within the event loop of the import. After the import the
    // cursor is gone again, so it could not be checked from outside.
    QTimer probe;
    connect(&probe, &QTimer::timeout, [&] { cursorSeen = cursorSeen || QApplication::overrideCursor(); });
    probe.start(5);
    QStringList lines;
    for (int i = 0; i < 6; ++i)
        lines << deviceLine(QStringLiteral("N%1").arg(i), QStringLiteral("127.0.5.%1").arg(i + 1), "", i + 1);
    // The clash comes last, when the busy cursor has had time to appear. The test then shows that
    // it is taken away for the question, where the operator needs the normal pointer.
    lines << deviceLine("Clash", "127.0.0.95", "", 50);
    runImport(writeFile(lines));
    QVERIFY(cursorSeen);
    QCOMPARE(driver.conflicts.size(), 1);
    QVERIFY(!driver.cursorDuringQuestion);
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(!transfer->isBusyCursorShown());
    // Work shorter than the delay shows none.
    transfer->setBusyCursorDelay(60000);
    // Started and stopped well before the delay of 60000 is over, so the cursor must never be set.
    transfer->startBusyCursorTimer();
    QTest::qWait(50);
    transfer->stopBusyCursor();
    QVERIFY(!QApplication::overrideCursor());
}

void TestDeviceListImport::dialogSizes_data()
{
    QTest::addColumn<int>("resolution");
    QTest::addColumn<QSize>("confirm");
    QTest::addColumn<QSize>("question");
    QTest::addColumn<QSize>("progress");
    QTest::newRow("1080") << 1080 << QSize(480, 640) << QSize(490, 640) << QSize(522, 263);
    QTest::newRow("720") << 720 << QSize(316, 422) << QSize(326, 422) << QSize(337, 170);
}

void TestDeviceListImport::dialogSizes()
{
    QFETCH(int, resolution);
    // The dialogs take their size from this global while they are constructed. It is put back
    // before the first check, since a failed check leaves the function at once and the other tests
    // would run with the wrong resolution.
    const int previous = appResolution;
    appResolution = resolution;
    DialogImport confirm;
    DialogImportConfiguration question;
    DialogImportProcessing progress;
    appResolution = previous;
    QTEST(confirm.size(), "confirm");
    QTEST(question.size(), "question");
    QTEST(progress.size(), "progress");
    // The question and the progress window cannot be closed by a title button, since the import
    // waits for an answer or is still running. The confirmation can, and closing it cancels.
    QVERIFY(!(question.windowFlags() & Qt::WindowCloseButtonHint));
    QVERIFY(!(progress.windowFlags() & Qt::WindowCloseButtonHint));
    QVERIFY(confirm.windowFlags() & Qt::WindowCloseButtonHint);
    QCOMPARE(progress.windowModality(), Qt::WindowModal);
    QVERIFY(question.isReplace());
    // IMPORT_GRAB_DIR keeps pictures of the three dialogs for a look.
    const QString grabDir = qEnvironmentVariable("IMPORT_GRAB_DIR");
    if (!grabDir.isEmpty()) {
        confirm.setTexts("Import", DeviceListTransfer::summaryText(3, 1, {}));
        confirm.setWarning("Warning\nThe import devices exceed the maximum number: 256.");
        PTZDevice stored = deviceOf("Lobby", "192.168.1.20", "00:11:22:AA:BB:CC");
        PTZDevice read = deviceOf("Lobby 2", "192.168.1.20", "00:11:22:AA:BB:CC");
        question.setMessage(DeviceListTransfer::conflictText(stored, read));
        progress.startProcessing("Import", "Importing");
        progress.setMessageText("Add device: 3/12 ");
        for (QWidget *dialog : {static_cast<QWidget *>(&confirm), static_cast<QWidget *>(&question),
                                static_cast<QWidget *>(&progress)}) {
            // The window must be shown and given a moment to be laid out and painted before its
            // picture is taken.
            dialog->show();
            QTest::qWait(50);
            dialog->grab().save(
                QStringLiteral("%1/%2_%3.png").arg(grabDir, dialog->objectName()).arg(resolution));
            dialog->hide();
        }
    }
    // A picture missing from the resources gives a null pixmap without any error, so its presence
    // is checked here for both resolutions.
    QVERIFY(!QPixmap(":/picture/Picture/check_pressed.png").isNull());
    QVERIFY(!QPixmap(":/picture720p/Picture_720p/check_disable2.png").isNull());
}

void TestDeviceListImport::progressDotsAndStep()
{
    DialogImportProcessing progress;
    progress.setDotInterval(10);
    progress.startProcessing("Import", "Importing");
    QCOMPARE(progress.shownText(), QString("Importing"));
    // The dots are added by a timer, so the text is polled with a generous limit instead of
    // waiting a fixed time.
    QTRY_COMPARE_WITH_TIMEOUT(progress.shownText(), QString("Importing.."), 10000);
    progress.setMessageText("Add device: 3/12 ");
    // The step goes on a second line in brackets, with the text taken as given, including its
    // space at the end. The dots before it may have moved on, so only the start and the end are
    // compared.
    QVERIFY(progress.shownText().endsWith("\n(Add device: 3/12 )"));
    QVERIFY(progress.shownText().startsWith("Importing"));
}

// Written out instead of QTEST_MAIN so that initApplication() runs before the QApplication object
// is built. The result is the number of failed tests, so 0 means success.
int main(int argc, char **argv)
{
    SetupFrameKit::initApplication();
    QApplication app(argc, argv);
    TestDeviceListImport test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_devicelistimport.moc"
