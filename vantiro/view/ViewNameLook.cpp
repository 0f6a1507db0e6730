/*
 * Composes the name shown above a tile and picks the grid name widths for the screen height.
 */
#include "ViewNameLook.h"

#include "PTZDevice.h"

ViewNameLook::ViewNameLook(int resolution)
    : fourWidth(resolution == 1080 ? 710 : 457), sixteenWidth(resolution == 1080 ? 355 : 228)
{
}

QString ViewNameLook::text(const PTZDevice &device, bool recording)
{
    // Recording goes before the source kind: an NDI source being recorded reads "[Rec] ", not both
    // marks.
    QString mark;
    if (recording)
        mark = QStringLiteral("[Rec] ");
    else if (device.isNdiSource())
        mark = QStringLiteral("[NDI] ");
    return QStringLiteral("%1%2").arg(mark, device.cameraName);
}

int ViewNameLook::gridNameWidth(int layout) const
{
    switch (layout) {
    case 1:
        return fourWidth;
    case 2:
        return sixteenWidth;
    default:
        return 0;
    }
}
