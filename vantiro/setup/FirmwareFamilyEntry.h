#pragma once

#include <QString>

// What the firmware update keeps about one model family's download (and the
// same shape for the download of the update configuration itself).
struct FirmwareFamilyEntry
{
    qint64 linkId = -1;      // id of the running or finished download; -1 none
    QString localPath;       // where the download is saved (empty: nothing to fetch)
    QString url;             // the family's package URL ("Path")
    QString version;         // the firmware version on offer ("Version")
    bool downloaded = false; // the download succeeded
    bool downloadFailed = false;
    QString firmwarePath;    // the extracted firmware file, empty until extracted
    int progressRow = -1;    // table row showing the download percentage
    int lastPercent = 0;     // last percentage seen (progress logging)
    int nextLogPercent = 10; // next percentage at which progress is logged
};
