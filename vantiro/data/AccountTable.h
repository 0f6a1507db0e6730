#pragma once

#include "PTZAccount.h"
#include "RowLookup.h"

#include <QList>
#include <QSqlDatabase>

class QSqlQuery;

// Statements of table Account. Passwords are stored in the form AccountPassword
// gives them; every other column as plain text.
class AccountTable
{
public:
    static const char *const CreateText;

    // Creates the table with the default administrator account, or adds the
    // columns an older table lacks. True when the table was created now.
    bool createTable(QSqlDatabase db);
    // The default administrator: name and password from the settings
    // ([Setting] DefaultAdminName / DefaultAdminPassword, both "qelvo" by default).
    static PTZAccount defaultAdminAccount();

    // On success account.aid holds the new id and account.password the stored form.
    bool insertItem(QSqlDatabase db, PTZAccount &account);
    bool deleteItem(QSqlDatabase db, int aid);
    // All rows in table order; false (out unchanged) when the select fails.
    bool queryAll(QSqlDatabase db, QList<PTZAccount> &out);
    RowLookup queryByAid(QSqlDatabase db, int aid, PTZAccount &out);
    // Updates the row of account.aid, or inserts when there is none. An empty
    // password keeps the stored one. Nothing is inserted after a failed look-up.
    bool updateOrInsert(QSqlDatabase db, PTZAccount &account);
    // Replaces only the stored password of one row (log-in upgrade).
    bool updatePassword(QSqlDatabase db, int aid, const QString &storedForm);
    void makeSnapshotFolder(const PTZAccount &account);

private:
    void readRow(const QSqlQuery &query, PTZAccount &out);
};
