#include "TableFocusFollower.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QItemSelectionModel>
#include <QTableView>
#include <QTimer>

void TableFocusFollower::attach(QTableView *table)
{
    if (!table || table->findChild<TableFocusFollower *>(QString(), Qt::FindDirectChildrenOnly))
        return;
    if (table->window()->windowType() == Qt::Popup)
        return;
    new TableFocusFollower(table);
}

TableFocusFollower::TableFocusFollower(QTableView *table)
    : QObject(table), table(table), tableObject(table), viewport(table->viewport())
{
    table->setTabKeyNavigation(false);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { followFocus(now); });
    watchSelectionModel();
    // A cell's widget becomes a child of the viewport.
    viewport->installEventFilter(this);
    orderLater();
}

bool TableFocusFollower::tableWhole() const
{
    // Its dynamic type falls back class by class as it is destroyed.
    return qobject_cast<const QTableView *>(tableObject) != nullptr;
}

bool TableFocusFollower::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == viewport.data() && event->type() == QEvent::ChildAdded && tableWhole())
        orderLater();
    return QObject::eventFilter(watched, event);
}

void TableFocusFollower::orderLater()
{
    if (orderPending)
        return;
    orderPending = true;
    QTimer::singleShot(0, this, [this] {
        orderPending = false;
        orderStops();
    });
}

void TableFocusFollower::orderStops()
{
    const QAbstractItemModel *model = table->model();
    if (!model)
        return;
    const QModelIndex root = table->rootIndex();
    // After the table, or after the stop before it when the table takes no
    // focus (Qt orders only widgets that take some).
    QWidget *previous = table;
    for (QWidget *before = table->previousInFocusChain();
         previous->focusPolicy() == Qt::NoFocus && before && before != table && before != table->window();
         before = before->previousInFocusChain())
        if (before->focusPolicy() != Qt::NoFocus && !table->isAncestorOf(before))
            previous = before;
    if (previous->focusPolicy() == Qt::NoFocus)
        return;
    for (int row = 0; row < model->rowCount(root); ++row)
        for (int column = 0; column < model->columnCount(root); ++column) {
            QWidget *cellWidget = table->indexWidget(model->index(row, column, root));
            if (!cellWidget)
                continue;
            QList<QWidget *> candidates{cellWidget};
            candidates << cellWidget->findChildren<QWidget *>();
            QList<QWidget *> stops;
            for (QWidget *candidate : qAsConst(candidates)) {
                // Not a combo box's list (a window of its own), nor a part of
                // a control taken already (which moves along with it).
                if (!(candidate->focusPolicy() & Qt::TabFocus) || candidate->window() != table->window())
                    continue;
                bool part = false;
                for (const QWidget *stop : qAsConst(stops))
                    part = part || stop->isAncestorOf(candidate);
                if (!part)
                    stops << candidate;
            }
            for (QWidget *stop : qAsConst(stops)) {
                QWidget::setTabOrder(previous, stop);
                previous = stop;
            }
        }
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
    if (!tableWhole())
        return;
    const QModelIndex cell = cellOf(now);
    if (!cell.isValid() || cell == table->currentIndex())
        return;
    watchSelectionModel();
    if (!watched)
        return;
    // A table that selects one row (or cell) shows the current one so; where
    // the selection means more (rows ticked in a table of several), only the
    // current cell moves.
    QItemSelectionModel::SelectionFlags how = QItemSelectionModel::NoUpdate;
    if (table->selectionMode() == QAbstractItemView::SingleSelection) {
        how = QItemSelectionModel::ClearAndSelect;
        if (table->selectionBehavior() == QAbstractItemView::SelectRows)
            how |= QItemSelectionModel::Rows;
        else if (table->selectionBehavior() == QAbstractItemView::SelectColumns)
            how |= QItemSelectionModel::Columns;
    }
    moving = true;
    watched->setCurrentIndex(cell, how);
    moving = false;
}

void TableFocusFollower::followCurrent(const QModelIndex &current)
{
    if (moving || !current.isValid() || !tableWhole())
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
