/*
 * Helpers for dialog tests: acting on a modal dialog while it blocks the test, running a Google
 * Analytics manager, and reading button events back from its log. buttonEvents() sees only bodies
 * whose log line reached the capture.
 */
#include "NotifyDialogKit.h"

#include <GoogleAnalyticsManager.h>

#include <QAbstractButton>
#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QSettings>

namespace NotifyDialogKit {

// Call before the blocking exec(): the timer fires inside the dialog's event loop. A null
// className accepts any visible modal widget; otherwise the string must outlive the wait.
void whenModal(std::function<void(QWidget *)> action, const char *className)
{
    auto *timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, action, className] {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || (className && !modal->inherits(className)))
            return;
        // Stopped first, so an action that opens another event loop is not run twice.
        timer->stop();
        timer->deleteLater();
        action(modal);
    });
    timer->start();
}

StatsRig::StatsRig()
{
    // Stored before the manager is constructed, so it can already find the consent.
    QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Braxel"),
              QStringLiteral("Vantiro"))
        .setValue(QStringLiteral("UserDataCollectAgree"), 1);
    gaManager = new GoogleAnalyticsManager();
}

StatsRig::~StatsRig()
{
    delete gaManager;
    gaManager = nullptr;
}

int StatsRig::queued() const
{
    return gaManager ? gaManager->queuedItems() : 0;
}

// Gives one entry per click in log order, such as "Save|1" with a Status of "1", or "Save" without
// one. Only the first event of a body is read, and unparsable text is skipped.
QStringList buttonEvents(const TestLogCapture &capture)
{
    // The manager logs each body it queues.
    const QString prefix = QStringLiteral("GoogleAnalyticsManager::makeGABody ");
    QStringList result;
    for (const QString &text : capture.texts()) {
        if (!text.startsWith(prefix))
            continue;
        const QJsonObject body = QJsonDocument::fromJson(text.mid(prefix.size()).toUtf8()).object();
        const QJsonObject event = body.value(QStringLiteral("events")).toArray().at(0).toObject();
        if (event.value(QStringLiteral("name")).toString() != QLatin1String("Button_Clicked"))
            continue;
        const QJsonObject params = event.value(QStringLiteral("params")).toObject();
        QString line = params.value(QStringLiteral("ButtonName")).toString();
        if (params.contains(QStringLiteral("Status")))
            line += QLatin1Char('|') + params.value(QStringLiteral("Status")).toString();
        result << line;
    }
    return result;
}

PTZDevice camera(int did, const QString &name, const QString &ip, const QString &mac, const QString &model)
{
    PTZDevice device;
    device.did = did;
    device.cameraName = name;
    device.cameraIP = ip;
    device.cameraMAC = mac;
    device.cameraModel = model;
    return device;
}

PTZGroup group(int gid, const QString &name)
{
    PTZGroup g;
    g.gid = gid;
    g.groupName = name;
    return g;
}

} // namespace NotifyDialogKit
