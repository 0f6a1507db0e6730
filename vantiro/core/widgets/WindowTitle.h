#pragma once

#include <QString>

class QLabel;
class QWidget;

// What a window's title bar shows: the window's own name, or the program's
// when it has none. Window managers draw the title; a blank one names nothing.
class WindowTitle
{
public:
    static QString programName() { return QStringLiteral("Vantiro"); }

    // The name on one line; the program's name when it is blank.
    static QString of(const QString &name);
    // The window's title becomes of(name).
    static void set(QWidget *window, const QString &name);
    // The window's title becomes its heading's text (no heading: the program's name).
    static void set(QWidget *window, const QLabel *heading);
};
