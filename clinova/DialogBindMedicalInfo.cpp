/*
 * Shows one table row per camera with its stored ward binding, and lets the operator switch its
 * warning and its binding on or off. The database rows are merged into the device list, and the
 * cells are built from that list, so loading comes first. A camera's did travels in its combos,
 * button and label, and the slots read it back from there to find the row. A switch writes to the
 * database as soon as it changes; the settings button runs a second dialog and then re-reads the
 * row. A short timer refits the label widths after header changes.
 */
#include "DialogBindMedicalInfo.h"

#include "DialogBindSetting.h"
#include "DialogShowMessage.h"
#include "MedicalFormLoader.h"
#include "MedicalLog.h"
#include "MedicalResultCode.h"
#include "MedicalSettings.h"
#include "OrvenaDLLObject.h"
#include "OrvenaDbHandler.h"
#include "OrvenaInfo.h"
#include "TemplateUtil.h"

#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QLabel>
#include <QPointer>
#include <QScopedPointer>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

#include <type_traits>

namespace {
QString method(const char *name)
{
    return QStringLiteral("DialogBindMedicalInfo::") + QLatin1String(name);
}

// The layout values. Two tests pick them: the form, the column widths and the
// row height follow "Resolution is 1080"; the sizes, fonts and pictures
// follow "Resolution is 720". Any other value thus takes the 720 form with
// the 1080 sizes.
bool isResolution720()
{
    return medicalResolutionSetting() == 720;
}

// Takes a column from 0 to 4. The last width of 10 is only a starting value, because the header
// stretches its last section over the space that is left.
int columnWidth(int column)
{
    static const int large[] = {190, 170, 140, 140, 10};
    static const int small[] = {120, 110, 100, 120, 10};
    return MedicalUtil::isResolution1080() ? large[column] : small[column];
}

// Pixel sizes and resource paths of one layout. The allowances are subtracted from the dialog
// width to find how wide a bind-state label may become.
struct Sizes
{
    int comboMinHeight;
    int comboMinWidth;
    const char *comboSheet;
    int buttonSize;
    // Goes into the style sheet behind a ":", so it is written without one: "/picture/Picture"
    // becomes ":/picture/Picture/more_normal.png". The combo sheet path is opened directly and
    // carries its own colon.
    const char *imageFolder;
    int labelAllowance;
    // margin + button + combo of the refit
    int fitAllowance;
    // Subtracted only in the refit, and only when the rows are taller than the table.
    int scrollBarAllowance;
};

// The allowance for the refit is spelled out as a sum, so a changed button size has to be changed
// there too: 9 + 23 + 115 = 147 for the small layout and 15 + 34 + 180 = 229 for the large one.
const Sizes &sizes()
{
    static const Sizes small{
        22, 110, ":/qss/custComboBox_720.qss", 23, "/picture720p/Picture_720p", 9, 9 + 23 + 115, 14};
    static const Sizes large{
        34, 120, ":/qss/custComboBox_1080.qss", 34, "/picture/Picture", 15, 15 + 34 + 180, 20};
    return isResolution720() ? small : large;
}

// A resource's text up to its first NUL byte; empty when it cannot be read.
QString resourceText(const QString &path, bool *ok)
{
    QFile file(path);
    *ok = file.open(QIODevice::ReadOnly);
    if (!*ok)
        return QString();
    const QByteArray bytes = file.readAll();
    const int zero = bytes.indexOf('\0');
    return QString::fromUtf8(zero < 0 ? bytes : bytes.left(zero));
}

QString settingButtonSheet(const QString &folder)
{
    // One arg call fills every %1 in the sheet, because QString::arg replaces all occurrences of
    // the lowest-numbered marker.
    return QStringLiteral("QToolButton::menu-indicator {image: none;}"
                          "QToolButton{border-image: url(:%1/more_normal.png);border: none;}"
                          "QToolButton:normal{border-image: url(:%1/more_normal.png);}"
                          "QToolButton:selected{border-image: url(:%1/more_hover.png);}"
                          "QToolButton:hover{border-image: url(:%1/more_hover.png);}"
                          "QToolButton:pressed{border-image: url(:%1/more_pressed.png);}"
                          "QToolButton:disabled{image: url(:%1/more_disable.png);}")
        .arg(folder);
}

// Names from the hospital service are text, never markup: a rich-text tool
// tip that shows them as they are (none for a blank).
QString plainToolTip(const QString &text)
{
    // Qt guesses whether a tool tip is markup, so a name such as "<b>A" could lose its tag when
    // passed as it is. The conversion escapes it and turns the line break between area and bed
    // into a markup break.
    return text.trimmed().isEmpty() ? QString() : Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal);
}

QString pointSizeText(const QWidget *widget)
{
    return QString::number(widget->font().pointSizeF());
}
} // namespace

// The widgets must be found before init runs, since it fills the table and uses the pointers
// without testing them.
DialogBindMedicalInfo::DialogBindMedicalInfo(const QList<MedicalDeviceInfo> &devices, QWidget *parent)
    : QDialog(parent)
{
    medicalLog(4, method("DialogBindMedicalInfo"));
    deviceList = devices;
    // Configured before the table is built: header changes during the build
    // already restart it.
    fitLabelTimer.setInterval(fitLabelInterval);
    fitLabelTimer.setSingleShot(true);
    setupUi();
    setWindowTitle(QStringLiteral(" "));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    setWindowIcon(QIcon(QStringLiteral(":/icons/icons/Vantiro.ico")));
    init();
}

// Cuts the connections into this object first and gives the adapter back last. The release pairs
// with the single acquire in initMedicalData and is skipped if that never ran.
DialogBindMedicalInfo::~DialogBindMedicalInfo()
{
    // The table hides and deletes its children after this object's members
    // are gone; their signals must not reach it any more.
    if (tableWidgetBind)
        tableWidgetBind->horizontalHeader()->disconnect(this);
    for (QComboBox *combo : qAsConst(warningComboList) + bindComboList)
        combo->disconnect(this);
    fitLabelTimer.stop();
    if (orvenaDLLObject)
        TemplateUtil<OrvenaDLLObject>::release();
}

// Whether the form loads or not, findWidgets has to run once here, because it is what guarantees a
// table for the later steps.
void DialogBindMedicalInfo::setupUi()
{
    // Looked up before the form's size is taken; the fonts follow in init.
    QWidget *form = MedicalFormLoader::loadForm(this, QStringLiteral("DialogBindMedicalInfo"),
                                                [this](QWidget *loaded) { findWidgets(loaded); });
    // The form is built into the library; should it still be missing, an
    // empty table keeps the dialog usable (it can be closed).
    if (!form)
        findWidgets(new QWidget(this));
    QMetaObject::connectSlotsByName(this);
}

void DialogBindMedicalInfo::findWidgets(QWidget *form)
{
    // The widget type is deduced from the member's own pointer type, so a name that exists in the
    // form with another class gives null just like a missing name.
    auto find = [form](auto *&member, const char *name) {
        using Widget = std::remove_pointer_t<std::remove_reference_t<decltype(member)>>;
        member = form->findChild<Widget *>(QLatin1String(name));
    };
    find(verticalLayout_3, "verticalLayout_3");
    find(scrollArea, "scrollArea");
    find(scrollAreaWidgetContents, "scrollAreaWidgetContents");
    find(verticalLayout_2, "verticalLayout_2");
    find(labelTitle, "labelTitle");
    find(verticalLayout, "verticalLayout");
    find(tableWidgetBind, "tableWidgetBind");
    // Only the table gets a replacement, as it is used everywhere without a test. The layout whose
    // margin enters the width sums may stay null and is tested where it is read.
    if (!tableWidgetBind)
        tableWidgetBind = new QTableWidget(form);
    const double scale = utility.getAppScale();
    utility.setLanguageFont(labelTitle, 14 * scale);
}

void DialogBindMedicalInfo::init()
{
    medicalLog(4, method("init"));
    // The adapter is acquired once even if init is called again, which keeps it matched with the
    // one release in the destructor. It has to happen before the table is built, because the cells
    // show the flags and texts loaded here.
    if (!orvenaDLLObject)
        initMedicalData();
    const double scale = utility.getAppScale();
    utility.setLanguageFont(labelTitle, 14 * scale);
    utility.setLanguageFont(tableWidgetBind, 12 * scale);
    utility.setLanguageFont(tableWidgetBind->horizontalHeader(), 12 * scale);
    initTableContent();
    fitLabelTimer.setInterval(fitLabelInterval);
    fitLabelTimer.setSingleShot(true);
    connect(&fitLabelTimer, &QTimer::timeout, this, &DialogBindMedicalInfo::handleFitAllBindLabel);
}

void DialogBindMedicalInfo::initMedicalData()
{
    const QString self = method("initMedicalData");
    orvenaDLLObject = TemplateUtil<OrvenaDLLObject>::acquireInstantiate();
    connect(orvenaDLLObject, &OrvenaDLLObject::replyRequestAllAreaBedResult, this,
            &DialogBindMedicalInfo::handleRequestAllAreaBedResult);
    orvenaDbHandler = orvenaDLLObject->getDbHandler();

    // Taken by reference, because the flags read from the database replace those the host passed
    // in, and addTableRow later reads them from deviceList. A camera without a row gets one
    // holding its did, so that later switches find something to update.
    for (MedicalDeviceInfo &device : deviceList) {
        OrvenaInfo row;
        if (orvenaDbHandler &&
            orvenaDbHandler->queryOrvenaInfoByDid(device.did, row) == MedicalResultCode::Success) {
            medicalLog(4, QStringLiteral("query OrvenaInfoByDid, did=[%1]").arg(device.did));
            device.warningEnable = row.warningEnable;
            device.bindingEnable = row.bindingEnable;
            // Both parts are needed: a row with an area but no bed has no complete binding, so its
            // switch stays disabled.
            device.bindingEditable = !row.areaCode.isEmpty() && !row.bedNo.isEmpty();
            continue;
        }
        medicalLog(4, QStringLiteral("query OrvenaInfoByDid Failed! did=[%1]").arg(device.did));
        device.warningEnable = false;
        device.bindingEnable = false;
        device.bindingEditable = false;
        OrvenaInfo fresh;
        fresh.did = device.did;
        if (!orvenaDbHandler || orvenaDbHandler->addItem(fresh) != MedicalResultCode::Success)
            medicalLog(2, QStringLiteral("%1 Add Orvena data Failed! DID=[%2]").arg(self).arg(device.did));
        else
            medicalLog(4, QStringLiteral("%1 Add Orvena data ! DID=[%2]").arg(self).arg(device.did));
    }
    // The id is kept to recognise the answer in handleRequestAllAreaBedResult. The table does not
    // wait for it and is built from the rows already stored.
    lastReqCGILinkId = orvenaDLLObject->requestAllAreaBed();
}

void DialogBindMedicalInfo::initTableContent()
{
    medicalLog(4, method("initTableContent"));
    tableWidgetBind->clear();
    tableWidgetBind->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableWidgetBind->setSelectionBehavior(QAbstractItemView::SelectRows);
    tableWidgetBind->setFocusPolicy(Qt::NoFocus);
    tableWidgetBind->verticalHeader()->hide();
    initTableHeader();
    tableWidgetBind->setRowCount(deviceList.size());
    tableWidgetBind->horizontalHeader()->setStretchLastSection(true);
    utility.setScrollBarStyle(tableWidgetBind);
    for (int row = 0; row < deviceList.size(); ++row)
        addTableRow(row, deviceList.at(row));
    // addTableRow sizes the labels without room for a scroll bar, so they are narrowed at once
    // when the rows do not fit.
    if (isVerticalScrollBarNeeded())
        handleFitAllBindLabel();
}

void DialogBindMedicalInfo::initTableHeader()
{
    tableWidgetBind->setColumnCount(5);
    tableWidgetBind->setHorizontalHeaderLabels(
        {tr("Camera Name"), tr("IP Info."), tr("FW Ver."), tr("Warning Remind"), tr("Binding Setting")});
    QHeaderView *header = tableWidgetBind->horizontalHeader();
    utility.setTableHeaderStyle(header);
    header->setStretchLastSection(true);
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    tableWidgetBind->resizeColumnsToContents();
    // The unique connection keeps a repeated header setup from starting the timer twice for one
    // change.
    connect(header, &QHeaderView::geometriesChanged, this, &DialogBindMedicalInfo::handleTableHeaderChange,
            Qt::UniqueConnection);
    // Set after resizeColumnsToContents, which would otherwise replace these widths with ones
    // taken from the header texts.
    for (int column = 0; column < 5; ++column)
        tableWidgetBind->setColumnWidth(column, columnWidth(column));
}

// Adds up the header and row heights instead of asking the scroll bar, whose visibility is not
// settled while the table is still being built. With a header of 30 and ten rows of 40 the sum is
// 430, so a table 400 high needs the bar; an exact fit does not.
bool DialogBindMedicalInfo::isVerticalScrollBarNeeded()
{
    int height = tableWidgetBind->horizontalHeader()->height();
    for (int row = 0; row < tableWidgetBind->rowCount(); ++row)
        height += tableWidgetBind->rowHeight(row);
    return height > tableWidgetBind->height();
}

// Index 0 means enabled and index 1 disabled, and both the initial selection and writeEnable rely
// on that order. A style sheet that cannot be read leaves the combo with its default look.
void DialogBindMedicalInfo::initEnableComboBox(QComboBox *comboBox)
{
    comboBox->setObjectName(QStringLiteral("enable"));
    bool ok = false;
    const QString sheet = resourceText(QLatin1String(sizes().comboSheet), &ok);
    if (ok) {
        if (auto *cust = qobject_cast<MedicalUtil::CustComboBox *>(comboBox))
            cust->setComboStyleSheet(sheet);
        else
            comboBox->setStyleSheet(sheet);
    }
    // The default delegate of a combo box ignores item rules of a style sheet; the styled one lets
    // them reach the drop-down list.
    comboBox->setItemDelegate(new QStyledItemDelegate(comboBox));
    comboBox->setMinimumHeight(sizes().comboMinHeight);
    comboBox->setMinimumWidth(sizes().comboMinWidth);
    comboBox->addItem(tr("Enable"), 0);
    comboBox->addItem(tr("Disable"), 1);
    utility.setLanguageFont(comboBox, 12 * utility.getAppScale());
}

// Fills one row whose index must already exist in the table. The combos, button and label are
// created with the dialog as parent and move to the cell widget when its layout takes them, so the
// table ends up deleting them.
void DialogBindMedicalInfo::addTableRow(int row, MedicalDeviceInfo device)
{
    const Sizes &layout = sizes();
    const double scale = utility.getAppScale();
    tableWidgetBind->setRowHeight(row, utility.getRowHeight());
    tableWidgetBind->setItem(row, 0, new QTableWidgetItem(device.name));
    tableWidgetBind->setItem(row, 1, new QTableWidgetItem(device.ipAddress));
    tableWidgetBind->setItem(row, 2, new QTableWidgetItem(device.fwVersion));

    const QString transparent = QStringLiteral("background-color: rgba(255, 255, 255, 0);");
    auto *warningCombo = new MedicalUtil::CustComboBox(this);
    initEnableComboBox(warningCombo);
    warningCombo->setCurrentIndex(device.warningEnable ? 0 : 1);
    // Replaces the 0 and 1 that addItem stored under the same role. Both items carry the did, so
    // it can be read whichever one is selected, and the on or off state comes from the index
    // alone.
    warningCombo->setItemData(0, uint(device.did), Qt::UserRole);
    warningCombo->setItemData(1, uint(device.did), Qt::UserRole);
    warningComboList << warningCombo;
    auto *warningCell = new QWidget();
    auto *warningLayout = new QHBoxLayout(warningCell);
    warningLayout->setAlignment(Qt::AlignLeft);
    warningLayout->setContentsMargins(0, 0, 0, 0);
    warningLayout->addWidget(warningCombo);
    warningCell->setStyleSheet(transparent);
    tableWidgetBind->setCellWidget(row, 3, warningCell);
    // Connected after the items and the stored index are set. Adding the first item already moves
    // the index from -1 to 0, and the slot would write that to the database as if the operator had
    // chosen it.
    connect(warningCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &DialogBindMedicalInfo::handleEnableWarningChanged, Qt::UniqueConnection);

    auto *bindCombo = new MedicalUtil::CustComboBox(this);
    initEnableComboBox(bindCombo);
    bindCombo->setCurrentIndex(device.bindingEnable ? 0 : 1);
    bindCombo->setItemData(0, uint(device.did), Qt::UserRole);
    bindCombo->setItemData(1, uint(device.did), Qt::UserRole);
    bindCombo->setEnabled(device.bindingEditable);
    bindComboList << bindCombo;

    auto *button = new QToolButton(this);
    button->setObjectName(QStringLiteral("settings%1").arg(row));
    button->setMinimumWidth(layout.buttonSize);
    button->setMinimumHeight(layout.buttonSize);
    settingButtonList << button;
    // The accessible name serves as storage for the did; handleSettingDialogOpen and
    // updateBindSettingStateByDid turn it back into a number.
    button->setAccessibleName(QString::number(device.did));
    button->setStyleSheet(settingButtonSheet(QLatin1String(layout.imageFolder)));

    auto *label = new QLabel(this);
    label->setTextFormat(Qt::PlainText);
    utility.setLanguageFont(label, 12 * scale);
    const QString text = getBindStateTextByDid(device.did);
    label->setText(text);
    // Red marks a camera the adapter lists with an update error. The tool tip takes its size from
    // the label, so the label's font has to be set before this point.
    label->setStyleSheet((orvenaDLLObject && orvenaDLLObject->isUpdateErrorDid(device.did)
                              ? QStringLiteral("QLabel{color: red;} QToolTip {font: %1pt}")
                              : QStringLiteral("QLabel{color: #ffffff;} QToolTip {font: %1pt}"))
                             .arg(pointSizeText(label)));
    label->setToolTip(plainToolTip(text));
    label->setAccessibleName(QString::number(device.did));
    bindStateLabelList << label;

    auto *bindCell = new QWidget();
    auto *bindLayout = new QHBoxLayout(bindCell);
    bindLayout->setAlignment(Qt::AlignLeft);
    bindLayout->insertWidget(0, bindCombo);
    bindLayout->insertWidget(1, button);
    bindLayout->insertWidget(2, label);
    // Counts the first four columns only; the label shares the fifth with the combo and the
    // button, which are subtracted below. The result is held at 0, as a narrow dialog could make
    // it negative.
    int columnsWidth = 0;
    for (int column = 0; column < columnCount; ++column)
        columnsWidth += tableWidgetBind->columnWidth(column);
    const int leftMargin = verticalLayout ? verticalLayout->contentsMargins().left() : 0;
    label->setMaximumWidth(qMax(0, width() - 2 * leftMargin - columnsWidth - 2 * cellSpacing -
                                       layout.labelAllowance - button->minimumWidth() -
                                       bindCombo->minimumWidth()));
    bindLayout->setContentsMargins(0, 0, 0, 0);
    bindLayout->setSpacing(cellSpacing);
    bindCell->setStyleSheet(transparent);
    tableWidgetBind->setCellWidget(row, 4, bindCell);
    connect(bindCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &DialogBindMedicalInfo::handleEnableBindChanged, Qt::UniqueConnection);
    connect(button, &QToolButton::clicked, this, &DialogBindMedicalInfo::handleSettingDialogOpen);
}

QString DialogBindMedicalInfo::getBindStateTextByDid(int did)
{
    OrvenaInfo row;
    if (!orvenaDbHandler || orvenaDbHandler->queryOrvenaInfoByDid(did, row) != MedicalResultCode::Success) {
        medicalLog(2, QStringLiteral("%1 queryOrvenaInfoByDid Failed! DID=[%2]")
                          .arg(method("getBindStateTextByDid"))
                          .arg(did));
        return QString();
    }
    // Area "Ward A" and bed "12" give two lines. An unbound row gives just a space and a line
    // break, which looks empty and which plainToolTip trims to no tool tip at all.
    return row.areaName + QStringLiteral(" \n") + row.bedNo;
}

void DialogBindMedicalInfo::handleEnableWarningChanged(int index)
{
    // The combo is known only through sender(), so this works as a slot; with no sending combo
    // writeEnable returns without writing.
    writeEnable(qobject_cast<QComboBox *>(sender()), index, 0);
}

void DialogBindMedicalInfo::handleEnableBindChanged(int index)
{
    writeEnable(qobject_cast<QComboBox *>(sender()), index, 1);
}

// Reads the row before writing, both to choose between update and insert and to know the old value
// if the update fails. Index -1, which a combo reports when nothing is selected, is ignored.
void DialogBindMedicalInfo::writeEnable(QComboBox *comboBox, int index, int column)
{
    if (!comboBox || index < 0)
        return;
    const bool warning = column == 0;
    const QString self = warning ? method("handleEnableWarningChanged") : method("handleEnableBindChanged");
    const QString flag = warning ? QStringLiteral("warningEnable") : QStringLiteral("bindingEnable");
    const int did = comboBox->itemData(index, Qt::UserRole).toInt();
    const bool isEnable = index == 0;

    bool failed = false;
    // Stays false when the row was missing and could not be added, so the combo then falls back to
    // "Disable".
    bool stored = false;
    OrvenaInfo row;
    if (orvenaDbHandler && orvenaDbHandler->queryOrvenaInfoByDid(did, row) == MedicalResultCode::Success) {
        if (orvenaDbHandler->updateItemEnable(did, column, isEnable) != MedicalResultCode::Success) {
            medicalLog(2, QStringLiteral("%1 update %2  Failed! did=[%3] isEnable=[%4]")
                              .arg(self, flag)
                              .arg(did)
                              .arg(isEnable ? 1 : 0));
            failed = true;
            stored = warning ? row.warningEnable : row.bindingEnable;
        }
    } else {
        // The row went meanwhile: a new one holding only this switch.
        OrvenaInfo fresh;
        fresh.did = did;
        (warning ? fresh.warningEnable : fresh.bindingEnable) = isEnable;
        if (!orvenaDbHandler || orvenaDbHandler->addItem(fresh) != MedicalResultCode::Success) {
            medicalLog(2, QStringLiteral("%1 addItem for %2  Failed! did=[%3] isEnable=[%4]")
                              .arg(self, flag)
                              .arg(did)
                              .arg(isEnable ? 1 : 0));
            failed = true;
        }
    }
    if (!failed)
        return;
    // The combo shows what is stored, not a choice that was lost.
    {
        // Without the blocker the correction would emit currentIndexChanged, and the slot would
        // try to write again.
        const QSignalBlocker blocker(comboBox);
        comboBox->setCurrentIndex(stored ? 0 : 1);
    }
    DialogShowMessage box;
    box.setTitleText(tr("Error"));
    box.setMessageText(tr("Save medical setting failed!"));
    box.exec();
}

void DialogBindMedicalInfo::handleSettingDialogOpen()
{
    // The dialog below runs its own event loop, during which the button can be deleted; the
    // guarded pointer then becomes null. The did is copied out beforehand for the same reason.
    QPointer<QToolButton> button = qobject_cast<QToolButton *>(sender());
    if (!button)
        return;
    // Keeps the button in its checked state for as long as the settings dialog is open.
    button->setCheckable(true);
    button->setChecked(true);
    const int did = button->accessibleName().toInt();
    int result = 0;
    {
        QScopedPointer<DialogBindSetting> dialog(new DialogBindSetting(did, nullptr));
        result = dialog->exec();
    }
    if (button)
        button->setChecked(false);
    // DialogBindSetting ends with 1 after a click on Save, even if the write failed, so the row is
    // re-read in both cases. Closing the window gives 0 and leaves the display alone.
    if (result == 1)
        updateBindSettingStateByDid(did);
}

// Refreshes the label and the binding combo of one camera from its row. If the row cannot be read,
// the cells keep what they showed.
void DialogBindMedicalInfo::updateBindSettingStateByDid(int did)
{
    OrvenaInfo row;
    if (!orvenaDbHandler || orvenaDbHandler->queryOrvenaInfoByDid(did, row) != MedicalResultCode::Success) {
        medicalLog(2, QStringLiteral("%1 queryOrvenaInfoByDid Failed! DID=[%2]")
                          .arg(method("updateBindSettingStateByDid"))
                          .arg(did));
        return;
    }
    for (QLabel *label : qAsConst(bindStateLabelList)) {
        if (label->accessibleName().toInt() != did)
            continue;
        const QString text = getBindStateTextByDid(did);
        label->setText(text);
        label->setStyleSheet((orvenaDLLObject->isUpdateErrorDid(did)
                                  ? QStringLiteral("QLabel{color: red;} QToolTip {font: %1pt}")
                                  : QStringLiteral("QLabel{color: white;} QToolTip {font: %1pt}"))
                                 .arg(pointSizeText(label)));
        label->setToolTip(plainToolTip(text));
        break;
    }
    for (QComboBox *combo : qAsConst(bindComboList)) {
        if (combo->currentData(Qt::UserRole).toInt() != did)
            continue;
        {
            // Shows the stored value; writing it back would change nothing.
            const QSignalBlocker blocker(combo);
            combo->setCurrentIndex(row.bindingEnable ? 0 : 1);
        }
        // Only a row with an area and a bed has a binding to switch.
        combo->setEnabled(!row.areaCode.isEmpty() && !row.bedNo.isEmpty());
        break;
    }
}

// Gives all labels the same maximum width. With the large layout, a dialog 1200 wide, no margins,
// the initial columns (640 together) and a scroll bar, this leaves 1200 - 640 - 14 - 20 - 229 =
// 297.
void DialogBindMedicalInfo::handleFitAllBindLabel()
{
    const Sizes &layout = sizes();
    int width = this->width() - 2 * (verticalLayout ? verticalLayout->contentsMargins().left() : 0);
    for (int column = 0; column < columnCount; ++column)
        width -= tableWidgetBind->columnWidth(column);
    int scrollBar = 0;
    if (isVerticalScrollBarNeeded())
        scrollBar = layout.scrollBarAllowance;
    else
        medicalLog(
            7, QStringLiteral("%1 ; vertical scroll bar not visible").arg(method("handleFitAllBindLabel")));
    const int maximum = qMax(0, width - 2 * cellSpacing - scrollBar - layout.fitAllowance);
    for (QLabel *label : qAsConst(bindStateLabelList))
        label->setMaximumWidth(maximum);
}

void DialogBindMedicalInfo::handleTableHeaderChange()
{
    // Starting a running timer restarts it, so a burst of header changes leads to one refit, 100
    // ms after the last of them.
    fitLabelTimer.start();
}

void DialogBindMedicalInfo::handleRequestAllAreaBedResult(qlonglong linkId, bool result)
{
    // The adapter is shared, so its signal can also announce the answer to someone else's request;
    // only the one sent by this dialog counts.
    if (linkId != lastReqCGILinkId) {
        medicalLog(2, QStringLiteral("%1 unKnow linkId! linkId=[%2] lastReqCGILinkId=[%3]")
                          .arg(method("handleRequestAllAreaBedResult"))
                          .arg(linkId)
                          .arg(lastReqCGILinkId));
        return;
    }
    // Success needs no step here, as the rows are not rebuilt from this answer; only a failure is
    // shown to the operator.
    if (result)
        return;
    DialogShowMessage box;
    box.setTitleText(tr("Error"));
    box.setMessageText(tr("Update medical data failed!"));
    box.exec();
}
