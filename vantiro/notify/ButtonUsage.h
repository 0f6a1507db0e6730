#pragma once

#include <QString>

// The usage event of a click in one of the program's dialogs.
namespace ButtonUsage {

// Queues a "Button_Clicked" event through gaManager when there is one; a
// non-empty status goes along as its "Status" parameter.
void report(const QString &buttonName, const QString &status);

} // namespace ButtonUsage
