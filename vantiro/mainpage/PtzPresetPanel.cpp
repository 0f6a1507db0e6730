// Presets and cruises of the PTZ panel. Runs on the GUI thread.
#include "PtzPresetPanel.h"

#include <AppGlobals.h>
#include <AppLog.h>
#include <CameraItem.h>
#include <CruiseDialogUtil.h>
#include <CustomLineEditText.h>
#include <FocusSelectsAll.h>
#include <DialogCruiseManagement.h>
#include <DialogCruiseSetting.h>
#include <PresetCruiseHandler.h>
#include <PresetCruiseObj.h>
#include <StackedWidgetView.h>
#include <TemplateUtil.h>
#include <WidgetUtil.h>

#include <QButtonGroup>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedPointer>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {
// The view sends 16 bits and the camera keeps 8: anything above 255 would
// store another preset.
constexpr int maxPreset = 255;
} // namespace

PtzPresetPanel::PtzPresetPanel(Widgets widgets, StackedWidgetView *view, QWidget *window,
                               std::function<CameraItem *()> selectedCamera,
                               std::function<PTZAccount()> loginAccount, QObject *parent)
    : QObject(parent), form(std::move(widgets)), view(view), window(window),
      selectedCamera(std::move(selectedCamera)), loginAccount(std::move(loginAccount))
{
    // 1. The preset buttons, ids 1..16, and their pages.
    presetGroup = new QButtonGroup(this);
    for (int id = 1; id <= form.presets.size(); ++id)
        presetGroup->addButton(form.presets.at(id - 1), id);
    connect(presetGroup, &QButtonGroup::idClicked, this, &PtzPresetPanel::handPresetClicked);
    drawPresetPage(0);
    connect(form.nextPage, &QPushButton::clicked, this, [this] { showPresetPage(currentPresetPage + 1); });
    connect(form.previousPage, &QPushButton::clicked, this, [this] { showPresetPage(currentPresetPage - 1); });

    // 2. Cruises: the cruise worker recalls presets through the view.
    presetCruiseHandler = TemplateUtil<PresetCruiseHandler>::acquireInstantiate();
    connect(form.cruiseSettingButton, &QPushButton::clicked, this, &PtzPresetPanel::openCruiseSetting);
    connect(form.savePresetButton, &QPushButton::clicked, this, &PtzPresetPanel::savePreset);
    connect(presetCruiseHandler, &PresetCruiseHandler::emitRecallPreset, view,
            &StackedWidgetView::recallPresetValueByDid);
    const QString cruiseSheet =
        WidgetUtil::readStyleSheet(appResolution == 1080 ? QStringLiteral("custComboBox_1080.qss")
                                                         : QStringLiteral("custComboBox_720.qss"));
    if (!cruiseSheet.isEmpty())
        form.cruiseCombo->setStyleSheet(cruiseSheet);
    cruiseDelegate = new QStyledItemDelegate(this);
    form.cruiseCombo->setItemDelegate(cruiseDelegate);
    form.cruiseCombo->clear();
    form.cruiseCombo->addItem(QCoreApplication::translate("DialogMainPage", "Enable"), 0);
    form.cruiseCombo->addItem(QCoreApplication::translate("DialogMainPage", "Disable"), 1);
    form.cruiseCombo->setCurrentIndex(1);
    connect(form.cruiseCombo, qOverload<int>(&QComboBox::activated), this,
            &PtzPresetPanel::handleCruiseActivated);

    // 3. "Go to" looks like "Save to" beside it. The "Save to" field keeps a preset number.
    form.pointNumberEdit->useFieldStyle(form.savePresetEdit->styleSheet());
    connect(form.savePresetEdit, &QLineEdit::editingFinished, this, &PtzPresetPanel::clampSavePresetText);
    connect(form.savePresetEdit, &QLineEdit::textChanged, this, &PtzPresetPanel::clampSavePresetText);
    // As "Go to": a click or Tab into "Save to" chooses its number, so the
    // digits typed next make the number saved instead of adding to it. Save
    // never takes the focus, so the field keeps it: every click chooses.
    new FocusSelectsAll(form.savePresetEdit, true);
}

PtzPresetPanel::~PtzPresetPanel()
{
    // First: a window taken down while shown reports its focused field's
    // leaving only later, in QWidget's destructor.
    WidgetUtil::cutChildLinks(this);
    delete cruiseDelegate;
    cruiseDelegate = nullptr;
    if (presetCruiseHandler)
        TemplateUtil<PresetCruiseHandler>::release(presetCruiseHandler);
}

void PtzPresetPanel::closeCruises()
{
    if (presetCruiseHandler)
        presetCruiseHandler->closeAllCruises();
}

void PtzPresetPanel::drawPresetPage(int focusButton)
{
    const int recalled = shownDid >= 0 ? recalledNumbers.value(shownDid, -1) : -1;
    for (int n = 1; n <= form.presets.size(); ++n) {
        QPushButton *button = form.presets.at(n - 1);
        button->clearFocus();
        const int number = (currentPresetPage - 1) * 16 + n - 1;
        button->setText(QString::number(number));
        button->setVisible(true);
        showRecalled(button, number == recalled);
    }
    form.previousPage->setEnabled(currentPresetPage != 1);
    form.nextPage->setEnabled(currentPresetPage != presetPageCount);
    if (focusButton >= 1 && focusButton <= form.presets.size())
        form.presets.at(focusButton - 1)->setFocus();
}

void PtzPresetPanel::numberPresetButtons()
{
    for (int n = 1; n <= form.presets.size(); ++n)
        form.presets.at(n - 1)->setText(QString::number((currentPresetPage - 1) * 16 + n - 1));
}

void PtzPresetPanel::showCruiseOf(int did)
{
    if (!presetCruiseHandler)
        return;
    PresetCruiseInfo record;
    const bool found = presetCruiseHandler->getCruiseData(did, record);
    form.cruiseCombo->setCurrentIndex(found && record.enable ? 0 : 1);
}

void PtzPresetPanel::showPresetPage(int page)
{
    currentPresetPage = qBound(1, page, presetPageCount);
    drawPresetPage(0);
}

void PtzPresetPanel::showCameraPresets(int did)
{
    // The page stays as it is for every camera; a number in "Go to" belongs
    // to the camera it was typed or pressed for.
    if (did != shownDid) {
        if (shownDid >= 0)
            goToTexts.insert(shownDid, form.pointNumberEdit->text());
        form.pointNumberEdit->setText(goToTexts.value(did));
        // "Save to" never offers another camera's number: the one saved on
        // this camera, or nothing. Not a change the operator typed.
        const QSignalBlocker unclamped(form.savePresetEdit);
        form.savePresetEdit->setText(savedNumbers.contains(did) ? QString::number(savedNumbers.value(did))
                                                                : QString());
        shownDid = did;
    }
    drawPresetPage(0);
}

void PtzPresetPanel::showNoCamera()
{
    if (shownDid >= 0)
        goToTexts.insert(shownDid, form.pointNumberEdit->text());
    shownDid = -1;
    // No number: not a change the operator typed.
    const QSignalBlocker unclamped(form.savePresetEdit);
    form.savePresetEdit->clear();
}

int PtzPresetPanel::goToPreset(const QString &text)
{
    const QString typed = text.trimmed();
    if (typed.isEmpty())
        return 0;
    bool ok = false;
    qlonglong number = typed.toLongLong(&ok);
    if (!ok) {
        // Too many digits for a number is out of range as much as 256 is;
        // any other text counts as 0.
        const bool digits = std::all_of(typed.begin(), typed.end(), [](QChar c) {
            return c >= QLatin1Char('0') && c <= QLatin1Char('9');
        });
        if (digits) {
            refuseGoTo(typed);
            return 0;
        }
        number = 0;
    }
    if (number < 0 || number > maxPreset) {
        refuseGoTo(typed);
        return 0;
    }
    const int c = int(number) + 1;
    const int page = (c + 15) / 16;
    if (page < 1 || page > presetPageCount)
        return 0;
    currentPresetPage = page;
    const int button = (c - 1) % 16 + 1;
    drawPresetPage(button);
    return button;
}

bool PtzPresetPanel::recallTypedPreset(const QString &text)
{
    const int button = goToPreset(text);
    if (button == 0)
        return false;
    handPresetClicked(button);
    return true;
}

void PtzPresetPanel::refuseGoTo(const QString &text)
{
    appLog(
        5,
        QStringLiteral("DialogMainPage::eventFilter ; Go to %1 refused: no such preset").arg(text.left(16)));
    WidgetUtil::showMessage(
        QCoreApplication::translate("DialogMainPage", "Warning"),
        QCoreApplication::translate("DialogMainPage", "There is no preset %1. Presets are numbered 0 to 255.")
            .arg(text),
        window);
    // The number stays for the operator to correct; typing replaces it.
    if (form.pointNumberEdit->isVisible() && form.pointNumberEdit->isEnabled()) {
        form.pointNumberEdit->setFocus(Qt::OtherFocusReason);
        form.pointNumberEdit->selectAll();
    }
}

void PtzPresetPanel::handPresetClicked(int id)
{
    CameraItem *camera = selectedCamera();
    if (!camera || id < 1 || id > form.presets.size())
        return;
    QPushButton *button = form.presets.at(id - 1);
    button->setFocus();
    const int number = (currentPresetPage - 1) * 16 + id - 1;
    form.pointNumberEdit->setNormalStyle();
    form.pointNumberEdit->setText(QString::number(number));
    recalledNumbers.insert(camera->device.did, number);
    for (QPushButton *other : qAsConst(form.presets))
        showRecalled(other, other == button);
    // Still in the field: a number typed next replaces this one (the field
    // chooses its text itself when it takes the focus again).
    if (form.pointNumberEdit->hasFocus())
        form.pointNumberEdit->selectAll();
    view->recallPresetValue(ushort(number), camera);
}

void PtzPresetPanel::showRecalled(QPushButton *button, bool recalled)
{
    if (button->property(RecalledProperty).toBool() == recalled)
        return;
    button->setProperty(RecalledProperty, recalled);
    // The style sheet picks the property up only when the button is polished anew.
    button->style()->unpolish(button);
    button->style()->polish(button);
    button->update();
}

void PtzPresetPanel::clampSavePresetText()
{
    // Only what the operator typed stays: a leading minus and the digits.
    // Nothing typed, or no digit, leaves the field empty (Save then stores
    // nothing), never a "0" that would overwrite preset 0.
    const QString text = form.savePresetEdit->text();
    const QString trimmed = text.trimmed();
    QString kept;
    for (int i = 0; i < trimmed.size(); ++i) {
        const QChar c = trimmed.at(i);
        if ((c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (i == 0 && c == QLatin1Char('-')))
            kept += c;
    }
    bool ok = false;
    const int value = kept.toInt(&ok);
    if (ok)
        kept = QString::number(qMin(value, maxPreset));
    else if (!kept.isEmpty() && !kept.startsWith(QLatin1Char('-')))
        kept = QString::number(maxPreset); // too many digits for a number: above the cap
    if (kept != text)
        form.savePresetEdit->setText(kept);
}

void PtzPresetPanel::savePreset()
{
    CameraItem *camera = selectedCamera();
    if (!camera)
        return;
    const QString text = form.savePresetEdit->text().trimmed();
    const QString warning = QCoreApplication::translate("DialogMainPage", "Warning");
    if (text.isEmpty()) {
        WidgetUtil::showMessage(warning, QCoreApplication::translate("DialogMainPage", "No preset num"), window);
        return;
    }
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok || value < 0 || value > maxPreset) {
        WidgetUtil::showMessage(warning, QCoreApplication::translate("DialogMainPage", "Invalid value!"), window);
        return;
    }
    view->setPresetValue(ushort(value), camera);
    savedNumbers.insert(camera->device.did, value);
    // The next number typed there is a new one, not more digits of this one.
    form.savePresetEdit->selectAll();
    // Said as the panel's other results are (a snapshot, a refused number).
    WidgetUtil::showMessage(QCoreApplication::translate("DialogMainPage", "Preset"),
                            QCoreApplication::translate("DialogMainPage", "Preset %1 saved.").arg(value),
                            window);
}

void PtzPresetPanel::handleCruiseActivated(int index)
{
    CameraItem *camera = selectedCamera();
    if (!camera || !presetCruiseHandler)
        return;
    PresetCruiseInfo record;
    if (!presetCruiseHandler->getCruiseData(camera->device.did, record))
        return;
    const bool enable = index == 0;
    // The steps are edited with the panel's own button, named as it shows.
    const QString stepsControl =
        QCoreApplication::translate("DialogMainPage", "the %1 button").arg(form.cruiseSettingButton->text());
    if (enable && CruiseDialogUtil::refuseCruiseWithoutSteps(record.cruise, camera->device.cameraName,
                                                             camera->device.cameraIP, stepsControl, window)) {
        // The switch shows what runs: nothing.
        form.cruiseCombo->setCurrentIndex(1);
        if (!record.enable)
            return;
    }
    record.enable = enable && PresetCruiseObj::hasUsableSteps(record.cruise);
    presetCruiseHandler->updateCruiseData(record);
}

void PtzPresetPanel::openCruiseManagement()
{
    if (loginAccount().type != 0) {
        appLog(5, QStringLiteral("DialogMainPage::on_btnCruise_clicked ; refused: not an administrator"));
        WidgetUtil::showMessage(QCoreApplication::translate("DialogMainPage", "Warning"),
                                QCoreApplication::translate("DialogMainPage", "Need administrator permission"),
                                window);
        return;
    }
    if (!presetCruiseHandler)
        return;
    QScopedPointer<DialogCruiseManagement> dialog(new DialogCruiseManagement(nullptr));
    if (dialog->exec() == 1) {
        for (const PresetCruiseInfo &record : qAsConst(dialog->cruiseList)) {
            presetCruiseHandler->updateCruiseData(record);
            CameraItem *camera = selectedCamera();
            if (camera && record.did == camera->device.did)
                form.cruiseCombo->setCurrentIndex(record.enable ? 0 : 1);
        }
    }
}

void PtzPresetPanel::openCruiseSetting()
{
    CameraItem *camera = selectedCamera();
    if (!camera || !presetCruiseHandler)
        return;
    const int did = camera->device.did;
    PresetCruiseInfo record;
    presetCruiseHandler->getCruiseData(did, record);
    QScopedPointer<DialogCruiseSetting> dialog(new DialogCruiseSetting(did, record.cruise, nullptr));
    if (dialog->exec() != 1)
        return;
    // Every step removed: the cruise goes off rather than stay on doing nothing.
    const bool enable = record.enable && PresetCruiseObj::hasUsableSteps(dialog->cruiseSteps);
    presetCruiseHandler->setCruiseSteps(did, dialog->cruiseSteps, enable);
    CameraItem *shown = selectedCamera();
    if (shown && shown->device.did == did)
        form.cruiseCombo->setCurrentIndex(enable ? 0 : 1);
}
