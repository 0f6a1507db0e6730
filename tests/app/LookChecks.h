#pragma once

// Checks of what a window shows, as an operator would see it: every label's,
// table header section's and table cell's text fits its place in the font it
// is drawn with, every widget draws in the application font, and the dark theme's
// controls (radio buttons, spin-box arrows, placeholder texts) can be told
// apart from their ground in a grab.
#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>

class QHeaderView;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTableView;
class QTableWidget;
class QAbstractSpinBox;
class QComboBox;
class QWidget;

namespace LookChecks {

// The family the program's own font resolves to on this machine.
QString appFamily();

// "object: problem" for each visible label whose text does not fit.
QStringList labelProblems(QWidget *window);
// The same for one label; empty when it fits (or shows no text).
QString labelProblem(const QLabel *label);
// "header section n: problem" for each section of each visible header whose
// text does not fit its label area, or whose drawn text is not as wide as the
// header's font makes it (a style sheet drawing it in another font).
QStringList headerProblems(QWidget *window);
QStringList headerProblems(QHeaderView *header);
// "table (row, column): problem" for each cell of a table, in its visible
// part, whose text does not fit the cell's text area: wider than it on one
// line, or, where the table wraps, taller than it (a wrapped text also keeps
// clear of the cell's top and bottom edges). Cells holding a widget are left
// to the checks of that widget.
QStringList cellProblems(QTableWidget *table);
QStringList cellProblems(QWidget *window);
// "row n: top..bottom outside 0..h" for each row the table shows only in
// part, cut at the top or the bottom of its viewport.
QStringList cutRows(QTableView *table);
// The number of rows the table shows whole.
int wholeRows(QTableView *table);
// Visible widgets whose font resolves to another family than appFamily().
QStringList fontProblems(QWidget *window);
// Labels, headers and fonts of a window, one problem a line (empty when
// there are none).
QString windowProblems(QWidget *window);

// Lightness (0..255) of a pixel.
int lightness(QRgb pixel);
// Pixels in area whose colour is within tolerance of colour.
int pixelsNear(const QImage &image, const QRect &area, QRgb colour, int tolerance);
// Pixels in area at least this light.
int lightPixels(const QImage &image, const QRect &area, int minLightness);
// The lightest pixel in area.
int lightestIn(const QImage &image, const QRect &area);

// The indicator's rectangle in the radio button's own coordinates.
QRect radioIndicator(QRadioButton *radio);
// The up and down buttons of a spin box in its own coordinates.
QRect spinUpButton(QAbstractSpinBox *spin);
QRect spinDownButton(QAbstractSpinBox *spin);
// The drop-down button of a combo box in its own coordinates.
QRect comboArrow(QComboBox *combo);
// The lightest pixel of the line edit's text area as grabbed now.
int lightestText(QLineEdit *edit);

// What is wrong with where the control's focus mark lies: over the box of a
// check box or radio button with a text (the line cuts into it), or beside a
// text field's drawn box (a margin of the field's own style sheet is empty
// room inside the widget). Empty when it lies well or there is no mark.
QString markProblem(QWidget *control);

} // namespace LookChecks
