#pragma once

#include "GAIdentity.h"
#include "GAUploadItem.h"

#include <DBResult.h>

#include <QList>
#include <QMutex>
#include <QSqlDatabase>
#include <QString>
#include <QThread>
#include <QThreadPool>
#include <QWaitCondition>

#include <atomic>
#include <memory>

class GAReachability;
class GAUploadCancel;
class GAUploadTask;

// Usage statistics: queues events (only with the user's consent), stores legacy
// hits in "GAUpload.db" until the service confirms them, and uploads both forms
// from a thread of its own through a small pool of upload tasks.
class GoogleAnalyticsManager : public QThread
{
    Q_OBJECT

public:
    // Event names.
    const QString GA_EVENT_SYSTEM_INFO = QStringLiteral("System_Info");
    const QString GA_EVENT_STAY_TIME = QStringLiteral("Stay_Time");
    const QString GA_EVENT_BUTTON_CLICKED = QStringLiteral("Button_Clicked");
    const QString GA_EVENT_WINDOW_CHANGE = QStringLiteral("Window_Change");
    const QString GA_EVENT_UPLOAD_DATA = QStringLiteral("Upload_Data");
    const QString GA_EVENT_VIEW_DOUBLE_CLICK_FULL = QStringLiteral("View_Double_Click_Full");
    const QString GA_EVENT_CRUISE_SETTING_CHANGE = QStringLiteral("Cruise_Setting_Change");
    const QString GA_EVENT_MOUSE_WHEEL_ZOOM_IN = QStringLiteral("Mouse_Wheel_Zoom_In");
    const QString GA_EVENT_MOUSE_WHEEL_ZOOM_OUT = QStringLiteral("Mouse_Wheel_Zoom_Out");
    const QString GA_EVENT_VIEW_CLICK_CENTER = QStringLiteral("View_Click_Center");
    const QString GA_EVENT_TWO_WAY_AUDIO = QStringLiteral("Two_Way_Audio");
    // Parameter keys.
    const QString GA_PARAM_TIME = QStringLiteral("Time");
    const QString GA_PARAM_OBJECT_NAME = QStringLiteral("ObjectName");
    const QString GA_PARAM_BUTTON_NAME = QStringLiteral("ButtonName");
    const QString GA_PARAM_MODEL_NAME = QStringLiteral("ModelName");
    const QString GA_PARAM_STATUS = QStringLiteral("Status");
    const QString GA_PARAM_NUMBER = QStringLiteral("Number");
    const QString GA_PARAM_AMOUNT = QStringLiteral("Amount");

    // Legacy hit categories of makeGABody_U.
    enum Category
    {
        CategorySystemInfo = 0,
        CategoryButtonClicked = 1,
        CategoryStayTime = 2,
        CategoryWindowChange = 3,
        CategoryUploadLastData = 4
    };

    // Reads the identifiers; the queue file is opened by the thread once started.
    GoogleAnalyticsManager();
    // Ends the loop (waiting at most closeWaitSteps x closeWaitStepMs before
    // logging and waiting on), then cancels uploads still running. Call
    // readyToClose() first to let queued uploads finish.
    ~GoogleAnalyticsManager() override;

    // Event operations: any thread; they only queue text and return.
    void sendButtonClicked(QString buttonName, QString extraParams);
    void sendWindowChange(QString windowName, QString extraParams);
    void sendStayTime(QString pageName, uint seconds);
    void sendSystemInfo(QString key, QString value);
    void sendSystemInfoCount(QString name, uint count);
    void sendCustomEvent(QString eventName, QString label, QString params);

    // GA4 parameter text builders; key and value are JSON-escaped.
    QString appendStringParam(QString params, QString key, QString value) const;
    QString appendNumberParam(QString params, QString key, int value) const;

    // Consent, kept in the native settings store.
    static bool isUserDataCollectAgree();
    void setUserDataCollectAgree(int value);

    // Waits for the GA4 queue and the running legacy uploads (each at most
    // closeWaitSteps x closeWaitStepMs), then ends the upload loop.
    void readyToClose();

    // Bodies (public for their users and checks).
    QString makeGABody(QString eventName, QString params) const;
    QString makeGABody_U(int category, QString action, QString label, QString value) const;
    QString makeGABodyCustom_U(QString category, QString action, QString label, QString value) const;
    // A GA4 parameter text as a legacy label: ':' -> '=', no quotes, ',' -> "%26".
    QString makeSafeLabel(QString text) const;

    GAIdentity identity() const { return ids; }
    static QString databasePath();

    // Injectable waits (before start()).
    void setUploadTimeoutMs(int ms) { uploadTimeoutMs = ms; }
    void setCloseWaits(int stepMs, int steps);
    int runningUploads() const { return runningTaskCount; }
    int queuedItems() const;
    int queuedItems_U() const;

    // Settings keys and built-in defaults of group "GoogleAnalytics".
    static QString settingsGroup() { return QStringLiteral("GoogleAnalytics"); }
    static QString defaultMeasureId() { return QStringLiteral("G-KQWMDXAZPL"); }
    static QString defaultApiSecret() { return QStringLiteral("Qm7rKd3wEb_Z8yHnLc5tVa"); }
    static QString defaultTrackerId() { return QStringLiteral("UA-74190853-2"); }
    static QString defaultCollectUrl() { return QStringLiteral("https://www.google-analytics.com"); }

protected:
    void run() override;

private:
    void initDB();
    bool createUploadTable();
    void readNextUid();
    DBResult writeDataToDb(int uid, QString data);
    DBResult deleteDataToDb(QString uid);
    void appendGAItem(int kind, QString body);
    void appendGAItem_U(int kind, QString body);
    void sendStringParamEvent(QString eventName, QString key, QString value);
    void uploadLastData();
    void handleUploadResult(bool result, QString msg);
    QString legacyBody(const QString &category, const QString &action, const QString &labelWire,
                       const QString &value) const;
    void readIdentity();
    bool processLegacyItem();
    bool processGA4Item();
    bool queuesEmpty() const;
    void wake();
    void startTask(QRunnable *task);
    void prepareTask(GAUploadTask &task) const;

    const QString dbFolder;
    const QString dbFileName = QStringLiteral("GAUpload.db");
    QList<GAUploadItem> uploadList;
    QList<GAUploadItem> uploadList_U;
    GAIdentity ids;
    int nextUid = 1;
    std::atomic<int> runningTaskCount{0};
    std::atomic<bool> runFlag{true};
    mutable QMutex uploadListMutex;
    int residueItemCount = 0;
    mutable QMutex uploadListMutex_U;
    QSqlDatabase database;

    QMutex wakeMutex;
    QWaitCondition wakeCondition;
    int uploadTimeoutMs = 30000;
    int closeWaitStepMs = 50;
    int closeWaitSteps = 100;
    std::shared_ptr<GAUploadCancel> cancelToken;
    // Shared by the uploads: an unreachable server is logged once per outage.
    std::shared_ptr<GAReachability> reachability;
    QThreadPool pool; // uploads run here, not in the application-wide pool
};

// The one statistics manager of the process (created by the log-in window).
extern GoogleAnalyticsManager *gaManager;
