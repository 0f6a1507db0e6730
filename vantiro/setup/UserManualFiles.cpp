/*
 * Keeps a user manual PDF ready on disk, falling back to the copy built into the program, and
 * fetches a newer one over the network. The name in use lives in currentManualName and in the
 * LastFileName setting, and which manual is newer is decided by comparing names as strings.
 * initUserManualFolder() settles the name and clears out other files, and getUserManualPath()
 * makes good a missing file. A download writes its file first and then moves the name on; the
 * manual it displaces stays on disk until initUserManualFolder() runs again.
 */
#include "UserManualFiles.h"

#include "DownloadServerReply.h"

#include <AppLog.h>
#include <DataFolder.h>
#include <HeldFolder.h>
#include <HeldSaveFile.h>
#include <Util.h>

#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QStandardPaths>
#include <QUrl>
#include <QUrlQuery>

#include <cerrno>
#include <cstring>

// Q_INIT_RESOURCE cannot be used inside a namespace, so these calls must stay in a function at
// global scope.
static void initSystemPageQrc()
{
    Q_INIT_RESOURCE(systempage);
    // The manual, made at build time from manual/UserManual.md.
    Q_INIT_RESOURCE(usermanual);
}

UserManualFiles::UserManualFiles(QObject *parent) : QObject(parent) {}

void UserManualFiles::ensureResources()
{
    // The flag is shared by all instances, so the resources are registered once per process,
    // whoever asks first.
    static bool done = false;
    if (!done) {
        done = true;
        initSystemPageQrc();
    }
}

QString UserManualFiles::serverSetting(const char *key)
{
    QString value = Util::readSettingString(QStringLiteral("Server"), QLatin1String(key)).trimmed();
    // Callers append paths that begin with a slash. For example, "host/app// " is trimmed and then
    // chopped twice to "host/app"; a value of only slashes ends up empty and so counts as not
    // configured.
    while (value.endsWith(QLatin1Char('/')))
        value.chop(1);
    return value;
}

QString UserManualFiles::userManualFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Vantiro/UserManual/");
}

QString UserManualFiles::userManualUrl()
{
    const QString base = serverSetting("ServiceUrl");
    if (base.isEmpty())
        return QString();
    QUrl url(base + QStringLiteral("/DownloadFile.aspx"));
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("n"), serverSetting("ManualDocumentId"));
    query.addQueryItem(QStringLiteral("t"), QStringLiteral("ServiceDownload"));
    url.setQuery(query);
    return url.toString();
}

QString UserManualFiles::userManualFileName(const QByteArray &contentDisposition)
{
    return DownloadServerReply::userManualFileName(contentDisposition);
}

void UserManualFiles::initUserManualFolder()
{
    static const QString method = QStringLiteral("StackedWidgetSetup::initUserManualFolder");
    const QString folder = userManualFolder();
    Util::writeSettingString(QStringLiteral("UserManual"), QStringLiteral("Dir"), folder);
    const CheckedFolder checked = DataFolder::reach(QStringLiteral("UserManual"));
    currentManualName = getLastUserManualName();
    // The greater name wins, which works because the date in it runs from year to day with leading
    // zeros. A stored "Vantiro_UM_EN_2021.12.01.pdf" is less than the built-in 2022.06.06 name and
    // gives way to it, while one dated 2023.01.10 stays.
    if (currentManualName < defaultManualName)
        currentManualName = defaultManualName;
    Util::writeSettingString(QStringLiteral("UserManual"), QStringLiteral("LastFileName"), currentManualName);
    // The name is already chosen and stored by now; without a folder only the clearing and the
    // path lookup are skipped.
    if (!checked.isValid()) {
        appLog(2, QStringLiteral("[%1] no manual folder: %2").arg(method, checked.problem()));
        return;
    }
    // Every other entry but folders goes, each removed by its name in the
    // folder held: a link goes as itself, nothing is followed and no mode
    // changed (removing needs no rights on the file itself).
    const QStringList names = checked.folder().entryNames();
    for (const QString &name : names) {
        // The order matters: the manual in use is passed over before removeFile() is tried, and
        // errno is read straight after the failed call. EISDIR marks a folder, which stays without
        // a message; other failures are logged and the loop goes on.
        if (name == currentManualName || checked.folder().removeFile(name) || errno == EISDIR)
            continue;
        appLog(3, QStringLiteral("remove failed! path =[%1],error=[%2]")
                      .arg(checked.filePath(HeldFolder::printableName(name)),
                           QString::fromLocal8Bit(std::strerror(errno))));
    }
    // Building this message does more than log: getUserManualPath() puts the built-in manual in
    // place when the current one is missing.
    appLog(4, QStringLiteral("CurrentUserManualFullPath =[%1] ").arg(getUserManualPath()));
}

QString UserManualFiles::getLastUserManualName()
{
    return Util::readSettingString(QStringLiteral("UserManual"), QStringLiteral("LastFileName"),
                                   currentManualName);
}

bool UserManualFiles::isNewerUserManual(QString name)
{
    // Refreshes currentManualName from the setting as a side effect. The comparison is strict, so
    // a manual of the same name is not newer and is not written again.
    currentManualName = getLastUserManualName();
    return currentManualName < name;
}

QString UserManualFiles::getUserManualPath()
{
    QString path = userManualFolder() + QStringLiteral("/") + currentManualName;
    // userManualFolder() already ends in a slash, so the join above makes a double one, which is
    // folded here.
    path.replace(QStringLiteral("//"), QStringLiteral("/"));
    // The program's own manual is kept that of this version.
    if (currentManualName == defaultManualName && QFileInfo::exists(path))
        getDefaultUserManualFile();
    // Also covers a downloaded manual that has gone from the folder. Setting the stored name back
    // to the default lets that same manual count as newer, and so be fetched again, at the next
    // download.
    if (!QFileInfo::exists(path)) {
        getDefaultUserManualFile();
        currentManualName = defaultManualName;
        Util::writeSettingString(QStringLiteral("UserManual"), QStringLiteral("LastFileName"),
                                 defaultManualName);
        path = userManualFolder() + QStringLiteral("/") + currentManualName;
        path.replace(QStringLiteral("//"), QStringLiteral("/"));
    }
    return path;
}

void UserManualFiles::getDefaultUserManualFile()
{
    static const QString method = QStringLiteral("StackedWidgetSetup::getDefaultUserManualFile");
    // Must come before the open below, since the ":/resource/" path exists only once the resources
    // are registered.
    ensureResources();
    const QString resource = QStringLiteral(":/resource/") + defaultManualName;
    QFile own(resource);
    if (!own.open(QIODevice::ReadOnly)) {
        appLog(2, QStringLiteral("[%1] FileFullName NOT existed. path=[%2]").arg(method, resource));
        return;
    }
    const QByteArray builtIn = own.readAll();
    // The folder of the data folder, whose way nobody else can change: the
    // copy is made in it new and renamed over the name.
    const CheckedFolder folder = DataFolder::reach(QStringLiteral("UserManual"));
    if (!folder.isValid()) {
        appLog(3, QStringLiteral("[%1] no manual folder: %2").arg(method, folder.problem()));
        return;
    }
    const QString target = folder.filePath(defaultManualName);
    if (folder.folder().contains(defaultManualName)) {
        // The copy of an earlier version of the program is replaced by this one's.
        QFile copy(target);
        // Sizes are compared before contents, so a copy of another length is replaced without
        // being read. Equal bytes end the method with no write; a copy that fails the check or
        // cannot be opened is treated as different.
        if (folder.checkFile(defaultManualName, CheckedFolder::CheckOnly) && copy.open(QIODevice::ReadOnly) &&
            copy.size() == builtIn.size() && copy.readAll() == builtIn)
            return;
        appLog(4, QStringLiteral("[%1] [%2] replaced by the program's own manual").arg(method, target));
    }
    QString problem;
    if (!HeldSaveFile::save(folder.folder(), defaultManualName, builtIn, 0644, &problem))
        appLog(3, QStringLiteral("[%1] cannot replace [%2]: %3").arg(method, target, problem));
}

void UserManualFiles::downloadLastUserManual()
{
    const QString address = userManualUrl();
    if (address.isEmpty()) {
        appLog(3,
               QStringLiteral("[StackedWidgetSetup::downloadLastUserManual] no service server set ([Server] "
                              "ServiceUrl): manual not fetched"));
        return;
    }
    // One manager serves all downloads. The queued connection delivers finished() from the event
    // loop, so manualReply is already set when the slot compares against it.
    if (!manualNetworkManager) {
        manualNetworkManager = new QNetworkAccessManager(this);
        connect(manualNetworkManager, &QNetworkAccessManager::finished, this,
                &UserManualFiles::downloadUserManualFinished,
                Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
    }
    QNetworkRequest request{QUrl(address)};
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // A download still running is not aborted here. It merely stops being manualReply, and the
    // slot deletes its reply unread when it finishes.
    manualReply = manualNetworkManager->get(request);
}

void UserManualFiles::downloadUserManualFinished(QNetworkReply *reply)
{
    static const QString method = QStringLiteral("StackedWidgetSetup::downloadUserManualFinished");
    if (!reply)
        return;
    // 1.
    if (reply != manualReply) {
        reply->deleteLater();
        return;
    }
    manualReply = nullptr;
    // Deletion waits for the event loop, so the reply stays readable below and each early return
    // is covered.
    reply->deleteLater();
    // 2.
    if (reply->error() != QNetworkReply::NoError) {
        appLog(3, QStringLiteral("Download user manual failed! url=[%1]").arg(reply->url().toString()));
        return;
    }
    // 3.
    const QByteArray disposition = reply->rawHeader("Content-Disposition");
    const QString name = userManualFileName(disposition);
    if (name.isEmpty()) {
        // Only a header that did offer a file name is worth a message; an answer without one ends
        // quietly.
        if (disposition.contains("filename"))
            appLog(3, QStringLiteral("[%1] manual file name refused: [%2]")
                          .arg(method, QString::fromLatin1(disposition.left(200))));
        return;
    }
    // 4.
    if (!isNewerUserManual(name))
        return;
    const CheckedFolder folder = DataFolder::reach(QStringLiteral("UserManual"));
    const QString path = folder.filePath(name);
    // Starts with the folder's own reason, because save() is skipped when the folder is not valid
    // and would not fill it in.
    QString problem = folder.problem();
    if (!folder.isValid() || !HeldSaveFile::save(folder.folder(), name, reply->readAll(), 0644, &problem)) {
        appLog(2,
               QStringLiteral("[%1] Failed to write user manual file=[%2]: %3").arg(method, path, problem));
        return;
    }
    // Asked again because the call rereads the setting, which is moved on only if this name is
    // still greater. Storing it after the file is written means a failed write leaves the earlier
    // manual in use.
    if (isNewerUserManual(name)) {
        Util::writeSettingString(QStringLiteral("UserManual"), QStringLiteral("LastFileName"), name);
        currentManualName = name;
    }
}
