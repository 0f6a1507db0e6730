/*
 * Turns a camera record into the raw bytes of its discovery answer. build() starts from a zeroed
 * buffer, has the parsers turn the texts into bytes and copies each result to its fixed offset. A
 * text that does not parse therefore leaves its field zero and the rest of the answer still goes
 * out. The size override comes last, so it cuts or pads a finished answer.
 */
#include "DiscoveryAnswerBuilder.h"

#include <QHostAddress>
#include <QStringList>

#include <cstring>

namespace {
void put(QByteArray &answer, int offset, const QByteArray &bytes, int fieldSize)
{
    // Nothing here checks the end of the answer, so offset + fieldSize must stay inside it. The
    // last field ends at 105 + 148 = 253, exactly the size build() allocates.
    std::memcpy(answer.data() + offset, bytes.constData(), size_t(qMin(bytes.size(), fieldSize)));
}
} // namespace

bool DiscoveryAnswerBuilder::parseAddress(const QString &text, QByteArray *four)
{
    QHostAddress address;
    if (!address.setAddress(text) || address.protocol() != QAbstractSocket::IPv4Protocol)
        return false;
    const quint32 value = address.toIPv4Address();
    four->resize(4);
    for (int i = 0; i < 4; ++i)
        (*four)[i] = char((value >> (24 - 8 * i)) & 0xFF);
    return true;
}

bool DiscoveryAnswerBuilder::parseMac(const QString &text, QByteArray *six)
{
    const QStringList parts =
        QString(text).replace(QLatin1Char('-'), QLatin1Char(':')).split(QLatin1Char(':'));
    if (parts.size() != 6)
        return false;
    QByteArray bytes;
    for (const QString &part : parts) {
        bool ok = false;
        const uint value = part.toUInt(&ok, 16);
        // The length test refuses parts such as 001 whose value would fit; a single digit such as
        // 5 passes.
        if (!ok || part.size() > 2 || value > 0xFF)
            return false;
        bytes.append(char(value));
    }
    *six = bytes;
    return true;
}

QString DiscoveryAnswerBuilder::gatewayOf(const DiscoveryCameraRecord &camera)
{
    if (!camera.gateway.isEmpty())
        return camera.gateway;
    QStringList parts = camera.address.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return QStringLiteral("0.0.0.0");
    parts.last() = QStringLiteral("1");
    return parts.join(QLatin1Char('.'));
}

QByteArray DiscoveryAnswerBuilder::build(const DiscoveryCameraRecord &camera)
{
    QByteArray answer(DiscoveryCameraRecord::AnswerSize, '\0');
    QByteArray bytes;
    if (parseAddress(camera.address, &bytes))
        put(answer, 10, bytes, 4);
    if (parseMac(camera.mac, &bytes))
        put(answer, 14, bytes, 6);
    if (parseAddress(camera.mask, &bytes))
        put(answer, 20, bytes, 4);
    if (parseAddress(gatewayOf(camera), &bytes))
        put(answer, 27, bytes, 4);
    put(answer, 41, camera.model.toUtf8(), 32);
    put(answer, 73, camera.name.toUtf8(), 32);
    put(answer, 105, camera.firmware.toUtf8(), 148);
    if (camera.answerSize >= 0 && camera.answerSize < answer.size())
        answer.truncate(camera.answerSize);
    else if (camera.answerSize > answer.size())
        answer.append(QByteArray(camera.answerSize - answer.size(), '\0'));
    return answer;
}
