#pragma once

#include <OrvenaInfo.h>

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>

// Shared by the in-process tests and the dlopen host: the host's settings file,
// a binding table written straight through SQLite, the test translations and
// the library's log files. Uses no code of the library (only its plain row
// type), so the host can link it without linking Clinova.
namespace ClinovaTestKit {

// The exact table the library creates.
extern const char *const CreateMedicalTable;

// Writes "<folder>/Vantiro.ini" with a [Setting] group holding the values as
// written (so a test can store text where a number belongs).
void writeSettings(const QString &folder, const QList<QPair<QString, QString>> &settingValues);

// Creates (when missing) "<folder>MedicalDatabase.db" with the library's table
// and appends the rows; returns their keys. The connection is closed again.
QList<int> writeBindingRows(const QString &folder, const OrvenaInfoList &rows);
// Every row of the table, by column name, in key order.
OrvenaInfoList readBindingRows(const QString &folder);

// Runs one statement on the binding table's file through a connection of its
// own (e.g. a trigger that refuses writes, or deleting a row behind the
// library's back); false when it fails.
bool runBindingStatement(const QString &folder, const QString &statement);
// A trigger that makes every INSERT or UPDATE (event) of the table fail.
bool refuseBindingWrites(const QString &folder, const QString &event);

// A bound row with distinct texts derived from did.
OrvenaInfo boundRow(int did, bool bindingEnable = true, bool warningEnable = false);

// Folder of the translation files the tests build ("Clinova_en_US.qm",
// "Clinova_zh_TW.qm", and "Clinova_sys.qm" standing in for the system locale's).
QString translationDir();
// Copies the test translation `from` ("en_US", "zh_TW", "sys") into folder as
// "Clinova_<as>.qm".
bool installTranslation(const QString &folder, const QString &from, const QString &as);

// "<Documents>/Braxel/Log/Vantiro/".
QString expectedLogFolder();
// Lines of every file in folder whose name contains part, oldest name first.
QStringList logLines(const QString &folder, const QString &part);

// The configuration object the adapter reads from "PhysicServerInfo.ini": the
// six values under clientName, indented.
QByteArray serverInfo(const QString &hostName, const QString &dataSourceName, const QString &tableName,
                      const QString &clientName = QStringLiteral("Orvena"),
                      const QString &userName = QStringLiteral("reader"),
                      const QString &password = QStringLiteral("Rec0rd-Pass"));
// Writes content as "<folder>PhysicServerInfo.ini" (the folder is made when
// missing); false when it cannot be written.
bool writeServerInfo(const QString &folder, const QByteArray &content);

// An SQLite file holding a ventilator-record table with these columns (TEXT)
// and rows (column name -> value; missing columns stay NULL), written through
// Qt's own SQLite driver. The reader opens it through ODBC with
// sqliteOdbcSource.
bool writeRecordFile(const QString &path, const QString &table, const QStringList &columns,
                     const QList<QMap<QString, QString>> &rows);
QString sqliteOdbcSource(const QString &path);

// Sets a file's modification time days days ago (now minus days calendar days).
bool ageFile(const QString &path, int days);

} // namespace ClinovaTestKit
