// The device list exported into a folder the operator chose that is open to
// the operator's group (a shared disk), where a member of the group has put
// links at the export's name beforehand (the name is a time stamp, easy to
// foresee), leading to a file of the operator's elsewhere or to one of their
// own. The chosen folder is used as the operator sees it, but the export is
// made new in it and put at its name, replacing a link there: the file a
// link leads to stays as it was, and the list with its passwords stays
// private. The chosen folder itself is reached by the link rule: one another
// user swapped for a link (into a private folder of the operator's, say) is
// refused with a message naming it and nothing is written, while the
// operator's own link in a folder only he may change is followed. The
// operator exports as a uid of its own, the attacker plants as another (this
// program again, in child modes), so the test needs the machine's root.
#include "TestRecords.h"
#include "TwoUsersKit.h"

#include <DeviceListFile.h>

#include <QtTest>

#include <iostream>

using namespace TwoUsersKit;

namespace {
const QByteArray Notes = "the operator's notes\n";
const QByteArray TheirList = "their list\n";
const QString Secret = QStringLiteral("Cam-Secret-Export-5");

// Child mode of the operator: exports one device with a password to `path`;
// says "saved <result>" and "error <the error text>".
int runAsOperator(const QStringList &arguments)
{
    const QString path = arguments.value(0);
    PTZDevice device = TestRecords::deviceOf(1, QStringLiteral("Lobby"), QStringLiteral("10.0.0.5"));
    device.loginAccount = QStringLiteral("admin");
    device.password = Secret;
    QString error;
    const DeviceListFile::SaveResult result = DeviceListFile::exportFile(path, {device}, {}, nullptr, &error);
    std::cout << "saved " << int(result) << "\nerror " << qPrintable(error) << std::endl;
    return 0;
}
} // namespace

class TestDeviceListExportLinks : public QObject
{
    Q_OBJECT

private slots:
    void exportReplacesTheLinkOnly_data();
    void exportReplacesTheLinkOnly();
    void chosenFolderIsReachedByTheLinkRule_data();
    void chosenFolderIsReachedByTheLinkRule();
};

void TestDeviceListExportLinks::exportReplacesTheLinkOnly_data()
{
    QTest::addColumn<QString>("target"); // where the attacker's link at the name leads, "" no link
    QTest::newRow("a link to a file of the operator's") << "~/notes.txt";
    QTest::newRow("a link to a file of the attacker's") << "%/list.csv";
    QTest::newRow("a link to a missing file in the attacker's folder") << "%/new.csv";
    QTest::newRow("no link") << "";
}

void TestDeviceListExportLinks::exportReplacesTheLinkOnly()
{
    QFETCH(QString, target);
    TWO_USERS_SCENE(scene);
    QVERIFY(scene.makeFolder(QStringLiteral("home/Shared"), OperatorUid, 02775));
    QVERIFY(scene.makeFile(QStringLiteral("home/notes.txt"), OperatorUid, 0600, Notes));
    QVERIFY(scene.makeFile(QStringLiteral("theirs/list.csv"), AttackerUid, 0666, TheirList));
    const QString path = scene.home() + QStringLiteral("/Shared/20240315_14-05-09.csv");
    if (!target.isEmpty())
        QVERIFY(scene.plant({QStringLiteral("link"), path, target}));

    QString output;
    QCOMPARE(scene.runAsOperator({path}, &output), 0);
    // The files a link led to are as they were; nothing new in the
    // attacker's folder.
    QCOMPARE(Scene::contents(scene.home() + QStringLiteral("/notes.txt")), Notes);
    QCOMPARE(Scene::contents(scene.path(QStringLiteral("theirs/list.csv"))), TheirList);
    QCOMPARE(QDir(scene.path(QStringLiteral("theirs"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("list.csv")});
    QVERIFY2(output.contains(QStringLiteral("saved %1").arg(int(DeviceListFile::SaveResult::Saved))),
             qPrintable(output));
    // The list itself stands at the name: a plain file of the operator's,
    // private, with the password.
    const QFileInfo list(path);
    QVERIFY(list.isFile() && !list.isSymLink());
    QCOMPARE(list.ownerId(), OperatorUid);
    QCOMPARE(Scene::modeOf(path), mode_t(0600));
    QVERIFY(Scene::contents(path).contains(Secret.toUtf8()));
}

void TestDeviceListExportLinks::chosenFolderIsReachedByTheLinkRule_data()
{
    QTest::addColumn<QString>("folder");     // the folder chosen ("~" the HOME)
    QTest::addColumn<QStringList>("orders"); // the attacker's, after the choice
    QTest::addColumn<QString>("lands");      // where the list then is, "" nowhere
    QTest::addColumn<QString>("error");      // the error text, "" none
    QTest::newRow("the chosen folder swapped for a link into a private folder of the operator's")
        << "~/Shared/Lists" << QStringList{"rename", "~/Shared/Lists", "~/Shared/Lists.old",
                                           "link",   "~/Shared/Lists", "~/Private"}
        << ""
        << "Nothing was exported: the folder ~/Shared/Lists leads through a link or a folder that another "
           "user could have put there.";
    QTest::newRow("the operator's own link in his own private folder")
        << "~/Private/Lists" << QStringList() << "~/Shared"
        << "";
}

void TestDeviceListExportLinks::chosenFolderIsReachedByTheLinkRule()
{
    QFETCH(QString, folder);
    QFETCH(QStringList, orders);
    QFETCH(QString, lands);
    QFETCH(QString, error);
    TWO_USERS_SCENE(scene);
    // The shared folder open to the group with a folder chosen in it; the
    // operator's private folder with his own link to the shared folder.
    QVERIFY(scene.makeFolder(QStringLiteral("home/Shared"), OperatorUid, 02775));
    QVERIFY(scene.makeFolder(QStringLiteral("home/Shared/Lists"), OperatorUid, 02775));
    QVERIFY(scene.makeFolder(QStringLiteral("home/Private"), OperatorUid, 0700));
    const QString ownLink = scene.home() + QStringLiteral("/Private/Lists");
    QVERIFY(QFile::link(scene.home() + QStringLiteral("/Shared"), ownLink));
    QVERIFY(UserNamespaceKit::setOwnerAndMode(ownLink, OperatorUid, -1));
    QVERIFY(orders.isEmpty() || scene.plant(orders));
    const QString name = QStringLiteral("20240315_14-05-09.csv");

    QString output;
    QCOMPARE(scene.runAsOperator({scene.place(folder) + QLatin1Char('/') + name}, &output), 0);
    const DeviceListFile::SaveResult result =
        lands.isEmpty() ? DeviceListFile::SaveResult::FolderRefused : DeviceListFile::SaveResult::Saved;
    QVERIFY2(output.contains(QStringLiteral("saved %1\n").arg(int(result))), qPrintable(output));
    QVERIFY2(output.contains(QStringLiteral("error ") + scene.place(error) + QLatin1Char('\n')),
             qPrintable(output));
    // Nothing in the private folder but the operator's link.
    QCOMPARE(QDir(scene.home() + QStringLiteral("/Private"))
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("Lists")});
    if (!lands.isEmpty()) {
        const QString path = scene.place(lands) + QLatin1Char('/') + name;
        const QFileInfo list(path);
        QVERIFY(list.isFile() && !list.isSymLink());
        QCOMPARE(list.ownerId(), OperatorUid);
        QCOMPARE(Scene::modeOf(path), mode_t(0600));
        QVERIFY(Scene::contents(path).contains(Secret.toUtf8()));
    }
}

int main(int argc, char **argv)
{
    return testMain<TestDeviceListExportLinks>(argc, argv, runAsOperator);
}

#include "tst_devicelistexportlinks.moc"
