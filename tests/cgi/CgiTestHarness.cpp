/*
 * Drives a sender thread and a receiver living in a second thread, and gathers their results in
 * the thread of the harness. A request is queued at the sender, which passes link data, replies
 * and errors to the receiver by signal; the receiver's result is then stored with its link id. The
 * sender works in runs: when one reports its network ready, sending is allowed and the renewal
 * timer starts, and when it finishes the next is started. Results and runs arrive through the
 * event queue, so a test calls start first and then one of the wait methods.
 */
#include "CgiTestHarness.h"

#include "CgiTestKit.h"

#include "CameraHttpServer.h"
#include "CoreUtil.h"
#include "SimCamera.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QtTest>

CgiTestHarness::CgiTestHarness(int renewalMs, int sweepMs, int staleAgeMs)
    : receiverHandler(new CgiReciverHandler(QStringLiteral("CgiUtil"))),
      senderHandler(new CgiSenderHandler(QStringLiteral("CgiUtil"))), renewalIntervalMs(renewalMs)
{
    receiverHandler->moveToThread(&receiverThread);
    senderHandler->setStaleAgeMs(staleAgeMs);

    CgiReciverHandler *r = receiverHandler.get();
    CgiSenderHandler *s = senderHandler.get();
    // With the harness as context object the lambda runs in the harness's thread, so collected
    // needs no lock.
    connect(
        r, &CgiReciverHandler::replyCgiResult, this,
        [this](CGI_FUNCTION_TYPE kind, const PTZDevice &device, const CgiErrorMsg &error, qlonglong linkId) {
            collected.append({kind, device, error, linkId});
        });
    connect(s, &CgiSenderHandler::emitLinkIdDataMap, r, &CgiReciverHandler::handleLinkIdDataMap);
    connect(s, &CgiSenderHandler::replyCgiNetworkReply, r, &CgiReciverHandler::makeReplyLink);
    connect(s, &CgiSenderHandler::replyCgiReplyData, r, &CgiReciverHandler::handleReplyData);
    connect(s, &CgiSenderHandler::replyCgiWithdrawn, r, &CgiReciverHandler::handleWithdrawnReply);
    connect(s, &CgiSenderHandler::emitSenderError, r, &CgiReciverHandler::handleSenderError);
    connect(r, &CgiReciverHandler::emitRemoveLinkId, s, &CgiSenderHandler::handleRemoveLinkId);
    connect(r, &CgiReciverHandler::replyCgiFinished, s, &CgiSenderHandler::handleFinishedLinkId);
    connect(s, &CgiSenderHandler::emitNetworkObjReady, this, &CgiTestHarness::onNetworkReady);
    connect(s, &QThread::finished, this, &CgiTestHarness::onSenderFinished);
    connect(s, &CgiSenderHandler::emitResetNetworkReady, r, &CgiReciverHandler::handleSenderResetNetwork);

    renewalTimer.setSingleShot(true);
    renewalTimer.setInterval(renewalMs);
    connect(&renewalTimer, &QTimer::timeout, this, &CgiTestHarness::onRenewal);
    sweepTimer.setInterval(sweepMs);
    connect(&sweepTimer, &QTimer::timeout, r, &CgiReciverHandler::handleTimeOutCgi);
    connect(&sweepTimer, &QTimer::timeout, s, &CgiSenderHandler::handleTimeOutCgi);
}

CgiTestHarness::~CgiTestHarness()
{
    // Cleared first, so that a finished signal handled during the teardown starts no new run.
    restartAllowed = false;
    renewalTimer.stop();
    sweepTimer.stop();
    senderHandler->setSendEnabled(false);
    senderHandler->stop();
    receiverThread.quit();
    // The receiver's thread must have ended before its object is deleted from this one.
    receiverThread.wait();
    // Queued results of the last moments are dropped with the harness.
    senderHandler.reset();
    receiverHandler.reset();
}

void CgiTestHarness::start()
{
    receiverThread.start();
    senderHandler->start();
    if (sweepTimer.interval() > 0)
        sweepTimer.start();
}

qint64 CgiTestHarness::request(CGI_FUNCTION_TYPE kind, const PTZDevice &device, bool fromTimer)
{
    const CgiLinkData data(CoreUtil::nextLinkId(), kind, device, QString(), fromTimer);
    senderHandler->enqueue(data);
    return data.linkId;
}

void CgiTestHarness::renewNow()
{
    // A timer left running could fire again for a run that is already ending.
    renewalTimer.stop();
    onRenewal();
}

void CgiTestHarness::onNetworkReady()
{
    ++runCount;
    // The signal may be handled after the run that sent it has ended; sending then stays off until
    // the next run is ready.
    if (!senderHandler->hasNetworkManager())
        return;
    senderHandler->setSendEnabled(true);
    if (renewalIntervalMs > 0)
        renewalTimer.start();
}

void CgiTestHarness::onRenewal()
{
    // The sender settles every running request before the manager goes:
    // answered, or withdrawn and sent again by the next run.
    senderHandler->setSendEnabled(false);
    // Ending the run leads to onSenderFinished, which starts the next one.
    senderHandler->setRunFlag(false);
}

void CgiTestHarness::onSenderFinished()
{
    if (restartAllowed)
        senderHandler->start();
}

bool CgiTestHarness::waitForResults(int count, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // Counts everything since the harness was made: with 2 results in, a wait for one more asks
    // for 3. Events must be processed here, or no queued result would be delivered.
    while (collected.size() < count && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    return collected.size() >= count;
}

bool CgiTestHarness::waitForRuns(int count, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    // The first run counts as 1, so a test that renews once waits for 2.
    while (runCount < count && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    return runCount >= count;
}

QList<CgiTestHarness::Result> CgiTestHarness::resultsFor(qint64 linkId) const
{
    QList<Result> found;
    for (const Result &result : collected) {
        if (result.linkId == linkId)
            found << result;
    }
    return found;
}

CgiTestHarness::Result CgiTestHarness::resultFor(qint64 linkId) const
{
    const QList<Result> found = resultsFor(linkId);
    if (found.size() != 1) {
        // qFail marks the test as failed but does not leave it, so the caller goes on with an
        // empty result whose link id is 0.
        QTest::qFail(qPrintable(QStringLiteral("link %1 has %2 results").arg(linkId).arg(found.size())),
                     __FILE__, __LINE__);
        return Result();
    }
    return found.first();
}

PTZDevice CgiTestHarness::deviceFor(const SimCamera &camera)
{
    return CgiTestKit::deviceFor(camera);
}

std::unique_ptr<SimCamera> CgiTestHarness::startCamera(const QString &model, int index,
                                                       const QString &password)
{
    auto camera = CgiTestKit::startCamera(model, index, [&](CameraConfig &c) { c.password = password; });
    if (!camera)
        QTest::qFail(qPrintable(QStringLiteral("camera %1 did not start").arg(model)), __FILE__, __LINE__);
    return camera;
}
