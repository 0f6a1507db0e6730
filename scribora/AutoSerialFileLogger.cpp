/*
 * Splits the pattern once, in the constructor, then gives the base logger's start() a name each
 * time it asks. A pattern without the date letters or the nines is used unchanged as a fixed name.
 * Otherwise the serial moves on with each candidate and returns to 1 when the day changes.
 */
#include "AutoSerialFileLogger.h"

AutoSerialFileLogger::AutoSerialFileLogger(QString pattern)
    : FileBasedLogger(true), prefix(pattern), serialDate(QDate::currentDate())
{
    const int dash = pattern.lastIndexOf(QLatin1Char('-'));
    // The date letters need six characters before the dash; a pattern with no dash gives -1 and
    // stops here too.
    if (dash < 6)
        return; // fixed file name
    const QString tail = pattern.mid(dash + 1);
    int nines = 0;
    while (nines < tail.size() && tail.at(nines) == QLatin1Char('9'))
        ++nines;
    if (nines == 0)
        return;
    serialWidth = nines;
    suffix = tail.mid(nines);
    const QString head = pattern.left(dash);
    if (head.right(6).toUpper() != QLatin1String("YYMMDD"))
        return;
    if (head.size() >= 8 && head.right(8).toUpper() == QLatin1String("YYYYMMDD")) {
        fourDigitYear = true;
        prefix = head.left(head.size() - 8);
    } else {
        fourDigitYear = false;
        prefix = head.left(head.size() - 6);
    }
    autoSerial = true;
}

AutoSerialFileLogger::~AutoSerialFileLogger() = default;

QDate AutoSerialFileLogger::currentDate() const
{
    return QDate::currentDate();
}

QString AutoSerialFileLogger::getFileName()
{
    if (!autoSerial)
        return prefix;
    const QDate today = currentDate();
    if (today != serialDate) {
        serialDate = today;
        serialNumber = 1;
    }
    const QString base =
        prefix + serialDate.toString(fourDigitYear ? QStringLiteral("yyyyMMdd") : QStringLiteral("yyMMdd")) +
        QLatin1Char('-');
    for (;;) {
        const QString candidate =
            base + QStringLiteral("%1").arg(serialNumber, serialWidth, 10, QLatin1Char('0')) + suffix;
        // Advanced before the test, so a second call offers a new name, which start() needs when
        // another process took the first.
        ++serialNumber;
        // A link takes its name whether or not it leads anywhere.
        if (!isNameTaken(candidate))
            return candidate;
    }
}
