#pragma once

#include "CgiErrorMsg.h"
#include "CgiFunctionType.h"
#include "CgiReciverHandler.h"
#include "CgiSenderHandler.h"
#include "PTZDevice.h"

#include <QList>
#include <QObject>
#include <QThread>
#include <QTimer>

#include <memory>

class SimCamera;

// The sender thread and the receiver wired the way the front end wires them,
// with short, injectable renewal and sweep intervals, recording every result.
class CgiTestHarness : public QObject
{
    Q_OBJECT

public:
    struct Result
    {
        CGI_FUNCTION_TYPE kind = CGI_DEVICE_INFO;
        PTZDevice device;
        CgiErrorMsg error;
        qint64 linkId = 0;
    };

    // renewalMs 0: the network manager is never renewed on its own.
    explicit CgiTestHarness(int renewalMs = CgiSenderHandler::DefaultRenewalMs,
                            int sweepMs = CgiSenderHandler::DefaultSweepIntervalMs,
                            int staleAgeMs = CgiSenderHandler::DefaultStaleAgeMs);
    ~CgiTestHarness() override;

    // Starts the receiver thread and the sender's first run.
    void start();
    // Queues a request as the front end does; returns its link id.
    qint64 request(CGI_FUNCTION_TYPE kind, const PTZDevice &device, bool fromTimer = false);
    // Ends the current run now (the next one follows at once).
    void renewNow();

    bool waitForResults(int count, int timeoutMs = 15000);
    bool waitForRuns(int count, int timeoutMs = 15000);
    QList<Result> results() const { return collected; }
    QList<Result> resultsFor(qint64 linkId) const;
    // The only result of a link id (fails the test when there is not exactly one).
    Result resultFor(qint64 linkId) const;
    int runs() const { return runCount; }

    CgiSenderHandler *sender() const { return senderHandler.get(); }
    CgiReciverHandler *receiver() const { return receiverHandler.get(); }

    // CgiTestKit::deviceFor.
    static PTZDevice deviceFor(const SimCamera &camera);
    // CgiTestKit::startCamera with this password; a failed start fails the test.
    static std::unique_ptr<SimCamera> startCamera(const QString &model, int index,
                                                  const QString &password = QStringLiteral("admin"));

private:
    void onNetworkReady();
    void onRenewal();
    void onSenderFinished();

    QThread receiverThread;
    std::unique_ptr<CgiReciverHandler> receiverHandler;
    std::unique_ptr<CgiSenderHandler> senderHandler;
    QTimer renewalTimer;
    QTimer sweepTimer;
    int renewalIntervalMs;
    bool restartAllowed = true;
    int runCount = 0;
    QList<Result> collected;
};
