/*
 * Builds application windows by name, filled with sample data, so that tests can show each of them
 * in a chosen layout. A Shown sets the global resolution and the theme, opens the Rig's model
 * where the name needs one, lets build() make the window and waits until it is on screen. build()
 * picks by name and leaves the rest to buildOther(). Each Window carries an owner that keeps alive
 * what its widget depends on. A step that fails leaves no widget, which is what a test has to
 * check. The window must go before the model closes, and the destructor keeps that order.
 */
#include "LookCatalogue.h"
#include "NdiHandlerRig.h"

#include <AppGlobals.h>
#include <DBManager.h>
#include <DarkTheme.h>
#include <DeviceListTransfer.h>
#include <DialogAboutPage.h>
#include <DialogAddGroupDevice.h>
#include <DialogAutoSearchDevice.h>
#include <DialogCruiseManagement.h>
#include <DialogCruiseSetting.h>
#include <DialogDeviceControlSchedule.h>
#include <DialogFactoryRest.h>
#include <DialogGroupAddModify.h>
#include <DialogImport.h>
#include <DialogImportConfiguration.h>
#include <DialogImportProcessing.h>
#include <DialogModifyDevice.h>
#include <DialogModifyGroup.h>
#include <DialogModifyUser.h>
#include <DialogMultiFirmwareUpdate.h>
#include <DialogNDIGroupEdit.h>
#include <DialogNDIManager.h>
#include <DialogPTZControllerSetting.h>
#include <DialogRecordingFile.h>
#include <DialogScheduling.h>
#include <DialogShowIPConflictMessage.h>
#include <DialogShowMessage.h>
#include <DialogShowYesNoMessage.h>
#include <DialogSortDeviceList.h>
#include <DialogSysNotiEmail.h>
#include <DialogSystemNotiModify.h>
#include <DialogSystemNotification.h>
#include <DialogWebLogin.h>
#include <EmailSetting.h>
#include <FileChooser.h>
#include <MainPageTestKit.h>
#include <ForgotPassword.h>
#include <MicRecordingDialog.h>
#include <RecordSettingDialog.h>
#include <SnapshotDialog.h>
#include <StackedWidgetSetup.h>
#include <StackedWidgetView.h>
#include <Vantiro.h>

#include <QApplication>
#include <QDir>
#include <QFontInfo>
#include <QFileDialog>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTimer>
#include <QtTest>

namespace LookCatalogue {

namespace {
using ViewTestKit::CameraSpec;

// Shows a finished widget and makes the returned Window its owner. The deleter gets a void pointer
// and casts it back to the very type T that came in, so the right destructor runs. The widget must
// have no parent that would delete it as well.
template<class T> Window own(T *widget)
{
    Window window;
    window.widget = widget;
    window.owner = std::shared_ptr<void>(widget, [](void *w) { delete static_cast<T *>(w); });
    widget->show();
    return window;
}

// Derives the flags from the arguments: an empty time switches its action off, an empty id list
// means all devices, and without everyDay only Monday, Wednesday and Friday stay set. For example,
// schedule(false, "", "03:15", "", {}) is a reboot at 03:15 on those three days for all devices,
// with no power on or off.
ScheduleEntry schedule(bool everyDay, const QString &on, const QString &reboot, const QString &off,
                       const QList<int> &gids)
{
    ScheduleEntry entry;
    BraxelSchedule &s = entry.schedule;
    s.isMon = s.isWed = s.isFri = true;
    s.isTue = s.isThu = s.isSat = s.isSun = everyDay;
    s.isPowerOn = !on.isEmpty();
    s.onTime = on;
    s.isReboot = !reboot.isEmpty();
    s.rebootTime = reboot;
    s.isPowerOff = !off.isEmpty();
    s.offTime = off;
    s.scheduleObject = gids.isEmpty() ? BraxelSchedule::ObjectAllDevices : BraxelSchedule::ObjectGroups;
    entry.ids = gids;
    return entry;
}

Window scheduleList(Rig &rig)
{
    // The two rows cover both kinds of target and both day patterns: one group daily with all
    // three actions, and all devices on three days with a reboot alone.
    auto *dialog = new DialogScheduling;
    const int gid = rig.groups.value(0).gid;
    dialog->setScheduleList({schedule(true, QStringLiteral("07:00"), QStringLiteral("12:30"),
                                      QStringLiteral("22:00"), {gid}),
                             schedule(false, QString(), QStringLiteral("03:15"), QString(), {})},
                            rig.groups, rig.devices);
    // As the scheduler fills it before it runs the list.
    dialog->initTable();
    return own(dialog);
}

Window ruleList(Rig &rig)
{
    NotificationEntry entry;
    entry.noti.isEventNotify = true;
    entry.noti.EMail = QStringList{QStringLiteral("operator@example.com")};
    return own(new DialogSystemNotification({entry}, rig.groups, rig.devices));
}

// The rule editor over its list, as the list opens it, with "All" chosen.
Window ruleEditorAll(Rig &rig)
{
    // The returned Window owns the list only; the editor is handed the list's widget and travels
    // in `above`, which Shown waits for separately.
    Window window = ruleList(rig);
    auto *editor = new DialogSystemNotiModify(&rig.groups, &rig.devices, window.widget);
    editor->show();
    // Centred over the list, as a window manager places it.
    editor->move(window.widget->frameGeometry().center() - editor->rect().center());
    // click() is used rather than setChecked() because only a click emits clicked(), so handlers
    // tied to that signal run as they would for an operator.
    if (auto *all = editor->findChild<QRadioButton *>(QStringLiteral("rbtnAll")))
        all->click();
    window.above = editor;
    return window;
}

// The box the export and the import show their result in.
Window resultBox(const QString &title, const QString &text)
{
    return own(DeviceListTransfer::makeResultBox(title, text, nullptr));
}

// The export's folder chooser, opened from a window whose own sheet would
// make its texts unreadable.
Window fileChooser()
{
    auto *page = new QWidget;
    page->setStyleSheet(QStringLiteral("QWidget{background-color:#000000;color:#313131;}"
                                       "QLabel{color:#464646;}QPushButton{color:#313131;}"));
    auto *dialog = new QFileDialog(page, DeviceListTransfer::tr("Export Device"), QDir::homePath());
    dialog->setFileMode(QFileDialog::Directory);
    // Qt honours ShowDirsOnly only in the Directory file mode, so the mode is set along with it.
    dialog->setOption(QFileDialog::ShowDirsOnly, true);
    FileChooser::applyLook(dialog);
    Window window;
    window.widget = dialog;
    // The page is the owner, not the dialog: the dialog is its child and is deleted with it.
    // own(dialog) would leave the page behind. The page itself is never shown.
    window.owner = std::shared_ptr<void>(page, [](void *w) { delete static_cast<QWidget *>(w); });
    dialog->show();
    return window;
}

// Adding existing devices to the first group, as the device page opens it.
Window groupDevices(Rig &rig)
{
    auto *dialog = new DialogAddGroupDevice(rig.groups, rig.devices);
    dialog->setGroupId(rig.groups.value(0).gid);
    dialog->showDevices(DialogAddGroupDevice::FilterAll);
    return own(dialog);
}

// The NDI manager over the catalogue's database with its "Public" group and
// five of the operator's, one more than its table shows at once, and the NDI
// handler it reads them from.
Window ndiManager(Rig &rig)
{
    // Ties the dialog to the handler it reads from. The destructor body runs before any member is
    // destroyed, so the dialog goes while `ndi` still exists, whatever the order of the members.
    struct Held
    {
        NdiHandlerRig ndi;
        std::unique_ptr<DialogNDIManager> dialog;
        ~Held() { dialog.reset(); }
    };
    // The groups are stored before the handler starts and the dialog is built, so both find them
    // in the database. createNDIGroupInfoItem() returns 0 on success; anything else gives up with
    // an empty Window.
    const char *names[] = {"Studio", "Stage", "Newsroom", "Outside broadcast", "Rehearsal"};
    for (const char *name : names) {
        NDIGroupInfo group;
        group.name = QLatin1String(name);
        group.remark = QStringLiteral("Cameras of %1").arg(QLatin1String(name));
        if (rig.model.db()->createNDIGroupInfoItem(group) != 0)
            return Window();
    }
    auto held = std::make_shared<Held>();
    if (!held->ndi.start(rig.model.db()))
        return Window();
    held->dialog.reset(new DialogNDIManager);
    Window window;
    window.widget = held->dialog.get();
    // The shared_ptr<void> keeps the deleter of the shared_ptr<Held> it is made from, so ~Held
    // still runs when the last copy goes.
    window.owner = held;
    window.widget->show();
    return window;
}

// The live view in the sixteen layout with five cameras of the group shown.
Window sixteenView(Rig &rig)
{
    // Takes the first five of the rig's six cameras. The group is added after Rig::open() read its
    // lists, so rig.groups does not contain it.
    const int gid = rig.model.addGroup(QStringLiteral("Five"), rig.dids.mid(0, 5));
    auto view = std::make_shared<ViewTestKit::ViewWindow>(appResolution, true);
    if (!view->isValid())
        return Window();
    view->view()->changeShownGroup(gid);
    view->view()->setViewPage(1);
    view->view()->setViewPage(2);
    Window window;
    window.widget = view->window();
    // The ViewWindow is kept, not just the widget taken from it, so the view lives as long as the
    // Window does.
    window.owner = view;
    return window;
}
// The main page as the log-in window opens it, on one of its pages (0 camera,
// 1 setup, 2 management), shown by the slot its tab's click calls. It holds a
// data model of its own.
Window mainPage(const char *tabSlot, int mainIndex)
{
    auto pages = std::make_shared<MainPageTestKit::PageRig>();
    if (!pages->openModel(6) || !pages->logIn())
        return Window();
    DialogMainPage *page = pages->openPage(appResolution);
    // A missing page gives a null stack, so the one test below covers both a page that did not
    // open and a stack that was not found.
    auto *stack = page ? page->findChild<QStackedWidget *>(QStringLiteral("stackedWidgetMain")) : nullptr;
    // invokeMethod() finds the slot by its text and returns false if there is none, so a renamed
    // slot shows up here and not at compile time. In the same thread the slot runs at once, so the
    // index can be compared straight away; a slot that leads to another page counts as a failure.
    if (!stack || !QMetaObject::invokeMethod(page, tabSlot) || stack->currentIndex() != mainIndex)
        return Window();
    page->show();
    Window window;
    window.widget = page;
    // Holding the PageRig keeps the page's own model open for as long as the page is used.
    window.owner = pages;
    return window;
}

// The windows of otherNames(), built as their openers build them.
Window buildOther(const QString &name, Rig &rig)
{
    if (name == QLatin1String("deviceEdit")) {
        // The same dialog as "deviceAdd"; only the title differs, and no device is loaded into it.
        auto *dialog = new DialogModifyDevice(rig.groups);
        dialog->setTitle(StackedWidgetSetup::tr("Edit Device"));
        return own(dialog);
    }
    if (name == QLatin1String("userEdit")) {
        auto *dialog = new DialogModifyUser(rig.account, {rig.account}, rig.groups, rig.devices);
        dialog->setTitle(StackedWidgetSetup::tr("Edit User"));
        return own(dialog);
    }
    if (name == QLatin1String("groupEdit")) {
        auto *dialog = new DialogGroupAddModify;
        dialog->setTitle(DialogModifyGroup::tr("Edit Group"));
        return own(dialog);
    }
    if (name == QLatin1String("sortDevices"))
        return own(new DialogSortDeviceList(rig.devices));
    if (name == QLatin1String("factoryReset"))
        return own(new DialogFactoryRest);
    if (name == QLatin1String("firmwareUpdate")) {
        auto *dialog = new DialogMultiFirmwareUpdate(rig.devices);
        // No download server here: the operator closes the dialog's warnings
        // about it (one at the start, one each time "Auto update" is chosen)
        // and goes on in the dialog.
        auto *closer = new QTimer(dialog);
        // The timer repeats because a warning may come up at any time while the dialog is used. It
        // also fires inside the event loop a modal box runs, which is how the box gets closed
        // while its opener is still waiting. The cast leaves other modal widgets alone, and as a
        // child of the dialog the timer ends with it.
        closer->setInterval(10);
        QObject::connect(closer, &QTimer::timeout, closer, [closer] {
            if (auto *box = qobject_cast<DialogShowMessage *>(QApplication::activeModalWidget())) {
                box->pressOK();
            }
        });
        closer->start();
        return own(dialog);
    }
    if (name == QLatin1String("import"))
        return own(new DialogImport);
    if (name == QLatin1String("importConfiguration"))
        return own(new DialogImportConfiguration);
    if (name == QLatin1String("importProcessing"))
        return own(new DialogImportProcessing);
    if (name == QLatin1String("ipConflict"))
        return own(new DialogShowIPConflictMessage);
    if (name == QLatin1String("question")) {
        auto *box = new DialogShowYesNoMessage;
        box->setMessage(QStringLiteral("Delete Group"), QStringLiteral("Sure?"));
        return own(box);
    }
    // release() hands the box over to own(); otherwise both the smart pointer and the Window would
    // delete it.
    if (name == QLatin1String("consent"))
        return own(Vantiro::makeConsentQuestion().release());
    if (name == QLatin1String("controllerSetting"))
        return own(new DialogPTZControllerSetting);
    if (name == QLatin1String("cruiseManagement"))
        return own(new DialogCruiseManagement);
    if (name == QLatin1String("micSetting"))
        return own(new RecordSettingDialog(nullptr, 40));
    if (name == QLatin1String("micRecording"))
        return own(new MicRecordingDialog);
    if (name == QLatin1String("webLogin"))
        return own(new DialogWebLogin);
    if (name == QLatin1String("snapshot")) {
        auto *dialog = new SnapshotDialog;
        // The text belongs to the translation context "CgiCmdSession", which is named here because
        // the plain tr() of another class would look in its own context.
        dialog->setTitleText(QCoreApplication::translate("CgiCmdSession", "Snapshot Success"));
        return own(dialog);
    }
    // An unknown name ends here with an empty Window, so a name that is listed but has no branch
    // shows up as a missing widget.
    return Window();
}
} // namespace

// Fills the model with six cameras in two groups and then copies the lists the dialogs are given.
// It stops at the first failure, and the rig should not be used after a false.
bool Rig::open()
{
    if (!model.open())
        return false;
    const char *names[] = {"Lobby", "Stage left", "Reception desk", "Parking", "Studio A", "Warehouse gate"};
    // Drops the ids of an earlier open(), so that the positions in `dids` match the names above:
    // dids[0] is "Lobby".
    dids.clear();
    int index = 1;
    for (const char *name : names) {
        CameraSpec spec;
        spec.name = QLatin1String(name);
        spec.simIndex = index++;
        const int did = model.addCamera(spec);
        if (did < 0)
            return false;
        dids << did;
    }
    // mid(0, 3) puts "Lobby", "Stage left" and "Reception desk" into the first group, and mid(3)
    // the remaining three into the second, so each camera is in exactly one of them.
    if (model.addGroup(QStringLiteral("Studio"), dids.mid(0, 3)) < 0 ||
        model.addGroup(QStringLiteral("Outside"), dids.mid(3)) < 0)
        return false;
    // Read only now, since lists taken earlier would lack the cameras and groups just added.
    groups = model.model()->getPTZGroupList();
    devices = model.model()->getPTZDeviceList();
    // The account is made up in memory for the dialogs that want one; it is not added to the model
    // here.
    account = PTZAccount();
    account.userName = QStringLiteral("qelvo");
    account.type = 0;
    return true;
}

void Rig::close()
{
    model.close();
}

// Fills the global data table, so it belongs in initTestCase_data(): currentLayout() fetches the
// column "resolution" from there by that exact name and type. Each row is named after its number,
// so a layout 1080 gives the row "1080".
void addLayoutRows()
{
    QTest::addColumn<int>("resolution");
    for (int resolution : Layouts)
        QTest::newRow(qPrintable(QString::number(resolution))) << resolution;
}

// QFontInfo tells which font is really used, not which was asked for, so a substitute for a
// missing Roboto gives false. So does a language whose family is another one.
bool useProgramFont()
{
    Util::loadAppFont();
    return QFontInfo(QFont(Util::languageFontFamily())).family() == QLatin1String("Roboto");
}

// A name added here also needs a branch in build() or buildOther(), and needsModel() must give the
// right answer for it.
QStringList names()
{
    return {QStringLiteral("login"),         QStringLiteral("emailSetting"),  QStringLiteral("forgotPassword"),
            QStringLiteral("about"),         QStringLiteral("deviceAdd"),     QStringLiteral("autoSearch"),
            QStringLiteral("fileChooser"),   QStringLiteral("exportDone"),    QStringLiteral("importResult"),
            QStringLiteral("scheduleList"),  QStringLiteral("scheduleEditor"), QStringLiteral("cruiseSetting"),
            QStringLiteral("recordingFile"), QStringLiteral("ruleList"),      QStringLiteral("ruleEditorAll"),
            QStringLiteral("ruleMail"),      QStringLiteral("userAdd"),       QStringLiteral("groupList"),
            QStringLiteral("groupAdd"),      QStringLiteral("groupDevices"),  QStringLiteral("ndiManager"),
            QStringLiteral("ndiGroupEdit")};
}

// The first three names are built by mainPage() on a model of its own; "sixteenView" is the
// exception and uses the rig's.
QStringList pageNames()
{
    return {QStringLiteral("cameraPage"), QStringLiteral("deviceSetupPage"), QStringLiteral("managementPage"),
            QStringLiteral("sixteenView")};
}

QStringList otherNames()
{
    return {QStringLiteral("deviceEdit"),          QStringLiteral("userEdit"),
            QStringLiteral("groupEdit"),           QStringLiteral("sortDevices"),
            QStringLiteral("factoryReset"),        QStringLiteral("firmwareUpdate"),
            QStringLiteral("import"),              QStringLiteral("importConfiguration"),
            QStringLiteral("importProcessing"),    QStringLiteral("ipConflict"),
            QStringLiteral("question"),            QStringLiteral("consent"),
            QStringLiteral("controllerSetting"),   QStringLiteral("cruiseManagement"),
            QStringLiteral("micSetting"),          QStringLiteral("micRecording"),
            QStringLiteral("webLogin"),            QStringLiteral("snapshot")};
}

QStringList allNames()
{
    return names() + pageNames() + otherNames();
}

// Goes by the spelling: a name that ends in "Page", with that capital, gets no open model.
// "cameraPage" is such a name, "sixteenView" is not. A new window that reads the rig must
// therefore not be given that ending.
bool needsModel(const QString &name)
{
    return name != QLatin1String("login") && !name.endsWith(QLatin1String("Page"));
}

// Only a text for the result box; no file is created. Its length varies with the home folder.
QString exportedPath()
{
    return QDir::homePath() + QStringLiteral("/Documents/Braxel/Vantiro/Export/DeviceList_20240611_101500.txt");
}

// Expects appResolution to be set and, where needsModel() says so, the rig to be open. Several
// windows receive pointers into the rig, so the rig has to outlive the returned Window.
Window build(const QString &name, Rig &rig)
{
    if (name == QLatin1String("login")) {
        // The window reads the layout from the settings, as at start-up.
        Util::writeSettingInt(QStringLiteral("Setting"), QStringLiteral("Resolution"), appResolution);
        return own(new Vantiro);
    }
    if (name == QLatin1String("emailSetting"))
        return own(new EmailSetting(rig.model.db(), &rig.util, &rig.account));
    if (name == QLatin1String("forgotPassword"))
        return own(new ForgotPassword);
    if (name == QLatin1String("about"))
        return own(new DialogAboutPage);
    if (name == QLatin1String("deviceAdd"))
        return own(new DialogModifyDevice(rig.groups));
    if (name == QLatin1String("autoSearch"))
        return own(new DialogAutoSearchDevice);
    if (name == QLatin1String("fileChooser"))
        return fileChooser();
    if (name == QLatin1String("exportDone"))
        return resultBox(DeviceListTransfer::tr("Export"), DeviceListTransfer::exportDoneText(exportedPath()));
    if (name == QLatin1String("importResult")) {
        DeviceListTransfer::Summary summary;
        summary.addedDevices = 4;
        summary.replacedDevices = 2;
        summary.addedGroups = 1;
        summary.mergedGroups = 1;
        // The totals agree with the summary: 4 added and 2 replaced make 6 devices, 1 added and 1
        // merged make 2 groups.
        return resultBox(DeviceListTransfer::tr("Import"), DeviceListTransfer::summaryText(6, 2, summary));
    }
    if (name == QLatin1String("scheduleList"))
        return scheduleList(rig);
    if (name == QLatin1String("scheduleEditor"))
        return own(new DialogDeviceControlSchedule(&rig.groups, &rig.devices));
    if (name == QLatin1String("cruiseSetting"))
        return own(new DialogCruiseSetting(rig.dids.value(0), {QStringLiteral("1@10"), QStringLiteral("2@20")}));
    if (name == QLatin1String("recordingFile"))
        return own(new DialogRecordingFile);
    if (name == QLatin1String("ruleList"))
        return ruleList(rig);
    if (name == QLatin1String("ruleEditorAll"))
        return ruleEditorAll(rig);
    if (name == QLatin1String("ruleMail"))
        return own(new DialogSysNotiEmail(QString())); // a new rule: no recipients yet
    if (name == QLatin1String("userAdd"))
        return own(new DialogModifyUser(rig.account, {rig.account}, rig.groups, rig.devices));
    if (name == QLatin1String("groupList"))
        return own(new DialogModifyGroup(rig.groups));
    if (name == QLatin1String("groupAdd")) {
        auto *dialog = new DialogGroupAddModify;
        dialog->setTitle(DialogModifyGroup::tr("Add Group"));
        return own(dialog);
    }
    if (name == QLatin1String("groupDevices"))
        return groupDevices(rig);
    if (name == QLatin1String("ndiManager"))
        return ndiManager(rig);
    if (name == QLatin1String("ndiGroupEdit"))
        return own(new DialogNDIGroupEdit(QString(), QString()));
    if (name == QLatin1String("sixteenView"))
        return sixteenView(rig);
    // The slot and the index belong together: mainPage() returns an empty Window if the slot does
    // not lead to that index.
    if (name == QLatin1String("cameraPage"))
        return mainPage("releaseCameraBtn", 0);
    if (name == QLatin1String("deviceSetupPage"))
        return mainPage("releaseSetupBtn", 1);
    if (name == QLatin1String("managementPage"))
        return mainPage("releaseManageBtn", 2);
    return buildOther(name, rig);
}

namespace {
// QFETCH_GLOBAL declares a local variable, so it cannot stand in a constructor's initialiser list;
// this function gives the value to the delegating constructor. It works only inside a running test
// that has the global table of addLayoutRows().
int currentLayout()
{
    QFETCH_GLOBAL(int, resolution);
    return resolution;
}
} // namespace

Shown::Shown(const QString &name) : Shown(name, currentLayout()) {}

Shown::Shown(const QString &name, int resolution) : name(name)
{
    // Set before anything is built, because build() and its helpers read this global while they
    // create the windows.
    appResolution = resolution;
    DarkTheme::install();
    // A model that fails to open ends the constructor with no window built.
    if (needsModel(name) && !rig.open())
        return;
    window = build(name, rig);
    // Waits up to ten seconds while events are handled. On a timeout only the pointer is cleared;
    // `owner` still holds the window and deletes it later.
    if (window.widget && !QTest::qWaitForWindowExposed(window.widget, 10000))
        window.widget = nullptr;
    // An editor that does not appear clears the main widget too, so a test needs to check just
    // that one pointer.
    if (window.above && !QTest::qWaitForWindowExposed(window.above, 10000))
        window.widget = nullptr;
}

Shown::~Shown()
{
    // Assigning an empty Window drops the owner, and so deletes the widget, while the model is
    // still open. Left to the member destructors, that would happen only after rig.close() below.
    window = Window();
    rig.close();
    // The log-in window marks the log closed when it goes.
    appLogClosed = false;
    // Sets the fixed value 1080, not the one found by the constructor, so a caller that had chosen
    // another resolution must set it again.
    appResolution = 1080;
}

} // namespace LookCatalogue
