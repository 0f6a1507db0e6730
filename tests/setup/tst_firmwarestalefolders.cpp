// The clean-up of stale firmware folders (~/.local/share/Vantiro/FWDownload/
// <pid>-<n>) against a member of the operator's group who made such a folder
// there while an older layout left the data folder open to the group, and
// who keeps a descriptor of it: at the first deletion inside it (inotify) he
// swaps each of its subfolders not yet removed for a link to a private folder
// of the operator's. That folder, which he cannot touch himself, must stay
// whole, whether the clean-up runs as the firmware dialog is made or through
// the daily firmware check; his folder is moved aside and said, and the
// operator's own stale folder (with a read-only level, as 7za leaves an
// unpacked tree) is still removed. The operator runs as a uid of its own, the
// attacker as another (this program again, in child modes), so the test
// needs the machine's root.
#include "TwoUsersKit.h"

#include <DialogMultiFirmwareUpdate.h>
#include <FirmwareCheckObj.h>
#include <FirmwareUpdateVerdicts.h>
#include <Util.h>

#include <QApplication>
#include <QtTest>

#include <iostream>

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>

using namespace TwoUsersKit;

namespace {
// Above the largest process id the kernel hands out: never a running process.
const QString StaleName = QStringLiteral("4194999-1");
const QString OwnStaleName = QStringLiteral("4194998-1");
constexpr int Subfolders = 40;
const QStringList PrivateFiles{"a.txt", "b.txt", "c.txt", "d.txt", "e.txt", "f.txt", "sub/inner.txt"};

// The attacker's child mode: "--hold <stale folder> <target>". Makes the
// stale folder with its subfolders (one file each), keeps a descriptor of
// it, says "ready", and at the first deletion in it swaps every subfolder
// still there for a link to <target>; says "swapped <n>" then, or
// "untouched" when its input closes first.
int holdMain(int argc, char **argv)
{
    if (argc < 4)
        return 2;
    const QByteArray stale = argv[2];
    const QByteArray target = argv[3];
    if (::mkdir(stale.constData(), 0777) != 0 || ::chmod(stale.constData(), 0777) != 0)
        return 3;
    const int folder = ::open(stale.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int watch = ::inotify_init1(IN_CLOEXEC);
    if (folder < 0 || watch < 0)
        return 4;
    QList<QByteArray> names;
    for (int i = 0; i < Subfolders; ++i) {
        const QByteArray name = QStringLiteral("d%1").arg(i, 2, 10, QLatin1Char('0')).toLatin1();
        const QByteArray path = stale + '/' + name;
        if (::mkdirat(folder, name.constData(), 0777) != 0 || ::fchmodat(folder, name.constData(), 0777, 0) != 0)
            return 5;
        const int file = ::open((path + "/f").constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (file < 0 || ::fchmod(file, 0666) != 0)
            return 6;
        ::close(file);
        if (::inotify_add_watch(watch, path.constData(), IN_DELETE) < 0)
            return 7;
        names << name;
    }
    if (::inotify_add_watch(watch, stale.constData(), IN_DELETE) < 0)
        return 7;
    std::cout << "ready" << std::endl;
    pollfd waits[2] = {{watch, POLLIN, 0}, {STDIN_FILENO, POLLIN, 0}};
    for (;;) {
        if (::poll(waits, 2, -1) < 0 && errno != EINTR)
            return 8;
        if (waits[0].revents & POLLIN)
            break;
        if (waits[1].revents & (POLLIN | POLLHUP)) {
            char byte;
            if (::read(STDIN_FILENO, &byte, 1) <= 0) {
                std::cout << "untouched" << std::endl;
                return 0;
            }
        }
    }
    int swapped = 0;
    for (const QByteArray &name : names) {
        if (::renameat(folder, name.constData(), folder, ("gone-" + name).constData()) == 0 &&
            ::symlinkat(target.constData(), folder, name.constData()) == 0)
            ++swapped;
    }
    std::cout << "swapped " << swapped << std::endl;
    return 0;
}

// Child mode of the operator: "dialog" makes the firmware dialog (hidden),
// "daily" runs the daily firmware check, which makes it through the
// verdicts; each says "done" once it is made.
int runAsOperator(const QStringList &arguments)
{
    const QString action = arguments.value(0);
    if (action == QLatin1String("dialog")) {
        DialogMultiFirmwareUpdate dialog(DeviceList(), nullptr, DialogMultiFirmwareUpdate::Presentation::Hidden);
        std::cout << "done " << dialog.downloadFolder().toStdString() << std::endl;
        return 0;
    }
    if (action == QLatin1String("daily")) {
        FirmwareUpdateVerdicts::install();
        FirmwareCheckObj check;
        check.getFirmwareVersion();
        auto *verdicts = dynamic_cast<FirmwareUpdateVerdicts *>(check.verdictSource());
        if (!verdicts || !verdicts->dialog())
            return 3;
        std::cout << "done " << verdicts->dialog()->downloadFolder().toStdString() << std::endl;
        return 0;
    }
    return 2;
}
} // namespace

class TestFirmwareStaleFolders : public QObject
{
    Q_OBJECT

private slots:
    void swappedSubfolderLeadsNowhere_data();
    void swappedSubfolderLeadsNowhere();
    void openStaleFolderIsKeptWhole();
};

void TestFirmwareStaleFolders::swappedSubfolderLeadsNowhere_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("the firmware dialog") << "dialog";
    QTest::newRow("the daily firmware check") << "daily";
}

void TestFirmwareStaleFolders::swappedSubfolderLeadsNowhere()
{
    QFETCH(QString, action);
    TWO_USERS_SCENE(scene);
    // An older layout: the data folder and the download root open to the group.
    QVERIFY(scene.makeDataFolder(0755, 02775));
    QVERIFY(scene.makeFolder(QStringLiteral("home/.local/share/Vantiro/FWDownload"), OperatorUid, 02775));
    const QString root = scene.path(QStringLiteral("home/.local/share/Vantiro/FWDownload"));
    // The operator's private folder, which the attacker cannot change.
    QVERIFY(scene.makeFolder(QStringLiteral("home/private/sub"), OperatorUid, 0700));
    QVERIFY(UserNamespaceKit::setOwnerAndMode(scene.path(QStringLiteral("home/private")), OperatorUid, 0700));
    for (const QString &file : PrivateFiles)
        QVERIFY(scene.makeFile(QStringLiteral("home/private/") + file, OperatorUid, 0600, file.toLatin1()));
    // The operator's own stale folder, a level of it read-only.
    QVERIFY(scene.makeFolder(QStringLiteral("home/.local/share/Vantiro/FWDownload/") + OwnStaleName +
                                 QStringLiteral("/Manual"),
                             OperatorUid, 0700));
    QVERIFY(scene.makeFile(QStringLiteral("home/.local/share/Vantiro/FWDownload/") + OwnStaleName +
                               QStringLiteral("/Manual/fw.dat"),
                           OperatorUid, 0400, "firmware"));
    QVERIFY(UserNamespaceKit::setOwnerAndMode(root + QLatin1Char('/') + OwnStaleName + QStringLiteral("/Manual"),
                                              OperatorUid, 0500));

    QProcess attacker;
    UserNamespaceKit::start(attacker,
                            UserNamespaceKit::asGroupMember(
                                AttackerUid, OperatorUid, QCoreApplication::applicationFilePath(),
                                {QStringLiteral("--hold"), root + QLatin1Char('/') + StaleName,
                                 scene.home() + QStringLiteral("/private")}),
                            scene.environment());
    QStringList said;
    QCOMPARE(UserNamespaceKit::waitForLine(attacker, QStringLiteral("ready"), &said), QStringLiteral("ready"));

    QString output;
    QCOMPARE(scene.runAsOperator({action}, &output), 0);
    QVERIFY2(output.contains(QStringLiteral("done ") + root + QLatin1Char('/')), qPrintable(output));
    attacker.closeWriteChannel();
    const QString swapped = UserNamespaceKit::waitForLine(attacker, QString(), &said);
    QVERIFY(attacker.waitForFinished(20000));
    QCOMPARE(attacker.exitCode(), 0);

    // The operator's folder is whole, whatever the attacker did.
    for (const QString &file : PrivateFiles)
        QVERIFY2(Scene::contents(scene.home() + QStringLiteral("/private/") + file) == file.toLatin1(),
                 qPrintable(QStringLiteral("%1 (the attacker said: %2)").arg(file, swapped)));
    // His folder was never worked in: moved aside in the root, as he left it.
    QCOMPARE(swapped, QStringLiteral("untouched"));
    const QStringList left = QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    QCOMPARE(left.size(), 1);
    QVERIFY2(left.first().startsWith(QStringLiteral(".moved-aside.")) && left.first().endsWith(StaleName),
             qPrintable(left.join(QLatin1Char(' '))));
    QCOMPARE(QDir(root + QLatin1Char('/') + left.first()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(),
             Subfolders);
    // The operator's own stale folder went, its read-only level too.
    QVERIFY(!QFileInfo::exists(root + QLatin1Char('/') + OwnStaleName));
}

void TestFirmwareStaleFolders::openStaleFolderIsKeptWhole()
{
    // A stale folder of the operator's under an instance folder's name that
    // is open to the group (not 0700, as the dialog makes them), and a
    // folder of the operator's another member of the group moved into it
    // from one open to him: the folder holding the operator's private level
    // would be emptied with it. Only 0700 folders are taken for instance
    // folders: this one stays whole.
    TWO_USERS_SCENE(scene);
    QVERIFY(scene.makeDataFolder(0755, 02775));
    const QString stale = QStringLiteral("home/.local/share/Vantiro/FWDownload/4194997-1");
    QVERIFY(scene.makeFolder(stale, OperatorUid, 02775));
    QVERIFY(scene.makeFile(stale + QStringLiteral("/CamUpdate.cfg"), OperatorUid, 0664, "config"));
    QVERIFY(scene.makeFolder(QStringLiteral("home/shared"), OperatorUid, 02775));
    QVERIFY(scene.makeFolder(QStringLiteral("home/shared/precious"), OperatorUid, 02775));
    QVERIFY(scene.makeFolder(QStringLiteral("home/shared/precious/private"), OperatorUid, 0700));
    QVERIFY(scene.makeFile(QStringLiteral("home/shared/precious/private/secret.txt"), OperatorUid, 0600,
                           "secret"));
    QVERIFY(scene.plant({QStringLiteral("rename"), QStringLiteral("~/shared/precious"),
                         QStringLiteral("~/.local/share/Vantiro/FWDownload/4194997-1/precious")}));

    QString output;
    QCOMPARE(scene.runAsOperator({QStringLiteral("dialog")}, &output), 0);
    QVERIFY2(output.contains(QStringLiteral("done ")), qPrintable(output));
    const QString folder = scene.path(stale);
    QVERIFY2(
        Scene::contents(folder + QStringLiteral("/precious/private/secret.txt")) == "secret" &&
            Scene::contents(folder + QStringLiteral("/CamUpdate.cfg")) == "config",
        qPrintable(QStringLiteral("the stale folder open to the group was not kept whole; left in it: %1")
                       .arg(QDir(folder)
                                .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                                .join(QStringLiteral(", ")))));
    QCOMPARE(Scene::modeOf(folder), mode_t(02775));
}

int main(int argc, char **argv)
{
    if (argc >= 2 && qstrcmp(argv[1], "--hold") == 0)
        return holdMain(argc, argv);
    return TwoUsersKit::testMain<TestFirmwareStaleFolders, QApplication>(argc, argv, runAsOperator);
}

#include "tst_firmwarestalefolders.moc"
