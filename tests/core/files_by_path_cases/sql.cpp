// SQL that ATTACHes a database or VACUUMs INTO a file opens or writes that
// file by the path it names: named at the call that runs it when the text
// reaching it is seen (literals, constants, variables of the function), and
// where it stands when it is kept for a call not seen there (marks as in
// qt.cpp).
// clang-format off: the layout is part of the cases.
#include "../files_by_path_sqlite3.h"

#include <QSqlDatabase>
#include <QSqlQuery>

const char AttachText[] = "ATTACH DATABASE ? AS side";

void attach(QSqlDatabase &db, const QString &path)
{
    QSqlQuery query(db);
    query.exec(QStringLiteral("ATTACH DATABASE '%1' AS side").arg(path)); // expect: QSqlQuery::exec ATTACH in attach
    query.prepare(QLatin1String(AttachText)); // expect: QSqlQuery::prepare ATTACH
    const QString vacuum = QStringLiteral("VACUUM INTO '%1'").arg(path);
    query.exec(vacuum); // expect: QSqlQuery::exec VACUUM INTO
    QSqlQuery now(QStringLiteral("attach '") + path + QStringLiteral("' as side"), db); // expect: QSqlQuery ATTACH
    db.exec(QStringLiteral("ATTACH ") + path); // expect: QSqlDatabase::exec ATTACH
    QString text;
    text = QStringLiteral("ATTACH DATABASE :file AS side");
    query.exec(text); // expect: QSqlQuery::exec ATTACH
}

// Kept for a call not seen where it stands.
bool run(QSqlQuery &query, const QString &sql)
{
    return query.exec(sql); // expect: QSqlQuery::exec joined in run from sql
}

const char *const Kept = "ATTACH DATABASE ? AS side"; // expect: SQL ATTACH in Kept

void handedOver(QSqlQuery &query)
{
    run(query, QStringLiteral("attach database 'x.db' as side")); // expect: SQL ATTACH in handedOver // own: run literal=sql
}

void sqlite(sqlite3 *db, sqlite3_stmt **statement)
{
    sqlite3_exec(db, "ATTACH 'x.db' AS side", nullptr, nullptr, nullptr); // expect: sqlite3_exec ATTACH
    sqlite3_prepare_v2(db, "vacuum main into 'copy.db'", -1, statement, nullptr); // expect: sqlite3_prepare_v2 VACUUM INTO
    sqlite3_exec(db, "PRAGMA secure_delete = ON", nullptr, nullptr, nullptr);
}

// Ordinary SQL, and prose that says "attach".
void ordinary(QSqlQuery &query, QSqlDatabase &db)
{
    query.exec(QStringLiteral("SELECT * FROM Account"));
    query.prepare(QStringLiteral("UPDATE deviceGroup SET attachments = ? WHERE gid = ?"));
    query.exec();
    db.exec(QStringLiteral("PRAGMA busy_timeout = 5000"));
    const char *prose = "Attach the camera before the update";
    const char *more = "Files to attach: 3";
    (void)prose;
    (void)more;
}
