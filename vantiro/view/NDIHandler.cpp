#include "NDIHandler.h"

#include <AppLog.h>

NDIHandler *ndiHandler = nullptr;

NDIHandler::NDIHandler(DBManager *db, QObject *parent) : QObject(parent), dbManager(db)
{
    appLog(4,
           QStringLiteral("NDIHandler::NDIHandler ; no NDI service program in this build, nothing started"));
}

NDIHandler::~NDIHandler()
{
    appLog(4, QStringLiteral("NDIHandler::~NDIHandler"));
}

void NDIHandler::readyToClose()
{
    closing = true;
    appLog(4, QStringLiteral("NDIHandler::readyToClose"));
}

void NDIHandler::record(const QString &call)
{
    callLog << call;
    appLog(7, QStringLiteral("NDIHandler::%1 (stand-in)").arg(call));
}

void NDIHandler::stopReceive(int did)
{
    record(QStringLiteral("stopReceive(%1)").arg(did));
}

void NDIHandler::addSystemGroup(PTZDevice device)
{
    record(QStringLiteral("addSystemGroup(%1,%2)").arg(device.did).arg(device.ndiGroupName));
}

void NDIHandler::stopReceive()
{
    record(QStringLiteral("stopReceive()"));
}
