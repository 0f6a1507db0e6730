#pragma once

#include "PtzPanelForm.h"

#include <PTZGroup.h>

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class DataHandler;
class StackedWidgetView;

// What the live view shows, chosen on the camera page's bar: the group and
// camera selectors, the camera page buttons and the layout buttons (one, four,
// sixteen cameras). A part of the PTZ panel; it drives the form's widgets and
// the view, which the window owns. Everything runs on the GUI thread.
class PtzViewSelector : public QObject
{
    Q_OBJECT

public:
    // What the selector asks of the panel it belongs to.
    struct Host
    {
        std::function<QList<PTZGroup>()> groupList;
        // The group selector moved to the group of that statistics name.
        std::function<void(const QString &name)> groupShown;
        // Other cameras are shown: the selected camera goes.
        std::function<void()> clearSelection;
    };

    // dataHandler may be null: the selectors then list no groups and cameras.
    PtzViewSelector(Host host, const PtzPanelForm &form, StackedWidgetView *view, DataHandler *dataHandler,
                    QObject *parent = nullptr);

    // 0 one camera, 1 four, 2 sixteen.
    int cameraLayout() const { return layout; }

public slots:
    // The view's full screen: the page buttons are kept while it lasts.
    void updateFullscreenStatus(bool val);
    void showCameraPage(bool next);
    void handleComboBoxCameraListChange(int index);
    void handleComboBoxGroupListChange(int index);
    void refreshGroupComboBox();
    void refreshCameraComboBox();
    void showComboBoxCameraList();
    void showLayout(int newLayout);
    // The layout kept while another page was shown.
    void restoreLayout();

private:
    void connectForm();
    void setLayoutButtonStyle(int shown);

    Host host;
    PtzPanelForm form;
    StackedWidgetView *view = nullptr;
    DataHandler *dataHandler = nullptr;
    int layout = 1;
    bool previousPageEnabled = false;
    bool nextPageEnabled = false;
};
