#pragma once

#include <FormChild.h>

#include <QString>

class QDialog;

// Shared by the import's three dialogs: their resources (forms, radio
// pictures) and how each dialog takes its form.
namespace ImportForms {

// Registers the import's resource file and the program's (once).
void ensureResources();

// Names the dialog, loads its form "name" onto it at the form's own size (long
// texts wrap or scroll instead of widening the window) and gives the form's
// widgets, a hidden stand-in for each one missing.
FormChild loadForm(QDialog *dialog, const QString &name);

} // namespace ImportForms
