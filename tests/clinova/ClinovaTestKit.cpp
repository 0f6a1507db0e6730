/*
 * Builds and reads back the files the Clinova tests run on: the settings file, the SQLite binding
 * table, the server description, record databases, translations and logs. The binding table
 * functions all go through withDatabase, which opens a short-lived connection, hands it to a
 * lambda and removes it again, so nothing stays open between calls. Results leave the lambda
 * through captured variables, which keep their starting values when the database can't be opened.
 * For the binding table the folder must end in a slash, because the file name is simply appended.
 */
#include "ClinovaTestKit.h"
#include "TreePaths.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTextStream>
#include <QVariant>

namespace ClinovaTestKit {

// %1 takes the table name. As uid is assigned in rising order, sorting by it gives back the order
// of insertion.
const char *const CreateMedicalTable =
    "CREATE TABLE %1 ( uid INTEGER PRIMARY KEY AUTOINCREMENT,did INTEGER,warningEnable INTEGER,bindingEnable "
    "INTEGER,areaCode TEXT,areaName TEXT,bedNo TEXT,chartNo TEXT,ipdNo TEXT,patientName TEXT)";

namespace {
// A named connection leaves Qt's default one alone. All calls share this name, so a body must not
// call withDatabase again: adding the same name replaces the connection in use.
const QString FixtureConnection = QStringLiteral("ClinovaTestKit");

// Runs body on a connection of its own to "<folder>MedicalDatabase.db".
template<typename Body> void withDatabase(const QString &folder, Body body)
{
    {
        // The inner block ends the life of this handle before removeDatabase, which needs every
        // handle and query on the connection to be gone. Bodies must therefore keep their queries
        // local.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), FixtureConnection);
        db.setDatabaseName(folder + QStringLiteral("MedicalDatabase.db"));
        // SQLite creates a missing file here but not a missing folder, which is why
        // writeBindingRows makes the folder first.
        if (!db.open())
            qWarning() << "cannot open the binding table:" << db.lastError().text();
        else
            body(db);
        db.close();
    }
    QSqlDatabase::removeDatabase(FixtureConnection);
}
} // namespace

void writeSettings(const QString &folder, const QList<QPair<QString, QString>> &settingValues)
{
    QDir().mkpath(folder);
    QFile file(QDir(folder).filePath(QStringLiteral("Vantiro.ini")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        qFatal("cannot write Vantiro.ini");
    {
        // The stream has its own buffer and empties it into the file when this block ends, before
        // the time is set below.
        QTextStream out(&file);
        out << "[Setting]\n";
        for (const auto &value : settingValues)
            out << value.first << '=' << value.second << '\n';
    }
    // QSettings keeps a file it read while its size and time stay the same: a
    // rewrite within the same moment gets a later time of its own.
    static QDateTime lastStamp;
    // Two writes at 10:00:00.000 get the stamps 10:00:00 and 10:00:01; a third at 10:00:00.500 is
    // still behind and gets 10:00:02. The last stamp is shared by all folders.
    QDateTime stamp = QDateTime::currentDateTime();
    if (lastStamp.isValid() && stamp <= lastStamp)
        stamp = lastStamp.addSecs(1);
    lastStamp = stamp;
    // Data still buffered would be written on closing and would replace the time set on the next
    // line.
    file.flush();
    file.setFileTime(stamp, QFileDevice::FileModificationTime);
}

QList<int> writeBindingRows(const QString &folder, const OrvenaInfoList &rows)
{
    QDir().mkpath(folder);
    QList<int> keys;
    withDatabase(folder, [&](QSqlDatabase &db) {
        QSqlQuery query(db);
        // The table is made only when missing, so further calls add to the rows already there.
        if (!db.tables().contains(QStringLiteral("MedicalTable"), Qt::CaseInsensitive))
            query.exec(QString::fromLatin1(CreateMedicalTable).arg(QStringLiteral("MedicalTable")));
        for (const OrvenaInfo &row : rows) {
            query.prepare(
                QStringLiteral("INSERT INTO MedicalTable (did, warningEnable, bindingEnable, areaCode, "
                               "areaName, bedNo, chartNo, ipdNo, patientName) VALUES (?,?,?,?,?,?,?,?,?)"));
            // The values are bound by position and must stay in the order of the column list
            // above. The row's own uid is not stored; the database assigns one.
            for (const QVariant &value :
                 QVariantList{row.did, row.warningEnable ? 1 : 0, row.bindingEnable ? 1 : 0, row.areaCode,
                              row.areaName, row.bedNo, row.chartNo, row.ipdNo, row.patientName})
                query.addBindValue(value);
            if (!query.exec())
                qWarning() << "cannot add a binding row:" << query.lastError().text();
            // A key is added even after a failed insert, so the list stays in step with the rows
            // passed in.
            keys << query.lastInsertId().toInt();
        }
    });
    return keys;
}

OrvenaInfoList readBindingRows(const QString &folder)
{
    OrvenaInfoList rows;
    withDatabase(folder, [&](QSqlDatabase &db) {
        QSqlQuery query(db);
        // Without the table this statement fails, the loop never runs and the caller gets an empty
        // list.
        query.exec(QStringLiteral("SELECT * FROM MedicalTable ORDER BY uid"));
        while (query.next()) {
            OrvenaInfo row;
            row.uid = query.value(QStringLiteral("uid")).toInt();
            row.did = query.value(QStringLiteral("did")).toInt();
            row.warningEnable = query.value(QStringLiteral("warningEnable")).toInt() != 0;
            row.bindingEnable = query.value(QStringLiteral("bindingEnable")).toInt() != 0;
            row.areaCode = query.value(QStringLiteral("areaCode")).toString();
            row.areaName = query.value(QStringLiteral("areaName")).toString();
            row.bedNo = query.value(QStringLiteral("bedNo")).toString();
            row.chartNo = query.value(QStringLiteral("chartNo")).toString();
            row.ipdNo = query.value(QStringLiteral("ipdNo")).toString();
            row.patientName = query.value(QStringLiteral("patientName")).toString();
            rows << row;
        }
    });
    return rows;
}

bool runBindingStatement(const QString &folder, const QString &statement)
{
    // Stays false when the database can't be opened, since the lambda is then not run.
    bool ok = false;
    withDatabase(folder, [&](QSqlDatabase &db) {
        QSqlQuery query(db);
        ok = query.exec(statement);
        if (!ok)
            qWarning() << "binding table statement failed:" << query.lastError().text();
    });
    return ok;
}

bool refuseBindingWrites(const QString &folder, const QString &event)
{
    // With INSERT as the event this makes refuse_INSERT, which aborts each insert with an error
    // while reads go on working. The trigger is stored in the database file, so it also stops
    // writes from other connections. The table must exist already, and a second call for the same
    // event fails because the name is taken.
    return runBindingStatement(folder, QStringLiteral("CREATE TRIGGER refuse_%1 BEFORE %1 ON MedicalTable "
                                                      "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END")
                                           .arg(event));
}

// Every text is derived from did, so a mixed-up row or field shows: did 3 gives A3, Ward 3, B3,
// C3007, I303 and Patient 3.
OrvenaInfo boundRow(int did, bool bindingEnable, bool warningEnable)
{
    OrvenaInfo row;
    row.did = did;
    row.bindingEnable = bindingEnable;
    row.warningEnable = warningEnable;
    row.areaCode = QStringLiteral("A%1").arg(did);
    row.areaName = QStringLiteral("Ward %1").arg(did);
    row.bedNo = QStringLiteral("B%1").arg(did);
    row.chartNo = QStringLiteral("C%1").arg(did * 1000 + 7);
    row.ipdNo = QStringLiteral("I%1").arg(did * 100 + 3);
    row.patientName = QStringLiteral("Patient %1").arg(did);
    return row;
}

QString translationDir()
{
    return CLINOVA_TEST_QM_DIR;
}

bool installTranslation(const QString &folder, const QString &from, const QString &as)
{
    const QString target = QDir(folder).filePath(QStringLiteral("Clinova_%1.qm").arg(as));
    // QFile::copy refuses to overwrite, so an earlier file has to go first. The two language names
    // may differ, which puts one translation in the place of another.
    QFile::remove(target);
    return QFile::copy(QDir(translationDir()).filePath(QStringLiteral("Clinova_%1.qm").arg(from)), target);
}

QString expectedLogFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) +
           QStringLiteral("/Braxel/Log/Vantiro/");
}

QStringList logLines(const QString &folder, const QString &part)
{
    QStringList lines;
    // Sorting by name fixes the order of the lines across files. A missing folder gives no names
    // and so no lines.
    const QStringList names = QDir(folder).entryList(QDir::Files, QDir::Name);
    for (const QString &name : names) {
        if (!name.contains(part))
            continue;
        QFile file(QDir(folder).filePath(name));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        // Latin-1 turns every byte into one character, so no byte is lost, but text beyond ASCII
        // in another encoding won't compare equal to the original. Blank lines are dropped.
        lines << QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    return lines;
}

QByteArray serverInfo(const QString &hostName, const QString &dataSourceName, const QString &tableName,
                      const QString &clientName, const QString &userName, const QString &password)
{
    const QJsonObject db{{QStringLiteral("Type"), QStringLiteral("QODBC")},
                         {QStringLiteral("DataSourceName"), dataSourceName},
                         {QStringLiteral("UserName"), userName},
                         {QStringLiteral("Password"), password},
                         {QStringLiteral("TableName"), tableName}};
    const QJsonObject client{
        {QStringLiteral("CGI_Info"), QJsonObject{{QStringLiteral("HostName"), hostName}}},
        {QStringLiteral("DB_Info"), db}};
    // The client name is the outermost key, with CGI_Info and DB_Info beneath it. The content is
    // JSON although writeServerInfo stores it under an .ini name.
    return QJsonDocument(QJsonObject{{clientName, client}}).toJson(QJsonDocument::Indented);
}

bool writeServerInfo(const QString &folder, const QByteArray &content)
{
    QDir().mkpath(folder);
    QFile file(QDir(folder).filePath(QStringLiteral("PhysicServerInfo.ini")));
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(content) == content.size();
}

bool writeRecordFile(const QString &path, const QString &table, const QStringList &columns,
                     const QList<QMap<QString, QString>> &rows)
{
    const QString connection = QStringLiteral("ClinovaTestKitRecords");
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(path);
        if (db.open()) {
            QSqlQuery query(db);
            // The separator supplies the type for all columns but the last, which gets it from the
            // pattern: a and b become "a TEXT, b TEXT".
            ok = query.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (%2 TEXT)")
                                .arg(table, columns.join(QStringLiteral(" TEXT, "))));
            // Stopping at the first failure keeps its error in the query for the warning below.
            // Rows added before it remain in the file.
            for (const auto &row : rows) {
                if (!ok)
                    break;
                QStringList marks;
                for (int i = 0; i < row.size(); ++i)
                    marks << QStringLiteral("?");
                // Names go into the statement as text, only values are bound. keys() and the loop
                // over the map both run in key order, so each value meets its column; columns a
                // row leaves out become NULL.
                query.prepare(
                    QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                        .arg(table, row.keys().join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
                for (const QString &value : row)
                    query.addBindValue(value);
                ok = query.exec();
            }
            if (!ok)
                qWarning() << "cannot write the record file:" << query.lastError().text();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    return ok;
}

QString sqliteOdbcSource(const QString &path)
{
    // Names the driver directly instead of a configured data source, so the ODBC manager must know
    // a driver called SQLite3.
    return QStringLiteral("DRIVER={SQLite3};Database=%1").arg(path);
}

bool ageFile(const QString &path, int days)
{
    QFile file(path);
    // setFileTime needs an open file, and this mode keeps the content where WriteOnly would empty
    // it. A missing file is created empty.
    if (!file.open(QIODevice::ReadWrite))
        return false;
    return file.setFileTime(QDateTime::currentDateTime().addDays(-days), QFileDevice::FileModificationTime);
}

} // namespace ClinovaTestKit
