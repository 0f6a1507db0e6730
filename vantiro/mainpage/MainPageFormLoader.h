#pragma once

#include <FormChild.h>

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
    bool isLoaded() const { return loaded; }

    // The form's widget of type T called `name` (`lookupName` where the form
    // spells it otherwise); a hidden stand-in of that name when it lacks one.
    template<class T> T *widget(const char *name, const char *lookupName = nullptr)
    {
        return children.get<T>(lookupName ? lookupName : name);
    }

    // Fills the page's own widgets and the PTZ panel's from the loaded form,
    // makes the camera selector, and keeps every button from being a default.
    void fill(MainPageForm &form, PtzPanelForm &panelForm);

    // Object names the form lacked, in the order they were asked for.
    QStringList missingWidgets() const { return children.missingNames(); }

private:
    QWidget *page = nullptr;
    bool loaded = false;
    // The loaded form's widgets; before load() every name is missing.
    FormChild children{nullptr, nullptr, QString(), FormChild::Missing::StandIn};
};
