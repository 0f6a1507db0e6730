#pragma once

// Registers the main page's pictures and forms (they live in a static library
// and so are not registered by themselves) and makes the form loader build the
// page's hosted widgets (the live view, the setup area, the group tables) by
// class name. The page calls it itself; safe to call often.
class MainPageResources
{
public:
    static void ensure();
};
