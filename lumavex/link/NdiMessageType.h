#pragma once

#include <QtGlobal>

// The message types of the Vantiro–Lumavex link, with the names both programs
// use. Types 2, 7, 20, 24 and 26 are not used.
enum NdiMessageType : qint32
{
    Control_Register = 0,
    Control_StartReceive_Request = 1,
    Control_Close_Request = 3,
    Control_QueryAllDevice_Request = 4,
    Control_QueryAllDevice_Reply = 5,
    Control_QueryDevice_Reply = 6,
    Control_PanTilt_Request = 8,
    Control_PTZSpeed_Request = 9,
    Control_Preset_Request = 10,
    Control_Zoom_Request = 11,
    Control_Focus_Request = 12,
    Control_AutoFocus_Request = 13,
    Control_AudioPlay_Request = 14,
    Control_QueryAllGroupInfo_Request = 15,
    Control_GroupInfoList_Request = 16,
    Control_GroupInfoEdit_Request = 17,
    Control_NDIError_Notify = 18,
    Control_App_Quit = 19,
    Control_VideoInfo_Reply = 21,
    Control_AudioInfo_Request = 22,
    Control_AudioInfo_Reply = 23,
    Video_Data_Notify = 25,
    Audio_Data_Notify = 27,
};

// Why Lumavex stopped a receiver: the code of a Control_NDIError_Notify
// (type 18), with the names both programs log ("NDIErrorCode::<name>").
enum NDIErrorCode : qint32
{
    Frame_Type_None = 1,   // no frame within the capture time-out
    Frame_Type_Error = 2,  // the runtime gave an error frame
    Video_Size_Change = 3, // the frames changed their size
    // Refused for safety: a frame that failed its checks, or a segment that
    // is not this user's alone.
    Video_Refused = 4,
    // The system gave no shared-memory segment for the frames: its table of
    // segments or its shared memory is full, or memory ran short.
    Segment_Unavailable = 5,
};

// The kind of a connection, fixed by its first (type 0) frame, whose did it is.
enum NdiConnectionKind : qint32
{
    NdiCommandConnection = 0,
    NdiVideoConnection = 1,
    NdiAudioConnection = 2,
};

// The did of messages that concern no single device.
constexpr qint32 NdiNoDeviceDid = 9999;
