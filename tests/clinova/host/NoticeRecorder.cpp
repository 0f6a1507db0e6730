/*
 * Connects to the signals of a notice object and turns each emission into an entry of notices,
 * made of the signal's name and its arguments in order. Tests then ask by signal name through
 * count and last, and use clear to start afresh.
 */
#include "NoticeRecorder.h"

// Connects by signature text, so a plain QObject pointer is enough and the sender's class need not
// be known. A signature that does not match shows up only at run time, as a failed connection. The
// &= lets the remaining connections be tried after a failure, and the result is true only if all
// of them hold.
bool NoticeRecorder::attach(QObject *notice)
{
    bool ok = true;
    ok &= bool(connect(notice, SIGNAL(replyNeedShowRedWarningBorder(int, bool)), this,
                       SLOT(onNeedShowRedWarningBorder(int, bool))));
    ok &= bool(
        connect(notice, SIGNAL(replyUpdateCGIState(int, bool)), this, SLOT(onUpdateCGIState(int, bool))));
    ok &= bool(connect(notice, SIGNAL(replyUpdateConnectSQLServerState(int)), this,
                       SLOT(onUpdateConnectSQLServerState(int))));
    ok &= bool(connect(notice, SIGNAL(replyMedicalRecordText(int, QString)), this,
                       SLOT(onMedicalRecordText(int, QString))));
    ok &= bool(connect(notice, SIGNAL(replyCameraViewMedicalRecordText(int, QString)), this,
                       SLOT(onCameraViewMedicalRecordText(int, QString))));
    ok &= bool(connect(notice, SIGNAL(replyConnectSQLServerState(SQLServerReplyInfo)), this,
                       SLOT(onConnectSQLServerState(SQLServerReplyInfo))));
    return ok;
}

int NoticeRecorder::count(const QString &signal) const
{
    int n = 0;
    for (const Notice &notice : notices)
        n += notice.signal == signal ? 1 : 0;
    return n;
}

QVariantList NoticeRecorder::last(const QString &signal) const
{
    // Searches from the newest entry back. An empty list means no such notice, since the slots
    // below record at least one argument each.
    for (int i = notices.size() - 1; i >= 0; --i) {
        if (notices.at(i).signal == signal)
            return notices.at(i).arguments;
    }
    return {};
}

void NoticeRecorder::clear()
{
    // Both lists are emptied together, so the first SQL reply after a clear again belongs to the
    // first replyConnectSQLServerState notice.
    notices.clear();
    sqlReplies.clear();
}

void NoticeRecorder::onNeedShowRedWarningBorder(int did, bool isRedWarning)
{
    // The name stored must be spelled as in attach, without the parameter list, because count and
    // last compare it as plain text.
    notices.append({QStringLiteral("replyNeedShowRedWarningBorder"), {did, isRedWarning}});
}

void NoticeRecorder::onUpdateCGIState(int did, bool isUpdateCgiResult)
{
    notices.append({QStringLiteral("replyUpdateCGIState"), {did, isUpdateCgiResult}});
}

void NoticeRecorder::onUpdateConnectSQLServerState(int connectSQLServerResult)
{
    notices.append({QStringLiteral("replyUpdateConnectSQLServerState"), {connectSQLServerResult}});
}

void NoticeRecorder::onMedicalRecordText(int did, QString record)
{
    notices.append({QStringLiteral("replyMedicalRecordText"), {did, record}});
}

void NoticeRecorder::onCameraViewMedicalRecordText(int did, QString record)
{
    notices.append({QStringLiteral("replyCameraViewMedicalRecordText"), {did, record}});
}

void NoticeRecorder::onConnectSQLServerState(SQLServerReplyInfo sqlServerReplyInfo)
{
    // The notice keeps only did and resultCode, for comparing like the others; the whole struct
    // goes to sqlReplies for tests that need its other fields.
    notices.append({QStringLiteral("replyConnectSQLServerState"),
                    {sqlServerReplyInfo.did, sqlServerReplyInfo.resultCode}});
    sqlReplies.append(sqlServerReplyInfo);
}
