#include "DeviceListFile.h"

#include <AppLog.h>
#include <CameraTexts.h>
#include <CoreUtil.h>
#include <HeldSaveFile.h>

#include <QDir>
#include <QFileDevice>
#include <QFileInfo>
#include <QIODevice>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QRegularExpression>
#include <QTextCodec>
#include <QTextStream>

#include <cerrno>
#include <limits>

namespace {

const QLatin1Char FieldSeparator('|');
const QLatin1String LineEnd("\r\n");
const QLatin1String HostNameKey("HostName");
const QLatin1String GroupNameKey("GroupName");
const QLatin1String GroupUnitsKey("GroupUnits");

// Positions of a device line's fields.
enum Field
{
    FieldName = 0,
    FieldIP,
    FieldMAC,
    FieldPort,
    FieldAccount,
    FieldPassword,
    FieldRemark,
    FieldModel,
    FieldFirmware,
    FieldId,
    FieldExternal,
    TextFieldCount = FieldId
};

// A compact JSON object as one line part. "|" can only stand inside a string
// of it, where \u007c means the same to every JSON reader, so the part never
// splits the line for a reader that looks for "|".
QString jsonPart(const QJsonObject &object)
{
    QString text = QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
    text.replace(FieldSeparator, QLatin1String("\\u007c"));
    return text;
}

// The characters that would split a device line or its file line.
QString lineSafe(const QString &field)
{
    QString text = field;
    for (QChar &c : text) {
        if (c == FieldSeparator || c == QLatin1Char('\r') || c == QLatin1Char('\n'))
            c = QLatin1Char(' ');
    }
    return text;
}

bool allAsciiDigits(const QString &text)
{
    if (text.isEmpty())
        return false;
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

// A decimal port 1..65535 written with digits only ("080" included).
bool isPortText(const QString &text)
{
    if (!allAsciiDigits(text))
        return false;
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok && value >= 1 && value <= 65535;
}

// The id field: an unsigned decimal that fits a device id, else 0.
int readId(const QString &text)
{
    bool ok = false;
    const uint value = text.toUInt(&ok, 10);
    if (!ok || value > uint(std::numeric_limits<int>::max()))
        return 0;
    return int(value);
}

// The normalised address when it is a real IPv4 address, else "".
QString readableIP(const QString &text)
{
    const QString normalized = CoreUtil::normalizeIP(text);
    return CoreUtil::isValidIPv4(normalized) ? normalized : QString();
}

// The normalised MAC when it is six pairs of hexadecimal digits, else "".
QString readableMac(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^[0-9A-F]{2}(:[0-9A-F]{2}){5}$"));
    const QString normalized = CoreUtil::normalizeMac(text);
    return form.match(normalized).hasMatch() ? normalized : QString();
}

// Why a device line's texts do not fit what a camera may hold (the device
// dialog's field lengths); empty when they fit.
QString tooLongText(const QStringList &fields)
{
    const auto over = [&fields](int field, int length) { return fields.at(field).size() > length; };
    if (over(FieldName, DeviceListFile::MaxNameLength))
        return DeviceListFile::tr("The camera name is longer than %1 characters.")
            .arg(DeviceListFile::MaxNameLength);
    if (over(FieldAccount, DeviceListFile::MaxAccountLength))
        return DeviceListFile::tr("The camera account is longer than %1 characters.")
            .arg(DeviceListFile::MaxAccountLength);
    if (over(FieldPassword, DeviceListFile::MaxAccountLength))
        return DeviceListFile::tr("The camera password is longer than %1 characters.")
            .arg(DeviceListFile::MaxAccountLength);
    if (over(FieldRemark, DeviceListFile::MaxAccountLength))
        return DeviceListFile::tr("The remark is longer than %1 characters.")
            .arg(DeviceListFile::MaxAccountLength);
    if (over(FieldModel, DeviceListFile::MaxModelLength))
        return DeviceListFile::tr("The camera model is longer than %1 characters.")
            .arg(DeviceListFile::MaxModelLength);
    if (over(FieldFirmware, DeviceListFile::MaxModelLength))
        return DeviceListFile::tr("The firmware version is longer than %1 characters.")
            .arg(DeviceListFile::MaxModelLength);
    return QString();
}

// The member ids of a group line, keeping only positive decimal numbers.
QString readGroupUnits(const QString &units, int lineNumber)
{
    if (units.isEmpty())
        return QString();
    QStringList kept;
    int dropped = 0;
    for (const QString &part : units.split(QLatin1Char(','))) {
        bool ok = false;
        const int id = allAsciiDigits(part) ? part.toInt(&ok, 10) : 0;
        if (ok && id > 0)
            kept << QString::number(id);
        else
            ++dropped;
    }
    if (dropped > 0)
        appLog(3, QStringLiteral(
                      "Read Group data Warning!line=[%1] dropped=[%2] members that are not device ids")
                      .arg(lineNumber)
                      .arg(dropped));
    return kept.join(QLatin1Char(','));
}

QString withoutLoneSurrogates(QString text)
{
    const int size = text.size();
    for (int i = 0; i < size; ++i) {
        const QChar c = text.at(i);
        if (c.isHighSurrogate() && i + 1 < size && text.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        if (c.isSurrogate())
            text[i] = QChar::ReplacementCharacter;
    }
    return text;
}

bool isMissing(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull();
}

// The lines of the whole file, from its start; false (and nothing read) when
// the file cannot be seeked there or is too large.
bool loadLines(QIODevice *file, QStringList &lines)
{
    // A pipe cannot go back to its start, so a second pass would see nothing.
    if (!file || !file->isOpen() || file->isSequential() || !file->seek(0)) {
        appLog(2, QStringLiteral("Seek import file Failed!"));
        return false;
    }
    const qint64 size = file->size();
    QByteArray bytes;
    if (size <= DeviceListFile::MaxFileBytes) {
        // Text mode drops every CR byte, which breaks UTF-16; line ends are
        // handled after decoding.
        const bool textMode = file->isTextModeEnabled();
        file->setTextModeEnabled(false);
        // What the file holds and one byte more, which shows a file that grew
        // since; only then the rest, up to one byte over the limit. (Not a
        // buffer of the limit for every pass over a small file.)
        bytes = file->read(size + 1);
        if (bytes.size() > size)
            bytes += file->read(DeviceListFile::MaxFileBytes + 1 - bytes.size());
        file->setTextModeEnabled(textMode);
    }
    if (size > DeviceListFile::MaxFileBytes || bytes.size() > DeviceListFile::MaxFileBytes) {
        appLog(2, QStringLiteral("Read import file Error!size=[%1] bytes, larger than [%2] bytes")
                      .arg(qMax(size, qint64(bytes.size())))
                      .arg(DeviceListFile::MaxFileBytes));
        return false;
    }
    lines = DeviceListFile::splitLines(DeviceListFile::decodeText(bytes));
    return true;
}

} // namespace

QString DeviceListFile::exportFilePath(const QString &folder)
{
    return exportFilePath(folder, QDateTime::currentDateTime());
}

QString DeviceListFile::exportFilePath(const QString &folder, const QDateTime &localTime)
{
    QString path = folder;
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path + localTime.date().toString(QStringLiteral("yyyyMMdd_")) +
           localTime.time().toString(QStringLiteral("hh-mm-ss")) + QStringLiteral(".csv");
}

QString DeviceListFile::deviceLine(const PTZDevice &device, bool *changed)
{
    const QStringList texts{device.cameraName, device.cameraIP,     device.cameraMAC,
                            device.port,       device.loginAccount, device.password,
                            device.remark,     device.cameraModel,  device.firmwareVer};
    QStringList fields;
    bool anyChanged = false;
    for (const QString &text : texts) {
        fields << lineSafe(text);
        anyChanged = anyChanged || fields.constLast() != text;
    }
    fields << QString::number(uint(device.did));
    if (!device.hostName.isEmpty())
        fields << jsonPart(QJsonObject{{HostNameKey, device.hostName}});
    if (changed)
        *changed = anyChanged;
    return fields.join(FieldSeparator);
}

QString DeviceListFile::groupLine(const PTZGroup &group)
{
    // QJsonObject keeps its keys sorted, which is the file's order.
    return jsonPart(QJsonObject{{GroupNameKey, group.groupName}, {GroupUnitsKey, group.ownCamera}});
}

QStringList DeviceListFile::writeDeviceLines(QTextStream &stream, const DeviceList &devices)
{
    QStringList changedNames;
    for (const PTZDevice &device : devices) {
        bool changed = false;
        stream << deviceLine(device, &changed) << LineEnd;
        if (changed)
            changedNames << device.cameraName;
    }
    return changedNames;
}

void DeviceListFile::writeGroupLines(QTextStream &stream, const QList<PTZGroup> &groups)
{
    for (const PTZGroup &group : groups) {
        const QString line = groupLine(group);
        if (!line.isEmpty())
            stream << line << LineEnd;
    }
}

DeviceListFile::SaveResult DeviceListFile::savePrivateFile(const QString &path, const LineWriter &writeLines,
                                                           QString *errorText)
{
    const auto fail = [&](SaveResult result, const QString &what, const QString &reason) {
        appLog(2, QStringLiteral("DeviceListFile::savePrivateFile ; %1 failed! file=[%2] error=[%3]")
                      .arg(what, path, reason));
        if (errorText)
            *errorText = reason;
        return result;
    };
    // The folder the operator chose, reached level by level: a link on the
    // way is followed only when nobody else can have put it there (another
    // user who may write a folder above it may have swapped it for a link
    // to a private folder of the operator's since it was chosen). The list
    // is made in it new, private from its first byte, and renamed over its
    // name only when complete: a link standing at that name is replaced,
    // never written through.
    const QFileInfo target(path);
    const HeldFolder folder = HeldFolder::reach(target.absolutePath());
    if (!folder.isValid() && (folder.errorCode() == ELOOP || folder.errorCode() == EPERM)) {
        const QString shown = QDir::toNativeSeparators(folder.path());
        fail(SaveResult::FolderRefused, QStringLiteral("Open"),
             folder.errorCode() == ELOOP
                 ? QStringLiteral("%1 leads through a link another user could have put there").arg(shown)
                 : QStringLiteral("%1 leads through a folder of another user's").arg(shown));
        if (errorText)
            *errorText = refusedFolderText(shown);
        return SaveResult::FolderRefused;
    }
    HeldSaveFile file(folder, target.fileName(), 0600);
    if (!file.open())
        return fail(SaveResult::OpenFailed, QStringLiteral("Open"), file.errorString());
    QFile &device = file.device();
    bool written = device.write("\xEF\xBB\xBF", 3) == 3;
    if (written) {
        QTextStream stream(&device);
        stream.setCodec("UTF-8");
        if (writeLines)
            writeLines(stream);
        stream.flush();
        written = stream.status() == QTextStream::Ok;
    }
    written = written && device.flush() && device.error() == QFileDevice::NoError;
    if (!written) {
        const QString reason = device.errorString();
        file.cancel();
        return fail(SaveResult::WriteFailed, QStringLiteral("Write"), reason);
    }
    if (!file.commit())
        return fail(SaveResult::CommitFailed, QStringLiteral("Commit"), file.errorString());
    return SaveResult::Saved;
}

QString DeviceListFile::refusedFolderText(const QString &folder)
{
    return tr("Nothing was exported: the folder %1 leads through a link or a folder that another user could "
              "have put there.")
        .arg(folder);
}

DeviceListFile::SaveResult DeviceListFile::exportFile(const QString &path, const DeviceList &devices,
                                                      const QList<PTZGroup> &groups,
                                                      QStringList *changedDevices, QString *errorText)
{
    QStringList changed;
    const SaveResult result = savePrivateFile(
        path,
        [&](QTextStream &stream) {
            changed = writeDeviceLines(stream, devices);
            writeGroupLines(stream, groups);
        },
        errorText);
    if (changedDevices)
        *changedDevices = changed;
    return result;
}

QString DeviceListFile::decodeText(const QByteArray &bytes)
{
    QString text;
    if (QTextCodec *marked = QTextCodec::codecForUtfText(bytes, nullptr)) {
        text = marked->toUnicode(bytes); // drops the byte-order mark
    } else {
        QTextCodec *utf8 = QTextCodec::codecForName("UTF-8");
        QTextCodec::ConverterState state;
        text = utf8->toUnicode(bytes.constData(), bytes.size(), &state);
        if (state.invalidChars > 0 || state.remainingChars > 0) {
            // Files without a mark that are not UTF-8 were written in the code
            // page of Western Windows systems; Latin-1 would turn its 0x80-0x9F
            // characters (such as the euro sign) into control codes.
            QTextCodec *windows = QTextCodec::codecForName("Windows-1252");
            text = windows ? windows->toUnicode(bytes) : QString::fromLatin1(bytes);
        }
    }
    return withoutLoneSurrogates(text);
}

QStringList DeviceListFile::splitLines(const QString &text)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    if (lines.constLast().isEmpty())
        lines.removeLast(); // the line end of the last line, or an empty text
    for (QString &line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    return lines;
}

QString DeviceListFile::itemError(int lineNumber, const QString &message)
{
    return tr("Item") + QStringLiteral("=[%1],").arg(lineNumber) + tr("ErrorMsg") + QStringLiteral("=[") +
           message + QStringLiteral("]\n");
}

QString DeviceListFile::groupError(int acceptedGroups)
{
    return tr("Group") + QStringLiteral("=[%1],").arg(acceptedGroups) + tr("ErrorMsg") +
           QStringLiteral("=[") + tr("Data formate Error") + QStringLiteral("]\n");
}

bool DeviceListFile::readImportDevices(QIODevice *file, DeviceList &out, QString &errors, int *refused)
{
    if (refused)
        *refused = 0;
    QStringList lines;
    if (!loadLines(file, lines))
        return false;
    const int before = out.size();
    int deviceLines = 0;
    int lineNumber = 0;
    for (const QString &line : qAsConst(lines)) {
        ++lineNumber;
        if (!line.contains(FieldSeparator))
            continue; // a group line
        ++deviceLines;
        const QStringList fields = line.split(FieldSeparator);
        if (fields.size() < TextFieldCount) {
            errors += itemError(lineNumber, tr("Data formate Error"));
            continue;
        }
        if (!isPortText(fields.at(FieldPort))) {
            errors += itemError(lineNumber, tr("Port format Error."));
            continue;
        }
        const QString tooLong = tooLongText(fields);
        if (!tooLong.isEmpty()) {
            errors += itemError(lineNumber, tooLong);
            continue;
        }
        PTZDevice device;
        device.cameraName = fields.at(FieldName);
        device.port = fields.at(FieldPort);
        device.loginAccount = fields.at(FieldAccount);
        device.password = fields.at(FieldPassword);
        device.remark = fields.at(FieldRemark);
        if (fields.size() > FieldId)
            device.did = readId(fields.at(FieldId));
        if (fields.size() > FieldExternal)
            readDeviceExternalData(lineNumber, device, fields.at(FieldExternal));
        if (device.hostName.isEmpty()) {
            device.hostNameType = USE_IP_MODE;
        } else if (!CoreUtil::isValidHostName(device.hostName)) {
            errors += itemError(lineNumber, tr("Hostname format Error."));
            continue;
        }
        const QString address = readableIP(fields.at(FieldIP));
        if (address.isEmpty() && device.hostName.isEmpty()) {
            errors += itemError(lineNumber, tr("IPAddress format Error."));
            continue;
        }
        // The camera's texts enter the record as every reader's do.
        CameraTexts texts;
        texts.source = CameraTexts::FromListFile;
        texts.mac = readableMac(fields.at(FieldMAC));
        texts.model = fields.at(FieldModel);
        texts.firmware = fields.at(FieldFirmware);
        if (!address.isEmpty())
            texts.address = address;
        if (!texts.enterInto(device,
                             QStringLiteral("DeviceListFile::readImportDevices line %1").arg(lineNumber))) {
            errors += itemError(lineNumber, tr("Data formate Error"));
            continue;
        }
        out.append(device);
    }
    if (refused)
        *refused = deviceLines - (out.size() - before);
    return true;
}

void DeviceListFile::readDeviceExternalData(int lineNumber, PTZDevice &device, const QString &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        appLog(2, QStringLiteral("Read Device External data Error!line=[%1] error=[%2]")
                      .arg(lineNumber)
                      .arg(error.errorString()));
        return;
    }
    const QJsonValue hostName = document.object().value(HostNameKey);
    if (isMissing(hostName)) {
        appLog(
            2,
            QStringLiteral("Read Device External Error!line=[%1] error=[HostName isNull]").arg(lineNumber));
        return;
    }
    const QString text = withoutLoneSurrogates(hostName.toString());
    if (!text.isEmpty()) {
        device.hostName = text;
        device.hostNameType = HOST_NAME_UNKNOWN; // looked up again
    }
}

bool DeviceListFile::readImportGroups(QIODevice *file, QList<PTZGroup> &out, QString &errors, int *refused)
{
    if (refused)
        *refused = 0;
    QStringList lines;
    if (!loadLines(file, lines))
        return false;
    int groupLines = 0;
    int lineNumber = 0;
    int accepted = 0;
    for (const QString &line : qAsConst(lines)) {
        ++lineNumber;
        if (line.contains(FieldSeparator))
            continue; // a device line
        ++groupLines;
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(line.toUtf8(), &error);
        if (error.error != QJsonParseError::NoError) {
            appLog(2, QStringLiteral("Read Group data Error!line=[%1] error=[%2]")
                          .arg(lineNumber)
                          .arg(error.errorString()));
            errors += groupError(accepted);
            continue;
        }
        // An array or a scalar has no members, so it fails here.
        const QJsonObject object = document.object();
        const QJsonValue name = object.value(GroupNameKey);
        if (isMissing(name)) {
            appLog(
                2,
                QStringLiteral("Read Group data Error!line=[%1] error=[GroupName isNull]").arg(lineNumber));
            errors += groupError(accepted);
            continue;
        }
        const QJsonValue units = object.value(GroupUnitsKey);
        if (isMissing(units)) {
            appLog(
                2,
                QStringLiteral("Read Group data Error!line=[%1] error=[GroupUnit isNull]").arg(lineNumber));
            errors += groupError(accepted);
            continue;
        }
        PTZGroup group;
        group.groupName = withoutLoneSurrogates(name.toString());
        group.ownCamera = readGroupUnits(units.toString(), lineNumber);
        out.append(group);
        ++accepted;
    }
    if (refused)
        *refused = groupLines - accepted;
    return true;
}
