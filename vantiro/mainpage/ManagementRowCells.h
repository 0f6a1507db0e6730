#pragma once

#include <DeviceList.h>

#include <QList>
#include <QMap>
#include <QObject>

class QSignalMapper;
class QWidget;

// The action cells of the maintenance tables (factory reset, reboot, power
// switch), kept by group in row order, and the signal mappers that turn a click
// on one into its camera's id for the receiver's action slots.
//
// Everything runs on the GUI thread; clicks reach the receiver queued.
class ManagementRowCells : public QObject
{
    Q_OBJECT

public:
    // The three action columns, in the table's order.
    enum Action
    {
        FactoryReset,
        Reboot,
        Power
    };

    // receiver: the object with the slots selectManageDevice(int),
    // selectAndShowReboot(int) and selectAndSwitchPower(int).
    explicit ManagementRowCells(QObject *receiver, QObject *parent = nullptr);
    ~ManagementRowCells() override;

    // The group's mappers and widget lists, made once.
    void addGroup(uint gid);
    // widget is the cell of the group's next row (a row already held keeps its widget).
    void registerRowWidget(Action action, uint gid, int row, QWidget *widget);
    // A click on widget selects did (for a power switch: its clicked signal).
    void mapRowWidget(Action action, uint gid, int did, QWidget *widget);
    // The group's widgets beyond count rows are deleted (every one for 0).
    void trimGroup(uint gid, int count);
    // Each click connection of the group anew, on fresh mappers, mapped to the
    // devices in row order.
    void remapGroup(uint gid, const DeviceList &devices);
    QList<QWidget *> rowWidgets(Action action, uint gid) const;
    QList<QSignalMapper *> mappers() const;
    // No mapper reaches the receiver any more.
    void disconnectActions();
    // Each mapper deleted once.
    void deleteMappers();

private:
    QMap<uint, QSignalMapper *> &mappersOf(Action action);
    QMap<uint, QList<QWidget *>> &widgetsOf(Action action);
    void renewGroupMapper(uint gid, Action action);
    void remapGroupWidgets(uint gid, Action action, const DeviceList &devices);

    QObject *receiver = nullptr;
    QMap<uint, QSignalMapper *> factoryResetMappers;
    QMap<uint, QSignalMapper *> rebootMappers;
    QMap<uint, QSignalMapper *> powerMappers;
    QMap<uint, QList<QWidget *>> factoryResetLabels;
    QMap<uint, QList<QWidget *>> rebootLabels;
    QMap<uint, QList<QWidget *>> powerSwitches;
};
