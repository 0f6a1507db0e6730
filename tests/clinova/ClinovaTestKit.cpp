#include "ClinovaTestKit.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTextStream>
#include <QVariant>

namespace ClinovaTestKit {

const char *const CreateMedicalTable =
    "CREATE TABLE %1 ( uid INTEGER PRIMARY KEY AUTOINCREMENT,did INTEGER,warningEnable INTEGER,bindingEnable "
    "INTEGER,areaCode TEXT,areaName TEXT,bedNo TEXT,chartNo TEXT,ipdNo TEXT,patientName TEXT)";

namespace {
const QString FixtureConnection = QStringLiteral("ClinovaTestKit");

// Runs body on a connection of its own to "<folder>MedicalDatabase.db".
template<typename Body> void withDatabase(const QString &folder, Body body)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), FixtureConnection);
        db.setDatabaseName(folder + QStringLiteral("MedicalDatabase.db"));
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
        QTextStream out(&file);
        out << "[Setting]\n";
        for (const auto &value : settingValues)
            out << value.first << '=' << value.second << '\n';
    }
    // QSettings keeps a file it read while its size and time stay the same: a
    // rewrite within the same moment gets a later time of its own.
    static QDateTime lastStamp;
    QDateTime stamp = QDateTime::currentDateTime();
    if (lastStamp.isValid() && stamp <= lastStamp)
        stamp = lastStamp.addSecs(1);
    lastStamp = stamp;
    file.flush();
    file.setFileTime(stamp, QFileDevice::FileModificationTime);
}

QList<int> writeBindingRows(const QString &folder, const OrvenaInfoList &rows)
{
    QDir().mkpath(folder);
    QList<int> keys;
    withDatabase(folder, [&](QSqlDatabase &db) {
        QSqlQuery query(db);
        if (!db.tables().contains(QStringLiteral("MedicalTable"), Qt::CaseInsensitive))
            query.exec(QString::fromLatin1(CreateMedicalTable).arg(QStringLiteral("MedicalTable")));
        for (const OrvenaInfo &row : rows) {
            query.prepare(
                QStringLiteral("INSERT INTO MedicalTable (did, warningEnable, bindingEnable, areaCode, "
                               "areaName, bedNo, chartNo, ipdNo, patientName) VALUES (?,?,?,?,?,?,?,?,?)"));
            for (const QVariant &value :
                 QVariantList{row.did, row.warningEnable ? 1 : 0, row.bindingEnable ? 1 : 0, row.areaCode,
                              row.areaName, row.bedNo, row.chartNo, row.ipdNo, row.patientName})
                query.addBindValue(value);
            if (!query.exec())
                qWarning() << "cannot add a binding row:" << query.lastError().text();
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
    return QStringLiteral(CLINOVA_TEST_QM_DIR);
}

bool installTranslation(const QString &folder, const QString &from, const QString &as)
{
    const QString target = QDir(folder).filePath(QStringLiteral("Clinova_%1.qm").arg(as));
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
    const QStringList names = QDir(folder).entryList(QDir::Files, QDir::Name);
    for (const QString &name : names) {
        if (!name.contains(part))
            continue;
        QFile file(QDir(folder).filePath(name));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        lines << QString::fromLatin1(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    return lines;
}

bool ageFile(const QString &path, int days)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    return file.setFileTime(QDateTime::currentDateTime().addDays(-days), QFileDevice::FileModificationTime);
}

} // namespace ClinovaTestKit
