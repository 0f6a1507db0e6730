#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

struct MainPageForm;
struct PtzPanelForm;

// Loads the main page's form into the page and hands out its widgets by object
// name; a widget the form lacks gets a hidden empty stand-in of its type, is
// logged and listed, so that a damaged form never takes the page down.
class MainPageFormLoader
{
public:
    // The form to load instead of "DialogMainPage" (empty: the real one).
    static void setFormName(const QString &name);

    // Loads the form into `page`, which owns every widget (stand-ins too).
    void load(QWidget *page);
    bool isLoaded() const { return loaded != nullptr; }

    // The form's widget of type T called `name` (`lookupName` where the form
    // spells it otherwise); a hidden stand-in of that name when it lacks one.
    template<class T> T *widget(const char *name, const char *lookupName = nullptr)
    {
        const QString objectName = QString::fromLatin1(lookupName ? lookupName : name);
        if (loaded) {
            if (T *found = loaded->findChild<T *>(objectName))
                return found;
        }
        noteMissing(objectName);
        T *standIn = new T(page);
        standIn->setObjectName(objectName);
        standIn->hide();
        return standIn;
    }

    // Fills the page's own widgets and the PTZ panel's from the loaded form,
    // makes the camera selector, and keeps every button from being a default.
    void fill(MainPageForm &form, PtzPanelForm &panelForm);

    // Object names the form lacked, in the order they were asked for.
    QStringList missingWidgets() const { return missing; }

private:
    void noteMissing(const QString &objectName);

    QWidget *page = nullptr;
    QWidget *loaded = nullptr;
    QStringList missing;
};
