// The About dialog in both layouts: form sizes, margins, colours and pictures,
// every named widget, the fonts (title, document with its two headings as each
// language words them, link and rights notice), the screen-change slots, links that open through
// QDesktopServices, and the life the main page gives it (parent, exec(),
// deleted).
#include <AppGlobals.h>
#include <DialogAboutPage.h>
#include <TestLogCapture.h>
#include <Util.h>

#include <QAbstractTextDocumentLayout>
#include <QDesktopServices>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPointer>
#include <QScopeGuard>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextDocument>
#include <QTranslator>
#include <QVBoxLayout>
#include <QtTest>

#include <cmath>
#include <memory>

#include "TreePaths.h"

// Builds the About dialog under a chosen resolution, and in some tests a translation, then reads
// back its widgets, style sheets, fonts and text. The global appResolution and the translator have
// to be set before the constructor, which takes its layout and texts from them; init() and
// cleanup() return the resolution to 1080. Later changes go in through the dialog's two screen
// slots. Opened links end in openUrl(), which records them in openedUrls, and the dialog's
// messages end in logs; both are emptied before each test.
Q_DECLARE_METATYPE(QMargins)

namespace {
// The form loader loads Qt's Designer plug-ins, among them the web view's,
// which wants shared OpenGL contexts set before the application object.
const bool sharedContexts = [] {
    // The initialiser of a namespace-scope constant runs before main(), and so before QTEST_MAIN
    // creates the application. In initTestCase() it would come too late.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return true;
}();

// Compared as a whole URL, so the trailing slash has to match the href in the page.
const QUrl Site(QStringLiteral("https://www.braxel.example/"));

template<class T> T *child(QWidget *parent, const char *name)
{
    // Searches the whole tree below parent and gives null when the name is missing or belongs to
    // another type, so callers that are not sure check the result first.
    return parent->findChild<T *>(QLatin1String(name));
}

// WCAG's contrast ratio of two colours (1 to 21); 4.5 is enough for text.
double contrast(const QColor &a, const QColor &b)
{
    // Relative luminance, 0 for black to 1 for white. The three weights add up to 1, so a grey has
    // the luminance of its single channel: for 0x31, 49 / 255 = 0.192 becomes about 0.031.
    const auto luminance = [](const QColor &c) {
        const auto channel = [](double v) {
            // Undoes the sRGB curve for a channel from 0 to 1: very dark values lie on its
            // straight part, the rest on the power curve.
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    // The lighter colour goes on top, so the order of the arguments does not matter. White on the
    // panel's 0x31 grey gives 1.05 / 0.081, about 13; equal colours give 1.
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

// The character format in the middle of the first occurrence of text.
QTextCharFormat formatOf(QTextDocument *document, const QString &text)
{
    const QTextCursor found = document->find(text);
    // A text that is not found yields an empty format with point size 0, so a size comparison
    // fails cleanly.
    if (found.isNull())
        return QTextCharFormat();
    QTextCursor inside(document);
    // A cursor reports the format of the character before it. At the match's start that could be
    // the character ahead of the match; two further on it is the match's second character. The
    // text must therefore have at least two characters.
    inside.setPosition(found.selectionStart() + 2);
    return inside.charFormat();
}
} // namespace

class TstDialogAboutPage : public QObject
{
    Q_OBJECT

public slots:
    // QDesktopServices' handler of https links while a test runs.
    void openUrl(const QUrl &url) { openedUrls << url; }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void layouts_data();
    void layouts();
    void fonts_data();
    void fonts();
    void document();
    void startsAtItsFirstLine_data();
    void startsAtItsFirstLine();
    void oneHeadingMissing_data();
    void oneHeadingMissing();
    void headingsInEachLanguage_data();
    void headingsInEachLanguage();
    void resolutionChange();
    void dpiChange_data();
    void dpiChange();
    void linksOpenThroughDesktopServices_data();
    void linksOpenThroughDesktopServices();
    void linksReadableOnThePanel_data();
    void linksReadableOnThePanel();
    void runsAsTheMainPageRunsIt_data();
    void runsAsTheMainPageRunsIt();

private:
    // Made once and kept for the whole run; init() clears it, so counts and searches cover the
    // current test only.
    std::unique_ptr<TestLogCapture> logs;
    QList<QUrl> openedUrls;
    QWidget page; // the main page
};

void TstDialogAboutPage::initTestCase()
{
    QCoreApplication::setApplicationName(QStringLiteral("Vantiro"));
    logs = std::make_unique<TestLogCapture>();
    // The handler is called by name through the meta-object, so openUrl has to stay a slot with
    // this spelling. With it in place, no test starts a real browser.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), this, "openUrl");
    QDesktopServices::setUrlHandler(QStringLiteral("http"), this, "openUrl");
}

void TstDialogAboutPage::cleanupTestCase()
{
    // Gives both schemes back before the test object that receives them is destroyed.
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
}

void TstDialogAboutPage::init()
{
    // Tests that need another resolution overwrite this before they make their dialog; those that
    // set nothing get the 1080 layout.
    appResolution = 1080;
    openedUrls.clear();
    logs->clear();
}

void TstDialogAboutPage::cleanup()
{
    // Runs after a failed test as well, where the early return would otherwise leave 720 behind.
    appResolution = 1080;
}

void TstDialogAboutPage::layouts_data()
{
    QTest::addColumn<int>("resolution");
    QTest::addColumn<QSize>("window");
    QTest::addColumn<QSize>("panel");
    QTest::addColumn<int>("titleHeight");
    QTest::addColumn<QString>("titleSheet");
    QTest::addColumn<QString>("picture");
    // QTest columns need a type known to Qt's meta-type system, which is why QMargins is declared
    // as one at the top.
    QTest::addColumn<QMargins>("panelMargins");
    QTest::addColumn<QMargins>("linkMargins");
    QTest::addColumn<QMargins>("rightsMargins");
    // The values stand in the order of the columns above; the three margins are given as left,
    // top, right, bottom.
    QTest::newRow("1080") << 1080 << QSize(655, 588) << QSize(500, 400) << 45
                          << "background-image:url(:/picture/Picture/1_bar.png);"
                          << ":/picture/Picture/1_bar.png" << QMargins(50, 20, 50, 0) << QMargins(0, 20, 0, 0)
                          << QMargins(0, 16, 0, 17);
    QTest::newRow("720") << 720 << QSize(415, 400) << QSize(351, 286) << 30
                         << "border-image:url(:/picture720p/Picture_720p/dialog_bar.png);"
                         << ":/picture720p/Picture_720p/dialog_bar.png" << QMargins(32, 12, 32, 0)
                         << QMargins(0, 10, 0, 0) << QMargins(0, 9, 0, 11);
}

void TstDialogAboutPage::layouts()
{
    QFETCH(int, resolution);
    QFETCH(QSize, window);
    QFETCH(QSize, panel);
    QFETCH(int, titleHeight);
    QFETCH(QString, titleSheet);
    QFETCH(QString, picture);
    QFETCH(QMargins, panelMargins);
    QFETCH(QMargins, linkMargins);
    QFETCH(QMargins, rightsMargins);
    // Must come before the constructor: the dialog is not told of the resolution in any other way
    // here.
    appResolution = resolution;
    DialogAboutPage dialog(&page);

    QCOMPARE(dialog.objectName(), QStringLiteral("DialogAboutPage"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("About"));
    const Qt::WindowFlags flags =
        Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint;
    QCOMPARE(dialog.windowFlags() & flags, flags);
    // The masked comparison alone would also accept a tool window, whose type contains the bits of
    // Qt::Dialog; windowType() compares the whole type.
    QCOMPARE(dialog.windowType(), Qt::Dialog);
    QVERIFY(!(dialog.windowFlags() & (Qt::WindowMinMaxButtonsHint | Qt::WindowContextHelpButtonHint)));
    QCOMPARE(dialog.size(), window);
    // The opening size is also the smallest one, so the window can grow but not shrink below its
    // layout.
    QCOMPARE(dialog.minimumSize(), window);

    // Every named widget comes from the form (none is a stand-in made
    // because the form lacked it).
    auto *scrollArea = child<QScrollArea>(&dialog, "scrollArea");
    // The dialog is never shown in this test, so isVisible() would be false. isVisibleTo() asks
    // whether the area would appear together with the dialog.
    QVERIFY(scrollArea && scrollArea->isVisibleTo(&dialog));
    QVERIFY(scrollArea->widgetResizable());
    QCOMPARE(scrollArea->frameShape(), QFrame::NoFrame);
    auto *contents = child<QWidget>(&dialog, "scrollAreaWidgetContents");
    QCOMPARE(scrollArea->widget(), contents);
    for (const char *name :
         {"labelTitle", "widget", "textBrowser", "labelBraxelDotCom", "labelBraxelRight"}) {
        auto *w = child<QWidget>(&dialog, name);
        // The widget's name is the failure message, since the line number is the same for all
        // five. Being inside contents means that it scrolls with the page.
        QVERIFY2(w && contents->isAncestorOf(w), name);
    }
    QVERIFY(logs->matching(QStringLiteral("no widget")).isEmpty());
    auto *verticalLayout = child<QVBoxLayout>(&dialog, "verticalLayout");
    auto *verticalLayout2 = child<QVBoxLayout>(&dialog, "verticalLayout_2");
    auto *verticalLayout3 = child<QVBoxLayout>(&dialog, "verticalLayout_3");
    auto *verticalLayout4 = child<QVBoxLayout>(&dialog, "verticalLayout_4");
    auto *horizontalLayout = child<QHBoxLayout>(&dialog, "horizontalLayout");
    auto *horizontalLayout2 = child<QHBoxLayout>(&dialog, "horizontalLayout_2");
    // Guards the margin checks below against a null layout.
    QVERIFY(verticalLayout && verticalLayout2 && verticalLayout3 && verticalLayout4 && horizontalLayout &&
            horizontalLayout2);
    QCOMPARE(verticalLayout->contentsMargins(), QMargins());
    QCOMPARE(verticalLayout2->contentsMargins(), QMargins());
    QCOMPARE(verticalLayout2->spacing(), 0);
    QCOMPARE(verticalLayout4->contentsMargins(), panelMargins);
    QCOMPARE(verticalLayout3->contentsMargins(), QMargins(0, 20, 0, 20));
    QCOMPARE(horizontalLayout->contentsMargins(), linkMargins);
    QCOMPARE(horizontalLayout2->contentsMargins(), rightsMargins);

    // The background and the minimum size sit on the form inside the dialog, which is reached as
    // the scroll area's parent.
    QWidget *form = scrollArea->parentWidget();
    QVERIFY(form->styleSheet().contains(QLatin1String("background-color:#1a1a1a")));
    QCOMPARE(form->minimumSize(), window);

    auto *title = child<QLabel>(&dialog, "labelTitle");
    QCOMPARE(title->text(), QStringLiteral("About"));
    // Equal minimum and maximum heights fix the title bar, so extra window height goes elsewhere.
    QCOMPARE(title->minimumHeight(), titleHeight);
    QCOMPARE(title->maximumHeight(), titleHeight);
    QVERIFY2(title->styleSheet().contains(titleSheet), qPrintable(title->styleSheet()));
    QVERIFY(title->styleSheet().contains(QLatin1String("color:#ffffff")));
    QVERIFY(
        title->styleSheet().contains(QStringLiteral("padding-left:%1px").arg(resolution == 1080 ? 25 : 15)));
    // A style sheet that names a missing picture raises no error and just draws nothing, so the
    // resource is loaded here on its own.
    QVERIFY2(!QImage(picture).isNull(), qPrintable(picture));

    auto *panelWidget = child<QWidget>(&dialog, "widget");
    QCOMPARE(panelWidget->minimumSize(), panel);
    // Only a lower bound: the scroll area resizes its contents, and the panel may take up spare
    // room.
    QVERIFY(panelWidget->width() >= panel.width() && panelWidget->height() >= panel.height());
    QVERIFY(panelWidget->styleSheet().contains(QLatin1String("background-color:#313131")));
    auto *browser = child<QTextBrowser>(&dialog, "textBrowser");
    QCOMPARE(browser->frameShape(), QFrame::NoFrame);
    QVERIFY(browser->styleSheet().contains(QLatin1String("color:#ffffff")));
    QVERIFY(browser->styleSheet().contains(QLatin1String("background-color:#313131")));
    QVERIFY(!browser->verticalScrollBar()->styleSheet().isEmpty());
    QVERIFY(!scrollArea->verticalScrollBar()->styleSheet().isEmpty());

    auto *link = child<QLabel>(&dialog, "labelBraxelDotCom");
    QVERIFY(link->text().contains(QLatin1String("href=\"https://www.braxel.example/\"")));
    QVERIFY(link->text().contains(QLatin1String("#2199eb")));
    QVERIFY(link->text().contains(QLatin1String("underline")));
    // The label's own colour differs from the #2199eb written into the link's markup, so the two
    // are checked apart.
    QVERIFY(link->styleSheet().contains(QLatin1String("#1ea5ff")));
    // Tested as a bit, because alignment() also carries the vertical flag.
    QVERIFY(link->alignment() & Qt::AlignHCenter);
    auto *rights = child<QLabel>(&dialog, "labelBraxelRight");
    QVERIFY(rights->styleSheet().contains(QLatin1String("#8c8c8c")));
    QVERIFY(rights->text().contains(QLatin1String("All rights reserved")));
}

void TstDialogAboutPage::fonts_data()
{
    QTest::addColumn<int>("resolution");
    QTest::addColumn<int>("base");
    QTest::addColumn<int>("title");
    QTest::addColumn<int>("link");
    QTest::addColumn<int>("rights");
    // The sizes do not keep one offset from the base: the title is 2 points above it here and 1
    // point at 720, and the link equals it here but is 1 below there. Each therefore has its own
    // column.
    QTest::newRow("1080") << 1080 << 12 << 14 << 12 << 11;
    QTest::newRow("720") << 720 << 8 << 9 << 7 << 6;
}

void TstDialogAboutPage::fonts()
{
    QFETCH(int, resolution);
    QFETCH(int, base);
    QFETCH(int, title);
    QFETCH(int, link);
    QFETCH(int, rights);
    appResolution = resolution;
    DialogAboutPage dialog(&page);
    QCOMPARE(dialog.font().pointSize(), base);
    QCOMPARE(child<QLabel>(&dialog, "labelTitle")->font().pointSize(), title);
    QCOMPARE(child<QLabel>(&dialog, "labelBraxelDotCom")->font().pointSize(), link);
    QCOMPARE(child<QLabel>(&dialog, "labelBraxelRight")->font().pointSize(), rights);
    auto *browser = child<QTextBrowser>(&dialog, "textBrowser");
    QCOMPARE(browser->font().pointSize(), base);

    // The whole document in the program's font, the two headings bold, the
    // second one found a point above the first.
    QTextDocument *document = browser->document();
    // A phrase from an ordinary paragraph stands for the body text.
    const QTextCharFormat body = formatOf(document, QStringLiteral("intellectual property"));
    QCOMPARE(int(body.fontPointSize()), base);
    QVERIFY(body.fontWeight() < QFont::Bold);
    QCOMPARE(body.font().family(), browser->font().family());
    const QTextCharFormat changes = formatOf(document, QLatin1String(DialogAboutPage::ChangesHeading));
    QCOMPARE(changes.fontWeight(), int(QFont::Bold));
    // With base 12 the headings are 13 and 14 points, with base 8 they are 9 and 10.
    QCOMPARE(int(changes.fontPointSize()), base + 1);
    const QTextCharFormat terms = formatOf(document, QLatin1String(DialogAboutPage::TermsHeading));
    QCOMPARE(terms.fontWeight(), int(QFont::Bold));
    QCOMPARE(int(terms.fontPointSize()), base + 2);
    QCOMPARE(document->documentMargin(), 20.0);
}

void TstDialogAboutPage::document()
{
    DialogAboutPage dialog(&page);
    auto *browser = child<QTextBrowser>(&dialog, "textBrowser");
    // Without this the browser would try to load a clicked link into itself in place of the
    // document.
    QVERIFY(browser->openExternalLinks());
    QVERIFY(child<QLabel>(&dialog, "labelBraxelDotCom")->openExternalLinks());
    const QString text = browser->document()->toPlainText();
    // No translator is installed here, so these are the source texts, including the "This Terms"
    // that the English translation words differently.
    for (const char *notice :
         {"intellectual property", "Qt 5, under the GNU Lesser General Public License version 3",
          "FFmpeg project", "GNU Lesser General Public License version 2.1",
          "7-Zip: the system's 7za program", "BSD 3-clause licence", "libyuv", "libjpeg-turbo",
          "Unauthorised reproduction", "trademarks", "Terms & Conditions",
          "Changes to This Terms and Conditions"})
        QVERIFY2(text.contains(QLatin1String(notice)), notice);
    // Each heading is a paragraph of its own, found first where it stands.
    QCOMPARE(browser->document()->find(QLatin1String(DialogAboutPage::TermsHeading)).block().text(),
             QLatin1String(DialogAboutPage::TermsHeading));
    // find() also matches inside a longer paragraph; comparing the whole block's text shows that
    // the match is the heading itself.
    QCOMPARE(browser->document()->find(QLatin1String(DialogAboutPage::ChangesHeading)).block().text(),
             QLatin1String(DialogAboutPage::ChangesHeading));
    QVERIFY(browser->toHtml().contains(QLatin1String("href=\"https://www.braxel.example/\"")));
}

// The window opens on the document's first line: no blank line and no
// margin above it beyond the panel's own, in every language and layout, also
// after the fonts were set again; nothing of the document is lost.
void TstDialogAboutPage::startsAtItsFirstLine_data()
{
    QTest::addColumn<QString>("locale"); // empty: the source texts
    QTest::addColumn<int>("resolution");
    for (const char *locale : {"", "zh_TW", "ko_KR"}) {
        // Three languages in two resolutions make six rows. An empty locale would leave its row
        // without a readable name, so it is called English.
        for (int resolution : {1080, 720})
            QTest::newRow(qPrintable(QStringLiteral("%1 %2")
                                         .arg(*locale ? QLatin1String(locale) : QLatin1String("English"))
                                         .arg(resolution)))
                << QString::fromLatin1(locale) << resolution;
    }
}

void TstDialogAboutPage::startsAtItsFirstLine()
{
    QFETCH(QString, locale);
    QFETCH(int, resolution);
    // The dialog is built in that language (the form's document is translated
    // as it loads, and again when the language change reaches it, as it does
    // when the language was just chosen) and goes before the language does.
    QTranslator translator;
    if (!locale.isEmpty()) {
        QVERIFY(translator.load((VANTIRO_QM_DIR + QStringLiteral("/Vantiro_%1.qm")).arg(locale)));
        QCoreApplication::installTranslator(&translator);
    }
    // Destruction runs in reverse: first the dialog, then this guard, then the translator, also
    // when a failed check returns early. With the source texts nothing was installed and the
    // removal does nothing.
    const auto removeLanguage =
        qScopeGuard([&translator] { QCoreApplication::removeTranslator(&translator); });
    appResolution = resolution;
    DialogAboutPage dialog(&page);
    auto *browser = child<QTextBrowser>(&dialog, "textBrowser");
    auto *panel = child<QWidget>(&dialog, "widget");
    dialog.show();
    // The positions measured below are settled only once the window has been laid out and exposed.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTextDocument *document = browser->document();
    // The macros inside return from the lambda only, not from the test, which is why the caller
    // asks currentTestFailed() after the first call.
    const auto checkFirstLine = [&] {
        const QTextBlock first = document->firstBlock();
        QCOMPARE(first.text(), QStringLiteral("Vantiro"));
        QCOMPARE(browser->verticalScrollBar()->value(), 0);
        // The first line stands as far below the top of its panel as the text
        // stands from the panel's left side.
        const QRect shown = document->documentLayout()->blockBoundingRect(first).toRect();
        // The block's rectangle is in document coordinates. They equal viewport coordinates here
        // because the scroll bar was just found at 0.
        const QPoint corner = browser->viewport()->mapTo(panel, shown.topLeft());
        // Two pixels of rounding are allowed: a corner at 70, 72 passes and one at 70, 73 fails.
        QVERIFY2(
            qAbs(corner.y() - corner.x()) <= 2,
            qPrintable(QStringLiteral("first line at %1, %2 in its panel").arg(corner.x()).arg(corner.y())));
    };
    checkFirstLine();
    if (QTest::currentTestFailed())
        return;
    // Text from further down must survive whatever removes the blank space at the top.
    QVERIFY(document->toPlainText().contains(QLatin1String("Braxel Corporation")));
    // The second paragraph keeps its place below the first.
    QVERIFY(document->firstBlock().next().blockFormat().topMargin() > 0);
    // Formatting again (a screen change) keeps it so.
    dialog.utilForChecks().fontScale = 1.5f;
    // The slot does nothing while the font scale is unchanged, so the line before puts in a value
    // that differs from the real one.
    dialog.systemResolutionChange(QRect(0, 0, 1920, 1080));
    checkFirstLine();
}

void TstDialogAboutPage::oneHeadingMissing_data()
{
    QTest::addColumn<QString>("removed");
    QTest::addColumn<QString>("kept");
    QTest::newRow("no Changes heading") << DialogAboutPage::ChangesHeading << DialogAboutPage::TermsHeading;
    QTest::newRow("no Terms heading") << DialogAboutPage::TermsHeading << DialogAboutPage::ChangesHeading;
}

void TstDialogAboutPage::oneHeadingMissing()
{
    QFETCH(QString, removed);
    QFETCH(QString, kept);
    DialogAboutPage dialog(&page);
    auto *browser = child<QTextBrowser>(&dialog, "textBrowser");
    QString html = browser->toHtml();
    // The heading is escaped because toHtml() writes the ampersand of "Terms & Conditions" as an
    // entity; the plain text would not be found there.
    html.replace(removed.toHtmlEscaped(), QStringLiteral("Closing words"));
    browser->setHtml(html);
    // Proves that the replacement took effect; otherwise both headings would still be present and
    // the test would show nothing.
    QVERIFY(browser->document()->find(removed).isNull());
    // A font scale that changed makes the screen-change slot format again.
    dialog.utilForChecks().fontScale = 1.5f;
    dialog.systemResolutionChange(QRect(0, 0, 1920, 1080));
    const QTextCharFormat heading = formatOf(browser->document(), kept);
    QCOMPARE(heading.fontWeight(), int(QFont::Bold));
    // The kept heading is the first one found, so it gets base + 1 = 13 whichever it is. The Terms
    // heading has 14 only when the other is there too.
    QCOMPARE(int(heading.fontPointSize()), 13);
    // The new words took over the heading's bold markup from the HTML. Their normal weight shows
    // that formatting first sets the whole document back and then marks the headings it finds.
    QVERIFY(formatOf(browser->document(), QStringLiteral("Closing words")).fontWeight() < QFont::Bold);
}

// With the program's translation installed, the headings are found as that
// language words them (English corrects "This Terms"), and the statistics
// paragraph no longer calls them anonymous.
void TstDialogAboutPage::headingsInEachLanguage_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("terms");
    QTest::addColumn<QString>("changes");
    QTest::addColumn<QString>("notAnonymous");
    // The last three columns are expected words in the translated document, not source texts,
    // hence "These" here.
    QTest::newRow("English") << "en_US" << "Terms & Conditions" << "Changes to These Terms and Conditions"
                             << "They are not anonymous";
    QTest::newRow("Chinese (Taiwan)") << "zh_TW" << QStringLiteral("\u689d\u6b3e\u8207\u689d\u4ef6")
                                      << QStringLiteral("\u672c\u689d\u6b3e\u8207\u689d\u4ef6\u7684\u8b8a\u66f4")
                                      << QStringLiteral("\u4e26\u975e\u533f\u540d");
    QTest::newRow("Korean") << "ko_KR" << QStringLiteral("\uc774\uc6a9 \uc57d\uad00")
                            << QStringLiteral("\uc774\uc6a9 \uc57d\uad00\uc758 \ubcc0\uacbd")
                            << QStringLiteral("\uc775\uba85\uc774 \uc544\ub2d9\ub2c8\ub2e4");
}

void TstDialogAboutPage::headingsInEachLanguage()
{
    QFETCH(QString, locale);
    QFETCH(QString, terms);
    QFETCH(QString, changes);
    QFETCH(QString, notAnonymous);
    QTranslator translator;
    QVERIFY(translator.load((VANTIRO_QM_DIR + QStringLiteral("/Vantiro_%1.qm")).arg(locale)));
    QVERIFY(QCoreApplication::installTranslator(&translator));
    DialogAboutPage dialog(&page);
    // The translator is needed only while the constructor loads the texts; the checks below read
    // what was built then.
    QCoreApplication::removeTranslator(&translator);
    auto *browser = child<QTextBrowser>(&dialog, "textBrowser");
    QTextDocument *document = browser->document();
    const QString text = document->toPlainText();
    QVERIFY2(text.contains(notAnonymous), qPrintable(text.left(300)));
    // The source wording is absent in all three languages, so no heading was left untranslated.
    QVERIFY(!text.contains(QLatin1String("This Terms")));
    const int base = browser->font().pointSize();
    for (const QString &heading : {changes, terms}) {
        // In Chinese and Korean the Terms heading is also part of the Changes heading. The first
        // match has to be the Terms paragraph itself, so it must stand earlier in the document.
        QCOMPARE(document->find(heading).block().text(), heading);
        QCOMPARE(formatOf(document, heading).fontWeight(), int(QFont::Bold));
    }
    QCOMPARE(int(formatOf(document, changes).fontPointSize()), base + 1);
    QCOMPARE(int(formatOf(document, terms).fontPointSize()), base + 2);
}

void TstDialogAboutPage::resolutionChange()
{
    DialogAboutPage dialog(&page);
    auto *title = child<QLabel>(&dialog, "labelTitle");
    auto *browser = child<QTextBrowser>(&dialog, "textBrowser");
    QFont odd = title->font();
    // A size the dialog never sets itself: it stays at 30 for as long as the slot leaves the fonts
    // alone.
    odd.setPointSize(30);
    title->setFont(odd);

    // The same scale: nothing is done again.
    dialog.systemResolutionChange(QRect(0, 0, 1280, 720));
    // The smaller rectangle alone changes nothing; it is the font scale that decides.
    QCOMPARE(title->font().pointSize(), 30);

    // Another scale: the fonts again, the headings found wherever the reader
    // left the cursor, the scroll bars styled.
    QTextCursor end(browser->document());
    // From the end of the text, a search that began at the reader's cursor would find neither
    // heading.
    end.movePosition(QTextCursor::End);
    browser->setTextCursor(end);
    // Emptied so that a style sheet found there afterwards must come from the slot.
    browser->verticalScrollBar()->setStyleSheet(QString());
    dialog.utilForChecks().fontScale = 0.5f;
    dialog.systemResolutionChange(QRect(0, 0, 1920, 1080));
    // The sizes are again those of the 1080 row in fonts_data(), 14 and 12: the 0.5 put in as
    // scale only triggers the work and does not shrink the text.
    QCOMPARE(title->font().pointSize(), 14);
    QCOMPARE(child<QLabel>(&dialog, "labelBraxelDotCom")->font().pointSize(), 12);
    QCOMPARE(int(formatOf(browser->document(), QLatin1String(DialogAboutPage::TermsHeading)).fontPointSize()),
             14);
    QCOMPARE(
        int(formatOf(browser->document(), QLatin1String(DialogAboutPage::ChangesHeading)).fontPointSize()),
        13);
    // The headings were formatted without moving the reader's cursor.
    QCOMPARE(browser->textCursor().position(), end.position());
    QVERIFY(!browser->verticalScrollBar()->styleSheet().isEmpty());
}

void TstDialogAboutPage::dpiChange_data()
{
    QTest::addColumn<double>("dpi");
    QTest::addColumn<double>("pointSize"); // 0: unchanged
    // The size grows in proportion to the dpi: 144 / 96 = 1.5 times 10.125 is 15.1875, and 72 / 96
    // = 0.75 times it is 7.59375.
    QTest::newRow("96") << 96.0 << 10.125;
    QTest::newRow("144") << 144.0 << 15.1875;
    QTest::newRow("72") << 72.0 << 7.59375;
    QTest::newRow("zero ignored") << 0.0 << 0.0;
    QTest::newRow("negative ignored") << -96.0 << 0.0;
}

void TstDialogAboutPage::dpiChange()
{
    QFETCH(double, dpi);
    QFETCH(double, pointSize);
    DialogAboutPage dialog(&page);
    auto *link = child<QLabel>(&dialog, "labelBraxelDotCom");
    const QFont before = link->font();
    dialog.systemDPIChange(dpi);
    if (pointSize > 0) {
        // The fractional size is read, since pointSize() would round it to a whole number.
        QCOMPARE(link->font().pointSizeF(), pointSize);
        QCOMPARE(link->font().family(), before.family());
    } else {
        QCOMPARE(link->font(), before);
        // An ignored value leaves the font untouched and is logged exactly once.
        QCOMPARE(logs->count(QStringLiteral("3 DialogAboutPage::systemDPIChange")), 1);
    }
}

void TstDialogAboutPage::linksOpenThroughDesktopServices_data()
{
    QTest::addColumn<int>("resolution");
    QTest::newRow("1080") << 1080;
    QTest::newRow("720") << 720;
}

void TstDialogAboutPage::linksOpenThroughDesktopServices()
{
    QFETCH(int, resolution);
    appResolution = resolution;
    DialogAboutPage dialog(&page);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    auto *link = child<QLabel>(&dialog, "labelBraxelDotCom");
    // The link text is centred in its label, so the middle of the label lies on it.
    QTest::mouseClick(link, Qt::LeftButton, Qt::NoModifier, link->rect().center());
    // Waits for the handler's call while events are processed, in case it does not come at once.
    QTRY_COMPARE(openedUrls, QList<QUrl>({Site}));

    // The link inside the document.
    auto *browser = child<QTextBrowser>(&dialog, "textBrowser");
    const QTextCursor found = browser->document()->find(QStringLiteral("www.braxel.example"));
    QVERIFY(!found.isNull());
    QTextCursor inside(browser->document());
    inside.setPosition(found.selectionStart() + 4);
    // ensureCursorVisible() scrolls to the browser's own cursor, so that is moved onto the link
    // first.
    browser->setTextCursor(inside);
    browser->ensureCursorVisible();
    // Taken after the scrolling, because cursorRect() is relative to what the viewport shows at
    // the time.
    const QPoint at = browser->cursorRect(inside).center();
    QVERIFY(browser->viewport()->rect().contains(at));
    // Sent to the viewport, the child widget that receives a text browser's mouse events.
    QTest::mouseClick(browser->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    // The list is not cleared in between: the first entry is the label's click, the second this
    // one.
    QTRY_COMPARE(openedUrls, QList<QUrl>({Site, Site}));
    // The document stays as it was: the link opened outside, not in the browser.
    QVERIFY(browser->document()->toPlainText().contains(QLatin1String("Terms & Conditions")));
}

// The link inside the document reads on the panel's dark grey as the page's
// own link does on its background, in each language and layout: its colour in
// the document, and the colour it is drawn in.
void TstDialogAboutPage::linksReadableOnThePanel_data()
{
    QTest::addColumn<QString>("locale"); // empty: the source texts
    QTest::addColumn<int>("resolution");
    QTest::newRow("source texts 1080") << QString() << 1080;
    QTest::newRow("source texts 720") << QString() << 720;
    QTest::newRow("en_US 1080") << "en_US" << 1080;
    QTest::newRow("zh_TW 1080") << "zh_TW" << 1080;
    QTest::newRow("ko_KR 720") << "ko_KR" << 720;
}

void TstDialogAboutPage::linksReadableOnThePanel()
{
    QFETCH(QString, locale);
    QFETCH(int, resolution);
    appResolution = resolution;
    QTranslator translator;
    if (!locale.isEmpty()) {
        QVERIFY(translator.load((VANTIRO_QM_DIR + QStringLiteral("/Vantiro_%1.qm")).arg(locale)));
        QVERIFY(QCoreApplication::installTranslator(&translator));
    }
    // Made before the dialog and after the translator, so the dialog goes first and the translator
    // last.
    const auto removeLanguage =
        qScopeGuard([&translator] { QCoreApplication::removeTranslator(&translator); });
    DialogAboutPage dialog(&page);
    auto *browser = child<QTextBrowser>(&dialog, "textBrowser");
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    const QColor panel(0x31, 0x31, 0x31);
    // Ties the constant above to the panel's real style: if its grey changes, this fails and the
    // contrast is not measured against an outdated colour.
    QCOMPARE(child<QWidget>(&dialog, "widget")->styleSheet().contains(QLatin1String("#313131")), true);

    QTextDocument *document = browser->document();
    int links = 0;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        // A fragment is a run of text with one format, so a link in mixed formats is checked piece
        // by piece.
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isAnchor())
                continue;
            ++links;
            const QColor colour = fragment.charFormat().foreground().color();
            // The colour has to be set in the document itself; without the property the link would
            // be drawn in a palette colour that this format does not tell. Against the panel, 4.5
            // needs a luminance of about 0.31; no darker colour can get there.
            QVERIFY2(fragment.charFormat().hasProperty(QTextFormat::ForegroundBrush) &&
                         contrast(colour, panel) >= 4.5,
                     qPrintable(QStringLiteral("link \"%1\" in %2").arg(fragment.text(), colour.name())));
        }
    }
    // Keeps the loop from passing just because it met no link.
    QVERIFY(links >= 1);

    // Drawn: the brightest pixel of the link against the panel.
    const QTextCursor found = document->find(QStringLiteral("www.braxel.example"));
    QVERIFY(!found.isNull());
    QTextCursor start(document);
    start.setPosition(found.selectionStart());
    QTextCursor end(document);
    end.setPosition(found.selectionEnd());
    browser->setTextCursor(end);
    browser->ensureCursorVisible();
    const QRect first = browser->cursorRect(start);
    const QRect last = browser->cursorRect(end);
    // The rectangle below runs from the first cursor to the last and covers the link only when
    // both are on one line.
    QVERIFY(first.top() == last.top()); // on one line
    const QRect link(first.topLeft(), QPoint(last.left(), last.bottom()));
    // Grabbed from the viewport, so its pixels share the coordinates of cursorRect().
    const QImage shown = browser->viewport()->grab().toImage();
    // 1 is the lowest ratio there is, that of two equal colours.
    double best = 1;
    for (int y = link.top(); y <= link.bottom(); ++y)
        for (int x = link.left(); x <= link.right(); ++x)
            if (shown.rect().contains(x, y))
                best = qMax(best, contrast(shown.pixelColor(x, y), panel));
    // Smoothed letter edges blend into the background, so the best pixel is judged, not the
    // average.
    QVERIFY2(best >= 4.5, qPrintable(QString::number(best)));
}

void TstDialogAboutPage::runsAsTheMainPageRunsIt_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("title bar") << "close";
    QTest::newRow("Esc") << "esc";
}

void TstDialogAboutPage::runsAsTheMainPageRunsIt()
{
    QFETCH(QString, how);
    // Other tests make dialogs too, so only the growth of the counter is compared.
    const int made = DialogAboutPage::createdCount();
    // The QPointer turns null when the dialog is destroyed, by whomever, which the check after the
    // delete relies on.
    QPointer<DialogAboutPage> about = new DialogAboutPage(&page);
    QCOMPARE(about->parentWidget(), &page);
    bool wasModal = false;
    // exec() blocks, so the closing has to be queued beforehand; the timer fires once its event
    // loop runs. Modality is read there as well, because the dialog is visible and modal only
    // during exec().
    QTimer::singleShot(0, about, [&] {
        wasModal = about->isModal() && about->isVisible();
        if (how == QLatin1String("esc"))
            QTest::keyClick(about.data(), Qt::Key_Escape);
        else
            about->close();
    });
    // Both ways of closing count as a rejection, for which exec() gives 0.
    QCOMPARE(about->exec(), 0);
    QVERIFY(wasModal);
    delete about;
    QVERIFY(about.isNull());
    QCOMPARE(DialogAboutPage::createdCount(), made + 1);
    // The page keeps no dialog as a child, so opening the dialog again and again does not pile
    // them up.
    QVERIFY(page.findChildren<DialogAboutPage *>().isEmpty());
}

// The application made here comes after the shared-context attribute set during static
// initialisation.
QTEST_MAIN(TstDialogAboutPage)
#include "tst_dialogaboutpage.moc"
