#pragma once

// Registers the forms of the NDI group dialogs (they live in a static library)
// with the pictures they use: the program's own (dialog_bar.png) and the row
// menu's more_*.png of the automation dialogs. Safe to call often.
class NdiGroupResources
{
public:
    static void ensure();
};
