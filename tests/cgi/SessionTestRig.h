#pragma once

// Fixtures for the per-camera CGI session tests: a simulated camera, a camera
// item filled from it, and short waits for everything the session waits for.

#include "CameraItem.h"
#include "CgiCmdSession.h"

#include "CameraHttpServer.h"
#include "CgiTestKit.h"
#include "SimCamera.h"

#include <QNetworkReply>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>

namespace SessionTest {

// Waits of the snapshot sequence, short enough for tests.
inline CgiCmdSession::Timing shortTiming()
{
    CgiCmdSession::Timing t;
    t.saveTimeoutWebuiMs = 1500;
    t.saveTimeoutMs = 1000;
    t.webuiV2FetchDelayMs = 20;
    t.webuiSaveImageDelayMs = 10;
    t.webuiFetchDelayMs = 10;
    t.livePictureIntervalMs = 20;
    return t;
}

// A started simulated camera; `index` picks its address 127.0.0.<index+1>.
using CgiTestKit::startCamera;

// An item for the camera, with its model flags set and a session.
inline std::unique_ptr<CameraItem> itemFor(SimCamera *camera, const QString &snapshotFolder = QString())
{
    auto item = std::make_unique<CameraItem>();
    const CameraConfig c = camera->config();
    item->device.cameraName = c.name;
    item->device.cameraModel = c.model;
    item->device.cameraIP = camera->http()->address().toString();
    item->device.port = QString::number(camera->http()->port());
    item->device.loginAccount = c.account;
    item->device.password = c.password;
    item->updateModelFlags();
    item->setSnapshotFolderSource([snapshotFolder] { return snapshotFolder; });
    item->createCgiCmdSession(item.get());
    item->getCgiCmdSession()->setTiming(shortTiming());
    return item;
}

// Replies the session has in flight or not yet deleted.
inline int repliesOf(CgiCmdSession *session)
{
    return session->findChildren<QNetworkReply *>().size();
}

// Waits for a request with exactly this decoded target (path?query).
inline bool waitForTarget(HttpDouble *server, const QString &target, int timeoutMs = 5000)
{
    return server->waitForRequest([&](const HttpRequest &r) { return r.decodedTarget() == target; },
                                  timeoutMs);
}

inline QStringList targetsOf(HttpDouble *server)
{
    QStringList targets;
    for (const HttpRequest &r : server->requests())
        targets << r.decodedTarget();
    return targets;
}

} // namespace SessionTest
