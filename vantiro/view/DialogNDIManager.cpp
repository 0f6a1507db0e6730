#include "DialogNDIManager.h"

#include "DialogNDIGroupEdit.h"

#include <QActionGroup>

DialogNDIManager::DialogNDIManager(QWidget *parent) : QDialog(parent) {}

DialogNDIManager::~DialogNDIManager()
{
    delete editGroup;
    delete deleteGroup;
}

bool DialogNDIManager::eventFilter(QObject *watched, QEvent *event)
{
    return QDialog::eventFilter(watched, event);
}

void DialogNDIManager::handleGroupInfoChange()
{
    done(0);
}

void DialogNDIManager::handleAddGroup() {}
void DialogNDIManager::handleEditGroup(QAction *action)
{
    Q_UNUSED(action);
}
void DialogNDIManager::handleDeleteGroup(QAction *action)
{
    Q_UNUSED(action);
}
void DialogNDIManager::fillTable() {}
void DialogNDIManager::addRow(const NDIGroupInfo &group)
{
    Q_UNUSED(group);
}
int DialogNDIManager::rowOfName(const QString &name) const
{
    Q_UNUSED(name);
    return -1;
}
void DialogNDIManager::setCellText(int row, int column, const QString &text)
{
    Q_UNUSED(row);
    Q_UNUSED(column);
    Q_UNUSED(text);
}
NDIGroupInfo DialogNDIManager::groupOf(int uid) const
{
    Q_UNUSED(uid);
    return NDIGroupInfo();
}
