#pragma once

#include "FirmwareFamilyEntry.h"

#include <QString>
#include <QVector>

#include <vector>

// The update configuration "CamUpdate.cfg" and the version rule of the
// firmware update. The file is INI text with one group per model family, named
// by the family's upper-case key ("KS10" .. "SW70"), each with "Version" (the
// firmware on offer) and "Path" (the package URL). A family whose group or
// value is missing, or whose Path is not an http/https URL with a usable file
// name, is missing: it has no URL and no local package path. A file over the
// size limit is not read at all.
class FirmwareUpdateConfig
{
public:
    static constexpr qint64 DefaultMaxFileBytes = 1024 * 1024;
    // autoState values after reading.
    static constexpr int StateComplete = 5;
    static constexpr int StateFamilyMissing = 6;
    // compareVersion results.
    static constexpr int NoDeviceVersion = 3;
    static constexpr int NoServerVersion = 4;
    static constexpr int UpToDate = 5;
    static constexpr int NewerAvailable = 6;

    // Reads the file at cfgPath into families (resized to one entry per key;
    // version, url and localPath are set, the other fields kept) and gives 5
    // when every family has a version and a URL, else 6. Missing families are
    // logged.
    static int parseUpdateConfig(const QString &cfgPath, const QString &instanceFolder,
                                 const std::vector<QString> &familyKeys,
                                 QVector<FirmwareFamilyEntry> &families,
                                 qint64 maxFileBytes = DefaultMaxFileBytes);
    // localPath := <instance>/<FAMILYKEY>/<package file name> for a family with
    // a URL, empty for the others.
    static void setLocalFirmwarePaths(const QString &instanceFolder, const std::vector<QString> &familyKeys,
                                      QVector<FirmwareFamilyEntry> &families);
    // The local file name of a package URL: QUrl::fileName() with every
    // character outside [A-Za-z0-9._-] replaced by "_"; "" when the text is not
    // an http/https URL with a host, or the name is empty, "." or "..".
    static QString packageFileName(const QString &url);

    // -1 the model has no family, 1 its family has a version and a URL, 0 not.
    static int familyHasConfig(const QVector<FirmwareFamilyEntry> &families, const QString &model);
    // The version on offer for the model's family; "" without a family.
    static QString serverVersionOf(const QVector<FirmwareFamilyEntry> &families, const QString &model);

    // 3 no device version, 4 no server version, 5 up to date, 6 newer on offer.
    // Family 6 compares all dotted parts; the other families compare only the
    // digits of the last part, as a number (so 2.0.99 is older than 1.0.100).
    static int compareVersion(int family, const QString &deviceVersion, const QString &serverVersion);
    static int compareVersion(const QVector<FirmwareFamilyEntry> &families, const QString &model,
                              const QString &deviceVersion);
    // The last non-empty "."-separated part; "" when there is none.
    static QString lastVersionPart(const QString &version);
    // True when the device version counts as at least the server version:
    // more parts, or as many parts and not smaller compared part by part as
    // decimal integers (a part that is not a number counts as 0). No parts: false.
    static bool compareDottedVersion(const QString &deviceVersion, const QString &serverVersion);
};
