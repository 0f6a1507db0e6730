// The NDI source table of NDIHandler. Until the service program's source lists
// are read, the table is only what setNDIDeviceMap put there.
#include "NDIHandler.h"

#include <QMutex>
#include <QMutexLocker>

namespace {
// One handler per process, so the table can live here without a new member.
QMutex tableMutex;
QMap<QString, QList<NDIDeviceInfo>> sourceTable;
} // namespace

QMap<QString, QList<NDIDeviceInfo>> NDIHandler::getNDIDeviceMap() const
{
    QMutexLocker locker(&tableMutex);
    return sourceTable;
}

void NDIHandler::setNDIDeviceMap(const QMap<QString, QList<NDIDeviceInfo>> &map)
{
    QMutexLocker locker(&tableMutex);
    sourceTable = map;
}
