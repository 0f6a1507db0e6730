/*
 * Styles widgets for one of two layout sizes, wires labels, walks and clears widgets, and runs
 * modal message boxes. The sheet setters choose by the global resolution, read a resource file or
 * build the text in code, and then append to or replace the widget's own sheet. Table scroll bars
 * take two steps: a base sheet is set first, then its text is edited to start below the header.
 * The only state an object holds is its delegate, created on first use and lent to views.
 */
#include "WidgetUtil.h"

#include "BasicStyledItemDelegate.h"
#include "ClickableLabel.h"
#include "DialogShowMessage.h"
#include "DialogShowYesNoMessage.h"
#include "VantiroResources.h"

#include <AppGlobals.h>

#include <QFile>
#include <QFrame>
#include <QHeaderView>
#include <QPointer>
#include <QScrollBar>
#include <QTableView>
#include <QTableWidget>

namespace {
bool is720()
{
    return appResolution == 720;
}

// The trailing slash matters, because the scroll bar sheets put the picture's file name straight
// after this text.
QString pictureFolder()
{
    return is720() ? QStringLiteral(":/picture720p/Picture_720p/") : QStringLiteral(":/picture/Picture/");
}

// Appending keeps rules the widget already has, but calling a setter twice on one widget adds the
// same text twice. An empty sheet, as from a file that could not be opened, changes nothing.
void appendSheet(QWidget *widget, const QString &sheet)
{
    if (widget && !sheet.isEmpty())
        widget->setStyleSheet(widget->styleSheet() + sheet);
}
} // namespace

WidgetUtil::WidgetUtil() = default;
WidgetUtil::~WidgetUtil() = default;

QString WidgetUtil::readStyleSheet(const QString &fileName)
{
    // Must come before the open: the sheets are found only once the resources are registered.
    ensureVantiroResources();
    QFile file(QStringLiteral(":/resource/qss/") + fileName);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

void WidgetUtil::setCheckboxStyle(QWidget *widget)
{
    appendSheet(widget, readStyleSheet(is720() ? QStringLiteral("checkbox_728.qss")
                                               : QStringLiteral("checkbox_1080.qss")));
}

void WidgetUtil::setRadioButtonStyle(QWidget *widget)
{
    // Only the 720 layout reads a file here; any other resolution gets a fixed indicator size from
    // the code.
    appendSheet(widget, is720() ? readStyleSheet(QStringLiteral("radiobutton_728.qss"))
                                : QStringLiteral("QRadioButton::indicator { width: 16px; height: 16px;}"));
}

void WidgetUtil::setSliderStyle(QWidget *widget)
{
    const QString sheet =
        readStyleSheet(is720() ? QStringLiteral("sliderbar_728.qss") : QStringLiteral("sliderbar_1080.qss"));
    // When the file cannot be read the widget keeps its present sheet instead of being left with
    // none.
    if (widget && !sheet.isEmpty())
        widget->setStyleSheet(sheet);
}

void WidgetUtil::setTableHeaderStyle(QWidget *widget)
{
    appendSheet(widget, readStyleSheet(is720() ? QStringLiteral("tableheader_720.qss")
                                               : QStringLiteral("tableheader_1080.qss")));
}

QString WidgetUtil::tableVerticalScrollBarSheet()
{
    const bool small = is720();
    // Each arg call fills the lowest-numbered marker left, so the order of the calls below must
    // match %1 to %4. Outside the 720 layout that gives width 20, radius 9 and least handle length
    // 60. The spelling of "padding-top:" and "sub-line:vertical{border-top:" matters too, as
    // paddedScrollBarSheet searches for exactly these.
    return QStringLiteral(
               "QScrollBar:vertical{width:%1px;background:transparent;padding-top:16px;padding-bottom:16px;"
               "border-left:1px solid #313131;border-right:1px solid #313131;}"
               "QScrollBar::handle:vertical{background:gray;border-radius:%2px;min-height:%3px;}"
               "QScrollBar::add-page:vertical,QScrollBar::sub-page:vertical{background:#313131;}"
               "QScrollBar::sub-line:vertical{border-top:0px solid #282828;height:16px;"
               "subcontrol-position:top;subcontrol-origin:margin;image:url(%4ptz_up_hover.png);}"
               "QScrollBar::add-line:vertical{height:16px;subcontrol-position:bottom;"
               "subcontrol-origin:margin;image:url(%4ptz_dw_hover.png);}")
        .arg(small ? 14 : 20)
        .arg(small ? 6 : 9)
        .arg(small ? 40 : 60)
        .arg(pictureFolder());
}

QString WidgetUtil::tableHorizontalScrollBarSheet()
{
    const bool small = is720();
    // One arg call replaces every %1, so a single value sets both side paddings, and likewise %3
    // serves both arrow pictures.
    return QStringLiteral(
               "QScrollBar:horizontal{background:#313131;padding-left:%1px;padding-right:%1px;}"
               "QScrollBar::handle:horizontal{background:gray;border-radius:6px;min-width:%2px;}"
               "QScrollBar::add-page:horizontal,QScrollBar::sub-page:horizontal{background:#313131;}"
               "QScrollBar::sub-line:horizontal{width:16px;subcontrol-position:left;"
               "subcontrol-origin:margin;image:url(%3ptz_left_hover.png);}"
               "QScrollBar::add-line:horizontal{width:16px;subcontrol-position:right;"
               "subcontrol-origin:margin;image:url(%3ptz_right_hover.png);}")
        .arg(small ? 11 : 16)
        .arg(small ? 50 : 70)
        .arg(pictureFolder());
}

// Rewrites two declarations in the sheet's text. With a header of 30, "padding-top:16px;" becomes
// "padding-top: 46px;" (the header plus the 16 of the arrow button) and the upper button's border
// grows from 0px to 30px. The new text still holds both search strings and the values come from
// headerHeight alone, so a second run replaces the first result and does not add to it.
QString WidgetUtil::paddedScrollBarSheet(QString sheet, int headerHeight)
{
    auto replacePart = [&sheet](const QString &start, const QString &replacement) {
        const int from = sheet.indexOf(start);
        // A sheet without this declaration, or without a semicolon after it, is left as it was.
        if (from < 0)
            return;
        const int end = sheet.indexOf(QLatin1Char(';'), from + start.size());
        if (end < 0)
            return;
        // The + 1 takes in the old semicolon, since the replacement brings its own.
        sheet.replace(from, end - from + 1, replacement);
    };
    replacePart(QStringLiteral("padding-top:"), QStringLiteral("padding-top: %1px;").arg(headerHeight + 16));
    replacePart(QStringLiteral("sub-line:vertical{border-top:"),
                QStringLiteral("sub-line:vertical{border-top: %1px solid #282828;").arg(headerHeight));
    return sheet;
}

void WidgetUtil::setScrollBarPadding(QTableView *table)
{
    if (!table || !table->verticalScrollBar() || !table->horizontalHeader())
        return;
    QScrollBar *bar = table->verticalScrollBar();
    // Uses the header's height at this moment, so a header that changes height later needs this
    // call again.
    bar->setStyleSheet(paddedScrollBarSheet(bar->styleSheet(), table->horizontalHeader()->height()));
}

void WidgetUtil::setScrollBarStyle(QTableView *table)
{
    if (!table)
        return;
    if (table->horizontalHeader())
        table->horizontalHeader()->setHighlightSections(false);
    table->verticalScrollBar()->setStyleSheet(tableVerticalScrollBarSheet());
    // Has to follow the line above, because it edits the sheet the bar already carries.
    setScrollBarPadding(table);
    table->horizontalScrollBar()->setStyleSheet(tableHorizontalScrollBarSheet());
}

void WidgetUtil::setNoFocusDelegate(QAbstractItemView *view)
{
    if (!view)
        return;
    // Made on the first request and then shared by the views given it through this object.
    if (!delegate)
        delegate = std::make_unique<BasicStyledItemDelegate>();
    // A view does not take ownership of its delegate, so the unique_ptr stays the sole owner and
    // this object should outlive the views' use of it.
    view->setItemDelegate(delegate.get());
}

void WidgetUtil::setNoFrame(QFrame *frame)
{
    if (frame)
        frame->setFrameShape(QFrame::NoFrame);
}

void WidgetUtil::setWidgetBackground(QWidget *widget, const QColor &background, const QColor *text)
{
    if (!widget)
        return;
    // Without auto-fill a child widget would not paint the palette's Window colour as its
    // background.
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, background);
    if (text)
        palette.setColor(QPalette::WindowText, *text);
    widget->setPalette(palette);
    widget->update();
}

void WidgetUtil::emptyWidgetHook(QWidget *, bool) {}

void WidgetUtil::connectClickableLabel(ClickableLabel *label, QObject *receiver, const char *pressedSlot,
                                       const char *clickedSlot, const char *enterSlot, const char *leaveSlot)
{
    if (!label || !receiver)
        return;
    // The slots are named by the caller, so this wiring goes by signature.
    if (pressedSlot)
        QObject::connect(label, SIGNAL(pressed()), receiver, pressedSlot);
    // Queued, so the slot runs from the event loop after the label has finished emitting; a slot
    // that closes or removes the label's window then does not do so beneath the label's own
    // handler.
    if (clickedSlot)
        QObject::connect(label, SIGNAL(clicked()), receiver, clickedSlot, Qt::QueuedConnection);
    if (enterSlot)
        QObject::connect(label, SIGNAL(mouseEnterWidget()), receiver, enterSlot);
    if (leaveSlot)
        QObject::connect(label, SIGNAL(mouseLeaveWidget()), receiver, leaveSlot);
}

void WidgetUtil::cutChildLinks(QObject *owner)
{
    // The search covers descendants at all depths, not just direct children. Their links to other
    // receivers stay in place.
    for (QObject *child : owner->findChildren<QObject *>())
        QObject::disconnect(child, nullptr, owner, nullptr);
}

void WidgetUtil::forEachWidget(const QList<QWidget *> &widgets, const std::function<void(QWidget *)> &act)
{
    // The guarded pointers turn null when their widget is destroyed, which is what lets the second
    // loop pass over it. All of them are set up before the first act runs.
    QList<QPointer<QWidget>> guarded;
    guarded.reserve(widgets.size());
    for (QWidget *widget : widgets)
        guarded << widget;
    for (const QPointer<QWidget> &widget : qAsConst(guarded))
        if (widget)
            act(widget.data());
}

void WidgetUtil::forEachChild(const QWidget *parent, const std::function<void(QWidget *)> &act)
{
    // The children are listed once at the start, so widgets that an act adds are not visited.
    if (parent)
        forEachWidget(parent->findChildren<QWidget *>(), act);
}

void WidgetUtil::clearTableWidget(QTableWidget *table)
{
    if (!table)
        return;
    for (int row = 0; row < table->rowCount(); ++row) {
        for (int column = 0; column < table->columnCount(); ++column) {
            if (table->cellWidget(row, column))
                table->removeCellWidget(row, column);
            // takeItem hands the item over to the caller, hence the delete; for a cell without an
            // item it returns null, and deleting null does nothing.
            delete table->takeItem(row, column);
        }
    }
}

void WidgetUtil::showMessage(const QString &title, const QString &text, QWidget *parent, bool labelMode,
                             bool whole)
{
    DialogShowMessage box(nullptr);
    // Re-parenting clears the window flags; setMessage makes it a dialog again.
    if (parent)
        box.setParent(parent);
    box.setTextMode(labelMode);
    box.setMessage(title, text);
    if (whole)
        box.fitToMessage();
    box.exec();
}

bool WidgetUtil::askYesNo(const QString &title, const QString &text, QWidget *parent, const QString &okText,
                          const QString &cancelText)
{
    DialogShowYesNoMessage box(nullptr);
    if (parent)
        box.setParent(parent);
    box.setMessage(title, text);
    if (!okText.isEmpty())
        box.setOkText(okText);
    if (!cancelText.isEmpty())
        box.setCancelText(cancelText);
    // Any other way of ending the dialog counts as no.
    return box.exec() == DialogShowYesNoMessage::ResultOk;
}

bool WidgetUtil::askBeforeActing(const QString &title, const QString &text, QWidget *parent)
{
    DialogShowYesNoMessage box(nullptr);
    if (parent)
        box.setParent(parent);
    box.setMessage(title, text);
    box.setCancelAsDefault();
    return box.exec() == DialogShowYesNoMessage::ResultOk;
}
