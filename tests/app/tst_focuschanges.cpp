// The changes a window makes to itself, made while the keyboard focus (and
// with it the focus mark) is on each of its controls in turn: nothing may
// crash nor leave a report of the sanitized build. The main page: its camera
// selected and unselected by clicks on the tile, its camera layout and its
// page changed, with the focus in each control of the PTZ panel. Every window
// of the catalogue (LookCatalogue): the language changed and back, the
// control's panel disabled and enabled again, and the window closed with the
// focus on its last stop. Offscreen, the focus brought by Tab.
#include "LookCatalogue.h"

#include <CameraLabel.h>
#include <ClickableLabel.h>
#include <DeviceMonitor.h>
#include <DialogMainPage.h>
#include <PtzControlPanel.h>
#include <TreePaths.h>
#include <ViewTestKit.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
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

// The translation the program loads for the locale.
QString qmFile(const QString &locale)
{
    return (VANTIRO_QM_DIR + QStringLiteral("/Vantiro_%1.qm")).arg(locale);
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

    // Every window: with the focus on each of its stops, the language is
    // changed and back and the stop's panel is disabled and enabled; then
    // the window is closed with the focus on its last stop. The dialogs of
    // the catalogue, then the main page's pages and the other windows.
    void dialogs_data() { addRows(LookCatalogue::names()); }
    void dialogs() { everyChangeAtEachStop(); }
    void pagesAndOthers_data() { addRows(LookCatalogue::pageNames() + LookCatalogue::otherNames()); }
    void pagesAndOthers() { everyChangeAtEachStop(); }

private:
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
