// Qt's network access writes the local file a file: URL names (a put; a post
// is refused, named alike): named where the URL is seen to be one, as the
// function shows it (QUrl::fromLocalFile, QUrl::fromUserInput, a "file:" text,
// the scheme set to "file"); a request handed in from elsewhere is not seen
// (marks as in qt.cpp).
// clang-format off: the layout is part of the cases.
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QUrl>

void toFiles(QNetworkAccessManager &manager, const QString &path, const QByteArray &body, QIODevice *data)
{
    manager.put(QNetworkRequest(QUrl::fromLocalFile(path)), body); // expect: QNetworkAccessManager::put file: in toFiles
    const QUrl url = QUrl::fromLocalFile(path);
    QNetworkRequest request(url);
    manager.put(request, data); // expect: QNetworkAccessManager::put file:
    manager.post(QNetworkRequest(QUrl(QStringLiteral("file:///tmp/x"))), body); // expect: QNetworkAccessManager::post file:
    QNetworkRequest later;
    later.setUrl(QUrl::fromUserInput(path));
    manager.sendCustomRequest(later, "PUT", body); // expect: QNetworkAccessManager::sendCustomRequest file:
    QUrl schemed;
    schemed.setScheme(QStringLiteral("file"));
    schemed.setPath(path);
    manager.put(QNetworkRequest(schemed), body); // expect: QNetworkAccessManager::put file:
    QNetworkAccessManager *pointer = &manager;
    pointer->put(QNetworkRequest(QUrl(QLatin1String(" FILE:/x"))), body); // expect: QNetworkAccessManager::put file:
}

void toServers(QNetworkAccessManager &manager, const QString &host, const QByteArray &body,
               const QNetworkRequest &given)
{
    manager.put(QNetworkRequest(QUrl(QStringLiteral("http://%1/upload").arg(host))), body);
    manager.get(QNetworkRequest(QUrl::fromLocalFile(host)));
    QNetworkRequest request(QUrl(QStringLiteral("https://") + host));
    request.setRawHeader("Content-Disposition", "attachment; filename=\"profile\"");
    manager.post(request, body);
    manager.post(given, body);
}
