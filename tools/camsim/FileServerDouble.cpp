/*
 * Answers a GET or HEAD from three sources in turn: the routes of the base class, the entries
 * added in code, then a file under the root folder. The table and the root may change on one
 * thread while handle() reads them on the server thread, so both sit behind filesMutex. The entry
 * found becomes a response whose pace, stall and length settings are carried out later by the
 * connection.
 */
#include "FileServerDouble.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

FileServerDouble::FileServerDouble(QObject *parent) : HttpDouble(QStringLiteral("file-server"), parent) {}

FileServerDouble::~FileServerDouble()
{
    // The base destructor closes too, but by then files and filesMutex are gone while handle()
    // could still be running.
    close();
}

void FileServerDouble::addFile(const QString &path, const QByteArray &content, const Delivery &delivery)
{
    Entry e;
    e.content = content;
    e.delivery = delivery;
    QMutexLocker lock(&filesMutex);
    files.insert(path, e);
}

void FileServerDouble::addRedirect(const QString &path, int status, const QString &location)
{
    Entry e;
    e.redirectStatus = status;
    e.location = location.toUtf8();
    QMutexLocker lock(&filesMutex);
    files.insert(path, e);
}

void FileServerDouble::setRootDirectory(const QString &folder)
{
    QMutexLocker lock(&filesMutex);
    // Empty when the folder does not exist, which turns folder serving off in handle().
    root = QFileInfo(folder).canonicalFilePath();
}

HttpResponse FileServerDouble::handle(const HttpRequest &request)
{
    HttpResponse routed;
    if (routeRequest(request, &routed))
        return routed;
    if (request.method != "GET" && request.method != "HEAD")
        return HttpResponse::text("GET only\r\n", 405);

    Entry entry;
    bool found = false;
    QString folder;
    {
        QMutexLocker lock(&filesMutex);
        const auto it = files.constFind(request.path);
        if (it != files.constEnd()) {
            entry = it.value();
            found = true;
        }
        // Copied under the lock, so the disk is read without holding it.
        folder = root;
    }
    if (!found && !folder.isEmpty()) {
        // Resolve inside the folder only: "..", links and absolute paths that
        // lead elsewhere are not served.
        const QFileInfo info(folder + QLatin1Char('/') + request.path);
        const QString canonical = info.canonicalFilePath();
        // The added slash keeps siblings out: with root /srv/a, /srv/ab/f does not start with
        // /srv/a/.
        if (!canonical.isEmpty() && canonical.startsWith(folder + QLatin1Char('/')) && info.isFile()) {
            QFile file(canonical);
            if (file.open(QIODevice::ReadOnly)) {
                entry.content = file.readAll();
                found = true;
            }
        }
    }
    if (!found)
        return HttpResponse::notFound();
    if (entry.redirectStatus > 0)
        return HttpResponse::redirect(entry.redirectStatus, entry.location);

    HttpResponse r;
    r.contentType = entry.delivery.contentType;
    r.body = entry.content;
    if (!entry.delivery.contentLength) {
        r.omitContentLength = true;
        r.closeAfter = true;
    }
    r.trickleBytes = entry.delivery.trickleBytes;
    r.trickleIntervalMs = entry.delivery.trickleIntervalMs;
    r.stallAfterBytes = entry.delivery.stallAfterBytes;
    return r;
}
