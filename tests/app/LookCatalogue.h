#pragma once

// The windows an operator meets in the look checks and the screenshot set,
// each built as the program builds it, at the current layout (appResolution),
// over a data model with six cameras, two groups, two schedules and a
// notification rule.
#include <PTZAccount.h>
#include <PTZDevice.h>
#include <PTZGroup.h>
#include <Util.h>
#include <ViewTestKit.h>

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>

namespace LookCatalogue {

// The data model the windows read, made afresh by open().
class Rig
{
public:
    bool open();
    void close();

    ViewTestKit::ModelRig model;
    QList<PTZGroup> groups;
    DeviceList devices;
    QList<int> dids;
    Util util;
    PTZAccount account;
};

// A built window: the top-level widget shown, and what keeps it (and what it
// reads) alive; reset it before the rig closes.
struct Window
{
    QWidget *widget = nullptr;
    // A second window shown above the first (the editor over its list).
    QWidget *above = nullptr;
    std::shared_ptr<void> owner;
};

// The layouts of the checks: 1080 and 720.
const int Layouts[] = {1080, 720};
// The checks' global data: a column "resolution" with a row per layout.
void addLayoutRows();
// Adds the program's font as the program does at start-up; true when it is
// the family widgets get (Roboto).
bool useProgramFont();

// The dialogs' names, in the order of the screenshot set.
QStringList names();
// The main page's pages and the live view, after them.
QStringList pageNames();
// The other windows an operator meets, outside the screenshot set: the
// editors opened to edit, the import's, firmware, controller, microphone,
// web and snapshot dialogs, the questions.
QStringList otherNames();
// All of them: names(), pageNames() and otherNames().
QStringList allNames();
// The windows that read the catalogue's data model (all but the log-in window,
// which opens the database itself, and the main page's pages, which hold a
// model of their own).
bool needsModel(const QString &name);
// Builds and shows the named window; an empty Window when the name is unknown.
Window build(const QString &name, Rig &rig);

// The exported file's path shown in the export's message.
QString exportedPath();

// A window of the catalogue built at a layout with the dark theme installed
// as the log-in window installs it, shown, and taken down (window first, then
// the model) at the end.
class Shown
{
public:
    Shown(const QString &name, int resolution);
    // At the layout of the running check: its global data "resolution".
    explicit Shown(const QString &name);
    ~Shown();
    Shown(const Shown &) = delete;
    Shown &operator=(const Shown &) = delete;

    // The window, null when it did not show.
    QWidget *widget() const { return window.widget; }
    // The window above it when there is one, else the window.
    QWidget *top() const { return window.above ? window.above : window.widget; }
    template<class T> T *child(const char *objectName) const
    {
        return top() ? top()->findChild<T *>(QLatin1String(objectName)) : nullptr;
    }

    const QString name;
    Rig rig;
    Window window;
};

} // namespace LookCatalogue
