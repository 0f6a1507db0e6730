/*
 * Searches the network for sources and reports them as lists. A pass in getNDIDevice takes what
 * the runtime already knows, waits a fixed number of times for more and ends with emitRunFinished;
 * with watch set it then keeps waiting until told to leave. In between, waitOnce announces each
 * changed list through publish, which remembers it for the next comparison. Two flags show the
 * progress: isFindSrcFinish covers the pass alone, busy also the watching after it.
 */
#include "NDIFinder.h"

#include "Util.h"

#include <HeldFolder.h>

// The find instance is borrowed: the destructor does not destroy it, so it must outlive the loop.
NDIFinder::NDIFinder(NDIlib_find_instance_t findInstance, const NdiRuntime *runtime, int findWaitMs,
                     bool watch, QObject *parent)
    : QObject(parent), findInstance(findInstance), runtime(runtime), findWaitMs(findWaitMs), watch(watch)
{
    Util::writeLog(7, QStringLiteral("NDIFinder::NDIFinder"));
}

NDIFinder::~NDIFinder()
{
    const QString who = QStringLiteral("NDIFinder::~NDIFinder");
    Util::writeLog(7, who);
    stopRequested.store(true);
    // The engine deletes a finder only once its pass has ended.
    if (!isFindSrcFinish.load())
        Util::writeLog(3, QStringLiteral("%1 fail to wait isFindSrcFinish == true").arg(who));
    Util::writeLog(7, QStringLiteral("%1 Finish").arg(who));
}

// Cuts at the last colon, so earlier colons stay in the address: "host:5961" gives "host". Without
// a colon the result is a null string.
QString NDIFinder::ipOfUrl(const QString &url)
{
    const int colon = url.lastIndexOf(QLatin1Char(':'));
    return colon < 0 ? QString() : url.left(colon);
}

// Splits at the last " (" and drops the final character, taken as the closing parenthesis. In
// "STUDIO (Cam 1)" it is found at 6, the device starts at 8 and has 14 - 1 - 8 = 5 characters:
// "Cam 1". A name without " (" becomes the device, with a single space as company; one that ends
// right after " (" gives an empty device.
void NDIFinder::splitName(const QString &ndiName, QString *companyName, QString *deviceName)
{
    const int open = ndiName.lastIndexOf(QLatin1String(" ("));
    if (open < 0) {
        *companyName = QStringLiteral(" ");
        *deviceName = ndiName;
        return;
    }
    *companyName = ndiName.left(open);
    const int from = open + 2;
    const int length = ndiName.size() - 1 - from;
    *deviceName = length > 0 ? ndiName.mid(from, length) : QString();
}

NdiFindPass NDIFinder::buildPass(const NdiSourceList &sources)
{
    NdiFindPass pass;
    pass.sources = sources;
    for (int i = 0; i < sources.size(); ++i) {
        NDISourceInfo info;
        info.source = sources.at(i);
        info.ndiFullName = QString::fromUtf8(info.source.ndiName);
        info.ipAddress = ipOfUrl(QString::fromUtf8(info.source.urlAddress));
        splitName(info.ndiFullName, &info.companyName, &info.deviceName);
        // The position in this one list, so an index means nothing against a later list in which
        // sources have come or gone.
        info.ndiIndex = i;
        info.deviceDid = -1;
        // Both containers get their own copy of the entry; within a company the order of the list
        // is kept.
        pass.companyDeviceMap[info.companyName].append(info);
        pass.deviceList.append(info);
    }
    return pass;
}

void NDIFinder::publish(const NdiSourceList &sources)
{
    published = sources;
    emit emitSourcesChanged(buildPass(sources));
}

// Waits once, for findWaitMs at most, and leaves sources as it was when nothing new is reported. A
// wake-up with the same list as last published is logged but not announced again. The number r
// serves the log only.
void NDIFinder::waitOnce(const QString &who, int r, NdiSourceList *sources, bool logUnchanged)
{
    if (runtime->findWaitForSources(findInstance, quint32(qMax(0, findWaitMs)))) {
        Util::writeLog(7, QStringLiteral("%1 New sources found. cnt %2").arg(who).arg(r));
        *sources = runtime->findGetCurrentSources(findInstance);
        for (int i = 0; i < sources->size(); ++i)
            Util::writeLog(7, QStringLiteral("%1 ; index: %2 ; name: %3 ; ip: %4")
                                  .arg(who)
                                  .arg(i)
                                  .arg(HeldFolder::printableName(sources->at(i).ndiName),
                                       HeldFolder::printableName(sources->at(i).urlAddress)));
        // Listed now, not at the end of the pass.
        if (*sources != published)
            publish(*sources);
    } else if (logUnchanged) {
        Util::writeLog(7, QStringLiteral("%1 No change to the sources found. cnt %2").arg(who).arg(r));
    }
}

// Every way out of getNDIDevice passes through here. busy is cleared before the signal, so whoever
// receives it finds the finder idle.
void NDIFinder::endLoop()
{
    // The find instance is not touched after this.
    busy.store(false);
    emit emitLoopEnded();
}

void NDIFinder::getNDIDevice()
{
    const QString who = QStringLiteral("NDIFinder::getNDIDevice");
    Util::writeLog(7, QStringLiteral("%1 start--------------------------------").arg(who));
    busy.store(true);
    isFindSrcFinish.store(false);
    // A stop that came before the pass began: the find instance is not used at all, and only
    // emitLoopEnded goes out.
    if (leaving()) {
        Util::writeLog(7, QStringLiteral("%1 stop requested ; cnt 0").arg(who));
        isFindSrcFinish.store(true);
        endLoop();
        return;
    }
    NdiSourceList sources = runtime->findGetCurrentSources(findInstance);
    // What the runtime knows already is listed at once.
    if (sources != published)
        publish(sources);
    // Finding sources does not end the pass early; all tries are made. A stop is noticed between
    // waits, and the pass is then given up without emitRunFinished, though lists already published
    // stand.
    for (int r = 0; r < FindWaitTries; ++r) {
        if (leaving()) {
            Util::writeLog(7, QStringLiteral("%1 stop requested ; cnt %2").arg(who).arg(r));
            isFindSrcFinish.store(true);
            endLoop();
            return;
        }
        waitOnce(who, r, &sources, true);
    }
    // The loop tests only before each wait, so this catches a stop during the last one.
    if (leaving()) {
        Util::writeLog(7, QStringLiteral("%1 stop requested ; cnt %2").arg(who).arg(FindWaitTries));
        isFindSrcFinish.store(true);
        endLoop();
        return;
    }
    published = sources;
    // Sent even if nothing changed since the last published list, because it marks the end of the
    // pass rather than a change.
    const NdiFindPass pass = buildPass(sources);
    // Idle before the engine takes the pass, so it may start checkers at once.
    isFindSrcFinish.store(true);
    emit emitRunFinished(pass);
    Util::writeLog(7, QStringLiteral("%1 ; deviceCnt = %2 ; finish***************************")
                          .arg(who)
                          .arg(sources.size()));
    if (watch) {
        // Until the next pass or the stop: each change is listed as it comes.
        const QString watcher = QStringLiteral("NDIFinder::watch");
        // The list from the pass is carried on, so only differences from it are announced. Waits
        // without news are not logged here, as they could repeat without end; each is bounded, so
        // a request to leave is seen after at most one of them.
        int r = 0;
        while (!leaving())
            waitOnce(watcher, r++, &sources, false);
        Util::writeLog(7, QStringLiteral("%1 ; left after %2 waits").arg(watcher).arg(r));
    }
    endLoop();
}
