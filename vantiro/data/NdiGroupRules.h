#pragma once

#include "NDIGroupInfo.h"

#include <QList>
#include <QString>

// How NDI group names compare and what the stored group rows mean to the
// operator. NDI matches group names without regard to letter case ("Public"
// and "public" are one group), so the list keeps one row per name. The two
// remarks the program writes itself are stored in English, as they always
// were, and shown in the operator's language. No database and no widgets.
class NdiGroupRules
{
public:
    // The built-in group every new database holds, and its remark.
    static QString publicName();
    static QString publicRemark();
    // The remark of a group added because a camera reported it.
    static QString systemRemark();

    // The remark as the operator reads it: the two program-written remarks
    // translated, any other text as stored.
    static QString shownRemark(const QString &stored);
    // What to store for a remark the operator left as shown: the stored text
    // when shown is its translation, else shown itself.
    static QString storedRemark(const QString &shown, const QString &stored);

    // Whether two names are one NDI group.
    static bool sameName(const QString &a, const QString &b);

    // One row per NDI group name. The row that stays is the built-in "Public"
    // when it is among the same-named rows, else the first in list order; it
    // takes over the operator's own remarks of the others (joined with "; "),
    // so nothing the operator wrote is lost. The program-written remarks of
    // the others are dropped.
    struct Merge
    {
        QList<NDIGroupInfo> groups;  // the list, one row per name, in list order
        QList<NDIGroupInfo> changed; // rows that stay with a longer remark
        QList<NDIGroupInfo> dropped; // rows merged into another
    };
    static Merge mergeSameNames(const QList<NDIGroupInfo> &groups);
};
