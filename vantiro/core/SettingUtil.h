#pragma once

#include <QString>

// Size limits of the data model and the switches of the IP-conflict checks: fixed
// defaults that the hidden test file "<AppLocalData>/TEST/Test.ini" may override.
// One process-wide object (TemplateUtil<SettingUtil>); written only at start-up.
class SettingUtil
{
public:
    int maxUserLimit = 100;
    int maxDeviceLimit = 256;
    int maxGroupLimit = 64;
    int maxGroupContainLimit = 16;
    int BlockSameIP = 1;
    int DisableIPConlictInDB = 0;
    int DisableIPConlictInLAN = 0;
    int DisableIPConlictInCGI = 0;

    // Callers pass the count the list would have after the change, so a list
    // may reach a limit but not pass it.
    bool isOverUserLimit(int count) const { return count > maxUserLimit; }
    bool isOverDeviceLimit(int count) const { return count > maxDeviceLimit; }
    bool isOverGroupLimit(int count) const { return count > maxGroupLimit; }
    bool isOverGroupContainLimit(int count) const { return count > maxGroupContainLimit; }
    bool isBlockSameIP() const { return BlockSameIP > 0; }
    bool isIPConflictInDBDisabled() const { return DisableIPConlictInDB > 0; }
    bool isIPConflictInLANDisabled() const { return DisableIPConlictInLAN > 0; }
    bool isIPConflictInCGIDisabled() const { return DisableIPConlictInCGI > 0; }

    // One integer of the test file, read afresh; defaultValue when the file or
    // key is absent or the value is not an integer.
    int readTestValue(const QString &group, const QString &key, int defaultValue) const;
    // Reads all eight values; run once by the main window at start-up.
    void loadTestOverrides();

    static QString testFolderPath();
    static QString testFilePath();
};
