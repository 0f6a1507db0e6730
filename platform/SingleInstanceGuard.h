#pragma once

#include <QObject>
#include <QSharedMemory>
#include <QString>

#include <memory>

class QLocalServer;
class QLocalSocket;

// Keeps a program to one running copy per user. A shared-memory segment marks the
// running copy; a segment left behind by a crashed run is reaped so it never
// blocks later starts. The running copy listens on a local socket named after the
// key, through which a second start asks it to show its windows. Both ends
// talk only to a process of their own user (LocalPeer).
class SingleInstanceGuard : public QObject
{
    Q_OBJECT

public:
    enum class State
    {
        NotTried,
        Acquired,      // this process holds the guard
        OtherInstance, // another copy runs: ask it to raise its windows and leave
        Unguarded,     // the segment could not be had (or there is no private folder for
                       // it), but no other copy was found
    };
    Q_ENUM(State)

    static constexpr int SegmentSize = 512;

    explicit SingleInstanceGuard(const QString &key, QObject *parent = nullptr);
    ~SingleInstanceGuard() override;

    // Name of the executable another copy runs under; defaults to our own.
    void setExecutableName(const QString &name) { executableName = name; }
    // How long a second start waits for the running copy to answer.
    void setTimeout(int ms) { timeoutMs = ms; }

    State acquire();
    State state() const { return currentState; }
    // Process id of the running copy found by acquire(); 0 when none was found.
    qint64 runningInstancePid() const { return otherPid; }

    // Starts answering raise requests (after acquire() let this copy run).
    bool listen();
    bool isListening() const;
    // Second start: asks the running copy to raise its windows; true once it
    // confirmed the request.
    bool requestRaise();

    // Both live in the private runtime folder; empty when there is none.
    QString serverPath() const { return socketPath; }
    QString segmentKey() const { return segmentKeyText; }
    // For checks: connections to our socket closed because their peer is
    // not of our user.
    int refusedConnections() const { return refused; }

signals:
    void raiseRequested();

private:
    void handleNewConnection();
    void handleClientData(QLocalSocket *client);
    bool serverAnswers();
    // Connects to the socket; true when a process of our own user listens
    // there (a stranger's connection is dropped and reported at `place`).
    bool connectToRunningCopy(QLocalSocket &socket, const QString &place);
    std::unique_ptr<QSharedMemory> makeSegment() const;

    QString key;
    QString socketPath;
    QString executableName;
    QString segmentKeyText;
    std::unique_ptr<QSharedMemory> memory; // attached while this copy holds the guard
    QLocalServer *server = nullptr;
    State currentState = State::NotTried;
    qint64 otherPid = 0;
    int timeoutMs = 2000;
    int refused = 0;
};
