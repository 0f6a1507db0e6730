// The changes a window makes to itself, made while the keyboard focus (and
// with it the focus mark) is on each of its controls in turn: nothing may
// crash nor leave a report of the sanitized build. The main page: its camera
// selected and unselected by clicks on the tile, its camera layout and its
// page changed, with the focus in each control of the PTZ panel. Every window
// of the catalogue (LookCatalogue): the language changed and back, the
// control's panel disabled and enabled again, and the window closed with the
// focus on its last stop. The windows whose rows the operator removes: a row
// removed by the window's own control with the focus inside that row.
// Offscreen, the focus brought by Tab.
#include "LookCatalogue.h"

#include <CameraLabel.h>
#include <ClickableLabel.h>
#include <DeviceMonitor.h>
#include <DeviceRowChecks.h>
#include <DeviceTableRows.h>
#include <DialogMainPage.h>
#include <DialogNDIManager.h>
#include <DialogTestKit.h>
#include <FocusMarkFrame.h>
#include <ModalAnswerer.h>
#include <PtzControlPanel.h>
#include <RowMenuDriver.h>
#include <SetupDevicePage.h>
#include <StackedWidgetSetup.h>
#include <TargetListDialog.h>
#include <TreePaths.h>
#include <ViewTestKit.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QTranslator>
#include <QtTest>

#include <algorithm>
#include <functional>

using LookCatalogue::Shown;

namespace {

// "class#name" of a control, for the messages.
QString describe(const QWidget *widget)
{
    if (!widget)
        return QStringLiteral("nothing");
    return QString::fromLatin1(widget->metaObject()->className()) + QLatin1Char('#') + widget->objectName();
}

// Whether Tab stops on the widget: shown, enabled, in the window itself.
bool tabStop(const QWidget *widget, const QWidget *window)
{
    return widget->window() == window && widget->isVisible() && widget->isEnabled() &&
           (widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy();
}

// Presses Tab in the window until the widget has the focus; false when a
// whole round never brought it there.
bool tabTo(QWidget *window, const QPointer<QWidget> &widget)
{
    for (int i = 0; i < 400; ++i) {
        if (!widget)
            return false;
        if (widget->hasFocus())
            return true;
        QTest::keyClick(window->windowHandle(), Qt::Key_Tab);
    }
    return widget && widget->hasFocus();
}

// The window's Tab stops in the order Tab visits them, from its first
// focus round back to it.
QList<QPointer<QWidget>> stopsByTab(QWidget *window)
{
    QList<QPointer<QWidget>> stops;
    if (!QApplication::focusWidget() || QApplication::focusWidget()->window() != window)
        QTest::keyClick(window->windowHandle(), Qt::Key_Tab);
    QWidget *first = QApplication::focusWidget();
    if (!first || first->window() != window)
        return stops;
    QWidget *now = first;
    for (int i = 0; i < 400 && now && now->window() == window && !stops.contains(now); ++i) {
        stops << now;
        QTest::keyClick(window->windowHandle(), Qt::Key_Tab);
        now = QApplication::focusWidget();
    }
    return stops;
}

// Offscreen, no window manager gives the activation back to a window when a
// dialog over it (an editor, a question, a warning the window queued) closes:
// the window activated again, as one would, until it is.
bool activeAgain(QWidget *window)
{
    return QTest::qWaitFor(
        [window] {
            if (window->isActiveWindow())
                return true;
            window->activateWindow();
            return false;
        },
        10000);
}

// The translation the program loads for the locale.
QString qmFile(const QString &locale)
{
    return (VANTIRO_QM_DIR + QStringLiteral("/Vantiro_%1.qm")).arg(locale);
}

// The control of the class in a table's cell: the cell widget itself, or the
// one inside its container.
template<class T> T *cellControl(QTableWidget *table, int row, int column)
{
    QWidget *cell = table && row >= 0 && row < table->rowCount() ? table->cellWidget(row, column) : nullptr;
    if (!cell)
        return nullptr;
    if (auto *own = qobject_cast<T *>(cell))
        return own;
    return cell->findChild<T *>();
}

bool clickCentre(QWidget *widget)
{
    if (!widget || !widget->isVisible() || !widget->isEnabled())
        return false;
    QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
    return true;
}

// A click on the named control of the window.
bool clickNamed(QWidget *window, const char *name)
{
    return clickCentre(window->findChild<QWidget *>(QLatin1String(name)));
}

// A row the operator removes with the window's own control while the keyboard
// focus is inside the row: the table the row is in, the row (made by the
// window's own Add where it must be), the control of the row Tab brings the
// focus to, and the removal as the operator makes it, the focus still there.
struct RowRemoval
{
    const char *window;
    const char *way;
    std::function<QTableWidget *(QWidget *top)> table;
    std::function<int(QWidget *top, QTableWidget *table)> row;
    std::function<QWidget *(QTableWidget *table, int row)> control;
    std::function<bool(QWidget *top, QTableWidget *table, int row)> remove;
    // What tells the row from the others (its step's key, its name).
    std::function<QString(const QTableWidget *table, int row)> key;
    // The window asks before it removes (answered OK by a click).
    bool asks;
    // The control goes with its row (the device page's boxes stay, for the
    // rows that move up).
    bool controlGoes;
    // The rows are in a list the window's button of that name opens
    // modally (of that class); none: in the window itself.
    const char *opener = nullptr;
    const char *listClass = nullptr;
    // The boxes making the row shows, some of them queued (a warning).
    int boxesOnMaking = 0;
};

QString itemText(const QTableWidget *table, int row, int column)
{
    const QTableWidgetItem *item = table->item(row, column);
    return item ? item->text() : QString();
}

// The cruise steps: two from the start, a third made by Add; a step's Remove
// takes it away at once, by a click (the focus stays in the step's field) or
// Space on the button Tab brought the focus to.
QTableWidget *cruiseTable(QWidget *top)
{
    return top->findChild<QTableWidget *>(QStringLiteral("tableWidget"));
}

QString cruiseKey(const QTableWidget *table, int row)
{
    const QTableWidgetItem *item = table->item(row, 3);
    return item ? item->data(Qt::UserRole).toString() : QString();
}

QPushButton *cruiseRemove(QTableWidget *table, int row)
{
    return cellControl<QPushButton>(table, row, 2);
}

int cruiseAdded(QWidget *top, QTableWidget *table)
{
    const int rows = table->rowCount();
    if (!clickCentre(top->findChild<QPushButton *>(QStringLiteral("btnAdd"))) ||
        table->rowCount() != rows + 1)
        return -1;
    return rows;
}

// Delete chosen in the menu of a row's "•••" button, opened by a click or by a
// key on the button that has the focus; the menu outlives its entry's run.
bool menuDelete(QToolButton *button, RowMenuDriver::Pick pick, RowMenuDriver::Open open)
{
    return bool(RowMenuDriver::choose(button, QStringLiteral("Delete"), pick, open));
}

// The NDI groups: Delete in a row's menu; the question asks first.
QTableWidget *ndiTable(QWidget *top)
{
    auto *manager = qobject_cast<DialogNDIManager *>(top);
    return manager ? manager->table() : nullptr;
}

QToolButton *ndiButton(QTableWidget *table, int row)
{
    return cellControl<QToolButton>(table, row, 2);
}

// The device setup page: the row's box checked by Space where Tab brought the
// focus, then the page's Delete clicked; the question asks first, and the
// page's rows are written anew.
SetupDevicePage *devicePage(QWidget *top)
{
    auto *setup = top->findChild<StackedWidgetSetup *>();
    return setup ? setup->devicePage() : nullptr;
}

QTableWidget *deviceTable(QWidget *top)
{
    SetupDevicePage *page = devicePage(top);
    return page ? page->deviceTable() : nullptr;
}

// The groups of the device setup page's group list: the table itself has the
// focus, the second row made current (and so chosen) by the arrow keys, and
// the list's Delete clicked; the question asks first and the table is built
// anew.
QTableWidget *groupTable(QWidget *top)
{
    return top->findChild<QTableWidget *>(QStringLiteral("tableWidgetGroup"));
}

// The users of the setup page's user page: one added by the page's Add
// through its editor; the table itself has the focus, the user's row made
// current by the arrow keys, and the page's Delete clicked; the question asks
// first, and the table is built anew from the main page's answer.
const QString addedUser = QStringLiteral("relief");

QTableWidget *userTable(QWidget *top)
{
    return top->findChild<QTableWidget *>(QStringLiteral("tableWidgetUser"));
}

int userAdded(QWidget *top, QTableWidget *table)
{
    auto *tab = top->findChild<ClickableLabel *>(QStringLiteral("labelUserBtn"));
    if (!clickCentre(tab) || !QTest::qWaitFor([table] { return table->isVisible(); }, 10000))
        return -1;
    bool filled = false;
    DialogTestKit::whenModal(
        [&filled](QWidget *editor) {
            const std::pair<const char *, QString> fields[] = {
                {"lineEditUserName", addedUser},
                {"lineEditPassword", QStringLiteral("Relief#2024")},
                {"lineEditConfirmPassword", QStringLiteral("Relief#2024")},
                {"lineEditEmail", QStringLiteral("relief@example.com")}};
            filled = true;
            for (const auto &field : fields) {
                auto *line = editor->findChild<QLineEdit *>(QLatin1String(field.first));
                filled = filled && line;
                if (line)
                    QTest::keyClicks(line, field.second);
            }
            filled = filled && clickNamed(editor, "toolButtonSaveUser");
            if (editor->isVisible())
                editor->close();
        },
        "DialogModifyUser");
    if (!clickNamed(top, "toolButtonAddUser") || !filled)
        return -1;
    for (int row = 0; row < table->rowCount(); ++row)
        if (itemText(table, row, 1) == addedUser)
            return row;
    return -1;
}

// The table that has the focus made current at the row by the arrow keys,
// then the window's button of that name clicked.
bool currentThenClick(QWidget *top, QTableWidget *table, int row, const char *button)
{
    for (int i = 0; i <= table->rowCount() && table->currentRow() != row; ++i)
        QTest::keyClick(top->windowHandle(), table->currentRow() < row ? Qt::Key_Down : Qt::Key_Up);
    return table->currentRow() == row && table->hasFocus() && clickNamed(top, button);
}

// The schedules and notification rules of the management page's lists, on
// the page's own engines: a row made by the list's Add through its editor, then
// removed by Delete in its menu; the question asks first, and the row goes
// when the engine has stored the change.
TargetListDialog *targetList(QWidget *top)
{
    return qobject_cast<TargetListDialog *>(top);
}

QTableWidget *targetTable(QWidget *top)
{
    TargetListDialog *list = targetList(top);
    return list ? list->getTable() : nullptr;
}

QString targetKey(const QTableWidget *table, int row)
{
    TargetListDialog *list = targetList(table->window());
    return list && row < list->getDeleteActionList().size()
               ? QString::number(list->getDeleteActionList().at(row)->data().toInt())
               : QString();
}

QToolButton *targetButton(QTableWidget *table, int row)
{
    return cellControl<QToolButton>(table, row, table->columnCount() - 1);
}

// The list's Add clicked and its editor filled in by fill and saved; the new
// row, or -1.
int targetAdded(QTableWidget *table, const char *editorClass, const std::function<bool(QWidget *)> &fill)
{
    TargetListDialog *list = targetList(table->window());
    if (!list)
        return -1;
    const int rows = table->rowCount();
    bool filled = false;
    DialogTestKit::whenModal(
        [&filled, fill](QWidget *editor) {
            filled = fill(editor) && clickNamed(editor, "btnSave");
            if (editor->isVisible())
                editor->close();
        },
        editorClass);
    if (!clickCentre(list->getAddButton()) || !filled || table->rowCount() != rows + 1)
        return -1;
    return rows;
}

int scheduleAdded(QWidget *, QTableWidget *table)
{
    // Sundays, power off, every camera.
    return targetAdded(table, "DialogDeviceControlSchedule", [](QWidget *editor) {
        return clickNamed(editor, "checkBox_Sun") && clickNamed(editor, "checkBox_OffTime") &&
               clickNamed(editor, "rbtnAll");
    });
}

int ruleAdded(QWidget *, QTableWidget *table)
{
    // On a lost connection, to one recipient, for every camera.
    return targetAdded(table, "DialogSystemNotiModify", [](QWidget *editor) {
        bool mailed = false;
        DialogTestKit::whenModal(
            [&mailed](QWidget *mail) {
                auto *line = mail->findChild<QLineEdit *>(QStringLiteral("lineEditMail"));
                if (line)
                    QTest::keyClicks(line, QStringLiteral("ops@example.com"));
                mailed = line && clickNamed(mail, "toolButtonOK");
                if (mail->isVisible())
                    mail->close();
            },
            "DialogSysNotiEmail");
        return clickNamed(editor, "checkBox_Connection") && clickNamed(editor, "btnSettingEmail") && mailed &&
               clickNamed(editor, "rbtnAll");
    });
}

const QList<RowRemoval> &rowRemovals()
{
    using RowMenuDriver::Open;
    using RowMenuDriver::Pick;
    static const auto first = [](QWidget *, QTableWidget *) { return 0; };
    static const QList<RowRemoval> cases = {
        {"cruiseSetting", "step's field, Remove clicked", cruiseTable, first,
         [](QTableWidget *t, int r) { return cellControl<QLineEdit>(t, r, 1); },
         [](QWidget *, QTableWidget *t, int r) { return clickCentre(cruiseRemove(t, r)); }, cruiseKey, false,
         true},
        {"cruiseSetting", "step's Remove, Space", cruiseTable,
         [](QWidget *, QTableWidget *t) { return t->rowCount() - 1; }, cruiseRemove,
         [](QWidget *top, QTableWidget *, int) {
             QTest::keyClick(top->windowHandle(), Qt::Key_Space);
             return true;
         },
         cruiseKey, false, true},
        {"cruiseSetting", "added step's field, Remove clicked", cruiseTable, cruiseAdded,
         [](QTableWidget *t, int r) { return cellControl<QLineEdit>(t, r, 0); },
         [](QWidget *, QTableWidget *t, int r) { return clickCentre(cruiseRemove(t, r)); }, cruiseKey, false,
         true},
        {"ndiManager", "group's button, menu clicked", ndiTable, [](QWidget *, QTableWidget *) { return 1; },
         ndiButton,
         [](QWidget *, QTableWidget *t, int r) {
             return menuDelete(ndiButton(t, r), Pick::Click, Open::Click);
         },
         [](const QTableWidget *t, int r) { return itemText(t, r, 0); }, true, true},
        {"ndiManager", "group's button, menu by keys", ndiTable, [](QWidget *, QTableWidget *) { return 2; },
         ndiButton,
         [](QWidget *, QTableWidget *t, int r) {
             return menuDelete(ndiButton(t, r), Pick::Keys, Open::Return);
         },
         [](const QTableWidget *t, int r) { return itemText(t, r, 0); }, true, true},
        {"deviceSetupPage", "device's box, Delete clicked", deviceTable, first,
         [](QTableWidget *t, int r) { return cellControl<QCheckBox>(t, r, 0); },
         [](QWidget *top, QTableWidget *t, int r) {
             QTest::keyClick(top->windowHandle(), Qt::Key_Space);
             auto *box = cellControl<QCheckBox>(t, r, 0);
             return box && box->isChecked() &&
                    clickCentre(top->findChild<QToolButton *>(QStringLiteral("toolButtonDeleteDevice")));
         },
         [](const QTableWidget *t, int r) { return itemText(t, r, DeviceTableRows::ColumnName); }, true,
         false},
        {"deviceSetupPage", "group list's table, Delete clicked", groupTable,
         [](QWidget *, QTableWidget *) { return 1; }, [](QTableWidget *t, int) { return t; },
         [](QWidget *top, QTableWidget *t, int r) {
             return currentThenClick(top, t, r, "toolButtonDeleteGroup");
         },
         [](const QTableWidget *t, int r) { return itemText(t, r, 1); }, true, false, "toolButtonGroup",
         "DialogModifyGroup"},
        {"deviceSetupPage", "added user's row in the table, Delete clicked", userTable, userAdded,
         [](QTableWidget *t, int) { return t; },
         [](QWidget *top, QTableWidget *t, int r) {
             return currentThenClick(top, t, r, "toolButtonDeleteUser");
         },
         [](const QTableWidget *t, int r) { return itemText(t, r, 1); }, true, false},
        {"managementPage", "added schedule's button, menu clicked", targetTable, scheduleAdded, targetButton,
         [](QWidget *, QTableWidget *t, int r) {
             return menuDelete(targetButton(t, r), Pick::Click, Open::Click);
         },
         targetKey, true, true, "btnScheduling", "DialogScheduling"},
        {"managementPage", "added rule's button, menu by keys", targetTable, ruleAdded, targetButton,
         [](QWidget *, QTableWidget *t, int r) {
             return menuDelete(targetButton(t, r), Pick::Keys, Open::Space);
         },
         targetKey, true, true, "btnSysNotifi", "DialogSystemNotification", 1},
    };
    return cases;
}

} // namespace

class TstFocusChanges : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(LookCatalogue::useProgramFont());
        QVERIFY2(korean.load(qmFile(QStringLiteral("ko_KR"))), qPrintable(qmFile(QStringLiteral("ko_KR"))));
    }

    // With the focus on each control of the PTZ panel, the selected camera's
    // tile is clicked again: the panel greys, the focus goes on, and the
    // next click selects the camera once more. The panel's stops in two
    // halves (two clicks for each wait out the tile's double click).
    void cameraUnselectedUnderTheFocus_data()
    {
        QTest::addColumn<int>("half");
        QTest::newRow("first half") << 0;
        QTest::newRow("second half") << 1;
    }
    void cameraUnselectedUnderTheFocus()
    {
        QFETCH(int, half);
        MainPage main;
        QVERIFY(main.open());
        QVERIFY(main.select(true));
        const QList<QPointer<QWidget>> stops = stopsByTab(main.page());
        QList<int> inPanel;
        for (int i = 1; i < stops.size(); ++i)
            if (main.inPanel(stops.at(i)))
                inPanel << i;
        QVERIFY2(inPanel.size() > 10, qPrintable(QString::number(inPanel.size())));
        const int middle = inPanel.size() / 2;
        for (int i : inPanel.mid(half == 0 ? 0 : middle, half == 0 ? middle : -1)) {
            const QPointer<QWidget> control = stops.at(i);
            QVERIFY(main.select(true));
            QVERIFY2(main.tabOnto(stops.at(i - 1), control), qPrintable(describe(control)));
            QVERIFY2(main.select(false), qPrintable(describe(control)));
            QVERIFY(control);
            QVERIFY2(!control->isEnabled(), qPrintable(describe(control)));
            QVERIFY(!control->hasFocus());
        }
        QVERIFY(main.select(true));
    }

    // With the focus on each control of the PTZ panel, the camera layout or
    // the main page's page is changed by its own button, in turn.
    void layoutAndPageChangedUnderTheFocus()
    {
        MainPage main;
        QVERIFY(main.open());
        QVERIFY(main.select(true));
        auto *sixteen = main.page()->findChild<QPushButton *>(QStringLiteral("btnSixteenth"));
        auto *quarter = main.page()->findChild<QPushButton *>(QStringLiteral("btnQuarter"));
        QVERIFY(sixteen && quarter);
        const QList<QPointer<QWidget>> stops = stopsByTab(main.page());
        int visited = 0;
        bool inSixteen = false;
        for (int i = 1; i < stops.size(); ++i) {
            const QPointer<QWidget> control = stops.at(i);
            if (!main.inPanel(control))
                continue;
            QVERIFY(main.select(true));
            QVERIFY2(main.tabOnto(stops.at(i - 1), control), qPrintable(describe(control)));
            if (visited % 2 == 0) {
                QTest::mouseClick(inSixteen ? quarter : sixteen, Qt::LeftButton);
                inSixteen = !inSixteen;
            } else {
                QVERIFY(main.clickTab("labelSetupBtn", 1));
                QVERIFY(!control || !control->hasFocus());
                QVERIFY(main.clickTab("labelCameraBtn", 0));
            }
            QVERIFY(control);
            ++visited;
        }
        QVERIFY2(visited > 10, qPrintable(QString::number(visited)));
    }

    // A row removed by the window's own control with the keyboard focus on a
    // control of that row: the window and the table stay, the row and its
    // control go, the focus mark goes with them and Tab goes on in the window.
    // The dialogs' rows, then those of the main page's setup and management
    // pages (each page built with a model of its own).
    void rowRemovedInDialogs_data() { addRemovalRows(LookCatalogue::names() + LookCatalogue::otherNames()); }
    void rowRemovedInDialogs() { rowRemovedUnderTheFocus(); }
    void rowRemovedOnSetupPage_data() { addRemovalRows({QStringLiteral("deviceSetupPage")}); }
    void rowRemovedOnSetupPage() { rowRemovedUnderTheFocus(); }
    void rowRemovedOnManagementPage_data() { addRemovalRows({QStringLiteral("managementPage")}); }
    void rowRemovedOnManagementPage() { rowRemovedUnderTheFocus(); }

    // Every window: with the focus on each of its stops, the language is
    // changed and back and the stop's panel is disabled and enabled; then
    // the window is closed with the focus on its last stop. The dialogs of
    // the catalogue, then the main page's pages and the other windows.
    void dialogs_data() { addRows(LookCatalogue::names()); }
    void dialogs() { everyChangeAtEachStop(); }
    void pagesAndOthers_data() { addRows(LookCatalogue::pageNames() + LookCatalogue::otherNames()); }
    void pagesAndOthers() { everyChangeAtEachStop(); }

private:
    static void addRemovalRows(const QStringList &windows)
    {
        QTest::addColumn<int>("index");
        for (int i = 0; i < rowRemovals().size(); ++i) {
            const RowRemoval &removal = rowRemovals().at(i);
            if (windows.contains(QLatin1String(removal.window)))
                QTest::newRow(qPrintable(QStringLiteral("%1: %2").arg(QLatin1String(removal.window),
                                                                      QString::fromUtf8(removal.way))))
                    << i;
        }
    }

    void rowRemovedUnderTheFocus()
    {
        QFETCH(int, index);
        const RowRemoval &removal = rowRemovals().at(index);
        QPointer<QWidget> window;
        {
            Shown shown(QString::fromLatin1(removal.window), 1080);
            QVERIFY(shown.widget());
            QWidget *top = shown.top();
            top->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(top, 10000));
            window = top;
            if (removal.opener) {
                // The list runs modally over the window: the removal runs
                // inside it, and the list is closed after it.
                QPointer<QWidget> list;
                bool listShown = false;
                DialogTestKit::whenModal(
                    [&](QWidget *modal) {
                        list = modal;
                        listShown = true;
                        removeUnderTheFocus(modal, removal);
                        if (list)
                            list->close();
                    },
                    removal.listClass);
                QVERIFY(clickCentre(top->findChild<QAbstractButton *>(QLatin1String(removal.opener))));
                QVERIFY(window);
                QVERIFY(listShown);
                QVERIFY(!list || !list->isVisible());
            } else {
                removeUnderTheFocus(top, removal);
            }
            if (QTest::currentTestFailed())
                return;
            top->close();
        }
        QVERIFY(window.isNull());
        QVERIFY(!QApplication::activeModalWidget());
    }

    // Brings the focus by Tab to the control of the removal's row in the
    // window (made there by Add where it must be), removes the row as the
    // operator does, and checks what stays and what goes.
    void removeUnderTheFocus(QWidget *top, const RowRemoval &removal)
    {
        const QPointer<QWidget> window = top;
        // Every box is answered, a question by a click on OK; the removal's
        // own are counted.
        ModalAnswerer answerer(true);
        answerer.setReply(ModalAnswerer::Reply::Click);
        const QPointer<QTableWidget> table = removal.table(top);
        QVERIFY(table);
        const int row = removal.row(top, table);
        QTRY_COMPARE_WITH_TIMEOUT(answerer.seen.size(), removal.boxesOnMaking, 10000);
        const int rows = table->rowCount();
        QVERIFY2(row >= 0 && row < rows, qPrintable(QStringLiteral("row %1 of %2").arg(row).arg(rows)));
        const QString key = removal.key(table, row);
        QVERIFY(!key.isEmpty());
        const QPointer<QWidget> control = removal.control(table, row);
        QVERIFY(control);
        QVERIFY(activeAgain(top));
        QVERIFY2(tabTo(top, control), qPrintable(describe(control)));

        const int seenBefore = answerer.seen.size();
        QVERIFY2(removal.remove(top, table, row), qPrintable(describe(control)));
        QVERIFY(window);
        QStringList asked;
        for (const ModalAnswerer::Seen &box : answerer.seen.mid(seenBefore))
            asked << box.kind + QLatin1Char('|') + box.text;
        QCOMPARE(asked.size(), removal.asks ? 1 : 0);
        if (removal.asks)
            QVERIFY2(asked.at(0).startsWith(QLatin1String("question|")), qPrintable(asked.at(0)));
        // The table may be built anew by the answer to the change.
        auto shownKeys = [&removal, top] {
            QStringList keys;
            const QTableWidget *now = removal.table(top);
            for (int r = 0; now && r < now->rowCount(); ++r)
                keys << removal.key(now, r);
            return keys;
        };
        QTRY_VERIFY_WITH_TIMEOUT(shownKeys().size() == rows - 1 && !shownKeys().contains(key), 10000);
        if (removal.controlGoes)
            QTRY_VERIFY_WITH_TIMEOUT(!control, 10000);
        QVERIFY(window);
        QVERIFY(!QApplication::activeModalWidget() || QApplication::activeModalWidget() == top);
        QVERIFY(activeAgain(top));
        // The focus goes on in the window, and only its control is marked.
        QTest::keyClick(top->windowHandle(), Qt::Key_Tab);
        QWidget *focus = QApplication::focusWidget();
        QVERIFY2(focus && focus->window() == top, qPrintable(describe(focus)));
        QTRY_VERIFY_WITH_TIMEOUT(
            [top] {
                const QList<FocusMarkFrame *> frames = top->findChildren<FocusMarkFrame *>();
                return std::all_of(frames.begin(), frames.end(), [](const FocusMarkFrame *frame) {
                    return frame->parentWidget() == QApplication::focusWidget();
                });
            }(),
            10000);
        QVERIFY(window);
    }

    static void addRows(const QStringList &names)
    {
        QTest::addColumn<QString>("name");
        for (const QString &name : names)
            QTest::newRow(qPrintable(name)) << name;
    }

    void everyChangeAtEachStop()
    {
        QFETCH(QString, name);
        QPointer<QWidget> window;
        {
            Shown shown(name, 1080);
            QVERIFY(shown.widget());
            QWidget *top = shown.top();
            top->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(top, 10000));
            window = top;
            const QList<QPointer<QWidget>> stops = stopsByTab(top);
            QVERIFY2(!stops.isEmpty() || !QApplication::focusWidget(), qPrintable(name));
            QPointer<QWidget> last;
            int visited = 0;
            for (const QPointer<QWidget> &stop : stops) {
                if (!stop || !tabStop(stop, top) || !tabTo(top, stop))
                    continue;
                last = stop;
                ++visited;
                QVERIFY(QCoreApplication::installTranslator(&korean));
                QVERIFY(window && stop);
                QVERIFY(QCoreApplication::removeTranslator(&korean));
                QVERIFY(window && stop);
                QPointer<QWidget> panel = stop->parentWidget();
                if (panel && panel != top && stop->hasFocus()) {
                    panel->setEnabled(false);
                    QVERIFY(window && stop && panel);
                    QVERIFY(!stop->hasFocus());
                    panel->setEnabled(true);
                    // Back where it was, as a click would put it, for Tab
                    // to go on from.
                    if (tabStop(stop, top))
                        stop->setFocus(Qt::MouseFocusReason);
                }
                QVERIFY(window && stop);
            }
            // Most stops stay while the others change (a choice may hide some).
            QVERIFY2(visited * 2 >= stops.size(),
                     qPrintable(QStringLiteral("%1 of %2").arg(visited).arg(stops.size())));
            if (last && tabStop(last, top) && tabTo(top, last))
                top->close();
        }
        QVERIFY(window.isNull());
        QVERIFY(!QApplication::activeModalWidget());
    }

    // The catalogue's main page on its camera page, and the tile of a camera
    // on it.
    class MainPage
    {
    public:
        bool open()
        {
            // No camera answers here: the checks of their power wait, so the
            // tile stays one that a click selects.
            DeviceMonitor::Intervals intervals;
            intervals.onlineCheckMs = 3600 * 1000;
            intervals.refreshMs = 3600 * 1000;
            DeviceMonitor::setIntervals(intervals);
            shown = std::make_unique<Shown>(QStringLiteral("cameraPage"), 1080);
            mainPage = qobject_cast<DialogMainPage *>(shown->widget());
            if (!mainPage)
                return false;
            mainPage->activateWindow();
            if (!QTest::qWaitForWindowActive(mainPage, 10000))
                return false;
            // The selected camera's tile when the page opens with one.
            for (CameraLabel *label : mainPage->findChildren<CameraLabel *>())
                if (label->isVisible() && label->cameraItem() && label->isClickable() &&
                    (!tile || label->cameraItem() == mainPage->ptzPanel()->selectedCamera()))
                    tile = label;
            return tile;
        }

        DialogMainPage *page() const { return mainPage; }
        bool selected() const { return tile && mainPage->ptzPanel()->selectedCamera() == tile->cameraItem(); }

        // A click on the tile, once the last click can no longer make a
        // double click with it (the tile's timer of one is stopped), until
        // the camera is selected (or not).
        bool select(bool on)
        {
            if (!tile)
                return false;
            if (selected() == on)
                return true;
            // The tile's own timer of a double click, stopped.
            const QList<QTimer *> timers =
                tile->findChildren<QTimer *>(QString(), Qt::FindDirectChildrenOnly);
            if (!QTest::qWaitFor(
                    [&timers] {
                        return std::none_of(timers.begin(), timers.end(),
                                            [](QTimer *t) { return t->isActive(); });
                    },
                    10000))
                return false;
            QTest::mouseClick(tile, Qt::LeftButton, Qt::NoModifier, tile->rect().center());
            return QTest::qWaitFor([this, on] { return selected() == on; }, 10000);
        }

        // Whether the widget is a control of the PTZ panel.
        bool inPanel(const QWidget *widget) const
        {
            auto *frame = mainPage->findChild<QWidget *>(QStringLiteral("frameControl"));
            return widget && frame && frame->isAncestorOf(widget);
        }

        // The focus brought to the control by Tab from the stop before it.
        bool tabOnto(const QPointer<QWidget> &before, const QPointer<QWidget> &control)
        {
            if (!control || !tabStop(control, mainPage))
                return false;
            if (before && tabStop(before, mainPage)) {
                before->setFocus(Qt::TabFocusReason);
                QTest::keyClick(mainPage->windowHandle(), Qt::Key_Tab);
            }
            return tabTo(mainPage, control);
        }

        // A click on a main tab (the page's label), and its page shown.
        bool clickTab(const char *label, int index)
        {
            auto *tab = mainPage->findChild<ClickableLabel *>(QLatin1String(label));
            auto *stack = mainPage->findChild<QWidget *>(QStringLiteral("stackedWidgetMain"));
            if (!tab || !stack)
                return false;
            QTest::mouseClick(tab, Qt::LeftButton);
            return QTest::qWaitFor(
                [stack, index] { return stack->property("currentIndex").toInt() == index; }, 10000);
        }

        ~MainPage()
        {
            shown.reset();
            DeviceMonitor::setIntervals({});
        }

    private:
        std::unique_ptr<Shown> shown;
        DialogMainPage *mainPage = nullptr;
        QPointer<CameraLabel> tile;
    };

    QTranslator korean;
};

int main(int argc, char **argv)
{
    ViewTestKit::initApplication();
    QApplication app(argc, argv);
    TstFocusChanges test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_focuschanges.moc"
