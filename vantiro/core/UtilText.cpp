/*
 * Checks, normalises and converts short texts, and adds thin helpers for waiting, looking up a
 * process, logging its memory use and drawing on images. The functions do not call one another, so
 * each can be changed alone. Text that cannot be normalised or cut out gives an empty QString, and
 * the validators answer false. The one value that changes and outlives a call is the link id
 * counter, which is read and written only under its mutex.
 */
#include "Util.h"

#include "AppLog.h"

#include <EventWait.h>
#include <ProcessFinder.h>
#include <ProcessMemory.h>

#include <QColor>
#include <QDateTime>
#include <QHostAddress>
#include <QImage>
#include <QMutex>
#include <QPainter>
#include <QRegularExpression>
#include <QTextDocument>

#include <limits>

namespace {
// A QBasicMutex needs no construction at run time, so ids can be drawn even while other static
// objects are still being initialised.
QBasicMutex linkIdMutex;
// The last id handed out, not the next one: starting from 0, the first call to nextLinkId()
// returns 1.
qint64 linkIdCounter = 0;
} // namespace

bool Util::isValidEmail(const QString &text)
{
    // Top-level domains run from 2 to 63 letters (".museum", ".photography").
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("\\b[A-Za-z0-9._%+-]+@[A-Za-z0-9.-]+\\.[A-Za-z]{2,63}\\b")));
    return pattern.match(text).hasMatch();
}

bool Util::isValidIPv4(const QString &text)
{
    QHostAddress address;
    // setAddress() also accepts IPv6 text such as "::1", hence the second test on the protocol.
    return address.setAddress(text) && address.protocol() == QAbstractSocket::IPv4Protocol;
}

QString Util::normalizeIP(const QString &text)
{
    // Empty parts are dropped before the count, so stray dots at either end do not matter.
    const QStringList parts = text.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    if (parts.size() != 4)
        return QString();
    QStringList numbers;
    for (const QString &part : parts) {
        bool ok = false;
        const int value = part.toInt(&ok, 10);
        if (!ok)
            return QString();
        numbers << QString::number(value);
    }
    return numbers.join(QLatin1Char('.'));
}

// Takes six groups parted by spaces, dots, colons or hyphens and returns them in upper case with
// colons: "0-1a-2b-3-4-5" becomes "00:1A:2B:03:04:05". Twelve digits without separators count as
// one group and give an empty string.
QString Util::normalizeMac(const QString &text)
{
    static const QRegularExpression separators(QStringLiteral("(\\ |\\.|\\:|\\-)"));
    QStringList parts = text.split(separators, Qt::SkipEmptyParts);
    if (parts.size() != 6)
        return QString();
    for (QString &part : parts) {
        part = part.toUpper();
        // The newline goes before the width is measured; otherwise "5\n" would count as two
        // characters and miss its leading zero.
        part.remove(QLatin1Char('\n'));
        if (part.size() < 2)
            part = part.rightJustified(2, QLatin1Char('0'));
    }
    return parts.join(QLatin1Char(':'));
}

bool Util::isValidHostName(const QString &input)
{
    // The rules apply to the bytes of the local 8-bit encoding, each read as a
    // Latin-1 character: on a UTF-8 system a character outside ASCII becomes
    // two or more bytes, at least one of which is no letter or digit.
    const QString text = QString::fromLatin1(input.toLocal8Bit());
    // Each byte has become one character, so the limits of 255 and 63 below count bytes, not the
    // characters typed.
    const int length = text.size();
    if (length == 0 || length > 255)
        return false;
    for (const QString &part : text.split(QLatin1Char('.'))) {
        if (part.size() > 63)
            return false;
    }
    const auto letterOrDigit = [](QChar c) { return c.isLetter() || c.isDigit(); };
    for (int i = 0; i < length; ++i) {
        const QChar c = text.at(i);
        // A control character is no part of a host name.
        if (!c.isPrint())
            return false;
        if ((i == 0 || i == length - 1) && !letterOrDigit(c))
            return false; // also a name of spaces only, or one starting or ending with "-"
        if (!letterOrDigit(c) && c != QLatin1Char(' ') && c != QLatin1Char('.') && c != QLatin1Char('-'))
            return false;
    }
    // Separators may stand inside a name, but not doubled: "cam-1" and "cam 1" pass, "cam--1"
    // fails. The ".." test also catches empty parts, which the length loop above lets through.
    return !text.contains(QLatin1String("--")) && !text.contains(QLatin1String("  ")) &&
           !text.contains(QLatin1String(".."));
}

// Uses the local 8-bit encoding, as decodeBase64() does, so the two undo each other only where
// that encoding is the same and can hold the text.
QString Util::encodeBase64(const QString &text)
{
    return QString::fromLatin1(text.toLocal8Bit().toBase64());
}

QString Util::decodeBase64(const QString &text)
{
    return QString::fromLocal8Bit(QByteArray::fromBase64(text.toLocal8Bit()));
}

QString Util::mergeLists(const QString &a, const QString &b, const QString &separatorA,
                         const QString &separatorB, const QString &joinSeparator)
{
    const QStringList first = a.split(separatorA, Qt::SkipEmptyParts);
    QStringList merged = first;
    const QStringList second = b.split(separatorB, Qt::SkipEmptyParts);
    for (const QString &part : second) {
        // Compared with the first list, not with the merged one: "x,y" and "y,z,z" give x, y, z,
        // z, so repeats inside the second list stay.
        if (!first.contains(part))
            merged << part;
    }
    return merged.join(joinSeparator);
}

// Returns what follows the first start marker, up to whichever end marker comes first, without
// newlines. In "a=[1;2]" with "[", "]" and ";", begin is 3, end is 6 and secondEnd is 4, so the
// result is "1". The first end marker must be present even when the second one would cut earlier.
QString Util::textBetween(const QString &text, const QString &startMarker, const QString &endMarker,
                          const QString &secondEndMarker)
{
    const int start = text.indexOf(startMarker);
    if (start < 0)
        return QString();
    const int begin = start + (startMarker.isEmpty() ? 1 : startMarker.size());
    int end = text.indexOf(endMarker, begin);
    if (end < 0)
        return QString();
    if (!secondEndMarker.isEmpty()) {
        const int secondEnd = text.indexOf(secondEndMarker, begin);
        if (secondEnd >= 0 && secondEnd < end)
            end = secondEnd;
    }
    QString piece = text.mid(begin, end - begin);
    piece.remove(QLatin1Char('\n'));
    return piece;
}

QString Util::currentDateTimeString(const QString &dateFormat, const QString &timeFormat)
{
    // One reading, so a call at midnight never pairs one day's date with the
    // next day's time.
    const QDateTime now = QDateTime::currentDateTime();
    // Nothing is put between date and time, so one of the formats must bring the separator.
    return now.date().toString(dateFormat) + now.time().toString(timeFormat);
}

void Util::replaceHtmlText(QString &html, const QString &newText)
{
    QTextDocument document;
    document.setHtml(html);
    const QString plain = document.toPlainText();
    // Markup without text has nothing to replace (an empty pattern would put the
    // new text between every character).
    if (plain.isEmpty())
        return;
    // Replaces the text where it stands in the markup as one unbroken run: "<p>Hi</p>" with "Yo"
    // becomes "<p>Yo</p>".
    html.replace(plain, newText);
}

qint64 Util::nextLinkId()
{
    QMutexLocker lock(&linkIdMutex);
    // Restarting at 1 avoids signed overflow, which is undefined in C++, and skips 0.
    if (linkIdCounter == std::numeric_limits<qint64>::max())
        linkIdCounter = 1;
    else
        ++linkIdCounter;
    return linkIdCounter;
}

void Util::setLinkIdCounter(qint64 value)
{
    QMutexLocker lock(&linkIdMutex);
    // The value counts as already used: after setting 41, the next id is 42.
    linkIdCounter = value;
}

bool Util::waitMs(int ms)
{
    return EventWait::waitMs(ms);
}

qint64 Util::findOtherProcessId(const QString &executableName)
{
    return ProcessFinder().findOtherProcessId(executableName);
}

void Util::getProcessMemoryInfo(qint64 processId)
{
    const ProcessMemory memory = ProcessMemory::read(processId);
    if (!memory.valid)
        return;
    // arg() fills the lowest-numbered marker left, so the gap at %2 does no harm: the id lands in
    // %3 and the size in %4. The shift by 20 turns bytes into whole mebibytes, rounded down:
    // 5767168 bytes are logged as 5.
    appLog(7, QStringLiteral("%1 processId: %3, PrivateUsage: %4 mb")
                  .arg(QStringLiteral("Util::getProcessMemoryInfo"))
                  .arg(processId)
                  .arg(memory.privateBytes() >> 20));
}

// The image only supplies the rectangle in which the text is centred; its pixels are not drawn
// here. The shadow must come first so that the text covers it, and the painter keeps the text
// colour as its pen afterwards.
void Util::drawShadowText(QPainter *painter, const QImage &image, const QColor &textColor,
                          const QColor &shadowColor, const QString &text, int dx, int dy)
{
    if (!painter)
        return;
    const QRect area = image.rect();
    painter->setPen(shadowColor);
    painter->drawText(area.translated(dx, dy), Qt::AlignCenter, text);
    painter->setPen(textColor);
    painter->drawText(area, Qt::AlignCenter, text);
}

QImage Util::copyImage(const QImage &image)
{
    // A plain assignment would share the pixel data; copy() gives the result its own, independent
    // of the source's buffer.
    return image.copy();
}
