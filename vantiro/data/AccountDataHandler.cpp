/*
 * Hands the manager's account writes to runInTransaction() as lambdas that capture by reference,
 * so an id or password filled in by the write reaches the caller's account.
 */
#include "AccountDataHandler.h"

#include "TableTransaction.h"

bool AccountDataHandler::insertAccount(PTZAccount &account)
{
    return runInTransaction(manager, [&] { return manager->createAccount(account); });
}

bool AccountDataHandler::updateAccount(PTZAccount &account)
{
    return runInTransaction(manager, [&] { return manager->writeAccountData(account); });
}

bool AccountDataHandler::deleteAccount(int aid)
{
    return runInTransaction(manager, [&] { return manager->deleteAccount(aid); });
}
