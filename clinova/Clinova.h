#pragma once

#include "SQLServerReplyInfo.h"
#include "clinova_global.h"

#include <QObject>
#include <QString>

// The notice object a host gets from getNoticeSignalObject: it relays what the
// library has to tell the host as its signals. It has no data; each public slot
// emits the signal of the same suffix with its arguments unchanged. Exported
// whole, so a host that links the library may also connect by member-function
// pointer; a host that uses dlopen connects by name.
class CLINOVA_EXPORT Clinova : public QObject
{
    Q_OBJECT

public:
    explicit Clinova(QObject *parent = nullptr);
    ~Clinova() override;

signals:
    void replyNeedShowRedWarningBorder(int did, bool isRedWarning);
    void replyUpdateCGIState(int did, bool isUpdateCgiResult);
    void replyUpdateConnectSQLServerState(int connectSQLServerResult);
    void replyMedicalRecordText(int did, QString record);
    void replyCameraViewMedicalRecordText(int did, QString record);
    void replyConnectSQLServerState(SQLServerReplyInfo sqlServerReplyInfo);

public slots:
    virtual void handleNeedShowRedWarningBorder(int did, bool isRedWarning);
    virtual void handleUpdateCGIState(int did, bool isUpdateCgiResult);
    virtual void handleUpdateConnectSQLServerState(int connectSQLServerResult);
    virtual void handleMedicalRecordText(int did, QString record);
    virtual void handleCameraViewMedicalRecordText(int did, QString record);
    virtual void handleConnectSQLServerState(SQLServerReplyInfo sqlServerReplyInfo);
};
