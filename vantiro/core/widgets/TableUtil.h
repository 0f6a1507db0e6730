#pragma once

#include <QString>

class PTZDevice;
class QCheckBox;
class QColor;
class QFont;
class QLabel;
class QTableWidget;
class QTableWidgetItem;

// The common look of the program's list tables: dark style, label cells in the
// language font with colour marks, tooltips wrapped to the column, and columns
// at least as wide as their headers.
class TableUtil
{
public:
    // Colour kinds of label cells.
    enum LabelKind
    {
        LabelNormal = 0,
        LabelConflict = 1,
        LabelNdi = 2
    };

    TableUtil();

    static void setTableStyle(QTableWidget *table);
    static QString tableStyleSheet();
    static void setTransparentCheckbox(QCheckBox *box);
    static void setCellEnabled(QTableWidget *table, int row, int column, bool enabled);
    static bool setCellText(QTableWidget *table, int row, int column, const QString &text,
                            const QColor *color);
    // The cell's item; an empty one is made when the cell has none.
    static QTableWidgetItem *cellItem(QTableWidget *table, int row, int column);
    static void setCellLabelColor(QTableWidget *table, int row, int column, int kind);
    static QString labelSheet(int kind);
    void setCellLabelText(QTableWidget *table, int row, int column, const QString &text, double pointSize,
                          int kind) const;
    // Red for an address conflict, grey for an NDI source, else white.
    void setDeviceCellLabel(QTableWidget *table, int row, int column, const QString &text, double pointSize,
                            const PTZDevice &device) const;
    static int deviceLabelKind(const PTZDevice &device);

    // The item's tooltip wrapped to the column; false when the cell has no item
    // or the text is empty.
    bool setWrappedToolTip(QTableWidget *table, int row, int column, const QString &text) const;
    // The text with line feeds where it should break to stay within width.
    QString wrapText(const QString &text, int width, const QFont &font) const;
    // The width a tooltip line may take in this column.
    static int toolTipWidth(const QTableWidget *table, int column);

    static void fitColumnsToHeader(QTableWidget *table);
    // Each of the first count columns at least as wide as its heading (a
    // longer translation); the pixels it takes come from the columns among
    // them with the most room to spare beside their headings, so that the
    // table keeps its width.
    static void fitHeadersWithinWidth(QTableWidget *table, int count);
    // How many leading characters of the text fit in width pixels.
    static int fitTextWidth(int width, const QFont &font, const QString &text);

    const QString &breakCharacters() const { return breakChars; }

private:
    static QLabel *ensureCellLabel(QTableWidget *table, int row, int column, const QString &text);
    bool isBreakAt(const QString &text, int position) const;

    QString breakChars;
};
