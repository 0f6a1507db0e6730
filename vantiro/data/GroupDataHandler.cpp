/*
 * Hands the group by reference to the manager's create or write call, each run through
 * runInTransaction.
 */
#include "GroupDataHandler.h"

#include "TableTransaction.h"

bool GroupDataHandler::insertGroup(PTZGroup &group)
{
    return runInTransaction(manager, [&] { return manager->createGroup(group); });
}

bool GroupDataHandler::updateGroup(PTZGroup &group)
{
    return runInTransaction(manager, [&] { return manager->writeGroupData(group); });
}
