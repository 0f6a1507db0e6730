/*
 * Helpers that let a test drive the setup frame with real data and observe what it does. ModelRig
 * stores devices and groups through the data handler, while StatsRig creates the global statistics
 * manager and removes it again. Button events are recovered by parsing the JSON which that manager
 * writes to the log. BoxAnswerer closes modal windows through a callback that arms itself again,
 * and RequestDialog emits one request after showing and logs each reply together with whether it
 * came during the emit.
 */
#include "SetupFrameKit.h"

#include "../widgets/WidgetTestHelpers.h"

#include <AccountPassword.h>
#include <DBManager.h>
#include <DataHandler.h>
#include <GoogleAnalyticsManager.h>
#include <MsgHandler.h>
#include <PTZGroup.h>
#include <PTZOrder.h>
#include <TemplateUtil.h>

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QSettings>
#include <QSqlDatabase>
#include <QTimer>
#include <ShownWords.h>

namespace SetupFrameKit {

void initApplication()
{
    // Qt honours this attribute only if it is set before the application object is constructed.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QCoreApplication::setApplicationName(QStringLiteral("Vantiro"));
    QCoreApplication::setOrganizationName(QString());
    AccountPassword::setIterations(1000);
}

int ModelRig::addDevice(const QString &name, const QString &ip)
{
    PTZDevice device;
    device.cameraName = name;
    device.cameraIP = ip;
    if (!dataHandler || !dataHandler->addDevice(device))
        return -1;
    // The did is read from the same record that was passed in, so this relies on addDevice writing
    // the new id into it.
    return device.did;
}

int ModelRig::addGroup(const QString &name, const QList<int> &dids)
{
    PTZGroup group;
    group.groupName = name;
    QStringList ids;
    for (int did : dids)
        ids << QString::number(did);
    group.ownCamera = ids.join(QLatin1Char(','));
    if (!dataHandler || !dataHandler->addGroup(group))
        return -1;
    // Order records count from 1 in the sequence given: dids 7 and 4 give ownCamera "7,4", with
    // dOrder 1 for 7 and 2 for 4.
    int position = 1;
    for (int did : dids) {
        PTZOrder order;
        order.gid = group.gid;
        order.did = did;
        order.dOrder = position++;
        dataHandler->addOrder(order);
    }
    return group.gid;
}

StatsRig::StatsRig()
{
    // Consent is stored before the manager is constructed, so it is already in place when the
    // constructor runs. The temporary QSettings writes its value out when it is destroyed at the
    // end of the statement.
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

QStringList buttonEvents(const TestLogCapture &capture)
{
    const QString prefix = QStringLiteral("GoogleAnalyticsManager::makeGABody ");
    QStringList names;
    for (const QString &text : capture.texts()) {
        if (!text.startsWith(prefix))
            continue;
        // Text that is not valid JSON parses to an empty object, whose event name is empty, so the
        // line is skipped. Only the first entry of "events" is looked at.
        const QJsonObject body = QJsonDocument::fromJson(text.mid(prefix.size()).toUtf8()).object();
        const QJsonObject event = body.value(QStringLiteral("events")).toArray().at(0).toObject();
        if (event.value(QStringLiteral("name")).toString() == QLatin1String("Button_Clicked"))
            names << event.value(QStringLiteral("params"))
                         .toObject()
                         .value(QStringLiteral("ButtonName"))
                         .toString();
    }
    return names;
}

QStringList linesAt(const TestLogCapture &capture, int level)
{
    QStringList texts;
    for (const TestLogCapture::Line &line : capture.lines()) {
        if (line.level == level)
            texts << line.text;
    }
    return texts;
}

namespace {
// Both shared pointers are captured by value, so a callback still pending after the BoxAnswerer is
// gone finds valid memory, sees alive as false and returns without arming another.
void answerNextBox(std::shared_ptr<Boxes> boxes, std::shared_ptr<bool> alive)
{
    WidgetTest::whenModal([boxes, alive](QWidget *modal) {
        if (!*alive)
            return;
        auto *title = modal->findChild<QLabel *>(QStringLiteral("labelTitleText"));
        auto *text = modal->findChild<QLabel *>(QStringLiteral("labelMessageText"));
        boxes->seen << QStringLiteral("%1|%2").arg(title ? title->text() : QString(),
                                                   text ? shownWords(text->text()) : QString());
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->done(1);
        answerNextBox(boxes, alive);
    });
}
} // namespace

BoxAnswerer::BoxAnswerer() : boxes(std::make_shared<Boxes>()), alive(std::make_shared<bool>(true))
{
    answerNextBox(boxes, alive);
}

BoxAnswerer::~BoxAnswerer()
{
    *alive = false;
}

QStringList BoxAnswerer::seen() const
{
    return boxes->seen;
}

RequestDialog::RequestDialog(std::shared_ptr<RequestLog> log, int msgType, QWidget *parent)
    : QDialog(parent), log(std::move(log)), msgType(msgType)
{
}

void RequestDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The zero timer lets showEvent return before the request goes out from the event loop. With
    // this as context, the call is dropped if the dialog is deleted first.
    if (sendOnShow)
        QTimer::singleShot(0, this, &RequestDialog::sendRequest);
}

void RequestDialog::sendRequest()
{
    // The record lives on this stack only while the request is answered.
    PTZDevice device = deviceSent;
    MsgStruct request;
    request.wndUid = MsgPoster::ModifyDeviceDialog;
    request.msgType = msgType;
    request.subMsgType = 0;
    request.data = &device;
    ++log->requestsSent;
    // A directly connected receiver replies inside the emit, while the flag is set; a reply
    // delivered later is logged with duringEmit false.
    emitting = true;
    emit requestDeviceChange(request);
    emitting = false;
    done(40);
}

void RequestDialog::receiveDeviceChangeResult(MsgStruct requestMsg, bool result, QString errorMsg)
{
    log->replies.append({requestMsg.wndUid, requestMsg.msgType, result, errorMsg, emitting});
}

} // namespace SetupFrameKit
