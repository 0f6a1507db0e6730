/*
 * Reads each family's firmware version and package URL from the update configuration and tells
 * whether a device runs something older. parseUpdateConfig() fills one entry per family key, and
 * setLocalFirmwarePaths() derives the save path from each URL. The later lookups use the number
 * from CoreUtil::getModelFamily() as an index into the same list, so the keys must be in the order
 * of those numbers. A model without a usable entry yields "no data" results instead of an error.
 */
#include "FirmwareUpdateConfig.h"

#include "AppLog.h"
#include "CoreUtil.h"
#include "FirmwareFolders.h"
#include "ModelFamilies.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QUrl>

namespace {

// Longest local file name most file systems take.
constexpr int MaxFileNameLength = 255;

// The value as the file holds it: QSettings hands an unquoted value with
// commas back as a list, which is joined again.
QString textValue(const QSettings &settings, const QString &key)
{
    const QVariant value = settings.value(key);
    if (value.type() == QVariant::StringList)
        return value.toStringList().join(QLatin1Char(','));
    return value.toString();
}

// The URL for a log line: no user information and no query.
QString loggedUrl(const QString &url)
{
    return QUrl(url).toString(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment);
}

// All digits of the last dotted part are joined into one number: "1.0.12a3" gives "12a3", then
// "123", then 123. A part without digits counts as 0.
double lastPartNumber(const QString &version)
{
    static const QRegularExpression nonDigits(QStringLiteral("(\\D+)"));
    QString digits = FirmwareUpdateConfig::lastVersionPart(version);
    digits.remove(nonDigits);
    bool ok = false;
    const double number = digits.toDouble(&ok);
    return ok ? number : 0.0;
}

// Stricter than lastPartNumber(): a part that is not a number as a whole counts as 0, so "12b"
// gives 0, as does a number too large for qlonglong.
qlonglong partNumber(const QString &part)
{
    bool ok = false;
    const qlonglong number = part.toLongLong(&ok, 10);
    return ok ? number : 0;
}

int familyOf(const QVector<FirmwareFamilyEntry> &families, const QString &model)
{
    const int family = CoreUtil::getModelFamily(model);
    // The number is about to be used as an index, so one outside the list is treated like an
    // unknown model.
    return family >= 0 && family < families.size() ? family : ModelFamilies::NoFamily;
}

} // namespace

int FirmwareUpdateConfig::parseUpdateConfig(const QString &cfgPath, const QString &instanceFolder,
                                            const std::vector<QString> &familyKeys,
                                            QVector<FirmwareFamilyEntry> &families, qint64 maxFileBytes)
{
    // resize() keeps existing entries. Only version and URL are cleared, so values from an earlier
    // read cannot outlive a file that is now unreadable, while the download state in the entries
    // is left alone.
    families.resize(int(familyKeys.size()));
    for (FirmwareFamilyEntry &entry : families) {
        entry.version.clear();
        entry.url.clear();
    }

    const QFileInfo file(cfgPath);
    // The size is checked before QSettings is created, since that loads and parses the whole file.
    if (!file.isFile() || file.size() > maxFileBytes) {
        appLog(3, QStringLiteral("FirmwareUpdateConfig::parseUpdateConfig ; [%1] not read: %2")
                      .arg(cfgPath,
                           file.isFile()
                               ? QStringLiteral("%1 bytes, more than %2").arg(file.size()).arg(maxFileBytes)
                               : QStringLiteral("not a file")));
    } else {
        const QSettings settings(cfgPath, QSettings::IniFormat);
        for (int i = 0; i < families.size(); ++i) {
            const QString &key = familyKeys[size_t(i)];
            FirmwareFamilyEntry &entry = families[i];
            entry.version = textValue(settings, key + QStringLiteral("/Version"));
            const QString url = textValue(settings, key + QStringLiteral("/Path"));
            // A refused URL is left empty, so the family is listed as missing below although its
            // version is kept. A URL that was empty to begin with gets no line of its own here.
            if (!url.isEmpty() && packageFileName(url).isEmpty()) {
                appLog(3, QStringLiteral(
                              "FirmwareUpdateConfig::parseUpdateConfig ; [%1] Path [%2] refused: not an "
                              "http/https URL with a file name")
                              .arg(key, loggedUrl(url)));
            } else {
                entry.url = url;
            }
        }
    }
    // Also runs when the file was not read: the URLs are empty then, which clears the old local
    // paths.
    setLocalFirmwarePaths(instanceFolder, familyKeys, families);

    QStringList missing;
    for (int i = 0; i < families.size(); ++i) {
        if (families[i].version.isEmpty() || families[i].url.isEmpty())
            missing << familyKeys[size_t(i)];
    }
    if (!missing.isEmpty())
        appLog(3, QStringLiteral(
                      "FirmwareUpdateConfig::parseUpdateConfig ; families without Version or Path: %1")
                      .arg(missing.join(QLatin1Char(','))));
    // A file that was not read ends here too, with every family missing. An empty key list would
    // give StateComplete.
    return missing.isEmpty() ? StateComplete : StateFamilyMissing;
}

void FirmwareUpdateConfig::setLocalFirmwarePaths(const QString &instanceFolder,
                                                 const std::vector<QString> &familyKeys,
                                                 QVector<FirmwareFamilyEntry> &families)
{
    for (int i = 0; i < families.size() && size_t(i) < familyKeys.size(); ++i) {
        FirmwareFamilyEntry &entry = families[i];
        const QString name = packageFileName(entry.url);
        // A family without a package never points at a folder.
        entry.localPath = name.isEmpty()
                              ? QString()
                              : FirmwareFolders::familyFolder(instanceFolder, familyKeys[size_t(i)]) + name;
    }
}

QString FirmwareUpdateConfig::packageFileName(const QString &url)
{
    const QUrl parsed(url, QUrl::StrictMode);
    const QString scheme = parsed.scheme();
    if (!parsed.isValid() || parsed.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return QString();
    QString name = parsed.fileName();
    for (QChar &c : name) {
        const ushort u = c.unicode();
        const bool allowed = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') ||
                             u == '.' || u == '_' || u == '-';
        if (!allowed)
            c = QLatin1Char('_');
    }
    // "." and ".." consist of allowed characters and pass the loop unchanged, but would name a
    // folder, so they need their own test.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
        name.toUtf8().size() > MaxFileNameLength)
        return QString();
    return name;
}

// Returns 1 when the model's family has both version and URL, 0 when either is missing, and -1
// when the model belongs to no family in the list.
int FirmwareUpdateConfig::familyHasConfig(const QVector<FirmwareFamilyEntry> &families, const QString &model)
{
    const int family = familyOf(families, model);
    if (family == ModelFamilies::NoFamily)
        return -1;
    return !families[family].version.isEmpty() && !families[family].url.isEmpty() ? 1 : 0;
}

QString FirmwareUpdateConfig::serverVersionOf(const QVector<FirmwareFamilyEntry> &families,
                                              const QString &model)
{
    const int family = familyOf(families, model);
    return family == ModelFamilies::NoFamily ? QString() : families[family].version;
}

int FirmwareUpdateConfig::compareVersion(int family, const QString &deviceVersion,
                                         const QString &serverVersion)
{
    // The device is tested first, so two empty versions give NoDeviceVersion.
    if (deviceVersion.isEmpty())
        return NoDeviceVersion;
    if (serverVersion.isEmpty())
        return NoServerVersion;
    // Only family 6 is compared part by part. For the others the last part alone decides: device
    // "2.0.5" against server "1.9.7" gives NewerAvailable, because 5 < 7.
    if (family == 6)
        return compareDottedVersion(deviceVersion, serverVersion) ? UpToDate : NewerAvailable;
    return lastPartNumber(deviceVersion) < lastPartNumber(serverVersion) ? NewerAvailable : UpToDate;
}

int FirmwareUpdateConfig::compareVersion(const QVector<FirmwareFamilyEntry> &families, const QString &model,
                                         const QString &deviceVersion)
{
    // For an unknown model serverVersionOf() returns "", so a known device version ends as
    // NoServerVersion.
    return compareVersion(CoreUtil::getModelFamily(model), deviceVersion, serverVersionOf(families, model));
}

QString FirmwareUpdateConfig::lastVersionPart(const QString &version)
{
    // Empty parts are skipped, so "1.2." gives "2" and not "".
    const QStringList parts = version.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    return parts.isEmpty() ? QString() : parts.last();
}

// True means the device is not older than the server.
bool FirmwareUpdateConfig::compareDottedVersion(const QString &deviceVersion, const QString &serverVersion)
{
    const QStringList device = deviceVersion.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    const QStringList server = serverVersion.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    // A different number of parts decides by itself, whatever the values: device "1.2.3" against
    // server "2.0" gives true.
    if (device.size() != server.size())
        return device.size() > server.size();
    if (device.isEmpty())
        return false;
    // The first differing part from the left decides, compared as a number: "1.10" is above "1.9"
    // because 10 > 9. When no part differs, the versions are equal and the result is true.
    for (int i = 0; i < device.size(); ++i) {
        const qlonglong d = partNumber(device.at(i));
        const qlonglong s = partNumber(server.at(i));
        if (d != s)
            return d > s;
    }
    return true;
}
