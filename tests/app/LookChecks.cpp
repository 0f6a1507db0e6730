/*
 * Measures what a shown window displays and reports each fault as a line of text, an empty list or
 * string meaning nothing was found. The text checks set the room a style or label leaves for a
 * text against the size the font metrics give for it, and the header check also grabs the header
 * and measures the drawn text. The room is found by filling a style option as the widget would and
 * asking the widget's own style. Label, header, cell and font checks pass over invisible widgets,
 * so a window has to be shown first or they report nothing. No state is kept between calls.
 */
#include "LookChecks.h"

#include <FocusMarkFrame.h>
#include <Util.h>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPoint>
#include <QRegion>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QTableWidget>
#include <QTextDocument>
#include <QWidget>
#include <QtMath>

namespace LookChecks {

namespace {
// Falls back to the class name, so that a problem with an unnamed widget can still be placed.
QString nameOf(const QObject *object)
{
    const QString name = object->objectName();
    return name.isEmpty() ? QString::fromLatin1(object->metaObject()->className()) : name;
}

// The area QLabel draws its text in (its contents less margin and indent).
QRect labelTextArea(const QLabel *label, const QFontMetrics &metrics)
{
    QRect area = label->contentsRect();
    const int margin = label->margin();
    area.adjust(margin, margin, -margin, -margin);
    int indent = label->indent();
    // A negative indent means automatic: QLabel then indents a framed label by half the width of
    // an x. With an x 8 px wide and a margin of 1 this gives 8 / 2 - 1 = 3. Without a frame the
    // indent stays negative and takes no room.
    if (indent < 0 && label->frameWidth() > 0)
        indent = metrics.horizontalAdvance(QLatin1Char('x')) / 2 - margin;
    // The indent only takes room at an edge the text is aligned to, so a text centred both ways
    // keeps the whole area.
    if (indent > 0) {
        const Qt::Alignment align = label->alignment();
        if (align & Qt::AlignLeft)
            area.setLeft(area.left() + indent);
        if (align & Qt::AlignRight)
            area.setRight(area.right() - indent);
        if (align & Qt::AlignTop)
            area.setTop(area.top() + indent);
        if (align & Qt::AlignBottom)
            area.setBottom(area.bottom() - indent);
    }
    return area;
}

// The width of the text drawn in area: from the first column holding pixels
// clearly lighter than the area's lower right corner (the ground) to the last
// one before a gap wider than any space between words (what follows such a
// gap, a sort arrow, is not text).
int inkWidth(const QImage &image, const QRect &area)
{
    // Clipped first because the loops read pixels by position, and an area reaching past the grab
    // would ask for pixels that do not exist.
    const QRect inside = area.intersected(image.rect());
    if (inside.isEmpty())
        return 0;
    // This holds only while no text reaches the corner pixel and the text is lighter than its
    // ground; dark text on a light ground counts as no ink.
    const int ground = lightness(image.pixel(inside.right(), inside.bottom()));
    constexpr int WordGap = 8;
    int first = -1;
    int last = -1;
    for (int x = inside.left(); x <= inside.right(); ++x) {
        bool inked = false;
        for (int y = inside.top(); y <= inside.bottom() && !inked; ++y)
            inked = lightness(image.pixel(x, y)) > ground + 30;
        if (!inked) {
            // Eight blank columns are still a space between words and the ninth ends the text:
            // with the last ink at x = 40, the loop stops at x = 49. Blank columns before the
            // first ink never stop it.
            if (first >= 0 && x - last > WordGap)
                break;
            continue;
        }
        if (first < 0)
            first = x;
        last = x;
    }
    // Both ends are inked columns, hence the 1: ink from 10 to 40 is 31 px wide.
    return first < 0 ? 0 : last - first + 1;
}
} // namespace

QString appFamily()
{
    // QFontInfo gives the family actually matched, which can differ from the one asked for.
    // fontProblems() resolves each widget's font the same way, so the two names are comparable.
    return QFontInfo(QFont(Util::languageFontFamily())).family();
}

QString labelProblem(const QLabel *label)
{
    const QString text = label->text();
    if (text.trimmed().isEmpty() || !label->pixmap(Qt::ReturnByValue).isNull())
        return QString();
    const QFontMetrics metrics(label->font());
    const QRect area = labelTextArea(label, metrics);
    // For AutoText the choice is made with the same test QLabel uses, so the text is measured in
    // the form it is drawn in.
    const bool rich = label->textFormat() == Qt::RichText ||
                      (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
    QSizeF need;
    if (rich) {
        QTextDocument document;
        // A QTextDocument has a margin of its own by default, which would be counted as room the
        // text needs.
        document.setDocumentMargin(0);
        document.setDefaultFont(label->font());
        document.setHtml(text);
        // Without word wrap the width stays unset and the ideal width is that of the longest line.
        // With it, the ideal width can still exceed the area when a single word is too long to
        // break.
        if (label->wordWrap())
            document.setTextWidth(area.width());
        need = QSizeF(document.idealWidth(), document.size().height());
    } else {
        // The area sets where lines wrap but does not clip the result: the rectangle grows past it
        // when the text is too large, which is what the comparison below relies on.
        const int flags = int(label->alignment()) | (label->wordWrap() ? int(Qt::TextWordWrap) : 0);
        need = metrics.boundingRect(area, flags, text).size();
    }
    // Rich text has fractional sizes, so half a pixel is forgiven: in an area of 100 px a need of
    // 100.4 passes, while 100.6 is reported, rounded up to 101.
    if (need.width() <= area.width() + 0.5 && need.height() <= area.height() + 0.5)
        return QString();
    return QStringLiteral("%1: \"%2\" needs %3 x %4 px, has %5 x %6")
        .arg(nameOf(label), text.left(60))
        .arg(qCeil(need.width()))
        .arg(qCeil(need.height()))
        .arg(area.width())
        .arg(area.height());
}

QStringList labelProblems(QWidget *window)
{
    QStringList problems;
    for (QLabel *label : window->findChildren<QLabel *>()) {
        // A label on a page that is not showing is invisible through its parent, so only what can
        // be seen now is judged.
        if (!label->isVisible())
            continue;
        const QString problem = labelProblem(label);
        if (!problem.isEmpty())
            problems << problem;
    }
    return problems;
}

QStringList headerProblems(QHeaderView *header)
{
    QStringList problems;
    if (!header || !header->isVisible() || header->orientation() != Qt::Horizontal || !header->model())
        return problems;
    // One grab serves all sections; their rectangles below are in the same coordinates, which
    // keeps text and pixels matched.
    const QImage shot = header->grab().toImage();
    const QFontMetrics metrics(header->font());
    // Goes by logical index, which is what the model's header data uses; the position on screen is
    // asked for separately, so moved sections are still found in the right place.
    for (int logical = 0; logical < header->count(); ++logical) {
        if (header->isSectionHidden(logical) || header->sectionSize(logical) <= 0)
            continue;
        const QString text = header->model()->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString();
        if (text.isEmpty())
            continue;
        // The option has to match what the header paints with, since the style works out the
        // label's rectangle from it.
        QStyleOptionHeader option;
        option.initFrom(header);
        option.section = logical;
        option.text = text;
        option.orientation = Qt::Horizontal;
        option.textAlignment = header->defaultAlignment();
        option.rect = QRect(header->sectionViewportPosition(logical), 0, header->sectionSize(logical),
                            header->height());
        // A style may keep room for the arrow, which leaves less for the text. Ascending order
        // goes with SortDown because QHeaderView pairs them that way when it paints.
        if (header->isSortIndicatorShown() && header->sortIndicatorSection() == logical)
            option.sortIndicator = header->sortIndicatorOrder() == Qt::AscendingOrder
                                       ? QStyleOptionHeader::SortDown
                                       : QStyleOptionHeader::SortUp;
        // A section scrolled partly out of view is not judged.
        if (option.rect.left() < 0 || option.rect.right() >= header->viewport()->width())
            continue;
        const QRect area = header->style()->subElementRect(QStyle::SE_HeaderLabel, &option, header);
        const QString where = QStringLiteral("%1 section %2 \"%3\"").arg(nameOf(header)).arg(logical).arg(text);
        const int need = metrics.horizontalAdvance(text);
        // A text too wide for its area cannot be drawn in full, so comparing its drawn width would
        // only report the same section twice.
        if (need > area.width()) {
            problems << QStringLiteral("%1: needs %2 px, has %3").arg(where).arg(need).arg(area.width());
            continue;
        }
        // The text as drawn is as wide as the header's own font makes it (a
        // point more or less changes the width by far more than the faint
        // edges of thin glyphs do).
        const int drawn = inkWidth(shot, area);
        // The tight rectangle covers the glyphs' ink alone, as inkWidth() does; the advance used
        // above also holds the blank space beside them.
        const int expected = metrics.tightBoundingRect(text).width();
        // The allowance is 6 percent but at least 4 px: an expected 50 px may be off by 4, an
        // expected 200 px by 12.
        if (qAbs(drawn - expected) > qMax(4, expected * 6 / 100))
            problems << QStringLiteral("%1: drawn %2 px wide, its font makes %3").arg(where).arg(drawn).arg(expected);
    }
    return problems;
}

QStringList headerProblems(QWidget *window)
{
    QStringList problems;
    for (QHeaderView *header : window->findChildren<QHeaderView *>())
        problems += headerProblems(header);
    return problems;
}

namespace {
// The area a cell's text may take: the cell less the style's paddings and
// borders. The style gives an item's text rectangle at the text's own size,
// placed by its alignment, so a short text placed in each corner spans it.
QRect cellTextArea(QTableWidget *table, QStyleOptionViewItem option)
{
    // The option is a copy, so replacing its text and alignment here leaves the caller's
    // untouched.
    option.text = QStringLiteral("x");
    option.features &= ~QStyleOptionViewItem::WrapText;
    const auto placed = [&](Qt::Alignment alignment) {
        option.displayAlignment = alignment;
        return table->style()->subElementRect(QStyle::SE_ItemViewItemText, &option, table);
    };
    const QRect topLeft = placed(Qt::AlignTop | Qt::AlignLeft);
    const QRect bottomRight = placed(Qt::AlignBottom | Qt::AlignRight);
    // If the x is 7 px wide and the room runs from 0 to 99, the placements cover 0 to 6 and 93 to
    // 99, and joining their outer corners gives back the full 100 px.
    return QRect(topLeft.topLeft(), bottomRight.bottomRight());
}
} // namespace

QStringList cellProblems(QTableWidget *table)
{
    QStringList problems;
    if (!table || !table->isVisible())
        return problems;
    const QRect visible = table->viewport()->rect();
    // QCommonStyle's margin on each side of an item's text.
    const int margin = table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1;
    // A wrapped text that touches the cell's edges reads as cut.
    constexpr int Clearance = 2;
    for (int row = 0; row < table->rowCount(); ++row) {
        for (int column = 0; column < table->columnCount(); ++column) {
            const QTableWidgetItem *item = table->item(row, column);
            if (!item || item->text().isEmpty() || table->cellWidget(row, column) ||
                table->isRowHidden(row) || table->isColumnHidden(column))
                continue;
            // A cell partly scrolled out is passed over whole; scroll it into view to have it
            // judged.
            const QRect cell = table->visualItemRect(item);
            if (!visible.contains(cell))
                continue;
            QStyleOptionViewItem option;
            option.initFrom(table->viewport());
            option.widget = table;
            option.index = table->model()->index(row, column);
            option.rect = cell;
            // The view's font unless the item carries its own.
            option.font = item->data(Qt::FontRole).isValid() ? item->font() : table->font();
            option.fontMetrics = QFontMetrics(option.font);
            option.features = QStyleOptionViewItem::HasDisplay;
            const QRect area = cellTextArea(table, option);
            // With an area of 100 px and a margin of 3, the text has 94 px.
            const int width = area.width() - 2 * margin;
            const QFontMetrics &metrics = option.fontMetrics;
            const QString text = item->text();
            const QString where = QStringLiteral("%1 (%2, %3) \"%4\"")
                                      .arg(nameOf(table))
                                      .arg(row)
                                      .arg(column)
                                      .arg(text.left(60));
            const int oneLine = metrics.horizontalAdvance(text);
            // A text that fits on one line is done here, without the clearance asked of wrapped
            // texts.
            if (oneLine <= width && metrics.height() <= area.height())
                continue;
            if (!table->wordWrap()) {
                problems << QStringLiteral("%1: needs %2 px, has %3").arg(where).arg(oneLine).arg(width);
                continue;
            }
            // The height is set far beyond need so that only the width shapes the text and the
            // result is its true wrapped height.
            const QRect wrapped =
                metrics.boundingRect(QRect(0, 0, width, 100000), int(Qt::TextWordWrap), text);
            // The width can still be exceeded by one long word. For the height, two lines of 18 px
            // need 36 + 4 = 40 px, so a cell with 38 px is reported although the bare lines would
            // fit.
            if (wrapped.width() > width || wrapped.height() + 2 * Clearance > area.height())
                problems << QStringLiteral("%1: wrapped needs %2 x %3 px, has %4 x %5")
                                .arg(where)
                                .arg(wrapped.width())
                                .arg(wrapped.height() + 2 * Clearance)
                                .arg(width)
                                .arg(area.height());
        }
    }
    return problems;
}

QStringList cutRows(QTableView *table)
{
    QStringList cut;
    const QRect viewport = table->viewport()->rect();
    // Rows are counted under the view's root index, so a view showing a branch of its model is
    // measured by its own rows.
    const int rows = table->model() ? table->model()->rowCount(table->rootIndex()) : 0;
    for (int row = 0; row < rows; ++row) {
        const QRect place(0, table->rowViewportPosition(row), viewport.width(), table->rowHeight(row));
        // In a viewport from 0 to 99, a row from 90 to 119 touches it without lying inside and is
        // reported; one starting at 120 does not touch it and is not.
        if (!table->isRowHidden(row) && place.intersects(viewport) && !viewport.contains(place))
            cut << QStringLiteral("%1 row %2: %3..%4 outside 0..%5")
                       .arg(nameOf(table))
                       .arg(row)
                       .arg(place.top())
                       .arg(place.bottom())
                       .arg(viewport.bottom());
    }
    return cut;
}

int wholeRows(QTableView *table)
{
    const QRect viewport = table->viewport()->rect();
    const int rows = table->model() ? table->model()->rowCount(table->rootIndex()) : 0;
    int whole = 0;
    for (int row = 0; row < rows; ++row) {
        // One pixel of width is enough, as only the vertical place decides whether a row is whole.
        const QRect place(0, table->rowViewportPosition(row), 1, table->rowHeight(row));
        whole += !table->isRowHidden(row) && viewport.contains(place) ? 1 : 0;
    }
    return whole;
}

QStringList cellProblems(QWidget *window)
{
    QStringList problems;
    for (QTableWidget *table : window->findChildren<QTableWidget *>())
        problems += cellProblems(table);
    return problems;
}

QStringList fontProblems(QWidget *window)
{
    QStringList problems;
    const QString wanted = appFamily();
    QList<QWidget *> widgets = window->findChildren<QWidget *>();
    // findChildren() leaves out the window itself, whose font is to be checked too.
    widgets.prepend(window);
    for (QWidget *widget : qAsConst(widgets)) {
        if (!widget->isVisible())
            continue;
        const QString family = QFontInfo(widget->font()).family();
        if (family != wanted)
            problems << QStringLiteral("%1: %2").arg(nameOf(widget), family);
    }
    return problems;
}

QString windowProblems(QWidget *window)
{
    // Table cells and focus marks are not covered here; cellProblems() and markProblem() have to
    // be called for them.
    return (labelProblems(window) + headerProblems(window) + fontProblems(window)).join(QLatin1Char('\n'));
}

int lightness(QRgb pixel)
{
    // This is the HSL lightness, midway between the strongest and weakest channel: (200, 100, 100)
    // gives 150. Alpha is ignored.
    return QColor(pixel).lightness();
}

int pixelsNear(const QImage &image, const QRect &area, QRgb colour, int tolerance)
{
    int count = 0;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            // Each channel is compared by itself: with a tolerance of 5, a channel of 100 accepts
            // 95 to 105, and one channel outside its range rules the pixel out.
            if (qAbs(qRed(p) - qRed(colour)) <= tolerance && qAbs(qGreen(p) - qGreen(colour)) <= tolerance &&
                qAbs(qBlue(p) - qBlue(colour)) <= tolerance)
                ++count;
        }
    }
    return count;
}

int lightPixels(const QImage &image, const QRect &area, int minLightness)
{
    int count = 0;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x)
            count += lightness(image.pixel(x, y)) >= minLightness ? 1 : 0;
    }
    return count;
}

int lightestIn(const QImage &image, const QRect &area)
{
    // An area wholly outside the image also gives 0, the same answer as a black one.
    int best = 0;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x)
            best = qMax(best, lightness(image.pixel(x, y)));
    }
    return best;
}

QRect radioIndicator(QRadioButton *radio)
{
    QStyleOptionButton option;
    option.initFrom(radio);
    option.text = radio->text();
    option.state |= radio->isChecked() ? QStyle::State_On : QStyle::State_Off;
    return radio->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, radio);
}

namespace {
QRect spinButton(QAbstractSpinBox *spin, QStyle::SubControl which)
{
    QStyleOptionSpinBox option;
    option.initFrom(spin);
    option.subControls = QStyle::SC_SpinBoxFrame | QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown |
                         QStyle::SC_SpinBoxEditField;
    option.buttonSymbols = spin->buttonSymbols();
    option.frame = spin->hasFrame();
    // Both steps are marked as possible whatever the value is, since only the geometry is asked
    // for.
    option.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
    return spin->style()->subControlRect(QStyle::CC_SpinBox, &option, which, spin);
}
} // namespace

QRect spinUpButton(QAbstractSpinBox *spin)
{
    return spinButton(spin, QStyle::SC_SpinBoxUp);
}

QRect spinDownButton(QAbstractSpinBox *spin)
{
    return spinButton(spin, QStyle::SC_SpinBoxDown);
}

QRect comboArrow(QComboBox *combo)
{
    QStyleOptionComboBox option;
    option.initFrom(combo);
    // A style can lay out an editable box differently from a plain one, so the option has to say
    // which it is.
    option.editable = combo->isEditable();
    option.currentText = combo->currentText();
    option.subControls = QStyle::SC_All;
    return combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, combo);
}

int lightestText(QLineEdit *edit)
{
    // Inside the frame: its border may be lit while the edit has focus.
    return lightestIn(edit->grab().toImage(), edit->rect().adjusted(3, 3, -3, -3));
}

QString markProblem(QWidget *stop)
{
    const QString name = QString::fromLatin1(stop->metaObject()->className()) + QLatin1Char('#') + stop->objectName();
    const FocusMarkFrame *frame = nullptr;
    // Only direct children count, as a mark deeper down belongs to another control. Testing
    // isHidden() rather than isVisible() still finds the mark when a parent is not showing.
    for (const FocusMarkFrame *shown : stop->findChildren<FocusMarkFrame *>(QString(), Qt::FindDirectChildrenOnly))
        if (!shown->isHidden())
            frame = shown;
    if (!frame)
        return QString();
    // As the mark is a direct child, its geometry is in the control's own coordinates, like the
    // style's rectangles below.
    const QRect mark = frame->geometry();
    const int line = FocusMarkFrame::lineWidth();
    const bool radio = qobject_cast<QRadioButton *>(stop) != nullptr;
    // A box without text (a table row's) has nowhere to put the line but
    // its own edge.
    auto *button = qobject_cast<QAbstractButton *>(stop);
    // Both kinds are QAbstractButtons, so button is not null once the first half holds.
    if ((radio || qobject_cast<QCheckBox *>(stop)) && !button->text().isEmpty()) {
        QStyleOptionButton option;
        option.initFrom(stop);
        const QRect box = stop->style()->subElementRect(
            radio ? QStyle::SE_RadioButtonIndicator : QStyle::SE_CheckBoxIndicator, &option, stop);
        // The box must lie clear of the mark or wholly within its line. With a 2 px line and a
        // mark from 0 to 99, a box from 4 to 17 is fine, while one starting at 1 lies under the
        // line.
        if (mark.intersects(box) && !mark.adjusted(line, line, -line, -line).contains(box))
            return QStringLiteral("%1's mark cuts into its box").arg(name);
    }
    if (qobject_cast<QLineEdit *>(stop)) {
        // The field alone, without the mark over it nor any background
        // below it: what lies outside its drawn box stays clear.
        QImage drawn(stop->size(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds undefined pixels; cleared first, an alpha of 0 afterwards means the
        // field drew nothing there.
        drawn.fill(Qt::transparent);
        // The empty flags matter: the default ones also draw the children, the mark among them,
        // and the window background, and either could fill the pixels tested below.
        stop->render(&drawn, QPoint(), QRegion(), QWidget::RenderFlags());
        const int y = mark.center().y();
        // Samples the middle of the left and right lines, halfway down: for a mark from 0 to 99
        // and a 2 px line, x = 1 and x = 98.
        for (int x : {mark.left() + line / 2, mark.right() - line / 2})
            if (qAlpha(drawn.pixel(x, y)) == 0)
                return QStringLiteral("%1's mark runs beside its box, at x=%2").arg(name).arg(x);
    }
    return QString();
}

} // namespace LookChecks
