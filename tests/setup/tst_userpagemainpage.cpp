// The user page inside the real main page: an ordinary account that forces a
// delete past its disabled button (of its own row, the only one it is shown)
// gets the main page's refusal.
#include "SetupFrameKit.h"

#include <DataHandler.h>
#include <DialogShowYesNoMessage.h>
#include <MainPageTestKit.h>
#include <StackedWidgetSetup.h>

#include <QApplication>
#include <QLabel>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace MainPageTestKit;

class TestUserPageMainPage : public QObject
{
    Q_OBJECT

private slots:
    void forcedDeleteOfOrdinaryUserRefused();
};

void TestUserPageMainPage::forcedDeleteOfOrdinaryUserRefused()
{
    PageRig rig;
    QVERIFY(rig.openModel());
    QVERIFY(rig.logIn(true));
    QVERIFY(rig.openPage());
    StackedWidgetSetup *setup = rig.setup();
    QVERIFY(setup);
    QCOMPARE(setup->getCurrentAccount().type, 1);
    const int before = rig.model().model()->getPTZAccountList().size();
    QVERIFY(before >= 2);
    setup->initSystemPage();
    setup->updateUserTable(true);
    auto *table = setup->findChild<QTableWidget *>(QStringLiteral("tableWidgetUser"));
    // The page hands an ordinary account only its own record.
    const int shown = table->rowCount();
    QVERIFY(shown >= 1);
    table->setCurrentCell(0, 0);
    table->selectRow(0);
    QVERIFY(!setup->findChild<QToolButton *>(QStringLiteral("toolButtonDeleteUser"))->isEnabled());
    // Forced anyway: the question (answered OK), then the main page's refusal.
    QStringList seen;
    QTimer answer;
    answer.setInterval(5);
    QObject::connect(&answer, &QTimer::timeout, [&seen] {
        auto *modal = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!modal || !modal->isVisible())
            return;
        auto *title = modal->findChild<QLabel *>(QStringLiteral("labelTitleText"));
        auto *text = modal->findChild<QLabel *>(QStringLiteral("labelMessageText"));
        seen << (title ? title->text() : QString()) + "|" + (text ? text->text() : QString());
        modal->done(qobject_cast<DialogShowYesNoMessage *>(modal) ? DialogShowYesNoMessage::ResultOk : 1);
    });
    answer.start();
    QMetaObject::invokeMethod(setup, "deleteUser");
    QTRY_COMPARE_WITH_TIMEOUT(seen.size(), 2, 10000);
    QVERIFY(
        seen.at(0).startsWith(QStringLiteral("Delete User|Are you sure to delete \nItem=[1] \nUser name=[")));
    QCOMPARE(seen.at(1), QStringLiteral("Error|Need administrator permission"));
    QCOMPARE(rig.model().model()->getPTZAccountList().size(), before);
    QCOMPARE(table->rowCount(), shown);
}

int main(int argc, char **argv)
{
    MainPageTestKit::initApplication();
    QApplication app(argc, argv);
    TestUserPageMainPage test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_userpagemainpage.moc"
