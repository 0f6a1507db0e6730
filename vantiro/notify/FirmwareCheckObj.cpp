#include "FirmwareCheckObj.h"

#include <AppLog.h>
#include <DataHandler.h>
#include <TemplateUtil.h>
#include <Util.h>

#include <QMutex>

namespace {
const char *const DateFormat = "yyyy-MM-dd";
// Longest wait the daily timer is armed with; a day is at most 25 hours.
constexpr qint64 MaxMidnightWaitMs = 48LL * 3600 * 1000;

// Stands in while no firmware evaluation is plugged in: nothing finishes and
// nothing is updatable, so no day is marked done.
class NoFirmwareVerdicts : public FirmwareVerdictSource
{
public:
    bool isReadyToUpdate(const PTZDevice &) override { return false; }
    bool isEvaluationFinished() const override { return false; }
};

QMutex factoryMutex;
FirmwareVerdictFactory &factoryHolder()
{
    static FirmwareVerdictFactory factory;
    return factory;
}

std::unique_ptr<FirmwareVerdictSource> makeVerdicts(const DeviceList &devices)
{
    FirmwareVerdictFactory factory;
    {
        QMutexLocker lock(&factoryMutex);
        factory = factoryHolder();
    }
    std::unique_ptr<FirmwareVerdictSource> made;
    if (factory)
        made = factory(devices);
    if (!made)
        made.reset(new NoFirmwareVerdicts);
    return made;
}

// A stored text as a log line may show it.
QString printable(const QString &text)
{
    QString shown = text.left(40);
    for (QChar &c : shown) {
        if (!c.isPrint())
            c = QLatin1Char('?');
    }
    return shown;
}
} // namespace

FirmwareCheckObj::FirmwareCheckObj(QObject *parent) : QObject(parent)
{
    construct();
}

FirmwareCheckObj::FirmwareCheckObj(const NotificationTiming &givenTiming, QObject *parent)
    : QObject(parent), timing(givenTiming)
{
    if (!timing.now)
        timing.now = NotificationTiming().now;
    construct();
}

void FirmwareCheckObj::construct()
{
    dataHandler = TemplateUtil<DataHandler>::acquireInstantiate();
    midnightTimer.setSingleShot(true);
    // A coarse timer may fire a little before midnight; precise keeps it close.
    midnightTimer.setTimerType(Qt::PreciseTimer);
    connect(&midnightTimer, &QTimer::timeout, this, &FirmwareCheckObj::handleMidnightTimeout);
    verdictTimer.setSingleShot(true);
    connect(&verdictTimer, &QTimer::timeout, this, &FirmwareCheckObj::handleVerdictTime);
}

FirmwareCheckObj::~FirmwareCheckObj()
{
    midnightTimer.stop();
    verdictTimer.stop();
    verdicts.reset();
    if (dataHandler)
        TemplateUtil<DataHandler>::release(dataHandler);
}

QString FirmwareCheckObj::settingsGroup()
{
    return QStringLiteral("SystemNotification");
}

QString FirmwareCheckObj::settingsKey()
{
    return QStringLiteral("FirmwareUpdateDate");
}

void FirmwareCheckObj::setVerdictFactory(FirmwareVerdictFactory factory)
{
    QMutexLocker lock(&factoryMutex);
    factoryHolder() = std::move(factory);
}

void FirmwareCheckObj::getFirmwareVersion()
{
    const QString where = QStringLiteral("FirmwareCheckObj::getFirmwareVersion");
    scheduleNextCheck();

    const QDate today = timing.now().date();
    const QString todayText = today.toString(QLatin1String(DateFormat));
    const QString stored = Util::readSettingString(settingsGroup(), settingsKey(), QString());
    appLog(4, QStringLiteral("%1 currentDate = %2 ; ini Date = %3").arg(where, todayText, printable(stored)));
    // Anything but today's date (another day, an unreadable text) is not done.
    if (stored == todayText) {
        appLog(4, QStringLiteral("%1 ; same date, return").arg(where));
        return;
    }
    if (verdictTimer.isActive() && checkDate == today) {
        appLog(4,
               QStringLiteral("%1 ; the check of %2 waits for its verdicts, return").arg(where, todayText));
        return;
    }
    appLog(4, QStringLiteral("%1 ; start check firmware updatable").arg(where));

    // A check of another day still waiting is replaced, its verdicts unread.
    verdictTimer.stop();
    verdicts.reset();
    deviceList = dataHandler ? dataHandler->getPTZDeviceList() : DeviceList();
    verdicts = makeVerdicts(deviceList);
    checkDate = today;
    verdictTimer.start(qMax(0, timing.verdictDelayMs));
}

void FirmwareCheckObj::handleVerdictTime()
{
    const QString where = QStringLiteral("FirmwareCheckObj::handleVerdictTime");
    const QString dateText = checkDate.toString(QLatin1String(DateFormat));
    if (!verdicts || !verdicts->isEvaluationFinished()) {
        appLog(3, QStringLiteral("%1 ; evaluation of %2 not finished after %3 ms ; no mail ; %4 stays, the "
                                 "next start, clock change or midnight tries again")
                      .arg(where, dateText)
                      .arg(timing.verdictDelayMs)
                      .arg(settingsKey()));
        return;
    }
    appLog(4, QStringLiteral("%1 ; evaluation of %2 finished").arg(where, dateText));
    emit signalGetVersionFinish();
    // The verdicts were read: the day is done.
    Util::writeSettingString(settingsGroup(), settingsKey(), dateText);
    appLog(4, QStringLiteral("%1 ; %2 = %3").arg(where, settingsKey(), dateText));
}

void FirmwareCheckObj::scheduleNextCheck()
{
    const QDateTime now = timing.now();
    armedDate = now.date();
    // startOfDay also gives the first moment of a day whose 00:00 the clock skips.
    nextMidnightAt = armedDate.addDays(1).startOfDay();
    const qint64 waitMs = qBound<qint64>(1000, now.msecsTo(nextMidnightAt), MaxMidnightWaitMs);
    midnightTimer.start(int(waitMs));
    appLog(4, QStringLiteral("%1 ; next check at %2 ; in %3 ms")
                  .arg(QStringLiteral("FirmwareCheckObj::scheduleNextCheck"),
                       nextMidnightAt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")))
                  .arg(waitMs));
}

void FirmwareCheckObj::handleMidnightTimeout()
{
    const QDateTime now = timing.now();
    if (now < nextMidnightAt) {
        // Fired early (the wall clock and the timer's clock drift apart): wait
        // for the rest on the same timer.
        const qint64 rest = qBound<qint64>(1, now.msecsTo(nextMidnightAt), MaxMidnightWaitMs);
        appLog(7, QStringLiteral("%1 ; midnight not reached ; re-armed %2 ms")
                      .arg(QStringLiteral("FirmwareCheckObj::handleMidnightTimeout"))
                      .arg(rest));
        midnightTimer.start(int(rest));
        return;
    }
    getFirmwareVersion();
}

void FirmwareCheckObj::fireMidnightNow()
{
    if (midnightTimer.isActive())
        midnightTimer.start(0);
}

bool FirmwareCheckObj::isDeviceUpdatable(int did)
{
    if (!verdicts || !dataHandler)
        return false;
    PTZDevice device;
    if (!dataHandler->getPTZDeviceData(did, device))
        return false;
    return verdicts->isReadyToUpdate(device);
}
