/*
 * Supplies the schedule-specific part of a generic list dialog. listSetup describes the form,
 * columns and filters to the base constructor, setScheduleList then hands over the data, and
 * ScheduleListTraits turns records into cell and filter texts. createEditor wires the editor both
 * ways: its save request leaves through signalModify, the signal emitModify also raises, and the
 * answer returns to it through signalUpdateFinish.
 */
#include "DialogScheduling.h"

#include "DialogDeviceControlSchedule.h"

#include "ScheduleResources.h"
#include <ButtonUsage.h>

#include <QStringList>

namespace {
// The values are table positions and must follow the order of setup.columns in listSetup. Enable
// and the untitled last column, positions 6 and 7, have no enumerator: cellText and filterValue
// give an empty text for them.
enum Column
{
    ColumnRepeat = 0,
    ColumnOnTime = 1,
    ColumnRebootTime = 2,
    ColumnOffTime = 3,
    ColumnDevice = 4,
    ColumnGroup = 5
};
} // namespace

// Stores the text in the record, where cellText and filterValue read it as it stands, so it must
// run again after a weekday flag changes.
void ScheduleListTraits::makeOwnTexts(BraxelSchedule &s)
{
    // Index i means the same weekday in both arrays, so they can only be reordered together. With
    // isMon and isFri set, the loop picks items 0 and 4 and the text becomes "Mon. Fri.".
    const bool days[] = {s.isMon, s.isTue, s.isWed, s.isThu, s.isFri, s.isSat, s.isSun};
    const QString names[] = {DialogScheduling::tr("Mon."), DialogScheduling::tr("Tue."),
                             DialogScheduling::tr("Wed."), DialogScheduling::tr("Thu."),
                             DialogScheduling::tr("Fri."), DialogScheduling::tr("Sat."),
                             DialogScheduling::tr("Sun.")};
    QStringList set;
    for (int i = 0; i < 7; ++i) {
        if (days[i])
            set << names[i];
    }
    if (set.size() == 7)
        s.repeatText = DialogScheduling::tr("Every day");
    else if (set.isEmpty())
        s.repeatText = QStringLiteral("-"); // the editor never stores such a record
    else
        s.repeatText = set.join(QLatin1Char(' '));
}

QString ScheduleListTraits::cellText(const BraxelSchedule &s, int column)
{
    const QString off = QStringLiteral("-");
    switch (column) {
    case ColumnRepeat:
        return s.repeatText;
    case ColumnOnTime:
        return s.isPowerOn ? s.onTime : off;
    case ColumnRebootTime:
        return s.isReboot ? s.rebootTime : off;
    case ColumnOffTime:
        return s.isPowerOff ? s.offTime : off;
    case ColumnDevice:
        return s.deviceText;
    case ColumnGroup:
        return s.groupText;
    default:
        return QString();
    }
}

// Differs from cellText in the three times only: with isReboot false and a stored rebootTime of
// "03:00", the cell shows "-" while this returns "03:00".
QString ScheduleListTraits::filterValue(const BraxelSchedule &s, int column)
{
    switch (column) {
    case ColumnRepeat:
        return s.repeatText;
    case ColumnOnTime:
        return s.onTime;
    case ColumnRebootTime:
        return s.rebootTime;
    case ColumnOffTime:
        return s.offTime;
    case ColumnDevice:
        return s.deviceText;
    case ColumnGroup:
        return s.groupText;
    default:
        return QString();
    }
}

// Static because it runs as an argument of the base constructor, before the dialog's own object is
// complete.
TargetListSetup DialogScheduling::listSetup()
{
    // The form and pictures live in the automation resources.
    ScheduleResources::ensure();
    TargetListSetup setup;
    setup.formName = QStringLiteral("DialogScheduling");
    setup.addButtonName = QStringLiteral("btnAddSchedule");
    setup.tableName = QStringLiteral("tableWidgetSchedule");
    setup.statName = QStringLiteral("DialogScheduling");
    setup.columns = {{tr("Repeat"), 150, 95},   {tr("On Time"), 110, 70}, {tr("Reboot Time"), 110, 70},
                     {tr("Off Time"), 110, 70}, {tr("Device"), 240, 150}, {tr("Group"), 240, 150},
                     {tr("Enable"), 200, 135},  {QString(), 127, 30}};
    // Each entry pairs a translated title with a fixed English text and a column number; Enable
    // takes the base class's special value instead of an enumerator.
    setup.filterColumns = {{tr("Repeat"), QStringLiteral("Repeat"), ColumnRepeat},
                           {tr("On Time"), QStringLiteral("On Time"), ColumnOnTime},
                           {tr("Reboot Time"), QStringLiteral("Reboot Time"), ColumnRebootTime},
                           {tr("Off Time"), QStringLiteral("Off Time"), ColumnOffTime},
                           {tr("Device"), QStringLiteral("Device"), ColumnDevice},
                           {tr("Group"), QStringLiteral("Group"), ColumnGroup},
                           {tr("Enable"), QStringLiteral("Enable"), TargetListSetup::EnableColumn}};
    setup.panelSize1080 = QSize(222, 324);
    setup.panelSize720 = QSize(145, 227);
    setup.clickSuffixes = {{QStringLiteral("btnAddSchedule"), QStringLiteral("AddSchedule")},
                           {QStringLiteral("btnFilter"), QStringLiteral("Filter")},
                           {QStringLiteral("lineEditFilter"), QStringLiteral("FilterEdit")}};
    // The delete texts are assigned after this call, so they stand whatever it writes to the
    // setup.
    TargetListDialog::setCommonTexts(setup);
    setup.deleteTitle = QStringLiteral("Vantiro");
    setup.deleteQuestion = tr("Are you sure you want to delete this schedule?");
    return setup;
}

DialogScheduling::DialogScheduling(QWidget *parent) : TargetListDialogT(parent, listSetup()) {}

DialogScheduling::~DialogScheduling() = default;

void DialogScheduling::setScheduleList(QList<ScheduleEntry> list, QList<PTZGroup> groups, DeviceList devices)
{
    setEntryList(list, groups, devices);
}

DialogDeviceControlSchedule *DialogScheduling::getEditor() const
{
    return qobject_cast<DialogDeviceControlSchedule *>(modifyDialog.data());
}

// A null entry leaves the editor in its state for a new schedule. The editor is a child of this
// dialog and is destroyed with it at the latest.
QDialog *DialogScheduling::createEditor(const ScheduleEntry *entry)
{
    auto *editor = new DialogDeviceControlSchedule(groupList, deviceList, this);
    // Connected signal to signal, so the editor's editMode (0 or 1) goes out unchanged as
    // modifyType, without passing through emitModify.
    connect(editor, &DialogDeviceControlSchedule::signalScheduleModify, this,
            &DialogScheduling::signalModify);
    // The editor stays open after a save until this answer arrives; without the connection it
    // would wait for good.
    connect(this, &TargetListDialog::signalUpdateFinish, editor,
            &DialogDeviceControlSchedule::handleUpdateFinish);
    if (entry)
        editor->setScheduleData(*entry);
    return editor;
}

void DialogScheduling::refreshEditorDevices(QDialog *editor)
{
    // The base class knows the editor only as a QDialog; the cast yields null for null or another
    // dialog type, and nothing is refreshed.
    if (auto *scheduleEditor = qobject_cast<DialogDeviceControlSchedule *>(editor))
        scheduleEditor->refreshDeviceTable();
}

void DialogScheduling::emitModify(int modifyType, const BraxelSchedule &record, const QList<int> &ids)
{
    emit signalModify(modifyType, record, ids);
}

void DialogScheduling::reportUsage(const QString &buttonName, const QString &status)
{
    ButtonUsage::report(buttonName, status);
}
