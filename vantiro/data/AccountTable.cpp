/*
 * Runs the SQL of table Account on whatever connection the caller passes in, so the statements
 * join a transaction open there. Passwords cross between column and memory form on the way: writes
 * convert with toStoredForm() and hand the marked form back in the account, reads convert in
 * readRow(). Reading also has a side effect on disk, as readRow() makes sure the account's
 * snapshot folder exists. Failures are told apart from missing rows, and updateOrInsert() relies
 * on that difference.
 */
#include "AccountTable.h"

#include "AccountPassword.h"
#include "AppLog.h"
#include "CoreUtil.h"
#include "HeldFolder.h"
#include "OwnMediaFolder.h"

#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>

// readRow() takes the columns by position, so their order is fixed. A new column belongs at the
// end, where ALTER TABLE ADD COLUMN also puts it in an older database; snapshotFolder is at 8
// either way.
const char *const AccountTable::CreateText =
    "CREATE TABLE Account ( aid INTEGER PRIMARY KEY AUTOINCREMENT,userName TEXT UNIQUE NOT NULL,password "
    "TEXT "
    "NOT NULL,email TEXT NOT NULL,type INTEGER NOT NULL,ownGroup TEXT ,ownCamera TEXT , lastLogin TEXT "
    ",snapshotFolder TEXT )";

namespace {
// userName, password and email are NOT NULL: an unset text is stored as "".
QString text(const QString &value)
{
    return value.isNull() ? QStringLiteral("") : value;
}

// Fills the eight placeholders that the insert and the update share, in the same order. The update
// binds aid afterwards as its ninth.
void bindAccount(QSqlQuery &query, const PTZAccount &account, const QString &storedPassword)
{
    query.addBindValue(text(account.userName));
    query.addBindValue(text(storedPassword));
    query.addBindValue(text(account.email));
    query.addBindValue(account.type);
    query.addBindValue(text(account.ownGroup));
    query.addBindValue(text(account.ownCamera));
    query.addBindValue(text(account.lastLogin));
    query.addBindValue(text(account.snapshotFolder));
}

const char *const InsertText = "INSERT INTO Account ( userName, password, email, type, ownGroup, "
                               "ownCamera,lastLogin,snapshotFolder) VALUES ( ?, ?, ?, ?, ?, ?, ? ,?)";
const char *const UpdateText =
    "UPDATE Account SET userName = ?, password = ?, email = ?,type = ?, ownGroup = "
    "?, ownCamera = ? ,  lastLogin = ?, snapshotFolder = ? WHERE aid = ?";
} // namespace

bool AccountTable::createTable(QSqlDatabase db)
{
    // An existing table never gets the default administrator again, so one that was renamed or
    // deleted does not come back at the next start.
    if (db.tables(QSql::Tables).contains(QStringLiteral("Account"))) {
        if (db.record(QStringLiteral("Account")).indexOf(QStringLiteral("snapshotFolder")) < 0) {
            QSqlQuery alter(db);
            alter.exec(QStringLiteral("ALTER TABLE  Account ADD COLUMN snapshotFolder TEXT"));
        }
        return false;
    }
    QSqlQuery create(db);
    if (!create.exec(QLatin1String(CreateText)))
        return false;
    PTZAccount admin = defaultAdminAccount();
    insertItem(db, admin);
    return true;
}

PTZAccount AccountTable::defaultAdminAccount()
{
    PTZAccount admin;
    const QString fallback = QLatin1String(PTZAccount::DefaultAccountName);
    admin.userName =
        CoreUtil::readSettingString(QStringLiteral("Setting"), QStringLiteral("DefaultAdminName"), fallback);
    admin.password = CoreUtil::readSettingString(QStringLiteral("Setting"),
                                                 QStringLiteral("DefaultAdminPassword"), fallback);
    // A setting that is present but empty would give an administrator without a name.
    if (admin.userName.isEmpty())
        admin.userName = fallback;
    return admin;
}

bool AccountTable::insertItem(QSqlDatabase db, PTZAccount &account)
{
    QSqlQuery query(db);
    if (!query.prepare(QLatin1String(InsertText)))
        return false;
    // Converted once and kept: a clear password gets a new random salt at each conversion, so a
    // second call would give a text other than the one in the row.
    const QString stored = AccountPassword::toStoredForm(account.password);
    bindAccount(query, account, stored);
    if (!query.exec())
        return false;
    account.aid = int(query.lastInsertId().toUInt());
    account.password = AccountPassword::fromStoredForm(stored);
    return true;
}

// True also when no row has this aid, since a DELETE that matches nothing still succeeds.
bool AccountTable::deleteItem(QSqlDatabase db, int aid)
{
    QSqlQuery query(db);
    if (!query.prepare(QStringLiteral("DELETE FROM  Account WHERE aid = ?")))
        return false;
    query.addBindValue(aid);
    return query.exec();
}

void AccountTable::readRow(const QSqlQuery &query, PTZAccount &out)
{
    out.aid = int(query.value(0).toUInt());
    out.userName = query.value(1).toString();
    out.password = AccountPassword::fromStoredForm(query.value(2).toString());
    out.email = query.value(3).toString();
    out.type = int(query.value(4).toUInt());
    out.ownGroup = query.value(5).toString();
    out.ownCamera = query.value(6).toString();
    out.lastLogin = query.value(7).toString();
    out.snapshotFolder = query.value(8).toString();
    // Rows from before the column existed hold NULL here, which reads as an empty text. The
    // default goes into out only; the row keeps its value until the account is written again.
    if (out.snapshotFolder.isEmpty())
        out.snapshotFolder = PTZAccount::defaultSnapshotFolder();
    makeSnapshotFolder(out);
}

bool AccountTable::queryAll(QSqlDatabase db, QList<PTZAccount> &out)
{
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("SELECT * FROM Account")))
        return false;
    QList<PTZAccount> rows;
    while (query.next()) {
        PTZAccount account;
        readRow(query, account);
        rows.append(account);
    }
    // A select that fails half-way through leaves the list as it was.
    if (query.lastError().isValid())
        return false;
    out = rows;
    return true;
}

RowLookup AccountTable::queryByAid(QSqlDatabase db, int aid, PTZAccount &out)
{
    QSqlQuery query(db);
    if (!query.prepare(QStringLiteral("SELECT * FROM Account WHERE aid = ?")))
        return RowLookup::Failed;
    query.addBindValue(aid);
    if (!query.exec())
        return RowLookup::Failed;
    // next() gives false both at the end of the rows and on an error; only lastError() tells a
    // missing account from a failed read. out is untouched in either case.
    if (!query.next())
        return query.lastError().isValid() ? RowLookup::Failed : RowLookup::Missing;
    readRow(query, out);
    return RowLookup::Found;
}

// Looks the row up first, because the stored password is needed when the new one is empty and
// because an UPDATE without a matching row would succeed silently. After an insert account.aid is
// the id SQLite gave, which may differ from the one passed in.
bool AccountTable::updateOrInsert(QSqlDatabase db, PTZAccount &account)
{
    PTZAccount existing;
    switch (queryByAid(db, account.aid, existing)) {
    case RowLookup::Failed:
        return false;
    case RowLookup::Missing:
        return insertItem(db, account);
    case RowLookup::Found:
        break;
    }
    QSqlQuery query(db);
    if (!query.prepare(QLatin1String(UpdateText)))
        return false;
    // An empty password field means "unchanged".
    const QString stored = account.password.isEmpty() ? AccountPassword::toStoredForm(existing.password)
                                                      : AccountPassword::toStoredForm(account.password);
    bindAccount(query, account, stored);
    query.addBindValue(account.aid);
    if (!query.exec())
        return false;
    account.password = AccountPassword::fromStoredForm(stored);
    return true;
}

bool AccountTable::updatePassword(QSqlDatabase db, int aid, const QString &storedForm)
{
    QSqlQuery query(db);
    if (!query.prepare(QStringLiteral("UPDATE Account SET password = ? WHERE aid = ?")))
        return false;
    query.addBindValue(storedForm);
    query.addBindValue(aid);
    // The statement also succeeds when no row has this aid, so the count of changed rows decides.
    return query.exec() && query.numRowsAffected() == 1;
}

void AccountTable::makeSnapshotFolder(const PTZAccount &account)
{
    // The program's own picture folder is private to the user, also when an
    // older version left it open to others; a folder the account chose
    // elsewhere is only made when missing, as the umask allows.
    const bool existed = QDir(account.snapshotFolder).exists();
    // A folder that exists goes on to make() only if it is the program's own, to have its access
    // put right. One that exists elsewhere is left alone.
    if (existed && !OwnMediaFolder::holds(account.snapshotFolder))
        return;
    QString refusal;
    const bool made = OwnMediaFolder::make(account.snapshotFolder, &refusal);
    // Only a newly made or refused folder is logged; otherwise reading any account would write a
    // log line.
    if (existed)
        return;
    if (made)
        appLog(7, QStringLiteral("Make root().mkpath OK,Account:[%1] SnapshotDir:[%2]")
                      .arg(HeldFolder::printableName(account.userName), account.snapshotFolder));
    else
        appLog(2, QStringLiteral("Make DirError,Account:[%1] SnapshotDir:[%2] %3, not made")
                      .arg(HeldFolder::printableName(account.userName), account.snapshotFolder, refusal));
}
