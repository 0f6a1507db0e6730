// The PTZ panel's view selector on its own: a plain window with the camera
// page's bar (group and camera selectors, page and layout buttons), a real live
// view over the real data model, and a host that counts how often the
// selected camera was let go. The layouts and their buttons' looks, the group
// and camera selectors, and the page buttons around a full-screen view.
#include "MainPageTestKit.h"

#include <AppGlobals.h>
#include <CameraComboBox.h>
#include <DataHandler.h>
#include <PtzViewSelector.h>
#include <StackedWidgetView.h>

#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

using namespace MainPageTestKit;

class TstPtzViewSelector : public QObject
{
    Q_OBJECT

    PanelRig rig;
    StackedWidgetView *view = nullptr;
    PtzPanelForm form;
    std::unique_ptr<PtzViewSelector> selector;
    QStringList shownGroups;
    int selectionsCleared = 0;

    DataHandler *model() { return rig.data(); }
    QList<QPushButton *> layoutButtonList() const
    {
        return {form.btnDivideNon, form.btnQuarter, form.btnSixteenth};
    }
    void makeSelector(DataHandler *data)
    {
        PtzViewSelector::Host host;
        host.groupList = [this] { return model()->getPTZGroupList(); };
        host.groupShown = [this](const QString &name) { shownGroups << name; };
        host.clearSelection = [this] { ++selectionsCleared; };
        selector = std::make_unique<PtzViewSelector>(std::move(host), form, view, data);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(rig.open());
        view = rig.view();
        rig.makeBarWidgets(form);
        form.btnClickTrack = rig.make<QPushButton>("btnClickTrack");
    }
    void cleanupTestCase()
    {
        selector.reset();
        view = nullptr;
        rig.close();
    }
    void init()
    {
        shownGroups.clear();
        selectionsCleared = 0;
        makeSelector(model());
    }
    void cleanup() { selector.reset(); }

    // From each layout to each other by its button: the view's page, the
    // buttons' looks, the click-track hint and whether the selection goes.
    void layoutButtons_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        for (int from = 0; from < 3; ++from) {
            for (int to = 0; to < 3; ++to)
                QTest::addRow("%d to %d", from, to) << from << to;
        }
    }
    void layoutButtons()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        selector->showLayout(from);
        QCOMPARE(selector->cameraLayout(), from);
        selectionsCleared = 0;
        // Each end of a full view the view reports lets the camera go as well.
        QSignalSpy fullViews(view, &StackedWidgetView::updateFullscreenStatus);

        layoutButtonList().at(to)->click();
        QCOMPARE(selector->cameraLayout(), to);
        QCOMPARE(view->layoutMode(), to);
        int fullViewEnds = 0;
        for (const QList<QVariant> &notice : qAsConst(fullViews))
            fullViewEnds += notice.at(0).toBool() ? 0 : 1;
        // Besides, only the step from a split view to the single view lets it go.
        QCOMPARE(selectionsCleared, fullViewEnds + (from != 0 && to == 0 ? 1 : 0));
        for (int i = 0; i < 3; ++i) {
            const QString style = layoutButtonList().at(i)->styleSheet();
            const QString base =
                QStringLiteral(":/picture/Picture/") + QStringList{"1ch", "4ch", "16ch"}.at(i);
            QVERIFY2(style.contains(base + "_pressed.png"), qPrintable(style));
            QCOMPARE(style.contains(":hover"), i != to);
            QVERIFY(layoutButtonList().at(i)->text().isEmpty());
        }
        QCOMPARE(form.btnClickTrack->toolTip().isEmpty(), to == 0);
    }

    void restoreLayoutShowsTheKeptLayout_data()
    {
        QTest::addColumn<int>("kept");
        for (int kept = 0; kept < 3; ++kept)
            QTest::addRow("layout %d", kept) << kept;
    }
    void restoreLayoutShowsTheKeptLayout()
    {
        QFETCH(int, kept);
        selector->showLayout(kept);
        // Another page showed the view in its own way.
        view->setViewPage(kept == 2 ? 1 : 2);
        selector->restoreLayout();
        QCOMPARE(view->layoutMode(), kept);
        QCOMPARE(selector->cameraLayout(), kept);
    }

    void groupSelectorShowsTheChosenGroup()
    {
        selector->refreshGroupComboBox();
        QComboBox *groups = form.comboBoxGroupList;
        QCOMPARE(groups->count(), 1 + model()->getPTZGroupList().size());
        QCOMPARE(groups->itemText(0), QString("All"));
        QVERIFY(shownGroups.isEmpty());
        const int first = groups->findData(uint(rig.firstGroup));
        QVERIFY(first > 0);

        groups->setCurrentIndex(first);
        QCOMPARE(shownGroups, QStringList{"UserGroup"});
        QCOMPARE(view->currentGroupId(), rig.firstGroup);
        QCOMPARE(selectionsCleared, 1);
        // Its cameras fill the camera selector.
        QCOMPARE(form.comboBoxCameraList->count(), 2);

        // A refill keeps the shown group and runs no change.
        selector->refreshGroupComboBox();
        QCOMPARE(groups->currentIndex(), first);
        QCOMPARE(shownGroups, QStringList{"UserGroup"});

        groups->setCurrentIndex(0);
        QCOMPARE(shownGroups, (QStringList{"UserGroup", "AllGroup"}));
        QCOMPARE(view->currentGroupId(), 0);
        QCOMPARE(form.comboBoxCameraList->count(), 3);
        QCOMPARE(selectionsCleared, 2);
    }

    void withoutModelOnlyAllIsListed()
    {
        makeSelector(nullptr);
        selector->refreshGroupComboBox();
        QCOMPARE(form.comboBoxGroupList->count(), 1);
        selector->refreshCameraComboBox();
        QCOMPARE(form.comboBoxCameraList->count(), 0);
    }

    void cameraChoiceLetsTheSelectionGo()
    {
        form.comboBoxGroupList->setCurrentIndex(0);
        selector->refreshCameraComboBox();
        QCOMPARE(form.comboBoxCameraList->count(), 3);
        // The refill itself chooses nothing.
        QCOMPARE(selectionsCleared, 0);
        QCOMPARE(form.comboBoxCameraList->itemData(1).toUInt(), uint(rig.dids.at(1)));
        form.comboBoxCameraList->setCurrentIndex(1);
        QCOMPARE(selectionsCleared, 1);
        // The list opened empty chooses nothing either.
        form.comboBoxCameraList->setCurrentIndex(-1);
        QCOMPARE(selectionsCleared, 1);
    }

    void pageButtonsAroundTheFullScreen()
    {
        emit view->disablePreviousCameraBtn(true);
        emit view->disableNextCameraBtn(false);
        QVERIFY(!form.btnPreviousCameraPage->isEnabled());
        QVERIFY(form.btnNextCameraPage->isEnabled());

        emit view->updateFullscreenStatus(true);
        QVERIFY(!form.btnPreviousCameraPage->isEnabled());
        QVERIFY(!form.btnNextCameraPage->isEnabled());
        QCOMPARE(selectionsCleared, 0);

        emit view->updateFullscreenStatus(false);
        QVERIFY(!form.btnPreviousCameraPage->isEnabled());
        QVERIFY(form.btnNextCameraPage->isEnabled());
        QCOMPARE(selectionsCleared, 1);
    }

    void pageButtonsLetTheSelectionGo()
    {
        selector->showLayout(1);
        selectionsCleared = 0;
        form.btnNextCameraPage->setEnabled(true);
        form.btnNextCameraPage->click();
        QCOMPARE(selectionsCleared, 1);
        form.btnPreviousCameraPage->setEnabled(true);
        form.btnPreviousCameraPage->click();
        QCOMPARE(selectionsCleared, 2);
    }
};

QTEST_MAIN(TstPtzViewSelector)
#include "tst_ptzviewselector.moc"
