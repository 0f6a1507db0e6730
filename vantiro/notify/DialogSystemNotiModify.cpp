#include "DialogSystemNotiModify.h"

#include "DialogSysNotiEmail.h"
#include "GoogleAnalyticsManager.h"
#include "NotifyDialogResources.h"

#include <AppLog.h>
#include <AppUiLoader.h>
#include <TargetSection.h>
#include <WidgetUtil.h>

#include <QCheckBox>
#include <QComboBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedPointer>
#include <QStackedWidget>
#include <QTableWidget>

namespace {
// Usage-statistics suffixes of the editor's own widgets, by object name.
const QHash<QString, QString> &statisticsSuffixes()
{
    static const QHash<QString, QString> suffixes = {
        {QStringLiteral("checkBox_Firmware"), QStringLiteral("Firmware")},
        {QStringLiteral("checkBox_Connection"), QStringLiteral("Connection")},
        {QStringLiteral("btnSettingEmail"), QStringLiteral("SettingEmail")},
        {QStringLiteral("btnCancel"), QStringLiteral("Cancel")},
        {QStringLiteral("btnSave"), QStringLiteral("Save")},
    };
    return suffixes;
}

template<class T> T *formChild(QWidget *form, const char *name)
{
    T *child = form ? form->findChild<T *>(QLatin1String(name)) : nullptr;
    if (!child)
        appLog(2, QStringLiteral("DialogSystemNotiModify::loadForm ; form child [%1] missing")
                      .arg(QLatin1String(name)));
    return child;
}
} // namespace

DialogSystemNotiModify::DialogSystemNotiModify(QList<PTZGroup> *groupList, DeviceList *deviceList,
                                               QWidget *parent)
    : QDialog(parent)
{
    loadForm();
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral(" "));

    editMode = false;
    groups = groupList;
    devices = deviceList;
    TargetSection::Widgets widgets;
    widgets.rbtnAll = rbtnAll;
    widgets.rbtnGroup = rbtnGroup;
    widgets.rbtnSelectDevice = rbtnSelectDevice;
    widgets.lineEditFilter = lineEditFilter;
    widgets.comboBoxFilter = comboBoxFilter;
    widgets.stackedWidget = stackedWidget;
    widgets.tableWidget = tableWidget;
    widgets.tableWidget_Device = tableWidget_Device;
    targets = new TargetSection(widgets, groups, devices, statName, this);
    connect(targets, &TargetSection::usageEvent, this, &DialogSystemNotiModify::sendUsage);

    util.resetScale();
    zoomUI();

    if (rbtnSelectDevice)
        rbtnSelectDevice->setChecked(true);
    if (checkBox_Firmware)
        checkBox_Firmware->setChecked(true);
    initTable(TargetSection::KindGroups);
    initTable(TargetSection::KindDevices);
}

DialogSystemNotiModify::~DialogSystemNotiModify() = default;

void DialogSystemNotiModify::loadForm()
{
    NotifyDialogResources::ensure();
    QWidget *form = AppUiLoader::loadForm(this, QStringLiteral("DialogSystemNotiModify"));
    labelTitle = formChild<QLabel>(form, "labelTitle");
    label_Conditions = formChild<QLabel>(form, "label_Conditions");
    checkBox_Firmware = formChild<QCheckBox>(form, "checkBox_Firmware");
    checkBox_Connection = formChild<QCheckBox>(form, "checkBox_Connection");
    label_SendEmail = formChild<QLabel>(form, "label_SendEmail");
    btnSettingEmail = formChild<QPushButton>(form, "btnSettingEmail");
    rbtnAll = formChild<QRadioButton>(form, "rbtnAll");
    rbtnGroup = formChild<QRadioButton>(form, "rbtnGroup");
    rbtnSelectDevice = formChild<QRadioButton>(form, "rbtnSelectDevice");
    lineEditFilter = formChild<QLineEdit>(form, "lineEditFilter");
    comboBoxFilter = formChild<QComboBox>(form, "comboBoxFilter");
    stackedWidget = formChild<QStackedWidget>(form, "stackedWidget");
    tableWidget = formChild<QTableWidget>(form, "tableWidget");
    tableWidget_Device = formChild<QTableWidget>(form, "tableWidget_Device");
    btnCancel = formChild<QPushButton>(form, "btnCancel");
    btnSave = formChild<QPushButton>(form, "btnSave");
    connectStatistics();
}

void DialogSystemNotiModify::connectStatistics()
{
    for (QCheckBox *box : {checkBox_Firmware, checkBox_Connection}) {
        if (box)
            connect(box, &QCheckBox::clicked, this, &DialogSystemNotiModify::sendWidgetStatistics);
    }
    for (QRadioButton *button : {rbtnAll, rbtnGroup, rbtnSelectDevice}) {
        if (button)
            connect(button, &QRadioButton::clicked, this, &DialogSystemNotiModify::sendWidgetStatistics);
    }
    for (QPushButton *button : {btnSettingEmail, btnCancel, btnSave}) {
        if (button)
            connect(button, &QPushButton::clicked, this, &DialogSystemNotiModify::sendWidgetStatistics);
    }
    if (lineEditFilter)
        connect(lineEditFilter, &QLineEdit::editingFinished, this,
                &DialogSystemNotiModify::sendWidgetStatistics);
}

void DialogSystemNotiModify::sendWidgetStatistics()
{
    const QObject *source = sender();
    if (!source)
        return;
    const QString name = source->objectName();
    QString suffix = statisticsSuffixes().value(name);
    if (suffix.isEmpty())
        suffix = TargetSection::statisticsSuffix(name);
    if (!suffix.isEmpty())
        sendUsage(statName + suffix, QString());
}

void DialogSystemNotiModify::sendUsage(const QString &buttonName, const QString &status)
{
    if (!gaManager)
        return;
    gaManager->sendButtonClicked(
        buttonName, status.isEmpty()
                        ? QString()
                        : gaManager->appendStringParam(QString(), gaManager->GA_PARAM_STATUS, status));
}

void DialogSystemNotiModify::on_rbtnAll_toggled(bool)
{
    if (targets)
        targets->allToggled();
}

void DialogSystemNotiModify::on_rbtnGroup_toggled(bool)
{
    if (targets)
        targets->groupToggled();
}

void DialogSystemNotiModify::on_rbtnSelectDevice_toggled(bool)
{
    if (targets)
        targets->selectDeviceToggled();
}

void DialogSystemNotiModify::filterTable()
{
    targets->filterTable();
}

void DialogSystemNotiModify::initTable(int kind)
{
    targets->initTable(kind);
}

void DialogSystemNotiModify::refreshDeviceTable()
{
    targets->refreshDeviceTable();
}

void DialogSystemNotiModify::setNotificationData(NotificationEntry data)
{
    editMode = true;
    entry = data;
    const BraxelNotification &noti = entry.noti;
    if (checkBox_Firmware)
        checkBox_Firmware->setChecked(noti.isFirmwareNotify);
    if (checkBox_Connection)
        checkBox_Connection->setChecked(noti.isEventNotify);
    targets->setStoredTargets(noti.notifyEnum, entry.ids);
    targets->selectKind(noti.notifyEnum);
    targets->checkTargetsFromIds(noti.notifyEnum);
}

void DialogSystemNotiModify::on_btnSettingEmail_clicked()
{
    QScopedPointer<DialogSysNotiEmail> dialog(
        new DialogSysNotiEmail(entry.noti.EMail.join(QLatin1Char(';')), this));
    if (dialog->exec() == 1)
        entry.noti.EMail = dialog->getEmailList();
}

void DialogSystemNotiModify::on_btnCancel_clicked()
{
    close();
}

void DialogSystemNotiModify::on_btnSave_clicked()
{
    const QString warning = tr("Warning");
    const bool firmware = checkBox_Firmware && checkBox_Firmware->isChecked();
    const bool connection = checkBox_Connection && checkBox_Connection->isChecked();
    if (!firmware && !connection) {
        WidgetUtil::showMessage(warning, tr("Please at least select one condition."), nullptr, true);
        return;
    }
    if (entry.noti.EMail.isEmpty() || entry.noti.EMail.first().isEmpty()) {
        WidgetUtil::showMessage(warning, tr("Please enter at least an email for notification."), nullptr,
                                true);
        return;
    }

    // Built on a copy: a refused save leaves the entry as it was.
    NotificationEntry next = entry;
    BraxelNotification &noti = next.noti;
    noti.isFirmwareNotify = firmware;
    noti.isEventNotify = connection;
    next.ids.clear();
    const int kind = targets->checkedKind();
    if (kind == TargetSection::KindAll) {
        noti.notifyEnum = BraxelNotification::NotifyAllDevices;
    } else if (kind == TargetSection::KindGroups) {
        noti.notifyEnum = BraxelNotification::NotifyGroups;
        next.ids = targets->checkedIds(kind);
        if (next.ids.isEmpty()) {
            WidgetUtil::showMessage(warning, tr("Please at least select one group."), nullptr, true);
            return;
        }
    } else if (kind == TargetSection::KindDevices) {
        noti.notifyEnum = BraxelNotification::NotifyDevices;
        next.ids = targets->checkedIds(kind);
        if (next.ids.isEmpty()) {
            WidgetUtil::showMessage(warning, tr("Please at least select one device."), nullptr, true);
            return;
        }
    }

    int mode = 1;
    if (!editMode) {
        noti.isEnable = true;
        mode = 0;
    }
    entry = next;
    emit signalNotiModify(mode, entry.noti, entry.ids);
}

void DialogSystemNotiModify::handleUpdateFinish(bool finish)
{
    if (finish) {
        close();
        return;
    }
    QMessageBox::warning(nullptr, QStringLiteral("Warning"),
                         QStringLiteral("DialogSystemNotiModify modify result error."), QMessageBox::Ok);
}

void DialogSystemNotiModify::zoomUI()
{
    const double scale = Util::getAppScale();
    util.setLanguageFont(labelTitle, 13.5 * scale);
    util.setLanguageFont(tableWidget, 14 * scale);
    util.setLanguageFont(tableWidget_Device, 14 * scale);
    const QList<QWidget *> regular = {this,
                                      label_Conditions,
                                      checkBox_Firmware,
                                      checkBox_Connection,
                                      label_SendEmail,
                                      btnSettingEmail,
                                      lineEditFilter,
                                      rbtnAll,
                                      rbtnGroup,
                                      rbtnSelectDevice,
                                      comboBoxFilter,
                                      btnSave,
                                      btnCancel};
    for (QWidget *widget : regular)
        util.setLanguageFont(widget, 12 * scale);
    if (lineEditFilter)
        lineEditFilter->setPlaceholderText(tr("Filter"));
    for (QCheckBox *box : findChildren<QCheckBox *>())
        WidgetUtil::setCheckboxStyle(box);
    for (QRadioButton *button : findChildren<QRadioButton *>())
        WidgetUtil::setRadioButtonStyle(button);
}
