/*
 * Answers, from the request kind alone or with one more fact, how a request is to be treated. The
 * functions are static and keep no state; the conflict check also writes a log line. Kinds are
 * matched by lists and by numeric ranges, so renumbering the enum changes the rules. A kind that
 * no rule names takes the sender road when it has no payload, is not repeatable and raises no
 * answer.
 */
#include "CgiRoads.h"

#include "AppLog.h"
#include "CgiErrorMsg.h"
#include "PTZDevice.h"

bool CgiRoads::isKnownCgiType(int value)
{
    // The bounds alone would let 8 through, which is not a kind: 7 and 9 pass, while -1, 8 and 14
    // do not.
    return value >= CGI_DEVICE_INFO && value <= CGI_GET_FRAME_RATE && value != 8;
}

bool CgiRoads::isFileUploadCgiType(CGI_FUNCTION_TYPE cgiType)
{
    switch (cgiType) {
    case CGI_UPLOAD_FIRMWARE:
    case CGI_PTZ_UPDATE_PRE_OFF:
    case CGI_ENABLE_ISP:
    case CGI_START_RECORDING_DATA:
    case CGI_SEND_RECORDING_DATA:
    case CGI_STOP_RECORDING_DATA:
        return true;
    default:
        return false;
    }
}

CgiRoads::Road CgiRoads::roadOf(CGI_FUNCTION_TYPE cgiType, bool hasPayload)
{
    return (hasPayload || isFileUploadCgiType(cgiType)) ? PerRequestRoad : SenderRoad;
}

int CgiRoads::idlePauseMs(CGI_FUNCTION_TYPE cgiType)
{
    return cgiType == CGI_UPLOAD_FIRMWARE ? FirmwareUploadIdlePauseMs : DefaultIdlePauseMs;
}

bool CgiRoads::isIPConflictBanType(CGI_FUNCTION_TYPE cgiType)
{
    // The range relies on the enum order, so a new kind numbered inside it is banned too. Device
    // information and the recording kinds fall outside and stay allowed during a conflict.
    return (cgiType >= CGI_UPLOAD_FIRMWARE && cgiType <= CGI_GET_STREAM_MODE) ||
           cgiType == CGI_GET_NDI_INFO || cgiType == CGI_GET_FRAME_RATE;
}

bool CgiRoads::isIPConflictBanFunction(CGI_FUNCTION_TYPE cgiType, const PTZDevice &device)
{
    // Both tests fail silently; only a real ban is logged. Refusing the request is left to the
    // caller.
    if (!device.isIPConflict || !isIPConflictBanType(cgiType))
        return false;
    appLog(7, QStringLiteral("[%1]isIPConflict,did=[%2]Ip=[%3]")
                  .arg(QStringLiteral("CgiUtil::isIPConflictBanFunction"))
                  .arg(device.did)
                  .arg(device.cameraIP));
    return true;
}

bool CgiRoads::isRepeatableQuery(CGI_FUNCTION_TYPE cgiType)
{
    // The sender repeats these when its network is renewed and waits for the others to finish. A
    // kind that changes the camera must stay out, or it could act twice.
    switch (cgiType) {
    case CGI_DEVICE_INFO:
    case CGI_AUTHENTICATION_QUERY:
    case CGI_GET_STREAM_MODE:
    case CGI_GET_NDI_INFO:
    case CGI_GET_FRAME_RATE:
        return true;
    default:
        return false;
    }
}

CgiRoads::Answers CgiRoads::answersFor(CGI_FUNCTION_TYPE cgiType, int networkError)
{
    const bool success = networkError == CgiErrorMsg::NoError;
    switch (cgiType) {
    case CGI_DEVICE_INFO: {
        // A refused login raises two signals: 0x0002 for the error and 0x0004 for the
        // authorization status, together 0x0006.
        Answers answers = success ? AnswerGetDeviceInfo : AnswerDeviceInfoError;
        if (networkError == CgiErrorMsg::AuthenticationRequired)
            answers |= AnswerAuthorizationStatus;
        return answers;
    }
    // From here to CGI_ENABLE_ISP the answer is the same for success and failure.
    case CGI_UPLOAD_FIRMWARE:
        return AnswerFirmwareUploadResult;
    case CGI_FACTORY_RESET:
        return AnswerFactoryResetResult;
    case CGI_PTZ_UPDATE_PRE_OFF:
        return AnswerPtzPreOffResult;
    case CGI_AUTHENTICATION_QUERY:
        return AnswerAuthorizationStatus;
    case CGI_REBOOT:
        return AnswerRebootResult;
    case CGI_ENABLE_ISP:
        return AnswerEnableISP;
    // These report success only; a failure is logged by the road that ran it.
    case CGI_GET_STREAM_MODE:
        return success ? Answers(AnswerStreamStatus) : Answers(NoAnswer);
    case CGI_GET_NDI_INFO:
        return success ? Answers(AnswerNDIInfo) : Answers(NoAnswer);
    case CGI_GET_FRAME_RATE:
        return success ? Answers(AnswerFrameRateInfo) : Answers(NoAnswer);
    // Microphone audio to a camera raises nothing at all.
    case CGI_START_RECORDING_DATA:
    case CGI_SEND_RECORDING_DATA:
    case CGI_STOP_RECORDING_DATA:
    default:
        return NoAnswer;
    }
}
