#pragma once

#include <QElapsedTimer>
#include <QString>

#include <functional>

// The main page's stay-time meters (shown group, main page, setup sub-page):
// each stay that ends is handed to the sink in whole seconds. No widgets.
class PageStayMeters
{
public:
    using Sink = std::function<void(const QString &name, uint seconds)>;

    // `cameraPageLeft` runs when the camera page gives way to the setup or the
    // maintenance page, before the group's stay ends.
    PageStayMeters(Sink sink, std::function<void()> cameraPageLeft);

    // A main page (0 camera, 1 setup, 2 maintenance) is shown; the first call
    // only starts the camera page's meter.
    void enterPage(int page);
    // A setup sub-page (0 device, 1 user, 2 system) is shown.
    void enterSetup(int subPage);
    // The camera page shows the group `name`.
    void showGroup(const QString &name);
    void closeGroup();
    void closeSetup();
    // The page's own stay at shutdown (0 s when it never started).
    void closePage();

    QString pageName() const { return pageStayName; }
    QString setupName() const { return setupStayName; }
    bool setupIdle() const { return setupStayIdle; }
    QString groupName() const { return groupStayName; }
    bool groupIdle() const { return groupStayIdle; }

private:
    static uint seconds(const QElapsedTimer &timer) { return uint(timer.elapsed() / 1000); }

    Sink sink;
    std::function<void()> cameraPageLeft;
    QElapsedTimer groupStayTimer;
    QString groupStayName;
    bool groupStayIdle = true;
    QElapsedTimer pageStayTimer;
    QString pageStayName;
    bool pageStayFirst = true;
    QElapsedTimer setupStayTimer;
    QString setupStayName;
    bool setupStayIdle = true;
};
