/*
 * Converts one device record to the link's JSON object and back. Both directions share the key
 * constants below, so writer and reader cannot drift apart in spelling. Integers pass through
 * NdiJson each way, while texts are inserted as they are.
 */
#include "NdiDeviceRecord.h"

#include "NdiJson.h"

namespace {
// These spellings are the wire format, and the lookup is case-sensitive: "fps" would not find
// "FPS".
const QString KeyBandwidth = QStringLiteral("Bandwidth");
const QString KeyCompanyName = QStringLiteral("CompanyName");
const QString KeyDeviceDid = QStringLiteral("DeviceDid");
const QString KeyDeviceName = QStringLiteral("DeviceName");
const QString KeyFps = QStringLiteral("FPS");
const QString KeyIpAddress = QStringLiteral("IPAddress");
const QString KeyNdiFullName = QStringLiteral("NdiFullName");
const QString KeyNdiIndex = QStringLiteral("NdiIndex");
const QString KeyOnlineStatus = QStringLiteral("OnlineStatus");
} // namespace

QJsonObject NdiDeviceRecord::toJson() const
{
    QJsonObject object;
    // An fps of 30 goes out as the text "30". Inserted as a plain int it would come back as 0,
    // because readInt accepts only text.
    object.insert(KeyBandwidth, NdiJson::number(bandwidth));
    object.insert(KeyCompanyName, companyName);
    object.insert(KeyDeviceDid, NdiJson::number(deviceDid));
    object.insert(KeyDeviceName, deviceName);
    object.insert(KeyFps, NdiJson::number(fps));
    object.insert(KeyIpAddress, ipAddress);
    object.insert(KeyNdiFullName, ndiFullName);
    object.insert(KeyNdiIndex, NdiJson::number(ndiIndex));
    object.insert(KeyOnlineStatus, NdiJson::number(onlineStatus));
    return object;
}

NdiDeviceRecord NdiDeviceRecord::fromJson(const QJsonObject &object)
{
    NdiDeviceRecord record;
    record.companyName = NdiJson::readText(object, KeyCompanyName);
    record.deviceName = NdiJson::readText(object, KeyDeviceName);
    record.ndiFullName = NdiJson::readText(object, KeyNdiFullName);
    record.ipAddress = NdiJson::readText(object, KeyIpAddress);
    // An index of 0 may be the first source or an absent key; the record cannot tell them apart.
    record.ndiIndex = NdiJson::readInt(object, KeyNdiIndex);
    record.deviceDid = NdiJson::readInt(object, KeyDeviceDid);
    record.bandwidth = NdiJson::readInt(object, KeyBandwidth);
    record.fps = NdiJson::readInt(object, KeyFps);
    record.onlineStatus = NdiJson::readInt(object, KeyOnlineStatus);
    return record;
}

bool NdiDeviceRecord::operator==(const NdiDeviceRecord &other) const
{
    // A changed onlineStatus alone makes two records differ. A new field has to be added here as
    // well as in toJson and fromJson.
    return companyName == other.companyName && deviceName == other.deviceName &&
           ndiFullName == other.ndiFullName && ipAddress == other.ipAddress && ndiIndex == other.ndiIndex &&
           deviceDid == other.deviceDid && bandwidth == other.bandwidth && fps == other.fps &&
           onlineStatus == other.onlineStatus;
}
