// The camera page's bar: which group, camera page and layout the live view
// shows, and the camera selector's list.
#include "PtzViewSelector.h"

#include <AppGlobals.h>
#include <CameraComboBox.h>
#include <DataHandler.h>
#include <StackedWidgetView.h>

#include <QAbstractItemView>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QIcon>
#include <QPushButton>

namespace {

// text, or its shortest prefix that is too wide for width less 50 px, without
// its last character, followed by "...".
QString elidedForCombo(const QFontMetrics &metrics, const QString &text, int comboWidth)
{
    // The 50 px kept back must also take the three dots, which are not measured. With a combo 200
    // px wide the room is 150: if 8 characters of "Camera 12" measure 148 px and all 9 measure
    // 156, the result is "Camera 1...".
    const int room = comboWidth - 50;
    if (metrics.horizontalAdvance(text) <= room)
        return text;
    for (int n = 1; n <= text.size(); ++n) {
        if (metrics.horizontalAdvance(text.left(n)) > room)
            return text.left(n - 1) + QStringLiteral("...");
    }
    // Reached for an empty text when the combo is narrower than 50 px: the room is then negative,
    // so the first test fails and the loop has nothing to measure.
    return text;
}

// One camera shown enlarged in the four or sixteen page.
bool isInFullView(StackedWidgetView *view)
{
    // isVisibleTo() asks whether the label would show if the view did, so the answer also holds
    // while the view itself is on a hidden page.
    for (const char *name : {"labelFullInFour", "labelFullInSixteen"}) {
        auto *full = view->findChild<QWidget *>(QLatin1String(name));
        if (full && full->isVisibleTo(view))
            return true;
    }
    return false;
}

} // namespace

PtzViewSelector::PtzViewSelector(Host host, const PtzPanelForm &form, StackedWidgetView *view,
                                 DataHandler *dataHandler, QObject *parent)
    : QObject(parent), host(std::move(host)), form(form), view(view), dataHandler(dataHandler)
{
    connectForm();
}

void PtzViewSelector::connectForm()
{
    connect(form.btnCameraSelect, &QPushButton::clicked, this, &PtzViewSelector::showComboBoxCameraList);
    connect(form.btnDivideNon, &QPushButton::clicked, this, [this] { showLayout(0); });
    connect(form.btnQuarter, &QPushButton::clicked, this, [this] { showLayout(1); });
    connect(form.btnSixteenth, &QPushButton::clicked, this, [this] { showLayout(2); });
    // The view reports what to disable, while the field keeps what is enabled, hence the negation.
    // The field is kept along with the button because updateFullscreenStatus() restores the button
    // from it.
    connect(view, &StackedWidgetView::disablePreviousCameraBtn, this, [this](bool val) {
        previousPageEnabled = !val;
        form.btnPreviousCameraPage->setEnabled(previousPageEnabled);
    });
    connect(view, &StackedWidgetView::disableNextCameraBtn, this, [this](bool val) {
        nextPageEnabled = !val;
        form.btnNextCameraPage->setEnabled(nextPageEnabled);
    });
    connect(view, &StackedWidgetView::updateFullscreenStatus, this, &PtzViewSelector::updateFullscreenStatus);
    connect(form.btnPreviousCameraPage, &QPushButton::clicked, this, [this] { showCameraPage(false); });
    connect(form.btnNextCameraPage, &QPushButton::clicked, this, [this] { showCameraPage(true); });
    // Connected to the member function rather than a lambda, because refreshCameraComboBox() has
    // to name this very connection to take it away while it refills the list.
    connect(form.comboBoxCameraList, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &PtzViewSelector::handleComboBoxCameraListChange);
    connect(form.comboBoxCameraList, &CameraComboBox::isShowPopup, this, [this] {
        PtzPanelForm::ensurePictures();
        form.btnCameraSelect->setIcon(QIcon(QStringLiteral(":/picture/Picture/list_pressed.png")));
    });
    connect(form.comboBoxCameraList, &CameraComboBox::isHidePopup, this,
            [this] { form.btnCameraSelect->setIcon(QIcon()); });
    connect(form.comboBoxGroupList, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &PtzViewSelector::handleComboBoxGroupListChange);
}

// Entering full screen saves both buttons' states and disables them; leaving puts the saved states
// back. With previous disabled and next enabled before, just next comes back enabled. Leaving also
// drops the selected camera.
void PtzViewSelector::updateFullscreenStatus(bool val)
{
    if (val) {
        previousPageEnabled = form.btnPreviousCameraPage->isEnabled();
        nextPageEnabled = form.btnNextCameraPage->isEnabled();
        form.btnPreviousCameraPage->setEnabled(false);
        form.btnNextCameraPage->setEnabled(false);
        return;
    }
    form.btnPreviousCameraPage->setEnabled(previousPageEnabled);
    form.btnNextCameraPage->setEnabled(nextPageEnabled);
    host.clearSelection();
}

// ======== Camera pages and selectors ========

void PtzViewSelector::showCameraPage(bool next)
{
    // While one camera is enlarged the page buttons do nothing, and the selection stays as it is.
    if (isInFullView(view))
        return;
    host.clearSelection();
    if (next)
        view->showNextCameraPage();
    else
        view->showPreviousCameraPage();
}

void PtzViewSelector::handleComboBoxCameraListChange(int index)
{
    // Index -1 is no choice: showComboBoxCameraList() sets it each time before it opens the list,
    // and that must not disturb the view or the selection.
    if (index < 0)
        return;
    view->doubleClickVisibleFullView();
    view->clearLabelSelection();
    host.clearSelection();
    // The row's data is the camera's did, stored by refreshCameraComboBox(). The row text may be
    // shortened, so it cannot identify the camera.
    view->findPageByCameraId(int(form.comboBoxCameraList->itemData(index, Qt::UserRole).toUInt()));
}

void PtzViewSelector::handleComboBoxGroupListChange(int index)
{
    if (index < 0)
        return;
    // 1. The group meter: the stay time of the group shown until now.
    host.groupShown(index == 0 ? QStringLiteral("AllGroup") : QStringLiteral("UserGroup"));
    // 2. The selection goes.
    view->doubleClickVisibleFullView();
    view->clearLabelSelection();
    host.clearSelection();
    // 3. The chosen group.
    if (index == 0) {
        view->changeShownGroup(0);
    } else {
        // The gid is looked up in the host's present list, so a group that has gone since the
        // selector was filled leaves the view's group unchanged.
        const uint gid = form.comboBoxGroupList->itemData(index, Qt::UserRole).toUInt();
        for (const PTZGroup &group : host.groupList()) {
            if (uint(group.gid) == gid) {
                view->changeShownGroup(group.gid);
                break;
            }
        }
    }
    // 4. Its cameras.
    refreshCameraComboBox();
}

// Refills the group selector and finds the shown group again by its gid, since its row may have
// moved: gid 7 in row 3 is found in row 2 once a group above it is gone. The camera list is not
// refilled here, as the handler that does so is blocked; a caller that needs it calls
// refreshCameraComboBox() too.
void PtzViewSelector::refreshGroupComboBox()
{
    QComboBox *combo = form.comboBoxGroupList;
    const int shownGid = view->currentGroupId();
    // Refilling shows the same group: no change handler runs.
    const QSignalBlocker blocker(combo);
    combo->clear();
    const QFontMetrics metrics(combo->font());
    const int width = combo->width();
    // Row 0 is the entry for all cameras, with gid 0. The change handler and
    // refreshCameraComboBox() rely on this position, so it has to be added first, even without a
    // data handler.
    combo->addItem(elidedForCombo(metrics, QCoreApplication::translate("DialogMainPage", "All"), width), 0u);
    if (dataHandler) {
        for (const PTZGroup &group : host.groupList())
            combo->addItem(elidedForCombo(metrics, group.groupName, width), uint(group.gid));
    }
    const int found = combo->findData(uint(shownGid));
    // A gid that is not in the list gives -1 from findData(), and the selector falls back to row
    // 0.
    combo->setCurrentIndex(found >= 0 ? found : 0);
}

void PtzViewSelector::refreshCameraComboBox()
{
    CameraComboBox *combo = form.comboBoxCameraList;
    // Adding the first item to an empty combo box makes it current and emits
    // currentIndexChanged(0). With the handler still connected, a mere refill would move the view
    // to the first camera and clear the selection.
    disconnect(combo, qOverload<int>(&QComboBox::currentIndexChanged), this,
               &PtzViewSelector::handleComboBoxCameraListChange);
    combo->clear();
    combo->hide();
    if (dataHandler) {
        const int groupIndex = form.comboBoxGroupList->currentIndex();
        // Row 0 and -1, an empty group selector, both list the cameras of all groups; from row 1
        // on the row's gid picks them.
        const DeviceList devices = groupIndex <= 0
                                       ? dataHandler->getPTZDeviceList()
                                       : dataHandler->getGroupPTZDeviceList(
                                             int(form.comboBoxGroupList->itemData(groupIndex).toUInt()));
        const QFontMetrics metrics(combo->font());
        const int width = combo->width();
        for (const PTZDevice &device : devices)
            combo->addItem(elidedForCombo(metrics, device.cameraName, width), uint(device.did));
    }
    // Reconnected only after the last item. An early return added above would leave the selector
    // without its handler, and choosing a camera would do nothing.
    connect(combo, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &PtzViewSelector::handleComboBoxCameraListChange);
}

void PtzViewSelector::showComboBoxCameraList()
{
    CameraComboBox *combo = form.comboBoxCameraList;
    if (isInFullView(view))
        return;
    // With no current row, picking the camera that was picked last is a change again and reaches
    // the handler; otherwise the combo box would emit nothing for it.
    combo->setCurrentIndex(-1);
    if (combo->count() == 0)
        return;
    if (appResolution == 1080)
        combo->move(30, 70);
    else
        combo->move(22, 38);
    combo->showPopup();
    // The list opens over the selector's place, which lies over the bar: it
    // hid the group selector's text. It drops below the Camera button instead.
    QWidget *list = combo->view() ? combo->view()->window() : nullptr;
    // The list is moved only if it has a window of its own. If its window were the combo's, the
    // move would shift the whole program window.
    if (list && list != combo->window() && list->isVisible()) {
        const QPoint below = form.btnCameraSelect->mapToGlobal(QPoint(0, form.btnCameraSelect->height()));
        // A popup window is placed in global coordinates, hence mapToGlobal() above. The list is
        // only ever lowered: with the button's lower edge at 120, a list at 80 goes to 120 and one
        // at 300 stays there.
        list->move(below.x(), qMax(list->y(), below.y()));
    }
}

// ======== Layouts ========

void PtzViewSelector::showLayout(int newLayout)
{
    if (newLayout == 0) {
        // Only a change from four or sixteen cameras to one picks a camera and clears the
        // selection; choosing the single layout again leaves both alone.
        const bool wasSplit = layout != 0;
        int fullDid = 0;
        // Asked before setViewPage(0) leaves the split page. A positive did is the camera the
        // single page then shows, so 12 opens camera 12, while 0 opens the first camera.
        if (wasSplit)
            fullDid = view->updateFullPageFlag();
        view->setViewPage(0);
        if (wasSplit) {
            view->clearLabelSelection();
            host.clearSelection();
            if (fullDid > 0)
                view->setFullPageCamera(fullDid);
            else
                view->showFirstCamera();
        }
    } else {
        view->setViewPage(newLayout);
    }
    // Set last: a host callback that asks cameraLayout() during the switch still gets the former
    // layout.
    layout = newLayout;
    setLayoutButtonStyle(layout);
}

void PtzViewSelector::restoreLayout()
{
    // Only the page and the button pictures are restored; unlike showLayout(), this neither picks
    // a camera nor clears the selection.
    view->setViewPage(layout == 1 || layout == 2 ? layout : 0);
    setLayoutButtonStyle(layout);
}

void PtzViewSelector::setLayoutButtonStyle(int shown)
{
    PtzPanelForm::ensurePictures();
    const QString root = PtzPanelForm::pictureRoot();
    // The position in this list is the layout number that shown is compared with, so the order
    // must stay one, four, sixteen.
    const QList<QPair<QPushButton *, QString>> buttons = {{form.btnDivideNon, QStringLiteral("1ch")},
                                                          {form.btnQuarter, QStringLiteral("4ch")},
                                                          {form.btnSixteenth, QStringLiteral("16ch")}};
    for (int i = 0; i < buttons.size(); ++i) {
        QPushButton *button = buttons.at(i).first;
        const QString base = root + buttons.at(i).second;
        button->setText(QString());
        if (i == shown) {
            button->setStyleSheet(
                QStringLiteral("QPushButton{border-image:url(%1_pressed.png);border:none;}").arg(base));
        } else {
            // One arg() call fills every %1, so all three pictures share the base name. The button
            // of the shown layout has just the pressed picture and does not react to the mouse.
            button->setStyleSheet(QStringLiteral("QPushButton{border-image:url(%1_normal.png);border:none;}"
                                                 "QPushButton:hover{border-image:url(%1_hover.png);}"
                                                 "QPushButton:pressed{border-image:url(%1_pressed.png);}")
                                      .arg(base));
        }
    }
    form.btnClickTrack->setToolTip(
        shown == 0 ? QString()
                   : QCoreApplication::translate("DialogMainPage",
                                                 "4/16 Split Screen Mode doesn't support Click Track."));
}
