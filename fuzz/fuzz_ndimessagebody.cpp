// Fuzz target: a JSON payload of the NDI link, as either program receives it,
// through every decoder of NdiMessageBody (and so NdiJson and
// NdiDeviceRecord). Input: one byte choosing the text form (odd: the rest are
// UTF-16 code units in the machine's order, as the frame carries them, lone
// surrogates included; even: UTF-8, which the fuzzer shapes more easily),
// then the payload. Checks, against the payload read independently with
// QJsonDocument: a value is taken only when it is a JSON string (a number
// reads as 0, another type as "" or 0); each list has one entry per array
// element and says whether there was an array; and everything decoded,
// encoded again and decoded once more is unchanged.
#include <NdiJson.h>
#include <NdiMessageBody.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {
// The payload becomes one string, which is parsed once into a reference QJsonObject and then
// handed to each decoder in turn, whatever message it resembles. Each decoded body is compared
// field by field with the reference through checkText and checkNumber, then encoded and decoded
// again to compare the two results. The templates carry this for bodies made only of numbers,
// while bodies with text or lists are written out in the entry function. A broken expectation
// aborts the process, which the fuzzer records as a crash, and nothing is kept from one input to
// the next.
void check(bool condition)
{
    if (!condition)
        std::abort();
}

// A parse error or a top-level array gives an empty object, so from then on every text is expected
// to be "", every number 0 and every list absent.
QJsonObject independentObject(const QString &payload)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(payload.toUtf8(), &error);
    return error.error == QJsonParseError::NoError && document.isObject() ? document.object() : QJsonObject();
}

// A number field: 0 unless the value is a string that reads as an int.
void checkNumber(const QJsonObject &object, const QString &key, int decoded)
{
    // A missing key gives an undefined value, which is not a string either and so takes the same
    // path as a wrong type.
    const QJsonValue value = object.value(key);
    if (!value.isString()) {
        check(decoded == 0);
        return;
    }
    // toInt clears ok on text that is no int or does not fit one: "25" expects 25, while "abc", ""
    // and "2147483648" expect 0.
    bool ok = false;
    const int number = value.toString().toInt(&ok);
    check(decoded == (ok ? number : 0));
}

void checkText(const QJsonObject &object, const QString &key, const QString &decoded)
{
    const QJsonValue value = object.value(key);
    // QString's == treats null and empty as equal, so a decoder may return either for a missing
    // text.
    check(decoded == (value.isString() ? value.toString() : QString()));
}

void checkRecord(const QJsonObject &object, const NdiDeviceRecord &record)
{
    checkText(object, QStringLiteral("CompanyName"), record.companyName);
    checkText(object, QStringLiteral("DeviceName"), record.deviceName);
    checkText(object, QStringLiteral("NdiFullName"), record.ndiFullName);
    checkText(object, QStringLiteral("IPAddress"), record.ipAddress);
    checkNumber(object, QStringLiteral("NdiIndex"), record.ndiIndex);
    checkNumber(object, QStringLiteral("DeviceDid"), record.deviceDid);
    checkNumber(object, QStringLiteral("Bandwidth"), record.bandwidth);
    checkNumber(object, QStringLiteral("FPS"), record.fps);
    checkNumber(object, QStringLiteral("OnlineStatus"), record.onlineStatus);
    // Going through the record again also covers fields that fell back to 0 or "", which must stay
    // so after encoding.
    check(NdiDeviceRecord::fromJson(record.toJson()) == record);
}

// A body of number fields: each decoded field read independently, and the
// body decoded, encoded and decoded again unchanged. fields gives the
// decoded values in the order of keys.
template<typename Decode, typename Encode, typename Fields>
void checkNumbers(const QString &payload, const QJsonObject &object, std::initializer_list<const char *> keys,
                  Decode decode, Encode encode, Fields fields)
{
    const auto body = decode(payload);
    const QList<int> values = fields(body);
    int i = 0;
    // The list from fields must be as long as keys: value() yields 0 for a position past its end,
    // and extra values would get no comparison with the payload.
    for (const char *key : keys)
        checkNumber(object, QLatin1String(key), values.value(i++));
    // Comparing the extracted lists spares the body types an equality operator. As decode takes
    // numbers from JSON strings only, encode has to write them as strings for a nonzero value to
    // survive.
    check(fields(decode(encode(body))) == values);
}

// The single-number bodies.
template<typename Decode, typename Encode>
void checkSingle(const QString &payload, const QJsonObject &object, const char *key, Decode decode,
                 Encode encode)
{
    // Wraps the lone int in a one-element list so that checkNumbers can treat it like a larger
    // body.
    checkNumbers(payload, object, {key}, decode, encode, [](int value) { return QList<int>{value}; });
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Without a first byte there is no form to choose, and size - 1 would wrap around. A single
    // byte is enough: it gives an empty payload that still runs through all the checks.
    if (size < 1)
        return 0;
    const char *body = reinterpret_cast<const char *>(data + 1);
    const int bodySize = int(size - 1);
    QString payload;
    if (data[0] & 1) {
        // Two bytes make one code unit, so an odd last byte is dropped: 5 bytes give 2 units.
        payload.resize(bodySize / 2);
        // Copied bytewise because body starts one byte into the input and may not be aligned for
        // 16-bit reads.
        std::memcpy(payload.data(), body, size_t(payload.size()) * 2);
    } else {
        payload = QString::fromUtf8(body, bodySize);
    }
    const QJsonObject object = independentObject(payload);
    // The shared parser is compared first, so a parsing difference stops here before it can show
    // up as a wrong field in some decoder.
    check(NdiJson::parseObject(payload) == object);

    const NdiMessageBody::StartReceive start = NdiMessageBody::decodeStartReceive(payload);
    checkText(object, QStringLiteral("IPAddress"), start.ipAddress);
    checkText(object, QStringLiteral("DeviceName"), start.deviceName);
    checkNumber(object, QStringLiteral("Bandwidth"), start.bandwidth);
    checkText(object, QStringLiteral("NdiFullName"), start.ndiFullName);
    const NdiMessageBody::StartReceive startAgain =
        NdiMessageBody::decodeStartReceive(NdiMessageBody::encodeStartReceive(start));
    check(startAgain.ipAddress == start.ipAddress && startAgain.deviceName == start.deviceName &&
          startAgain.bandwidth == start.bandwidth && startAgain.ndiFullName == start.ndiFullName);

    const NdiMessageBody::DeviceList devices = NdiMessageBody::decodeDeviceList(payload);
    // toArray() on anything but an array is empty, so only hasList tells a missing list from
    // "List":[].
    const QJsonValue list = object.value(QStringLiteral("List"));
    check(devices.hasList == list.isArray());
    check(devices.list.size() == list.toArray().size());
    checkNumber(object, QStringLiteral("Cnt"), devices.cnt);
    // An element that is no object still holds its place and is expected as a record of defaults:
    // "List":[7,{}] gives two of them.
    for (int i = 0; i < devices.list.size(); ++i)
        checkRecord(list.toArray().at(i).toObject(), devices.list.at(i));
    const NdiMessageBody::DeviceList devicesAgain =
        NdiMessageBody::decodeDeviceList(NdiMessageBody::encodeDeviceList(devices.list));
    // The count is compared with the list size, not with devices.cnt, because the encoder gets
    // only the list: a payload with "Cnt":"5" and one entry decodes to 5 at first and to 1 after
    // encoding.
    check(devicesAgain.hasList && devicesAgain.list == devices.list &&
          devicesAgain.cnt == devices.list.size());

    const NdiDeviceRecord device = NdiMessageBody::decodeDevice(payload);
    // Here the top-level object itself is the record, not an element of "List".
    checkRecord(object, device);
    check(NdiMessageBody::decodeDevice(NdiMessageBody::encodeDevice(device)) == device);

    checkNumbers(payload, object, {"PanDirection", "TiltDirection"}, NdiMessageBody::decodePanTilt,
                 NdiMessageBody::encodePanTilt, [](const NdiMessageBody::PanTilt &body) {
                     return QList<int>{body.panDirection, body.tiltDirection};
                 });

    checkNumbers(payload, object, {"PresetAction", "PresetNumber"}, NdiMessageBody::decodePreset,
                 NdiMessageBody::encodePreset, [](const NdiMessageBody::Preset &body) {
                     return QList<int>{body.presetAction, body.presetNumber};
                 });

    checkSingle(payload, object, "PTZSpeed", NdiMessageBody::decodePtzSpeed, NdiMessageBody::encodePtzSpeed);
    checkSingle(payload, object, "ZoomDirection", NdiMessageBody::decodeZoom, NdiMessageBody::encodeZoom);
    checkSingle(payload, object, "FocusDirection", NdiMessageBody::decodeFocus, NdiMessageBody::encodeFocus);
    checkSingle(payload, object, "IsAutoMode", NdiMessageBody::decodeAutoFocus,
                NdiMessageBody::encodeAutoFocus);
    checkSingle(payload, object, "AudioPlayControl", NdiMessageBody::decodeAudioPlay,
                NdiMessageBody::encodeAudioPlay);
    checkSingle(payload, object, "NDIErrorCode", NdiMessageBody::decodeNdiError,
                NdiMessageBody::encodeNdiError);
    checkSingle(payload, object, "AudioRawDataSize", NdiMessageBody::decodeAudioData,
                NdiMessageBody::encodeAudioData);

    const NdiMessageBody::GroupList groups = NdiMessageBody::decodeGroupList(payload);
    // The same "List" array as for the devices, its elements now read under the group keys.
    check(groups.hasList == list.isArray());
    check(groups.groups.size() == list.toArray().size());
    checkNumber(object, QStringLiteral("GroupInfoCnt"), groups.groupInfoCnt);
    for (int i = 0; i < groups.groups.size(); ++i) {
        const QJsonObject entry = list.toArray().at(i).toObject();
        checkNumber(entry, QStringLiteral("NDIGroupInfoUid"), groups.groups.at(i).uid);
        checkText(entry, QStringLiteral("NDIGroupInfoName"), groups.groups.at(i).name);
        // The remark must stay empty whatever the entry holds.
        check(groups.groups.at(i).remark.isEmpty());
    }
    const NdiMessageBody::GroupList groupsAgain =
        NdiMessageBody::decodeGroupList(NdiMessageBody::encodeGroupList(groups.groups));
    // As with the devices, the count after encoding is the number of groups, whatever
    // "GroupInfoCnt" said.
    check(groupsAgain.hasList && groupsAgain.groups == groups.groups &&
          groupsAgain.groupInfoCnt == groups.groups.size());

    const NdiMessageBody::GroupEdit edit = NdiMessageBody::decodeGroupEdit(payload);
    // The uid and name use the same keys as a list entry but sit at the top level, beside the edit
    // type.
    checkNumber(object, QStringLiteral("NDIGroupInfoUid"), edit.group.uid);
    checkText(object, QStringLiteral("NDIGroupInfoName"), edit.group.name);
    checkNumber(object, QStringLiteral("NDIGroupNameEditType"), edit.editType);
    const NdiMessageBody::GroupEdit editAgain =
        NdiMessageBody::decodeGroupEdit(NdiMessageBody::encodeGroupEdit(edit.group, edit.editType));
    check(editAgain.group == edit.group && editAgain.editType == edit.editType);

    checkNumbers(payload, object, {"AudioNoSample", "AudioNoChannel", "AudioSampleRate"},
                 NdiMessageBody::decodeAudioInfo, NdiMessageBody::encodeAudioInfo,
                 [](const NdiMessageBody::AudioInfo &body) {
                     return QList<int>{body.audioNoSample, body.audioNoChannel, body.audioSampleRate};
                 });

    checkNumbers(payload, object, {"Width", "Height", "FPS"}, NdiMessageBody::decodeVideoNotify,
                 NdiMessageBody::encodeVideoNotify, [](const NdiMessageBody::VideoNotify &body) {
                     return QList<int>{body.width, body.height, body.fps};
                 });
    return 0;
}
