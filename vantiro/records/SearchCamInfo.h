/*
 * A plain value record, reset and compared as a whole and registered with QMetaType so that a
 * QVariant can carry it.
 */
#pragma once

#include <QMetaType>
#include <QString>

// One camera found on the LAN by discovery: eight texts, all empty when new.
class SearchCamInfo
{
public:
    QString mac;
    QString model;
    QString softVersion;
    QString ipAdr;
    QString mask;
    QString gateway;
    QString name;
    QString write;

    void clear() { *this = SearchCamInfo(); }

    // Exact, case-sensitive match of all eight texts: the same MAC with a new IP address compares
    // as different.
    bool operator==(const SearchCamInfo &other) const
    {
        return mac == other.mac && model == other.model && softVersion == other.softVersion &&
               ipAdr == other.ipAdr && mask == other.mask && gateway == other.gateway && name == other.name &&
               write == other.write;
    }
    bool operator!=(const SearchCamInfo &other) const { return !(*this == other); }
};

Q_DECLARE_METATYPE(SearchCamInfo)
