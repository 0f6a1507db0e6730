/*
 * Lets the user put a list of devices in a new order, in a table whose first column numbers the
 * rows from 1. A row moves by its arrow labels, by a typed position, by the Up and Down keys, or
 * with a sort by name or IP address. Each of these ends in sortAndRenumber, which sorts the rows
 * and then rewrites the numbers and the positions map from the row order. The did kept in each row
 * identifies the device, because row indexes change with every move. The devices list keeps its
 * first order; rowDids reads the new one from the table, and Save closes the dialog with
 * ResultSaved.
 */
#include "DialogSortDeviceList.h"

#include "EventObject.h"
#include "IntTableWidgetItem.h"

#include <AppGlobals.h>
#include <AppLog.h>
#include <AppUiLoader.h>
#include <AutomationResources.h>
#include <ClickableLabel.h>
#include <FormChild.h>
#include <GoogleAnalyticsManager.h>
#include <VantiroResources.h>
#include <WindowTitle.h>

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegExpValidator>
#include <QScrollArea>
#include <QTableWidget>
#include <QToolTip>
#include <QVBoxLayout>

#include <atomic>
#include <WidgetUtil.h>

// Stands outside the unnamed namespace below because Q_INIT_RESOURCE declares a function of its
// own, which would get the wrong scope inside a namespace and fail to link.
static void initSortDeviceListQrc()
{
    Q_INIT_RESOURCE(sortdevicelist);
}

namespace {
void ensureResources()
{
    // exchange returns the old value, so just the first caller registers the pictures, even if two
    // threads arrive together.
    static std::atomic<bool> done{false};
    if (!done.exchange(true))
        initSortDeviceListQrc();
    // The position edits use the line-edit sheets of the cruise dialogs.
    AutomationResources::ensure();
    ensureVantiroResources();
}

// Any appResolution other than 1080 gets the smaller pictures and sizes.
bool layout1080()
{
    return appResolution == 1080;
}

QString pictureFolder()
{
    return layout1080() ? QStringLiteral(":/picture/Picture/")
                        : QStringLiteral(":/picture720p/Picture_720p/");
}

// Builds the sheet of one arrow. With kind "up" in the 1080 layout the normal picture is
// ":/picture/Picture/moving_up_normal.png". The three-argument arg() fills all places in one pass,
// so a percent sign inside a value would not be taken for another place.
QString arrowSheet(const QString &kind, const QString &disabledBackground)
{
    const QString folder = pictureFolder();
    return QStringLiteral(
               "QLabel{background-color:#464646;image:url(%1moving_%2_normal.png);}"
               "QLabel:hover{background-color:#595959;image:url(%1moving_%2_hover.png);}"
               "QLabel:pressed{background-color:#0599ff;image:url(%1moving_%2_pressed.png);}"
               "QLabel:disabled{color:#787878;background-color:%3;image:url(%1moving_%2_disable.png);}"
               // The white edge of the other controls' focus mark.
               "QLabel:focus{border:2px solid #ffffff;}")
        .arg(folder, kind, disabledBackground);
}
} // namespace

DialogSortDeviceList::DialogSortDeviceList(DeviceList deviceList, QWidget *parent) : QDialog(parent)
{
    // Has to come before the form is loaded and before a sheet names a ":/" path, since a resource
    // that is not registered is simply not found.
    ensureResources();
    // 1.
    QWidget *form = AppUiLoader::loadForm(this, QStringLiteral("DialogSortDeviceList"));
    findWidgets(form);
    // Connected before the slot that closes the dialog. Qt runs slots in the order they were
    // connected, so the click is reported first.
    connect(btnSave, &QPushButton::clicked, this, [this] { sendButtonClicked(QStringLiteral("btnSave")); });

    // 2.
    sortOrders = QVector<int>(5, 0);

    // 3. Mouse and arrow keys of the table, seen before the table acts on them.
    eventObject = new EventObject(tableWidgetSort);
    // The filter sits on qApp and so runs ahead of the table's own handling: at a key press the
    // table still has its old current row, which handleRowSwitch later compares with the new one.
    eventObject->setWatchedObjects({tableWidgetSort, tableWidgetSort->viewport()});
    qApp->installEventFilter(eventObject);
    connect(eventObject, &EventObject::emitMouseButtonPressEvent, this,
            &DialogSortDeviceList::handleMouseButtonPressEvent);
    connect(eventObject, &EventObject::emitMouseButtonReleaseEvent, this,
            &DialogSortDeviceList::handleMouseButtonReleaseEvent);
    connect(eventObject, &EventObject::emitKeyPressUpEvent, this,
            &DialogSortDeviceList::handleKeyPressUpEvent);
    connect(eventObject, &EventObject::emitKeyPressDownEvent, this,
            &DialogSortDeviceList::handleKeyPressDownEvent);
    connect(eventObject, &EventObject::emitKeyReleaseUpEvent, this,
            &DialogSortDeviceList::handleKeyReleaseUpEvent);
    connect(eventObject, &EventObject::emitKeyReleaseDownEvent, this,
            &DialogSortDeviceList::handleKeyReleaseDownEvent);

    // 4.
    tableWidgetSort->viewport()->setMouseTracking(true);
    // With tracking on, moves arrive without a pressed button; eventFilter uses them to take down
    // a tooltip.
    tableWidgetSort->viewport()->installEventFilter(this);
    devices = std::move(deviceList);

    // 5.
    connect(tableWidgetSort->horizontalHeader(), &QHeaderView::sectionClicked, this,
            &DialogSortDeviceList::sortByColumn);
    connect(tableWidgetSort, &QTableWidget::itemSelectionChanged, this,
            &DialogSortDeviceList::handleSortTableSelectChange);
    connect(btnSave, &QPushButton::clicked, this, [this] { done(ResultSaved); });
    // Enter in a position edit applies the position; it must not also press
    // Save as the dialog's default button.
    btnSave->setAutoDefault(false);
    btnSave->setDefault(false);

    // 6. A click or the wheel on the dialog takes the focus from a position
    // edit; Tab passes the dialog itself, which shows no focus.
    setFocusPolicy(Qt::FocusPolicy(Qt::WheelFocus & ~Qt::TabFocus));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    WindowTitle::set(this, labelTitle);
    const double scale = Util::getAppScale();
    util.setLanguageFont(this, 12 * scale);
    util.setLanguageFont(labelTitle, 13.5 * scale);
    util.setLanguageFont(btnSave, 12 * scale);
    util.setLanguageFont(tableWidgetSort, 14 * scale);

    // 7.
    fillTable();
}

DialogSortDeviceList::~DialogSortDeviceList()
{
    // First: a window taken down while shown reports its focused field's
    // leaving only later, in QWidget's destructor.
    WidgetUtil::cutChildLinks(this);
    if (eventObject) {
        // The filter object is a child of the table and would otherwise live until QWidget's
        // destructor deletes the children. By then this class's members are gone, so it is
        // unhooked, disconnected and deleted here.
        qApp->removeEventFilter(eventObject);
        disconnect(eventObject, nullptr, this, nullptr);
        delete eventObject;
        eventObject = nullptr;
    }
    if (tableWidgetSort)
        tableWidgetSort->viewport()->removeEventFilter(this);
}

void DialogSortDeviceList::findWidgets(QWidget *form)
{
    FormChild formChildren(form, this,
                           QStringLiteral("DialogSortDeviceList::DialogSortDeviceList ; no widget %1"),
                           FormChild::Missing::StandIn);
    const QString noLayout = QStringLiteral("DialogSortDeviceList::DialogSortDeviceList ; no layout %1");
    verticalLayout_3 = formChildren.layout<QVBoxLayout>("verticalLayout_3", noLayout);
    scrollArea = formChildren.get<QScrollArea>("scrollArea");
    scrollAreaWidgetContents = formChildren.get<QWidget>("scrollAreaWidgetContents");
    verticalLayout = formChildren.layout<QVBoxLayout>("verticalLayout", noLayout);
    labelTitle = formChildren.get<QLabel>("labelTitle");
    widget = formChildren.get<QWidget>("widget");
    verticalLayout_2 = formChildren.layout<QVBoxLayout>("verticalLayout_2", noLayout);
    tableWidgetSort = formChildren.get<QTableWidget>("tableWidgetSort");
    btnSave = formChildren.get<QPushButton>("btnSave");
}

// Reports a user action under gaPrefix plus the suffix; without a manager it does nothing.
void DialogSortDeviceList::sendButtonClicked(const QString &suffix)
{
    if (gaManager)
        gaManager->sendButtonClicked(gaPrefix + suffix, QString());
}

QString DialogSortDeviceList::sortIndicatorSheet() const
{
    return QStringLiteral("QHeaderView::down-arrow{image:url(:/picture/Picture/sort2_hover.png);"
                          "subcontrol-origin:padding;subcontrol-position:center right;padding-right:8px;}"
                          "QHeaderView::up-arrow{image:url(:/picture/Picture/sort1_hover.png);"
                          "subcontrol-origin:padding;subcontrol-position:center right;padding-right:8px;}");
}

// Rebuilds the table from devices, in steps that depend on each other: clear() also drops the
// header labels, and labels and widths can be set only for columns that exist, so setupHeader
// follows setColumnCount. The rows come last.
void DialogSortDeviceList::fillTable()
{
    // 1.
    tableWidgetSort->setRowCount(0);
    tableWidgetSort->clear();
    widgetUtil.setNoFocusDelegate(tableWidgetSort);
    WidgetUtil::setScrollBarStyle(tableWidgetSort);
    tableWidgetSort->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableWidgetSort->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableWidgetSort->setSelectionMode(QAbstractItemView::SingleSelection);
    tableWidgetSort->verticalHeader()->hide();
    tableWidgetSort->horizontalHeader()->setStretchLastSection(true);
    util.setLanguageFont(tableWidgetSort, 12 * Util::getAppScale());
    tableWidgetSort->setColumnCount(5);

    // 2.
    setupHeader();

    // 3.
    WidgetUtil::setScrollBarPadding(tableWidgetSort);
    TableUtil::setTableStyle(tableWidgetSort);
    tableWidgetSort->setFrameShape(QFrame::NoFrame);
    tableWidgetSort->setShowGrid(false);

    // 4.
    positions.clear();
    tableWidgetSort->setRowCount(devices.size());
    for (int row = 0; row < devices.size(); ++row) {
        // Positions count from 1, rows from 0: the device in row 0 has position 1. The map is
        // keyed by did, so dids must differ between devices.
        positions[devices.at(row).did] = row + 1;
        addDeviceRow(row, devices.at(row), row + 1);
    }
}

void DialogSortDeviceList::setupHeader()
{
    tableWidgetSort->setHorizontalHeaderLabels(
        {tr("Item"), tr("Device Name"), tr("IP Address"), tr("Moving To"), tr("Manual Input")});
    QHeaderView *header = tableWidgetSort->horizontalHeader();
    header->setStyleSheet(sortIndicatorSheet());
    WidgetUtil::setTableHeaderStyle(header);
    header->setStretchLastSection(true);
    header->setSortIndicatorShown(true);
    // Section -1 means no column shows an arrow: the first order is the one passed in, not a
    // sorted one.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    header->setSectionsClickable(true);
    util.setLanguageFont(header, 12 * Util::getAppScale());
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    tableWidgetSort->resizeColumnsToContents();
    // These widths replace the ones resizeColumnsToContents just worked out. The last column asks
    // for 1 pixel because the stretched last section takes whatever space is left.
    const QList<int> widths =
        layout1080() ? QList<int>{70, 206, 200, 115, 1} : QList<int>{45, 137, 150, 88, 1};
    for (int column = 0; column < widths.size(); ++column)
        tableWidgetSort->setColumnWidth(column, widths.at(column));
    TableUtil::fitColumnsToHeader(tableWidgetSort);
}

// Fills one row: three items with text, then a cell widget with the two arrows and one with the
// position edit. Sorting carries cell widgets along with their row, so they are built once and not
// after each move.
void DialogSortDeviceList::addDeviceRow(int row, const PTZDevice &device, int position)
{
    const bool big = layout1080();
    auto *item = new IntTableWidgetItem(QString::number(position));
    // The did travels with this item, whose text is rewritten on each move. sortAndRenumber,
    // rowOfDid and rowDids read it back from here.
    item->setData(Qt::UserRole, device.did);
    tableWidgetSort->setItem(row, ColumnItem, item);
    tableWidgetSort->setItem(row, ColumnName, new IntTableWidgetItem(device.cameraName));
    tableUtil.setWrappedToolTip(tableWidgetSort, row, ColumnName, device.cameraName);
    tableWidgetSort->setItem(row, ColumnIP, new IntTableWidgetItem(device.cameraIP));
    tableUtil.setWrappedToolTip(tableWidgetSort, row, ColumnIP, device.cameraIP);

    // Used as the object name of both arrows and the edit. Their handlers look up the current
    // position from it, so they stay right after the row has moved.
    const QString didText = QString::number(device.did);
    const int arrowSize = big ? 34 : 23;
    auto *arrows = new QWidget();
    arrows->setStyleSheet(QStringLiteral("QWidget{background-color: transparent;}"));
    auto *arrowLayout = new QHBoxLayout(arrows);
    arrowLayout->setContentsMargins(0, 0, 0, 0);
    arrowLayout->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The order matters: upArrow takes the first label found in the cell and downArrow the second.
    const struct
    {
        const char *kind;
        const char *disabledBackground;
        bool up;
    } kinds[] = {{"up", "#505050", true}, {"dw", "#464646", false}};
    for (const auto &kind : kinds) {
        auto *label = new ClickableLabel(arrows);
        label->setObjectName(didText);
        label->setFixedSize(arrowSize, arrowSize);
        label->setStyleSheet(arrowSheet(QLatin1String(kind.kind), QLatin1String(kind.disabledBackground)));
        // A Tab stop: Space or Return moves the row as a click does.
        label->setFocusPolicy(Qt::TabFocus);
        // A copy for the lambda, since the kinds array is gone by the time of a click.
        const bool up = kind.up;
        connect(label, &ClickableLabel::clicked, this, [this, label, up] { moveByArrow(label, up); });
        arrowLayout->addWidget(label);
    }
    tableWidgetSort->setCellWidget(row, ColumnMoving, arrows);

    auto *editHolder = new QWidget();
    editHolder->setStyleSheet(QStringLiteral("QWidget{background-color: transparent;}"));
    auto *editLayout = new QHBoxLayout(editHolder);
    editLayout->setContentsMargins(big ? 17 : 15, 0, 0, 0);
    editLayout->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    auto *edit = new QLineEdit(editHolder);
    edit->setObjectName(didText);
    edit->setStyleSheet(WidgetUtil::readStyleSheet(big ? QStringLiteral("lineEdit_1080.qss")
                                                       : QStringLiteral("lineEdit_728.qss")));
    // Six digits at most always fit an int. Empty text passes too, so Enter in an empty edit does
    // reach applyTypedPosition.
    edit->setValidator(new QRegExpValidator(QRegExp(QStringLiteral("[0-9]{0,6}")), edit));
    edit->setFixedSize(big ? 60 : 40, big ? 34 : 22);
    edit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    util.setLanguageFont(edit, 12 * Util::getAppScale());
    // Applied on Enter or Return only: leaving the field (Tab, a click
    // elsewhere, a message box) also finishes editing, but without focus.
    connect(edit, &QLineEdit::editingFinished, this, [this, edit] {
        if (edit->hasFocus())
            applyTypedPosition(edit);
    });
    editLayout->addWidget(edit);
    tableWidgetSort->setCellWidget(row, ColumnManual, editHolder);
    tableWidgetSort->setRowHeight(row, Util::getRowHeight());
}

// The one place where rows change order. Afterwards row r shows r + 1 and positions agrees with
// it, which swapPositions and applyTypedPosition rely on when they turn a position into a row. For
// ColumnItem the texts are the wanted order, so callers set them first; for another column the
// numbers just follow the result.
void DialogSortDeviceList::sortAndRenumber(int column, Qt::SortOrder order)
{
    QHeaderView *header = tableWidgetSort->horizontalHeader();
    if (column == ColumnItem) {
        // 1. The plain header look while the rows move.
        QHeaderView plain(Qt::Horizontal);
        // A throwaway header that gets the table style alone; its sheet is the header look without
        // the sort arrow pictures.
        WidgetUtil::setTableHeaderStyle(&plain);
        header->setStyleSheet(plain.styleSheet());
    }
    // 2.
    tableWidgetSort->sortItems(column, order);
    // 3. Positions follow the rows.
    for (int row = 0; row < tableWidgetSort->rowCount(); ++row) {
        QTableWidgetItem *item = tableWidgetSort->item(row, ColumnItem);
        if (!item)
            continue;
        item->setText(QString::number(row + 1));
        positions[item->data(Qt::UserRole).toInt()] = row + 1;
    }
    if (column == ColumnItem) {
        // 4.
        header->setSortIndicator(-1, Qt::AscendingOrder);
        // setStyleSheet replaces the whole sheet, so the arrow pictures go in first and the table
        // style is applied after them.
        header->setStyleSheet(sortIndicatorSheet());
        WidgetUtil::setTableHeaderStyle(header);
    }
}

// Exchanges two devices given by position, not by row. For 3 and 2 the items in rows 2 and 1 get
// the texts "2" and "3", and the ascending sort then puts the rows in that order. A position
// outside the table finds no item and changes nothing.
void DialogSortDeviceList::swapPositions(int pa, int pb)
{
    QTableWidgetItem *a = tableWidgetSort->item(pa - 1, ColumnItem);
    QTableWidgetItem *b = tableWidgetSort->item(pb - 1, ColumnItem);
    if (!a || !b)
        return;
    a->setText(QString::number(pb));
    b->setText(QString::number(pa));
    sortAndRenumber(ColumnItem, Qt::AscendingOrder);
}

// Searches the rows on each call, as a row index kept from earlier is stale after a move. Returns
// -1 when no row has the did.
int DialogSortDeviceList::rowOfDid(int did) const
{
    for (int row = 0; row < tableWidgetSort->rowCount(); ++row) {
        const QTableWidgetItem *item = tableWidgetSort->item(row, ColumnItem);
        if (item && item->data(Qt::UserRole).toInt() == did)
            return row;
    }
    return -1;
}

void DialogSortDeviceList::moveByArrow(ClickableLabel *label, bool up)
{
    const int did = label->objectName().toInt();
    // 0 stands for an unknown did, and both range checks below reject it. They also stop the first
    // row from going up and the last from going down: with 5 rows, position 5 is greater than 4
    // and returns.
    const int position = positions.value(did, 0);
    if (up) {
        if (position < 2)
            return;
        swapPositions(position, position - 1);
    } else {
        if (position < 1 || position > tableWidgetSort->rowCount() - 1)
            return;
        swapPositions(position, position + 1);
    }
    // The rows moved under the pointer: the clicked arrow is no longer hovered.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(label, &leave);
    refreshHover();
    sendButtonClicked(up ? QStringLiteral("MoveUp") : QStringLiteral("MoveDown"));
}

// Gives the hover look to the arrow that a move brought under a resting pointer. The loop covers
// this dialog's own labels, so a widget of another window under the pointer is left alone.
void DialogSortDeviceList::refreshHover()
{
    QWidget *under = QApplication::widgetAt(QCursor::pos());
    if (!under)
        return;
    for (ClickableLabel *label : findChildren<ClickableLabel *>()) {
        if (label == under) {
            QEvent enter(QEvent::Enter);
            QApplication::sendEvent(label, &enter);
        }
    }
}

// Moves a device to the typed position by renumbering the others around it and sorting. From 4 to
// 2 in five rows, the texts 1 2 3 4 5 become 1 3 4 2 6; the sort gives 1 2 3 4 6 and the
// renumbering closes the gap to 5.
void DialogSortDeviceList::applyTypedPosition(QLineEdit *edit)
{
    const int rows = tableWidgetSort->rowCount();
    // 1. An empty edit reads as 0.
    const int wanted = edit->text().toInt();
    if (wanted > rows || wanted < 1) {
        WidgetUtil::showMessage(tr("Warning"), tr("Invalid Sequence"), nullptr);
        // The refused text stays in the edit, since it is cleared only once the number is
        // accepted.
        return;
    }
    // 2.
    edit->clear();
    const int did = edit->objectName().toInt();
    const int current = positions.value(did, 0);
    // The moved row is told apart by its index, not its text, because while the loop runs another
    // row can briefly hold the same number.
    const int movedRow = current - 1;
    for (int row = 0; row < rows; ++row) {
        QTableWidgetItem *item = tableWidgetSort->item(row, ColumnItem);
        if (!item)
            continue;
        if (row == movedRow) {
            item->setText(QString::number(wanted));
            continue;
        }
        const int c = item->text().toInt();
        // Moving up: all rows from the target on shift by one, including those below the old
        // place, whose surplus the renumbering removes.
        if (wanted < current) {
            if (c >= wanted)
                item->setText(QString::number(c + 1));
        } else if (c >= current && c <= wanted) {
            // Moving down: only the rows between the old and the new place step back. From 2 to 4,
            // the texts 1 2 3 4 5 become 1 4 2 3 5. With the same position typed again, no other
            // row matches and the order stays.
            item->setText(QString::number(c - 1));
        }
    }
    // 3.
    sortAndRenumber(ColumnItem, Qt::AscendingOrder);
    // Forgets the last key move, so that handleRowSwitch does not skip the row with that index
    // next time.
    lastMovedRow = -1;
    sendButtonClicked(QStringLiteral("KeyMoveManual"));
}

// Sorts by name or IP address and makes the result the new numbering. Each of the two columns
// remembers its direction, 0 ascending and 1 descending, and flips it only when clicked twice
// running: name, name, IP, name gives ascending, descending, ascending, descending.
void DialogSortDeviceList::sortByColumn(int column)
{
    QHeaderView *header = tableWidgetSort->horizontalHeader();
    if (column == ColumnName || column == ColumnIP) {
        int order = sortOrders.at(column);
        if (column == lastSortColumn)
            order = order == 0 ? 1 : 0;
        const Qt::SortOrder sortOrder = order == 0 ? Qt::AscendingOrder : Qt::DescendingOrder;
        sortAndRenumber(column, sortOrder);
        header->setSortIndicator(column, sortOrder);
        sortOrders[column] = order;
        lastSortColumn = column;
        lastMovedRow = -1;
        sendButtonClicked(
            (column == ColumnName ? QStringLiteral("SortByDeviceName") : QStringLiteral("SortByIP")) +
            (order == 0 ? QStringLiteral("Asc") : QStringLiteral("Des")));
        return;
    }
    // The other columns do not sort: the indicator goes back to what it showed.
    if (lastSortColumn >= 0)
        header->setSortIndicator(lastSortColumn, sortOrders.at(lastSortColumn) == 0 ? Qt::AscendingOrder
                                                                                    : Qt::DescendingOrder);
    else
        header->setSortIndicator(-1, Qt::AscendingOrder);
}

void DialogSortDeviceList::handleSortTableSelectChange() {}

void DialogSortDeviceList::handleMouseButtonPressEvent() {}

void DialogSortDeviceList::handleMouseButtonReleaseEvent()
{
    lastMovedRow = -1;
}

// Notes the row before the table handles the key; the release handler compares it with the row
// reached.
void DialogSortDeviceList::handleKeyPressUpEvent()
{
    rowAtKeyPress = tableWidgetSort->currentRow();
}

void DialogSortDeviceList::handleKeyPressDownEvent()
{
    rowAtKeyPress = tableWidgetSort->currentRow();
}

void DialogSortDeviceList::handleKeyReleaseUpEvent()
{
    handleRowSwitch(Qt::Key_Up);
}

void DialogSortDeviceList::handleKeyReleaseDownEvent()
{
    handleRowSwitch(Qt::Key_Down);
}

// Carries the device along with the selection. If Up went from row 2 to row 1, positions 2 and 3
// are swapped, so the device that was selected lands in row 1. It runs on release, when the table
// has already changed its current row.
void DialogSortDeviceList::handleRowSwitch(int key)
{
    // The table already moved its current row; the device follows it.
    rowAtKeyRelease = tableWidgetSort->currentRow();
    const int row = rowAtKeyRelease;
    if (row < 0)
        return;
    // Nothing to carry if no row was current at the press or the selection did not change, as with
    // Up in the first row. The lastMovedRow test keeps one arrival in a row from being handled
    // twice.
    if (row == lastMovedRow || rowAtKeyPress == -1 || rowAtKeyRelease == -1 ||
        rowAtKeyPress == rowAtKeyRelease)
        return;
    const bool up = key == Qt::Key_Up;
    if (up) {
        if (row + 1 >= tableWidgetSort->rowCount())
            return;
        swapPositions(row + 1, row + 2);
    } else {
        if (row < 1)
            return;
        swapPositions(row + 1, row);
    }
    // The sort took the current index along with the device that was pushed aside, so the
    // selection is put back on the row that now holds the moved one.
    tableWidgetSort->selectRow(row);
    sendButtonClicked(up ? QStringLiteral("KeyMoveUp") : QStringLiteral("KeyMoveDown"));
    lastMovedRow = row;
    // No column counts as sorted any more: the next click on name or IP uses its remembered
    // direction without flipping it.
    lastSortColumn = -1;
}

// Swallows Tab and Up presses that reach the dialog itself before the base class can act on them.
// Shift+Tab arrives as Key_Backtab and passes through.
bool DialogSortDeviceList::event(QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        if (key == Qt::Key_Tab || key == Qt::Key_Up)
            return true;
    }
    return QDialog::event(e);
}

// While a tooltip shows, a mouse move over the rows hides it and goes no further; the table sees
// moves again once the tooltip is gone.
bool DialogSortDeviceList::eventFilter(QObject *watched, QEvent *e)
{
    if (tableWidgetSort && watched == tableWidgetSort->viewport() && e->type() == QEvent::MouseMove &&
        QToolTip::isVisible()) {
        QToolTip::hideText();
        return true;
    }
    return QDialog::eventFilter(watched, e);
}

// The dids from top to bottom as the table now stands. A row without an item yields 0, so list
// indexes keep matching rows.
QList<int> DialogSortDeviceList::rowDids() const
{
    QList<int> dids;
    for (int row = 0; row < tableWidgetSort->rowCount(); ++row) {
        const QTableWidgetItem *item = tableWidgetSort->item(row, ColumnItem);
        dids << (item ? item->data(Qt::UserRole).toInt() : 0);
    }
    return dids;
}

// Relies on findChildren listing the labels in the order addDeviceRow created them. Null when the
// row has no arrow cell.
ClickableLabel *DialogSortDeviceList::upArrow(int row) const
{
    QWidget *cell = tableWidgetSort->cellWidget(row, ColumnMoving);
    const QList<ClickableLabel *> labels =
        cell ? cell->findChildren<ClickableLabel *>() : QList<ClickableLabel *>();
    return labels.value(0, nullptr);
}

ClickableLabel *DialogSortDeviceList::downArrow(int row) const
{
    QWidget *cell = tableWidgetSort->cellWidget(row, ColumnMoving);
    const QList<ClickableLabel *> labels =
        cell ? cell->findChildren<ClickableLabel *>() : QList<ClickableLabel *>();
    return labels.value(1, nullptr);
}

QLineEdit *DialogSortDeviceList::positionEdit(int row) const
{
    QWidget *cell = tableWidgetSort->cellWidget(row, ColumnManual);
    return cell ? cell->findChild<QLineEdit *>() : nullptr;
}
