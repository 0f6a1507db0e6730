/*
 * Relays notices to the host: loadClinova connects adapter signals to three of these slots, and
 * each slot re-emits within the same call, so host slots connected directly have finished when it
 * returns.
 */
#include "Clinova.h"

Clinova::Clinova(QObject *parent) : QObject(parent) {}

Clinova::~Clinova() = default;

void Clinova::handleNeedShowRedWarningBorder(int did, bool isRedWarning)
{
    emit replyNeedShowRedWarningBorder(did, isRedWarning);
}

void Clinova::handleUpdateCGIState(int did, bool isUpdateCgiResult)
{
    emit replyUpdateCGIState(did, isUpdateCgiResult);
}

void Clinova::handleUpdateConnectSQLServerState(int connectSQLServerResult)
{
    emit replyUpdateConnectSQLServerState(connectSQLServerResult);
}

void Clinova::handleMedicalRecordText(int did, QString record)
{
    emit replyMedicalRecordText(did, record);
}

void Clinova::handleCameraViewMedicalRecordText(int did, QString record)
{
    emit replyCameraViewMedicalRecordText(did, record);
}

// The struct travels by value; a queued connection to the host's slot needs its type registered
// with Qt's meta-type system.
void Clinova::handleConnectSQLServerState(SQLServerReplyInfo sqlServerReplyInfo)
{
    emit replyConnectSQLServerState(sqlServerReplyInfo);
}
