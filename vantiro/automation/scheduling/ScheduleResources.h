#pragma once

// Registers the forms of the two schedule dialogs (a static library's
// resources are not registered by themselves), together with the automation
// and program resources they also use: the filter and "more" pictures and the
// combo-box style sheets. Safe to call often.
class ScheduleResources
{
public:
    static void ensure();
};
