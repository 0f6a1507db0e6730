/*
 * Styles tables, fills their cells, wraps tool tips to the column's width and shares out width
 * among the columns. A cell can hold an item and a widget side by side: cell texts and tool tips
 * go to the item, labels and their colours to the widget. A device label gets its kind from the
 * device's state, then its text, font and colours. A tool tip is measured first, and broken into
 * lines only when it does not fit on one.
 */
#include "TableUtil.h"

#include "PlainText.h"
#include "WidgetUtil.h"

#include <AppGlobals.h>
#include <PTZDevice.h>
#include <Util.h>

#include <QCheckBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTableWidget>
#include <QToolTip>

namespace {
bool is720()
{
    return appResolution == 720;
}
} // namespace

TableUtil::TableUtil()
{
    // The last two are the full-width comma and the ideographic full stop, after which Chinese
    // text goes on without a space.
    breakChars = QStringLiteral(" ,.!?:() ") + QChar(0xFF0C) + QChar(0x3002);
}

QString TableUtil::tableStyleSheet()
{
    // The left padding, 9 or 15, is what toolTipWidth takes off the column's width; change both
    // together.
    return QStringLiteral(
               "QTableWidget{color:#FFFFFF; background-color : #313131;}QTableView::item {border-bottom : "
               "1px solid #1a1a1a;    background-color : %1;padding-left: %2px;}"
               "QTableView::item:selected{ background-color: #004b7d; }"
               "QTableView::item:selected:!active{    color: #FFFFFF;}"
               "QToolTip{background: white;color:black;}")
        .arg(is720() ? QStringLiteral("none") : QStringLiteral("#313131"))
        .arg(is720() ? 9 : 15);
}

void TableUtil::setTableStyle(QTableWidget *table)
{
    if (table)
        table->setStyleSheet(tableStyleSheet());
}

void TableUtil::setTransparentCheckbox(QCheckBox *box)
{
    if (box)
        box->setStyleSheet(QStringLiteral("QCheckBox{background-color: transparent;}"));
}

void TableUtil::setCellEnabled(QTableWidget *table, int row, int column, bool enabled)
{
    QWidget *cell = table ? table->cellWidget(row, column) : nullptr;
    if (!cell)
        return;
    cell->setEnabled(enabled);
    // Enabling a widget leaves children that were disabled on their own as they are, so the
    // children are set too.
    WidgetUtil::forEachChild(cell, [enabled](QWidget *child) { child->setEnabled(enabled); });
}

bool TableUtil::setCellText(QTableWidget *table, int row, int column, const QString &text,
                            const QColor *color)
{
    // A cell without an item is left alone and reported as false; cellItem is the one that makes
    // items. A null color keeps the present one.
    QTableWidgetItem *item = table ? table->item(row, column) : nullptr;
    if (!item)
        return false;
    item->setText(text);
    if (color)
        item->setForeground(*color);
    return true;
}

QTableWidgetItem *TableUtil::cellItem(QTableWidget *table, int row, int column)
{
    QTableWidgetItem *item = table->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        // The table owns the item from here on. The cell must lie inside the table, and table must
        // not be null.
        table->setItem(row, column, item);
    }
    return item;
}

QString TableUtil::labelSheet(int kind)
{
    QString rules;
    switch (kind) {
    case LabelConflict:
        rules = QStringLiteral("color:white;") + QStringLiteral("background-color: red;");
        break;
    case LabelNdi:
        rules = QStringLiteral("color:rgb(128, 128, 128);") +
                QStringLiteral("background-color: rgba(255, 255, 255, 0);");
        break;
    default:
        // Alpha 0 lets the row's own background, such as the selection colour, show through the
        // label.
        rules = QStringLiteral("color:white;") + QStringLiteral("background-color: rgba(255, 255, 255, 0);");
        break;
    }
    return QStringLiteral("QLabel{") + rules + QLatin1Char('}');
}

void TableUtil::setCellLabelColor(QTableWidget *table, int row, int column, int kind)
{
    QWidget *cell = table ? table->cellWidget(row, column) : nullptr;
    // The sheet's QLabel selector also reaches labels inside a cell widget that is only their
    // container.
    if (cell)
        cell->setStyleSheet(labelSheet(kind));
}

QLabel *TableUtil::ensureCellLabel(QTableWidget *table, int row, int column, const QString &text)
{
    // An existing label comes back untouched, without the new text, so the caller sets that
    // itself.
    if (auto *label = qobject_cast<QLabel *>(table->cellWidget(row, column)))
        return label;
    // Another kind of widget holds the cell; setting a label there would make the table delete it.
    if (table->cellWidget(row, column))
        return nullptr;
    auto *label = new QLabel;
    // Cell texts are names and addresses from cameras and users, never markup.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setStyleSheet(QStringLiteral("QLabel{color:white;background-color: rgba(255, 255, 255, 0);}"));
    table->setCellWidget(row, column, label);
    return label;
}

void TableUtil::setCellLabelText(QTableWidget *table, int row, int column, const QString &text,
                                 double pointSize, int kind) const
{
    if (!table)
        return;
    QLabel *label = ensureCellLabel(table, row, column, text);
    if (!label)
        return;
    // Repeated for a label made elsewhere, which may still guess the format from its text.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    Util util;
    util.setLanguageFont(label, pointSize * Util::getAppScale());
    setCellLabelColor(table, row, column, kind);
}

int TableUtil::deviceLabelKind(const PTZDevice &device)
{
    // Tested first, so an NDI camera with an address conflict shows as a conflict.
    if (device.isIPConflict)
        return LabelConflict;
    if (device.cameraModel == QLatin1String(PTZDevice::NdiModel))
        return LabelNdi;
    return LabelNormal;
}

void TableUtil::setDeviceCellLabel(QTableWidget *table, int row, int column, const QString &text,
                                   double pointSize, const PTZDevice &device) const
{
    setCellLabelText(table, row, column, text, pointSize, deviceLabelKind(device));
}

// Returns how many leading characters fit, 0 for an empty text or when not even the first one
// does. With 100 characters of 10 pixels and a width of 250, the probe of 16 fits and that of 32
// does not, which leaves 16 to 31; halving tries 24, 28, 26 and 25 and ends at 25.
int TableUtil::fitTextWidth(int width, const QFont &font, const QString &text)
{
    const QFontMetrics metrics(font);
    // The advance grows with the length, so the longest fitting prefix is found
    // by doubling and then halving instead of trimming one character at a time;
    // the doubling keeps the cost to the length of one line, not the text.
    int low = 0;
    int high = text.size();
    for (int probe = 16; probe < high; probe *= 2) {
        if (metrics.horizontalAdvance(text.left(probe)) > width) {
            high = probe - 1;
            break;
        }
        low = probe;
    }
    while (low < high) {
        // Rounded up so that low moves on when only two lengths are left; rounded down, the loop
        // would never end.
        const int middle = (low + high + 1) / 2;
        if (metrics.horizontalAdvance(text.left(middle)) <= width)
            low = middle;
        else
            high = middle - 1;
    }
    return low;
}

int TableUtil::toolTipWidth(const QTableWidget *table, int column)
{
    // May fall below 0 in a very narrow column; fitTextWidth then finds that nothing fits.
    int width = table->columnWidth(column) - (is720() ? 9 : 15);
    int contentHeight = table->horizontalHeader() ? table->horizontalHeader()->height() : 0;
    for (int row = 0; row < table->rowCount(); ++row)
        contentHeight += table->rowHeight(row);
    // Rows and header together are taller than the table, so the rows scroll and the column has
    // less room to show: a column of 200 gives 185, or 165 here (outside the 720 layout).
    if (contentHeight > table->height())
        width -= is720() ? 14 : 20;
    return width;
}

// Whether a line may end just before the character at position, which must not exceed the text's
// size. In "Hi, you" position 3, after the comma, is no break because a space follows; position 4,
// after that space, is one. This keeps runs of punctuation together and spaces at the end of a
// line.
bool TableUtil::isBreakAt(const QString &text, int position) const
{
    if (position <= 0)
        return false;
    const QChar before = text.at(position - 1);
    if (before == QLatin1Char(' '))
        return true;
    if (!breakChars.contains(before))
        return false;
    return position >= text.size() || !breakChars.contains(text.at(position));
}

// Puts line breaks into text so that its lines fit width where words allow. At 10 pixels a
// character and a width of 80, "Front door left" fits 8 characters, goes back to the break at 6,
// and in the end has "Front ", "door " and "left" on three lines.
QString TableUtil::wrapText(const QString &text, int width, const QFont &font) const
{
    QString wrapped = text;
    int start = 0;
    while (start < wrapped.size()) {
        const QString rest = wrapped.mid(start);
        const int fitting = fitTextWidth(width, font, rest);
        if (fitting >= rest.size())
            break;
        // Break at the last break point that still fits; a word longer than
        // the width is not split and runs to the next break point.
        int cut = start + fitting;
        while (cut > start && !isBreakAt(wrapped, cut))
            --cut;
        if (cut <= start) {
            // At least one character is taken even when none fits, so the loop always moves
            // forward.
            cut = start + qMax(1, fitting);
            while (cut < wrapped.size() && !isBreakAt(wrapped, cut))
                ++cut;
        }
        // No break point is left, so the rest stays one long line.
        if (cut >= wrapped.size())
            break;
        wrapped.insert(cut, QLatin1Char('\n'));
        // Past the inserted line break, so that it is not measured with the next line.
        start = cut + 1;
    }
    return wrapped;
}

// False means that the cell has no item, or that nothing fits (an empty text as well); in the
// second case the tool tip is still set, unwrapped.
bool TableUtil::setWrappedToolTip(QTableWidget *table, int row, int column, const QString &text) const
{
    QTableWidgetItem *item = table ? table->item(row, column) : nullptr;
    if (!item)
        return false;
    const int width = toolTipWidth(table, column);
    // Measured in the font tool tips are shown in, not in the table's.
    const QFont font = QToolTip::font();
    const int fitting = fitTextWidth(width, font, text);
    if (fitting < 1) {
        item->setToolTip(plainToolTip(text));
        return false;
    }
    if (fitting == text.size()) {
        item->setToolTip(plainToolTip(text));
        return true;
    }
    // Wrapped first, so that the measuring sees the text as given and not what plainToolTip makes
    // of it.
    item->setToolTip(plainToolTip(wrapText(text, width, font)));
    return true;
}

namespace {
// The pixels the heading of a column lacks (or, below 0, has to spare) at
// width: its text in the header's font against the label area the header's
// style leaves it.
int headingShortfall(QHeaderView *header, int column, int width)
{
    const QString text = header->model()->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    QStyleOptionHeader option;
    option.initFrom(header);
    option.section = column;
    option.text = text;
    option.orientation = Qt::Horizontal;
    option.textAlignment = header->defaultAlignment();
    option.rect = QRect(0, 0, width, header->height());
    const QRect area = header->style()->subElementRect(QStyle::SE_HeaderLabel, &option, header);
    // A heading of 90 pixels in a label area of 80 gives 10; in an area of 120 it gives -30.
    return QFontMetrics(header->font()).horizontalAdvance(text) - area.width();
}
} // namespace

// Widens the first count columns whose headings are cut off and takes the same width back from
// those with room. If three columns lack 12, -30 and -5, the first grows by 12 and the second
// shrinks by 12, and the total stays the same.
void TableUtil::fitHeadersWithinWidth(QTableWidget *table, int count)
{
    if (!table || !table->horizontalHeader() || !table->horizontalHeader()->model())
        return;
    QHeaderView *header = table->horizontalHeader();
    // The label area as the header's sheet draws it.
    header->ensurePolished();
    count = qMin(count, table->columnCount());
    int taken = 0;
    for (int column = 0; column < count; ++column) {
        const int lacking = headingShortfall(header, column, table->columnWidth(column));
        if (lacking > 0) {
            taken += lacking;
            table->setColumnWidth(column, table->columnWidth(column) + lacking);
        }
    }
    while (taken > 0) {
        int roomiest = -1;
        int spare = 0;
        for (int column = 0; column < count; ++column) {
            // Measured anew in each round, as the round before has narrowed a column.
            const int room = -headingShortfall(header, column, table->columnWidth(column));
            if (room > spare) {
                spare = room;
                roomiest = column;
            }
        }
        // No column has room left, so the table stays wider than before by what is still in taken.
        if (roomiest < 0)
            break;
        // Never more than the column can spare, so its own heading is not cut off in turn.
        const int given = qMin(taken, spare);
        table->setColumnWidth(roomiest, table->columnWidth(roomiest) - given);
        taken -= given;
    }
}

void TableUtil::fitColumnsToHeader(QTableWidget *table)
{
    if (!table || !table->horizontalHeader())
        return;
    QHeaderView *header = table->horizontalHeader();
    // -1 for a table without columns, which skips both the loop and the last column's width.
    const int last = table->columnCount() - 1;
    for (int column = 0; column < last; ++column)
        table->setColumnWidth(column, qMax(table->columnWidth(column), header->sectionSizeHint(column)));
    if (last >= 0)
        table->setColumnWidth(last, 15);
    // The last column now fills whatever room the others leave, so the small width set above does
    // not stay where there is more.
    header->setStretchLastSection(true);
}
