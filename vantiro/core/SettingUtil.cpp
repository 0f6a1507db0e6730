/*
 * Lets an ini file for tests replace the limits and switches of the data model.
 * loadTestOverrides() calls readTestValue() once for each value, and that call finds the file, has
 * its folder and the file itself checked, and converts the text on its own, so no state passes
 * from key to key. A failure at one of these stages ends in the default handed in, so a bad entry
 * costs that one value and the rest are still read.
 */
#include "SettingUtil.h"

#include "AppLog.h"
#include "DataFolder.h"

#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

// The closing "/" is part of the result, since testFilePath() appends the bare file name to it.
QString SettingUtil::testFolderPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/TEST/");
}

QString SettingUtil::testFilePath()
{
    return testFolderPath() + QStringLiteral("Test.ini");
}

int SettingUtil::readTestValue(const QString &group, const QString &key, int defaultValue) const
{
    const QString path = testFilePath();
    // Without the file this returns before the folder check, so a start with no overrides leaves
    // no log line.
    if (!QFileInfo::exists(path))
        return defaultValue;
    // Read by its path only where nobody else can have put it: a folder of
    // ours whose way only we and root can change, and no link.
    const CheckedFolder folder = DataFolder::reachLocal(QStringLiteral("TEST"), false);
    // Starts as the folder's own refusal; checkFile() is reached only for a valid folder and is
    // given the same string, so the log line below serves both cases.
    QString problem = folder.problem();
    if (!folder.isValid() ||
        !folder.checkFile(QFileInfo(path).fileName(), CheckedFolder::CheckOnly, &problem)) {
        appLog(3, QStringLiteral("SettingUtil::readTestValue ; %1, keep %2").arg(problem).arg(defaultValue));
        return defaultValue;
    }

    QSettings settings(path, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError) {
        appLog(3, QStringLiteral("SettingUtil::readTestValue ; cannot read [%1] status=[%2], keep %3")
                      .arg(path)
                      .arg(static_cast<int>(settings.status()))
                      .arg(defaultValue));
        return defaultValue;
    }
    settings.beginGroup(group);
    const QVariant value = settings.value(key);
    settings.endGroup();
    if (!value.isValid())
        return defaultValue;

    bool ok = false;
    // Surrounding blanks are dropped and the text must be a whole decimal int: "12.5" and a number
    // too large for int both fail, while "-1" passes and leaves a switch off, as those test for >
    // 0.
    const int number = value.toString().trimmed().toInt(&ok);
    if (!ok) {
        // A typo in the test file must not silently turn a limit into 0.
        appLog(3, QStringLiteral("SettingUtil::readTestValue ; not a number [%1/%2]=[%3], keep %4")
                      .arg(group, key, value.toString())
                      .arg(defaultValue));
        return defaultValue;
    }
    return number;
}

void SettingUtil::loadTestOverrides()
{
    // The Windows build hides the test folder and file; Linux has no hidden
    // attribute (and the folder lives under the user's private data folder).

    const SettingUtil defaults;
    // The fallbacks come from a fresh object, not from this one: if an earlier call had set 5 and
    // the key is now gone, the limit returns to 100.
    maxUserLimit =
        readTestValue(QStringLiteral("1_TestUser"), QStringLiteral("MaxUserSize"), defaults.maxUserLimit);
    maxDeviceLimit = readTestValue(QStringLiteral("2_TestDevice"), QStringLiteral("MaxDeviceSize"),
                                   defaults.maxDeviceLimit);
    maxGroupLimit =
        readTestValue(QStringLiteral("3_TestGroup"), QStringLiteral("MaxGroupSize"), defaults.maxGroupLimit);
    maxGroupContainLimit = readTestValue(QStringLiteral("3_TestGroup"), QStringLiteral("MaxGroupContainSize"),
                                         defaults.maxGroupContainLimit);
    BlockSameIP =
        readTestValue(QStringLiteral("2_TestDevice"), QStringLiteral("BlockSameIP"), defaults.BlockSameIP);
    DisableIPConlictInDB =
        readTestValue(QStringLiteral("4_TestIPConflict"), QStringLiteral("DisableIPConlictInDB"),
                      defaults.DisableIPConlictInDB);
    DisableIPConlictInLAN =
        readTestValue(QStringLiteral("4_TestIPConflict"), QStringLiteral("DisableIPConlictInLAN"),
                      defaults.DisableIPConlictInLAN);
    DisableIPConlictInCGI =
        readTestValue(QStringLiteral("4_TestIPConflict"), QStringLiteral("DisableIPConlictInCGI"),
                      defaults.DisableIPConlictInCGI);

    // Logs the values in effect, so a rejected entry shows up as its default.
    if (QFileInfo::exists(testFilePath())) {
        appLog(4,
               QStringLiteral("SettingUtil::loadTestOverrides ; user=%1 device=%2 group=%3 groupContain=%4 "
                              "BlockSameIP=%5 DisableIPConlictInDB=%6 DisableIPConlictInLAN=%7 "
                              "DisableIPConlictInCGI=%8")
                   .arg(maxUserLimit)
                   .arg(maxDeviceLimit)
                   .arg(maxGroupLimit)
                   .arg(maxGroupContainLimit)
                   .arg(BlockSameIP)
                   .arg(DisableIPConlictInDB)
                   .arg(DisableIPConlictInLAN)
                   .arg(DisableIPConlictInCGI));
    }
}
