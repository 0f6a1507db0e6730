#pragma once

#include "NDIGroupInfo.h"
#include "NdiDeviceRecord.h"
#include "NdiMessageType.h"

#include <QList>
#include <QString>

// The payload of each message type of the link, as a plain record with its
// encoder and decoder. Encoders give the compact JSON text (numbers as decimal
// text); decoders never fail: what is missing or unreadable reads as 0 or "".
class NdiMessageBody
{
public:
    // Type 0: "This is command socket!", "... video ..." or "... audio ...".
    static QString registerText(NdiConnectionKind kind);

    // Type 1 (Control_StartReceive_Request). "NdiFullName" names the source
    // among several of one address; written only when known, so a request
    // without it is the body older peers write and read.
    struct StartReceive
    {
        QString ipAddress;
        QString deviceName; // Vantiro's name of the device; not used by Lumavex
        int bandwidth = 0;
        QString ndiFullName; // "" when not known
    };
    static QString encodeStartReceive(const StartReceive &body);
    static StartReceive decodeStartReceive(const QString &payload);

    // Types 5 and 15: {"Cnt", "List": [device records]}.
    struct DeviceList
    {
        int cnt = 0; // read, not relied on
        QList<NdiDeviceRecord> list;
        // False when the payload is not an object with a "List" array.
        bool hasList = false;
    };
    // "Cnt" is the number of records.
    static QString encodeDeviceList(const QList<NdiDeviceRecord> &records);
    static DeviceList decodeDeviceList(const QString &payload);

    // Type 6: one device record at the top level.
    static QString encodeDevice(const NdiDeviceRecord &record);
    static NdiDeviceRecord decodeDevice(const QString &payload);

    // Type 8: both 0 stop the motion.
    struct PanTilt
    {
        int panDirection = 0;
        int tiltDirection = 0;
    };
    static QString encodePanTilt(const PanTilt &body);
    static PanTilt decodePanTilt(const QString &payload);

    // Type 9: the pan-tilt speed step.
    static QString encodePtzSpeed(int ptzSpeed);
    static int decodePtzSpeed(const QString &payload);

    // Type 10: action 0 recall, 1 store.
    struct Preset
    {
        int presetAction = 0;
        int presetNumber = 0;
    };
    static QString encodePreset(const Preset &body);
    static Preset decodePreset(const QString &payload);

    // Type 11: signed direction, 0 stops.
    static QString encodeZoom(int zoomDirection);
    static int decodeZoom(const QString &payload);

    // Type 12: signed direction.
    static QString encodeFocus(int focusDirection);
    static int decodeFocus(const QString &payload);

    // Type 13: non-zero switches automatic focus on.
    static QString encodeAutoFocus(int isAutoMode);
    static int decodeAutoFocus(const QString &payload);

    // Type 14: non-zero forwards the device's audio, 0 stops it.
    static QString encodeAudioPlay(int audioPlayControl);
    static int decodeAudioPlay(const QString &payload);

    // Type 16: {"GroupInfoCnt", "List": [{"NDIGroupInfoUid", "NDIGroupInfoName"}]}.
    struct GroupList
    {
        int groupInfoCnt = 0;       // read, not relied on: the List counts
        QList<NDIGroupInfo> groups; // uid and name; remark empty
        bool hasList = false;
    };
    // "GroupInfoCnt" is the number of groups; remarks are not sent.
    static QString encodeGroupList(const QList<NDIGroupInfo> &groups);
    static GroupList decodeGroupList(const QString &payload);

    // Type 17: edit type 0 add, 1 rename, 2 delete.
    struct GroupEdit
    {
        NDIGroupInfo group; // uid and name; remark empty
        int editType = 0;
    };
    static QString encodeGroupEdit(const NDIGroupInfo &group, int editType);
    static GroupEdit decodeGroupEdit(const QString &payload);

    // Type 18: error code 1 no frame, 2 error frame, 3 size change, 4 loop failed.
    static QString encodeNdiError(int errorCode);
    static int decodeNdiError(const QString &payload);

    // Type 23: the audio format of a receiver; the empty payload (no receiver
    // or no audio yet) reads as all 0.
    struct AudioInfo
    {
        int audioNoSample = 0; // samples per channel in one block
        int audioNoChannel = 0;
        int audioSampleRate = 0;
    };
    static QString encodeAudioInfo(const AudioInfo &body);
    static AudioInfo decodeAudioInfo(const QString &payload);

    // Type 25: a new frame of the device is in its segment.
    struct VideoNotify
    {
        int width = 0;
        int height = 0;
        int fps = 0;
    };
    static QString encodeVideoNotify(const VideoNotify &body);
    static VideoNotify decodeVideoNotify(const QString &payload);

    // Type 27: the byte count of the samples that follow the payload.
    static QString encodeAudioData(int audioRawDataSize);
    static int decodeAudioData(const QString &payload);
};
