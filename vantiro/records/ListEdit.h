#pragma once

#include "EditType.h"

#include <QList>
#include <QString>

// How one edit met a list of records keyed by an id.
enum class ListEditResult
{
    Applied,       // the list changed
    AlreadyListed, // an add of an id the list holds: nothing changed
    NotListed      // a modify or delete of an id the list lacks: nothing changed
};

// Applies one edit of the data model to a page's copy of a list: add appends a
// record whose id is not listed yet, modify replaces the listed record, any
// other type removes it. The caller holds the list's lock and logs a mismatch
// in its own words.
template<typename Record, typename Id>
ListEditResult applyListEdit(QList<Record> &list, EditType editType, const Record &record, Id Record::*id)
{
    int index = -1;
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i).*id == record.*id) {
            index = i;
            break;
        }
    }
    if (editType == EditAdd) {
        if (index >= 0)
            return ListEditResult::AlreadyListed;
        list.append(record);
        return ListEditResult::Applied;
    }
    if (index < 0)
        return ListEditResult::NotListed;
    if (editType == EditModify)
        list[index] = record;
    else
        list.removeAt(index);
    return ListEditResult::Applied;
}

// The caller's warning for an edit that did not fit: listed for an add of a
// listed id, notListed for a change of an unlisted one, empty when applied.
inline QString listEditWarning(ListEditResult result, const QString &listed, const QString &notListed)
{
    switch (result) {
    case ListEditResult::AlreadyListed:
        return listed;
    case ListEditResult::NotListed:
        return notListed;
    case ListEditResult::Applied:
        break;
    }
    return QString();
}
