#include "DialogAboutPage.h"

#include <AppGlobals.h>
#include <AppLog.h>
#include <AppUiLoader.h>
#include <FormChild.h>
#include <VantiroResources.h>
#include <WidgetUtil.h>
#include <WindowTitle.h>

#include <QColor>
#include <QEvent>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QList>
#include <QMargins>
#include <QPair>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextFrameFormat>
#include <QVBoxLayout>

#include <atomic>
#include <cmath>

static void initAboutPageQrc()
{
    Q_INIT_RESOURCE(aboutpage);
}

namespace {
std::atomic<int> created{0};

void ensureResources()
{
    static std::atomic<bool> done{false};
    if (!done.exchange(true))
        initAboutPageQrc();
    ensureVantiroResources();
}

// The links of the text in the light blue of the page's link label: the
// document would give them the desktop palette's link colour, dark blue,
// unreadable on the panel's dark grey.
const QColor LinkColour(0x1e, 0xa5, 0xff);

void colourLinks(QTextDocument *document)
{
    // Found first, changed after: a changed format splits and joins fragments.
    QList<QPair<int, int>> links;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.isValid() && fragment.charFormat().isAnchor())
                links.append({fragment.position(), fragment.length()});
        }
    }
    QTextCharFormat link;
    link.setForeground(LinkColour);
    for (const auto &range : qAsConst(links)) {
        QTextCursor cursor(document);
        cursor.setPosition(range.first);
        cursor.setPosition(range.first + range.second, QTextCursor::KeepAnchor);
        cursor.mergeCharFormat(link);
    }
}

// The first place where text stands as a paragraph of its own (a heading,
// not the same words inside a sentence).
QTextCursor findHeading(QTextDocument *document, const QString &text)
{
    QTextCursor found = document->find(text, 0, QTextDocument::FindCaseSensitively);
    while (!found.isNull() && found.block().text().trimmed() != text)
        found = document->find(text, found, QTextDocument::FindCaseSensitively);
    return found;
}

} // namespace

DialogAboutPage::DialogAboutPage(QWidget *parent) : QDialog(parent)
{
    ++created;
    setObjectName(QStringLiteral("DialogAboutPage"));
    ensureResources();
    QWidget *form = AppUiLoader::loadForm(this, QStringLiteral("DialogAboutPage"));
    findWidgets(form);
    WindowTitle::set(this, labelTitle);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    labelBraxelDotCom->setOpenExternalLinks(true);
    textBrowser->setOpenExternalLinks(true);
    applyFonts();
    applyScrollStyles();
}

DialogAboutPage::~DialogAboutPage()
{
    if (QScreen *screen = appCurrentScreen.data())
        disconnect(screen, &QScreen::geometryChanged, this, &DialogAboutPage::systemResolutionChange);
    disconnect();
}

int DialogAboutPage::createdCount()
{
    return created;
}

void DialogAboutPage::findWidgets(QWidget *form)
{
    FormChild formChildren(form, this, QStringLiteral("DialogAboutPage::DialogAboutPage ; no widget %1"),
                           FormChild::Missing::StandIn);
    verticalLayout = formChildren.layout<QVBoxLayout>("verticalLayout");
    verticalLayout_2 = formChildren.layout<QVBoxLayout>("verticalLayout_2");
    verticalLayout_4 = formChildren.layout<QVBoxLayout>("verticalLayout_4");
    verticalLayout_3 = formChildren.layout<QVBoxLayout>("verticalLayout_3");
    horizontalLayout = formChildren.layout<QHBoxLayout>("horizontalLayout");
    horizontalLayout_2 = formChildren.layout<QHBoxLayout>("horizontalLayout_2");
    scrollArea = formChildren.get<QScrollArea>("scrollArea");
    scrollAreaWidgetContents = formChildren.get<QWidget>("scrollAreaWidgetContents");
    labelTitle = formChildren.get<QLabel>("labelTitle");
    widget = formChildren.get<QWidget>("widget");
    textBrowser = formChildren.get<QTextBrowser>("textBrowser");
    labelBraxelDotCom = formChildren.get<QLabel>("labelBraxelDotCom");
    labelBraxelRight = formChildren.get<QLabel>("labelBraxelRight");
}

void DialogAboutPage::applyFonts()
{
    const double scale = Util::getAppScale();
    util.setLanguageFont(this, 12 * scale);
    util.setLanguageFont(labelTitle, 14 * scale);
    formatDocument();
    const int titleSize = labelTitle->font().pointSize();
    QFont link = labelTitle->font();
    link.setPointSize(qMax(1, titleSize - 2));
    labelBraxelDotCom->setFont(link);
    QFont rights = labelTitle->font();
    rights.setPointSize(qMax(1, titleSize - 3));
    labelBraxelRight->setFont(rights);
}

void DialogAboutPage::startAtFirstLine()
{
    // The markup of the form (in every language) has white space between
    // <body> and the first paragraph, which becomes an empty first line; with
    // the paragraph's own top margin it showed as a blank band. The document
    // begins with its first line.
    QTextDocument *document = textBrowser->document();
    QTextBlock first = document->firstBlock();
    while (first.isValid() && first.next().isValid() && first.text().trimmed().isEmpty() &&
           !first.textList() && !first.next().textList()) {
        const QTextBlockFormat format = first.next().blockFormat();
        const QTextCharFormat characters = first.next().charFormat();
        QTextCursor cursor(first);
        cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        cursor.setBlockFormat(format);
        cursor.setBlockCharFormat(characters);
        first = document->firstBlock();
    }
    if (!first.isValid())
        return;
    QTextCursor cursor(first);
    QTextBlockFormat format = first.blockFormat();
    format.setTopMargin(0);
    cursor.setBlockFormat(format);
}

void DialogAboutPage::formatDocument()
{
    util.setLanguageFont(textBrowser, 12 * Util::getAppScale());
    startAtFirstLine();
    QTextDocument *document = textBrowser->document();
    QFont font = textBrowser->font();

    // The form's own font sizes give way to the program's font.
    const QTextCursor saved = textBrowser->textCursor();
    QTextCursor all(document);
    all.select(QTextCursor::Document);
    QTextCharFormat base;
    base.setFont(font);
    all.mergeCharFormat(base);
    textBrowser->setTextCursor(saved);

    // Headings are looked for from the start of the document, wherever the
    // reader left the cursor. The one font grows with each heading found, so
    // the second one found stands a point above the first.
    for (const char *heading : {ChangesHeading, TermsHeading}) {
        QTextCursor found = findHeading(document, tr(heading));
        if (found.isNull())
            continue;
        font.setBold(true);
        font.setPointSize(font.pointSize() + 1);
        QTextCharFormat emphasis;
        emphasis.setFont(font);
        found.mergeCharFormat(emphasis);
    }
    colourLinks(document);
    const qreal margin = 20 * util.fontScale;
    document->setDocumentMargin(margin);
    // The panel already keeps the text browser some pixels from its top and
    // bottom (none at the sides): above and below, the document adds only
    // what the text needs to stand as far from the panel's edges as at the
    // sides.
    const QMargins panel = verticalLayout_3 ? verticalLayout_3->contentsMargins() : QMargins();
    QTextFrameFormat frame = document->rootFrame()->frameFormat();
    frame.setTopMargin(qMax<qreal>(0, margin - panel.top()));
    frame.setBottomMargin(qMax<qreal>(0, margin - panel.bottom()));
    document->rootFrame()->setFrameFormat(frame);
}

void DialogAboutPage::applyScrollStyles()
{
    layoutUtil.setScrollAreaStyle(scrollArea);
    layoutUtil.setVerticalScrollBarStyle(textBrowser->verticalScrollBar());
}

bool DialogAboutPage::event(QEvent *event)
{
    // The dialog's children (the form's translated texts among them) have the
    // event once the base class returns.
    const bool handled = QDialog::event(event);
    if (event->type() == QEvent::LanguageChange)
        formatDocument();
    return handled;
}

void DialogAboutPage::systemResolutionChange(QRect geometry)
{
    Q_UNUSED(geometry)
    util.resetScale();
    if (qFuzzyCompare(util.previousFontScale, util.fontScale))
        return;
    applyFonts();
    WidgetUtil::emptyWidgetHook(this, false);
    applyScrollStyles();
}

void DialogAboutPage::systemDPIChange(double dpi)
{
    const int baseDpi = util.baseDpi;
    if (baseDpi <= 0 || !std::isfinite(dpi) || dpi <= 0) {
        appLog(3, QStringLiteral("DialogAboutPage::systemDPIChange ; dpi=[%1] base=[%2] ignored")
                      .arg(dpi)
                      .arg(baseDpi));
        return;
    }
    QFont link = labelBraxelDotCom->font();
    link.setPointSizeF(dpi / baseDpi * 10.125);
    labelBraxelDotCom->setFont(link);
}
