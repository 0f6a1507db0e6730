/*
 * Edits one device schedule: the weekdays, up to three timed actions (on, off, reboot) and the
 * targets they apply to. The constructor loads the form, hands the target widgets to a
 * TargetSection and ties the day boxes to the Every Day box. setScheduleData() fills the widgets
 * from a stored entry; without that call the dialog describes a new schedule. Saving validates the
 * input, builds a changed copy of the entry and emits signalScheduleModify, and the dialog then
 * stays open until handleUpdateFinish() brings a positive result. Form widgets are looked up by
 * name and may be null, so most uses check them first.
 */
#include "DialogDeviceControlSchedule.h"

#include "ScheduleSettingSpinBox.h"

#include "ScheduleResources.h"
#include <AppLog.h>
#include <AppUiLoader.h>
#include <GoogleAnalyticsManager.h>
#include <TargetSection.h>
#include <WidgetUtil.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// A stored time as the editor writes it: two digits, ":", two digits.
bool splitTime(const QString &text, int &hour, int &minute)
{
    // Compiled once and kept for later calls. "07:05" and "23:59" match; "7:05" and "24:00" do
    // not, and then hour and minute keep the values the caller gave them.
    static const QRegularExpression form(QStringLiteral("^([01][0-9]|2[0-3]):([0-5][0-9])$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return false;
    hour = match.captured(1).toInt();
    minute = match.captured(2).toInt();
    return true;
}

// Usage-statistics suffixes of the editor's own widgets, by object name.
const QHash<QString, QString> &statisticsSuffixes()
{
    // Keyed by object name, so renaming a widget in the form needs the same change here. A name
    // that is not listed yields an empty suffix, which sendWidgetStatistics() takes as the sign to
    // ask TargetSection.
    static const QHash<QString, QString> suffixes = {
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
        {QStringLiteral("btnCancel"), QStringLiteral("Cancel")},
        {QStringLiteral("btnSave"), QStringLiteral("Save")},
        {QStringLiteral("spinBox_OnTime_HR"), QStringLiteral("OnTimeHR")},
        {QStringLiteral("spinBox_OnTime_MIN"), QStringLiteral("OnTimeMIN")},
        {QStringLiteral("spinBox_Reboot_HR"), QStringLiteral("RebootHR")},
        {QStringLiteral("spinBox_Reboot_MIN"), QStringLiteral("RebootMIN")},
        {QStringLiteral("spinBox_OffTime_HR"), QStringLiteral("OffTimeHR")},
        {QStringLiteral("spinBox_OffTime_MIN"), QStringLiteral("OffTimeMIN")},
    };
    return suffixes;
}

// Finds a widget by both type and object name. A missing form, a wrong name or a different widget
// class all end in null and a log line, and loading goes on with the other widgets.
template<class T> T *formChild(QWidget *form, const char *name)
{
    T *child = form ? form->findChild<T *>(QLatin1String(name)) : nullptr;
    if (!child)
        appLog(2, QStringLiteral("DialogDeviceControlSchedule::loadForm ; form child [%1] missing")
                      .arg(QLatin1String(name)));
    return child;
}
} // namespace

DialogDeviceControlSchedule::DialogDeviceControlSchedule(QList<PTZGroup> *groupList, DeviceList *deviceList,
                                                         QWidget *parent)
    : QDialog(parent)
{
    // Comes first because it fills the widget pointers that the TargetSection and the connections
    // below are given.
    loadForm();
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral(" "));

    editMode = false;
    groups = groupList;
    devices = deviceList;
    // These pointers are copied as they stand now, so widgets found later would not reach the
    // TargetSection.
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
    // Usage events from the target widgets take the same way out as those of the dialog's own
    // widgets.
    connect(targets, &TargetSection::usageEvent, this, &DialogDeviceControlSchedule::sendUsage);

    // Connected after the form is loaded, so check states set by the form itself do not run the
    // day handlers.
    if (checkBox_EveryDay)
        connect(checkBox_EveryDay, &QCheckBox::stateChanged, this,
                &DialogDeviceControlSchedule::onEveryDayStateChanged);
    for (QCheckBox *day : dayBoxes())
        connect(day, &QCheckBox::stateChanged, this, &DialogDeviceControlSchedule::onDayStateChanged);

    util.resetScale();
    zoomUI();

    // Done once targets exists, because the toggled signal that this may raise is passed on to it.
    if (rbtnSelectDevice)
        rbtnSelectDevice->setChecked(true);
    initTable(TargetSection::KindGroups);
    initTable(TargetSection::KindDevices);
}

DialogDeviceControlSchedule::~DialogDeviceControlSchedule() = default;

void DialogDeviceControlSchedule::loadForm()
{
    // Both calls come before the form is read: the lookups further down ask for
    // ScheduleSettingSpinBox by type, so the loader has to know that class by then.
    ScheduleResources::ensure();
    ScheduleSettingSpinBox::registerWithLoader();
    const QString path = AppUiLoader::formPath(QStringLiteral("DialogDeviceControlSchedule"));
    QFile file(path);
    // A form that cannot be opened or loaded is logged and leaves the dialog without its widgets;
    // the constructor still carries on.
    if (!file.open(QIODevice::ReadOnly)) {
        appLog(2, QStringLiteral("DialogDeviceControlSchedule::loadForm ; cannot open [%1]").arg(path));
        return;
    }
    AppUiLoader loader;
    loader.setLanguageChangeEnabled(true);
    QWidget *form = loader.load(&file, this);
    file.close();
    if (!form) {
        appLog(2, QStringLiteral("DialogDeviceControlSchedule::loadForm ; cannot load [%1] : %2")
                      .arg(path, loader.errorString()));
        return;
    }
    labelTitle = formChild<QLabel>(form, "labelTitle");
    label_Repeat = formChild<QLabel>(form, "label_Repeat");
    checkBox_EveryDay = formChild<QCheckBox>(form, "checkBox_EveryDay");
    checkBox_Mon = formChild<QCheckBox>(form, "checkBox_Mon");
    checkBox_Tue = formChild<QCheckBox>(form, "checkBox_Tue");
    checkBox_Wed = formChild<QCheckBox>(form, "checkBox_Wed");
    checkBox_Thu = formChild<QCheckBox>(form, "checkBox_Thu");
    checkBox_Fri = formChild<QCheckBox>(form, "checkBox_Fri");
    checkBox_Sat = formChild<QCheckBox>(form, "checkBox_Sat");
    checkBox_Sun = formChild<QCheckBox>(form, "checkBox_Sun");
    checkBox_OnTime = formChild<QCheckBox>(form, "checkBox_OnTime");
    checkBox_OffTime = formChild<QCheckBox>(form, "checkBox_OffTime");
    checkBox_RebootTime = formChild<QCheckBox>(form, "checkBox_RebootTime");
    spinBox_OnTime_HR = formChild<ScheduleSettingSpinBox>(form, "spinBox_OnTime_HR");
    spinBox_OnTime_MIN = formChild<ScheduleSettingSpinBox>(form, "spinBox_OnTime_MIN");
    spinBox_OffTime_HR = formChild<ScheduleSettingSpinBox>(form, "spinBox_OffTime_HR");
    spinBox_OffTime_MIN = formChild<ScheduleSettingSpinBox>(form, "spinBox_OffTime_MIN");
    spinBox_Reboot_HR = formChild<ScheduleSettingSpinBox>(form, "spinBox_Reboot_HR");
    spinBox_Reboot_MIN = formChild<ScheduleSettingSpinBox>(form, "spinBox_Reboot_MIN");
    label_HR_OnTime = formChild<QLabel>(form, "label_HR_OnTime");
    label_HR_OffTime = formChild<QLabel>(form, "label_HR_OffTime");
    label_HR_Reboot = formChild<QLabel>(form, "label_HR_Reboot");
    label_Min_OnTime = formChild<QLabel>(form, "label_Min_OnTime");
    label_Min_OffTime = formChild<QLabel>(form, "label_Min_OffTime");
    label_Min_Reboot = formChild<QLabel>(form, "label_Min_Reboot");
    label_9 = formChild<QLabel>(form, "label_9");
    label_10 = formChild<QLabel>(form, "label_10");
    label_11 = formChild<QLabel>(form, "label_11");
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

    // Slots run in the order they were connected. With the statistics first, a click on Save or
    // Cancel is reported before its own handler runs and perhaps closes the dialog.
    connectStatistics();
    // Binds the slots named on_<object>_<signal>, such as on_btnSave_clicked, to the form's
    // widgets. It searches the children of this dialog, so it can only work after the form was
    // loaded with the dialog as parent.
    QMetaObject::connectSlotsByName(this);

    // Zero margins let the form reach the dialog's edges. The size hint is read after setLayout()
    // because it then comes from the form.
    auto *layout = new QVBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(form);
    setLayout(layout);
    setMinimumSize(sizeHint());
    resize(sizeHint());
}

// Monday first, skipping boxes the form lacks. With all seven present, index 0 is Monday and 6 is
// Sunday, the order of the flags arrays in setScheduleData() and on_btnSave_clicked(), so the
// three lists must be changed together.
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

// Uses clicked, which setChecked() does not emit, so filling the dialog from a stored schedule or
// ticking days through Every Day counts as no user action.
void DialogDeviceControlSchedule::connectStatistics()
{
    const QList<QCheckBox *> boxes = {checkBox_EveryDay, checkBox_Mon,     checkBox_Tue,       checkBox_Wed,
                                      checkBox_Thu,      checkBox_Fri,     checkBox_Sat,       checkBox_Sun,
                                      checkBox_OnTime,   checkBox_OffTime, checkBox_RebootTime};
    for (QCheckBox *box : boxes) {
        if (box)
            connect(box, &QCheckBox::clicked, this, &DialogDeviceControlSchedule::sendWidgetStatistics);
    }
    for (QRadioButton *button : {rbtnAll, rbtnGroup, rbtnSelectDevice}) {
        if (button)
            connect(button, &QRadioButton::clicked, this, &DialogDeviceControlSchedule::sendWidgetStatistics);
    }
    for (QPushButton *button : {btnCancel, btnSave}) {
        if (button)
            connect(button, &QPushButton::clicked, this, &DialogDeviceControlSchedule::sendWidgetStatistics);
    }
    // editingFinished comes on Enter or when the field loses focus, so typing a two-digit hour
    // gives one report and not one for each digit.
    for (ScheduleSettingSpinBox *spin : {spinBox_OnTime_HR, spinBox_OnTime_MIN, spinBox_OffTime_HR,
                                         spinBox_OffTime_MIN, spinBox_Reboot_HR, spinBox_Reboot_MIN}) {
        if (spin)
            connect(spin, &QSpinBox::editingFinished, this,
                    &DialogDeviceControlSchedule::sendWidgetStatistics);
    }
    if (lineEditFilter)
        connect(lineEditFilter, &QLineEdit::editingFinished, this,
                &DialogDeviceControlSchedule::sendWidgetStatistics);
}

void DialogDeviceControlSchedule::sendWidgetStatistics()
{
    // Null when the method is called directly and not through a signal; there is then no widget to
    // report.
    const QObject *source = sender();
    if (!source)
        return;
    const QString name = source->objectName();
    // The dialog's own table is asked first, then TargetSection for the widgets it handles. A name
    // neither of them knows is not reported.
    QString suffix = statisticsSuffixes().value(name);
    if (suffix.isEmpty())
        suffix = TargetSection::statisticsSuffix(name);
    if (suffix.isEmpty())
        return;
    // Only spin boxes send a status, the text they show; check boxes, buttons and the filter field
    // send an empty one, so what is typed into the filter is not reported.
    const auto *spin = qobject_cast<const QSpinBox *>(source);
    sendUsage(statName + suffix, spin ? spin->text() : QString());
}

// Without a manager nothing is sent. An empty status goes out as an empty parameter string, with
// no status parameter added.
void DialogDeviceControlSchedule::sendUsage(const QString &buttonName, const QString &status)
{
    if (!gaManager)
        return;
    gaManager->sendButtonClicked(
        buttonName, status.isEmpty()
                        ? QString()
                        : gaManager->appendStringParam(QString(), gaManager->GA_PARAM_STATUS, status));
}

// Keeps Every Day in step with the single days. Ticking the last open day ticks Every Day;
// unticking one day clears it. Ticking Every Day from here calls onEveryDayStateChanged(), which
// sets days that are already set, and since an unchanged box emits nothing the exchange ends
// there.
void DialogDeviceControlSchedule::onDayStateChanged(int state)
{
    if (!checkBox_EveryDay)
        return;
    if (state != 0) {
        bool all = true;
        for (const QCheckBox *day : dayBoxes())
            all = all && day->isChecked();
        // The count keeps Every Day off when the form lacks a day box, even if all the boxes it
        // does have are ticked.
        if (all && dayBoxes().size() == 7)
            checkBox_EveryDay->setChecked(true);
    } else if (checkBox_EveryDay->isChecked()) {
        // Has to be set before the box is cleared, since setChecked() calls
        // onEveryDayStateChanged() at once. With all seven days on and Wednesday unticked, that
        // handler sees false, leaves the other six alone and sets the guard back to true.
        everyDayGuard = false;
        checkBox_EveryDay->setChecked(false);
    }
}

// A tick, or a clearing by the user, is copied to all days. While the days are being cleared their
// own handler finds Every Day already off and does nothing, so the loop does not turn back on
// itself.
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

// toggled fires when a radio button is cleared as well as when it is set; the argument is ignored,
// so both cases are passed on. The three slots are connected in loadForm(), before targets is
// made, hence the check.
void DialogDeviceControlSchedule::on_rbtnAll_toggled(bool)
{
    if (targets)
        targets->allToggled();
}

void DialogDeviceControlSchedule::on_rbtnGroup_toggled(bool)
{
    if (targets)
        targets->groupToggled();
}

void DialogDeviceControlSchedule::on_rbtnSelectDevice_toggled(bool)
{
    if (targets)
        targets->selectDeviceToggled();
}

void DialogDeviceControlSchedule::filterTable()
{
    targets->filterTable();
}

// The constructor calls this once for the group table and once for the device table.
void DialogDeviceControlSchedule::initTable(int kind)
{
    targets->initTable(kind);
}

void DialogDeviceControlSchedule::refreshDeviceTable()
{
    targets->refreshDeviceTable();
}

// time refers to a field of entry, so a replaced value stays there. "23:45" sets the boxes to 23
// and 45; "7:5" is logged and becomes "00:00". An empty time also shows as 00:00 but is neither
// logged nor changed.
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

// Turns one row of widgets back into record fields; hour 7 and minute 5 give "07:05", the form
// splitTime() accepts. An unticked action only clears its flag and keeps the stored time, so the
// time is shown again when the schedule is next edited.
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
    // Makes a later save report mode 1 and leave isEnable as stored.
    editMode = true;
    entry = data;
    // A reference into entry, not a copy: the times that showAction() replaces have to end up in
    // the entry a save starts from.
    BraxelSchedule &s = entry.schedule;

    const bool flags[] = {s.isMon, s.isTue, s.isWed, s.isThu, s.isFri, s.isSat, s.isSun};
    const QList<QCheckBox *> days = dayBoxes();
    // Each change runs onDayStateChanged(), so Every Day already follows while the days are being
    // set.
    for (int i = 0; i < days.size() && i < 7; ++i)
        days.at(i)->setChecked(flags[i]);
    // Covers the full week explicitly; if the handler has ticked Every Day by now, setting it
    // again changes nothing.
    bool all = days.size() == 7;
    for (const QCheckBox *day : days)
        all = all && day->isChecked();
    if (all && checkBox_EveryDay)
        checkBox_EveryDay->setChecked(true);

    showAction(checkBox_OnTime, spinBox_OnTime_HR, spinBox_OnTime_MIN, s.isPowerOn, s.onTime);
    showAction(checkBox_OffTime, spinBox_OffTime_HR, spinBox_OffTime_MIN, s.isPowerOff, s.offTime);
    showAction(checkBox_RebootTime, spinBox_Reboot_HR, spinBox_Reboot_MIN, s.isReboot, s.rebootTime);

    // The order matters: checkTargetsFromIds() is given only the kind, so the ids must have been
    // handed over before it ticks the rows.
    targets->setStoredTargets(s.scheduleObject, entry.ids);
    targets->selectKind(s.scheduleObject);
    targets->checkTargetsFromIds(s.scheduleObject);
}

// Closes without emitting signalScheduleModify, so edits made in the widgets are dropped and entry
// is left alone.
void DialogDeviceControlSchedule::on_btnCancel_clicked()
{
    close();
}

// Checks run in the order days, actions, targets, and the first one that fails shows its message
// and ends the save. Nothing reaches entry or the receiver of the signal until all have passed.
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
    // Pointers into the copy, in the same Monday-first order as dayBoxes(), so one loop can write
    // all the flags.
    bool *flags[] = {&s.isMon, &s.isTue, &s.isWed, &s.isThu, &s.isFri, &s.isSat, &s.isSun};
    for (int i = 0; i < days.size() && i < 7; ++i)
        *flags[i] = days.at(i)->isChecked();

    // Ids of the earlier target choice must not survive a change of kind. For all devices the list
    // stays empty, since scheduleObject alone says who is meant.
    next.ids.clear();
    const int kind = targets->checkedKind();
    if (kind == TargetSection::KindAll) {
        s.scheduleObject = BraxelSchedule::ObjectAllDevices;
    } else if (kind == TargetSection::KindGroups) {
        s.scheduleObject = BraxelSchedule::ObjectGroups;
        next.ids = targets->checkedIds(kind);
        // Leaving here drops next, including the days and times already written to it.
        if (next.ids.isEmpty()) {
            WidgetUtil::showMessage(warning, tr("Please at least select one group."), nullptr, true);
            return;
        }
    } else if (kind == TargetSection::KindDevices) {
        s.scheduleObject = BraxelSchedule::ObjectDevices;
        next.ids = targets->checkedIds(kind);
        if (next.ids.isEmpty()) {
            WidgetUtil::showMessage(warning, tr("Please at least select one device."), nullptr, true);
            return;
        }
    }

    // Only a reminder, shown once the input has been accepted; the save goes on after it.
    if (checkBox_OnTime && checkBox_OnTime->isChecked())
        WidgetUtil::showMessage(tr("Remind"),
                                tr("Make sure all devices are connected via ethernet cable in order "
                                   "to power on."),
                                nullptr, true);

    // Mode 1 stands for an edited schedule, 0 for a new one. A new schedule is switched on here,
    // while an edited one keeps its own isEnable.
    int mode = 1;
    if (!editMode) {
        s.isEnable = true;
        mode = 0;
    }
    // Stored before the signal, so a retry after a failed update starts from the values just sent.
    // editMode is not touched, so the retry of a new schedule goes out with mode 0 again.
    entry = next;
    emit signalScheduleModify(mode, entry.schedule, entry.ids);
}

// Takes the outcome of the change asked for by signalScheduleModify. On failure the dialog stays
// open with the user's input, ready for another try.
void DialogDeviceControlSchedule::handleUpdateFinish(bool finish)
{
    if (finish) {
        close();
        return;
    }
    QMessageBox::warning(nullptr, QStringLiteral("Warning"),
                         QStringLiteral("DialogDeviceControlSchedule modify result error."), QMessageBox::Ok);
}

void DialogDeviceControlSchedule::zoomUI()
{
    // Font sizes are multiplied by the application scale: at 1.5 the title gets 20.25, the tables
    // 21 and the other widgets 18.
    const double scale = Util::getAppScale();
    util.setLanguageFont(labelTitle, 13.5 * scale);
    util.setLanguageFont(tableWidget, 14 * scale);
    util.setLanguageFont(tableWidget_Device, 14 * scale);
    const QList<QWidget *> regular = {this,
                                      label_Repeat,
                                      checkBox_EveryDay,
                                      checkBox_Mon,
                                      checkBox_Tue,
                                      checkBox_Wed,
                                      checkBox_Thu,
                                      checkBox_Fri,
                                      checkBox_Sat,
                                      checkBox_Sun,
                                      lineEditFilter,
                                      label_HR_OnTime,
                                      label_HR_OffTime,
                                      label_HR_Reboot,
                                      label_Min_OnTime,
                                      label_Min_OffTime,
                                      label_Min_Reboot,
                                      checkBox_OnTime,
                                      checkBox_OffTime,
                                      checkBox_RebootTime,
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
    // Searches the whole dialog, so boxes and radio buttons in the form that have no member
    // pointer are styled too.
    for (QCheckBox *box : findChildren<QCheckBox *>())
        WidgetUtil::setCheckboxStyle(box);
    for (QRadioButton *button : findChildren<QRadioButton *>())
        WidgetUtil::setRadioButtonStyle(button);
}
