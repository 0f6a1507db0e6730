#pragma once

#include <QByteArray>
#include <QMetaType>
#include <QVector>

// One NDI source as the runtime described it (its NDI name and its address
// text), copied out of the runtime's source array, so it stays valid after the
// runtime frees or replaces that array.
struct NdiSource
{
    QByteArray ndiName;
    QByteArray urlAddress;

    bool operator==(const NdiSource &other) const
    {
        return ndiName == other.ndiName && urlAddress == other.urlAddress;
    }
};

// The sources of one find pass in the runtime's order; an index into it is an
// ndiIndex.
using NdiSourceList = QVector<NdiSource>;

Q_DECLARE_METATYPE(NdiSource)
