#pragma once

#include "DBManager.h"

// Runs one table operation in a transaction of its own: nothing when the
// transaction cannot begin, commit on success, roll back otherwise. True only
// when the operation and the commit both succeeded, so a caller never changes
// its memory for a row the file does not hold.
template<typename Operation> bool runInTransaction(DBManager *manager, Operation operation)
{
    if (!manager || !manager->beginTransaction())
        return false;
    if (!operation()) {
        manager->rollbackTransaction();
        return false;
    }
    return manager->commitTransaction();
}
