#pragma once

#include <QString>

// The NDI version that the [NDISetting] Version text of Vantiro's settings
// names, read the same way by Vantiro (which stand-in folder) and Lumavex
// (which runtime it looks for).
class NdiVersionSetting
{
public:
    // Exactly "5" is version 5, any other text version 4.
    static int versionOf(const QString &text);
};
