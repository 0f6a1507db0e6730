#pragma once

#include <QByteArray>
#include <QString>

class PTZDevice;

// Reads the plain-text answers of the cameras' CGI in the three command
// dialects: how a value is cut out of a reply, how the dialect of an answer is
// recognised from its markers, and which device fields the values fill.
// Stateless; every function may be called from any thread. A reader changes
// the record it is given only when it succeeds; the caller sets the failure
// codes (403 device information, 204 refused log-in, 299 the other kinds).
class CgiReplyParser
{
public:
    // The characters at which a value ends.
    enum Terminators
    {
        SemicolonEnd,      // ";"
        CommaEnd,          // ","
        CarriageReturnEnd, // CR
        LineEnd,           // CR, LF, double quote
        QueryEnd           // "&", CR, double quote
    };

    // Command dialects as the readers report them (ModelFamilies::Dialect values).
    static constexpr int DialectStorks = 0;
    static constexpr int DialectWebui = 1;
    static constexpr int DialectCgiBin = 2;
    static constexpr int DialectUnknown = 3;

    static QString terminatorCharacters(Terminators set);

    // The text after the first case-sensitive occurrence of key up to the first
    // terminator, line feeds removed. Empty when the key is missing, and also
    // when no terminator follows it.
    static QString valueOf(const QString &text, const QString &key, Terminators set);

    // A whole reply body as the readers take it (UTF-8).
    static QString bodyText(const QByteArray &body);
    // A reply text for a log line: without its trailing line end, made
    // printable and cut to its bound (HeldFolder::printableName), so that one
    // entry stays one line of a bounded length.
    static QString logText(const QString &text);

    // Dialect of an answer by its markers, searched in any letter case; first
    // match wins. DialectUnknown when none is there.
    static int deviceInfoDialect(const QString &text); // "osd_disp=", "<title>", "sys_name="
    static int
    streamModeDialect(const QString &text);           // "enc_stream_switch:", "vdo_enc_stm=", "sys_vdo_mode="
    static int frameRateDialect(const QString &text); // "fps:", "vdo_enc_stm=", "vdo_net_stm_fr,3="
    // The webui marker "<title>" in any letter case.
    static bool hasWebuiMarker(const QString &text);

    // Device information: MAC, model and firmware. Fails when the dialect is not
    // recognised, all three values are empty or the record's door refuses one
    // (CameraTexts: logged at level 4 as refused, the record unchanged).
    // Whenever the text holds the
    // webui marker the model rule below is applied as well (also when the storks
    // keys were read). readerName starts the log lines.
    static bool
    parseDeviceInfo(const QString &text, PTZDevice &device,
                    const QString &readerName = QStringLiteral("CgiReciverHandler::parseReplyresult"));
    // Webui cameras always end up with a model of the webui family: an empty
    // model or one of another family becomes "Tracking Camera".
    static void applyWebuiModelRule(PTZDevice &device);
    static QString webuiFallbackModel() { return QStringLiteral("Tracking Camera"); }

    // Whether an answer (without network error) to the authentication query of
    // a camera of this model reports a refused log-in: a model of no family is
    // always refused; the webui family is refused when "Fail to Pass" (any case)
    // stands between the first ">>>" and the next "Authentication".
    static bool isLoginRefused(const QString &text, const QString &cameraModel);

    // Stream mode value V of a dialect to a DeviceStreamType; current when the
    // dialect does not know V (webui: always stream-only).
    static int streamStatusFor(int dialect, const QString &value, int current);
    // Stream mode into device.streamStatus. Fails when no marker is found or
    // the value is empty.
    static bool parseStreamMode(const QString &text, PTZDevice &device,
                                const QString &readerName = QStringLiteral("CgiReciverHandler::parseStream"));

    // NDI group name into device.ndiGroupName (cgi-bin only). Fails for storks
    // or webui answers, when the "ndi_group=\"" key is missing and when the
    // record's door refuses the name (CameraTexts: too long, or a control
    // character in it; logged at level 4, the record unchanged, *refused set:
    // the answer was read, and needs no other line).
    static bool parseNDIInfo(const QString &text, PTZDevice &device,
                             const QString &readerName = QStringLiteral("CgiReciverHandler::replyNDIInfo"),
                             bool *refused = nullptr);
    // Storks and webui cameras answer the NDI question with their stream
    // settings ("enc_stream_switch:" or "vdo_enc_stm=", any case): they have
    // no NDI, which is no fault of the answer.
    static bool isNDIStreamSettingsAnswer(const QString &text);

    // Frame rate into device.frameRate: storks "fps:" up to ";", cgi-bin
    // "vdo_net_stm_fr,3=" up to CR, webui always 30. Fails when no marker is
    // found and when the value is empty, not a whole number, or not above 0.
    static bool
    parseFrameRate(const QString &text, PTZDevice &device,
                   const QString &readerName = QStringLiteral("CgiReciverHandler::replyGetFrameRate"));
    static constexpr int WebuiFrameRate = 30;
};
