#pragma once

#include <QString>
#include <QStringList>

// A private PostgreSQL server for tests and benchmarks, made in a folder the
// caller owns (a test's temporary folder): initdb with --no-sync, the server on
// 127.0.0.1 at a free port and on a Unix socket in the folder, a login role
// with a password (host connections need it) and a database it owns. As root
// the server runs as the user "postgres" (runuser); the folder's parents get
// the search bit for it. Meant for a private network namespace
// (scripts/isolated).
//
// The server is always stopped again: by stop() or the destructor (pg_ctl stop,
// then SIGKILL to its pid), and by a watchdog process of its own should this
// process die first (a crash, a test killed at its time limit).
class PgTestCluster
{
public:
    // folder must exist; the cluster lives in folder + "/pg".
    explicit PgTestCluster(const QString &folder);
    ~PgTestCluster();

    PgTestCluster(const PgTestCluster &) = delete;
    PgTestCluster &operator=(const PgTestCluster &) = delete;

    // Empty when this process can run a server; else why not (no PostgreSQL
    // binaries; root of a user namespace, which can run no server as another
    // user).
    static QString unavailableReason();

    // initdb, start, role and database. false with errorString() on failure
    // (the server log's end included).
    bool start();
    // Stops the server and leaves the data; true when no server runs any more.
    bool stop();
    // Starts the stopped server again on the same port and data.
    bool restart();
    bool isRunning() const { return serverPid > 0; }
    QString errorString() const { return error; }

    int port() const { return serverPort; }
    QString role() const { return roleName; }
    QString password() const { return rolePassword; }
    QString database() const { return databaseName; }
    QString socketFolder() const { return socketDir; }
    qint64 pid() const { return serverPid; }
    // "DRIVER={PostgreSQL Unicode};Servername=127.0.0.1;Port=<port>;Database=<db>"
    // with the driver's own communication log turned off (it writes to /tmp).
    QString odbcConnectionString() const;

    // Runs sql as the superuser through psql on the Unix socket; the rows come
    // unaligned, one per line, into output.
    bool superuserSql(const QString &sql, QString *output = nullptr, const QString &db = QString());

private:
    bool prepareFolder();
    bool initCluster();
    bool startServer();
    bool stopServer();
    void startWatchdog();
    void endWatchdog();
    // program from the server's bin folder, as the server's user.
    QStringList asServerUser(const QString &program, const QStringList &args) const;
    bool runTool(const QStringList &command, int timeoutMs, QString *output = nullptr);
    QString serverLogTail() const;

    QString baseFolder;
    QString socketDir;
    QString dataDir;
    QString binDir;
    QString roleName = QStringLiteral("clinova");
    QString rolePassword;
    QString databaseName = QStringLiteral("records");
    QString error;
    int serverPort = 0;
    qint64 serverPid = 0;
    bool asRoot = false;
    bool initialised = false;
    int watchdogFd = -1;
};
