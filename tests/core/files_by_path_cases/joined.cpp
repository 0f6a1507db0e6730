// SQL text that is not one string literal: joined from pieces (arg, +, an
// append) or handed over from elsewhere. A piece may ATTACH or VACUUM INTO a
// file by its path (or be SQL of someone else's), so each such run is named
// "... joined"; values go in as bound values, and a piece of the code's own
// (a table's name) gets a row. A function that runs the text it is handed is
// judged at each caller, unless the caller hands one string literal
// ("own: CALLEE literal"). Marks as in qt.cpp.
// clang-format off: the layout is part of the cases.
#include "../files_by_path_sqlite3.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QStringList>

const char SelectText[] = "SELECT * FROM Device WHERE did = ?";
const char *const DeleteText = "DELETE FROM Device WHERE did = ?";
const QString CountText = QStringLiteral("SELECT COUNT(*) FROM Device");
const QString Table = QStringLiteral("Device");
const char *Changeable = "SELECT 1";
QString shared = QStringLiteral("SELECT 2");

void pieces(QSqlQuery &query, QSqlDatabase &db, const QString &name, int did)
{
    query.exec(QStringLiteral("SELECT * FROM Device WHERE name = '%1'").arg(name)); // expect: QSqlQuery::exec joined in pieces
    query.exec(QStringLiteral("SELECT * FROM Device WHERE did = %1").arg(did)); // expect: QSqlQuery::exec joined
    query.prepare(QStringLiteral("SELECT * FROM ") + Table); // expect: QSqlQuery::prepare joined
    QSqlQuery made(QLatin1String("SELECT * FROM Device WHERE name = '") + name + QLatin1Char('\''), db); // expect: QSqlQuery joined
    db.exec(QStringLiteral("DELETE FROM %1").arg(Table)); // expect: QSqlDatabase::exec joined
    QString text = QStringLiteral("SELECT * FROM Device");
    text += QStringLiteral(" WHERE did = 1");
    query.exec(text); // expect: QSqlQuery::exec joined
    QString appended = QStringLiteral("SELECT 1");
    appended.append(name);
    query.exec(appended); // expect: QSqlQuery::exec joined
    QString replaced;
    replaced = QStringLiteral("SELECT 1");
    replaced = name;
    query.exec(replaced); // expect: QSqlQuery::exec joined
    query.exec(QStringList{QStringLiteral("SELECT 1"), name}.join(QLatin1Char(' '))); // expect: QSqlQuery::exec joined
    query.exec(QString::fromLatin1(Changeable)); // expect: QSqlQuery::exec joined
    query.exec(shared); // expect: QSqlQuery::exec joined
    QString aliased = QStringLiteral("SELECT 1");
    QString &alias = aliased;
    alias += name;
    query.exec(aliased); // expect: QSqlQuery::exec joined
}

// A model runs the query it is given.
void models(QSqlQueryModel &model, QSqlDatabase &db, const QString &name, const QSqlQuery &query)
{
    model.setQuery(QStringLiteral("SELECT * FROM Device WHERE name = '%1'").arg(name), db); // expect: QSqlQueryModel::setQuery joined in models
    model.setQuery(QStringLiteral("SELECT * FROM Device"), db);
    model.setQuery(query);
}

// Handed over: named where it is run, from the parameter it comes from.
bool runText(QSqlQuery &query, const QString &sql)
{
    return query.exec(sql); // expect: QSqlQuery::exec joined in runText from sql
}

void callers(QSqlQuery &query, const QString &name)
{
    runText(query, QStringLiteral("SELECT 1")); // own: runText literal=sql from -
    runText(query, QLatin1String(SelectText)); // own: runText literal=sql
    runText(query, QStringLiteral("SELECT %1").arg(name)); // own: runText from name
    runText(query, Table + name); // own: runText from name
}

void sqlite(sqlite3 *db, sqlite3_stmt **statement, const QByteArray &text)
{
    sqlite3_exec(db, text.constData(), nullptr, nullptr, nullptr); // expect: sqlite3_exec joined
    sqlite3_prepare_v2(db, "SELECT 1", -1, statement, nullptr);
    const QByteArray fixed = "SELECT 2";
    sqlite3_prepare_v2(db, fixed.constData(), -1, statement, nullptr);
}

// One string literal, or empty text: nothing.
void literals(QSqlQuery &query, QSqlDatabase &db, bool binding, int did)
{
    query.exec(QStringLiteral("SELECT * FROM Device"));
    query.prepare(QLatin1String(SelectText));
    query.addBindValue(did);
    query.exec();
    query.prepare(QString::fromLatin1(DeleteText));
    query.exec(CountText);
    query.exec(QString(QLatin1String("SELECT 1")));
    db.exec(QStringLiteral("PRAGMA secure_delete = ON"));
    db.exec();
    const QString statement = binding ? QStringLiteral("UPDATE Device SET a = ? WHERE did = ?")
                                      : QStringLiteral("UPDATE Device SET b = ? WHERE did = ?");
    query.prepare(statement);
    QString text;
    text = QStringLiteral("SELECT 2");
    query.exec(text);
    QSqlQuery made(QStringLiteral("SELECT 3"), db);
    QSqlQuery empty;
    made.exec(QStringLiteral("SELECT 4"));
}
