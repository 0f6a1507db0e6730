/*
 * Runs what the target editors have in common: it loads the form, keeps pointers to the known
 * widgets and hands the target widgets to a TargetSection, which works the tables and radio
 * buttons. setUpEditor() must come first, because it creates targets, which showStoredTargets()
 * and readTargets() use without a check. showStoredTargets() turns on editMode, from which
 * saveMode() later derives the mode of a save. Usage events of the form's widgets and of the
 * target section meet in reportUsage(), which the concrete class supplies.
 */
#include "TargetEditorDialog.h"

#include "AppUiLoader.h"
#include "TargetSection.h"
#include "WidgetUtil.h"
#include "WindowTitle.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// Usage-event suffixes of the frame's buttons, by object name.
QString frameSuffix(const QString &objectName)
{
    if (objectName == QLatin1String("btnCancel"))
        return QStringLiteral("Cancel");
    if (objectName == QLatin1String("btnSave"))
        return QStringLiteral("Save");
    // Other names are the target section's to answer. connectStatistics() takes an empty result to
    // mean that the widget reports nothing.
    return TargetSection::statisticsSuffix(objectName);
}
} // namespace

// Only stores its arguments. Loading waits for setUpEditor(), because metaObject() and
// reportUsage() do not reach the concrete class while this constructor runs.
TargetEditorDialog::TargetEditorDialog(QList<PTZGroup> *groupList, DeviceList *deviceList,
                                       const TargetEditorSetup &editorSetup, QWidget *parent)
    : QDialog(parent), groups(groupList), devices(deviceList), setup(editorSetup)
{
}

TargetEditorDialog::~TargetEditorDialog()
{
    // Only QWidget's destructor, after this one, hides a dialog taken down
    // while shown (the program closing under it), and the field that has the
    // focus then reports its leaving: to a dialog half gone by then.
    WidgetUtil::cutChildLinks(this);
}

void TargetEditorDialog::setUpEditor()
{
    loadForm();
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    WindowTitle::set(this, labelTitle);

    editMode = false;
    TargetSection::Widgets widgets;
    widgets.rbtnAll = rbtnAll;
    widgets.rbtnGroup = rbtnGroup;
    widgets.rbtnSelectDevice = rbtnSelectDevice;
    widgets.lineEditFilter = lineEditFilter;
    widgets.comboBoxFilter = comboBoxFilter;
    widgets.stackedWidget = stackedWidget;
    widgets.tableWidget = tableWidget;
    widgets.tableWidget_Device = tableWidget_Device;
    targets = new TargetSection(widgets, groups, devices, setup.statName, this);
    connect(targets, &TargetSection::usageEvent, this, &TargetEditorDialog::reportUsage);

    util.resetScale();
    zoomUI();

    // Checked only now that targets exists, so that the toggled signal can reach the section
    // through on_rbtnSelectDevice_toggled().
    if (rbtnSelectDevice)
        rbtnSelectDevice->setChecked(true);
    initTable(TargetSection::KindGroups);
    initTable(TargetSection::KindDevices);
}

QWidget *TargetEditorDialog::openForm(QDialog *dialog, const QString &formName, const QString &owner)
{
    const QString path = AppUiLoader::formPath(formName);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        appLog(2, QStringLiteral("%1 ; cannot open [%2]").arg(owner, path));
        return nullptr;
    }
    AppUiLoader loader;
    // As a child of dialog the form is deleted with it, and connectSlotsByName(), which searches
    // the dialog's children, finds its widgets.
    QWidget *form = loader.loadTranslated(&file, dialog);
    file.close();
    if (!form)
        appLog(2, QStringLiteral("%1 ; cannot load [%2] : %3").arg(owner, path, loader.errorString()));
    return form;
}

void TargetEditorDialog::placeForm(QDialog *dialog, QWidget *form)
{
    // dialog must have no layout yet, since QWidget refuses a second one. The layout goes in
    // before sizeHint() is asked, so that the hint covers the form.
    auto *layout = new QVBoxLayout;
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(form);
    dialog->setLayout(layout);
    dialog->setMinimumSize(dialog->sizeHint());
    dialog->resize(dialog->sizeHint());
}

void TargetEditorDialog::loadForm()
{
    form = openForm(this, setup.formName,
                    QLatin1String(metaObject()->className()) + QStringLiteral("::loadForm"));
    if (!form)
        return;
    labelTitle = child<QLabel>("labelTitle");
    rbtnAll = child<QRadioButton>("rbtnAll");
    rbtnGroup = child<QRadioButton>("rbtnGroup");
    rbtnSelectDevice = child<QRadioButton>("rbtnSelectDevice");
    lineEditFilter = child<QLineEdit>("lineEditFilter");
    comboBoxFilter = child<QComboBox>("comboBoxFilter");
    stackedWidget = child<QStackedWidget>("stackedWidget");
    tableWidget = child<QTableWidget>("tableWidget");
    tableWidget_Device = child<QTableWidget>("tableWidget_Device");
    btnCancel = child<QPushButton>("btnCancel");
    btnSave = child<QPushButton>("btnSave");
    // Return in a time is Save (the filter's Return filters only).
    if (btnSave)
        btnSave->setDefault(true);

    // Connected ahead of the on_ slots: Qt calls slots in the order of their connection, so a
    // click on btnCancel is reported before it closes the dialog.
    connectStatistics();
    QMetaObject::connectSlotsByName(this);
    placeForm(this, form);
}

void TargetEditorDialog::connectStatistics()
{
    const QHash<QString, QString> &own = setup.statisticsSuffixes;
    // Goes through the whole form but keeps only widgets with a suffix, the editor's own or the
    // frame's. A listed widget that is no spin box, button or line edit gets no connection.
    for (QWidget *widget : form->findChildren<QWidget *>()) {
        const QString name = widget->objectName();
        if (!own.contains(name) && frameSuffix(name).isEmpty())
            continue;
        if (auto *spin = qobject_cast<QSpinBox *>(widget))
            connect(spin, &QSpinBox::editingFinished, this, &TargetEditorDialog::sendWidgetStatistics);
        else if (auto *button = qobject_cast<QAbstractButton *>(widget))
            connect(button, &QAbstractButton::clicked, this, &TargetEditorDialog::sendWidgetStatistics);
        else if (auto *line = qobject_cast<QLineEdit *>(widget))
            connect(line, &QLineEdit::editingFinished, this, &TargetEditorDialog::sendWidgetStatistics);
    }
}

void TargetEditorDialog::sendWidgetStatistics()
{
    const QObject *source = sender();
    if (!source)
        return;
    const QString name = source->objectName();
    // The editor's own suffix wins over the frame's. With a statName of "Abc", btnSave gives
    // "AbcSave" unless the editor lists another suffix for it.
    QString suffix = setup.statisticsSuffixes.value(name);
    if (suffix.isEmpty())
        suffix = frameSuffix(name);
    if (suffix.isEmpty())
        return;
    // A time field reports the value it was left with.
    const auto *spin = qobject_cast<const QSpinBox *>(source);
    // text() includes the spin box's prefix and suffix; other widgets send an empty status.
    reportUsage(setup.statName + suffix, spin ? spin->text() : QString());
}

void TargetEditorDialog::on_rbtnAll_toggled(bool)
{
    // The by-name connections are made before targets exists, so the three radio button slots test
    // for it.
    if (targets)
        targets->allToggled();
}

void TargetEditorDialog::on_rbtnGroup_toggled(bool)
{
    if (targets)
        targets->groupToggled();
}

void TargetEditorDialog::on_rbtnSelectDevice_toggled(bool)
{
    if (targets)
        targets->selectDeviceToggled();
}

void TargetEditorDialog::filterTable()
{
    targets->filterTable();
}

void TargetEditorDialog::initTable(int kind)
{
    targets->initTable(kind);
}

void TargetEditorDialog::refreshDeviceTable()
{
    targets->refreshDeviceTable();
}

void TargetEditorDialog::showStoredTargets(int kind, const QList<int> &ids)
{
    editMode = true;
    // The ids are stored first, as checkTargetsFromIds() is given only the kind.
    targets->setStoredTargets(kind, ids);
    targets->selectKind(kind);
    targets->checkTargetsFromIds(kind);
}

bool TargetEditorDialog::readTargets(int &kind, QList<int> &ids) const
{
    ids.clear();
    kind = targets->checkedKind();
    // A kind without a table, or 0 for no button checked, needs no ids and passes with an empty
    // list.
    if (kind != TargetSection::KindGroups && kind != TargetSection::KindDevices)
        return true;
    ids = targets->checkedIds(kind);
    if (!ids.isEmpty())
        return true;
    WidgetUtil::showMessage(
        setup.warningText, kind == TargetSection::KindGroups ? setup.chooseGroupText : setup.chooseDeviceText,
        nullptr, true);
    return false;
}

int TargetEditorDialog::saveMode(bool &isEnable) const
{
    // isEnable is left as the caller set it, so for an edited record it must already hold the
    // stored value.
    if (editMode)
        return 1;
    isEnable = true;
    return 0;
}

void TargetEditorDialog::on_btnCancel_clicked()
{
    close();
}

void TargetEditorDialog::handleUpdateFinish(bool finish)
{
    if (finish) {
        close();
        return;
    }
    QMessageBox::warning(nullptr, QStringLiteral("Warning"),
                         QLatin1String(metaObject()->className()) + QStringLiteral(" modify result error."),
                         QMessageBox::Ok);
}

void TargetEditorDialog::zoomUI()
{
    const double scale = Util::getAppScale();
    util.setLanguageFont(labelTitle, 13.5 * scale);
    util.setLanguageFont(tableWidget, 14 * scale);
    util.setLanguageFont(tableWidget_Device, 14 * scale);
    util.setLanguageFont(this, 12 * scale);
    QList<QWidget *> regular = {lineEditFilter, rbtnAll, rbtnGroup, rbtnSelectDevice,
                                comboBoxFilter, btnSave, btnCancel};
    // The frame has no pointers to the editor's own widgets, so they are found by object name.
    for (const QString &name : setup.regularFontWidgets)
        regular << (form ? form->findChild<QWidget *>(name) : nullptr);
    for (QWidget *widget : regular)
        util.setLanguageFont(widget, 12 * scale);
    if (lineEditFilter)
        lineEditFilter->setPlaceholderText(setup.filterText);
    // This also styles the boxes and radio buttons the editor itself has in the form, but not
    // those it creates after setUpEditor().
    WidgetUtil::forEachChild(this, [](QWidget *child) {
        if (qobject_cast<QCheckBox *>(child))
            WidgetUtil::setCheckboxStyle(child);
        else if (qobject_cast<QRadioButton *>(child))
            WidgetUtil::setRadioButtonStyle(child);
    });
}
