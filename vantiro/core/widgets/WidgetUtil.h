#pragma once

#include <QColor>
#include <QString>

#include <QList>

#include <functional>
#include <memory>

class BasicStyledItemDelegate;
class ClickableLabel;
class QAbstractItemView;
class QFrame;
class QObject;
class QTableView;
class QTableWidget;
class QWidget;

// The widget side of the program's utilities: style sheets in the layout's size,
// the no-focus delegate, clickable-label wiring, table clearing and the two
// modal message boxes. Holders keep one as a member; most operations are static.
class WidgetUtil
{
public:
    WidgetUtil();
    ~WidgetUtil();
    WidgetUtil(const WidgetUtil &) = delete;
    WidgetUtil &operator=(const WidgetUtil &) = delete;

    // The text of ":/resource/qss/<fileName>", or "" when it cannot be opened.
    static QString readStyleSheet(const QString &fileName);

    // Appends the check-box sheet of the layout to the widget's sheet.
    static void setCheckboxStyle(QWidget *widget);
    static void setRadioButtonStyle(QWidget *widget);
    // Replaces the widget's sheet with the slider sheet of the layout.
    static void setSliderStyle(QWidget *widget);
    static void setTableHeaderStyle(QWidget *widget);
    // Both scroll bars of a table in the program's look, the vertical one
    // starting below the header.
    static void setScrollBarStyle(QTableView *table);
    static void setScrollBarPadding(QTableView *table);
    static QString tableVerticalScrollBarSheet();
    static QString tableHorizontalScrollBarSheet();
    // The vertical bar sheet moved below a header of this height.
    static QString paddedScrollBarSheet(QString sheet, int headerHeight);

    // One shared delegate per WidgetUtil; it lives as long as this object.
    void setNoFocusDelegate(QAbstractItemView *view);
    BasicStyledItemDelegate *noFocusDelegate() const { return delegate.get(); }

    static void setNoFrame(QFrame *frame);
    static void setWidgetBackground(QWidget *widget, const QColor &background, const QColor *text);
    static void emptyWidgetHook(QWidget *widget, bool on);

    // Connects the label's four signals to slots given by signature (SLOT(...));
    // a null signature is skipped. clicked goes queued.
    static void connectClickableLabel(ClickableLabel *label, QObject *receiver, const char *pressedSlot,
                                      const char *clickedSlot, const char *enterSlot, const char *leaveSlot);

    // Acts on each of the widgets as listed, passing over any that an earlier
    // act took away: a control disabled while it has the focus hands the
    // focus on, and what follows the focus may remove a widget of the list.
    static void forEachWidget(const QList<QWidget *> &widgets, const std::function<void(QWidget *)> &act);
    // The same over every widget below the parent, at all depths.
    static void forEachChild(const QWidget *parent, const std::function<void(QWidget *)> &act);

    // Deletes every cell widget and item; the row and column counts stay.
    static void clearTableWidget(QTableWidget *table);

    // Cuts every connection from the owner's children to the owner. A window's
    // destructor calls it first: QWidget's destructor, which runs after it,
    // hides a window taken down while shown (the program closing under it),
    // and the field that has the focus then reports its leaving, to a window
    // whose own part is gone by then.
    static void cutChildLinks(QObject *owner);

    // The program's modal message box (labelMode: message on the label page;
    // whole: the box grows until a long message on that page fits).
    static void showMessage(const QString &title, const QString &text, QWidget *parent,
                            bool labelMode = true, bool whole = false);
    // The yes/no box; true when its OK button closed it. Empty button texts keep
    // "OK" and "Cancel".
    static bool askYesNo(const QString &title, const QString &text, QWidget *parent,
                         const QString &okText = QString(), const QString &cancelText = QString());
    // The yes/no box before an action that cannot be taken back (a restart,
    // a power switch, a delete): Cancel is its default button, so Return
    // alone never acts. True when OK closed it.
    static bool askBeforeActing(const QString &title, const QString &text, QWidget *parent);

private:
    std::unique_ptr<BasicStyledItemDelegate> delegate;
};
