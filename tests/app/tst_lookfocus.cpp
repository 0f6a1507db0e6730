// The focus shows on the buttons of the windows an operator meets, offscreen
// in both layouts with the dark theme installed as the log-in window installs
// it: Tab by key onto a button of the device, user, group and NDI dialogs
// draws a mark along its edge over its own look, the next Tab takes it away
// and the button draws as before; the windows whose buttons show the focus by
// their own style sheet (the log-in windows, the message boxes) keep one mark.
#include "LookCatalogue.h"
#include "LookChecks.h"

#include <FocusMarkFrame.h>
#include <ViewTestKit.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QtTest>

using LookCatalogue::Shown;

namespace {

// The focus marks shown below the widget (the one the focus left is hidden at
// once and deleted later).
int shownMarks(const QWidget *widget)
{
    int count = 0;
    for (const FocusMarkFrame *frame : widget->findChildren<FocusMarkFrame *>())
        count += !frame->isHidden();
    return count;
}

// The widget as its window shows it (a button's clear parts show what lies
// below it).
QImage picture(QWidget *widget)
{
    QWidget *window = widget->window();
    const QRect place(widget->mapTo(window, QPoint(0, 0)), widget->size());
    return window->grab(place).toImage().convertToFormat(QImage::Format_ARGB32);
}

// The colour at the middle of each edge of the picture, when all four agree.
QColor edgeColour(const QImage &image)
{
    const int w = image.width();
    const int h = image.height();
    const QColor top = image.pixelColor(w / 2, 0);
    for (const QPoint &point : {QPoint(w / 2, h - 1), QPoint(0, h / 2), QPoint(w - 1, h / 2)})
        if (image.pixelColor(point) != top)
            return QColor();
    return top;
}

bool edgesWhite(const QImage &image)
{
    return edgeColour(image) == QColor(Qt::white);
}

// The two pictures differ only within the mark's width of the edge.
bool sameInside(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return false;
    const int inset = FocusMarkFrame::lineWidth() + 1;
    for (int y = inset; y < a.height() - inset; ++y)
        for (int x = inset; x < a.width() - inset; ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return false;
    return true;
}

// Tab by key in the window until the widget has the focus, or Shift+Tab
// where Tab goes round elsewhere (a table's cells keep Tab to themselves).
bool tabTo(QWidget *window, QWidget *widget)
{
    for (int key : {Qt::Key_Tab, Qt::Key_Backtab})
        for (int i = 0; i < 20 && QApplication::focusWidget() != widget; ++i)
            QTest::keyClick(window->windowHandle(), Qt::Key(key));
    return QApplication::focusWidget() == widget;
}

// Tab, or Shift+Tab where Tab stays, away from the widget.
bool tabAway(QWidget *window, QWidget *widget)
{
    for (int key : {Qt::Key_Tab, Qt::Key_Backtab}) {
        if (QApplication::focusWidget() == widget)
            QTest::keyClick(window->windowHandle(), Qt::Key(key));
    }
    return QApplication::focusWidget() != widget;
}

} // namespace

class TstLookFocus : public QObject
{
    Q_OBJECT

private slots:
    // Every check runs at both layouts.
    void initTestCase_data() { LookCatalogue::addLayoutRows(); }
    void initTestCase() { QVERIFY(LookCatalogue::useProgramFont()); }

    void tabShowsTheMark_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("keyLeaves"); // Tab or Shift+Tab takes the focus on
        // The buttons Tab reaches there. "settings1" is the first "•••" of a
        // row ("Public" has none); the table's cells keep Tab and Shift+Tab
        // to themselves once the focus is in one.
        struct Row
        {
            const char *window;
            const char *button;
            bool keyLeaves;
        };
        const Row rows[] = {
            {"deviceAdd", "toolButtonCancelDevice", true}, {"deviceAdd", "toolButtonSaveDevice", true},
            {"userAdd", "toolButtonCancelUser", true},     {"userAdd", "toolButtonSaveUser", true},
            {"groupAdd", "toolButtonOK", true},            {"groupDevices", "toolButtonCancelDevice", true},
            {"ndiManager", "btnAddGroup", true},           {"ndiManager", "settings1", false},
            {"ndiGroupEdit", "pushButtonCancel", true},    {"ndiGroupEdit", "pushButtonOK", true},
        };
        for (const Row &row : rows)
            QTest::addRow("%s %s", row.window, row.button)
                << QString::fromLatin1(row.window) << QString::fromLatin1(row.button) << row.keyLeaves;
    }
    // Tab onto the button marks its edge and leaves what it draws inside;
    // Tab (or Shift+Tab) on takes the mark away and the button draws as it
    // did before.
    void tabShowsTheMark()
    {
        QFETCH(QString, window);
        QFETCH(QString, button);
        QFETCH(bool, keyLeaves);
        Shown shown(window);
        QVERIFY(shown.widget());
        QWidget *top = shown.top();
        auto *target = shown.child<QAbstractButton>(qPrintable(button));
        QVERIFY(target);
        QVERIFY(target->isVisible() && target->isEnabled());
        QVERIFY(QTest::qWaitForWindowActive(top, 10000));
        // A window that opens with the button chosen shows the mark at once;
        // otherwise the button draws without it until Tab reaches it.
        QImage before;
        if (!target->hasFocus()) {
            before = picture(target);
            QVERIFY(!edgesWhite(before));
            QVERIFY(tabTo(top, target));
        }
        QTRY_VERIFY(edgesWhite(picture(target)));
        const QImage marked = picture(target);
        // Inside the mark the button draws what it draws with the focus.
        auto *frame = target->findChild<FocusMarkFrame *>();
        QVERIFY(frame);
        frame->hide();
        const QImage bare = picture(target);
        frame->show();
        QVERIFY(sameInside(bare, marked));
        if (!keyLeaves)
            return;

        QVERIFY(tabAway(top, target));
        QTRY_VERIFY(!edgesWhite(picture(target)));
        if (!before.isNull())
            QTRY_COMPARE(picture(target), before);
        QCOMPARE(shownMarks(target), 0);
    }

    // The firmware file's field, in use once "Choose FW file manually" is
    // chosen by Down from "Auto update", shows its mark round the box it
    // draws, not round empty room beside it.
    void firmwareFieldMarkOnItsBox()
    {
        Shown shown(QStringLiteral("firmwareUpdate"));
        QVERIFY(shown.widget());
        QWidget *top = shown.top();
        auto *automatic = shown.child<QRadioButton>("radioButtonAutoUpdate");
        auto *field = shown.child<QLineEdit>("lineEditFirmwareFilePath");
        QVERIFY(automatic && field);
        // The dialog asks about its download server as it opens and as a
        // choice is made (the catalogue answers); nothing here gives the
        // activation back as a window manager would.
        auto settled = [top] {
            return QTest::qWaitFor(
                [top] {
                    if (!QApplication::activeWindow())
                        top->activateWindow();
                    return !QApplication::activeModalWidget() && QApplication::activeWindow() == top;
                },
                10000);
        };
        QVERIFY(settled());
        QVERIFY(tabTo(top, automatic));
        QTest::keyClick(top->windowHandle(), Qt::Key_Down);
        QTRY_VERIFY(field->isEnabled());
        QVERIFY(settled());
        QVERIFY(tabTo(top, field));
        QTRY_COMPARE(shownMarks(field), 1);
        QCOMPARE(LookChecks::markProblem(field), QString());
    }

    void ownMarkAlone_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QColor>("mark");
        QTest::newRow("log-in") << "login" << "toolButtonLogin" << QColor(Qt::white);
        QTest::newRow("e-mail") << "emailSetting" << "toolButtonSave" << QColor(Qt::white);
        QTest::newRow("forgotten password") << "forgotPassword" << "toolButtonOK" << QColor(Qt::white);
        QTest::newRow("message box") << "exportDone" << "toolButtonOK" << QColor(0x05, 0x99, 0xff);
    }
    // A button that shows the focus by its own style sheet gets no second
    // mark over its own.
    void ownMarkAlone()
    {
        QFETCH(QString, window);
        QFETCH(QString, button);
        QFETCH(QColor, mark);
        Shown shown(window);
        QVERIFY(shown.widget());
        QWidget *top = shown.top();
        auto *target = shown.child<QAbstractButton>(qPrintable(button));
        QVERIFY(target);
        QVERIFY(QTest::qWaitForWindowActive(top, 10000));
        // The log-in button takes the focus once both fields hold text.
        for (QLineEdit *field : top->findChildren<QLineEdit *>())
            if (field->isVisible())
                QTest::keyClicks(field, QStringLiteral("qelvo@example.test"));
        QTRY_VERIFY(target->isEnabled());
        QVERIFY(tabTo(top, target));
        QTRY_COMPARE(edgeColour(picture(target)), mark);
        QCOMPARE(shownMarks(top), 0);
    }
};

int main(int argc, char **argv)
{
    ViewTestKit::initApplication();
    QApplication app(argc, argv);
    TstLookFocus test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_lookfocus.moc"
