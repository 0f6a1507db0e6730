#pragma once

#include "DialogGroupAddModify.h"

#include <MsgStruct.h>
#include <PTZGroup.h>

#include <Util.h>
#include <WidgetUtil.h>

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QReadWriteLock>
#include <QString>

class DataHandler;
class DialogGroupAddModify;
class MsgHandler;
class QLabel;
class QTableWidget;
class QToolButton;
class SettingUtil;

// The group list of the device setup page: a table of the groups with Add,
// Edit and Delete. It never writes the data model: each change is a request
// (msgType 2) relayed to the main page, and the list here follows only the
// accepted answers. Add and Edit go through a DialogGroupAddModify, of which
// at most one exists at a time. GUI thread only; the list's lock guards
// copies taken while it changes.
class DialogModifyGroup : public QDialog
{
    Q_OBJECT

public:
    DialogModifyGroup(QList<PTZGroup> groups, QWidget *parent = nullptr);
    ~DialogModifyGroup() override;

    // Applies an accepted change (an EditType) to the list.
    void modifyGroupData(int editType, PTZGroup group);

    // For checks.
    QList<PTZGroup> getGroups();
    int getSelectedRow() const { return selectedRow; }
    DialogGroupAddModify *nameDialog() const { return groupAddModify; }

signals:
    void requestGroupChange(MsgStruct requestMsg);
    void replyGroupChangeResult(MsgStruct requestMsg, bool result, QString errorMsg);

public slots:
    void selectGroupTable();
    void addGroup();
    void editGroup();
    void deleteGroup();
    void handleGroupChange(MsgStruct requestMsg);
    void receiveGroupChangeResult(MsgStruct requestMsg, bool result, QString errorMsg);

private:
    void findWidgets(QWidget *form);
    void applyFonts();
    void fillTable();
    void setupHeader();
    // Deletes the previous name dialog and makes a new one, connected.
    DialogGroupAddModify *newNameDialog(const QString &title, bool editing);
    void detachNameDialog();
    void dropNameDialog();
    // Runs the name dialog: an accepted name redraws the table; otherwise the
    // abort line is logged and the dialog is kept detached.
    void runNameDialog(DialogGroupAddModify *dialog, const QString &abortLine);
    int findGroupByName(const QString &name);
    void sendButtonClicked(const QString &suffix);

    Util util;
    WidgetUtil widgetUtil;
    QReadWriteLock groupsLock;
    QList<PTZGroup> groups;
    int selectedRow = -1;
    QPointer<DialogGroupAddModify> groupAddModify;
    QMetaObject::Connection selectionConnection;

    SettingUtil *settingUtil = nullptr;
    DataHandler *dataHandler = nullptr;
    MsgHandler *msgHandler = nullptr;
    const QString gaPrefix = QStringLiteral("DialogGroup");

    QLabel *labelTitleText = nullptr;
    QTableWidget *tableWidgetGroup = nullptr;
    QToolButton *toolButtonAddGroup = nullptr;
    QToolButton *toolButtonEditGroup = nullptr;
    QToolButton *toolButtonDeleteGroup = nullptr;
};
