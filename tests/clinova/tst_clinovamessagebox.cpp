// The library's own message box in both layouts: its form, window and fonts,
// exec ending with 0 by OK and by the title bar's close, long and empty texts.
// With CLINOVA_TEST_SHOTS=<folder> set, the boxes are also saved as PNG files.
#include "ClinovaTestKit.h"

#include <DialogShowMessage.h>
#include <MedicalSettings.h>

#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QWindow>
#include <QtTest>

#include <functional>

using namespace ClinovaTestKit;

namespace {
// Runs exec on the box; once it shows, action runs (once). Returns exec's result.
int execWith(DialogShowMessage &box, const std::function<void(DialogShowMessage &)> &action, bool *shown)
{
    // The timer's ticks are delivered by the event loop that exec runs, so the action reaches a
    // box that is already blocking this function.
    QTimer poll;
    poll.setInterval(20);
    QObject::connect(&poll, &QTimer::timeout, &box, [&] {
        // The window handle is null until the native window exists, so it is tested before
        // isExposed. Waiting for exposure keeps clicks from reaching a box that is not on screen
        // yet.
        if (!box.isVisible() || !box.windowHandle() || !box.windowHandle()->isExposed())
            return;
        // Stopped before the action, because an action that runs events itself would otherwise be
        // started again by the next tick.
        poll.stop();
        *shown = true;
        action(box);
    });
    poll.start();
    // Ends a run whose action did not close the box.
    QTimer::singleShot(10000, &box, [&box] { box.hide(); });
    // The flag behind shown is written just on success, so callers set it to false first and check
    // it before they read the result.
    return box.exec();
}

void saveShot(QWidget &widget, const QString &name)
{
    // An unset variable reads as an empty string, and then nothing is rendered. The result of save
    // is not checked, so a picture that cannot be written does not fail the test.
    const QString folder = qEnvironmentVariable("CLINOVA_TEST_SHOTS");
    if (!folder.isEmpty())
        widget.grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}
} // namespace

// Qt Test runs the private slots in order and calls a slot once for each row of its _data partner.
// The tests share dataDir, which holds the settings file that decides the layout.
class TstClinovaMessageBox : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void layouts_data();
    void layouts();
    void execEndsWithZero_data();
    void execEndsWithZero();
    void longTextWraps();
    void emptyTexts();
    void textIsPlain();

private:
    void useResolution(const QString &resolution);

    QTemporaryDir dataDir;
};

void TstClinovaMessageBox::initTestCase()
{
    QVERIFY(dataDir.isValid());
    // The folder is set before useResolution, which writes its settings file there and then has
    // the library load it.
    setMedicalSettingsFolder(dataDir.path());
    useResolution(QStringLiteral("1080"));
    // A null image means that the resource is absent or that no image plugin can decode the icon
    // format.
    QVERIFY2(!QImage(QStringLiteral(":/icons/icons/Vantiro.ico")).isNull(),
             "the window icon is in the resources");
}

// Writes the setting and then loads it, in that order. A box takes its layout when it is built, so
// call this before constructing one.
void TstClinovaMessageBox::useResolution(const QString &resolution)
{
    writeSettings(dataDir.path(), {{QStringLiteral("Resolution"), resolution}});
    loadResolutionSetting();
}

void TstClinovaMessageBox::layouts_data()
{
    // The values streamed into a row must follow the order and the types of these columns.
    QTest::addColumn<QString>("resolution");
    QTest::addColumn<QSize>("minimum");
    QTest::addColumn<int>("titleHeight");
    QTest::addColumn<int>("indent");
    QTest::addColumn<QSize>("okMinimum");
    QTest::addColumn<QString>("titleBar");
    // Multiplies the 1080 font sizes: at 2/3 the 14 point title becomes about 9.33 points and the
    // 12 point button text 8 points.
    QTest::addColumn<double>("scale");
    QTest::newRow("1080") << QStringLiteral("1080") << QSize(522, 263) << 45 << 25 << QSize(135, 34)
                          << QStringLiteral(":/picture/Picture/dialog_bar.png") << 1.0;
    QTest::newRow("720") << QStringLiteral("720") << QSize(337, 170) << 30 << 15 << QSize(87, 22)
                         << QStringLiteral(":/picture720p/Picture_720p/dialog_bar.png") << 2.0 / 3.0;
}

void TstClinovaMessageBox::layouts()
{
    QFETCH(QString, resolution);
    QFETCH(QSize, minimum);
    QFETCH(int, titleHeight);
    QFETCH(int, indent);
    QFETCH(QSize, okMinimum);
    QFETCH(QString, titleBar);
    QFETCH(double, scale);
    useResolution(resolution);
    DialogShowMessage box;
    auto *title = box.findChild<QLabel *>(QStringLiteral("labelTitleText"));
    auto *message = box.findChild<QLabel *>(QStringLiteral("labelMessageText"));
    auto *ok = box.findChild<QToolButton *>(QStringLiteral("toolButtonOK"));
    auto *check = box.findChild<QCheckBox *>(QStringLiteral("checkBox"));
    // Stops the test here if a widget was renamed, since the checks below use these pointers
    // without looking again.
    QVERIFY(title && message && ok && check);
    QVERIFY(box.findChild<QTextEdit *>(QStringLiteral("textEdit")));

    QCOMPARE(box.windowTitle(), QStringLiteral(" "));
    const Qt::WindowFlags flags = box.windowFlags();
    // The mask cuts the hint bits off, leaving the window type. The hints are tested one by one
    // below.
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Dialog);
    for (Qt::WindowType hint : {Qt::WindowTitleHint, Qt::CustomizeWindowHint, Qt::WindowCloseButtonHint})
        QVERIFY(flags.testFlag(hint));
    for (Qt::WindowType hint :
         {Qt::WindowMinimizeButtonHint, Qt::WindowMaximizeButtonHint, Qt::WindowContextHelpButtonHint})
        QVERIFY(!flags.testFlag(hint));
    QVERIFY(box.minimumWidth() >= minimum.width() && box.minimumHeight() >= minimum.height());
    // The form's minimum above is a lower bound, but the box has to open at exactly the minimum
    // size it reports.
    QCOMPARE(box.size(), box.minimumSize());
    QCOMPARE(title->minimumHeight(), titleHeight);
    QCOMPARE(title->maximumHeight(), titleHeight);
    QCOMPARE(title->indent(), indent);
    QVERIFY(title->styleSheet().contains(titleBar));
    // A style sheet with a wrong picture path draws nothing and reports no failure to the caller,
    // so the picture is also loaded directly.
    QVERIFY2(!QImage(titleBar).isNull(), qPrintable(titleBar));
    QCOMPARE(ok->minimumSize(), okMinimum);
    QCOMPARE(ok->text(), QStringLiteral("OK"));
    // QCOMPARE compares doubles with a small tolerance, so 14 * 2/3 needs no rounding here.
    QCOMPARE(title->font().pointSizeF(), 14 * scale);
    QCOMPARE(message->font().pointSizeF(), 14 * scale);
    QCOMPARE(ok->font().pointSizeF(), 12 * scale);
    QCOMPARE(title->font().family(), QStringLiteral("Roboto"));
    QVERIFY(message->wordWrap());
    QCOMPARE(message->alignment(), Qt::AlignHCenter | Qt::AlignVCenter);

    box.setTitleText(QStringLiteral("Error"));
    box.setMessageText(QStringLiteral("Update medical data failed!\nArea:Ward 3,Bed:12\n"));
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    // isHidden reports a widget that is itself hidden, so this would fail for a check box that was
    // merely covered or out of view.
    QVERIFY(check->isHidden());
    QVERIFY(message->isVisible());
    QCOMPARE(box.findChild<QStackedWidget *>(QStringLiteral("stackedWidget"))->currentIndex(), 0);
    // With a maximum height of 0 the text edit stays in the form but takes no room from the
    // message label.
    QCOMPARE(box.findChild<QTextEdit *>(QStringLiteral("textEdit"))->maximumHeight(), 0);
    saveShot(box, QStringLiteral("messagebox_") + resolution);
    // The resolution is shared by the whole run, so it goes back to 1080 for the tests that
    // follow.
    useResolution(QStringLiteral("1080"));
}

void TstClinovaMessageBox::execEndsWithZero_data()
{
    QTest::addColumn<bool>("titleBar"); // false: the OK button
    QTest::newRow("OK") << false;
    QTest::newRow("title bar close") << true;
}

void TstClinovaMessageBox::execEndsWithZero()
{
    QFETCH(bool, titleBar);
    DialogShowMessage box;
    box.setTitleText(QStringLiteral("Error"));
    box.setMessageText(QStringLiteral("Update medical data failed!"));
    // A result of 0 equals QDialog::Rejected, so the spies are what tells this ending from an
    // ordinary reject or done, which would emit finished.
    QSignalSpy finished(&box, &QDialog::finished);
    QSignalSpy rejected(&box, &QDialog::rejected);
    QSignalSpy accepted(&box, &QDialog::accepted);
    bool shown = false;
    const int result = execWith(
        box,
        [titleBar](DialogShowMessage &dialog) {
            if (titleBar) {
                // What the window system sends when the title bar's X is pressed.
                dialog.windowHandle()->close();
            } else {
                QTest::mouseClick(dialog.findChild<QToolButton *>(QStringLiteral("toolButtonOK")),
                                  Qt::LeftButton);
            }
        },
        &shown);
    // Checked first: if the box was not exposed before the time limit, a 0 would say nothing about
    // OK or the close button.
    QVERIFY(shown);
    QCOMPARE(result, 0);
    QVERIFY(!box.isVisible());
    QCOMPARE(finished.count(), 0);
    QCOMPARE(rejected.count(), 0);
    QCOMPARE(accepted.count(), 0);
}

void TstClinovaMessageBox::longTextWraps()
{
    DialogShowMessage box;
    auto *message = box.findChild<QLabel *>(QStringLiteral("labelMessageText"));
    auto *area = box.findChild<QScrollArea *>(QStringLiteral("scrollArea_2"));
    QVERIFY(message && area);
    QString text;
    // Gives twelve entries from "Area:Ward 0,Bed:0 " to "Area:Ward 11,Bed:33 ". The spaces are the
    // places where the label can break the line.
    for (int i = 0; i < 12; ++i)
        text += QStringLiteral("Area:Ward %1,Bed:%2 ").arg(i).arg(i * 3);
    box.setMessageText(text);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    const int lineHeight = message->fontMetrics().lineSpacing();
    // Several lines within the box's width, not one line running out of it.
    QVERIFY(message->width() <= area->viewport()->width());
    // heightForWidth gives the height of the text once wrapped to the label's present width, so
    // three line heights mean at least three lines.
    QVERIFY2(message->heightForWidth(message->width()) >= 3 * lineHeight,
             qPrintable(QStringLiteral("%1 for a line of %2")
                            .arg(message->heightForWidth(message->width()))
                            .arg(lineHeight)));
    // Proves that the wrapping was needed: on a single line the same text is wider than the
    // viewport.
    QVERIFY(message->fontMetrics().horizontalAdvance(text) > area->viewport()->width());
    // Long text must grow downwards or scroll, not widen the box.
    QCOMPARE(box.width(), box.minimumWidth());
    saveShot(box, QStringLiteral("messagebox_long"));

    // Far more than fits: the message scrolls.
    box.setMessageText(text.repeated(6));
    // The message is now 72 entries long. The scroll range is updated by later layout events, so
    // the check polls for it.
    QTRY_VERIFY(area->verticalScrollBar()->maximum() > 0);
}

void TstClinovaMessageBox::emptyTexts()
{
    DialogShowMessage box;
    box.setTitleText(QString());
    box.setMessageText(QString());
    // A null and an empty QString compare equal, so either one passes.
    QCOMPARE(box.findChild<QLabel *>(QStringLiteral("labelTitleText"))->text(), QString());
    QCOMPARE(box.findChild<QLabel *>(QStringLiteral("labelMessageText"))->text(), QString());
    bool shown = false;
    // With no text at all the box must still open, and its OK button must still end exec.
    const int result = execWith(
        box,
        [](DialogShowMessage &dialog) {
            QTest::mouseClick(dialog.findChild<QToolButton *>(QStringLiteral("toolButtonOK")),
                              Qt::LeftButton);
        },
        &shown);
    QVERIFY(shown);
    QCOMPARE(result, 0);
}

void TstClinovaMessageBox::textIsPlain()
{
    DialogShowMessage box;
    const QString name = QStringLiteral("<img src=\"/etc/passwd\"><b>Bed 3</b>");
    box.setTitleText(name);
    box.setMessageText(name);
    for (const char *label : {"labelTitleText", "labelMessageText"}) {
        auto *widget = box.findChild<QLabel *>(QLatin1String(label));
        // The format is the decisive check. A label returns its text unchanged in each format, but
        // with automatic detection it would draw this string as markup.
        QCOMPARE(widget->textFormat(), Qt::PlainText);
        QCOMPARE(widget->text(), name);
    }
}

// Supplies main with a QApplication. The class is declared in a .cpp file, so its moc output has
// to be included below it.
QTEST_MAIN(TstClinovaMessageBox)
#include "tst_clinovamessagebox.moc"
