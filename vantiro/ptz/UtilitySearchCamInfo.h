#pragma once

#include <SearchCamInfo.h>

#include <QMetaType>

// One entry of the discovery list: a found camera and how many rounds it has
// still to answer before it counts as gone.
class UtilitySearchCamInfo : public SearchCamInfo
{
public:
    UtilitySearchCamInfo() = default;
    explicit UtilitySearchCamInfo(const SearchCamInfo &info, int alive = 0)
        : SearchCamInfo(info), aliveCount(alive)
    {
    }

    void clear()
    {
        SearchCamInfo::clear();
        aliveCount = 0;
    }

    bool operator==(const UtilitySearchCamInfo &other) const
    {
        return SearchCamInfo::operator==(other) && aliveCount == other.aliveCount;
    }
    bool operator!=(const UtilitySearchCamInfo &other) const { return !(*this == other); }

    int aliveCount = 0;
};

Q_DECLARE_METATYPE(UtilitySearchCamInfo)
