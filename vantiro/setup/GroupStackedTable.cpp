/*
 * Pairs a group list with a stack of tables, one per gid, and keeps the two in step. A click or a
 * rebuild in the GroupTableFrame comes back as a signal, is looked up in groupTables, brings the
 * table to the front and goes on to the owner as showTable. The group list is held twice, here and
 * in the frame, so each change is applied to both. Tables must exist before the frame announces a
 * selection, because a gid without a table is dropped silently.
 */
#include "GroupStackedTable.h"

#include "GroupListEdit.h"
#include "GroupTableFrame.h"

#include <AppGlobals.h>
#include <AppLog.h>
#include <AppUiLoader.h>
#include <HeldFolder.h>

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QStackedWidget>
#include <QTableWidget>

namespace {
// Forms name the widget by class (the setup page's widgetStackedDeviceTable,
// the main page's widgetStackedManageTable).
const bool registeredForForms = [] {
    // Runs while static objects are initialised, so the class is known before a form that names it
    // is loaded.
    GroupStackedTable::registerFormClass();
    return true;
}();
} // namespace

GroupStackedTable::GroupStackedTable(QWidget *parent) : QWidget(parent)
{
    Q_UNUSED(registeredForForms)
    // Owners may take showTable queued, and spies need the type as well.
    qRegisterMetaType<QTableWidget *>("QTableWidget*");
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("GroupStackedTable"));
    resize(1200, 400);
    setMinimumSize(0, 0);
    setWindowTitle(tr("Form"));

    horizontalLayout = new QHBoxLayout(this);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(1);
    horizontalLayout->setContentsMargins(0, 0, 0, 0);

    groupTableWidget = new GroupTableFrame(this);
    groupTableWidget->setObjectName(QStringLiteral("groupTableWidget"));
    groupTableWidget->setFrameShape(QFrame::NoFrame);
    groupTableWidget->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Minimum and maximum are set to the same width, so the list stays at 240 or 155 pixels and
    // the stack, with stretch 1, takes the rest.
    const int frameWidth = appResolution == 1080 ? 240 : 155;
    groupTableWidget->setMinimumSize(frameWidth, 0);
    groupTableWidget->setMaximumSize(frameWidth, QWIDGETSIZE_MAX);
    horizontalLayout->addWidget(groupTableWidget);

    stackedWidget = new QStackedWidget(this);
    stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
    stackedWidget->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    horizontalLayout->addWidget(stackedWidget, 1);

    // The frame emits the first two signals from rebuildTable as well as on clicks, so a rebuild
    // alone is enough to reach showTable.
    connect(groupTableWidget, &GroupTableFrame::checkAllGroupSignal, this,
            &GroupStackedTable::showAllDevicesTable);
    connect(groupTableWidget, &GroupTableFrame::selectGroupListSignal, this,
            &GroupStackedTable::showGroupTable);
    connect(groupTableWidget, &GroupTableFrame::showTableHeader, this,
            &GroupStackedTable::handleShowTableHeader);
}

GroupStackedTable::~GroupStackedTable() = default;

void GroupStackedTable::registerFormClass()
{
    AppUiLoader::registerClass<GroupStackedTable>(QStringLiteral("GroupStackedTable"));
}

void GroupStackedTable::setGroupList(const QList<PTZGroup> &list)
{
    {
        // The lock covers only this copy; the frame stores its own under its own lock.
        QWriteLocker lock(&groupsLock);
        groups = list;
    }
    groupTableWidget->setGroupList(list);
}

QList<PTZGroup> GroupStackedTable::groupList() const
{
    QReadLocker lock(&groupsLock);
    return groups;
}

void GroupStackedTable::rebuildGroupTables()
{
    // Tables come first: rebuildTable emits the selection before it returns, and showGroupTable
    // would ignore a new group whose table is not there yet.
    ensureGroupTables();
    groupTableWidget->rebuildTable();
}

void GroupStackedTable::ensureGroupTables()
{
    // Gid 0 gets its table even when the group list is empty, so "All Devices" can be shown.
    if (!groupTables.contains(0))
        addGroupTable(0);
    const QList<PTZGroup> list = groupList();
    for (const PTZGroup &group : list) {
        // Existing tables are kept with their contents, and a gid listed twice still gets one
        // table.
        if (!groupTables.contains(uint(group.gid)))
            addGroupTable(uint(group.gid));
    }
}

void GroupStackedTable::addGroupTable(uint gid)
{
    auto *table = new QTableWidget(this);
    table->horizontalHeader()->setVisible(false);
    groupTables.insert(gid, table);
    // The stack becomes the table's parent here and deletes it with itself; groupTables only
    // borrows the pointer.
    stackedWidget->addWidget(table);
    // A stacked widget resizes only its current page, so without this the new table would keep its
    // default size until it is brought to the front.
    table->setGeometry(stackedWidget->rect());
}

void GroupStackedTable::modifyGroupData(EditType editType, PTZGroup group)
{
    appLog(7, QStringLiteral("[%1]modify group gid=[%2]name=[%3]")
                  .arg(QStringLiteral("GroupStackedTable::modifyGroupData"), QString::number(group.gid),
                       HeldFolder::printableName(group.groupName)));
    {
        // Released before the frame is called: its rebuild ends in showTable, and an owner that
        // calls groupList() from there would block for ever on a write lock held by the same
        // thread.
        QWriteLocker lock(&groupsLock);
        applyGroupEdit(groups, editType, group, QStringLiteral("GroupStackedTable::modifyGroupData"));
    }
    // The frame applies the edit to its own list and rebuilds its rows even when the edit did not
    // match.
    groupTableWidget->modifyGroupData(editType, group);
}

QTableWidget *GroupStackedTable::tableByGroupId(uint gid) const
{
    // Null for a gid without a table, such as a group added since the last rebuildGroupTables.
    return groupTables.value(gid, nullptr);
}

int GroupStackedTable::currentGroupId() const
{
    return groupTableWidget->selectedGroupId();
}

void GroupStackedTable::refreshGroupLabels()
{
    groupTableWidget->refreshLabels();
}

void GroupStackedTable::showAllDevicesTable()
{
    showGroupTable(0);
}

void GroupStackedTable::showGroupTable(int gid)
{
    // Checked before the cast, since -1 as uint would become 4294967295.
    if (gid < 0)
        return;
    QTableWidget *table = tableByGroupId(uint(gid));
    if (!table)
        return;
    // The page is switched before the signal, so the owner fills a table that is already in front.
    stackedWidget->setCurrentWidget(table);
    emit showTable(uint(gid), table);
}

void GroupStackedTable::handleShowTableHeader(uint gid)
{
    // Only asks for the header; the page in front stays as it is, and a gid without a table asks
    // for nothing.
    if (QTableWidget *table = tableByGroupId(gid))
        emit requestShowTableHeader(gid, table);
}

void GroupStackedTable::changeEvent(QEvent *event)
{
    // The tables' headings are their owners' to retranslate; the tables keep
    // their headers, check-all box included.
    if (event->type() == QEvent::LanguageChange)
        setWindowTitle(tr("Form"));
    QWidget::changeEvent(event);
}
