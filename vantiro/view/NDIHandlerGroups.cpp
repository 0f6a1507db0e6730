// NDIHandler: the NDI group list (database, list, Lumavex).
#include "NDIHandler.h"

#include <AppLog.h>
#include <DBManager.h>
#include <DBResult.h>

// Carries every group edit through three places in a fixed order: the database, then groupList,
// then sendGroupNameEdit, so a database refusal ends the edit before the other two change.
// editType picks the edit: 0 adds, 1 overwrites, 2 deletes, and other values return false
// untouched. Cameras come in through addSystemGroup, which checks the name against the list and
// then takes the same path as an add.
bool NDIHandler::editNDIGroupInfo(int editType, NDIGroupInfo &group)
{
    const QString who = QStringLiteral("NDIHandler::editNDIGroupInfo");
    if (editType < 0 || editType > 2)
        return false;
    int result = DB_OK;
    // Without a database (a handler for checks) only the list is kept.
    if (dbManager) {
        if (editType == 0)
            result = dbManager->createNDIGroupInfoItem(group);
        else if (editType == 1)
            result = dbManager->writeNDIGroupInfo(group);
        else
            result = dbManager->deleteNDIGroupInfo(group);
    }
    // A refused write leaves list, database and Lumavex agreeing.
    if (result != DB_OK) {
        appLog(2, QStringLiteral("%1 ; edit %2 of group %3 (%4) refused by the database ; %5")
                      .arg(who)
                      .arg(editType)
                      .arg(group.uid)
                      .arg(group.name)
                      .arg(result));
        return false;
    }
    if (editType == 0) {
        groupList.append(group);
    } else {
        // Entries are matched by uid, not name. The loop ends at the first hit, so i is not used
        // again after removeAt has shifted the rest.
        for (int i = 0; i < groupList.size(); ++i) {
            if (groupList.at(i).uid != group.uid)
                continue;
            if (editType == 1)
                groupList[i] = group;
            else
                groupList.removeAt(i);
            break;
        }
    }
    appLog(
        4,
        QStringLiteral("%1 ; edit %2 ; uid %3 ; %4").arg(who).arg(editType).arg(group.uid).arg(group.name));
    sendGroupNameEdit(group, editType);
    return true;
}

// exceptUid lets a group keep its own name while being edited: with uid 5 named "A" listed, ("A",
// 5) gives true, ("A", 7) false. A negative exceptUid excepts nobody, not even an entry whose uid
// is -1. Names are compared exactly, case and spaces included.
bool NDIHandler::isGroupNameUnused(const QString &name, int exceptUid) const
{
    for (const NDIGroupInfo &group : groupList)
        if (group.name == name && !(exceptUid >= 0 && group.uid == exceptUid))
            return false;
    return true;
}

void NDIHandler::addSystemGroup(PTZDevice device)
{
    const QString who = QStringLiteral("NDIHandler::addSystemGroup");
    const QString name = device.ndiGroupName;
    // A camera without an NDI group reports nothing to add.
    if (name.trimmed().isEmpty())
        return;
    if (!isGroupNameUnused(name))
        return;
    NDIGroupInfo group;
    group.uid = -1;
    group.name = name;
    group.remark = QStringLiteral("Added by system!");
    appLog(4, QStringLiteral("%1 ; did %2 ; new group %3").arg(who).arg(device.did).arg(name));
    if (!editNDIGroupInfo(0, group))
        return;
    // editNDIGroupInfo does not emit this itself, so it is emitted here, after a successful add
    // only.
    emit emitNDIGroupInfoChange();
}
