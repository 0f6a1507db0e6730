/*
 * Builds the surroundings a live-view test needs: stored cameras, groups and accounts, simulated
 * cameras on loopback addresses, and a window holding one view. A camera's simulator index links
 * the data model to the fleet, since both derive the camera from it, and the ids returned when
 * cameras are added go into groups and on to the ordinary user's group list. The window is created
 * last, over an open model, and changes the global resolution and main-page flag while it lives.
 * The picture helpers at the end produce JPEG input and check what was drawn.
 */
#include "ViewTestKit.h"

#include <AccountPassword.h>
#include <AppGlobals.h>
#include <AppUiLoader.h>
#include <DBManager.h>
#include <EditType.h>
#include <MsgHandler.h>
#include <PTZGroup.h>
#include <PTZOrder.h>
#include <SnapshotImage.h>
#include <TemplateUtil.h>
#include <ViewPageResources.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QStringList>

namespace ViewTestKit {

namespace {
// The main page's part in this test: one view, named as the main page's form
// names it, filling the window.
const char *const WindowForm = R"(<?xml version="1.0" encoding="UTF-8"?>
<ui version="4.0">
 <class>ViewTestWindow</class>
 <widget class="QWidget" name="ViewTestWindow">
  <property name="geometry"><rect><x>0</x><y>0</y><width>%1</width><height>%2</height></rect></property>
  <property name="windowTitle"><string>Live view</string></property>
  <property name="styleSheet"><string>QWidget#ViewTestWindow{background-color: #1a1a1a;}</string></property>
  <layout class="QVBoxLayout" name="verticalLayout">
   <property name="spacing"><number>0</number></property>
   <property name="leftMargin"><number>0</number></property>
   <property name="topMargin"><number>0</number></property>
   <property name="rightMargin"><number>0</number></property>
   <property name="bottomMargin"><number>0</number></property>
   <item>
    <widget class="StackedWidgetView" name="stackedWidgetView"/>
   </item>
  </layout>
 </widget>
 <customwidgets>
  <customwidget>
   <class>StackedWidgetView</class>
   <extends>QStackedWidget</extends>
   <header>StackedWidgetView.h</header>
  </customwidget>
 </customwidgets>
</ui>
)";
} // namespace

void initApplication()
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QCoreApplication::setApplicationName(QStringLiteral("Vantiro"));
    QCoreApplication::setOrganizationName(QString());
    AccountPassword::setIterations(1000);
}

// ---- data model ----

int ModelRig::addCamera(const CameraSpec &spec)
{
    PTZDevice device;
    device.cameraName = spec.name;
    device.cameraModel = spec.model;
    device.cameraIP = QStringLiteral("127.0.0.%1").arg(spec.simIndex + 1);
    device.port = QStringLiteral("80");
    device.loginAccount = spec.account;
    device.password = spec.password;
    // A successful add leaves the camera's id in device.did, and the three run-time updates below
    // use it as their key, so they have to follow the add.
    if (!dataHandler || !dataHandler->addDevice(device))
        return -1;
    dataHandler->updatePTZDeviceStatus(device.did, spec.status);
    dataHandler->updatePTZDeviceAuthCode(device.did, spec.authStatus, spec.authErrorCode);
    dataHandler->updatePTZDeviceStreamStatus(device.did, spec.streamType);
    return device.did;
}

int ModelRig::addNdiSource(const QString &name)
{
    PTZDevice device;
    device.cameraName = name;
    device.cameraModel = QLatin1String(PTZDevice::NdiModel);
    if (!dataHandler || !dataHandler->addDevice(device))
        return -1;
    return device.did;
}

int ModelRig::addGroup(const QString &name, const QList<int> &dids)
{
    PTZGroup group;
    group.groupName = name;
    if (!dataHandler || !dataHandler->addGroup(group))
        return -1;
    // A group without members is finished once it is stored, so the membership call is never made
    // with an empty list.
    if (dids.isEmpty())
        return group.gid;
    // The group is added first because each pair needs its gid.
    QList<PTZOrder> pairs;
    for (int did : dids)
        pairs << PTZOrder(group.gid, did, 0);
    EditPTZGroupList groups;
    EditPTZDeviceList devices;
    if (!dataHandler->modifyGroupOwnDevice(EditAdd, pairs, groups, devices))
        return -1;
    return group.gid;
}

bool ModelRig::logInOrdinaryUser(const QList<int> &gids)
{
    PTZAccount account;
    account.userName = QStringLiteral("operator");
    account.password = QStringLiteral("operator-pass");
    account.type = 1;
    QStringList groups;
    for (int gid : gids)
        groups << QString::number(gid);
    // The account keeps its groups as one comma-separated text: gids 2 and 5 become "2,5".
    account.ownGroup = groups.join(QLatin1Char(','));
    if (!dataHandler || !dataHandler->addAccount(account))
        return false;
    // Reached only once the account is stored, so a failed add leaves the current account as it
    // was.
    dataHandler->setCurrentAccount(account);
    return true;
}

bool addStandardGroups(ModelRig &rig, StandardGroups *out)
{
    // Filled locally: if a camera cannot be added, *out keeps its old contents. A group that fails
    // still reaches *out, as -1, together with a false result.
    StandardGroups groups;
    for (int i = 1; i <= 17; ++i) {
        CameraSpec spec;
        spec.name = QStringLiteral("Cam%1").arg(i);
        spec.simIndex = i;
        const int did = rig.addCamera(spec);
        if (did < 0)
            return false;
        groups.dids << did;
    }
    groups.emptyGroup = rig.addGroup(QStringLiteral("Empty"), {});
    // The groups overlap, each taking cameras from the start of the list: Cam1 is in all three,
    // Cam9 only in the group of nine.
    groups.oneGroup = rig.addGroup(QStringLiteral("One"), groups.dids.mid(0, 1));
    groups.eightGroup = rig.addGroup(QStringLiteral("Eight"), groups.dids.mid(0, 8));
    groups.nineGroup = rig.addGroup(QStringLiteral("Nine"), groups.dids.mid(0, 9));
    *out = groups;
    // Greater than 0 rather than not negative, because 0 is the built-in group of all cameras and
    // -1 a failed add.
    return groups.emptyGroup > 0 && groups.oneGroup > 0 && groups.eightGroup > 0 && groups.nineGroup > 0;
}

// ---- simulated cameras ----

CameraFleet::~CameraFleet()
{
    stopAll();
}

SimCamera *CameraFleet::start(int simIndex, const QString &model,
                              const std::function<void(CameraConfig &)> &tweak)
{
    // A camera already running is returned as it is; model and tweak count only on the call that
    // starts it.
    auto found = cameras.find(simIndex);
    if (found != cameras.end())
        return found->second.get();
    CameraConfig config = CameraConfig::forModel(model, simIndex);
    config.fallbackPort = false;
    // Runs after the defaults are set, so a test can override any of them, fallbackPort included.
    if (tweak)
        tweak(config);
    auto camera = std::make_unique<SimCamera>(config);
    QString error;
    // A camera that fails to start is not stored, so a later call for the same index tries again.
    if (!camera->start(&error)) {
        qWarning("camera %d did not start: %s", simIndex, qPrintable(error));
        return nullptr;
    }
    // Taken before the move, which empties the unique_ptr. The pointer stays valid until stopAll()
    // or the fleet's destruction.
    SimCamera *started = camera.get();
    cameras[simIndex] = std::move(camera);
    return started;
}

void CameraFleet::stopAll()
{
    for (auto &entry : cameras)
        entry.second->stop();
    cameras.clear();
}

// ---- the window ----

QSize ViewWindow::designSize(int resolution)
{
    return resolution == 1080 ? QSize(1407, 850) : QSize(915, 583);
}

ViewWindow::ViewWindow(int resolution, bool show)
{
    // Saved and replaced before the form is loaded, so the view's constructor already runs with
    // the new values.
    previousResolution = appResolution;
    previousMainPageActive = mainPageActive;
    appResolution = resolution;
    mainPageActive = true;
    ViewPageResources::ensure();
    const QSize size = designSize(resolution);
    QByteArray form = QString::fromLatin1(WindowForm).arg(size.width()).arg(size.height()).toUtf8();
    // QBuffer reads from form without owning it, so form has to outlive the load.
    QBuffer buffer(&form);
    buffer.open(QIODevice::ReadOnly);
    AppUiLoader loader;
    top = loader.load(&buffer, nullptr);
    // isValid() is then false, but the destructor still puts the globals back.
    if (!top) {
        qWarning("the view's window did not load: %s", qPrintable(loader.errorString()));
        return;
    }
    stackedView = top->findChild<StackedWidgetView *>(QStringLiteral("stackedWidgetView"));
    top->resize(size);
    if (show)
        top->show();
}

ViewWindow::~ViewWindow()
{
    // Deletes the view along with its parent while the globals still hold this window's values.
    // Windows that overlap in time must be destroyed in reverse order, or the wrong values are
    // restored.
    delete top;
    top = nullptr;
    stackedView = nullptr;
    mainPageActive = previousMainPageActive;
    appResolution = previousResolution;
}

// ---- pictures ----

QByteArray jpegOf(int width, int height, int seed)
{
    return SnapshotImage::generate(seed, width, height);
}

QByteArray withClaimedSize(const QByteArray &jpeg, int width, int height)
{
    // Only the size fields change; the coded picture data stays as it was. The scan starts after
    // the two-byte start marker, and a JPEG without such a frame header gives an empty array.
    // Sizes are stored high byte first: height 1080 is 0x0438, written as 04 38.
    QByteArray out = jpeg;
    // The frame header: FF C0..C2, length (2), precision (1), height (2), width (2).
    for (int i = 2; i + 8 < out.size(); ++i) {
        const auto marker = quint8(out[i + 1]);
        if (quint8(out[i]) == 0xFF && marker >= 0xC0 && marker <= 0xC2) {
            out[i + 5] = char((height >> 8) & 0xFF);
            out[i + 6] = char(height & 0xFF);
            out[i + 7] = char((width >> 8) & 0xFF);
            out[i + 8] = char(width & 0xFF);
            return out;
        }
    }
    return QByteArray();
}

QImage decodeWithQt(const QByteArray &jpeg)
{
    return QImage::fromData(jpeg, "JPG");
}

// ---- frames ----

QString frameFaults(const QImage &image, const QRect &outer, int width, QRgb colour)
{
    struct Side
    {
        const char *name;
        QRect band;
    };
    // The side bands leave out the corners, which belong to top and bottom, so no pixel counts
    // twice. For a 100x50 outer and width 3, inner is 44: two bands of 300 pixels and two of 132.
    const int inner = outer.height() - 2 * width;
    // QRect's bottom() and right() are the last pixel inside, hence the + 1: with rows 0 to 49 and
    // width 3, the bottom band covers 47 to 49.
    const Side sides[] = {
        {"top", QRect(outer.left(), outer.top(), outer.width(), width)},
        {"bottom", QRect(outer.left(), outer.bottom() - width + 1, outer.width(), width)},
        {"left", QRect(outer.left(), outer.top() + width, width, inner)},
        {"right", QRect(outer.right() - width + 1, outer.top() + width, width, inner)},
    };
    QStringList faults;
    for (const Side &side : sides) {
        int wrong = 0;
        QPoint first;
        QRgb found = 0;
        for (int y = side.band.top(); y <= side.band.bottom(); ++y) {
            for (int x = side.band.left(); x <= side.band.right(); ++x) {
                // A position outside the image reads as 0, which differs from every colour except
                // black.
                const QRgb pixel = image.valid(x, y) ? image.pixel(x, y) : 0;
                // Alpha is forced to opaque on both sides, so only red, green and blue are
                // compared.
                if ((pixel | 0xff000000u) == (colour | 0xff000000u))
                    continue;
                if (wrong++ == 0) {
                    first = QPoint(x, y);
                    found = pixel;
                }
            }
        }
        // One entry per faulty side, such as "left: 2 of 132 pixels, the first (0, 3) is #1a1a1a";
        // the first is the topmost, then leftmost.
        if (wrong > 0)
            faults << QStringLiteral("%1: %2 of %3 pixels, the first (%4, %5) is #%6")
                          .arg(QLatin1String(side.name))
                          .arg(wrong)
                          .arg(side.band.width() * side.band.height())
                          .arg(first.x())
                          .arg(first.y())
                          .arg(found & 0xffffffu, 6, 16, QLatin1Char('0'));
    }
    return faults.join(QLatin1String("; "));
}

} // namespace ViewTestKit
