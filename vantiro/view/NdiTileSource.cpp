/*
 * Passes requests for one camera on to the process-wide NDI handler and relays the handler's and
 * its receivers' signals to the view. Each request looks the handler up again, while the pointer
 * kept at construction serves to undo the connections and the loan of the audio playback. A
 * receiver has to be started before frames, stream details or audio can be had for its did.
 */
#include "NdiTileSource.h"

#include "AppLog.h"
#include "NDIHandler.h"
#include "NDIObj.h"
#include "NdiFrameItem.h"
#include "PresetCruiseHandler.h"

#include <NdiMessageBody.h>
#include <NdiMessageType.h>
#include <NdiSocketMessage.h>

NdiTileSource::NdiTileSource(AudioDeviceManager *audioSink, PresetCruiseHandler *cruise, QObject *parent)
    : QObject(parent), audioSink(audioSink), cruise(cruise)
{
    if (!ndiHandler)
        return;
    connectedHandler = ndiHandler;
    ndiHandler->setAudioDeviceManager(audioSink);
    connect(ndiHandler, &NDIHandler::emitUpdateDeviceList, this, &NdiTileSource::sourceListChanged);
    connect(ndiHandler, &NDIHandler::emitUpdateOneDevice, this, &NdiTileSource::sourceChanged);
    connect(ndiHandler, &NDIHandler::emitNDIReconnect, this, &NdiTileSource::linkRestored);
}

NdiTileSource::~NdiTileSource()
{
    // The guarded pointer is null if the handler was destroyed first or was absent at
    // construction; either way nothing is left to undo.
    if (!connectedHandler)
        return;
    disconnect(connectedHandler, &NDIHandler::emitUpdateDeviceList, this, nullptr);
    disconnect(connectedHandler, &NDIHandler::emitUpdateOneDevice, this, nullptr);
    disconnect(connectedHandler, &NDIHandler::emitNDIReconnect, this, nullptr);
    // The playback object goes with the view; no NDI audio block may reach it after.
    if (connectedHandler->audioDeviceManager() == audioSink)
        connectedHandler->setAudioDeviceManager(nullptr);
    connectedHandler = nullptr;
}

bool NdiTileSource::isAvailable() const
{
    return ndiHandler != nullptr;
}

// Three outcomes: the name is listed, so it is returned; the address is listed only under other
// names, so the result is empty; neither is listed, so the stored name is returned.
QString NdiTileSource::ndiFullNameOf(const PTZDevice &device) const
{
    if (!ndiHandler || !device.isNdiSource() || device.cameraName.isEmpty())
        return QString();
    bool addressListed = false;
    const QMap<QString, QList<NDIDeviceInfo>> listed = ndiHandler->getNDIDeviceMap();
    for (const QList<NDIDeviceInfo> &sources : listed) {
        for (const NDIDeviceInfo &source : sources) {
            if (source.ndiFullName == device.cameraName)
                return device.cameraName;
            // This only remembers the address match and goes on, because a later entry may still
            // carry the name.
            addressListed = addressListed || source.ipAddress == device.cameraIP;
        }
    }
    return addressListed ? QString() : device.cameraName;
}

void NdiTileSource::registerDeviceIP(const QString &ip)
{
    if (ndiHandler)
        ndiHandler->registerDeviceIP(ip);
}

NdiTileSource::StartResult NdiTileSource::start(const PTZDevice &device, int bandwidth, bool audioPlay)
{
    if (!ndiHandler)
        return NotStarted;
    const QString who = QStringLiteral("StackedWidgetView::startNDI");
    const int did = device.did;
    // An existing receiver is left as it is: bandwidth and audioPlay are not applied to it.
    // Returning here also keeps the connections below from being made twice, which would deliver
    // each notice twice.
    if (NDIObj *existing = ndiHandler->getNDIObj(did)) {
        appLog(2,
               QStringLiteral("%1 ; getNDIObj %2 not null, NDIObj already exist, return;").arg(who).arg(did));
        return existing->videoNotifyFlag.load() == 1 ? RunningWithVideo : RunningWithoutVideo;
    }
    NdiMessageBody::StartReceive body;
    body.ipAddress = device.cameraIP;
    body.deviceName = device.cameraName;
    body.bandwidth = bandwidth;
    body.ndiFullName = ndiFullNameOf(device);
    ndiHandler->initNDIRequest(
        NdiSocketMessage(did, Control_StartReceive_Request, NdiMessageBody::encodeStartReceive(body)));
    appLog(4, QStringLiteral("%1 ; ndi index = %2 ; send ControlInitRequest").arg(who).arg(did));

    // The request returns no receiver, so it is looked up by did again; null here means that none
    // was made.
    NDIObj *receiver = ndiHandler->getNDIObj(did);
    if (!receiver) {
        appLog(2, QStringLiteral("%1 ; getNDIObj %2 false").arg(who).arg(did));
        return NotStarted;
    }
    connect(receiver, &NDIObj::getImageNotify, this, &NdiTileSource::frameNotice);
    connect(receiver, &NDIObj::emitRunFailEvent, this, &NdiTileSource::receiverFailed);
    connect(receiver, &NDIObj::audioInitReady, this, &NdiTileSource::audioReady);
    ndiHandler->setAudioPlay(did, audioPlay);
    if (device.isNdiSource() && cruise) {
        cruise->applyCruiseSetting(did);
        connect(receiver, &NDIObj::emitReadyToClose, cruise, &PresetCruiseHandler::haltCruise);
    }
    return Started;
}

bool NdiTileSource::hasReceiver(int did) const
{
    return ndiHandler && ndiHandler->getNDIObj(did);
}

void NdiTileSource::stop(int did)
{
    if (ndiHandler)
        ndiHandler->stopReceive(did);
}

void NdiTileSource::stopAll()
{
    if (ndiHandler)
        ndiHandler->stopReceive();
}

bool NdiTileSource::takeFrame(int did, QImage &image)
{
    if (!ndiHandler)
        return false;
    NdiFrameItem frame;
    if (!ndiHandler->getFrameData(did, frame))
        return false;
    // Assigning a QImage shares its pixels, so the receiver's buffer stays in use for as long as
    // the caller keeps this image.
    image = frame.image;
    return true;
}

QString NdiTileSource::streamInfoSuffix(int did) const
{
    NDIObj *receiver = ndiHandler ? ndiHandler->getNDIObj(did) : nullptr;
    if (!receiver || receiver->closing.load())
        return QString();
    // arg() fills the lowest-numbered marker first, so the rate lands in %2 although it stands
    // last: 30, 1920 and 1080 give "   [1920 x 1080] [fps-30]".
    return QStringLiteral("   [%3 x %4] [fps-%2]")
        .arg(receiver->frameRate())
        .arg(receiver->width.load())
        .arg(receiver->height.load());
}

bool NdiTileSource::playAudio(int did, bool play, AudioFormat *format)
{
    NDIObj *receiver = ndiHandler ? ndiHandler->getNDIObj(did) : nullptr;
    if (!receiver)
        return false;
    ndiHandler->setAudioPlay(did, play);
    // The three values are loaded one by one, not as one snapshot, and without a receiver *format
    // keeps its old contents.
    if (format) {
        format->sampleRate = receiver->audioSampleRate.load();
        format->channels = receiver->audioChannels.load();
        format->samples = receiver->audioSamples.load();
    }
    return true;
}
