#pragma once

#include "ScheduleMap.h"

#include <QList>

// What the keepers of records with targets (the scheduler's schedules, the
// notification engine's rules) do alike with their entries: build them from
// the stored records and the two id maps, find one by sid, and drop a deleted
// device or group from the entries that name it. Traits names the types as
// TargetListDialogT's do: Entry (holding the record and `QList<int> ids`),
// record(Entry &), and kind(const Record &): 1 all cameras, 2 chosen cameras,
// 3 chosen groups.
namespace TargetEntries {

constexpr int KindDevices = 2;
constexpr int KindGroups = 3;

// One entry a record, in record order; its ids from the map of its kind.
template<class Traits, class Record>
QList<typename Traits::Entry> fromRecords(const QList<Record> &records, const ScheduleMap &groupMap,
                                          const ScheduleMap &deviceMap)
{
    QList<typename Traits::Entry> entries;
    for (const Record &record : records) {
        typename Traits::Entry entry;
        Traits::record(entry) = record;
        if (Traits::kind(record) == KindGroups)
            entry.ids = groupMap.value(record.sid);
        else if (Traits::kind(record) == KindDevices)
            entry.ids = deviceMap.value(record.sid);
        entries.append(entry);
    }
    return entries;
}

// The index of the first entry with that sid; -1 when none.
template<class Traits> int indexOfSid(const QList<typename Traits::Entry> &entries, int sid)
{
    for (int i = 0; i < entries.size(); ++i) {
        if (Traits::record(entries.at(i)).sid == sid)
            return i;
    }
    return -1;
}

// Takes id out of every entry of that kind (2: a device, 3: a group); the
// entries stay, even empty.
template<class Traits> void removeTarget(QList<typename Traits::Entry> &entries, int kind, int id)
{
    for (typename Traits::Entry &entry : entries) {
        if (Traits::kind(Traits::record(entry)) == kind)
            entry.ids.removeOne(id);
    }
}

} // namespace TargetEntries
