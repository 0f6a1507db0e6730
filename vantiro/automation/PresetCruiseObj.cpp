/*
 * Runs an endless round of preset recalls for one device on a single-shot timer. startCruise()
 * checks the list, makes the timer and calls nextStep(), which emits the recall for the current
 * step, moves the index on and arms the timer for that step's dwell; the timeout calls nextStep()
 * again. Step text is parsed only when it is due, so a record swapped in by setCruiseInfo() takes
 * effect at the next step without a restart. stopTimer() does not take the mutex, which lets
 * nextStep() call it with the lock held.
 */
#include "PresetCruiseObj.h"

#include <AppLog.h>

#include <QMutexLocker>
#include <QThread>
#include <QTimer>

#include <limits>

// toLongLong() fails both on bad text and on too many digits, so a second pass over the characters
// tells the two apart. "12a" and a lone "-" give 0, while twenty nines give the largest qint64
// and, with a minus in front, the smallest.
qint64 PresetCruiseObj::readNumber(const QString &text)
{
    const QString trimmed = text.trimmed();
    bool ok = false;
    const qint64 value = trimmed.toLongLong(&ok, 10);
    if (ok)
        return value;
    int start = 0;
    if (trimmed.startsWith(QLatin1Char('+')) || trimmed.startsWith(QLatin1Char('-')))
        start = 1;
    if (trimmed.size() <= start)
        return 0;
    for (int i = start; i < trimmed.size(); ++i) {
        if (trimmed.at(i) < QLatin1Char('0') || trimmed.at(i) > QLatin1Char('9'))
            return 0;
    }
    return trimmed.startsWith(QLatin1Char('-')) ? std::numeric_limits<qint64>::min()
                                                : std::numeric_limits<qint64>::max();
}

PresetCruiseObj::Step PresetCruiseObj::parseStep(const QString &step)
{
    const int cut = step.lastIndexOf(QLatin1Char('@'));
    const QString presetText = cut < 0 ? step : step.left(cut);
    const QString dwellText = cut < 0 ? step : step.mid(cut + 1);
    Step result;
    // Clamped as 64-bit values before the narrowing to ushort, so 70000 becomes 255 and does not
    // wrap. "300@0" gives preset 255 and 1 s; a plain "7" gives preset 7 and 7 s.
    result.preset = ushort(qBound<qint64>(0, readNumber(presetText), MaxPreset));
    result.dwellSeconds = qBound<qint64>(MinDwellSeconds, readNumber(dwellText), MaxDwellSeconds);
    return result;
}

bool PresetCruiseObj::hasUsableSteps(const QStringList &steps)
{
    return !steps.isEmpty() && !(steps.size() == 1 && steps.first().isEmpty());
}

PresetCruiseObj::PresetCruiseObj(const PresetCruiseInfo &info, int unitMs)
    : cruiseInfo(info), deviceId(info.did), dwellUnitMs(qMax(1, unitMs))
{
    ++liveWorkers;
}

// Runs on the cruise thread (deleteLater after closeCruise, or when that thread
// ends), where the timer lives.
PresetCruiseObj::~PresetCruiseObj()
{
    if (stepTimer) {
        if (stepTimer->thread() == QThread::currentThread())
            stepTimer->stop();
        delete stepTimer;
        stepTimer = nullptr;
    }
    --liveWorkers;
}

void PresetCruiseObj::setCruiseInfo(const PresetCruiseInfo &info)
{
    QMutexLocker lock(&mutex);
    cruiseInfo = info;
}

PresetCruiseInfo PresetCruiseObj::getCruiseInfo() const
{
    QMutexLocker lock(&mutex);
    return cruiseInfo;
}

int PresetCruiseObj::getStepIndex() const
{
    QMutexLocker lock(&mutex);
    return stepIndex;
}

void PresetCruiseObj::startCruise()
{
    bool usable = false;
    {
        // The lock ends with this block because nextStep() below takes the same non-recursive
        // mutex.
        QMutexLocker lock(&mutex);
        usable = hasUsableSteps(cruiseInfo.cruise);
    }
    if (!usable) {
        stopTimer();
        appLog(3, QStringLiteral("%1 ; did = %2 ; no cruise data ; return")
                      .arg(QStringLiteral("PresetCruiseObj::startCruise"))
                      .arg(deviceId));
        return;
    }
    if (!stepTimer) {
        stepTimer = new QTimer(this);
        stepTimer->setSingleShot(true);
        // Dwell times are whole seconds the operator chose; a coarse timer could cut them by 5 %.
        stepTimer->setTimerType(Qt::PreciseTimer);
        connect(stepTimer, &QTimer::timeout, this, &PresetCruiseObj::nextStep, Qt::DirectConnection);
    }
    stopTimer();
    nextStep();
}

void PresetCruiseObj::stopCruise()
{
    stopTimer();
}

void PresetCruiseObj::closeCruise()
{
    stopTimer();
    emit emitTimerStop(deviceId);
}

void PresetCruiseObj::nextStep()
{
    QMutexLocker lock(&mutex);
    const QStringList &steps = cruiseInfo.cruise;
    // The record may have been emptied while the timer was due.
    if (!hasUsableSteps(steps)) {
        stopTimer();
        return;
    }
    const int count = steps.size();
    // A shorter list may have replaced the one the index was counted in: index 4 with 3 steps goes
    // back to 0.
    if (stepIndex >= count || stepIndex < 0)
        stepIndex = 0;
    const Step step = parseStep(steps.at(stepIndex));
    emit emitDoRecallPreset(step.preset, deviceId);
    // With 1000 ms per second the longest dwell is 999,999,000 ms and fits an int; the cap matters
    // from a unit of 2148 ms upwards.
    const qint64 dwellMs = qMin<qint64>(step.dwellSeconds * dwellUnitMs, std::numeric_limits<int>::max());
    appLog(7, QStringLiteral("%1 ; did = %2 ; step = %3 ; preset = %4 ; dwell = %5 ms")
                  .arg(QStringLiteral("PresetCruiseObj::nextStep"))
                  .arg(deviceId)
                  .arg(stepIndex)
                  .arg(step.preset)
                  .arg(dwellMs));
    ++stepIndex;
    if (stepIndex >= count)
        stepIndex = 0;
    if (stepTimer) {
        stepTimer->start(int(dwellMs));
        dueIntervalMs = int(dwellMs);
        timerRunning = true;
    }
}

void PresetCruiseObj::stopTimer()
{
    if (stepTimer && stepTimer->isActive())
        stepTimer->stop();
    timerRunning = false;
}
