#pragma once

#include <SQLServerReplyInfo.h>

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>

// Connects to the notice object's six signals by name, as a host that does not
// link the library must, and records every notice in order.
class NoticeRecorder : public QObject
{
    Q_OBJECT

public:
    struct Notice
    {
        QString signal; // e.g. "replyUpdateCGIState"
        QVariantList arguments;
    };

    // Connects to all six signals; false when one of them is not there.
    bool attach(QObject *notice);

    QList<Notice> notices;
    QList<SQLServerReplyInfo> sqlReplies;

    int count(const QString &signal) const;
    // Arguments of the latest notice of that signal; empty when there is none.
    QVariantList last(const QString &signal) const;
    void clear();

public slots:
    void onNeedShowRedWarningBorder(int did, bool isRedWarning);
    void onUpdateCGIState(int did, bool isUpdateCgiResult);
    void onUpdateConnectSQLServerState(int connectSQLServerResult);
    void onMedicalRecordText(int did, QString record);
    void onCameraViewMedicalRecordText(int did, QString record);
    void onConnectSQLServerState(SQLServerReplyInfo sqlServerReplyInfo);
};
