// The maintenance tables' action cells and their click mappers.
#include "ManagementRowCells.h"

#include <QSignalMapper>
#include <QWidget>

namespace {

// The receiver's slot of each action (the mappers connect by signature).
const char *actionSlot(ManagementRowCells::Action action)
{
    // The mappers connect by signature text, matched at run time: a slot renamed in the receiver
    // would still compile, and only connect() would fail. Power leaves the switch and takes the
    // final return.
    switch (action) {
    case ManagementRowCells::FactoryReset:
        return SLOT(selectManageDevice(int));
    case ManagementRowCells::Reboot:
        return SLOT(selectAndShowReboot(int));
    case ManagementRowCells::Power:
        break;
    }
    return SLOT(selectAndSwitchPower(int));
}

// The loops that make, trim and remap a group run over this list, so an action missing here would
// get neither a mapper nor a widget list.
constexpr ManagementRowCells::Action actions[] = {ManagementRowCells::FactoryReset,
                                                  ManagementRowCells::Reboot, ManagementRowCells::Power};

} // namespace

ManagementRowCells::ManagementRowCells(QObject *receiver, QObject *parent)
    : QObject(parent), receiver(receiver)
{
}

ManagementRowCells::~ManagementRowCells()
{
    // The mappers are children of this object as well. Deleted here, they leave the child list
    // before the QObject destructor walks it, so none is deleted twice.
    deleteMappers();
}

QMap<uint, QSignalMapper *> &ManagementRowCells::mappersOf(Action action)
{
    return action == FactoryReset ? factoryResetMappers : action == Reboot ? rebootMappers : powerMappers;
}

QMap<uint, QList<QWidget *>> &ManagementRowCells::widgetsOf(Action action)
{
    return action == FactoryReset ? factoryResetLabels : action == Reboot ? rebootLabels : powerSwitches;
}

void ManagementRowCells::addGroup(uint gid)
{
    for (Action action : actions) {
        QMap<uint, QSignalMapper *> &mappers = mappersOf(action);
        // value() gives null for an unknown group and inserts nothing, so a second call for the
        // same group keeps its mapper and its connection.
        if (!mappers.value(gid)) {
            auto *mapper = new QSignalMapper(this);
            mappers.insert(gid, mapper);
            // Queued, so the receiver's slot runs after the click has been handled, and may open a
            // dialog or change rows without the clicked widget on the call stack.
            connect(mapper, SIGNAL(mapped(int)), receiver, actionSlot(action), Qt::QueuedConnection);
        }
    }
    for (Action action : actions) {
        QMap<uint, QList<QWidget *>> &lists = widgetsOf(action);
        if (!lists.contains(gid))
            lists.insert(gid, QList<QWidget *>());
    }
}

void ManagementRowCells::registerRowWidget(Action action, uint gid, int row, QWidget *widget)
{
    QMap<uint, QList<QWidget *>> &lists = widgetsOf(action);
    const auto found = lists.find(gid);
    if (found == lists.end())
        return;
    // The list index stands for the row, so rows must be registered in ascending order. With three
    // widgets held, row 3 is appended and row 1 changes nothing.
    if (row >= found->size())
        found->append(widget);
}

void ManagementRowCells::mapRowWidget(Action action, uint gid, int did, QWidget *widget)
{
    const QMap<uint, QSignalMapper *> &mappers = mappersOf(action);
    const auto found = mappers.constFind(gid);
    if (found == mappers.cend() || !found.value() || !widget)
        return;
    // This adds a connection without dropping an earlier one. It suits a widget not yet connected;
    // one already connected goes through remapGroup(), or a click would count twice.
    connect(widget, SIGNAL(clicked()), found.value(), SLOT(map()), Qt::QueuedConnection);
    found.value()->setMapping(widget, did);
}

void ManagementRowCells::trimGroup(uint gid, int count)
{
    for (Action action : actions) {
        QMap<uint, QList<QWidget *>> &lists = widgetsOf(action);
        if (!lists.contains(gid))
            continue;
        QList<QWidget *> &list = lists[gid];
        // Taken off the list before it is deleted, so no dead pointer stays behind. With five
        // widgets and a count of 2, rows 4, 3 and 2 go in that order.
        while (list.size() > count)
            delete list.takeLast();
    }
}

void ManagementRowCells::remapGroup(uint gid, const DeviceList &devices)
{
    for (Action action : actions)
        renewGroupMapper(gid, action);
    for (Action action : actions)
        remapGroupWidgets(gid, action, devices);
}

void ManagementRowCells::renewGroupMapper(uint gid, Action action)
{
    QMap<uint, QSignalMapper *> &mappers = mappersOf(action);
    QMap<uint, QList<QWidget *>> &lists = widgetsOf(action);
    if (!mappers.contains(gid) || !lists.contains(gid))
        return;
    // Every click connection of the group goes first, so a widget is never
    // tied to its camera twice.
    for (QWidget *widget : qAsConst(lists[gid])) {
        // This cuts each receiver of the widget's clicked signal, not just the mapper.
        if (widget)
            widget->disconnect(SIGNAL(clicked()));
    }
    if (QSignalMapper *old = mappers.value(gid)) {
        old->disconnect();
        // A click still queued for the old mapper is dropped with it, so it cannot select a camera
        // by the old row order.
        delete old;
    }
    mappers.remove(gid);
    auto *mapper = new QSignalMapper(this);
    mappers.insert(gid, mapper);
    connect(mapper, SIGNAL(mapped(int)), receiver, actionSlot(action), Qt::QueuedConnection);
}

void ManagementRowCells::remapGroupWidgets(uint gid, Action action, const DeviceList &devices)
{
    QSignalMapper *mapper = mappersOf(action).value(gid);
    QMap<uint, QList<QWidget *>> &lists = widgetsOf(action);
    if (!mapper || !lists.contains(gid))
        return;
    const QList<QWidget *> &widgets = lists[gid];
    // The shorter list sets the end. With five widgets and three devices, rows 0 to 2 are mapped
    // and the other two stay without a click connection.
    for (int i = 0; i < widgets.size() && i < devices.size(); ++i) {
        QWidget *widget = widgets.at(i);
        if (!widget)
            continue;
        connect(widget, SIGNAL(clicked()), mapper, SLOT(map()), Qt::QueuedConnection);
        mapper->setMapping(widget, devices.at(i).did);
    }
}

QList<QWidget *> ManagementRowCells::rowWidgets(Action action, uint gid) const
{
    const QMap<uint, QList<QWidget *>> &lists = action == FactoryReset ? factoryResetLabels
                                                : action == Reboot     ? rebootLabels
                                                                       : powerSwitches;
    return lists.value(gid);
}

QList<QSignalMapper *> ManagementRowCells::mappers() const
{
    return factoryResetMappers.values() + rebootMappers.values() + powerMappers.values();
}

void ManagementRowCells::disconnectActions()
{
    for (QMap<uint, QSignalMapper *> *mappers : {&factoryResetMappers, &rebootMappers, &powerMappers}) {
        // The widgets stay connected to their mappers; a later click ends in the mapper.
        for (QSignalMapper *mapper : qAsConst(*mappers))
            disconnect(mapper, nullptr, receiver, nullptr);
    }
}

void ManagementRowCells::deleteMappers()
{
    for (QMap<uint, QSignalMapper *> *mappers : {&factoryResetMappers, &rebootMappers, &powerMappers}) {
        qDeleteAll(*mappers);
        // Emptied after the deletion, so the destructor finds nothing left to delete if this was
        // called before.
        mappers->clear();
    }
}
