#pragma once

#include "HttpDouble.h"

#include <QMap>

// How the file server sends one file.
struct FileDelivery
{
    bool contentLength = true;   // false: no Content-Length, the close ends the body
    int trickleBytes = 0;        // pace: this many bytes ...
    int trickleIntervalMs = 0;   // ... every this many ms
    qint64 stallAfterBytes = -1; // >=0: send this many bytes, then nothing
    QByteArray contentType = "application/octet-stream";
};

// Serves files for download tests: bytes added in code and the files of a
// folder, each path with its own delivery (length or not, pace, stall, redirect).
class FileServerDouble : public HttpDouble
{
    Q_OBJECT

public:
    using Delivery = FileDelivery;

    explicit FileServerDouble(QObject *parent = nullptr);
    ~FileServerDouble() override;

    void addFile(const QString &path, const QByteArray &content, const Delivery &delivery = Delivery());
    // A 301 or 302 from path to location (a path of this server or a full URL).
    void addRedirect(const QString &path, int status, const QString &location);
    // Serves <folder>/<path> for paths not added in code (never outside the folder).
    void setRootDirectory(const QString &folder);

protected:
    HttpResponse handle(const HttpRequest &request) override;

private:
    struct Entry
    {
        QByteArray content;
        Delivery delivery;
        int redirectStatus = 0;
        QByteArray location;
    };

    mutable QMutex filesMutex;
    QMap<QString, Entry> files;
    QString root;
};
