#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

class QLineEdit;

// The one place of the dark theme's control styles that every window shares:
// check boxes and radio buttons with visible checked and unchecked states,
// spin boxes with their arrows (the check-box, radio-button and spin-box
// sheets of the layout, set on the application, so that a form's own sheet
// only adds to them), placeholder texts dimmer than typed values, the blue
// edge of the text field that has the focus, and the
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
    // Text fields show the focus by a blue edge, as the cruise, rule and
    // filter fields' own sheets draw it, whichever sheet styles them: the
    // field's own sheet gets the rule (it overrides the form's border).
    // Read-only fields, and those with a focus look of their own, are left.
    static const char *fieldFocusRule();
    static void edgeFieldFocus(QLineEdit *edit);
};
