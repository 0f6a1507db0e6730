// Which camera the view's audio output plays, by RTSP session or NDI source.
#include "ViewAudioRoute.h"

#include "AppLog.h"
#include "AudioDeviceManager.h"
#include "NdiTileSource.h"
#include "RtspClientSession.h"
#include "ViewStreamBook.h"

#include <QAudio>

ViewAudioRoute::ViewAudioRoute(AudioDeviceManager *output, ViewStreamBook *sessions, NdiTileSource *ndi,
                               QObject *parent)
    : QObject(parent), output(output), sessions(sessions), ndi(ndi)
{
}

void ViewAudioRoute::connectSession(int did)
{
    RtspClientSession *session = sessions->sessionByDeviceId(did);
    if (!session) {
        appLog(4, QStringLiteral("StackedWidgetView::handleAudioDeviceConnection  rtspItem is null"));
        return;
    }
    if (did != currentCamera()) {
        session->setAudioEnable(false);
        return;
    }
    if (session->audioSampleRate() > 0) {
        emit audioFormat(did, session->audioSampleRate(), session->audioChannels(), session->audioFrameSize());
    } else {
        // No audio decoder yet (or none at all): the output takes this
        // camera's blocks only, so the camera selected before falls silent;
        // the format follows when the session reports its audio ready.
        output->setCurrentDevice(did);
    }
    session->setAudioEnable(true);
}

void ViewAudioRoute::sessionAudioReady(int did, int objId)
{
    RtspClientSession *session = sessions->sessionByDeviceId(did);
    if (session && !session->isClosing() && session->objId() == objId)
        connectSession(did);
    else
        appLog(4, QStringLiteral("StackedWidgetView::handleAudioDeviceInit rtsp resource is not alive!"));
}

void ViewAudioRoute::sessionOpened(int did)
{
    if (output->isAudioOutputEnable() && did == currentCamera())
        connectSession(did);
}

void ViewAudioRoute::setMute(bool mute)
{
    output->setAudioOutputEnable(!mute);
    appLog(4, QStringLiteral("StackedWidgetView::setMuteEnable  audioDeviceMgr->isAudioOutputEnable %1")
                  .arg(output->isAudioOutputEnable() ? 1 : 0));
    if (mute)
        return;
    const int did = currentCamera();
    if (did <= 0)
        return;
    const Road road = roadOf ? roadOf(did) : NotShown;
    if (road == Rtsp)
        connectSession(did);
    else if (road == Ndi)
        connectNdi(did);
}

void ViewAudioRoute::outputStateChanged(int state)
{
    if (state == QAudio::StoppedState && output->getLastError() != 0 && output->isAudioOutputEnable()) {
        setMute(true);
        setMute(false);
        output->resetLastError();
    }
}

void ViewAudioRoute::devicesChanged()
{
    appLog(7, QStringLiteral("%1").arg(QStringLiteral("StackedWidgetView::handleWMDeviceChange")));
    output->handleDeviceChange();
}

void ViewAudioRoute::connectNdi(int did)
{
    if (!ndi->hasReceiver(did))
        return;
    // Only the current camera's source is heard: the format of another
    // source must not take the output over from the camera being listened to.
    const int listened = listenedNdiOf ? listenedNdiOf() : -1;
    if (listened != did)
        return;
    NdiTileSource::AudioFormat format;
    ndi->playAudio(did, output->isAudioOutputEnable(), &format);
    if (format.sampleRate > 0)
        emit audioFormat(did, format.sampleRate, format.channels, format.samples);
}
