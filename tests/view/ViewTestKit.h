#pragma once

// Shared fixture of the live-view tests: the real data model over a fresh
// SQLite file in the test's HOME with cameras and groups stored through it,
// simulated cameras (camsim) that answer the CGI sessions of the view's camera
// items, and a small window built through the program's form loader from a
// form that names the view "stackedWidgetView", standing in for the main page.
#include <DataHandler.h>
#include <ModelFileRig.h>
#include <PTZDevice.h>
#include <StackedWidgetView.h>

#include <CameraConfig.h>
#include <SimCamera.h>

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QRect>
#include <QRgb>
#include <QSize>
#include <QString>

class MsgHandler;
#include <QWidget>

#include <functional>
#include <map>
#include <memory>

class DBManager;

namespace ViewTestKit {

// Application names as the program sets them, quick password hashes for the
// database's default account, and shared GL contexts (the form loader loads
// Qt's Designer plug-ins). Call before the application object exists.
void initApplication();

// One camera as the view should find it in the data model.
struct CameraSpec
{
    QString name;
    QString model = QStringLiteral("BX-K100");
    // The simulator's numbering: camera n answers on 127.0.0.<n+1>, port 80.
    int simIndex = 0;
    int status = 1;                       // 0 off, 1 on, 2 standby
    int authStatus = DEVICE_AUTH_SUCCESS; // DEVICE_AUTH_*
    int authErrorCode = 0;                // with the state: the error of the answer that left it
    int streamType = DEVICE_STREAM_ONLY;  // DEVICE_STREAM_* / DEVICE_USB_ONLY
    QString account = QStringLiteral("admin");
    QString password = QStringLiteral("admin");
};

// The process-wide data model over a database file made afresh by open().
// Its bus is held like the log-in window holds it, so a view is never the
// bus's last holder (the bus is not meant to end inside a widget's destructor).
class ModelRig : public ModelFileRig
{
public:
    ModelRig() : ModelFileRig(true) {}

    // A camera stored through the model, with its run-time state set in the
    // model's memory; its did, or -1.
    int addCamera(const CameraSpec &spec);
    int addNdiSource(const QString &name);
    // A group holding dids in this order; its gid, or -1.
    int addGroup(const QString &name, const QList<int> &dids);
    // An ordinary user limited to the given groups, made the logged-in account.
    bool logInOrdinaryUser(const QList<int> &gids);
};

// The groups most tests use: 17 cameras (all of them group 0, "all cameras")
// named "Cam1" ... "Cam17" on simulator indices 1..17, and groups of 0, 1, 8
// and 9 of them.
struct StandardGroups
{
    QList<int> dids; // the 17 cameras in order
    int emptyGroup = -1;
    int oneGroup = -1;
    int eightGroup = -1;
    int nineGroup = -1;
};
bool addStandardGroups(ModelRig &rig, StandardGroups *out);

// Simulated cameras, started on demand by simulator index.
class CameraFleet
{
public:
    CameraFleet() = default;
    ~CameraFleet();
    // The running camera of that index (started with the given model the first
    // time); null when it did not start.
    SimCamera *start(int simIndex, const QString &model = QStringLiteral("BX-K100"),
                     const std::function<void(CameraConfig &)> &tweak = {});
    void stopAll();

private:
    std::map<int, std::unique_ptr<SimCamera>> cameras;
};

// The main page's stand-in: a window loaded through the program's form loader
// from a form holding only the view, named "stackedWidgetView". It sets the
// layout resolution (1080 or 720) for its lifetime and marks the main page as
// open (mainPageActive), as the log-in does; both are put back afterwards.
// The data model must be open.
class ViewWindow
{
public:
    explicit ViewWindow(int resolution = 1080, bool show = true);
    ~ViewWindow();
    ViewWindow(const ViewWindow &) = delete;
    ViewWindow &operator=(const ViewWindow &) = delete;

    bool isValid() const { return top && stackedView; }
    QWidget *window() const { return top; }
    StackedWidgetView *view() const { return stackedView; }
    // The design size of the view's form at this resolution.
    static QSize designSize(int resolution);

private:
    QWidget *top = nullptr;
    StackedWidgetView *stackedView = nullptr;
    int previousResolution = 1080;
    bool previousMainPageActive = false;
};

// A JPEG made by the simulator's picture maker.
QByteArray jpegOf(int width, int height, int seed = 1);
// The same JPEG with the size its frame header claims replaced.
QByteArray withClaimedSize(const QByteArray &jpeg, int width, int height);
// Decodes a JPEG with Qt's own reader (for comparisons).
QImage decodeWithQt(const QByteArray &jpeg);

// The pixels of the frame `width` pixels wide just inside `outer` that are
// not `colour`: a line per side with their count and the first of them;
// empty when the whole frame is that colour.
QString frameFaults(const QImage &image, const QRect &outer, int width, QRgb colour);

} // namespace ViewTestKit
