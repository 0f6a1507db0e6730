// The setup's files in the program's data folder (~/.local/share/Vantiro) as
// an older version left it, open to the operator's group, where a member of
// the group has put links: "FWDownload" leading to a folder of theirs (the
// firmware would be downloaded, unpacked by 7za and uploaded to the cameras
// from there, where they could swap it), or a link among the manual's files
// leading to a file of the operator's elsewhere (the clean-up of the manual
// folder opened its rights to everyone before removing it). No instance
// folder lands in the attacker's folder and no file elsewhere changes its
// mode; the links go and the program's own folders take their places. The
// operator runs as a uid of its own, the attacker plants as another (this
// program again, in child modes), so the test needs the machine's root.
#include "TwoUsersKit.h"

#include <DialogMultiFirmwareUpdate.h>
#include <UserManualFiles.h>

#include <QApplication>
#include <QtTest>

#include <iostream>

using namespace TwoUsersKit;

namespace {
const QByteArray Notes = "the operator's notes\n";

// Child mode of the operator: "firmware" opens the firmware update dialog
// (hidden) and says "folder <its download folder>" and "real <that folder,
// links resolved>"; "manual" sets the manual folder up as a start of the
// system page does and says "manual".
int runAsOperator(const QStringList &arguments)
{
    const QString action = arguments.value(0);
    if (action == QLatin1String("firmware")) {
        DialogMultiFirmwareUpdate dialog(DeviceList(), nullptr,
                                         DialogMultiFirmwareUpdate::Presentation::Hidden);
        // Where the folder really is, links resolved, too.
        std::cout << "folder " << dialog.downloadFolder().toStdString() << std::endl;
        std::cout << "real " << QFileInfo(dialog.downloadFolder()).canonicalFilePath().toStdString()
                  << std::endl;
        return 0;
    }
    if (action == QLatin1String("manual")) {
        UserManualFiles manual;
        manual.initUserManualFolder();
        std::cout << "manual" << std::endl;
        return 0;
    }
    return 2;
}
} // namespace

class TestSetupFileLinks : public QObject
{
    Q_OBJECT

private slots:
    void linksInTheDataFolderLeadNowhere_data();
    void linksInTheDataFolderLeadNowhere();
};

void TestSetupFileLinks::linksInTheDataFolderLeadNowhere_data()
{
    // "@" is the data folder ~/.local/share/Vantiro, "%" the attacker's own
    // folder (0777), "~" the operator's HOME.
    QTest::addColumn<QString>("shareMode"); // of ~/.local/share
    QTest::addColumn<QString>("action");
    QTest::addColumn<QStringList>("orders"); // the attacker's
    QTest::addColumn<QString>("said");       // the operator's line
    QTest::addColumn<QString>("real");       // a real folder of the operator's, 0700, afterwards ("" none)
    QTest::newRow("share open to the group, the data folder a link to their folder")
        << "2775"
        << "firmware" << QStringList{"rename", "~/.local/share/Vantiro", "~/.local/share/V.old",
                                     "link",   "~/.local/share/Vantiro", "%"}
        << "folder "
        << "";
    QTest::newRow("FWDownload a link to their folder")
        << "755"
        << "firmware" << QStringList{"link", "@/FWDownload", "%/FWDownload"} << "folder @/FWDownload/"
        << "@/FWDownload";
    QTest::newRow("a link among the manual's files to the operator's notes")
        << "755"
        << "manual" << QStringList{"link", "@/UserManual/old.pdf", "~/notes.txt"} << "manual"
        << "@/UserManual";
    QTest::newRow("no link: the firmware folder") << "755"
                                                  << "firmware" << QStringList() << "folder @/FWDownload/"
                                                  << "@/FWDownload";
}

void TestSetupFileLinks::linksInTheDataFolderLeadNowhere()
{
    QFETCH(QString, shareMode);
    QFETCH(QString, action);
    QFETCH(QStringList, orders);
    QFETCH(QString, said);
    QFETCH(QString, real);
    TWO_USERS_SCENE(scene);
    const auto place = [&scene](QString path) {
        return scene.place(path.replace(QLatin1Char('@'), QStringLiteral("~/.local/share/Vantiro")));
    };
    // An older layout: the data folder and the manual folder open to the group.
    QVERIFY(scene.makeDataFolder(shareMode.toUInt(nullptr, 8), 02775));
    QVERIFY(scene.makeFolder(QStringLiteral("home/.local/share/Vantiro/UserManual"), OperatorUid, 02775));
    QVERIFY(scene.makeFile(QStringLiteral("home/notes.txt"), OperatorUid, 0600, Notes));
    // The attacker's folder, with a download folder laid out as the program's.
    QVERIFY(scene.makeFolder(QStringLiteral("theirs/FWDownload"), AttackerUid, 0777));
    for (QString &order : orders)
        order = place(order);
    QVERIFY(orders.isEmpty() || scene.plant(orders));

    QString output;
    QCOMPARE(scene.runAsOperator({action}, &output), 0);
    // Nothing in the attacker's folder (an instance folder there is gone
    // with its dialog: where it was is said); the operator's notes as they
    // were.
    QVERIFY2(!output.contains(scene.path(QStringLiteral("theirs"))), qPrintable(output));
    QCOMPARE(QDir(scene.path(QStringLiteral("theirs"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("FWDownload")});
    QCOMPARE(QDir(scene.path(QStringLiteral("theirs/FWDownload")))
                 .entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList());
    QCOMPARE(Scene::contents(scene.home() + QStringLiteral("/notes.txt")), Notes);
    QCOMPARE(Scene::modeOf(scene.home() + QStringLiteral("/notes.txt")), mode_t(0600));
    const QString line = place(said);
    QVERIFY2(
        output.contains(QLatin1Char('\n') + line + (real.isEmpty() ? QStringLiteral("\n") : QString())) ||
            output.startsWith(line),
        qPrintable(output));
    if (real.isEmpty())
        return;
    const QFileInfo folder(place(real));
    QVERIFY2(folder.isDir() && !folder.isSymLink(), qPrintable(folder.filePath()));
    QCOMPARE(folder.ownerId(), OperatorUid);
    QCOMPARE(Scene::modeOf(folder.filePath()), mode_t(0700));
    QCOMPARE(Scene::modeOf(place(QStringLiteral("@"))), mode_t(0700));
}

int main(int argc, char **argv)
{
    return testMain<TestSetupFileLinks, QApplication>(argc, argv, runAsOperator);
}

#include "tst_setupfilelinks.moc"
