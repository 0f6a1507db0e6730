#pragma once

// Shared fixture of the main-page tests: the real data model over a fresh
// SQLite file (the live view's ModelRig), a logged-in account, and the real
// DialogMainPage built as the log-in window builds it, with its real view,
// group tables, singletons and bus. Usage events are read from the statistics
// manager's log lines.
#include <DialogMainPage.h>
#include <MainPageData.h>
#include <PtzPanelForm.h>
#include <TestLogCapture.h>
#include <ViewTestKit.h>

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class CameraItem;
class DataHandler;
class NetnsCamera;
class StackedWidgetSetup;
class StackedWidgetView;
class ViscaOipControl;

// The page's maintenance page through its own public face, and the page's
// cache edit through its data side.
class ManagementProbe
{
public:
    explicit ManagementProbe(DialogMainPage *page)
        : page(page), management(page->findChild<ManagementPage *>(QString(), Qt::FindDirectChildrenOnly))
    {
    }

    QTableWidget *table() const { return management->currentTable(); }
    DeviceList shown() const { return management->shownDevices(); }
    QList<QWidget *> resetLabels(uint gid) const { return management->rowWidgets(gid, 5); }
    QList<QWidget *> rebootLabels(uint gid) const { return management->rowWidgets(gid, 6); }
    QList<QWidget *> switches(uint gid) const { return management->rowWidgets(gid, 7); }
    QMutex &tableLock() { return management->tableLock(); }
    void refresh() { management->refreshManagementStatusTexts(); }
    void show(uint gid, QTableWidget *table) { management->showStackedGroupTable(gid, table); }
    void setQueryDelay(int ms) { management->setFactoryResetQueryDelay(ms); }
    bool hasPendingSwitch(int did) { return management->pendingSwitches().contains(did); }
    void setDeviceInCache(const PTZDevice &device)
    {
        PTZDevice modified = device;
        page->pageDataObject()->modifyDeviceData(EditModify, modified);
    }

private:
    DialogMainPage *page;
    ManagementPage *management;
};

namespace MainPageTestKit {

// Application names, quick password hashes, shared GL contexts. Call before
// the application object exists.
void initApplication();

// The page's device copy alone, through its data side: replaces the device
// (appends it when absent) or drops it; no one is told.
void putCachedDevice(DialogMainPage *page, const PTZDevice &device);
void removeCachedDevice(DialogMainPage *page, int did);
// The look (0 normal, 1 hover, 2 pressed) main tab `index` (camera, setup,
// maintenance) is drawn in.
int tabLook(const DialogMainPage *page, int index);

// The VISCA messages (hex, "81 01 ...") the simulated camera got until the
// marker, a pan-tilt move the page sends for the controller's command 14 to the
// selected camera, without the marker; "<no marker>" alone when it never came.
// The camera's log is cleared.
QStringList viscaUntilMarker(DialogMainPage *page, NetnsCamera *camera);

// One usage event as the statistics manager built it.
struct UsageEvent
{
    QString name;
    QJsonObject params;
};
// Every event body logged since the capture was cleared, oldest first.
QList<UsageEvent> usageEvents(const TestLogCapture &capture);
// Only the button events, by button name.
QStringList buttonEvents(const TestLogCapture &capture);
// The stay times, as "name=seconds".
QStringList stayTimes(const TestLogCapture &capture);

// The statistics manager with the user's consent (events are queued, never sent).
class StatsRig
{
public:
    StatsRig();
    ~StatsRig();
};

// The data model with cameras and groups, a logged-in account and the page.
class PageRig
{
public:
    PageRig() = default;
    ~PageRig() { close(); }
    PageRig(const PageRig &) = delete;
    PageRig &operator=(const PageRig &) = delete;

    // Opens a fresh model with `cameras` cameras (Cam1..) and the groups
    // "First" (the first two cameras) and "Second" (the third).
    bool openModel(int cameras = 3);
    // Logs in the database's administrator, or an ordinary user (type 1)
    // limited to the group "First".
    bool logIn(bool ordinaryUser = false);
    // Builds the page at this layout as the log-in window does (main page
    // marked active first). The model must be open and an account logged in.
    DialogMainPage *openPage(int resolution = 1080);
    // Deletes the page (if still there) and puts the layout and flag back.
    void closePage();
    void close();

    DialogMainPage *page() const { return mainPage; }
    ViewTestKit::ModelRig &model() { return modelRig; }
    StackedWidgetSetup *setup() const;
    StackedWidgetView *view() const;
    // Clicks the page's clickable label of that name (a tab or page button)
    // and lets the queued click reach the page; false without such a label.
    bool clickLabel(const char *name);
    template<typename T> T *widget(const char *name) const
    {
        return mainPage ? mainPage->findChild<T *>(QLatin1String(name)) : nullptr;
    }
    QList<int> dids;
    int firstGroup = -1;
    int secondGroup = -1;

private:
    ViewTestKit::ModelRig modelRig;
    DialogMainPage *mainPage = nullptr;
    int previousResolution = 1080;
    bool previousActive = false;
    bool opened = false;
};

// The PTZ panel's parts without the main page: the model with three cameras,
// the administrator logged in, the main page marked active, and a real live
// view in a plain window that the panel's widgets are made in.
class PanelRig : public PageRig
{
public:
    PanelRig() = default;
    ~PanelRig() { close(); }

    bool open();
    // Deletes the view and closes the model; the panel must be gone first.
    void close();

    StackedWidgetView *view() const { return liveView; }
    DataHandler *data();
    // A widget of the panel's form, a child of `parent` (the window when null).
    template<typename T> T *make(const char *name, QWidget *parent = nullptr)
    {
        auto *widget = new T(parent ? parent : &window);
        widget->setObjectName(QLatin1String(name));
        return widget;
    }
    // The camera page's bar: group and camera selectors, layout and page buttons.
    void makeBarWidgets(PtzPanelForm &form);
    // The tracking widgets and click track, children of `parent` (the window when null).
    void makeTrackingWidgets(PtzPanelForm &form, QWidget *parent = nullptr);
    // Gives a camera item the device number, model and address of a camera.
    static void setCamera(CameraItem &item, int did, const char *model, const char *ip);

    QWidget window;

private:
    StackedWidgetView *liveView = nullptr;
    bool previousActive = false;
};

// Runs `action` on the next modal dialog of class `className` as soon as it
// shows (polls every 20 ms, for at most 10 s).
void whenModal(const char *className, std::function<void(QWidget *)> action);

} // namespace MainPageTestKit
