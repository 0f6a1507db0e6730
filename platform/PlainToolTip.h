#pragma once

#include <QString>

// A tool tip's text that Qt shows as the given characters even when they look
// like markup. Every tool tip that carries a name or a text another party
// chose (a camera, a user, an NDI runtime, a path on the disk) is set through
// it, in Vantiro and Lumavex alike; the check tool_tips_plain keeps it so.
// Plain text comes back as it is (its line feeds break its lines); a text
// that might read as markup comes back escaped in a pre-formatted paragraph,
// which keeps its characters and line feeds.
QString plainToolTip(const QString &text);
