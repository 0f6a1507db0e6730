#pragma once

// A tool tip as the operator sees it: the one showing now, how far its
// letters stand out from its ground, and the lines it draws.
#include <QApplication>
#include <QHash>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QStringList>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextOption>
#include <QWidget>

#include <cmath>

namespace ToolTipLook {

// The tool tip window showing now; null when none shows.
inline QLabel *shown()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->inherits("QTipLabel"))
            return qobject_cast<QLabel *>(window);
    }
    return nullptr;
}

// What resting the pointer on the widget's middle asks for.
inline void askFor(QWidget *widget)
{
    const QPoint middle = widget->rect().center();
    QHelpEvent help(QEvent::ToolTip, middle, widget->mapToGlobal(middle));
    QApplication::sendEvent(widget, &help);
}

// What resting the pointer on a point of the widget asks for (a table's cell:
// its viewport and a point of the cell).
inline void askForAt(QWidget *widget, const QPoint &at)
{
    QHelpEvent help(QEvent::ToolTip, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &help);
}

// The characters the operator reads in a tool tip: its text when the label
// shows it as text, what its markup draws when it takes the text for markup
// (a heading's words without its tags, an entity as its character). A text
// alone is read as a tool tip's label guesses its format.
inline QString readText(const QString &text, Qt::TextFormat format = Qt::AutoText)
{
    const bool markup = format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text));
    if (!markup)
        return text;
    QTextDocument drawn;
    drawn.setHtml(text);
    return drawn.toPlainText();
}
inline QString readText(const QLabel *tip)
{
    return readText(tip->text(), tip->textFormat());
}

inline double luminance(QRgb pixel)
{
    const auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(pixel)) + 0.7152 * channel(qGreen(pixel)) + 0.0722 * channel(qBlue(pixel));
}

// The contrast ratio (1 to 21, as the web's accessibility rules count it)
// between the commonest colour of the area (the ground) and the colour of it
// that differs most from that ground (the letters).
inline double contrast(const QImage &image, const QRect &area)
{
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[image.pixel(x, y) | 0xff000000u];
    QRgb ground = 0;
    int most = -1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > most) {
            most = it.value();
            ground = it.key();
        }
    }
    const double groundLight = luminance(ground);
    double best = 1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const double light = luminance(it.key());
        best = qMax(best, (qMax(light, groundLight) + 0.05) / (qMin(light, groundLight) + 0.05));
    }
    return best;
}

// The lines the label draws, each as its characters.
inline QStringList drawnLines(const QLabel *label)
{
    QStringList lines;
    const int width = label->wordWrap() ? label->contentsRect().width() : QWIDGETSIZE_MAX / 2;
    for (const QString &paragraph : label->text().split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, label->font());
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            lines << paragraph.mid(line.textStart(), line.textLength());
        }
        layout.endLayout();
    }
    return lines;
}

} // namespace ToolTipLook
