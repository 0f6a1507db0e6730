#include "MessageWrap.h"

#include <QFont>
#include <QFontMetrics>
#include <QPair>
#include <QRegularExpression>
#include <QStringList>
#include <QTextLayout>
#include <QTextOption>
#include <QWidget>
#include <QtMath>

namespace {
const QChar WordJoiner(0x2060);

// "1280 x 720", "1280 × 720": the spaces around the sign do not break.
const QRegularExpression &sizePattern()
{
    static const QRegularExpression pattern(QStringLiteral("(\\d)[ \\x{00A0}]+([x\\x{00D7}])[ \\x{00A0}]+(\\d)"));
    return pattern;
}

// An absolute path: a "/" at the start of the text or after a space or an
// opening mark, up to the next space; a full stop, comma or the like that
// ends the sentence behind it is not part of it.
const QRegularExpression &pathPattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("(?:^|(?<=[\\s(\\[\"'\\x{201C}\\x{300C}\\x{FF08}]))/[^\\s\"'\\x{201D}\\x{300D}\\x{FF09}"
                       "\\x{3001}\\x{3002}\\x{FF0C}]*[^\\s\"'\\x{201D}\\x{300D}\\x{FF09}\\x{3001}\\x{3002}"
                       "\\x{FF0C}.,;:!?)\\]]"),
        QRegularExpression::MultilineOption);
    return pattern;
}

// The characters at from up to the next space.
QString stuckBehind(const QString &text, int from)
{
    int end = from;
    while (end < text.size() && !text.at(end).isSpace())
        ++end;
    return text.mid(from, end - from);
}

// The characters before `to` back to the previous space (an opening mark
// stuck to a path): they share its line.
QString stuckBefore(const QString &text, int to)
{
    int start = to;
    while (start > 0 && !text.at(start - 1).isSpace())
        --start;
    return text.mid(start, to - start);
}

// Word joiners between all characters: no line break inside.
QString joined(const QString &token)
{
    QString out;
    out.reserve(token.size() * 2);
    for (int i = 0; i < token.size(); ++i) {
        if (i > 0 && !token.at(i).isLowSurrogate())
            out += WordJoiner;
        out += token.at(i);
    }
    return out;
}
// A link and the text it shows: <a ...>text</a>.
const QRegularExpression &linkPattern()
{
    static const QRegularExpression pattern(QStringLiteral("(<a\\b[^>]*>)([^<]*)(</a>)"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// The characters an escaped text of a rich text stands for.
QString unescaped(QString text)
{
    text.replace(QLatin1String("&lt;"), QLatin1String("<"));
    text.replace(QLatin1String("&gt;"), QLatin1String(">"));
    text.replace(QLatin1String("&quot;"), QLatin1String("\""));
    text.replace(QLatin1String("&#39;"), QLatin1String("'"));
    text.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return text;
}

// A path as one unbreakable run, spaces and all.
QString unbrokenPath(const QString &path)
{
    return joined(path).replace(QLatin1Char(' '), QChar(QChar::Nbsp));
}

// The lines of a paragraph at width and the widest of them.
QPair<int, qreal> measure(const QString &paragraph, const QFont &font, int width)
{
    QTextLayout layout(paragraph, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    int lines = 0;
    qreal widest = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        widest = qMax(widest, line.naturalTextWidth());
        ++lines;
    }
    layout.endLayout();
    return {qMax(lines, 1), widest};
}

} // namespace

QString MessageWrap::unbreakable(const QString &text, const QFont &font, int width, QString *shortened)
{
    // The boxes show plain text: what looks like markup is characters too.
    QString out = text;
    out.replace(sizePattern(), QStringLiteral("\\1\u00A0\\2\u00A0\\3"));
    const QFontMetrics metrics(font);
    QStringList whole;
    QString result;
    int from = 0;
    QRegularExpressionMatchIterator it = pathPattern().globalMatch(out);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        QString path = match.captured();
        // What follows the path up to a space (a full stop) goes on its line too.
        const QString behind = stuckBehind(out, match.capturedEnd());
        const QString before = stuckBefore(out, match.capturedStart());
        const auto laidWidth = [&](const QString &p) {
            return qCeil(measure(before + joined(p) + behind, font, QWIDGETSIZE_MAX / 2).second);
        };
        if (width > 0 && laidWidth(path) > width) {
            whole << path;
            const int room = width - (laidWidth(path) - metrics.horizontalAdvance(path)) - 2;
            path = metrics.elidedText(path, Qt::ElideMiddle, qMax(1, room));
        }
        result += out.mid(from, match.capturedStart() - from) + joined(path);
        from = match.capturedEnd();
    }
    result += out.mid(from);
    if (shortened)
        *shortened = whole.join(QLatin1Char('\n'));
    return result;
}


int MessageWrap::widestPath(const QString &text, const QFont &font)
{
    int widest = 0;
    QRegularExpressionMatchIterator it = pathPattern().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        // Measured as a line lays it out, joiners and all.
        const QString run = stuckBefore(text, match.capturedStart()) + joined(match.captured()) +
                            stuckBehind(text, match.capturedEnd());
        widest = qMax(widest, qCeil(measure(run, font, QWIDGETSIZE_MAX / 2).second));
    }
    return widest;
}

QString MessageWrap::unbreakableLinks(const QString &html, const QFont &font, int width, QString *shortened)
{
    const QFontMetrics metrics(font);
    QStringList whole;
    QString result;
    int from = 0;
    QRegularExpressionMatchIterator it = linkPattern().globalMatch(html);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        QString path = unescaped(match.captured(2));
        if (!path.startsWith(QLatin1Char('/')))
            continue;
        if (width > 0 && qCeil(measure(unbrokenPath(path), font, QWIDGETSIZE_MAX / 2).second) > width) {
            whole << path;
            path = metrics.elidedText(path, Qt::ElideMiddle, qMax(1, width - 2));
        }
        result += html.mid(from, match.capturedStart(2) - from) + unbrokenPath(path).toHtmlEscaped();
        from = match.capturedEnd(2);
    }
    result += html.mid(from);
    if (shortened)
        *shortened = whole.join(QLatin1Char('\n'));
    return result;
}

int MessageWrap::widestLink(const QString &html, const QFont &font)
{
    int widest = 0;
    QRegularExpressionMatchIterator it = linkPattern().globalMatch(html);
    while (it.hasNext()) {
        const QString path = unescaped(it.next().captured(2));
        if (path.startsWith(QLatin1Char('/')))
            widest = qMax(widest, qCeil(measure(unbrokenPath(path), font, QWIDGETSIZE_MAX / 2).second));
    }
    return widest;
}

QString MessageWrap::toolTipLines(const QString &paths, const QFont &font, int width)
{
    const QFontMetrics metrics(font);
    // Only the line feeds put in here may break a line.
    QStringList lines;
    for (const QString &path : paths.split(QLatin1Char('\n'))) {
        QString line;
        int from = 0;
        while (from < path.size()) {
            const int slash = path.indexOf(QLatin1Char('/'), from);
            const int end = slash < 0 ? path.size() : slash + 1;
            const QString part = path.mid(from, end - from);
            if (!line.isEmpty() && width > 0 && metrics.horizontalAdvance(line + part) > width) {
                lines << unbrokenPath(line);
                line.clear();
            }
            line += part;
            from = end;
        }
        lines << unbrokenPath(line);
    }
    return lines.join(QLatin1Char('\n'));
}

int MessageWrap::lineCount(const QString &paragraph, const QFont &font, int width)
{
    return measure(paragraph, font, width).first;
}

int MessageWrap::balancedWidth(const QString &text, const QFont &font, int width)
{
    if (width <= 1)
        return width;
    const QStringList paragraphs = text.split(QLatin1Char('\n'));
    QList<int> counts;
    for (const QString &p : paragraphs) {
        const QPair<int, qreal> atWidth = measure(p, font, width);
        // Something wider than the line already: left as it is.
        if (atWidth.second > width)
            return width;
        counts << atWidth.first;
    }
    const auto keeps = [&](int w) {
        for (int i = 0; i < paragraphs.size(); ++i) {
            const QPair<int, qreal> atW = measure(paragraphs.at(i), font, w);
            if (atW.first != counts.at(i) || atW.second > w)
                return false;
        }
        return true;
    };
    // Fewer lines never come with a narrower width: the narrowest width that
    // keeps every count is found by halving.
    int low = 1;
    int high = width;
    while (low < high) {
        const int middle = (low + high) / 2;
        if (keeps(middle))
            high = middle;
        else
            low = middle + 1;
    }
    return high;
}

QString MessageWrap::noLoneLastWord(const QString &text, const QFont &font, int width)
{
    if (width <= 1)
        return text;
    QStringList paragraphs = text.split(QLatin1Char('\n'));
    for (QString &paragraph : paragraphs) {
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        int lastStart = -1;
        int lines = 0;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            lastStart = line.textStart();
            ++lines;
        }
        layout.endLayout();
        if (lines < 2)
            continue;
        const QString last = paragraph.mid(lastStart).trimmed();
        if (last.isEmpty() || last.contains(QLatin1Char(' ')) || last.contains(QChar(QChar::Nbsp)))
            continue;
        // The space that ends the line above, before the lone word.
        int space = lastStart - 1;
        while (space >= 0 && paragraph.at(space) != QLatin1Char(' '))
            --space;
        if (space < 0)
            continue;
        const int before = paragraph.lastIndexOf(QLatin1Char(' '), space - 1);
        QString joinedParagraph = paragraph;
        joinedParagraph[space] = QChar(QChar::Nbsp);
        // Only when the two words together fit a line.
        const QString pair = joinedParagraph.mid(before + 1).trimmed();
        if (measure(pair, font, QWIDGETSIZE_MAX / 2).second <= width)
            paragraph = joinedParagraph;
    }
    return paragraphs.join(QLatin1Char('\n'));
}
