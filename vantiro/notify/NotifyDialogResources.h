#pragma once

// Registers the forms of the notification dialogs (a static library's
// resources are not registered by themselves), together with the program's own
// resources they also use (pictures, combo-box style sheets). Safe to call
// often.
class NotifyDialogResources
{
public:
    static void ensure();
};
