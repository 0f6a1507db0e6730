#pragma once

// Registers the form and pictures of the camera log-in dialog (they live in a
// static library) together with the program's shared resources. Safe to call
// often.
class WebDialogResources
{
public:
    static void ensure();
};
