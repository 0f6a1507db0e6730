#pragma once

#include <QList>
#include <QMap>
#include <QObject>

class CheckboxHeader;
class QCheckBox;
class QTableWidget;
class QWidget;

// The check boxes of the device tables: one in each shown row and one in the
// header of each group's table. Says which rows are checked and which are
// selected, and keeps the header's box in step with them. Owns the header boxes; a row box belongs to
// its table. GUI thread only.
class DeviceRowChecks : public QObject
{
    Q_OBJECT

public:
    // headerParent: the parent of the header boxes until a table takes one.
    explicit DeviceRowChecks(QWidget *headerParent, QObject *parent = nullptr);
    ~DeviceRowChecks() override;

    // The header box of that group's table, made on first use.
    CheckboxHeader *header(uint gid);
    // The header box of that group's table, or null when none was made yet.
    CheckboxHeader *existingHeader(uint gid) const { return headers.value(gid); }
    // Puts a box into the cell (or reuses the one there), unchecked and
    // enabled as told, as the next row.
    void addRowBox(QTableWidget *table, int row, int column, bool enabled);
    // Forgets the row boxes and cuts their links (their table keeps them).
    void forgetRows();

    QList<QCheckBox *> rowBoxes() const { return rows; }
    // The row box a cell widget of the check column holds, or null.
    static QCheckBox *boxIn(const QWidget *cell);
    QList<int> checkedRows() const;
    int checkedCount() const { return checkedRows().size(); }
    // The first checked row, or -1.
    int firstCheckedRow() const;
    // Checks exactly these rows (no click is announced).
    void checkOnly(const QList<int> &wanted);
    // Checks every enabled box or clears them all; for an ordinary user every
    // box is cleared and disabled.
    void setAll(bool checked, bool admin);
    // The header box of gid: checkable for an administrator with rows, and
    // checked when every row is. False when it is not checkable.
    bool updateHeader(uint gid, bool admin);

    // The table's selection by rows, kept in step with the boxes.
    // The rows of the selected items, each once, in the order of the items
    // (none without a table).
    static QList<int> selectedRows(const QTableWidget *table);
    // The row of the first selected item, or -1.
    static int selectedRow(const QTableWidget *table);
    // Selects exactly these rows through the current cell in checkColumn; a
    // row without an item in itemColumn is left as it is.
    static void selectOnly(QTableWidget *table, const QList<int> &rows, int itemColumn, int checkColumn);

signals:
    // The user clicked a row's box.
    void rowClicked();
    // The user clicked the header's box.
    void headerToggled(bool checked);

private:
    QWidget *headerParent = nullptr;
    QList<QCheckBox *> rows;
    QMap<uint, CheckboxHeader *> headers;
};
