/*
 * Talks to one camera over plain HTTP and turns its answers into signals. sendCmd chooses a path
 * by the camera's family, get sends it with the login, and the answers come back through
 * replyFinished, which sorts them by status and content type and then by the text inside. No reply
 * is tied to the command that caused it, so flags shared by the whole session, such as
 * snapshotPending and waitTrack, decide what an answer means and are set before the request goes
 * out. Some answers start another request: a webui picture takes two or three in a row, a zone
 * count asks for the zones, and a live picture asks for the next one. A picture that arrives while
 * a save is pending goes to a file instead of the tile.
 */
#include "CgiCmdSession.h"

#include "CgiRequestBuilder.h"

#include "CameraItem.h"

#include "AppLog.h"
#include "DataHandler.h"
#include "OwnMediaFolder.h"
#include "TemplateUtil.h"

#include <HeldFolder.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrlQuery>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int LogError = 2;
constexpr int LogWarning = 3;
constexpr int LogMajorMsg = 4;
constexpr int LogDetailMsg = 7;

// Request attribute that counts the redirects behind a request.
constexpr QNetworkRequest::Attribute RedirectHopsAttribute = QNetworkRequest::User;

// Snapshot serial numbers tried before a save gives up.
constexpr int MaxSnapshotSerial = 100000;

// handleText looks for these texts in the replies character by character, so their spelling must
// stay exactly as it is. The second text is the beginning of the first, which fixes the order in
// which the two are tested.
const char *const webuiV2Streaming = "Start Streaming from PTZ Camera v2 cleaing jpeg snapshots first";
const char *const webuiStreaming = "Start Streaming from PTZ Camera";
const char *const webuiImageSaved = "Mod_cram_ptz1.jpg successful";

// The value of the one character after the first occurrence of key, or -1.
int digitAfter(const QString &text, const QString &key)
{
    // Only one character is read: with the key "trk_mode,3=" the text "trk_mode,3=2" gives 2, and
    // "trk_mode,3=12" would give 1. A missing key, a key at the very end of the text or a
    // character that is not a digit gives -1.
    const int at = text.indexOf(key);
    if (at < 0 || at + key.size() >= text.size())
        return -1;
    const QChar c = text.at(at + key.size());
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ? c.unicode() - '0' : -1;
}

} // namespace

// The address and account are copied here, so a later change of the item's device does not reach
// this session; a new session is needed for that. The family, by contrast, is asked of the item at
// each call through the raw pointer, so the item must stay valid while the session is in use. With
// a null item no family matches and the cgi-bin commands apply.
CgiCmdSession::CgiCmdSession(CameraItem *cameraItem) : item(cameraItem)
{
    if (item) {
        cameraIP = item->device.cameraIP;
        port = item->device.port;
        loginAccount = item->device.loginAccount;
        password = item->device.password;
    }
    // Acquired once here and released once in the destructor. It serves only as the fallback for
    // the snapshot folder when no folder source is set.
    dataHandler = TemplateUtil<DataHandler>::acquireInstantiate();
    manager = new QNetworkAccessManager(this);
    // Redirects are followed by hand, and only to the camera itself.
    manager->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    // This one connection serves every request of the manager, redirects and chained requests
    // included, so a reply must not be given a second handler that deletes it.
    connect(manager, &QNetworkAccessManager::finished, this, &CgiCmdSession::replyFinished);

    snapshotTimer = new QTimer(this);
    snapshotTimer->setSingleShot(true);
    connect(snapshotTimer, &QTimer::timeout, this, &CgiCmdSession::snapshotTimeoutCheck);
}

CgiCmdSession::~CgiCmdSession()
{
    // Replies still in flight die with the manager without reaching us.
    disconnect(manager, nullptr, this, nullptr);
    snapshotTimer->stop();
    TemplateUtil<DataHandler>::release(dataHandler);
}

// Only the flag changes here. Turning it on sends nothing, so the first picture has to be asked
// for with sendCmd; turning it off lets the running chain end at its next check.
void CgiCmdSession::setLivePictures(bool wanted)
{
    livePicturesWanted = wanted;
}

bool CgiCmdSession::isFamily(int familyIndex) const
{
    return item && item->isFamily(familyIndex);
}

QString CgiCmdSession::baseUrl() const
{
    return QStringLiteral("http://") + cameraIP + QLatin1Char(':') + port + QLatin1Char('/');
}

// The path of a command for this camera's family, or "" when the command is
// not sent to it.
QString CgiCmdSession::commandPath(int cmdType, int a, int b, int c, int d) const
{
    // A camera that is in neither family 0 nor family 1 gets the cgi-bin commands, which includes
    // a camera whose model is in no list at all.
    const bool family0 = isFamily(0);
    const bool family1 = isFamily(1);
    const bool cgiBin = !family0 && !family1;
    switch (cmdType) {
    // For family 1 this path does not return the picture itself. It starts a sequence that
    // handleText carries on from the text of each answer.
    case CmdSnapshot:
        return family1 ? QStringLiteral("webui?StartStreaming=ActionPTZ") : QStringLiteral("snapshot");
    case CmdTrackingOn:
    case CmdTrackingOff: {
        if (family0)
            return QString();
        const char value = cmdType == CmdTrackingOn ? '1' : '0';
        return family1 ? QStringLiteral("webui?Set=trk_tracking,3,%1&X").arg(value)
                       : QStringLiteral("cgi-bin?Set=trk_tracking_on,3,%1").arg(value);
    }
    case CmdTrackingMode1:
    case CmdTrackingMode2:
    case CmdTrackingMode3:
        // The mode number comes from the enum value: CmdTrackingMode1 is 3 and gives 1,
        // CmdTrackingMode3 is 5 and gives 3. The three values must therefore stay consecutive.
        return cgiBin ? QStringLiteral("cgi-bin?Set=trk_mode,3,%1&X").arg(cmdType - CmdTrackingMode1 + 1)
                      : QString();
    case CmdDetectUpdateOn:
    case CmdDetectUpdateOff:
        // The comparison is a bool that arg() prints as a number, so the On command ends in 1 and
        // the Off command in 0. The smart shot and auto zoom commands below work the same way.
        return cgiBin ? QStringLiteral("cgi-bin?Set=trk_update_detect,3,%1").arg(cmdType == CmdDetectUpdateOn)
                      : QString();
    case CmdFocusZone:
        return cgiBin ? QStringLiteral("cgi-bin?SetString=TrackingFocusZone,[%1,%2,%3,%4]")
                            .arg(a)
                            .arg(b)
                            .arg(c)
                            .arg(d)
                      : QString();
    case CmdSmartShotOn:
    case CmdSmartShotOff:
        return family0 ? QStringLiteral("storks?cmd=set_smartshot:%1").arg(cmdType == CmdSmartShotOn)
                       : QString();
    case CmdAutoZoomOn:
    case CmdAutoZoomOff:
        return cgiBin ? QStringLiteral("cgi-bin?Set=trk_auto_zoom,3,%1").arg(cmdType == CmdAutoZoomOn)
                      : QString();
    case CmdAskTracking:
        if (family0)
            return QString();
        return family1 ? QStringLiteral("webui?Get=trk_tracking,3&_=X")
                       : QStringLiteral("cgi-bin?Get=trk_tracking_on,3&_=X");
    case CmdAskMode:
        return cgiBin ? QStringLiteral("cgi-bin?Get=trk_mode,3&_=X") : QString();
    case CmdAskZoneCount:
        return cgiBin ? QStringLiteral("cgi-bin?Get=trk_detect_num,3") : QString();
    case CmdAskZones:
        // Uses the count stored by the last CmdAskZoneCount answer, so that question has to be
        // answered first; before that the count is 0.
        return cgiBin ? QStringLiteral("cgi-bin?GetTrackingDetectZone=%1").arg(zoneCount) : QString();
    case CmdAskSmartShot:
        return family0 ? QStringLiteral("storks/?cmd=get_advanced") : QString();
    case CmdAskAutoZoom:
        return cgiBin ? QStringLiteral("cgi-bin?Get=trk_auto_zoom,3") : QString();
    default:
        return QString();
    }
}

void CgiCmdSession::sendCmd(int cmdType, bool save, int a, int b, int c, int d)
{
    // The path is settled before any state changes. A command that this camera's family does not
    // have thus sets no wait flag and starts no timer that would later report a failure.
    const QString path = commandPath(cmdType, a, b, c, d);
    if (path.isEmpty())
        return;

    switch (cmdType) {
    case CmdSnapshot:
        // While a save is pending, further snapshot requests are dropped, live ones as well as
        // saves, so one save has one timer and one message.
        if (snapshotPending)
            return;
        snapshotPending = save;
        if (save) {
            // A webui camera gets 10 seconds instead of 2, because its picture needs several
            // requests with fixed waits between them: 350 ms and 200 ms on one route, 2000 ms on
            // the other, besides the round trips.
            snapshotTimer->start(isFamily(1) ? waits.saveTimeoutWebuiMs : waits.saveTimeoutMs);
            appLog(LogMajorMsg, QStringLiteral("Send Snapshot Once Cmd"));
        }
        if (isFamily(1))
            appLog(LogMajorMsg, QStringLiteral("CgiCmdSession::sendCmd %1").arg(path));
        // The live interval is measured from the sending of the request, not from the arrival of
        // its picture.
        sinceLivePicture.start();
        break;
    // Tracking, mode and smart shot answers are reported only while their flag is set, and the
    // first match clears it. Auto zoom and zone answers have no flag and are reported whenever
    // their key appears.
    case CmdAskTracking:
        waitTrack = true;
        break;
    case CmdAskMode:
        waitMode = true;
        break;
    case CmdAskSmartShot:
        waitSmartShoot = true;
        break;
    default:
        break;
    }

    clearCachesIfDue();
    get(QUrl(baseUrl() + path));
}

// Unlike sendCmd this does not ask for the family: the cgi-bin path goes to whatever camera the
// session has. In the query y comes before x, the reverse of the parameter order.
void CgiCmdSession::sendOneClickPtCmd(int x, int y, int speed)
{
    clearCachesIfDue();
    get(QUrl(baseUrl() +
             QStringLiteral("cgi-bin?Set=ptz_oneclick_y,3,%1&ptz_oneclick_x,3,%2&ptz_one_click_spd,3,%3")
                 .arg(y)
                 .arg(x)
                 .arg(speed)));
}

void CgiCmdSession::clearCachesIfDue()
{
    // Replies are counted, not requests, and the test is made before a send. With the limit at
    // 100, the caches are cleared by the first command sent after the 101st reply.
    if (replyCount <= CacheClearReplies)
        return;
    manager->clearAccessCache();
    manager->clearConnectionCache();
    replyCount = 0;
}

QNetworkRequest CgiCmdSession::makeRequest(const QUrl &url) const
{
    QNetworkRequest request(url);
    // The login goes along with each request from the start, so no challenge from the camera is
    // needed first, and clearing the manager's access cache does not lose it.
    const QByteArray credentials = (loginAccount + QLatin1Char(':') + password).toLocal8Bit().toBase64();
    request.setRawHeader("Authorization", "Basic " + credentials);
    return request;
}

// The hop count travels as an attribute of the request, because the reply hands its request back
// and followRedirect can read the count there. Requests that are not redirects start at 0.
QNetworkReply *CgiCmdSession::get(const QUrl &url, int redirectHops)
{
    QNetworkRequest request = makeRequest(url);
    request.setAttribute(RedirectHopsAttribute, redirectHops);
    appLog(LogDetailMsg, QStringLiteral("CgiCmdSession::get url=[%1]").arg(redactedUrl(url)));
    return manager->get(request);
}

// cmdText is a path relative to baseUrl(). This serves both webui routes: the v2 route fetches its
// picture here, while the other asks the camera to save an image that sendSnapshotRequestThird
// then fetches.
void CgiCmdSession::sendSnapshotRequestSecond(QString cmdText)
{
    if (!isFamily(1))
        return;
    appLog(LogMajorMsg,
           QStringLiteral("%1 %2").arg(QStringLiteral("CgiCmdSession::sendSnapshotRequestSecond"), cmdText));
    get(QUrl(baseUrl() + cmdText));
}

void CgiCmdSession::sendSnapshotRequestThird()
{
    if (!isFamily(1))
        return;
    const QString path = QStringLiteral("Mod_cram_ptz1.jpg");
    appLog(LogMajorMsg,
           QStringLiteral("%1 %2").arg(QStringLiteral("CgiCmdSession::sendSnapshotRequestThird"), path));
    get(QUrl(baseUrl() + path));
}

void CgiCmdSession::replyFinished(QNetworkReply *reply)
{
    if (!reply)
        return;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // An answer with status 200 that is neither JPEG nor text matches no branch and is dropped
    // without a log line unless the reply carries an error.
    const QString contentType = QString::fromLatin1(reply->rawHeader("Content-Type"));

    if (status == 301) {
        followRedirect(reply);
    } else if (status == 200 && contentType.contains(QLatin1String("image/jpeg"))) {
        handleJpeg(reply->readAll());
    } else if (status == 200 && contentType.contains(QLatin1String("text/"))) {
        handleText(QString::fromUtf8(reply->readAll()));
    } else if (reply->error() != QNetworkReply::NoError) {
        appLog(LogDetailMsg, QStringLiteral("CgiCmdSession::replyFinished url=[%1] error=[%2] status=[%3]")
                                 .arg(redactedUrl(reply->url()))
                                 .arg(static_cast<int>(reply->error()))
                                 .arg(status));
    }

    ++replyCount;
    if (reply->isRunning())
        reply->abort();
    // The reply is still emitting its finished signal at this point, so it must not be deleted
    // directly; deleteLater waits for the event loop.
    reply->deleteLater();
}

void CgiCmdSession::handleJpeg(const QByteArray &jpeg)
{
    // The flag belongs to the session, not to a request, so the first JPEG to arrive is the one
    // saved, even if it answers a live request that was already under way.
    if (snapshotPending) {
        saveSnapshot(jpeg);
        // Cleared whether or not the file could be written, since saveSnapshot reports its own
        // failures. It is cleared after the message signal, so a directly connected slot that asks
        // for a snapshot at that moment is still turned away by sendCmd.
        snapshotPending = false;
        snapshotTimer->stop();
        return;
    }
    emit snapshotReady(jpeg);
    continueLivePictures();
}

// A picture that nobody is saving feeds the tile; the next one is asked for
// only while the view wants live pictures, and not faster than the interval.
void CgiCmdSession::continueLivePictures()
{
    // The scheduled flag keeps two pictures that arrive close together from starting two chains of
    // requests.
    if (!livePicturesWanted || livePictureScheduled)
        return;
    livePictureScheduled = true;
    const qint64 waited =
        sinceLivePicture.isValid() ? sinceLivePicture.elapsed() : waits.livePictureIntervalMs;
    // With an interval of 100 ms, a picture that arrives 30 ms after its request waits another 70
    // ms, and one that took 250 ms is followed at once because the negative rest is raised to 0.
    const int delay = static_cast<int>(qMax<qint64>(0, waits.livePictureIntervalMs - waited));
    QTimer::singleShot(delay, this, [this] {
        livePictureScheduled = false;
        // Asked again because the view may have stopped the stream during the delay. The timer is
        // bound to this session, so it does not fire once the session is gone.
        if (livePicturesWanted)
            sendCmd(CmdSnapshot, false);
    });
}

void CgiCmdSession::handleText(const QString &text)
{
    // The two kinds of camera name the tracking value differently, so the key has to follow the
    // path that commandPath chose for the question.
    const QString trackKey =
        isFamily(1) ? QStringLiteral("trk_tracking=") : QStringLiteral("trk_tracking_on,3=");
    if (waitTrack && text.contains(trackKey)) {
        waitTrack = false;
        emit getTrackValue(digitAfter(text, trackKey));
        return;
    }
    const QString modeKey = QStringLiteral("trk_mode,3=");
    if (waitMode && text.contains(modeKey)) {
        waitMode = false;
        emit getModeValue(digitAfter(text, modeKey));
        return;
    }
    const QString autoZoomKey = QStringLiteral("trk_auto_zoom,3=");
    if (text.contains(autoZoomKey)) {
        emit getAutoZoomValue(digitAfter(text, autoZoomKey));
        return;
    }
    const QString zoneCountKey = QStringLiteral("trk_detect_num,3=");
    const int zoneCountAt = text.indexOf(zoneCountKey);
    if (zoneCountAt >= 0) {
        const QString after = text.mid(zoneCountAt + zoneCountKey.size());
        // Stored before CmdAskZones is sent, because commandPath puts this number into the
        // request. A count below 1 sends no second request and reports an empty list straight
        // away.
        zoneCount = ZoneInfo::parseZoneCount(after);
        // A result equal to the maximum whose text is not exactly that number counts as limited
        // and is logged, with at most 32 characters of the camera's text.
        if (zoneCount == ZoneInfo::MaxZones && after.trimmed() != QString::number(ZoneInfo::MaxZones))
            appLog(LogWarning, QStringLiteral("CgiCmdSession::replyFinished zone count [%1] limited to %2")
                                   .arg(after.trimmed().left(32))
                                   .arg(ZoneInfo::MaxZones));
        if (zoneCount < 1)
            emit getZoneInfo(QList<ZoneInfo>());
        else
            sendCmd(CmdAskZones);
        return;
    }
    if (text.contains(QLatin1String("\nzone["))) {
        emit getZoneInfo(ZoneInfo::parseZoneReply(text));
        return;
    }
    // Must be tested before the plain streaming text, which is also contained in this one; the
    // other way round, a v2 camera would be sent down the SaveImage route.
    if (text.contains(QLatin1String(webuiV2Streaming))) {
        QTimer::singleShot(waits.webuiV2FetchDelayMs, this, [this] {
            sendSnapshotRequestSecond(QStringLiteral("jpegFiles/kavo-MJPEG-01.jpg"));
        });
        return;
    }
    if (text.contains(QLatin1String(webuiStreaming))) {
        QTimer::singleShot(waits.webuiSaveImageDelayMs, this, [this] {
            sendSnapshotRequestSecond(QStringLiteral("webui?SaveImage=Mod_cram_ptz1.jpg"));
        });
        return;
    }
    if (text.contains(QLatin1String(webuiImageSaved))) {
        QTimer::singleShot(waits.webuiFetchDelayMs, this, &CgiCmdSession::sendSnapshotRequestThird);
        return;
    }
    const QString smartShotKey = QStringLiteral("smart_shot:");
    if (waitSmartShoot && text.contains(smartShotKey)) {
        waitSmartShoot = false;
        emit getSmartShoot(digitAfter(text, smartShotKey));
    }
}

bool CgiCmdSession::isOwnOrigin(const QUrl &url) const
{
    if (url.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) != 0)
        return false;
    // A port that is not a number counts as 80, the same default that is used for a URL without a
    // port.
    bool portOk = false;
    int ownPort = port.trimmed().toInt(&portOk);
    if (!portOk)
        ownPort = 80;
    if (url.port(80) != ownPort)
        return false;
    // When both hosts are address literals they are compared as addresses, so two spellings of one
    // IPv6 address match. Otherwise the names must be equal apart from case; no name is looked up.
    const QHostAddress target(url.host());
    const QHostAddress own(cameraIP);
    if (!target.isNull() && !own.isNull())
        return target.isEqual(own);
    return url.host().compare(cameraIP.trimmed(), Qt::CaseInsensitive) == 0;
}

void CgiCmdSession::followRedirect(QNetworkReply *reply)
{
    const int hops = reply->request().attribute(RedirectHopsAttribute).toInt();
    const QByteArray location = reply->rawHeader("Location");
    // Resolving against the reply's own URL lets the camera send a relative Location. An empty one
    // would resolve to the URL just asked for, which is why it is turned down separately.
    const QUrl target = reply->url().resolved(QUrl::fromEncoded(location.trimmed()));
    if (location.trimmed().isEmpty() || !target.isValid()) {
        appLog(LogWarning,
               QStringLiteral("CgiCmdSession::replyFinished 301 without a usable Location from [%1]")
                   .arg(redactedUrl(reply->url())));
        return;
    }
    // The first request has 0 hops, so with a limit of 5 the redirects at hops 0 to 4 are followed
    // and the sixth is not.
    if (hops >= MaxRedirects) {
        appLog(LogWarning,
               QStringLiteral("CgiCmdSession::replyFinished more than %1 redirects, not following [%2]")
                   .arg(MaxRedirects)
                   .arg(redactedUrl(target)));
        return;
    }
    if (!isOwnOrigin(target)) {
        appLog(LogWarning,
               QStringLiteral("CgiCmdSession::replyFinished redirect to another host refused [%1]")
                   .arg(redactedUrl(target)));
        return;
    }
    QUrl next = target;
    next.setUserInfo(QString()); // the camera's account goes in the header only
    get(next, hops + 1);
}

QString CgiCmdSession::redactedUrl(const QUrl &url)
{
    return CgiRequestBuilder::redactedUrl(url);
}

// A source that is set always wins, even if it returns an empty folder; the data handler is then
// not asked, and saveSnapshot reports the failure.
QString CgiCmdSession::snapshotFolder() const
{
    if (folderSource)
        return folderSource();
    return dataHandler ? dataHandler->getSnapshotPath() : QString();
}

QString CgiCmdSession::snapshotSavedMessage(const QString &filePath)
{
    // Escaping also turns double quotes into entities, so a quote in a folder name cannot end the
    // href attribute early.
    const QString shown = filePath.toHtmlEscaped();
    return tr("Snapshot taken and saved successfully.") + QLatin1Char(' ') + tr("Location:") +
           QStringLiteral("<style>a {color: #1ea5ff;}</style><p style='line-height:17px'><a href=\"") +
           shown + QStringLiteral("\">") + shown + QStringLiteral("</a>");
}

QString CgiCmdSession::refusedFolderMessage(const QString &folder)
{
    return tr("The snapshot was not saved: the snapshot folder %1 leads through a link or a folder that "
              "another user could have put there. Choose the folder again.")
        .arg(folder)
        .toHtmlEscaped();
}

// Saves under the first free "SnapshotNN.jpg" of the folder. The name is taken
// by an exclusive create, so two savers never share a file, and success is
// reported only once every byte is written and the file is closed.
void CgiCmdSession::saveSnapshot(const QByteArray &jpeg)
{
    const QString errorTitle = tr("Snapshot Error");
    const QString errorMessage = tr("Failed to take or save the snapshot.").toHtmlEscaped();
    QString folder = snapshotFolder();
    if (folder.isEmpty()) {
        appLog(LogError, QStringLiteral("CgiCmdSession::saveSnapshot no snapshot folder"));
        appLog(LogMajorMsg, QStringLiteral("saveSnapshot failed."));
        emit showSnapshotMessage(errorTitle, errorMessage);
        return;
    }
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');

    // The folder is held first and the file made in it by its name, never
    // by a path looked up again. It is a kept setting, chosen once: it is
    // reached level by level, a link on the way followed only when nobody
    // else can have put it there, so a chosen folder another user swapped
    // for a link since leads nowhere. Missing levels below the program's own
    // folder (Documents/Braxel/Vantiro) are made private; a folder chosen
    // elsewhere is not made. The snapshot is the user's alone (0600) in the
    // own folder, judged from the folder opened, else it follows the umask.
    const QString base = QDir::cleanPath(OwnMediaFolder::root());
    const QString clean = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    // The added slash keeps a neighbouring folder whose name merely begins with the root's name
    // from counting as below it.
    const bool below = clean == base || clean.startsWith(base + QLatin1Char('/'));
    const HeldFolder held = HeldFolder::reach(clean, below ? 0700 : 0);
    if (!held.isValid() && (held.errorCode() == ELOOP || held.errorCode() == EPERM)) {
        appLog(LogError,
               QStringLiteral("CgiCmdSession::saveSnapshot the snapshot folder [%1] leads through %2, "
                              "not used")
                   .arg(clean, held.errorCode() == ELOOP
                                   ? QStringLiteral("a link another user could have put there")
                                   : QStringLiteral("a folder of another user's")));
        appLog(LogMajorMsg, QStringLiteral("saveSnapshot failed."));
        emit showSnapshotMessage(errorTitle, refusedFolderMessage(QDir::toNativeSeparators(clean)));
        return;
    }
    const bool own = held.isValid() && OwnMediaFolder::holds(held);
    QFile file;
    QString path;
    QString name;
    QString openError;
    int fd = -1;
    for (int serial = 1; held.isValid() && serial <= MaxSnapshotSerial; ++serial) {
        // The number is padded to at least two digits: 1 gives "Snapshot01.jpg" and 100 gives
        // "Snapshot100.jpg".
        name = QStringLiteral("Snapshot%1.jpg").arg(serial, 2, 10, QLatin1Char('0'));
        // This full path is for the log and the message only; the file itself is created through
        // the held folder by its bare name.
        path = folder + name;
        fd = held.createFile(name, own ? 0600 : 0666);
        // Only a name that is already taken leads to the next number. The errno of the last
        // attempt is read again after the loop for the log, so no call that could change it may
        // come in between.
        if (fd >= 0 || errno != EEXIST)
            break; // made, or not a name collision: the folder itself is unusable
    }
    if (!held.isValid())
        openError = QString::fromLocal8Bit(std::strerror(held.errorCode()));
    else if (fd < 0)
        openError = QString::fromLocal8Bit(std::strerror(errno));
    // What was made, so that only that file is removed again.
    struct stat made = {};
    // Without the device and inode numbers the new file could not be recognised later, so in this
    // case it is closed and left in place.
    if (fd >= 0 && ::fstat(fd, &made) != 0) {
        openError = QString::fromLocal8Bit(std::strerror(errno));
        ::close(fd);
        fd = -1;
    }
    // QFile takes over the descriptor only if the open succeeds; until then closing it is up to
    // this function. Unbuffered writing lets a failed write show in the result of write() itself.
    if (fd >= 0 &&
        !file.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        openError = file.errorString();
        ::close(fd);
        held.removeFileIf(name, quint64(made.st_dev), quint64(made.st_ino));
        fd = -1;
    }
    if (fd < 0) {
        appLog(LogError,
               QStringLiteral("CgiCmdSession::saveSnapshot cannot create [%1] : %2").arg(path, openError));
        appLog(LogMajorMsg, QStringLiteral("saveSnapshot failed."));
        emit showSnapshotMessage(errorTitle, errorMessage);
        return;
    }

    bool written = file.write(jpeg) == jpeg.size();
    // The text is taken before unsetError() wipes it. Clearing the error first means that whatever
    // error() returns after close() comes from the closing, which counts as a failed save too.
    const QString writeError = file.errorString();
    file.unsetError();
    file.close();
    written = written && file.error() == QFileDevice::NoError;
    if (!written) {
        appLog(LogError,
               QStringLiteral("CgiCmdSession::saveSnapshot writing [%1] failed : %2").arg(path, writeError));
        held.removeFileIf(name, quint64(made.st_dev), quint64(made.st_ino));
        appLog(LogMajorMsg, QStringLiteral("saveSnapshot failed."));
        emit showSnapshotMessage(errorTitle, errorMessage);
        return;
    }
    appLog(LogMajorMsg, QStringLiteral("saveSnapshot success."));
    emit showSnapshotMessage(tr("Snapshot Success"), snapshotSavedMessage(path));
}

// Ends a save for which no picture came in time. With the flag cleared, a picture that still
// arrives later is treated as a live one and goes to the tile, not to a file.
void CgiCmdSession::snapshotTimeoutCheck()
{
    snapshotPending = false;
    appLog(LogMajorMsg, QStringLiteral("%1 Timeout => showSnapshotMessage")
                            .arg(QStringLiteral("CgiCmdSession::snapshotTimeoutCheck")));
    emit showSnapshotMessage(tr("Snapshot Error"),
                             tr("Failed to take or save the snapshot.").toHtmlEscaped());
    snapshotTimer->stop();
}
