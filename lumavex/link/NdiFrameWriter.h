#pragma once

#include "NdiMessageType.h"
#include "NdiSocketMessage.h"

#include <QByteArray>

class QLocalSocket;

// Encodes frames of the Vantiro–Lumavex link: a QDataStream of version 17
// (Qt_5_6), big-endian, holding magic, did, type, payload and, for type 27, the
// samples. One frame is one byte array, written to the socket in one write.
class NdiFrameWriter
{
public:
    // How the magic "Vantiro" is written.
    enum MagicForm
    {
        // Counted byte string: 00 00 00 08 "Vantiro" 00 (12 bytes). Every frame
        // of Vantiro; Lumavex's frames on the command and video connections.
        ByteStringMagic,
        // Counted UTF-16 string: 00 00 00 0E and 7 code units (18 bytes).
        // Lumavex's frames on the audio connection.
        Utf16Magic,
    };

    // The form Lumavex writes on a connection of that kind (Vantiro always
    // writes ByteStringMagic).
    static MagicForm lumavexMagicForm(NdiConnectionKind kind)
    {
        return kind == NdiAudioConnection ? Utf16Magic : ByteStringMagic;
    }

    // The frame's bytes. A null payload is written as the empty text (count 0);
    // the samples block follows only on type 27 (Audio_Data_Notify).
    static QByteArray encode(const NdiSocketMessage &message, MagicForm magic);

    // Writes the encoded frame in one write and flushes. False when the socket
    // is not open for writing or did not take the whole frame; *error says why.
    static bool writeFrame(QLocalSocket *socket, const NdiSocketMessage &message, MagicForm magic,
                           QString *error = nullptr);
};
