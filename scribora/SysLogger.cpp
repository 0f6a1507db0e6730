#include "SysLogger.h"

#include <QTime>

namespace {
// C0 but the tab, DEL and C1: what moves a terminal's cursor, starts an
// escape sequence or ends a line.
bool isControl(ushort c)
{
    return (c < 0x20 && c != '\t') || (c >= 0x7f && c <= 0x9f);
}

// Bytes the character at `i` takes in the written line; `*step` is how many
// QChars it spans (2 for a surrogate pair, which becomes one '?').
int writtenWidth(const QString &text, int i, int *step)
{
    const ushort c = text.at(i).unicode();
    *step = (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ? 2 : 1;
    if (!isControl(c))
        return 1;
    return (c == '\n' || c == '\r') ? 2 : 4;
}
} // namespace

SysLogger::~SysLogger() = default;

QString SysLogger::printableText(const QString &text)
{
    const int n = text.size();
    int firstControl = 0;
    while (firstControl < n && !isControl(text.at(firstControl).unicode()))
        ++firstControl;
    if (firstControl == n && n <= MaxTextBytes)
        return text;

    static const char hex[] = "0123456789abcdef";
    // The plain head is taken whole (a surrogate pair counted as two bytes
    // there, so it errs on the short side); from there on one character at
    // a time, so that neither a pair nor an escape is cut.
    int i = qMin(firstControl, MaxTextBytes);
    if (i > 0 && text.at(i - 1).isHighSurrogate())
        --i;
    QString out = text.left(i);
    int written = i;
    while (i < n) {
        int step = 1;
        const int width = writtenWidth(text, i, &step);
        if (written + width > MaxTextBytes)
            break;
        const ushort c = text.at(i).unicode();
        if (width == 1) {
            out.append(text.midRef(i, step));
        } else if (c == '\n') {
            out.append(QLatin1String("\\n"));
        } else if (c == '\r') {
            out.append(QLatin1String("\\r"));
        } else {
            const char escaped[] = {'\\', 'x', hex[c >> 4], hex[c & 0xf], '\0'};
            out.append(QLatin1String(escaped));
        }
        written += width;
        i += step;
    }
    if (i < n) {
        qint64 leftOut = 0;
        while (i < n) {
            int step = 1;
            leftOut += writtenWidth(text, i, &step);
            i += step;
        }
        out.append(QStringLiteral("...[%1 more bytes left out]").arg(leftOut));
    }
    return out;
}

QList<QString> SysLogger::getRegisteredModules()
{
    if (!owner)
        return {};
    return owner->getRegisteredModules();
}

QString SysLogger::formatLine(int module, Scribora::LogLevel level, const QString &text)
{
    const QList<QString> names = getRegisteredModules();
    const QString moduleName = (module >= 0 && module < names.size()) ? names.at(module) : QString();
    // Plain concatenation: a '%' in the module name or the text is never taken
    // for a marker (chained arg() would expand "%4" inside a module name).
    return Scribora::levelText(level).leftJustified(13) + QLatin1Char(' ') +
           QTime::currentTime().toString(QStringLiteral("hh:mm:ss.zzz")) + QLatin1Char(' ') +
           printableText(moduleName) + QLatin1String(" : ") + printableText(text);
}

QByteArray SysLogger::toLatin1Line(const QString &line)
{
    QByteArray out;
    out.reserve(line.size() + 1);
    const int n = line.size();
    for (int i = 0; i < n; ++i) {
        const QChar c = line.at(i);
        if (c.unicode() < 0x100) {
            out.append(char(c.unicode()));
            continue;
        }
        // One '?' per character, also for a character made of a surrogate pair.
        out.append('?');
        if (c.isHighSurrogate() && i + 1 < n && line.at(i + 1).isLowSurrogate())
            ++i;
    }
    return out;
}
