// Build-time tool: turns the user manual's Markdown text into the PDF that the
// program ships in its resources (A4, numbered pages), with Qt's own text
// layout and PDF writer, so no other package is needed.
//   make_user_manual INPUT.md OUTPUT.pdf [TEXT_FONT.ttf [CODE_FONT.ttf]]
#include <QFile>
#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>

#include <cstdio>

namespace {

constexpr qreal BodyPoints = 10.5;

// Markdown leaves the blocks without spacing: air between paragraphs and
// list items, and more above each heading than below it.
void spaceBlocks(QTextDocument &document, const QString &codeFamily)
{
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat format = block.blockFormat();
        const int level = format.headingLevel();
        if (level > 0) {
            format.setTopMargin(level == 1 ? 0 : 14);
            format.setBottomMargin(level == 1 ? 12 : 6);
        } else {
            format.setBottomMargin(block.textList() ? 3 : 7);
            format.setLineHeight(118, QTextBlockFormat::ProportionalHeight);
        }
        QTextCursor cursor(block);
        cursor.setBlockFormat(format);
        // Names of files and commands in a typewriter face (the platform's
        // fixed font is not always one).
        if (codeFamily.isEmpty())
            continue;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // Markdown gives code spans the platform's fixed font by family;
            // nothing else in the text has a family of its own.
            const QTextCharFormat look = fragment.charFormat();
            if (!look.fontFixedPitch() && !look.hasProperty(QTextFormat::FontFamily))
                continue;
            QTextCursor code(&document);
            code.setPosition(fragment.position());
            code.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            QTextCharFormat mono;
            mono.setFontFamily(codeFamily);
            mono.setFontPointSize(BodyPoints - 1);
            code.mergeCharFormat(mono);
        }
    }
}

// The family of a font file given on the command line; empty without one.
QString fontFamily(const char *file)
{
    if (!file || file[0] == '\0')
        return QString();
    const int id = QFontDatabase::addApplicationFont(QString::fromLocal8Bit(file));
    return QFontDatabase::applicationFontFamilies(id).value(0);
}

} // namespace

int main(int argc, char **argv)
{
    // Built without a display, and often without a session's runtime folder
    // (which the platform plugin asks for).
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir runtime;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && runtime.isValid())
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: make_user_manual INPUT.md OUTPUT.pdf [TEXT_FONT.ttf [CODE_FONT.ttf]]\n");
        return 2;
    }
    QFile input(QString::fromLocal8Bit(argv[1]));
    if (!input.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "make_user_manual: cannot read %s\n", argv[1]);
        return 1;
    }
    const QString text = QString::fromUtf8(input.readAll());

    QFont font(QStringLiteral("DejaVu Sans"));
    const QString textFamily = fontFamily(argc > 3 ? argv[3] : nullptr);
    if (!textFamily.isEmpty())
        font = QFont(textFamily);
    font.setPointSizeF(BodyPoints);
    const QString codeFamily = fontFamily(argc > 4 ? argv[4] : nullptr);

    QTextDocument document;
    document.setDefaultFont(font);
    document.setMarkdown(text);
    spaceBlocks(document, codeFamily);

    QPdfWriter writer(QString::fromLocal8Bit(argv[2]));
    writer.setTitle(QStringLiteral("Vantiro User Manual"));
    writer.setCreator(QStringLiteral("Vantiro"));
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                     QMarginsF(20, 18, 20, 18), QPageLayout::Millimeter));
    // Page numbers come with printing a document.
    document.print(&writer);
    if (QFile(QString::fromLocal8Bit(argv[2])).size() <= 0) {
        std::fprintf(stderr, "make_user_manual: nothing written to %s\n", argv[2]);
        return 1;
    }
    return 0;
}
