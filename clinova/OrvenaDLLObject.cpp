/*
 * Keeps device-to-bed bindings current with a hospital web service and fetches ventilator records
 * for bound devices. A refresh asks for the area list, then for one patient list per area; when
 * the last list is in and none failed, OrvenaBindingRewrite works out the row changes, which are
 * written here, and its errors are signalled. Record queries go to the SQL Server reader on its
 * own thread and come back through replyConnectSQLServerState. Web requests return a link id at
 * once and signal their result later, from the event loop, under that id.
 */
#include "OrvenaDLLObject.h"

#include "DialogShowMessage.h"
#include "MedicalLog.h"
#include "MedicalResultCode.h"
#include "OrvenaBindingRewrite.h"
#include "OrvenaDbHandler.h"
#include "OrvenaSQLServerHandler.h"
#include "OrvenaSettingFile.h"
#include "OrvenaWebParser.h"
#include "TemplateUtil.h"

#include <CheckedFolder.h>
#include <HeldFolder.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMetaType>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSqlDatabase>
#include <QStandardPaths>
#include <QUrlQuery>

#include <algorithm>

namespace {
const QString DllVersion = QStringLiteral("1.1.1001.0");
const QString DefaultClientName = QStringLiteral("Orvena");

// Begins and ends with a slash, because the URL builders join host, path and operation name
// without adding one.
const QString ServicePath = QStringLiteral("/Pelnor_WS_TEST/WSTemp.asmx/");
// Marks on a reply that the adapter ended it itself.
const char *const TimedOutProperty = "orvenaTimedOut";
const char *const TooLargeProperty = "orvenaBodyTooLarge";

QString method(const char *name)
{
    return QStringLiteral("OrvenaDLLObject::") + QLatin1String(name);
}

QString maskedPassword(const QString &password)
{
    return password.isEmpty() ? QString() : QStringLiteral("***");
}
} // namespace

OrvenaDLLObject::OrvenaDLLObject(const QStringList &clientNameAndDataDir, QObject *parent)
    : BaseDLLObject(parent)
{
    // A missing entry leaves its member at the initial value. Both have to be set before init,
    // which reads the configuration with them.
    if (clientNameAndDataDir.size() > 0)
        clientName = clientNameAndDataDir.at(0);
    if (clientNameAndDataDir.size() > 1)
        dataDir = clientNameAndDataDir.at(1);
    init();
}

OrvenaDLLObject::OrvenaDLLObject(QObject *parent) : BaseDLLObject(parent)
{
    clientName = DefaultClientName;
    dataDir = defaultDataDir();
    init();
}

OrvenaDLLObject::~OrvenaDLLObject()
{
    if (dbHandler) {
        // The name is taken while the handler still exists, and the connection is removed only
        // after the handler is gone: Qt wants no database or query object of a connection left in
        // use when removeDatabase is called.
        const QString name = dbHandler->connectionName();
        delete dbHandler;
        dbHandler = nullptr;
        if (!name.isEmpty())
            QSqlDatabase::removeDatabase(name);
    }
    timeoutTimer.stop();
    if (networkManager) {
        // Pending requests go with it unanswered: nobody is left to answer.
        networkManager->disconnect();
        // Replies are children of their manager and could still signal while being torn down;
        // cutting their links to this object keeps the finished handlers from running on a
        // half-destroyed adapter. The manager was made without a parent, so it has to be deleted
        // here.
        for (QNetworkReply *reply : networkManager->findChildren<QNetworkReply *>())
            reply->disconnect(this);
        networkManager->deleteLater();
        networkManager = nullptr;
    }
    if (sqlServerHandler) {
        // Gives back what connectSQLServerDB took with acquireInstantiate; the reader is not
        // deleted directly.
        TemplateUtil<OrvenaSQLServerHandler>::release();
        sqlServerHandler = nullptr;
    }
}

QString OrvenaDLLObject::defaultDataDir()
{
    // The root folder the adapter was first written for ("/Vantiro/") is not
    // writable on Linux; the Vantiro data folder is.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Vantiro/");
}

// The timer is set up before the configuration is read, because the first request already starts
// it. dbHandler can be made last although the refresh needs it: replies are handled only once the
// event loop runs, after init has returned.
void OrvenaDLLObject::init()
{
    medicalLog(4, QStringLiteral("%1 DLL_VERSION=%2").arg(method("init"), DllVersion));
    displayName = tr("Orvena");
    // Registered by name so that these types can travel through queued connections, as
    // SQLServerReplyInfo does on its way from the reader's thread.
    qRegisterMetaType<AreaCodeAreaNameMap>("AreaCodeAreaNameMap");
    qRegisterMetaType<BedInfoList>("BedInfoList");
    qRegisterMetaType<OrvenaInfoList>("OrvenaInfoList");
    qRegisterMetaType<SQLServerReplyInfo>("SQLServerReplyInfo");
    timeoutTimer.setInterval(requestTimeoutMs);
    timeoutTimer.setSingleShot(true);
    connect(&timeoutTimer, &QTimer::timeout, this, &OrvenaDLLObject::handleRequestTimeout,
            Qt::DirectConnection);
    // No record reader and no refresh without a complete configuration.
    if (readSettingInfo()) {
        connectSQLServerDB();
        requestHisBedAreaList();
    }
    dbHandler = new OrvenaDbHandler(dataPath());
}

// Returns true only for a complete client object, and only then fills connectionParameters. Each
// refusal is logged at level 2 and makes init skip the reader and the first refresh, while the
// binding database is still opened.
bool OrvenaDLLObject::readSettingInfo()
{
    const QString folder = dataPath();
    if (folder.isEmpty()) {
        medicalLog(2, QStringLiteral("%1 ; no data folder or client name, no %2 configuration")
                          .arg(method("readSettingInfo"), OrvenaSettingFile::FileName));
        return false;
    }
    // Joined without a separator, so dataPath has to end in one. The check below needs the
    // opposite: cleanPath turns "/data/Vantiro/" into "/data/Vantiro", which splits into the
    // parent "/data" and the name "Vantiro", where the uncleaned path would give an empty name.
    const QString path = folder + OrvenaSettingFile::FileName;
    // The file holds the database password: made, and read by its path, only
    // in a folder whose way nobody else can change, and never through a link.
    const QFileInfo place(QDir::cleanPath(QFileInfo(folder).absoluteFilePath()));
    const CheckedFolder checked = CheckedFolder::reach(place.path(), place.fileName());
    for (const QString &change : checked.changesSaid())
        medicalLog(2, QStringLiteral("%1 ; %2").arg(method("readSettingInfo"), change));
    // Starts as the folder's own problem, because checkFile, which is handed this text for its
    // reason, is skipped when the folder is not valid.
    QString refusal = checked.problem();
    if (!checked.isValid() ||
        !checked.checkFile(OrvenaSettingFile::FileName, CheckedFolder::CheckOnly, &refusal)) {
        medicalLog(2, QStringLiteral("%1 ; [%2] refused: %3")
                          .arg(method("readSettingInfo"), HeldFolder::printableName(path), refusal));
        return false;
    }
    // A missing file is made from the template and then read like any other; parse decides whether
    // its content is enough. A failed write is only logged, and the read that follows settles the
    // outcome.
    if (!checked.folder().contains(OrvenaSettingFile::FileName)) {
        QString error;
        if (OrvenaSettingFile::writeTemplate(path, &error))
            medicalLog(4, QStringLiteral("%1 ; template written to [%2]")
                              .arg(method("readSettingInfo"), HeldFolder::printableName(path)));
        else
            medicalLog(2, QStringLiteral("%1 ; writing the template [%2] failed: %3")
                              .arg(method("readSettingInfo"), HeldFolder::printableName(path),
                                   HeldFolder::printableName(error)));
    }

    QString text;
    QString error;
    if (!OrvenaSettingFile::readText(path, text, &error)) {
        medicalLog(2, QStringLiteral("%1 ; read [%2] failed: %3")
                          .arg(method("readSettingInfo"), HeldFolder::printableName(path),
                               HeldFolder::printableName(error)));
        return false;
    }
    OrvenaSettingInfo info;
    const OrvenaSettingFile::Status status =
        OrvenaSettingFile::parse(text.toUtf8(), clientName, info, &error);
    if (status == OrvenaSettingFile::Status::NotJson) {
        medicalLog(2, QStringLiteral("%1 ; [%2] is not JSON: %3")
                          .arg(method("readSettingInfo"), HeldFolder::printableName(path),
                               HeldFolder::printableName(error)));
        return false;
    }
    if (status == OrvenaSettingFile::Status::NoClientObject) {
        medicalLog(2,
                   QStringLiteral("Get [%1] Setting Info Error").arg(HeldFolder::printableName(clientName)));
        return false;
    }
    // Taken over before the completeness check, so hostName and the other members also hold what
    // an incomplete object offers. The earlier returns leave them untouched.
    hostName = info.hostName;
    typeName = info.typeName;
    dataSourceName = info.dataSourceName;
    userName = info.userName;
    password = info.password;
    tableName = info.tableName;
    if (status != OrvenaSettingFile::Status::Complete) {
        // The password never reaches the log; an empty one shows as empty.
        medicalLog(
            2, QStringLiteral("Get [%1] Setting Info Error! typeName=[%2], dataSourceName=[%3]userName=[%4],"
                              "password=[%5],tableName=[%6]")
                   .arg(HeldFolder::printableName(clientName), HeldFolder::printableName(typeName),
                        HeldFolder::printableName(dataSourceName), HeldFolder::printableName(userName),
                        maskedPassword(password), HeldFolder::printableName(tableName)));
        return false;
    }
    connectionParameters =
        QStringList{typeName, dataSourceName, userName, password, connectionName, tableName};
    return true;
}

void OrvenaDLLObject::connectSQLServerDB()
{
    // The signal is connected before the thread starts, so a state reported right at the start is
    // not missed. A reader that already exists is kept, and the call then only logs whether its
    // connection is valid.
    if (!sqlServerHandler) {
        sqlServerHandler = TemplateUtil<OrvenaSQLServerHandler>::acquireInstantiate(connectionParameters);
        // Emitted on the reader's thread: the reply crosses into this thread queued.
        connect(sqlServerHandler, &OrvenaSQLServerHandler::replyConnectSQLServerState, this,
                &OrvenaDLLObject::handleConnectSQLServerState);
        sqlServerHandler->start(QThread::InheritPriority);
    }
    if (sqlServerHandler->isValid())
        medicalLog(
            4, QStringLiteral("%1 Connection Orvena SQL Server success!").arg(method("connectSQLServerDB")));
    else
        medicalLog(
            2, QStringLiteral("%1 Connection Orvena SQL Server Failed!").arg(method("connectSQLServerDB")));
}

QUrl OrvenaDLLObject::areaListUrl(const QString &host)
{
    return QUrl(QStringLiteral("http://%1%2getHisBedAreaList").arg(host, ServicePath));
}

QUrl OrvenaDLLObject::patientListUrl(const QString &host, const QString &areaCode)
{
    QUrl url(QStringLiteral("http://%1%2getAreaPatientList").arg(host, ServicePath));
    // Every character but the unreserved ones encoded, so "&", "=", "#" and "+"
    // in a code stay part of it.
    QUrlQuery query;
    // QUrlQuery expects text that is already percent-encoded and leaves a plus sign as it is.
    // Encoded first, the code "A+1" goes out as pAreaCode=A%2B1 and not as something a server may
    // read as a blank.
    query.addQueryItem(QStringLiteral("pAreaCode"), QString::fromLatin1(QUrl::toPercentEncoding(areaCode)));
    url.setQuery(query);
    return url;
}

void OrvenaDLLObject::setRequestTimeoutMs(int ms)
{
    requestTimeoutMs = ms;
    // A running timer starts again with the new length.
    timeoutTimer.setInterval(ms);
}

void OrvenaDLLObject::ensureNetworkManager()
{
    QMutexLocker lock(&networkMutex);
    if (!networkManager)
        networkManager = new QNetworkAccessManager();
    // One timer serves all requests and each new request starts it again, so the limit counts from
    // the latest one. With a limit of 30000 ms, requests sent at 0 s and at 10 s are both ended at
    // 40 s if neither has been answered.
    timeoutTimer.start(requestTimeoutMs);
}

void OrvenaDLLObject::handleRequestTimeout()
{
    // The lock is only tried, so this thread is not blocked: while it is held elsewhere, the
    // timeout is put off by one more interval.
    if (!networkMutex.tryLock()) {
        timeoutTimer.start(requestTimeoutMs);
        return;
    }
    // The manager is detached and the mutex released before any reply is aborted. abort delivers
    // finished at once, and whoever hears of it may call get, which takes the same mutex and must
    // find a null pointer to make a fresh manager instead of using the expired one.
    QNetworkAccessManager *expired = networkManager;
    networkManager = nullptr;
    networkMutex.unlock();
    // Without a manager the timer rests until the next request.
    if (!expired)
        return;
    // Requests still pending are ended here, so their handlers answer (false);
    // a handler may already make a new request on a new manager.
    const QList<QNetworkReply *> replies = expired->findChildren<QNetworkReply *>();
    for (QNetworkReply *reply : replies) {
        if (reply->isFinished())
            continue;
        // Marked before abort, because the finished handler runs inside that call and replyFailure
        // reads the mark there.
        reply->setProperty(TimedOutProperty, true);
        reply->abort();
    }
    expired->disconnect();
    expired->deleteLater();
}

QNetworkReply *OrvenaDLLObject::get(const QUrl &url)
{
    ensureNetworkManager();
    QNetworkReply *reply = networkManager->get(QNetworkRequest(url));
    // The body is outside input: a reply announcing more than the bound, or
    // growing past it, is ended (readyRead comes with every piece, where
    // progress signals are held back).
    auto endWhenTooLarge = [reply] {
        // A reply without a length header gives 0 here and is then judged by the bytes that have
        // arrived. The isFinished test below keeps abort away from a reply that is already over.
        const qint64 announced = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong();
        if ((announced > OrvenaWebParser::MaxBodyBytes ||
             reply->bytesAvailable() > OrvenaWebParser::MaxBodyBytes) &&
            !reply->isFinished()) {
            reply->setProperty(TooLargeProperty, true);
            reply->abort();
        }
    };
    connect(reply, &QNetworkReply::metaDataChanged, this, endWhenTooLarge);
    connect(reply, &QNetworkReply::readyRead, this, endWhenTooLarge);
    return reply;
}

// Judges a finished reply, and the order of the tests matters. A reply ended by the adapter also
// carries Qt's cancel error, so the two marks are asked first to name the real cause. It has to
// run before readAll, since bytesAvailable counts unread data only. For an HTTP status of 302 Qt
// reports no error, so the last test sets failed while code stays 0.
OrvenaDLLObject::ReplyFailure OrvenaDLLObject::replyFailure(QNetworkReply *reply) const
{
    ReplyFailure failure;
    failure.code = int(reply->error());
    if (reply->property(TooLargeProperty).toBool() ||
        reply->bytesAvailable() > OrvenaWebParser::MaxBodyBytes) {
        failure.failed = true;
        failure.text = QStringLiteral("reply body above %1 bytes").arg(OrvenaWebParser::MaxBodyBytes);
    } else if (reply->property(TimedOutProperty).toBool()) {
        failure.failed = true;
        failure.text = QStringLiteral("no answer within %1 ms").arg(requestTimeoutMs);
    } else if (reply->error() != QNetworkReply::NoError) {
        failure.failed = true;
        failure.text = reply->errorString();
    } else {
        // Redirects are not followed; anything but a success is no answer.
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299)) {
            failure.failed = true;
            failure.text = QStringLiteral("HTTP status %1").arg(status.toInt());
        }
    }
    return failure;
}

void OrvenaDLLObject::reportFailure(QNetworkReply *reply, const ReplyFailure &failure)
{
    qCritical("Error: %s", qPrintable(failure.text));
    medicalLog(2, QStringLiteral("Get CGI info Failed! url=[%1] errorCode=[%2] errorMsg=[%3]")
                      .arg(HeldFolder::printableName(reply->url().toString()))
                      .arg(failure.code)
                      .arg(HeldFolder::printableName(failure.text)));
}

void OrvenaDLLObject::reportParseFailure(QNetworkReply *reply, const char *caller, const QString &error)
{
    medicalLog(2, QStringLiteral("%1 ; body refused url=[%2]: %3")
                      .arg(method(caller), HeldFolder::printableName(reply->url().toString()),
                           HeldFolder::printableName(error)));
}

void OrvenaDLLObject::reportSkipped(QNetworkReply *reply, const char *caller, int skipped)
{
    // Entries left out do not make the reply fail; the rest of the list is used, and a count of 0
    // is not logged.
    if (skipped > 0)
        medicalLog(2, QStringLiteral("%1 ; %2 malformed entries left out url=[%3]")
                          .arg(method(caller))
                          .arg(skipped)
                          .arg(HeldFolder::printableName(reply->url().toString())));
}

qint64 OrvenaDLLObject::requestAllAreaBed()
{
    return requestHisBedAreaList();
}

// Starts a full refresh. The caller holds the returned id before replyRequestAllAreaBedResult
// carries it, because the reply finishes from the event loop.
qint64 OrvenaDLLObject::requestHisBedAreaList()
{
    QNetworkReply *reply = get(areaListUrl(hostName));
    const qint64 linkId = utility.nextLinkId();
    connect(
        reply, &QNetworkReply::finished, this, [this, reply, linkId] { handleAreaListReply(reply, linkId); },
        Qt::DirectConnection);
    return linkId;
}

// The result signalled here covers the area list alone: on success parseAreaList has already sent
// the patient requests, whose answers are still to come. A failed or refused list sends none, so
// the binding rows stay as they are.
void OrvenaDLLObject::handleAreaListReply(QNetworkReply *reply, qint64 linkId)
{
    // Deleted later and not at once, since this runs inside the reply's own signal and the reply
    // is still read below.
    reply->deleteLater();
    const ReplyFailure failure = replyFailure(reply);
    bool ok = false;
    if (failure.failed) {
        reportFailure(reply, failure);
    } else {
        // A refused body keeps the data of the previous refresh.
        AreaCodeAreaNameMap areas;
        ok = parseAreaList(reply, reply->readAll(), areas, true);
    }
    emit replyUpdateCGIState(0, ok);
    emit replyRequestAllAreaBedResult(linkId, ok);
}

// Serves two callers. With updateAll the parsed map replaces areaCodeAreaNameMap and the patient
// lists are requested; without it only the out-parameter is filled. The member is touched only
// after the body has been accepted.
bool OrvenaDLLObject::parseAreaList(QNetworkReply *reply, const QByteArray &body, AreaCodeAreaNameMap &map,
                                    bool updateAll)
{
    const OrvenaWebParser::Result result = OrvenaWebParser::parseAreaList(body, map);
    if (!result.ok) {
        reportParseFailure(reply, "parseAreaList", result.error);
        return false;
    }
    reportSkipped(reply, "parseAreaList", result.skipped);
    if (updateAll) {
        areaCodeAreaNameMap = map;
        requestAllAreaPatients();
    }
    return true;
}

// Clearing replyAreaCodeMap lets a new refresh take over from an unfinished one: late replies find
// no entry there and are ignored. An empty area list sends no request, and as the rows are checked
// only after a patient reply, they are not checked then.
void OrvenaDLLObject::requestAllAreaPatients()
{
    // Replies of an earlier refresh still pending are no longer counted.
    areaBedInfoMap.clear();
    replyAreaCodeMap.clear();
    refreshFailed = false;
    // QMap: ascending area code.
    for (auto it = areaCodeAreaNameMap.cbegin(); it != areaCodeAreaNameMap.cend(); ++it)
        requestAreaPatientList(it.key());
}

void OrvenaDLLObject::requestAreaPatientList(const QString &areaCode)
{
    medicalLog(4, QStringLiteral("%1 ; areaCode=[%2]")
                      .arg(method("requestAreaPatientList"), HeldFolder::printableName(areaCode)));
    QNetworkReply *reply = get(patientListUrl(hostName, areaCode));
    // The entries of all areas are made before control returns to the event loop, so the map
    // cannot run empty at the first answer while requests are still to be sent.
    replyAreaCodeMap.insert(reply, areaCode);
    connect(
        reply, &QNetworkReply::finished, this, [this, reply] { handlePatientListReply(reply); },
        Qt::DirectConnection);
}

// Counts a refresh down, and the last reply still known decides what follows. With areas A, B and
// C, if B answers with an error and the others succeed, refreshFailed is set and the last reply
// only logs. Checking the rows anyway would report every binding in B as a missing bed, because
// its list is absent.
void OrvenaDLLObject::handlePatientListReply(QNetworkReply *reply)
{
    reply->deleteLater();
    const auto pending = replyAreaCodeMap.find(reply);
    if (pending == replyAreaCodeMap.end()) {
        medicalLog(4, QStringLiteral("%1 ; reply of an earlier refresh ignored url=[%2]")
                          .arg(method("handlePatientListReply"),
                               HeldFolder::printableName(reply->url().toString())));
        return;
    }
    // Copied before the erase, which invalidates the iterator the code is read from.
    const QString areaCode = pending.value();
    replyAreaCodeMap.erase(pending);

    const ReplyFailure failure = replyFailure(reply);
    if (failure.failed) {
        reportFailure(reply, failure);
        refreshFailed = true;
    } else {
        BedInfoList beds;
        if (parsePatientList(reply, reply->readAll(), beds))
            areaBedInfoMap.insert(areaCode, beds);
        else
            refreshFailed = true;
    }
    if (!replyAreaCodeMap.isEmpty())
        return;
    if (refreshFailed)
        medicalLog(2, QStringLiteral("%1 ; not every area answered, binding rows not checked")
                          .arg(method("handlePatientListReply")));
    else
        updateMedicalDBByLastCGIInfo();
}

bool OrvenaDLLObject::parsePatientList(QNetworkReply *reply, const QByteArray &body, BedInfoList &list)
{
    const OrvenaWebParser::Result result = OrvenaWebParser::parsePatientList(body, list);
    if (!result.ok) {
        reportParseFailure(reply, "parsePatientList", result.error);
        return false;
    }
    reportSkipped(reply, "parsePatientList", result.skipped);
    return true;
}

// Fetches the area list for the caller alone: updateAll is false, so neither the stored map nor
// the binding rows change. On failure the signal carries an empty map, whatever the parser had
// filled in.
qint64 OrvenaDLLObject::requestAllAreaData()
{
    QNetworkReply *reply = get(areaListUrl(hostName));
    const qint64 linkId = utility.nextLinkId();
    connect(
        reply, &QNetworkReply::finished, this,
        [this, reply, linkId] {
            reply->deleteLater();
            const ReplyFailure failure = replyFailure(reply);
            AreaCodeAreaNameMap areas;
            bool ok = false;
            if (failure.failed)
                reportFailure(reply, failure);
            else
                ok = parseAreaList(reply, reply->readAll(), areas, false);
            emit replyAllAreaData(linkId, ok, ok ? areas : AreaCodeAreaNameMap());
        },
        Qt::DirectConnection);
    return linkId;
}

// A query beside the refresh, like requestAllAreaData: the reply is not entered in
// replyAreaCodeMap, and the beds go out in the signal without being stored in areaBedInfoMap.
qint64 OrvenaDLLObject::requestBedDataByAreaCode(const QString &areaCode)
{
    QNetworkReply *reply = get(patientListUrl(hostName, areaCode));
    const qint64 linkId = utility.nextLinkId();
    connect(
        reply, &QNetworkReply::finished, this,
        [this, reply, linkId] {
            reply->deleteLater();
            const ReplyFailure failure = replyFailure(reply);
            BedInfoList beds;
            bool ok = false;
            if (failure.failed)
                reportFailure(reply, failure);
            else
                ok = parsePatientList(reply, reply->readAll(), beds);
            emit replyBedDataByAreaCode(linkId, ok, ok ? beds : BedInfoList());
        },
        Qt::DirectConnection);
    return linkId;
}

// Runs after a refresh in which every area answered. If the rows cannot be read, the plan is made
// from an empty list: nothing is written or reported, and updateErrorDidSet ends up empty, so
// errors known before count as new next time.
void OrvenaDLLObject::updateMedicalDBByLastCGIInfo()
{
    const QString self = method("updateMedicalDBByLastCGIInfo");
    OrvenaInfoList rows;
    const bool readable = dbHandler && dbHandler->queryAllOrvenaInfo(rows) == MedicalResultCode::Success;
    if (!readable)
        rows.clear();
    const OrvenaBindingRewrite::Plan plan =
        OrvenaBindingRewrite::plan(rows, areaCodeAreaNameMap, areaBedInfoMap);

    // One transaction for all rows: a ward-wide change is one sync of the file.
    const bool grouped = !plan.updates.isEmpty() && dbHandler->beginTransaction();
    // Updates exist only when dbHandler has returned rows, so the pointer needs no test in this
    // loop. A row that fails is logged and the loop goes on; the commit afterwards is made all the
    // same. When no transaction could be begun, the rows are still written, just not as a group.
    for (OrvenaBindingRewrite::RowUpdate update : plan.updates) {
        const QString changes = update.changesText(true);
        medicalLog(4, QStringLiteral("%1 update %2 where did=[%3]").arg(self, changes).arg(update.row.did));
        OrvenaInfo &row = update.row;
        if (dbHandler->updateItem(row) != MedicalResultCode::Success)
            medicalLog(
                2,
                QStringLiteral("Update Orvena Data Failed! did=[%1] chartNo=[%2] ipdNo=[%3] patientName=[%4]")
                    .arg(row.did)
                    .arg(maskedForLog(row.chartNo), maskedForLog(row.ipdNo), maskedForLog(row.patientName)));
        else
            medicalLog(4, QStringLiteral("Update Orvena Data  did=[%1] areaCode=[%2] areaName=[%3] update %4")
                              .arg(row.did)
                              .arg(HeldFolder::printableName(row.areaCode),
                                   HeldFolder::printableName(row.areaName), changes));
    }
    if (grouped)
        dbHandler->commitTransaction();
    if (!plan.areaErrors.isEmpty())
        emit replyUpdateErrorAreaOrvenaList(plan.areaErrors);
    if (!plan.bedErrors.isEmpty())
        emit replyUpdateErrorBedOrvenaList(plan.bedErrors);

    // Only bindings that have newly failed lead to a message. If 3 and 7 failed last time and 7
    // and 9 fail now, the box names 9 alone; 3 is forgotten and would be announced again if it
    // failed later. The old set has to be subtracted before the next line replaces it.
    const QSet<int> newErrors = QSet<int>(plan.failedDids).subtract(updateErrorDidSet);
    updateErrorDidSet = plan.failedDids;
    if (!newErrors.isEmpty())
        QTimer::singleShot(updateErrorMessageDelayMs, this,
                           [this, newErrors] { showUpdateErrorMessage(newErrors); });
}

// Started by a timer and not from the reply handler, as the modal box runs an event loop of its
// own. Rows are read afresh by did, so one deleted during the delay is left out. Sorting gives a
// fixed order, which a QSet does not have.
void OrvenaDLLObject::showUpdateErrorMessage(const QSet<int> &dids)
{
    QList<int> ordered = dids.values();
    std::sort(ordered.begin(), ordered.end());
    QString text = tr("Update medical data failed!") + QLatin1Char('\n');
    for (int did : qAsConst(ordered)) {
        OrvenaInfo row;
        if (!dbHandler || dbHandler->queryOrvenaInfoByDid(did, row) != MedicalResultCode::Success)
            continue;
        text += tr("Area") + QStringLiteral(":%1,").arg(row.areaName) + tr("Bed") +
                QStringLiteral(":%1\n").arg(row.bedNo);
    }
    // Shown as plain text: names from the service are not markup. Nothing of
    // this object is touched once the box runs (it may go meanwhile).
    DialogShowMessage box;
    box.setTitleText(tr("Error"));
    box.setMessageText(text);
    box.exec();
}

// An unknown code gives an empty list and also leaves an empty entry in the map, which
// OrvenaBindingRewrite treats like a missing one. During a refresh, areas that have not answered
// yet come back empty.
BedInfoList OrvenaDLLObject::getBedInfoListByAreaCode(const QString &areaCode)
{
    return areaBedInfoMap[areaCode];
}

// Translated on each call, so the name follows a translator installed after init.
QString OrvenaDLLObject::clientDisplayName()
{
    displayName = tr("Orvena");
    return displayName;
}

// Empty when the did has no readable row. Otherwise the text begins like "Area:ICU Bed:12 " with
// translated labels and ends in a blank.
QString OrvenaDLLObject::bindStateText(int did)
{
    OrvenaInfo row;
    if (!dbHandler || dbHandler->queryOrvenaInfoByDid(did, row) != MedicalResultCode::Success)
        return QString();
    return tr("Area") + QLatin1Char(':') + row.areaName + QLatin1Char(' ') + tr("Bed") + QLatin1Char(':') +
           row.bedNo + QLatin1Char(' ') + tr("Anamnesis") + QLatin1Char(':') + row.chartNo +
           QLatin1Char(' ') + tr("Name") + QLatin1Char(':') + row.patientName + QLatin1Char(' ');
}

// The values carry no names, so their position is what identifies them and the order must stay. An
// empty list, not six empty texts, means that no row was read.
QStringList OrvenaDLLObject::bindStateTextList(int did)
{
    OrvenaInfo row;
    if (!dbHandler || dbHandler->queryOrvenaInfoByDid(did, row) != MedicalResultCode::Success)
        return QStringList();
    return {row.areaCode, row.areaName, row.bedNo, row.chartNo, row.ipdNo, row.patientName};
}

// A missing or unreadable row gives the same answer as a binding that is switched off;
// isNeedNoticeMedicalDeviceOffline follows the same rule.
bool OrvenaDLLObject::isBindMedicalDevice(int did)
{
    OrvenaInfo row;
    return dbHandler && dbHandler->queryOrvenaInfoByDid(did, row) == MedicalResultCode::Success &&
           row.bindingEnable;
}

bool OrvenaDLLObject::isNeedNoticeMedicalDeviceOffline(int did)
{
    OrvenaInfo row;
    return dbHandler && dbHandler->queryOrvenaInfoByDid(did, row) == MedicalResultCode::Success &&
           row.warningEnable;
}

void OrvenaDLLObject::getMedicalRecordText(int did)
{
    queryRecord(did, "getMedicalRecordText");
}

void OrvenaDLLObject::getCameraViewMedicalRecordText(int did)
{
    queryRecord(did, "getCameraViewMedicalRecordText");
}

// Both record requests end here, and caller only serves the log: one reply holds the record text
// and the camera-view text together. The answer arrives through replyConnectSQLServerState. An
// unreadable row, an unbound device or an empty chart number ends the call without a signal.
void OrvenaDLLObject::queryRecord(int did, const char *caller)
{
    OrvenaInfo row;
    if (!dbHandler || dbHandler->queryOrvenaInfoByDid(did, row) != MedicalResultCode::Success)
        return;
    // A camera that is not bound, or whose bed has no patient chart, has no
    // record to show: asked, the reader would only answer "no data".
    if (!row.bindingEnable) {
        medicalLog(
            4, QStringLiteral("%1 ; did=[%2] not bound, record not queried").arg(method(caller)).arg(did));
        return;
    }
    if (row.chartNo.isEmpty()) {
        medicalLog(4, QStringLiteral("%1 ; did=[%2] without chart number, record not queried")
                          .arg(method(caller))
                          .arg(did));
        return;
    }
    if (!sqlServerHandler) {
        // Nowhere to queue the query: answer as the reader answers a query it
        // cannot run, after the caller has returned.
        medicalLog(2, QStringLiteral("%1 ; no Orvena SQL Server connection, record of did=[%2] not queried")
                          .arg(method(caller))
                          .arg(did));
        SQLServerReplyInfo reply;
        reply.queryTime = QDateTime::currentDateTime();
        reply.resultCode = MedicalResultCode::NoConnection;
        reply.did = did;
        reply.medicalRecordText =
            QCoreApplication::translate("OrvenaSQLServerHandler", "Connect Orvena SQL Server failed!");
        reply.cameraViewText = reply.medicalRecordText;
        reply.needRedWarning = true;
        QMetaObject::invokeMethod(
            this, [this, reply] { emit replyConnectSQLServerState(reply); }, Qt::QueuedConnection);
        return;
    }
    sqlServerHandler->enqueueQuery(did, row.chartNo);
}

// dids names the devices to keep, and the rows of others are deleted. With rows 1, 2 and 5 and
// dids 2 and 5, row 1 goes; an empty list removes every row. If the rows cannot be read, nothing
// is deleted. All rows are logged before the first deletion, so the log shows the state before it.
void OrvenaDLLObject::syncMedicalDataByDidList(QList<int> dids)
{
    OrvenaInfoList rows;
    if (!dbHandler || dbHandler->queryAllOrvenaInfo(rows) != MedicalResultCode::Success)
        return;
    for (const OrvenaInfo &row : qAsConst(rows)) {
        medicalLog(4,
                   QStringLiteral("Orvena Data  did=[%1] areaCode=[%2] areaName=[%3] bedNo=[%4] chartNo=[%5] "
                                  "ipdNo=[%6] patientName=[%7]")
                       .arg(row.did)
                       .arg(HeldFolder::printableName(row.areaCode), HeldFolder::printableName(row.areaName),
                            HeldFolder::printableName(row.bedNo), maskedForLog(row.chartNo),
                            maskedForLog(row.ipdNo), maskedForLog(row.patientName)));
    }
    const QSet<int> keep(dids.cbegin(), dids.cend());
    for (const OrvenaInfo &row : qAsConst(rows)) {
        if (keep.contains(row.did))
            continue;
        const QString text =
            QStringLiteral("did=[%1] areaCode=[%2] areaName=[%3] bedNo=[%4]")
                .arg(row.did)
                .arg(HeldFolder::printableName(row.areaCode), HeldFolder::printableName(row.areaName),
                     HeldFolder::printableName(row.bedNo));
        if (dbHandler->deleteItem(row.did) != MedicalResultCode::Success)
            medicalLog(2, QStringLiteral("delete Orvena Data Failed! %1").arg(text));
        else
            medicalLog(4, QStringLiteral("delete Orvena Data  %1").arg(text));
    }
}

void OrvenaDLLObject::handleUpdateConnectSQLServerState(int connectSQLServerResult)
{
    emit replyUpdateConnectSQLServerState(connectSQLServerResult);
}

void OrvenaDLLObject::handleQuerySQLServerRecord(int did, QString medicalRecord)
{
    emit replyQuerySQLServerRecord(did, medicalRecord);
}

void OrvenaDLLObject::handleQuerySQLServerCameraViewRecord(int did, QString cameraViewRecord)
{
    emit replyQuerySQLServerCameraViewRecord(did, cameraViewRecord);
}

// Last step of a record query: runs on this object's thread after the queued hand-over from the
// reader and passes the reply on unchanged.
void OrvenaDLLObject::handleConnectSQLServerState(SQLServerReplyInfo sqlServerReplyInfo)
{
    emit replyConnectSQLServerState(sqlServerReplyInfo);
}
