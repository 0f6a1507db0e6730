#pragma once

#include "DiscoveryCameraRecord.h"

#include <QByteArray>

// Builds a camera's answer to a discovery probe: 253 bytes with the address at
// offset 10, the MAC at 14, mask at 20, gateway at 27, model (32 bytes) at 41,
// name (32 bytes) at 73 and firmware (148 bytes) at 105; zeros elsewhere. A
// text as long as its field fills it without a NUL; a longer one is cut.
class DiscoveryAnswerBuilder
{
public:
    static constexpr int ProbeSize = 240;

    static QByteArray build(const DiscoveryCameraRecord &camera);
    // "aa:bb:cc:dd:ee:ff" or with '-' between the parts; false otherwise.
    static bool parseMac(const QString &text, QByteArray *six);
    // A dotted quad; false otherwise.
    static bool parseAddress(const QString &text, QByteArray *four);
    // The gateway the answer carries (the record's, or <a.b.c>.1).
    static QString gatewayOf(const DiscoveryCameraRecord &camera);
};
