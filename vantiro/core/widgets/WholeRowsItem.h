#pragma once

#include <QObject>
#include <QWidgetItem>

class QBoxLayout;
class QLayout;
class QTableView;

// The place of a table in its box layout, for a table whose rows are all one
// height: the table takes its header and as many whole rows as the place
// holds, and what is left of the place stays empty below it, so that no row
// shows cut at the bottom, scrolled or not (the table scrolls a row at a
// time). The layout owns it.
class WholeRowsItem : public QObject, public QWidgetItem
{
    Q_OBJECT

public:
    // Puts the table's place in the box layout that holds it under this rule;
    // false when no box layout of its parent holds it.
    static bool install(QTableView *table, int rowHeight);

    void setGeometry(const QRect &rect) override;
    // The table's height for a place of this height: header and frame, and
    // whole rows (at least one, when the place is too low even for that).
    int wholeRowsHeight(int height) const;

protected:
    // The header's height or the bottom bar coming or going: laid out again.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    WholeRowsItem(QTableView *table, int rowHeight);
    static QBoxLayout *boxHolding(QLayout *layout, const QWidget *widget, int *index);

    QTableView *const table;
    const int rowHeight;
};
