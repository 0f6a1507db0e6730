/*
 * Turns the adapter's JSON configuration into an OrvenaSettingInfo and can create a template of it
 * on disk. Reading takes two steps: readText loads a bounded number of bytes and decodes them to
 * text, and parse takes that text as UTF-8 and reports a Status. templateText builds its JSON from
 * the same section keys that parse looks up, and writeTemplate stores it in a new file. The
 * functions share only constants, and error texts go through setError.
 */
#include "OrvenaSettingFile.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextCodec>
#include <QTextStream>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

const QString OrvenaSettingFile::FileName = QStringLiteral("PhysicServerInfo.ini");
const QString OrvenaSettingFile::TemplateRootKey = QStringLiteral("Orvena");
const QString OrvenaSettingFile::TemplateHostName = QStringLiteral("orvena-ws.invalid");
const QString OrvenaSettingFile::TemplateTypeName = QStringLiteral("QODBC");
const QString OrvenaSettingFile::TemplateDataSourceName =
    QStringLiteral("DRIVER={SQL SERVER};SERVER=orvena-sql.invalid;DATABASE=OrvenaRecords");
const QString OrvenaSettingFile::TemplateUserName = QStringLiteral("braxel");
const QString OrvenaSettingFile::TemplatePassword = QStringLiteral("tusk7093HBQZ");
const QString OrvenaSettingFile::TemplateTableName = QStringLiteral("ventilator_record");

namespace {
const QString CgiInfoKey = QStringLiteral("CGI_Info");
const QString DbInfoKey = QStringLiteral("DB_Info");

// Callers may pass null for error. The text is written only on failure, so after a success it
// still holds whatever the caller had in it.
void setError(QString *error, const QString &text)
{
    if (error)
        *error = text;
}
} // namespace

OrvenaSettingFile::Status OrvenaSettingFile::parse(const QByteArray &utf8, const QString &clientName,
                                                   OrvenaSettingInfo &info, QString *error)
{
    // Reset first, so no value from an earlier parse survives a failure.
    info = OrvenaSettingInfo();
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(utf8, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        setError(error,
                 QStringLiteral("%1 at offset %2").arg(parseError.errorString()).arg(parseError.offset));
        return Status::NotJson;
    }
    // A root that is an array has no member of that name either.
    const QJsonObject client = document.object().value(clientName).toObject();
    // toObject gives an empty object for a missing member or one of another type. An absent name,
    // {"Orvena": 5} and {"Orvena": {}} therefore all end here.
    if (client.isEmpty()) {
        setError(error, QStringLiteral("no object [%1]").arg(clientName));
        return Status::NoClientObject;
    }
    // A missing section needs no test of its own: its values read as empty and isComplete refuses
    // them. A TableName given as the number 5 also reads as empty, giving Incomplete with the
    // other five values filled in.
    const QJsonObject cgi = client.value(CgiInfoKey).toObject();
    const QJsonObject db = client.value(DbInfoKey).toObject();
    info.hostName = cgi.value(QStringLiteral("HostName")).toString();
    info.typeName = db.value(QStringLiteral("Type")).toString();
    info.dataSourceName = db.value(QStringLiteral("DataSourceName")).toString();
    info.userName = db.value(QStringLiteral("UserName")).toString();
    info.password = db.value(QStringLiteral("Password")).toString();
    info.tableName = db.value(QStringLiteral("TableName")).toString();
    if (!info.isComplete()) {
        setError(error, QStringLiteral("a required value is missing, empty or not a text"));
        return Status::Incomplete;
    }
    return Status::Complete;
}

QByteArray OrvenaSettingFile::templateText()
{
    // QJsonObject sorts its keys, so the order written here is not the order in the file;
    // DataSourceName comes first.
    const QJsonObject db{{QStringLiteral("Type"), TemplateTypeName},
                         {QStringLiteral("DataSourceName"), TemplateDataSourceName},
                         {QStringLiteral("UserName"), TemplateUserName},
                         {QStringLiteral("Password"), TemplatePassword},
                         {QStringLiteral("TableName"), TemplateTableName}};
    const QJsonObject cgi{{QStringLiteral("HostName"), TemplateHostName}};
    const QJsonObject client{{CgiInfoKey, cgi}, {DbInfoKey, db}};
    QByteArray text = QJsonDocument(QJsonObject{{TemplateRootKey, client}}).toJson(QJsonDocument::Indented);
    // Indented output already ends in a line end; stripping and adding one gives exactly one.
    while (text.endsWith('\n'))
        text.chop(1);
    return text + '\n';
}

bool OrvenaSettingFile::writeTemplate(const QString &path, QString *error)
{
    // The file holds the database password: created for the user only, and
    // never over an existing file.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    // With O_EXCL an existing path fails here too. errno is read at once, before another call can
    // change it.
    if (fd < 0) {
        setError(error, QString::fromLocal8Bit(::strerror(errno)));
        return false;
    }
    QFile file;
    // From here the QFile owns the descriptor and closes it when it goes out of scope. If open
    // fails it has not taken it over, so it is closed by hand.
    if (!file.open(fd, QIODevice::WriteOnly | QIODevice::Text, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        setError(error, file.errorString());
        return false;
    }
    QTextStream stream(&file);
    stream << QString::fromUtf8(templateText());
    stream.flush();
    // Two buffers lie between the text and the system, the stream's and the file's. A full disk
    // may show only when they are flushed, so both results count.
    if (stream.status() != QTextStream::Ok || !file.flush()) {
        setError(error, file.errorString());
        return false;
    }
    return true;
}

bool OrvenaSettingFile::readText(const QString &path, QString &text, QString *error)
{
    text.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        setError(error, file.errorString());
        return false;
    }
    // Read with a bound, so neither a huge file nor a device without a size
    // is taken whole.
    const QByteArray bytes = file.read(MaxFileBytes + 1);
    // The one extra byte requested tells a full file from an oversized one: 1048576 bytes are
    // accepted, while 1048577 are refused without reading further.
    if (bytes.size() > MaxFileBytes) {
        setError(error, QStringLiteral("more than %1 bytes").arg(MaxFileBytes));
        return false;
    }
    // read returns a plain byte array, so a failed read looks like a short or empty file until the
    // error state is asked.
    if (file.error() != QFileDevice::NoError) {
        setError(error, file.errorString());
        return false;
    }
    text = decodeText(bytes);
    return true;
}

QString OrvenaSettingFile::decodeText(const QByteArray &bytes)
{
    // The leading bytes EF BB BF select UTF-8 and FF FE select UTF-16; without such a mark the
    // locale's codec decodes the bytes.
    return QTextCodec::codecForUtfText(bytes, QTextCodec::codecForLocale())->toUnicode(bytes);
}
