#include "UserManualFiles.h"

#include "DownloadServerReply.h"

#include <AppLog.h>
#include <Util.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>
#include <QUrlQuery>

static void initSystemPageQrc()
{
    Q_INIT_RESOURCE(systempage);
    // The manual, made at build time from manual/UserManual.md.
    Q_INIT_RESOURCE(usermanual);
}

UserManualFiles::UserManualFiles(QObject *parent) : QObject(parent) {}

void UserManualFiles::ensureResources()
{
    static bool done = false;
    if (!done) {
        done = true;
        initSystemPageQrc();
    }
}

QString UserManualFiles::serverSetting(const char *key)
{
    QString value = Util::readSettingString(QStringLiteral("Server"), QLatin1String(key)).trimmed();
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
    QDir dir(folder);
    if (!dir.exists())
        QDir().mkpath(folder);
    currentManualName = getLastUserManualName();
    if (currentManualName < defaultManualName)
        currentManualName = defaultManualName;
    Util::writeSettingString(QStringLiteral("UserManual"), QStringLiteral("LastFileName"), currentManualName);
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &entry : entries) {
        if (entry.fileName() == currentManualName)
            continue;
        QFile file(entry.absoluteFilePath());
        file.setPermissions(file.permissions() | QFileDevice::WriteOwner | QFileDevice::WriteUser |
                            QFileDevice::WriteGroup | QFileDevice::WriteOther);
        if (!file.remove())
            appLog(3, QStringLiteral("remove failed! path =[%1],errorCode=[%2],error=[%1]")
                          .arg(entry.absoluteFilePath())
                          .arg(int(file.error()))
                          .arg(file.errorString()));
    }
    appLog(4, QStringLiteral("CurrentUserManualFullPath =[%1] ").arg(getUserManualPath()));
}

QString UserManualFiles::getLastUserManualName()
{
    return Util::readSettingString(QStringLiteral("UserManual"), QStringLiteral("LastFileName"),
                                   currentManualName);
}

bool UserManualFiles::isNewerUserManual(QString name)
{
    currentManualName = getLastUserManualName();
    return currentManualName < name;
}

QString UserManualFiles::getUserManualPath()
{
    QString path = userManualFolder() + QStringLiteral("/") + currentManualName;
    path.replace(QStringLiteral("//"), QStringLiteral("/"));
    // The program's own manual is kept that of this version.
    if (currentManualName == defaultManualName && QFileInfo::exists(path))
        getDefaultUserManualFile();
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
    ensureResources();
    const QString resource = QStringLiteral(":/resource/") + defaultManualName;
    if (!QFileInfo::exists(resource)) {
        appLog(2, QStringLiteral("[%1] FileFullName NOT existed. path=[%2]")
                      .arg(QStringLiteral("StackedWidgetSetup::getDefaultUserManualFile"), resource));
        return;
    }
    const QString folder =
        Util::readSettingString(QStringLiteral("UserManual"), QStringLiteral("Dir"), userManualFolder());
    QDir().mkpath(folder);
    const QString target = QDir(folder).filePath(defaultManualName);
    if (QFileInfo::exists(target)) {
        // The copy of an earlier version of the program is replaced by this one's.
        QFile own(resource);
        QFile copy(target);
        if (own.open(QIODevice::ReadOnly) && copy.open(QIODevice::ReadOnly) && own.size() == copy.size() &&
            own.readAll() == copy.readAll())
            return;
        copy.close();
        copy.setPermissions(copy.permissions() | QFileDevice::WriteOwner);
        if (!copy.remove()) {
            appLog(3, QStringLiteral("[StackedWidgetSetup::getDefaultUserManualFile] cannot replace [%1]: %2")
                          .arg(target, copy.errorString()));
            return;
        }
        appLog(4, QStringLiteral("[StackedWidgetSetup::getDefaultUserManualFile] [%1] replaced by the "
                                 "program's own manual")
                      .arg(target));
    }
    if (QFile::copy(resource, target))
        // Resource copies are read-only; the folder clean-up must be able to remove it.
        QFile::setPermissions(target, QFile::permissions(target) | QFileDevice::WriteOwner);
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
    if (!manualNetworkManager) {
        manualNetworkManager = new QNetworkAccessManager(this);
        connect(manualNetworkManager, &QNetworkAccessManager::finished, this,
                &UserManualFiles::downloadUserManualFinished,
                Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
    }
    QNetworkRequest request{QUrl(address)};
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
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
        if (disposition.contains("filename"))
            appLog(3, QStringLiteral("[%1] manual file name refused: [%2]")
                          .arg(method, QString::fromLatin1(disposition.left(200))));
        return;
    }
    // 4.
    if (!isNewerUserManual(name))
        return;
    const QString path = QDir(userManualFolder()).filePath(name);
    QDir().mkpath(userManualFolder());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        appLog(2, QStringLiteral("[%1] Failed to open user manual file=[%2], error code=[%3]")
                      .arg(method, path)
                      .arg(int(file.error())));
        return;
    }
    const QByteArray body = reply->readAll();
    if (file.write(body) != body.size() || !file.commit()) {
        appLog(2, QStringLiteral("[%1] Failed to write user manual file=[%2], error code=[%3]")
                      .arg(method, path)
                      .arg(int(file.error())));
        file.cancelWriting();
        return;
    }
    if (isNewerUserManual(name)) {
        Util::writeSettingString(QStringLiteral("UserManual"), QStringLiteral("LastFileName"), name);
        currentManualName = name;
    }
}
