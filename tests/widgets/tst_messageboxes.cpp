/*
 * Opens the program's message and question boxes, closes them by button, window close or key, and
 * checks the results, looks and focus marks. The calls that open a modal box block until it
 * closes, so a test first hands whenModal() a callback; that reads the open box into local
 * variables and ends it through closeBy() or a click, and the checks follow once the call has
 * returned. Other tests show a box without blocking and examine its widgets or a grabbed picture.
 * The global appResolution selects the layout and is set before the boxes are built.
 */
#include "WidgetTestHelpers.h"

#include <AppGlobals.h>
#include <DialogShowMessage.h>
#include <DialogShowYesNoMessage.h>
#include <Util.h>
#include <ShownWords.h>
#include <WidgetUtil.h>

#include <QCheckBox>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolButton>
#include <QtTest>

using namespace WidgetTest;

namespace {
// The order matters: closeBy() treats values from PressReturn on as keys that may leave the box
// open, and ends such a box itself. A new key of that kind belongs after PressReturn, a click or a
// plain close before it. The data tables store the values as int.
enum Closing
{
    PressOk,
    PressCancel,
    CloseWindow,
    PressEscape,
    PressReturn,
    PressKeypadEnter,
    ReturnOnCancel,
    // Typed on the keyboard into the active box: Tab once or twice, then Return.
    TabReturn,
    TabTabReturn
};

// Called while the box is open. The box must hold the button that the chosen way names, and must
// be a QDialog for the key presses, as the cast at the end relies on it.
void closeBy(QWidget *box, int how)
{
    switch (how) {
    case PressOk:
        box->findChild<QToolButton *>(QStringLiteral("toolButtonOK"))->click();
        break;
    case PressCancel:
        box->findChild<QToolButton *>(QStringLiteral("toolButtonCancel"))->click();
        break;
    case CloseWindow:
        box->close();
        break;
    case PressReturn:
    case PressKeypadEnter: {
        // To the widget with the box's focus, from where it travels up.
        QWidget *target = box->focusWidget() ? box->focusWidget() : box;
        // The main Return key and the keypad's Enter are different keys in Qt, and the keypad one
        // also carries a modifier, so a box that handles just one of them shows up here.
        if (how == PressReturn)
            QTest::keyClick(target, Qt::Key_Return);
        else
            QTest::keyClick(target, Qt::Key_Enter, Qt::KeypadModifier);
        break;
    }
    case ReturnOnCancel: {
        // Tab moved the focus to Cancel: Return presses that button.
        auto *cancel = box->findChild<QToolButton *>(QStringLiteral("toolButtonCancel"));
        cancel->setFocus(Qt::TabFocusReason);
        QTest::keyClick(cancel, Qt::Key_Return);
        break;
    }
    case TabReturn:
    case TabTabReturn:
        // The keys go to the window, not to a chosen widget, so Qt itself moves the focus on Tab
        // and gives Return to whatever has it. That needs an active window; if the box does not
        // become active, no key is sent and the box ends below with -1.
        if (QTest::qWaitForWindowActive(box)) {
            QTest::keyClick(box->windowHandle(), Qt::Key_Tab);
            if (how == TabTabReturn)
                QTest::keyClick(box->windowHandle(), Qt::Key_Tab);
            QTest::keyClick(box->windowHandle(), Qt::Key_Return);
        }
        break;
    // PressEscape lands here. It comes before PressReturn in the enum, so a box that ignored Esc
    // would not be ended with -1.
    default:
        QTest::keyClick(box, Qt::Key_Escape);
        break;
    }
    // A key the box did not take leaves it open: ended here with a result no
    // button gives, so the check fails instead of waiting.
    if (how >= PressReturn && box->isVisible())
        static_cast<QDialog *>(box)->done(-1);
}

// The exact window flags a box must have; parentedBoxStaysDialogWindow() compares with them after
// taking out the one Qt adds.
const Qt::WindowFlags BoxFlags =
    Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint;

// Pixels of the focus mark's blue (#0599ff) inside rect.
int markPixels(const QImage &image, const QRect &rect)
{
    // The rectangle is in the picture's pixels. QRect's bottom() and right() are the last row and
    // column inside it, so the loops use <=: ten pixels from 0 run to 9.
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const QColor c(image.pixel(x, y));
            // The ranges leave room for slightly different shades. The mark's own colour is red 5,
            // green 153, blue 255 and passes; white text fails on red, and the greys of the box
            // fail on blue.
            if (c.red() < 40 && c.green() > 120 && c.green() < 180 && c.blue() > 220)
                ++count;
        }
    return count;
}

// Pixels clearly lighter than the dark background inside rect.
int lightPixels(const QImage &image, const QRect &rect)
{
    // Lightness runs from 0 to 255. The background #1a1a1a has 26 and the button greys #464646 and
    // #595959 have 70 and 89, so none of them passes 150, while near-white text does.
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (QColor(image.pixel(x, y)).lightness() > 150)
                ++count;
    return count;
}

// A question (the consent question without a default) or a message box.
QDialog *makeBox(bool question, bool withoutDefault)
{
    // A message ignores withoutDefault. The box has no parent, so the caller owns it; the focus
    // tests keep it in a QScopedPointer.
    if (!question) {
        auto *message = new DialogShowMessage;
        message->setMessage(QStringLiteral("Saved"), QStringLiteral("The list was saved."));
        return message;
    }
    auto *yesNo = new DialogShowYesNoMessage;
    yesNo->setMessage(QStringLiteral("User Data Collection"), QStringLiteral("Is user data collection allowed?"));
    yesNo->setOkText(QStringLiteral("Allow"));
    yesNo->setCancelText(QStringLiteral("Deny"));
    if (withoutDefault)
        yesNo->setWithoutDefaultButton();
    return yesNo;
}

// The box's buttons that show, Cancel first.
QList<QToolButton *> shownButtons(QDialog *box)
{
    // Asks isHidden() rather than isVisible(), because the focus tests call this before the box is
    // shown, when no child is visible yet. Only a button hidden on its own account is left out.
    QList<QToolButton *> buttons;
    for (const char *name : {"toolButtonCancel", "toolButtonOK"}) {
        auto *button = box->findChild<QToolButton *>(QLatin1String(name));
        if (button && !button->isHidden())
            buttons << button;
    }
    return buttons;
}

// Writes a picture only when the environment variable names a folder. The folder must exist, as
// save() does not create it, and its result is not read, so a picture that cannot be written fails
// no test.
void saveShot(QWidget *box, const QString &name)
{
    const QString folder = qEnvironmentVariable("VANTIRO_SHOT_DIR");
    if (!folder.isEmpty())
        box->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}
} // namespace

class TestMessageBoxes : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the tests, so the boxes are laid out with the application's font from the
    // first one on.
    void initTestCase() { Util::loadAppFont(); }
    // Set both before and after each row: a failing check returns from a test early, and the 720
    // rows must still not leak into the next one.
    void init() { appResolution = 1080; }
    void cleanup() { appResolution = 1080; }

    void messageResults_data();
    void messageResults();
    void yesNoResults_data();
    void yesNoResults();
    void askYesNoAnswers_data();
    void askYesNoAnswers();
    void askYesNoButtonTexts();
    void askBeforeActingAnswers_data();
    void askBeforeActingAnswers();
    void showMessageReturnsAfterAnyClose_data();
    void showMessageReturnsAfterAnyClose();
    void parentedBoxStaysDialogWindow();
    void closingABoxNeverEndsTheProgram_data();
    void closingABoxNeverEndsTheProgram();
    void labelAndTextPages();
    void textPageCentredParagraphs();
    void checkBoxHidden();
    void messageAlignment();
    void longMessageKeepsSize();
    void bothLayouts_data();
    void bothLayouts();
    void focusMarkFollowsTab_data();
    void focusMarkFollowsTab();
    void everyKeyboardStopIsMarked_data();
    void everyKeyboardStopIsMarked();
    void textsThatLookLikeMarkupShowAsCharacters_data();
    void textsThatLookLikeMarkupShowAsCharacters();
};

void TestMessageBoxes::messageResults_data()
{
    // The results are those of QDialog: 1 for accepted, 0 for rejected. Return and keypad Enter
    // must count as OK, since this box has a single answer.
    QTest::addColumn<int>("how");
    QTest::addColumn<int>("result");
    QTest::newRow("OK") << int(PressOk) << 1;
    QTest::newRow("close button") << int(CloseWindow) << 0;
    QTest::newRow("Esc") << int(PressEscape) << 0;
    QTest::newRow("Return") << int(PressReturn) << 1;
    QTest::newRow("keypad Enter") << int(PressKeypadEnter) << 1;
}

void TestMessageBoxes::messageResults()
{
    QFETCH(int, how);
    QFETCH(int, result);
    DialogShowMessage box;
    box.setMessage(QStringLiteral("Title"), QStringLiteral("Message"));
    // The callback has to be set before exec(), which returns only once the box is closed.
    whenModal([how](QWidget *modal) { closeBy(modal, how); });
    QCOMPARE(box.exec(), result);
}

void TestMessageBoxes::yesNoResults_data()
{
    QTest::addColumn<bool>("withoutDefault");
    QTest::addColumn<int>("how");
    QTest::addColumn<int>("result");
    // OK gives 90 and Cancel 91, while the close button and Esc give 0, so a pressed Cancel can be
    // told from a dismissed box. With a default button, Return alone gives the result of OK.
    QTest::newRow("OK") << false << int(PressOk) << 90;
    QTest::newRow("Cancel") << false << int(PressCancel) << 91;
    QTest::newRow("close button") << false << int(CloseWindow) << 0;
    QTest::newRow("Esc") << false << int(PressEscape) << 0;
    QTest::newRow("Return") << false << int(PressReturn) << 90;
    QTest::newRow("keypad Enter") << false << int(PressKeypadEnter) << 90;
    QTest::newRow("Return on Cancel") << false << int(ReturnOnCancel) << 91;
    // A question without a default: Return alone leaves it open (-1 is the
    // helper's ending of a box the key did not close).
    QTest::newRow("no default, OK") << true << int(PressOk) << 90;
    QTest::newRow("no default, Esc") << true << int(PressEscape) << 0;
    QTest::newRow("no default, Return") << true << int(PressReturn) << -1;
    QTest::newRow("no default, keypad Enter") << true << int(PressKeypadEnter) << -1;
    QTest::newRow("no default, Return on Cancel") << true << int(ReturnOnCancel) << 91;
    // The box opens with no button focused and the first Tab reaches Cancel, so Tab and Return
    // give 91; a second Tab goes on to OK and gives 90.
    QTest::newRow("no default, Tab Return") << true << int(TabReturn) << 91;
    QTest::newRow("no default, Tab Tab Return") << true << int(TabTabReturn) << 90;
}

void TestMessageBoxes::yesNoResults()
{
    QFETCH(bool, withoutDefault);
    QFETCH(int, how);
    QFETCH(int, result);
    DialogShowYesNoMessage box;
    box.setMessage(QStringLiteral("Delete"), QStringLiteral("Delete the camera?"));
    if (withoutDefault)
        box.setWithoutDefaultButton();
    whenModal([how](QWidget *modal) { closeBy(modal, how); });
    QCOMPARE(box.exec(), result);
}

void TestMessageBoxes::askYesNoAnswers_data()
{
    // Everything but OK is false here: the caller cannot tell Cancel from a dismissed box,
    // although the box itself gives 91 for one and 0 for the other.
    QTest::addColumn<int>("how");
    QTest::addColumn<bool>("answer");
    QTest::newRow("OK") << int(PressOk) << true;
    QTest::newRow("Cancel") << int(PressCancel) << false;
    QTest::newRow("close button") << int(CloseWindow) << false;
    QTest::newRow("Esc") << int(PressEscape) << false;
}

void TestMessageBoxes::askYesNoAnswers()
{
    QFETCH(int, how);
    QFETCH(bool, answer);
    QWidget parent;
    QString buttons;
    whenModal([how, &buttons](QWidget *modal) {
        // Read while the box is open, and before closeBy() ends it. The check that follows the
        // call expects Cancel and OK as the texts when the caller names none.
        buttons = modal->findChild<QToolButton *>(QStringLiteral("toolButtonCancel"))->text() +
                  QLatin1Char('/') + modal->findChild<QToolButton *>(QStringLiteral("toolButtonOK"))->text();
        closeBy(modal, how);
    });
    QCOMPARE(WidgetUtil::askYesNo(QStringLiteral("Reboot"), QStringLiteral("Reboot now?"), &parent), answer);
    QCOMPARE(buttons, QStringLiteral("Cancel/OK"));
}

// Before an action that cannot be taken back, Cancel is the default and has
// the focus: Return and keypad Enter alone cancel; OK needs a click or Tab to it.
void TestMessageBoxes::askBeforeActingAnswers_data()
{
    // Cancel starts with the focus, so one Tab reaches OK and Return then agrees, while two Tabs
    // come round to Cancel again. In the question without a default a single Tab reaches Cancel
    // instead.
    QTest::addColumn<int>("how");
    QTest::addColumn<bool>("answer");
    QTest::newRow("OK") << int(PressOk) << true;
    QTest::newRow("Cancel") << int(PressCancel) << false;
    QTest::newRow("close button") << int(CloseWindow) << false;
    QTest::newRow("Esc") << int(PressEscape) << false;
    QTest::newRow("Return") << int(PressReturn) << false;
    QTest::newRow("keypad Enter") << int(PressKeypadEnter) << false;
    QTest::newRow("Tab Return") << int(TabReturn) << true;
    QTest::newRow("Tab Tab Return") << int(TabTabReturn) << false;
}

void TestMessageBoxes::askBeforeActingAnswers()
{
    QFETCH(int, how);
    QFETCH(bool, answer);
    QWidget parent;
    QString texts;
    QString focused;
    QString pressedByReturn;
    whenModal([&](QWidget *modal) {
        // Read without a check that could return early and leave the box open.
        auto *box = qobject_cast<DialogShowYesNoMessage *>(modal);
        texts = modal->findChild<QLabel *>(QStringLiteral("labelTitleText"))->text() + QLatin1Char('|') +
                modal->findChild<QLabel *>(QStringLiteral("labelMessageText"))->text();
        // Focus and default button are separate things in Qt, so both are noted. They are read
        // before closeBy(), whose Tab keys would move them.
        focused = modal->focusWidget() ? modal->focusWidget()->objectName() : QString();
        pressedByReturn =
            box && box->defaultPressedButton() ? box->defaultPressedButton()->objectName() : QString();
        closeBy(modal, how);
    });
    QCOMPARE(WidgetUtil::askBeforeActing(QStringLiteral("Reboot"), QStringLiteral("Reboot now?"), &parent),
             answer);
    QCOMPARE(texts, QStringLiteral("Reboot|Reboot now?"));
    QCOMPARE(focused, QStringLiteral("toolButtonCancel"));
    QCOMPARE(pressedByReturn, QStringLiteral("toolButtonCancel"));
}

void TestMessageBoxes::askYesNoButtonTexts()
{
    QString cancelText;
    QString okText;
    bool okOnRight = false;
    whenModal([&](QWidget *modal) {
        auto *ok = modal->findChild<QToolButton *>(QStringLiteral("toolButtonOK"));
        auto *cancel = modal->findChild<QToolButton *>(QStringLiteral("toolButtonCancel"));
        okText = ok->text();
        cancelText = cancel->text();
        // Both positions are mapped to the box first, because x() alone is relative to each
        // button's own parent and could not be compared between two parents.
        okOnRight = ok->mapTo(modal, QPoint()).x() > cancel->mapTo(modal, QPoint()).x();
        ok->click();
    });
    // The texts are passed with OK's first and Cancel's second, the reverse of their order on
    // screen. The click on OK in the callback makes the answer true.
    QVERIFY(WidgetUtil::askYesNo(QStringLiteral("Consent"), QStringLiteral("Share usage data?"), nullptr,
                                 QStringLiteral("Allow"), QStringLiteral("Deny")));
    QCOMPARE(okText, QStringLiteral("Allow"));
    QCOMPARE(cancelText, QStringLiteral("Deny"));
    QVERIFY(okOnRight);
}

void TestMessageBoxes::showMessageReturnsAfterAnyClose_data()
{
    QTest::addColumn<int>("how");
    QTest::newRow("OK") << int(PressOk);
    QTest::newRow("close button") << int(CloseWindow);
}

// showMessage() gives no result, so the test is that the call returns at all after each way of
// closing, having shown the given title and text.
void TestMessageBoxes::showMessageReturnsAfterAnyClose()
{
    QFETCH(int, how);
    QString shownTitle;
    QString shownText;
    whenModal([&](QWidget *modal) {
        shownTitle = modal->findChild<QLabel *>(QStringLiteral("labelTitleText"))->text();
        shownText = modal->findChild<QLabel *>(QStringLiteral("labelMessageText"))->text();
        closeBy(modal, how);
    });
    WidgetUtil::showMessage(QStringLiteral("Snapshot"), QStringLiteral("Saved."), nullptr);
    QCOMPARE(shownTitle, QStringLiteral("Snapshot"));
    QCOMPARE(shownText, QStringLiteral("Saved."));
}

void TestMessageBoxes::closingABoxNeverEndsTheProgram_data()
{
    QTest::addColumn<bool>("question");
    QTest::addColumn<int>("how");
    QTest::newRow("message, OK") << false << int(PressOk);
    QTest::newRow("message, close button") << false << int(CloseWindow);
    QTest::newRow("message, Esc") << false << int(PressEscape);
    QTest::newRow("question, Cancel") << true << int(PressCancel);
    QTest::newRow("question, Esc") << true << int(PressEscape);
}

// A box without a parent, shown while no other window is on screen (a window
// hidden for a detour), is closed inside the program's event loop: the loop
// goes on, as the window that was hidden comes back afterwards.
void TestMessageBoxes::closingABoxNeverEndsTheProgram()
{
    QFETCH(bool, question);
    QFETCH(int, how);
    // A value nothing else here uses: the time limit exits with -1, and Qt's own quit after the
    // last window closes exits with 0. Getting 77 back therefore shows that the loop ran on until
    // the test ended it.
    constexpr int Finished = 77;
    QSignalSpy lastClosed(qApp, &QGuiApplication::lastWindowClosed);
    bool returned = false;
    // Runs as soon as exec() below has started, so the box opens its own loop inside the
    // program's, as it does when a running program shows it.
    QTimer::singleShot(0, [&] {
        whenModal([how](QWidget *modal) { closeBy(modal, how); });
        if (question)
            WidgetUtil::askYesNo(QStringLiteral("Delete"), QStringLiteral("Delete the camera?"), nullptr);
        else
            WidgetUtil::showMessage(QStringLiteral("Error"), QStringLiteral("Send E-Mail Fail."), nullptr);
        returned = true;
        // Anything the box's closing queued is handled before the loop ends.
        QTimer::singleShot(0, [] { QCoreApplication::exit(Finished); });
    });
    // A bound against a hang, not a measurement.
    QTimer bound;
    // If the box never closed, the exit code would be -1 and the comparison would fail instead of
    // the test waiting for ever.
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, [] { QCoreApplication::exit(-1); });
    bound.start(30000);
    QCOMPARE(QCoreApplication::exec(), Finished);
    QVERIFY(returned);
    // The exit code alone would miss a signal that led to no quit, so the signal itself is counted
    // too.
    QCOMPARE(lastClosed.count(), 0);
}

void TestMessageBoxes::parentedBoxStaysDialogWindow()
{
    QWidget parent;
    parent.resize(600, 400);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));
    // Filled in by the callbacks. A widget with a parent is drawn inside it unless its flags make
    // it a window, which is why isWindow() is checked beside the flags.
    QWidget *seenParent = nullptr;
    Qt::WindowFlags flags;
    QString title;
    bool isWindow = false;
    whenModal([&](QWidget *modal) {
        seenParent = modal->parentWidget();
        flags = modal->windowFlags();
        title = modal->windowTitle();
        isWindow = modal->isWindow();
        closeBy(modal, PressOk);
    });
    WidgetUtil::showMessage(QStringLiteral("T"), QStringLiteral("M"), &parent);
    QCOMPARE(seenParent, &parent);
    QVERIFY(isWindow);
    // Qt adds the system-menu hint to any window with a close button.
    QCOMPARE(flags & ~Qt::WindowSystemMenuHint, BoxFlags);
    QCOMPARE(title, QStringLiteral("Vantiro"));

    // Cleared so that the second half cannot pass on the parent noted by the first.
    seenParent = nullptr;
    whenModal([&](QWidget *modal) {
        seenParent = modal->parentWidget();
        flags = modal->windowFlags();
        isWindow = modal->isWindow();
        closeBy(modal, PressCancel);
    });
    QVERIFY(!WidgetUtil::askYesNo(QStringLiteral("T"), QStringLiteral("Q"), &parent));
    QCOMPARE(seenParent, &parent);
    QVERIFY(isWindow);
    QCOMPARE(flags & ~Qt::WindowSystemMenuHint, BoxFlags);
}

void TestMessageBoxes::labelAndTextPages()
{
    DialogShowMessage box;
    QVERIFY(box.isLabelMode());
    auto *stacked = box.findChild<QStackedWidget *>(QStringLiteral("stackedWidget"));
    auto *label = box.findChild<QLabel *>(QStringLiteral("labelMessageText"));
    auto *edit = box.findChild<QTextEdit *>(QStringLiteral("textEdit"));
    // Mind the direction: true selects the label page, index 0, and false the page with the text
    // field, index 1.
    box.setTextMode(true);
    box.setMessage(QStringLiteral("T"), QStringLiteral("On the label"));
    QCOMPARE(stacked->currentIndex(), 0);
    QCOMPARE(label->text(), QStringLiteral("On the label"));
    QVERIFY(!label->isHidden());
    QVERIFY(edit->isHidden());
    // The page not in use must be squeezed to no height as well as hidden; once text mode is
    // switched, the field gets the same height limit as the label.
    QCOMPARE(edit->maximumHeight(), 0);
    QVERIFY(label->wordWrap());
    QCOMPARE(label->alignment(), Qt::AlignCenter);

    box.setTextMode(false);
    QCOMPARE(stacked->currentIndex(), 1);
    QVERIFY(label->isHidden());
    QVERIFY(!edit->isHidden());
    QCOMPARE(edit->maximumHeight(), label->maximumHeight());
    QVERIFY(edit->isReadOnly());
}

void TestMessageBoxes::textPageCentredParagraphs()
{
    DialogShowMessage box;
    box.setTextMode(false);
    // Three line breaks make four paragraphs, one of them empty. The tags must come back unchanged
    // from toPlainText(), which they would not if the text were read as HTML.
    const QString text = QStringLiteral("Import finished\nDevice <b>A</b> skipped\n\nDone");
    box.setMessage(QStringLiteral("Import"), text);
    auto *edit = box.findChild<QTextEdit *>(QStringLiteral("textEdit"));
    QTextDocument *document = edit->document();
    QCOMPARE(document->blockCount(), 4);
    QCOMPARE(document->toPlainText(), text);
    // Alignment belongs to each paragraph in a QTextDocument, so centring just the first would
    // leave the others at the left.
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        QCOMPARE(block.blockFormat().alignment(), Qt::AlignCenter);
    // The cursor must stand at the start, as a text longer than the field would otherwise open at
    // its end.
    QCOMPARE(edit->textCursor().position(), 0);
    // Setting the message again replaces it rather than adding to it.
    box.setMessage(QStringLiteral("Import"), QStringLiteral("Again"));
    QCOMPARE(document->toPlainText(), QStringLiteral("Again"));
}

void TestMessageBoxes::checkBoxHidden()
{
    DialogShowMessage box;
    box.setMessage(QStringLiteral("T"), QStringLiteral("M"));
    // The box has to be on screen first: in a box not yet shown no child is visible, and the check
    // below would pass whatever the box did.
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    auto *check = box.findChild<QCheckBox *>(QStringLiteral("checkBox"));
    QVERIFY(check);
    QVERIFY(!check->isVisible());
}

void TestMessageBoxes::messageAlignment()
{
    DialogShowYesNoMessage box;
    box.setMessage(QStringLiteral("T"), QStringLiteral("Q"));
    auto *label = box.findChild<QLabel *>(QStringLiteral("labelMessageText"));
    QCOMPARE(label->alignment(), Qt::AlignCenter);
    box.setMessageAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QCOMPARE(label->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
}

void TestMessageBoxes::longMessageKeepsSize()
{
    DialogShowYesNoMessage box;
    box.setMessage(QStringLiteral("T"), QStringLiteral("Short"));
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    // Taken after the box is exposed, when its first layout is done; before that the size could
    // still change on its own.
    const QSize before = box.size();
    QString longText;
    // Forty sentences of 35 characters make 1400, far more than the message area can show at once.
    for (int i = 0; i < 40; ++i)
        longText += QStringLiteral("The camera did not answer in time. ");
    box.setMessage(QStringLiteral("T"), longText);
    box.show();
    // Lets queued layout work run, so that a box that grows with its text has done so before the
    // sizes are compared.
    QCoreApplication::processEvents();
    QCOMPARE(box.size(), before);
    auto *area = box.findChild<QScrollArea *>(QStringLiteral("scrollArea_2"));
    // The size may stay only because the text scrolls: a range above 0 means that part of it lies
    // outside the view and can be reached.
    QTRY_VERIFY(area->verticalScrollBar()->maximum() > 0);
}

void TestMessageBoxes::bothLayouts_data()
{
    QTest::addColumn<int>("resolution");
    QTest::addColumn<QSize>("formSize");
    QTest::addColumn<int>("textPoints");
    QTest::addColumn<int>("buttonPoints");
    QTest::addColumn<QString>("barWidth");
    QTest::newRow("1080") << 1080 << QSize(522, 263) << 14 << 12 << "width:20px";
    QTest::newRow("720") << 720 << QSize(337, 170) << 9 << 8 << "width:14px";
}

void TestMessageBoxes::bothLayouts()
{
    QFETCH(int, resolution);
    QFETCH(QSize, formSize);
    QFETCH(int, textPoints);
    QFETCH(int, buttonPoints);
    QFETCH(QString, barWidth);
    // Set before the two boxes are built, so that both take the layout of this row.
    appResolution = resolution;
    const QString tag = QString::number(resolution);

    DialogShowMessage message;
    message.setMessage(QStringLiteral("Connection"), QStringLiteral("The camera lost its connection."));
    DialogShowYesNoMessage question;
    question.setMessage(QStringLiteral("Reboot"), QStringLiteral("Reboot the selected cameras?"));
    // Both boxes use the same object names for these widgets, so one loop checks them. The casts
    // give the list a single element type.
    for (QDialog *box : {static_cast<QDialog *>(&message), static_cast<QDialog *>(&question)}) {
        QVERIFY(box->minimumWidth() >= formSize.width());
        QVERIFY(box->minimumHeight() >= formSize.height());
        auto *title = box->findChild<QLabel *>(QStringLiteral("labelTitleText"));
        auto *label = box->findChild<QLabel *>(QStringLiteral("labelMessageText"));
        auto *ok = box->findChild<QToolButton *>(QStringLiteral("toolButtonOK"));
        QCOMPARE(title->font().pointSize(), textPoints);
        QCOMPARE(label->font().pointSize(), textPoints);
        QCOMPARE(ok->font().pointSize(), buttonPoints);
        auto *inner = box->findChild<QScrollArea *>(QStringLiteral("scrollArea_2"));
        // The bar's width is looked for in its style sheet: 20px at 1080 lines and 14px at 720.
        QVERIFY(inner->verticalScrollBar()->styleSheet().contains(barWidth));

        box->show();
        QVERIFY(QTest::qWaitForWindowExposed(box));
        // The box keeps the size of its form.
        QCOMPARE(box->size(), formSize);
        const QImage shot = box->grab().toImage();
        saveShot(box, QStringLiteral("%1_%2").arg(QString::fromLatin1(box->metaObject()->className()), tag));
        // Dark background, a lit title bar, readable light text in the message
        // and on the button.
        const QPoint messageArea = label->mapTo(box, QPoint(2, 2));
        // Sampled two pixels inside the label's corner, away from the centred text, so that it is
        // the background that is read.
        QCOMPARE(QColor(shot.pixel(messageArea)).name(), QStringLiteral("#1a1a1a"));
        // The picture covers the whole box, so the label's own coordinates are mapped to the box
        // before any pixel is read.
        const QRect titleRect(title->mapTo(box, QPoint()), title->size());
        QVERIFY(QColor(shot.pixel(titleRect.center().x(), titleRect.top() + 2)).name() !=
                QStringLiteral("#1a1a1a"));
        QVERIFY(lightPixels(shot, titleRect) > 10);
        QVERIFY(lightPixels(shot, QRect(label->mapTo(box, QPoint()), label->size())) > 20);
        const QRect okRect(ok->mapTo(box, QPoint()), ok->size());
        // Plain or hovered (under X the pointer may rest on the button).
        const QString buttonColour = QColor(shot.pixel(okRect.left() + 6, okRect.center().y())).name();
        // Read six pixels in from the left edge at half height, which is past the border and
        // beside the centred text.
        QVERIFY2(buttonColour == QLatin1String("#464646") || buttonColour == QLatin1String("#595959"),
                 qPrintable(buttonColour));
        QVERIFY(lightPixels(shot, okRect) > 5);
    }
    auto *outer = message.findChild<QScrollArea *>(QStringLiteral("scrollArea"));
    QVERIFY(outer->verticalScrollBar()->styleSheet().contains(barWidth));
}

void TestMessageBoxes::focusMarkFollowsTab_data()
{
    QTest::addColumn<int>("resolution");
    QTest::addColumn<bool>("question");
    QTest::addColumn<bool>("withoutDefault");
    // Two resolutions with three kinds of box each make six rows.
    for (int resolution : {1080, 720}) {
        const QByteArray tag = QByteArray::number(resolution);
        QTest::newRow(tag + " message") << resolution << false << false;
        QTest::newRow(tag + " question") << resolution << true << false;
        QTest::newRow(tag + " question without default") << resolution << true << true;
    }
}

// Tab walks the focus over the box's buttons, and the button that has it
// (the one Return presses) carries a blue frame the others lack, drawn over
// the style sheet of the layout's form. A question without a default opens
// with no button marked.
void TestMessageBoxes::focusMarkFollowsTab()
{
    QFETCH(int, resolution);
    QFETCH(bool, question);
    QFETCH(bool, withoutDefault);
    appResolution = resolution;
    QScopedPointer<QDialog> box(makeBox(question, withoutDefault));
    const QList<QToolButton *> buttons = shownButtons(box.data());
    QCOMPARE(buttons.size(), question ? 2 : 1);
    box->show();
    QVERIFY(QTest::qWaitForWindowActive(box.data()));
    // Grabs the box afresh on each call and returns one count per button in the order of the list,
    // Cancel first. A picture kept from before a Tab would show the old mark.
    const auto marks = [&] {
        const QImage shot = box->grab().toImage();
        QList<int> counts;
        for (QToolButton *button : qAsConst(buttons))
            counts << markPixels(shot, QRect(button->mapTo(box.data(), QPoint()), button->size()));
        return counts;
    };
    if (withoutDefault) {
        // Two zeros, one for Cancel and one for OK: nothing may look chosen before the user has
        // moved.
        QCOMPARE(marks(), QList<int>({0, 0}));
        QVERIFY(!qobject_cast<QToolButton *>(box->focusWidget()));
    }
    QSet<QToolButton *> reached;
    // Eight presses are a bound against a button that Tab never reaches; the loop ends sooner once
    // all have had the focus. A stop that is not a button is skipped here, whereas
    // everyKeyboardStopIsMarked() fails on it.
    for (int press = 0; press < 8 && reached.size() < buttons.size(); ++press) {
        QTest::keyClick(box->windowHandle(), Qt::Key_Tab);
        auto *focused = qobject_cast<QToolButton *>(box->focusWidget());
        if (!focused)
            continue;
        reached.insert(focused);
        const QList<int> counts = marks();
        saveShot(box.data(), QStringLiteral("focus_%1_%2_%3")
                                 .arg(QString::fromLatin1(box->metaObject()->className()))
                                 .arg(resolution)
                                 .arg(focused->objectName()));
        // The two upright sides of a frame one pixel wide come to about twice the button's height,
        // so exceeding that takes more than those sides. For a button 30 pixels high, over 60 must
        // be blue; the other buttons must have none.
        for (int k = 0; k < buttons.size(); ++k) {
            // The frame goes round the button: well over its height in pixels.
            if (buttons.at(k) == focused)
                QVERIFY2(counts.at(k) > 2 * focused->height(), qPrintable(focused->objectName()));
            else
                QCOMPARE(counts.at(k), 0);
        }
    }
    // Needed because the loop may also end by running out of presses, with a button never checked.
    QCOMPARE(reached.size(), buttons.size());
}

void TestMessageBoxes::everyKeyboardStopIsMarked_data()
{
    QTest::addColumn<int>("resolution");
    QTest::addColumn<bool>("question");
    QTest::addColumn<bool>("withoutDefault");
    QTest::addColumn<bool>("backwards");
    // Two resolutions, two directions and three kinds of box make twelve rows.
    for (int resolution : {1080, 720}) {
        for (bool backwards : {false, true}) {
            const QByteArray tag = QByteArray::number(resolution) + (backwards ? " Shift+Tab" : " Tab");
            QTest::newRow(tag + " message") << resolution << false << false << backwards;
            QTest::newRow(tag + " question") << resolution << true << false << backwards;
            QTest::newRow(tag + " consent question") << resolution << true << true << backwards;
        }
    }
}

// From the box as it opens, every Tab or Shift+Tab lands on a button that
// shows it has the focus: no stop where the focus is somewhere unseen (the
// consent question opens with no button chosen; Shift+Tab from there once
// reached the invisible scroll area around the title).
void TestMessageBoxes::everyKeyboardStopIsMarked()
{
    QFETCH(int, resolution);
    QFETCH(bool, question);
    QFETCH(bool, withoutDefault);
    QFETCH(bool, backwards);
    appResolution = resolution;
    QScopedPointer<QDialog> box(makeBox(question, withoutDefault));
    const QList<QToolButton *> buttons = shownButtons(box.data());
    box->show();
    QVERIFY(QTest::qWaitForWindowActive(box.data()));
    QSet<QWidget *> reached;
    // One press more than twice round: 3 for a message with its one button, 5 for a question with
    // two. This also covers the step from the last button back to the first.
    for (int press = 0; press < 2 * buttons.size() + 1; ++press) {
        // Qt reports Shift+Tab as a key of its own, Backtab, with the Shift modifier still set, so
        // both are sent.
        QTest::keyClick(box->windowHandle(), backwards ? Qt::Key_Backtab : Qt::Key_Tab,
                        backwards ? Qt::ShiftModifier : Qt::NoModifier);
        QWidget *focused = box->focusWidget();
        // Anything but a tool button casts to null, which the list never holds, so such a stop
        // fails and the message names the widget that took the focus.
        QVERIFY2(focused && buttons.contains(qobject_cast<QToolButton *>(focused)),
                 qPrintable(QStringLiteral("press %1: the focus is on %2 (%3)")
                                .arg(press + 1)
                                .arg(focused ? focused->objectName() : QStringLiteral("nothing"))
                                .arg(focused ? QLatin1String(focused->metaObject()->className()) : QLatin1String(""))));
        const QImage shot = box->grab().toImage();
        QVERIFY2(markPixels(shot, QRect(focused->mapTo(box.data(), QPoint()), focused->size())) >
                     2 * focused->height(),
                 qPrintable(focused->objectName()));
        reached.insert(focused);
    }
    // Without this a box whose focus stayed on one marked button for all presses would pass.
    QCOMPARE(reached.size(), buttons.size());
}

void TestMessageBoxes::textsThatLookLikeMarkupShowAsCharacters_data()
{
    // A name another party chose (a folder, a camera, a user, a line of an
    // imported file) in the title or the message of each box as its callers
    // show it.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    // Put into the middle of a sentence in some rows and used as the whole title in another, so
    // that neither the place of the markup nor the label it is on decides the outcome.
    const QString heading = QStringLiteral("<h1>Recordings were deleted</h1>");
    QTest::newRow("message") << "message"
                             << "Warning"
                             << QStringLiteral("The folder /srv/drop%1 cannot be used.").arg(heading);
    QTest::newRow("message, markup first") << "message"
                                           << "Error" << QStringLiteral("<b>Camera</b> <i>12</i> cannot be reached.");
    QTest::newRow("question") << "question"
                              << "Delete Camera" << QStringLiteral("Delete the camera %1?").arg(heading);
    QTest::newRow("question before acting") << "acting"
                                            << "Delete User" << QStringLiteral("Delete <b>the admin</b>?");
    QTest::newRow("a title that looks like markup") << "message" << heading << QStringLiteral("Saved.");
}

void TestMessageBoxes::textsThatLookLikeMarkupShowAsCharacters()
{
    QFETCH(QString, kind);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QList<Qt::TextFormat> formats;
    QStringList shown;
    whenModal([&](QWidget *modal) {
        for (const char *name : {"labelTitleText", "labelMessageText"}) {
            auto *label = modal->findChild<QLabel *>(QLatin1String(name));
            // Noted next to the text, because a QLabel left on its automatic format guesses from
            // the content whether to draw markup.
            formats << label->textFormat();
            shown << shownWords(label->text());
        }
        // A message is ended with OK, the two kinds of question with Cancel, which is why their
        // calls below must return false.
        closeBy(modal, kind == QLatin1String("message") ? PressOk : PressCancel);
    });
    if (kind == QLatin1String("message"))
        WidgetUtil::showMessage(title, text, nullptr);
    else if (kind == QLatin1String("question"))
        QVERIFY(!WidgetUtil::askYesNo(title, text, nullptr));
    else
        QVERIFY(!WidgetUtil::askBeforeActing(title, text, nullptr));
    // Two entries each, title first and message second, in the order the callback read the labels.
    // Had the callback not run, the lists would be empty and the comparison would fail.
    QCOMPARE(formats, (QList<Qt::TextFormat>{Qt::PlainText, Qt::PlainText}));
    QCOMPARE(shown, (QStringList{title, text}));
}

QTEST_MAIN(TestMessageBoxes)
#include "tst_messageboxes.moc"
