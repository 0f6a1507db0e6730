/*
 * Swaps a table's plain layout item for one that trims the height it is given to a whole number of
 * rows. The install step finds the box layout, replaces the item at the same index and sets the
 * table to scroll by row. From then on the layout calls setGeometry, which passes the trimmed
 * rectangle on to the table. The event filter asks for a new layout pass when the header height or
 * the bottom scroll bar changes, since both alter the room left for rows.
 */
#include "WholeRowsItem.h"

#include <QBoxLayout>
#include <QEvent>
#include <QHeaderView>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTableView>

WholeRowsItem::WholeRowsItem(QTableView *table, int rowHeight)
    : QWidgetItem(table), table(table), rowHeight(qMax(1, rowHeight))
{
    table->horizontalHeader()->installEventFilter(this);
    table->horizontalScrollBar()->installEventFilter(this);
}

bool WholeRowsItem::install(QTableView *table, int rowHeight)
{
    if (!table || !table->parentWidget() || !table->parentWidget()->layout())
        return false;
    int index = -1;
    QBoxLayout *box = boxHolding(table->parentWidget()->layout(), table, &index);
    if (!box)
        return false;
    // Stretch belongs to the slot and alignment to the old item, so both are read before the item
    // goes and set again on the new one.
    const int stretch = box->stretch(index);
    QLayoutItem *old = box->takeAt(index);
    const Qt::Alignment alignment = old->alignment();
    // Deleting a QWidgetItem leaves its widget alone, so the table survives and keeps its parent.
    delete old;
    auto *item = new WholeRowsItem(table, rowHeight);
    item->setAlignment(alignment);
    box->insertItem(index, item);
    box->setStretch(index, stretch);
    // Scrolled by whole rows, the rows shown stay whole too.
    table->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    return true;
}

// Searches depth first through nested layouts. A table held directly by a layout that is not a
// box, such as a grid, gives null, and install then changes nothing.
QBoxLayout *WholeRowsItem::boxHolding(QLayout *layout, const QWidget *widget, int *index)
{
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem *item = layout->itemAt(i);
        if (item->widget() == widget) {
            *index = i;
            return qobject_cast<QBoxLayout *>(layout);
        }
        if (item->layout())
            if (QBoxLayout *box = boxHolding(item->layout(), widget, index))
                return box;
    }
    return nullptr;
}

bool WholeRowsItem::eventFilter(QObject *watched, QEvent *event)
{
    // Changes of width alone are ignored, as they do not affect how many rows fit.
    const bool header = watched == table->horizontalHeader() && event->type() == QEvent::Resize &&
                        static_cast<QResizeEvent *>(event)->oldSize().height() !=
                            static_cast<QResizeEvent *>(event)->size().height();
    const bool bar = watched == table->horizontalScrollBar() &&
                     (event->type() == QEvent::Show || event->type() == QEvent::Hide);
    if (header || bar)
        table->updateGeometry();
    return QObject::eventFilter(watched, event);
}

void WholeRowsItem::setGeometry(const QRect &rect)
{
    QWidgetItem::setGeometry(QRect(rect.topLeft(), QSize(rect.width(), wholeRowsHeight(rect.height()))));
}

int WholeRowsItem::wholeRowsHeight(int height) const
{
    // What the table's viewport leaves of its height: as QTableView lays out
    // its header, and QAbstractScrollArea its frame and a shown bottom bar.
    int around = 2 * table->frameWidth();
    if (!table->horizontalHeader()->isHidden())
        around += table->horizontalHeader()->sizeHint().height();
    // Asks whether the bar would show once the table does, so the sum is also right before the
    // window is first shown.
    if (table->horizontalScrollBar()->isVisibleTo(table))
        around += table->horizontalScrollBar()->sizeHint().height();
    // The rows' own height where there are rows: a view may keep them taller
    // than asked (its header's least section size).
    const int row = table->model() && table->model()->rowCount(table->rootIndex()) > 0 ? table->rowHeight(0)
                                                                                        : rowHeight;
    // With no room for a single row the full height is returned, so the table is cut instead of
    // vanishing.
    if (row <= 0 || height < around + row)
        return height;
    // Integer division drops the part row: height 300, around 32 and row 40 give 268 / 40 = 6
    // rows, so 32 + 240 = 272.
    return around + (height - around) / row * row;
}
