/*
 * Edits one system notification rule: its conditions, its mail recipients and its target groups or
 * devices, the last through the base class. setNotificationData() keeps the whole entry and shows
 * it in the widgets. The mail dialog changes the recipients in that entry directly, while the
 * check boxes and targets are read only when Save is clicked. Save checks conditions, recipients
 * and targets in this order, and sends the finished entry out by signalNotiModify.
 */
#include "DialogSystemNotiModify.h"

#include "ButtonUsage.h"
#include "DialogSysNotiEmail.h"
#include "NotifyDialogResources.h"

#include <WidgetUtil.h>

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QScopedPointer>

// Called for the base constructor's argument, before any part of this object is built, so it must
// not use members. For the same reason the resources are ensured here, ahead of the base class's
// work.
TargetEditorSetup DialogSystemNotiModify::editorSetup()
{
    NotifyDialogResources::ensure();
    TargetEditorSetup setup;
    setup.formName = QStringLiteral("DialogSystemNotiModify");
    setup.statName = QStringLiteral("SysNotiModify");
    setup.warningText = tr("Warning");
    setup.chooseGroupText = tr("Please at least select one group.");
    setup.chooseDeviceText = tr("Please at least select one device.");
    setup.filterText = tr("Filter");
    setup.statisticsSuffixes = {
        {QStringLiteral("checkBox_Firmware"), QStringLiteral("Firmware")},
        {QStringLiteral("checkBox_Connection"), QStringLiteral("Connection")},
        {QStringLiteral("btnSettingEmail"), QStringLiteral("SettingEmail")},
    };
    setup.regularFontWidgets =
        QStringList{QStringLiteral("label_Conditions"), QStringLiteral("checkBox_Firmware"),
                    QStringLiteral("checkBox_Connection"), QStringLiteral("label_SendEmail"),
                    QStringLiteral("btnSettingEmail")};
    return setup;
}

DialogSystemNotiModify::DialogSystemNotiModify(QList<PTZGroup> *groupList, DeviceList *deviceList,
                                               QWidget *parent)
    : TargetEditorDialog(groupList, deviceList, editorSetup(), parent)
{
    // The child widgets are looked up only after this call, which sets up the editor they belong
    // to.
    setUpEditor();
    label_Conditions = child<QLabel>("label_Conditions");
    checkBox_Firmware = child<QCheckBox>("checkBox_Firmware");
    checkBox_Connection = child<QCheckBox>("checkBox_Connection");
    label_SendEmail = child<QLabel>("label_SendEmail");
    btnSettingEmail = child<QPushButton>("btnSettingEmail");
    // The state when no entry is set; setNotificationData() replaces it with the stored
    // conditions.
    if (checkBox_Firmware)
        checkBox_Firmware->setChecked(true);
}

DialogSystemNotiModify::~DialogSystemNotiModify() = default;

void DialogSystemNotiModify::reportUsage(const QString &buttonName, const QString &status)
{
    ButtonUsage::report(buttonName, status);
}

void DialogSystemNotiModify::setNotificationData(NotificationEntry data)
{
    // Kept whole, so that fields without a widget here, such as isEnable, come back unchanged on
    // Save.
    entry = data;
    const BraxelNotification &noti = entry.noti;
    if (checkBox_Firmware)
        checkBox_Firmware->setChecked(noti.isFirmwareNotify);
    if (checkBox_Connection)
        checkBox_Connection->setChecked(noti.isEventNotify);
    showStoredTargets(noti.notifyEnum, entry.ids);
}

void DialogSystemNotiModify::on_btnSettingEmail_clicked()
{
    QScopedPointer<DialogSysNotiEmail> dialog(
        new DialogSysNotiEmail(entry.noti.EMail.join(QLatin1Char(';')), this));
    // Any other result leaves the recipients as they were.
    if (dialog->exec() == 1)
        entry.noti.EMail = dialog->getEmailList();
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
    // A list with one empty address counts as no recipient: it is not empty itself, and splitting
    // an empty line gives just that.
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
    int kind = 0;
    // Fills the ids of the copy; when it returns false, nothing is stored or emitted.
    if (!readTargets(kind, next.ids))
        return;
    // The target kinds are the record's own values.
    if (kind != 0)
        noti.notifyEnum = kind;

    const int mode = saveMode(noti.isEnable);
    // Stored before the signal, so a slot that comes back to this dialog finds the saved entry.
    entry = next;
    emit signalNotiModify(mode, entry.noti, entry.ids);
}
