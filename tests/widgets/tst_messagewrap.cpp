// How the message box lays its text into lines, at both layouts: a size such
// as "1280 x 720" and a file path are never broken inside, a path too long
// for the box is shortened in the middle with the whole path as the tool tip,
// and no paragraph ends with a line much shorter than its others. The lines
// are those the label draws: its text laid out in its font at its width.
#include "WidgetTestHelpers.h"

#include <AppGlobals.h>
#include <DarkTheme.h>
#include <DialogShowMessage.h>
#include <MessageWrap.h>
#include <Util.h>

#include <QLabel>
#include <QRegularExpression>
#include <QFontMetricsF>
#include <QTextLayout>
#include <QtMath>
#include <QScopeGuard>
#include <QScreen>
#include <QToolTip>
#include <QtTest>
#include <ShownWords.h>
#include <ToolTipLook.h>

namespace {
struct Line
{
    int start = 0;
    int length = 0;
    qreal width = 0;
};

// The lines of each paragraph of text at width, as a word-wrapping label
// draws them.
QList<QList<Line>> linesOf(const QString &text, const QFont &font, int width)
{
    QList<QList<Line>> paragraphs;
    int offset = 0;
    for (const QString &paragraph : text.split(QLatin1Char('\n'))) {
        QTextLayout layout(paragraph, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        QList<Line> lines;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            lines << Line{offset + line.textStart(), line.textLength(), line.naturalTextWidth()};
        }
        layout.endLayout();
        paragraphs << lines;
        offset += paragraph.size() + 1;
    }
    return paragraphs;
}

// The text without the invisible joiners, with ordinary spaces.
QString plain(QString text)
{
    text.remove(QChar(0x2060));
    text.replace(QChar(QChar::Nbsp), QLatin1Char(' '));
    return text;
}

const QString LongHome = QStringLiteral("/tmp/braxel-demo-0/a-folder-with-a-rather-long-name-for-a-home/"
                                        "and-another-one-below-it/.local/share/Braxel/Vantiro");
// Wider than any screen in a tool tip's font.
const QString VeryLongPath =
    QStringLiteral("/tmp/demo-tourlook/Documents/Braxel/Vantiro/exports-of-the-device-lists-for-the-studio-"
                   "cameras/the-second-floor-rehearsal-room-and-the-main-auditorium/kept-here-until-the-next-"
                   "maintenance-visit-of-the-technicians/20261216_15-22-12.csv");
} // namespace

class TestMessageWrap : public QObject
{
    Q_OBJECT

private slots:
    void init() { appResolution = 1080; }
    void cleanup() { appResolution = 1080; }

    void lines_data()
    {
        QTest::addColumn<int>("resolution");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("path"); // the path in the text, if any
        QTest::addColumn<bool>("tooLong"); // the path does not fit the box's width
        const QString resolution = QStringLiteral(
            "The 1920 x 1080 layout needs a screen area of at least 1920 x 1050; this screen offers 1280 x 720. "
            "The 1280 x 720 layout is kept.");
        const QString resolutionZh = QStringLiteral(
            "1920 x 1080 版面需要至少 1920 x 1050 的螢幕區域；此螢幕提供 1280 x 720。保留 1280 x 720 版面。");
        const QString demoHome = QStringLiteral("/tmp/braxel-demo-0/.local/share/Braxel/Vantiro/Vantiro.ini");
        const QString server = QStringLiteral(
            "No download server is set. Enter its address as DownloadUrl in the [Server] section of %1.");
        const QString relay = QStringLiteral("E-mail notices cannot be sent.\nNo mail relay is set. Enter its https "
                                             "address as MailRelayUrl in the [SystemNotification] section of %1.");
        const QString cruise =
            QStringLiteral("Demo 1 (10.77.0.11) has no cruise steps yet, so its cruise stays off.\n"
                           "Add presets to go to with the Setting button, then enable the cruise.");
        for (int r : {1080, 720}) {
            QTest::addRow("resolution refused, %d", r) << r << resolution << QString() << false;
            QTest::addRow("resolution refused in Chinese, %d", r) << r << resolutionZh << QString() << false;
            QTest::addRow("download server, %d", r) << r << server.arg(demoHome) << demoHome << false;
            QTest::addRow("mail relay, %d", r) << r << relay.arg(demoHome) << demoHome << false;
            const QString longPath = LongHome + QStringLiteral("/Vantiro.ini");
            QTest::addRow("download server, long home, %d", r) << r << server.arg(longPath) << longPath << true;
            QTest::addRow("mail relay, long home, %d", r) << r << relay.arg(longPath) << longPath << true;
            QTest::addRow("cruise refused, %d", r) << r << cruise << QString() << false;
            // A path in brackets: the opening bracket shares its line.
            const QString exported = QStringLiteral("/tmp/braxel-test.Kx3Pqa/Documents/Braxel/"
                                                    "DeviceList_1203.csv");
            QTest::addRow("export done, %d", r)
                << r
                << QStringLiteral(" Export file successful. \n[%1]\nThe file holds the cameras' passwords. Keep it "
                                  "in a safe place.")
                       .arg(exported)
                << exported << false;
        }
    }
    void lines()
    {
        QFETCH(int, resolution);
        QFETCH(QString, text);
        QFETCH(QString, path);
        QFETCH(bool, tooLong);
        appResolution = resolution;
        DialogShowMessage box;
        box.setMessage(QStringLiteral("Warning"), text);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        auto *label = box.findChild<QLabel *>(QStringLiteral("labelMessageText"));
        QVERIFY(label);
        const QString shown = label->text();
        const int width = label->contentsRect().width();
        const QList<QList<Line>> paragraphs = linesOf(shown, label->font(), width);
        const auto lineOf = [&](int position) {
            int n = 0;
            for (const QList<Line> &lines : paragraphs) {
                for (const Line &line : lines) {
                    if (position >= line.start && position < line.start + line.length)
                        return n;
                    ++n;
                }
            }
            return -1;
        };
        const auto describe = [&] {
            QStringList out;
            for (const QList<Line> &lines : paragraphs) {
                for (const Line &line : lines)
                    out << QStringLiteral("[%1] %2").arg(line.width).arg(plain(shown.mid(line.start, line.length)));
            }
            return QStringLiteral("width %1: ").arg(width) + out.join(QStringLiteral(" | "));
        };

        // The words are the message's own.
        if (!tooLong)
            QCOMPARE(plain(shown), text);
        // No size broken inside.
        QRegularExpressionMatchIterator sizes =
            QRegularExpression(QStringLiteral("\\d+[ \\x{00A0}]*[x\\x{00D7}][ \\x{00A0}]*\\d+")).globalMatch(shown);
        int sizeCount = 0;
        while (sizes.hasNext()) {
            const QRegularExpressionMatch m = sizes.next();
            ++sizeCount;
            QVERIFY2(lineOf(m.capturedStart()) == lineOf(m.capturedEnd() - 1),
                     qPrintable(m.captured() + QStringLiteral(" broken; ") + describe()));
        }
        QCOMPARE(sizeCount, text.count(QRegularExpression(QStringLiteral("\\d x \\d"))));
        // No line wider than the label.
        for (const QList<Line> &lines : paragraphs) {
            for (const Line &line : lines)
                QVERIFY2(line.width <= width, qPrintable(describe()));
        }
        // The path on one line: whole when it fits, else shortened in the
        // middle (its start and end in sight) and whole in the tool tip.
        if (!path.isEmpty()) {
            const QString plainShown = plain(shown);
            QString pathShown = path;
            if (tooLong) {
                const int start = plainShown.indexOf(QStringLiteral("/tmp/braxel-demo-0/"));
                QVERIFY2(start >= 0, qPrintable(describe()));
                const int end = plainShown.indexOf(QStringLiteral("Vantiro.ini"), start);
                QVERIFY2(end > start, qPrintable(describe()));
                pathShown = plainShown.mid(start, end + 11 - start);
                QVERIFY2(pathShown.contains(QChar(0x2026)), qPrintable(pathShown));
                QCOMPARE(label->toolTip(), path);
            } else {
                QCOMPARE(label->toolTip(), QString());
            }
            // Positions in the shown text: count the joiners before them.
            const int plainStart = plainShown.indexOf(pathShown);
            QVERIFY(plainStart >= 0);
            int first = -1;
            int last = -1;
            for (int i = 0, p = 0; i < shown.size(); ++i) {
                if (shown.at(i) == QChar(0x2060))
                    continue;
                if (p == plainStart)
                    first = i;
                if (p == plainStart + pathShown.size() - 1)
                    last = i;
                ++p;
            }
            QVERIFY(first >= 0 && last >= first);
            QVERIFY2(lineOf(first) == lineOf(last), qPrintable(QStringLiteral("path broken; ") + describe()));
        }
        // No paragraph ends with a line much shorter than its longest one.
        for (const QList<Line> &lines : paragraphs) {
            if (lines.size() < 2)
                continue;
            qreal widest = 0;
            for (const Line &line : lines)
                widest = qMax(widest, line.width);
            QVERIFY2(lines.last().width >= widest / 2, qPrintable(QStringLiteral("lone end; ") + describe()));
        }
    }

    // A path shortened in the box shows whole in its tool tip: in the tool
    // tips' readable colours (not the box's white on near-black, nor its
    // ground under black letters), on lines that break only after a "/" (never
    // at a hyphen) and fit the screen.
    void wholePathInItsToolTip_data()
    {
        QTest::addColumn<int>("resolution");
        QTest::addColumn<QString>("path");
        for (int r : {1080, 720}) {
            QTest::addRow("long home, %d", r) << r << LongHome + QStringLiteral("/Vantiro.ini");
            QTest::addRow("export, %d", r) << r << VeryLongPath;
        }
    }
    void wholePathInItsToolTip()
    {
        QFETCH(int, resolution);
        QFETCH(QString, path);
        appResolution = resolution;
        // The program's theme, as the log-in window installs it; the other
        // checks of this program measure in the plain application font.
        const auto restore = qScopeGuard([font = QApplication::font()] {
            qApp->setStyleSheet(QString());
            QApplication::setFont(font);
        });
        DarkTheme::install();
        // Over a page of the program: a dark sheet for everything on it.
        QWidget page;
        page.setStyleSheet(QStringLiteral("background-color:#1a1a1a"));
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        DialogShowMessage box;
        box.setParent(&page);
        box.setMessage(QStringLiteral("Export"),
                       QStringLiteral(" Export file successful. \n[%1]\nThe file holds the cameras' passwords.")
                           .arg(path));
        box.fitToMessage();
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        auto *label = box.findChild<QLabel *>(QStringLiteral("labelMessageText"));
        QVERIFY(label);
        QCOMPARE(label->toolTip(), path);
        ToolTipLook::askFor(label);
        QTRY_VERIFY(ToolTipLook::shown());
        QLabel *tip = ToolTipLook::shown();
        const double ratio = ToolTipLook::contrast(tip->grab().toImage(), tip->contentsRect());
        QVERIFY2(ratio >= 7, qPrintable(QStringLiteral("contrast %1").arg(ratio)));
        const QStringList lines = ToolTipLook::drawnLines(tip);
        const QString described = shownWords(lines.join(QStringLiteral(" | ")));
        QCOMPARE(shownWords(lines.join(QString())).remove(QLatin1Char('\n')), path);
        for (int i = 0; i + 1 < lines.size(); ++i)
            QVERIFY2(shownWords(lines.at(i)).endsWith(QLatin1Char('/')), qPrintable(described));
        const QRect screen = box.screen()->geometry();
        QVERIFY2(tip->width() <= screen.width(),
                 qPrintable(QStringLiteral("%1 px wide on a screen of %2: ").arg(tip->width()).arg(screen.width()) +
                            described));
        QToolTip::hideText();
        QTRY_VERIFY(!ToolTipLook::shown());
    }

    // A box widened for its path stays centred on its parent, or on the
    // screen when it has none, and on the screen.
    void widenedBoxStaysCentred_data()
    {
        QTest::addColumn<int>("resolution");
        QTest::addColumn<QString>("parent"); // "", "middle", "left"
        for (int r : {1080, 720}) {
            for (const char *parent : {"", "middle", "left"})
                QTest::addRow("%d, parent %s", r, *parent ? parent : "none") << r << QString::fromLatin1(parent);
        }
    }
    void widenedBoxStaysCentred()
    {
        QFETCH(int, resolution);
        QFETCH(QString, parent);
        appResolution = resolution;
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QWidget owner;
        if (!parent.isEmpty()) {
            owner.resize(screen.width() / 2, screen.height() / 2);
            owner.move(parent == QLatin1String("left") ? screen.topLeft()
                                                        : screen.center() - owner.rect().center());
            owner.show();
            QVERIFY(QTest::qWaitForWindowExposed(&owner));
        }
        DialogShowMessage box;
        if (!parent.isEmpty())
            box.setParent(&owner);
        const QString text = QStringLiteral("No mail relay is set. Enter its https address as MailRelayUrl in "
                                            "the [SystemNotification] section of %1.")
                                 .arg(LongHome + QStringLiteral("/Vantiro.ini"));
        box.setMessage(QStringLiteral("Warning"), text);
        box.fitToMessage();
        const int formWidth = box.width();
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        const QRect shown = box.frameGeometry();
        const QString where = QStringLiteral("box %1,%2 %3x%4 on a screen of %5x%6")
                                  .arg(shown.x())
                                  .arg(shown.y())
                                  .arg(shown.width())
                                  .arg(shown.height())
                                  .arg(screen.width())
                                  .arg(screen.height());
        // The row is what it says: the box had to widen.
        QVERIFY2(box.width() > formWidth, qPrintable(where));
        QVERIFY2(screen.contains(shown), qPrintable(where));
        const QPoint centre = parent.isEmpty() ? screen.center() : owner.frameGeometry().center();
        // Where the screen leaves room, its middle is the parent's (or the screen's).
        const int room = qMin(centre.x() - screen.left(), screen.right() - centre.x());
        if (room >= shown.width() / 2)
            QVERIFY2(qAbs(shown.center().x() - centre.x()) <= 1, qPrintable(where));
        else
            QVERIFY2(shown.left() == screen.left() || shown.right() == screen.right(), qPrintable(where));
    }

    // A paragraph whose widest line cannot be narrowed (a path) does not end
    // with one word alone: the last two go together.
    void noWordAloneBehindAPath()
    {
        QFont font;
        font.setPixelSize(14);
        const QString path = QStringLiteral("/tmp/braxel-demo-0/.local/share/Vantiro/Vantiro.ini");
        const QString text = QStringLiteral("See %1 and enter the address there now please.").arg(path);
        const int width = qCeil(QFontMetricsF(font).horizontalAdvance(path)) + 2;
        // Find a width at which the last line holds one word alone.
        int lone = -1;
        for (int w = width; w < width + 200 && lone < 0; ++w) {
            QTextLayout layout(text, font);
            QTextOption option;
            option.setWrapMode(QTextOption::WordWrap);
            layout.setTextOption(option);
            int lastStart = 0;
            layout.beginLayout();
            for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                line.setLineWidth(w);
                lastStart = line.textStart();
            }
            layout.endLayout();
            if (lastStart > 0 && !text.mid(lastStart).trimmed().contains(QLatin1Char(' ')))
                lone = w;
        }
        QVERIFY(lone > 0);
        const QString out = MessageWrap::noLoneLastWord(text, font, lone);
        QCOMPARE(plain(out), text);
        QCOMPARE(MessageWrap::lineCount(out.section(QLatin1Char('\n'), 0, 0), font, lone) >= 2, true);
        // The last line now holds two words.
        QTextLayout layout(out, font);
        QTextOption option;
        option.setWrapMode(QTextOption::WordWrap);
        layout.setTextOption(option);
        int lastStart = 0;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(lone);
            lastStart = line.textStart();
        }
        layout.endLayout();
        QVERIFY2(out.mid(lastStart).trimmed().contains(QChar(QChar::Nbsp)), qPrintable(plain(out.mid(lastStart))));
    }

    // The helpers by themselves: only sizes and paths change, and only by
    // invisible characters and no-break spaces.
    void unbreakableKeepsTheWords()
    {
        const QFont font;
        const QString text =
            QStringLiteral("See /a/b-c/d.ini, 3 x 4 and 5 × 6; On / Off; 1/2; /x (/y/z) ok");
        QString shortened;
        const QString out = MessageWrap::unbreakable(text, font, 0, &shortened);
        QCOMPARE(plain(out), text);
        QCOMPARE(shortened, QString());
        QVERIFY(out.contains(QStringLiteral("3\u00A0x\u00A04")));
        QVERIFY(out.contains(QStringLiteral("5\u00A0\u00D7\u00A06")));
        QVERIFY(out.contains(QStringLiteral("/\u2060a\u2060/")));
        // The full stop behind a path and a bracket around it stay outside it.
        QVERIFY(out.contains(QStringLiteral("i\u2060n\u2060i,")));
        QVERIFY(out.contains(QStringLiteral("/\u2060z)")));
        QVERIFY(out.contains(QStringLiteral("On / Off; 1/2;")));
    }
};

QTEST_MAIN(TestMessageWrap)
#include "tst_messagewrap.moc"
