/*
 * Builds a private PostgreSQL server under a given folder with the server's own command line
 * tools, and takes it down again. start() checks that a server can run here, then goes through
 * folder, initdb, configuration, server start, and last the role and database, made over the Unix
 * socket. Tools run by this process are put together by asServerUser(), which picks the account,
 * and carried out by runTool(), which reports success and output. The shared state is serverPid:
 * above zero means running, and it goes back to zero only when the process is seen to be gone.
 */
#include "PgTestCluster.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTcpServer>
#include <QThread>
#include <QVersionNumber>

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {
const int ToolTimeoutMs = 60000;
// Longest Unix socket path the kernel takes (sun_path less the terminator).
const int MaxSocketPath = 107;

// The bin folder of the newest server: where pg_ctl on PATH really lives, else
// Debian's /usr/lib/postgresql/<version>/bin.
QString findBinDir()
{
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("pg_ctl"));
    if (!onPath.isEmpty()) {
        const QFileInfo real(QFileInfo(onPath).canonicalFilePath());
        // A pg_ctl without initdb beside it cannot make a cluster, so the search then goes on to
        // the versioned folders.
        if (QFileInfo::exists(real.absolutePath() + QStringLiteral("/initdb")))
            return real.absolutePath();
    }
    QString best;
    QVersionNumber bestVersion;
    const QDir root(QStringLiteral("/usr/lib/postgresql"));
    for (const QString &entry : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QVersionNumber version = QVersionNumber::fromString(entry);
        const QString bin = root.filePath(entry) + QStringLiteral("/bin");
        // Versions compare by number, so 16 beats 9.6 although "9.6" sorts later as text. A folder
        // name that is no version gives a null version, which is never greater than the null
        // bestVersion at the start, so it is passed over.
        if (QFileInfo::exists(bin + QStringLiteral("/pg_ctl")) && version > bestVersion) {
            best = bin;
            bestVersion = version;
        }
    }
    return best;
}

// Root of the first user namespace, not a user mapped to root inside one.
bool isRealRoot()
{
    if (geteuid() != 0)
        return false;
    QFile map(QStringLiteral("/proc/self/uid_map"));
    // A kernel without user namespaces has no such file, so root is then taken as real.
    if (!map.open(QIODevice::ReadOnly))
        return true;
    // A line holds the first id inside, the first id outside and the length. The first namespace
    // gives "0 0 4294967295"; root mapped from user 1000 gives "0 1000 1" and fails on the second
    // field. simplified() removes the column padding, so that split() yields three fields.
    const QStringList fields = QString::fromLatin1(map.readLine()).simplified().split(QLatin1Char(' '));
    return fields.size() == 3 && fields.at(0) == QLatin1String("0") && fields.at(1) == QLatin1String("0");
}

bool processAlive(qint64 pid)
{
    // Signal 0 only asks whether the process exists. Zero and negative pids are turned away first
    // because kill() would take them as process groups.
    if (pid <= 0 || ::kill(pid_t(pid), 0) != 0)
        return false;
    // A zombie waiting for its parent to reap it is gone for our purposes.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    // The command name stands in parentheses and may hold spaces or ')' itself, so the state
    // letter is sought from the last ')': in "42 (a) b) S 1" it is two characters further on.
    const int close = line.lastIndexOf(')');
    return close < 0 || close + 2 >= line.size() || line.at(close + 2) != 'Z';
}

int freeLoopbackPort()
{
    // Port 0 lets the kernel choose. The probe closes on return, which leaves the port for the
    // server to bind; 0 as the result means failure.
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        return 0;
    return probe.serverPort();
}
} // namespace

// The initialisers build on one another (baseFolder, socketDir, dataDir), so the members must stay
// declared in that order. The base is made absolute because runTool() starts the tools in another
// working directory.
PgTestCluster::PgTestCluster(const QString &folder)
    : baseFolder(QDir(folder).absolutePath()), socketDir(baseFolder + QStringLiteral("/pg")),
      dataDir(socketDir + QStringLiteral("/data")), binDir(findBinDir()), asRoot(geteuid() == 0)
{
    // Zero padding to 16 hex digits gives a fixed 20 characters, none of which needs escaping in
    // the SQL literal in start().
    rolePassword =
        QStringLiteral("Rec-%1").arg(QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
}

PgTestCluster::~PgTestCluster()
{
    stop();
}

QString PgTestCluster::unavailableReason()
{
    if (findBinDir().isEmpty())
        return QStringLiteral("no PostgreSQL server binaries (package postgresql)");
    if (geteuid() == 0 && !isRealRoot())
        return QStringLiteral("running as root of a user namespace: the server cannot run as another user");
    // PostgreSQL refuses to run as root, so root needs this account for runuser.
    if (geteuid() == 0 && !getpwnam("postgres"))
        return QStringLiteral("running as root without a user \"postgres\" to run the server");
    return QString();
}

QString PgTestCluster::odbcConnectionString() const
{
    return QStringLiteral(
               "DRIVER={PostgreSQL Unicode};Servername=127.0.0.1;Port=%1;Database=%2;CommLog=0;Debug=0")
        .arg(serverPort)
        .arg(databaseName);
}

bool PgTestCluster::start()
{
    error.clear();
    const QString reason = unavailableReason();
    if (!reason.isEmpty()) {
        error = reason;
        return false;
    }
    if (isRunning())
        return true;
    if (!initialised && !(prepareFolder() && initCluster()))
        return false;
    // Set only once the folder, initdb and the configuration have all worked; restart() relies on
    // that.
    initialised = true;
    if (!startServer())
        return false;
    // The role comes first because OWNER must name an existing one. The statements go in separate
    // psql calls, as CREATE DATABASE cannot run inside a transaction and several statements in one
    // -c string would form one.
    const QString createRole =
        QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2'").arg(roleName, rolePassword);
    const QString createDb = QStringLiteral("CREATE DATABASE %1 OWNER %2").arg(databaseName, roleName);
    if (!superuserSql(createRole) || !superuserSql(createDb)) {
        // stop() writes to error only if the server will not go away, so otherwise psql's message
        // is what the caller sees.
        stop();
        return false;
    }
    return true;
}

bool PgTestCluster::restart()
{
    error.clear();
    if (!initialised) {
        error = QStringLiteral("restart before start");
        return false;
    }
    return isRunning() || startServer();
}

bool PgTestCluster::stop()
{
    return stopServer();
}

bool PgTestCluster::prepareFolder()
{
    if (!QDir().mkpath(socketDir)) {
        error = QStringLiteral("cannot make %1").arg(socketDir);
        return false;
    }
    // sizeof counts the terminator, so the socket name adds 16. A socketDir of 91 characters just
    // passes (91 + 16 = 107), one of 92 does not.
    if (socketDir.size() + int(sizeof("/.s.PGSQL.65535")) > MaxSocketPath) {
        error = QStringLiteral("folder path too long for a Unix socket: %1").arg(socketDir);
        return false;
    }
    if (!asRoot)
        return true;
    // initdb runs as this user and has to create the data folder inside socketDir.
    const passwd *user = getpwnam("postgres");
    if (!user || ::chown(QFile::encodeName(socketDir).constData(), user->pw_uid, user->pw_gid) != 0) {
        error = QStringLiteral("cannot hand %1 to the user postgres").arg(socketDir);
        return false;
    }
    // The server's user must be able to pass through the private temporary
    // folders above it (search only; it cannot list them).
    for (QDir dir(baseFolder);;) {
        const QByteArray path = QFile::encodeName(dir.absolutePath());
        struct stat info;
        // Changes only folders owned by this user that lack the bit, and keeps the other mode
        // bits: 0700 becomes 0701, 1770 becomes 1771.
        if (::stat(path.constData(), &info) == 0 && info.st_uid == geteuid() && !(info.st_mode & S_IXOTH))
            ::chmod(path.constData(), (info.st_mode & 07777) | S_IXOTH);
        if (dir.isRoot() || !dir.cdUp())
            break;
    }
    return true;
}

bool PgTestCluster::initCluster()
{
    QString output;
    // Trust on the socket lets superuserSql() connect without a password, while TCP clients must
    // give one. Naming the superuser matters because initdb would otherwise use the account it
    // runs under, and psql is always told "postgres".
    if (!runTool(
            asServerUser(QStringLiteral("initdb"),
                         {QStringLiteral("-D"), dataDir, QStringLiteral("-U"), QStringLiteral("postgres"),
                          QStringLiteral("--auth-local=trust"), QStringLiteral("--auth-host=scram-sha-256"),
                          QStringLiteral("--no-sync"), QStringLiteral("--no-instructions"),
                          QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--locale=C")}),
            ToolTimeoutMs, &output)) {
        error = QStringLiteral("initdb failed: %1").arg(output.trimmed());
        return false;
    }
    serverPort = freeLoopbackPort();
    if (serverPort <= 0) {
        error = QStringLiteral("no free port on 127.0.0.1");
        return false;
    }
    // In the configuration file rather than on pg_ctl's command line, which a
    // shell parses again; a restart reads the same values.
    QFile conf(dataDir + QStringLiteral("/postgresql.conf"));
    if (!conf.open(QIODevice::Append | QIODevice::Text)) {
        error = QStringLiteral("cannot write %1").arg(conf.fileName());
        return false;
    }
    // Appended after initdb's own text because PostgreSQL takes the last value given for a
    // setting. The three "off" lines trade crash safety for speed.
    conf.write(QStringLiteral("\n# test server\n"
                              "listen_addresses = '127.0.0.1'\n"
                              "port = %1\n"
                              "unix_socket_directories = '%2'\n"
                              "fsync = off\n"
                              "synchronous_commit = off\n"
                              "full_page_writes = off\n"
                              "max_connections = 40\n"
                              "shared_buffers = 16MB\n")
                   .arg(serverPort)
                   .arg(socketDir)
                   .toUtf8());
    return true;
}

bool PgTestCluster::startServer()
{
    QString output;
    // pg_ctl gives up by itself after 60 seconds and runTool() waits 65, so a slow start ends with
    // pg_ctl's own message rather than a killed tool.
    const bool ok =
        runTool(asServerUser(QStringLiteral("pg_ctl"),
                             {QStringLiteral("-D"), dataDir, QStringLiteral("-l"),
                              socketDir + QStringLiteral("/server.log"), QStringLiteral("-w"),
                              QStringLiteral("-t"), QStringLiteral("60"), QStringLiteral("start")}),
                ToolTimeoutMs + 5000, &output);
    // The first line is the server's pid. It is read even when pg_ctl failed, since a server that
    // is still coming up must be watched and stopped too.
    QFile pidFile(dataDir + QStringLiteral("/postmaster.pid"));
    if (pidFile.open(QIODevice::ReadOnly))
        serverPid = QString::fromLatin1(pidFile.readLine()).trimmed().toLongLong();
    if (serverPid > 0)
        startWatchdog();
    if (!ok || !processAlive(serverPid)) {
        // Put together before stopServer(), whose shutdown would add its own lines to the log's
        // end.
        error = QStringLiteral("server did not start: %1\n%2").arg(output.trimmed(), serverLogTail());
        stopServer();
        return false;
    }
    return true;
}

bool PgTestCluster::stopServer()
{
    if (serverPid <= 0)
        return true;
    QString output;
    // The result is not used: processAlive() below decides. Fast mode disconnects clients instead
    // of waiting for them to leave.
    runTool(asServerUser(QStringLiteral("pg_ctl"),
                         {QStringLiteral("-D"), dataDir, QStringLiteral("-m"), QStringLiteral("fast"),
                          QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("30"),
                          QStringLiteral("stop")}),
            40000, &output);
    if (processAlive(serverPid)) {
        ::kill(pid_t(serverPid), SIGKILL);
        // Up to 100 rounds of 50 ms, so about 5 seconds for the killed process to disappear.
        for (int i = 0; i < 100 && processAlive(serverPid); ++i)
            QThread::msleep(50);
    }
    const bool gone = !processAlive(serverPid);
    // If the server survives, serverPid and the watchdog both stay, so a later stop() can try
    // again and the watchdog still acts when this process ends.
    if (gone) {
        serverPid = 0;
        endWatchdog();
    } else {
        error = QStringLiteral("server %1 does not stop").arg(serverPid);
    }
    return gone;
}

void PgTestCluster::startWatchdog()
{
    // An earlier watchdog holds the pid of an earlier server, so it is dismissed first.
    endWatchdog();
    // A detached process that reads a line from a pipe only this process
    // writes: "done" after an orderly stop, end of file when this process died
    // without one, and then it stops the server itself.
    std::vector<std::string> args = {"/bin/sh", "-c",
                                     "pid=$1; shift; read line; [ \"$line\" = done ] && exit 0; "
                                     "\"$@\" >/dev/null 2>&1 || kill -KILL \"$pid\" 2>/dev/null; exit 0",
                                     "pgtestwatchdog", std::to_string(serverPid)};
    // For sh -c the word after the script is $0, which makes the pid $1. After the shift, "$@" is
    // exactly the command appended here, and the pid is killed only if that command fails.
    for (const QString &part : asServerUser(
             QStringLiteral("pg_ctl"),
             {QStringLiteral("-D"), dataDir, QStringLiteral("-m"), QStringLiteral("immediate"),
              QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("20"), QStringLiteral("stop")}))
        args.push_back(QFile::encodeName(part).toStdString());
    // Built before fork(), as the child must not allocate memory. The pointers lead into args,
    // which must not change from here on.
    std::vector<char *> argv;
    for (std::string &arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    int fds[2];
    // Close-on-exec keeps the write end out of tools started later; a copy held there would delay
    // the end of file. dup2() gives the watchdog's stdin a copy without the flag.
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return;
    // sysconf() may return -1 for no fixed limit, which becomes 64; a huge limit is cut to 65536
    // to keep the closing loop short.
    const long maxFd = qBound(64L, ::sysconf(_SC_OPEN_MAX), 65536L);
    const pid_t child = ::fork();
    if (child == 0) {
        // Only async-signal-safe calls until exec. A new session and a second
        // fork, so that killing this process and its children spares it.
        ::setsid();
        // The middle process leaves at once, so the waitpid() below does not block and no zombie
        // stays behind.
        if (::fork() != 0)
            ::_exit(0);
        ::dup2(fds[0], 0);
        const int devNull = ::open("/dev/null", O_RDWR);
        ::dup2(devNull, 1);
        ::dup2(devNull, 2);
        // Inherited descriptors would otherwise stay open as long as the watchdog lives, for
        // example a test runner's output pipe whose reader waits for its end.
        for (long fd = 3; fd < maxFd; ++fd)
            ::close(int(fd));
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(fds[0]);
    if (child < 0) {
        ::close(fds[1]);
        return;
    }
    ::waitpid(child, nullptr, 0);
    watchdogFd = fds[1];
}

void PgTestCluster::endWatchdog()
{
    if (watchdogFd < 0)
        return;
    const char done[] = "done\n";
    // The word must go out before the close, since a bare end of file makes the watchdog stop the
    // server. The size less one drops the terminating zero and leaves the newline that completes
    // the shell's read.
    [[maybe_unused]] const ssize_t written = ::write(watchdogFd, done, sizeof(done) - 1);
    ::close(watchdogFd);
    watchdogFd = -1;
}

bool PgTestCluster::superuserSql(const QString &sql, QString *output, const QString &db)
{
    QString text;
    // A host that is an absolute path means a socket folder to psql, so the trust rule applies. -X
    // keeps a user's psqlrc from changing the output.
    const bool ok = runTool(
        asServerUser(QStringLiteral("psql"),
                     {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-A"), QStringLiteral("-t"),
                      QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"), QStringLiteral("-h"),
                      socketDir, QStringLiteral("-p"), QString::number(serverPort), QStringLiteral("-U"),
                      QStringLiteral("postgres"), QStringLiteral("-d"),
                      db.isEmpty() ? QStringLiteral("postgres") : db, QStringLiteral("-c"), sql}),
        ToolTimeoutMs, &text);
    // Filled on failure too, and with psql's messages among the rows, since runTool() merges both
    // channels.
    if (output)
        *output = text;
    if (!ok)
        error = QStringLiteral("psql failed: %1").arg(text.trimmed());
    return ok;
}

QStringList PgTestCluster::asServerUser(const QString &program, const QStringList &args) const
{
    QStringList command;
    // The "--" ends runuser's own options, so that -D and the like reach the tool.
    if (asRoot)
        command << QStringLiteral("runuser") << QStringLiteral("-u") << QStringLiteral("postgres")
                << QStringLiteral("--");
    command << binDir + QLatin1Char('/') + program;
    return command + args;
}

bool PgTestCluster::runTool(const QStringList &command, int timeoutMs, QString *output)
{
    QProcess process;
    // A folder the server's user may enter (the caller's may be private).
    process.setWorkingDirectory(socketDir);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(command.first(), command.mid(1));
    bool ok = process.waitForStarted(ToolTimeoutMs);
    // A tool that overruns is killed and counts as failed, but what it had printed is still read
    // below.
    if (ok && !process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(5000);
        ok = false;
    }
    const QString text = QString::fromLocal8Bit(process.readAll());
    if (output)
        *output = text;
    // The exit code has a meaning only after a normal exit, so a crashed tool is ruled out first.
    return ok && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

QString PgTestCluster::serverLogTail() const
{
    QFile log(socketDir + QStringLiteral("/server.log"));
    if (!log.open(QIODevice::ReadOnly))
        return QString();
    // Only the last 2000 bytes, to keep the error text short.
    return QString::fromLocal8Bit(log.readAll().right(2000));
}
