#pragma once

#include <EditType.h>
#include <PTZGroup.h>

#include <QList>
#include <QString>

// Applies one group change to a group list: add appends a gid not listed yet,
// modify replaces the listed record, delete removes it. A change that does not
// match the list (adding a listed gid, changing or deleting an unlisted one)
// changes nothing and is logged at level 3 under `caller`. Returns whether the
// list changed. The caller holds the list's lock.
bool applyGroupEdit(QList<PTZGroup> &list, EditType editType, const PTZGroup &group, const QString &caller);
