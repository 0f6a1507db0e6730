#pragma once

#include <AppLog.h>

#include <QString>
#include <QWidget>

#include <type_traits>

// Looks up a child of a loaded form by name; a missing one is logged and made
// empty, so a damaged form never leaves a null widget behind.
class LoginFormChildren
{
public:
    template<typename T> static void find(QWidget *form, T *&member, const char *name, const char *owner)
    {
        member = form ? form->findChild<T *>(QLatin1String(name)) : nullptr;
        if constexpr (std::is_base_of<QWidget, T>::value) {
            if (!member) {
                appLog(2,
                       QStringLiteral("%1 ; form lacks [%2]").arg(QLatin1String(owner), QLatin1String(name)));
                member = new T(form);
                member->setObjectName(QLatin1String(name));
            }
        }
    }
};
