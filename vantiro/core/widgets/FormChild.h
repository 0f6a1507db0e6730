#pragma once

#include <AppGlobals.h>
#include <AppLog.h>

#include <QLatin1String>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <utility>

// Finds the named widgets of one loaded form for a dialog or page and logs
// those the form lacks; also gives the layout-dependent sizes of such forms.
//
// A missing widget either stays null (the caller checks) or becomes an empty
// hidden stand-in of the same type and name, owned by the dialog, so the
// dialog never follows a null pointer. Layouts are never stood in for.
class FormChild
{
public:
    enum class Missing
    {
        Null,
        StandIn
    };

    // line is the whole log line for a missing widget, "%1" standing for its
    // name; it is written at the given level. A null form lacks every widget.
    FormChild(QWidget *loadedForm, QWidget *standInOwner, QString line, Missing whenMissing, int level = 2)
        : form(loadedForm), owner(standInOwner), missingLine(std::move(line)), missing(whenMissing), logLevel(level)
    {
    }

    template<class T> T *get(const QString &name)
    {
        if (T *found = form ? form->findChild<T *>(name) : nullptr)
            return found;
        noteMissing(missingLine, name);
        if (missing == Missing::Null)
            return nullptr;
        T *standIn = new T(owner);
        standIn->setObjectName(name);
        standIn->hide();
        return standIn;
    }
    template<class T> T *get(const char *name) { return get<T>(QString(QLatin1String(name))); }

    // A layout of the form, null when missing; logged only when a line is given.
    template<class T> T *layout(const char *name, const QString &layoutMissingLine = QString())
    {
        const QString objectName = QLatin1String(name);
        T *found = form ? form->findChild<T *>(objectName) : nullptr;
        if (!found && !layoutMissingLine.isEmpty())
            noteMissing(layoutMissingLine, objectName);
        return found;
    }

    // The names looked up in vain so far, in order.
    const QStringList &missingNames() const { return missed; }

    // The value of the layout in use (1080 or 720 lines).
    static int layoutValue(int value1080, int value720)
    {
        return appResolution == 1080 ? value1080 : value720;
    }

private:
    void noteMissing(const QString &line, const QString &name)
    {
        missed << name;
        appLog(logLevel, QString(line).arg(name));
    }

    QWidget *form = nullptr;
    QWidget *owner = nullptr;
    QString missingLine;
    Missing missing = Missing::Null;
    int logLevel = 2;
    QStringList missed;
};
