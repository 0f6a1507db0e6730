/*
 * Checks the texts a reader collected about a camera and copies them into a device record only
 * when every set one passes. enterInto() asks refusal(), which runs a table of limits through
 * boundRefusal() and then tests the address form; an empty reason means accepted. Unset texts are
 * skipped in both steps, so the record keeps its values for them.
 */
#include "CameraTexts.h"

#include "AppLog.h"
#include "CoreUtil.h"
#include "HeldFolder.h"
#include "ModelFamilies.h"
#include "PTZDevice.h"

#include <QRegularExpression>

namespace {

struct Bound
{
    const char *name; // the record's field, as the refusal names it
    // Refers into the CameraTexts being checked, so a Bound must not outlive it.
    const std::optional<QString> &text;
    int longest;
    bool inBytes;
};

// What HeldFolder::printableName escapes: a control, a line or paragraph
// separator, a formatting mark.
bool isHidden(const QChar c)
{
    // An ordinary space is Separator_Space and passes; a tab (Other_Control) does not.
    const QChar::Category category = c.category();
    return category == QChar::Other_Control || category == QChar::Other_Format ||
           category == QChar::Separator_Line || category == QChar::Separator_Paragraph;
}

// Needs b.text to be set. Counted in bytes, an NDI group of 22 three-byte characters has 66 and
// exceeds the limit of 64. An empty text passes.
QString boundRefusal(const Bound &b)
{
    const QString &text = *b.text;
    const int length = b.inBytes ? text.toUtf8().size() : text.size();
    if (length > b.longest)
        return QStringLiteral("%1 of %2 %3, longer than %4")
            .arg(QLatin1String(b.name))
            .arg(length)
            .arg(b.inBytes ? QStringLiteral("bytes") : QStringLiteral("characters"))
            .arg(b.longest);
    for (const QChar c : text) {
        if (isHidden(c))
            return QStringLiteral("%1 holds the control character U+%2")
                .arg(QLatin1String(b.name))
                .arg(c.unicode(), 4, 16, QLatin1Char('0'));
    }
    return QString();
}

// Four decimal numbers of up to three digits, each a byte: the only form in
// which the program stores and compares an address.
bool isDottedQuad(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^[0-9]{1,3}(\\.[0-9]{1,3}){3}$"));
    return form.match(text).hasMatch() && CoreUtil::isValidIPv4(text);
}

} // namespace

QString CameraTexts::refusal() const
{
    const bool fromFile = source == FromListFile;
    const Bound bounds[] = {
        {"mac", mac, ModelFamilies::macTextChars, false},
        {"firmwareVer", firmware, fromFile ? listFileTextChars : ModelFamilies::firmwareTextBytes, !fromFile},
        {"model", model, fromFile ? listFileTextChars : ModelFamilies::modelTextBytes, !fromFile},
        {"ndiGroupName", ndiGroupName, ndiGroupTextBytes, true},
        {"cameraIP", address, addressTextChars, false}};
    for (const Bound &b : bounds) {
        if (!b.text)
            continue;
        const QString why = boundRefusal(b);
        if (!why.isEmpty())
            return why;
    }
    // A set but empty address passes the bounds and is refused here.
    if (address && !isDottedQuad(*address))
        return QStringLiteral("cameraIP is no dotted IPv4 address");
    return QString();
}

bool CameraTexts::enterInto(PTZDevice &device, const QString &reader) const
{
    // Runs over all the texts before the first assignment, which is what keeps a refused set from
    // being half entered.
    const QString why = refusal();
    if (!why.isEmpty()) {
        appLog(4, QStringLiteral("[%1]deviceInput IP=[%2] refused: %3")
                      .arg(reader, HeldFolder::printableName(device.cameraIP), why));
        return false;
    }
    if (mac)
        device.cameraMAC = *mac;
    if (model)
        device.cameraModel = *model;
    if (firmware)
        device.firmwareVer = *firmware;
    if (ndiGroupName)
        device.ndiGroupName = *ndiGroupName;
    if (address)
        device.cameraIP = *address;
    return true;
}
