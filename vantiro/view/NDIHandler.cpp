#include "NDIHandler.h"

#include <AppLog.h>

NDIHandler *ndiHandler = nullptr;
int freeRtspThreadCnt = 0;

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
