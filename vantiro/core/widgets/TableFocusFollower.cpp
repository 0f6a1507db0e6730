#include "TableFocusFollower.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QItemSelectionModel>
#include <QTableView>

void TableFocusFollower::attach(QTableView *table)
{
    if (!table || table->findChild<TableFocusFollower *>(QString(), Qt::FindDirectChildrenOnly))
        return;
    if (table->window()->windowType() == Qt::Popup)
        return;
    new TableFocusFollower(table);
}

TableFocusFollower::TableFocusFollower(QTableView *table) : QObject(table), table(table)
{
    table->setTabKeyNavigation(false);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { followFocus(now); });
    watchSelectionModel();
}

void TableFocusFollower::watchSelectionModel()
{
    // A new model brings a new selection model.
    QItemSelectionModel *model = table->selectionModel();
    if (model == watched)
        return;
    if (watched)
        disconnect(watched, nullptr, this, nullptr);
    watched = model;
    if (model)
        connect(model, &QItemSelectionModel::currentChanged, this,
                [this](const QModelIndex &current) { followCurrent(current); });
}

QModelIndex TableFocusFollower::cellOf(QWidget *widget) const
{
    QWidget *viewport = table->viewport();
    if (!widget || widget == viewport || !viewport->isAncestorOf(widget))
        return QModelIndex();
    QWidget *cellWidget = widget;
    while (cellWidget->parentWidget() != viewport)
        cellWidget = cellWidget->parentWidget();
    const QModelIndex at = table->indexAt(cellWidget->geometry().center());
    if (at.isValid() && table->indexWidget(at) == cellWidget)
        return at;
    // Not where its cell is drawn (scrolled away, or a row just moved).
    const QAbstractItemModel *model = table->model();
    if (!model)
        return QModelIndex();
    const QModelIndex root = table->rootIndex();
    for (int row = 0; row < model->rowCount(root); ++row)
        for (int column = 0; column < model->columnCount(root); ++column) {
            const QModelIndex cell = model->index(row, column, root);
            if (table->indexWidget(cell) == cellWidget)
                return cell;
        }
    return QModelIndex();
}

QWidget *TableFocusFollower::stopIn(QWidget *cellWidget)
{
    if (!cellWidget || !cellWidget->isVisible())
        return nullptr;
    auto takesTab = [](const QWidget *widget) {
        return widget->isVisible() && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus);
    };
    if (takesTab(cellWidget))
        return cellWidget;
    for (QWidget *child : cellWidget->findChildren<QWidget *>())
        if (takesTab(child))
            return child;
    return nullptr;
}

void TableFocusFollower::followFocus(QWidget *now)
{
    const QModelIndex cell = cellOf(now);
    if (!cell.isValid() || cell == table->currentIndex())
        return;
    watchSelectionModel();
    moving = true;
    table->setCurrentIndex(cell);
    moving = false;
}

void TableFocusFollower::followCurrent(const QModelIndex &current)
{
    if (moving || !current.isValid())
        return;
    // The window's focus, which its keys go to (it may not be active now).
    QWidget *focus = table->window()->focusWidget();
    const QModelIndex focused = cellOf(focus);
    if (!focused.isValid() || focused == current)
        return;
    QWidget *target = stopIn(table->indexWidget(current));
    if (!target && focused.row() == current.row())
        return;
    const QAbstractItemModel *model = table->model();
    for (int column = 0; !target && model && column < model->columnCount(current.parent()); ++column)
        target = stopIn(table->indexWidget(current.sibling(current.row(), column)));
    if (target)
        target->setFocus(Qt::OtherFocusReason);
    else if (table->focusPolicy() & Qt::ClickFocus)
        table->setFocus(Qt::OtherFocusReason);
    else
        focus->clearFocus();
}
