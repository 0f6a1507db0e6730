#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

class QLineEdit;

// The one place of the dark theme's control styles that every window shares:
// check boxes and radio buttons with visible checked and unchecked states,
// spin boxes with their arrows (the check-box, radio-button and spin-box
// sheets of the layout, set on the application, so that a form's own sheet
// only adds to them), placeholder texts dimmer than typed values, and the
// application font (the family of the language setting). The log-in window
// installs it at start-up and whenever it reloads its form (a layout change).
// GUI thread only.
class DarkTheme
{
public:
    // Sets the sheet of the current layout on the application (when it is not
    // already the application's sheet), the application font, and the watcher
    // that keeps placeholder texts dim. Does nothing without a QApplication.
    static void install();
    // True when the application carries the sheet of the current layout.
    static bool isInstalled();

    // The check-box, radio-button and spin-box sheets of the current layout.
    static QString controlSheet();
    // The files controlSheet joins, in order, for the current layout.
    static QStringList controlSheetFiles();

    // Placeholder texts of line edits are drawn in this colour; a style
    // sheet's text colour would otherwise draw them like typed values.
    static QColor placeholderColor();
    static void tintPlaceholder(QLineEdit *edit);
};
