// Tracking of the camera page's PTZ panel: the on/off, mode and auto-zoom
// buttons, click track and the tracking poll.
#include "PtzTrackingPanel.h"

#include <CameraItem.h>
#include <StackedWidgetView.h>
#include <Util.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>

namespace {

// The tracking state of a tracking camera is asked this often.
constexpr int trackingPollMs = 3000;
// The zone number is asked this long after click track is switched on.
constexpr int zoneQueryDelayMs = 100;

} // namespace

// Wires the button groups, the view's answers and the poll together. Operator clicks arrive
// through idClicked and become commands to the view. The answers only check buttons with
// setChecked, which does not emit idClicked, so showing an answer does not send it back as a
// command.
PtzTrackingPanel::PtzTrackingPanel(Host host, const PtzPanelForm &form, StackedWidgetView *view,
                                   QObject *parent)
    : QObject(parent), host(std::move(host)), form(form), view(view)
{
    trackingGroup = new QButtonGroup(this);
    trackingGroup->addButton(form.radioButtonTrackingOn, 1);
    trackingGroup->addButton(form.radioButtonTrackingOff, 2);
    connect(trackingGroup, &QButtonGroup::idClicked, this, &PtzTrackingPanel::handleTrack);
    modeGroup = new QButtonGroup(this);
    modeGroup->addButton(form.radioButtonWideArea, 1);
    modeGroup->addButton(form.radioButtonSegment, 2);
    modeGroup->addButton(form.radioButtonHybird, 3);
    // The ids 1 to 3 go to the view unchanged as the mode, and getModeValue below reads the same
    // numbers back. this->host is the member; the parameter of that name has already been moved
    // from.
    connect(modeGroup, &QButtonGroup::idClicked, this, [this](int id) {
        if (this->host.selectedCamera())
            this->view->setMode(id);
    });
    autoZoomGroup = new QButtonGroup(this);
    autoZoomGroup->addButton(form.radioButtonAutoZoomOn, 1);
    autoZoomGroup->addButton(form.radioButtonAutoZoomOff, 2);
    connect(autoZoomGroup, &QButtonGroup::idClicked, this, [this](int id) {
        if (this->host.selectedCamera())
            this->view->setAutoZoom(id);
    });

    // The view's answers. One that comes after the camera was let go (a poll
    // still on its way) describes no camera the panel shows: it is dropped.
    connect(view, &StackedWidgetView::getTrackValue, this, &PtzTrackingPanel::handleGetTrack);
    connect(view, qOverload<int>(&StackedWidgetView::getSmartShoot), this, [this](int value) {
        if (this->host.selectedCamera())
            (value == 1 ? this->form.radioButtonTrackingOn : this->form.radioButtonTrackingOff)
                ->setChecked(true);
    });
    // A type other than 1 or 2 shows the third mode button, so an unexpected answer also lands
    // there.
    connect(view, &StackedWidgetView::getModeValue, this, [this](int type) {
        QRadioButton *mode = type == 1   ? this->form.radioButtonWideArea
                             : type == 2 ? this->form.radioButtonSegment
                                         : this->form.radioButtonHybird;
        if (this->host.selectedCamera())
            mode->setChecked(true);
    });
    connect(view, &StackedWidgetView::getAutoZoomValue, this, [this](int value) {
        if (this->host.selectedCamera())
            (value == 1 ? this->form.radioButtonAutoZoomOn : this->form.radioButtonAutoZoomOff)
                ->setChecked(true);
    });
    // The view itself reports the end, so only the flag and the look are reset and no command is
    // sent, unlike in resetClickTrack. With the flag left true, the next click would switch off
    // instead of on.
    connect(view, &StackedWidgetView::clickTrackFinish, this, [this] {
        clickTrackOn = false;
        this->form.btnClickTrack->setStyleSheet(PtzPanelForm::toggleStyle(false));
    });
    connect(form.btnClickTrack, &QPushButton::clicked, this, &PtzTrackingPanel::handleClickTrackClicked);
    form.labelClickTrackIcon->setAttribute(Qt::WA_TransparentForMouseEvents);

    trackingPoll.setInterval(trackingPollMs);
    connect(&trackingPoll, &QTimer::timeout, this, [this] {
        // One tick of the tracking poll: tracking state, mode and auto zoom.
        if (!this->host.selectedCamera() || shutting)
            return;
        this->view->getTrack();
        this->view->getMode();
        this->view->getAutoZoom();
    });
}

PtzTrackingPanel::~PtzTrackingPanel() = default;

void PtzTrackingPanel::shutDown()
{
    // Stopping the timer does not cancel a zone query already scheduled by
    // handleClickTrackClicked; its lambda tests this flag instead. A poll started later by
    // followCamera would tick without asking anything.
    shutting = true;
    trackingPoll.stop();
}

void PtzTrackingPanel::followCamera(CameraItem *item)
{
    // Stopped first, so that neither an empty selection nor a family 0 camera, which both return
    // early below, keeps the previous camera's poll running.
    trackingPoll.stop();
    if (!item)
        return;
    // Disabled until tracking is known to be on: handleGetTrack or handleTrack enables it again
    // for an allowed camera in layout 0.
    setClickTrackEnabled(false);
    if (item->isFamily(0)) {
        setModeButtonsEnabled(false);
        // Asked once and not polled; the answer comes back through the int overload of
        // getSmartShoot.
        view->getSmartShoot();
        return;
    }
    // Asked at once, since the timer's first tick comes only after 3000 ms.
    view->getTrack();
    trackingPoll.start(trackingPollMs);
    if (item->isFamily(1)) {
        setModeButtonsEnabled(false);
        return;
    }
    view->getMode();
    view->getAutoZoom();
}

void PtzTrackingPanel::clearStates()
{
    // An exclusive group keeps one button checked; it lets go only while it is
    // not exclusive.
    for (QButtonGroup *group : {trackingGroup, modeGroup, autoZoomGroup}) {
        group->setExclusive(false);
        // setChecked does not emit idClicked, so clearing the buttons sends no command to the
        // camera.
        for (QAbstractButton *button : group->buttons())
            button->setChecked(false);
        group->setExclusive(true);
    }
}

void PtzTrackingPanel::setControlsVisible(bool visible)
{
    const QList<QWidget *> tracking = {form.labelTrackingControl,
                                       form.labelTracking,
                                       form.radioButtonTrackingOn,
                                       form.radioButtonTrackingOff,
                                       form.labelMode,
                                       form.radioButtonWideArea,
                                       form.radioButtonSegment,
                                       form.radioButtonHybird,
                                       form.labelAutoZoom,
                                       form.radioButtonAutoZoomOn,
                                       form.radioButtonAutoZoomOff,
                                       form.labelClickTrackIcon,
                                       form.btnClickTrack};
    for (QWidget *widget : tracking)
        widget->setVisible(visible);
    // Its box goes too: without its controls it would be an empty frame.
    if (form.widget_TrackingControl)
        form.widget_TrackingControl->setVisible(visible);
}

void PtzTrackingPanel::setModeButtonsEnabled(bool enabled)
{
    // The captions follow their buttons, so that they look as usable as they are.
    const QList<QWidget *> widgets = {form.radioButtonWideArea,    form.radioButtonSegment,
                                      form.radioButtonHybird,      form.radioButtonAutoZoomOn,
                                      form.radioButtonAutoZoomOff, form.labelMode,
                                      form.labelAutoZoom};
    for (QWidget *widget : widgets)
        widget->setEnabled(enabled);
}

void PtzTrackingPanel::setClickTrackEnabled(bool enabled)
{
    form.labelClickTrackIcon->setEnabled(enabled);
    form.btnClickTrack->setEnabled(enabled);
}

// Click track needs the single view and a camera of the cgi-bin dialect.
bool PtzTrackingPanel::clickTrackAllowed(const CameraItem *item) const
{
    // Only the camera is tested here; callers compare cameraLayout() with 0 themselves. A null
    // item gives false before its device is read.
    return item && Util::getCgiDialect(item->device.cameraModel) == 2;
}

void PtzTrackingPanel::handleGetTrack(int value)
{
    if (!host.selectedCamera())
        return;
    // Stays false unless tracking is on and the camera is allowed, and decides the mode buttons at
    // the end whatever the layout. For value 1 and a dialect 2 camera in layout 1, the mode
    // buttons are enabled while click track is left as it was; in layout 0 both are enabled.
    bool allowed = false;
    if (value == 1) {
        form.radioButtonTrackingOn->setChecked(true);
        allowed = clickTrackAllowed(host.selectedCamera());
        if (allowed && host.cameraLayout() == 0)
            setClickTrackEnabled(true);
    } else {
        form.radioButtonTrackingOff->setChecked(true);
        setClickTrackEnabled(false);
        resetClickTrack();
    }
    setModeButtonsEnabled(allowed);
}

void PtzTrackingPanel::handleTrack(int id)
{
    CameraItem *selected = host.selectedCamera();
    if (!selected)
        return;
    const bool smartShoot = selected->isFamily(0);
    // Id 1 is the on button; any other id switches off. The mode buttons are not touched here: for
    // a polled camera they follow with the next getTrack answer.
    if (id == 1) {
        if (smartShoot)
            view->setSmartShoot(true);
        else
            view->setTrack(true);
        if (host.cameraLayout() == 0 && clickTrackAllowed(selected))
            setClickTrackEnabled(true);
        return;
    }
    if (smartShoot)
        view->setSmartShoot(false);
    else
        view->setTrack(false);
    setClickTrackEnabled(false);
    resetClickTrack();
}

void PtzTrackingPanel::setTracking(bool on)
{
    // Without a camera there is nothing to switch, and nothing to show.
    if (!host.selectedCamera())
        return;
    QRadioButton *button = on ? form.radioButtonTrackingOn : form.radioButtonTrackingOff;
    // A button already checked means there is nothing to send. After clearStates neither is
    // checked, so on and off both go through.
    if (!button->isChecked()) {
        button->setChecked(true);
        // Called directly because setChecked does not emit idClicked.
        handleTrack(trackingGroup->id(button));
    }
}

void PtzTrackingPanel::handleClickTrackClicked()
{
    if (!host.selectedCamera())
        return;
    const bool on = !clickTrackOn;
    view->setKeepTriggerClickTrack(on);
    view->setClickTrack(on);
    clickTrackOn = on;
    // Only switching on asks for the zone number. With this as the context the call is dropped if
    // the panel is destroyed first; the shutting test covers a panel still alive after shutDown.
    if (on) {
        QTimer::singleShot(zoneQueryDelayMs, this, [this] {
            if (!shutting)
                view->getZoneNumber();
        });
    }
    form.btnClickTrack->setStyleSheet(PtzPanelForm::toggleStyle(on));
}

void PtzTrackingPanel::resetClickTrack()
{
    // handleGetTrack comes here on each polled answer that says off; without this guard every one
    // of them would send both commands again.
    if (!clickTrackOn)
        return;
    clickTrackOn = false;
    view->setClickTrack(false);
    view->setKeepTriggerClickTrack(false);
    form.btnClickTrack->setStyleSheet(PtzPanelForm::toggleStyle(false));
}
