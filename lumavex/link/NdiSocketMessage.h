#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QtGlobal>

#include <utility>

// One frame of the Vantiro–Lumavex link without its magic: the device id, the
// message type (NdiMessageType), the payload text (compact JSON, a short plain
// text or empty) and, on the audio connection, the raw samples of a type 27.
class NdiSocketMessage
{
public:
    qint32 did = 0;
    qint32 type = 0;
    QString payload;
    // Interleaved signed 16-bit samples; only type 27 frames carry them.
    QByteArray samples;

    NdiSocketMessage() = default;
    NdiSocketMessage(qint32 did, qint32 type, QString payload = QString(), QByteArray samples = QByteArray())
        : did(did), type(type), payload(std::move(payload)), samples(std::move(samples))
    {
    }

    bool operator==(const NdiSocketMessage &other) const
    {
        return did == other.did && type == other.type && payload == other.payload && samples == other.samples;
    }
    bool operator!=(const NdiSocketMessage &other) const { return !(*this == other); }
};

// Frames cross threads in queued signals.
Q_DECLARE_METATYPE(NdiSocketMessage)
