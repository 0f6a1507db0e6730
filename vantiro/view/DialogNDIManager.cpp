/*
 * Shows the NDI groups in a table, one row each with a menu button for Edit and Delete, and sends
 * changes to ndiHandler. The group list itself stays with the handler: a change goes there first
 * and the table follows only when it succeeds. The rows share two action groups, whose triggered
 * signals reach handleEditGroup() and handleDeleteGroup(); the action carries the group's uid. The
 * lists settingButtons, editActionList and deleteActionList run parallel to the table's rows, so a
 * row must be added to or removed from all of them together.
 */
#include "DialogNDIManager.h"

#include "DialogNDIGroupEdit.h"
#include "NDIHandler.h"
#include "NdiGroupResources.h"

#include <AppLog.h>
#include <AppUiLoader.h>
#include <CruiseDialogUtil.h>
#include <NdiGroupRules.h>
#include <TableUtil.h>
#include <Util.h>
#include <WholeRowsItem.h>
#include <WidgetUtil.h>
#include <WindowTitle.h>

#include <QAction>
#include <QActionGroup>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>
#include <QToolTip>

namespace {
const QString PublicGroup = NdiGroupRules::publicName();
} // namespace

DialogNDIManager::DialogNDIManager(QWidget *parent) : QDialog(parent)
{
    NdiGroupResources::ensure();
    CruiseDialogUtil::frameDialog(this);
    form = AppUiLoader::loadForm(this, QStringLiteral("DialogNDIManager"));
    // The form's own minimum (below its size hint in the 720 editor).
    if (form)
        setMinimumSize(form->minimumSize());
    const char *owner = "DialogNDIManager::DialogNDIManager";
    labelTitle = CruiseDialogUtil::findFormChild<QLabel>(form, "labelTitle", owner);
    WindowTitle::set(this, labelTitle);
    btnAddGroup = CruiseDialogUtil::findFormChild<QPushButton>(form, "btnAddGroup", owner);
    tableWidgetGroup = CruiseDialogUtil::findFormChild<QTableWidget>(form, "tableWidgetGroup", owner);
    // Five groups show whole at the form's size; more scroll a row at a time.
    if (tableWidgetGroup)
        WholeRowsItem::install(tableWidgetGroup, Util::getRowHeight());

    Util util;
    const double scale = Util::getAppScale();
    util.setLanguageFont(this, 12 * scale);
    WidgetUtil::forEachChild(form, [&util, scale](QWidget *child) { util.setLanguageFont(child, 12 * scale); });
    if (labelTitle)
        util.setLanguageFont(labelTitle, 13.5 * scale);
    if (btnAddGroup)
        connect(btnAddGroup, &QPushButton::clicked, this, &DialogNDIManager::handleAddGroup);

    // They have no parent, so the destructor deletes them. They must exist before fillTable(),
    // since addRow() puts each row's actions into them.
    editGroup = new QActionGroup(nullptr);
    deleteGroup = new QActionGroup(nullptr);
    connect(editGroup, &QActionGroup::triggered, this, &DialogNDIManager::handleEditGroup);
    connect(deleteGroup, &QActionGroup::triggered, this, &DialogNDIManager::handleDeleteGroup);
    fillTable();
}

DialogNDIManager::~DialogNDIManager()
{
    // A view does not own its delegate, so the link is cut here, before this class's members are
    // destroyed.
    if (tableWidgetGroup)
        tableWidgetGroup->setItemDelegate(nullptr);
    delete editGroup;
    delete deleteGroup;
}

// Run once, by the constructor: a second run would connect cellEntered again and append to action
// lists that still hold the first rows.
void DialogNDIManager::fillTable()
{
    if (!tableWidgetGroup)
        return;
    // Without mouse tracking, cellEntered and the MouseMove events that eventFilter() waits for
    // would come only while a button is held. An item view gets its mouse events on the viewport,
    // hence the filter there.
    tableWidgetGroup->setMouseTracking(true);
    tableWidgetGroup->viewport()->setMouseTracking(true);
    tableWidgetGroup->viewport()->installEventFilter(this);
    // Entering a cell hides a tooltip still shown for another one.
    connect(tableWidgetGroup, &QTableWidget::cellEntered, this, [] {
        if (QToolTip::isVisible())
            QToolTip::hideText();
    });
    tableWidgetGroup->setRowCount(0);
    if (!widgetUtil)
        widgetUtil.reset(new WidgetUtil);
    Util util;
    CruiseDialogUtil::setUpTable(tableWidgetGroup,
                                 {{tr("Name"), 200, 140}, {tr("Remark"), 300, 210}, {QString(), 100, 70}},
                                 *widgetUtil, util);
    util.setLanguageFont(tableWidgetGroup->horizontalHeader(), 12 * Util::getAppScale());

    const QList<NDIGroupInfo> groups = ndiHandler ? ndiHandler->groupInfoList() : QList<NDIGroupInfo>();
    // The public group goes first and the rest keep the handler's order: A, public, B is shown as
    // public, A, B. The second loop skips only the first public entry, the one already shown.
    for (const NDIGroupInfo &group : groups)
        if (group.name == PublicGroup) {
            addRow(group);
            break;
        }
    bool publicShown = false;
    for (const NDIGroupInfo &group : groups) {
        if (group.name == PublicGroup && !publicShown) {
            publicShown = true;
            continue;
        }
        addRow(group);
    }
}

void DialogNDIManager::addRow(const NDIGroupInfo &group)
{
    if (!tableWidgetGroup)
        return;
    const int row = tableWidgetGroup->rowCount();
    tableWidgetGroup->insertRow(row);
    setCellText(row, 0, group.name);
    setCellText(row, 1, NdiGroupRules::shownRemark(group.remark));

    const bool is720 = Util::getAppScale() < 0.9f;
    auto *button = new QToolButton;
    // Numbered by the row at creation; later deletions do not renumber the buttons, so the name is
    // no way to find a row.
    button->setObjectName(QStringLiteral("settings%1").arg(row));
    const int side = is720 ? 23 : 34;
    button->setMinimumSize(side, side);
    button->setAutoRaise(true);
    button->setArrowType(Qt::NoArrow);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setStyleSheet(
        QStringLiteral("QToolButton{border:none;border-image:url(%1more_normal.png);}"
                       "QToolButton::menu-indicator{image:none;}"
                       "QToolButton:hover,QToolButton:checked{border-image:url(%1more_hover.png);}"
                       "QToolButton:pressed{border-image:url(%1more_pressed.png);}")
            .arg(CruiseDialogUtil::pictureFolder()));
    auto *menu = new QMenu(button);
    menu->setStyleSheet(
        QStringLiteral("QMenu{border:1px solid #565656;background-color:#0e0e0e;color:#ffffff;}"
                       "QMenu::item{background-color:transparent;color:#ffffff;padding:4px 20px;}"
                       "QMenu::item:selected,QMenu::item:pressed,QMenu::item:hover{"
                       "background-color:#0599ff;}"));
    Util util;
    util.setLanguageFont(menu, 11 * Util::getAppScale());
    QAction *edit = menu->addAction(tr("Edit"));
    QAction *remove = menu->addAction(tr("Delete"));
    // The uid, unlike a row number, stays right when rows above are deleted.
    edit->setData(group.uid);
    remove->setData(group.uid);
    editGroup->addAction(edit);
    deleteGroup->addAction(remove);
    button->setMenu(menu);
    QWidget *container = CruiseDialogUtil::transparentContainer(button);
    tableWidgetGroup->setCellWidget(row, 2, container);
    // The public group offers no Edit or Delete. Its button is hidden, not left out, so that the
    // lists below keep one entry per row.
    if (group.name == PublicGroup) {
        button->hide();
        container->hide();
    }
    settingButtons.append(button);
    editActionList.append(edit);
    deleteActionList.append(remove);
    tableWidgetGroup->setRowHeight(row, Util::getRowHeight());
}

void DialogNDIManager::setCellText(int row, int column, const QString &text)
{
    QTableWidgetItem *item = tableWidgetGroup->item(row, column);
    // A new row has no items yet; an edited one has its item reused. setItem() hands the item to
    // the table, which deletes it.
    if (!item) {
        item = new QTableWidgetItem;
        tableWidgetGroup->setItem(row, column, item);
    }
    item->setText(text);
    TableUtil tableUtil;
    tableUtil.setWrappedToolTip(tableWidgetGroup, row, column, text);
}

// Gives the first row whose name matches exactly, case included, or -1.
int DialogNDIManager::rowOfName(const QString &name) const
{
    if (!tableWidgetGroup)
        return -1;
    for (int row = 0; row < tableWidgetGroup->rowCount(); ++row) {
        const QTableWidgetItem *item = tableWidgetGroup->item(row, 0);
        if (item && item->text() == name)
            return row;
    }
    return -1;
}

NDIGroupInfo DialogNDIManager::groupOf(int uid) const
{
    if (ndiHandler)
        for (const NDIGroupInfo &group : ndiHandler->groupInfoList())
            if (group.uid == uid)
                return group;
    // An unknown uid, or no handler, gives a default-built group, not an error.
    return NDIGroupInfo();
}

void DialogNDIManager::handleAddGroup()
{
    if (!ndiHandler)
        return;
    // Kept in a member, not a local, because exec() runs its own event loop and
    // handleGroupInfoChange() must be able to close the dialog from there.
    editor = new DialogNDIGroupEdit(QString(), QString(), this);
    const int result = editor->exec();
    if (result == 1 && editor) {
        NDIGroupInfo group;
        group.uid = -1;
        group.name = editor->groupName();
        group.remark = editor->groupRemark();
        // The first argument selects the operation: 0 adds, 1 changes, 2 deletes.
        if (ndiHandler->editNDIGroupInfo(0, group))
            addRow(group);
        else
            WidgetUtil::showMessage(tr("Warning"), tr("Fetch database error."), this);
    }
    delete editor;
    editor = nullptr;
}

void DialogNDIManager::handleEditGroup(QAction *action)
{
    if (!ndiHandler || !action)
        return;
    const NDIGroupInfo old = groupOf(action->data().toInt());
    // The program's own remarks are edited as the operator reads them, and
    // stay stored in English unless the operator changes them.
    editor = new DialogNDIGroupEdit(old.name, NdiGroupRules::shownRemark(old.remark), this, old.uid);
    const int result = editor->exec();
    if (result == 1 && editor) {
        // Copied from the old entry so that the uid and whatever else it holds go back unchanged.
        NDIGroupInfo group = old;
        group.name = editor->groupName();
        group.remark = NdiGroupRules::storedRemark(editor->groupRemark(), old.remark);
        if (ndiHandler->editNDIGroupInfo(1, group)) {
            // Looked up by the old name, which the table still shows at this point.
            const int row = rowOfName(old.name);
            if (row >= 0) {
                setCellText(row, 0, group.name);
                setCellText(row, 1, NdiGroupRules::shownRemark(group.remark));
            }
        } else {
            WidgetUtil::showMessage(tr("Warning"), tr("Fetch database error."), this);
        }
    }
    delete editor;
    editor = nullptr;
}

void DialogNDIManager::handleDeleteGroup(QAction *action)
{
    if (!ndiHandler || !action)
        return;
    NDIGroupInfo group = groupOf(action->data().toInt());
    // Cancel is the question's default: a stray Return or Space deletes nothing.
    if (!WidgetUtil::askBeforeActing(
            tr("Delete Group"), tr("Are you sure you want to delete this group?\n Name: %1").arg(group.name),
            this))
        return;
    if (!ndiHandler->editNDIGroupInfo(2, group)) {
        WidgetUtil::showMessage(tr("Warning"), tr("Fetch database error."), this);
        return;
    }
    const int row = rowOfName(group.name);
    // Must come before takeAt(), which needs a valid index.
    if (row < 0)
        return;
    QAction *edit = editActionList.takeAt(row);
    QAction *remove = deleteActionList.takeAt(row);
    settingButtons.removeAt(row);
    editGroup->removeAction(edit);
    deleteGroup->removeAction(remove);
    // The row's button owns its menu and actions; removing the row deletes them
    // later (the table's deleteLater), so the menu running this Delete stays whole.
    tableWidgetGroup->removeRow(row);
}

void DialogNDIManager::handleGroupInfoChange()
{
    // done(0) makes the editor's exec() return 0, so the add or edit under way saves nothing; its
    // handler then deletes the editor.
    if (editor) {
        editor->done(0);
        editor->close();
    }
    WidgetUtil::showMessage(tr("Warning"), tr("Data is changed, please restart NDI Manager!"), nullptr);
    done(0);
}

bool DialogNDIManager::eventFilter(QObject *watched, QEvent *event)
{
    if (tableWidgetGroup && watched == tableWidgetGroup->viewport() && event->type() == QEvent::MouseMove &&
        QToolTip::isVisible()) {
        QToolTip::hideText();
        // Swallows this one move; the next finds no tooltip visible and goes through as usual.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
