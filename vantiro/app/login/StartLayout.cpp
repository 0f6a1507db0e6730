/*
 * Picks the start layout in a fixed order: the stored setting, then the override area, then the
 * available area of the start screen. LayoutArea decides which layout fits an area, and 1080 is
 * the answer when there is no screen to measure.
 */
#include "StartLayout.h"

#include <AppLog.h>
#include <LayoutArea.h>
#include <Util.h>

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>

namespace {
QSize &areaOverride()
{
    // A default QSize is invalid (-1 x -1), which means no override until one is set; 0 x 0 would
    // count as valid.
    static QSize area;
    return area;
}
} // namespace

QSize StartLayout::mainWindowAt1080()
{
    return LayoutArea::mainWindowAt1080();
}

int StartLayout::forArea(const QSize &available)
{
    return LayoutArea::largestFitting(available);
}

QScreen *StartLayout::startScreen()
{
    // screenAt gives null when the pointer lies on no screen.
    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    return screen ? screen : QGuiApplication::primaryScreen();
}

int StartLayout::choose()
{
    const QString group = QStringLiteral("Setting");
    const QString key = QStringLiteral("Resolution");
    if (Util::settingFileUsable()) {
        QSettings settings(Util::getSystemSettingPath(), QSettings::IniFormat);
        // Asked first, because the 1080 default of readSettingInt could not be told from a stored
        // 1080.
        if (settings.contains(group + QLatin1Char('/') + key))
            return Util::readSettingInt(group, key, 1080);
    }
    QSize available = areaOverride();
    if (!available.isValid()) {
        QScreen *screen = startScreen();
        // No screen at all: the program's usual layout.
        if (!screen)
            return 1080;
        available = screen->availableGeometry().size();
    }
    const int layout = forArea(available);
    appLog(4, QStringLiteral("StartLayout::choose ; no layout stored, screen area %1x%2 gives %3")
                  .arg(available.width())
                  .arg(available.height())
                  .arg(layout));
    return layout;
}

void StartLayout::setAvailableAreaOverride(const QSize &area)
{
    areaOverride() = area;
}
