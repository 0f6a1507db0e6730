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
#include <QTranslator>
#include <QtTest>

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
    // next click selects the camera once more.
    void cameraUnselectedUnderTheFocus()
    {
        MainPage main;
        QVERIFY(main.open());
        QVERIFY(main.select(true));
        const QList<QPointer<QWidget>> controls = main.panelControls();
        QVERIFY(controls.size() > 10);
        for (const QPointer<QWidget> &control : controls) {
            QVERIFY(main.select(true));
            if (!control || !tabStop(control, main.page()))
                continue;
            QVERIFY2(tabTo(main.page(), control), qPrintable(describe(control)));
            QVERIFY2(main.select(false), qPrintable(describe(control)));
            QVERIFY(control);
            QVERIFY2(!control->isEnabled(), qPrintable(describe(control)));
            QVERIFY(!control->hasFocus());
        }
        QVERIFY(main.select(true));
    }

    // With the focus on each control of the PTZ panel, the camera layout and
    // the main page's page are changed by their own buttons.
    void layoutAndPageChangedUnderTheFocus()
    {
        MainPage main;
        QVERIFY(main.open());
        QVERIFY(main.select(true));
        auto *sixteen = main.page()->findChild<QPushButton *>(QStringLiteral("btnSixteenth"));
        auto *quarter = main.page()->findChild<QPushButton *>(QStringLiteral("btnQuarter"));
        QVERIFY(sixteen && quarter);
        const QList<QPointer<QWidget>> controls = main.panelControls();
        QVERIFY(controls.size() > 10);
        bool inSixteen = false;
        for (const QPointer<QWidget> &control : controls) {
            if (!main.selected())
                QVERIFY(main.select(true));
            if (!control || !tabStop(control, main.page()))
                continue;
            QVERIFY2(tabTo(main.page(), control), qPrintable(describe(control)));
            QTest::mouseClick(inSixteen ? quarter : sixteen, Qt::LeftButton);
            inSixteen = !inSixteen;
            QVERIFY(control);
            if (!tabStop(control, main.page()))
                continue;
            QVERIFY2(tabTo(main.page(), control), qPrintable(describe(control)));
            QVERIFY(main.clickTab("labelSetupBtn", 1));
            QVERIFY(main.clickTab("labelCameraBtn", 0));
            QVERIFY(control);
        }
    }

    // Every window: with the focus on each of its stops, the language is
    // changed and back and the stop's panel is disabled and enabled; then
    // the window is closed with the focus on its last stop.
    void everyWindow_data()
    {
        QTest::addColumn<QString>("name");
        for (const QString &name : LookCatalogue::allNames())
            QTest::newRow(qPrintable(name)) << name;
    }
    void everyWindow()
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
            for (const QPointer<QWidget> &stop : stops) {
                if (!stop || !tabStop(stop, top) || !tabTo(top, stop))
                    continue;
                last = stop;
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
                }
                QVERIFY(window && stop);
            }
            if (last && tabStop(last, top) && tabTo(top, last))
                top->close();
        }
        QVERIFY(window.isNull());
        QVERIFY(!QApplication::activeModalWidget());
    }

private:
    // The catalogue's main page on its camera page, and the tile of a camera
    // on it.
    class MainPage
    {
    public:
        bool open()
        {
            shown = std::make_unique<Shown>(QStringLiteral("cameraPage"), 1080);
            mainPage = qobject_cast<DialogMainPage *>(shown->widget());
            if (!mainPage)
                return false;
            mainPage->activateWindow();
            if (!QTest::qWaitForWindowActive(mainPage, 10000))
                return false;
            for (CameraLabel *label : mainPage->findChildren<CameraLabel *>())
                if (label->isVisible() && label->cameraItem() && label->isClickable()) {
                    tile = label;
                    break;
                }
            return tile;
        }

        DialogMainPage *page() const { return mainPage; }
        bool selected() const { return mainPage->ptzPanel()->selectedCamera() != nullptr; }

        // A click on the tile, once the last click can no longer make a
        // double click with it, until the camera is selected (or not).
        bool select(bool on)
        {
            if (!tile)
                return false;
            if (selected() == on)
                return true;
            QTest::qWait(tile->doubleClickInterval() + 20);
            QTest::mouseClick(tile, Qt::LeftButton, Qt::NoModifier, tile->rect().center());
            return QTest::qWaitFor([this, on] { return selected() == on; }, 10000);
        }

        // The PTZ panel's controls Tab stops on with a camera selected.
        QList<QPointer<QWidget>> panelControls() const
        {
            QList<QPointer<QWidget>> controls;
            auto *frame = mainPage->findChild<QWidget *>(QStringLiteral("frameControl"));
            if (!frame)
                return controls;
            for (QWidget *widget : frame->findChildren<QWidget *>())
                if (tabStop(widget, mainPage))
                    controls << widget;
            return controls;
        }

        // A click on a main tab (the page's label), and its page shown.
        bool clickTab(const char *label, int index)
        {
            auto *tab = mainPage->findChild<ClickableLabel *>(QLatin1String(label));
            auto *stack = mainPage->findChild<QWidget *>(QStringLiteral("stackedWidgetMain"));
            if (!tab || !stack)
                return false;
            QTest::mouseClick(tab, Qt::LeftButton);
            return QTest::qWaitFor([stack, index] { return stack->property("currentIndex").toInt() == index; },
                                   10000);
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
