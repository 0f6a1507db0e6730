/*
 * Turns the records of the link's messages into JSON text and back, with an encoder and a decoder
 * for each JSON body. An encoder fills a QJsonObject and hands it to NdiJson::toPayload; its
 * decoder runs the payload through NdiJson::parseObject and picks out the same keys. Those key
 * strings are the contract between the two programs: if one side changes a key, the other reads 0
 * or an empty string with no error. Bodies of one number share single and readSingle, group bodies
 * share groupObject and groupFrom. Nothing is kept between calls, so their order does not matter.
 */
#include "NdiMessageBody.h"

#include "NdiJson.h"

#include <QJsonArray>

namespace {
// Builds a one-number body: key "PTZSpeed" with value 5 becomes {"PTZSpeed":"5"}, the number as
// decimal text.
QString single(const QString &key, int value)
{
    QJsonObject object;
    object.insert(key, NdiJson::number(value));
    return NdiJson::toPayload(object);
}

// The inverse of single. A missing key or an unreadable payload gives the same 0 as a real 0, so a
// caller cannot tell them apart.
int readSingle(const QString &payload, const QString &key)
{
    return NdiJson::readInt(NdiJson::parseObject(payload), key);
}

// Shared by the device list and the group list, in both directions; changing it alters both
// messages.
const QString KeyList = QStringLiteral("List");
const QString KeyGroupUid = QStringLiteral("NDIGroupInfoUid");
const QString KeyGroupName = QStringLiteral("NDIGroupInfoName");

// Leaves the group's remark out, so it never reaches the peer. Used for a list entry and as the
// base of an edit body.
QJsonObject groupObject(const NDIGroupInfo &group)
{
    QJsonObject object;
    object.insert(KeyGroupUid, NdiJson::number(group.uid));
    object.insert(KeyGroupName, group.name);
    return object;
}

// Looks at its two keys and ignores others, which lets decodeGroupEdit pass the whole edit object.
NDIGroupInfo groupFrom(const QJsonObject &object)
{
    NDIGroupInfo group;
    group.uid = NdiJson::readInt(object, KeyGroupUid);
    group.name = NdiJson::readText(object, KeyGroupName);
    return group;
}
} // namespace

// Plain text rather than JSON, so it does not go through NdiJson and has no decoder here.
QString NdiMessageBody::registerText(NdiConnectionKind kind)
{
    switch (kind) {
    case NdiVideoConnection:
        return QStringLiteral("This is video socket!");
    case NdiAudioConnection:
        return QStringLiteral("This is audio socket!");
    // Leaves the switch for the return below, which also serves a value outside the enum, so a
    // text is returned in any case.
    case NdiCommandConnection:
        break;
    }
    return QStringLiteral("This is command socket!");
}

QString NdiMessageBody::encodeStartReceive(const StartReceive &body)
{
    QJsonObject object;
    object.insert(QStringLiteral("IPAddress"), body.ipAddress);
    object.insert(QStringLiteral("DeviceName"), body.deviceName);
    object.insert(QStringLiteral("Bandwidth"), NdiJson::number(body.bandwidth));
    // The decoder reads a missing name as "", so leaving out an empty one loses nothing on the
    // way.
    if (!body.ndiFullName.isEmpty())
        object.insert(QStringLiteral("NdiFullName"), body.ndiFullName);
    return NdiJson::toPayload(object);
}

NdiMessageBody::StartReceive NdiMessageBody::decodeStartReceive(const QString &payload)
{
    const QJsonObject object = NdiJson::parseObject(payload);
    StartReceive body;
    body.ipAddress = NdiJson::readText(object, QStringLiteral("IPAddress"));
    body.deviceName = NdiJson::readText(object, QStringLiteral("DeviceName"));
    body.bandwidth = NdiJson::readInt(object, QStringLiteral("Bandwidth"));
    body.ndiFullName = NdiJson::readText(object, QStringLiteral("NdiFullName"));
    return body;
}

QString NdiMessageBody::encodeDeviceList(const QList<NdiDeviceRecord> &records)
{
    QJsonArray list;
    for (const NdiDeviceRecord &record : records)
        list.append(record.toJson());
    QJsonObject object;
    // Taken from the same list as the array, so the two agree in what is sent.
    object.insert(QStringLiteral("Cnt"), NdiJson::number(records.size()));
    object.insert(KeyList, list);
    return NdiJson::toPayload(object);
}

NdiMessageBody::DeviceList NdiMessageBody::decodeDeviceList(const QString &payload)
{
    const QJsonObject object = NdiJson::parseObject(payload);
    DeviceList body;
    body.cnt = NdiJson::readInt(object, QStringLiteral("Cnt"));
    const QJsonValue list = object.value(KeyList);
    // Separates "no devices" from "no usable list": {"Cnt":"0","List":[]} sets it to true, while
    // {"Cnt":"0"} leaves it false, though both give an empty list.
    body.hasList = list.isArray();
    // Gives an empty array when the value is missing or of another type, so the loop then does
    // nothing.
    const QJsonArray entries = list.toArray();
    // An entry that is not an object becomes an empty object and still adds a record, so the list
    // is as long as the array whatever "Cnt" says.
    for (const QJsonValue &entry : entries)
        body.list.append(NdiDeviceRecord::fromJson(entry.toObject()));
    return body;
}

QString NdiMessageBody::encodeDevice(const NdiDeviceRecord &record)
{
    return NdiJson::toPayload(record.toJson());
}

NdiDeviceRecord NdiMessageBody::decodeDevice(const QString &payload)
{
    return NdiDeviceRecord::fromJson(NdiJson::parseObject(payload));
}

// Both axes are written even when one is 0: pan 1 with tilt 0 turns sideways and holds the tilt
// still.
QString NdiMessageBody::encodePanTilt(const PanTilt &body)
{
    QJsonObject object;
    object.insert(QStringLiteral("PanDirection"), NdiJson::number(body.panDirection));
    object.insert(QStringLiteral("TiltDirection"), NdiJson::number(body.tiltDirection));
    return NdiJson::toPayload(object);
}

// An axis that is missing reads as 0, so an unreadable payload comes out as a stop, not as a
// motion.
NdiMessageBody::PanTilt NdiMessageBody::decodePanTilt(const QString &payload)
{
    const QJsonObject object = NdiJson::parseObject(payload);
    PanTilt body;
    body.panDirection = NdiJson::readInt(object, QStringLiteral("PanDirection"));
    body.tiltDirection = NdiJson::readInt(object, QStringLiteral("TiltDirection"));
    return body;
}

QString NdiMessageBody::encodePtzSpeed(int ptzSpeed)
{
    return single(QStringLiteral("PTZSpeed"), ptzSpeed);
}

int NdiMessageBody::decodePtzSpeed(const QString &payload)
{
    return readSingle(payload, QStringLiteral("PTZSpeed"));
}

QString NdiMessageBody::encodePreset(const Preset &body)
{
    QJsonObject object;
    object.insert(QStringLiteral("PresetAction"), NdiJson::number(body.presetAction));
    object.insert(QStringLiteral("PresetNumber"), NdiJson::number(body.presetNumber));
    return NdiJson::toPayload(object);
}

NdiMessageBody::Preset NdiMessageBody::decodePreset(const QString &payload)
{
    const QJsonObject object = NdiJson::parseObject(payload);
    Preset body;
    body.presetAction = NdiJson::readInt(object, QStringLiteral("PresetAction"));
    body.presetNumber = NdiJson::readInt(object, QStringLiteral("PresetNumber"));
    return body;
}

QString NdiMessageBody::encodeZoom(int zoomDirection)
{
    return single(QStringLiteral("ZoomDirection"), zoomDirection);
}

int NdiMessageBody::decodeZoom(const QString &payload)
{
    return readSingle(payload, QStringLiteral("ZoomDirection"));
}

QString NdiMessageBody::encodeFocus(int focusDirection)
{
    return single(QStringLiteral("FocusDirection"), focusDirection);
}

int NdiMessageBody::decodeFocus(const QString &payload)
{
    return readSingle(payload, QStringLiteral("FocusDirection"));
}

// The int is passed on as it is, not reduced to 0 or 1, so a receiver has to test for non-zero
// instead of comparing with 1.
QString NdiMessageBody::encodeAutoFocus(int isAutoMode)
{
    return single(QStringLiteral("IsAutoMode"), isAutoMode);
}

int NdiMessageBody::decodeAutoFocus(const QString &payload)
{
    return readSingle(payload, QStringLiteral("IsAutoMode"));
}

QString NdiMessageBody::encodeAudioPlay(int audioPlayControl)
{
    return single(QStringLiteral("AudioPlayControl"), audioPlayControl);
}

int NdiMessageBody::decodeAudioPlay(const QString &payload)
{
    return readSingle(payload, QStringLiteral("AudioPlayControl"));
}

QString NdiMessageBody::encodeGroupList(const QList<NDIGroupInfo> &groups)
{
    QJsonArray list;
    for (const NDIGroupInfo &group : groups)
        list.append(groupObject(group));
    QJsonObject object;
    object.insert(QStringLiteral("GroupInfoCnt"), NdiJson::number(groups.size()));
    object.insert(KeyList, list);
    return NdiJson::toPayload(object);
}

NdiMessageBody::GroupList NdiMessageBody::decodeGroupList(const QString &payload)
{
    const QJsonObject object = NdiJson::parseObject(payload);
    GroupList body;
    body.groupInfoCnt = NdiJson::readInt(object, QStringLiteral("GroupInfoCnt"));
    const QJsonValue list = object.value(KeyList);
    // Lets a caller keep the groups it has when the list is absent, and clear them when the list
    // is there but empty.
    body.hasList = list.isArray();
    const QJsonArray entries = list.toArray();
    for (const QJsonValue &entry : entries)
        body.groups.append(groupFrom(entry.toObject()));
    return body;
}

QString NdiMessageBody::encodeGroupEdit(const NDIGroupInfo &group, int editType)
{
    // The edit type goes beside the group's own keys, not around them: renaming uid 5 to "Studio"
    // gives NDIGroupInfoUid "5", NDIGroupInfoName "Studio" and NDIGroupNameEditType "1" in one
    // flat object.
    QJsonObject object = groupObject(group);
    object.insert(QStringLiteral("NDIGroupNameEditType"), NdiJson::number(editType));
    return NdiJson::toPayload(object);
}

NdiMessageBody::GroupEdit NdiMessageBody::decodeGroupEdit(const QString &payload)
{
    const QJsonObject object = NdiJson::parseObject(payload);
    GroupEdit body;
    body.group = groupFrom(object);
    body.editType = NdiJson::readInt(object, QStringLiteral("NDIGroupNameEditType"));
    return body;
}

QString NdiMessageBody::encodeNdiError(int errorCode)
{
    return single(QStringLiteral("NDIErrorCode"), errorCode);
}

// The named codes start at 1, so 0 here means that no code could be read.
int NdiMessageBody::decodeNdiError(const QString &payload)
{
    return readSingle(payload, QStringLiteral("NDIErrorCode"));
}

// The sample count is per channel: 1600 samples of 2 channels at 48000 Hz are 3200 values, but
// last 1600 / 48000 = 1/30 second.
QString NdiMessageBody::encodeAudioInfo(const AudioInfo &body)
{
    QJsonObject object;
    object.insert(QStringLiteral("AudioNoSample"), NdiJson::number(body.audioNoSample));
    object.insert(QStringLiteral("AudioNoChannel"), NdiJson::number(body.audioNoChannel));
    object.insert(QStringLiteral("AudioSampleRate"), NdiJson::number(body.audioSampleRate));
    return NdiJson::toPayload(object);
}

// Any of the three may be 0, so check the rate and channel count before dividing by them.
NdiMessageBody::AudioInfo NdiMessageBody::decodeAudioInfo(const QString &payload)
{
    const QJsonObject object = NdiJson::parseObject(payload);
    AudioInfo body;
    body.audioNoSample = NdiJson::readInt(object, QStringLiteral("AudioNoSample"));
    body.audioNoChannel = NdiJson::readInt(object, QStringLiteral("AudioNoChannel"));
    body.audioSampleRate = NdiJson::readInt(object, QStringLiteral("AudioSampleRate"));
    return body;
}

QString NdiMessageBody::encodeVideoNotify(const VideoNotify &body)
{
    QJsonObject object;
    object.insert(QStringLiteral("Width"), NdiJson::number(body.width));
    object.insert(QStringLiteral("Height"), NdiJson::number(body.height));
    // A whole number: a rate such as 29.97 has to be rounded before it gets here.
    object.insert(QStringLiteral("FPS"), NdiJson::number(body.fps));
    return NdiJson::toPayload(object);
}

NdiMessageBody::VideoNotify NdiMessageBody::decodeVideoNotify(const QString &payload)
{
    const QJsonObject object = NdiJson::parseObject(payload);
    VideoNotify body;
    body.width = NdiJson::readInt(object, QStringLiteral("Width"));
    body.height = NdiJson::readInt(object, QStringLiteral("Height"));
    body.fps = NdiJson::readInt(object, QStringLiteral("FPS"));
    return body;
}

// Carries the size alone; the sample bytes are not part of this text and the sender has to add
// them after it.
QString NdiMessageBody::encodeAudioData(int audioRawDataSize)
{
    return single(QStringLiteral("AudioRawDataSize"), audioRawDataSize);
}

// Returns the count as the peer stated it, with no range check; compare it with the bytes that
// really arrived before using it as a length.
int NdiMessageBody::decodeAudioData(const QString &payload)
{
    return readSingle(payload, QStringLiteral("AudioRawDataSize"));
}
