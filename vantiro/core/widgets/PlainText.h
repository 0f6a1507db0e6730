#pragma once

#include <QString>

// A tooltip text that Qt shows as the given characters even when they look like
// markup: names and messages from cameras and peers are never rendered as HTML.
QString plainToolTip(const QString &text);
