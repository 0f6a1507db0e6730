/*
 * Times how long pages, setup sub-pages and groups stay shown, and hands each finished stay to the
 * sink. Each meter has its own timer and name: the first show starts it, a later one reports the
 * stay before it and restarts. Moving to another main page also closes the nested meters that no
 * longer apply, and their idle flags keep a closed stay from being reported again.
 */
#include "PageStayMeters.h"

#include <utility>

PageStayMeters::PageStayMeters(Sink sink, std::function<void()> cameraPageLeft)
    : sink(std::move(sink)), cameraPageLeft(std::move(cameraPageLeft))
{
}

void PageStayMeters::enterPage(int page)
{
    if (pageStayFirst) {
        pageStayFirst = false;
        pageStayTimer.start();
        pageStayName = QStringLiteral("PageCamera");
        return;
    }
    // The name is still that of the page being left; a stay of 2,700 ms goes out as 2 s.
    sink(pageStayName, seconds(pageStayTimer));
    pageStayTimer.restart();
    switch (page) {
    case 0:
        pageStayName = QStringLiteral("PageCamera");
        closeSetup();
        break;
    case 1:
        pageStayName = QStringLiteral("PageSetting");
        break;
    default:
        pageStayName = QStringLiteral("PageManagement");
        closeSetup();
        break;
    }
    if (page == 1 || page == 2) {
        if (cameraPageLeft)
            cameraPageLeft();
        closeGroup();
    }
}

void PageStayMeters::enterSetup(int subPage)
{
    const QString name = subPage == 0   ? QStringLiteral("SetupDevice")
                         : subPage == 1 ? QStringLiteral("SetupUser")
                                        : QStringLiteral("SetupSystem");
    if (setupStayIdle) {
        setupStayIdle = false;
        setupStayTimer.start();
        setupStayName = name;
        return;
    }
    sink(setupStayName, seconds(setupStayTimer));
    setupStayTimer.restart();
    setupStayName = name;
}

void PageStayMeters::showGroup(const QString &name)
{
    if (groupStayIdle) {
        groupStayTimer.start();
        groupStayName = name;
        groupStayIdle = false;
        return;
    }
    sink(groupStayName, seconds(groupStayTimer));
    groupStayTimer.restart();
    groupStayName = name;
}

void PageStayMeters::closeGroup()
{
    if (groupStayIdle)
        return;
    sink(groupStayName, seconds(groupStayTimer));
    // The name stays readable after the close; the flag alone marks the meter as stopped.
    groupStayIdle = true;
}

void PageStayMeters::closeSetup()
{
    if (setupStayIdle)
        return;
    sink(setupStayName, seconds(setupStayTimer));
    setupStayIdle = true;
}

void PageStayMeters::closePage()
{
    // Nothing is reset here, so a second call would report the page again.
    sink(pageStayName, pageStayTimer.isValid() ? seconds(pageStayTimer) : 0);
}
