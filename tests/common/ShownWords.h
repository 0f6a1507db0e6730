#pragma once

#include <QChar>
#include <QString>

// The words of a message box's text as the operator reads them: the box keeps
// sizes and paths on one line with no-break spaces and invisible word
// joiners, which are no part of the words.
inline QString shownWords(QString text)
{
    text.remove(QChar(0x2060));
    text.replace(QChar(QChar::Nbsp), QLatin1Char(' '));
    return text;
}
