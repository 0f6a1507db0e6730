// uiscale: writes the 720-line variant of a Designer form that is the 1080 form
// at two thirds of the size, so the two never drift apart by hand editing.
//
//   uiscale <in.ui> <out.ui> [factor]
//
// Scaled: geometry and size values, layout margins and spacings, font point
// sizes and "px" lengths in style sheets; picture paths move to the 720 folder.
// The maximum widget size (16777215) and zero stay as they are.

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTextStream>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>

namespace {
constexpr int WidgetSizeMax = 16777215;

// Names of properties whose <number> child is a pixel length. Numbers of other properties, such as
// a maximum or a tab index, are not lengths and pass through unscaled.
const QStringList ScaledNumberProperties = {
    QStringLiteral("leftMargin"),      QStringLiteral("topMargin"), QStringLiteral("rightMargin"),
    QStringLiteral("bottomMargin"),    QStringLiteral("spacing"),   QStringLiteral("horizontalSpacing"),
    QStringLiteral("verticalSpacing"), QStringLiteral("margin"),    QStringLiteral("indent")};

// These names count only directly inside <rect> or <size>; scaleForm() checks the parent as well.
const QStringList ScaledGeometryElements = {QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("width"),
                                            QStringLiteral("height")};

// Rounds to the nearest integer, halves away from zero. At 2/3, 100 gives 66.67 and so 67, and -10
// gives -7. Negative values skip the minimum of 1, which is for positive lengths.
int scaleValue(int value, double factor)
{
    if (value == WidgetSizeMax || value == 0)
        return value;
    const int scaled = int(std::lround(value * factor));
    // A one-pixel border or line must not vanish.
    return value > 0 ? qMax(1, scaled) : scaled;
}

// Rewrites each "px" length through scaleValue() and copies the text between matches unchanged. At
// 2/3, "border: 1px; padding: 9px" becomes "border: 1px; padding: 6px". Lengths in other units are
// left alone.
QString scaleText(const QString &text, double factor)
{
    static const QRegularExpression pixels(QStringLiteral("(-?\\d+)px"));
    QString result;
    // End of the previous match; the text from here to the next match is copied as it stands.
    int last = 0;
    auto it = pixels.globalMatch(text);
    while (it.hasNext()) {
        const auto match = it.next();
        result += text.mid(last, match.capturedStart() - last);
        result += QString::number(scaleValue(match.captured(1).toInt(), factor)) + QStringLiteral("px");
        last = match.capturedEnd();
    }
    result += text.mid(last);
    result.replace(QStringLiteral(":/picture/Picture/"), QStringLiteral(":/picture720p/Picture_720p/"));
    return result;
}

// Copies the XML token by token from reader to writer, changing nothing but character data that
// the element stack marks as a length or a text. Returns false with *error set when the input is
// not well-formed; by then out already holds part of the form.
bool scaleForm(QIODevice &in, QIODevice &out, double factor, QString *error)
{
    QXmlStreamReader reader(&in);
    QXmlStreamWriter writer(&out);
    // The whitespace between elements arrives as Characters tokens and is copied, so automatic
    // formatting would add a second set of indents.
    writer.setAutoFormatting(false);
    // Both stacks are pushed at each start element and popped at each end element, so they keep
    // the same depth.
    QStringList elements;      // open elements
    QStringList propertyNames; // name of each open <property>, or "" for other elements
    while (!reader.atEnd()) {
        reader.readNext();
        switch (reader.tokenType()) {
        case QXmlStreamReader::StartDocument:
            writer.writeStartDocument(reader.documentVersion().toString());
            break;
        case QXmlStreamReader::StartElement:
            elements << reader.name().toString();
            propertyNames << (reader.name() == QLatin1String("property")
                                  ? reader.attributes().value(QStringLiteral("name")).toString()
                                  : QString());
            writer.writeStartElement(reader.name().toString());
            writer.writeAttributes(reader.attributes());
            break;
        case QXmlStreamReader::EndElement:
            writer.writeEndElement();
            elements.removeLast();
            propertyNames.removeLast();
            break;
        case QXmlStreamReader::Characters: {
            const QString text = reader.text().toString();
            const QString element = elements.isEmpty() ? QString() : elements.last();
            // The last entry is the element holding the text, so its parent is one below; empty at
            // the root.
            const QString parent = elements.size() > 1 ? elements.at(elements.size() - 2) : QString();
            QString property;
            // Walks outwards to the nearest named property, because the text sits in a value
            // element such as <number>, whose own entry is empty.
            for (int i = propertyNames.size() - 1; i >= 0 && property.isEmpty(); --i)
                property = propertyNames.at(i);
            // Text that is not a whole number, including the whitespace between elements, leaves
            // ok false and can reach only the text branches below.
            bool ok = false;
            const int number = text.trimmed().toInt(&ok);
            // A <width> of 300 inside <rect> becomes 200 at 2/3; the same element under another
            // parent is copied.
            if (ok && ScaledGeometryElements.contains(element) &&
                (parent == QLatin1String("rect") || parent == QLatin1String("size"))) {
                writer.writeCharacters(QString::number(scaleValue(number, factor)));
            } else if (ok && element == QLatin1String("number") &&
                       ScaledNumberProperties.contains(property)) {
                writer.writeCharacters(QString::number(scaleValue(number, factor)));
            } else if (ok && element == QLatin1String("pointsize")) {
                writer.writeCharacters(QString::number(scaleValue(number, factor)));
            } else if (element == QLatin1String("string") || element == QLatin1String("normaloff") ||
                       element == QLatin1String("pixmap")) {
                writer.writeCharacters(scaleText(text, factor));
            } else {
                writer.writeCharacters(text);
            }
            break;
        }
        case QXmlStreamReader::Comment:
            writer.writeComment(reader.text().toString());
            break;
        case QXmlStreamReader::EndDocument:
            writer.writeEndDocument();
            break;
        default:
            break;
        }
    }
    // A parse error also makes atEnd() true, so the loop ends normally and the error has to be
    // asked for here.
    if (reader.hasError()) {
        *error = QStringLiteral("line %1: %2").arg(reader.lineNumber()).arg(reader.errorString());
        return false;
    }
    return true;
}
} // namespace

// Exit status 2 means bad arguments, 1 a file that could not be opened or parsed, and 0 success.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream err(stderr);
    if (args.size() < 3 || args.size() > 4) {
        err << "usage: uiscale <in.ui> <out.ui> [factor]\n";
        return 2;
    }
    // 720 / 1080; used when no factor is given.
    double factor = 2.0 / 3.0;
    if (args.size() == 4) {
        bool ok = false;
        factor = args.at(3).toDouble(&ok);
        if (!ok || factor <= 0) {
            err << "uiscale: bad factor " << args.at(3) << "\n";
            return 2;
        }
    }
    QFile in(args.at(1));
    if (!in.open(QIODevice::ReadOnly)) {
        err << "uiscale: cannot read " << args.at(1) << "\n";
        return 1;
    }
    // Opened after the input, since Truncate empties an existing output file: an unreadable input
    // leaves the earlier output untouched.
    QFile out(args.at(2));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        err << "uiscale: cannot write " << args.at(2) << "\n";
        return 1;
    }
    QString error;
    if (!scaleForm(in, out, factor, &error)) {
        // Drops the partly written form, so a failed run does not leave a truncated file that
        // looks like a result.
        out.close();
        out.remove();
        err << "uiscale: " << args.at(1) << ": " << error << "\n";
        return 1;
    }
    return 0;
}
