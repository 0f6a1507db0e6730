#pragma once

#include "TableUtil.h"
#include "WidgetUtil.h"

#include <Util.h>

#include <QDialog>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QSize>
#include <QString>

class QAction;
class QActionGroup;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QStyledItemDelegate;
class QTableWidget;
class QTableWidgetItem;
class QToolButton;

// What one list dialog of records with targets (schedules, notification rules)
// looks like: its form, columns, filter columns, texts and sizes. The dialog
// fills one in before the base is built; texts arrive translated.
struct TargetListSetup
{
    struct Column
    {
        QString header;
        int width1080 = 0;
        int width720 = 0;
    };
    // A filter check box: its (translated) text, the English name the usage
    // statistics use, and the table column it compares, or EnableColumn.
    struct FilterColumn
    {
        QString text;
        QString englishName;
        int column = 0;
    };
    static constexpr int EnableColumn = -1;

    // ":/forms/resource/forms/<formName>.ui" (or "_720p.ui"); the form holds
    // labelTitle, lineEditFilter, btnFilter, the add button and the table.
    QString formName;
    QString addButtonName;
    QString tableName;
    // Prefix of the usage-statistics button names.
    QString statName;
    // The text columns, then the Enable column, then the settings column.
    QList<Column> columns;
    QList<FilterColumn> filterColumns;
    QSize panelSize1080;
    QSize panelSize720;
    // Text cells carry their text as a tooltip wrapped to the column.
    bool toolTips = false;
    // Usage events for the add button, the filter button and the filter line
    // (by object name) besides the filter, enable, edit and delete events.
    QMap<QString, QString> clickSuffixes;
    QString allText;    // the target texts of a record for every camera
    QString enableText; // the two entries of the Enable combo box
    QString disableText;
    QString editText;
    QString deleteText;
    QString filterLabelText;
    QString applyText;
    QString searchText; // placeholder of the filter line
    QString deleteTitle;
    QString deleteQuestion;
};

// The common part of the modal list dialogs of records with targets: a table
// whose rows follow showList (each row an Enable combo box and a settings
// button whose menu holds Edit and Delete), the filter line and its panel of
// column check boxes, and the usage events. Everything that depends on the
// record type lives in TargetListDialogT.
//
// Invariant: table row i belongs to comboBoxList[i], settingButtonList[i],
// editActionList[i] and deleteActionList[i]; rows are never sorted.
//
// GUI thread only. The dialog never writes the database: changes leave as
// signals and come back as results (TargetListDialogT).
class TargetListDialog : public QDialog
{
    Q_OBJECT

public:
    // Entries of every row's Enable combo box.
    static constexpr int EnableIndex = 0;
    static constexpr int DisableIndex = 1;

    TargetListDialog(QWidget *parent, const TargetListSetup &setup);
    ~TargetListDialog() override;

    // Fills the texts every list of records with targets shows alike: "All",
    // the Enable entries, Edit and Delete, and the filter's texts.
    static void setCommonTexts(TargetListSetup &setup);

    bool eventFilter(QObject *obj, QEvent *event) override;

    // Stores the state of the sending filter check box under its text.
    void handleFilterCheckStateChanged(int state);

    // For checks.
    QTableWidget *getTable() const { return table; }
    QFrame *getFilterWidget() const { return filterWidget; }
    QLineEdit *getFilterLine() const { return lineEditFilter; }
    QToolButton *getFilterButton() const { return btnFilter; }
    QPushButton *getAddButton() const { return btnAdd; }
    QLabel *getTitle() const { return labelTitle; }
    const QList<QComboBox *> &getComboBoxList() const { return comboBoxList; }
    const QList<QToolButton *> &getSettingButtonList() const { return settingButtonList; }
    const QList<QAction *> &getEditActionList() const { return editActionList; }
    const QList<QAction *> &getDeleteActionList() const { return deleteActionList; }
    const QMap<QString, int> &getFilterCheckMap() const { return filterCheckMap; }
    QDialog *getModifyDialog() const { return modifyDialog; }
    const TargetListSetup &getSetup() const { return setup; }

signals:
    // After a result from the engine was applied: true when it was stored.
    void signalUpdateFinish(bool finish);
    // The operator picked the other entry of a row's Enable combo box.
    void signalSchdeuleEnableChange(int sid, bool isEnable);

public slots:
    void comboBoxEnableIndexChanged(int index);
    // Apply in the panel, or Return in the filter line.
    void clickBtnFilter();
    void on_btnFilter_clicked();

protected:
    // Table look, columns and header (before the first fill).
    void setUpTable();
    // The edit and delete action groups to their handlers (once, however often called).
    void connectActionGroups();
    // Puts the Enable combo box and the settings button into row, appends them
    // and the row's actions to their lists, and sets the row height.
    void addRowWidgets(int row, int sid, bool isEnable);
    // Takes the widgets and actions of row from their lists at once; they are
    // deleted later (the row's own menu or box may be on the stack).
    void takeRowWidgets(int row);
    // The same for every row; empties the lists and the table.
    void clearRows();
    // The text of a text cell (created when missing), with its tooltip.
    void setTextCell(int row, int column, const QString &text);
    // Shows the stored choice again without emitting anything.
    void setRowEnableSilently(int row, bool isEnable);
    int textColumnCount() const;
    // The table columns of the ticked filter boxes (EnableColumn for Enable), in
    // the order of filterCheckMap.
    QList<int> tickedFilterColumns() const;
    // The statistics' "Filter_%1" value.
    QString filterApplyStatus() const;
    // statName + suffix, status as "Status" (none when empty).
    void sendStatistics(const QString &suffix, const QString &status = QString());

    // The record-type part.
    virtual void applyFilter(const QString &text) = 0;
    virtual void addEntry() = 0;
    virtual void editEntry(int sid) = 0;
    virtual void deleteEntry(int sid) = 0;
    // Hands one usage event to the statistics manager.
    virtual void reportUsage(const QString &buttonName, const QString &status) = 0;

    TargetListSetup setup;
    QLabel *labelTitle = nullptr;
    QLineEdit *lineEditFilter = nullptr;
    QToolButton *btnFilter = nullptr;
    QPushButton *btnAdd = nullptr;
    QTableWidget *table = nullptr;
    QPointer<QDialog> modifyDialog;
    Util util;
    WidgetUtil widgetUtil;
    TableUtil tableUtil;
    QList<QComboBox *> comboBoxList;
    QList<QToolButton *> settingButtonList;
    QList<QAction *> editActionList;
    QList<QAction *> deleteActionList;
    QActionGroup *editActionGroup = nullptr;
    QActionGroup *deleteActionGroup = nullptr;
    QFrame *filterWidget = nullptr;
    QMap<QString, int> filterCheckMap;
    // When set (and owned) by the concrete dialog, every Enable combo box
    // shares it; otherwise each box gets one of its own.
    QStyledItemDelegate *comboDelegate = nullptr;
    QString statName;

private:
    void loadForm();
    void createFilterWidget();
    // Out of the action groups and cut from the dialog now, deleteLater().
    void discardRow(QAction *edit, QAction *remove, QComboBox *combo, QToolButton *button);
    void handleEditAction(QAction *action);
    void handleDeleteAction(QAction *action);
    void handleClickStatistics();
    void handleItemEntered(QTableWidgetItem *item);
};
