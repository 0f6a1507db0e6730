#pragma once

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QtTest>

// Compares long texts and reports a difference by where it lies: QCOMPARE
// prints only the first characters of each, where long texts mostly agree.
namespace LongText {

// Characters shown on each side of the first difference.
constexpr int Context = 12;

// A character as a C string literal would spell it, so that a control or a
// line separator in a text neither breaks the report nor hides.
inline QString shown(QChar c)
{
    const ushort u = c.unicode();
    if (c == QLatin1Char('\\'))
        return QStringLiteral("\\\\");
    if (c == QLatin1Char('"'))
        return QStringLiteral("\\\"");
    if (u < 0x20 || (u >= 0x7f && u < 0xa0))
        return QStringLiteral("\\x%1").arg(u, 2, 16, QLatin1Char('0'));
    switch (c.category()) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return QStringLiteral("\\u%1").arg(u, 4, 16, QLatin1Char('0'));
    default:
        return QString(c);
    }
}

// text[from, to) quoted, with "..." for what lies before and after it and
// "<end>" where the text ends inside the excerpt.
inline QString excerpt(const QString &text, int from, int to)
{
    QString out = from > 0 ? QStringLiteral("...\"") : QStringLiteral("\"");
    for (int i = from; i < qMin(to, text.size()); ++i)
        out += shown(text.at(i));
    out += QLatin1Char('"');
    out += to < text.size() ? QStringLiteral("...") : QStringLiteral("<end>");
    return out;
}

// Empty when the texts are equal; otherwise the offset of their first
// difference, both lengths, and the characters of each around it.
inline QString difference(const QString &actual, const QString &expected)
{
    const int common = qMin(actual.size(), expected.size());
    int at = 0;
    while (at < common && actual.at(at) == expected.at(at))
        ++at;
    if (at == common && actual.size() == expected.size())
        return QString();
    const int from = qMax(0, at - Context);
    const int to = at + Context + 1;
    return QStringLiteral("texts differ at offset %1 (actual %2 characters, expected %3)\n"
                          "   Actual   from %4: %5\n"
                          "   Expected from %4: %6")
        .arg(at)
        .arg(actual.size())
        .arg(expected.size())
        .arg(from)
        .arg(excerpt(actual, from, to), excerpt(expected, from, to));
}

// Bytes are shown as Latin-1 characters: one offset per byte.
inline QString difference(const QByteArray &actual, const QByteArray &expected)
{
    return difference(QString::fromLatin1(actual), QString::fromLatin1(expected));
}

} // namespace LongText

// QCOMPARE for long texts (QString or QByteArray on both sides): a failure
// names the first differing offset and shows the characters around it.
#define COMPARE_LONG_TEXT(actual, expected)                                                                  \
    do {                                                                                                     \
        const QString longTextDifference = LongText::difference((actual), (expected));                       \
        QVERIFY2(longTextDifference.isEmpty(), qPrintable(longTextDifference));                              \
    } while (false)
