#pragma once

#include "DialogNDIGroupEdit.h"

#include <NDIGroupInfo.h>

#include <QDialog>
#include <QList>
#include <QPointer>

#include <memory>

class DialogNDIGroupEdit;
class QAction;
class QActionGroup;
class QLabel;
class QPushButton;
class QTableWidget;
class QToolButton;
class WidgetUtil;

// The NDI manager: the table of NDI groups with name and remark, "Add", and per
// row a menu with "Edit" and "Delete"; every change goes through
// NDIHandler::editNDIGroupInfo. The setup pages run it modally, with
// NDIHandler::emitNDIGroupInfoChange connected to handleGroupInfoChange.
class DialogNDIManager : public QDialog
{
    Q_OBJECT

public:
    explicit DialogNDIManager(QWidget *parent = nullptr);
    ~DialogNDIManager() override;

    QTableWidget *table() const { return tableWidgetGroup; }
    QPushButton *addButton() const { return btnAddGroup; }
    // The row menus' buttons and actions, in row order ("Public" has a hidden button).
    QList<QToolButton *> rowButtons() const { return settingButtons; }
    QList<QAction *> editActions() const { return editActionList; }
    QList<QAction *> deleteActions() const { return deleteActionList; }
    // The editor open now; null when none.
    DialogNDIGroupEdit *openEditor() const { return editor; }

    bool eventFilter(QObject *watched, QEvent *event) override;

public slots:
    // A group was added by the system: the open editor closes, a warning is
    // shown and the manager closes with 0.
    void handleGroupInfoChange();
    void handleAddGroup();
    void handleEditGroup(QAction *action);
    void handleDeleteGroup(QAction *action);

private:
    void fillTable();
    void addRow(const NDIGroupInfo &group);
    int rowOfName(const QString &name) const;
    void setCellText(int row, int column, const QString &text);
    NDIGroupInfo groupOf(int uid) const;

    QWidget *form = nullptr;
    QLabel *labelTitle = nullptr;
    QPushButton *btnAddGroup = nullptr;
    QTableWidget *tableWidgetGroup = nullptr;
    QList<QToolButton *> settingButtons;
    QList<QAction *> editActionList;
    QList<QAction *> deleteActionList;
    QActionGroup *editGroup = nullptr;   // no parent; deleted here
    QActionGroup *deleteGroup = nullptr; // no parent; deleted here
    QPointer<DialogNDIGroupEdit> editor;
    std::unique_ptr<WidgetUtil> widgetUtil; // owns the table's no-focus delegate
};
