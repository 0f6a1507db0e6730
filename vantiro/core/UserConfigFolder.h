#pragma once

#include <QString>

// The user's configuration folder (~/.config), where Qt keeps the settings
// of the user scope and writes them by their paths: the consent to usage
// data ("Braxel/Vantiro.conf") and the file chooser's state
// ("QtProject.conf"). Used only when nobody but the user and root can change
// the way to it, as CheckedFolder checks.
class UserConfigFolder
{
public:
    // The folder Qt uses for the user scope.
    static QString path();
    // Whether it, and "Braxel" in it (made 0700), pass; the refusal is
    // logged once.
    static bool usable();
    // Qt's own writes of user-scope settings (the file chooser saves its
    // state as it closes) stay in the configuration folder when usable(),
    // else go to a checked folder of the program's ("QtSettings" in the data
    // folder). Call before the first file chooser closes.
    static void keepQtWritesPrivate();
};
