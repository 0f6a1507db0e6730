#pragma once

#include <AppLog.h>

#include <QLatin1String>
#include <QString>
#include <QWidget>

// Shared by the import's three dialogs: their resources (forms, radio
// pictures) and the look-up of a form's widgets.
namespace ImportForms {

// Registers the import's resource file and the program's (once).
void ensureResources();

// The form's widget of that name; when the form did not load or lacks it, a
// hidden stand-in owned by the dialog, so the dialog stays usable (logged).
template<class T> T *child(QWidget *form, QWidget *owner, const char *name)
{
    T *widget = form ? form->findChild<T *>(QLatin1String(name)) : nullptr;
    if (widget)
        return widget;
    appLog(2, QStringLiteral("%1 ; no widget %2").arg(owner->objectName(), QLatin1String(name)));
    widget = new T(owner);
    widget->setObjectName(QLatin1String(name));
    widget->hide();
    return widget;
}

} // namespace ImportForms
