#pragma once

#include "FirmwareFamilyEntry.h"
#include "ManualFirmwareCheck.h"

#include <DeviceList.h>
#include <TableUtil.h>
#include <Util.h>
#include <WidgetUtil.h>

#include <QDialog>
#include <QMap>
#include <QMutex>
#include <QReadWriteLock>
#include <QRect>
#include <QTimer>
#include <QVector>

#include <functional>
#include <vector>

class CgiErrorMsg;
class CgiUtil;
class CheckboxHeader;
class DataHandler;
class DialogBusSubscription;
class DownloadUtil;
class HeldFolder;
class LayoutUtil;
class QCheckBox;
class QFile;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QTableWidget;
class QToolButton;
class QVBoxLayout;
struct MsgStruct;

// The firmware update of many cameras: lists the given cameras, finds the
// firmware on offer (the maker's update configuration, or a ".dat" file the
// user chose), and uploads it to the checked cameras one after another, with
// the preparatory command their model family needs. Also built hidden (no
// parent, never shown) by the daily firmware check, which only reads
// isReadyToUpdate once the configuration has been evaluated.
class DialogMultiFirmwareUpdate : public QDialog
{
    Q_OBJECT

public:
    // Results of exec(): closed after an update run, closed without one.
    static constexpr int ResultUpdated = 22;
    static constexpr int ResultNotUpdated = 23;
    // updateState values.
    static constexpr int StateRunningManual = 20;
    static constexpr int StateRunningAuto = 21;
    static constexpr int StateFinished = 22;
    static constexpr int StateIdle = 23;
    static constexpr int DefaultPreCommandTimeoutMs = 30000;

    enum class Presentation
    {
        Visible, // opened by the operator
        Hidden   // the daily check's evaluation; never shown
    };

    explicit DialogMultiFirmwareUpdate(DeviceList devices, QWidget *parent = nullptr,
                                       Presentation presentation = Presentation::Visible);
    ~DialogMultiFirmwareUpdate() override;

    // The readiness rule on the given record: authorised, no IP conflict, and
    // in auto mode newer firmware on offer, in manual mode the chosen file made
    // for its family.
    bool isReadyToUpdate(const PTZDevice &device);

    DeviceList deviceList();
    int getUpdateState() const { return updateState; }
    int getAutoState() const { return autoState; }
    int getManualState() const { return manualState; }
    int getManualFamily() const { return manualFamily; }
    // This instance's own download folder (removed with the dialog).
    QString downloadFolder() const { return instanceFolder; }

    // The wait for a preparatory command's answer (tests shorten it).
    void setPreCommandTimeoutMs(int ms) { preCommandTimeoutMs = ms; }
    // The 7za runs of the manual file check (tests point them elsewhere).
    ManualFirmwareCheck &manualFileCheck() { return manualCheck; }

    // Test seam for the file dialog of the manual mode: (parent, caption,
    // start folder, filter) -> chosen path or "". Empty: QFileDialog.
    using FileChooser = std::function<QString(QWidget *, const QString &, const QString &, const QString &)>;
    static void setFileChooser(FileChooser chooser);

    // Folders of firmware dialogs of processes that no longer run, removed
    // from the download root held: only real folders of ours that are 0700
    // as createOwnFolder() makes them (another is kept and said), each
    // through descriptors (HeldFolder::removeTree); the number removed.
    static int removeStaleFolders(const HeldFolder &root);

public slots:
    void systemResolutionChange(QRect geometry);

protected:
    void closeEvent(QCloseEvent *event) override;
    void reject() override;

private slots:
    void clickedAutoUpdate();
    void clickedManualUpdate();
    void clickedSwitchOnOff();
    void selectManualUpdateFile();
    void checkAllFirmwareUpdateItem(bool isCheck);
    void checkFirmwareUpdateItemSelectSlot();
    void checkFirmwareUpdateItemSelect(bool updateAll = true);
    void handleDownloadReply(qint64 downloadId, bool replyResult, const QString &replyAutoUpdateCfgFullPath);
    void updateFirmwareUpdateDeviceListStatus();
    void getDownloadProgressValue(qint64 linkId, int percent);
    void handleUploadProgressValue(qlonglong linkId, int percent);
    void handleFirmwareUploadResult(qlonglong linkId, CgiErrorMsg &err);
    void handlePrecedingCmdResult(qlonglong linkId, CgiErrorMsg &err);
    void handleMsgStructNotify(MsgStruct &msgData);

private:
    struct UploadItem
    {
        int row = -1;
        int result = 0; // 0 pending, 1 failed, 2 succeeded
        int progress = 0;
        bool upload = false;      // an upload (else a preparatory command)
        int did = 0;              // the camera, for the stamps
        QString previousDoneTime; // lastUpdateDoneTime before this upload
    };

    void findWidgets(QWidget *form);
    void connectStatisticsHooks();
    void sendButtonClicked(const QString &suffix, const QString &params = QString());
    void applyFonts();
    void setupTable();
    void buildHeader();
    void addDeviceRow(int row, const PTZDevice &device);
    // The row as tall as its texts need where one wraps (a long status in
    // Korean), clear of the row's edges; never lower than the layout's row.
    void fitRowHeight(int row);
    void startConfigDownload();
    void configDownloadFailed(bool serverUnset);
    bool isAutoMode() const;
    int rowState(const PTZDevice &device);
    bool rowReady(const PTZDevice &device);
    QString statusText(const PTZDevice &device, QColor &colour);
    QString columnSixText(const PTZDevice &device);
    bool resetManualFile();
    void runManualCheck();
    void startUpdate();
    void updateDeviceAuto(int row);
    void uploadFirmware(int row, const QString &path);
    bool runPreCommand(int row, const PTZDevice &device);
    PTZDevice deviceAt(int row);
    void setStatus(int row, const QString &text, const QColor &colour);
    QString failureText(const CgiErrorMsg &err) const;
    bool isRunning() const { return updateState == StateRunningAuto || updateState == StateRunningManual; }
    void refuseClose();

    QVBoxLayout *verticalLayout = nullptr;
    QScrollArea *scrollArea = nullptr;
    QWidget *scrollAreaWidgetContents = nullptr;
    QVBoxLayout *verticalLayout_2 = nullptr;
    QLabel *labelTitleText = nullptr;
    QHBoxLayout *horizontalLayout = nullptr;
    QRadioButton *radioButtonAutoUpdate = nullptr;
    QRadioButton *radioButtonManualUpdate = nullptr;
    QLineEdit *lineEditFirmwareFilePath = nullptr;
    QToolButton *toolButtonSelectManualFirmware = nullptr;
    QVBoxLayout *verticalLayout_4 = nullptr;
    QTableWidget *tableWidgetMultiFirmwareUpdate = nullptr;
    QVBoxLayout *verticalLayout_3 = nullptr;
    QPushButton *pushButtonSwitchOnOff = nullptr;

    Util util;
    int updateState = StateIdle;
    int autoState = 0;
    CgiUtil *cgiUtil = nullptr;
    DownloadUtil *downloadUtil = nullptr;
    DeviceList devices;
    CheckboxHeader *checkboxHeader = nullptr;
    QList<QCheckBox *> rowCheckBoxes;
    FirmwareFamilyEntry cfgEntry;
    QVector<FirmwareFamilyEntry> families;
    std::vector<QString> familyKeys;
    bool rowsBuilt = false;
    QTimer refreshTimer;
    QMutex refreshMutex;
    QMap<qint64, UploadItem> uploadItems;
    int manualState = 0;
    int manualFamily = 7;
    QFile *manualFile = nullptr;
    QString innerArchivePath;
    QString lastFolder;
    QMutex manualCheckMutex;
    int dotCount = 0;
    LayoutUtil *layoutUtil = nullptr;
    TableUtil tableUtil;
    WidgetUtil widgetUtil; // owns the table's no-focus delegate
    QReadWriteLock deviceLock;
    DialogBusSubscription *bus = nullptr;
    DataHandler *dataHandler = nullptr;
    const QString gaPrefix = QStringLiteral("DialogFirmware");

    Presentation presentation = Presentation::Visible;
    QString instanceFolder;
    ManualFirmwareCheck manualCheck;
    int preCommandTimeoutMs = DefaultPreCommandTimeoutMs;
    QList<bool> rowWasReady;
};
