// Fuzz target: the update configuration "CamUpdate.cfg" as downloaded. The
// input is written to a file of its own (the settings reader caches by path)
// and read for the seven families; every family then either has no URL and no
// local path, or an http/https URL whose local package name is safe and lies in
// its family's folder. The version rule runs on the versions read.
#include "CoreUtil.h"
#include "FirmwareFolders.h"
#include "FirmwareUpdateConfig.h"

#include <QTemporaryDir>
#include <QTemporaryFile>

#include <cstdint>
#include <cstdlib>

namespace {
void check(bool condition)
{
    if (!condition)
        std::abort();
}

bool safeName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    for (const QChar c : name) {
        const ushort u = c.unicode();
        if (!((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') || u == '.' ||
              u == '_' || u == '-'))
            return false;
    }
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir folder;
    static const QString instance = folder.path() + QStringLiteral("/instance/");
    static std::vector<QString> keys;
    if (keys.empty())
        CoreUtil::getUpperCaseFamilyNames(keys);

    QTemporaryFile file(folder.path() + QStringLiteral("/CamUpdate-XXXXXX.cfg"));
    check(file.open());
    file.write(reinterpret_cast<const char *>(data), qint64(size));
    file.close();

    QVector<FirmwareFamilyEntry> families;
    const int state = FirmwareUpdateConfig::parseUpdateConfig(file.fileName(), instance, keys, families);
    check(state == FirmwareUpdateConfig::StateComplete || state == FirmwareUpdateConfig::StateFamilyMissing);
    check(families.size() == int(keys.size()));
    bool complete = true;
    for (int i = 0; i < families.size(); ++i) {
        const FirmwareFamilyEntry &entry = families[i];
        if (entry.url.isEmpty()) {
            check(entry.localPath.isEmpty());
        } else {
            const QString name = FirmwareUpdateConfig::packageFileName(entry.url);
            check(safeName(name));
            check(entry.localPath == FirmwareFolders::familyFolder(instance, keys[size_t(i)]) + name);
        }
        complete = complete && !entry.version.isEmpty() && !entry.url.isEmpty();
        const QString &other = families[(i + 1) % families.size()].version;
        const int result = FirmwareUpdateConfig::compareVersion(i, entry.version, other);
        check(result >= FirmwareUpdateConfig::NoDeviceVersion &&
              result <= FirmwareUpdateConfig::NewerAvailable);
        FirmwareUpdateConfig::compareDottedVersion(other, entry.version);
    }
    check(complete == (state == FirmwareUpdateConfig::StateComplete));
    return 0;
}
