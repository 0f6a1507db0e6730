// The group dialogs: the group list with add, rename and delete, the
// group-name dialog, and adding existing devices to a group. Each dialog is
// wired to the setup frame's request-and-reply cycle; the requests are
// answered over the real data model (a fresh SQLite file) by a responder that
// checks what the main page checks. Questions are answered with a click on
// their buttons; a delete is asked for with clicks on the row and on Delete.
#include "SetupFrameKit.h"
#include "SetupRequestResponder.h"

#include <AppGlobals.h>
#include <CheckboxHeader.h>
#include <DataHandler.h>
#include <DeviceChangeList.h>
#include <DialogAddGroupDevice.h>
#include <DialogGroupAddModify.h>
#include <DialogModifyGroup.h>
#include <DialogShowMessage.h>
#include <DialogShowYesNoMessage.h>
#include <EditType.h>
#include <ModalAnswerer.h>
#include <MsgHandler.h>
#include <PTZOrder.h>
#include <SettingUtil.h>
#include <SetupRequestCycle.h>
#include <StackedWidgetSetup.h>
#include <TemplateUtil.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <memory>

using namespace SetupFrameKit;

namespace {

const QString NameTaken = QStringLiteral("Your group name is already taken. Please choose another one.");
const QString GroupFull =
    QStringLiteral("The number of devices in a group exceeds the maximum number supported (max. 16).");

// Handles every modal window as it shows: notes it as "class|title|text" and
// runs the next scripted action on it; without one, message boxes are
// answered with OK and any other dialog is closed.
class ModalScript : public QObject
{
public:
    using Action = std::function<void(QWidget *)>;
    ModalScript()
    {
        connect(&timer, &QTimer::timeout, this, &ModalScript::tick);
        timer.start(5);
    }
    void then(Action action) { actions << std::move(action); }
    QStringList seen;
    QList<QPointer<QWidget>> windows;
    QList<QWidget *> parents; // each window's parent as it showed

private:
    void tick()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || handled.contains(modal))
            return;
        handled << modal;
        windows << modal;
        parents << modal->parentWidget();
        auto *title = modal->findChild<QLabel *>(QStringLiteral("labelTitleText"));
        auto *text = modal->findChild<QLabel *>(QStringLiteral("labelMessageText"));
        seen << QStringLiteral("%1|%2|%3")
                    .arg(QLatin1String(modal->metaObject()->className()), title ? title->text() : QString(),
                         text ? text->text() : QString());
        if (!actions.isEmpty()) {
            actions.takeFirst()(modal);
            return;
        }
        auto *dialog = qobject_cast<QDialog *>(modal);
        if (qobject_cast<DialogShowYesNoMessage *>(modal))
            ModalAnswerer::clickAnswer(modal, true);
        else if (qobject_cast<DialogShowMessage *>(modal))
            dialog->done(1);
        else if (dialog)
            dialog->reject();
    }
    QTimer timer;
    QList<Action> actions;
    QList<QPointer<QWidget>> handled;
};

// Types a name into the open name dialog and presses OK.
ModalScript::Action typeName(const QString &name)
{
    return [name](QWidget *modal) {
        auto *edit = modal->findChild<QLineEdit *>(QStringLiteral("lineEditGroupName"));
        edit->clear();
        QTest::keyClicks(edit, name);
        QTimer::singleShot(
            0, modal, [modal] { modal->findChild<QToolButton *>(QStringLiteral("toolButtonOK"))->click(); });
    };
}

ModalScript::Action answerYesNo(bool yes)
{
    return [yes](QWidget *modal) { ModalAnswerer::clickAnswer(modal, yes); };
}

// The operator's clicks: on a row's name, on a button.
void clickRow(QTableWidget *table, int row)
{
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier,
                      table->visualItemRect(table->item(row, 1)).center());
}

void clickButton(QAbstractButton *button)
{
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
}

// Usage events since the capture was cleared: "ButtonName" or "ButtonName/Status".
QStringList usageEvents(const TestLogCapture &capture)
{
    const QString prefix = QStringLiteral("GoogleAnalyticsManager::makeGABody ");
    QStringList names;
    for (const QString &text : capture.texts()) {
        if (!text.startsWith(prefix))
            continue;
        const QJsonObject body = QJsonDocument::fromJson(text.mid(prefix.size()).toUtf8()).object();
        const QJsonObject params = body.value(QStringLiteral("events"))
                                       .toArray()
                                       .at(0)
                                       .toObject()
                                       .value(QStringLiteral("params"))
                                       .toObject();
        QString name = params.value(QStringLiteral("ButtonName")).toString();
        if (params.contains(QStringLiteral("Status")))
            name += QLatin1Char('/') + params.value(QStringLiteral("Status")).toString();
        names << name;
    }
    return names;
}

QStringList columnTexts(QTableWidget *table, int column)
{
    QStringList texts;
    for (int row = 0; row < table->rowCount(); ++row)
        texts << (table->item(row, column) ? table->item(row, column)->text() : QString());
    return texts;
}

QList<PTZGroup> namedGroups(int count)
{
    QList<PTZGroup> groups;
    for (int i = 1; i <= count; ++i) {
        PTZGroup group;
        group.gid = i;
        group.groupName = QStringLiteral("G%1").arg(i);
        groups << group;
    }
    return groups;
}

} // namespace

class TestGroupDialogs : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void forms_data();
    void forms();
    void groupLimit_data();
    void groupLimit();
    void nameEntry_data();
    void nameEntry();
    void nameByKeyboard_data();
    void nameByKeyboard();
    void renameAndAdd_data();
    void renameAndAdd();
    void deleteRow_data();
    void deleteRow();
    void cancelledNameDialog();
    void runThroughFrame();
    void groupUsageEvents();
    void groupListByKeyboard_data();
    void groupListByKeyboard();

    void wholeGroup();
    void headerBox();
    void filter();
    void perGroupLimit_data();
    void perGroupLimit();
    void nothingLeftToAdd();
    void unknownGroup();
    void busNotices();
    void markupShownAsText();
    void addDeviceUsageEvents();

private:
    // Wires a dialog to the frame as the frame's dialog runner does.
    template<class D>
    void wire(D *dialog, void (D::*requestSignal)(MsgStruct), int msgType,
              void (D::*replySlot)(MsgStruct, bool, QString))
    {
        connect(dialog, requestSignal, frame, &StackedWidgetSetup::handleDataChange, Qt::DirectConnection);
        connect(frame, SetupRequestCycle::replySignalFor(msgType), dialog, replySlot, Qt::DirectConnection);
    }
    // The main page's checks and writes, over the model.
    void answerLikeMainPage();
    int addDevice(const QString &name, const QString &ip, const QString &mac);
    QList<PTZGroup> storedGroups() { return model.model()->getPTZGroupList(); }

    ModelRig model;
    StackedWidgetSetup *frame = nullptr;
    SetupRequestResponder *responder = nullptr;
    std::shared_ptr<bool> refuseDelete = std::make_shared<bool>(false);
    int previousResolution = 1080;
};

void TestGroupDialogs::init()
{
    previousResolution = appResolution;
    appResolution = 1080;
    QVERIFY(model.open());
    frame = new StackedWidgetSetup(nullptr);
    responder = new SetupRequestResponder(frame);
    *refuseDelete = false;
    answerLikeMainPage();
}

void TestGroupDialogs::cleanup()
{
    delete responder;
    responder = nullptr;
    delete frame;
    frame = nullptr;
    model.close();
    appResolution = previousResolution;
}

int TestGroupDialogs::addDevice(const QString &name, const QString &ip, const QString &mac)
{
    PTZDevice device;
    device.cameraName = name;
    device.cameraIP = ip;
    device.cameraMAC = mac;
    return model.model()->addDevice(device) ? device.did : -1;
}

void TestGroupDialogs::answerLikeMainPage()
{
    auto refusal = std::make_shared<QString>();
    DataHandler *data = model.model();
    auto refuseDeleteFlag = refuseDelete;
    responder->setApply(
        [data, refusal, refuseDeleteFlag](SetupRequestResponder::Request &request, MsgStruct &msg) {
            refusal->clear();
            if (msg.msgType == MsgKind::GroupEdit) {
                auto *group = static_cast<PTZGroup *>(msg.data);
                for (const PTZGroup &stored : data->getPTZGroupList()) {
                    if (msg.subMsgType != EditDelete && stored.groupName == group->groupName &&
                        stored.gid != group->gid)
                        *refusal = NameTaken;
                }
                if (!refusal->isEmpty())
                    return;
                if (msg.subMsgType == EditAdd)
                    data->addGroup(*group); // the stored gid goes back into the request
                else if (msg.subMsgType == EditModify)
                    data->modifyGroup(*group);
                else if (*refuseDeleteFlag)
                    *refusal = QStringLiteral("Fetch database error.");
                request.group = *group;
            } else if (msg.msgType == MsgKind::GroupDevices) {
                const auto *additions = static_cast<QList<GroupDeviceInfo> *>(msg.data);
                if (additions->isEmpty()) {
                    *refusal = QStringLiteral("Fetch database error.");
                    return;
                }
                const int gid = additions->first().gid;
                const int count = data->getGroupDeviceIdList(gid).size();
                if (count + additions->size() > 16) {
                    *refusal = GroupFull;
                    return;
                }
                int position = count + 1;
                for (const GroupDeviceInfo &info : *additions) {
                    PTZOrder order;
                    order.gid = gid;
                    order.did = info.did;
                    order.dOrder = position++;
                    data->addOrder(order);
                }
            }
        });
    responder->setScript([refusal](const SetupRequestResponder::Request &) {
        SetupRequestResponder::Answer answer;
        answer.result = refusal->isEmpty();
        answer.text = *refusal;
        return answer;
    });
}

// ---- the group list and the name dialog ----

void TestGroupDialogs::forms_data()
{
    QTest::addColumn<int>("resolution");
    QTest::addColumn<QList<int>>("groupWidths");
    QTest::addColumn<QList<int>>("deviceWidths");
    QTest::newRow("1080") << 1080 << QList<int>{70, 260} << QList<int>{71, 261, 261, 71};
    QTest::newRow("720") << 720 << QList<int>{55, 55} << QList<int>{55, 171, 171, 55};
}

void TestGroupDialogs::forms()
{
    QFETCH(int, resolution);
    QFETCH(QList<int>, groupWidths);
    QFETCH(QList<int>, deviceWidths);
    appResolution = resolution;
    TestLogCapture capture;
    DialogModifyGroup groupList(namedGroups(2), nullptr);
    DialogGroupAddModify nameDialog(nullptr);
    DialogAddGroupDevice addDevices(namedGroups(1), {}, nullptr);
    for (const QString &line : capture.texts())
        QVERIFY2(!line.contains(QLatin1String("no widget")), qPrintable(line));
    for (const char *name : {"labelTitleText", "tableWidgetGroup", "toolButtonAddGroup",
                             "toolButtonEditGroup", "toolButtonDeleteGroup"})
        QVERIFY2(groupList.findChild<QWidget *>(QLatin1String(name)), name);
    auto *table = groupList.findChild<QTableWidget *>("tableWidgetGroup");
    QCOMPARE(table->rowCount(), 2);
    QCOMPARE(columnTexts(table, 0), (QStringList{"1", "2"}));
    QCOMPARE(columnTexts(table, 1), (QStringList{"G1", "G2"}));
    QCOMPARE(table->horizontalHeaderItem(0)->text(), QString("Index"));
    QCOMPARE(table->columnWidth(0), groupWidths.at(0));
    QCOMPARE(table->rowHeight(0), Util::getRowHeight());
    QVERIFY(!groupList.findChild<QToolButton *>("toolButtonEditGroup")->isEnabled());
    QVERIFY(!groupList.findChild<QToolButton *>("toolButtonDeleteGroup")->isEnabled());
    QVERIFY(groupList.findChild<QToolButton *>("toolButtonAddGroup")->isEnabled());

    for (const char *name : {"labelTitleText", "labelGroupNameText", "lineEditGroupName", "toolButtonOK"})
        QVERIFY2(nameDialog.findChild<QWidget *>(QLatin1String(name)), name);
    auto *edit = nameDialog.findChild<QLineEdit *>("lineEditGroupName");
    QCOMPARE(edit->maxLength(), 32);
    QVERIFY(edit->text().isEmpty());
    // 14 and 12 points at the layout's scale, as the program sets them.
    QLabel reference14, reference12;
    Util util;
    util.setLanguageFont(&reference14, 14 * Util::getAppScale());
    util.setLanguageFont(&reference12, 12 * Util::getAppScale());
    QCOMPARE(edit->font().pointSizeF(), reference14.font().pointSizeF());
    QCOMPARE(nameDialog.findChild<QToolButton *>("toolButtonOK")->font().pointSizeF(),
             reference12.font().pointSizeF());

    for (const char *name : {"labelTitleText", "lineEditFilter", "comboBoxFilterList",
                             "tableWidgetGroupDeviceList", "toolButtonCancelDevice", "toolButtonSaveDevice"})
        QVERIFY2(addDevices.findChild<QWidget *>(QLatin1String(name)), name);
    auto *devices = addDevices.findChild<QTableWidget *>("tableWidgetGroupDeviceList");
    QCOMPARE(devices->columnCount(), 4);
    for (int column = 0; column < 4; ++column)
        QCOMPARE(devices->columnWidth(column), deviceWidths.at(column));
    QCOMPARE(devices->horizontalHeader()->minimumSectionSize(), 50);
    auto *combo = addDevices.findChild<QComboBox *>("comboBoxFilterList");
    QCOMPARE(combo->count(), 3);
    QCOMPARE(combo->itemText(1), QString("MAC Address"));
    QCOMPARE(addDevices.findChild<QLineEdit *>("lineEditFilter")->placeholderText(), QString("Search"));
    QVERIFY(!addDevices.findChild<QToolButton *>("toolButtonSaveDevice")->isEnabled());

    // Pictures of the three dialogs on request.
    const QString grabDir = qEnvironmentVariable("GROUP_DIALOGS_GRAB_DIR");
    if (!grabDir.isEmpty()) {
        nameDialog.setTitle(QStringLiteral("Add Group"));
        nameDialog.setGroupName(QStringLiteral("Lobby"));
        PTZDevice device;
        device.did = 1;
        device.cameraName = QStringLiteral("Entrance");
        device.cameraIP = QStringLiteral("127.0.0.11");
        device.cameraMAC = QStringLiteral("00:1B:2C:3D:4E:5F");
        DialogAddGroupDevice filled(namedGroups(1), {device}, nullptr);
        filled.setGroupId(1);
        filled.showDevices(DialogAddGroupDevice::FilterAll);
        const QString suffix = QString::number(resolution);
        QList<QPair<QWidget *, QString>> shots = {{&groupList, "DialogModifyGroup"},
                                                  {&nameDialog, "DialogGroupAddModify"},
                                                  {&filled, "DialogAddGroupDevice"}};
        for (const auto &shot : shots) {
            shot.first->show();
            QVERIFY(QTest::qWaitForWindowExposed(shot.first));
            QVERIFY(
                shot.first->grab().save(QStringLiteral("%1/%2_%3.png").arg(grabDir, shot.second, suffix)));
            shot.first->hide();
        }
    }
}

void TestGroupDialogs::groupLimit_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("shown");
    QTest::newRow("64") << 64
                        << "DialogShowMessage|Error|The number of group exceeds the maximum number supported "
                           "(max. 64).";
    QTest::newRow("63") << 63 << "DialogGroupAddModify|Add Group|";
}

void TestGroupDialogs::groupLimit()
{
    QFETCH(int, count);
    QFETCH(QString, shown);
    for (int i = 1; i <= count; ++i)
        QVERIFY(model.model()->addGroup(
            *std::make_unique<PTZGroup>(PTZGroup{0, QStringLiteral("G%1").arg(i), {}, 0})));
    DialogModifyGroup dialog(storedGroups(), nullptr);
    QCOMPARE(dialog.getGroups().size(), count);
    wire(&dialog, &DialogModifyGroup::requestGroupChange, MsgKind::GroupEdit,
         &DialogModifyGroup::receiveGroupChangeResult);
    ModalScript script;
    dialog.findChild<QToolButton *>("toolButtonAddGroup")->click();
    QCOMPARE(script.seen, QStringList{shown});
    QCOMPARE(responder->requestCount(), 0);
}

void TestGroupDialogs::nameEntry_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("sent");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("empty") << "" << QString()
                           << QStringList{"DialogShowMessage|Error|Please enter your group name."};
    QTest::newRow("spaces") << "   "
                            << "   " << QStringList{};
    QTest::newRow("33 characters") << QString(33, 'x') << QString(32, 'x') << QStringList{};
    QTest::newRow("markup") << "<b>B</b>"
                            << "<b>B</b>" << QStringList{};
}

void TestGroupDialogs::nameEntry()
{
    QFETCH(QString, typed);
    QFETCH(QString, sent);
    QFETCH(QStringList, shown);
    TestLogCapture capture;
    DialogGroupAddModify dialog(nullptr);
    wire(&dialog, &DialogGroupAddModify::requestGroupChange, MsgKind::GroupEdit,
         &DialogGroupAddModify::receiveGroupChangeResult);
    dialog.setTitle(QStringLiteral("Add Group"));
    QSignalSpy finished(&dialog, &QDialog::finished);
    ModalScript script;
    QTest::keyClicks(dialog.findChild<QLineEdit *>("lineEditGroupName"), typed);
    dialog.findChild<QToolButton *>("toolButtonOK")->click();
    QCOMPARE(script.seen, shown);
    QVERIFY(linesAt(capture, 7)
                .contains(QStringLiteral(
                              "[DialogGroupAddModify::checkGroupName]groupNameInput=[%1] groupNameSize=[%2]")
                              .arg(sent.isNull() ? QString() : sent)
                              .arg(sent.size())));
    if (sent.isNull()) {
        QCOMPARE(responder->requestCount(), 0);
        return;
    }
    QCOMPARE(responder->requestCount(), 1);
    const SetupRequestResponder::Request request = responder->requests().first();
    QCOMPARE(request.msg.wndUid, 12);
    QCOMPARE(request.msg.msgType, 2);
    QCOMPARE(request.msg.subMsgType, 0);
    QVERIFY(request.msg.msgTime.isNull());
    QCOMPARE(request.group.groupName, sent);
    QCOMPARE(request.group.ownCamera, QString());
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), 80);
    QCOMPARE(dialog.getGroupName(), sent);
    QCOMPARE(storedGroups().size(), 1);
    QCOMPARE(storedGroups().first().groupName, sent);
}

void TestGroupDialogs::nameByKeyboard_data()
{
    QTest::addColumn<QString>("oldName");
    QTest::newRow("add") << QString();
    QTest::newRow("rename") << "Old";
}

// Keys typed as soon as the name dialog is up land in its name field (a
// rename's old name is replaced), and Return is its OK button.
void TestGroupDialogs::nameByKeyboard()
{
    QFETCH(QString, oldName);
    PTZGroup group;
    if (!oldName.isEmpty()) {
        group.gid = model.addGroup(oldName, {});
        QVERIFY(group.gid > 0);
        group.groupName = oldName;
    }
    DialogGroupAddModify dialog(nullptr);
    wire(&dialog, &DialogGroupAddModify::requestGroupChange, MsgKind::GroupEdit,
         &DialogGroupAddModify::receiveGroupChangeResult);
    if (!oldName.isEmpty()) {
        dialog.setTitle(QStringLiteral("Edit Group"));
        dialog.setEditMode(true);
        dialog.setGroup(group);
        dialog.setGroupName(oldName);
    } else {
        dialog.setTitle(QStringLiteral("Add Group"));
    }
    QSignalSpy finished(&dialog, &QDialog::finished);
    dialog.show();
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    for (const char c : QByteArray("Hall"))
        QTest::keyClick(dialog.windowHandle(), c);
    QTest::keyClick(dialog.windowHandle(), Qt::Key_Return);
    QCOMPARE(responder->requestCount(), 1);
    QCOMPARE(responder->requests().first().group.groupName, QStringLiteral("Hall"));
    QCOMPARE(responder->requests().first().msg.subMsgType, oldName.isEmpty() ? 0 : 1);
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.at(0).at(0).toInt(), 80);
    QCOMPARE(storedGroups().size(), 1);
    QCOMPARE(storedGroups().first().groupName, QStringLiteral("Hall"));
}

void TestGroupDialogs::groupListByKeyboard_data()
{
    QTest::addColumn<int>("resolution");
    QTest::newRow("1080") << 1080;
    QTest::newRow("720") << 720;
}

// The group list by keyboard alone: Tab reaches the table, an arrow key
// chooses a group, and Tab goes on from the table to Add, Edit and Delete;
// Return on Edit opens the name dialog for the chosen group.
void TestGroupDialogs::groupListByKeyboard()
{
    QFETCH(int, resolution);
    appResolution = resolution;
    QVERIFY(model.addGroup("A", {}) > 0);
    QVERIFY(model.addGroup("B", {}) > 0);
    DialogModifyGroup dialog(storedGroups(), nullptr);
    wire(&dialog, &DialogModifyGroup::requestGroupChange, MsgKind::GroupEdit,
         &DialogModifyGroup::receiveGroupChangeResult);
    auto *table = dialog.findChild<QTableWidget *>("tableWidgetGroup");
    dialog.show();
    dialog.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    auto focusName = [&dialog] {
        return dialog.focusWidget() ? dialog.focusWidget()->objectName() : QString();
    };
    for (int i = 0; i < 6 && dialog.focusWidget() != table; ++i)
        QTest::keyClick(dialog.windowHandle(), Qt::Key_Tab);
    QCOMPARE(focusName(), QStringLiteral("tableWidgetGroup"));
    QTest::keyClick(dialog.windowHandle(), Qt::Key_Down);
    QCOMPARE(table->selectionModel()->selectedRows().size(), 1);
    const int chosen = table->selectionModel()->selectedRows().first().row();
    QStringList reached;
    for (int i = 0; i < 3; ++i) {
        QTest::keyClick(dialog.windowHandle(), Qt::Key_Tab);
        reached << focusName();
    }
    QCOMPARE(reached, (QStringList{"toolButtonAddGroup", "toolButtonEditGroup", "toolButtonDeleteGroup"}));
    QTest::keyClick(dialog.windowHandle(), Qt::Key_Backtab);
    QCOMPARE(focusName(), QStringLiteral("toolButtonEditGroup"));
    ModalScript script;
    QString edited;
    script.then([&edited](QWidget *modal) {
        edited = modal->findChild<QLineEdit *>(QStringLiteral("lineEditGroupName"))->text();
        static_cast<QDialog *>(modal)->reject();
    });
    QTest::keyClick(dialog.windowHandle(), Qt::Key_Return);
    QCOMPARE(script.seen, QStringList{"DialogGroupAddModify|Edit Group|"});
    QCOMPARE(edited, table->item(chosen, 1)->text());
    QCOMPARE(responder->requestCount(), 0);
}

void TestGroupDialogs::renameAndAdd_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("names");
    // Row -1: Add.
    QTest::newRow("rename to another's name")
        << 0 << "B" << QStringList{"DialogGroupAddModify|Edit Group|", "DialogShowMessage|Error|" + NameTaken}
        << QStringList{"A", "B"};
    QTest::newRow("rename to its own name")
        << 1 << "B" << QStringList{"DialogGroupAddModify|Edit Group|"} << QStringList{"A", "B"};
    QTest::newRow("rename") << 0 << "C" << QStringList{"DialogGroupAddModify|Edit Group|"}
                            << QStringList{"C", "B"};
    QTest::newRow("add") << -1 << "C" << QStringList{"DialogGroupAddModify|Add Group|"}
                         << QStringList{"A", "B", "C"};
    QTest::newRow("add a taken name")
        << -1 << "A" << QStringList{"DialogGroupAddModify|Add Group|", "DialogShowMessage|Error|" + NameTaken}
        << QStringList{"A", "B"};
}

void TestGroupDialogs::renameAndAdd()
{
    QFETCH(int, row);
    QFETCH(QString, typed);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, names);
    QVERIFY(model.addGroup("A", {}) > 0);
    QVERIFY(model.addGroup("B", {}) > 0);
    DialogModifyGroup dialog(storedGroups(), nullptr);
    wire(&dialog, &DialogModifyGroup::requestGroupChange, MsgKind::GroupEdit,
         &DialogModifyGroup::receiveGroupChangeResult);
    auto *table = dialog.findChild<QTableWidget *>("tableWidgetGroup");
    ModalScript script;
    const bool refused = shown.size() > 1;
    QPointer<QWidget> nameDialog;
    script.then([&](QWidget *modal) {
        nameDialog = modal;
        typeName(typed)(modal);
    });
    if (refused) {
        // The refusal's box, then the name dialog, still open, is closed.
        script.then([&](QWidget *box) {
            QVERIFY(nameDialog && nameDialog->isVisible());
            QCOMPARE(nameDialog->findChild<QLineEdit *>("lineEditGroupName")->text(), typed);
            static_cast<QDialog *>(box)->done(1);
            QTimer::singleShot(0, nameDialog, [&] { static_cast<QDialog *>(nameDialog.data())->reject(); });
        });
    }
    if (row >= 0) {
        table->selectRow(row);
        QVERIFY(dialog.findChild<QToolButton *>("toolButtonEditGroup")->isEnabled());
        dialog.findChild<QToolButton *>("toolButtonEditGroup")->click();
    } else {
        dialog.findChild<QToolButton *>("toolButtonAddGroup")->click();
    }
    QCOMPARE(script.seen, shown);
    QCOMPARE(columnTexts(table, 1), names);
    QCOMPARE(responder->requestCount(), 1);
    QStringList stored;
    for (const PTZGroup &group : storedGroups())
        stored << group.groupName;
    QCOMPARE(stored, names);
    // The dialog's list follows the model, gids included.
    const QList<PTZGroup> listed = dialog.getGroups();
    QCOMPARE(listed.size(), storedGroups().size());
    for (int i = 0; i < listed.size(); ++i) {
        QCOMPARE(listed.at(i).gid, storedGroups().at(i).gid);
        QCOMPARE(listed.at(i).groupName, storedGroups().at(i).groupName);
    }
    if (row >= 0 && !refused)
        QCOMPARE(responder->requests().first().msg.subMsgType, 1);
    QCOMPARE(dialog.nameDialog() == nullptr, !refused);
}

void TestGroupDialogs::deleteRow_data()
{
    QTest::addColumn<bool>("refuse");
    QTest::newRow("accepted") << false;
    QTest::newRow("refused") << true;
}

void TestGroupDialogs::deleteRow()
{
    QFETCH(bool, refuse);
    *refuseDelete = refuse;
    QVERIFY(model.addGroup("A", {}) > 0);
    const int gidB = model.addGroup("B", {});
    QVERIFY(model.addGroup("C", {}) > 0);
    // A gid unlike the row's Index, so the question shows which one it names.
    QVERIFY(gidB > 0);
    QList<PTZGroup> groups = storedGroups();
    groups[1].gid = gidB;
    DialogModifyGroup dialog(groups, nullptr);
    wire(&dialog, &DialogModifyGroup::requestGroupChange, MsgKind::GroupEdit,
         &DialogModifyGroup::receiveGroupChangeResult);
    auto *table = dialog.findChild<QTableWidget *>("tableWidgetGroup");
    auto *remove = dialog.findChild<QToolButton *>("toolButtonDeleteGroup");
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    clickRow(table, 1);
    QCOMPARE(dialog.getSelectedRow(), 1);
    ModalScript script;
    clickButton(remove);
    QStringList expected{"DialogShowYesNoMessage|Delete Group|Are you sure to delete \nGroup ID=[2] \nGroup "
                         "Name=[B] \n"};
    if (refuse)
        expected << "DialogShowMessage|Error|Fetch database error.";
    QCOMPARE(script.seen, expected);
    QCOMPARE(responder->requestCount(), 1);
    const SetupRequestResponder::Request request = responder->requests().first();
    QCOMPARE(request.msg.wndUid, 14);
    QCOMPARE(request.msg.msgType, 2);
    QCOMPARE(request.msg.subMsgType, 2);
    QCOMPARE(request.group.gid, gidB);
    QVERIFY(!request.msg.msgTime.isNull());
    if (refuse) {
        // Shown without a parent.
        QCOMPARE(script.parents.at(1), nullptr);
        QCOMPARE(columnTexts(table, 1), (QStringList{"A", "B", "C"}));
        QCOMPARE(dialog.getSelectedRow(), 1);
        return;
    }
    QCOMPARE(columnTexts(table, 1), (QStringList{"A", "C"}));
    QCOMPARE(columnTexts(table, 0), (QStringList{"1", "2"}));
    QCOMPARE(dialog.getSelectedRow(), -1);
    QVERIFY(table->selectedItems().isEmpty());
    QVERIFY(!dialog.findChild<QToolButton *>("toolButtonEditGroup")->isEnabled());
    QVERIFY(!dialog.findChild<QToolButton *>("toolButtonDeleteGroup")->isEnabled());

    // Answering no sends nothing; nor does a stray Return, which the
    // question takes as Cancel.
    responder->clear();
    clickRow(table, 0);
    script.then(answerYesNo(false));
    clickButton(remove);
    QCOMPARE(responder->requestCount(), 0);
    QCOMPARE(table->rowCount(), 2);
    bool leftOpen = false;
    script.then([&leftOpen](QWidget *modal) {
        QWidget *focus = modal->focusWidget();
        QTest::keyClick(focus ? focus : modal, Qt::Key_Return);
        leftOpen = modal->isVisible();
        if (leftOpen)
            ModalAnswerer::clickAnswer(modal, true);
    });
    clickButton(remove);
    QVERIFY(!leftOpen);
    QCOMPARE(responder->requestCount(), 0);
    QCOMPARE(table->rowCount(), 2);
}

void TestGroupDialogs::cancelledNameDialog()
{
    QVERIFY(model.addGroup("A", {}) > 0);
    TestLogCapture capture;
    DialogModifyGroup dialog(storedGroups(), nullptr);
    wire(&dialog, &DialogModifyGroup::requestGroupChange, MsgKind::GroupEdit,
         &DialogModifyGroup::receiveGroupChangeResult);
    ModalScript script;
    dialog.findChild<QToolButton *>("toolButtonAddGroup")->click();
    QVERIFY(linesAt(capture, 4).contains("DialogModifyGroup::addGroup ; abort adding Group"));
    QPointer<DialogGroupAddModify> first = dialog.nameDialog();
    QVERIFY(first);
    // A later delete's refusal is shown once, by the list only.
    *refuseDelete = true;
    dialog.findChild<QTableWidget *>("tableWidgetGroup")->selectRow(0);
    dialog.findChild<QToolButton *>("toolButtonDeleteGroup")->click();
    QCOMPARE(script.seen.count("DialogShowMessage|Error|Fetch database error."), 1);
    QVERIFY(first);
    bool oldGoneFirst = false;
    script.then([&](QWidget *modal) {
        oldGoneFirst = !first;
        typeName("New")(modal);
    });
    dialog.findChild<QToolButton *>("toolButtonAddGroup")->click();
    QVERIFY(oldGoneFirst);
    QCOMPARE(columnTexts(dialog.findChild<QTableWidget *>("tableWidgetGroup"), 1), (QStringList{"A", "New"}));
    QVERIFY(!dialog.nameDialog());
}

void TestGroupDialogs::runThroughFrame()
{
    QVERIFY(model.addGroup("A", {}) > 0);
    auto *dialog = new DialogModifyGroup(storedGroups(), nullptr);
    QPointer<DialogModifyGroup> alive(dialog);
    QPointer<QDialog> holder;
    ModalScript script;
    script.then([](QWidget *modal) {
        QTimer::singleShot(0, modal, [modal] {
            modal->findChild<QToolButton *>(QStringLiteral("toolButtonAddGroup"))->click();
        });
    });
    script.then(typeName("Through"));
    bool listShown = false;
    // Back in the list once the name dialog closed: check and close it.
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
        if (alive && alive->getGroups().size() == 2 && !alive->nameDialog() && alive->isVisible()) {
            listShown = true;
            alive->reject();
        }
    });
    poll.start(10);
    SetupRequestCycle::runDialog(frame, dialog, holder, &DialogModifyGroup::requestGroupChange, MsgKind::GroupEdit,
                            &DialogModifyGroup::receiveGroupChangeResult);
    QVERIFY(listShown);
    QVERIFY(!alive);
    QCOMPARE(storedGroups().size(), 2);
    QCOMPARE(storedGroups().last().groupName, QString("Through"));
}

void TestGroupDialogs::groupUsageEvents()
{
    StatsRig stats;
    QVERIFY(model.addGroup("A", {}) > 0);
    DialogModifyGroup dialog(storedGroups(), nullptr);
    wire(&dialog, &DialogModifyGroup::requestGroupChange, MsgKind::GroupEdit,
         &DialogModifyGroup::receiveGroupChangeResult);
    TestLogCapture capture;
    ModalScript script;
    dialog.findChild<QTableWidget *>("tableWidgetGroup")->selectRow(0);
    script.then([](QWidget *modal) {
        auto *edit = modal->findChild<QLineEdit *>(QStringLiteral("lineEditGroupName"));
        emit edit->editingFinished();
        modal->findChild<QToolButton *>(QStringLiteral("toolButtonOK"))->click();
    });
    dialog.findChild<QToolButton *>("toolButtonEditGroup")->click();
    script.then(answerYesNo(false));
    dialog.findChild<QToolButton *>("toolButtonDeleteGroup")->click();
    dialog.findChild<QToolButton *>("toolButtonAddGroup")->click();
    // Every selection change counts, the table's refills included.
    QTRY_VERIFY_WITH_TIMEOUT(usageEvents(capture).contains("DialogGroupAdd"), 10000);
    const QStringList events = usageEvents(capture);
    QStringList others = events;
    others.removeAll("DialogGroupItemSelect");
    // The field may finish editing once more as the accepted dialog closes
    // (when it had the focus).
    const int okAt = others.indexOf("DialogEditGroupNameOK");
    if (okAt >= 0 && others.value(okAt + 1) == QLatin1String("DialogEditGroupNameEdit"))
        others.removeAt(okAt + 1);
    QCOMPARE(others, (QStringList{"DialogGroupEdit", "DialogEditGroupNameEdit", "DialogEditGroupNameOK",
                                  "DialogGroupDelete", "DialogGroupAdd"}));
    QCOMPARE(events.first(), QString("DialogGroupItemSelect"));
}

// ---- adding devices to a group ----

void TestGroupDialogs::wholeGroup()
{
    QList<int> dids;
    for (int i = 1; i <= 3; ++i)
        dids << addDevice(QStringLiteral("Cam%1").arg(i), QStringLiteral("127.0.0.%1").arg(10 + i),
                          QString());
    // The member list may name a device twice; it is shown once, locked.
    const int gid = model.addGroup("All", dids + QList<int>{dids.first()});
    DialogAddGroupDevice dialog(storedGroups(), model.model()->getPTZDeviceList(), nullptr);
    dialog.setGroupId(gid);
    dialog.showDevices(DialogAddGroupDevice::FilterAll);
    QCOMPARE(dialog.rowCheckBoxes().size(), 3);
    for (QCheckBox *box : dialog.rowCheckBoxes()) {
        QVERIFY(box->isChecked());
        QVERIFY(!box->isEnabled());
    }
    QVERIFY(dialog.checkHeader()->isChecked());
    QVERIFY(!dialog.checkHeader()->isCheckable());
    QVERIFY(!dialog.findChild<QToolButton *>("toolButtonSaveDevice")->isEnabled());
}

void TestGroupDialogs::headerBox()
{
    QList<int> dids;
    for (int i = 1; i <= 4; ++i)
        dids << addDevice(QStringLiteral("Cam%1").arg(i), QStringLiteral("127.0.0.%1").arg(10 + i),
                          QString());
    const int gid = model.addGroup("Half", {dids.at(0), dids.at(2)});
    DialogAddGroupDevice dialog(storedGroups(), model.model()->getPTZDeviceList(), nullptr);
    dialog.setGroupId(gid);
    dialog.showDevices(DialogAddGroupDevice::FilterAll);
    auto *save = dialog.findChild<QToolButton *>("toolButtonSaveDevice");
    CheckboxHeader *header = dialog.checkHeader();
    QVERIFY(header->isCheckable());
    QVERIFY(!header->isChecked());
    QVERIFY(!save->isEnabled());
    auto states = [&] {
        QString text;
        for (QCheckBox *box : dialog.rowCheckBoxes())
            text += QString(box->isChecked() ? 'x' : '.') + QString(box->isEnabled() ? "" : "!");
        return text;
    };
    QCOMPARE(states(), QString("x!.x!."));
    emit header->checkStausChange(true);
    QCOMPARE(states(), QString("x!xx!x"));
    QVERIFY(save->isEnabled());
    emit header->checkStausChange(false);
    QCOMPARE(states(), QString("x!.x!."));
    QVERIFY(!save->isEnabled());
    // One row box, then the other: the header follows.
    dialog.rowCheckBoxes().at(1)->click();
    QVERIFY(save->isEnabled());
    QVERIFY(!header->isChecked());
    dialog.rowCheckBoxes().at(3)->click();
    QVERIFY(header->isChecked());
    QVERIFY(header->isCheckable());
}

void TestGroupDialogs::filter()
{
    addDevice("Front", "127.0.0.11", "AA:BB:CC:00:00:01");
    addDevice("Back", "127.0.0.12", "aa:bb:cc:00:00:02");
    addDevice("Side", "127.0.0.21", "00:11:22:33:44:55");
    const int gid = model.addGroup("G", {});
    DialogAddGroupDevice dialog(storedGroups(), model.model()->getPTZDeviceList(), nullptr);
    dialog.setGroupId(gid);
    dialog.showDevices(DialogAddGroupDevice::FilterAll);
    auto *table = dialog.findChild<QTableWidget *>("tableWidgetGroupDeviceList");
    auto *edit = dialog.findChild<QLineEdit *>("lineEditFilter");
    auto *combo = dialog.findChild<QComboBox *>("comboBoxFilterList");
    QCOMPARE(columnTexts(table, 3), (QStringList{"Front", "Back", "Side"}));
    const QList<std::tuple<int, QString, QStringList>> cases = {
        {1, "aa", {"Back"}}, // case-sensitive: "AA:..." is not shown
        {0, "127.0.0.1", {"Front", "Back"}},
        {2, "Si", {"Side"}},
        {2, "", {"Front", "Back", "Side"}},
    };
    for (const auto &c : cases) {
        combo->setCurrentIndex(std::get<0>(c));
        edit->setText(std::get<1>(c));
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(columnTexts(table, 3), std::get<2>(c));
    }
    // Another kind without Return: the table stays.
    edit->setText("aa");
    combo->setCurrentIndex(1);
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(columnTexts(table, 3), QStringList{"Back"});
    combo->setCurrentIndex(2);
    QCOMPARE(columnTexts(table, 3), QStringList{"Back"});
    QCOMPARE(dialog.getShownDevices().size(), 1);
}

void TestGroupDialogs::perGroupLimit_data()
{
    QTest::addColumn<int>("additions");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("15 + 2") << 2 << false;
    QTest::newRow("15 + 1") << 1 << true;
}

void TestGroupDialogs::perGroupLimit()
{
    QFETCH(int, additions);
    QFETCH(bool, accepted);
    QList<int> dids;
    for (int i = 1; i <= 17; ++i)
        dids << addDevice(QStringLiteral("Cam%1").arg(i), QStringLiteral("127.0.0.%1").arg(10 + i),
                          QString());
    const int gid = model.addGroup("Fifteen", dids.mid(0, 15));
    DialogAddGroupDevice dialog(storedGroups(), model.model()->getPTZDeviceList(), nullptr);
    wire(&dialog, &DialogAddGroupDevice::requestGroupDeviceChange, MsgKind::GroupDevices,
         &DialogAddGroupDevice::receiveGroupDeviceChangeResult);
    dialog.setGroupId(gid);
    dialog.showDevices(DialogAddGroupDevice::FilterAll);
    for (int i = 0; i < additions; ++i)
        dialog.rowCheckBoxes().at(15 + i)->click();
    QSignalSpy finished(&dialog, &QDialog::finished);
    ModalScript script;
    dialog.findChild<QToolButton *>("toolButtonSaveDevice")->click();
    QCOMPARE(responder->requestCount(), 1);
    const SetupRequestResponder::Request request = responder->requests().first();
    QCOMPARE(request.msg.wndUid, 13);
    QCOMPARE(request.msg.msgType, 5);
    QCOMPARE(request.msg.subMsgType, 0);
    QCOMPARE(request.members.size(), additions);
    QCOMPARE(request.members.first(), GroupDeviceInfo(gid, dids.at(15)));
    if (accepted) {
        QCOMPARE(script.seen, QStringList{});
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.at(0).at(0).toInt(), 1);
        QCOMPARE(model.model()->getGroupDeviceIdList(gid).size(), 16);
        return;
    }
    QCOMPARE(script.seen, QStringList{"DialogShowMessage|Error|" + GroupFull});
    QCOMPARE(script.parents.first(), &dialog);
    QCOMPARE(finished.count(), 0);
    QVERIFY(dialog.rowCheckBoxes().at(15)->isChecked());
    QVERIFY(dialog.rowCheckBoxes().at(16)->isChecked());
    QCOMPARE(model.model()->getGroupDeviceIdList(gid).size(), 15);
    // Cancel gives 0.
    dialog.findChild<QToolButton *>("toolButtonCancelDevice")->click();
    QCOMPARE(finished.last().at(0).toInt(), 0);
}

void TestGroupDialogs::nothingLeftToAdd()
{
    const int a = addDevice("A", "127.0.0.11", QString());
    const int b = addDevice("B", "127.0.0.12", QString());
    const int gid = model.addGroup("G", {a});
    DialogAddGroupDevice dialog(storedGroups(), model.model()->getPTZDeviceList(), nullptr);
    wire(&dialog, &DialogAddGroupDevice::requestGroupDeviceChange, MsgKind::GroupDevices,
         &DialogAddGroupDevice::receiveGroupDeviceChangeResult);
    dialog.setGroupId(gid);
    dialog.showDevices(DialogAddGroupDevice::FilterAll);
    dialog.rowCheckBoxes().at(1)->click();
    auto *save = dialog.findChild<QToolButton *>("toolButtonSaveDevice");
    QVERIFY(save->isEnabled());
    // B joins the group elsewhere while the dialog is open.
    PTZOrder order;
    order.gid = gid;
    order.did = b;
    order.dOrder = 2;
    QVERIFY(model.model()->addOrder(order));
    ModalScript script;
    save->click();
    QCOMPARE(responder->requestCount(), 0);
    QCOMPARE(script.seen, QStringList{});
    QVERIFY(!save->isEnabled());
    QVERIFY(dialog.getAddList().isEmpty());
}

void TestGroupDialogs::unknownGroup()
{
    addDevice("A", "127.0.0.11", QString());
    model.addGroup("G", {});
    DialogAddGroupDevice dialog(storedGroups(), model.model()->getPTZDeviceList(), nullptr);
    wire(&dialog, &DialogAddGroupDevice::requestGroupDeviceChange, MsgKind::GroupDevices,
         &DialogAddGroupDevice::receiveGroupDeviceChangeResult);
    dialog.setGroupId(9999);
    dialog.showDevices(DialogAddGroupDevice::FilterAll);
    QCOMPARE(dialog.findChild<QTableWidget *>("tableWidgetGroupDeviceList")->rowCount(), 0);
    dialog.saveDevice();
    QCOMPARE(responder->requestCount(), 0);
}

void TestGroupDialogs::busNotices()
{
    const int a = addDevice("A", "127.0.0.11", "00:00:00:00:00:0A");
    const int b = addDevice("B", "127.0.0.12", "00:00:00:00:00:0B");
    const int c = addDevice("C", "127.0.0.21", "00:00:00:00:00:0C"); // not shown by the filter
    const int gid = model.addGroup("G", {});
    DialogAddGroupDevice dialog(storedGroups(), model.model()->getPTZDeviceList(), nullptr);
    dialog.setGroupId(gid);
    auto *edit = dialog.findChild<QLineEdit *>("lineEditFilter");
    edit->setText("127.0.0.1");
    dialog.showDevices(DialogAddGroupDevice::FilterIp);
    auto *table = dialog.findChild<QTableWidget *>("tableWidgetGroupDeviceList");
    MsgHandler *bus = TemplateUtil<MsgHandler>::acquireInstantiate();
    auto post = [&](int did, const QString &ip, const QString &mac, int mask) {
        auto *device = new PTZDevice;
        QVERIFY(model.model()->getPTZDeviceData(did, *device));
        device->cameraIP = ip;
        device->cameraMAC = mac;
        QVERIFY(bus->postMsg(MsgPoster::DataModel, MsgKind::DeviceState, mask, device));
    };
    post(a, "127.0.0.99", "00:00:00:00:00:0A", DeviceChangeList::ChangeCameraIP);
    QTRY_COMPARE_WITH_TIMEOUT(columnTexts(table, 1).first(), QString("127.0.0.99"), 10000);
    post(b, "127.0.0.12", "00:00:00:00:00:BB", DeviceChangeList::ChangeCameraMAC);
    QTRY_COMPARE_WITH_TIMEOUT(columnTexts(table, 2).at(1), QString("00:00:00:00:00:BB"), 10000);
    // A status change rewrites neither column; a device not shown changes only the copy.
    post(a, "127.0.0.77", "00:00:00:00:00:0A", DeviceChangeList::ChangeStatus);
    post(c, "127.0.0.55", "00:00:00:00:00:CC", DeviceChangeList::ChangeCameraIP);
    QTRY_COMPARE_WITH_TIMEOUT(dialog.getDeviceList().at(2).cameraIP, QString("127.0.0.55"), 10000);
    QCOMPARE(columnTexts(table, 1), (QStringList{"127.0.0.99", "127.0.0.12"}));
    QCOMPARE(dialog.getShownDevices().at(0).cameraIP, QString("127.0.0.77"));
    TemplateUtil<MsgHandler>::release(bus);
}

void TestGroupDialogs::markupShownAsText()
{
    addDevice("<b>Cam</b>", "127.0.0.11", QString());
    QVERIFY(model.addGroup("<i>G</i>", {}) > 0);
    DialogModifyGroup groupList(storedGroups(), nullptr);
    auto *table = groupList.findChild<QTableWidget *>("tableWidgetGroup");
    QCOMPARE(table->item(0, 1)->text(), QString("<i>G</i>"));
    DialogAddGroupDevice dialog(storedGroups(), model.model()->getPTZDeviceList(), nullptr);
    dialog.setGroupId(storedGroups().first().gid);
    dialog.showDevices(DialogAddGroupDevice::FilterAll);
    QCOMPARE(dialog.findChild<QTableWidget *>("tableWidgetGroupDeviceList")->item(0, 3)->text(),
             QString("<b>Cam</b>"));
    DialogGroupAddModify nameDialog(nullptr);
    nameDialog.setTitle("<i>T</i>");
    QCOMPARE(nameDialog.findChild<QLabel *>("labelTitleText")->textFormat(), Qt::PlainText);
}

void TestGroupDialogs::addDeviceUsageEvents()
{
    StatsRig stats;
    addDevice("A", "127.0.0.11", QString());
    const int gid = model.addGroup("G", {});
    DialogAddGroupDevice dialog(storedGroups(), model.model()->getPTZDeviceList(), nullptr);
    dialog.setGroupId(gid);
    dialog.showDevices(DialogAddGroupDevice::FilterAll);
    TestLogCapture capture;
    auto *combo = dialog.findChild<QComboBox *>("comboBoxFilterList");
    for (int index : {0, 1, 2})
        emit combo->activated(index);
    emit dialog.checkHeader()->checkStausChange(true);
    emit dialog.checkHeader()->checkStausChange(false);
    emit dialog.findChild<QLineEdit *>("lineEditFilter")->editingFinished();
    ModalScript script;
    dialog.rowCheckBoxes().first()->click();
    dialog.findChild<QToolButton *>("toolButtonSaveDevice")->click();
    dialog.findChild<QToolButton *>("toolButtonCancelDevice")->click();
    QTRY_COMPARE_WITH_TIMEOUT(
        usageEvents(capture),
        (QStringList{
            "DialogAddExistingDeviceFilterCombo/IP_ADDRESS", "DialogAddExistingDeviceFilterCombo/MAC_ADDRESS",
            "DialogAddExistingDeviceFilterCombo/DEVICE_NAME", "DialogAddExistingDeviceCheckBoxAll/SetAll_1",
            "DialogAddExistingDeviceCheckBoxAll/SetAll_0", "DialogAddExistingDeviceFilterEdit",
            "DialogAddExistingDeviceSave", "DialogAddExistingDeviceCancel"}),
        10000);
}

int main(int argc, char **argv)
{
    SetupFrameKit::initApplication();
    QApplication app(argc, argv);
    TestGroupDialogs test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_groupdialogs.moc"
