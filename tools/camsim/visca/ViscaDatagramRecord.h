#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QtGlobal>

// One datagram a simulated VISCA camera received, with where it came from.
struct ViscaDatagramRecord
{
    QHostAddress source;
    quint16 sourcePort = 0;
    QByteArray bytes;
};
