/*
 * Drives the custom label, button, line edit, switch, table header and combo boxes with synthetic
 * mouse, key and focus events, then checks the signals, geometry, style sheets and painted pixels
 * that result. Test functions build their own widgets and attach signal spies before the first
 * event, so what they share is application-wide: the resolution in appResolution and the single Qt
 * tooltip. Both are reset around each test. Functions ending in _data supply rows of input and
 * expected values, and the function of the same name without the suffix runs once per row. Waits
 * poll with a limit where the outcome depends on a timer, the window system or an animation, and a
 * fixed wait is used to show that nothing more happens.
 */
#include "WidgetTestHelpers.h"

#include <AppGlobals.h>
#include <CameraComboBox.h>
#include <CheckboxHeader.h>
#include <ClickableLabel.h>
#include <CustComboBox.h>
#include <CustPushButton.h>
#include <CustomLineEditText.h>
#include <SwitchControl.h>
#include <WidgetUtil.h>

#include <QAbstractItemView>
#include <QFrame>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTextDocument>
#include <QToolTip>
#include <QtTest>

using namespace WidgetTest;

namespace {
// Reduces a tooltip text to what a reader sees, so that it can be compared with the name that was
// set. For example "<p>&lt;b&gt;Lobby&lt;/b&gt;</p>" becomes "<b>Lobby</b>".
QString plainOf(const QString &maybeHtml)
{
    // A string without markup is returned untouched, because reading it as HTML would collapse
    // runs of spaces and line breaks.
    if (!Qt::mightBeRichText(maybeHtml))
        return maybeHtml;
    QTextDocument document;
    document.setHtml(maybeHtml);
    return document.toPlainText();
}
} // namespace

// Qt Test calls the private slots by name, so a data function must keep the exact name of its test
// plus _data. init and cleanup surround every row of such a test, not just the test as a whole.
class TestCustomWidgets : public QObject
{
    Q_OBJECT

private slots:
    // A test that needs another resolution has to set it in its own body, after this has run.
    void init() { appResolution = 1080; }
    void cleanup()
    {
        // The tooltip belongs to the application and outlives the label that raised it. One left
        // open would satisfy or break the visibility checks of the next test.
        QToolTip::hideText();
        appResolution = 1080;
    }

    void labelPressAndReleaseInsideClicks();
    void labelDragOutLeavesWithoutClick();
    void labelSecondPressIgnored();
    void labelOtherButtonsDoNothing();
    void labelTooltipAfterRest();
    void labelTooltipShowsMarkupAsText();
    void labelTooltipAtRelease();
    void labelLeaveHidesTooltip();
    void labelRestoreFullText();

    void buttonLongPressRepeatsUntilRelease();
    void buttonShortClickEmitsClickedOnce();
    void buttonReleaseOutsideIsNoClick();
    void buttonKeyboardClickEmitsOnce();

    void lineEditAcceptsOnlyByte_data();
    void lineEditAcceptsOnlyByte();
    void lineEditTurnsWhiteAtFirstFocus();
    void lineEditKeepsAGivenLook();
    void lineEditChoosesItsTextWhenFocused_data();
    void lineEditChoosesItsTextWhenFocused();

    void switchGeometry_data();
    void switchGeometry();
    void switchSlidesBothWays();
    void switchClicksOnlyReport();
    void switchPaintsTrackAndThumb();

    void headerToggleOnBox();
    void headerNotCheckableSwallowsPress();
    void headerPressElsewhereGetsBaseHandling();
    void headerSetCheckedEmitsNothing();
    void headerBoxByKeyboard();
    void headerDrawsStyledIndicator();

    void comboPopupPositions_data();
    void comboPopupPositions();
    void comboStyleSheetRules_data();
    void comboStyleSheetRules();
    void cameraComboSizeAndSheet_data();
    void cameraComboSizeAndSheet();
};

// ---- ClickableLabel ----

void TestCustomWidgets::labelPressAndReleaseInsideClicks()
{
    // The label is never shown here: the events go straight to it, and its size alone decides what
    // counts as inside.
    ClickableLabel label;
    label.resize(100, 30);
    QSignalSpy pressed(&label, &ClickableLabel::pressed);
    QSignalSpy clicked(&label, &ClickableLabel::clicked);
    QSignalSpy left(&label, &ClickableLabel::mouseLeaveWidget);
    press(&label, QPoint(10, 10));
    // The release is 2 pixels away from the press but still within the 100 x 30 label, so it
    // counts as a click. A click does not need the same point twice.
    release(&label, QPoint(12, 10));
    QCOMPARE(pressed.count(), 1);
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(left.count(), 0);
}

// No Leave event is sent here, so the label has to notice from the move positions that the held
// pointer has gone out.
void TestCustomWidgets::labelDragOutLeavesWithoutClick()
{
    ClickableLabel label;
    label.resize(100, 30);
    QSignalSpy pressed(&label, &ClickableLabel::pressed);
    QSignalSpy clicked(&label, &ClickableLabel::clicked);
    QSignalSpy left(&label, &ClickableLabel::mouseLeaveWidget);
    press(&label, QPoint(10, 10));
    move(&label, QPoint(50, 15), Qt::LeftButton);
    QCOMPARE(left.count(), 0);
    // x = 150 lies beyond the width of 100, while x = 50 before it did not. The leave signal is
    // therefore due on this move, before the button is released.
    move(&label, QPoint(150, 15), Qt::LeftButton);
    QCOMPARE(left.count(), 1);
    release(&label, QPoint(150, 15));
    QCOMPARE(pressed.count(), 1);
    QCOMPARE(clicked.count(), 0);
}

void TestCustomWidgets::labelSecondPressIgnored()
{
    ClickableLabel label;
    label.resize(100, 30);
    QSignalSpy pressed(&label, &ClickableLabel::pressed);
    QSignalSpy clicked(&label, &ClickableLabel::clicked);
    press(&label, QPoint(10, 10));
    // A press while one is already pending adds no second signal, yet it must not cancel the first
    // either: the single release below still gives one click.
    press(&label, QPoint(11, 10));
    QCOMPARE(pressed.count(), 1);
    release(&label, QPoint(11, 10));
    QCOMPARE(clicked.count(), 1);
    // After the release the next press counts again.
    press(&label, QPoint(11, 10));
    QCOMPARE(pressed.count(), 2);
}

void TestCustomWidgets::labelOtherButtonsDoNothing()
{
    ClickableLabel label;
    label.resize(100, 30);
    QSignalSpy pressed(&label, &ClickableLabel::pressed);
    QSignalSpy clicked(&label, &ClickableLabel::clicked);
    press(&label, QPoint(10, 10), Qt::RightButton);
    release(&label, QPoint(10, 10), Qt::RightButton);
    QCOMPARE(pressed.count(), 0);
    QCOMPARE(clicked.count(), 0);
    // A right release does not end a left press.
    press(&label, QPoint(10, 10));
    release(&label, QPoint(10, 10), Qt::RightButton);
    release(&label, QPoint(10, 10));
    QCOMPARE(clicked.count(), 1);
}

void TestCustomWidgets::labelTooltipAfterRest()
{
    ClickableLabel label;
    label.resize(100, 30);
    label.show();
    QVERIFY(QTest::qWaitForWindowExposed(&label));
    label.setTipText(QStringLiteral("Camera in the east hall, second floor"));
    label.setText(QStringLiteral("Camera in..."));
    // The default delay in milliseconds is read before any setter changes it.
    QCOMPARE(label.tipDelay(), 500);

    // Long delay: nothing shows while events run right after the move.
    label.setShowTip(true);
    label.setTipDelay(60000);
    move(&label, QPoint(20, 10));
    QCoreApplication::processEvents();
    QVERIFY(!QToolTip::isVisible());

    // The move above may still be waiting out its 60 seconds. The next move has to count with the
    // new delay, since the polling check gives up long before the old one would end.
    label.setTipDelay(10);
    move(&label, QPoint(30, 12));
    QTRY_VERIFY(QToolTip::isVisible());
    QCOMPARE(plainOf(QToolTip::text()), label.tipText());

    // Tooltip mode off: hidden, and a rest no longer shows it.
    label.setShowTip(false);
    QTRY_VERIFY(!QToolTip::isVisible());
    move(&label, QPoint(40, 12));
    // The direct call must respect the switched-off mode too, not only the timed path through a
    // move.
    label.showTipMessageWithLastPoint();
    // 50 ms is longer than the 10 ms delay, so a tooltip still pending from the move would have
    // had time to appear.
    QTest::qWait(50);
    QVERIFY(!QToolTip::isVisible());
}

void TestCustomWidgets::labelTooltipShowsMarkupAsText()
{
    ClickableLabel label;
    label.resize(100, 30);
    label.show();
    QVERIFY(QTest::qWaitForWindowExposed(&label));
    // QToolTip renders text that looks like HTML as rich text. A name containing tags would lose
    // them on screen unless the label escapes it before handing it over.
    const QString name = QStringLiteral("<b>Lobby</b> <img src=x>");
    label.setTipText(name);
    label.setShowTip(true);
    label.setTipDelay(1);
    move(&label, QPoint(30, 12));
    QTRY_VERIFY(QToolTip::isVisible());
    // Shown character for character, not as bold text with a picture.
    QCOMPARE(plainOf(QToolTip::text()), name);
}

void TestCustomWidgets::labelTooltipAtRelease()
{
    ClickableLabel label;
    label.resize(100, 30);
    label.show();
    QVERIFY(QTest::qWaitForWindowExposed(&label));
    label.setTipText(QStringLiteral("Full name of the group"));
    label.setShowTip(true);
    // With a delay of a minute, a tooltip seen within the polling time can only come from the
    // click, not from the pointer resting.
    label.setTipDelay(60000);
    press(&label, QPoint(10, 10));
    release(&label, QPoint(10, 10));
    QTRY_VERIFY(QToolTip::isVisible());
    // This text holds no markup characters, so it is expected to arrive unchanged and is compared
    // without the conversion to plain text.
    QCOMPARE(QToolTip::text(), label.tipText());
}

void TestCustomWidgets::labelLeaveHidesTooltip()
{
    ClickableLabel label;
    label.resize(100, 30);
    label.show();
    QVERIFY(QTest::qWaitForWindowExposed(&label));
    QSignalSpy entered(&label, &ClickableLabel::mouseEnterWidget);
    QSignalSpy left(&label, &ClickableLabel::mouseLeaveWidget);
    label.setTipText(QStringLiteral("x"));
    label.setShowTip(true);
    label.setTipDelay(1);
    // Enter and Leave are sent by hand, so the outcome does not depend on where the real pointer
    // is.
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(&label, &enter);
    QCOMPARE(entered.count(), 1);
    move(&label, QPoint(30, 12));
    QTRY_VERIFY(QToolTip::isVisible());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&label, &leave);
    QCOMPARE(left.count(), 1);
    // QToolTip may close a little after it is told to hide, so this is polled rather than checked
    // at once.
    QTRY_VERIFY(!QToolTip::isVisible());
}

void TestCustomWidgets::labelRestoreFullText()
{
    ClickableLabel label;
    label.setText(QStringLiteral("Cam..."));
    label.setTipText(QStringLiteral("Camera one"));
    // While tooltip mode is off the call changes nothing, and the shortened text stays. The same
    // call after setShowTip(true) puts the tip text in its place.
    label.restoreFullText();
    QCOMPARE(label.text(), QStringLiteral("Cam..."));
    label.setShowTip(true);
    label.restoreFullText();
    QCOMPARE(label.text(), QStringLiteral("Camera one"));
}

// ---- CustPushButton ----

void TestCustomWidgets::buttonLongPressRepeatsUntilRelease()
{
    CustPushButton button;
    button.resize(80, 30);
    // Short intervals in milliseconds, the first wait and then the repeat, keep the test quick.
    button.setLongPressIntervals(30, 5);
    QSignalSpy longPressed(&button, &CustPushButton::onBtnLongPressed);
    QSignalSpy clicked(&button, &QPushButton::clicked);
    QSignalSpy released(&button, &CustPushButton::releaseButton);
    press(&button, QPoint(10, 10));
    QVERIFY(button.isHeld());
    // Three signals prove repetition: one could come from the first interval alone. Only a lower
    // bound is checked, because timers may fire more often before the poll looks again.
    QTRY_VERIFY(longPressed.count() >= 3);
    release(&button, QPoint(10, 10));
    QVERIFY(!button.isHeld());
    // A hold that has already reported long presses still ends in an ordinary click. An owner
    // connected to both signals therefore receives both.
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(released.count(), 1);
    const int afterRelease = longPressed.count();
    // The wait exceeds both intervals, so a timer left running after the release would raise the
    // count taken just before.
    QTest::qWait(40);
    QCOMPARE(longPressed.count(), afterRelease);

    // A second hold starts again with the first interval and repeats again.
    press(&button, QPoint(10, 10));
    // Two more signals are needed, one for the first interval and one for a repeat. With 3 counted
    // so far, the wait ends at 5 or more.
    QTRY_VERIFY(longPressed.count() >= afterRelease + 2);
    release(&button, QPoint(10, 10));
    QCOMPARE(clicked.count(), 2);
    QCOMPARE(released.count(), 2);
}

void TestCustomWidgets::buttonShortClickEmitsClickedOnce()
{
    CustPushButton button;
    button.resize(80, 30);
    // The first interval is far longer than the test, so no long press can slip in between press
    // and release, even on a slow machine.
    button.setLongPressIntervals(60000, 50);
    QSignalSpy longPressed(&button, &CustPushButton::onBtnLongPressed);
    QSignalSpy clicked(&button, &QPushButton::clicked);
    QSignalSpy released(&button, &CustPushButton::releaseButton);
    press(&button, QPoint(10, 10));
    release(&button, QPoint(10, 10));
    QCOMPARE(longPressed.count(), 0);
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(released.count(), 1);
}

void TestCustomWidgets::buttonReleaseOutsideIsNoClick()
{
    CustPushButton button;
    button.resize(80, 30);
    button.setLongPressIntervals(60000, 50);
    QSignalSpy clicked(&button, &QPushButton::clicked);
    QSignalSpy released(&button, &CustPushButton::releaseButton);
    press(&button, QPoint(10, 10));
    // x = 200 is outside the 80 pixel wide button. There is no click, but releaseButton is still
    // emitted and the hold ends, so an action started by the press can be stopped wherever the
    // pointer is let go.
    release(&button, QPoint(200, 10));
    QCOMPARE(clicked.count(), 0);
    QCOMPARE(released.count(), 1);
    QVERIFY(!button.isHeld());
}

void TestCustomWidgets::buttonKeyboardClickEmitsOnce()
{
    CustPushButton button;
    QSignalSpy clicked(&button, &QPushButton::clicked);
    // click() reaches the clicked signal without any mouse event, so the button's own mouse
    // handling must not be what emits it, nor add a second emission.
    button.click();
    QCOMPARE(clicked.count(), 1);
}

// ---- CustomLineEditText ----

void TestCustomWidgets::lineEditAcceptsOnlyByte_data()
{
    // The columns are the keys pressed, the text that must remain, and whether the validator
    // accepts that text as a finished value.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    QTest::addColumn<bool>("acceptable");
    QTest::newRow("255") << "255"
                         << "255" << true;
    QTest::newRow("0") << "0"
                       << "0" << true;
    // Above 255: kept as typed, never shortened to another number, and not
    // acceptable (its owner refuses it).
    QTest::newRow("256 stands, refused") << "256"
                                         << "256" << false;
    QTest::newRow("999 stands, refused") << "999"
                                         << "999" << false;
    // Refused characters leave the field empty, and an empty field is not an acceptable number.
    QTest::newRow("letters") << "abc"
                             << "" << false;
    QTest::newRow("digits then letter") << "12a"
                                        << "12" << true;
    // Each key is judged on its own: the minus is dropped and the 1 after it is taken, so "-1"
    // ends as a valid 1. The plus and the space below behave alike.
    QTest::newRow("minus") << "-1"
                           << "1" << true;
    QTest::newRow("plus") << "+7"
                          << "7" << true;
    QTest::newRow("space") << "1 2"
                           << "12" << true;
    QTest::newRow("four digits stand, refused") << "1234"
                                                << "1234" << false;
    // Twenty digits exceed even an unsigned 64-bit integer. The conversion has to fail cleanly
    // here, since a wrapped value could land in 0 to 255 and be accepted.
    QTest::newRow("beyond any number") << "99999999999999999999"
                                       << "99999999999999999999" << false;
}

void TestCustomWidgets::lineEditAcceptsOnlyByte()
{
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    QFETCH(bool, acceptable);
    CustomLineEditText edit;
    QVERIFY(!edit.hasFrame());
    // Real key events are used because setText would bypass the filtering of typed input. "256"
    // passes through "2" and "25", so the field has to allow each shorter text on the way.
    QTest::keyClicks(&edit, typed);
    QCOMPARE(edit.text(), kept);
    QCOMPARE(edit.hasAcceptableInput(), acceptable);
}

void TestCustomWidgets::lineEditTurnsWhiteAtFirstFocus()
{
    CustomLineEditText edit;
    // The literal colour is checked as well, because the next comparison takes both of its sides
    // from the class and would not notice a changed colour.
    QVERIFY(edit.styleSheet().contains(QLatin1String("color:#565656;}")));
    QCOMPARE(edit.styleSheet(), CustomLineEditText::greyStyle());
    // The focus events are sent directly, so no window has to be active for this test.
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(&edit, &in);
    QCOMPARE(edit.styleSheet(), CustomLineEditText::normalStyle());
    QVERIFY(edit.styleSheet().contains(QLatin1String("color:#ffffff;")));
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(&edit, &out);
    // Losing the focus does not bring the grey back; the change of look is one-way.
    QCOMPARE(edit.styleSheet(), CustomLineEditText::normalStyle());

    CustomLineEditText other;
    // The owner can also ask for the normal look before the field has ever had the focus.
    other.setNormalStyle();
    QCOMPARE(other.styleSheet(), CustomLineEditText::normalStyle());
}

// Given another field's look, it keeps that look before, at and after a focus
// and when its owner asks for the normal look.
void TestCustomWidgets::lineEditKeepsAGivenLook()
{
    const QString sheet =
        QStringLiteral("QLineEdit{border-radius:5px;background-color:#313131;color:#ffffff;}");
    CustomLineEditText edit;
    edit.useFieldStyle(sheet);
    QCOMPARE(edit.styleSheet(), sheet);
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(&edit, &in);
    QCOMPARE(edit.styleSheet(), sheet);
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(&edit, &out);
    QCOMPARE(edit.styleSheet(), sheet);
    edit.setNormalStyle();
    QCOMPARE(edit.styleSheet(), sheet);
    // No look given: its own grey, then white.
    edit.useFieldStyle(QString());
    // The grey returns although this field has already been focused once, so dropping the given
    // look starts the sequence afresh.
    QCOMPARE(edit.styleSheet(), CustomLineEditText::greyStyle());
    edit.setNormalStyle();
    QCOMPARE(edit.styleSheet(), CustomLineEditText::normalStyle());
}

// Taking the focus chooses the whole text, so that typing replaces the number
// shown: by Tab, by a click (whose press would place the cursor), by the
// program. Back from another window the field is as it was left, and a click
// into the field that has the focus places the cursor as usual.
void TestCustomWidgets::lineEditChoosesItsTextWhenFocused_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("result"); // "32" shown, then "7" typed
    QTest::newRow("click") << "click"
                           << "7";
    QTest::newRow("Tab") << "tab"
                         << "7";
    QTest::newRow("program") << "program"
                             << "7";
    QTest::newRow("back from another window") << "window"
                                              << "327";
    QTest::newRow("click when focused") << "click again"
                                        << "327";
}

void TestCustomWidgets::lineEditChoosesItsTextWhenFocused()
{
    QFETCH(QString, how);
    QFETCH(QString, result);
    QWidget window;
    // A second field is needed to hold the focus first, so that the tested field really gains it.
    // It is created first because the default Tab order follows creation, and Tab must lead from
    // here to the tested field.
    auto *before = new QLineEdit(&window);
    auto *edit = new CustomLineEditText(&window);
    before->setGeometry(0, 0, 100, 30);
    edit->setGeometry(0, 40, 100, 30);
    window.resize(120, 80);
    window.show();
    // Keyboard focus is only given within an active window, so being visible is not enough here.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    edit->setText(QStringLiteral("32"));
    before->setFocus();
    QTRY_VERIFY(before->hasFocus());
    // Near the end of the text: a cursor placed there inserts after "32".
    const QPoint end(edit->width() - 4, edit->height() / 2);
    if (how == QLatin1String("click")) {
        QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, end);
    } else if (how == QLatin1String("tab")) {
        QTest::keyClick(before, Qt::Key_Tab);
    } else if (how == QLatin1String("program")) {
        edit->setFocus();
    } else if (how == QLatin1String("window")) {
        edit->setFocus();
        QTRY_VERIFY(edit->hasFocus());
        // Gaining the focus has just selected "32". This removes the selection and puts the cursor
        // at the end, the state that must survive the trip to another window.
        edit->end(false);
        // The reason ActiveWindowFocusReason marks a change of window. If the return selected the
        // text again, the 7 would replace it and leave "7" instead of "327".
        QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
        QApplication::sendEvent(edit, &out);
        QFocusEvent in(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
        QApplication::sendEvent(edit, &in);
    } else {
        // The first click gives the focus and selects everything. The second finds the field
        // focused, so it drops the selection and sets the cursor after "32", where the 7 is added.
        QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, end);
        QTRY_VERIFY(edit->hasFocus());
        QTest::mouseClick(edit, Qt::LeftButton, Qt::NoModifier, end);
    }
    QTRY_VERIFY(edit->hasFocus());
    QTest::keyClicks(edit, QStringLiteral("7"));
    QCOMPARE(edit->text(), result);
}

// ---- SwitchControl ----

void TestCustomWidgets::switchGeometry_data()
{
    // w, h, m and d are the constructor arguments, and the remaining columns are expected results.
    // The thumb column is the diameter actually used, which can differ from d.
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<int>("m");
    QTest::addColumn<int>("d");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("thumb");
    QTest::addColumn<int>("margin");
    QTest::addColumn<int>("restX"); // thumb x when checked and at rest
    QTest::addColumn<int>("thumbY");
    QTest::addColumn<QSize>("hint");
    // The gap of 24 - 22 = 2 leaves 1 pixel above the thumb and 1 at its end, so y is 1 and the
    // checked x is 48 - 22 - 1 = 25.
    QTest::newRow("1080 switch") << 48 << 24 << 0 << 22 << QSize(48, 24) << 22 << 0 << 25 << 1
                                 << QSize(48, 24);
    // A gap of 16 - 15 = 1 cannot be split evenly, so the thumb shrinks to 14. That gives y = 1
    // and a checked x of 32 - 14 - 1 = 17.
    QTest::newRow("720 switch, odd gap")
        << 32 << 16 << 0 << 15 << QSize(32, 16) << 14 << 0 << 17 << 1 << QSize(32, 16);
    // A thumb larger than the track grows from 25 to 26 and forces the margin from 2 to 6. The
    // width is 40 + 12 = 52 and the height 26 + 12 = 38, while the hint goes by the track, 20 + 12
    // = 32. The y is 6 + (20 - 26) / 2 = 3.
    QTest::newRow("thumb over track")
        << 40 << 20 << 2 << 25 << QSize(52, 38) << 26 << 6 << 26 << 3 << QSize(52, 32);
    // The margin is added on both sides, giving 40 + 6 = 46 and 20 + 6 = 26, and the thumb sits at
    // y = 3 + (20 - 16) / 2 = 5.
    QTest::newRow("margin") << 40 << 20 << 3 << 16 << QSize(46, 26) << 16 << 3 << 28 << 5 << QSize(46, 26);
}

void TestCustomWidgets::switchGeometry()
{
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(int, m);
    QFETCH(int, d);
    QFETCH(QSize, size);
    QFETCH(int, thumb);
    QFETCH(int, margin);
    QFETCH(int, restX);
    QFETCH(int, thumbY);
    QFETCH(QSize, hint);
    SwitchControl control(short(w), short(h), short(h / 2), short(m), short(d));
    // Equal minimum and maximum sizes mean a layout cannot stretch the switch.
    QCOMPARE(control.minimumSize(), size);
    QCOMPARE(control.maximumSize(), size);
    QCOMPARE(control.thumbDiameter(), thumb);
    QCOMPARE(control.margin(), margin);
    QCOMPARE(control.sizeHint(), hint);
    QCOMPARE(control.minimumSizeHint(), hint);
    QCOMPARE(control.cursor().shape(), Qt::PointingHandCursor);
    // The control is not shown, so it is given its size by hand before the thumb's place is read.
    control.resize(size);
    QCOMPARE(control.thumbRect().y(), thumbY);
    // The resting place is worked out without running the slide. Taking the current offset away
    // from the thumb's x leaves its starting x, and the full offset is added to that: for a 48 x
    // 24 switch, 1 + 24 = 25.
    QCOMPARE(control.checkedOffset() + control.thumbRect().x() - int(control.thumbOffsetX()), restX);
}

void TestCustomWidgets::switchSlidesBothWays()
{
    SwitchControl control(48, 24, 12, 0, 22);
    control.resize(control.minimumSize());
    QSignalSpy toggled(&control, &SwitchControl::toggled);
    QCOMPARE(control.thumbRect().x(), 1);
    control.setToggle(true);
    QVERIFY(control.isToggled());
    QVERIFY(control.isAnimating());
    // Every step moves the thumb by one pixel towards its end.
    QList<double> seen;
    // The lambda runs at every poll and notes each new offset until the slide ends. Several steps
    // can pass between two polls, so the loop further down asks only for rising values, not for
    // steps of exactly one.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            if (seen.isEmpty() || seen.last() != control.thumbOffsetX())
                seen << control.thumbOffsetX();
            return !control.isAnimating();
        }(),
        5000);
    // The offset counts from the starting x of 1, so 24 here and x = 25 below describe the same
    // place.
    QCOMPARE(control.thumbOffsetX(), 24.0);
    QCOMPARE(control.thumbRect().x(), 25);
    for (int i = 1; i < seen.size(); ++i)
        QVERIFY(seen.at(i) > seen.at(i - 1));
    control.setToggle(false);
    QTRY_VERIFY(!control.isAnimating());
    QCOMPARE(control.thumbOffsetX(), 0.0);
    QCOMPARE(control.thumbRect().x(), 1);
    // The switch never changes its own state by signal.
    QCOMPARE(toggled.count(), 0);
}

void TestCustomWidgets::switchClicksOnlyReport()
{
    SwitchControl control(48, 24, 12, 0, 22);
    control.resize(control.minimumSize());
    QSignalSpy clicked(&control, &SwitchControl::clicked);
    press(&control, QPoint(5, 5));
    release(&control, QPoint(5, 5));
    QCOMPARE(clicked.count(), 1);
    // A click leaves the state alone: it is up to the owner to call setToggle.
    QVERIFY(!control.isToggled());
    press(&control, QPoint(5, 5), Qt::RightButton);
    release(&control, QPoint(5, 5), Qt::RightButton);
    QCOMPARE(clicked.count(), 1);
    control.setEnabled(false);
    // Qt does not pass mouse presses on to the handlers of a disabled widget, so the count stays
    // at 1.
    press(&control, QPoint(5, 5));
    release(&control, QPoint(5, 5));
    QCOMPARE(clicked.count(), 1);
}

void TestCustomWidgets::switchPaintsTrackAndThumb()
{
    SwitchControl control(48, 24, 12, 0, 22);
    control.resize(control.minimumSize());
    // Shown first: a grab of a never-shown widget delivers its pending resize,
    // which puts the thumb back to the start.
    control.show();
    QVERIFY(QTest::qWaitForWindowExposed(&control));
    QTRY_VERIFY(!control.isAnimating());
    control.setToggle(true);
    QTRY_VERIFY(!control.isAnimating());
    QImage on = control.grab().toImage();
    const QPoint thumbCentre = control.thumbRect().center();
    QCOMPARE(pixelAt(on, thumbCentre).rgb(), QColor(Qt::white).rgb());
    // The track is drawn translucent over the window background.
    const QColor background = control.palette().color(QPalette::Window);
    // Mixes a colour with the background channel by channel. Over a background of 240, a red of 0
    // at opacity 0.6 gives 0 + 240 * 0.4 = 96.
    auto blend = [&background](const QColor &colour, double opacity) {
        return QColor(qRound(colour.red() * opacity + background.red() * (1 - opacity)),
                      qRound(colour.green() * opacity + background.green() * (1 - opacity)),
                      qRound(colour.blue() * opacity + background.blue() * (1 - opacity)));
    };
    // A difference of up to 3 per channel is allowed, as the painter may round differently from
    // the formula.
    auto near = [](const QColor &a, const QColor &b) {
        return qAbs(a.red() - b.red()) <= 3 && qAbs(a.green() - b.green()) <= 3 &&
               qAbs(a.blue() - b.blue()) <= 3;
    };
    // The checked thumb starts at x = 25, so x = 8 at mid-height hits bare track.
    const QColor onTrack = pixelAt(on, QPoint(8, 12));
    QVERIFY2(near(onTrack, blend(QColor(0, 155, 239), 0.6)), qPrintable(onTrack.name()));

    control.setToggle(false);
    QTRY_VERIFY(!control.isAnimating());
    QImage off = control.grab().toImage();
    QCOMPARE(pixelAt(off, control.thumbRect().center()).rgb(), QColor(Qt::white).rgb());
    // With the thumb back at x = 1 and 22 wide, x = 40 is now the bare part.
    const QColor offTrack = pixelAt(off, QPoint(40, 12));
    QVERIFY2(near(offTrack, blend(QColor(106, 106, 106), 0.8)), qPrintable(offTrack.name()));

    control.setEnabled(false);
    // The switch is still off, so the same two sample points serve for the disabled colours.
    QImage disabled = control.grab().toImage();
    QCOMPARE(pixelAt(disabled, control.thumbRect().center()).rgb(), QColor(Qt::gray).rgb());
    const QColor disabledTrack = pixelAt(disabled, QPoint(40, 12));
    QVERIFY2(near(disabledTrack, blend(Qt::black, 0.26)), qPrintable(disabledTrack.name()));
}

// ---- CheckboxHeader ----

namespace {
// Builds a small table with the tested header in place. The table is a member by value and owns
// the header, so the header pointer is valid only as long as this object.
struct HeaderTable
{
    HeaderTable()
    {
        table.setColumnCount(3);
        table.setRowCount(2);
        header = new CheckboxHeader(Qt::Horizontal, &table);
        table.setHorizontalHeader(header);
        // A header view made by hand is not clickable by default, unlike the one a table brings
        // along. Without this, sectionPressed would not be emitted for presses.
        header->setSectionsClickable(true);
        // The fixed height makes the vertical place of the box predictable: a 16 pixel box starts
        // at (40 - 16) / 2 = 12.
        header->setFixedHeight(40);
        table.setHorizontalHeaderLabels(
            {QStringLiteral("     All"), QStringLiteral("Name"), QStringLiteral("IP")});
        table.resize(400, 200);
        // Showing is only requested here. A test that needs the header laid out or painted has to
        // wait for the window to be exposed.
        table.show();
    }
    QTableWidget table;
    CheckboxHeader *header = nullptr;
};
} // namespace

void TestCustomWidgets::headerToggleOnBox()
{
    HeaderTable t;
    QVERIFY(QTest::qWaitForWindowExposed(&t.table));
    QSignalSpy changed(t.header, &CheckboxHeader::checkStausChange);
    QSignalSpy sectionPressed(t.header, &QHeaderView::sectionPressed);
    const QRect box = t.header->checkboxRect();
    QCOMPARE(box, QRect(15, 12, 16, 16));
    // A header view is a scroll area, so mouse events belong to its viewport, and the box is given
    // in the same coordinates.
    press(t.header->viewport(), box.center());
    release(t.header->viewport(), box.center());
    QVERIFY(t.header->isChecked());
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toBool(), true);
    // Ticking the box does not consume the press: the base class still reports the section as
    // pressed.
    QCOMPARE(sectionPressed.count(), 1);
    press(t.header->viewport(), box.center());
    release(t.header->viewport(), box.center());
    QVERIFY(!t.header->isChecked());
    QCOMPARE(changed.count(), 2);
    QCOMPARE(changed.at(1).at(0).toBool(), false);
}

void TestCustomWidgets::headerNotCheckableSwallowsPress()
{
    HeaderTable t;
    QVERIFY(QTest::qWaitForWindowExposed(&t.table));
    t.header->setCheckable(false);
    QSignalSpy changed(t.header, &CheckboxHeader::checkStausChange);
    QSignalSpy sectionPressed(t.header, &QHeaderView::sectionPressed);
    // With ticking turned off, a press on the box does nothing at all: the state stays, and the
    // base class does not report the section either.
    press(t.header->viewport(), t.header->checkboxRect().center());
    release(t.header->viewport(), t.header->checkboxRect().center());
    QVERIFY(!t.header->isChecked());
    QCOMPARE(changed.count(), 0);
    QCOMPARE(sectionPressed.count(), 0);
}

void TestCustomWidgets::headerPressElsewhereGetsBaseHandling()
{
    HeaderTable t;
    QVERIFY(QTest::qWaitForWindowExposed(&t.table));
    QSignalSpy changed(t.header, &CheckboxHeader::checkStausChange);
    QSignalSpy sectionPressed(t.header, &QHeaderView::sectionPressed);
    // Section 0 outside the box, then another section.
    const QPoint besideBox(t.header->checkboxRect().right() + 20, 20);
    press(t.header->viewport(), besideBox);
    release(t.header->viewport(), besideBox);
    const QPoint otherSection(t.header->sectionViewportPosition(1) + 20, 20);
    press(t.header->viewport(), otherSection);
    release(t.header->viewport(), otherSection);
    QCOMPARE(changed.count(), 0);
    QVERIFY(!t.header->isChecked());
    QCOMPARE(sectionPressed.count(), 2);
    // The argument is the section index, so the first press must name section 0 and the second
    // section 1.
    QCOMPARE(sectionPressed.at(0).at(0).toInt(), 0);
    QCOMPARE(sectionPressed.at(1).at(0).toInt(), 1);
}

// Tab reaches the box while it can be ticked, and Space ticks and clears
// it as a click does; a box that cannot be ticked is no stop.
void TestCustomWidgets::headerBoxByKeyboard()
{
    HeaderTable t;
    // By default a table uses Tab to move between its cells, which would keep the focus from
    // reaching the header.
    t.table.setTabKeyNavigation(false);
    t.table.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&t.table));
    QSignalSpy changed(t.header, &CheckboxHeader::checkStausChange);
    t.table.setFocus(Qt::OtherFocusReason);
    // Tab goes to whichever widget holds the focus at that moment. The limit of five ends the loop
    // if the header cannot be reached, and the check below then fails instead of the test hanging.
    for (int i = 0; i < 5 && !t.header->hasFocus(); ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QVERIFY(t.header->hasFocus());
    QTest::keyClick(t.header, Qt::Key_Space);
    QVERIFY(t.header->isChecked());
    QTest::keyClick(t.header, Qt::Key_Space);
    QVERIFY(!t.header->isChecked());
    QCOMPARE(changed.count(), 2);
    QCOMPARE(changed.at(0).at(0).toBool(), true);
    QCOMPARE(changed.at(1).at(0).toBool(), false);
    // The keyboard's repeats of a held Space tick nothing more.
    QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
    QApplication::sendEvent(t.header, &repeat);
    QCOMPARE(changed.count(), 2);
    t.header->setCheckable(false);
    QVERIFY(!(t.header->focusPolicy() & Qt::TabFocus));
}

void TestCustomWidgets::headerSetCheckedEmitsNothing()
{
    HeaderTable t;
    QSignalSpy changed(t.header, &CheckboxHeader::checkStausChange);
    // A state set by the program is silent, so an owner can bring the box in line with its rows
    // without its own slot being called in return.
    t.header->setChecked(true);
    QVERIFY(t.header->isChecked());
    QCOMPARE(changed.count(), 0);
}

void TestCustomWidgets::headerDrawsStyledIndicator()
{
    HeaderTable t;
    QVERIFY(QTest::qWaitForWindowExposed(&t.table));
    const QPoint centre = t.header->checkboxRect().center();
    // The centre pixel is enough to tell the box's states apart, since each has its own fill
    // colour.
    const QColor unchecked = pixelAt(t.header->grab().toImage(), centre);
    QCOMPARE(unchecked.name(), QStringLiteral("#1a1a1a"));
    t.header->setChecked(true);
    QCOMPARE(pixelAt(t.header->grab().toImage(), centre).name(), QStringLiteral("#0599ff"));
    // The box is still ticked at this point, so the colour expected next is that of a ticked box
    // that cannot be changed.
    t.header->setCheckable(false);
    QCOMPARE(pixelAt(t.header->grab().toImage(), centre).name(), QStringLiteral("#2a4f6b"));

    // The existing header must follow the new resolution without being rebuilt. The smaller box is
    // centred again: (40 - 10) / 2 = 15.
    appResolution = 720;
    QCOMPARE(t.header->checkboxRect(), QRect(9, 15, 10, 10));
}

// ---- Combo boxes ----

void TestCustomWidgets::comboPopupPositions_data()
{
    QTest::addColumn<int>("position");
    QTest::newRow("above") << 0;
    QTest::newRow("left") << 1;
    QTest::newRow("right") << 2;
    QTest::newRow("other values stay") << 7;
}

void TestCustomWidgets::comboPopupPositions()
{
    QFETCH(int, position);
    QWidget window;
    window.setGeometry(100, 100, 600, 400);
    auto *combo = new CustComboBox(&window);
    combo->setGeometry(250, 200, 60, 24);
    combo->addItems({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(combo->maxVisibleItems(), 8);
    // With Qt's combo animation on, the popup could still be opening when its position is read
    // straight after showPopup.
    QVERIFY(!QApplication::isEffectEnabled(Qt::UI_AnimateCombo));
    QSignalSpy shown(combo, &CustComboBox::isShowPopup);
    QSignalSpy hidden(combo, &CustComboBox::isHidePopup);

    // The first popup opens before any position is set and so shows where it goes by default. The
    // places expected later are relative to that, because the default depends on the platform and
    // style.
    combo->showPopup();
    // The popup is held in a frame that is a direct child of the combo. It is looked up only after
    // the first showPopup, as Qt creates it on demand, and the same frame is used again for the
    // second one.
    auto *frame = combo->findChild<QFrame *>(QString(), Qt::FindDirectChildrenOnly);
    QVERIFY(frame);
    // The combo is only 60 wide, so the popup must not simply take over its width.
    QVERIFY(frame->width() >= 100);
    const QPoint basePos = frame->pos();
    combo->hidePopup();
    QCOMPARE(shown.count(), 1);
    QCOMPARE(hidden.count(), 1);

    combo->setPopupPosition(position);
    combo->showPopup();
    QPoint expected = basePos;
    // The shifts start from the default place and use the real frame size. For a frame of 100 x 60
    // and this 60 x 24 combo, above is (0, -84), left (-160, -24) and right (60, -24).
    if (position == 0)
        expected += QPoint(0, -(combo->height() + frame->height()));
    else if (position == 1)
        expected += QPoint(-(combo->width() + frame->width()), -combo->height());
    else if (position == 2)
        expected += QPoint(combo->width(), -combo->height());
    QCOMPARE(frame->pos(), expected);
    combo->hidePopup();
    QCOMPARE(shown.count(), 2);
    QCOMPARE(hidden.count(), 2);
}

void TestCustomWidgets::comboStyleSheetRules_data()
{
    QTest::addColumn<bool>("showText");
    QTest::addColumn<bool>("showSelection");
    QTest::addColumn<QString>("expected");
    const QString base = QStringLiteral("QComboBox{border:none;}");
    QTest::newRow("both shown") << true << true << base;
    QTest::newRow("text hidden")
        << false << true << base + " QComboBox {color:rgba(0, 0, 0, 0%);selection-color:rgba(0, 0, 0, 0%);}";
    QTest::newRow("selection hidden") << true << false
                                      << base + " QComboBox {selection-background-color: rgba(255 , 0 , 0 , "
                                                "0%);background-color:rgba(255 , 0 , 0 , 0%);}";
    // With both hidden, the declarations are merged into one added rule, text colours first,
    // rather than two rules.
    QTest::newRow("both hidden")
        << false << false
        << base +
               " QComboBox {color:rgba(0, 0, 0, 0%);selection-color:rgba(0, 0, 0, 0%);"
               "selection-background-color: rgba(255 , 0 , 0 , 0%);background-color:rgba(255 , 0 , 0 , 0%);}";
}

void TestCustomWidgets::comboStyleSheetRules()
{
    QFETCH(bool, showText);
    QFETCH(bool, showSelection);
    QFETCH(QString, expected);
    CustComboBox combo;
    // Both choices are made before the sheet is set, so the extra rules can be added to it in that
    // one call.
    combo.setShowText(showText);
    combo.setShowSelection(showSelection);
    combo.setComboStyleSheet(QStringLiteral("QComboBox{border:none;}"));
    // The whole string is compared, so the spaces inside the added rules matter too.
    QCOMPARE(combo.styleSheet(), expected);
}

void TestCustomWidgets::cameraComboSizeAndSheet_data()
{
    QTest::addColumn<int>("resolution");
    QTest::addColumn<int>("minWidth");
    QTest::addColumn<QString>("sheetFile");
    QTest::newRow("1080") << 1080 << 250 << "cameraComboBox_1080.qss";
    QTest::newRow("720") << 720 << 142 << "cameraComboBox_720.qss";
}

void TestCustomWidgets::cameraComboSizeAndSheet()
{
    QFETCH(int, resolution);
    QFETCH(int, minWidth);
    QFETCH(QString, sheetFile);
    // Set before the combo is built, because its width and sheet are checked without any further
    // call that would apply a resolution.
    appResolution = resolution;
    QWidget window;
    auto *combo = new CameraComboBox(&window);
    combo->addItems({QStringLiteral("Camera 1"), QStringLiteral("Camera 2")});
    QCOMPARE(combo->minimumWidth(), minWidth);
    const QString sheet = WidgetUtil::readStyleSheet(sheetFile);
    // If the file could not be read, both sides of the next comparison might be empty and agree,
    // so an empty sheet has to fail here first.
    QVERIFY(!sheet.isEmpty());
    QCOMPARE(combo->styleSheet(), sheet);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy shown(combo, &CameraComboBox::isShowPopup);
    QSignalSpy hidden(combo, &CameraComboBox::isHidePopup);
    combo->showPopup();
    QCOMPARE(shown.count(), 1);
    // The signal alone would not prove that the list opened, so the view itself is checked too.
    QVERIFY(combo->view()->isVisible());
    combo->hidePopup();
    QCOMPARE(hidden.count(), 1);
}

// Supplies a main function with the application object that widgets need. The moc output is
// included below it because the class with Q_OBJECT is declared in this source file and not in a
// header.
QTEST_MAIN(TestCustomWidgets)
#include "tst_customwidgets.moc"
