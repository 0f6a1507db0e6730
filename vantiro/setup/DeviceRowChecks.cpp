/*
 * Keeps the row boxes of the table being shown in one list, and the header boxes in a map by gid.
 * A refill needs forgetRows first and then addRowBox for row 0, 1, 2 and so on, because a box's
 * place in the list is taken as its row number. Clicks go out as rowClicked and headerToggled;
 * nothing here answers them, so the owner calls setAll or updateHeader in turn. The selection
 * functions are static and see only the table, not the boxes.
 */
#include "DeviceRowChecks.h"

#include <CheckboxHeader.h>
#include <TableUtil.h>
#include <WidgetUtil.h>

#include <QCheckBox>
#include <QHBoxLayout>
#include <QTableWidget>

DeviceRowChecks::DeviceRowChecks(QWidget *headerParent, QObject *parent)
    : QObject(parent), headerParent(headerParent)
{
}

DeviceRowChecks::~DeviceRowChecks()
{
    for (CheckboxHeader *box : qAsConst(headers)) {
        if (box) {
            box->disconnect(this);
            delete box;
        }
    }
    headers.clear();
    forgetRows();
}

CheckboxHeader *DeviceRowChecks::header(uint gid)
{
    // value() gives null for an unknown gid without adding an entry. The link to headerToggled is
    // made together with the box, so later calls cannot double it.
    CheckboxHeader *box = headers.value(gid);
    if (!box) {
        box = new CheckboxHeader(Qt::Horizontal, headerParent);
        connect(box, &CheckboxHeader::checkStausChange, this, &DeviceRowChecks::headerToggled);
        headers.insert(gid, box);
    }
    return box;
}

QCheckBox *DeviceRowChecks::boxIn(const QWidget *cell)
{
    // Matches the layout addRowBox builds: the box is a direct child of the cell widget.
    return cell ? cell->findChild<QCheckBox *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

void DeviceRowChecks::addRowBox(QTableWidget *table, int row, int column, bool enabled)
{
    QCheckBox *box = boxIn(table->cellWidget(row, column));
    if (!box) {
        box = new QCheckBox;
        // Tab reaches it; a click leaves the focus where it was.
        box->setFocusPolicy(Qt::TabFocus);
        TableUtil::setTransparentCheckbox(box);
        WidgetUtil::setCheckboxStyle(box);
        // In a cell widget of its own that takes no focus: a table gives the
        // focus to a cell's widget when its current cell moves there, and
        // moves the current cell, with its selection command, when that
        // widget gets the focus, which in a table of several selected rows
        // toggled the row as Tab passed or a box was clicked.
        auto *cell = new QWidget;
        cell->setFocusPolicy(Qt::NoFocus);
        cell->setStyleSheet(QStringLiteral("background-color: rgba(255, 255, 255, 0);"));
        auto *layout = new QHBoxLayout(cell);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(box);
        table->setCellWidget(row, column, cell);
    }
    // forgetRows cut the links of a reused box.
    connect(box, &QCheckBox::clicked, this, &DeviceRowChecks::rowClicked, Qt::UniqueConnection);
    // setChecked does not emit clicked, so resetting a reused box announces nothing.
    box->setChecked(false);
    box->setEnabled(enabled);
    // Appended even when the box was reused: adding the same cell twice without forgetRows would
    // list it twice and count it twice in checkedCount.
    rows.append(box);
}

void DeviceRowChecks::forgetRows()
{
    for (QCheckBox *box : qAsConst(rows)) {
        if (box)
            box->disconnect(this);
    }
    rows.clear();
}

QList<int> DeviceRowChecks::checkedRows() const
{
    QList<int> checked;
    // Goes upwards, so the result is sorted: with boxes 1 and 3 checked it is {1, 3}, and
    // firstCheckedRow gives 1.
    for (int i = 0; i < rows.size(); ++i) {
        if (rows.at(i) && rows.at(i)->isChecked())
            checked << i;
    }
    return checked;
}

int DeviceRowChecks::firstCheckedRow() const
{
    const QList<int> checked = checkedRows();
    return checked.isEmpty() ? -1 : checked.first();
}

void DeviceRowChecks::checkOnly(const QList<int> &wanted)
{
    for (QCheckBox *box : qAsConst(rows))
        disconnect(box, &QCheckBox::clicked, this, &DeviceRowChecks::rowClicked);
    for (int i = 0; i < rows.size(); ++i) {
        QCheckBox *box = rows.at(i);
        const bool on = wanted.contains(i);
        // With rows 0 and 2 checked and {2, 3} wanted, 0 is cleared, 2 is left alone and 3 is
        // checked. Wanted numbers beyond the list have no effect.
        if (box->isChecked() != on)
            box->setChecked(on);
    }
    for (QCheckBox *box : qAsConst(rows))
        connect(box, &QCheckBox::clicked, this, &DeviceRowChecks::rowClicked, Qt::UniqueConnection);
}

void DeviceRowChecks::setAll(bool checked, bool admin)
{
    for (QCheckBox *box : qAsConst(rows)) {
        if (!admin) {
            box->setChecked(false);
            box->setEnabled(false);
        } else {
            // A disabled box is cleared even when all are to be checked, which then keeps
            // updateHeader from checking the header.
            box->setChecked(box->isEnabled() && checked);
        }
    }
}

bool DeviceRowChecks::updateHeader(uint gid, bool admin)
{
    CheckboxHeader *box = header(gid);
    // Without this case an empty table would compare 0 with 0 below and show a checked header.
    if (rows.isEmpty() || !admin) {
        box->setCheckable(false);
        box->setChecked(false);
        return false;
    }
    box->setCheckable(true);
    box->setChecked(checkedCount() == rows.size());
    return true;
}

QList<int> DeviceRowChecks::selectedRows(const QTableWidget *table)
{
    QList<int> rows;
    if (!table)
        return rows;
    // There is one item per selected cell, so a selected row turns up several times and is taken
    // once.
    for (const QTableWidgetItem *item : table->selectedItems()) {
        if (!rows.contains(item->row()))
            rows << item->row();
    }
    return rows;
}

int DeviceRowChecks::selectedRow(const QTableWidget *table)
{
    if (!table)
        return -1;
    const QList<QTableWidgetItem *> items = table->selectedItems();
    return items.isEmpty() ? -1 : items.first()->row();
}

void DeviceRowChecks::selectOnly(QTableWidget *table, const QList<int> &rows, int itemColumn, int checkColumn)
{
    // In a multi-selection table, moving the current cell toggles its row, so only rows not yet
    // selected are moved to; a selected one would be lost. Deselecting names its command, with
    // Rows to cover the whole row. From {0, 2} to {2, 3}: row 0 is deselected, 2 is untouched, 3
    // is selected.
    QItemSelectionModel *selection = table->selectionModel();
    for (int row = 0; row < table->rowCount(); ++row) {
        if (!table->item(row, itemColumn))
            continue;
        const bool selected = selection->isRowSelected(row, QModelIndex());
        if (rows.contains(row) && !selected)
            table->setCurrentCell(row, checkColumn);
        else if (!rows.contains(row) && selected)
            table->setCurrentCell(row, checkColumn,
                                  QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    }
}
