/*
 * Builds a real main page, or just the parts its PTZ panel needs, over a test data model, and
 * reads what the page did from camera datagrams, widget properties and log lines. The calls go in
 * order: openModel fills the model, logIn picks the account, openPage creates the page. Layout and
 * active flag are globals, so opening saves them and closing puts them back.
 */
#include "MainPageTestKit.h"

#include "NetnsCamera.h"

#include <AppGlobals.h>
#include <CameraComboBox.h>
#include <CameraItem.h>
#include <DataHandler.h>
#include <GoogleAnalyticsManager.h>
#include <MainPageData.h>
#include <StackedWidgetSetup.h>
#include <StackedWidgetView.h>
#include <TemplateUtil.h>

#include <ClickableLabel.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QComboBox>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QMutexLocker>
#include <QSettings>
#include <QSignalMapper>
#include <QTest>
#include <QTimer>
#include <QWriteLocker>

namespace MainPageTestKit {

void initApplication()
{
    ViewTestKit::initApplication();
}

// The marker's arrival ends the wait, not a fixed sleep. The camera passed in must be the selected
// one, or the marker goes elsewhere and the call runs its full 10 s.
QStringList viscaUntilMarker(DialogMainPage *page, NetnsCamera *camera)
{
    static const QString marker = QStringLiteral("81 01 06 01 03 03 03 03 ff");
    page->handlePTZControllerCmdList(14, {});
    QStringList messages;
    const QDeadlineTimer deadline(10000);
    while (!deadline.hasExpired()) {
        messages.clear();
        // The first 8 bytes are the VISCA over IP header, cut off so that only the message is
        // compared.
        for (const NetnsCamera::Datagram &d : camera->waitLog(1000, 100))
            messages << QString::fromLatin1(d.bytes.mid(8).toHex(' '));
        if (messages.contains(marker))
            break;
    }
    // With the marker at index 2, messages 0 and 1 are returned. At index 0 the list is empty: the
    // camera got nothing before it. What follows the marker is dropped.
    const int end = messages.indexOf(marker);
    messages = end >= 0 ? messages.mid(0, end) : QStringList{QStringLiteral("<no marker>")};
    camera->clearLog();
    return messages;
}

// Tries to modify first and adds only on NotListed, so a listed device is not entered twice.
void putCachedDevice(DialogMainPage *page, const PTZDevice &device)
{
    PageLists &copies = page->pageDataObject()->copies();
    if (copies.editDevice(EditModify, device) == ListEditResult::NotListed)
        copies.editDevice(EditAdd, device);
}

void removeCachedDevice(DialogMainPage *page, int did)
{
    PTZDevice device;
    device.did = did;
    page->pageDataObject()->copies().editDevice(EditDelete, device);
}

// The index must be 0 to 2; it is not checked. Returns -1 without such a label, while a label
// lacking the property reads as 0.
int tabLook(const DialogMainPage *page, int index)
{
    static const char *const names[] = {"labelCameraBtn", "labelSetupBtn", "labelManageBtn"};
    const QWidget *label = page->findChild<QWidget *>(QLatin1String(names[index]));
    return label ? label->property("tabLook").toInt() : -1;
}

// Reads only the first entry of each body's events array. A body that does not parse still adds an
// event, with an empty name and no parameters.
QList<UsageEvent> usageEvents(const TestLogCapture &capture)
{
    const QString prefix = QStringLiteral("GoogleAnalyticsManager::makeGABody ");
    QList<UsageEvent> events;
    for (const QString &text : capture.texts()) {
        if (!text.startsWith(prefix))
            continue;
        const QJsonObject body = QJsonDocument::fromJson(text.mid(prefix.size()).toUtf8()).object();
        const QJsonObject event = body.value(QStringLiteral("events")).toArray().at(0).toObject();
        events.append({event.value(QStringLiteral("name")).toString(),
                       event.value(QStringLiteral("params")).toObject()});
    }
    return events;
}

QStringList buttonEvents(const TestLogCapture &capture)
{
    QStringList names;
    for (const UsageEvent &event : usageEvents(capture)) {
        if (event.name == QLatin1String("Button_Clicked"))
            names << event.params.value(QStringLiteral("ButtonName")).toString();
    }
    return names;
}

// An event Stay_Time_Setup with Time 12 becomes "Setup=12"; a Time that is missing or not a whole
// number becomes 0.
QStringList stayTimes(const TestLogCapture &capture)
{
    QStringList times;
    const QString prefix = QStringLiteral("Stay_Time_");
    for (const UsageEvent &event : usageEvents(capture)) {
        if (event.name.startsWith(prefix))
            times << QStringLiteral("%1=%2")
                         .arg(event.name.mid(prefix.size()))
                         .arg(event.params.value(QStringLiteral("Time")).toInt());
    }
    return times;
}

StatsRig::StatsRig()
{
    // Consent is stored before the manager is constructed, so it is already there if the
    // constructor reads it. The setting stays behind when the rig is destroyed.
    QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Braxel"),
              QStringLiteral("Vantiro"))
        .setValue(QStringLiteral("UserDataCollectAgree"), 1);
    gaManager = new GoogleAnalyticsManager();
}

StatsRig::~StatsRig()
{
    delete gaManager;
    gaManager = nullptr;
}

bool PageRig::openModel(int cameras)
{
    if (!modelRig.open())
        return false;
    dids.clear();
    for (int i = 1; i <= cameras; ++i) {
        ViewTestKit::CameraSpec spec;
        spec.name = QStringLiteral("Cam%1").arg(i);
        spec.simIndex = i;
        const int did = modelRig.addCamera(spec);
        if (did < 0)
            return false;
        dids << did;
    }
    // mid() clamps to the list: three cameras give groups of 2 and 1, two leave the second group
    // empty, and a fourth belongs to neither.
    firstGroup = modelRig.addGroup(QStringLiteral("First"), dids.mid(0, 2));
    secondGroup = modelRig.addGroup(QStringLiteral("Second"), dids.mid(2, 1));
    return firstGroup > 0 && secondGroup > 0;
}

// The ordinary user is tied to firstGroup, so openModel must have run. Otherwise the first
// administrator in the list becomes current.
bool PageRig::logIn(bool ordinaryUser)
{
    DataHandler *model = modelRig.model();
    if (!model)
        return false;
    if (ordinaryUser)
        return modelRig.logInOrdinaryUser({firstGroup});
    for (const PTZAccount &account : model->getPTZAccountList()) {
        if (account.isAdmin()) {
            model->setCurrentAccount(account);
            return true;
        }
    }
    return false;
}

DialogMainPage *PageRig::openPage(int resolution)
{
    // Closing first restores the globals, so the outer values are saved again: starting from 1080,
    // openPage(720) and then openPage(2160) still save 1080.
    closePage();
    previousResolution = appResolution;
    previousActive = mainPageActive;
    opened = true;
    appResolution = resolution;
    mainPageActive = true;
    mainPage = new DialogMainPage(nullptr, nullptr);
    return mainPage;
}

// The page is deleted while its own layout and flag are still in force. Without the opened check,
// a repeated call would write stale saved values over the globals.
void PageRig::closePage()
{
    delete mainPage;
    mainPage = nullptr;
    if (opened) {
        appResolution = previousResolution;
        mainPageActive = previousActive;
        opened = false;
    }
}

void PageRig::close()
{
    closePage();
    modelRig.close();
}

StackedWidgetSetup *PageRig::setup() const
{
    return widget<StackedWidgetSetup>("stackedWidgetSetup");
}

StackedWidgetView *PageRig::view() const
{
    return widget<StackedWidgetView>("stackedWidgetView");
}

bool PageRig::clickLabel(const char *name)
{
    auto *label = widget<ClickableLabel>(name);
    if (!label)
        return false;
    QTest::mouseClick(label, Qt::LeftButton);
    // The click reaches the page queued.
    QCoreApplication::processEvents();
    // Runs whatever is still pending after the first pass.
    QCoreApplication::processEvents();
    return true;
}

bool PanelRig::open()
{
    if (!openModel(3) || !logIn())
        return false;
    previousActive = mainPageActive;
    mainPageActive = true;
    liveView = new StackedWidgetView(&window);
    liveView->setObjectName(QStringLiteral("stackedWidgetView"));
    return true;
}

// A non-null liveView also tells that open() changed the flag. Widgets that make() put in the
// window stay there until the window is destroyed.
void PanelRig::close()
{
    if (liveView) {
        delete liveView;
        liveView = nullptr;
        mainPageActive = previousActive;
    }
    PageRig::close();
}

DataHandler *PanelRig::data()
{
    return model().model();
}

void PanelRig::makeBarWidgets(PtzPanelForm &form)
{
    form.btnCameraSelect = make<QPushButton>("btnCameraSelect");
    form.comboBoxCameraList = make<CameraComboBox>("comboBoxCameraList");
    form.comboBoxGroupList = make<QComboBox>("comboBoxGroupList");
    form.btnDivideNon = make<QPushButton>("btnDivideNon");
    form.btnQuarter = make<QPushButton>("btnQuarter");
    form.btnSixteenth = make<QPushButton>("btnSixteenth");
    form.btnPreviousCameraPage = make<QPushButton>("btnPreviousCameraPage");
    form.btnNextCameraPage = make<QPushButton>("btnNextCameraPage");
}

// Qt makes radio buttons with the same parent exclude each other, so all seven act as one set
// until they are put into button groups.
void PanelRig::makeTrackingWidgets(PtzPanelForm &form, QWidget *parent)
{
    form.labelTrackingControl = make<QLabel>("labelTrackingControl", parent);
    form.labelTracking = make<QLabel>("labelTracking", parent);
    form.labelMode = make<QLabel>("labelMode", parent);
    form.labelAutoZoom = make<QLabel>("labelAutoZoom", parent);
    form.radioButtonTrackingOn = make<QRadioButton>("radioButtonTrackingOn", parent);
    form.radioButtonTrackingOff = make<QRadioButton>("radioButtonTrackingOff", parent);
    form.radioButtonWideArea = make<QRadioButton>("radioButtonWideArea", parent);
    form.radioButtonSegment = make<QRadioButton>("radioButtonSegment", parent);
    form.radioButtonHybird = make<QRadioButton>("radioButtonHybird", parent);
    form.radioButtonAutoZoomOn = make<QRadioButton>("radioButtonAutoZoomOn", parent);
    form.radioButtonAutoZoomOff = make<QRadioButton>("radioButtonAutoZoomOff", parent);
    form.btnClickTrack = make<QPushButton>("btnClickTrack", parent);
    form.labelClickTrackIcon = make<QLabel>("labelClickTrackIcon", parent);
}

void PanelRig::setCamera(CameraItem &item, int did, const char *model, const char *ip)
{
    item.device.did = did;
    item.device.cameraModel = QLatin1String(model);
    item.device.cameraIP = QLatin1String(ip);
    item.updateModelFlags();
}

// Call it before the code that opens the dialog: exec() blocks its caller, and the timer then
// fires in the dialog's event loop. The class name must match exactly, so a subclass does not
// count. After 10 s without a match the action is dropped silently.
void whenModal(const char *className, std::function<void(QWidget *)> action)
{
    auto *timer = new QTimer;
    auto *clock = new QElapsedTimer;
    clock->start();
    const QByteArray wanted(className);
    QObject::connect(timer, &QTimer::timeout, [timer, clock, wanted, action] {
        QWidget *modal = QApplication::activeModalWidget();
        const bool found = modal && wanted == modal->metaObject()->className();
        if (!found && clock->elapsed() < 10000)
            return;
        // Stopped before the action, which may run an event loop where another tick would use the
        // deleted clock. The timer is still emitting, hence deleteLater.
        timer->stop();
        timer->deleteLater();
        delete clock;
        if (found)
            action(modal);
    });
    timer->start(20);
}

} // namespace MainPageTestKit
