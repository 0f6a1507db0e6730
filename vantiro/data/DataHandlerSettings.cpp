// DataHandler: the per-device recording-file and preset-cruise settings. A list
// changes only after its row was written (DB_OK); the caller hears false otherwise.
#include "DBManager.h"
#include "DataHandler.h"

#include <QMutexLocker>

#include <algorithm>

void DataHandler::loadRecordingFileInfo()
{
    if (!dbManager)
        return;
    QList<RecordingFileInfo> rows;
    // A failed query leaves the current list as it was. The rows are read into a local list first,
    // so readers of the settings do not wait for the database.
    if (dbManager->queryAllRecordingFileInfo(rows) != DB_OK)
        return;
    QMutexLocker lock(&settingsMutex);
    recordingFileList = rows;
}

void DataHandler::loadPresetCruiseInfo()
{
    if (!dbManager)
        return;
    QList<PresetCruiseInfo> rows;
    if (dbManager->queryAllPresetCruiseInfo(rows) != DB_OK)
        return;
    QMutexLocker lock(&settingsMutex);
    presetCruiseList = rows;
}

bool DataHandler::addRecordingFileInfo(RecordingFileInfo info)
{
    if (!dbManager || dbManager->createOneRecordingFileInfo(info) != DB_OK)
        return false;
    QMutexLocker lock(&settingsMutex);
    // Appended without looking for an entry with the same did; the lookups by did return the first
    // one they meet.
    recordingFileList.append(info);
    return true;
}

bool DataHandler::addPresetCruiseInfo(PresetCruiseInfo info)
{
    if (!dbManager || dbManager->createOnePresetCruiseInfo(info) != DB_OK)
        return false;
    QMutexLocker lock(&settingsMutex);
    presetCruiseList.append(info);
    return true;
}

// The row is written outside the settings lock; the entry is then found again,
// so an entry removed meanwhile is not brought back.
template<typename Info, typename DbWrite>
bool DataHandler::modifySetting(QList<Info> &list, const Info &info, DbWrite dbWrite)
{
    if (!dbManager)
        return false;
    // Entries are matched by uid here, unlike the getters, which search by did.
    const auto sameUid = [&info](const Info &entry) { return entry.uid == info.uid; };
    {
        QMutexLocker lock(&settingsMutex);
        // An unlisted uid is turned away before the database is touched, so no row is written for
        // it.
        if (std::none_of(list.cbegin(), list.cend(), sameUid))
            return false;
    }
    // No lock is held during the write, so other threads can go on reading the settings.
    if (dbWrite(info) != DB_OK)
        return false;
    QMutexLocker lock(&settingsMutex);
    const auto it = std::find_if(list.begin(), list.end(), sameUid);
    // The row has been written by now, so false from here means only that the list no longer has
    // the entry.
    if (it == list.end())
        return false;
    *it = info;
    return true;
}

bool DataHandler::modifyRecordingFileInfo(const RecordingFileInfo &info)
{
    // The lambda uses dbManager without a test of its own because modifySetting checks it before
    // calling.
    return modifySetting(recordingFileList, info,
                         [this](const RecordingFileInfo &i) { return dbManager->writeRecordingFileInfo(i); });
}

bool DataHandler::modifyPresetCruiseInfo(PresetCruiseInfo info)
{
    return modifySetting(presetCruiseList, info,
                         [this](const PresetCruiseInfo &i) { return dbManager->writePresetCruiseInfo(i); });
}

bool DataHandler::setPresetCruiseByDid(int did, QStringList cruise, bool enable)
{
    PresetCruiseInfo info;
    if (!getPresetCruiseData(did, info))
        return false;
    // Works on a copy of the stored entry, so its uid and other fields carry over and
    // modifySetting finds the same entry again.
    info.cruise = cruise;
    info.enable = enable;
    return modifyPresetCruiseInfo(info);
}

// Changes the first entry for did in memory and writes no row, so the next loadRecordingFileInfo
// replaces the value with the stored one. An unknown did changes nothing.
void DataHandler::setRecordingFileFrameRate(int did, int frameRate)
{
    QMutexLocker lock(&settingsMutex);
    for (RecordingFileInfo &entry : recordingFileList) {
        if (entry.did == did) {
            entry.frameRate = frameRate;
            return;
        }
    }
}

// The row goes also when no entry is listed for it.
bool DataHandler::deleteRecordingFileInfo(RecordingFileInfo info)
{
    if (!dbManager || dbManager->deleteRecordingFileInfo(info) != DB_OK)
        return false;
    QMutexLocker lock(&settingsMutex);
    for (int i = 0; i < recordingFileList.size(); ++i) {
        if (recordingFileList.at(i).uid == info.uid) {
            recordingFileList.removeAt(i);
            // Stops at the first match; going on after removeAt would skip the entry that moved
            // into this index.
            break;
        }
    }
    return true;
}

bool DataHandler::deletePresetCruiseInfo(PresetCruiseInfo info)
{
    // The row goes first, so a failed delete keeps the entry listed. Success is also returned when
    // no entry had this uid.
    if (!dbManager || dbManager->deletePresetCruiseInfo(info) != DB_OK)
        return false;
    QMutexLocker lock(&settingsMutex);
    for (int i = 0; i < presetCruiseList.size(); ++i) {
        if (presetCruiseList.at(i).uid == info.uid) {
            presetCruiseList.removeAt(i);
            break;
        }
    }
    return true;
}

// Copies out the first entry for did; on false, out keeps what the caller put in it.
bool DataHandler::getPresetCruiseData(int did, PresetCruiseInfo &out)
{
    QMutexLocker lock(&settingsMutex);
    for (const PresetCruiseInfo &entry : qAsConst(presetCruiseList)) {
        if (entry.did == did) {
            out = entry;
            return true;
        }
    }
    return false;
}

bool DataHandler::getRecordingFileData(int did, RecordingFileInfo &out)
{
    QMutexLocker lock(&settingsMutex);
    for (const RecordingFileInfo &entry : qAsConst(recordingFileList)) {
        if (entry.did == did) {
            out = entry;
            return true;
        }
    }
    return false;
}

QList<RecordingFileInfo> DataHandler::getRecordingFileInfoList()
{
    // Fetched before settingsMutex is taken, because this call locks other lists and may start a
    // pass that writes to the database.
    const DeviceList devices = getPTZDeviceList();
    QList<RecordingFileInfo> result;
    QMutexLocker lock(&settingsMutex);
    for (const PTZDevice &device : devices) {
        // The result follows the display order of the devices, with at most one entry for each.
        // Devices 5, 3, 8 and entries for 3, 5, 9 give the entries of 5 and 3; the one for 9 is
        // left out as it has no device.
        for (const RecordingFileInfo &entry : qAsConst(recordingFileList)) {
            if (entry.did == device.did) {
                result.append(entry);
                break;
            }
        }
    }
    return result;
}

QList<PresetCruiseInfo> DataHandler::getPresetCruiseInfoList()
{
    QMutexLocker lock(&settingsMutex);
    // Returns the entries in list order, including those whose device is not listed, unlike
    // getRecordingFileInfoList.
    return presetCruiseList;
}
