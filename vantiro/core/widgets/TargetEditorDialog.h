#pragma once

#include "FormChild.h"

#include <AppLog.h>
#include <DeviceList.h>
#include <PTZGroup.h>
#include <Util.h>

#include <QDialog>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTableWidget;
class TargetSection;

// What one editor of a record with targets adds to the common frame: its
// form, usage-event prefix, translated texts (so each stays in the editor's
// own translation context) and its own widgets' usage events and fonts.
struct TargetEditorSetup
{
    // ":/forms/resource/forms/<formName>.ui" (or "_720p.ui").
    QString formName;
    // Prefix of the usage-event names.
    QString statName;
    QString warningText;      // title of the input warnings
    QString chooseGroupText;  // no group row checked
    QString chooseDeviceText; // no camera row checked
    QString filterText;       // placeholder of the filter line
    // Usage-event suffixes of the editor's own widgets, by object name: a
    // button reports its clicks, a spin box the value it was left with.
    QHash<QString, QString> statisticsSuffixes;
    // The editor's own widgets drawn in the regular font size, by object name.
    QStringList regularFontWidgets;
};

// The common frame of the modal editors of one record with targets (a power
// schedule, a notification rule): the form with its title, the target section
// (TargetSection), Save and Cancel, the usage events of the form's widgets and
// the answer to a save. The concrete editor adds its own widgets, texts and
// record, and looks its widgets up with child() once the frame is set up.
//
// Form layout: "<formName>.ui" (or "_720p.ui") holds labelTitle, the target
// widgets of TargetSection::Widgets, btnCancel and btnSave.
//
// GUI thread only. The group and device lists are the caller's (the list
// dialog's copies), read live; they must outlive the editor.
class TargetEditorDialog : public QDialog
{
    Q_OBJECT

public:
    ~TargetEditorDialog() override;

    // A named child of a loaded form; logs "<owner> ; form child [<name>]
    // missing" at level 2 when there is none of that type.
    template<class T> static T *formChild(QWidget *form, const QString &name, const QString &owner)
    {
        return FormChild(form, nullptr, owner + QStringLiteral(" ; form child [%1] missing"), FormChild::Missing::Null)
            .get<T>(name);
    }

    // The form "<formName>" of the current layout, loaded with dialog as
    // parent; null after logging "<owner> ; cannot open/load [<path>]".
    static QWidget *openForm(QDialog *dialog, const QString &formName, const QString &owner);
    // Puts form into a margin-free vertical layout of dialog, sized to its hint.
    static void placeForm(QDialog *dialog, QWidget *form);

    // The camera table again from the whole device list (an address changed).
    void refreshDeviceTable();
    // The list dialog's answer to a save: true closes the editor; false warns
    // and keeps it open for another try.
    void handleUpdateFinish(bool finish);

    // For checks.
    bool isEditMode() const { return editMode; }
    TargetSection *getTargetSection() const { return targets; }

public slots:
    void on_btnCancel_clicked();
    void zoomUI();
    void on_rbtnAll_toggled(bool checked);
    void on_rbtnGroup_toggled(bool checked);
    void on_rbtnSelectDevice_toggled(bool checked);

protected:
    TargetEditorDialog(QList<PTZGroup> *groups, DeviceList *devices, const TargetEditorSetup &setup,
                       QWidget *parent);

    // Called first by the concrete editor's constructor (where its slots are
    // known): loads the form, connects the usage events and the on_ slots by
    // name, frames the window, builds the target section, sizes the fonts,
    // shows the camera page and fills both tables.
    void setUpEditor();

    // Hands one usage event to the statistics manager (status empty: none).
    virtual void reportUsage(const QString &buttonName, const QString &status) = 0;

    // A named child of the loaded form, logged under "<class>::loadForm".
    template<class T> T *child(const char *name) const
    {
        return formChild<T>(form, QLatin1String(name),
                            QLatin1String(metaObject()->className()) + QStringLiteral("::loadForm"));
    }

    // Edit mode: the target kind and ids of the stored record are shown.
    void showStoredTargets(int kind, const QList<int> &ids);
    // The target part of a save: kind 1, 2 or 3 by the checked radio button (0
    // when none is checked) and the ids of the checked rows; false after a
    // warning when the chosen table has no row checked.
    bool readTargets(int &kind, QList<int> &ids) const;
    // The save mode of the signal: 0 for a new record (which starts enabled),
    // 1 for an edited one (isEnable as stored).
    int saveMode(bool &isEnable) const;

    Util util;

private:
    void loadForm();
    void connectStatistics();
    void sendWidgetStatistics();
    void filterTable();
    void initTable(int kind);

    QList<PTZGroup> *groups = nullptr;
    DeviceList *devices = nullptr;
    const TargetEditorSetup setup;

    QWidget *form = nullptr;
    QLabel *labelTitle = nullptr;
    QRadioButton *rbtnAll = nullptr;
    QRadioButton *rbtnGroup = nullptr;
    QRadioButton *rbtnSelectDevice = nullptr;
    QLineEdit *lineEditFilter = nullptr;
    QComboBox *comboBoxFilter = nullptr;
    QStackedWidget *stackedWidget = nullptr;
    QTableWidget *tableWidget = nullptr;
    QTableWidget *tableWidget_Device = nullptr;
    QPushButton *btnCancel = nullptr;
    QPushButton *btnSave = nullptr;

    TargetSection *targets = nullptr;
    bool editMode = false;
};
