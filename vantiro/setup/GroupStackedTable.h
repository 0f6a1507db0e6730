#pragma once

#include <EditType.h>
#include <PTZGroup.h>

#include <QList>
#include <QMap>
#include <QReadWriteLock>
#include <QWidget>

class GroupTableFrame;
class QHBoxLayout;
class QStackedWidget;
class QTableWidget;

// Devices shown group by group: the group list (GroupTableFrame) on the left,
// one QTableWidget per group id on the right (gid 0: all devices). It creates
// the tables and brings the chosen one to the front; its owner fills them when
// told through showTable, lays out headers on requestShowTableHeader and
// retranslates their headings on a language change.
// Used by the device setup page and the maintenance page, each with its own.
//
// Order of use: setGroupList then rebuildGroupTables to show a list;
// modifyGroupData for one change; rebuildGroupTables again to create the
// tables of added groups. Tables are never removed while the widget lives.
//
// Threads: the group list may be replaced or copied from any thread (its lock
// guards only the list); all widget work runs on the GUI thread.
class GroupStackedTable : public QWidget
{
    Q_OBJECT

public:
    explicit GroupStackedTable(QWidget *parent = nullptr);
    ~GroupStackedTable() override;

    // Makes the form loader build this class for "GroupStackedTable" (done
    // once at start-up as well; calling it again does no harm).
    static void registerFormClass();

    // Stores a copy and hands it to the group list; rebuilds nothing.
    void setGroupList(const QList<PTZGroup> &list);
    QList<PTZGroup> groupList() const;
    // Creates the missing tables, then rebuilds the group list, which
    // announces the selected table.
    void rebuildGroupTables();
    // One group added, modified or deleted, here and in the group list. No
    // table is made for an added group until rebuildGroupTables.
    void modifyGroupData(EditType editType, PTZGroup group);
    QTableWidget *tableByGroupId(uint gid) const;
    // Gids that have a table, ascending.
    QList<uint> tableGroupIds() const { return groupTables.keys(); }
    // Every table made so far, in group id order.
    QList<QTableWidget *> tables() const { return groupTables.values(); }
    // The selected group, 0 for all devices.
    int currentGroupId() const;
    // Names shortened again for the current sizes (call after size changes).
    void refreshGroupLabels();

    GroupTableFrame *groupTableFrame() const { return groupTableWidget; }
    QStackedWidget *tableStack() const { return stackedWidget; }

signals:
    void showTable(uint gid, QTableWidget *table);
    void requestShowTableHeader(uint gid, QTableWidget *table);

public slots:
    void showAllDevicesTable();
    void showGroupTable(int gid);
    void handleShowTableHeader(uint gid);

protected:
    void changeEvent(QEvent *event) override;

private:
    void ensureGroupTables();
    void addGroupTable(uint gid);

    QHBoxLayout *horizontalLayout = nullptr;
    GroupTableFrame *groupTableWidget = nullptr;
    QStackedWidget *stackedWidget = nullptr;
    QMap<uint, QTableWidget *> groupTables;

    // Guards groups only.
    mutable QReadWriteLock groupsLock;
    QList<PTZGroup> groups;
};
