#pragma once

#include "WidgetUtil.h"

#include <DeviceList.h>
#include <PTZGroup.h>
#include <TableUtil.h>
#include <Util.h>

#include <QList>
#include <QObject>
#include <QString>

class CheckboxHeader;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QRadioButton;
class QStackedWidget;
class QTableWidget;

// The target part of the schedule and notification-rule editors: three radio
// buttons (all cameras, chosen groups, chosen cameras), a filter line with its
// column combo, and a group table and a camera table whose rows carry check
// boxes under a check-all header. The editor owns the form widgets and hands
// them over; this object keeps the rows, their boxes and the lists they show.
//
// Target kinds are the record's own values: 1 all cameras, 2 chosen cameras
// (the camera table, page 1), 3 chosen groups (the group table, page 0).
// NDI sources are listed greyed out with a disabled box: they can never be
// chosen. Usage events leave as usageEvent (the editor forwards them to the
// statistics manager, which this library does not link).
//
// GUI thread only. The group and device lists are the caller's, read live;
// they must outlive this object.
class TargetSection : public QObject
{
    Q_OBJECT

public:
    static constexpr int KindAll = 1;
    static constexpr int KindDevices = 2;
    static constexpr int KindGroups = 3;

    // The section's widgets, as the editor's form names them.
    struct Widgets
    {
        QRadioButton *rbtnAll = nullptr;
        QRadioButton *rbtnGroup = nullptr;
        QRadioButton *rbtnSelectDevice = nullptr;
        QLineEdit *lineEditFilter = nullptr;
        QComboBox *comboBoxFilter = nullptr;
        QStackedWidget *stackedWidget = nullptr;
        QTableWidget *tableWidget = nullptr;        // groups
        QTableWidget *tableWidget_Device = nullptr; // cameras
        // True when every pointer is set.
        bool complete() const;
    };

    // statName: the editor's usage-statistics prefix.
    TargetSection(const Widgets &widgets, QList<PTZGroup> *groups, DeviceList *devices,
                  const QString &statName, QObject *parent = nullptr);
    ~TargetSection() override;

    // Edit mode: refills check the rows of these ids when kind matches the table.
    void setStoredTargets(int kind, const QList<int> &ids);
    bool isEditMode() const { return editMode; }

    // Sets a table up and fills it with the whole list (kind 3 groups, else cameras).
    void initTable(int kind);
    void fillFilterCombo(int kind);
    void fillDeviceTable(DeviceList list);
    void fillGroupTable(QList<PTZGroup> list);
    // The camera table again from the whole device list.
    void refreshDeviceTable();
    // Enter in the filter line: the rows whose chosen field holds the text.
    void filterTable();
    // Checks the rows whose ids the stored entry holds (disabled rows stay clear).
    void checkTargetsFromIds(int kind);
    void updateDeviceHeaderCheck();
    void updateGroupHeaderCheck();
    void onDeviceCheckAll(bool checked);
    void onGroupCheckAll(bool checked);

    // The radio buttons' toggle handlers (the editor's on_..._toggled slots).
    void allToggled();
    void groupToggled();
    void selectDeviceToggled();

    // 1, 2 or 3 by the checked radio button; 0 when none is checked.
    int checkedKind() const;
    // Checks the radio button of kind (another value checks none).
    void selectKind(int kind);
    // The ids of the checked rows of that table, in row order.
    QList<int> checkedIds(int kind) const;

    // The usage-statistics suffix of one of the section's widgets, by object
    // name ("TableAll", "TableGroup", "TableSelectDevice", "FilterEdit"); empty
    // for any other name.
    static QString statisticsSuffix(const QString &objectName);

    // For checks.
    const QList<PTZGroup> &getShownGroups() const { return shownGroups; }
    const DeviceList &getShownDevices() const { return shownDevices; }
    const QList<QCheckBox *> &getGroupBoxes() const { return groupBoxes; }
    const QList<QCheckBox *> &getDeviceBoxes() const { return deviceBoxes; }
    CheckboxHeader *getGroupHeader() const { return groupHeader; }
    CheckboxHeader *getDeviceHeader() const { return deviceHeader; }
    bool isComboReady() const { return comboReady; }

signals:
    // A usage event: the full button name and the "Status" value (empty: none).
    void usageEvent(const QString &buttonName, const QString &status);

private:
    void initTableHeader(int kind);
    void addTableRow(int kind, int id, const QString &name, bool checked);
    void handleFilterComboActivated(int index);
    void setTargetWidgetsVisible(bool visible);
    QTableWidget *tableOf(int kind) const;

    Widgets w;
    QList<PTZGroup> *groups = nullptr;
    DeviceList *devices = nullptr;
    QList<PTZGroup> shownGroups;
    DeviceList shownDevices;
    int storedKind = 0;
    QList<int> storedIds;
    Util util;
    WidgetUtil widgetUtil;
    TableUtil tableUtil;
    QList<QCheckBox *> groupBoxes;
    CheckboxHeader *groupHeader = nullptr;
    QList<QCheckBox *> deviceBoxes;
    CheckboxHeader *deviceHeader = nullptr;
    bool editMode = false;
    bool comboReady = false;
    QString statName;
};
