#pragma once

#include <DeviceList.h>
#include <MsgStruct.h>
#include <SearchCamInfo.h>

#include <Util.h>
#include <WidgetUtil.h>

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QString>

class DataHandler;
class DialogBusSubscription;
class QButtonGroup;
class QLabel;
class QRadioButton;
class QTableWidget;
class QToolButton;
class SettingUtil;
class UtilitySearch;

// Lists the maker's cameras found on the LAN and the NDI sources the NDI
// service program reports, marks those already stored as devices (a tick in
// the "Added" column), and lets the user pick one for the device dialog. Changes no data.
// exec(): 60 chosen (getSelectedDevice), 61 cancelled, 0 closed by the title bar.
// GUI thread only; the search's waits keep processing events, so a refresh
// asked during a search runs once after it.
class DialogAutoSearchDevice : public QDialog
{
    Q_OBJECT

public:
    static constexpr int ResultChosen = 60;
    static constexpr int ResultCancelled = 61;
    static constexpr int FilterCameras = 1;
    static constexpr int FilterNdi = 16;

    explicit DialogAutoSearchDevice(QWidget *parent = nullptr);
    ~DialogAutoSearchDevice() override;

    void searchDevice();
    SearchCamInfo getSelectedDevice() const { return selectedDevice; }

    // The picture of the "Added" column's tick at the current layout.
    static QString addedMarkPath();

    // For checks.
    int getFilter() const { return filter; }
    bool isSearching() const { return searching; }
    int searchCount() const { return searchesRun; }
    // The most searches that ever ran inside one another (1: never nested).
    int deepestNesting() const { return deepestSearch; }
    QList<SearchCamInfo> getFoundList() const { return foundList; }
    DeviceList getDeviceList() const { return deviceList; }
    // Retry pause of the search (100 ms).
    void setRetryWaitMs(int ms) { retryWaitMs = ms; }

public slots:
    void pressCancel();
    void pressOk();
    void pressRefresh();
    void selectAutoTable();
    void handleMsgStructNotify(MsgStruct &msgData);
    void handleTypeClick(int type);
    void systemResolutionChange(QRect rect);

private:
    void findWidgets(QWidget *form);
    void applyFonts();
    void setupHeader();
    void emptyTable();
    void runSearch();
    void setSearchControlsEnabled(bool on);
    void appendRow(const SearchCamInfo &entry, bool ndiRow);
    // The entry of a table row: the whole discovery record, or IP, name and model from the table.
    SearchCamInfo entryOfRow(int row) const;
    bool isAddedCamera(const SearchCamInfo &entry) const;
    bool isAddedNdiSource(const SearchCamInfo &entry) const;
    void sendButtonClicked(const QString &suffix);

    int filter = FilterCameras | FilterNdi;
    QList<SearchCamInfo> foundList;
    DeviceList deviceList;
    SearchCamInfo selectedDevice;
    UtilitySearch *utilitySearch = nullptr;
    DataHandler *dataHandler = nullptr;
    SettingUtil *settingUtil = nullptr;
    DialogBusSubscription *bus = nullptr;
    bool searching = false;
    bool refreshPending = false;
    // The search control that had the focus as a search disabled it, and
    // where the focus went then.
    QPointer<QWidget> focusBeforeSearch;
    QPointer<QWidget> focusHandedTo;
    int searchesRun = 0;
    int searchDepth = 0;
    int deepestSearch = 0;
    int retryWaitMs = 100;
    bool selectionConnected = false;
    const QString gaPrefix = QStringLiteral("DialogAutoSearch");
    Util util;
    WidgetUtil widgetUtil;

    QButtonGroup *filterGroup = nullptr;
    QLabel *labelTitleText = nullptr;
    QRadioButton *radioAll = nullptr;
    QRadioButton *radioBraxel = nullptr;
    QRadioButton *radioNDI = nullptr;
    QTableWidget *tableWidgetAutoSearch = nullptr;
    QToolButton *toolButtonCancel = nullptr;
    QToolButton *toolButtonOk = nullptr;
    QToolButton *toolButtonRefresh = nullptr;
};
