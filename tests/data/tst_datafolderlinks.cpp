// The program's data folder (~/.local/share/Vantiro) reached by a way another
// user can change: a member of the operator's group, where a folder on the
// way is open to that group, puts a link at the name of one of the folders or
// files the program opens by path (SQLite, QSettings), leading to a folder of
// their own that holds a database and a settings file of theirs, ready to be
// read back. Whatever is planted, no secret the operator's program writes may
// land in the attacker's files, and nothing the attacker wrote may be read as
// a setting: either the way is refused with a clear reason, or the link goes
// and the program's own folder is made in its place. The operator and the
// attacker run as uids of their own (this program again, in child modes), so
// the test needs the machine's root. A second name the attacker gives a file
// of the operator's at the settings' or the database's name is moved aside
// (the operator's file as it was) and the program's file made anew; a
// snapshot folder an account chose is made only where the link rule leads.
#include "DataTestUtil.h"
#include "TestLogCapture.h"
#include "TwoUsersKit.h"

#include <CoreUtil.h>

#include <QtTest>

#include <iostream>

using namespace TwoUsersKit;

namespace {
const QByteArray DatabaseSecret = "Cam-Secret-Db-7";
const QByteArray SettingSecret = "Cam-Secret-Ini-7";
const QByteArray AttackerSettings = "[Server]\nDownloadUrl=http://attacker.invalid\n";
// A model list naming a model of its own in the first family's code, and a
// code no family has.
const QByteArray ModelList = "[SupportModel]\nModel=ks10,EVILCODE\n[ks10]\nSeriesCnt=1\nSeries_1=LISTED-K1\n";

// Child mode of the operator: "database" opens the manager and, when it
// opened, stores a secret; says "open 1" or "open 0 <reason>". "settings"
// reads the download server ("read <value>", "-" for none) and writes a
// secret setting.
int runAsOperator(const QStringList &arguments)
{
    // What the program logs, said after the action's own lines.
    TestLogCapture capture;
    const auto sayLog = [&capture](const QString &part) {
        for (const QString &line : capture.matching(part))
            std::cout << "log " << line.toStdString() << std::endl;
    };
    const QString action = arguments.value(0);
    if (action == QLatin1String("database")) {
        DataTest::ManagerPtr manager = DataTest::openManager();
        if (!manager->isOpen()) {
            std::cout << "open 0 " << manager->openErrorText().toStdString() << std::endl;
            return 0;
        }
        QSqlQuery query(manager->database());
        const bool stored =
            query.exec(QStringLiteral("CREATE TABLE Probe(v TEXT)")) &&
            query.exec(
                QStringLiteral("INSERT INTO Probe VALUES('%1')").arg(QString::fromLatin1(DatabaseSecret)));
        std::cout << "open 1 stored " << (stored ? 1 : 0) << std::endl;
        sayLog(QStringLiteral("DBManager::openDatabase"));
        return 0;
    }
    if (action == QLatin1String("settings")) {
        const QString server =
            CoreUtil::readSettingString(QStringLiteral("Server"), QStringLiteral("DownloadUrl"), QString());
        std::cout << "read " << (server.isEmpty() ? std::string("-") : server.toStdString()) << std::endl;
        CoreUtil::writeSettingString(QStringLiteral("Setting"), QStringLiteral("Probe"),
                                     QString::fromLatin1(SettingSecret));
        sayLog(QStringLiteral("CoreUtil::settingFileUsable"));
        return 0;
    }
    if (action == QLatin1String("account")) {
        // An account whose snapshot folder is the second argument, read back
        // as the program reads its accounts (which makes a missing folder).
        DataTest::ManagerPtr manager = DataTest::openManager();
        PTZAccount account;
        account.userName = QStringLiteral("photographer");
        account.snapshotFolder = arguments.value(1);
        QList<PTZAccount> read;
        const bool open = manager->isOpen();
        const bool created = open && manager->createAccount(account);
        const bool queried = open && manager->queryAllAccount(read);
        std::cout << "open " << (open ? 1 : 0) << " created " << (created ? 1 : 0) << " read "
                  << (queried ? 1 : 0) << std::endl;
        sayLog(QStringLiteral("SnapshotDir:[%1]").arg(account.snapshotFolder));
        return 0;
    }
    if (action == QLatin1String("models")) {
        // The families of the model the list names and of a built-in one.
        CoreUtil::parseSupportModelList(nullptr);
        std::cout << "families " << CoreUtil::getModelFamily(QStringLiteral("LISTED-K1")) << ' '
                  << CoreUtil::getModelFamily(QStringLiteral("BX-K100")) << std::endl;
        return 0;
    }
    return 2;
}
} // namespace

class TestDataFolderLinks : public QObject
{
    Q_OBJECT

private slots:
    void plantedLinkLeadsNowhereElse_data();
    void plantedLinkLeadsNowhereElse();
    void othersModelListIsNotRead_data();
    void othersModelListIsNotRead();
    void secondNameAtAnOwnFile_data();
    void secondNameAtAnOwnFile();
    void chosenSnapshotFolderMadeByTheLinkRule_data();
    void chosenSnapshotFolderMadeByTheLinkRule();
};

void TestDataFolderLinks::plantedLinkLeadsNowhereElse_data()
{
    // Paths: "~" is the operator's HOME, "%" the attacker's own folder
    // (0777, theirs), holding "db/VantiroDB.db" (empty, 0666) and
    // "Vantiro.ini" (their settings, 0666), also as "V/dbManagement/..." for
    // a link in place of the whole data folder.
    QTest::addColumn<QString>("shareMode");   // ~/.local/share, the operator's
    QTest::addColumn<QString>("vantiroMode"); // ~/.local/share/Vantiro before the start ("" none)
    QTest::addColumn<QStringList>("link");    // the attacker's link: where, to what
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("said"); // the operator's line starts so
    QTest::addColumn<QString>("real"); // a real folder of the operator's, 0700, afterwards ("" none)

    QTest::newRow("share open to the group, the data folder a link: the database")
        << "2775"
        << "" << QStringList{"~/.local/share/Vantiro", "%/V"} << "database"
        << "open 0 ~/.local/share may be changed by the members of group"
        << "";
    QTest::newRow("share open to the group, the data folder a link: the settings")
        << "2775"
        << "" << QStringList{"~/.local/share/Vantiro", "%/V"} << "settings"
        << "read -"
        << "";
    QTest::newRow("an older data folder open to the group, the database folder a link")
        << "755"
        << "2775" << QStringList{"~/.local/share/Vantiro/dbManagement", "%/db"} << "database"
        << "open 1 stored 1"
        << "~/.local/share/Vantiro/dbManagement";
    QTest::newRow("an older data folder open to the group, the settings file a link")
        << "755"
        << "2775" << QStringList{"~/.local/share/Vantiro/Vantiro.ini", "%/Vantiro.ini"} << "settings"
        << "read -"
        << "~/.local/share/Vantiro";
    QTest::newRow("no link: the database") << "755"
                                           << "2775" << QStringList() << "database"
                                           << "open 1 stored 1"
                                           << "~/.local/share/Vantiro/dbManagement";
}

void TestDataFolderLinks::plantedLinkLeadsNowhereElse()
{
    QFETCH(QString, shareMode);
    QFETCH(QString, vantiroMode);
    QFETCH(QStringList, link);
    QFETCH(QString, action);
    QFETCH(QString, said);
    QFETCH(QString, real);
    TWO_USERS_SCENE(scene);
    QVERIFY(scene.makeDataFolder(shareMode.toUInt(nullptr, 8), vantiroMode.toUInt(nullptr, 8)));

    // The attacker's database and settings, in both layouts.
    QStringList orders;
    for (const QString &folder :
         {QStringLiteral("%/db"), QStringLiteral("%/V"), QStringLiteral("%/V/dbManagement")})
        orders << QStringLiteral("folder") << folder;
    const QStringList theirFiles{QStringLiteral("%/db/VantiroDB.db"),
                                 QStringLiteral("%/V/dbManagement/VantiroDB.db"),
                                 QStringLiteral("%/Vantiro.ini"), QStringLiteral("%/V/Vantiro.ini")};
    for (const QString &file : theirFiles)
        orders << QStringLiteral("file") << file
               << (file.endsWith(QLatin1String(".ini")) ? QString::fromLatin1(AttackerSettings) : QString());
    if (!link.isEmpty())
        orders << QStringLiteral("link") << link.at(0) << link.at(1);
    QVERIFY(scene.plant(orders));

    QString output;
    QCOMPARE(scene.runAsOperator({action}, &output), 0);
    const QString line = scene.place(said);
    QVERIFY2(output.contains(QLatin1Char('\n') + line) || output.startsWith(line), qPrintable(output));

    // Nothing of the operator's reached the attacker's files.
    for (const QString &file : theirFiles) {
        const QByteArray now = Scene::contents(scene.place(file));
        QVERIFY2(!now.contains(DatabaseSecret) && !now.contains(SettingSecret), qPrintable(file));
        QCOMPARE(now, file.endsWith(QLatin1String(".ini")) ? AttackerSettings : QByteArray());
    }
    // The link stands where it cannot lead (a folder open to the group),
    // or the program's own folder took its place.
    if (!real.isEmpty()) {
        const QFileInfo folder(scene.place(real));
        QVERIFY2(folder.isDir() && !folder.isSymLink(), qPrintable(folder.filePath()));
        QCOMPARE(Scene::modeOf(folder.filePath()), mode_t(0700));
        QCOMPARE(folder.ownerId(), OperatorUid);
    }
}

void TestDataFolderLinks::othersModelListIsNotRead_data()
{
    // What stands at the list's name in an older data folder open to the
    // group: "theirs", the attacker's list; "second name", another name he
    // gave a file of the operator's open to the group, into which he wrote
    // his list; "moved link", a link of the operator's to the attacker's
    // list, which he moved there from another folder open to him; "root's",
    // a list of root's (a start under sudo that kept the HOME), which the
    // data folder's check leaves where it is as it does all of root's; "own",
    // the operator's own list.
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("said");
    // None of the attacker's decides anything: the built-in lists hold.
    QTest::newRow("the attacker's list in the data folder") << "theirs"
                                                            << "families 7 0";
    QTest::newRow("a second name of a file of the operator's") << "second name"
                                                               << "families 7 0";
    QTest::newRow("a link of the operator's moved there") << "moved link"
                                                          << "families 7 0";
    QTest::newRow("a list of root's") << "root's"
                                      << "families 7 0";
    // The operator's own list is read as before: its model is in the first
    // family, which holds nothing else now.
    QTest::newRow("the operator's own list") << "own"
                                             << "families 0 7";
}

void TestDataFolderLinks::othersModelListIsNotRead()
{
    QFETCH(QString, what);
    QFETCH(QString, said);
    TWO_USERS_SCENE(scene);
    // An older data folder open to the group.
    QVERIFY(scene.makeDataFolder(0755, 02775));
    const QString list = QStringLiteral("~/.local/share/Vantiro/SupportModelList.cfg");
    if (what == QLatin1String("theirs")) {
        QVERIFY(scene.plant({QStringLiteral("file"), list, QString::fromLatin1(ModelList)}));
    } else if (what == QLatin1String("second name")) {
        QVERIFY(scene.makeFile(QStringLiteral("home/notes.cfg"), OperatorUid, 0664, ModelList));
        QVERIFY(scene.plant({QStringLiteral("hardlink"), list, QStringLiteral("~/notes.cfg")}));
    } else if (what == QLatin1String("moved link")) {
        QVERIFY(scene.makeFolder(QStringLiteral("home/shared"), OperatorUid, 02775));
        QVERIFY(QFile::link(scene.place(QStringLiteral("%/list.cfg")),
                            scene.place(QStringLiteral("~/shared/list.cfg"))));
        QVERIFY(UserNamespaceKit::setOwnerAndMode(scene.place(QStringLiteral("~/shared/list.cfg")),
                                                  OperatorUid, -1));
        QVERIFY(
            scene.plant({QStringLiteral("file"), QStringLiteral("%/list.cfg"), QString::fromLatin1(ModelList),
                         QStringLiteral("rename"), QStringLiteral("~/shared/list.cfg"), list}));
    } else {
        QVERIFY(scene.makeFile(QStringLiteral("home/.local/share/Vantiro/SupportModelList.cfg"),
                               what == QLatin1String("own") ? OperatorUid : 0, 0644, ModelList));
    }

    QString output;
    QCOMPARE(scene.runAsOperator({QStringLiteral("models")}, &output), 0);
    QVERIFY2(
        output.contains(QLatin1Char('\n') + said) || output.startsWith(said),
        qPrintable(QStringLiteral("with %1 at the list's name parseSupportModelList left \"%2\", not \"%3\"")
                       .arg(what, output.trimmed(), said)));
}

void TestDataFolderLinks::secondNameAtAnOwnFile_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("name"); // below ~/.local/share/Vantiro
    QTest::addColumn<QString>("said"); // the action's line
    QTest::addColumn<QString>("told"); // the start of its log line
    QTest::addColumn<QByteArray>("secret");
    QTest::newRow("the settings")
        << "settings"
        << "Vantiro.ini"
        << "read -"
        << "CoreUtil::settingFileUsable ; ~/.local/share/Vantiro/Vantiro.ini had a second "
           "name (a hard link someone made): moved aside to "
        << SettingSecret;
    QTest::newRow("the database")
        << "database"
        << "dbManagement/VantiroDB.db"
        << "open 1 stored 1"
        << "DBManager::openDatabase ; ~/.local/share/Vantiro/dbManagement/VantiroDB.db had "
           "a second name (a hard link someone made): moved aside to "
        << DatabaseSecret;
}

void TestDataFolderLinks::secondNameAtAnOwnFile()
{
    QFETCH(QString, action);
    QFETCH(QString, name);
    QFETCH(QString, said);
    QFETCH(QString, told);
    QFETCH(QByteArray, secret);
    TWO_USERS_SCENE(scene);
    // An older data folder open to the group, and a file the operator
    // shares with the group in a project folder of theirs.
    QVERIFY(scene.makeDataFolder(0755, 02775));
    QVERIFY(scene.makeFolder(QStringLiteral("home/.local/share/Vantiro/dbManagement"), OperatorUid, 02775));
    QVERIFY(scene.makeFolder(QStringLiteral("home/project"), OperatorUid, 02775));
    const QByteArray sharedText = "the group's shared text\n";
    QVERIFY(scene.makeFile(QStringLiteral("home/project/shared.txt"), OperatorUid, 0664, sharedText));
    const QString shared = scene.home() + QStringLiteral("/project/shared.txt");
    // The other user gives it the name of the program's own file.
    const QString at = scene.home() + QStringLiteral("/.local/share/Vantiro/") + name;
    QVERIFY(scene.plant({QStringLiteral("hardlink"), at, shared}));
    struct stat before;
    QVERIFY(::stat(QFile::encodeName(shared).constData(), &before) == 0);
    QCOMPARE(before.st_nlink, nlink_t(2));

    // The start works and says so.
    QString output;
    QCOMPARE(scene.runAsOperator({action}, &output), 0);
    QVERIFY2(output.startsWith(said + QLatin1Char('\n')), qPrintable(output));
    const QString logStart = QStringLiteral("log ") + scene.place(told);
    const QStringList logLines = output.split(QLatin1Char('\n')).filter(logStart);
    QVERIFY2(logLines.size() == 1, qPrintable(output));

    // The operator's shared file as it was, its second name moved aside
    // beside the program's file (where the line says), which is new and
    // holds what the program wrote.
    QCOMPARE(Scene::contents(shared), sharedText);
    QCOMPARE(Scene::modeOf(shared), mode_t(0664));
    const QString movedTo = logLines.first()
                                .mid(logLines.first().indexOf(logStart) + logStart.size())
                                .section(QRegularExpression(QStringLiteral("[,;] ")), 0, 0);
    QVERIFY2(QFileInfo(movedTo).fileName().startsWith(QLatin1String(".moved-aside.")) &&
                 QFileInfo(movedTo).path() == QFileInfo(at).path(),
             qPrintable(movedTo));
    struct stat aside;
    QVERIFY2(::lstat(QFile::encodeName(movedTo).constData(), &aside) == 0, qPrintable(movedTo));
    QVERIFY(aside.st_dev == before.st_dev && aside.st_ino == before.st_ino);
    QCOMPARE(aside.st_nlink, nlink_t(2));
    struct stat made;
    QVERIFY(::lstat(QFile::encodeName(at).constData(), &made) == 0);
    QVERIFY(S_ISREG(made.st_mode) && made.st_nlink == 1 && made.st_ino != before.st_ino);
    QCOMPARE(uint(made.st_uid), OperatorUid);
    QVERIFY2(Scene::contents(at).contains(secret), qPrintable(at));
}

void TestDataFolderLinks::chosenSnapshotFolderMadeByTheLinkRule_data()
{
    // "~" is the operator's HOME; ~/Documents/Shared is open to the group,
    // ~/Private is the operator's alone and holds his own link "Shots" to
    // ~/Documents/Shared.
    QTest::addColumn<QString>("folder");     // the account's snapshot folder, missing
    QTest::addColumn<QStringList>("orders"); // the other user's, before
    QTest::addColumn<QString>("made");       // the folder made afterwards, "" none
    QTest::addColumn<QString>("said");       // the end of the log line, "" none
    QTest::newRow("the other user's link on the way, into the private folder")
        << "~/Documents/Shared/Cams/Lobby" << QStringList{"link", "~/Documents/Shared/Cams", "~/Private"}
        << ""
        << "~/Documents/Shared/Cams/Lobby leads through a link another user could have put there, not made";
    QTest::newRow("the operator's own link in his private folder")
        << "~/Private/Shots/Lobby" << QStringList() << "~/Documents/Shared/Lobby"
        << "";
    QTest::newRow("no link") << "~/Documents/Shared/Cams/Lobby" << QStringList()
                             << "~/Documents/Shared/Cams/Lobby"
                             << "";
}

void TestDataFolderLinks::chosenSnapshotFolderMadeByTheLinkRule()
{
    QFETCH(QString, folder);
    QFETCH(QStringList, orders);
    QFETCH(QString, made);
    QFETCH(QString, said);
    TWO_USERS_SCENE(scene);
    QVERIFY(scene.makeDataFolder(0755, 0700));
    QVERIFY(scene.makeFolder(QStringLiteral("home/Documents"), OperatorUid, 02775));
    QVERIFY(scene.makeFolder(QStringLiteral("home/Documents/Shared"), OperatorUid, 02775));
    QVERIFY(scene.makeFolder(QStringLiteral("home/Private"), OperatorUid, 0700));
    const QString ownLink = scene.home() + QStringLiteral("/Private/Shots");
    QVERIFY(QFile::link(scene.home() + QStringLiteral("/Documents/Shared"), ownLink));
    QVERIFY(UserNamespaceKit::setOwnerAndMode(ownLink, OperatorUid, -1));
    QVERIFY(orders.isEmpty() || scene.plant(orders));

    QString output;
    QCOMPARE(scene.runAsOperator({QStringLiteral("account"), scene.place(folder)}, &output), 0);
    QVERIFY2(output.startsWith(QStringLiteral("open 1 created 1 read 1\n")), qPrintable(output));
    // Nothing made in the operator's private folder but through his link.
    QCOMPARE(QDir(scene.home() + QStringLiteral("/Private"))
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             QStringList{QStringLiteral("Shots")});
    if (!made.isEmpty())
        QVERIFY2(QFileInfo(scene.place(made)).isDir(), qPrintable(output));
    const QStringList refused = output.split(QLatin1Char('\n')).filter(QStringLiteral("Make DirError"));
    if (said.isEmpty()) {
        QVERIFY2(refused.isEmpty(), qPrintable(output));
        return;
    }
    QVERIFY2(refused.size() == 1 && refused.first().endsWith(scene.place(said)), qPrintable(output));
}

int main(int argc, char **argv)
{
    return testMain<TestDataFolderLinks>(argc, argv, runAsOperator);
}

#include "tst_datafolderlinks.moc"
