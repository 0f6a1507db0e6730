// The main page's navigation looks on their own: a plain window with the
// navigation labels, two real stacks that say which page and sub-page are
// shown, and the 1080 pictures. Which look a main tab gets from a press, a
// hover and a leave on each page, the log-out pictures, the sub-tab colours
// and divisions, and a missing picture.
#include <ClickableLabel.h>
#include <MainPagePictures.h>
#include <MainPageResources.h>
#include <MainTabBar.h>
#include <TestLogCapture.h>

#include <QLabel>
#include <QStackedWidget>
#include <QtTest>

#include <memory>

namespace {
// Compared with palette entries by exact equality. It is the sub-tab text colour in both the
// normal and the hovered state, and its 140 is the reference for the grey caption pixels.
const QColor Grey(140, 140, 140);
const QColor NormalBackground(26, 26, 26);
// Shared by a hovered and a pressed sub-tab, so the text colour alone tells those two states
// apart.
const QColor SelectedBackground(38, 38, 38);
const QColor SelectedText(30, 165, 255);
// Painted on a label before an action: the action left it alone if it stays.
const QColor Untouched(1, 2, 3);
} // namespace

// Calls the bar directly instead of sending mouse events, then reads back what was drawn: the
// "tabLook" property for main tabs, the pixmap for log-out and divisions, the palette for
// sub-tabs. Every test and every data row gets new widgets and a new bar from init(), so no look
// carries over.
class TstMainPageTabBar : public QObject
{
    Q_OBJECT

    TestLogCapture capture;
    // Owns the labels and both stacks as their parent. The bar is declared last and is therefore
    // destroyed first, so it does not outlive the widgets it was given.
    std::unique_ptr<QWidget> window;
    // Plain pointers to children of the window. They are valid only between init() and cleanup().
    MainPageForm form;
    QStackedWidget *setupStack = nullptr;
    MainPagePictures pictures;
    std::unique_ptr<MainTabBar> bar;

    // The window must exist before this is called, since it becomes the parent and later deletes
    // the widget.
    template<typename T> T *make(const char *name)
    {
        auto *widget = new T(window.get());
        widget->setObjectName(QLatin1String(name));
        return widget;
    }
    // Valid indexes are 0 to 2. A QStackedWidget makes the first page added to it current, so both
    // stacks start at index 0.
    static QStackedWidget *stackOfThree(QWidget *parent)
    {
        auto *stack = new QStackedWidget(parent);
        for (int i = 0; i < 3; ++i)
            stack->addWidget(new QWidget(stack));
        return stack;
    }
    // Follows the page order of the main stack: 0 camera, 1 setup. Anything else gives the manage
    // tab, so callers stay within 0 to 2.
    ClickableLabel *tab(int page) const
    {
        return page == 0 ? form.labelCameraBtn : page == 1 ? form.labelSetupBtn : form.labelManageBtn;
    }
    ClickableLabel *subTab(int subPage) const
    {
        return subPage == 0 ? form.labelDeviceBtn : subPage == 1 ? form.labelUserBtn : form.labelSystemBtn;
    }
    // The order matters: sub-tab k lies between entries k and k + 1, which the division test
    // relies on.
    QList<QLabel *> divisions() const
    {
        return {form.labelDivisionSetupDevice, form.labelDivisionSetupDeviceUser,
                form.labelDivisionSetupUserSystem, form.labelDivisionSetupSystem};
    }
    // A property that was never set reads as 0, not as -1, so an untouched tab is recognised only
    // after forgetLook().
    static int look(QLabel *label) { return label->property("tabLook").toInt(); }
    // Forgets a tab's look: -1 stays if nothing draws it.
    static void forgetLook(QLabel *label) { label->setProperty("tabLook", -1); }
    static QImage shown(QLabel *label) { return label->pixmap(Qt::ReturnByValue).toImage(); }
    // The round trip through QPixmap gives the loaded file the same pixel format as shown()
    // returns. QImage equality can fail on a differing format even when the pixels look the same.
    static QImage picture(const QString &path) { return QPixmap::fromImage(QImage(path)).toImage(); }
    static QColor background(QWidget *w) { return w->palette().color(QPalette::Window); }
    static QColor text(QWidget *w) { return w->palette().color(QPalette::WindowText); }
    // Gives both roles one colour, so a later change to either the background or the text shows
    // up. The other palette roles are kept.
    static void paint(QWidget *w, const QColor &colour)
    {
        QPalette palette = w->palette();
        palette.setColor(QPalette::Window, colour);
        palette.setColor(QPalette::WindowText, colour);
        w->setPalette(palette);
    }
    // Needs the form and setupStack filled first. Call it again after changing a picture path, so
    // that the test does not depend on a live bar noticing the change.
    void makeBar() { bar.reset(new MainTabBar(form, setupStack, pictures, 20)); }

private slots:
    // Runs once, ahead of the first init(), so the resources are requested before any picture is
    // loaded.
    void initTestCase() { MainPageResources::ensure(); }

    void init()
    {
        // Comes first because make() and stackOfThree() parent their widgets to it.
        window.reset(new QWidget);
        // Drops the pointers to the previous test's deleted widgets.
        form = MainPageForm();
        form.labelLogout = make<ClickableLabel>("labelLogout");
        form.labelCameraBtn = make<ClickableLabel>("labelCameraBtn");
        form.labelSetupBtn = make<ClickableLabel>("labelSetupBtn");
        form.labelManageBtn = make<ClickableLabel>("labelManageBtn");
        form.labelDeviceBtn = make<ClickableLabel>("labelDeviceBtn");
        form.labelUserBtn = make<ClickableLabel>("labelUserBtn");
        form.labelSystemBtn = make<ClickableLabel>("labelSystemBtn");
        form.labelDivisionSetupDevice = make<QLabel>("labelDivisionSetupDevice");
        form.labelDivisionSetupDeviceUser = make<QLabel>("labelDivisionSetupDeviceUser");
        form.labelDivisionSetupUserSystem = make<QLabel>("labelDivisionSetupUserSystem");
        form.labelDivisionSetupSystem = make<QLabel>("labelDivisionSetupSystem");
        form.stackedWidgetMain = stackOfThree(window.get());
        setupStack = stackOfThree(window.get());
        // Starts from fresh paths, because the missing-picture test overwrites one of them.
        pictures = MainPagePictures();
        pictures.initPicturePaths(1080);
        makeBar();
        // Cleared after the bar is built, so that only messages from the test body are counted.
        capture.clear();
    }
    void cleanup()
    {
        // The bar goes before the window because it was built with pointers to the window's
        // children.
        bar.reset();
        window.reset();
    }

    void initialLooksAreNormal()
    {
        // Both stacks are at index 0 here, yet tab 0 and sub-tab 0 are expected normal too: the
        // initial drawing selects nothing, and the selected look comes from showPageTab() and
        // showSubTab().
        bar->drawInitialLooks();
        for (int page = 0; page < 3; ++page)
            QCOMPARE(look(tab(page)), int(MainTabBar::TabNormal));
        QVERIFY(!bar->isCameraButtonPressedDrawn());
        QCOMPARE(shown(form.labelLogout), picture(pictures.logoutNormalPicture));
        for (int sub = 0; sub < 3; ++sub) {
            QCOMPARE(background(subTab(sub)), NormalBackground);
            QCOMPARE(text(subTab(sub)), Grey);
        }
        for (QLabel *division : divisions()) {
            QCOMPARE(shown(division), picture(pictures.divisionNormalPicture));
            QVERIFY(division->hasScaledContents());
        }
        QVERIFY(bar->missingPictures().isEmpty());
        QVERIFY(capture.matching("picture [").isEmpty());
    }

    // A press, hover or leave on each tab while each page is shown: the look it
    // draws, or -1 where the tab is left as it is.
    void tabLookPerState_data()
    {
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("expected");
        // Gives 27 rows. With page 1 shown, entering tab 2 expects TabHover, while entering tab 1
        // expects -1 because the shown page's tab does not react.
        for (int current = 0; current < 3; ++current) {
            for (int page = 0; page < 3; ++page) {
                const bool other = page != current;
                QTest::addRow("on %d, press %d", current, page)
                    << current << page << "press" << (other ? int(MainTabBar::TabPressed) : -1);
                QTest::addRow("on %d, enter %d", current, page)
                    << current << page << "enter" << (other ? int(MainTabBar::TabHover) : -1);
                QTest::addRow("on %d, leave %d", current, page)
                    << current << page << "leave" << (other ? int(MainTabBar::TabNormal) : -1);
            }
        }
    }
    void tabLookPerState()
    {
        QFETCH(int, current);
        QFETCH(int, page);
        QFETCH(QString, action);
        QFETCH(int, expected);
        bar->drawInitialLooks();
        // The stack index and the drawn look are both moved to the same page, so the action starts
        // from a consistent state.
        form.stackedWidgetMain->setCurrentIndex(current);
        bar->showPageTab(current);
        QCOMPARE(look(tab(current)), int(MainTabBar::TabPressed));

        // Only the tab under test is forgotten. The other two keep their real looks for the loop
        // at the end, which would catch an action that redraws a neighbour.
        forgetLook(tab(page));
        if (action == "press")
            bar->pressTab(page);
        else if (action == "enter")
            bar->enterTab(page);
        else
            bar->leaveTab(page);
        QCOMPARE(look(tab(page)), expected);
        // The other tabs keep their looks.
        for (int other = 0; other < 3; ++other) {
            if (other != page)
                QCOMPARE(look(tab(other)),
                         other == current ? int(MainTabBar::TabPressed) : int(MainTabBar::TabNormal));
        }
    }

    void showPageTabPressesOnlyThatTab_data()
    {
        QTest::addColumn<int>("page");
        for (int page = 0; page < 3; ++page)
            QTest::addRow("page %d", page) << page;
    }
    void showPageTabPressesOnlyThatTab()
    {
        QFETCH(int, page);
        bar->drawInitialLooks();
        // From each other page, as a switch does it: the stack first, then the looks.
        for (int from = 0; from < 3; ++from) {
            if (from == page)
                continue;
            form.stackedWidgetMain->setCurrentIndex(from);
            bar->showPageTab(from);
            form.stackedWidgetMain->setCurrentIndex(page);
            bar->showPageTab(page);
            for (int t = 0; t < 3; ++t)
                QCOMPARE(look(tab(t)), t == page ? int(MainTabBar::TabPressed) : int(MainTabBar::TabNormal));
            QCOMPARE(bar->isCameraButtonPressedDrawn(), page == 0);
        }
        // Shown again: the camera tab keeps the pressed look it drew; the
        // others are drawn pressed again.
        forgetLook(tab(page));
        // No page change happens before this call, so the result depends only on what the bar
        // remembers having drawn. isCameraButtonPressedDrawn() reports that memory for the camera
        // tab.
        bar->showPageTab(page);
        QCOMPARE(look(tab(page)), page == 0 ? -1 : int(MainTabBar::TabPressed));
        // Once forgotten, the camera tab is drawn again.
        bar->forgetCameraPressedLook();
        bar->showPageTab(page);
        QCOMPARE(look(tab(page)), int(MainTabBar::TabPressed));
        QCOMPARE(bar->isCameraButtonPressedDrawn(), page == 0);
    }

    void redrawTabsDrawsTheCurrentPagePressed_data()
    {
        QTest::addColumn<int>("current");
        for (int current = 0; current < 3; ++current)
            QTest::addRow("page %d", current) << current;
    }
    void redrawTabsDrawsTheCurrentPagePressed()
    {
        QFETCH(int, current);
        form.stackedWidgetMain->setCurrentIndex(current);
        bar->showPageTab(current);
        // All three are forgotten, so a tab that redrawTabs() skipped would still read -1 and
        // match neither expected look.
        for (int t = 0; t < 3; ++t)
            forgetLook(tab(t));
        bar->redrawTabs();
        for (int t = 0; t < 3; ++t)
            QCOMPARE(look(tab(t)), t == current ? int(MainTabBar::TabPressed) : int(MainTabBar::TabNormal));
        QCOMPARE(bar->isCameraButtonPressedDrawn(), current == 0);
    }

    void captionsAreDrawnOnThePictures()
    {
        // Draws a given look directly, whatever page is shown. The caption is detected in two
        // steps: the result differs from the bare picture, and the middle row holds a pixel of the
        // caption colour.
        bar->drawTabLabel(0, MainTabBar::TabPressed);
        const QImage pressed = shown(form.labelCameraBtn);
        QCOMPARE(pressed.size(), QSize(300, 52));
        QVERIFY(pressed != picture(pictures.cameraPressedPicture));
        bool white = false;
        // Scans row 26 of the 52 and stops at the first near-white pixel. The threshold excludes
        // the selected blue: qGray of (30, 165, 255) is only 132.
        for (int x = 0; x < pressed.width() && !white; ++x)
            white = qGray(pressed.pixel(x, pressed.height() / 2)) > 230;
        QVERIFY(white);

        bar->drawTabLabel(1, MainTabBar::TabHover);
        const QImage hovered = shown(form.labelSetupBtn);
        QVERIFY(hovered != picture(pictures.setupHoverPicture));
        bool grey = false;
        for (int x = 0; x < hovered.width() && !grey; ++x) {
            const QColor c = hovered.pixelColor(x, hovered.height() / 2);
            // Accepts 129 to 151 in each channel, which leaves room for the blended edges of
            // smoothed text but rejects white.
            grey = qAbs(c.red() - 140) < 12 && qAbs(c.green() - 140) < 12 && qAbs(c.blue() - 140) < 12;
        }
        QVERIFY(grey);
    }

    void logoutPictures()
    {
        // Whatever page is shown.
        form.stackedWidgetMain->setCurrentIndex(2);
        // Log-out has no page of its own, so no call is ignored as "already shown": each one
        // replaces the picture left by the call before.
        bar->pressLogout();
        QCOMPARE(shown(form.labelLogout), picture(pictures.logoutPressedPicture));
        bar->enterLogout();
        QCOMPARE(shown(form.labelLogout), picture(pictures.logoutHoverPicture));
        bar->leaveLogout();
        QCOMPARE(shown(form.labelLogout), picture(pictures.logoutNormalPicture));
    }

    // A press, hover or leave on each sub-tab while each sub-page is shown.
    void subTabColoursPerState_data()
    {
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("subPage");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QColor>("expectedBackground");
        QTest::addColumn<QColor>("expectedText");
        for (int current = 0; current < 3; ++current) {
            for (int sub = 0; sub < 3; ++sub) {
                // With sub-page 0 shown, pressing sub-tab 1 expects background 38 with blue text,
                // entering it expects background 38 with grey text, and leaving it expects 26 with
                // grey. Sub-tab 0 keeps the painted colour in all three cases.
                const bool other = sub != current;
                QTest::addRow("on %d, press %d", current, sub)
                    << current << sub << "press" << (other ? SelectedBackground : Untouched)
                    << (other ? SelectedText : Untouched);
                QTest::addRow("on %d, enter %d", current, sub)
                    << current << sub << "enter" << (other ? SelectedBackground : Untouched)
                    << (other ? Grey : Untouched);
                QTest::addRow("on %d, leave %d", current, sub)
                    << current << sub << "leave" << (other ? NormalBackground : Untouched)
                    << (other ? Grey : Untouched);
            }
        }
    }
    void subTabColoursPerState()
    {
        QFETCH(int, current);
        QFETCH(int, subPage);
        QFETCH(QString, action);
        QFETCH(QColor, expectedBackground);
        QFETCH(QColor, expectedText);
        // Moving the stack is enough to mark a sub-tab as current here; showSubTab() is not
        // called. Painting comes afterwards, so whatever the index change might draw is covered
        // and only the action is measured.
        setupStack->setCurrentIndex(current);
        paint(subTab(subPage), Untouched);
        if (action == "press")
            bar->pressSubTab(subPage);
        else if (action == "enter")
            bar->enterSubTab(subPage);
        else
            bar->leaveSubTab(subPage);
        QCOMPARE(background(subTab(subPage)), expectedBackground);
        QCOMPARE(text(subTab(subPage)), expectedText);
    }

    void showSubTabSelectsItsColoursAndDivisions_data()
    {
        QTest::addColumn<int>("subPage");
        for (int sub = 0; sub < 3; ++sub)
            QTest::addRow("sub-page %d", sub) << sub;
    }
    void showSubTabSelectsItsColoursAndDivisions()
    {
        QFETCH(int, subPage);
        bar->drawInitialLooks();
        // The setup stack stays at index 0, so for sub-pages 1 and 2 the colours must follow the
        // argument and not the stack.
        bar->showSubTab(subPage);
        for (int sub = 0; sub < 3; ++sub) {
            QCOMPARE(background(subTab(sub)), sub == subPage ? SelectedBackground : NormalBackground);
            QCOMPARE(text(subTab(sub)), sub == subPage ? SelectedText : Grey);
        }
        // The two divisions beside the sub-tab are pressed.
        const QList<QLabel *> all = divisions();
        for (int k = 0; k < all.size(); ++k) {
            // For sub-page 1, divisions 1 and 2 are pressed while 0 and 3 stay normal. The outer
            // sub-tabs also have two neighbours, since there are four divisions for three
            // sub-tabs.
            const bool beside = k == subPage || k == subPage + 1;
            QCOMPARE(shown(all.at(k)),
                     picture(beside ? pictures.divisionPressedPicture : pictures.divisionNormalPicture));
        }
    }

    void missingPictureShowsTheCaptionAndIsLoggedOnce()
    {
        // The path is replaced before the bar is rebuilt. The main stack is at page 0, so tab 1 is
        // not current and entering it really tries to load this picture.
        pictures.setupHoverPicture = QStringLiteral(":/nowhere/setup_hover.png");
        makeBar();
        bar->enterTab(1);
        QCOMPARE(form.labelSetupBtn->text(), QString("Setup"));
        // The second hover needs the same picture again, yet the list and the log must each still
        // hold a single entry.
        bar->enterTab(1);
        QCOMPARE(bar->missingPictures(), QStringList{pictures.setupHoverPicture});
        QCOMPARE(capture.matching("DialogMainPage::loadPicture ; picture [:/nowhere/setup_hover.png] missing")
                     .size(),
                 1);
        // The other pictures still load.
        bar->enterTab(2);
        // The look is still recorded as hover for a tab whose picture exists, and the missing list
        // does not grow.
        QCOMPARE(look(form.labelManageBtn), int(MainTabBar::TabHover));
        QCOMPARE(bar->missingPictures().size(), 1);
    }
};

// Creates the application object before the test object, which widgets and QPixmap need.
QTEST_MAIN(TstMainPageTabBar)
#include "tst_mainpagetabbar.moc"
