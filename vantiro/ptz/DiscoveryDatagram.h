#pragma once

#include "ModelFamilies.h"
#include "UtilitySearchCamInfo.h"

#include <QByteArray>
#include <QList>

// The wire side of LAN discovery, without sockets: the probe text the program
// broadcasts, the parse of a camera's 253-byte answer, and the rule by which an
// answer updates or extends the list of cameras found. Depends on QtCore only,
// so the fuzz target builds it alone.
class DiscoveryDatagram
{
public:
    static constexpr quint16 Port = 8000;
    static constexpr int ProbeBlockSize = 180;
    static constexpr int ProbeTextSize = 240;
    static constexpr int AnswerSize = 253;

    // Field offsets and sizes of an answer.
    static constexpr int AddressOffset = 10;
    static constexpr int MacOffset = 14;
    static constexpr int MaskOffset = 20;
    static constexpr int GatewayOffset = 27;
    static constexpr int ModelOffset = 41;
    static constexpr int NameOffset = 73;
    static constexpr int FirmwareOffset = 105;
    static_assert(NameOffset - ModelOffset == ModelFamilies::modelTextBytes &&
                      AnswerSize - FirmwareOffset == ModelFamilies::firmwareTextBytes &&
                      MaskOffset - MacOffset == 6 && ModelFamilies::macTextChars == 6 * 3 - 1,
                  "the fields of a camera's answer are the sizes of its texts elsewhere");

    // The 180-byte block ("PCEdit", 0x02 at 6, 25, 32 and 41, zeros elsewhere).
    static QByteArray probeBlock();
    // Its Base64 text, 240 ASCII characters: what goes on the wire.
    static QByteArray probeText();

    // Fills out from an answer; false (out untouched) unless size is exactly
    // AnswerSize. Each text runs to its first NUL and never past its own
    // field (model and name 32 bytes, firmware 148); aliveCount is 1.
    static bool parseAnswer(const char *data, qint64 size, UtilitySearchCamInfo &out);

    // Removes line feeds from every text of the record.
    static void removeLineFeeds(SearchCamInfo &info);

    enum MergeResult
    {
        Dropped,   // a new camera without address, MAC, model or firmware
        Appended,  // a new camera
        Updated,   // a known camera whose address, firmware or name changed
        Refreshed, // a known camera, nothing shown changed
    };
    // Applies one parsed answer to the list: a known camera (same MAC and model,
    // letter case ignored) takes the new values and keeps its MAC and model as
    // first stored; another one is appended when it is complete. index is the
    // entry concerned (-1 when dropped).
    static MergeResult merge(QList<UtilitySearchCamInfo> &list, const UtilitySearchCamInfo &answer,
                             int *index = nullptr);
};
