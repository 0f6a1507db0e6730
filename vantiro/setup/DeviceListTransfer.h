#pragma once

#include <DeviceList.h>
#include <MsgStruct.h>
#include <PTZDevice.h>
#include <PTZGroup.h>

#include <QCoreApplication>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class DataHandler;
class DialogShowMessage;
class DialogImportConfiguration;
#include "DialogImportProcessing.h"
class QIODevice;
class QTextStream;
class QTimer;
class QWidget;
class SettingUtil;
class StackedWidgetSetup;

// The device setup page's export and import of the device list. Lives as a
// child of the page (of()), so the folders of the last export and import stay
// as long as the page does.
//
// The import sends its adds and deletes as requests (poster 26) through the
// page's request cycle, each waited for; the two conflict choices write the
// data model directly and announce the change on the message bus. All devices
// are stored before any group member is added, so the file's device ids are
// mapped to the stored ones in one pass.
//
// The file holds every camera password in plain text: no password and no
// file line reaches a log line or a question. GUI thread only.
class DeviceListTransfer : public QObject
{
    Q_OBJECT

public:
    // The file dialogs, replaceable for tests: (parent, caption, start folder
    // [, filter]) -> the chosen path, empty when cancelled.
    using FolderChooser = std::function<QString(QWidget *, const QString &, const QString &)>;
    using FileChooser = std::function<QString(QWidget *, const QString &, const QString &, const QString &)>;

    // What the import did (its summary): failed devices and groups count the
    // lines refused while reading as well as the items the steps could not
    // store; leftOutOfGroups the stored devices a group of the file names but
    // did not get (the group was full, or its request was refused).
    struct Summary
    {
        int addedDevices = 0;
        int replacedDevices = 0;
        int failedDevices = 0;
        int addedGroups = 0;
        int mergedGroups = 0;
        int failedGroups = 0;
        int leftOutOfGroups = 0;
    };

    static constexpr int DefaultReplyTimeoutMs = 5000;
    static constexpr int DefaultBusyCursorDelayMs = 500;

    // The page's transfer object, made on first use.
    static DeviceListTransfer *of(StackedWidgetSetup *page);

    explicit DeviceListTransfer(StackedWidgetSetup *page);
    ~DeviceListTransfer() override;

    // ---- Seams ----
    void setFolderChooser(FolderChooser chooser) { folderChooser = std::move(chooser); }
    void setFileChooser(FileChooser chooser) { fileChooser = std::move(chooser); }
    void setReplyTimeout(int ms) { replyTimeoutMs = ms; }
    void setBusyCursorDelay(int ms);
    // Called with true before the confirmation runs and with false after the
    // steps (the page sets its importing flag and tells the main page).
    void setImportingHook(std::function<void(bool)> hook) { importingHook = std::move(hook); }

    // ---- The two operations of the page ----
    // Folder dialog, file, box; the folder dialog again when the file does not open.
    void exportDevice();
    // File dialog, import; the file dialog again when the file is unreadable or
    // holds nothing. True when an import ran to its end (the page then redraws).
    bool importDevice();

    // Where the choosers start: the folder of the last export (import), else of
    // the last import (export), else the program's folder.
    QString exportStartFolder() const;
    QString importStartFolder() const;

    bool exportFile(const QString &folder, bool &openFailed);
    bool importFile(const QString &path);

    // ---- Reading and writing (one-line calls into DeviceListFile) ----
    void exportDeviceLines(QTextStream &stream);
    void exportGroupLines(QTextStream &stream);
    // *refused (when given): the number of lines refused.
    bool readImportDevices(QIODevice *file, DeviceList &out, int *refused = nullptr);
    bool readImportGroups(QIODevice *file, QList<PTZGroup> &out, int *refused = nullptr);
    void readDeviceExternalData(int lineNumber, PTZDevice &device, const QString &json);

    // ---- The import steps, in their order ----
    void deleteAllDevicesAndGroups();
    void pruneImportGroupUnits(QList<PTZGroup> &groups, const DeviceList &devices);
    void importGroups(QList<PTZGroup> &groups);
    // Stores the devices and fills fileToStored (file did -> stored did).
    void importDevices(DeviceList &devices, QHash<int, int> &fileToStored);
    // Rewrites every group's units once through the map; units of devices not
    // stored are dropped.
    void remapImportGroupUnits(QList<PTZGroup> &groups, const QHash<int, int> &fileToStored);
    void appendImportDevicesToGroups(const QList<PTZGroup> &groups);

    // ---- Operations of the steps ----
    // The first stored device with the same MAC, address or host name.
    bool findExistingDevice(const PTZDevice &device, PTZDevice &existing);
    // 0 when it was not stored, else the new did.
    int addImportDevice(int &maxDid, PTZDevice device, bool force);
    bool replaceExistingDevice(const PTZDevice &stored, const PTZDevice &imported);
    // The did of the device that the last add request stored, or 0.
    bool updateImportNewDid(PTZDevice &device, int &maxDid);
    // Sends one request (poster 26) and waits for its answer.
    bool sendImportRequest(int msgType, int subMsgType, void *data);
    bool waitImportModifyReply(const MsgStruct &request);

    // The question's text: both devices, passwords masked.
    static QString conflictText(const PTZDevice &stored, const PTZDevice &imported);
    // The lines of the file count whether read or refused, so the devices in
    // the file are those added, replaced and not imported together.
    static QString summaryText(int devicesInFile, int groupsInFile, const Summary &summary);
    // The export's message for the file written.
    static QString exportDoneText(const QString &path);
    // The box the export and the import report their result in: the program's
    // message box, grown to show the whole text. The caller runs and deletes it.
    static DialogShowMessage *makeResultBox(const QString &title, const QString &text, QWidget *parent);
    static void showResult(const QString &title, const QString &text, QWidget *parent);
    // The import's error list ("Error", no parent). Both boxes show their
    // text as plain text: it holds names from the file.
    static void showErrors(const QString &text);

    void startBusyCursorTimer();
    void stopBusyCursor();
    bool isBusyCursorShown() const { return busyCursorShown; }

    // ---- State ----
    QString lastExportFolder;
    QString lastImportFolder;
    QString importErrorText;
    Summary summary;
    bool isImporting() const { return importing; }
    DialogImportProcessing *processingDialog() const { return importProcessingDialog; }
    // The result and text of the last answered request.
    bool lastReplyResult() const { return replyResult; }
    QString lastReplyText() const { return replyText; }

public slots:
    void handleImportTimerTimeout();

private:
    void addEntry(const QString &step, const QString &name, const QString &reason);
    void progress(const QString &step, int index, int count);
    void clearProgress();
    void processEventsBriefly();
    void noteReply(const MsgStruct &request, bool result, const QString &text);
    void runImportSteps(DeviceList devices, QList<PTZGroup> groups, bool deleteAll, int devicesInFile,
                        int groupsInFile);
    QString refusalText() const;

    StackedWidgetSetup *page = nullptr;
    DataHandler *dataHandler = nullptr;
    SettingUtil *settingUtil = nullptr;
    FolderChooser folderChooser;
    FileChooser fileChooser;
    std::function<void(bool)> importingHook;
    int replyTimeoutMs = DefaultReplyTimeoutMs;
    int busyCursorDelayMs = DefaultBusyCursorDelayMs;

    bool busyCursorShown = false;
    QTimer *busyCursorTimer = nullptr;
    QPointer<DialogImportProcessing> importProcessingDialog;
    bool importing = false;

    // The answer to the request in flight.
    bool replyArrived = false;
    bool replyResult = false;
    QString replyText;
};
