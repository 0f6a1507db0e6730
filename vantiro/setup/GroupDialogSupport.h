#pragma once

// Small helpers shared by the group dialogs.
namespace GroupDialogSupport {

// Loads the forms of the group dialogs into the program's resources (once).
void ensureResources();

} // namespace GroupDialogSupport
