/*
 * Turns a camera's record into what its tile shows before video. defaultStatusOf judges the record
 * alone; statusBeforeStream and tilePlan then lay the two sets of awaited camera ids over that
 * answer, so the same record can read Connecting instead of NoStream or Off. The resulting code
 * selects the picture, margin and text of the tile. The setters change only the sets and tell the
 * caller whether anything changed, leaving the redraw to it.
 */
#include "ViewTileStatus.h"

#include "AppGlobals.h"
#include "PTZDevice.h"

#include <NdiMessageType.h>

#include <QCoreApplication>

// The first matching check wins, so a camera that is off reads Off whatever its account or stream
// fields hold. Power 1, authorization success and DEVICE_USB_ONLY, for example, pass the first
// three checks and give NoStream (7).
int ViewTileStatus::defaultStatusOf(const PTZDevice &device)
{
    if (device.isNdiSource())
        return Unavailable;
    if (device.getPowerStatus() != 1)
        return Off;
    if (device.isAuthSuccess()) {
        const bool streams =
            device.streamStatus != DEVICE_STREAM_UNKNOW && device.streamStatus != DEVICE_USB_ONLY;
        return streams ? Unavailable : NoStream;
    }
    // A known state here is one other than success, so the camera has refused the account. With
    // the state unknown, the error code decides: 0 gives Connecting, while an answer that left
    // code 500, say, gives Unauthorized.
    if (device.getAuthStatus() != DEVICE_AUTH_UNKNOW)
        return WrongAccount;
    return awaitsAuthorizationAnswer(device) ? Connecting : Unauthorized;
}

bool ViewTileStatus::awaitsAuthorizationAnswer(const PTZDevice &device)
{
    // Every answer but success or 401 leaves the state unknown with its error
    // code; only a record that no answer reached yet has none.
    return !device.isNdiSource() && device.getPowerStatus() == 1 &&
           device.getAuthStatus() == DEVICE_AUTH_UNKNOW && device.getAuthErrorCode() == 0;
}

bool ViewTileStatus::authorizationDiffers(const PTZDevice &shown, const PTZDevice &device)
{
    if (shown.getAuthStatus() != device.getAuthStatus())
        return true;
    // While both records are unknown, the error code alone moves a tile between Connecting and
    // Unauthorized, so a change from 0 to 500 needs a redraw. Once the state is known the code no
    // longer affects the tile and is not compared.
    return device.getAuthStatus() == DEVICE_AUTH_UNKNOW &&
           shown.getAuthErrorCode() != device.getAuthErrorCode();
}

bool ViewTileStatus::isViewable(const PTZDevice &device)
{
    // NDI sources are not excluded here, whereas tilePlan gives them their own tile before it
    // looks at any of these fields.
    return device.getPowerStatus() == 1 && device.isAuthSuccess() &&
           device.streamStatus != DEVICE_STREAM_UNKNOW && device.streamStatus != DEVICE_USB_ONLY;
}

int ViewTileStatus::statusBeforeStream(const PTZDevice &device) const
{
    const int code = defaultStatusOf(device);
    // Testing for NoStream first keeps an off or refused camera from reading Connecting because of
    // a leftover entry in the set. A USB-only camera stays at NoStream too, since its type is
    // already known.
    if (code == NoStream && device.streamStatus == DEVICE_STREAM_UNKNOW && streamModeAwaited.contains(device.did))
        return Connecting;
    return code;
}

// The checks run in the same order as in defaultStatusOf, and each later one relies on the earlier
// ones having passed: the stream type is looked at only for a camera that is on and authorised.
ViewTileStatus::TilePlan ViewTileStatus::tilePlan(const PTZDevice &device) const
{
    TilePlan plan;
    if (device.isNdiSource()) {
        plan.kind = TilePlan::NdiSourceTile;
        return plan;
    }
    if (device.getPowerStatus() != 1) {
        plan.kind = TilePlan::PoweredOffTile;
        // The power wait counts only here. statusBeforeStream does not look at powerAwaited and
        // returns Off for the same camera.
        plan.code = powerAwaited.contains(device.did) ? Connecting : Off;
        return plan;
    }
    if (!device.isAuthSuccess()) {
        plan.kind = TilePlan::AccountTile;
        plan.code = statusBeforeStream(device);
        return plan;
    }
    if (device.streamStatus == DEVICE_STREAM_UNKNOW || device.streamStatus == DEVICE_USB_ONLY) {
        plan.kind = TilePlan::NoStreamTile;
        plan.code = statusBeforeStream(device);
        return plan;
    }
    plan.kind = device.streamStatus == DEVICE_STREAM_NDI ? TilePlan::NdiStreamTile : TilePlan::RtspStreamTile;
    return plan;
}

bool ViewTileStatus::setStreamModeAwaited(int did, bool awaited)
{
    // QSet::remove returns true only when the id was present, so both directions report a real
    // change. Passing true twice for one id returns true, then false.
    const bool changed = awaited ? !streamModeAwaited.contains(did) : streamModeAwaited.remove(did);
    if (changed && awaited)
        streamModeAwaited.insert(did);
    return changed;
}

bool ViewTileStatus::setPowerAwaited(int did, bool awaited)
{
    const bool changed = awaited ? !powerAwaited.contains(did) : powerAwaited.remove(did);
    if (changed && awaited)
        powerAwaited.insert(did);
    return changed;
}

bool ViewTileStatus::showsStreamModeWait(const PTZDevice &device)
{
    // The answer does not depend on streamModeAwaited, so it is the same before and after the wait
    // changes.
    return defaultStatusOf(device) == NoStream && device.streamStatus == DEVICE_STREAM_UNKNOW;
}

// Off in the four layout gives ":/picture/Picture/Offline_4ch.png", or
// ":/picture720p/Picture_720p/Offline_4ch.png" at 720. Video (5) has no case and ends in the empty
// string.
QString ViewTileStatus::picturePath(int code, int layout)
{
    QString base;
    switch (code) {
    case Off:
        base = QStringLiteral("Offline_");
        break;
    case Unavailable:
    case NoStream:
    case NotInSplitView:
    case Refused:
    case NoSharedMemory:
        base = QStringLiteral("streaming_unavailable_");
        break;
    case Connecting:
        base = QStringLiteral("connecting_");
        break;
    case WrongAccount:
    case Unauthorized:
        base = QStringLiteral("wrong_acc_pw_");
        break;
    default:
        return QString();
    }
    QString suffix;
    switch (layout) {
    case OneLayout:
        suffix = QStringLiteral("1ch.png");
        break;
    case FourLayout:
        suffix = QStringLiteral("4ch.png");
        break;
    case SixteenLayout:
        suffix = QStringLiteral("16ch.png");
        break;
    default:
        return QString();
    }
    // Any resolution other than 720 takes the larger set. pictureSize makes the same test, so the
    // two must change together or file and size no longer match.
    const QString folder = appResolution == 720 ? QStringLiteral("/picture720p/Picture_720p")
                                                : QStringLiteral("/picture/Picture");
    return QStringLiteral(":%1/").arg(folder) + base + suffix;
}

QSize ViewTileStatus::pictureSize(int layout)
{
    const bool small = appResolution == 720;
    switch (layout) {
    case OneLayout:
        return small ? QSize(732, 452) : QSize(1125, 680);
    case FourLayout:
        return small ? QSize(365, 219) : QSize(561, 316);
    case SixteenLayout:
        return small ? QSize(102, 57) : QSize(280, 145);
    default:
        return QSize();
    }
}

int ViewTileStatus::margin(int code, int layout)
{
    const bool noStream = code == NoStream;
    switch (layout) {
    case OneLayout:
        return noStream ? 35 : 40;
    case FourLayout:
        return noStream ? 25 : 30;
    case SixteenLayout:
        return noStream ? 10 : 15;
    default:
        return 0;
    }
}

QString ViewTileStatus::text(int code)
{
    // The texts belong to the view's translation context.
    switch (code) {
    // The context and the English source text together are the lookup key of a translation.
    // Changing either here without the translation files makes the English text appear in every
    // language.
    case Off:
        return QCoreApplication::translate("StackedWidgetView", "Off");
    case Unavailable:
        return QCoreApplication::translate("StackedWidgetView", "Streaming Unavailable");
    case Connecting:
        return QCoreApplication::translate("StackedWidgetView", "Connecting...");
    case WrongAccount:
        return QCoreApplication::translate("StackedWidgetView", "Incorrect Camera Account or Password");
    case Unauthorized:
        return QCoreApplication::translate("StackedWidgetView", "Unauthorized camera account or password");
    case NoStream:
        return QCoreApplication::translate("StackedWidgetView",
                                           "Livestream unavailable, incorrect camera video mode");
    case NotInSplitView:
        return QCoreApplication::translate("StackedWidgetView",
                                           "This model is not available for 4 and 16 Split Screen.");
    case Refused:
        return QCoreApplication::translate("StackedWidgetView", "Video refused for safety reasons");
    case NoSharedMemory:
        return QCoreApplication::translate("StackedWidgetView",
                                           "No shared memory left on this computer for the video");
    default:
        return QString();
    }
}

// Translates between two separate code ranges: the input is the receiver's failure code, the
// result a tile Code that picturePath and text understand. An unlisted failure becomes
// Unavailable.
int ViewTileStatus::ofNdiFailure(int code)
{
    switch (code) {
    case Video_Refused:
        return Refused;
    case Segment_Unavailable:
        return NoSharedMemory;
    default:
        return Unavailable;
    }
}
