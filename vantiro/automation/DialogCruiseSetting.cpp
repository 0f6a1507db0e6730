/*
 * Turns a list of step strings into table rows and, on Save, turns the rows back into strings. The
 * constructor fills the labels from the data model and passes each non-empty step to addStepRow,
 * which the Add button calls too. A row holds two number edits, a Remove button and a hidden
 * serial by which handleRemoveClicked finds it again. Edits are clamped on leaving and once more
 * in handleSaveClicked, which rebuilds cruiseSteps from the table; until then the list stays as it
 * was given.
 */
#include "DialogCruiseSetting.h"

#include "AutomationResources.h"
#include "CruiseDialogUtil.h"
#include "PresetCruiseHandler.h"
#include "PresetCruiseObj.h"

#include <AppUiLoader.h>
#include <FormChild.h>
#include <NameElider.h>
#include <DataHandler.h>
#include <TemplateUtil.h>
#include <WindowTitle.h>
#include <WidgetUtil.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegExpValidator>
#include <QTableWidget>

namespace {
// Hidden column whose item carries the row's serial, the link between a Remove button and its row.
constexpr int KeyColumn = 3;
} // namespace

DialogCruiseSetting::DialogCruiseSetting(int deviceId, QStringList steps, QWidget *parent) : QDialog(parent)
{
    CruiseDialogUtil::frameDialog(this);
    AutomationResources::ensure();
    QWidget *form = AppUiLoader::loadForm(this, QStringLiteral("DialogCruiseSetting"));
    const char *owner = "DialogCruiseSetting::DialogCruiseSetting";
    labelTitle = CruiseDialogUtil::findFormChild<QLabel>(form, "labelTitle", owner);
    WindowTitle::set(this, labelTitle);
    label_DeviceIp = CruiseDialogUtil::findFormChild<QLabel>(form, "label_DeviceIp", owner);
    label_Ip = CruiseDialogUtil::findFormChild<QLabel>(form, "label_Ip", owner);
    label_DeviceName = CruiseDialogUtil::findFormChild<QLabel>(form, "label_DeviceName", owner);
    label_Name = CruiseDialogUtil::findFormChild<QLabel>(form, "label_Name", owner);
    tableWidget = CruiseDialogUtil::findFormChild<QTableWidget>(form, "tableWidget", owner);
    btnSave = CruiseDialogUtil::findFormChild<QPushButton>(form, "btnSave", owner);
    btnAdd = CruiseDialogUtil::findFormChild<QPushButton>(form, "btnAdd", owner);

    const double scale = Util::getAppScale();
    util.setLanguageFont(this, 12 * scale);
    util.setLanguageFont(labelTitle, 13.5 * scale);
    for (QLabel *label : {label_DeviceName, label_Name, label_DeviceIp, label_Ip})
        util.setLanguageFont(label, 12 * scale);
    util.setLanguageFont(tableWidget, 14 * scale);
    util.setLanguageFont(btnSave, 12 * scale);
    util.setLanguageFont(btnAdd, 12 * scale);

    did = deviceId;
    dataHandler = TemplateUtil<DataHandler>::acquireInstantiate();
    cruiseHandler = TemplateUtil<PresetCruiseHandler>::acquireInstantiate();
    // An unknown device does not stop the dialog: the labels then take their texts from a
    // default-built PTZDevice.
    if (!dataHandler->getPTZDeviceData(did, device))
        device = PTZDevice();
    cruiseSteps = steps;
    if (label_Name) {
        // A name longer than the row's room ends in an ellipsis, whole in its tool tip.
        NameElider::attach(label_Name);
        label_Name->setText(device.cameraName);
    }
    if (label_Ip)
        label_Ip->setText(device.cameraIP);

    CruiseDialogUtil::setUpTable(
        tableWidget,
        {{tr("Go to"), 200, 130}, {tr("Stay time(s)"), 200, 110}, {QString(), 120, 120}, {QString(), 0, 0}},
        widgetUtil, util);
    if (tableWidget)
        tableWidget->setColumnHidden(KeyColumn, true);
    if (btnAdd)
        connect(btnAdd, &QPushButton::clicked, this, [this] { addStepRow(QString()); });
    if (btnSave) {
        connect(btnSave, &QPushButton::clicked, this, &DialogCruiseSetting::handleSaveClicked);
        // Return in a step's field is Save, never a step's Remove.
        btnSave->setDefault(true);
    }

    // Rows come last, once the table has its columns. Empty entries are skipped because addStepRow
    // reads an empty step as a request for a new default row, which would show up as a step to
    // preset 0.
    for (const QString &step : qAsConst(cruiseSteps)) {
        if (!step.isEmpty())
            addStepRow(step);
    }
}

DialogCruiseSetting::~DialogCruiseSetting()
{
    // First: a window taken down while shown reports its focused field's
    // leaving only later, in QWidget's destructor.
    WidgetUtil::cutChildLinks(this);
    if (cruiseHandler)
        TemplateUtil<PresetCruiseHandler>::release(cruiseHandler);
    if (dataHandler)
        TemplateUtil<DataHandler>::release(dataHandler);
}

QString DialogCruiseSetting::clampPresetText(const QString &text)
{
    // The edit's validator lets up to six digits through, so the preset limit is enforced here:
    // 300 becomes 255.
    return QString::number(qBound<qint64>(0, PresetCruiseObj::readNumber(text), MaxPreset));
}

QString DialogCruiseSetting::clampStayText(const QString &text)
{
    return QString::number(qBound<qint64>(MinStaySeconds, PresetCruiseObj::readNumber(text), MaxStaySeconds));
}

QLineEdit *DialogCruiseSetting::makeNumberEdit(const QString &text)
{
    // Made without a parent; addStepRow hands it to the table through setCellWidget, which takes
    // ownership.
    auto *edit = new QLineEdit;
    edit->setObjectName(QString::number(rowSerial));
    edit->setStyleSheet(CruiseDialogUtil::layoutStyleSheet(QStringLiteral("lineEdit_1080.qss"),
                                                           QStringLiteral("lineEdit_728.qss")));
    // Zero digits must count as acceptable input: QLineEdit emits editingFinished only for
    // acceptable text, so with a minimum of one digit a field left empty would not be clamped on
    // leaving. The validator judges typing, not setText, so a stored text outside the pattern
    // still appears until it is clamped.
    edit->setValidator(new QRegExpValidator(QRegExp(QStringLiteral("[0-9]{0,6}")), edit));
    const int side = FormChild::layoutValue(34, 22);
    edit->setMinimumSize(side, side);
    const double scale = Util::getAppScale();
    util.setLanguageFont(edit, 12 * scale);
    const int margin = int(10 * scale);
    edit->setContentsMargins(margin, margin, margin, margin);
    edit->setText(text);
    return edit;
}

void DialogCruiseSetting::addStepRow(const QString &step)
{
    if (!tableWidget)
        return;
    // Defaults for a new row, kept as well when a step does not split into exactly two parts.
    // "12@30" fills 12 and 30, while "12" or "12@30@5" yields 0 and 1. "12@" does split in two and
    // leaves the stay empty until a clamp makes it 1.
    QString presetText = QStringLiteral("0");
    QString stayText = QStringLiteral("1");
    if (!step.isEmpty()) {
        const QStringList parts = step.split(QLatin1Char('@'));
        if (parts.size() == 2) {
            presetText = parts.at(0);
            stayText = parts.at(1);
        }
    }
    // Raised before the widgets are made, since makeNumberEdit and the Remove button take their
    // object names from it.
    ++rowSerial;
    const int row = tableWidget->rowCount();
    tableWidget->insertRow(row);

    QLineEdit *presetEdit = makeNumberEdit(presetText);
    connect(presetEdit, &QLineEdit::editingFinished, this,
            [presetEdit] { presetEdit->setText(clampPresetText(presetEdit->text())); });
    tableWidget->setCellWidget(row, 0, presetEdit);

    QLineEdit *stayEdit = makeNumberEdit(stayText);
    connect(stayEdit, &QLineEdit::editingFinished, this,
            [stayEdit] { stayEdit->setText(clampStayText(stayEdit->text())); });
    tableWidget->setCellWidget(row, 1, stayEdit);

    auto *remove = new QPushButton(tr("Remove"));
    remove->setObjectName(QString::number(rowSerial));
    // Tab reaches it; a click still leaves the focus in the field being
    // edited, whose number Save then takes as typed.
    remove->setFocusPolicy(Qt::TabFocus);
    util.setLanguageFont(remove, 12 * Util::getAppScale());
    remove->setMinimumSize(FormChild::layoutValue(94, 63), FormChild::layoutValue(34, 23));
    remove->setStyleSheet(
        QStringLiteral("QPushButton{background-color: #464646;border:0px;color:#ffffff;border-radius:5px;}"
                       "QPushButton:hover{background-color: #595959;color:#ffffff;border:0px;}"
                       "QPushButton:pressed{background-color: #0599ff; color:#ffffff;border:0px;}"
                       "QPushButton:disable{background-color: #464646; color:#787878;border:0px;}"));
    // Passes the button and not the row number, which changes as soon as a row above is removed.
    connect(remove, &QPushButton::clicked, this, [this, remove] { handleRemoveClicked(remove); });
    tableWidget->setCellWidget(row, 2, CruiseDialogUtil::transparentContainer(remove));

    auto *key = new QTableWidgetItem(QString());
    key->setData(Qt::UserRole, rowSerial);
    tableWidget->setItem(row, KeyColumn, key);

    tableWidget->setRowHeight(row, Util::getRowHeight());
}

// Looks the row up by serial. With serials 1, 2 and 3 in rows 0 to 2, removing serial 2 moves
// serial 3 up to row 1, and its button, still named "3", finds it there. The item holds the serial
// as an int, so it is compared through its string form.
void DialogCruiseSetting::handleRemoveClicked(QPushButton *button)
{
    const QString key = button->objectName();
    for (int row = 0; row < tableWidget->rowCount(); ++row) {
        const QTableWidgetItem *item = tableWidget->item(row, KeyColumn);
        if (item && item->data(Qt::UserRole).toString() == key) {
            // The table deletes the row's widgets later: this click's button stays whole.
            tableWidget->removeRow(row);
            return;
        }
    }
}

// A click on a button takes no focus, so an edit still being typed in has not
// been clamped on leaving: Save applies the same clamps.
void DialogCruiseSetting::handleSaveClicked()
{
    // Rebuilt from top to bottom, so the row order is the cruise order and equal steps are kept as
    // separate entries.
    cruiseSteps.clear();
    for (int row = 0; tableWidget && row < tableWidget->rowCount(); ++row) {
        auto *presetEdit = qobject_cast<QLineEdit *>(tableWidget->cellWidget(row, 0));
        auto *stayEdit = qobject_cast<QLineEdit *>(tableWidget->cellWidget(row, 1));
        if (!presetEdit || !stayEdit)
            continue;
        // The clamped texts are written back to the edits and read from there, so 300 and 0 are
        // stored as "255@1".
        presetEdit->setText(clampPresetText(presetEdit->text()));
        stayEdit->setText(clampStayText(stayEdit->text()));
        cruiseSteps << QStringLiteral("%1@%2").arg(presetEdit->text(), stayEdit->text());
    }
    done(1);
}
