#pragma once

// Registers the program's forms, style sheets and pictures, which live in a
// static library and so are not registered by themselves; among them the
// pictures and combo-box style sheets of the list and editor dialogs
// (resources/targetdialogs.qrc). Safe to call often.
void ensureVantiroResources();
