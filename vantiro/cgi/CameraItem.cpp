/*
 * Connects one camera with its CGI command session and sorts its model name into a family. The
 * constructor gives the item its own list of model names per family; updateModelFlags then looks
 * up the device's model, and isFamily answers from that result, so it must run again whenever the
 * model changes. The session is created on demand, and its results pass through the handle
 * methods, which emit them again as signals of the item. Listeners can thus stay connected to the
 * item while the session behind it is replaced.
 */
#include "CameraItem.h"

#include "CgiCmdSession.h"

#include "AppLog.h"
#include "CoreUtil.h"
#include "HeldFolder.h"

namespace {
void registerZoneTypes()
{
    // Runs once per process, however many items are created; initialising a local static is
    // thread-safe in C++. The registration lets zone lists travel through queued signals.
    static const bool registered = [] {
        qRegisterMetaType<ZoneInfo>("ZoneInfo");
        qRegisterMetaType<QList<ZoneInfo>>("QList<ZoneInfo>");
        return true;
    }();
    Q_UNUSED(registered);
}
} // namespace

CameraItem::CameraItem()
{
    registerZoneTypes();
    for (int index = 0; index < ModelFamilies::FamilyCount; ++index) {
        modelLists[index] = builtInModelList(index);
        // The pointer refers to this item's own list. The merge below reads and writes through
        // these pointers, so all of them must be set first.
        familyLists[index] = &modelLists[index];
    }
    mergeProcessWideLists();
}

CameraItem::~CameraItem()
{
    // Emitted while the members and the session still exist, so a directly connected listener can
    // still use them.
    emit destroyNotify();
    releaseCgiSession();
}

QStringList CameraItem::builtInModelList(int familyIndex)
{
    QStringList models;
    if (familyIndex < 0 || familyIndex >= ModelFamilies::FamilyCount)
        return models;
    // A null pointer ends each family's table; a new table without one would be read past its end.
    for (const char *const *model = ModelFamilies::families[familyIndex].models; *model; ++model)
        models << QString::fromLatin1(*model);
    return models;
}

// The first family whose process-wide list (built-in names plus the model
// list file) is longer than the built-in one replaces the item's list.
void CameraItem::mergeProcessWideLists()
{
    for (int index = 0; index < ModelFamilies::FamilyCount; ++index) {
        const QStringList processWide = CoreUtil::getFamilyModelList(index);
        if (processWide.isEmpty())
            continue;
        // With 5 built-in names and 7 process-wide ones, the 7 are copied into this item's list
        // and the loop ends. Other items keep their own lists.
        if (processWide.size() > familyLists[index]->size()) {
            *familyLists[index] = processWide;
            break;
        }
    }
}

bool CameraItem::updateModelFlags()
{
    // Cleared first, so at most one flag is set afterwards, and none when the model is unknown.
    // The whole name must match apart from case, and the lowest matching index wins.
    familyFlags.fill(false);
    for (int index = 0; index < ModelFamilies::FamilyCount; ++index) {
        if (familyLists[index]->contains(device.cameraModel, Qt::CaseInsensitive)) {
            familyFlags[index] = true;
            return true;
        }
    }
    return false;
}

bool CameraItem::isFamily(int familyIndex) const
{
    // The range is tested before the array is read, so any index may be passed; one out of range
    // is simply no family.
    return familyIndex >= 0 && familyIndex < ModelFamilies::FamilyCount && familyFlags[familyIndex];
}

QStringList CameraItem::getSupportModelList(int familyIndex) const
{
    if (familyIndex < 0 || familyIndex >= ModelFamilies::FamilyCount)
        return QStringList();
    return *familyLists[familyIndex];
}

void CameraItem::setSnapshotFolderSource(const std::function<QString()> &source)
{
    // Kept as well as passed on, so that a session created later gets the same source.
    folderSource = source;
    if (cgiSession)
        cgiSession->setSnapshotFolderSource(source);
}

void CameraItem::createCgiCmdSession(CameraItem *source)
{
    appLog(7, QStringLiteral("%1 ; CameraName : %2")
                  .arg(QStringLiteral("CameraItem::createCgiCmdSession"),
                       HeldFolder::printableName(device.cameraName)));
    if (cgiSession) {
        // The old session is cut off before it is deleted, so nothing it emits while being
        // destroyed reaches this item.
        connectSession(false);
        delete cgiSession;
        cgiSession = nullptr;
    }
    // Another item can serve as the source, but the results still arrive at this one, since
    // connectSession connects to this.
    cgiSession = new CgiCmdSession(source ? source : this);
    if (folderSource)
        cgiSession->setSnapshotFolderSource(folderSource);
    connectSession(true);
}

void CameraItem::releaseCgiSession()
{
    // Makes a repeated call harmless, and the destructor relies on that when no session was ever
    // created.
    if (!cgiSession)
        return;
    appLog(7, QStringLiteral("%1 ; CameraName : %2")
                  .arg(QStringLiteral("CameraItem::releaseCgiSession"),
                       HeldFolder::printableName(device.cameraName)));
    connectSession(false);
    delete cgiSession;
    // Null again, because setSnapshotFolderSource and createCgiCmdSession test this pointer before
    // using it.
    cgiSession = nullptr;
}

void CameraItem::connectSession(bool on)
{
    CgiCmdSession *s = cgiSession;
    if (on) {
        connect(s, &CgiCmdSession::snapshotReady, this, &CameraItem::handleGetSnapshot);
        connect(s, &CgiCmdSession::getTrackValue, this, &CameraItem::handleGetTrack);
        connect(s, &CgiCmdSession::getModeValue, this, &CameraItem::handleGetMode);
        connect(s, &CgiCmdSession::getAutoZoomValue, this, &CameraItem::handleGetAutoZoom);
        connect(s, &CgiCmdSession::getZoneInfo, this, &CameraItem::handleGetZoneInfo);
        connect(s, &CgiCmdSession::showSnapshotMessage, this, &CameraItem::handleShowSnapshotMessage);
        connect(s, &CgiCmdSession::getSmartShoot, this, &CameraItem::handleSmartShoot);
    } else {
        // Cuts every connection from the session to this item at once, so a signal added above
        // needs no counterpart here.
        disconnect(s, nullptr, this, nullptr);
    }
}

void CameraItem::handleGetSnapshot(QByteArray jpeg)
{
    emit snapshotReady(jpeg);
}

void CameraItem::handleGetTrack(int value)
{
    emit getTrackValue(value);
}

void CameraItem::handleSmartShoot(int value)
{
    emit getSmartShoot(value);
}

void CameraItem::handleGetMode(int value)
{
    emit getModeValue(value);
}

void CameraItem::handleGetAutoZoom(int value)
{
    emit getAutoZoomValue(value);
}

void CameraItem::handleGetZoneInfo(QList<ZoneInfo> zones)
{
    emit getZoneInfo(zones);
}

void CameraItem::handleShowSnapshotMessage(QString title, QString message)
{
    emit showSnapshotMessage(title, message);
}
