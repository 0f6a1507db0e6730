// The snapshot dialog: its widget table, fonts, window settings and button,
// the same size, fonts, title bar and Return key as the program's message
// boxes in either layout, the translated OK, and its link, which opens only an
// existing local folder.

#include "TreePaths.h"
#include "ViewTestKit.h"

#include <AppGlobals.h>
#include <CgiCmdSession.h>
#include <DialogShowMessage.h>
#include <MessageBoxSetup.h>
#include <PathToolTip.h>
#include <SnapshotDialog.h>
#include <Util.h>
#include <RichTextAnchors.h>
#include <ShownWords.h>
#include <ToolTipLook.h>
#include <ViewPageResources.h>

#include <QDesktopServices>
#include <QFrame>
#include <QLabel>
#include <QScopeGuard>
#include <QScreen>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolTip>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTranslator>
#include <QUrl>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// Records what the desktop was asked to open, instead of launching anything.
class OpenRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened << url; }
};

class OkTranslator : public QTranslator
{
public:
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        if (QByteArray(context) == "SnapshotDialog" && QByteArray(sourceText) == "OK")
            return QStringLiteral("Fertig");
        return QString();
    }
};

// Where the link of a rich text lies as a label lays it out at width: the
// lines of its first and last characters, and the text it shows.
struct LaidLink
{
    int firstLine = -1;
    int lastLine = -1;
    QString text;
};

LaidLink laidLink(const QLabel *label)
{
    QTextDocument document;
    document.setDefaultFont(label->font());
    document.setHtml(label->text());
    document.setTextWidth(label->contentsRect().width());
    document.setDocumentMargin(0);
    document.size(); // laid out now
    LaidLink link;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isAnchor())
                continue;
            const QTextLayout *layout = block.layout();
            const int start = fragment.position() - block.position();
            link.firstLine = layout->lineForTextPosition(start).lineNumber();
            link.lastLine = layout->lineForTextPosition(start + fragment.length() - 1).lineNumber();
            link.text = fragment.text();
            return link;
        }
    }
    return link;
}

// The leftmost and rightmost columns of area in which a pixel stands out
// from the box's ground.
QPair<int, int> inkColumns(const QImage &image, const QRect &area)
{
    int left = -1;
    int right = -1;
    for (int x = area.left(); x <= area.right(); ++x) {
        for (int y = area.top(); y <= area.bottom(); ++y) {
            const QColor colour(image.pixel(x, y));
            if (qAbs(colour.lightness() - 0x1a) > 40 || colour.saturation() > 80) {
                if (left < 0)
                    left = x;
                right = x;
                break;
            }
        }
    }
    return {left, right};
}

} // namespace

class TstSnapshotDialog : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    OpenRecorder recorder;

private slots:
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        ViewPageResources::ensure();
        for (const char *scheme : {"file", "http", "https", "mailto", "ftp", "smb"})
            QDesktopServices::setUrlHandler(QLatin1String(scheme), &recorder, "open");
    }
    void cleanupTestCase()
    {
        for (const char *scheme : {"file", "http", "https", "mailto", "ftp", "smb"})
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    }
    void init() { recorder.opened.clear(); }

    void widgetTable()
    {
        const int before = appResolution;
        appResolution = 1080;
        SnapshotDialog dialog;
        appResolution = before;
        QCOMPARE(dialog.objectName(), QStringLiteral("SnapshotDialog"));
        QCOMPARE(dialog.size(), QSize(522, 263));
        QCOMPARE(dialog.minimumSize(), QSize(522, 263));
        QCOMPARE(dialog.maximumSize(), QSize(522, 263));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Vantiro"));
        QVERIFY(dialog.isModal());
        const Qt::WindowFlags flags = dialog.windowFlags();
        for (Qt::WindowType flag : {Qt::Dialog, Qt::MSWindowsFixedSizeDialogHint, Qt::WindowTitleHint,
                                    Qt::CustomizeWindowHint, Qt::WindowCloseButtonHint})
            QVERIFY(flags.testFlag(flag));

        auto *frame = dialog.findChild<QFrame *>(QStringLiteral("frameContent"));
        auto *ok = dialog.findChild<QToolButton *>(QStringLiteral("btnOk"));
        auto *title = dialog.findChild<QLabel *>(QStringLiteral("labelTitle"));
        auto *content = dialog.findChild<QLabel *>(QStringLiteral("labelContent"));
        auto *bar = dialog.findChild<QWidget *>(QStringLiteral("widget"));
        QVERIFY(frame && ok && title && content && bar);
        QCOMPARE(frame->geometry(), QRect(0, 0, 522, 263));
        QCOMPARE(frame->frameShape(), QFrame::StyledPanel);
        QCOMPARE(frame->frameShadow(), QFrame::Raised);
        QCOMPARE(frame->styleSheet(), QStringLiteral("QFrame#frameContent{\nbackground-color:#1a1a1a;\n}\n"));
        QCOMPARE(ok->geometry(), QRect(193, 189, 135, 34));
        QCOMPARE(ok->minimumSize(), QSize(80, 22));
        QCOMPARE(ok->toolButtonStyle(), Qt::ToolButtonTextOnly);
        QCOMPARE(ok->text(), QStringLiteral("OK"));
        QCOMPARE(ok->styleSheet(),
                 QStringLiteral(
                     "QToolButton{\nbackground-color: #464646;\nborder-radius:5px;\nborder: none;\ncolor: "
                     "#ffffff;\n}\nQToolButton:hover{background-color: "
                     "#595959;}\nQToolButton:pressed{background-color: #0599ff;}") +
                     QLatin1String(MessageBoxSetup::focusMarkRule()));
        QCOMPARE(title->geometry(), QRect(0, 0, 522, 45));
        QCOMPARE(title->styleSheet(), QStringLiteral("color: #ffffff;\npadding-left:25px;\nbackground-image: "
                                                     "url(:/picture/Picture/1_bar.png);"));
        QCOMPARE(title->alignment(), Qt::AlignLeading | Qt::AlignLeft | Qt::AlignVCenter);
        QVERIFY(title->wordWrap());
        QCOMPARE(title->sizePolicy().horizontalPolicy(), QSizePolicy::Preferred);
        QCOMPARE(title->sizePolicy().verticalPolicy(), QSizePolicy::Minimum);
        // The bar picture stands in for the title until one is set.
        QVERIFY(!title->pixmap(Qt::ReturnByValue).isNull());
        QCOMPARE(content->geometry(), QRect(0, 85, 522, 100));
        // White letters; its tool tips in the tool tips' own colours.
        QCOMPARE(content->styleSheet(), QStringLiteral("QLabel{color: #ffffff;}") + PathToolTip::toolTipRule());
        QCOMPARE(content->contentsMargins(), QMargins(15, 0, 15, 0));
        QCOMPARE(content->text(), QStringLiteral("Location:"));
        QCOMPARE(content->alignment(), Qt::AlignHCenter | Qt::AlignTop);
        QVERIFY(content->wordWrap());
        QCOMPARE(bar->geometry(), QRect(0, 0, 522, 45));
        QCOMPARE(bar->styleSheet(),
                 QStringLiteral("QWidget{background-image:url(:/picture/Picture/1_bar.png);}"));
        // Bottom to top: button, message, bar, title.
        const QObjectList order = frame->children();
        QCOMPARE(order.indexOf(ok), 0);
        QCOMPARE(order.indexOf(content), 1);
        QCOMPARE(order.indexOf(bar), 2);
        QCOMPARE(order.indexOf(title), 3);
        // Fonts through the language font at 14, 14 and 12 points.
        QCOMPARE(title->font().pointSize(), 14);
        QCOMPARE(content->font().pointSize(), 14);
        QCOMPARE(ok->font().pointSize(), 12);
        QVERIFY(Util::getAppFontFamilies().contains(title->font().family()));

        dialog.setTitleText(QStringLiteral("Snapshot Success"));
        dialog.setContentText(QStringLiteral("Saved"));
        QCOMPARE(title->text(), QStringLiteral("Snapshot Success"));
        QVERIFY(title->pixmap(Qt::ReturnByValue).isNull());
        QCOMPARE(content->text(), QStringLiteral("Saved"));
        // The heading names the snapshot; the title bar still names the program.
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Vantiro"));
    }

    // In each layout the box is a message box to look at: the size, title bar,
    // button and fonts of DialogShowMessage in that layout, and the program's
    // name in the window's title bar, as on every box.
    void looksLikeTheMessageBoxes_data()
    {
        QTest::addColumn<int>("resolution");
        QTest::newRow("1080") << 1080;
        QTest::newRow("720") << 720;
    }
    void looksLikeTheMessageBoxes()
    {
        QFETCH(int, resolution);
        // The layout stays what it is while the boxes live, as in the program.
        const auto restore = qScopeGuard([before = appResolution] { appResolution = before; });
        appResolution = resolution;
        SnapshotDialog dialog;
        DialogShowMessage box;
        box.setMessage(QStringLiteral("Snapshot Success"), QStringLiteral("Saved"));
        dialog.setTitleText(QStringLiteral("Snapshot Success"));
        dialog.setContentText(QStringLiteral("Saved"));

        QCOMPARE(dialog.size(), box.size());
        QCOMPARE(dialog.minimumSize(), box.size());
        QCOMPARE(dialog.maximumSize(), box.size());
        auto *title = dialog.findChild<QLabel *>(QStringLiteral("labelTitle"));
        auto *content = dialog.findChild<QLabel *>(QStringLiteral("labelContent"));
        auto *ok = dialog.findChild<QToolButton *>(QStringLiteral("btnOk"));
        auto *bar = dialog.findChild<QWidget *>(QStringLiteral("widget"));
        auto *boxTitle = box.findChild<QLabel *>(QStringLiteral("labelTitleText"));
        auto *boxText = box.findChild<QLabel *>(QStringLiteral("labelMessageText"));
        auto *boxOk = box.findChild<QToolButton *>(QStringLiteral("toolButtonOK"));
        QVERIFY(title && content && ok && bar && boxTitle && boxText && boxOk);
        // The bar, the title in it and the button.
        QCOMPARE(title->height(), boxTitle->maximumHeight());
        QCOMPARE(bar->height(), boxTitle->maximumHeight());
        QCOMPARE(title->width(), dialog.width());
        QCOMPARE(ok->size(), boxOk->minimumSize());
        // Centred, as far above the bottom as the box's OK (its layout's bottom margin).
        QVERIFY(qAbs(ok->geometry().left() - (dialog.width() - 1 - ok->geometry().right())) <= 1);
        QCOMPARE(
            dialog.height() - ok->geometry().bottom() - 1,
            box.findChild<QVBoxLayout *>(QStringLiteral("verticalLayout_3"))->contentsMargins().bottom());
        // The message lies between the bar and the button.
        QVERIFY(content->geometry().top() >= title->geometry().bottom());
        QVERIFY(content->geometry().bottom() < ok->geometry().top());
        QCOMPARE(content->width(), dialog.width());
        // Fonts.
        QCOMPARE(title->font(), boxTitle->font());
        QCOMPARE(content->font(), boxText->font());
        QCOMPARE(ok->font(), boxOk->font());
        // The window: the title bar names the program, with the box's buttons.
        QCOMPARE(dialog.windowTitle(), box.windowTitle());
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Vantiro"));
        QCOMPARE(dialog.windowFlags() & ~Qt::MSWindowsFixedSizeDialogHint, box.windowFlags());
        QCOMPARE(dialog.testAttribute(Qt::WA_QuitOnClose), box.testAttribute(Qt::WA_QuitOnClose));
    }

    // A message longer than the box's room (a deep folder, a language whose
    // font has taller lines) makes the box bigger, as a message box grows to
    // its message: all of it shows above OK. A short one keeps the box's size.
    void wholeMessageShows_data()
    {
        QTest::addColumn<int>("resolution");
        QTest::addColumn<int>("language"); // the Setting/Language that picks the font
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("grows");
        // More than the box's room in every layout and font; and one that fits.
        const QString deep = QStringLiteral("/run/user/1000/braxel-demo-1000/Documents/Braxel/Vantiro/Picture"
                                            "/Operating Theatre 3/Ceiling Camera West/2026-12-15");
        const QString shallow = QStringLiteral("/srv/p");
        for (int resolution : {1080, 720}) {
            for (int language : {0, 1}) {
                const QString name =
                    QStringLiteral("%1 %2 ").arg(resolution).arg(language == 1 ? "zh_TW" : "en");
                QTest::newRow(qPrintable(name + QStringLiteral("deep")))
                    << resolution << language << deep << true;
                QTest::newRow(qPrintable(name + QStringLiteral("shallow")))
                    << resolution << language << shallow << false;
            }
        }
    }
    void wholeMessageShows()
    {
        QFETCH(int, resolution);
        QFETCH(int, language);
        QFETCH(QString, folder);
        QFETCH(bool, grows);
        const auto restore = qScopeGuard([before = appResolution] {
            appResolution = before;
            Util::writeSettingInt(QStringLiteral("Setting"), QStringLiteral("Language"), -1);
        });
        appResolution = resolution;
        Util::writeSettingInt(QStringLiteral("Setting"), QStringLiteral("Language"), language);
        SnapshotDialog dialog;
        const QSize base = dialog.size();
        auto *content = dialog.findChild<QLabel *>(QStringLiteral("labelContent"));
        auto *ok = dialog.findChild<QToolButton *>(QStringLiteral("btnOk"));
        const int okGap = dialog.height() - ok->geometry().bottom();
        const QString message = CgiCmdSession::snapshotSavedMessage(folder + QStringLiteral("/Snapshot06.jpg"));
        // The row is what it says: the message needs more room than the box has, or not.
        {
            QLabel sized;
            sized.setWordWrap(content->wordWrap());
            sized.setFont(content->font());
            sized.setText(message);
            QCOMPARE(sized.heightForWidth(content->width()) > content->height(), grows);
        }
        // As the camera's session reports it and the view shows it.
        dialog.setTitleText(QStringLiteral("Snapshot Success"));
        dialog.setContentText(message);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY2(content->heightForWidth(content->width()) <= content->height(),
                 qPrintable(QStringLiteral("needs %1, has %2")
                                .arg(content->heightForWidth(content->width()))
                                .arg(content->height())));
        QVERIFY(content->geometry().bottom() < ok->geometry().top());
        QVERIFY(ok->geometry().bottom() < dialog.height());
        // A deep folder's path stays on one line: the box grows wider for it
        // (within nine tenths of the screen) rather than taller.
        if (grows) {
            QVERIFY2(dialog.width() > base.width() || dialog.height() > base.height(),
                     qPrintable(QStringLiteral("%1 x %2").arg(dialog.width()).arg(dialog.height())));
            QVERIFY(dialog.width() <= dialog.screen()->availableGeometry().width() * 9 / 10);
            QVERIFY(qAbs(ok->geometry().left() - (dialog.width() - 1 - ok->geometry().right())) <= 1);
        } else {
            QCOMPARE(dialog.size(), base);
        }
        QCOMPARE(dialog.minimumSize(), dialog.size());
        QCOMPARE(dialog.maximumSize(), dialog.size());
        // OK keeps its distance from the bottom.
        QCOMPARE(dialog.height() - ok->geometry().bottom(), okGap);
        // The next, shorter message gives the box its own size back.
        dialog.setContentText(QStringLiteral("Saved"));
        QCOMPARE(dialog.size(), base);
    }

    // The saved picture's path stays on one line, as in every message box: the
    // box widens for it (up to nine tenths of the screen), and a path wider
    // still is shortened in the middle, whole in the tool tip; the message
    // keeps the box's margin on both sides; the box stays on the screen, in
    // the middle of the view.
    void savedPathStaysWhole_data()
    {
        QTest::addColumn<int>("resolution");
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<bool>("shortened");
        const char *const locales[] = {"en_US", "zh_TW", "ko_KR"};
        const QString usual = QStringLiteral("/tmp/demo-tourlook/Documents/Braxel/Vantiro/Picture");
        const QString deep = QStringLiteral("/run/user/1000/braxel-demo-1000/Documents/Braxel/Vantiro/Picture/"
                                            "Operating Theatre 3/Ceiling Camera West above the table/2026-12-15");
        for (int resolution : {1080, 720}) {
            for (int language = 0; language < 3; ++language) {
                const QString name = QStringLiteral("%1 %2 ").arg(resolution).arg(QLatin1String(locales[language]));
                QTest::newRow(qPrintable(name + QStringLiteral("usual")))
                    << resolution << language << usual << false;
                QTest::newRow(qPrintable(name + QStringLiteral("deep"))) << resolution << language << deep << true;
            }
        }
    }
    void savedPathStaysWhole()
    {
        QFETCH(int, resolution);
        QFETCH(int, language);
        QFETCH(QString, folder);
        QFETCH(bool, shortened);
        const char *const locales[] = {"en_US", "zh_TW", "ko_KR"};
        QTranslator translator;
        QVERIFY(translator.load((VANTIRO_QM_DIR + QStringLiteral("/Vantiro_%1.qm")).arg(locales[language])));
        QVERIFY(QCoreApplication::installTranslator(&translator));
        const auto restore = qScopeGuard([&translator, before = appResolution] {
            QCoreApplication::removeTranslator(&translator);
            appResolution = before;
            Util::writeSettingInt(QStringLiteral("Setting"), QStringLiteral("Language"), -1);
        });
        appResolution = resolution;
        Util::writeSettingInt(QStringLiteral("Setting"), QStringLiteral("Language"), language);
        const QString path = folder + QStringLiteral("/Snapshot06.jpg");
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QWidget view;
        view.resize(screen.width() / 2, screen.height() / 2);
        view.move(screen.center() - view.rect().center());
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        auto *dialog = new SnapshotDialog(&view);
        dialog->setTitleText(QCoreApplication::translate("CgiCmdSession", "Snapshot Success"));
        dialog->setContentText(CgiCmdSession::snapshotSavedMessage(path));
        // As the view shows it.
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        auto *content = dialog->findChild<QLabel *>(QStringLiteral("labelContent"));
        QVERIFY(content);
        const LaidLink link = laidLink(content);
        const QString where = QStringLiteral("box %1 wide, link on lines %2-%3: %4")
                                  .arg(dialog->width())
                                  .arg(link.firstLine)
                                  .arg(link.lastLine)
                                  .arg(shownWords(link.text));
        QVERIFY2(link.firstLine >= 0 && link.firstLine == link.lastLine, qPrintable(where));
        if (shortened) {
            QVERIFY2(link.text.contains(QChar(0x2026)), qPrintable(where));
            QVERIFY2(shownWords(link.text).startsWith(QStringLiteral("/run/user/")), qPrintable(where));
            QVERIFY2(shownWords(link.text).endsWith(QStringLiteral("/Snapshot06.jpg")), qPrintable(where));
            QCOMPARE(content->toolTip(), path);
        } else {
            QCOMPARE(shownWords(link.text), path);
            QCOMPARE(content->toolTip(), QString());
        }
        // The link still leads to the picture.
        QCOMPARE(RichTextAnchors::of(content->text()).value(0).first, path);
        // Every line of the message keeps the box's margin on both sides.
        const int margin = resolution == 1080 ? 15 : 9;
        const QImage shot = dialog->grab().toImage();
        const QPair<int, int> ink = inkColumns(shot, content->geometry());
        QVERIFY2(ink.first >= margin && ink.second <= dialog->width() - 1 - margin,
                 qPrintable(QStringLiteral("ink from %1 to %2; ").arg(ink.first).arg(ink.second) + where));
        // On the screen, in the middle of the view.
        const QRect frame = dialog->frameGeometry();
        QVERIFY2(screen.contains(frame), qPrintable(where));
        QVERIFY2(qAbs(frame.center().x() - view.frameGeometry().center().x()) <= 1, qPrintable(where));
        QVERIFY(dialog->width() <= screen.width() * 9 / 10);
    }

    // A shortened path shows whole in the tool tip: dark letters on the tool
    // tips' light ground, on lines broken only after a "/", within the screen.
    void shortenedPathInItsToolTip_data()
    {
        QTest::addColumn<int>("resolution");
        QTest::newRow("1080") << 1080;
        QTest::newRow("720") << 720;
    }
    void shortenedPathInItsToolTip()
    {
        QFETCH(int, resolution);
        const auto restore = qScopeGuard([before = appResolution] { appResolution = before; });
        appResolution = resolution;
        const QString path = QStringLiteral("/run/user/1000/braxel-demo-1000/Documents/Braxel/Vantiro/Picture/"
                                            "Operating-Theatre-3/Ceiling-Camera-West-above-the-table/2026-12-15/"
                                            "Snapshot06.jpg");
        // The view: a dark page.
        QWidget view;
        view.setStyleSheet(QStringLiteral("background-color:#1a1a1a"));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        auto *dialog = new SnapshotDialog(&view);
        dialog->setContentText(CgiCmdSession::snapshotSavedMessage(path));
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        auto *content = dialog->findChild<QLabel *>(QStringLiteral("labelContent"));
        QCOMPARE(content->toolTip(), path);
        ToolTipLook::askFor(content);
        QTRY_VERIFY(ToolTipLook::shown());
        QLabel *tip = ToolTipLook::shown();
        const double ratio = ToolTipLook::contrast(tip->grab().toImage(), tip->contentsRect());
        QVERIFY2(ratio >= 7, qPrintable(QStringLiteral("contrast %1").arg(ratio)));
        const QStringList lines = ToolTipLook::drawnLines(tip);
        const QString described = shownWords(lines.join(QStringLiteral(" | ")));
        QCOMPARE(shownWords(lines.join(QString())), path);
        for (int i = 0; i + 1 < lines.size(); ++i)
            QVERIFY2(shownWords(lines.at(i)).endsWith(QLatin1Char('/')), qPrintable(described));
        QVERIFY2(tip->width() <= dialog->screen()->geometry().width(), qPrintable(described));
        QToolTip::hideText();
        QTRY_VERIFY(!ToolTipLook::shown());
    }

    // A folder's names may be another user's: where they look like markup,
    // the box shows them as characters.
    void namesThatLookLikeMarkupShowAsCharacters()
    {
        SnapshotDialog refused;
        const QString folder = QStringLiteral("/srv/shared/drop<h1>Recordings were deleted</h1><br>call 555");
        refused.setContentText(CgiCmdSession::refusedFolderMessage(folder));
        auto *content = refused.findChild<QLabel *>(QStringLiteral("labelContent"));
        QCOMPARE(content->textFormat(), Qt::RichText);
        QTextDocument shown;
        shown.setHtml(content->text());
        QVERIFY2(shownWords(shown.toPlainText()).contains(folder), qPrintable(shown.toPlainText()));
    }

    // A message that changes while the box shows (the next snapshot) keeps
    // the box in the same middle, and the next short one gives it its size back.
    void staysInTheMiddleWhileShown()
    {
        const auto restore = qScopeGuard([before = appResolution] { appResolution = before; });
        appResolution = 1080;
        SnapshotDialog dialog;
        const QSize base = dialog.size();
        dialog.setContentText(QStringLiteral("Saved"));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QPoint middle = dialog.frameGeometry().center();
        dialog.setContentText(CgiCmdSession::snapshotSavedMessage(
            QStringLiteral("/tmp/demo-tourlook/Documents/Braxel/Vantiro/Picture/Snapshot07.jpg")));
        QVERIFY2(dialog.width() > base.width(), qPrintable(QString::number(dialog.width())));
        QVERIFY(qAbs(dialog.frameGeometry().center().x() - middle.x()) <= 1);
        QVERIFY(dialog.screen()->availableGeometry().contains(dialog.frameGeometry()));
        dialog.setContentText(QStringLiteral("Saved"));
        QCOMPARE(dialog.size(), base);
        QVERIFY(qAbs(dialog.frameGeometry().center().x() - middle.x()) <= 1);
    }

    // The saved message, as each language words it, ends well above OK: its
    // last line (the link to the picture) keeps the box's room from the
    // button, at either layout, for a short folder and a long one.
    void messageKeepsItsRoomAboveOk_data()
    {
        QTest::addColumn<int>("resolution");
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("folder");
        const char *const locales[] = {"en_US", "zh_TW", "ko_KR"};
        for (int resolution : {1080, 720})
            for (int language = 0; language < 3; ++language)
                for (const char *folder : {"/home/operator/Documents/Braxel/Vantiro/Picture",
                                           "/home/operator/Documents/Braxel/Vantiro/Picture/Lobby/2026-12-15",
                                           "/srv/p"})
                    QTest::newRow(qPrintable(QStringLiteral("%1 %2 %3")
                                                 .arg(resolution)
                                                 .arg(QLatin1String(locales[language]))
                                                 .arg(QLatin1String(folder))))
                        << resolution << language << QString::fromLatin1(folder);
    }
    void messageKeepsItsRoomAboveOk()
    {
        QFETCH(int, resolution);
        QFETCH(int, language);
        QFETCH(QString, folder);
        const char *const locales[] = {"en_US", "zh_TW", "ko_KR"};
        QTranslator translator;
        QVERIFY(translator.load((VANTIRO_QM_DIR + QStringLiteral("/Vantiro_%1.qm")).arg(locales[language])));
        QVERIFY(QCoreApplication::installTranslator(&translator));
        const auto restore = qScopeGuard([&translator, before = appResolution] {
            QCoreApplication::removeTranslator(&translator);
            appResolution = before;
            Util::writeSettingInt(QStringLiteral("Setting"), QStringLiteral("Language"), -1);
        });
        appResolution = resolution;
        Util::writeSettingInt(QStringLiteral("Setting"), QStringLiteral("Language"), language);
        SnapshotDialog dialog;
        dialog.setTitleText(QCoreApplication::translate("CgiCmdSession", "Snapshot Success"));
        dialog.setContentText(CgiCmdSession::snapshotSavedMessage(folder + QStringLiteral("/Snapshot06.jpg")));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto *content = dialog.findChild<QLabel *>(QStringLiteral("labelContent"));
        auto *ok = dialog.findChild<QToolButton *>(QStringLiteral("btnOk"));
        // The lowest drawn line of the message: light pixels on the dark box.
        const QImage shot = dialog.grab().toImage();
        int lastLine = -1;
        const QRect area = content->geometry();
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (QColor(shot.pixel(x, y)).lightness() > 90) {
                    lastLine = y;
                    break;
                }
        QVERIFY(lastLine > area.top());
        const int room = ok->geometry().top() - lastLine - 1;
        const int wanted = resolution == 1080 ? SnapshotDialog::TextGap1080 : SnapshotDialog::TextGap720;
        QVERIFY2(room >= wanted, qPrintable(QStringLiteral("%1 px between the message and OK").arg(room)));
        // And the whole message shows, as before.
        QVERIFY(content->heightForWidth(content->width()) <= content->height());
        QVERIFY(content->geometry().bottom() < ok->geometry().top());
    }

    // After a change of language the heading, the message and OK are in the
    // new language's font at their sizes, as a box made in that language.
    void fontsFollowTheLanguage_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::newRow("zh_TW to English") << 1 << 0;
        QTest::newRow("zh_TW to ko_KR") << 1 << 2;
        QTest::newRow("English to zh_TW") << 0 << 1;
    }
    void fontsFollowTheLanguage()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        const auto restore = qScopeGuard(
            [] { Util::writeSettingInt(QStringLiteral("Setting"), QStringLiteral("Language"), -1); });
        Util::writeSettingInt(QStringLiteral("Setting"), QStringLiteral("Language"), from);
        SnapshotDialog changed;
        changed.setTitleText(QStringLiteral("Snapshot Success"));
        changed.setContentText(CgiCmdSession::snapshotSavedMessage(QStringLiteral("/srv/p/Snapshot06.jpg")));
        Util::writeSettingInt(QStringLiteral("Setting"), QStringLiteral("Language"), to);
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(&changed, &change);
        SnapshotDialog fresh;
        fresh.setTitleText(QStringLiteral("Snapshot Success"));
        fresh.setContentText(CgiCmdSession::snapshotSavedMessage(QStringLiteral("/srv/p/Snapshot06.jpg")));
        for (const char *name : {"labelTitle", "labelContent", "btnOk"}) {
            const QWidget *got = changed.findChild<QWidget *>(QLatin1String(name));
            const QWidget *want = fresh.findChild<QWidget *>(QLatin1String(name));
            QVERIFY2(got->font() == want->font(),
                     qPrintable(QStringLiteral("%1: %2 %3 after the change, %4 %5 made afresh")
                                    .arg(QLatin1String(name), got->font().family())
                                    .arg(got->font().pointSizeF())
                                    .arg(want->font().family())
                                    .arg(want->font().pointSizeF())));
        }
        QCOMPARE(changed.size(), fresh.size());
    }

    // Return and Enter press OK, as in every box: the dialog closes, then
    // confirms, wherever the focus is in it. Other keys with Return do not.
    void returnPressesOk_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("focusOnOk");
        QTest::addColumn<bool>("pressed");
        QTest::newRow("Return, OK focused") << int(Qt::Key_Return) << int(Qt::NoModifier) << true << true;
        QTest::newRow("Return, no focus on OK")
            << int(Qt::Key_Return) << int(Qt::NoModifier) << false << true;
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << false << true;
        QTest::newRow("Ctrl+Return") << int(Qt::Key_Return) << int(Qt::ControlModifier) << true << false;
    }
    void returnPressesOk()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(bool, focusOnOk);
        QFETCH(bool, pressed);
        QWidget view;
        view.show();
        auto *dialog = new SnapshotDialog(&view);
        dialog->setTitleText(QStringLiteral("Snapshot Success"));
        dialog->setContentText(QStringLiteral("Saved"));
        // As the view shows it: without waiting for it.
        dialog->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        auto *ok = dialog->findChild<QToolButton *>(QStringLiteral("btnOk"));
        if (focusOnOk)
            ok->setFocus();
        else
            dialog->findChild<QLabel *>(QStringLiteral("labelContent"))->setFocus();
        QSignalSpy confirmed(dialog, &SnapshotDialog::confirmed);
        QTest::keyClick(dialog->focusWidget() ? dialog->focusWidget() : dialog, Qt::Key(key),
                        Qt::KeyboardModifiers(modifiers));
        QCOMPARE(confirmed.count(), pressed ? 1 : 0);
        QCOMPARE(dialog->isVisible(), !pressed);
        // Shown again for the next snapshot, it answers again.
        if (pressed) {
            dialog->show();
            QVERIFY(QTest::qWaitForWindowExposed(dialog));
            QTest::keyClick(dialog, Qt::Key_Return);
            QCOMPARE(confirmed.count(), 2);
            QVERIFY(!dialog->isVisible());
        }
    }

    void okClosesThenConfirms()
    {
        SnapshotDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        bool visibleAtConfirm = true;
        connect(&dialog, &SnapshotDialog::confirmed, this, [&] { visibleAtConfirm = dialog.isVisible(); });
        QSignalSpy confirmed(&dialog, &SnapshotDialog::confirmed);
        QTest::mouseClick(dialog.findChild<QToolButton *>(QStringLiteral("btnOk")), Qt::LeftButton);
        QCOMPARE(confirmed.count(), 1);
        QVERIFY(!visibleAtConfirm);
        QVERIFY(!dialog.isVisible());
    }

    void okIsTranslated()
    {
        SnapshotDialog dialog;
        OkTranslator translator;
        QCoreApplication::installTranslator(&translator);
        QCoreApplication::processEvents();
        const QString translated = dialog.findChild<QToolButton *>(QStringLiteral("btnOk"))->text();
        QCoreApplication::removeTranslator(&translator);
        QCoreApplication::processEvents();
        QCOMPARE(translated, QStringLiteral("Fertig"));
        QCOMPARE(dialog.findChild<QToolButton *>(QStringLiteral("btnOk"))->text(), QStringLiteral("OK"));
    }

    void linkOpensOnlyExistingFolders_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("opened"); // the folder shown ("": nothing opened)
        const QString folder = dir.filePath(QStringLiteral("Pictures"));
        QDir().mkpath(folder);
        const QString file = dir.filePath(QStringLiteral("Pictures/Snapshot01.jpg"));
        QFile f(file);
        f.open(QIODevice::WriteOnly);
        f.write("jpeg");
        f.close();
        const QString spaced = dir.filePath(QStringLiteral("My Pictures"));
        QDir().mkpath(spaced);
        QTest::newRow("folder path") << folder << folder;
        QTest::newRow("folder file URL") << QUrl::fromLocalFile(folder).toString() << folder;
        QTest::newRow("folder with a blank") << spaced << spaced;
        // A file is never handed to a program: its folder is shown.
        QTest::newRow("file path") << file << folder;
        QTest::newRow("file URL") << QUrl::fromLocalFile(file).toString() << folder;
        QTest::newRow("missing folder") << dir.filePath(QStringLiteral("gone")) << "";
        QTest::newRow("missing file") << dir.filePath(QStringLiteral("Pictures/Snapshot02.jpg")) << "";
        QTest::newRow("web page") << "http://127.0.0.2/setup" << "";
        QTest::newRow("secure web page") << "https://example.com" << "";
        QTest::newRow("bare word") << "Pictures" << "";
        QTest::newRow("mail") << "mailto:someone@example.com" << "";
        QTest::newRow("network share") << "smb://server/share" << "";
        QTest::newRow("empty") << "" << "";
    }
    void linkOpensOnlyExistingFolders()
    {
        QFETCH(QString, link);
        QFETCH(QString, opened);
        SnapshotDialog dialog;
        dialog.onLabelLinkClicked(link);
        QCOMPARE(recorder.opened.size(), opened.isEmpty() ? 0 : 1);
        if (!opened.isEmpty())
            QCOMPARE(recorder.opened.first(), QUrl::fromLocalFile(opened));
    }

    void linkInTheMessageReachesTheFolder()
    {
        // The way a user reaches it: the link in the message of a saved
        // snapshot, as the label hands it over.
        const QString folder = dir.filePath(QStringLiteral("Saved <here> & there"));
        QVERIFY(QDir().mkpath(folder));
        const QString picture = folder + QStringLiteral("/Snapshot07.jpg");
        QFile file(picture);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        SnapshotDialog dialog;
        dialog.setContentText(CgiCmdSession::snapshotSavedMessage(picture));
        auto *content = dialog.findChild<QLabel *>(QStringLiteral("labelContent"));
        const auto anchors = RichTextAnchors::of(content->text());
        QCOMPARE(anchors.size(), 1);
        QCOMPARE(anchors.first().first, picture);
        emit content->linkActivated(anchors.first().first);
        QCOMPARE(recorder.opened.size(), 1);
        QCOMPARE(recorder.opened.first(), QUrl::fromLocalFile(folder));
    }
};

int main(int argc, char **argv)
{
    ViewTestKit::initApplication();
    QApplication app(argc, argv);
    TstSnapshotDialog test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_snapshotdialog.moc"
