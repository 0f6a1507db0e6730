#pragma once

// Brings a program's windows to the front when a second start asks for it.
class WindowRaiser
{
public:
    // Restores, raises and activates every visible top-level widget; hidden
    // ones stay hidden. Returns how many were raised.
    static int raiseVisibleTopLevelWidgets();
};
