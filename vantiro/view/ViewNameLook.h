#pragma once

#include <QLatin1String>
#include <QString>

class PTZDevice;

// How the name above a tile reads and looks, without widgets: "[Rec] " in red
// while the camera records, "[NDI] " for an NDI source, white otherwise; and
// the least width of the four and sixteen pages' names at the screen height
// the view was made for.
class ViewNameLook
{
public:
    static constexpr const char *StyleWhite = "color:#FFFFFF;background-color: #282828;";
    static constexpr const char *StyleRed = "color:#FF0000;background-color: #282828;";

    // resolution: the screen height class the program runs at (1080 or other).
    explicit ViewNameLook(int resolution);

    static QString text(const PTZDevice &device, bool recording);
    static QLatin1String styleSheet(bool recording) { return QLatin1String(recording ? StyleRed : StyleWhite); }
    // The least name width of the view's four (1) or sixteen (2) layout; 0 for others.
    int gridNameWidth(int layout) const;

private:
    int fourWidth = 710;
    int sixteenWidth = 355;
};
