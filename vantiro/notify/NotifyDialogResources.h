#pragma once

// Registers the forms, pictures and combo-box style sheets of the notification
// dialogs (a static library's resources are not registered by themselves),
// together with the program's own resources they also use. Safe to call often.
class NotifyDialogResources
{
public:
    static void ensure();
};
