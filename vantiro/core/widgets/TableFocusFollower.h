#pragma once

#include <QModelIndex>
#include <QObject>
#include <QPointer>

class QItemSelectionModel;
class QTableView;
class QWidget;

// Keeps a table's keys on what shows the focus. Tab and Shift+Tab go from
// control to control through the window instead of moving the table's
// current cell, which moved the row highlight away from the control in a cell
// that kept the focus (and never let Tab leave a table that has the focus);
// the controls in its cells come right after the table, row by row, however
// late they were made.
// The current cell follows the control in a cell that takes the focus (and,
// in a table that selects one row, the selection with it), and a current
// cell moved otherwise (a click on a text cell, an arrow key) takes the focus
// along into its row, so that the row shown is the row Return and Space act
// on. A selection of several rows (ticked rows) is left as it is. A child of
// the table it serves.
class TableFocusFollower : public QObject
{
    Q_OBJECT

public:
    // Serves the table once; later calls do nothing. Tables inside pop-ups
    // (a combo box's list) are left alone.
    static void attach(QTableView *table);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit TableFocusFollower(QTableView *table);
    // The cells' controls into the Tab order after the table (once per burst
    // of new cells).
    void orderLater();
    void orderStops();
    void followFocus(QWidget *now);
    void followCurrent(const QModelIndex &current);
    void watchSelectionModel();
    // The cell whose widget holds widget, which lies inside the table's
    // viewport; invalid for anything else.
    QModelIndex cellOf(QWidget *widget) const;
    // The control in a cell's widget that Tab would stop at, or null.
    static QWidget *stopIn(QWidget *cellWidget);

    // Whether the table is still whole: while its destructor runs down to
    // QWidget's, focus changes and its viewport's children still come, and
    // the table's own members must not be called then.
    bool tableWhole() const;

    QTableView *table = nullptr;
    // The same object, reached without a cast while it is taken apart.
    QObject *tableObject = nullptr;
    QPointer<QWidget> viewport;
    QPointer<QItemSelectionModel> watched;
    bool moving = false;
    bool orderPending = false;
};
