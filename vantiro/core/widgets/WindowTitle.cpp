/*
 * Both setters go through of(), so a blank or many-line name is dealt with in one place.
 */
#include "WindowTitle.h"

#include <QLabel>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QWidget>

QString WindowTitle::of(const QString &name)
{
    // The title bar has one line.
    const QString line = name.simplified();
    return line.isEmpty() ? programName() : line;
}

void WindowTitle::set(QWidget *window, const QString &name)
{
    if (window)
        window->setWindowTitle(of(name));
}

void WindowTitle::set(QWidget *window, const QLabel *heading)
{
    QString text = heading ? heading->text() : QString();
    const Qt::TextFormat format = heading ? heading->textFormat() : Qt::PlainText;
    // A label on AutoText renders markup only if its text looks like HTML, so the same test
    // decides here whether tags are stripped.
    if (format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text)))
        text = QTextDocumentFragment::fromHtml(text).toPlainText();
    set(window, text);
}
