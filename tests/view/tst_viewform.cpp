// The look-ups on the view's form that read its widgets for a layout: whether
// the four or sixteen page shows its full tile with a camera, and the size a
// camera's pictures are wanted at (inside the border of its biggest shown tile).
#include "ViewTestKit.h"

#include <CameraItem.h>
#include <CameraLabel.h>
#include <StackedWidgetView.h>
#include <ViewForm.h>

#include <QStackedWidget>
#include <QtTest>

#include <memory>

using namespace ViewTestKit;

namespace {

std::unique_ptr<CameraItem> cameraItem(int did)
{
    auto item = std::make_unique<CameraItem>();
    item->device.did = did;
    return item;
}

// A form's one-camera tile and the four page (grid and full tile on an inner
// stack) in a shown window; the sixteen page's grid has one tile.
struct FormRig
{
    QWidget window;
    ViewForm form;

    FormRig()
    {
        form.labelSingleCamera = tile(QStringLiteral("labelSingleCamera"), &window, QSize(640, 360));
        form.stackedWidget_4_channel = new QStackedWidget(&window);
        auto *grid = new QWidget;
        form.stackedWidget_4_channel->addWidget(grid);
        auto *fullPage = new QWidget;
        form.stackedWidget_4_channel->addWidget(fullPage);
        for (int k = 0; k < 4; ++k) {
            CameraLabel *gridTile = tile(QStringLiteral("labelFour%1").arg(k), grid, QSize(160 + k, 90 + k));
            form.fourCameraLabels << gridTile;
        }
        form.labelFullInFour = tile(QStringLiteral("labelFullInFour"), fullPage, QSize(600, 340));
        form.stackedWidget_16_channel = new QStackedWidget(&window);
        auto *sixteenGrid = new QWidget;
        form.stackedWidget_16_channel->addWidget(sixteenGrid);
        form.stackedWidget_16_channel->addWidget(new QWidget);
        form.sixteenCameraLabels << tile(QStringLiteral("labelSixteen0"), sixteenGrid, QSize(80, 45));
        form.labelFullInSixteen = tile(QStringLiteral("labelFullInSixteen"), &window, QSize(500, 280));
        window.resize(1200, 800);
        window.show();
    }

    static CameraLabel *tile(const QString &name, QWidget *parent, QSize size)
    {
        auto *label = new CameraLabel(parent);
        label->setObjectName(name);
        label->setGeometry(QRect(QPoint(0, 0), size));
        return label;
    }
};

} // namespace

class TstViewForm : public QObject
{
    Q_OBJECT

private slots:
    void fullTileShown()
    {
        FormRig rig;
        ViewForm &form = rig.form;
        const auto camera = cameraItem(5);
        const int four = StackedWidgetView::FourLayout;
        // The grid is shown: no full tile, bound or not.
        form.labelFullInFour->connectCameraItem(camera.get());
        QVERIFY(!form.fullTileShown(four));
        // The full page, its tile shown with a camera.
        form.stackedWidget_4_channel->setCurrentIndex(1);
        QVERIFY(form.fullTileShown(four));
        // A hidden full tile, or one without a camera, is not shown.
        form.labelFullInFour->hide();
        QVERIFY(!form.fullTileShown(four));
        form.labelFullInFour->show();
        form.labelFullInFour->connectCameraItem(nullptr);
        QVERIFY(!form.fullTileShown(four));
        form.labelFullInFour->connectCameraItem(camera.get());
        QVERIFY(form.fullTileShown(four));
        // Every layout has its own stack: the sixteen page still shows its grid.
        form.labelFullInSixteen->connectCameraItem(camera.get());
        QVERIFY(!form.fullTileShown(StackedWidgetView::SixteenLayout));
        form.stackedWidget_16_channel->setCurrentIndex(1);
        QVERIFY(form.fullTileShown(StackedWidgetView::SixteenLayout));
        // The one-camera and NDI layouts have no full tile.
        QVERIFY(!form.fullTileShown(StackedWidgetView::OneLayout));
        QVERIFY(!form.fullTileShown(StackedWidgetView::NdiLayout));
    }

    void outputSize()
    {
        FormRig rig;
        ViewForm &form = rig.form;
        const auto shown = cameraItem(5);
        const auto other = cameraItem(6);
        const int one = StackedWidgetView::OneLayout;
        const int four = StackedWidgetView::FourLayout;
        // The one-camera tile, only for its own camera.
        QCOMPARE(form.outputSizeFor(one, 5), QSize());
        form.labelSingleCamera->connectCameraItem(shown.get());
        QCOMPARE(form.outputSizeFor(one, 5), QSize(640, 360));
        QCOMPARE(form.outputSizeFor(one, 6), QSize());
        // The grid tile that shows the camera; a hidden one is not painted.
        form.fourCameraLabels.at(2)->connectCameraItem(shown.get());
        form.fourCameraLabels.at(3)->connectCameraItem(other.get());
        QCOMPARE(form.outputSizeFor(four, 5), QSize(162, 92));
        QCOMPARE(form.outputSizeFor(four, 6), QSize(163, 93));
        form.fourCameraLabels.at(3)->hide();
        QCOMPARE(form.outputSizeFor(four, 6), QSize());
        // The full tile, when shown with the camera, before its grid tile.
        form.labelFullInFour->connectCameraItem(shown.get());
        QCOMPARE(form.outputSizeFor(four, 5), QSize(162, 92));
        form.stackedWidget_4_channel->setCurrentIndex(1);
        QCOMPARE(form.outputSizeFor(four, 5), QSize(600, 340));
        QCOMPARE(form.outputSizeFor(four, 7), QSize());
        // The layout decides which tiles count: the sixteen page shows neither camera.
        QCOMPARE(form.outputSizeFor(StackedWidgetView::SixteenLayout, 5), QSize());
        form.sixteenCameraLabels.at(0)->connectCameraItem(other.get());
        QCOMPARE(form.outputSizeFor(StackedWidgetView::SixteenLayout, 6), QSize(80, 45));
        // The NDI page has no tile for a session.
        QCOMPARE(form.outputSizeFor(StackedWidgetView::NdiLayout, 5), QSize());
        // Inside the tile's border: the pictures leave the (selection) frame whole.
        form.sixteenCameraLabels.at(0)->setSelectedStyle(true);
        QCOMPARE(form.outputSizeFor(StackedWidgetView::SixteenLayout, 6), QSize(72, 37));
        form.sixteenCameraLabels.at(0)->setSelectedStyle(false);
        QCOMPARE(form.outputSizeFor(StackedWidgetView::SixteenLayout, 6), QSize(78, 43));
        form.labelSingleCamera->setSelectedStyle(true);
        QCOMPARE(form.outputSizeFor(one, 5), QSize(632, 352));
        form.labelFullInFour->setSelectedStyle(true);
        QCOMPARE(form.outputSizeFor(four, 5), QSize(592, 332));
    }
};

int main(int argc, char **argv)
{
    initApplication();
    QApplication app(argc, argv);
    TstViewForm test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_viewform.moc"
