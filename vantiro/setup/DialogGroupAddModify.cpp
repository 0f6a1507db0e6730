/*
 * Takes a group name from one field and sends it to the opener as an add or rename request through
 * the requestGroupChange signal. The answer comes back through receiveGroupChangeResult, which
 * closes the dialog on success and otherwise leaves it open with the typed text. For a rename the
 * opener must call setEditMode(true) and setGroup before OK is pressed, because checkGroupName
 * reads both when it builds the request.
 */
#include "DialogGroupAddModify.h"

#include "GroupDialogSupport.h"

#include <AppLog.h>
#include <AppUiLoader.h>
#include <EditType.h>
#include <FormChild.h>
#include <GoogleAnalyticsManager.h>
#include <HeldFolder.h>
#include <WidgetUtil.h>
#include <WindowTitle.h>

#include <QLabel>
#include <QLineEdit>
#include <QRect>
#include <QToolButton>

DialogGroupAddModify::DialogGroupAddModify(QWidget *parent) : QDialog(parent)
{
    GroupDialogSupport::ensureResources();
    QWidget *form = AppUiLoader::loadForm(this, QStringLiteral("DialogGroupAddModify"));
    findWidgets(form);
    WindowTitle::set(this, labelTitleText);
    // setWindowFlags replaces the whole set of flags, and CustomizeWindowHint turns off the
    // default decorations, so the title and the close button have to be listed to be there.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    // Names are plain text, whatever they hold.
    labelTitleText->setTextFormat(Qt::PlainText);
    lineEditGroupName->setMaxLength(32);
    lineEditGroupName->clear();
    applyFonts();

    // Connected before checkGroupName on purpose of order: Qt runs slots in the order of their
    // connection, so the click is counted before a message box opens or the dialog closes.
    connect(toolButtonOK, &QToolButton::clicked, this, [this] { sendButtonClicked(QStringLiteral("OK")); });
    // editingFinished comes on Return and also when the field loses the focus, so it may only feed
    // the statistics. A request tied to it would go out as soon as the user tabs away.
    connect(lineEditGroupName, &QLineEdit::editingFinished, this,
            [this] { sendButtonClicked(QStringLiteral("Edit")); });
    connect(toolButtonOK, &QToolButton::clicked, this, &DialogGroupAddModify::checkGroupName);
    // Return in the name field is the OK button.
    connect(lineEditGroupName, &QLineEdit::returnPressed, toolButtonOK, &QToolButton::click);
    lineEditGroupName->setFocus(Qt::OtherFocusReason);
}

DialogGroupAddModify::~DialogGroupAddModify()
{
    // A window taken down while shown reports its focused field's leaving only
    // later, in QWidget's destructor.
    WidgetUtil::cutChildLinks(this);
}

void DialogGroupAddModify::findWidgets(QWidget *form)
{
    FormChild formChildren(form, this,
                           QStringLiteral("DialogGroupAddModify::DialogGroupAddModify ; no widget %1"),
                           FormChild::Missing::StandIn);
    labelTitleText = formChildren.get<QLabel>("labelTitleText");
    labelGroupNameText = formChildren.get<QLabel>("labelGroupNameText");
    lineEditGroupName = formChildren.get<QLineEdit>("lineEditGroupName");
    toolButtonOK = formChildren.get<QToolButton>("toolButtonOK");
}

void DialogGroupAddModify::applyFonts()
{
    const double scale = Util::getAppScale();
    util.setLanguageFont(labelTitleText, 14 * scale);
    util.setLanguageFont(lineEditGroupName, 14 * scale);
    util.setLanguageFont(labelGroupNameText, 12 * scale);
    util.setLanguageFont(toolButtonOK, 12 * scale);
}

void DialogGroupAddModify::sendButtonClicked(const QString &suffix)
{
    // gaManager may be null, in which case clicks are simply not counted.
    if (gaManager)
        gaManager->sendButtonClicked(gaPrefix + suffix, QString());
}

void DialogGroupAddModify::setTitle(const QString &title)
{
    labelTitleText->setText(title);
    WindowTitle::set(this, title);
}

void DialogGroupAddModify::setEditMode(bool on)
{
    editing = on;
}

// Copies just the four fields named here; the other fields of editedGroup keep their defaults. The
// gid, ownCamera and gOrder go back out unchanged with a rename, so the receiver can find the
// group and its owner and order survive.
void DialogGroupAddModify::setGroup(const PTZGroup &group)
{
    editedGroup.gid = group.gid;
    editedGroup.groupName = group.groupName;
    editedGroup.ownCamera = group.ownCamera;
    editedGroup.gOrder = group.gOrder;
}

void DialogGroupAddModify::setGroupName(const QString &name)
{
    lineEditGroupName->setText(name);
    // A rename starts with the old name selected, so typing replaces it.
    lineEditGroupName->selectAll();
}

// Builds the request from the field and the edit mode. The dialog stays open after the signal;
// only receiveGroupChangeResult closes it on success.
void DialogGroupAddModify::checkGroupName()
{
    // As typed: a name of spaces is the main page's to judge.
    const QString name = lineEditGroupName->text();
    appLog(7,
           QStringLiteral("[%1]groupNameInput=[%2] groupNameSize=[%3]")
               .arg(QStringLiteral("DialogGroupAddModify::checkGroupName"), HeldFolder::printableName(name))
               .arg(name.size()));
    if (name.isEmpty()) {
        WidgetUtil::showMessage(tr("Error"), tr("Please enter your group name."), this);
        return;
    }
    // For an add the gid, owner and order keep the defaults of PTZGroup; for a rename they come
    // from setGroup.
    PTZGroup group;
    if (editing) {
        group.gid = editedGroup.gid;
        group.ownCamera = editedGroup.ownCamera;
        group.gOrder = editedGroup.gOrder;
    }
    group.groupName = name;
    // The message points at the local group, so whoever receives the signal must read or copy it
    // before emit returns. A queued connection would leave a dangling pointer.
    MsgStruct msg;
    msg.wndUid = MsgPoster::GroupNameDialog;
    msg.msgType = MsgKind::GroupEdit;
    msg.subMsgType = editing ? EditModify : EditAdd;
    msg.data = &group;
    emit requestGroupChange(msg);
}

void DialogGroupAddModify::receiveGroupChangeResult(MsgStruct requestMsg, bool result, QString errorMsg)
{
    // A request without data is tolerated: it is handled as gid 0 with an empty name.
    const auto *group = static_cast<const PTZGroup *>(requestMsg.data);
    const int gid = group ? group->gid : 0;
    const QString name = group ? group->groupName : QString();
    appLog(7, QStringLiteral("[%1]modify group gid=[%2]name=[%3] editType=[%4] result=[%5] error=[%6]")
                  .arg(QStringLiteral("DialogGroupAddModify::receiveGroupChangeResult"))
                  .arg(gid)
                  .arg(HeldFolder::printableName(name))
                  .arg(requestMsg.subMsgType)
                  .arg(result)
                  .arg(errorMsg));
    if (result) {
        // Stored before done(), since the opener reads getGroupName once exec() returns. The name
        // comes from the request and not from the field, so it is the one that was accepted.
        acceptedName = name;
        done(ResultAccepted);
        return;
    }
    WidgetUtil::showMessage(tr("Error"), errorMsg, this);
    appLog(7, QStringLiteral("[%1]Fail where gid=[%2] groupName=[%3] edidType=[%4]errorMsg=[%5]")
                  .arg(QStringLiteral("DialogGroupAddModify::receiveGroupChangeResult"))
                  .arg(gid)
                  .arg(HeldFolder::printableName(name))
                  .arg(requestMsg.subMsgType)
                  .arg(errorMsg));
}

void DialogGroupAddModify::systemResolutionChange(QRect geometry)
{
    Q_UNUSED(geometry)
    applyFonts();
}
