#pragma once

// Registers the live view's forms and status pictures (they live in a static
// library and so are not registered by themselves) with the program's shared
// resources, and makes the form loader create CameraLabel and
// StackedWidgetView by class name. Call it before loading a form that holds
// the view (the main page's); the view calls it itself for its own form. Safe
// to call often.
class ViewPageResources
{
public:
    static void ensure();
};
