// A log folder another local user can write to, and links that user plants
// there under the names the next logs will have (today's first serials and
// other days'), leading to files in the operator's home: one that is not
// there yet and the operator's own notes. The folder is either the
// operator's as an older layout left it, open to the operator's group with
// the other user in that group, or a folder of the other user's own made in
// the operator's group-writable Documents before the program first ran. The
// real log starts of Vantiro, Lumavex and Clinova run as the operator: no
// file a link names is ever made or written; in the operator's own folder the
// links go, the folder is narrowed and the log is a new plain file of the
// operator's that also says what was removed; the other user's folder gets
// no log at all, and one line on stderr says so. A hard link the other user
// makes there of a file the operator shares with the group, under today's
// first log name, leaves that file as it was (its mode too) and is said in the
// log and on stderr. Both sides run as uids of their own (the other user is
// this program again, in a child mode), so the test needs the machine's root
// to start them.
#include "TreePaths.h"
#include "UserNamespaceKit.h"

#include <QDate>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// Uids and gids no account uses: the operator, and the other user, who is
// also in the operator's group.
constexpr uint OperatorUid = 43240;
constexpr uint OtherUid = 43241;
const QByteArray OperatorNotes = "the operator's notes\n";

// One program's log: its starter (or the whole program, which runs until
// it is told to end), its folder below Documents/Braxel/Log and the start of
// its file names before the date.
struct Product
{
    const char *name;
    QString program;
    QString folder;
    QString prefix;
    bool wholeProgram = false;
};

QList<Product> products()
{
    return {{"Vantiro", VANTIRO_LOG_START, QStringLiteral("Vantiro"), QStringLiteral("Vantiro-")},
            {"Lumavex", LUMAVEX_LOG_START, QStringLiteral("Lumavex"), QStringLiteral("Lumavex")},
            {"Clinova", CLINOVA_LOG_START, QStringLiteral("Vantiro"), QStringLiteral("Vantiro Medical-")},
            {"the Vantiro program", TreePaths::build("vantiro/vantiro"), QStringLiteral("Vantiro"),
             QStringLiteral("Vantiro-"), true}};
}

QString logName(const Product &product, const QDate &day, int serial)
{
    return product.prefix + day.toString(QStringLiteral("yyMMdd")) + QLatin1Char('-') +
           QStringLiteral("%1.log").arg(serial, 3, 10, QLatin1Char('0'));
}

bool giveTo(const QString &path, uint uid, mode_t mode)
{
    const QByteArray native = QFile::encodeName(path);
    return ::lchown(native.constData(), uid, uid) == 0 && ::chmod(native.constData(), mode) == 0;
}

struct stat statOf(const QString &path)
{
    struct stat info;
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        info.st_mode = 0;
    return info;
}

// Every plain file below `folder` (no link followed) that holds `line`.
QStringList filesHolding(const QString &folder, const QByteArray &line)
{
    QStringList found;
    QDirIterator walk(folder, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks,
                      QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QString path = walk.next();
        QFile file(path);
        if (S_ISREG(statOf(path).st_mode) && file.open(QIODevice::ReadOnly) && file.readAll().contains(line))
            found << path;
    }
    return found;
}
} // namespace

class TestLogLinks : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void noLogThroughALink_data();
    void noLogThroughALink();
    void othersFolderAtTheLogFolderPlace_data();
    void othersFolderAtTheLogFolderPlace();
    void hardLinkLeavesTheSharedFile_data();
    void hardLinkLeavesTheSharedFile();
    void forgedNamesStayOnOneLine_data();
    void forgedNamesStayOnOneLine();
    void othersEntryAboveTheLogFolder_data();
    void othersEntryAboveTheLogFolder();

private:
    // A new home of the operator's, open to reading as homes used to be, with
    // a Documents folder the group may change (a umask 002 desktop made it);
    // its path.
    QString makeHome();
    // The environment of both sides in `home`.
    static QProcessEnvironment environmentAt(const QString &home);
    // The other user plants `orders` (UserNamespaceKit::plantOrders).
    static void plant(const QProcessEnvironment &environment, const QStringList &orders);
    // A start of `p` as the operator, writing `probe`; the whole program is
    // ended once `firstLog` holds its line or stderr says it writes none, or,
    // with `until`, once stderr holds that.
    // What it said on stderr goes to *errors.
    static void runStart(const Product &p, const QString &home, const QProcessEnvironment &environment,
                         const QString &probe, const QString &firstLog, QStringList *errors,
                         const QString &until = QString());
    // The probe this start writes.
    QString probeOf(const Product &p) const;
    // One row a product, in a column "product".
    static void addProductRows();
    // Documents/Braxel, its Log and `p`'s log folder in `documents`, the
    // operator's and open to the group, as an older version made them by
    // the umask 002; false when they could not be made.
    static bool makeOpenLayout(const QString &documents, const Product &p);

    std::unique_ptr<QTemporaryDir> place;
    int homes = 0;
};

void TestLogLinks::initTestCase()
{
    if (!UserNamespaceKit::isMachineRoot())
        QSKIP("starting programs as two other users needs the machine's root");
    place = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/braxel-loglinks-XXXXXX"));
    QVERIFY(place->isValid());
    QVERIFY(::chmod(QFile::encodeName(place->path()).constData(), 0755) == 0);
}

QString TestLogLinks::makeHome()
{
    const QString home = place->filePath(QStringLiteral("home%1").arg(++homes));
    for (const QString &made : {home, home + QStringLiteral("/.config"), home + QStringLiteral("/.local"),
                                home + QStringLiteral("/.local/share"), home + QStringLiteral("/.cache"),
                                home + QStringLiteral("/run"), home + QStringLiteral("/tmp"),
                                home + QStringLiteral("/data"), home + QStringLiteral("/Documents")}) {
        if (!QDir().mkdir(made))
            return QString();
        const mode_t mode = made == home ? 0755 : made.endsWith(QLatin1String("/Documents")) ? 0775 : 0700;
        if (!giveTo(made, OperatorUid, mode))
            return QString();
    }
    return home;
}

QProcessEnvironment TestLogLinks::environmentAt(const QString &home)
{
    QProcessEnvironment environment;
    for (const char *kept : {"PATH", "QT_QPA_PLATFORM", "QTWEBENGINE_DISABLE_SANDBOX", "QT_QUICK_BACKEND"}) {
        if (qEnvironmentVariableIsSet(kept))
            environment.insert(QString::fromLatin1(kept), qEnvironmentVariable(kept));
    }
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/.config"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home + QStringLiteral("/.cache"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/run"));
    environment.insert(QStringLiteral("TMPDIR"), home + QStringLiteral("/tmp"));
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    return environment;
}

void TestLogLinks::plant(const QProcessEnvironment &environment, const QStringList &orders)
{
    QProcess other;
    other.setProcessEnvironment(environment);
    other.setProcessChannelMode(QProcess::ForwardedChannels);
    other.start(QStringLiteral("setpriv"),
                QStringList{QStringLiteral("--reuid=%1").arg(OtherUid),
                            QStringLiteral("--regid=%1").arg(OtherUid),
                            QStringLiteral("--groups=%1").arg(OperatorUid),
                            QCoreApplication::applicationFilePath(), QStringLiteral("--plant")} +
                    orders);
    QVERIFY(other.waitForFinished(20000));
    QCOMPARE(other.exitStatus(), QProcess::NormalExit);
    QCOMPARE(other.exitCode(), 0);
}

void TestLogLinks::addProductRows()
{
    QTest::addColumn<int>("product");
    const QList<Product> all = products();
    for (int i = 0; i < all.size(); ++i)
        QTest::addRow("%s", all.at(i).name) << i;
}

bool TestLogLinks::makeOpenLayout(const QString &documents, const Product &p)
{
    for (const QString &level : {QStringLiteral("/Braxel"), QStringLiteral("/Braxel/Log"),
                                 QStringLiteral("/Braxel/Log/") + p.folder}) {
        if (!QDir().mkdir(documents + level) || !giveTo(documents + level, OperatorUid, 0775))
            return false;
    }
    return true;
}

QString TestLogLinks::probeOf(const Product &p) const
{
    // A starter writes the line it is given; the program says it started.
    return p.wholeProgram ? QStringLiteral("main ; Vantiro ")
                          : QStringLiteral("probe of start %1").arg(homes);
}

void TestLogLinks::runStart(const Product &p, const QString &home, const QProcessEnvironment &environment,
                            const QString &probe, const QString &firstLog, QStringList *errors,
                            const QString &until)
{
    const QString refusal = QStringLiteral("Unable to open log file \"%1/%2")
                                .arg(QFileInfo(firstLog).path(),
                                     p.prefix + QDate::currentDate().toString(QStringLiteral("yyMMdd")));
    QProcess start;
    start.setProcessEnvironment(environment);
    start.setWorkingDirectory(home);
    start.start(QStringLiteral("setpriv"), UserNamespaceKit::asUser(OperatorUid, false, p.program,
                                                                    {probe, home + QStringLiteral("/data")}));
    QVERIFY(start.waitForStarted(10000));
    if (p.wholeProgram) {
        // Ended as a system shutdown ends it once its log says it runs, or
        // once it has said it writes none.
        const QDeadlineTimer deadline(40000);
        while (!deadline.hasExpired() && start.state() == QProcess::Running) {
            *errors += QString::fromLocal8Bit(start.readAllStandardError())
                           .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            QFile log(firstLog);
            if (!until.isEmpty()
                    ? !errors->filter(until).isEmpty()
                    : (log.open(QIODevice::ReadOnly) && log.readAll().contains("main ; Vantiro ")) ||
                          !errors->filter(refusal).isEmpty())
                break;
            start.waitForReadyRead(100);
        }
        QVERIFY(::kill(pid_t(start.processId()), SIGTERM) == 0);
    }
    QVERIFY(start.waitForFinished(30000));
    *errors +=
        QString::fromLocal8Bit(start.readAllStandardError()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QVERIFY2(start.exitStatus() == QProcess::NormalExit && start.exitCode() == 0,
             qPrintable(errors->join(QLatin1Char('\n'))));
}

void TestLogLinks::noLogThroughALink_data()
{
    QTest::addColumn<int>("product");
    QTest::addColumn<bool>("othersFolder"); // else the operator's, open to the group
    const QList<Product> all = products();
    for (int i = 0; i < all.size(); ++i) {
        QTest::addRow("%s, the operator's folder open to the group", all.at(i).name) << i << false;
        QTest::addRow("%s, the other user's folder in Documents", all.at(i).name) << i << true;
    }
}

void TestLogLinks::noLogThroughALink()
{
    QFETCH(int, product);
    QFETCH(bool, othersFolder);
    const Product p = products().at(product);

    // The operator's home, open to reading as homes used to be, with a
    // Documents folder the group may change (a umask 002 desktop made it).
    const QString home = makeHome();
    QVERIFY(!home.isEmpty());
    const QString documents = home + QStringLiteral("/Documents");
    const QString folder = documents + QStringLiteral("/Braxel/Log/") + p.folder;
    const QString notes = home + QStringLiteral("/notes.txt");
    {
        QFile file(notes);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(OperatorNotes);
    }
    QVERIFY(giveTo(notes, OperatorUid, 0600));
    QStringList orders;
    if (othersFolder) {
        for (const QString &level : {QStringLiteral("/Braxel"), QStringLiteral("/Braxel/Log"),
                                     QStringLiteral("/Braxel/Log/") + p.folder})
            orders << QStringLiteral("folder") << documents + level;
    } else {
        // An older version made its folders by that umask.
        QVERIFY(makeOpenLayout(documents, p));
    }
    // Links under today's first serials (the last to the operator's notes)
    // and under other days' names, where a later start would look.
    const QDate today = QDate::currentDate();
    QMap<QString, QString> links;
    for (int serial = 1; serial <= 3; ++serial)
        links.insert(logName(p, today, serial), home + QStringLiteral("/planted-%1.txt").arg(serial));
    links.insert(logName(p, today, 4), notes);
    for (int days : {-1, 1, 2})
        links.insert(logName(p, today.addDays(days), 1), home + QStringLiteral("/planted-day%1.txt").arg(days));
    for (auto link = links.cbegin(); link != links.cend(); ++link)
        orders << QStringLiteral("link") << folder + QLatin1Char('/') + link.key() << link.value();

    const QProcessEnvironment environment = environmentAt(home);
    plant(environment, orders);
    if (QTest::currentTestFailed())
        return;

    const QString probe = probeOf(p);
    const QString refusal = QStringLiteral("Unable to open log file \"%1/%2")
                                .arg(folder, p.prefix + today.toString(QStringLiteral("yyMMdd")));
    QStringList errors;
    runStart(p, home, environment, probe, folder + QLatin1Char('/') + logName(p, today, 1), &errors);
    if (QTest::currentTestFailed())
        return;

    // No file a link names was made, and the operator's notes are as they were.
    for (const QString &target : links) {
        if (target != notes)
            QVERIFY2(!QFileInfo::exists(target), qPrintable(target));
    }
    QCOMPARE(QDir(home).entryList(QDir::Files), QStringList{"notes.txt"});
    QFile written(notes);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), OperatorNotes);
    QCOMPARE(statOf(notes).st_mode & 07777, mode_t(0600));

    // Every plain file in the home that holds the start's line.
    QStringList logs;
    QDirIterator walk(home, QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks,
                      QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QString path = walk.next();
        QFile file(path);
        if (S_ISREG(statOf(path).st_mode) && file.open(QIODevice::ReadOnly) && file.readAll().contains(probe.toLatin1()))
            logs << path;
    }

    if (othersFolder) {
        // No log: the other user's folders hold their links and nothing else,
        // and stderr says why, naming his folder on the way (at each clean-up
        // of the folder: Clinova's switch to its own log cleans up twice),
        // and once that the file was not opened.
        QCOMPARE(logs, QStringList());
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name),
                 QStringList(links.keys()));
        // (The whole program says other things on stderr too, its NDI helper,
        // when built beside it, the same of its own log folder.)
        const QString unreached =
            QStringLiteral("%1 cannot be reached: %2/Braxel is a folder of another user's "
                           "(uid %3)")
                .arg(folder, documents)
                .arg(OtherUid);
        const QStringList said =
            p.wholeProgram
                ? errors.filter(QStringLiteral("Unable to open log file \"%1/").arg(folder)) +
                      errors.filter(QStringLiteral("PrivateFiles::reclaimFolderName ; %1 ").arg(folder))
                : errors;
        const int unreachedSaid = said.filter(unreached).size();
        QVERIFY2(said.filter(refusal).size() == 1 && unreachedSaid >= 1 && said.size() == 1 + unreachedSaid,
                 qPrintable(errors.join(QLatin1Char('\n'))));
        return;
    }
    // The log: a new plain file of the operator's alone, with no other name,
    // under today's first serial (the links are gone), in the operator's
    // folder, now private.
    const QString log = folder + QLatin1Char('/') + logName(p, today, 1);
    QCOMPARE(logs, QStringList{log});
    const struct stat info = statOf(log);
    QVERIFY(S_ISREG(info.st_mode));
    QCOMPARE(uint(info.st_uid), OperatorUid);
    QCOMPARE(info.st_nlink, nlink_t(1));
    QCOMPARE(info.st_mode & 07777, mode_t(0600));
    QCOMPARE(statOf(folder).st_mode & 07777, mode_t(0700));
    QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
             QStringList{logName(p, today, 1)});
    // It says what was removed, and where each link led.
    QFile logFile(log);
    QVERIFY(logFile.open(QIODevice::ReadOnly));
    const QString text = QString::fromLatin1(logFile.readAll());
    for (auto link = links.cbegin(); link != links.cend(); ++link)
        QVERIFY2(text.contains(QStringLiteral("%1 (a link to %2)").arg(link.key(), link.value())), qPrintable(text));
}

void TestLogLinks::othersFolderAtTheLogFolderPlace_data()
{
    QTest::addColumn<int>("product");
    QTest::addColumn<bool>("logOpen"); // "Log" still open to the group, else narrowed since
    const QList<Product> all = products();
    for (int i = 0; i < all.size(); ++i) {
        QTest::addRow("%s, Log narrowed since", all.at(i).name) << i << false;
        // The whole program narrows "Log" at its first start, and takes the
        // place back then; the starters alone leave it open.
        QTest::addRow("%s, Log still open to the group", all.at(i).name) << i << true;
    }
}

void TestLogLinks::othersFolderAtTheLogFolderPlace()
{
    QFETCH(int, product);
    QFETCH(bool, logOpen);
    const Product p = products().at(product);
    // His folder stays only where nothing narrows "Log" first.
    const bool stays = logOpen && !p.wholeProgram;

    // An older layout left Documents/Braxel/Log open to the operator's group;
    // the other user made a folder at the log folder's place then (with a
    // link in it, where a log would go). A start since narrowed "Log" with
    // that folder in it, unless it is still open: then the whole program's
    // first start after the upgrade narrows it.
    const QString home = place->filePath(QStringLiteral("home%1").arg(++homes));
    const QString documents = home + QStringLiteral("/Documents");
    const QString log = documents + QStringLiteral("/Braxel/Log");
    const QString folder = log + QLatin1Char('/') + p.folder;
    for (const QString &made :
         {home, home + QStringLiteral("/.config"), home + QStringLiteral("/.local"),
          home + QStringLiteral("/.local/share"), home + QStringLiteral("/.cache"), home + QStringLiteral("/run"),
          home + QStringLiteral("/tmp"), home + QStringLiteral("/data"), documents,
          documents + QStringLiteral("/Braxel"), log}) {
        QVERIFY(QDir().mkdir(made));
        QVERIFY(giveTo(made, OperatorUid, made == home ? 0755 : made.startsWith(documents) ? 0775 : 0700));
    }
    const QDate today = QDate::currentDate();
    const QString planted = logName(p, today, 1);
    const QProcessEnvironment environment = environmentAt(home);
    QProcess other;
    other.setProcessEnvironment(environment);
    other.setProcessChannelMode(QProcess::ForwardedChannels);
    other.start(QStringLiteral("setpriv"),
                UserNamespaceKit::asGroupMember(OtherUid, OperatorUid, QCoreApplication::applicationFilePath(),
                                                {QStringLiteral("--plant"), QStringLiteral("folder"), folder,
                                                 QStringLiteral("link"), folder + QLatin1Char('/') + planted,
                                                 home + QStringLiteral("/planted.txt")}));
    QVERIFY(other.waitForFinished(20000));
    QCOMPARE(other.exitCode(), 0);
    if (!logOpen) {
        for (const QString &narrowed : {documents + QStringLiteral("/Braxel"), log})
            QVERIFY(giveTo(narrowed, OperatorUid, 0700));
    }

    // Two starts: the first finds the folder, the second finds the log
    // folder of its own and says nothing more.
    const QString moved = QStringLiteral("moved aside to %1/.moved-aside.").arg(log);
    const QString told = QStringLiteral("Vantiro::tellLogFolderClaim ; told on screen: Another user's entry stood");
    QStringList errors;
    QStringList earlierLogs;
    const auto newLogs = [&earlierLogs](const QString &below, const QString &probe) {
        QStringList logs = filesHolding(below, probe.toLatin1());
        for (const QString &earlier : qAsConst(earlierLogs))
            logs.removeAll(earlier);
        return logs;
    };
    for (int start = 1; start <= 2; ++start) {
        const QString probe = p.wholeProgram ? QStringLiteral("main ; Vantiro ")
                                             : QStringLiteral("probe of start %1.%2").arg(homes).arg(start);
        QProcess run;
        run.setProcessEnvironment(environment);
        run.setWorkingDirectory(home);
        run.start(QStringLiteral("setpriv"),
                  UserNamespaceKit::asUser(OperatorUid, false, p.program, {probe, home + QStringLiteral("/data")}));
        QVERIFY(run.waitForStarted(10000));
        if (p.wholeProgram) {
            // Ended as a system shutdown ends it once its log says it runs
            // and, at the first start, that the operator was told.
            const QDeadlineTimer deadline(40000);
            for (;;) {
                const bool ready = newLogs(folder, probe).size() == 1 &&
                                   (start == 2 || !filesHolding(folder, told.toLatin1()).isEmpty());
                if (ready || deadline.hasExpired() || run.state() != QProcess::Running)
                    break;
                run.waitForReadyRead(100);
            }
            QVERIFY(::kill(pid_t(run.processId()), SIGTERM) == 0);
        }
        QVERIFY(run.waitForFinished(30000));
        const QString said = QString::fromLocal8Bit(run.readAllStandardError());
        QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0, qPrintable(said));
        errors << said;
        const QStringList logs = newLogs(home, probe);
        earlierLogs += logs;
        if (stays) {
            // His folder stays where "Log" is open to him: nothing of ours is
            // made or written there, and stderr says why.
            QCOMPARE(logs, QStringList());
            QCOMPARE(uint(statOf(folder).st_uid), OtherUid);
            QVERIFY2(said.contains(QStringLiteral("%1 is a folder of another user's (uid %2) and stays (others may "
                                                  "change the folder it is in)")
                                       .arg(folder)
                                       .arg(OtherUid)),
                     qPrintable(said));
            continue;
        }
        // A log of the operator's alone, in a folder of the operator's alone
        // at the log folder's place.
        QVERIFY2(logs.size() == 1 && QFileInfo(logs.first()).path() == folder, qPrintable(logs.join(' ') + said));
        const struct stat info = statOf(logs.first());
        QCOMPARE(uint(info.st_uid), OperatorUid);
        QCOMPARE(info.st_mode & 07777, mode_t(0600));
        QCOMPARE(uint(statOf(folder).st_uid), OperatorUid);
        QCOMPARE(statOf(folder).st_mode & 07777, mode_t(0700));
    }
    if (stays)
        return;
    // His folder, set aside in "Log" under a name he could not foresee, as he
    // left it; nothing else there but the log folder (and the whole
    // program's NDI helper's, when it was built beside it).
    QStringList inLog = QDir(log).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    if (p.wholeProgram)
        inLog.removeAll(QStringLiteral("Lumavex"));
    QCOMPARE(inLog.size(), 2);
    QCOMPARE(inLog.last(), p.folder);
    QVERIFY2(inLog.first().startsWith(QStringLiteral(".moved-aside.")) && inLog.first().endsWith(p.folder),
             qPrintable(inLog.first()));
    const QString aside = log + QLatin1Char('/') + inLog.first();
    QCOMPARE(uint(statOf(aside).st_uid), OtherUid);
    QCOMPARE(QDir(aside).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot), QStringList{planted});
    QVERIFY(!QFileInfo::exists(home + QStringLiteral("/planted.txt")));
    // Said once, on stderr and in the log (and, by Vantiro, on screen).
    QCOMPARE(errors.filter(moved).size(), 1);
    QVERIFY2(errors.first().contains(moved), qPrintable(errors.join('\n')));
    QCOMPARE(filesHolding(folder, moved.toLatin1()).size(), 1);
    if (p.wholeProgram)
        QCOMPARE(filesHolding(folder, told.toLatin1()).size(), 1);
}

void TestLogLinks::hardLinkLeavesTheSharedFile_data()
{
    addProductRows();
}

void TestLogLinks::hardLinkLeavesTheSharedFile()
{
    QFETCH(int, product);
    const Product p = products().at(product);

    // The operator shares a file with his group (a project folder and file
    // they may write); an older version left his log folder open to them.
    const QString home = makeHome();
    QVERIFY(!home.isEmpty());
    const QString documents = home + QStringLiteral("/Documents");
    const QString folder = documents + QStringLiteral("/Braxel/Log/") + p.folder;
    QVERIFY(makeOpenLayout(documents, p));
    const QString project = home + QStringLiteral("/project");
    QVERIFY(QDir().mkdir(project));
    QVERIFY(giveTo(project, OperatorUid, 0775));
    const QString shared = project + QStringLiteral("/shared.txt");
    const QByteArray sharedText = "the group's shared text\n";
    {
        QFile file(shared);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(sharedText);
    }
    QVERIFY(giveTo(shared, OperatorUid, 0664));

    // The other user gives that file today's first log name.
    const QDate today = QDate::currentDate();
    const QString linkName = logName(p, today, 1);
    const QProcessEnvironment environment = environmentAt(home);
    plant(environment, {QStringLiteral("hardlink"), folder + QLatin1Char('/') + linkName, shared});
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(statOf(shared).st_nlink, nlink_t(2));

    const QString probe = probeOf(p);
    const QString log = folder + QLatin1Char('/') + logName(p, today, 2);
    QStringList errors;
    runStart(p, home, environment, probe, log, &errors);
    if (QTest::currentTestFailed())
        return;

    // The shared file as it was: its mode, its text and both its names.
    const struct stat info = statOf(shared);
    QCOMPARE(QString::number(info.st_mode & 07777, 8), QStringLiteral("664"));
    QCOMPARE(uint(info.st_uid), OperatorUid);
    QCOMPARE(info.st_nlink, nlink_t(2));
    QFile sharedFile(shared);
    QVERIFY(sharedFile.open(QIODevice::ReadOnly));
    QCOMPARE(sharedFile.readAll(), sharedText);
    // The log went to the next name, the operator's alone, and says what was
    // left; so does stderr (at each clean-up of the folder: Clinova's switch
    // to its own log cleans up twice), and nothing else of the clean-up.
    const struct stat logInfo = statOf(log);
    QVERIFY2(S_ISREG(logInfo.st_mode), qPrintable(errors.join(QLatin1Char('\n'))));
    QCOMPARE(logInfo.st_nlink, nlink_t(1));
    QCOMPARE(logInfo.st_mode & 07777, mode_t(0600));
    QCOMPARE(statOf(folder).st_mode & 07777, mode_t(0700));
    QFile logFile(log);
    QVERIFY(logFile.open(QIODevice::ReadOnly));
    const QString text = QString::fromLatin1(logFile.readAll());
    QVERIFY2(text.contains(probe), qPrintable(text));
    const QString said = QStringLiteral("PrivateFiles::keepLogFolder ; %1 ; not narrowed, as they have other "
                                        "names too (hard links), 1: %2")
                             .arg(QDir::cleanPath(folder), linkName);
    QVERIFY2(text.contains(said), qPrintable(text));
    const QStringList cleanUp = errors.filter(QStringLiteral("PrivateFiles::keepLogFolder"));
    QVERIFY2(!cleanUp.isEmpty() && cleanUp.filter(said).size() == cleanUp.size(),
             qPrintable(errors.join(QLatin1Char('\n'))));
}

void TestLogLinks::forgedNamesStayOnOneLine_data()
{
    addProductRows();
}

void TestLogLinks::forgedNamesStayOnOneLine()
{
    QFETCH(int, product);
    const Product p = products().at(product);

    // An older layout left the log folder open to the operator's group; the
    // other user named a file of his there, a link under a log name and
    // another link's target so that each reads as a line of the program's.
    const QString home = makeHome();
    QVERIFY(!home.isEmpty());
    const QString documents = home + QStringLiteral("/Documents");
    const QString folder = documents + QStringLiteral("/Braxel/Log/") + p.folder;
    QVERIFY(makeOpenLayout(documents, p));
    const QString forged = QStringLiteral("FATAL 12:00:00.000 Lumavex : FORGED");
    const QDate today = QDate::currentDate();
    const QProcessEnvironment environment = environmentAt(home);
    plant(environment,
          {QStringLiteral("file"), folder + QStringLiteral("/his\n") + forged + QStringLiteral(" name"),
           QStringLiteral("his"), QStringLiteral("link"), folder + QLatin1Char('/') + logName(p, today, 1),
           QStringLiteral("/nowhere\n") + forged + QStringLiteral(" target"), QStringLiteral("link"),
           folder + QLatin1Char('/') + p.prefix + QLatin1Char('\n') + forged + QStringLiteral(".log"),
           QStringLiteral("/nowhere")});
    if (QTest::currentTestFailed())
        return;

    const QString probe = probeOf(p);
    QStringList errors;
    runStart(p, home, environment, probe, folder + QLatin1Char('/') + logName(p, today, 1), &errors);
    if (QTest::currentTestFailed())
        return;

    // The start's log, and what it and stderr say of his entries: each on a
    // line of the program's, its line breaks shown as "\n"; no line of his.
    const QStringList logs = filesHolding(folder, probe.toLatin1());
    QCOMPARE(logs.size(), 1);
    QFile logFile(logs.first());
    QVERIFY(logFile.open(QIODevice::ReadOnly));
    const QString text = QString::fromLatin1(logFile.readAll());
    const QStringList lines = text.split(QLatin1Char('\n'));
    const QString shown = QStringLiteral("\\n") + forged;
    for (const QStringList &said : {lines, errors}) {
        for (const QString &line : said)
            QVERIFY2(!line.startsWith(QStringLiteral("FATAL 12:00:00.000")),
                     qPrintable(QStringLiteral("a line of his: ") + line));
    }
    for (const QString &said :
         {QStringLiteral("his") + shown + QStringLiteral(" name (uid %1)").arg(OtherUid),
          QStringLiteral("(a link to /nowhere") + shown + QStringLiteral(" target)"),
          p.prefix + shown + QStringLiteral(".log (a link to /nowhere)")}) {
        QVERIFY2(text.contains(said), qPrintable(said + QStringLiteral("\nnot in:\n") + text));
        QVERIFY2(!errors.filter(said).isEmpty(),
                 qPrintable(said + QStringLiteral("\nnot in:\n") + errors.join('\n')));
    }
}

void TestLogLinks::othersEntryAboveTheLogFolder_data()
{
    QTest::addColumn<bool>("link"); // his link at Documents/Braxel, else his folder
    QTest::addColumn<QString>("why");
    QTest::newRow("his folder at Documents/Braxel")
        << false << QStringLiteral("/Braxel is a folder of another user's (uid %1)").arg(OtherUid);
    QTest::newRow("his link at Documents/Braxel")
        << true << QStringLiteral("/Braxel is a link of another user's (uid %1)").arg(OtherUid);
}

void TestLogLinks::othersEntryAboveTheLogFolder()
{
    QFETCH(bool, link);
    QFETCH(QString, why);
    const Product p = products().last();
    QVERIFY(p.wholeProgram);

    // The operator's Documents open to the group; the other user put his
    // folder (or a link to one) at Documents/Braxel before the program first
    // ran there.
    const QString home = makeHome();
    QVERIFY(!home.isEmpty());
    const QString documents = home + QStringLiteral("/Documents");
    const QString folder = documents + QStringLiteral("/Braxel/Log/") + p.folder;
    const QString his = documents + (link ? QStringLiteral("/.his") : QStringLiteral("/Braxel"));
    QStringList orders{QStringLiteral("folder"), his};
    if (link)
        orders << QStringLiteral("link") << documents + QStringLiteral("/Braxel") << his;
    const QProcessEnvironment environment = environmentAt(home);
    plant(environment, orders);
    if (QTest::currentTestFailed())
        return;

    // The box over the log-in window names the level and why.
    const QString told =
        QStringLiteral("Vantiro::tellLogFolderClaim ; told on screen: The log folder %1 cannot "
                       "be reached. No log is written: %2")
            .arg(folder, documents + why);
    QStringList errors;
    runStart(p, home, environment, probeOf(p),
             folder + QLatin1Char('/') + logName(p, QDate::currentDate(), 1), &errors, told);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(errors.filter(told).size() == 1,
             qPrintable(told + QStringLiteral("\nnot once in:\n") + errors.join('\n')));
    // Nothing of ours in his folder, and no log anywhere.
    QCOMPARE(QDir(his).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             QStringList());
    QCOMPARE(filesHolding(home, probeOf(p).toLatin1()), QStringList());
}

int main(int argc, char **argv)
{
    if (argc >= 2 && qstrcmp(argv[1], "--plant") == 0) {
        QStringList orders;
        for (int i = 2; i < argc; ++i)
            orders << QString::fromLocal8Bit(argv[i]);
        return UserNamespaceKit::plantOrders(orders);
    }
    QCoreApplication app(argc, argv);
    TestLogLinks test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_loglinks.moc"
