// The texts the view's stream-information timer writes into the name labels.
#include "ViewStreamInfo.h"

#include "CameraItem.h"
#include "NdiTileSource.h"
#include "RtspClientSession.h"

QString ViewStreamInfo::rtspText(const QString &name, RtspClientSession *session)
{
    const QString shown = session->isRecording() ? QStringLiteral("[Rec]%1").arg(name) : name;
    // One pass: a "%2" in the camera's name stays as it is.
    return QStringLiteral("%1   [%3 x %4] [fps-%2]")
        .arg(shown, QString::number(session->frameRate()), QString::number(session->videoWidth()),
             QString::number(session->videoHeight()));
}

QString ViewStreamInfo::cameraText(const CameraItem *item, RtspClientSession *session, const NdiTileSource *ndi)
{
    const PTZDevice &device = item->device;
    if (!item->isRtspStream) {
        QString text =
            device.isNdiSource() ? QStringLiteral("[NDI] %1").arg(device.cameraName) : device.cameraName;
        return text + ndi->streamInfoSuffix(device.did);
    }
    return session ? rtspText(device.cameraName, session) : device.cameraName;
}
