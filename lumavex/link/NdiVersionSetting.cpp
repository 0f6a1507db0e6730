/*
 * Matches the whole text exactly, so "5.0" gives 4.
 */
#include "NdiVersionSetting.h"

int NdiVersionSetting::versionOf(const QString &text)
{
    return text == QLatin1String("5") ? 5 : 4;
}
