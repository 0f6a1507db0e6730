// A Documents folder open to the operator's group (as a umask 002 desktop
// makes it) and a member of that group who leads the program's folder
// elsewhere before a start: by moving a link of the operator's own to the
// name "Braxel" (he cannot make a link of the operator's, but may rename
// one), or by making a "Braxel" of his own, owner-only, holding his links
// "Log" and "Vantiro" into a folder of the operator's. The start's real
// narrowing and the making of its log folder then change nothing in that
// folder: no mode, no new folder. A link the operator made in a Documents
// nobody else may write still leads where he pointed it. A hard link he makes
// of a file the operator shares with the group, under a snapshot's name in an
// older picture folder, leaves that file's mode as it was, and the log says
// so. Both sides run as uids of their own (this program again, in a child
// mode); starting them needs the machine's root.
#include "FileModes.h"
#include "TestLogCapture.h"
#include "UserNamespaceKit.h"

#include <OwnFolders.h>
#include <PrivateFiles.h>

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Uids and gids no account uses: the operator, and the attacker, who is also
// in the operator's group.
constexpr uint OperatorUid = 43240;
constexpr uint AttackerUid = 43241;

// Child mode of the operator: a start's narrowing of the older layout and
// the making of Vantiro's log folder. Says "log folder made 0|1".
int startAsOperator(const QString &logFolder)
{
    ::umask(002);
    OwnFolders::narrowOlderLayout({});
    const bool made = PrivateFiles::makeFolder(logFolder);
    std::printf("log folder made %d\n", made ? 1 : 0);
    std::fflush(stdout);
    return 0;
}

// Child mode of the operator: a start's narrowing of the older layout alone.
// Says each line it logged about it, then "narrowed".
int narrowAsOperator()
{
    ::umask(002);
    TestLogCapture logs;
    OwnFolders::narrowOlderLayout({});
    for (const QString &line : logs.matching(QStringLiteral("OwnFolders::narrowOlderLayout")))
        std::printf("%s\n", qPrintable(line));
    std::printf("narrowed\n");
    std::fflush(stdout);
    return 0;
}

// Child mode of the attacker: "rename FROM TO", "mkdir FOLDER" (0755),
// "link TARGET NAME" and "hardlink FILE NAME", in order. Says "done" when all
// went.
int actAsAttacker(const QStringList &steps)
{
    for (int i = 0; i < steps.size();) {
        const QString step = steps.at(i);
        const QByteArray first = QFile::encodeName(steps.value(i + 1));
        const QByteArray second = QFile::encodeName(steps.value(i + 2));
        int result = -1;
        if (step == QLatin1String("rename")) {
            result = ::rename(first.constData(), second.constData());
            i += 3;
        } else if (step == QLatin1String("link")) {
            result = ::symlink(first.constData(), second.constData());
            i += 3;
        } else if (step == QLatin1String("hardlink")) {
            result = ::link(first.constData(), second.constData());
            i += 3;
        } else if (step == QLatin1String("mkdir")) {
            result = ::mkdir(first.constData(), 0755);
            i += 2;
        } else {
            std::fprintf(stderr, "attacker: no step %s\n", qPrintable(step));
            return 2;
        }
        if (result != 0) {
            std::perror(qPrintable(QStringLiteral("attacker: ") + step));
            return 3;
        }
    }
    std::printf("done\n");
    std::fflush(stdout);
    return 0;
}

bool giveTo(const QString &path, uint uid, mode_t mode)
{
    return UserNamespaceKit::setOwnerAndMode(path, uid, int(mode));
}

// Every entry below `folder` (links not followed) with its mode.
QStringList modesBelow(const QString &folder)
{
    QStringList all{QStringLiteral(". ") + FileModes::octal(folder)};
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        all << path.mid(folder.size() + 1) + QLatin1Char(' ') + FileModes::octal(path);
    }
    all.sort();
    return all;
}
} // namespace

class TstOwnFolderLinks : public QObject
{
    Q_OBJECT

private slots:
    void nothingIsChangedWhereAnotherUserLeads_data();
    void nothingIsChangedWhereAnotherUserLeads();
    void hardLinkLeavesTheSharedFile();
};

void TstOwnFolderLinks::nothingIsChangedWhereAnotherUserLeads_data()
{
    // "@" stands for Documents, "~" for the operator's folder "project" in
    // his home, laid out as an older version left Documents/Braxel.
    QTest::addColumn<int>("documentsMode");
    QTest::addColumn<QStringList>("operatorLinks"); // "<target> <name>", made by the operator
    QTest::addColumn<QStringList>("attack");        // the attacker's steps
    QTest::addColumn<bool>("logsInProject");        // the log folder is made in "project"
    QTest::newRow("the operator's link moved to Braxel")
        << 0775 << QStringList{"~ @/shared"} << QStringList{"rename", "@/shared", "@/Braxel"} << false;
    QTest::newRow("another user's Braxel holding his links")
        << 0775 << QStringList() << QStringList{"mkdir",        "@/Braxel", "link",      "~/Log",
                                                "@/Braxel/Log", "link",     "~/Vantiro", "@/Braxel/Vantiro"}
        << false;
    // The control: in a Documents only the operator may change, his own link
    // leads where he pointed it.
    QTest::newRow("the operator's own Braxel link in a private Documents")
        << 0700 << QStringList{"~ @/Braxel"} << QStringList() << true;
}

void TstOwnFolderLinks::nothingIsChangedWhereAnotherUserLeads()
{
    QFETCH(int, documentsMode);
    QFETCH(QStringList, operatorLinks);
    QFETCH(QStringList, attack);
    QFETCH(bool, logsInProject);
    if (!UserNamespaceKit::isMachineRoot())
        QSKIP("starting programs as two other users needs the machine's root");

    QTemporaryDir scratch(QStringLiteral("/tmp/braxel-ownlinks-XXXXXX"));
    QVERIFY(scratch.isValid());
    QVERIFY(::chmod(QFile::encodeName(scratch.path()).constData(), 0755) == 0);
    const QString home = scratch.filePath(QStringLiteral("home"));
    const QString documents = home + QStringLiteral("/Documents");
    const QString project = home + QStringLiteral("/project");
    const auto place = [&](QString path) {
        if (path.startsWith(QLatin1Char('@')))
            return path.replace(0, 1, documents);
        if (path.startsWith(QLatin1Char('~')))
            return path.replace(0, 1, project);
        return path;
    };
    QVERIFY(QDir().mkpath(documents));
    QVERIFY(giveTo(home, OperatorUid, 0755));
    QVERIFY(giveTo(documents, OperatorUid, mode_t(documentsMode)));
    // The operator's folder elsewhere: an older layout, open to the group.
    for (const QString &folder : {QString(), QStringLiteral("/Log"), QStringLiteral("/Vantiro"),
                                  QStringLiteral("/Vantiro/Picture")}) {
        QVERIFY(QDir().mkpath(project + folder));
        QVERIFY(giveTo(project + folder, OperatorUid, 0775));
    }
    const QString snapshot = project + QStringLiteral("/Vantiro/Picture/Snapshot01.jpg");
    QFile written(snapshot);
    QVERIFY(written.open(QIODevice::WriteOnly) && written.write("old\n") == 4);
    written.close();
    QVERIFY(giveTo(snapshot, OperatorUid, 0664));
    for (const QString &link : qAsConst(operatorLinks)) {
        const QString name = place(link.section(QLatin1Char(' '), 1));
        QVERIFY(QFile::link(place(link.section(QLatin1Char(' '), 0, 0)), name));
        QVERIFY(UserNamespaceKit::setOwnerAndMode(name, OperatorUid, -1));
    }
    const QStringList before = modesBelow(project);

    const QProcessEnvironment environment = UserNamespaceKit::environmentAt(home);
    const QString self = QCoreApplication::applicationFilePath();
    if (!attack.isEmpty()) {
        for (QString &step : attack)
            step = place(step);
        const QStringList said = UserNamespaceKit::runToEnd(
            UserNamespaceKit::asGroupMember(AttackerUid, OperatorUid, self,
                                            QStringList{QStringLiteral("--attacker")} + attack),
            environment);
        QCOMPARE(said, QStringList{QStringLiteral("done")});
    }

    const QString logFolder = documents + QStringLiteral("/Braxel/Log/Vantiro");
    const QStringList said = UserNamespaceKit::runToEnd(
        UserNamespaceKit::asUser(OperatorUid, false, self, {QStringLiteral("--operator"), logFolder}),
        environment);
    const QString projectLogs = project + QStringLiteral("/Log/Vantiro");
    QCOMPARE(FileModes::octal(projectLogs),
             logsInProject ? QStringLiteral("700") : QStringLiteral("missing"));
    if (logsInProject)
        QVERIFY(QDir().rmdir(projectLogs));
    // Everything in the operator's folder as it was, and nothing made there.
    QCOMPARE(modesBelow(project), before);
    QCOMPARE(FileModes::octal(documents), QString::number(documentsMode, 8));
    QCOMPARE(said.size(), 1);
    QCOMPARE(said.first(), QStringLiteral("log folder made %1").arg(logsInProject ? 1 : 0));
}

void TstOwnFolderLinks::hardLinkLeavesTheSharedFile()
{
    if (!UserNamespaceKit::isMachineRoot())
        QSKIP("starting programs as two other users needs the machine's root");
    QTemporaryDir scratch(QStringLiteral("/tmp/braxel-ownlinks-XXXXXX"));
    QVERIFY(scratch.isValid());
    QVERIFY(::chmod(QFile::encodeName(scratch.path()).constData(), 0755) == 0);
    const QString home = scratch.filePath(QStringLiteral("home"));
    const QString documents = home + QStringLiteral("/Documents");
    const QString picture = documents + QStringLiteral("/Braxel/Vantiro/Picture");
    const QString project = home + QStringLiteral("/project");
    QVERIFY(QDir().mkpath(picture));
    QVERIFY(QDir().mkpath(project));
    QVERIFY(giveTo(home, OperatorUid, 0755));
    // The older layout, open to the group, and the operator's project
    // folder and file he shares with his group.
    for (const QString &folder : {documents, documents + QStringLiteral("/Braxel"),
                                  documents + QStringLiteral("/Braxel/Vantiro"), picture, project})
        QVERIFY(giveTo(folder, OperatorUid, 0775));
    const QString shared = project + QStringLiteral("/shared.txt");
    const QString ownSnapshot = picture + QStringLiteral("/Snapshot02.jpg");
    for (const QString &file : {shared, ownSnapshot}) {
        QFile written(file);
        QVERIFY(written.open(QIODevice::WriteOnly) && written.write("kept\n") == 5);
        written.close();
        QVERIFY(giveTo(file, OperatorUid, 0664));
    }

    // The attacker gives the shared file a snapshot's name.
    const QProcessEnvironment environment = UserNamespaceKit::environmentAt(home);
    const QString self = QCoreApplication::applicationFilePath();
    QCOMPARE(UserNamespaceKit::runToEnd(
                 UserNamespaceKit::asGroupMember(AttackerUid, OperatorUid, self,
                                                 {QStringLiteral("--attacker"), QStringLiteral("hardlink"),
                                                  shared, picture + QStringLiteral("/Snapshot01.jpg")}),
                 environment),
             QStringList{QStringLiteral("done")});

    const QStringList said = UserNamespaceKit::runToEnd(
        UserNamespaceKit::asUser(OperatorUid, false, self, {QStringLiteral("--narrow")}), environment);
    // The shared file keeps its mode and both names; the picture folder and
    // the snapshot that is only a snapshot are narrowed.
    QCOMPARE(FileModes::octal(shared), QStringLiteral("664"));
    QCOMPARE(QFileInfo(shared).ownerId(), OperatorUid);
    struct stat info;
    QVERIFY(::lstat(QFile::encodeName(shared).constData(), &info) == 0);
    QCOMPARE(info.st_nlink, nlink_t(2));
    QCOMPARE(FileModes::octal(ownSnapshot), QStringLiteral("600"));
    QCOMPARE(FileModes::octal(picture), QStringLiteral("700"));
    // Said once in the log, with the name.
    QCOMPARE(said,
             (QStringList{QStringLiteral("OwnFolders::narrowOlderLayout ; %1 ; snapshots not narrowed, as "
                                         "they have other names too (hard links), 1: Snapshot01.jpg")
                              .arg(picture),
                          QStringLiteral("narrowed")}));
}

int main(int argc, char **argv)
{
    if (argc == 2 && qstrcmp(argv[1], "--narrow") == 0) {
        QCoreApplication app(argc, argv);
        return narrowAsOperator();
    }
    if (argc == 3 && qstrcmp(argv[1], "--operator") == 0) {
        QCoreApplication app(argc, argv);
        return startAsOperator(QString::fromLocal8Bit(argv[2]));
    }
    if (argc >= 2 && qstrcmp(argv[1], "--attacker") == 0)
        return actAsAttacker(UserNamespaceKit::argumentsFrom(argc, argv, 2));
    QCoreApplication app(argc, argv);
    TstOwnFolderLinks test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_ownfolderlinks.moc"
