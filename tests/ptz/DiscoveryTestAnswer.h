#pragma once

#include <QByteArray>

#include <cstring>

// A camera's discovery answer written byte by byte from the field table, for
// tests: address at 10, MAC at 14, mask at 20, gateway at 27, model (32 bytes)
// at 41, name (32 bytes) at 73, firmware (148 bytes) at 105, zeros elsewhere,
// then cut or zero-padded to `size`.
struct DiscoveryTestAnswer
{
    QByteArray address = QByteArray::fromHex("c0a8011e"); // 192.168.1.30
    QByteArray mac = QByteArray::fromHex("aabbcc000001");
    QByteArray mask = QByteArray::fromHex("ffffff00");
    QByteArray gateway = QByteArray::fromHex("c0a80101");
    QByteArray model = "BX-K100";
    QByteArray name = "Hall A";
    QByteArray firmware = "2.1.0";
    int size = 253;

    // The probe as it must go on the wire: Base64 of "PCEdit", 0x02 at 6, 25, 32
    // and 41, zeros to 180 bytes.
    static QByteArray probe()
    {
        return "UENFZGl0AgAAAAAAAAAAAAAAAAAAAAAAAAIAAAAAAAACAAAAAAAAAAACAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
               "AAA"
               "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
               "AAA"
               "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA";
    }

    // "10.0.0.5" -> four bytes.
    static QByteArray quad(const char *dotted)
    {
        QByteArray out;
        for (const QByteArray &part : QByteArray(dotted).split('.'))
            out.append(char(part.toInt()));
        return out;
    }

    QByteArray bytes() const
    {
        QByteArray b(253, '\0');
        auto put = [&b](int offset, const QByteArray &field, int room) {
            std::memcpy(b.data() + offset, field.constData(), size_t(qMin(field.size(), room)));
        };
        put(10, address, 4);
        put(14, mac, 6);
        put(20, mask, 4);
        put(27, gateway, 4);
        put(41, model, 32);
        put(73, name, 32);
        put(105, firmware, 148);
        if (size < b.size())
            b.truncate(size);
        else
            b.append(QByteArray(size - b.size(), '\0'));
        return b;
    }
};
