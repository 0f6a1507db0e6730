// The tiles' frames in the live view, in the 1080 and the 720 form: the
// selected tile's blue frame (which tells the operator which camera the PTZ
// panel steers) and the dark frame of the others stay whole under any picture
// in the one, four and sixteen layouts and the full tiles; the pictures asked
// of the sessions are the size inside the frame; and the empty cells of a
// grid are framed as its tiles are, however the cell became empty.
#include "ViewTestKit.h"

#include <CameraItem.h>
#include <CameraLabel.h>
#include <StackedWidgetView.h>
#include <ViewForm.h>
#include <ViewSessionKeeper.h>
#include <ViewStreamBook.h>

#include <QLabel>
#include <QtTest>

#include <memory>

using namespace ViewTestKit;

namespace {

const QRgb SelectedFrame = qRgb(0x05, 0x99, 0xff);
const QRgb TileFrame = qRgb(0x1a, 0x1a, 0x1a);
const QRgb TileBackground = qRgb(0x31, 0x31, 0x31);
const QRgb Picture = qRgb(40, 200, 90);

QImage filled(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Picture);
    return image;
}

} // namespace

// The frame of the tile is whole (see frameProblem).
#define CHECK_FRAME(tile, width, colour, what)                                                               \
    do {                                                                                                     \
        const QString problem = frameProblem(tile, width, colour);                                           \
        QVERIFY2(problem.isEmpty(), qPrintable(QStringLiteral(what ": ") + problem));                        \
    } while (false)
// The size asked of the session is the tile's inside (see askedSizeProblem).
#define CHECK_ASKED_SIZE(tile, did, border)                                                                  \
    do {                                                                                                     \
        const QString problem = askedSizeProblem(tile, did, border);                                         \
        QVERIFY2(problem.isEmpty(), qPrintable(problem));                                                    \
    } while (false)

class TstViewTileFrames : public QObject
{
    Q_OBJECT

    std::unique_ptr<ModelRig> rig;
    StandardGroups groups;
    std::unique_ptr<ViewWindow> window;
    StackedWidgetView *view = nullptr;

    void openWindow(int resolution)
    {
        window = std::make_unique<ViewWindow>(resolution, true);
        QVERIFY(window->isValid());
        view = window->view();
        view->setPageChangeInterval(0);
        // No camera of these tests streams: their sessions fail at once and
        // are not tried again while a test runs, so the pictures painted here
        // stay.
        view->sessionKeeping()->setRetryDelay(600000);
    }
    // The group in the layout as the main page shows it (the sixteen page is
    // reached through the four).
    void showGroup(int gid, int layout)
    {
        if (layout == StackedWidgetView::SixteenLayout)
            view->setViewPage(StackedWidgetView::FourLayout);
        view->changeShownGroup(gid);
        view->setViewPage(layout);
        QCOMPARE(view->layoutMode(), layout);
        QVERIFY(QTest::qWaitForWindowExposed(window->window()));
    }
    // What the window shows of the tile (its siblings over it included).
    QImage seen(const QWidget *tile) const
    {
        return view->grab(QRect(tile->mapTo(view, QPoint(0, 0)), tile->size())).toImage();
    }
    // Paints a picture of that size on the camera's tiles through the view,
    // as a session's or an NDI receiver's frame.
    void paint(int did, QSize size) { view->setRtspImage(did, filled(size)); }
    // What is wrong with the frame the tile shows: it is whole, in that width
    // and colour, with the picture inside it; empty when nothing.
    QString frameProblem(const CameraLabel *tile, int width, QRgb colour) const
    {
        const QImage shot = seen(tile);
        QString problem = frameFaults(shot, shot.rect(), width, colour);
        if (problem.isEmpty() && shot.pixel(shot.rect().center()) != Picture)
            problem = QStringLiteral("no picture inside");
        return problem;
    }
    // What is wrong with the size asked of the camera's session: it is the
    // inside of the tile's frame, where a picture of that size is painted as
    // it is (not scaled again); empty when nothing.
    QString askedSizeProblem(CameraLabel *tile, int did, int border)
    {
        const auto text = [](QSize size) {
            return QStringLiteral("%1 x %2").arg(size.width()).arg(size.height());
        };
        const QSize inside = tile->size() - QSize(2 * border, 2 * border);
        if (tile->contentsRect().size() != inside)
            return QStringLiteral("contents %1, not %2").arg(text(tile->contentsRect().size()), text(inside));
        const QSize asked = view->viewForm().outputSizeFor(view->layoutMode(), did);
        if (asked != inside)
            return QStringLiteral("asked %1, not %2").arg(text(asked), text(inside));
        const int scaled = view->streams()->frameCounters().guiScaled;
        paint(did, asked);
        if (tile->frameRect() != tile->contentsRect() || view->streams()->frameCounters().guiScaled != scaled)
            return QStringLiteral("a picture of the asked size was scaled again");
        return QString();
    }

    // What is wrong with the grid's cells from `first` on, which have no
    // camera, as the window shows them; empty when nothing.
    QString emptyCellProblem(int layout, int first) const
    {
        const QList<CameraLabel *> tiles = view->viewForm().gridTiles(layout);
        const QList<QLabel *> names = view->viewForm().gridNames(layout);
        const QList<QLabel *> states = view->viewForm().gridStates(layout);
        const QSize size = tiles.first()->size();
        for (int k = first; k < tiles.size(); ++k) {
            const QString cell = QStringLiteral("cell %1: ").arg(k);
            const CameraLabel *tile = tiles.at(k);
            if (tile->isHidden())
                return cell + QStringLiteral("no tile");
            if (tile->cameraItem() || tile->isSelected() || tile->isClickable())
                return cell + QStringLiteral("bound, selected or clickable");
            if (!tile->pictureSize().isEmpty() || !tile->text().isEmpty())
                return cell + QStringLiteral("a picture or a text");
            if (!names.at(k)->isHidden() || !states.at(k)->isHidden())
                return cell + QStringLiteral("a name or a status shown");
            if (qAbs(tile->width() - size.width()) > 1 || qAbs(tile->height() - size.height()) > 1)
                return cell + QStringLiteral("not a tile's size");
            const QImage shot = seen(tile);
            const QString frame = frameFaults(shot, shot.rect(), 1, TileFrame);
            if (!frame.isEmpty())
                return cell + QStringLiteral("frame ") + frame;
            // Inside the frame, a tile's background all over.
            const QRect inside = shot.rect().adjusted(1, 1, -1, -1);
            const QString background =
                frameFaults(shot, inside, (qMin(inside.width(), inside.height()) + 1) / 2, TileBackground);
            if (!background.isEmpty())
                return cell + QStringLiteral("background ") + background;
        }
        return QString();
    }

private slots:
    void initTestCase()
    {
        rig = std::make_unique<ModelRig>();
        QVERIFY(rig->open());
        QVERIFY(addStandardGroups(*rig, &groups));
    }
    void cleanup()
    {
        window.reset();
        view = nullptr;
    }
    void cleanupTestCase() { rig.reset(); }

    // ---- the selected tile's frame ----

    void selectedFrameStaysWhole_data()
    {
        QTest::addColumn<int>("resolution");
        QTest::addColumn<int>("layout");
        QTest::addColumn<bool>("full");
        QTest::addColumn<int>("selectedBorder");
        for (const int resolution : {1080, 720}) {
            const QByteArray form = QByteArray::number(resolution);
            QTest::newRow(form + " one") << resolution << int(StackedWidgetView::OneLayout) << false << 4;
            QTest::newRow(form + " four") << resolution << int(StackedWidgetView::FourLayout) << false << 4;
            QTest::newRow(form + " four, full tile")
                << resolution << int(StackedWidgetView::FourLayout) << true << 4;
            QTest::newRow(form + " sixteen")
                << resolution << int(StackedWidgetView::SixteenLayout) << false << 4;
            QTest::newRow(form + " sixteen, full tile")
                << resolution << int(StackedWidgetView::SixteenLayout) << true << 4;
        }
    }
    void selectedFrameStaysWhole()
    {
        QFETCH(int, resolution);
        QFETCH(int, layout);
        QFETCH(bool, full);
        QFETCH(int, selectedBorder);
        openWindow(resolution);
        showGroup(groups.nineGroup, layout);
        const bool grid = layout != StackedWidgetView::OneLayout;
        const QList<CameraLabel *> tiles = view->viewForm().gridTiles(layout);
        CameraLabel *tile = grid ? tiles.at(1) : view->viewForm().labelSingleCamera;
        CameraLabel *other = grid ? tiles.at(2) : nullptr;
        // The tiles' sessions have failed (no camera streams here) before
        // anything is painted.
        QTRY_COMPARE_WITH_TIMEOUT(tile->status(), int(StackedWidgetView::StatusUnavailable), 10000);
        if (other)
            QTRY_COMPARE_WITH_TIMEOUT(other->status(), int(StackedWidgetView::StatusUnavailable), 10000);
        CameraItem *item = tile->cameraItem();
        QVERIFY(item);
        const int did = item->device.did;
        if (grid)
            QTest::mouseClick(tile, Qt::LeftButton); // a press selects a grid tile
        if (full) {
            emit tile->doubleClicked(item);
            tile = view->viewForm().fullTile(layout);
            QTRY_VERIFY(tile->isVisible() && tile->width() > tiles.at(1)->width() * 3 / 2);
        }
        // A picture as large as the whole tile (what the sessions were asked
        // for): the one-camera and full tiles are selected at their first frame.
        paint(did, tile->size());
        QVERIFY(tile->isSelected());
        QCOMPARE(view->currentCameraId(), did);
        CHECK_FRAME(tile, selectedBorder, SelectedFrame, "a picture of the tile's size");
        // A camera's whole frame (an NDI source's come so), fitted inside.
        paint(did, QSize(1920, 1080));
        CHECK_FRAME(tile, selectedBorder, SelectedFrame, "a 1920 x 1080 picture");
        CHECK_ASKED_SIZE(tile, did, selectedBorder);
        CHECK_FRAME(tile, selectedBorder, SelectedFrame, "a picture of the size asked");

        // An unselected tile of the grid keeps its one-pixel frame under a
        // picture of its whole size, and so does the tile once unselected.
        if (other && !full) {
            const int otherDid = other->cameraItem()->device.did;
            QVERIFY(!other->isSelected());
            paint(otherDid, other->size());
            CHECK_FRAME(other, 1, TileFrame, "the unselected tile");
            CHECK_ASKED_SIZE(other, otherDid, 1);
        }
        tile->setSelectedStyle(false);
        paint(did, tile->size());
        CHECK_FRAME(tile, 1, TileFrame, "the tile, no longer selected");
        CHECK_ASKED_SIZE(tile, did, 1);
    }

    // ---- empty cells ----

    // A grid's cell without a camera shows a tile's frame and background, not
    // the page: after a group is shown, after a page turn and after a
    // camera's removal alike.
    void emptyCellsFramedAsTiles_data()
    {
        QTest::addColumn<int>("resolution");
        QTest::addColumn<int>("layout");
        for (const int resolution : {1080, 720}) {
            const QByteArray form = QByteArray::number(resolution);
            QTest::newRow(form + " four") << resolution << int(StackedWidgetView::FourLayout);
            QTest::newRow(form + " sixteen") << resolution << int(StackedWidgetView::SixteenLayout);
        }
    }
    void emptyCellsFramedAsTiles()
    {
        QFETCH(int, resolution);
        QFETCH(int, layout);
        openWindow(resolution);
        const QList<CameraLabel *> tiles = view->viewForm().gridTiles(layout);
        const bool four = layout == StackedWidgetView::FourLayout;
        QString problem;
        // Nine cameras: the last page's free cells.
        showGroup(groups.nineGroup, layout);
        if (four) {
            view->showNextCameraPage();
            view->showNextCameraPage();
        }
        QCOMPARE(view->cameraPage(), four ? 2 : 0);
        problem = emptyCellProblem(layout, four ? 1 : 9);
        QVERIFY2(problem.isEmpty(), qPrintable(QStringLiteral("group shown, ") + problem));
        // Seventeen: the second page has one.
        view->changeShownGroup(0);
        view->showNextCameraPage();
        if (four) {
            for (int page = 2; page <= 4; ++page)
                view->showNextCameraPage();
        }
        QCOMPARE(view->cameraPage(), four ? 4 : 1);
        QVERIFY(tiles.at(0)->cameraItem());
        problem = emptyCellProblem(layout, 1);
        QVERIFY2(problem.isEmpty(), qPrintable(QStringLiteral("page turned, ") + problem));
        // A camera of the shown page goes: the page is bound again (eight
        // cameras in the four layout, its second page; nine in the sixteen).
        view->changeShownGroup(four ? groups.eightGroup : groups.nineGroup);
        if (four)
            view->showNextCameraPage();
        QCOMPARE(view->cameraPage(), four ? 1 : 0);
        QTest::mouseClick(tiles.at(0), Qt::LeftButton);
        const int selected = view->selectedCameraId();
        QCOMPARE(selected, groups.dids.at(four ? 4 : 0));
        QVERIFY(view->cameraBook().remove(groups.dids.at(four ? 5 : 8)));
        view->arrangeCameraView(selected);
        QCOMPARE(view->cameraPage(), four ? 1 : 0);
        QVERIFY(tiles.at(0)->isSelected());
        problem = emptyCellProblem(layout, four ? 3 : 8);
        QVERIFY2(problem.isEmpty(), qPrintable(QStringLiteral("camera removed, ") + problem));
    }
};

int main(int argc, char **argv)
{
    initApplication();
    QApplication app(argc, argv);
    TstViewTileFrames test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_viewtileframes.moc"
