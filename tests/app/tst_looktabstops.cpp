// Tab through every window an operator meets (LookCatalogue), offscreen in
// both layouts with the dark theme installed as the log-in window installs
// it: from the stop a window opens on, Tab visits every enabled, visible
// button and control of the window (a table's cell controls included) and
// comes back to that stop; every stop shows that it has the focus (its
// picture with the focus differs from its picture without, a text field's
// by its edge), by a mark on the control itself, clear of a check box's
// box; arrow keys move
// the focus within a group of radio buttons, and Tab enters a group on its
// chosen button.
#include "LookCatalogue.h"
#include "LookChecks.h"

#include <CheckboxHeader.h>
#include <ClickableLabel.h>
#include <DialogDeviceControlSchedule.h>
#include <FocusMarkFrame.h>
#include <TargetListDialog.h>
#include <ViewTestKit.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QScreen>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTableWidget>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <algorithm>

using LookCatalogue::Shown;

namespace {

// "class#name" of a widget, with the object names of its parents up to the
// window where it has none of its own.
QString describe(const QWidget *widget)
{
    if (!widget)
        return QStringLiteral("nothing");
    QString text = QString::fromLatin1(widget->metaObject()->className());
    const QWidget *named = widget;
    while (named && named->objectName().isEmpty() && !named->isWindow())
        named = named->parentWidget();
    if (named == widget)
        return text + QLatin1Char('#') + widget->objectName();
    return text + QStringLiteral(" in ") + (named ? named->objectName() : QString());
}

// What an operator works with: buttons, fields, drop-lists, sliders, spin
// boxes. Scroll bars and table headers go with their view.
bool isControl(const QWidget *widget)
{
    // A header's "select all" box, and Sort Device's arrows, which move
    // their row.
    if (const auto *box = qobject_cast<const CheckboxHeader *>(widget))
        return box->isCheckable();
    if (qobject_cast<const ClickableLabel *>(widget) && widget->window()->inherits("DialogSortDeviceList"))
        return true;
    if (qobject_cast<const QScrollBar *>(widget) || qobject_cast<const QHeaderView *>(widget))
        return false;
    return qobject_cast<const QAbstractButton *>(widget) || qobject_cast<const QComboBox *>(widget) ||
           qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget) ||
           qobject_cast<const QAbstractSlider *>(widget) || qobject_cast<const QTextEdit *>(widget) ||
           qobject_cast<const QPlainTextEdit *>(widget);
}

// Shown, enabled, in the window itself (not in a pop-up of its own) and not
// covered by another widget (a drop-list whose button lies over it).
bool usable(const QWidget *widget, const QWidget *window)
{
    if (widget->window() != window || !widget->isVisible() || !widget->isEnabled() ||
        widget->visibleRegion().isEmpty())
        return false;
    const QWidget *at = window->childAt(widget->mapTo(window, widget->rect().center()));
    return at && (at == widget || widget->isAncestorOf(at));
}

// Whether a read-only text field: it shows, it is not worked.
bool readOnlyText(const QWidget *widget)
{
    if (const auto *edit = qobject_cast<const QLineEdit *>(widget))
        return edit->isReadOnly();
    if (const auto *edit = qobject_cast<const QTextEdit *>(widget))
        return edit->isReadOnly();
    if (const auto *edit = qobject_cast<const QPlainTextEdit *>(widget))
        return edit->isReadOnly();
    return false;
}

// The widgets Tab must reach in the window: every usable control, and
// whatever else takes the focus by Tab.
QList<QWidget *> expectedStops(QWidget *window)
{
    QList<QWidget *> stops;
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        if (!usable(widget, window))
            continue;
        // Tab reaches whatever takes Tab; every control but read-only text
        // must take it.
        if ((isControl(widget) && !readOnlyText(widget)) || (widget->focusPolicy() & Qt::TabFocus))
            stops << widget;
    }
    return stops;
}

// The widget as its window shows it.
QImage picture(QWidget *widget)
{
    QWidget *window = widget->window();
    const QRect place(widget->mapTo(window, QPoint(0, 0)), widget->size());
    return window->grab(place).toImage().convertToFormat(QImage::Format_ARGB32);
}

int differingPixels(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return a.width() * a.height();
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            count += a.pixel(x, y) != b.pixel(x, y);
    return count;
}

// A text field that takes typing: a line edit of its own (not the field of
// a spin box or an editable drop-list), not read-only.
bool typingField(const QWidget *widget)
{
    const auto *edit = qobject_cast<const QLineEdit *>(widget);
    const QWidget *box = widget->parentWidget();
    return edit && !edit->isReadOnly() && !qobject_cast<const QAbstractSpinBox *>(box) &&
           !qobject_cast<const QComboBox *>(box);
}

// Whether the field's focus look is more than its caret: with no text
// chosen, the pictures with and without the focus differ by at least half
// the field's edge (a caret changes a short column of pixels only).
bool edgeChanges(const QImage &a, const QImage &b)
{
    return differingPixels(a, b) >= a.width() + a.height();
}

// Where the shown focus mark of a check box or radio button lies; empty
// for other controls, which it covers whole.
QRect markArea(QWidget *stop)
{
    if (!qobject_cast<QCheckBox *>(stop) && !qobject_cast<QRadioButton *>(stop))
        return QRect();
    for (const FocusMarkFrame *frame : stop->findChildren<FocusMarkFrame *>(QString(), Qt::FindDirectChildrenOnly))
        if (!frame->isHidden())
            return frame->geometry();
    return QRect();
}

// The picture with the area blanked out.
QImage outside(QImage image, const QRect &area)
{
    for (int y = qMax(0, area.top()); y <= qMin(image.height() - 1, area.bottom()); ++y)
        for (int x = qMax(0, area.left()); x <= qMin(image.width() - 1, area.right()); ++x)
            image.setPixel(x, y, 0);
    return image;
}

struct Walk
{
    QList<QWidget *> stops;
    bool closed = false;
    QStringList problems;
};

// Tab by key from the window's focus until it comes back; each stop's
// picture with the focus is compared with its picture once the focus is
// taken away (and then given back, for the next Tab).
Walk walkTab(QWidget *window, int limit)
{
    Walk walk;
    QWidget *first = QApplication::focusWidget();
    if (!first || first->window() != window || first == window) {
        walk.problems << QStringLiteral("opens with the focus on %1").arg(describe(first));
        QTest::keyClick(window->windowHandle(), Qt::Key_Tab);
        first = QApplication::focusWidget();
        if (!first || first->window() != window) {
            walk.problems << QStringLiteral("Tab reaches no stop");
            return walk;
        }
    }
    QWidget *now = first;
    for (int i = 0; i < limit; ++i) {
        walk.stops << now;
        // In sight, as a scroll area brings a stop Tab reaches (the window's
        // first stop, given the focus as it opens, may lie beyond it on the
        // offscreen platform's small screen).
        for (QWidget *up = now->parentWidget(); up && up != window; up = up->parentWidget())
            if (auto *area = qobject_cast<QScrollArea *>(up))
                area->ensureWidgetVisible(now, 0, 0);
        // Text chosen as the focus came would differ as well.
        if (typingField(now))
            static_cast<QLineEdit *>(now)->deselect();
        const QImage marked = picture(now);
        const QString placement = LookChecks::markProblem(now);
        if (!placement.isEmpty())
            walk.problems << placement;
        const QRect mark = markArea(now);
        now->clearFocus();
        const QImage bare = picture(now);
        // A check box's or radio button's mark goes round its box and text:
        // the focus shows by that alone, nothing else of the control changes
        // (a style's own focus frame drawn into a margin beside them).
        if (!mark.isEmpty() && differingPixels(outside(marked, mark), outside(bare, mark)) > 0)
            walk.problems << QStringLiteral("%1 changes outside its mark").arg(describe(now));
        now->setFocus(Qt::TabFocusReason);
        // One look for every text field: the edge, as the caret alone
        // is easily missed.
        if (typingField(now) && !edgeChanges(marked, bare))
            walk.problems << QStringLiteral("%1 shows the focus by its caret alone").arg(describe(now));
        if (differingPixels(marked, bare) < 8) {
            walk.problems << QStringLiteral("%1 shows no mark").arg(describe(now));
            const QString folder = qEnvironmentVariable("TABSTOPS_PICTURES");
            if (!folder.isEmpty()) {
                marked.save(QStringLiteral("%1/%2-focused.png").arg(folder, now->objectName()));
                bare.save(QStringLiteral("%1/%2-bare.png").arg(folder, now->objectName()));
            }
        }
        QTest::keyClick(window->windowHandle(), Qt::Key_Tab);
        QWidget *next = QApplication::focusWidget();
        if (next == first) {
            walk.closed = true;
            break;
        }
        if (!next || next->window() != window) {
            walk.problems << QStringLiteral("Tab from %1 leaves the window for %2").arg(describe(now), describe(next));
            break;
        }
        if (walk.stops.contains(next)) {
            walk.problems << QStringLiteral("Tab from %1 goes back to %2, not to %3")
                                 .arg(describe(now), describe(next), describe(first));
            break;
        }
        now = next;
    }
    if (!walk.closed && walk.problems.isEmpty())
        walk.problems << QStringLiteral("Tab does not come back in %1 stops").arg(limit);
    return walk;
}

// The radio buttons Tab treats as one stop with the button: its button
// group's, or the auto-exclusive ones beside it; the usable ones, in reading
// order. Empty for any other widget.
QList<QAbstractButton *> radioGroup(QWidget *widget)
{
    auto *radio = qobject_cast<QRadioButton *>(widget);
    if (!radio)
        return {};
    QList<QAbstractButton *> members;
    if (radio->group()) {
        members = radio->group()->buttons();
    } else if (radio->autoExclusive() && radio->parentWidget()) {
        for (QAbstractButton *button :
             radio->parentWidget()->findChildren<QAbstractButton *>(QString(), Qt::FindDirectChildrenOnly))
            if (button->autoExclusive() && button->isCheckable() && !button->group())
                members << button;
    }
    QWidget *window = radio->window();
    members.erase(std::remove_if(members.begin(), members.end(),
                                 [window](QAbstractButton *button) { return !usable(button, window); }),
                  members.end());
    std::sort(members.begin(), members.end(), [window](QAbstractButton *a, QAbstractButton *b) {
        const QPoint pa = a->mapTo(window, QPoint());
        const QPoint pb = b->mapTo(window, QPoint());
        return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
    });
    return members;
}

// Reached when the focus came to the widget or to the one it hands its
// focus to, or to one that hands its focus to it; a radio button also when
// it came to another of its group (arrow keys move within it).
bool reached(QWidget *widget, const QList<QWidget *> &stops)
{
    for (const QWidget *stop : stops) {
        if (stop == widget || stop == widget->focusProxy() || stop->focusProxy() == widget)
            return true;
    }
    for (QAbstractButton *member : radioGroup(widget))
        if (stops.contains(member))
            return true;
    return false;
}


// The radio button groups of the window, each in reading order.
QList<QList<QAbstractButton *>> radioGroups(QWidget *window)
{
    QList<QList<QAbstractButton *>> groups;
    for (QRadioButton *radio : window->findChildren<QRadioButton *>()) {
        const QList<QAbstractButton *> group = radioGroup(radio);
        if (group.size() > 1 && group.first() == radio)
            groups << group;
    }
    return groups;
}

// In each group of radio buttons reached by Tab, Down and Right take the
// focus (and the choice) to the next button in reading order and Up and Left
// to the one before, round the group: never out of it, whichever way the
// group is laid out. Down and Up from every button, Right and Left from the
// first.
QStringList arrowProblems(QWidget *window)
{
    QStringList problems;
    const struct
    {
        Qt::Key key;
        int step;
        const char *name;
    } arrows[] = {{Qt::Key_Down, 1, "Down"}, {Qt::Key_Up, -1, "Up"}, {Qt::Key_Right, 1, "Right"},
                  {Qt::Key_Left, -1, "Left"}};
    for (const QList<QAbstractButton *> &group : radioGroups(window)) {
        // Into the group by Tab, as the operator comes to it.
        auto inGroup = [&group] {
            return group.contains(qobject_cast<QAbstractButton *>(QApplication::focusWidget()));
        };
        for (int i = 0; i < 60 && !inGroup(); ++i)
            QTest::keyClick(window->windowHandle(), Qt::Key_Tab);
        if (!inGroup()) {
            problems << QStringLiteral("Tab never reaches %1").arg(describe(group.first()));
            continue;
        }
        // Tab comes in on the chosen button, where Space changes nothing.
        for (QAbstractButton *member : group)
            if (member->isChecked() && QApplication::focusWidget() != member)
                problems << QStringLiteral("Tab enters the group on %1, not on the chosen %2")
                                .arg(describe(QApplication::focusWidget()), describe(member));
        const int count = group.size();
        for (int i = 0; i < count; ++i) {
            for (const auto &arrow : arrows) {
                if (i > 0 && arrow.key != Qt::Key_Down && arrow.key != Qt::Key_Up)
                    continue;
                group.at(i)->setFocus(Qt::TabFocusReason);
                QTest::keyClick(window->windowHandle(), arrow.key);
                QAbstractButton *next = group.at((i + arrow.step + count) % count);
                // A choice may open a box first (the firmware dialog's
                // download warning); once it is gone the window is active
                // again, as a window manager makes it, with its focus.
                const bool settled = QTest::qWaitFor(
                    [window] {
                        if (!QApplication::activeWindow())
                            window->activateWindow();
                        const QWidget *focus = QApplication::focusWidget();
                        return !QApplication::activeModalWidget() && focus && focus->window() == window;
                    },
                    5000);
                if (!settled)
                    problems << QStringLiteral("%1 on %2 leaves the window without the focus")
                                    .arg(QLatin1String(arrow.name), describe(group.at(i)));
                else if (QApplication::focusWidget() != next)
                    problems << QStringLiteral("%1 on %2 goes to %3, not %4")
                                    .arg(QLatin1String(arrow.name), describe(group.at(i)),
                                         describe(QApplication::focusWidget()), describe(next));
                else if (!next->isChecked())
                    problems << QStringLiteral("%1 to %2 leaves it unchosen")
                                    .arg(QLatin1String(arrow.name), describe(next));
            }
        }
    }
    return problems;
}

// Tab by key until the control of that name has the focus.
bool tabToNamed(QWidget *window, const QString &name)
{
    auto there = [&name] {
        const QWidget *focus = QApplication::focusWidget();
        return focus && focus->objectName() == name;
    };
    for (int i = 0; i < 120 && !there(); ++i)
        QTest::keyClick(window->windowHandle(), Qt::Key_Tab);
    return there();
}

// Tab by key to the control of that name; a radio button that is not the
// chosen one of its group is reached, as the operator reaches it, by Tab into
// the group and Down on to it.
bool reachNamed(QWidget *window, const QString &name)
{
    auto *radio = window->findChild<QRadioButton *>(name);
    const QList<QAbstractButton *> group = radio ? radioGroup(radio) : QList<QAbstractButton *>();
    if (group.size() < 2)
        return tabToNamed(window, name);
    auto inGroup = [&group] {
        return group.contains(qobject_cast<QAbstractButton *>(QApplication::focusWidget()));
    };
    for (int i = 0; i < 120 && !inGroup(); ++i)
        QTest::keyClick(window->windowHandle(), Qt::Key_Tab);
    for (int i = 0; i < group.size() && inGroup() && QApplication::focusWidget() != radio; ++i)
        QTest::keyClick(window->windowHandle(), Qt::Key_Down);
    return QApplication::focusWidget() == radio;
}

// Notes each modal window that opens over the one under test (its class and
// its message or title) and closes it by Escape, as the operator would.
class ModalCloser : public QObject
{
public:
    explicit ModalCloser(QWidget *under) : under(under)
    {
        connect(&timer, &QTimer::timeout, this, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || modal == this->under || !modal->isVisible() || !modal->isActiveWindow())
                return;
            // A message box by its message, any other window by its title.
            const auto *message = modal->findChild<QLabel *>(QStringLiteral("labelMessageText"));
            seen << QStringLiteral("%1: %2").arg(QLatin1String(modal->metaObject()->className()),
                                                 message ? message->text() : modal->windowTitle());
            QTest::keyClick(modal->windowHandle(), Qt::Key_Escape);
        });
        timer.start(10);
    }
    QStringList seen;

private:
    QWidget *under;
    QTimer timer;
};

} // namespace

class TstLookTabStops : public QObject
{
    Q_OBJECT

private slots:
    // Every check runs at both layouts.
    void initTestCase_data() { LookCatalogue::addLayoutRows(); }
    void initTestCase()
    {
        QVERIFY(LookCatalogue::useProgramFont());
        // A caret that does not blink, so that two pictures of a field agree.
        QApplication::setCursorFlashTime(0);
    }

    // The dialogs of the screenshot set.
    void dialogs_data() { addRows(LookCatalogue::names()); }
    void dialogs() { checkWindow(); }

    void finishByKeyboard_data()
    {
        QTest::addColumn<QString>("name");
        // The controls Tab (and Down in a radio group) goes to, each then
        // pressed by Space.
        QTest::addColumn<QStringList>("presses");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("Cruise Setting saves") << "cruiseSetting" << QStringList{"btnSave"} << "accepted";
        QTest::newRow("a schedule saved")
            << "scheduleEditor" << QStringList{"checkBox_Mon", "checkBox_OnTime", "rbtnAll", "btnSave"}
            << "schedule";
        QTest::newRow("a schedule editor cancelled") << "scheduleEditor" << QStringList{"btnCancel"} << "closed";
        QTest::newRow("a rule's Save asks for a recipient")
            << "ruleEditorAll" << QStringList{"checkBox_Connection", "btnSave"}
            << "DialogShowMessage: Please enter at least an email for notification.";
        QTest::newRow("a rule's recipients") << "ruleEditorAll" << QStringList{"btnSettingEmail"}
                                             << "DialogSysNotiEmail: E-Mail Settings";
        QTest::newRow("a rule editor cancelled") << "ruleEditorAll" << QStringList{"btnCancel"} << "closed";
        QTest::newRow("Add Schedule") << "scheduleList" << QStringList{"btnAddSchedule"}
                                      << "DialogDeviceControlSchedule: Device Control Schedule";
        QTest::newRow("Add a rule") << "ruleList" << QStringList{"btnAddNoti"}
                                    << "DialogSystemNotiModify: Add Device to be Notified";
        QTest::newRow("the schedules' filter") << "scheduleList" << QStringList{"btnFilter", "btnApply"}
                                               << "filtered";
        QTest::newRow("the rules' filter") << "ruleList" << QStringList{"btnFilter", "btnApply"} << "filtered";
    }
    // The dialogs built round a table are finished from the keyboard alone:
    // Tab to each control in turn and Space on it.
    void finishByKeyboard()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, presses);
        QFETCH(QString, outcome);
        Shown shown(name);
        QVERIFY(shown.widget());
        QWidget *top = shown.top();
        top->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(top, 10000));
        QList<BraxelSchedule> schedules;
        if (auto *editor = qobject_cast<DialogDeviceControlSchedule *>(top))
            connect(editor, &DialogDeviceControlSchedule::signalScheduleModify, this,
                    [&schedules](int, const BraxelSchedule &schedule, const QList<int> &) { schedules << schedule; });
        ModalCloser closer(top);
        auto *list = qobject_cast<TargetListDialog *>(top);
        for (const QString &control : presses) {
            QVERIFY2(reachNamed(top, control), qPrintable(control));
            QTest::keyClick(top->windowHandle(), Qt::Key_Space);
            if (control == QLatin1String("btnFilter")) {
                // The panel opens with the focus on its first box, marked.
                QVERIFY(list && list->getFilterWidget()->isVisible());
                QWidget *focus = QApplication::focusWidget();
                QVERIFY(focus && list->getFilterWidget()->isAncestorOf(focus));
                QVERIFY(focus->findChild<FocusMarkFrame *>());
            }
        }
        if (outcome == QLatin1String("accepted")) {
            QTRY_VERIFY(!top->isVisible());
            QCOMPARE(static_cast<QDialog *>(top)->result(), 1);
        } else if (outcome == QLatin1String("closed")) {
            QTRY_VERIFY(!top->isVisible());
        } else if (outcome == QLatin1String("schedule")) {
            QTRY_COMPARE(schedules.size(), 1);
            QVERIFY(schedules.first().isMon && schedules.first().isPowerOn);
            QVERIFY(!schedules.first().isTue);
        } else if (outcome == QLatin1String("filtered")) {
            QVERIFY(!list->getFilterWidget()->isVisible());
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(list->getFilterButton()));
        } else {
            QTRY_COMPARE(closer.seen, QStringList{outcome});
        }
        if (outcome != QLatin1String("closed") && outcome != QLatin1String("accepted"))
            QVERIFY(top->isVisible());
    }

    // The device page's rows are ticked from the keyboard: Tab reaches each
    // row's box, Space ticks it and selects its row, and Tab on passes the
    // next row's box without selecting or unselecting any row (a table of
    // several selected rows toggled a row as its box got the focus).
    void deviceRowsByKeyboard()
    {
        Shown shown(QStringLiteral("deviceSetupPage"));
        QVERIFY(shown.widget());
        QWidget *top = shown.top();
        top->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(top, 10000));
        // The device table: the one whose row box Tab comes to.
        auto tableOfFocus = [] {
            QWidget *focus = QApplication::focusWidget();
            for (QWidget *up = focus; qobject_cast<QCheckBox *>(focus) && up; up = up->parentWidget())
                if (auto *found = qobject_cast<QTableWidget *>(up))
                    return found;
            return static_cast<QTableWidget *>(nullptr);
        };
        for (int i = 0; i < 60 && !tableOfFocus(); ++i)
            QTest::keyClick(top->windowHandle(), Qt::Key_Tab);
        QTableWidget *table = tableOfFocus();
        QVERIFY(table && table->rowCount() > 2);
        auto *edit = shown.child<QToolButton>("toolButtonEditDevice");
        auto *remove = shown.child<QToolButton>("toolButtonDeleteDevice");
        QVERIFY(edit && remove);
        auto rowOfFocus = [table] {
            QWidget *focus = QApplication::focusWidget();
            if (!qobject_cast<QCheckBox *>(focus) || !table->viewport()->isAncestorOf(focus))
                return -1;
            for (int row = 0; row < table->rowCount(); ++row)
                if (table->cellWidget(row, 0) && table->cellWidget(row, 0)->isAncestorOf(focus))
                    return row;
            return -1;
        };
        auto selectedRows = [table] {
            QList<int> rows;
            for (const QModelIndex &index : table->selectionModel()->selectedRows())
                rows << index.row();
            std::sort(rows.begin(), rows.end());
            return rows;
        };
        QCOMPARE(rowOfFocus(), 0);
        QVERIFY(QApplication::focusWidget()->findChild<FocusMarkFrame *>());
        QCOMPARE(selectedRows(), QList<int>());
        QTest::keyClick(top->windowHandle(), Qt::Key_Space);
        QVERIFY(static_cast<QCheckBox *>(QApplication::focusWidget())->isChecked());
        QTRY_COMPARE(selectedRows(), QList<int>{0});
        QTRY_VERIFY(edit->isEnabled());
        QTest::keyClick(top->windowHandle(), Qt::Key_Tab);
        QCOMPARE(rowOfFocus(), 1);
        QTest::qWait(50); // a queued selection change would come now
        QCOMPARE(selectedRows(), QList<int>{0});
        QTest::keyClick(top->windowHandle(), Qt::Key_Tab);
        QCOMPARE(rowOfFocus(), 2);
        QTest::keyClick(top->windowHandle(), Qt::Key_Space);
        QTRY_COMPARE(selectedRows(), (QList<int>{0, 2}));
        QTRY_VERIFY(!edit->isEnabled());
        QVERIFY(remove->isEnabled());
    }

    // The main page's pages, the live view and the other windows.
    void pagesAndOthers_data() { addRows(LookCatalogue::pageNames() + LookCatalogue::otherNames()); }
    void pagesAndOthers() { checkWindow(); }

private:
    static void addRows(const QStringList &names)
    {
        QTest::addColumn<QString>("name");
        for (const QString &name : names)
            QTest::newRow(qPrintable(name)) << name;
    }

    // From the stop the window opens on, Tab visits every usable control and
    // comes back; each stop shows its mark; arrow keys move round each group
    // of radio buttons.
    static void checkWindow()
    {
        QFETCH(QString, name);
        Shown shown(name);
        QVERIFY(shown.widget());
        QWidget *top = shown.top();
        // Without a window manager (Xvfb) nothing activates a new window.
        top->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(top, 10000));
        const QList<QWidget *> expected = expectedStops(top);
        // A window with nothing to work by keys (the live view's tiles).
        if (expected.isEmpty() && !QApplication::focusWidget())
            return;
        Walk walk = walkTab(top, expected.size() + 20);
        for (QWidget *widget : expected)
            if (!reached(widget, walk.stops))
                walk.problems << QStringLiteral("Tab never reaches %1 (focus policy %2)")
                                     .arg(describe(widget))
                                     .arg(int(widget->focusPolicy()));
        if (qEnvironmentVariableIsSet("TABSTOPS_VERBOSE")) {
            QStringList names;
            for (QWidget *stop : walk.stops)
                names << describe(stop);
            qInfo("stops: %s", qPrintable(names.join(QStringLiteral(", "))));
        }
        walk.problems << arrowProblems(top);
        QVERIFY2(walk.problems.isEmpty(), qPrintable(walk.problems.join(QLatin1Char('\n'))));
    }
};

namespace {

// The screen over the window (and the one above it), to
// <folder>/<window>-<control>-<layout>.png.
bool grab(const Shown &shown, const QString &folder, const char *window, const char *control, int layout)
{
    QTest::qWait(400); // the frames reach the X server
    QRect area = shown.widget()->frameGeometry();
    if (shown.window.above)
        area |= shown.window.above->frameGeometry();
    const QPixmap picture =
        QGuiApplication::primaryScreen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    return picture.save(QStringLiteral("%1/%2-%3-%4.png")
                            .arg(folder, QLatin1String(window), QLatin1String(*control ? control : "opened"))
                            .arg(layout));
}

// "--shots <folder> <layout>" (under Xvfb, QT_QPA_PLATFORM=xcb): pictures of
// the screen with the focus Tab brought to the named control of a window
// (and an arrow key on from there), for people to look at.
int writeShots(const QString &folder, int layout)
{
    const struct
    {
        const char *window;
        const char *control; // empty: as the window opens
        const char *down;    // reached by Down from the control
    } shots[] = {
        {"cruiseSetting", "btnSave", ""},
        {"cruiseSetting", "btnAdd", ""},
        {"ruleEditorAll", "btnSave", ""},
        {"ruleEditorAll", "btnSettingEmail", ""},
        {"scheduleEditor", "btnSave", ""},
        {"scheduleEditor", "comboBoxFilter", ""},
        {"ruleList", "btnAddNoti", ""},
        {"ruleList", "enable", ""},
        {"scheduleList", "btnAddSchedule", ""},
        {"scheduleList", "enable", ""},
        {"consent", "", ""},
        {"userAdd", "comboBoxType", ""},
        {"micSetting", "deviceBox", ""},
        {"micSetting", "volumeSlider", ""},
        {"firmwareUpdate", "radioButtonAutoUpdate", "radioButtonManualUpdate"},
        {"groupList", "tableWidgetGroup", ""},
        {"ipConflict", "labelFixMsg", ""},
        {"managementPage", "btnScheduling", ""},
        {"deviceSetupPage", "toolButtonAddDevice", ""},
        {"cameraPage", "btnQuarter", ""},
    };
    int failures = 0;
    for (const auto &shot : shots) {
        Shown shown(QString::fromLatin1(shot.window), layout);
        QWidget *top = shown.top();
        if (!top) {
            ++failures;
            continue;
        }
        top->activateWindow();
        if (!QTest::qWaitForWindowActive(top, 10000)) {
            ++failures;
            continue;
        }
        if (*shot.control && !tabToNamed(top, QLatin1String(shot.control))) {
            qWarning("%s: Tab never reaches %s", shot.window, shot.control);
            ++failures;
            continue;
        }
        if (!grab(shown, folder, shot.window, shot.control, layout))
            ++failures;
        if (!*shot.down)
            continue;
        QTest::keyClick(top->windowHandle(), Qt::Key_Down);
        // A choice may open a box (the firmware dialog's warning) first.
        const bool back = QTest::qWaitFor(
            [top, &shot] {
                if (!QApplication::activeWindow())
                    top->activateWindow();
                const QWidget *focus = QApplication::focusWidget();
                return !QApplication::activeModalWidget() && focus &&
                       focus->objectName() == QLatin1String(shot.down);
            },
            5000);
        if (!back || !grab(shown, folder, shot.window, shot.down, layout))
            ++failures;
    }
    return failures == 0 ? 0 : 3;
}

} // namespace

int main(int argc, char **argv)
{
    ViewTestKit::initApplication();
    QApplication app(argc, argv);
    if (argc == 4 && qstrcmp(argv[1], "--shots") == 0) {
        QDir().mkpath(QString::fromLocal8Bit(argv[2]));
        return writeShots(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt());
    }
    TstLookTabStops test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_looktabstops.moc"
