/*
 * Shows a table of the cameras the account may view that have cruise data, each row with an on/off
 * choice and a button that opens the step editor. Both controls of a row carry the camera's did as
 * their object name, and the handlers turn it back into a number to find the record in cruiseList.
 * Edits change cruiseList in memory; Save only ends the dialog with result 1, and nothing here
 * stores the records. A cruise without usable steps is switched off again, whether the operator
 * enables it or removes its last step.
 */
#include "DialogCruiseManagement.h"

#include "AutomationResources.h"
#include "CruiseDialogUtil.h"
#include "DialogCruiseSetting.h"
#include "PresetCruiseHandler.h"
#include "PresetCruiseObj.h"

#include <AppUiLoader.h>
#include <FormChild.h>
#include <CustComboBox.h>
#include <DataHandler.h>
#include <GoogleAnalyticsManager.h>
#include <TemplateUtil.h>
#include <WindowTitle.h>

#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QToolButton>

DialogCruiseManagement::DialogCruiseManagement(QWidget *parent) : QDialog(parent)
{
    CruiseDialogUtil::frameDialog(this);
    dataHandler = TemplateUtil<DataHandler>::acquireInstantiate();
    cruiseHandler = TemplateUtil<PresetCruiseHandler>::acquireInstantiate();

    // Must come before loadForm: the form and its style sheets are embedded in a static library
    // and cannot be found until they are registered.
    AutomationResources::ensure();
    QWidget *form = AppUiLoader::loadForm(this, dialogName);
    const char *owner = "DialogCruiseManagement::DialogCruiseManagement";
    labelTitle = CruiseDialogUtil::findFormChild<QLabel>(form, "labelTitle", owner);
    WindowTitle::set(this, labelTitle);
    tableWidget = CruiseDialogUtil::findFormChild<QTableWidget>(form, "tableWidget", owner);
    btnSave = CruiseDialogUtil::findFormChild<QPushButton>(form, "btnSave", owner);

    const double scale = Util::getAppScale();
    util.setLanguageFont(this, 12 * scale);
    util.setLanguageFont(labelTitle, 13.5 * scale);
    util.setLanguageFont(tableWidget, 14 * scale);
    util.setLanguageFont(btnSave, 12 * scale);
    // Widths are given for the 1080 and then the 720 layout, so the name column gets 170 or 130.
    // The last column has no header and is stretched, so its 40 or 120 is only a starting width.
    CruiseDialogUtil::setUpTable(tableWidget,
                                 {{tr("Device Name"), 170, 130},
                                  {tr("IP Address"), 170, 110},
                                  {tr("Enable"), 140, 120},
                                  {QString(), 40, 120}},
                                 widgetUtil, util);
    if (btnSave) {
        connect(btnSave, &QPushButton::clicked, this, [this] { done(1); });
        // Return on a row's choice is Save, never a row's "more".
        btnSave->setDefault(true);
    }

    cruiseList = dataHandler->getPresetCruiseInfoList();
    // The logged-in account's devices only: an ordinary user cannot switch
    // the cruises of cameras it may not see.
    const DeviceList devices = dataHandler->getViewDeviceList();
    for (const PTZDevice &device : devices)
        addDeviceRow(device);
}

DialogCruiseManagement::~DialogCruiseManagement()
{
    if (cruiseHandler)
        TemplateUtil<PresetCruiseHandler>::release(cruiseHandler);
    if (dataHandler)
        TemplateUtil<DataHandler>::release(dataHandler);
}

void DialogCruiseManagement::addDeviceRow(const PTZDevice &device)
{
    PresetCruiseInfo record;
    record.uid = -1;
    record.did = -1;
    // The handler fills the record; a camera it has no cruise data for gets no row.
    if (!tableWidget || !cruiseHandler->getCruiseData(device.did, record))
        return;
    const int row = tableWidget->rowCount();
    tableWidget->insertRow(row);
    tableWidget->setItem(row, 0, new QTableWidgetItem(device.cameraName));
    tableWidget->setItem(row, 1, new QTableWidgetItem(device.cameraIP));
    // Kept by did so that the refusal message can name the camera and its address later.
    shownDevices.insert(record.did, device);

    const double scale = Util::getAppScale();
    const QString didText = QString::number(record.did);
    auto *combo = new CustComboBox;
    combo->setObjectName(didText);
    combo->setComboStyleSheet(CruiseDialogUtil::layoutStyleSheet(QStringLiteral("custComboBox_1080.qss"),
                                                                 QStringLiteral("custComboBox_720.qss")));
    combo->setMinimumSize(FormChild::layoutValue(120, 110), FormChild::layoutValue(34, 22));
    combo->addItem(tr("Enable"), record.did);
    combo->addItem(tr("Disable"), record.did);
    util.setLanguageFont(combo, 12 * scale);
    combo->setCurrentIndex(record.enable ? EnableIndex : DisableIndex);
    // activated comes only from the operator's choice, not from setCurrentIndex, so the handlers
    // can put the combo back without calling themselves again.
    connect(combo, QOverload<int>::of(&QComboBox::activated), this,
            [this, combo](int index) { handleEnableActivated(combo, index); });
    tableWidget->setCellWidget(row, 2, CruiseDialogUtil::transparentContainer(combo));

    auto *more = new QToolButton;
    more->setObjectName(didText);
    const int side = FormChild::layoutValue(34, 23);
    more->setMinimumSize(side, side);
    // arg() replaces all three %1 at once; in the 1080 layout the first becomes
    // ":/picture/Picture/more_normal.png".
    more->setStyleSheet(
        QStringLiteral("QToolButton{border:none;border-image:url(%1more_normal.png);}"
                       "QToolButton::menu-indicator{image:none;}"
                       "QToolButton:hover,QToolButton:checked{border-image:url(%1more_hover.png);}"
                       "QToolButton:pressed{border-image:url(%1more_pressed.png);}")
            .arg(CruiseDialogUtil::pictureFolder()));
    connect(more, &QToolButton::clicked, this, [this, more] { handleMoreClicked(more); });
    tableWidget->setCellWidget(row, 3, CruiseDialogUtil::transparentContainer(more));

    tableWidget->setRowHeight(row, Util::getRowHeight());
}

void DialogCruiseManagement::handleEnableActivated(CustComboBox *combo, int index)
{
    const int did = int(combo->objectName().toUInt());
    if (PresetCruiseInfo *record = findRecord(did)) {
        record->enable = index == EnableIndex;
        // The new state is already in the record here, so a refusal has to take back both the
        // record and the combo, or the two would disagree.
        if (record->enable && CruiseDialogUtil::refuseCruiseWithoutSteps(
                                  record->cruise, shownDevices.value(did).cameraName,
                                  shownDevices.value(did).cameraIP, tr("the ••• button in its row"), this)) {
            record->enable = false;
            combo->setCurrentIndex(DisableIndex);
        }
    }
    // Sends what the operator picked, not the outcome: a refused Enable still goes out as
    // Enable_true.
    if (gaManager) {
        gaManager->sendButtonClicked(
            dialogName + QStringLiteral("Enable"),
            gaManager->appendStringParam(
                QString(), gaManager->GA_PARAM_STATUS,
                QStringLiteral("Enable_%1")
                    .arg(index == EnableIndex ? QStringLiteral("true") : QStringLiteral("false"))));
    }
}

void DialogCruiseManagement::handleMoreClicked(QToolButton *button)
{
    const int did = int(button->objectName().toUInt());
    PresetCruiseInfo *record = findRecord(did);
    if (!record)
        return;
    // Made without a parent, so nothing else deletes it; it must live until its cruiseSteps have
    // been read below.
    auto *dialog = new DialogCruiseSetting(did, record->cruise, nullptr);
    if (dialog->exec() == 1) {
        // Looked up again because exec() runs an event loop, and the earlier pointer into
        // cruiseList holds only while the list is unchanged.
        if (PresetCruiseInfo *edited = findRecord(did)) {
            edited->cruise = dialog->cruiseSteps;
            // Every step removed: the row's cruise goes off rather than stay
            // on doing nothing.
            if (edited->enable && !PresetCruiseObj::hasUsableSteps(edited->cruise)) {
                edited->enable = false;
                // The row's button has the same object name, so the widget type is what singles
                // out the combo.
                if (auto *combo = tableWidget->findChild<CustComboBox *>(button->objectName()))
                    combo->setCurrentIndex(DisableIndex);
            }
        }
    }
    delete dialog;
}

PresetCruiseInfo *DialogCruiseManagement::findRecord(int did)
{
    // Iterates by reference so that the returned pointer leads into cruiseList itself and the
    // callers' changes stay there. Null when no record has this did, which callers must check.
    for (PresetCruiseInfo &record : cruiseList) {
        if (record.did == did)
            return &record;
    }
    return nullptr;
}
