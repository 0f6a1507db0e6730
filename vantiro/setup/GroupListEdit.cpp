#include "GroupListEdit.h"

#include <AppLog.h>

namespace {
int indexOfGroup(const QList<PTZGroup> &list, int gid)
{
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i).gid == gid)
            return i;
    }
    return -1;
}

void logMismatch(const QString &caller, const char *what, EditType editType, const PTZGroup &group)
{
    // One pass, so a '%' in a name is never read as a place holder.
    appLog(3, QStringLiteral("[%1] %2 editType=[%3],gid=[%4] groupName=[%5]")
                  .arg(caller, QLatin1String(what), QString::number(int(editType)),
                       QString::number(group.gid), group.groupName));
}
} // namespace

bool applyGroupEdit(QList<PTZGroup> &list, EditType editType, const PTZGroup &group, const QString &caller)
{
    const int index = indexOfGroup(list, group.gid);
    switch (editType) {
    case EditAdd:
        if (index >= 0) {
            logMismatch(caller, "Group existed", editType, group);
            return false;
        }
        list.append(group);
        return true;
    case EditModify:
    case EditDelete:
        if (index < 0) {
            logMismatch(caller, "No Group existed", editType, group);
            return false;
        }
        if (editType == EditModify)
            list[index] = group;
        else
            list.removeAt(index);
        return true;
    }
    return false;
}
