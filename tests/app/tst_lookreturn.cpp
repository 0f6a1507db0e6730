// Return in a field, over every window an operator meets that has fields
// (LookCatalogue), in both layouts: it presses only the window's own
// confirming button (its Save or OK), once, or nothing where the window has
// none; a field whose Return has an action of its own does that alone. No
// button that had the focus before (a row's Remove, a "•••", Cancel) is
// pressed by it, whatever the operator did before: each focusable button is
// given the focus in turn, then the focus is moved to each field, and Return
// is pressed by key through the window. Every button's clicks, every menu and
// window that opens, every table's rows and the window itself are watched.
//
// Then, window by window, what Return in a field does there: Add Group's name
// asks for the group, the NDI group's name saves it, a cruise step's field
// saves the steps whole, the log-in logs in; and a dialog made in code, with a
// row's button added while it is shown, follows the same rule.
#include "LookCatalogue.h"

#include <DialogCruiseSetting.h>
#include <DialogNDIGroupEdit.h>
#include <DialogGroupAddModify.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

using LookCatalogue::Shown;

namespace {

// What Return in a window's fields must do.
struct Expectation
{
    // The window's confirming button ("" where Return in a field presses
    // nothing).
    QString confirm;
    // Fields whose Return has an action of its own (a filter, the log-in):
    // they press no button, not even the confirming one, unless that action
    // is the confirming button itself (then they are not listed).
    QStringList ownReturn;
};

// The windows of the catalogue that have fields. A window with fields that
// is not listed fails the check, so that a new one is thought about.
const QHash<QString, Expectation> &expectations()
{
    static const QHash<QString, Expectation> table = {
        {QStringLiteral("login"), {QString(), {QStringLiteral("lineEditPassword")}}},
        {QStringLiteral("emailSetting"),
         {QString(), {QStringLiteral("lineEditMail"), QStringLiteral("lineEditMailConfirm")}}},
        {QStringLiteral("forgotPassword"), {QString(), {QStringLiteral("lineEditForgetMail")}}},
        {QStringLiteral("deviceAdd"), {QString(), {}}},
        {QStringLiteral("scheduleList"), {QString(), {QStringLiteral("lineEditFilter")}}},
        {QStringLiteral("scheduleEditor"), {QStringLiteral("btnSave"), {QStringLiteral("lineEditFilter")}}},
        {QStringLiteral("cruiseSetting"), {QStringLiteral("btnSave"), {}}},
        {QStringLiteral("ruleList"), {QString(), {QStringLiteral("lineEditFilter")}}},
        {QStringLiteral("recordingFile"), {QStringLiteral("btnSave"), {}}},
        {QStringLiteral("ruleMail"), {QString(), {}}},
        {QStringLiteral("userAdd"), {QString(), {}}},
        // Return in the name is the OK button.
        {QStringLiteral("groupAdd"), {QStringLiteral("toolButtonOK"), {}}},
        {QStringLiteral("groupDevices"), {QString(), {QStringLiteral("lineEditFilter")}}},
        {QStringLiteral("ndiGroupEdit"), {QStringLiteral("pushButtonOK"), {}}},
    };
    return table;
}

// A field the operator types into: a line edit, a spin box or an editable
// combo box, shown, enabled and writable.
bool isField(const QWidget *widget)
{
    if (!widget->isVisible() || !widget->isEnabled() || !(widget->focusPolicy() & Qt::TabFocus))
        return false;
    if (const auto *edit = qobject_cast<const QLineEdit *>(widget))
        return !edit->isReadOnly() && !qobject_cast<const QAbstractSpinBox *>(widget->parentWidget()) &&
               !qobject_cast<const QComboBox *>(widget->parentWidget());
    if (const auto *spin = qobject_cast<const QAbstractSpinBox *>(widget))
        return !spin->isReadOnly();
    if (const auto *combo = qobject_cast<const QComboBox *>(widget))
        return combo->isEditable();
    return false;
}

// A button the operator can give the focus (by Tab or a click beside it).
bool isFocusableButton(const QWidget *widget)
{
    return (qobject_cast<const QPushButton *>(widget) || qobject_cast<const QToolButton *>(widget)) &&
           widget->isVisible() && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus);
}

// "name" or, where several share it (a cruise step's two fields), "name#n".
QString label(const QList<QWidget *> &all, QWidget *widget)
{
    const QString name = widget->objectName().isEmpty() ? QLatin1String(widget->metaObject()->className())
                                                         : widget->objectName();
    int same = 0;
    int index = 0;
    for (QWidget *other : all) {
        const QString otherName = other->objectName().isEmpty()
                                      ? QLatin1String(other->metaObject()->className())
                                      : other->objectName();
        if (otherName != name)
            continue;
        if (other == widget)
            index = same;
        ++same;
    }
    return same > 1 ? QStringLiteral("%1#%2").arg(name).arg(index) : name;
}

// Tab, then Shift+Tab, by key through the window until the widget has the
// focus; false when neither reaches it.
bool tabTo(QWidget *window, QWidget *widget, int limit)
{
    for (int key : {Qt::Key_Tab, Qt::Key_Backtab})
        for (int i = 0; i < limit && QApplication::focusWidget() != widget; ++i)
            QTest::keyClick(window->windowHandle(), Qt::Key(key));
    return QApplication::focusWidget() == widget;
}

// Notes every menu and window that shows, and closes them (a modal one runs
// until it closes): menus and message boxes at once, other dialogs rejected.
class ShowWatch : public QObject
{
public:
    ShowWatch()
    {
        qApp->installEventFilter(this);
        connect(&closer, &QTimer::timeout, this, &ShowWatch::closeOpen);
        closer.start(5);
    }
    ~ShowWatch() override { qApp->removeEventFilter(this); }

    // Windows and menus shown since the last clear(), as class names.
    QStringList shown;
    // The windows under the check, which are not closed.
    QList<QPointer<QWidget>> keep;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(watched);
            if (widget->isWindow() && widget->windowType() != Qt::ToolTip && !keep.contains(widget))
                shown << QLatin1String(widget->metaObject()->className());
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void closeOpen()
    {
        if (QWidget *popup = QApplication::activePopupWidget()) {
            popup->close();
            return;
        }
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || keep.contains(modal))
            return;
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->reject();
        else
            modal->close();
    }
    QTimer closer;
};

// What a window holds that Return might change: every button's clicks (by
// label), every view's rows, whether it is shown.
struct Snapshot
{
    QMap<QString, int> clicks;
    QList<int> rows;
    bool visible = false;
};

// A window under the check, built afresh when the last Return changed it.
class Subject
{
public:
    Subject(const QString &name) : name(name) {}

    bool build()
    {
        shown.reset();
        shown = std::make_unique<Shown>(name);
        top = shown->top();
        if (!top)
            return false;
        if (!QTest::qWaitForWindowActive(top, 10000))
            return false;
        clicks.clear();
        const QList<QWidget *> all = top->findChildren<QWidget *>();
        for (QWidget *widget : all) {
            auto *button = qobject_cast<QAbstractButton *>(widget);
            if (!button || button->window() != top)
                continue;
            const QString key = label(all, button);
            QObject::connect(button, &QAbstractButton::clicked, [this, key] { ++clicks[key]; });
        }
        return true;
    }
    QList<QWidget *> widgets() const
    {
        QList<QWidget *> own;
        for (QWidget *widget : top->findChildren<QWidget *>())
            if (widget->window() == top)
                own << widget;
        return own;
    }
    QWidget *find(const QString &wanted, bool (*kind)(const QWidget *)) const
    {
        const QList<QWidget *> all = widgets();
        for (QWidget *widget : all)
            if (kind(widget) && label(all, widget) == wanted)
                return widget;
        return nullptr;
    }
    QStringList labels(bool (*kind)(const QWidget *)) const
    {
        const QList<QWidget *> all = widgets();
        QStringList result;
        for (QWidget *widget : all)
            if (kind(widget))
                result << label(all, widget);
        return result;
    }
    Snapshot snapshot() const
    {
        Snapshot now;
        now.clicks = clicks;
        if (top) {
            for (QAbstractItemView *view : top->findChildren<QAbstractItemView *>())
                if (view->window() == top && view->model())
                    now.rows << view->model()->rowCount();
            now.visible = top->isVisible();
        }
        return now;
    }

    const QString name;
    std::unique_ptr<Shown> shown;
    QPointer<QWidget> top;
    QMap<QString, int> clicks;
};

QString describe(const QMap<QString, int> &before, const QMap<QString, int> &after)
{
    QStringList pressed;
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        if (it.value() != before.value(it.key()))
            pressed << QStringLiteral("%1x%2").arg(it.key()).arg(it.value() - before.value(it.key()));
    return pressed.join(QLatin1Char(' '));
}

// Types the text by key through the window, as a keyboard does.
void typeText(QWidget *window, const QString &text)
{
    for (const QChar c : text)
        QTest::keyClick(window->windowHandle(), c.toLatin1());
}

} // namespace

class TstLookReturn : public QObject
{
    Q_OBJECT

private slots:
    // Every check runs at both layouts.
    void initTestCase_data() { LookCatalogue::addLayoutRows(); }
    void initTestCase() { QVERIFY(LookCatalogue::useProgramFont()); }

    void returnInAFieldPressesOnlyTheConfirmingButton_data();
    void returnInAFieldPressesOnlyTheConfirmingButton();
    void cruiseStepFieldSavesTheStepsWhole_data();
    void cruiseStepFieldSavesTheStepsWhole();
    void ndiGroupNameSavesTheGroup();
    void groupNameAsksForTheGroup();
    void logInByReturn();
    void codeMadeDialogFollowsTheRule_data();
    void codeMadeDialogFollowsTheRule();
};

void TstLookReturn::returnInAFieldPressesOnlyTheConfirmingButton_data()
{
    QTest::addColumn<QString>("window");
    for (const QString &name : LookCatalogue::names()) {
        // Qt's own file chooser is no form of the program's.
        if (name != QLatin1String("fileChooser"))
            QTest::newRow(qPrintable(name)) << name;
    }
}

void TstLookReturn::returnInAFieldPressesOnlyTheConfirmingButton()
{
    QFETCH(QString, window);
    ShowWatch watch;
    Subject subject(window);
    QVERIFY(subject.build());
    watch.keep << subject.shown->widget() << subject.top;
    const QStringList fields = subject.labels(isField);
    if (fields.isEmpty()) {
        QVERIFY2(!expectations().contains(window), "the window has no fields any more");
        return;
    }
    QVERIFY2(expectations().contains(window),
             qPrintable(QStringLiteral("a window with fields (%1) that the check does not know")
                            .arg(fields.join(QLatin1Char(' ')))));
    const Expectation expect = expectations().value(window);
    // The buttons that can take the focus, and first none of them.
    const QStringList sources = QStringList{QString()} + subject.labels(isFocusableButton);
    if (!expect.confirm.isEmpty())
        QVERIFY2(subject.find(expect.confirm, [](const QWidget *w) { return w->inherits("QAbstractButton"); }),
                 qPrintable(expect.confirm));
    for (const QString &own : expect.ownReturn)
        QVERIFY2(fields.contains(own), qPrintable(own + QStringLiteral(" is no field of the window")));

    QStringList faults;
    int reachedByKey = 0;
    int moves = 0;
    bool reusable = true;
    QElapsedTimer clock;
    clock.start();
    for (const QString &source : sources) {
        for (const QString &fieldName : fields) {
            if (!reusable) {
                QVERIFY(subject.build());
                watch.keep << subject.shown->widget() << subject.top;
            } else if (!subject.top->isVisible()) {
                // Closed by its confirming button: shown again as it was.
                subject.top->show();
            }
            if (reusable) {
                // The keyboard back from a box the last Return opened (the
                // offscreen window system tells no activation of a window
                // shown again).
                subject.top->activateWindow();
                QApplication::setActiveWindow(subject.top);
                QVERIFY(QTest::qWaitForWindowActive(subject.top, 10000));
            }
            QWidget *top = subject.top;
            const int limit = subject.widgets().size();
            // The operator gives the button the focus (Tab, or where Tab does
            // not reach it yet, the focus as Tab gives it), then goes on to
            // the field (Tab, or a click into it).
            if (!source.isEmpty()) {
                QWidget *button = subject.find(source, isFocusableButton);
                QVERIFY2(button, qPrintable(source));
                ++moves;
                if (tabTo(top, button, limit))
                    ++reachedByKey;
                else
                    button->setFocus(Qt::TabFocusReason);
                QCOMPARE(QApplication::focusWidget(), button);
            }
            QWidget *field = subject.find(fieldName, isField);
            QVERIFY2(field, qPrintable(fieldName));
            ++moves;
            if (tabTo(top, field, limit))
                ++reachedByKey;
            else
                QTest::mouseClick(field, Qt::LeftButton, Qt::NoModifier, field->rect().center());
            QCOMPARE(QApplication::focusWidget(), field);

            const Snapshot before = subject.snapshot();
            watch.shown.clear();
            QTest::keyClick(top->windowHandle(), Qt::Key_Return);
            QCoreApplication::processEvents();
            const Snapshot after = subject.snapshot();

            const QString where = QStringLiteral("%1 after %2: ")
                                      .arg(fieldName, source.isEmpty() ? QStringLiteral("no button") : source);
            const bool own = expect.ownReturn.contains(fieldName);
            const bool confirms = !expect.confirm.isEmpty() && !own;
            QMap<QString, int> expected = before.clicks;
            if (confirms)
                expected[expect.confirm] += 1;
            if (after.clicks != expected)
                faults << where + QStringLiteral("pressed [%1], expected [%2]")
                                      .arg(describe(before.clicks, after.clicks),
                                           confirms ? expect.confirm + QStringLiteral("x1") : QString());
            if (after.rows != before.rows)
                faults << where + QStringLiteral("rows changed");
            if (watch.shown.contains(QLatin1String("QMenu")))
                faults << where + QStringLiteral("a menu opened");
            if (!confirms && !own && !watch.shown.isEmpty())
                faults << where + QStringLiteral("opened %1").arg(watch.shown.join(QLatin1Char(' ')));
            if (!confirms && !own && !after.visible)
                faults << where + QStringLiteral("the window closed");
            // A window whose rows Return left as they were serves the next
            // field (shown again when its confirming button closed it).
            reusable = subject.top && after.rows == before.rows;
        }
    }
    qInfo("%s: %d fields after %d focus sources, %d of %d moves by Tab, %lld ms", qPrintable(window),
          int(fields.size()), int(sources.size()), reachedByKey, moves, clock.elapsed());
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1String("\n"))));
}

void TstLookReturn::cruiseStepFieldSavesTheStepsWhole_data()
{
    QTest::addColumn<int>("removeRow"); // the step whose Remove had the focus (-1: none)
    QTest::addColumn<int>("fieldRow");  // the step whose Go to field takes Return
    QTest::newRow("step 3's Remove, then step 1's field") << 2 << 0;
    QTest::newRow("step 1's field as the dialog opens") << -1 << 0;
    QTest::newRow("step 1's Remove, then step 2's field") << 0 << 1;
}

// Three steps; the operator Tabs to a step's Remove, on to a Go to field,
// types a preset and confirms it with Return: the dialog is saved with all
// three steps, the typed preset in its place.
void TstLookReturn::cruiseStepFieldSavesTheStepsWhole()
{
    QFETCH(int, removeRow);
    QFETCH(int, fieldRow);
    // The catalogue's cruise setting, with a third step.
    Shown shown(QStringLiteral("cruiseSetting"));
    QVERIFY(shown.widget());
    DialogCruiseSetting dialog(shown.rig.dids.value(0), {"1@10", "2@20", "3@30"});
    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog, 10000));
    auto *table = dialog.findChild<QTableWidget *>(QStringLiteral("tableWidget"));
    QVERIFY(table && table->rowCount() == 3);
    auto cellWidget = [table](int row, int column) -> QWidget * {
        QWidget *cell = table->cellWidget(row, column);
        if (cell && !qobject_cast<QLineEdit *>(cell))
            return cell->findChild<QPushButton *>();
        return cell;
    };
    const int limit = dialog.findChildren<QWidget *>().size();
    if (removeRow >= 0) {
        QWidget *remove = cellWidget(removeRow, 2);
        QVERIFY(remove);
        QVERIFY(tabTo(&dialog, remove, limit));
    }
    auto *field = qobject_cast<QLineEdit *>(cellWidget(fieldRow, 0));
    QVERIFY(field);
    QVERIFY(tabTo(&dialog, field, limit));
    field->selectAll();
    typeText(&dialog, QStringLiteral("7"));
    QTest::keyClick(dialog.windowHandle(), Qt::Key_Return);
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(finished.first().first().toInt(), 1);
    QStringList steps{"1@10", "2@20", "3@30"};
    steps[fieldRow] = QStringLiteral("7@%1").arg((fieldRow + 1) * 10);
    QCOMPARE(dialog.cruiseSteps, steps);
}

// The NDI group's name and remark typed, Return in the remark (after the
// operator had been on Cancel): the group is saved as typed.
void TstLookReturn::ndiGroupNameSavesTheGroup()
{
    Shown shown(QStringLiteral("ndiManager"));
    QVERIFY(shown.widget());
    DialogNDIGroupEdit editor{QString(), QString()};
    QSignalSpy finished(&editor, &QDialog::finished);
    editor.show();
    QVERIFY(QTest::qWaitForWindowActive(&editor, 10000));
    const int limit = editor.findChildren<QWidget *>().size();
    auto *name = editor.findChild<QLineEdit *>(QStringLiteral("editName"));
    auto *remark = editor.findChild<QLineEdit *>(QStringLiteral("editRemark"));
    auto *cancel = editor.findChild<QPushButton *>(QStringLiteral("pushButtonCancel"));
    QVERIFY(name && remark && cancel);
    QVERIFY(tabTo(&editor, cancel, limit));
    QVERIFY(tabTo(&editor, name, limit));
    typeText(&editor, QStringLiteral("Gallery"));
    QTest::keyClick(editor.windowHandle(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), remark);
    typeText(&editor, QStringLiteral("West wing"));
    QTest::keyClick(editor.windowHandle(), Qt::Key_Return);
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(finished.first().first().toInt(), 1);
    QCOMPARE(editor.groupName(), QStringLiteral("Gallery"));
    QCOMPARE(editor.groupRemark(), QStringLiteral("West wing"));
}

// Add Group: Return in the name is OK, which asks for the group once.
void TstLookReturn::groupNameAsksForTheGroup()
{
    Shown shown(QStringLiteral("groupAdd"));
    auto *dialog = qobject_cast<DialogGroupAddModify *>(shown.top());
    QVERIFY(dialog);
    QVERIFY(QTest::qWaitForWindowActive(dialog, 10000));
    QSignalSpy requests(dialog, &DialogGroupAddModify::requestGroupChange);
    auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("lineEditGroupName"));
    QVERIFY(name);
    QVERIFY(tabTo(dialog, name, dialog->findChildren<QWidget *>().size()));
    typeText(dialog, QStringLiteral("Hall"));
    QTest::keyClick(dialog->windowHandle(), Qt::Key_Return);
    QTRY_COMPARE(requests.count(), 1);
    QCOMPARE(dialog->findChild<QLineEdit *>(QStringLiteral("lineEditGroupName"))->text(), QStringLiteral("Hall"));
}

// The log-in window: Return in the password starts the log-in, which tells
// that the account or password is wrong.
void TstLookReturn::logInByReturn()
{
    Shown shown(QStringLiteral("login"));
    QWidget *window = shown.widget();
    QVERIFY(window);
    QVERIFY(QTest::qWaitForWindowActive(window, 10000));
    auto *user = shown.child<QLineEdit>("lineEditUserName");
    auto *password = shown.child<QLineEdit>("lineEditPassword");
    QVERIFY(user && password);
    const int limit = window->findChildren<QWidget *>().size();
    QVERIFY(tabTo(window, user, limit));
    typeText(window, QStringLiteral("qelvo"));
    QVERIFY(tabTo(window, password, limit));
    typeText(window, QStringLiteral("secret"));
    auto *refusal = shown.child<QLabel>("labelMessageLogin");
    QVERIFY(refusal && !refusal->isVisible());
    QTest::keyClick(window->windowHandle(), Qt::Key_Return);
    QTRY_VERIFY(refusal->isVisible());
}

void TstLookReturn::codeMadeDialogFollowsTheRule_data()
{
    QTest::addColumn<bool>("declaresDefault"); // OK is the dialog's default
    QTest::addColumn<bool>("rowAddedLater");   // Remove made while the dialog is shown
    QTest::newRow("no default, the row made before it shows") << false << false;
    QTest::newRow("no default, the row added while shown") << false << true;
    QTest::newRow("OK its default, the row added while shown") << true << true;
}

// A dialog made in code, without a form of its own, once the program has
// loaded one: a field, OK and a row's Remove. Return in the field after
// Remove had the focus presses OK where the dialog declares it its default
// and nothing where it declares none; Return on Remove itself presses it.
void TstLookReturn::codeMadeDialogFollowsTheRule()
{
    QFETCH(bool, declaresDefault);
    QFETCH(bool, rowAddedLater);
    Shown shown(QStringLiteral("about"));
    QVERIFY(shown.widget());
    QDialog dialog;
    auto *layout = new QVBoxLayout(&dialog);
    auto *field = new QLineEdit(&dialog);
    layout->addWidget(field);
    auto *ok = new QPushButton(QStringLiteral("OK"), &dialog);
    layout->addWidget(ok);
    if (declaresDefault)
        ok->setDefault(true);
    int confirmed = 0;
    int removed = 0;
    connect(ok, &QPushButton::clicked, [&confirmed] { ++confirmed; });
    auto addRow = [&] {
        auto *remove = new QPushButton(QStringLiteral("Remove"), &dialog);
        layout->addWidget(remove);
        connect(remove, &QPushButton::clicked, [&removed] { ++removed; });
        return remove;
    };
    QPushButton *remove = rowAddedLater ? nullptr : addRow();
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog, 10000));
    if (rowAddedLater) {
        remove = addRow();
        QTRY_VERIFY(remove->isVisible());
    }
    const int limit = 6;
    QVERIFY(tabTo(&dialog, remove, limit));
    QVERIFY(tabTo(&dialog, field, limit));
    QTest::keyClick(dialog.windowHandle(), Qt::Key_Return);
    QCOMPARE(removed, 0);
    QCOMPARE(confirmed, declaresDefault ? 1 : 0);
    QVERIFY(tabTo(&dialog, remove, limit));
    QTest::keyClick(dialog.windowHandle(), Qt::Key_Return);
    QCOMPARE(removed, 1);
    QCOMPARE(confirmed, declaresDefault ? 1 : 0);
}

int main(int argc, char **argv)
{
    ViewTestKit::initApplication();
    QApplication app(argc, argv);
    TstLookReturn test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_lookreturn.moc"
