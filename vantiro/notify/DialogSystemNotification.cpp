/*
 * Shows every notification rule in the table that TargetListDialogT runs, and supplies what is
 * special to rules: column texts, the editor, and the signal that carries changes. An edit travels
 * from DialogSystemNotiModify's signalNotiModify to signalModify, and the outcome returns through
 * signalUpdateFinish to the editor. Switching a rule on, or saving one switched on, also checks
 * whether a mail relay is set.
 */
#include "DialogSystemNotification.h"

#include "ButtonUsage.h"
#include "DialogSystemNotiModify.h"
#include "NotifyDialogResources.h"
#include "SendEmail.h"

#include <QStyledItemDelegate>
#include <QTimer>
#include <QUrl>

namespace {
// The values are positions in listSetup()'s columns and the cases of cellText(), so a reordering
// has to touch all three.
enum Column
{
    ColumnDevice = 0,
    ColumnGroup = 1
};
} // namespace

QString NotificationListTraits::cellText(const BraxelNotification &noti, int column)
{
    switch (column) {
    case ColumnDevice:
        return noti.deviceText;
    case ColumnGroup:
        return noti.groupText;
    default:
        return QString();
    }
}

TargetListSetup DialogSystemNotification::listSetup()
{
    // Runs as a base constructor argument, so before any part of the dialog exists.
    NotifyDialogResources::ensure();
    TargetListSetup setup;
    setup.formName = QStringLiteral("DialogSystemNotification");
    setup.addButtonName = QStringLiteral("btnAddNoti");
    setup.tableName = QStringLiteral("tableWidgetNoti");
    setup.statName = QStringLiteral("DialogSystemNotification");
    setup.columns = {
        {tr("Device"), 200, 140}, {tr("Group"), 200, 140}, {tr("Enable"), 200, 140}, {tr(""), 200, 100}};
    // The first two filters name a text column, which filterValue() reads through cellText(); the
    // third uses the EnableColumn marker, as the enable state has no text here.
    setup.filterColumns = {{tr("Device"), QStringLiteral("Device"), ColumnDevice},
                           {tr("Group"), QStringLiteral("Group"), ColumnGroup},
                           {tr("Enable"), QStringLiteral("Enable"), TargetListSetup::EnableColumn}};
    setup.panelSize1080 = QSize(222, 204);
    setup.panelSize720 = QSize(145, 137);
    // Device and group names can be long: their cells carry them as tooltips.
    setup.toolTips = true;
    // Only the filter, enable, edit and delete events: no click suffixes.
    TargetListDialog::setCommonTexts(setup);
    setup.deleteTitle = QStringLiteral("Vantiro");
    setup.deleteQuestion = tr("Are you sure you want to delete this notification?");
    return setup;
}

DialogSystemNotification::DialogSystemNotification(const QList<NotificationEntry> &list,
                                                   QList<PTZGroup> groups, DeviceList devices,
                                                   QWidget *parent)
    : TargetListDialogT(parent, listSetup())
{
    setEntryList(list, groups, devices);
    // One delegate for every Enable combo box.
    comboDelegate = new QStyledItemDelegate(nullptr);
    // Comes after the entries and the delegate, which the rows are built from.
    initTable();
    connect(this, &TargetListDialog::signalSchdeuleEnableChange, this,
            [this](int, bool isEnable) { warnWithoutMailRelay(isEnable); });
}

void DialogSystemNotification::warnWithoutMailRelay(bool isEnable)
{
    // A relay address that is valid now ends the matter without using up the one warning, so a
    // later switch can still give it.
    if (!isEnable || mailRelayWarned || SendEmail::relayUrl().isValid())
        return;
    // Set before the message is shown, so a second rule switched on meanwhile queues no second
    // one.
    mailRelayWarned = true;
    // The same words for the setting as when a mail fails for want of it.
    const QString text = SendEmail::withRelayProblem(tr("E-mail notices cannot be sent."));
    // After the slot that enabled the rule has returned.
    // Whole: the setting to fix names a file path.
    QTimer::singleShot(0, this, [this, text] { WidgetUtil::showMessage(tr("Warning"), text, this, true, true); });
}

DialogSystemNotification::~DialogSystemNotification()
{
    // The editor and the combo boxes use what goes below.
    delete modifyDialog.data();
    // The rows go before the delegate, because Qt views do not own their delegate and would keep a
    // dangling pointer.
    clearRows();
    delete comboDelegate;
    comboDelegate = nullptr;
}

DialogSystemNotiModify *DialogSystemNotification::getEditor() const
{
    // Null when no editor is open, since qobject_cast passes null through.
    return qobject_cast<DialogSystemNotiModify *>(modifyDialog.data());
}

QDialog *DialogSystemNotification::createEditor(const NotificationEntry *entry)
{
    // Without an entry the editor stays as constructed, for a new rule. The lists are passed as
    // pointers, which is why the destructor deletes the editor first.
    auto *editor = new DialogSystemNotiModify(groupList, deviceList, this);
    connect(editor, &DialogSystemNotiModify::signalNotiModify, this, &DialogSystemNotification::signalModify);
    connect(editor, &DialogSystemNotiModify::signalNotiModify, this,
            [this](int, BraxelNotification noti, QList<int>) { warnWithoutMailRelay(noti.isEnable); });
    // The return path: the editor stays open after a save until this signal brings the outcome.
    connect(this, &TargetListDialog::signalUpdateFinish, editor, &DialogSystemNotiModify::handleUpdateFinish);
    if (entry)
        editor->setNotificationData(*entry);
    return editor;
}

void DialogSystemNotification::refreshEditorDevices(QDialog *editor)
{
    if (auto *notiEditor = qobject_cast<DialogSystemNotiModify *>(editor))
        notiEditor->refreshDeviceTable();
}

void DialogSystemNotification::emitModify(int modifyType, const BraxelNotification &record,
                                          const QList<int> &ids)
{
    // The base template cannot declare this signal itself, as moc does not support templates, so
    // it emits through this override.
    emit signalModify(modifyType, record, ids);
}

void DialogSystemNotification::reportUsage(const QString &buttonName, const QString &status)
{
    ButtonUsage::report(buttonName, status);
}
