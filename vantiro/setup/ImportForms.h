#pragma once

// Shared by the import's three dialogs: their resources (forms, radio
// pictures).
namespace ImportForms {

// Registers the import's resource file and the program's (once).
void ensureResources();

} // namespace ImportForms
