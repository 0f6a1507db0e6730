#pragma once

#include <QString>

#include <optional>

class PTZDevice;

// A camera's own texts as one reader brought them, and the one door through
// which they enter a device record. Every reader (the HTTP device and NDI
// information, the discovery merge, the import of a device list, the device
// tool) hands its texts to enterInto(), so that a text no camera could send
// is refused the same way whichever road it came by. Only the texts a reader
// set are checked and taken.
class CameraTexts
{
public:
    // The longest NDI group name taken from a camera, in bytes of UTF-8: far
    // above any group an operator names, far below what would swamp the
    // group list and its log lines.
    static constexpr int ndiGroupTextBytes = 64;
    // An IPv4 address as a dotted quad.
    static constexpr int addressTextChars = 15;
    // The longest model and firmware a device list file holds, in
    // characters: files of earlier versions hold records of that length.
    static constexpr int listFileTextChars = 64;

    // Where the texts come from, for the length of the model and firmware:
    // a camera's own fields (ModelFamilies), or a device list file.
    enum Source
    {
        FromCamera,
        FromListFile
    };

    std::optional<QString> mac;
    std::optional<QString> model;
    std::optional<QString> firmware;
    std::optional<QString> ndiGroupName;
    std::optional<QString> address;
    Source source = FromCamera;

    // Why one of the set texts is none a camera could send: longer than the
    // camera's field (or the list file's, by source) holds, with a control,
    // line or paragraph separator or format character, or an address that is
    // no dotted IPv4 address. Tested in the order MAC, firmware, model, NDI
    // group, address; the first finding is named. Empty when all could be
    // sent. The texts themselves are never part of it.
    QString refusal() const;
    // All set texts into device, or none: when one is refused, device stays
    // as it was, one line "[reader]deviceInput IP=[..] refused: why" is
    // logged at level 4, and the answer is false.
    bool enterInto(PTZDevice &device, const QString &reader) const;
};
