/*
 * Searches for cameras and NDI sources, fills one table from both and hands the picked row back
 * through selectedDevice. A Refresh click, a filter click and a changed camera IP reported on the
 * bus lead to pressRefresh(), which goes through searchDevice() to runSearch(). Camera rows are
 * added first, so entryOfRow() can use a row number as an index into foundList. selectAutoTable()
 * decides whether OK is enabled, and pressOk() goes by that state. Because the search's waits
 * process events, searching and refreshPending hold back a second request. The constructor starts
 * no search: the owner calls searchDevice().
 */
#include "DialogAutoSearchDevice.h"

#include "DialogBusSubscription.h"

#include <AppGlobals.h>
#include <AppLog.h>
#include <AppUiLoader.h>
#include <DataHandler.h>
#include <DeviceChangeList.h>
#include <FormChild.h>
#include <GoogleAnalyticsManager.h>
#include <NDIHandler.h>
#include <PTZDevice.h>
#include <SettingUtil.h>
#include <TemplateUtil.h>
#include <UtilitySearch.h>
#include <WindowTitle.h>

#include <QButtonGroup>
#include <QHeaderView>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QRadioButton>
#include <QScreen>
#include <QTableWidget>
#include <QToolButton>

// Loads the forms of the device dialogs (DialogModifyDevice.cpp).
void ensureDeviceDialogResources();

namespace {
// The header labels and both width arrays in setupHeader() and the texts in appendRow() follow
// this order, so a new column goes in at the same place in each. ColumnCount stays last because it
// sizes the arrays and ends the loops.
enum Column
{
    ColumnItem = 0,
    ColumnIP = 1,
    ColumnPort = 2,
    ColumnName = 3,
    ColumnModel = 4,
    ColumnAdded = 5,
    ColumnCount = 6
};
} // namespace

DialogAutoSearchDevice::DialogAutoSearchDevice(QWidget *parent) : QDialog(parent)
{
    ensureDeviceDialogResources();
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    QWidget *form = AppUiLoader::loadForm(this, QStringLiteral("DialogAutoSearchDevice"));
    findWidgets(form);
    WindowTitle::set(this, labelTitleText);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);

    dataHandler = TemplateUtil<DataHandler>::acquireInstantiate();
    settingUtil = TemplateUtil<SettingUtil>::acquireInstantiate();

    // The ids 1 to 3 are what handleTypeClick() receives. radioAll starts checked to match the
    // initial value of filter, and as idClicked reports clicks, not setChecked(), this starts no
    // search.
    filterGroup = new QButtonGroup(this);
    filterGroup->setExclusive(true);
    filterGroup->addButton(radioAll, 1);
    filterGroup->addButton(radioBraxel, 2);
    filterGroup->addButton(radioNDI, 3);
    radioAll->setChecked(true);
    connect(filterGroup, &QButtonGroup::idClicked, this, &DialogAutoSearchDevice::handleTypeClick);
    for (QRadioButton *radio : {radioAll, radioBraxel, radioNDI})
        WidgetUtil::setRadioButtonStyle(radio);

    connect(toolButtonCancel, &QToolButton::clicked, this, &DialogAutoSearchDevice::pressCancel);
    connect(toolButtonOk, &QToolButton::clicked, this, &DialogAutoSearchDevice::pressOk);
    connect(toolButtonRefresh, &QToolButton::clicked, this, &DialogAutoSearchDevice::pressRefresh);
    // Slots run in the order they were connected, so the statistics call for a button follows its
    // action: "Refresh" is sent after pressRefresh() has returned, which may be after a whole
    // search.
    connect(toolButtonCancel, &QToolButton::clicked, this,
            [this] { sendButtonClicked(QStringLiteral("Cancel")); });
    connect(toolButtonOk, &QToolButton::clicked, this, [this] { sendButtonClicked(QStringLiteral("Ok")); });
    connect(toolButtonRefresh, &QToolButton::clicked, this,
            [this] { sendButtonClicked(QStringLiteral("Refresh")); });
    connect(tableWidgetAutoSearch, &QTableWidget::itemSelectionChanged, this,
            [this] { sendButtonClicked(QStringLiteral("ItemSelect")); });
    if (appCurrentScreen)
        connect(appCurrentScreen.data(), &QScreen::geometryChanged, this,
                &DialogAutoSearchDevice::systemResolutionChange);

    // Subscribed before the device list is read at the end of the constructor. A notice arriving
    // in between waits in the GUI thread's queue and is handled once the event loop runs, when the
    // dialog is complete.
    bus = new DialogBusSubscription(QStringLiteral("DialogAutoSearchDevice"), this,
                                    [this](MsgStruct &msg) { handleMsgStructNotify(msg); });

    QTableWidget *table = tableWidgetAutoSearch;
    table->setColumnCount(ColumnCount);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->verticalHeader()->hide();
    table->horizontalHeader()->setStretchLastSection(true);
    // The "Added" tick at the size it is drawn.
    table->setIconSize(QImage(addedMarkPath()).size());
    WidgetUtil::setScrollBarStyle(table);
    widgetUtil.setNoFocusDelegate(table);
    applyFonts();
    // Brings the table to its starting state: title, header, no rows and OK disabled.
    emptyTable();
    // Read once here. Afterwards only handleMsgStructNotify() changes this list, and the "Added"
    // ticks are worked out from it.
    if (dataHandler)
        deviceList = dataHandler->getPTZDeviceList();
}

DialogAutoSearchDevice::~DialogAutoSearchDevice()
{
    // Null if no search ever ran, since runSearch() acquires it on first use; release() then must
    // not be called without its acquire().
    if (utilitySearch) {
        UtilitySearch::release();
        utilitySearch = nullptr;
    }
    if (settingUtil)
        TemplateUtil<SettingUtil>::release(settingUtil);
    if (dataHandler)
        TemplateUtil<DataHandler>::release(dataHandler);
    // Gives the bus back, quits the receiver's thread, waits, deletes the receiver.
    delete bus;
    bus = nullptr;
}

// The other methods use these pointers without a null check, so they depend on each get()
// returning a widget.
void DialogAutoSearchDevice::findWidgets(QWidget *form)
{
    FormChild formChildren(form, this,
                           QStringLiteral("DialogAutoSearchDevice::DialogAutoSearchDevice ; no widget %1"),
                           FormChild::Missing::StandIn);
    labelTitleText = formChildren.get<QLabel>("labelTitleText");
    radioAll = formChildren.get<QRadioButton>("radioAll");
    radioBraxel = formChildren.get<QRadioButton>("radioBraxel");
    radioNDI = formChildren.get<QRadioButton>("radioNDI");
    tableWidgetAutoSearch = formChildren.get<QTableWidget>("tableWidgetAutoSearch");
    toolButtonCancel = formChildren.get<QToolButton>("toolButtonCancel");
    toolButtonOk = formChildren.get<QToolButton>("toolButtonOk");
    toolButtonRefresh = formChildren.get<QToolButton>("toolButtonRefresh");
}

// Sizes are base values times the application scale: at a scale of 1.5 the title gets 21 and the
// rest 18. The casts give the braced list the single element type that the loop needs.
void DialogAutoSearchDevice::applyFonts()
{
    const double scale = Util::getAppScale();
    util.setLanguageFont(labelTitleText, 14 * scale);
    for (QWidget *widget : {static_cast<QWidget *>(tableWidgetAutoSearch),
                            static_cast<QWidget *>(toolButtonCancel), static_cast<QWidget *>(toolButtonOk),
                            static_cast<QWidget *>(toolButtonRefresh), static_cast<QWidget *>(radioAll),
                            static_cast<QWidget *>(radioBraxel), static_cast<QWidget *>(radioNDI)})
        util.setLanguageFont(widget, 12 * scale);
}

void DialogAutoSearchDevice::setupHeader()
{
    QTableWidget *table = tableWidgetAutoSearch;
    table->setHorizontalHeaderLabels(
        {tr("Item"), tr("IP Address"), tr("Port"), tr("Camera Name"), tr("Camera Model"), tr("Added")});
    QHeaderView *header = table->horizontalHeader();
    WidgetUtil::setTableHeaderStyle(header);
    util.setLanguageFont(header, 12 * Util::getAppScale());
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The fixed widths set below replace these content-based ones. They add up to 920 in the 1080
    // layout and 635 otherwise; the last column stretches when the table is wider than that.
    table->resizeColumnsToContents();
    static const int wide[ColumnCount] = {70, 260, 70, 260, 190, 70};
    static const int small[ColumnCount] = {55, 160, 45, 160, 160, 55};
    const int *widths = appResolution == 1080 ? wide : small;
    for (int column = 0; column < ColumnCount; ++column)
        table->setColumnWidth(column, widths[column]);
    header->setStretchLastSection(true);
}

// Resets everything that belongs to one search result, including an earlier choice in
// selectedDevice, so no row or pick of an old search outlives a refresh.
void DialogAutoSearchDevice::emptyTable()
{
    labelTitleText->setText(tr("Auto Search"));
    WindowTitle::set(this, labelTitleText);
    // Cut before the rows go, so that clearing the table cannot run selectAutoTable() on
    // half-removed contents. runSearch() connects it again once the table is filled.
    if (selectionConnected) {
        disconnect(tableWidgetAutoSearch, &QTableWidget::itemSelectionChanged, this,
                   &DialogAutoSearchDevice::selectAutoTable);
        selectionConnected = false;
    }
    toolButtonOk->setEnabled(false);
    WidgetUtil::clearTableWidget(tableWidgetAutoSearch);
    tableWidgetAutoSearch->clearContents();
    foundList.clear();
    setupHeader();
    tableWidgetAutoSearch->setRowCount(0);
    selectedDevice.clear();
}

// Called with false more than once per refresh, by pressRefresh() and again by runSearch(). The
// null checks on the two focus pointers make the first call's record stand, because by the second
// call the focus has already moved.
void DialogAutoSearchDevice::setSearchControlsEnabled(bool on)
{
    const QList<QWidget *> controls{toolButtonRefresh, radioAll, radioBraxel, radioNDI};
    // The control with the focus (a filter chosen by an arrow key, Refresh)
    // hands it on as it is disabled; it takes it back when the search ends,
    // unless the operator moved it meanwhile, so the keyboard stays where
    // the operator was.
    if (!on && !focusBeforeSearch && controls.contains(focusWidget()))
        focusBeforeSearch = focusWidget();
    for (QWidget *widget : controls)
        widget->setEnabled(on);
    // Read after the loop, as disabling the focused control is what moves the focus on.
    if (!on && focusBeforeSearch && !focusHandedTo)
        focusHandedTo = focusWidget();
    // Example: Refresh had the focus and the table got it. If the table still has it now, Refresh
    // takes it back; if the operator went to Cancel meanwhile, it stays there. Both pointers are
    // cleared for the next search.
    if (on && focusBeforeSearch) {
        if (focusWidget() == focusHandedTo.data())
            focusBeforeSearch->setFocus(Qt::OtherFocusReason);
        focusBeforeSearch = nullptr;
        focusHandedTo = nullptr;
    }
}

void DialogAutoSearchDevice::searchDevice()
{
    // Asked again from inside its own waits (a bus notice, a click): run once
    // after this search, never nested, so no row is listed twice.
    if (searching) {
        refreshPending = true;
        return;
    }
    runSearch();
    // Several requests during one search lead to a single further run, as they all set the same
    // flag. The flag is cleared before the run, so a request made during that run causes another
    // one.
    while (refreshPending) {
        refreshPending = false;
        setSearchControlsEnabled(false);
        if (ndiHandler)
            ndiHandler->queryAllDevice();
        emptyTable();
        runSearch();
    }
}

// Does one complete search and returns only when the table is filled. Call it through
// searchDevice(), which keeps it from being nested.
void DialogAutoSearchDevice::runSearch()
{
    searching = true;
    ++searchesRun;
    ++searchDepth;
    deepestSearch = qMax(deepestSearch, searchDepth);
    setSearchControlsEnabled(false);
    if (!utilitySearch)
        utilitySearch = UtilitySearch::acquire();
    utilitySearch->sendProbe();

    // Copies just the SearchCamInfo part of each discovered record and drops models the filter
    // does not know. A missing search object or a failed read gives an empty list, which counts as
    // "nothing yet" below.
    auto readList = [this] {
        QList<UtilitySearchCamInfo> found;
        QList<SearchCamInfo> plain;
        if (utilitySearch && utilitySearch->getUtilitySearchCamInfoList(found))
            for (const UtilitySearchCamInfo &info : qAsConst(found))
                plain << static_cast<const SearchCamInfo &>(info);
        return Util::filterKnownModels(plain);
    };
    QList<SearchCamInfo> found = readList();
    // At most six reads with five waits between them: with the default 100 ms, about half a second
    // when no camera answers. The first non-empty list ends the loop, so cameras answering later
    // show up only after a refresh.
    for (int retry = 0; found.isEmpty() && retry < 5; ++retry) {
        Util::waitMs(retryWaitMs);
        found = readList();
    }
    // The table is filled only from here on; nothing runs in between.
    foundList = found;
    tableWidgetAutoSearch->setRowCount(0);
    // filter is read after the waits, so a filter chosen during them already applies to this fill.
    // These rows must come before the NDI rows, or entryOfRow() would pick the wrong record.
    if (filter & FilterCameras)
        for (const SearchCamInfo &entry : qAsConst(foundList))
            appendRow(entry, false);
    if ((filter & FilterNdi) && ndiHandler) {
        const QMap<QString, QList<NDIDeviceInfo>> sources = ndiHandler->getNDIDeviceMap();
        for (auto it = sources.cbegin(); it != sources.cend(); ++it) {
            // The sources under this key get no row under any filter, not even with NDI alone.
            if (it.key() == QLatin1String("BRAXEL"))
                continue;
            for (const NDIDeviceInfo &source : it.value()) {
                if (!source.onlineStatus)
                    continue;
                SearchCamInfo entry;
                entry.name = source.ndiFullName;
                entry.ipAdr = source.ipAddress;
                entry.model = QString::fromLatin1(PTZDevice::NdiModel);
                appendRow(entry, true);
            }
        }
    }
    // Connected only after the fill. The unique flag covers searchDevice() being called twice
    // without emptyTable() in between, which would otherwise run the slot twice per selection.
    connect(tableWidgetAutoSearch, &QTableWidget::itemSelectionChanged, this,
            &DialogAutoSearchDevice::selectAutoTable, Qt::UniqueConnection);
    selectionConnected = true;
    setSearchControlsEnabled(true);
    --searchDepth;
    searching = searchDepth > 0;
}

// Adds the row at the end. The Item column counts from 1, so row 0 shows "1". Port is a fixed "80"
// for cameras and blank for NDI sources, not a discovered value.
void DialogAutoSearchDevice::appendRow(const SearchCamInfo &entry, bool ndiRow)
{
    QTableWidget *table = tableWidgetAutoSearch;
    const int row = table->rowCount();
    table->insertRow(row);
    table->setRowHeight(row, Util::getRowHeight());
    const bool added = ndiRow ? isAddedNdiSource(entry) : isAddedCamera(entry);
    const QStringList texts = {QString::number(row + 1),
                               Util::normalizeIP(entry.ipAdr),
                               ndiRow ? QString() : QStringLiteral("80"),
                               entry.name,
                               ndiRow ? QString::fromLatin1(PTZDevice::NdiModel) : entry.model,
                               QString()};
    // Every cell gets an item, even an empty one, so item(row, ColumnAdded) below is never null.
    // The table owns the items.
    for (int column = 0; column < ColumnCount; ++column)
        table->setItem(row, column, new QTableWidgetItem(texts.at(column)));
    if (added) {
        QTableWidgetItem *mark = table->item(row, ColumnAdded);
        mark->setIcon(QIcon(addedMarkPath()));
        mark->setToolTip(tr("Added"));
    }
}

QString DialogAutoSearchDevice::addedMarkPath()
{
    return appResolution == 1080 ? QStringLiteral(":/picture/Picture/added_mark.png")
                                 : QStringLiteral(":/picture720p/Picture_720p/added_mark.png");
}

// A stored device with a MAC must match in both MAC and IP, so a camera found at a new IP is not
// marked. Without a stored MAC the IP decides, except that a stored NDI source must also have the
// same name.
bool DialogAutoSearchDevice::isAddedCamera(const SearchCamInfo &entry) const
{
    const QString mac = Util::normalizeMac(entry.mac);
    const QString ip = Util::normalizeIP(entry.ipAdr);
    for (const PTZDevice &device : deviceList) {
        const bool sameIP = Util::normalizeIP(device.cameraIP) == ip;
        if (!device.cameraMAC.isEmpty()) {
            if (Util::normalizeMac(device.cameraMAC) == mac && sameIP)
                return true;
        } else if (sameIP && (!device.isNdiSource() || device.cameraName == entry.name)) {
            return true;
        }
    }
    return false;
}

// Without a stored MAC both IP and name must match, because one host can offer several NDI sources
// under the same IP.
bool DialogAutoSearchDevice::isAddedNdiSource(const SearchCamInfo &entry) const
{
    const QString ip = Util::normalizeIP(entry.ipAdr);
    for (const PTZDevice &device : deviceList) {
        const bool sameIP = Util::normalizeIP(device.cameraIP) == ip;
        if (!device.cameraMAC.isEmpty()) {
            if (Util::normalizeMac(device.cameraMAC) == Util::normalizeMac(entry.mac) && sameIP)
                return true;
        } else if (sameIP && device.cameraName == entry.name) {
            return true;
        }
    }
    return false;
}

SearchCamInfo DialogAutoSearchDevice::entryOfRow(int row) const
{
    // With three cameras and two NDI sources, rows 0 to 2 come from foundList and rows 3 and 4
    // from the table texts. Under NDI alone foundList is still filled but not shown, so its index
    // would name the wrong entry. Entries built from texts carry no MAC.
    if (filter != FilterNdi && row >= 0 && row < foundList.size())
        return foundList.at(row);
    SearchCamInfo entry;
    auto text = [this, row](int column) {
        const QTableWidgetItem *item = tableWidgetAutoSearch->item(row, column);
        return item ? item->text() : QString();
    };
    entry.ipAdr = text(ColumnIP);
    entry.name = text(ColumnName);
    entry.model = text(ColumnModel);
    return entry;
}

void DialogAutoSearchDevice::selectAutoTable()
{
    const int row = tableWidgetAutoSearch->currentRow();
    if (row < 0 || row >= tableWidgetAutoSearch->rowCount())
        return;
    // The current row outlives its selection, so a valid currentRow() does not prove that anything
    // is selected.
    if (tableWidgetAutoSearch->selectedRanges().isEmpty()) {
        toolButtonOk->setEnabled(false);
        return;
    }
    if (isAddedCamera(entryOfRow(row)) && settingUtil && settingUtil->isBlockSameIP()) {
        toolButtonOk->setEnabled(false);
        const QList<QTableWidgetSelectionRange> ranges = tableWidgetAutoSearch->selectedRanges();
        // Deselecting fires itemSelectionChanged and enters this method again; that inner call
        // finds no selected range, disables OK and returns.
        for (const QTableWidgetSelectionRange &range : ranges)
            tableWidgetAutoSearch->setRangeSelected(range, false);
        tableWidgetAutoSearch->clearFocus();
        return;
    }
    toolButtonOk->setEnabled(true);
}

void DialogAutoSearchDevice::pressOk()
{
    const int row = tableWidgetAutoSearch->currentRow();
    // Nothing chosen (no current row, or a blocked one): nothing to hand back.
    if (row < 0 || row >= tableWidgetAutoSearch->rowCount() || !toolButtonOk->isEnabled())
        return;
    // Stored before done() ends exec(), so the caller can read it as soon as exec() returns.
    selectedDevice = entryOfRow(row);
    done(ResultChosen);
}

void DialogAutoSearchDevice::pressCancel()
{
    done(ResultCancelled);
}

void DialogAutoSearchDevice::pressRefresh()
{
    // The table is left alone here; searchDevice() empties it when the running search is over and
    // then starts the next.
    if (searching) {
        refreshPending = true;
        setSearchControlsEnabled(false);
        return;
    }
    setSearchControlsEnabled(false);
    // runSearch() only reads the NDI map and never asks for a new one, so the query has to be made
    // here first.
    if (ndiHandler)
        ndiHandler->queryAllDevice();
    emptyTable();
    searchDevice();
}

// An id outside 1 to 3 keeps the old filter but still refreshes.
void DialogAutoSearchDevice::handleTypeClick(int type)
{
    if (type == 1)
        filter = FilterCameras | FilterNdi;
    else if (type == 2)
        filter = FilterCameras;
    else if (type == 3)
        filter = FilterNdi;
    pressRefresh();
}

void DialogAutoSearchDevice::handleMsgStructNotify(MsgStruct &msgData)
{
    if (msgData.msgType != MsgKind::DeviceState || !msgData.data ||
        !(msgData.subMsgType & DeviceChangeList::ChangeCameraIP))
        return;
    const PTZDevice device = *static_cast<const PTZDevice *>(msgData.data);
    // Updates the list behind the "Added" ticks before the refresh redraws them. An unknown did
    // adds nothing, though the refresh still runs.
    for (PTZDevice &stored : deviceList)
        if (stored.did == device.did)
            stored = device;
    // Unless a search is already running, this returns only after the new one, and the bus holds
    // the notice until then.
    pressRefresh();
}

void DialogAutoSearchDevice::systemResolutionChange(QRect rect)
{
    Q_UNUSED(rect)
    applyFonts();
    setupHeader();
    for (int row = 0; row < tableWidgetAutoSearch->rowCount(); ++row)
        tableWidgetAutoSearch->setRowHeight(row, Util::getRowHeight());
}

// Does nothing without a statistics manager. The suffix is joined directly to the prefix, as in
// "DialogAutoSearchOk".
void DialogAutoSearchDevice::sendButtonClicked(const QString &suffix)
{
    if (gaManager)
        gaManager->sendButtonClicked(gaPrefix + suffix, QString());
}
