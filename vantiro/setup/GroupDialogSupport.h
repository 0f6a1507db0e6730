#pragma once

#include <AppLog.h>

#include <QLatin1String>
#include <QString>
#include <QWidget>

// Small helpers shared by the group dialogs.
namespace GroupDialogSupport {

// Loads the forms of the group dialogs into the program's resources (once).
void ensureResources();

// A widget of a loaded form; when the form lacks it, a hidden stand-in of
// the same name keeps the dialog usable and the log says which is missing.
template<class T> T *formChild(QWidget *form, QWidget *owner, const char *name, const char *where)
{
    T *widget = form ? form->findChild<T *>(QLatin1String(name)) : nullptr;
    if (widget)
        return widget;
    appLog(2, QStringLiteral("%1 ; no widget %2").arg(QLatin1String(where), QLatin1String(name)));
    widget = new T(owner);
    widget->setObjectName(QLatin1String(name));
    widget->hide();
    return widget;
}

} // namespace GroupDialogSupport
