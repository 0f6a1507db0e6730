/*
 * Cuts values out of plain-text camera replies and puts them into a device record. For device
 * information, stream mode and frame rate, markers in the text select a dialect, and the dialect
 * decides which key and terminator apply or, for the webui frame rate, that a constant is used.
 * The NDI reader looks for its one key directly. Markers are found in any letter case but keys
 * only in their exact case, so a recognised reply can still yield an empty value, which the
 * readers check for before they touch the record.
 */
#include "CgiReplyParser.h"

#include "AppLog.h"
#include "CameraTexts.h"
#include "CoreUtil.h"
#include "HeldFolder.h"
#include "PTZDevice.h"

#include <QRegularExpression>

#include <array>

namespace {

bool hasMarker(const QString &text, const char *marker)
{
    return text.contains(QLatin1String(marker), Qt::CaseInsensitive);
}

QString withoutQuotes(QString value)
{
    value.remove(QLatin1Char('"'));
    return value;
}

// The markers of the storks, webui and cgi-bin dialects, in that order of
// precedence.
int dialectByMarkers(const QString &text, const std::array<const char *, 3> &markers)
{
    // The index is returned as the dialect number, so each marker array must follow the order of
    // DialectStorks, DialectWebui and DialectCgiBin. A text holding both "osd_disp=" and "<title>"
    // gives 0, storks.
    for (int dialect = 0; dialect < int(markers.size()); ++dialect) {
        if (hasMarker(text, markers[dialect]))
            return dialect;
    }
    return CgiReplyParser::DialectUnknown;
}

void logUnknownReply(const QString &text)
{
    appLog(4, QStringLiteral("unknow replyData=[%1]").arg(CgiReplyParser::logText(text)));
}

} // namespace

QString CgiReplyParser::terminatorCharacters(Terminators set)
{
    switch (set) {
    case SemicolonEnd:
        return QStringLiteral(";");
    case CommaEnd:
        return QStringLiteral(",");
    case CarriageReturnEnd:
        return QStringLiteral("\r");
    case LineEnd:
        return QStringLiteral("\r\n\"");
    case QueryEnd:
        return QStringLiteral("&\r\"");
    }
    return QString();
}

// For "mac=AA;fw_ver=1;" and the key "mac=", the key is found at 0, the value begins at 4 and the
// semicolon at 6 ends it, giving "AA".
QString CgiReplyParser::valueOf(const QString &text, const QString &key, Terminators set)
{
    if (key.isEmpty())
        return QString();
    // A plain substring search: the key also matches inside a longer name, as "mac=" does in
    // "net_mac=". Keys must be chosen so that their first occurrence is the wanted one.
    const int keyAt = text.indexOf(key, 0, Qt::CaseSensitive);
    if (keyAt < 0)
        return QString();
    const QString terminators = terminatorCharacters(set);
    const int begin = keyAt + key.size();
    for (int i = begin; i < text.size(); ++i) {
        if (terminators.contains(text.at(i))) {
            QString value = text.mid(begin, i - begin);
            value.remove(QLatin1Char('\n'));
            return value;
        }
    }
    // A value that is not closed is not trusted to be complete.
    return QString();
}

QString CgiReplyParser::bodyText(const QByteArray &body)
{
    return QString::fromUtf8(body);
}

QString CgiReplyParser::logText(const QString &text)
{
    // Only the line ends at the tail are cut off; those inside the text are left to printableName.
    int end = text.size();
    while (end > 0 && (text.at(end - 1) == QLatin1Char('\r') || text.at(end - 1) == QLatin1Char('\n')))
        --end;
    return HeldFolder::printableName(text.left(end));
}

int CgiReplyParser::deviceInfoDialect(const QString &text)
{
    return dialectByMarkers(text, {"osd_disp=", "<title>", "sys_name="});
}

int CgiReplyParser::streamModeDialect(const QString &text)
{
    return dialectByMarkers(text, {"enc_stream_switch:", "vdo_enc_stm=", "sys_vdo_mode="});
}

int CgiReplyParser::frameRateDialect(const QString &text)
{
    return dialectByMarkers(text, {"fps:", "vdo_enc_stm=", "vdo_net_stm_fr,3="});
}

bool CgiReplyParser::hasWebuiMarker(const QString &text)
{
    return hasMarker(text, "<title>");
}

bool CgiReplyParser::parseDeviceInfo(const QString &text, PTZDevice &device, const QString &readerName)
{
    const int dialect = deviceInfoDialect(text);
    QString mac;
    QString firmware;
    QString model;
    switch (dialect) {
    case DialectStorks:
        mac = valueOf(text, QStringLiteral("mac="), SemicolonEnd);
        firmware = valueOf(text, QStringLiteral("fw_ver="), SemicolonEnd);
        model = valueOf(text, QStringLiteral("model_name="), SemicolonEnd);
        break;
    case DialectWebui:
        // The key includes the opening quote, so the closing quote, one of the LineEnd characters,
        // ends the value. Without it in the key the value would end at once and be empty.
        mac = valueOf(text, QStringLiteral("net_mac=\""), LineEnd);
        firmware = valueOf(text, QStringLiteral("sys_fw_version=\""), LineEnd);
        model = valueOf(text, QStringLiteral("sys_cam_name=\""), LineEnd);
        break;
    case DialectCgiBin:
        mac = valueOf(text, QStringLiteral("net_mac=\""), QueryEnd);
        firmware = valueOf(text, QStringLiteral("sys_fw_version=\""), QueryEnd);
        model = valueOf(text, QStringLiteral("sys_name=\""), QueryEnd);
        break;
    default:
        logUnknownReply(text);
        return false;
    }
    // Storks values run up to the semicolon and may include their quotes, so mac="AA"; is first
    // cut out as "AA" with quotes and becomes plain AA here.
    mac = withoutQuotes(mac);
    firmware = withoutQuotes(firmware);
    model = withoutQuotes(model);
    appLog(7, QStringLiteral("[%1]deviceInput IP=[%2] mac=[%3] firmwareVer=[%4] model=[%5]")
                  .arg(readerName, device.cameraIP, HeldFolder::printableName(mac),
                       HeldFolder::printableName(firmware), HeldFolder::printableName(model)));
    // One value that is not empty is enough to go on; the reply fails here only when all three are
    // missing.
    if (mac.isEmpty() && firmware.isEmpty() && model.isEmpty())
        return false;
    // Texts no camera sends are not taken as the camera's.
    CameraTexts texts;
    texts.mac = mac;
    texts.firmware = firmware;
    texts.model = model;
    // The values go into a copy, so a refusal by enterInto leaves the caller's device as it was.
    PTZDevice updated = device;
    if (!texts.enterInto(updated, readerName))
        return false;
    if (hasWebuiMarker(text))
        applyWebuiModelRule(updated);
    // Compares with device while it still holds the previous model, so the line is logged when
    // such a model first appears and not on each repeated query. It must stay before the
    // assignment below.
    if (CoreUtil::getModelFamily(updated.cameraModel) == 7 && updated.cameraModel != device.cameraModel)
        appLog(4, QStringLiteral("unknow modleType:[%1] ip:[%2]").arg(7).arg(device.cameraIP));
    device = updated;
    return true;
}

void CgiReplyParser::applyWebuiModelRule(PTZDevice &device)
{
    if (device.cameraModel.isEmpty())
        device.cameraModel = webuiFallbackModel();
    // A model of family 1 is kept as sent. For an empty model this test runs on the fallback just
    // set and can only assign the same text again.
    if (CoreUtil::getModelFamily(device.cameraModel) != 1) // the webui family
        device.cameraModel = webuiFallbackModel();
}

// The body matters only for family 1. Family 7 is refused without reading it, and the remaining
// families count as accepted whatever it says. Replies with a network error do not get here from
// replyAuthorization.
bool CgiReplyParser::isLoginRefused(const QString &text, const QString &cameraModel)
{
    const int family = CoreUtil::getModelFamily(cameraModel);
    if (family == 7)
        return true;
    if (family == 1) {
        const QString verdict =
            CoreUtil::textBetween(text, QStringLiteral(">>>"), QStringLiteral("Authentication"));
        return verdict.contains(QLatin1String("Fail to Pass"), Qt::CaseInsensitive);
    }
    return false;
}

// Values are compared as exact text, so quotes and blanks must be stripped beforehand; "01" or "
// 1" would match nothing and return current.
int CgiReplyParser::streamStatusFor(int dialect, const QString &value, int current)
{
    if (dialect == DialectWebui)
        return DEVICE_STREAM_ONLY;
    if (dialect != DialectStorks && dialect != DialectCgiBin)
        return current;
    if (value == QLatin1String("0"))
        return DEVICE_STREAM_USB;
    // "1" and "2" mean opposite things in the two dialects.
    if (value == QLatin1String("1"))
        return dialect == DialectStorks ? DEVICE_STREAM_ONLY : DEVICE_USB_ONLY;
    if (value == QLatin1String("2"))
        return dialect == DialectStorks ? DEVICE_USB_ONLY : DEVICE_STREAM_ONLY;
    if (value == QLatin1String("3"))
        return DEVICE_STREAM_NDI;
    return current;
}

bool CgiReplyParser::parseStreamMode(const QString &text, PTZDevice &device, const QString &readerName)
{
    const int dialect = streamModeDialect(text);
    QString value;
    switch (dialect) {
    case DialectStorks:
        value = valueOf(text, QStringLiteral("enc_stream_switch:"), SemicolonEnd);
        break;
    case DialectWebui:
        value = valueOf(text, QStringLiteral("vdo_enc_stm="), CommaEnd);
        break;
    case DialectCgiBin:
        value = valueOf(text, QStringLiteral("sys_vdo_mode="), CarriageReturnEnd);
        break;
    default:
        logUnknownReply(text);
        return false;
    }
    // Built once, on first use, and shared by later calls. It turns a quoted "1" into the bare 1
    // that streamStatusFor expects.
    static const QRegularExpression quotesAndBlanks(QStringLiteral("[\"\\s]"));
    value.remove(quotesAndBlanks);
    appLog(7, QStringLiteral("[%1] IP=[%2] streamMode=[%3] ").arg(readerName, device.cameraIP, value));
    // Applies to webui too, although its value is not used afterwards: "vdo_enc_stm=5," is
    // accepted as stream-only, while the same marker without a comma after it fails.
    if (value.isEmpty())
        return false;

    PTZDevice updated = device;
    // A value unknown to the dialect, such as "9" from storks, keeps the current status and still
    // counts as a successful read.
    updated.streamStatus = streamStatusFor(dialect, value, device.streamStatus);
    appLog(7, QStringLiteral("[%1] IP=[%2] deviceInput.streamStatus=[%3] StreamModeText=[%4] ")
                  .arg(readerName, device.cameraIP)
                  .arg(updated.streamStatus)
                  .arg(updated.streamTypeText()));
    device.streamStatus = updated.streamStatus;
    return true;
}

bool CgiReplyParser::parseNDIInfo(const QString &text, PTZDevice &device, const QString &readerName,
                                  bool *refused)
{
    // Cleared first, so that every early return below reports an unusable answer and not a refused
    // name.
    if (refused)
        *refused = false;
    // Checked before the key and returned without a log line, so an answer with stream settings
    // fails even if it also contains an NDI group.
    if (isNDIStreamSettingsAnswer(text))
        return false;
    const QString key = QStringLiteral("ndi_group=\"");
    if (!text.contains(key, Qt::CaseSensitive)) {
        logUnknownReply(text);
        return false;
    }
    CameraTexts texts;
    texts.ndiGroupName = CoreUtil::textBetween(text, key, QStringLiteral("\""));
    if (texts.enterInto(device, readerName))
        return true;
    if (refused)
        *refused = true;
    return false;
}

bool CgiReplyParser::isNDIStreamSettingsAnswer(const QString &text)
{
    return hasMarker(text, "enc_stream_switch:") || hasMarker(text, "vdo_enc_stm=");
}

bool CgiReplyParser::parseFrameRate(const QString &text, PTZDevice &device, const QString &readerName)
{
    const int dialect = frameRateDialect(text);
    QString value;
    switch (dialect) {
    case DialectStorks:
        value = valueOf(text, QStringLiteral("fps:"), SemicolonEnd);
        break;
    case DialectWebui:
        // The marker alone decides here; no rate is read from the reply.
        device.frameRate = WebuiFrameRate;
        return true;
    case DialectCgiBin:
        value = valueOf(text, QStringLiteral("vdo_net_stm_fr,3="), CarriageReturnEnd);
        break;
    default:
        logUnknownReply(text);
        return false;
    }
    bool ok = false;
    // Surrounding blanks are tolerated but the rest must be a whole decimal number: "fps: 25 ;"
    // gives 25, while "29.97" leaves ok false.
    const int rate = value.trimmed().toInt(&ok, 10);
    // A missing or broken value must not pass for a rate of 0 frames.
    if (!ok || rate <= 0) {
        appLog(
            7,
            QStringLiteral("[%1] IP=[%2] frameRate=[%3] unreadable").arg(readerName, device.cameraIP, value));
        return false;
    }
    device.frameRate = rate;
    return true;
}
