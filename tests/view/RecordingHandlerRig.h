#pragma once

// Shared by the recording-storage tests: the data model over a real database
// file in the test's HOME with a few cameras, the CGI front end and the
// recording handler acquired as the program acquires them, storage figures
// from the test, and simulated cameras that answer the frame-rate query.
#include "AccountPassword.h"
#include "AppGlobals.h"
#include "CameraHttpServer.h"
#include "CgiUtil.h"
#include "DBManager.h"
#include "DataHandler.h"
#include "RecordingFileHandler.h"
#include "SimCamera.h"
#include "TemplateUtil.h"
#include "Util.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QtTest>

#include <functional>
#include <memory>

namespace RecordingRig {

inline void initApplication()
{
    QCoreApplication::setApplicationName(QStringLiteral("Vantiro"));
    QCoreApplication::setOrganizationName(QString());
}

inline void setRootPath(const QString &path)
{
    Util::writeSettingString(QStringLiteral("RecordingFile"), QStringLiteral("path"), path);
}

// Storage figures in whole GB.
inline RecordingFileHandler::StorageFigures figuresGB(qint64 totalGB, qint64 freeGB, bool valid = true,
                                                      bool ready = true, bool readOnly = false)
{
    RecordingFileHandler::StorageFigures f;
    f.valid = valid;
    f.ready = ready;
    f.readOnly = readOnly;
    f.bytesTotal = totalGB << 30;
    f.bytesFree = freeGB << 30;
    return f;
}

// A camera of the cgi-bin dialect on 127.0.0.<index+1>:80 answering with `rate`.
inline std::unique_ptr<SimCamera> startCamera(int index, int rate)
{
    CameraConfig config = CameraConfig::forModel(QStringLiteral("BX-H400"), index);
    config.fallbackPort = false;
    config.frameRate = rate;
    auto camera = std::make_unique<SimCamera>(config);
    QString error;
    if (!camera->start(&error)) {
        qWarning("camera %d did not start: %s", index, qPrintable(error));
        return nullptr;
    }
    return camera;
}

// The data model over a fresh database, the CGI front end with short timings,
// and (on demand) the handler; everything released in order at the end.
class Rig
{
public:
    Rig()
    {
        // The default account is hashed at every fresh start: cheaply here.
        AccountPassword::setIterations(1000);
        QDir(DBManager::databaseFolder()).removeRecursively();
        manager = new DBManager(200);
        model = TemplateUtil<DataHandler>::acquireInstantiate();
        model->initData(manager);
        CgiUtil::Timing t;
        t.cleanupIntervalMs = 50;
        t.timeoutTickMs = 100;
        t.renewalIntervalMs = 60000;
        t.senderStaleAgeMs = 60000;
        t.itemRequestTimeoutMs = 3000;
        CgiUtil::setDefaultTiming(t);
        cgi = TemplateUtil<CgiUtil>::acquireInstantiate();
        CgiUtil::setDefaultTiming(CgiUtil::Timing());
    }
    ~Rig()
    {
        closeHandler();
        RecordingFileHandler::setDefaultStorageProvider({});
        RecordingFileHandler::setDefaultTiming(RecordingFileHandler::Timing());
        TemplateUtil<CgiUtil>::release(cgi);
        TemplateUtil<DataHandler>::release(model);
        const QString name = manager->connectionName();
        delete manager;
        QSqlDatabase::removeDatabase(name.isEmpty() ? QLatin1String(QSqlDatabase::defaultConnection) : name);
    }

    // A device stored in the database; authorized unless told otherwise.
    PTZDevice addDevice(const QString &name, const QString &ip, bool authorized = true,
                        const QString &model_ = QStringLiteral("BX-H400"))
    {
        PTZDevice device;
        device.cameraName = name;
        device.cameraIP = ip;
        device.port = QStringLiteral("80");
        device.loginAccount = QStringLiteral("admin");
        device.password = QStringLiteral("admin");
        device.cameraModel = model_;
        device.status = 1;
        if (!model->addDevice(device))
            qWarning("device %s not added", qPrintable(name));
        if (authorized)
            model->updatePTZDeviceAuthCode(device.did, DEVICE_AUTH_SUCCESS, 0);
        PTZDevice stored;
        model->getPTZDeviceData(device.did, stored);
        return stored;
    }
    // A row written straight into the table (the handler reconciles at start).
    RecordingFileInfo storeRow(int did, int allocate, int enable)
    {
        RecordingFileInfo row;
        row.did = did;
        row.allocate = allocate;
        row.enable = enable;
        manager->createOneRecordingFileInfo(row);
        return row;
    }
    // Sets a camera's quota and switch through the handler.
    bool setRow(int did, int allocate, int enable)
    {
        RecordingFileInfo row;
        if (!handler->getRecordingInfo(did, row))
            return false;
        row.allocate = allocate;
        row.enable = enable;
        return handler->modifyRecordingInfo(row);
    }
    QList<RecordingFileInfo> tableRows()
    {
        QList<RecordingFileInfo> rows;
        manager->queryAllRecordingFileInfo(rows);
        return rows;
    }

    RecordingFileHandler *
    openHandler(const RecordingFileHandler::StorageProvider &provider,
                const RecordingFileHandler::Timing &timing = RecordingFileHandler::Timing())
    {
        RecordingFileHandler::setDefaultStorageProvider(provider);
        RecordingFileHandler::setDefaultTiming(timing);
        handler = TemplateUtil<RecordingFileHandler>::acquireInstantiate();
        return handler;
    }
    void closeHandler()
    {
        if (handler)
            TemplateUtil<RecordingFileHandler>::release(handler);
    }
    // Waits until every quota worker of the handler has finished.
    bool waitForQuotaPasses(int timeoutMs = 10000)
    {
        QDeadlineTimer deadline(timeoutMs);
        while (handler && handler->liveWorkerCount() > 0 && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return !handler || handler->liveWorkerCount() == 0;
    }

    DBManager *manager = nullptr;
    DataHandler *model = nullptr;
    CgiUtil *cgi = nullptr;
    RecordingFileHandler *handler = nullptr;
};

} // namespace RecordingRig
