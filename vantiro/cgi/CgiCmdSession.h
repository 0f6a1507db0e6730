#pragma once

#include "ZoneInfo.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>

class CameraItem;
class DataHandler;
class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;
class QTimer;

// The live view's direct CGI line to one camera: snapshots, tracking, zones,
// smart shot and the one-click pan, sent at once from the GUI thread with a
// network access manager of its own; replies come back as signals.
class CgiCmdSession : public QObject
{
    Q_OBJECT

public:
    enum CmdType
    {
        CmdSnapshot = 0,
        CmdTrackingOn = 1,
        CmdTrackingOff = 2,
        CmdTrackingMode1 = 3,
        CmdTrackingMode2 = 4,
        CmdTrackingMode3 = 5,
        CmdDetectUpdateOn = 6,
        CmdDetectUpdateOff = 7,
        CmdFocusZone = 8,
        CmdSmartShotOn = 9,
        CmdSmartShotOff = 10,
        CmdAutoZoomOn = 11,
        CmdAutoZoomOff = 12,
        CmdAskTracking = 100,
        CmdAskMode = 101,
        CmdAskZoneCount = 102,
        CmdAskZones = 103,
        CmdAskSmartShot = 104,
        CmdAskAutoZoom = 105
    };

    // The waits of the snapshot sequence (milliseconds); tests shorten them.
    struct Timing
    {
        int saveTimeoutWebuiMs = 10000;  // a save request on a webui camera
        int saveTimeoutMs = 2000;        // a save request on any other camera
        int webuiV2FetchDelayMs = 2000;  // "v2" answer -> fetch the MJPEG picture
        int webuiSaveImageDelayMs = 350; // "Start Streaming" answer -> SaveImage
        int webuiFetchDelayMs = 200;     // "successful" answer -> fetch the image
        int livePictureIntervalMs = 100; // least time between two live pictures
    };

    // Replies after which the manager's access and connection caches are cleared.
    static constexpr int CacheClearReplies = 100;
    // Redirects followed for one request.
    static constexpr int MaxRedirects = 5;

    explicit CgiCmdSession(CameraItem *item);
    ~CgiCmdSession() override;

    void sendCmd(int cmdType, bool save = false, int a = 0, int b = 0, int c = 0, int d = 0);
    void sendOneClickPtCmd(int x, int y, int speed);

    // Whether the view wants a running picture stream: only then does a picture
    // that arrives with no save pending bring the next request.
    void setLivePictures(bool wanted);
    bool livePictures() const { return livePicturesWanted; }

    // The folder snapshots are saved in, asked at each save; without a source
    // of its own the session takes the logged-in account's folder from the
    // data model.
    void setSnapshotFolderSource(const std::function<QString()> &source) { folderSource = source; }

    void setTiming(const Timing &timing) { waits = timing; }
    Timing timing() const { return waits; }

    bool isSnapshotPending() const { return snapshotPending; }
    int getZoneCount() const { return zoneCount; }

    // A URL as it may appear in a log line: user information and secret query
    // values shown as "***".
    static QString redactedUrl(const QUrl &url);
    // The full snapshot message for a saved file (path HTML-escaped).
    static QString snapshotSavedMessage(const QString &filePath);
    // The message when the snapshot folder is refused: the way to it has a
    // link, or a folder of another user's, that the operator did not put there.
    // Rich text as every snapshot message, the whole of it escaped: the
    // folder's names may be another user's.
    static QString refusedFolderMessage(const QString &folder);

signals:
    void snapshotReady(QByteArray jpeg);
    void getTrackValue(int value);
    void getModeValue(int value);
    void getAutoZoomValue(int value);
    void getZoneInfo(QList<ZoneInfo> zones);
    // `message` is rich text (the snapshot box shows it so): the saved
    // message links the picture, every other one is escaped.
    void showSnapshotMessage(QString title, QString message);
    void getSmartShoot(int value);

public slots:
    void replyFinished(QNetworkReply *reply);
    void snapshotTimeoutCheck();

private slots:
    void sendSnapshotRequestSecond(QString cmdText);
    void sendSnapshotRequestThird();

private:
    bool isFamily(int familyIndex) const;
    QString baseUrl() const;
    QString commandPath(int cmdType, int a, int b, int c, int d) const;
    QNetworkRequest makeRequest(const QUrl &url) const;
    QNetworkReply *get(const QUrl &url, int redirectHops = 0);
    void clearCachesIfDue();
    void handleJpeg(const QByteArray &jpeg);
    void handleText(const QString &text);
    void followRedirect(QNetworkReply *reply);
    bool isOwnOrigin(const QUrl &url) const;
    void continueLivePictures();
    void saveSnapshot(const QByteArray &jpeg);
    QString snapshotFolder() const;

    QString cameraIP;
    QString port;
    QNetworkAccessManager *manager = nullptr;
    QString loginAccount;
    QString password;
    CameraItem *item = nullptr;
    QTimer *snapshotTimer = nullptr;
    bool snapshotPending = false;
    bool waitTrack = false;
    bool waitSmartShoot = false;
    bool waitMode = false;
    DataHandler *dataHandler = nullptr;
    int zoneCount = 0;
    int replyCount = 0;

    Timing waits;
    std::function<QString()> folderSource;
    bool livePicturesWanted = false;
    bool livePictureScheduled = false;
    QElapsedTimer sinceLivePicture;
};
