#pragma once

#include "ZoneInfo.h"

#include "ModelFamilies.h"
#include "PTZDevice.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QStringList>

#include <array>
#include <functional>

class CgiCmdSession;

// One camera of the live view: its device record, its model family, and the
// per-camera CGI session whose results it relays to the camera's tile.
class CameraItem : public QObject
{
    Q_OBJECT

public:
    CameraItem();
    ~CameraItem() override;

    // Sets the flag of the first family (0..6) whose list holds the device's
    // model, ignoring case; false when none does.
    bool updateModelFlags();
    bool isFamily(int familyIndex) const;

    // Replaces the session with a new one for `source` (the live view passes
    // the item itself) and relays its signals.
    void createCgiCmdSession(CameraItem *source);
    void releaseCgiSession();
    CgiCmdSession *getCgiCmdSession() const { return cgiSession; }

    // Where the sessions of this item save snapshots: asked at each save
    // (the logged-in account's folder). Applies to sessions created later too.
    void setSnapshotFolderSource(const std::function<QString()> &source);
    std::function<QString()> snapshotFolderSource() const { return folderSource; }

    QStringList getSupportModelList(int familyIndex) const;
    QStringList getStorksModelList() const { return getSupportModelList(0); }
    QStringList getWebuiModelList() const { return getSupportModelList(1); }
    QStringList getCgiBinModelList() const { return getSupportModelList(2); }

    // The built-in list of a family, from the one table of model families.
    static QStringList builtInModelList(int familyIndex);

    PTZDevice device;
    std::array<bool, ModelFamilies::FamilyCount> familyFlags{};
    bool isRtspStream = false;
    // Whether the four and sixteen camera pages show this camera; when not,
    // its tile there says the model is not available and starts no stream.
    bool isShownInSplitView = true;

signals:
    void snapshotReady(QByteArray jpeg);
    void getTrackValue(int value);
    void getSmartShoot(int value);
    void getModeValue(int value);
    void getAutoZoomValue(int value);
    void getZoneInfo(QList<ZoneInfo> zones);
    void showSnapshotMessage(QString title, QString message);
    void destroyNotify();

public slots:
    void handleGetSnapshot(QByteArray jpeg);
    void handleGetTrack(int value);
    void handleSmartShoot(int value);
    void handleGetMode(int value);
    void handleGetAutoZoom(int value);
    void handleGetZoneInfo(QList<ZoneInfo> zones);
    void handleShowSnapshotMessage(QString title, QString message);

private:
    void mergeProcessWideLists();
    void connectSession(bool on);

    CgiCmdSession *cgiSession = nullptr;
    std::array<QStringList, ModelFamilies::FamilyCount> modelLists;
    std::array<QStringList *, ModelFamilies::FamilyCount> familyLists{};
    std::function<QString()> folderSource;
};
