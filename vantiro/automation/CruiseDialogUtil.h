#pragma once

#include <TargetEditorDialog.h>

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

class QDialog;
class QTableWidget;
class Util;
class WidgetUtil;

// What the two cruise dialogs share: the window frame, the look of their
// tables, the transparent cell containers and the layout-dependent values.
class CruiseDialogUtil
{
public:
    // One table column: its header and its width in the 1080 and 720 layouts.
    struct Column
    {
        QString header;
        int width1080 = 0;
        int width720 = 0;
    };

    // ":/picture/Picture/" or ":/picture720p/Picture_720p/".
    static QString pictureFolder();
    // ":/resource/qss/<name1080>" or "<name720>" as text; empty when missing.
    static QString layoutStyleSheet(const QString &name1080, const QString &name720);

    // Dialog window flags with a close button only, and the program's name as
    // the title until the dialog names itself (WindowTitle).
    static void frameDialog(QDialog *dialog);
    // Read-only whole-row single selection, no vertical header, last section
    // stretched, left-aligned headers, the program's header and scroll-bar
    // looks, the no-focus delegate, the layout's row height and fonts, and
    // the column widths (set after the columns were sized to their contents).
    static void setUpTable(QTableWidget *table, const QList<Column> &columns, WidgetUtil &widgetUtil,
                           const Util &util);
    // A transparent cell widget holding child at its left, without margins.
    static QWidget *transparentContainer(QWidget *child);

    // A cruise switched on without steps would do nothing: true (after
    // telling the operator, the box's parent given) when steps hold none the
    // cruise could run, so that the caller leaves the cruise off. The message
    // names the camera and stepsControl, the control that edits its steps as
    // the caller shows it (translated).
    static bool refuseCruiseWithoutSteps(const QStringList &steps, const QString &cameraName,
                                         const QString &cameraAddress, const QString &stepsControl,
                                         QWidget *parent);
    // text with the last words of each line kept together: a no-break space
    // before the last word, word joiners between the last Chinese characters.
    static QString keepLastWordsTogether(const QString &text);

    // A named child of a loaded form; logs at level 2 when it is missing.
    template<class T> static T *findFormChild(QWidget *form, const char *name, const char *owner)
    {
        return TargetEditorDialog::formChild<T>(form, QLatin1String(name), QLatin1String(owner));
    }
};
