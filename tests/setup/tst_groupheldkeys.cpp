// A held key on the group list: Space held on Add opens Add Group once, and
// none of its repeats reaches the dialog it opened (its name field stays
// empty), as a keyboard on X11 gives them, the first repeat read apart (its
// release clicks Add while the key is still down) or all of them marked.
// Typing held in the dialog's own field goes on: a held Space there types a
// space per repeat, and the group is stored with the name as typed. The list
// is wired to the setup frame's request-and-reply cycle, answered over the
// real data model as the main page answers it.
#include "SetupFrameKit.h"
#include "SetupRequestResponder.h"

#include <AppGlobals.h>
#include <DataHandler.h>
#include <DialogGroupAddModify.h>
#include <DialogModifyGroup.h>
#include <DialogTestKit.h>
#include <EditType.h>
#include <HeldKey.h>
#include <SetupRequestCycle.h>
#include <StackedWidgetSetup.h>

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include <memory>

using namespace SetupFrameKit;

namespace {
// Types the text by key through the window, as a keyboard does.
void typeText(QWindow *window, const QString &text)
{
    for (const QChar c : text)
        QTest::keyClick(window, c.toLatin1());
}
} // namespace

class TestGroupHeldKeys : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void heldSpaceOnAddTypesNothingIntoAddGroup_data();
    void heldSpaceOnAddTypesNothingIntoAddGroup();

private:
    ModelRig model;
    StackedWidgetSetup *frame = nullptr;
    SetupRequestResponder *responder = nullptr;
};

void TestGroupHeldKeys::init()
{
    appResolution = 1080;
    QVERIFY(model.open());
    frame = new StackedWidgetSetup(nullptr);
    responder = new SetupRequestResponder(frame);
    DataHandler *data = model.model();
    // New groups are stored as the main page stores them.
    responder->setApply([data](SetupRequestResponder::Request &request, MsgStruct &msg) {
        auto *group = static_cast<PTZGroup *>(msg.data);
        if (msg.msgType == MsgKind::GroupEdit && msg.subMsgType == EditAdd)
            data->addGroup(*group);
        request.group = *group;
    });
}

void TestGroupHeldKeys::cleanup()
{
    delete responder;
    responder = nullptr;
    delete frame;
    frame = nullptr;
    model.close();
}

void TestGroupHeldKeys::heldSpaceOnAddTypesNothingIntoAddGroup_data()
{
    // The repeat that comes unmarked, as X11 gives one that Qt read apart
    // (0: none).
    QTest::addColumn<int>("unmarkedRepeat");
    QTest::newRow("the first repeat read apart") << 1;
    QTest::newRow("a later repeat read apart") << 3;
    QTest::newRow("every repeat marked") << 0;
}

void TestGroupHeldKeys::heldSpaceOnAddTypesNothingIntoAddGroup()
{
    QFETCH(int, unmarkedRepeat);
    DialogModifyGroup list(model.model()->getPTZGroupList(), nullptr);
    connect(&list, &DialogModifyGroup::requestGroupChange, frame, &StackedWidgetSetup::handleDataChange,
            Qt::DirectConnection);
    connect(frame, SetupRequestCycle::replySignalFor(MsgKind::GroupEdit), &list,
            &DialogModifyGroup::receiveGroupChangeResult, Qt::DirectConnection);
    list.show();
    list.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&list));
    auto *add = list.findChild<QToolButton *>(QStringLiteral("toolButtonAddGroup"));
    QVERIFY(add);
    for (int i = 0; i < 10 && list.focusWidget() != add; ++i)
        QTest::keyClick(list.windowHandle(), Qt::Key_Tab);
    QCOMPARE(list.focusWidget(), add);

    // Every Add Group that shows is counted.
    QList<QPointer<DialogGroupAddModify>> opened;
    QTimer watch;
    watch.setInterval(5);
    connect(&watch, &QTimer::timeout, [&opened] {
        auto *dialog = qobject_cast<DialogGroupAddModify *>(QApplication::activeModalWidget());
        if (dialog && dialog->isVisible() && !opened.contains(dialog))
            opened << dialog;
    });
    watch.start();
    std::unique_ptr<HeldKey> held;
    int repeatsAtOpen = -1;
    QString nameAtRelease = QStringLiteral("(not open)");
    QString typedHeld;
    // Once the key is up, the operator types a name, holds Space in it for
    // three repeats, types on and confirms with Return.
    DialogTestKit::whenModal(
        [&](QWidget *widget) {
            auto *dialog = static_cast<DialogGroupAddModify *>(widget);
            if (!opened.contains(dialog))
                opened << dialog;
            if (!QTest::qWaitFor([&held] { return held && held->isReleased(); }, 20000))
                return;
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("lineEditGroupName"));
            nameAtRelease = name->text();
            typeText(dialog->windowHandle(), QStringLiteral("Hall"));
            HeldKey space(dialog, Qt::Key_Space, [&space] { return space.repeats() >= 3; });
            if (!QTest::qWaitFor([&space] { return space.isReleased(); }, 20000))
                return;
            typedHeld = name->text();
            typeText(dialog->windowHandle(), QStringLiteral("B"));
            QTest::keyClick(dialog->windowHandle(), Qt::Key_Return);
        },
        "DialogGroupAddModify");
    // Held on Add: up eight repeats after Add Group opened, or after ten when
    // it did not open while the key was down (its click comes with the release).
    held = std::make_unique<HeldKey>(
        &list, Qt::Key_Space,
        [&] {
            if (repeatsAtOpen < 0 && !opened.isEmpty())
                repeatsAtOpen = held->repeats();
            return repeatsAtOpen >= 0 ? held->repeats() >= repeatsAtOpen + 8 : held->repeats() >= 10;
        },
        Qt::NoModifier, 30, unmarkedRepeat);
    QTRY_VERIFY_WITH_TIMEOUT(held->isReleased(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(responder->requestCount() == 1, 20000);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QCOMPARE(opened.size(), 1);
    QCOMPARE(nameAtRelease, QString());
    QCOMPARE(typedHeld, QStringLiteral("Hall    "));
    const QList<PTZGroup> groups = model.model()->getPTZGroupList();
    QCOMPARE(groups.size(), 1);
    QCOMPARE(groups.first().groupName, QStringLiteral("Hall    B"));
    QVERIFY(list.isVisible());
}

QTEST_MAIN(TestGroupHeldKeys)
#include "tst_groupheldkeys.moc"
