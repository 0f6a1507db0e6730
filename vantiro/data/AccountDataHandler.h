#pragma once

#include "PTZAccount.h"

#include <QObject>

class DBManager;

// Writes one Account row inside a transaction of its own.
class AccountDataHandler : public QObject
{
    Q_OBJECT

public:
    explicit AccountDataHandler(DBManager *db) : manager(db) {}

    // Each is true only when the row write and its commit succeeded.
    bool insertAccount(PTZAccount &account);
    bool updateAccount(PTZAccount &account);
    bool deleteAccount(int aid);

private:
    DBManager *manager = nullptr;
};
