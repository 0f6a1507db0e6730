/*
 * Queues usage events, if the user agreed, and uploads them as GA4 JSON events and legacy form
 * hits. The send methods build the bodies and append them to two mutex-guarded queues; run(), on
 * the manager thread, takes items off and starts a pool task for each body. A legacy hit is first
 * stored in SQLite and deleted once its upload is confirmed, so leftovers are sent again at the
 * next start; a GA4 event gets one try. On closing, readyToClose() waits a bounded time for open
 * work and stops the loop; the destructor then joins the thread and the pool.
 */
#include "GoogleAnalyticsManager.h"

#include "GAObject.h"
#include "GAObject_U.h"
#include "GAReachability.h"
#include "GAUploadCancel.h"

#include <AppLog.h>
#include <DataFolder.h>
#include <UserConfigFolder.h>
#include <Util.h>

#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QSysInfo>
#include <QUrl>
#include <QUuid>

GoogleAnalyticsManager *gaManager = nullptr;

namespace {
const char *const connectionName = "GADatabase";
const int storedRowLimit = 1000;

// A string as a JSON string literal, quotes included.
QString jsonString(const QString &text)
{
    // QJsonDocument takes an array or object, not a bare string, so the text is wrapped in a
    // one-element array and the brackets are cut off again. For a"b the array is 8 bytes long, and
    // the middle 6 are the quoted, escaped literal.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

// A value of the legacy form body.
QString formValue(const QString &text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QSettings consentStore()
{
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Braxel"),
                     QStringLiteral("Vantiro"));
}
} // namespace

// Starts no thread: items appended before start() wait in the queues.
GoogleAnalyticsManager::GoogleAnalyticsManager()
    : dbFolder(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
               QStringLiteral("/Vantiro/dbManagement/")),
      cancelToken(std::make_shared<GAUploadCancel>()), reachability(std::make_shared<GAReachability>())
{
    pool.setMaxThreadCount(4);
    readIdentity();
}

GoogleAnalyticsManager::~GoogleAnalyticsManager()
{
    // The flag is cleared before wake(), so a sleeping loop finds it false and leaves.
    runFlag = false;
    wake();
    const int limitMs = closeWaitStepMs * closeWaitSteps;
    if (isRunning() && !wait(QDeadlineTimer(limitMs))) {
        // The loop never blocks on the network; a database call still running
        // is waited for rather than cut off.
        appLog(2, QStringLiteral("%1 thread still running after %2 ms")
                      .arg(QStringLiteral("GoogleAnalyticsManager::~GoogleAnalyticsManager"))
                      .arg(limitMs));
        wait();
    }
    // Cancelled only once the loop has ended, so no task is started after it. The pool must be
    // empty before the members go, because finished tasks call handleUploadResult() on this object
    // directly.
    cancelToken->cancel();
    pool.waitForDone();
    appLog(7, QStringLiteral("GoogleAnalyticsManager::~GoogleAnalyticsManager"));
}

QString GoogleAnalyticsManager::databasePath()
{
    // Repeats the folder that the constructor puts into dbFolder; change both together.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Vantiro/dbManagement/GAUpload.db");
}

void GoogleAnalyticsManager::setCloseWaits(int stepMs, int steps)
{
    // The destructor and each of the two waits in readyToClose() last up to step times steps: 100
    // ms and 30 steps give 3000 ms. Anything below 1 is raised to 1.
    closeWaitStepMs = qMax(1, stepMs);
    closeWaitSteps = qMax(1, steps);
}

void GoogleAnalyticsManager::readIdentity()
{
    const QString group = settingsGroup();
    ids.measureId = Util::readSettingString(group, QStringLiteral("measureId"), defaultMeasureId());
    ids.apiSecret = Util::readSettingString(group, QStringLiteral("api_secret"), defaultApiSecret());
    ids.trackerId = Util::readSettingString(group, QStringLiteral("trackerId"), defaultTrackerId());
    ids.collectUrl = Util::readSettingString(group, QStringLiteral("collectUrl"), defaultCollectUrl());
    // Falls back to the same default as the GA4 address; only the path added by each task class
    // differs.
    ids.collectUrl_U = Util::readSettingString(group, QStringLiteral("collectUrl_U"), defaultCollectUrl());
    // A random id of this installation, kept across runs.
    ids.clientId = Util::readSettingString(group, QStringLiteral("clientId"), QString());
    // Created on the first run and written back at once, so that later runs report under the same
    // id.
    if (ids.clientId.isEmpty()) {
        ids.clientId = QUuid::createUuid().toString(QUuid::WithoutBraces);
        Util::writeSettingString(group, QStringLiteral("clientId"), ids.clientId);
    }
    ids.userId = QSysInfo::machineHostName();
    if (ids.userId.isEmpty())
        ids.userId = QStringLiteral("DefaultUser");
}

// ---- Consent ----

bool GoogleAnalyticsManager::isUserDataCollectAgree()
{
    // Read only where nobody else can have put it: no consent otherwise.
    if (!UserConfigFolder::usable())
        return false;
    // A missing or non-numeric value reads as 0, so consent needs a stored number above zero.
    return consentStore().value(QStringLiteral("UserDataCollectAgree"), 0).toInt() > 0;
}

void GoogleAnalyticsManager::setUserDataCollectAgree(int value)
{
    if (!UserConfigFolder::usable())
        return;
    QSettings store = consentStore();
    store.setValue(QStringLiteral("UserDataCollectAgree"), value);
    // Writes the choice out now instead of leaving it to a later event loop pass.
    store.sync();
    store.value(QStringLiteral("UserDataCollectAgree"));
}

// ---- Bodies ----

QString GoogleAnalyticsManager::appendStringParam(QString params, QString key, QString value) const
{
    // The params text is the inside of a JSON object without its braces, so the comma goes in only
    // between entries: adding b=2 to "a":"1" gives "a":"1","b":"2".
    if (!params.isEmpty())
        params += QLatin1Char(',');
    return params + QStringLiteral("%1:%2").arg(jsonString(key), jsonString(value));
}

QString GoogleAnalyticsManager::appendNumberParam(QString params, QString key, int value) const
{
    // Works like appendStringParam(), but the value stays unquoted and so arrives as a JSON
    // number.
    if (!params.isEmpty())
        params += QLatin1Char(',');
    return params + QStringLiteral("%1:%2").arg(jsonString(key)).arg(value);
}

// Names and ids are escaped here, but params is inserted as it is: it must already be a valid list
// of entries, as the append helpers build it. An empty list gives an empty params object.
QString GoogleAnalyticsManager::makeGABody(QString eventName, QString params) const
{
    // Field names as the collection service publishes them.
    const QString body =
        QStringLiteral("{") + QStringLiteral("\"client_id\":%1,").arg(jsonString(ids.clientId)) +
        QStringLiteral("\"user_id\":%1,").arg(jsonString(ids.userId)) +
        QStringLiteral("\"non_personalized_ads\":false,") + QStringLiteral("\"events\":[{") +
        QStringLiteral("\"name\":%1,").arg(jsonString(eventName)) + QStringLiteral("\"params\":{") + params +
        QStringLiteral("}") + QStringLiteral("}]}");
    appLog(7, QStringLiteral("%1 %2").arg(QStringLiteral("GoogleAnalyticsManager::makeGABody"), body));
    return body;
}

// Every field is form-encoded here except labelWire, which the caller has to encode already;
// makeSafeLabel() output would otherwise be encoded twice.
QString GoogleAnalyticsManager::legacyBody(const QString &category, const QString &action,
                                           const QString &labelWire, const QString &value) const
{
    return QStringLiteral("v=1&t=event") + QStringLiteral("&tid=%1").arg(formValue(ids.trackerId)) +
           QStringLiteral("&cid=%1").arg(formValue(ids.clientId)) +
           QStringLiteral("&ec=%1").arg(formValue(category)) +
           QStringLiteral("&ea=%1").arg(formValue(action)) + QStringLiteral("&el=%1").arg(labelWire) +
           QStringLiteral("&ev=%1").arg(formValue(value));
}

QString GoogleAnalyticsManager::makeGABody_U(int category, QString action, QString label, QString value) const
{
    QString categoryText;
    // An unknown category leaves the text empty, and the hit is still built.
    switch (category) {
    case CategorySystemInfo:
        categoryText = QStringLiteral("SystemInfo");
        break;
    case CategoryButtonClicked:
        categoryText = QStringLiteral("ButtonClicked");
        break;
    case CategoryStayTime:
        categoryText = QStringLiteral("StayTime");
        break;
    case CategoryWindowChange:
        categoryText = QStringLiteral("WindowChange");
        break;
    case CategoryUploadLastData:
        categoryText = QStringLiteral("GoogleAnalytics");
        // Replaces whatever action the caller passed; uploadLastData() passes an empty one.
        action = QStringLiteral("UploadLastData");
        break;
    default:
        break;
    }
    const QString body = legacyBody(categoryText, action, formValue(label), value);
    appLog(7, QStringLiteral("%1 %2").arg(QStringLiteral("GoogleAnalyticsManager::makeGABody_U"), body));
    return body;
}

QString GoogleAnalyticsManager::makeGABodyCustom_U(QString category, QString action, QString label,
                                                   QString value) const
{
    // Takes the category as free text and, unlike makeGABody_U(), does not log the body.
    return legacyBody(category, action, formValue(label), value);
}

// Turns a GA4 params list into one legacy label. For example "status":"on","time":5 first becomes
// status=on,time=5 and then status=on%26time=5, which the server decodes to status=on&time=5.
QString GoogleAnalyticsManager::makeSafeLabel(QString text) const
{
    if (text.isEmpty())
        return text;
    text.replace(QLatin1Char(':'), QLatin1Char('='));
    text.remove(QLatin1Char('"'));
    // Each piece is form-encoded (plain pieces stay as they are); the pieces
    // are joined by an encoded '&'.
    QStringList pieces = text.split(QLatin1Char(','));
    // The equals sign is exempt from encoding so that the pairs stay readable; a plain & as
    // separator would end the label field of the form body.
    for (QString &piece : pieces)
        piece = QString::fromLatin1(QUrl::toPercentEncoding(piece, "="));
    return pieces.join(QStringLiteral("%26"));
}

// ---- Event operations ----

void GoogleAnalyticsManager::sendButtonClicked(QString buttonName, QString extraParams)
{
    // extraParams has to be a list built by the append helpers, without a leading comma. It is
    // added unchanged to the GA4 params and goes through makeSafeLabel() for the legacy label.
    QString params = appendStringParam(QString(), GA_PARAM_BUTTON_NAME, buttonName);
    if (!extraParams.isEmpty())
        params += QLatin1Char(',') + extraParams;
    appendGAItem(GA_ITEM_NEW, makeGABody(GA_EVENT_BUTTON_CLICKED, params));
    appendGAItem_U(GA_ITEM_NEW, legacyBody(QStringLiteral("ButtonClicked"), buttonName,
                                           makeSafeLabel(extraParams), QStringLiteral("1")));
}

void GoogleAnalyticsManager::sendWindowChange(QString windowName, QString extraParams)
{
    // Same scheme as sendButtonClicked(), with the window name under the status key.
    QString params = appendStringParam(QString(), GA_PARAM_STATUS, windowName);
    if (!extraParams.isEmpty())
        params += QLatin1Char(',') + extraParams;
    appendGAItem(GA_ITEM_NEW, makeGABody(GA_EVENT_WINDOW_CHANGE, params));
    appendGAItem_U(GA_ITEM_NEW, legacyBody(QStringLiteral("WindowChange"), windowName,
                                           makeSafeLabel(extraParams), QStringLiteral("1")));
}

void GoogleAnalyticsManager::sendStayTime(QString pageName, uint seconds)
{
    // The page becomes part of the GA4 event name, while the legacy hit carries it as the action
    // and the seconds as the value.
    appendGAItem(GA_ITEM_NEW, makeGABody(QStringLiteral("%1_%2").arg(GA_EVENT_STAY_TIME, pageName),
                                         appendNumberParam(QString(), GA_PARAM_TIME, int(seconds))));
    appendGAItem_U(GA_ITEM_NEW,
                   makeGABody_U(CategoryStayTime, pageName, QString(), QString::number(seconds)));
}

void GoogleAnalyticsManager::sendStringParamEvent(QString eventName, QString key, QString value)
{
    // Goes to the GA4 queue only; a caller that wants a legacy hit as well appends it itself, as
    // sendSystemInfo() does.
    appendGAItem(GA_ITEM_NEW, makeGABody(eventName, appendStringParam(QString(), key, value)));
}

void GoogleAnalyticsManager::sendSystemInfo(QString key, QString value)
{
    // GA4 gets key and value joined in one status text, such as os_linux; the legacy hit keeps
    // them apart as action and label.
    sendStringParamEvent(GA_EVENT_SYSTEM_INFO, GA_PARAM_STATUS, QStringLiteral("%1_%2").arg(key, value));
    appendGAItem_U(GA_ITEM_NEW, makeGABody_U(CategorySystemInfo, key, value, QStringLiteral("1")));
}

void GoogleAnalyticsManager::sendSystemInfoCount(QString name, uint count)
{
    // The number is a parameter of its own in GA4 and the event value in the legacy hit, whose
    // label stays empty.
    QString params = appendStringParam(QString(), GA_PARAM_STATUS, name);
    params = appendNumberParam(params, GA_PARAM_NUMBER, int(count));
    appendGAItem(GA_ITEM_NEW, makeGABody(GA_EVENT_SYSTEM_INFO, params));
    appendGAItem_U(GA_ITEM_NEW, makeGABody_U(CategorySystemInfo, name, QString(), QString::number(count)));
}

void GoogleAnalyticsManager::sendCustomEvent(QString eventName, QString label, QString params)
{
    // params follows the same rule as extraParams in sendButtonClicked(). The label reaches the
    // legacy hit only, as its action.
    appendGAItem(GA_ITEM_NEW, makeGABody(eventName, params));
    appendGAItem_U(GA_ITEM_NEW, legacyBody(eventName, label, makeSafeLabel(params), QStringLiteral("1")));
}

// ---- Queues ----

void GoogleAnalyticsManager::appendGAItem(int kind, QString body)
{
    // Consent is tested when an item is queued; without it the event is dropped, not kept for
    // later.
    if (!isUserDataCollectAgree())
        return;
    {
        QMutexLocker lock(&uploadListMutex);
        uploadList.append({kind, body, 0});
    }
    // Called after the list lock is released. run() takes wakeMutex first and the list locks
    // inside it, so waking with a list lock held could deadlock.
    wake();
}

void GoogleAnalyticsManager::appendGAItem_U(int kind, QString body)
{
    // A confirmed hit leaves the queue file whatever the consent says now.
    if (kind != GA_ITEM_REMOVE && !isUserDataCollectAgree())
        return;
    {
        QMutexLocker lock(&uploadListMutex_U);
        uploadList_U.append({kind, body, 0});
    }
    wake();
}

int GoogleAnalyticsManager::queuedItems() const
{
    QMutexLocker lock(&uploadListMutex);
    return uploadList.size();
}

int GoogleAnalyticsManager::queuedItems_U() const
{
    QMutexLocker lock(&uploadListMutex_U);
    return uploadList_U.size();
}

bool GoogleAnalyticsManager::queuesEmpty() const
{
    // Takes the two locks one after the other, never both at once.
    return queuedItems_U() == 0 && queuedItems() == 0;
}

void GoogleAnalyticsManager::wake()
{
    // Taking the mutex closes the gap between the loop's last look at the queues and its wait: the
    // wake-up comes either before the check or after the wait has begun.
    QMutexLocker lock(&wakeMutex);
    wakeCondition.wakeAll();
}

// ---- Upload loop (manager thread) ----

void GoogleAnalyticsManager::run()
{
    // The queue database lives on this thread only.
    initDB();
    while (runFlag) {
        // Each pass takes at most one item from each queue, so a long backlog in one does not hold
        // up the other.
        const bool legacyDone = processLegacyItem();
        const bool ga4Done = processGA4Item();
        if (legacyDone || ga4Done)
            continue;
        QMutexLocker lock(&wakeMutex);
        // Both conditions are tested again under wakeMutex, because an item or the stop may have
        // arrived since the queues were tried. A spurious wake-up only costs another pass.
        if (runFlag && queuesEmpty())
            wakeCondition.wait(&wakeMutex);
    }
    database.close();
    // Qt wants no QSqlDatabase copy left when a connection is removed, so the member is emptied
    // first.
    database = QSqlDatabase();
    QSqlDatabase::removeDatabase(QLatin1String(connectionName));
}

void GoogleAnalyticsManager::startTask(QRunnable *task)
{
    pool.start(task);
}

void GoogleAnalyticsManager::prepareTask(GAUploadTask &task) const
{
    // The token and the reachability state are shared pointers, so each task keeps them alive for
    // as long as it runs.
    task.setTimeoutMs(uploadTimeoutMs);
    task.setCancel(cancelToken);
    task.setReachability(reachability);
}

// Takes one legacy item and returns whether there was one. A hit counts as running from here until
// its upload fails or its stored row has been dealt with, which is what readyToClose() waits for.
bool GoogleAnalyticsManager::processLegacyItem()
{
    // Held to the end, database work included; appends from other threads wait meanwhile.
    QMutexLocker lock(&uploadListMutex_U);
    if (uploadList_U.isEmpty())
        return false;
    const GAUploadItem item = uploadList_U.takeFirst();
    int taskId = 0;
    switch (item.kind) {
    case GA_ITEM_NEW: {
        ++runningTaskCount;
        // The hit is stored before its upload starts, so a crash or an outage in between leaves a
        // row for the next start. The uid is used up even when storing fails.
        const int uid = nextUid++;
        // A hit that could not be stored gets id 0: its confirmation must not
        // remove another stored row.
        taskId = writeDataToDb(uid, item.data) == DB_OK ? uid : 0;
        break;
    }
    case GA_ITEM_RESEND:
        ++runningTaskCount;
        // The row already exists, so it is not written again; its own uid lets the confirmation
        // delete it.
        taskId = item.uid;
        break;
    case GA_ITEM_REMOVE:
        if (deleteDataToDb(item.data) != DB_OK)
            appLog(2, QStringLiteral("%1 ; delete db fail: %2")
                          .arg(QStringLiteral("GoogleAnalyticsManager::run"), item.data));
        // Ends the count opened by the upload that this confirmation belongs to, also when the
        // delete failed; otherwise closing would wait for nothing.
        --runningTaskCount;
        return true;
    default:
        return true;
    }
    auto *task = new GAObject_U(taskId, item.data, ids);
    prepareTask(*task);
    // Direct: the handler only queues under a lock and counts atomically.
    connect(task, &GAObject_U::emitResult, this, &GoogleAnalyticsManager::handleUploadResult,
            Qt::DirectConnection);
    startTask(task);
    return true;
}

bool GoogleAnalyticsManager::processGA4Item()
{
    QMutexLocker lock(&uploadListMutex);
    if (uploadList.isEmpty())
        return false;
    const GAUploadItem item = uploadList.takeFirst();
    if (item.kind == GA_ITEM_NEW) {
        // GA4 events are not stored, and emitResult is left unconnected, so a failed one is not
        // repeated and runningTaskCount does not include it.
        auto *task = new GAObject(nextUid, item.data, ids);
        prepareTask(*task);
        startTask(task);
    }
    return true;
}

void GoogleAnalyticsManager::handleUploadResult(bool result, QString msg)
{
    // Runs on the pool thread, so it must not touch the database: a confirmed hit is queued for
    // removal, and the count drops when the manager thread handles that. After a failure the row
    // stays for the next start. Id 0 has no row, so its count ends here either way.
    if (result && msg.toInt() > 0)
        appendGAItem_U(GA_ITEM_REMOVE, msg);
    else
        --runningTaskCount;
}

// ---- Queue database (manager thread) ----

void GoogleAnalyticsManager::initDB()
{
    // The queue holds the client id and the queued events: private to the
    // user like the main database beside it, and opened by SQLite by its
    // path only in a folder whose way nobody else can change.
    const CheckedFolder folder = DataFolder::reach(QStringLiteral("dbManagement"));
    QString refusal = folder.problem();
    // Cleared only when both the folder and the database file pass; any text left keeps the file
    // from being opened.
    if (folder.isValid() && folder.checkDatabaseFile(dbFileName, &refusal))
        refusal.clear();
    appLog(7, QStringLiteral("%1 default db path = %2")
                  .arg(QStringLiteral("GoogleAnalyticsManager::initDB"), dbFolder + dbFileName));
    database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QLatin1String(connectionName));
    database.setDatabaseName(dbFolder + dbFileName);
    // On failure the loop still runs: writeDataToDb() then fails for every hit, which goes out
    // with id 0 and is not kept for a retry.
    if (!refusal.isEmpty() || !database.open()) {
        appLog(2, QStringLiteral("%1 ; %2 %3")
                      .arg(QStringLiteral("GoogleAnalyticsManager::initDB"),
                           QStringLiteral("Database Open Fail"), refusal));
        return;
    }
    // Order matters: the table must exist before its highest uid is read, and nextUid must be set
    // before run() stores the first new hit.
    residueItemCount = 0;
    createUploadTable();
    readNextUid();
    if (residueItemCount > 0)
        uploadLastData();
}

bool GoogleAnalyticsManager::createUploadTable()
{
    const QString method = QStringLiteral("GoogleAnalyticsManager::createUploadTable");
    QSqlQuery query(database);
    if (database.tables().contains(QStringLiteral("GAData"))) {
        if (!query.exec(QStringLiteral("SELECT count (*) from GAData")) || !query.next()) {
            appLog(2, QStringLiteral("%1 %2").arg(method, QStringLiteral("Can't select GAData table:") +
                                                              query.lastError().text()));
            return false;
        }
        // What earlier runs left unconfirmed; for a table created just now it stays at the 0 set
        // in initDB().
        residueItemCount = query.value(0).toInt();
        appLog(4, QStringLiteral("%1 ; residueItemCount = %2").arg(method).arg(residueItemCount));
        return true;
    }
    if (!query.exec(QStringLiteral("CREATE TABLE GAData ( uid INTEGER PRIMARY KEY,data TEXT)"))) {
        appLog(2, QStringLiteral("%1 %2").arg(method, QStringLiteral("Can't create GAData table:") +
                                                          query.lastError().text()));
        return false;
    }
    return true;
}

void GoogleAnalyticsManager::readNextUid()
{
    QSqlQuery query(database);
    if (!query.prepare(QStringLiteral("SELECT MAX(uid) FROM GAData "))) {
        appLog(2, QStringLiteral("_sqlErrLog, Prepare create GAData error"));
        return;
    }
    if (!query.exec() || !query.next()) {
        appLog(2, QStringLiteral("sqlErrLog, Create GAData info failed "));
        return;
    }
    // MAX over an empty table yields one row holding NULL, which reads as 0, so uids start at 1
    // and 0 stays free to mean "not stored". With 41 as the highest uid the next is 42.
    nextUid = query.value(0).toInt() + 1;
}

DBResult GoogleAnalyticsManager::writeDataToDb(int uid, QString data)
{
    const QString method = QStringLiteral("GoogleAnalyticsManager::writeDataToDb");
    QSqlQuery query(database);
    if (!query.prepare(QStringLiteral("INSERT INTO GAData (uid, data) VALUES (:uid, :data)"))) {
        appLog(2, QStringLiteral("%1 ; INSERT INTO GAData fail , %2").arg(method, query.lastError().text()));
        return DB_ERR_SQL;
    }
    // Bound instead of pasted into the statement, since bodies may contain quotes.
    query.bindValue(QStringLiteral(":uid"), uid);
    query.bindValue(QStringLiteral(":data"), data);
    if (!query.exec()) {
        appLog(2, QStringLiteral("%1 ; query.exec()fail , %2").arg(method, query.lastError().text()));
        return DB_ERR_SQL;
    }
    return DB_OK;
}

DBResult GoogleAnalyticsManager::deleteDataToDb(QString uid)
{
    const QString method = QStringLiteral("GoogleAnalyticsManager::deleteDataToDb");
    QSqlQuery query(database);
    if (!query.prepare(QStringLiteral("DELETE FROM GAData WHERE uid = :uid"))) {
        appLog(2, QStringLiteral("%1 ; DELETE FROM GAData WHERE uid =%2 fail , %3")
                      .arg(method, uid, query.lastError().text()));
        return DB_ERR_SQL;
    }
    // The uid comes as the decimal text that emitResult carried. Deleting a row that does not
    // exist is no SQL error and also gives DB_OK.
    query.bindValue(QStringLiteral(":uid"), uid.toInt());
    if (!query.exec()) {
        appLog(2, QStringLiteral("%1 ; query.exec() , %2").arg(method, query.lastError().text()));
        return DB_ERR_SQL;
    }
    return DB_OK;
}

// Trims the stored backlog, reports its size and queues the rest for another try. It runs from
// initDB(), before the loop handles its first item.
void GoogleAnalyticsManager::uploadLastData()
{
    int kept = residueItemCount;
    if (residueItemCount > storedRowLimit) {
        // The oldest hits (lowest uids) go.
        QSqlQuery trim(database);
        if (!trim.prepare(QStringLiteral(
                "DELETE FROM GAData WHERE uid IN (SELECT uid FROM GAData ORDER BY uid LIMIT :count)"))) {
            appLog(2, QStringLiteral("_sqlErrLog, Prepare delete residue data error"));
            return;
        }
        // With 1200 rows and a limit of 1000 the 200 lowest uids are deleted. If that fails,
        // nothing is reported or sent again in this run, and the rows stay stored.
        trim.bindValue(QStringLiteral(":count"), residueItemCount - storedRowLimit);
        if (!trim.exec()) {
            appLog(2, QStringLiteral("sqlErrLog, exec delete residue data failed "));
            return;
        }
        kept = storedRowLimit;
    }
    // The GA4 event reports the count before trimming, the legacy hit the count after it: 1200 and
    // 1000 in that example.
    appendGAItem(GA_ITEM_NEW, makeGABody(GA_EVENT_UPLOAD_DATA,
                                         appendNumberParam(QString(), GA_PARAM_NUMBER, residueItemCount)));
    appendGAItem_U(GA_ITEM_NEW,
                   makeGABody_U(CategoryUploadLastData, QString(), GA_PARAM_NUMBER, QString::number(kept)));

    // Cannot pick up the report queued just above: that hit gets its row only in
    // processLegacyItem(), later on this same thread.
    QSqlQuery select(database);
    if (!select.prepare(QStringLiteral("SELECT uid, data from GAData ORDER BY uid"))) {
        appLog(2, QStringLiteral("_sqlErrLog, Prepare SELECT error"));
        return;
    }
    if (!select.exec()) {
        appLog(2, QStringLiteral("sqlErrLog, exec SELECT failed "));
        return;
    }
    const bool agreed = isUserDataCollectAgree();
    QList<GAUploadItem> resend;
    while (select.next())
        resend.append({GA_ITEM_RESEND, select.value(1).toString(), select.value(0).toInt()});
    // Without consent the rows stay in the table and are looked at again at the next start.
    if (!agreed || resend.isEmpty())
        return;
    {
        QMutexLocker lock(&uploadListMutex_U);
        // Added in one step under the lock, lowest uid first, behind whatever is already queued.
        uploadList_U += resend;
    }
    wake();
}

// ---- Closing (GUI thread) ----

void GoogleAnalyticsManager::readyToClose()
{
    const QString method = QStringLiteral("GoogleAnalyticsManager::readyToClose");
    // First the GA4 queue: its events exist only in memory, so any not taken by the loop before it
    // stops are lost. The loop keeps running during both waits.
    if (queuedItems() != 0) {
        int pass = 0;
        for (; pass < closeWaitSteps; ++pass) {
            appLog(7, QStringLiteral("%1 wait , uploadList = %2").arg(method).arg(queuedItems()));
            Util::waitMs(closeWaitStepMs);
            if (queuedItems() == 0) {
                appLog(7, QStringLiteral("%1 wait break").arg(method));
                break;
            }
        }
        if (queuedItems() != 0)
            appLog(2, QStringLiteral("%1 timeout uploadList = %2").arg(method).arg(queuedItems()));
    }
    // Then the legacy hits under way, whose count falls to 0 only after failures are reported and
    // confirmed rows are handled. GA4 uploads are not part of it.
    if (runningTaskCount != 0) {
        for (int pass = 0; pass < closeWaitSteps; ++pass) {
            appLog(
                7,
                QStringLiteral("%1 wait , runningTaskCount = %2").arg(method).arg(runningTaskCount.load()));
            Util::waitMs(closeWaitStepMs);
            if (runningTaskCount == 0) {
                appLog(7, QStringLiteral("%1 wait break").arg(method));
                break;
            }
        }
        if (runningTaskCount != 0)
            appLog(
                2,
                QStringLiteral("%1 timeout runningTaskCount = %2").arg(method).arg(runningTaskCount.load()));
    }
    // Reached after a time-out as well, so closing goes on regardless. The thread is only told to
    // stop here; the destructor waits for it.
    runFlag = false;
    wake();
}
