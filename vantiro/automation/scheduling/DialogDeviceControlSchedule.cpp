/*
 * Edits the days and timed actions of one device schedule on top of TargetEditorDialog, which is
 * given the form name, texts and statistics names through editorSetup(). The constructor runs
 * setUpEditor(), then looks up its own widgets and links the day boxes with Every Day.
 * setScheduleData() shows a stored entry and passes its targets to showStoredTargets(). Saving
 * goes the other way: widgets and readTargets() fill a copy of the entry, which replaces the
 * original and is emitted with signalScheduleModify once every check has passed.
 */
#include "DialogDeviceControlSchedule.h"

#include "ScheduleSettingSpinBox.h"

#include "ScheduleResources.h"
#include <AppLog.h>
#include <ButtonUsage.h>
#include <WidgetUtil.h>

#include <QCheckBox>
#include <QLabel>
#include <QRegularExpression>

namespace {
// A stored time as the editor writes it: two digits, ":", two digits.
bool splitTime(const QString &text, int &hour, int &minute)
{
    // Hours run from 00 to 23 and minutes from 00 to 59, both with two digits. On "9:30" the match
    // fails and the outputs stay untouched, which showAction() relies on for its zeros.
    static const QRegularExpression form(QStringLiteral("^([01][0-9]|2[0-3]):([0-5][0-9])$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return false;
    hour = match.captured(1).toInt();
    minute = match.captured(2).toInt();
    return true;
}
} // namespace

// Evaluated as an argument of the base constructor, before any member of this class exists, so it
// must not use instance state. The resource and spin box registration sits here to be done before
// the base class sees the form name.
TargetEditorSetup DialogDeviceControlSchedule::editorSetup()
{
    ScheduleResources::ensure();
    ScheduleSettingSpinBox::registerWithLoader();
    TargetEditorSetup setup;
    setup.formName = QStringLiteral("DialogDeviceControlSchedule");
    setup.statName = QStringLiteral("ScheduleControl");
    setup.warningText = tr("Warning");
    setup.chooseGroupText = tr("Please at least select one group.");
    setup.chooseDeviceText = tr("Please at least select one device.");
    setup.filterText = tr("Filter");
    // Lists the day, action and time widgets by object name; the keys must match the form.
    setup.statisticsSuffixes = {
        {QStringLiteral("checkBox_EveryDay"), QStringLiteral("EveryDay")},
        {QStringLiteral("checkBox_Mon"), QStringLiteral("Mon")},
        {QStringLiteral("checkBox_Tue"), QStringLiteral("Tue")},
        {QStringLiteral("checkBox_Wed"), QStringLiteral("Wed")},
        {QStringLiteral("checkBox_Thu"), QStringLiteral("Thu")},
        {QStringLiteral("checkBox_Fri"), QStringLiteral("Fri")},
        {QStringLiteral("checkBox_Sat"), QStringLiteral("Sat")},
        {QStringLiteral("checkBox_Sun"), QStringLiteral("Sun")},
        {QStringLiteral("checkBox_OnTime"), QStringLiteral("OnTime")},
        {QStringLiteral("checkBox_OffTime"), QStringLiteral("OffTime")},
        {QStringLiteral("checkBox_RebootTime"), QStringLiteral("RebootTime")},
        {QStringLiteral("spinBox_OnTime_HR"), QStringLiteral("OnTimeHR")},
        {QStringLiteral("spinBox_OnTime_MIN"), QStringLiteral("OnTimeMIN")},
        {QStringLiteral("spinBox_Reboot_HR"), QStringLiteral("RebootHR")},
        {QStringLiteral("spinBox_Reboot_MIN"), QStringLiteral("RebootMIN")},
        {QStringLiteral("spinBox_OffTime_HR"), QStringLiteral("OffTimeHR")},
        {QStringLiteral("spinBox_OffTime_MIN"), QStringLiteral("OffTimeMIN")},
    };
    // Given as names because the widgets have not been created at this point.
    for (const char *name :
         {"label_Repeat", "checkBox_EveryDay", "checkBox_Mon", "checkBox_Tue", "checkBox_Wed", "checkBox_Thu",
          "checkBox_Fri", "checkBox_Sat", "checkBox_Sun", "label_HR_OnTime", "label_HR_OffTime",
          "label_HR_Reboot", "label_Min_OnTime", "label_Min_OffTime", "label_Min_Reboot", "checkBox_OnTime",
          "checkBox_OffTime", "checkBox_RebootTime"})
        setup.regularFontWidgets << QLatin1String(name);
    return setup;
}

DialogDeviceControlSchedule::DialogDeviceControlSchedule(QList<PTZGroup> *groupList, DeviceList *deviceList,
                                                         QWidget *parent)
    : TargetEditorDialog(groupList, deviceList, editorSetup(), parent)
{
    // Runs before the child() lookups, which fetch the form's widgets by name and type.
    setUpEditor();
    label_Repeat = child<QLabel>("label_Repeat");
    checkBox_EveryDay = child<QCheckBox>("checkBox_EveryDay");
    checkBox_Mon = child<QCheckBox>("checkBox_Mon");
    checkBox_Tue = child<QCheckBox>("checkBox_Tue");
    checkBox_Wed = child<QCheckBox>("checkBox_Wed");
    checkBox_Thu = child<QCheckBox>("checkBox_Thu");
    checkBox_Fri = child<QCheckBox>("checkBox_Fri");
    checkBox_Sat = child<QCheckBox>("checkBox_Sat");
    checkBox_Sun = child<QCheckBox>("checkBox_Sun");
    checkBox_OnTime = child<QCheckBox>("checkBox_OnTime");
    checkBox_OffTime = child<QCheckBox>("checkBox_OffTime");
    checkBox_RebootTime = child<QCheckBox>("checkBox_RebootTime");
    spinBox_OnTime_HR = child<ScheduleSettingSpinBox>("spinBox_OnTime_HR");
    spinBox_OnTime_MIN = child<ScheduleSettingSpinBox>("spinBox_OnTime_MIN");
    spinBox_OffTime_HR = child<ScheduleSettingSpinBox>("spinBox_OffTime_HR");
    spinBox_OffTime_MIN = child<ScheduleSettingSpinBox>("spinBox_OffTime_MIN");
    spinBox_Reboot_HR = child<ScheduleSettingSpinBox>("spinBox_Reboot_HR");
    spinBox_Reboot_MIN = child<ScheduleSettingSpinBox>("spinBox_Reboot_MIN");
    label_HR_OnTime = child<QLabel>("label_HR_OnTime");
    label_HR_OffTime = child<QLabel>("label_HR_OffTime");
    label_HR_Reboot = child<QLabel>("label_HR_Reboot");
    label_Min_OnTime = child<QLabel>("label_Min_OnTime");
    label_Min_OffTime = child<QLabel>("label_Min_OffTime");
    label_Min_Reboot = child<QLabel>("label_Min_Reboot");
    label_9 = child<QLabel>("label_9");
    label_10 = child<QLabel>("label_10");
    label_11 = child<QLabel>("label_11");
    // Connected last, so nothing that happens during setup runs the day handlers.
    if (checkBox_EveryDay)
        connect(checkBox_EveryDay, &QCheckBox::stateChanged, this,
                &DialogDeviceControlSchedule::onEveryDayStateChanged);
    for (QCheckBox *day : dayBoxes())
        connect(day, &QCheckBox::stateChanged, this, &DialogDeviceControlSchedule::onDayStateChanged);
}

DialogDeviceControlSchedule::~DialogDeviceControlSchedule() = default;

void DialogDeviceControlSchedule::reportUsage(const QString &buttonName, const QString &status)
{
    ButtonUsage::report(buttonName, status);
}

// Boxes that were not found are left out. The order, Monday to Sunday, must stay that of the flags
// arrays used for loading and saving, because they are paired by index.
QList<QCheckBox *> DialogDeviceControlSchedule::dayBoxes() const
{
    QList<QCheckBox *> days;
    for (QCheckBox *box :
         {checkBox_Mon, checkBox_Tue, checkBox_Wed, checkBox_Thu, checkBox_Fri, checkBox_Sat, checkBox_Sun}) {
        if (box)
            days << box;
    }
    return days;
}

// Every Day is ticked when the seventh day goes on and cleared when one goes off. The nested
// signal stops by itself, because setting a box to the state it already has emits nothing.
void DialogDeviceControlSchedule::onDayStateChanged(int state)
{
    if (!checkBox_EveryDay)
        return;
    if (state != 0) {
        bool all = true;
        for (const QCheckBox *day : dayBoxes())
            all = all && day->isChecked();
        if (all && dayBoxes().size() == 7)
            checkBox_EveryDay->setChecked(true);
    } else if (checkBox_EveryDay->isChecked()) {
        // Tells onEveryDayStateChanged(), which runs inside the next call, that a single day
        // caused the clearing. Without it, unticking Friday in a full week would clear the other
        // six days as well.
        everyDayGuard = false;
        checkBox_EveryDay->setChecked(false);
    }
}

// The guard is true at rest, so a click that clears Every Day clears the whole week; it is false
// only during the call from onDayStateChanged().
void DialogDeviceControlSchedule::onEveryDayStateChanged(int state)
{
    if (state != 0 || everyDayGuard) {
        for (QCheckBox *day : dayBoxes())
            day->setChecked(state != 0);
        return;
    }
    // The clearing came from one day being unchecked: the other days stay.
    everyDayGuard = true;
}

// Writes through time into entry when the text is unreadable. This matters for an action that
// stays unticked: readAction() does not rewrite its time, so the "00:00" put here is what gets
// saved. An empty time shows as 00:00 and stays empty.
void DialogDeviceControlSchedule::showAction(QCheckBox *box, ScheduleSettingSpinBox *hour,
                                             ScheduleSettingSpinBox *minute, bool on, QString &time)
{
    int h = 0;
    int m = 0;
    if (!time.isEmpty() && !splitTime(time, h, m)) {
        // Not a time this editor wrote: shown as 00:00, and a save stores that.
        appLog(3, QStringLiteral("DialogDeviceControlSchedule::setScheduleData ; sid = %1 ; unreadable time "
                                 "\"%2\" shown as 00:00")
                      .arg(entry.schedule.sid)
                      .arg(time.left(16)));
        time = QStringLiteral("00:00");
    }
    if (box)
        box->setChecked(on);
    if (hour)
        hour->setValue(h);
    if (minute)
        minute->setValue(m);
}

// Pads to two digits, so 6 and 0 become "06:00" and can be read back by splitTime(). With the box
// unticked only the flag changes and the earlier time is kept.
void DialogDeviceControlSchedule::readAction(const QCheckBox *box, const ScheduleSettingSpinBox *hour,
                                             const ScheduleSettingSpinBox *minute, bool &on, QString &time)
{
    if (box && box->isChecked() && hour && minute) {
        // From the values: a field being typed into may show one digit for a moment.
        time = QStringLiteral("%1:%2")
                   .arg(hour->value(), 2, 10, QLatin1Char('0'))
                   .arg(minute->value(), 2, 10, QLatin1Char('0'));
        on = true;
    } else {
        on = false;
    }
}

void DialogDeviceControlSchedule::setScheduleData(ScheduleEntry data)
{
    entry = data;
    // Refers to entry itself, so that times replaced by showAction() are kept for the next save.
    BraxelSchedule &s = entry.schedule;

    const bool flags[] = {s.isMon, s.isTue, s.isWed, s.isThu, s.isFri, s.isSat, s.isSun};
    const QList<QCheckBox *> days = dayBoxes();
    for (int i = 0; i < days.size() && i < 7; ++i)
        days.at(i)->setChecked(flags[i]);
    // Every Day needs all seven boxes to exist and be ticked; the day handler has often set it
    // already, and then this has no effect.
    bool all = days.size() == 7;
    for (const QCheckBox *day : days)
        all = all && day->isChecked();
    if (all && checkBox_EveryDay)
        checkBox_EveryDay->setChecked(true);

    showAction(checkBox_OnTime, spinBox_OnTime_HR, spinBox_OnTime_MIN, s.isPowerOn, s.onTime);
    showAction(checkBox_OffTime, spinBox_OffTime_HR, spinBox_OffTime_MIN, s.isPowerOff, s.offTime);
    showAction(checkBox_RebootTime, spinBox_Reboot_HR, spinBox_Reboot_MIN, s.isReboot, s.rebootTime);

    showStoredTargets(s.scheduleObject, entry.ids);
}

// Wants at least one day, then at least one action, then valid targets; the first failure ends the
// save with entry unchanged and no signal sent.
void DialogDeviceControlSchedule::on_btnSave_clicked()
{
    const QString warning = tr("Warning");
    bool anyDay = false;
    for (const QCheckBox *day : dayBoxes())
        anyDay = anyDay || day->isChecked();
    if (!anyDay) {
        WidgetUtil::showMessage(warning, tr("Please at least select one schedule."), nullptr, true);
        return;
    }
    const bool anyAction = (checkBox_OnTime && checkBox_OnTime->isChecked()) ||
                           (checkBox_OffTime && checkBox_OffTime->isChecked()) ||
                           (checkBox_RebootTime && checkBox_RebootTime->isChecked());
    if (!anyAction) {
        WidgetUtil::showMessage(warning, tr("Please at least select one request.(On/Off)"), nullptr, true);
        return;
    }

    // Built on a copy: a refused save leaves the entry as it was.
    ScheduleEntry next = entry;
    BraxelSchedule &s = next.schedule;
    readAction(checkBox_OnTime, spinBox_OnTime_HR, spinBox_OnTime_MIN, s.isPowerOn, s.onTime);
    readAction(checkBox_OffTime, spinBox_OffTime_HR, spinBox_OffTime_MIN, s.isPowerOff, s.offTime);
    readAction(checkBox_RebootTime, spinBox_Reboot_HR, spinBox_Reboot_MIN, s.isReboot, s.rebootTime);

    const QList<QCheckBox *> days = dayBoxes();
    // Addresses of the copy's flags, so a box at index 2 writes isWed.
    bool *flags[] = {&s.isMon, &s.isTue, &s.isWed, &s.isThu, &s.isFri, &s.isSat, &s.isSun};
    for (int i = 0; i < days.size() && i < 7; ++i)
        *flags[i] = days.at(i)->isChecked();

    // readTargets() fills both the kind and the ids; when it returns false the copy is dropped. A
    // kind left at 0 keeps the stored scheduleObject.
    int kind = 0;
    if (!readTargets(kind, next.ids))
        return;
    // The target kinds are the record's own values.
    if (kind != 0)
        s.scheduleObject = kind;

    // Comes after the last check, so a refused save does not show the reminder; it does not stop
    // the save.
    if (checkBox_OnTime && checkBox_OnTime->isChecked())
        WidgetUtil::showMessage(tr("Remind"),
                                tr("Make sure all devices are connected via ethernet cable in order "
                                   "to power on."),
                                nullptr, true);

    // Called before next is copied, so entry and the signal both carry isEnable as it stands after
    // this call.
    const int mode = saveMode(s.isEnable);
    entry = next;
    emit signalScheduleModify(mode, entry.schedule, entry.ids);
}
