#pragma once

#include "CgiFunctionType.h"

#include <QFlags>

class PTZDevice;

// The rules every CGI request kind follows: which road it takes through the
// pipeline, how long a per-request thread idles, which kinds an address conflict
// bans, and which result signals a finished request raises. The front end
// (CgiUtil) decides with these; nothing here sends anything.
class CgiRoads
{
public:
    enum Road
    {
        SenderRoad,    // queued to the sender thread, answered through the receiver
        PerRequestRoad // a thread object of its own (CgiLinkItem)
    };

    // The result signals of the front end, one bit each.
    enum Answer
    {
        NoAnswer = 0,
        AnswerGetDeviceInfo = 0x0001,        // getDeviceInfo(PTZDevice)
        AnswerDeviceInfoError = 0x0002,      // replyDeviceInfoError(PTZDevice)
        AnswerAuthorizationStatus = 0x0004,  // getAuthorizationStatus(PTZDevice)
        AnswerRebootResult = 0x0008,         // getRebootResult(PTZDevice, NetworkError)
        AnswerFirmwareUploadResult = 0x0010, // replyFirmwareUploadResult(qlonglong, CgiErrorMsg&)
        AnswerPtzPreOffResult = 0x0020,      // replyPtzPreOffResult(qlonglong, CgiErrorMsg&)
        AnswerFactoryResetResult = 0x0040,   // getFactoryResetResult(PTZDevice&, CgiErrorMsg&)
        AnswerEnableISP = 0x0080,            // replyEnableISP(qlonglong, CgiErrorMsg&)
        AnswerStreamStatus = 0x0100,         // replyStreamStatus(PTZDevice)
        AnswerNDIInfo = 0x0200,              // replyNDIInfo(PTZDevice)
        AnswerFrameRateInfo = 0x0400         // replyFrameRateInfo(PTZDevice)
    };
    Q_DECLARE_FLAGS(Answers, Answer)

    // Idle pause of a per-request thread with an empty command list.
    static constexpr int DefaultIdlePauseMs = 100;
    static constexpr int FirmwareUploadIdlePauseMs = 10;

    // 0..7 and 9..13; an int from outside is checked before it is used as a kind.
    static bool isKnownCgiType(int value);
    // Kinds 1, 3, 6, 9, 10 and 11: the per-request road.
    static bool isFileUploadCgiType(CGI_FUNCTION_TYPE cgiType);
    // A request with a byte payload takes the per-request road whatever its kind.
    static Road roadOf(CGI_FUNCTION_TYPE cgiType, bool hasPayload = false);
    static int idlePauseMs(CGI_FUNCTION_TYPE cgiType);

    // Kinds 1..7, 12 and 13: refused for a device whose address is in conflict.
    static bool isIPConflictBanType(CGI_FUNCTION_TYPE cgiType);
    // True (and logged at level 7) when the device's conflict bans this kind.
    static bool isIPConflictBanFunction(CGI_FUNCTION_TYPE cgiType, const PTZDevice &device);

    // Kinds 0, 4, 7, 12 and 13 only read from the camera: asking again changes
    // nothing there, so one cut short on its way can simply be sent again.
    // Everything else (a reboot, a reset, an upload) may already have acted.
    static bool isRepeatableQuery(CGI_FUNCTION_TYPE cgiType);

    // The signals a finished request of this kind raises for this network error
    // (0 success, 204 authentication refused, anything else a failure).
    static Answers answersFor(CGI_FUNCTION_TYPE cgiType, int networkError);
};

Q_DECLARE_OPERATORS_FOR_FLAGS(CgiRoads::Answers)
