// A held key acts in the window where it was pressed only, over every window
// an operator meets (LookCatalogue): Space, then Return, held on each button
// (and each clickable label) that takes the focus, as a keyboard holds it, the
// first repeat read apart as X11 gives one (a release that clicks the button
// while the key is still down). Whatever window or menu the press opened, none
// of the key's repeats, nor its release, reaches any of its widgets: no field
// there gets a space, no button there is pressed by them.
#include "LookCatalogue.h"

#include <AppGlobals.h>
#include <ClickableLabel.h>
#include <HeldKey.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include <memory>

using LookCatalogue::Shown;

namespace {

// A control a held key acts on: a push or tool button, or a clickable label,
// shown, enabled and taking the focus.
bool isKeyTarget(const QWidget *widget)
{
    return (qobject_cast<const QPushButton *>(widget) || qobject_cast<const QToolButton *>(widget) ||
            qobject_cast<const ClickableLabel *>(widget)) &&
           widget->isVisible() && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus);
}

QString nameOf(const QWidget *widget)
{
    return widget->objectName().isEmpty() ? QLatin1String(widget->metaObject()->className())
                                          : widget->objectName();
}

// Counts the events of one key that reach a window's widgets: installed on
// each widget of a window that opens, it sees only what the program's own
// filters let through.
class KeyCounter : public QObject
{
public:
    explicit KeyCounter(int key) : key(key) {}
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if ((type == QEvent::KeyPress || type == QEvent::KeyRelease) &&
            static_cast<QKeyEvent *>(event)->key() == key)
            reached << QStringLiteral("%1 %2")
                           .arg(type == QEvent::KeyPress ? QStringLiteral("press") : QStringLiteral("release"),
                                watched->objectName().isEmpty()
                                    ? QLatin1String(watched->metaObject()->className())
                                    : watched->objectName());
        return QObject::eventFilter(watched, event);
    }
    const int key;
    QStringList reached;
};

// Watches the windows and menus that open while the key is held: each gets
// the counter on all its widgets, and each is closed once the key is up.
class OpenWatch : public QObject
{
public:
    explicit OpenWatch(int key) : counter(key)
    {
        qApp->installEventFilter(this);
        connect(&closer, &QTimer::timeout, this, &OpenWatch::closeOpen);
        closer.start(5);
    }
    ~OpenWatch() override { qApp->removeEventFilter(this); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto *widget = static_cast<QWidget *>(watched);
            if (widget->isWindow() && widget->windowType() != Qt::ToolTip && !keep.contains(widget) &&
                !opened.contains(widget)) {
                opened << widget;
                openedNames << QLatin1String(widget->metaObject()->className());
                widget->installEventFilter(&counter);
                for (QWidget *child : widget->findChildren<QWidget *>())
                    child->installEventFilter(&counter);
            }
        }
        return QObject::eventFilter(watched, event);
    }

    KeyCounter counter;
    QList<QPointer<QWidget>> keep;
    QList<QPointer<QWidget>> opened;
    QStringList openedNames;
    bool keyUp = false;

private:
    // Once the key is up, what it opened is closed: a menu, a box, a dialog.
    void closeOpen()
    {
        if (!keyUp)
            return;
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

// Tab, then Shift+Tab, by key through the window until the widget has the
// focus; false when neither reaches it.
bool tabTo(QWidget *window, QWidget *widget, int limit)
{
    for (int key : {Qt::Key_Tab, Qt::Key_Backtab})
        for (int i = 0; i < limit && QApplication::focusWidget() != widget; ++i)
            QTest::keyClick(window->windowHandle(), Qt::Key(key));
    return QApplication::focusWidget() == widget;
}

void addWindowRows()
{
    QTest::addColumn<QString>("window");
    for (const QString &name : LookCatalogue::names()) {
        // Qt's own file chooser is no form of the program's.
        if (name != QLatin1String("fileChooser"))
            QTest::newRow(qPrintable(name)) << name;
    }
}

} // namespace

class TstLookHeldKeys : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(LookCatalogue::useProgramFont()); }
    void cleanup() { appResolution = 1080; }

    void heldSpaceStaysInItsWindow_data() { addWindowRows(); }
    void heldSpaceStaysInItsWindow() { checkHeldKey(Qt::Key_Space); }
    void heldReturnStaysInItsWindow_data() { addWindowRows(); }
    void heldReturnStaysInItsWindow() { checkHeldKey(Qt::Key_Return); }

private:
    void checkHeldKey(Qt::Key key);
};

void TstLookHeldKeys::checkHeldKey(Qt::Key key)
{
    QFETCH(QString, window);
    std::unique_ptr<Shown> shown;
    QStringList targets;
    QStringList faults;
    QStringList opening;
    for (int index = 0; index == 0 || index < targets.size(); ++index) {
        // A window the last hold left shown serves the next control.
        if (!shown || !shown->top() || !shown->top()->isVisible()) {
            shown.reset();
            shown = std::make_unique<Shown>(window, 1080);
            QVERIFY(shown->top());
        }
        QWidget *top = shown->top();
        // The keyboard back from what the last hold opened.
        top->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(top, 10000));
        if (index == 0) {
            for (QWidget *widget : top->findChildren<QWidget *>())
                if (widget->window() == top && isKeyTarget(widget))
                    targets << nameOf(widget);
            if (targets.isEmpty())
                break;
        }
        const QString &target = targets.at(index);
        // The index-th of its name (several "•••" share one).
        QWidget *control = nullptr;
        int seen = 0;
        for (QWidget *widget : top->findChildren<QWidget *>()) {
            if (widget->window() != top || !isKeyTarget(widget) || nameOf(widget) != target)
                continue;
            if (targets.mid(0, index).count(target) == seen++) {
                control = widget;
                break;
            }
        }
        QVERIFY2(control, qPrintable(target));
        if (!tabTo(top, control, top->findChildren<QWidget *>().size()))
            control->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), control);

        OpenWatch watch(key);
        watch.keep << shown->widget() << top;
        int repeatsAtOpen = -1;
        // Up some repeats after a window opened, or after a few when none did.
        HeldKey held(
            top, key,
            [&] {
                if (repeatsAtOpen < 0 && !watch.opened.isEmpty())
                    repeatsAtOpen = held.repeats();
                // The release follows at once; then the watch may close what opened.
                watch.keyUp = repeatsAtOpen >= 0 ? held.repeats() >= repeatsAtOpen + 5 : held.repeats() >= 4;
                return watch.keyUp;
            },
            Qt::NoModifier, 15, 1);
        QTRY_VERIFY(held.isReleased());
        QTRY_VERIFY(!QApplication::activePopupWidget());
        QTRY_VERIFY(!QApplication::activeModalWidget() || watch.keep.contains(QApplication::activeModalWidget()));
        if (!watch.openedNames.isEmpty())
            opening << QStringLiteral("%1 -> %2").arg(target, watch.openedNames.join(QLatin1Char(' ')));
        // One press acts once: nothing it opened opens twice.
        QStringList once = watch.openedNames;
        once.removeDuplicates();
        if (once.size() != watch.openedNames.size())
            faults << QStringLiteral("%1 opened %2").arg(target, watch.openedNames.join(QLatin1Char(' ')));
        if (!watch.counter.reached.isEmpty())
            faults << QStringLiteral("%1 opened %2, where the held key reached %3")
                          .arg(target, watch.openedNames.join(QLatin1Char(' ')),
                               watch.counter.reached.join(QLatin1String(", ")));
    }
    qInfo("%s: %d controls; opening a window: %s", qPrintable(window), int(targets.size()),
          qPrintable(opening.join(QLatin1String("; "))));
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1String("\n"))));
}

int main(int argc, char **argv)
{
    ViewTestKit::initApplication();
    QApplication app(argc, argv);
    TstLookHeldKeys test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_lookheldkeys.moc"
