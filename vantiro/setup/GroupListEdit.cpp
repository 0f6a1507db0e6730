/*
 * Puts one group change through the generic applyListEdit, with gid as the key, and turns its
 * result into a bool. GroupStackedTable and GroupTableFrame each keep their own list and pass
 * their own name as the caller, so a mismatch in both lists is logged twice.
 */
#include "GroupListEdit.h"

#include <AppLog.h>
#include <HeldFolder.h>
#include <ListEdit.h>

namespace {
void logMismatch(const QString &caller, const char *what, EditType editType, const PTZGroup &group)
{
    // One pass, so a '%' in a name is never read as a place holder.
    appLog(3, QStringLiteral("[%1] %2 editType=[%3],gid=[%4] groupName=[%5]")
                  .arg(caller, QLatin1String(what), QString::number(int(editType)),
                       QString::number(group.gid), HeldFolder::printableName(group.groupName)));
}
} // namespace

bool applyGroupEdit(QList<PTZGroup> &list, EditType editType, const PTZGroup &group, const QString &caller)
{
    // Other edit types are refused without a log entry, before the list is touched.
    if (editType != EditAdd && editType != EditModify && editType != EditDelete)
        return false;
    switch (applyListEdit(list, editType, group, &PTZGroup::gid)) {
    case ListEditResult::Applied:
        return true;
    case ListEditResult::AlreadyListed:
        logMismatch(caller, "Group existed", editType, group);
        return false;
    case ListEditResult::NotListed:
        logMismatch(caller, "No Group existed", editType, group);
        return false;
    }
    return false;
}
