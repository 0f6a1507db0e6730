#pragma once

// Reads what the translation tests compare: the messages of a .ts file that
// lupdate wrote, and the table of translations (tools/i18n/texts.tsv) with the
// texts it keeps in English. Also the one rule of which texts need no
// translation at all, the same rule tools/i18n/fill_translations.py follows.
#include <QFile>
#include <QList>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

#include <algorithm>

namespace TranslationCatalog {

struct Message
{
    QString context;
    QString source;
    QString translation;
    bool finished = false;
};

// Style sheets (forms mark their style sheets translatable) and texts
// without a word of two letters (numbers, arrows, "...").
inline bool needsNoTranslation(const QString &source)
{
    static const QRegularExpression styleBlock(QStringLiteral("\\{[^{}]*:[^{}]*\\}"));
    static const QRegularExpression declarations(QStringLiteral("^\\s*([a-z-]+\\s*:\\s*[^;:{}]+;?\\s*)+$"));
    static const QRegularExpression word(QStringLiteral("[A-Za-z]{2}"));
    return styleBlock.match(source).hasMatch() || declarations.match(source).hasMatch() ||
           !word.match(source).hasMatch();
}

// Every message of a .ts file, in file order; empty when it cannot be read.
inline QList<Message> readTs(const QString &path)
{
    QList<Message> messages;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return messages;
    QXmlStreamReader xml(&file);
    QString context;
    Message current;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        const QStringRef name = xml.name();
        if (name == QLatin1String("context")) {
            context.clear();
        } else if (name == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (name == QLatin1String("message")) {
            current = Message();
            current.context = context;
        } else if (name == QLatin1String("source")) {
            current.source = xml.readElementText();
        } else if (name == QLatin1String("translation")) {
            const QString type = xml.attributes().value(QLatin1String("type")).toString();
            current.finished = type.isEmpty();
            current.translation = xml.readElementText();
            messages << current;
        }
    }
    return messages;
}

// The sources the table keeps in English ("=" in a language column).
inline QSet<QString> keptEnglish(const QString &tablePath)
{
    QSet<QString> kept;
    QFile file(tablePath);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return kept;
    while (!file.atEnd()) {
        QString line = QString::fromUtf8(file.readLine());
        if (line.endsWith(QLatin1Char('\n')))
            line.chop(1);
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (fields.size() == 3 &&
            (fields.at(1) == QLatin1String("=") || fields.at(2) == QLatin1String("="))) {
            QString source = fields.at(0);
            source.replace(QLatin1String("\\n"), QLatin1String("\n"));
            kept.insert(source);
        }
    }
    return kept;
}

// The %1..%99 markers of a text, sorted (a marker used twice counts twice).
inline QStringList placeholders(const QString &text)
{
    static const QRegularExpression marker(QStringLiteral("%\\d{1,2}"));
    QStringList found;
    auto it = marker.globalMatch(text);
    while (it.hasNext())
        found << it.next().captured(0);
    std::sort(found.begin(), found.end());
    return found;
}

} // namespace TranslationCatalog
