#pragma once

#include <QMetaType>

// The kind of an HTTP CGI request to a camera. Stored and passed as an int;
// registered as "CGI_FUNCTION_TYPE". 8 is unused.
enum CGI_FUNCTION_TYPE
{
    CGI_DEVICE_INFO = 0,
    CGI_UPLOAD_FIRMWARE = 1,
    CGI_FACTORY_RESET = 2,
    CGI_PTZ_UPDATE_PRE_OFF = 3,
    CGI_AUTHENTICATION_QUERY = 4,
    CGI_REBOOT = 5,
    CGI_ENABLE_ISP = 6,
    CGI_GET_STREAM_MODE = 7,
    CGI_START_RECORDING_DATA = 9,
    CGI_SEND_RECORDING_DATA = 10,
    CGI_STOP_RECORDING_DATA = 11,
    CGI_GET_NDI_INFO = 12,
    CGI_GET_FRAME_RATE = 13
};

Q_DECLARE_METATYPE(CGI_FUNCTION_TYPE)
