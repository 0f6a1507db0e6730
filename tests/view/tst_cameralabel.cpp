// The camera tile: roles from its name however the name is set, selection by
// press, double clicks and the delayed single click of the big tiles, wheel
// steps, binding to a camera item, and snapshot pictures (good, truncated,
// portrait, not a JPEG, oversized, and one whose pixels cannot be allocated),
// live frames painted centred over the tile's background, and the tile's frame
// that no picture covers.

#include "ViewTestKit.h"

#include <AppUiLoader.h>
#include <CameraItem.h>
#include <CameraLabel.h>
#include <SnapshotJpegDecoder.h>
#include <TestLogCapture.h>
#include <ViewPageResources.h>

#include <QBuffer>
#include <QFile>
#include <QSignalSpy>
#include <QtTest>

#include <memory>
#include <sys/resource.h>

using namespace ViewTestKit;

namespace {

// A camera item whose device can be clicked (on, authorised, streaming).
std::unique_ptr<CameraItem> clickableItem(int did = 7)
{
    // The caller owns the item, so a test can destroy it in the middle to see what the tiles do.
    // The fields set below are the ones clickableOnlyWhenViewable varies one at a time.
    auto item = std::make_unique<CameraItem>();
    item->device.did = did;
    item->device.cameraName = QStringLiteral("Cam%1").arg(did);
    item->device.cameraModel = QStringLiteral("BX-K100");
    item->device.status = 1;
    item->device.setAuthStatus(DEVICE_AUTH_SUCCESS, 0);
    item->device.streamStatus = DEVICE_STREAM_ONLY;
    return item;
}

// A tile of the given name in a shown window of its own, sized as a sixteen tile.
struct TileRig
{
    // The window is a member and the tile its child, so the tile is deleted together with the rig.
    // Tests create the camera item before the rig, so the tile goes first when the scope ends.
    QWidget window;
    CameraLabel *tile = nullptr;
    explicit TileRig(const QString &name, QSize size = QSize(400, 300))
    {
        tile = new CameraLabel(&window);
        // The name is set after construction, because the tile takes its role from the change of
        // name.
        tile->setObjectName(name);
        tile->setGeometry(QRect(QPoint(0, 0), size));
        window.resize(size);
        // The window must be shown: a hidden tile ignores snapshots, as hiddenTileDropsSnapshot
        // checks.
        window.show();
    }
};

// A still picture that is easy to recognise: its 10 x 10 size and its magenta colour are not used
// by the other pictures here. Finding it later proves that a tile kept the picture it had.
QPixmap marker()
{
    QPixmap pixmap(10, 10);
    pixmap.fill(Qt::magenta);
    return pixmap;
}

// Delivers a wheel event directly to the widget, with no mouse button held. The angle is in
// eighths of a degree, as Qt reports it, so one usual notch of 15 degrees is 120. The event is
// handled before this returns, so its signals can be counted at once.
void sendWheel(QWidget *widget, QPoint angle)
{
    const QPointF at(10, 10);
    QWheelEvent event(at, widget->mapToGlobal(at.toPoint()), QPoint(), angle, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

// Tells the widget that the mouse has entered without moving a real pointer, so the result does
// not depend on where the pointer of the machine happens to be.
void sendEnter(QWidget *widget)
{
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(widget, &enter);
}

// Limits the address space of this process for one scope, so that a large
// allocation fails the way it would on a machine short of memory.
class AddressSpaceLimit
{
public:
    // Sets the limit to what the process already uses plus the given extra. An absolute figure
    // would not do, because the libraries loaded before the test take up an unknown share of the
    // address space.
    explicit AddressSpaceLimit(rlim_t extraBytes)
    {
        getrlimit(RLIMIT_AS, &previous);
        // Copies the hard limit too and lowers only the soft one. A process may raise its soft
        // limit again up to the hard limit, which is what lets the destructor undo this.
        rlimit limited = previous;
        limited.rlim_cur = currentSize() + extraBytes;
        active = setrlimit(RLIMIT_AS, &limited) == 0;
    }
    ~AddressSpaceLimit() { setrlimit(RLIMIT_AS, &previous); }
    bool isActive() const { return active; }

private:
    // Present size of the address space in bytes, from the VmSize line that Linux gives in kB. For
    // "VmSize:  200000 kB" the 7 characters of the label are cut off, the first word of the rest
    // is 200000, and times 1024 that is 204800000. Returns 0 if the file or the line is not found.
    static rlim_t currentSize()
    {
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return 0;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("VmSize:"))
                return rlim_t(line.mid(7).trimmed().split(' ').value(0).toULongLong()) * 1024;
        }
        return 0;
    }
    rlimit previous{};
    bool active = false;
};

// Waits ms and then handles events once more: on a busy machine qWait can
// end without a pass after the time, leaving a timer that was due unfired.
void waitPast(int ms)
{
    // The time must be longer than the interval being waited out, so callers add a margin to it.
    QTest::qWait(ms);
    QCoreApplication::processEvents();
}

} // namespace

// The tests drive a CameraLabel from outside, with mouse and wheel events, signals of a CameraItem
// and pictures, and check its signals, state and painted pixels. Each builds its own items and
// tiles, so they do not depend on the order they run in. What they share is the resources loaded
// once in initTestCase.
class TstCameraLabel : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this once before the other tests, so the resources are there when the first
    // tile is made.
    void initTestCase() { ViewPageResources::ensure(); }

    // Crosses three ways of naming a tile with six names. "tile" calls setObjectName on a
    // CameraLabel pointer, "base" calls it on a QObject pointer, and "form" lets the loader of the
    // forms do it.
    void rolesFollowTheName_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("single");
        QTest::addColumn<bool>("layout");
        for (const QString how : {"tile", "base", "form"}) {
            // Expected roles of one name: first whether it is the one-camera tile, then whether it
            // is a layout tile. They are the same for each way of naming.
            const auto row = [&](const char *name, bool single, bool layout) {
                QTest::addRow("%s %s", qPrintable(how), name)
                    << how << QString::fromLatin1(name) << single << layout;
            };
            row("labelSingleCamera", true, true);
            row("labelFullInFour", false, true);
            row("labelFullInSixteen", false, true);
            // The NDI tile counts as a layout tile but not as the one-camera tile, although its
            // name begins the same way, so a match on the beginning of the name would be wrong.
            row("labelSingleCameraNDI", false, true);
            row("labelImage7", false, false);
            row("labelUpperLeft", false, false);
        }
    }
    void rolesFollowTheName()
    {
        QFETCH(QString, how);
        QFETCH(QString, name);
        QFETCH(bool, single);
        QFETCH(bool, layout);
        // Owns the tile in both branches below: as the loaded form in one and as a plain parent
        // widget in the other.
        std::unique_ptr<QWidget> holder;
        CameraLabel *tile = nullptr;
        if (how == QLatin1String("form")) {
            // As the view's form gives the name: through the program's loader.
            QByteArray form =
                QStringLiteral("<ui version=\"4.0\"><class>F</class><widget class=\"QWidget\" "
                               "name=\"F\"><widget class=\"CameraLabel\" name=\"%1\"/></widget></ui>")
                    .arg(name)
                    .toUtf8();
            // QBuffer reads from the array it is given by pointer, so the form must stay alive
            // until it is loaded.
            QBuffer buffer(&form);
            buffer.open(QIODevice::ReadOnly);
            AppUiLoader loader;
            holder.reset(loader.load(&buffer));
            QVERIFY(holder);
            // Finds the tile only if the loader made a real CameraLabel. A plain QLabel put in its
            // place would give null and fail the check below.
            tile = holder->findChild<CameraLabel *>(name);
        } else {
            holder = std::make_unique<QWidget>();
            tile = new CameraLabel(holder.get());
            // setObjectName is not virtual in QObject, so the call through the base pointer does
            // not reach a function of the same name in CameraLabel. The roles must follow the name
            // in that case as well.
            if (how == QLatin1String("tile"))
                tile->setObjectName(name);
            else
                static_cast<QObject *>(tile)->setObjectName(name);
        }
        QVERIFY(tile);
        QCOMPARE(tile->isSingleCamera(), single);
        QCOMPARE(tile->isLayoutLabel(), layout);
        // Renamed to a grid name: no longer a layout tile; the one-camera mark stays.
        static_cast<QObject *>(tile)->setObjectName(QStringLiteral("labelImage1"));
        QVERIFY(!tile->isLayoutLabel());
        // Being a layout tile is worked out anew with each name, while the one-camera mark is kept
        // once it has been given.
        QCOMPARE(tile->isSingleCamera(), single);
    }

    void pressTogglesGridTileOnly()
    {
        auto item = clickableItem();
        TileRig grid(QStringLiteral("labelImage3"));
        grid.tile->connectCameraItem(item.get());
        QSignalSpy clicked(grid.tile, &CameraLabel::clicked);
        // Only a press is sent: a grid tile must react before the button is released.
        QTest::mousePress(grid.tile, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
        QCOMPARE(clicked.count(), 1);
        // The signal carries the device number, the new selection state and the camera item, in
        // this order.
        QCOMPARE(clicked.at(0).at(0).toInt(), 7);
        QCOMPARE(clicked.at(0).at(1).toBool(), true);
        QCOMPARE(clicked.at(0).at(2).value<CameraItem *>(), item.get());
        QVERIFY(grid.tile->isSelected());
        QCOMPARE(grid.tile->styleSheet(),
                 QStringLiteral("border: 4px solid #0599ff;background-color: #313131;"));
        QTest::mouseRelease(grid.tile, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
        // Waits out the double click window, or the next press could be taken for the second half
        // of a double click instead of a second toggle.
        waitPast(grid.tile->doubleClickInterval() + 50);
        QTest::mousePress(grid.tile, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
        QCOMPARE(clicked.count(), 2);
        QCOMPARE(clicked.at(1).at(1).toBool(), false);
        QVERIFY(!grid.tile->isSelected());
        QCOMPARE(grid.tile->styleSheet(),
                 QStringLiteral("border: 1px solid #1a1a1a;background-color: #313131;"));

        // A layout tile bound to the same item ignores the press: no signal, no selection and no
        // change of its style sheet.
        TileRig big(QStringLiteral("labelFullInFour"));
        big.tile->connectCameraItem(item.get());
        QSignalSpy bigClicked(big.tile, &CameraLabel::clicked);
        const QString before = big.tile->styleSheet();
        QTest::mousePress(big.tile, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
        QCOMPARE(bigClicked.count(), 0);
        QVERIFY(!big.tile->isSelected());
        QCOMPARE(big.tile->styleSheet(), before);
    }

    void clickableOnlyWhenViewable_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("auth");
        QTest::addColumn<int>("stream");
        QTest::addColumn<int>("tileStatus");
        QTest::addColumn<bool>("clickable");
        // The columns are raw device values, with -1 for a tile status that has no say. Each of
        // the following BX-K100 rows changes a single value of this one.
        QTest::newRow("on, authorised, stream") << "BX-K100" << 1 << 1 << 1 << -1 << true;
        QTest::newRow("stream and USB") << "BX-K100" << 1 << 1 << 3 << -1 << true;
        QTest::newRow("NDI stream") << "BX-K100" << 1 << 1 << 4 << -1 << true;
        QTest::newRow("off") << "BX-K100" << 0 << 1 << 1 << -1 << false;
        QTest::newRow("standby") << "BX-K100" << 2 << 1 << 1 << -1 << false;
        QTest::newRow("unauthorised") << "BX-K100" << 1 << 2 << 1 << -1 << false;
        QTest::newRow("authorisation unknown") << "BX-K100" << 1 << 0 << 1 << -1 << false;
        QTest::newRow("USB only") << "BX-K100" << 1 << 1 << 2 << -1 << false;
        QTest::newRow("stream unknown") << "BX-K100" << 1 << 1 << 0 << -1 << false;
        // For an NDI source the device fields are all 0 in both rows, so the outcome hangs on the
        // status of the tile alone: 2 is refused and 5 is accepted.
        QTest::newRow("NDI source, connecting") << "NDI" << 0 << 0 << 0 << 2 << false;
        QTest::newRow("NDI source, video") << "NDI" << 0 << 0 << 0 << 5 << true;
    }
    void clickableOnlyWhenViewable()
    {
        QFETCH(QString, model);
        QFETCH(int, status);
        QFETCH(int, auth);
        QFETCH(int, stream);
        QFETCH(int, tileStatus);
        QFETCH(bool, clickable);
        auto item = clickableItem();
        item->device.cameraModel = model;
        item->device.status = status;
        item->device.setAuthStatus(auth, 0);
        item->device.streamStatus = stream;
        TileRig rig(QStringLiteral("labelImage1"));
        // A tile without a camera item is never clickable, whatever the row says.
        QVERIFY(!rig.tile->isClickable()); // nothing bound
        rig.tile->connectCameraItem(item.get());
        rig.tile->setStatus(tileStatus);
        QCOMPARE(rig.tile->isClickable(), clickable);
        QSignalSpy clicked(rig.tile, &CameraLabel::clicked);
        QSignalSpy doubleClicked(rig.tile, &CameraLabel::doubleClicked);
        // Ten seconds, so the two clicks below count as one double click even on a slow machine.
        rig.tile->setDoubleClickInterval(10000);
        QTest::mouseClick(rig.tile, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        QTest::mouseClick(rig.tile, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        // Only whether signals came is compared here. Their number and order are the subject of
        // doubleClickOnGridTile.
        QCOMPARE(clicked.isEmpty(), !clickable);
        QCOMPARE(doubleClicked.isEmpty(), !clickable);
    }

    void doubleClickOnGridTile()
    {
        auto item = clickableItem();
        TileRig rig(QStringLiteral("labelImage2"));
        rig.tile->connectCameraItem(item.get());
        rig.tile->setDoubleClickInterval(10000); // however slow the machine, this is one double click
        QSignalSpy clicked(rig.tile, &CameraLabel::clicked);
        QSignalSpy doubleClicked(rig.tile, &CameraLabel::doubleClicked);
        QSignalSpy position(rig.tile, &CameraLabel::emitMosuePTEvent);
        // Both signals write into one list, because two separate spies could not tell which of
        // them came first.
        QList<QString> order;
        connect(rig.tile, &CameraLabel::clicked, this,
                [&](int, bool on) { order << QStringLiteral("clicked(%1)").arg(on); });
        connect(rig.tile, &CameraLabel::doubleClicked, this,
                [&] { order << QStringLiteral("doubleClicked"); });
        QTest::mouseClick(rig.tile, Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
        QTest::mouseClick(rig.tile, Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
        QCOMPARE(doubleClicked.count(), 1);
        QCOMPARE(doubleClicked.at(0).at(0).value<CameraItem *>(), item.get());
        QVERIFY(order.size() >= 2);
        // Only the last two entries are fixed: the tile is deselected first and then reports the
        // double click. A receiver of doubleClicked therefore finds the tile already unselected.
        QCOMPARE(order.mid(order.size() - 2), QList<QString>({"clicked(0)", "doubleClicked"}));
        QVERIFY(!rig.tile->isSelected());
        QCOMPARE(rig.tile->styleSheet(), QLatin1String(CameraLabel::UnselectedStyle));
        // Reporting the position is left to the layout tiles, so a grid tile stays silent.
        QCOMPARE(position.count(), 0);

        // Two clicks further apart than the window are two single clicks.
        rig.tile->setDoubleClickInterval(1);
        // The spies still hold the signals of the first half and must be emptied before the counts
        // below mean anything.
        clicked.clear();
        doubleClicked.clear();
        QTest::mouseClick(rig.tile, Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
        waitPast(60);
        QTest::mouseClick(rig.tile, Qt::LeftButton, Qt::NoModifier, QPoint(30, 30));
        QCOMPARE(clicked.count(), 2);
        QCOMPARE(doubleClicked.count(), 0);
    }

    void singleClickOnLayoutTileReportsPosition()
    {
        auto item = clickableItem();
        TileRig rig(QStringLiteral("labelSingleCamera"));
        rig.tile->connectCameraItem(item.get());
        // Pins the default wait of one second before the test shortens it to run faster.
        QCOMPARE(rig.tile->pressInterval(), 1000);
        rig.tile->setPressInterval(50);
        QSignalSpy position(rig.tile, &CameraLabel::emitMosuePTEvent);
        QSignalSpy clicked(rig.tile, &CameraLabel::clicked);
        QTest::mouseClick(rig.tile, Qt::LeftButton, Qt::NoModifier, QPoint(123, 45));
        // Checked straight after the click: the tile has to wait first, as a second click might
        // still turn this one into a double click.
        QCOMPARE(position.count(), 0); // not before the wait
        // Returns as soon as the signal arrives. The ten seconds are only an upper limit for a
        // busy machine.
        QVERIFY(position.wait(10000));
        // The position is that of the click within the tile.
        QCOMPARE(position.at(0).at(0).toInt(), 123);
        QCOMPARE(position.at(0).at(1).toInt(), 45);
        QCOMPARE(clicked.count(), 0);

        // A double click there reports no position.
        waitPast(rig.tile->doubleClickInterval() + 20);
        rig.tile->setDoubleClickInterval(10000);
        // Long enough for the second click to arrive before the wait of the first runs out, which
        // is what lets it call off the report.
        rig.tile->setPressInterval(300);
        position.clear();
        QSignalSpy doubleClicked(rig.tile, &CameraLabel::doubleClicked);
        QTest::mouseClick(rig.tile, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        QTest::mouseClick(rig.tile, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        QCOMPARE(doubleClicked.count(), 1);
        // Twice the wait of 300 ms, so a report that had not been called off would have arrived by
        // now.
        QTest::qWait(600);
        QCOMPARE(position.count(), 0);
        QCOMPARE(clicked.count(), 0);
    }

    void wheelSteps_data()
    {
        QTest::addColumn<bool>("inside");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<QPoint>("angle");
        QTest::addColumn<bool>("emitted");
        QTest::addColumn<QPoint>("steps");
        QTest::newRow("one notch up") << true << true << QPoint(0, 120) << true << QPoint(0, 1);
        QTest::newRow("one notch down") << true << true << QPoint(0, -120) << true << QPoint(0, -1);
        QTest::newRow("sideways") << true << true << QPoint(120, 0) << true << QPoint(1, 0);
        QTest::newRow("three notches") << true << true << QPoint(0, 360) << true << QPoint(0, 3);
        // 4 / 8 is half a degree, which rounds up to 1. That counts as movement, so the signal is
        // sent, but 1 of the 15 degrees in a notch rounds to 0 steps.
        QTest::newRow("half a degree up rounds up") << true << true << QPoint(0, 4) << true << QPoint(0, 0);
        // Minus half a degree rounds towards zero, as qRound does it, so the same small turn
        // downwards sends nothing. The two directions differ on purpose in this table.
        QTest::newRow("half a degree down rounds to 0") << true << true << QPoint(0, -4) << false << QPoint();
        // 3 / 8 is 0.375 degrees and rounds to 0, so there is no movement to report.
        QTest::newRow("under half a degree") << true << true << QPoint(0, 3) << false << QPoint();
        // 60 / 8 = 7.5 degrees rounds to 8, and 8 / 15 = 0.53 rounds to one step: half a notch
        // already counts.
        QTest::newRow("seven and a half degrees") << true << true << QPoint(0, 60) << true << QPoint(0, 1);
        QTest::newRow("unselected") << true << false << QPoint(0, 120) << false << QPoint();
        QTest::newRow("mouse outside") << false << true << QPoint(0, 120) << false << QPoint();
    }
    void wheelSteps()
    {
        QFETCH(bool, inside);
        QFETCH(bool, selected);
        QFETCH(QPoint, angle);
        QFETCH(bool, emitted);
        QFETCH(QPoint, steps);
        TileRig rig(QStringLiteral("labelImage1"));
        // A tile answers the wheel only if it is selected and the mouse is inside it. The last two
        // rows each take away one of these conditions.
        rig.tile->setSelectedStyle(selected);
        if (inside)
            sendEnter(rig.tile);
        QCOMPARE(rig.tile->isMouseInside(), inside);
        QSignalSpy wheel(rig.tile, &CameraLabel::emitCameraLabelMouseWheelEvent);
        sendWheel(rig.tile, angle);
        // The steps are compared only when a signal is due. In the other rows the last column is
        // just a filler.
        QCOMPARE(wheel.count(), emitted ? 1 : 0);
        if (emitted)
            QCOMPARE(wheel.at(0).at(0).toPoint(), steps);
    }

    void enterAndLeave()
    {
        TileRig rig(QStringLiteral("labelImage1"));
        QSignalSpy entered(rig.tile, &CameraLabel::mouseEnterWidget);
        QSignalSpy left(rig.tile, &CameraLabel::mouseLeaveWidget);
        // Each event must change the state and send its own signal exactly once.
        sendEnter(rig.tile);
        QVERIFY(rig.tile->isMouseInside());
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(rig.tile, &leave);
        QVERIFY(!rig.tile->isMouseInside());
        QCOMPARE(entered.count(), 1);
        QCOMPARE(left.count(), 1);
    }

    void bindingRelaysAndUnbinds()
    {
        auto item = clickableItem(3);
        auto other = clickableItem(4);
        TileRig grid(QStringLiteral("labelImage1"));
        TileRig single(QStringLiteral("labelSingleCamera"));
        grid.tile->connectCameraItem(item.get());
        // One camera item may serve several tiles at the same time, as when a camera is in the
        // grid and on the one-camera page.
        single.tile->connectCameraItem(item.get());
        QCOMPARE(grid.tile->cameraItem(), item.get());

        // The spies are set up after the binding, so that they count only what the item sends from
        // here on.
        QSignalSpy gridTrack(grid.tile, &CameraLabel::getTrackValue);
        QSignalSpy gridSmart(grid.tile, &CameraLabel::getSmartShoot);
        QSignalSpy gridMode(grid.tile, &CameraLabel::getModeValue);
        QSignalSpy gridZoom(grid.tile, &CameraLabel::getAutoZoomValue);
        QSignalSpy gridZones(grid.tile, &CameraLabel::getZoneInfo);
        QSignalSpy singleZones(single.tile, &CameraLabel::getZoneInfo);
        QSignalSpy gridMessage(grid.tile, &CameraLabel::showSnapshotMessage);
        QSignalSpy gridImage(grid.tile, &CameraLabel::getImage);
        QSignalSpy singleImage(single.tile, &CameraLabel::getImage);
        emit item->getTrackValue(1);
        emit item->getSmartShoot(2);
        emit item->getModeValue(3);
        emit item->getAutoZoomValue(4);
        emit item->getZoneInfo({ZoneInfo()});
        emit item->showSnapshotMessage(QStringLiteral("t"), QStringLiteral("m"));
        emit item->snapshotReady(jpegOf(320, 180));
        // value() returns an empty entry where a signal is missing, so the comparison fails with a
        // 0 instead of reading past the end of the list. The values sent start at 1 for that
        // reason.
        QCOMPARE(gridTrack.value(0).value(0).toInt(), 1);
        QCOMPARE(gridSmart.value(0).value(0).toInt(), 2);
        QCOMPARE(gridMode.value(0).value(0).toInt(), 3);
        QCOMPARE(gridZoom.value(0).value(0).toInt(), 4);
        QCOMPARE(gridMessage.count(), 1);
        QCOMPARE(gridMessage.at(0).at(1).toString(), QStringLiteral("m"));
        // Zone lists only on the one-camera tile, snapshot pictures never there.
        QCOMPARE(gridZones.count(), 0);
        QCOMPARE(singleZones.count(), 1);
        QCOMPARE(gridImage.count(), 1);
        // The relayed picture signal names the camera by its device number, 3 in this case.
        QCOMPARE(gridImage.at(0).at(0).toInt(), 3);
        QCOMPARE(singleImage.count(), 0);
        QVERIFY(single.tile->pixmap(Qt::ReturnByValue).isNull());

        // Given another camera, the tile no longer hears the first one.
        grid.tile->connectCameraItem(other.get());
        // Emptied after the change of camera, so the count below shows whether the old connection
        // is really gone.
        gridTrack.clear();
        emit item->getTrackValue(9);
        QCOMPARE(gridTrack.count(), 0);
        emit other->getTrackValue(8);
        QCOMPARE(gridTrack.count(), 1);

        // A camera item that goes unbinds every tile showing it.
        other.reset();
        // The tile must drop its pointer when the item is destroyed, or the next use of
        // cameraItem() would reach freed memory.
        QCOMPARE(grid.tile->cameraItem(), nullptr);
        item.reset();
        QCOMPARE(single.tile->cameraItem(), nullptr);
        // Binding to null is allowed, even for a tile that has nothing bound.
        grid.tile->connectCameraItem(nullptr);
        QCOMPARE(grid.tile->cameraItem(), nullptr);
    }

    void snapshotPictures_data()
    {
        QTest::addColumn<QByteArray>("jpeg");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<QSize>("picture");
        const QByteArray landscape = jpegOf(320, 180);
        // Pictures are fitted into the 400 x 300 tile with their proportions kept: 320 x 180 times
        // 1.25 is 400 x 225.
        QTest::newRow("landscape") << landscape << true << QSize(400, 225);
        // The height decides here: 180 * 300 / 320 = 168.75, which is cut to 168 and not rounded
        // up.
        QTest::newRow("portrait") << jpegOf(180, 320) << true << QSize(168, 300);
        // 16 * 400 / 8192 is 0.78. The height is kept at one pixel, since a height of 0 would
        // leave no picture at all. 8192 is also the largest side that is accepted.
        QTest::newRow("8192 wide") << jpegOf(8192, 16) << true << QSize(400, 1);
        // Half of the data still gives a picture of the full size, and it is shown rather than
        // thrown away.
        QTest::newRow("truncated") << landscape.left(landscape.size() / 2) << true << QSize(400, 225);
        QTest::newRow("not a JPEG") << QByteArray("<html>401 Unauthorized</html>") << false << QSize();
        QTest::newRow("empty") << QByteArray() << false << QSize();
        QTest::newRow("header only") << landscape.left(20) << false << QSize();
        QTest::newRow("65535 x 65535 header") << withClaimedSize(landscape, 65535, 65535) << false << QSize();
        // One pixel over the limit, once in width and once in height, while the other side is
        // small. The limit therefore holds for each side and not for the area.
        QTest::newRow("8193 wide header") << withClaimedSize(landscape, 8193, 100) << false << QSize();
        QTest::newRow("8193 high header") << withClaimedSize(landscape, 100, 8193) << false << QSize();
    }
    void snapshotPictures()
    {
        QFETCH(QByteArray, jpeg);
        QFETCH(bool, shown);
        QFETCH(QSize, picture);
        auto item = clickableItem(5);
        TileRig rig(QStringLiteral("labelImage1"), QSize(400, 300));
        rig.tile->connectCameraItem(item.get());
        // Gives the tile a picture to lose: a refused snapshot has to leave it in place, so the
        // tile does not go blank over one bad answer.
        rig.tile->setPixmap(marker());
        QSignalSpy image(rig.tile, &CameraLabel::getImage);
        emit item->snapshotReady(jpeg);
        // The signal is sent only for a picture that is really shown.
        QCOMPARE(image.count(), shown ? 1 : 0);
        QVERIFY(!rig.tile->pixmap(Qt::ReturnByValue).isNull());
        if (shown) {
            QCOMPARE(rig.tile->pixmap(Qt::ReturnByValue).size(), picture);
            QCOMPARE(image.at(0).at(0).toInt(), 5);
        } else {
            QCOMPARE(rig.tile->pixmap(Qt::ReturnByValue).size(), QSize(10, 10)); // the picture it had
        }
    }

    void snapshotColoursAreKept()
    {
        const QByteArray jpeg = jpegOf(400, 300, 3);
        // Qt's own decoder serves as the reference. Two decoders may round colours a little
        // differently, so a difference below 12 per channel is accepted, while swapped red and
        // blue would go well beyond that on a coloured spot.
        const QImage reference = decodeWithQt(jpeg);
        QVERIFY(!reference.isNull());
        SnapshotJpegDecoder decoder;
        QImage decoded;
        QCOMPARE(decoder.decode(jpeg, &decoded), SnapshotJpegDecoder::Decoded);
        QCOMPARE(decoded.size(), QSize(400, 300));
        for (const QPoint at : {QPoint(5, 5), QPoint(200, 150), QPoint(390, 290), QPoint(100, 250)}) {
            const QRgb a = decoded.pixel(at);
            const QRgb b = reference.pixel(at);
            QVERIFY2(qAbs(qRed(a) - qRed(b)) < 12 && qAbs(qGreen(a) - qGreen(b)) < 12 &&
                         qAbs(qBlue(a) - qBlue(b)) < 12,
                     qPrintable(QStringLiteral("pixel at %1,%2").arg(at.x()).arg(at.y())));
            // Pixels must be fully opaque, or the background of the tile would shine through the
            // picture.
            QCOMPARE(qAlpha(a), 255);
        }
    }

    void decoderSizesInSixtyFourBits()
    {
        // Four bytes for each pixel: 8192 * 8192 * 4 = 268435456 for the largest picture allowed.
        QCOMPARE(SnapshotJpegDecoder::pixelBytes(8192, 8192), qint64(268435456));
        QCOMPARE(SnapshotJpegDecoder::pixelBytes(1, 1), qint64(4));
        QCOMPARE(SnapshotJpegDecoder::pixelBytes(8193, 1), qint64(-1));
        // 65535 * 65535 * 4 is about 17 * 10^9 and does not fit in 32 bits. A wrapped result could
        // look like a small, harmless size, so such sides are answered with -1, as are zero and
        // negative ones.
        QCOMPARE(SnapshotJpegDecoder::pixelBytes(65535, 65535), qint64(-1));
        QCOMPARE(SnapshotJpegDecoder::pixelBytes(0, 10), qint64(-1));
        QCOMPARE(SnapshotJpegDecoder::pixelBytes(-4, 10), qint64(-1));
    }

    void pixelsThatCannotBeAllocatedAreRefused()
    {
        // A header that claims 8000 x 8000 (256 MB of pixels) with room for
        // far less: the picture is refused and the tile keeps what it had.
        auto item = clickableItem(6);
        TileRig rig(QStringLiteral("labelImage1"));
        rig.tile->connectCameraItem(item.get());
        rig.tile->setPixmap(marker());
        // 8000 is within the limit of 8192 for a side, so the size check lets the header pass and
        // the refusal must come from the failed allocation. Built before the limit is set, because
        // making the JPEG needs memory too.
        const QByteArray jpeg = withClaimedSize(jpegOf(64, 64), 8000, 8000);
        QSignalSpy image(rig.tile, &CameraLabel::getImage);
        TestLogCapture log;
        {
            // Room for 64 MB more, against the 256000000 bytes the pixels need. The inner block
            // keeps the limit as short as possible, so the checks after it run with normal memory
            // again.
            AddressSpaceLimit limit(64 * 1024 * 1024);
            // Without a working limit the allocation might succeed and the test would say nothing.
            QVERIFY(limit.isActive());
            SnapshotJpegDecoder decoder;
            QImage out;
            // The decoder reports the lack of memory as a result of its own and leaves the image
            // null. The signal sent next takes the same JPEG through the tile.
            QCOMPARE(decoder.decode(jpeg, &out), SnapshotJpegDecoder::NoMemory);
            QVERIFY(out.isNull());
            emit item->snapshotReady(jpeg);
        }
        QCOMPARE(image.count(), 0);
        QCOMPARE(rig.tile->pixmap(Qt::ReturnByValue).size(), QSize(10, 10));
        QVERIFY(log.contains(QStringLiteral("no memory for 8000 x 8000 pixels")));
    }

    void hiddenTileDropsSnapshot()
    {
        auto item = clickableItem(8);
        TileRig rig(QStringLiteral("labelImage1"));
        rig.tile->connectCameraItem(item.get());
        rig.tile->setPixmap(marker());
        // Hidden after the binding, so the item is still connected and the tile itself has to turn
        // the snapshot away.
        rig.tile->hide();
        QSignalSpy image(rig.tile, &CameraLabel::getImage);
        emit item->snapshotReady(jpegOf(320, 180));
        QCOMPARE(image.count(), 0);
        QCOMPARE(rig.tile->pixmap(Qt::ReturnByValue).size(), QSize(10, 10));
    }

    // ---- live frames ----

    void liveFrameCentredInTheTile_data()
    {
        QTest::addColumn<QSize>("frame");
        QTest::addColumn<QRect>("shown");
        // Made for the tile by the decoder (even sizes): painted as it is.
        QTest::newRow("tile size") << QSize(400, 224) << QRect(0, 38, 400, 224);
        // The spare space is halved: (400 - 398) / 2 = 1 from the left and (300 - 224) / 2 = 38
        // from the top. A frame slightly smaller than the tile is not stretched, which would blur
        // it.
        QTest::newRow("two pixels narrower") << QSize(398, 224) << QRect(1, 38, 398, 224);
        // (400 - 168) / 2 = 116 from the left, and the full height is used.
        QTest::newRow("portrait") << QSize(168, 300) << QRect(116, 0, 168, 300);
        // Any other size is fitted.
        QTest::newRow("full frame") << QSize(1920, 1080) << QRect(0, 37, 400, 225);
        // Fitting also enlarges: 160 x 90 times 2.5 is 400 x 225, the same place a 1920 x 1080
        // frame gets. The 75 rows left over are halved to 37.5 and cut to 37.
        QTest::newRow("small frame") << QSize(160, 90) << QRect(0, 37, 400, 225);
    }

    void liveFrameCentredInTheTile()
    {
        QFETCH(QSize, frame);
        QFETCH(QRect, shown);
        TileRig rig(QStringLiteral("labelImage1"));
        // This style has no border, so the whole 400 x 300 tile is available and the places in the
        // table hold without an inset.
        rig.tile->setStyleSheet(QStringLiteral("background-color: rgb(10, 20, 30);"));
        rig.tile->setPixmap(marker());
        QImage image(frame, QImage::Format_RGB32);
        image.fill(qRgb(200, 40, 90));
        rig.tile->showFrame(image);
        // The tile keeps the caller's pixels (no copy) and drops the still picture.
        QCOMPARE(rig.tile->frame().constBits(), image.constBits());
        QVERIFY(rig.tile->pixmap(Qt::ReturnByValue).isNull());
        QCOMPARE(rig.tile->frameRect(), shown);
        QCOMPARE(rig.tile->pictureSize(), shown.size());
        // Paints the tile into an image, so the checks below see the result and not just the
        // stored rectangle. The centre and two opposite corners show that the frame fills its
        // rectangle to the edge.
        const QImage painted = rig.tile->grab().toImage();
        QCOMPARE(painted.pixel(shown.center()), qRgb(200, 40, 90));
        QCOMPARE(painted.pixel(shown.topLeft()), qRgb(200, 40, 90));
        QCOMPARE(painted.pixel(shown.bottomRight()), qRgb(200, 40, 90));
        // Around the picture: the tile's own background, not the picture's
        // nor an old one's.
        const QRect all = rig.tile->rect();
        for (const QPoint &p : {QPoint(shown.left() - 1, shown.center().y()), QPoint(shown.center().x(), shown.top() - 1),
                                QPoint(shown.right() + 1, shown.center().y()), QPoint(shown.center().x(), shown.bottom() + 1)}) {
            // A frame as wide or as high as the tile has no neighbouring pixel on that side, so
            // such points are skipped.
            if (all.contains(p))
                QCOMPARE(painted.pixel(p), qRgb(10, 20, 30));
        }
    }

    void stillPictureEndsTheLiveFrame()
    {
        TileRig rig(QStringLiteral("labelImage1"));
        // QLabel places a picture at the left by default. Centred, the 10 x 10 marker covers the
        // pixel at 200,150 that is read below.
        rig.tile->setAlignment(Qt::AlignCenter); // as the view's tiles
        QImage image(400, 224, QImage::Format_RGB32);
        image.fill(Qt::green);
        rig.tile->showFrame(image);
        rig.tile->setPixmap(marker());
        // A tile shows either a live frame or a still picture, and the newer one wins. showFrame
        // drops the pixmap, and setPixmap drops the frame in turn.
        QVERIFY(rig.tile->frame().isNull());
        QCOMPARE(rig.tile->pictureSize(), QSize(10, 10));
        QCOMPARE(rig.tile->grab().toImage().pixel(200, 150), QColor(Qt::magenta).rgb());
        rig.tile->showFrame(image);
        // clear() must remove the live frame as well as the pixmap, and the size of the picture
        // becomes empty with it.
        rig.tile->clear();
        QVERIFY(rig.tile->frame().isNull());
        QVERIFY(rig.tile->pictureSize().isEmpty());
        QVERIFY(rig.tile->grab().toImage().pixel(200, 150) != QColor(Qt::green).rgb());
        // A null frame ends it too.
        rig.tile->showFrame(image);
        rig.tile->showFrame(QImage());
        QVERIFY(rig.tile->frame().isNull());
    }

    // ---- the tile's own frame ----

    // Every picture stays inside the tile's frame (its style sheet's border):
    // the blue one of the selected tile, which tells the operator which camera
    // the PTZ panel steers, and the dark one of the others.
    void frameStaysWholeUnderAnyPicture_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<QString>("picture");
        // The one-camera tile, the NDI page's, the full tiles and a tile of each grid.
        const QStringList names{"labelSingleCamera", "labelSingleCameraNDI", "labelFullInFour",
                                "labelFullInSixteen", "labelUpperLeft", "labelImage1"};
        // "tile": a frame as large as the whole tile, border included;
        // "inside": the size within the border; "inside+2": two pixels larger
        // (made for the tile before it shrank); "taller": taller than the
        // inside but narrower (a camera turned upright); "camera": a whole
        // 1920 x 1080 frame (an NDI source's); "snapshot": a still picture of
        // the tile's size.
        for (const QString &name : names) {
            // Six names, two states and the pictures give 70 rows: five names with six pictures
            // each and the one-camera tile with five, all taken twice.
            for (const bool selected : {true, false}) {
                QStringList pictures{"tile", "inside", "inside+2", "taller", "camera"};
                if (name != QLatin1String("labelSingleCamera")) // it shows live video only
                    pictures << QStringLiteral("snapshot");
                for (const QString &picture : pictures)
                    QTest::newRow(qPrintable(
                        QStringLiteral("%1 %2 %3").arg(name, selected ? "selected" : "unselected", picture)))
                        << name << selected << picture;
            }
        }
    }
    void frameStaysWholeUnderAnyPicture()
    {
        QFETCH(QString, name);
        QFETCH(bool, selected);
        QFETCH(QString, picture);
        // Width and colour repeat the two style sheets checked in pressTogglesGridTileOnly: 4
        // pixels of #0599ff when selected, 1 pixel of #1a1a1a when not. A change of those styles
        // has to be made here too.
        const int border = selected ? 4 : 1;
        const QRgb frameColour = selected ? qRgb(0x05, 0x99, 0xff) : qRgb(0x1a, 0x1a, 0x1a);
        const QRgb green = qRgb(40, 200, 90);
        auto item = clickableItem(5);
        TileRig rig(name, QSize(400, 226));
        rig.tile->setAlignment(Qt::AlignCenter); // as the view's tiles
        rig.tile->connectCameraItem(item.get());
        rig.tile->setSelectedStyle(selected);
        // The border takes its width from both sides: the 400 x 226 tile leaves 392 x 218 when
        // selected and 398 x 224 when not.
        const QSize inside = rig.tile->size() - QSize(2 * border, 2 * border);
        // Makes sure the border of the style sheet is in effect before a picture is judged against
        // it.
        QCOMPARE(rig.tile->contentsRect(), QRect(QPoint(border, border), inside));
        if (picture == QLatin1String("snapshot")) {
            QSignalSpy shown(rig.tile, &CameraLabel::getImage);
            emit item->snapshotReady(jpegOf(400, 226));
            QCOMPARE(shown.count(), 1);
            const QSize size = rig.tile->pictureSize();
            QVERIFY2(size.width() <= inside.width() && size.height() <= inside.height(),
                     qPrintable(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height())));
            // The still picture must also be as large as it can be: one side has to reach the
            // inside to within a pixel, which allows for rounding down. Selected, 400 x 226
            // becomes about 385 x 218, so the height fills.
            QVERIFY(size.width() >= inside.width() - 1 || size.height() >= inside.height() - 1);
        } else {
            // In the selected tile these are 400 x 226, 392 x 218, 394 x 220, 196 x 436 and 1920 x
            // 1080. All but the second are too large in at least one direction and have to be
            // fitted.
            const QSize size = picture == QLatin1String("tile")       ? rig.tile->size()
                               : picture == QLatin1String("inside")   ? inside
                               : picture == QLatin1String("inside+2") ? inside + QSize(2, 2)
                               : picture == QLatin1String("taller")
                                   ? QSize(inside.width() / 2, inside.height() * 2)
                                   : QSize(1920, 1080);
            QImage frame(size, QImage::Format_RGB32);
            frame.fill(green);
            rig.tile->showFrame(frame);
            QVERIFY(rig.tile->contentsRect().contains(rig.tile->frameRect()));
            // A frame of the inside's size is painted as it is.
            if (picture == QLatin1String("inside"))
                QCOMPARE(rig.tile->frameRect(), rig.tile->contentsRect());
        }
        const QImage painted = rig.tile->grab().toImage();
        // Examines the painted border against the expected width and colour and returns a text
        // that is empty when the border is whole, so a failing row prints what was wrong.
        const QString faults = frameFaults(painted, painted.rect(), border, frameColour);
        QVERIFY2(faults.isEmpty(), qPrintable(faults));
        // Live frames are filled with one green, so the middle shows that the picture was painted
        // at all. The snapshot has other colours and is left out.
        if (picture != QLatin1String("snapshot"))
            QCOMPARE(painted.pixel(painted.rect().center()), green);
    }
};

int main(int argc, char **argv)
{
    // Called before the QApplication is made, which is why this test has its own main instead of
    // the usual Qt Test macro. The test object comes after the application and is therefore
    // destroyed before it.
    initApplication();
    QApplication app(argc, argv);
    TstCameraLabel test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_cameralabel.moc"
