#pragma once

#include <PTZDevice.h>

#include <QObject>
#include <QString>
#include <QStringList>

class DBManager;

// The program's one NDI handler, owned by the log-in window. This build has no
// NDI service program to start: the handler starts nothing and keeps the
// interface the log-in window relies on (the quit announcement and the
// ordered close).
class NDIHandler : public QObject
{
    Q_OBJECT

public:
    explicit NDIHandler(DBManager *db, QObject *parent = nullptr);
    ~NDIHandler() override;

    // Called before the handler is deleted; from then on it is closing.
    void readyToClose();
    bool isClosing() const { return closing; }

    // Stand-ins until the NDI client is built: each logs and records its call.
    // Stops the receiver of one NDI source.
    void stopReceive(int did);
    // Stops every receiver.
    void stopReceive();
    // For checks: the stand-ins called, as "name(arguments)".
    QStringList calls() const { return callLog; }

public slots:
    // A camera reported its NDI group (CGI NDI information).
    void addSystemGroup(PTZDevice device);

signals:
    // The NDI service program announced that it quits (service message type 19).
    void emitLumavexQuit(int type, QString text);

private:
    void record(const QString &call);

    DBManager *dbManager = nullptr;
    bool closing = false;
    QStringList callLog;
};

// The one handler of the process; set and cleared by the log-in window.
extern NDIHandler *ndiHandler;
