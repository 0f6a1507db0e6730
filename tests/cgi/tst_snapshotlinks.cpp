// Snapshots saved where another user can change the way: Documents open to
// the operator's group (as a umask 002 desktop makes it), and a member of
// that group who moves the program's folder Documents/Braxel aside and puts
// a link to a folder of their own in its place, plants links in a shared
// folder the account chose, or swaps that chosen folder for a link into a
// private folder of the operator's. A snapshot never lands in the attacker's
// folder (where it would be readable by them), nor through a link another
// user could have put there: the operator is told the folder is refused. In
// a chosen folder it still takes the next free name, and the operator's own
// link in a folder only he may change still leads to where he pointed it. The operator takes the snapshot
// from a simulated camera as a uid of its own, the attacker plants as
// another (this program again, in child modes), so the test needs the
// machine's root.
#include "SessionTestRig.h"
#include "TwoUsersKit.h"

#include <PTZAccount.h>

#include <iostream>

using namespace TwoUsersKit;

namespace {
const QByteArray Notes = "the operator's notes\n";

// Child mode of the operator: a snapshot of a simulated camera into
// `folder`; says "message <title>|<text>" and "files <names in the folder>".
int runAsOperator(const QStringList &arguments)
{
    const QString folder = arguments.value(0);
    auto camera = SessionTest::startCamera(QStringLiteral("BX-H400"), 70, [](CameraConfig &c) {
        c.port = 8081; // no rights to bind port 80 as an ordinary user
        c.fallbackPort = false;
    });
    if (!camera)
        return 2;
    auto item = SessionTest::itemFor(camera.get(), folder);
    QSignalSpy message(item.get(), &CameraItem::showSnapshotMessage);
    item->getCgiCmdSession()->sendCmd(0, true);
    if (!message.wait(15000))
        return 3;
    std::cout << "message " << message.first().at(0).toString().toStdString() << "|"
              << message.first().at(1).toString().toStdString() << std::endl;
    return 0;
}
} // namespace

class TestSnapshotLinks : public QObject
{
    Q_OBJECT

private slots:
    void snapshotLandsOnlyInTheOperatorsFolder_data();
    void snapshotLandsOnlyInTheOperatorsFolder();
};

void TestSnapshotLinks::snapshotLandsOnlyInTheOperatorsFolder_data()
{
    // "~" is the operator's HOME, "%" the attacker's own folder (0777).
    QTest::addColumn<QString>("folder");     // the snapshot folder of the account
    QTest::addColumn<QString>("ownMode");    // of Braxel, Vantiro and Picture before
    QTest::addColumn<QStringList>("orders"); // the attacker's, before the snapshot
    QTest::addColumn<QString>("title");      // of the message the operator gets
    QTest::addColumn<QString>("saved");      // where the picture is, "" nowhere
    QTest::addColumn<QString>("said");       // the message's text, "" not compared
    QTest::newRow("the program's picture folder, Braxel moved aside for a link")
        << "~/Documents/Braxel/Vantiro/Picture"
        << "700" << QStringList{"rename", "~/Documents/Braxel", "~/Documents/Braxel.old",
                                "link",   "~/Documents/Braxel", "%/B"}
        << "Snapshot Error"
        << ""
        << "";
    QTest::newRow("an older layout open to the group, Picture a link")
        << "~/Documents/Braxel/Vantiro/Picture"
        << "2775"
        << QStringList{"rename", "~/Documents/Braxel/Vantiro/Picture", "~/Documents/Braxel/Vantiro/P.old",
                       "link",   "~/Documents/Braxel/Vantiro/Picture", "%/B/Vantiro/Picture"}
        << "Snapshot Error"
        << ""
        << "";
    QTest::newRow("a shared folder the account chose, links at the first names")
        << "~/Documents/Shared"
        << "700"
        << QStringList{"link", "~/Documents/Shared/Snapshot01.jpg", "~/notes.txt",
                       "link", "~/Documents/Shared/Snapshot02.jpg", "%/B/Vantiro/Picture/Snapshot02.jpg"}
        << "Snapshot Success"
        << "~/Documents/Shared/Snapshot03.jpg"
        << "";
    QTest::newRow("a chosen folder swapped for a link into a private folder of the operator's")
        << "~/Documents/Shared/Shots"
        << "700" << QStringList{"rename", "~/Documents/Shared/Shots", "~/Documents/Shared/Shots.old",
                                "link",   "~/Documents/Shared/Shots", "~/Private"}
        << "Snapshot Error"
        << ""
        << "The snapshot was not saved: the snapshot folder ~/Documents/Shared/Shots leads through a link "
           "or a folder that another user could have put there. Choose the folder again.";
    QTest::newRow("the operator's own link in his own private folder")
        << "~/Private/Shots"
        << "700" << QStringList() << "Snapshot Success"
        << "~/Private/Shots/Snapshot01.jpg"
        << "";
    QTest::newRow("no link") << "~/Documents/Braxel/Vantiro/Picture"
                             << "700" << QStringList() << "Snapshot Success"
                             << "~/Documents/Braxel/Vantiro/Picture/Snapshot01.jpg"
                             << "";
}

void TestSnapshotLinks::snapshotLandsOnlyInTheOperatorsFolder()
{
    QFETCH(QString, folder);
    QFETCH(QString, ownMode);
    QFETCH(QStringList, orders);
    QFETCH(QString, title);
    QFETCH(QString, saved);
    QFETCH(QString, said);
    TWO_USERS_SCENE(scene);
    // Documents and the shared folder open to the group; the program's own
    // folders as the row has them (private once a start narrowed them).
    QVERIFY(scene.makeFolder(QStringLiteral("home/Documents"), OperatorUid, 02775));
    QVERIFY(scene.makeFolder(QStringLiteral("home/Documents/Shared"), OperatorUid, 02775));
    for (const QString &own : {QStringLiteral("Braxel"), QStringLiteral("Braxel/Vantiro"),
                               QStringLiteral("Braxel/Vantiro/Picture")})
        QVERIFY(scene.makeFolder(QStringLiteral("home/Documents/") + own, OperatorUid,
                                 ownMode.toUInt(nullptr, 8)));
    QVERIFY(scene.makeFile(QStringLiteral("home/notes.txt"), OperatorUid, 0600, Notes));
    // A folder chosen in the shared folder, and the operator's private
    // folder with his own link to the shared folder in it.
    QVERIFY(scene.makeFolder(QStringLiteral("home/Documents/Shared/Shots"), OperatorUid, 02775));
    QVERIFY(scene.makeFolder(QStringLiteral("home/Private"), OperatorUid, 0700));
    const QString ownLink = scene.home() + QStringLiteral("/Private/Shots");
    QVERIFY(QFile::link(scene.home() + QStringLiteral("/Documents/Shared"), ownLink));
    QVERIFY(UserNamespaceKit::setOwnerAndMode(ownLink, OperatorUid, -1));
    // The attacker's own folder, laid out as the program's.
    for (const QString &theirs : {QStringLiteral("theirs/B"), QStringLiteral("theirs/B/Vantiro"),
                                  QStringLiteral("theirs/B/Vantiro/Picture")})
        QVERIFY(scene.makeFolder(theirs, AttackerUid, 0777));
    QVERIFY(orders.isEmpty() || scene.plant(orders));

    QString output;
    QCOMPARE(scene.runAsOperator({scene.place(folder)}, &output), 0);
    // Nothing in the attacker's folder, the operator's notes as they were.
    QCOMPARE(QDir(scene.path(QStringLiteral("theirs/B/Vantiro/Picture"))).entryList(QDir::Files),
             QStringList());
    QCOMPARE(Scene::contents(scene.home() + QStringLiteral("/notes.txt")), Notes);
    // Nothing in the private folder but the operator's link.
    QCOMPARE(QDir(scene.home() + QStringLiteral("/Private"))
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("Shots")});
    QVERIFY2(output.contains(QStringLiteral("message ") + title + QLatin1Char('|')), qPrintable(output));
    if (!said.isEmpty())
        QVERIFY2(output.contains(QStringLiteral("message ") + title + QLatin1Char('|') + scene.place(said)),
                 qPrintable(output));

    if (!saved.isEmpty()) {
        const QFileInfo picture(scene.place(saved));
        QVERIFY2(picture.isFile() && !picture.isSymLink() && picture.size() > 0, qPrintable(output));
        QCOMPARE(picture.ownerId(), OperatorUid);
    }
}

int main(int argc, char **argv)
{
    return testMain<TestSnapshotLinks>(argc, argv, runAsOperator);
}

#include "tst_snapshotlinks.moc"
