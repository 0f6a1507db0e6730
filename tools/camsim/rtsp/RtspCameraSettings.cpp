/*
 * Turns a camera's "rtsp" JSON object into a checked settings value and derives the names that
 * depend on it. fromJson first checks each key and its JSON type, then reads values over the
 * struct's defaults, then checks ranges and combinations, so the result is handed over only when
 * everything passed. The fixture path is built from the codec, a size and the frame rate, which is
 * why those three accept only a few fixed values. The remaining functions give the alternative
 * picture size, the text form of an authentication mode and the help text.
 */
#include "RtspCameraSettings.h"

#include <QDir>
#include <QSet>

#ifndef CAMSIM_RTSP_FIXTURE_DIR
// Lets the file compile when the build passes no fixture folder.
#define CAMSIM_RTSP_FIXTURE_DIR ""
#endif

// Both pointers must be valid, as they are written without a check. On failure *out keeps its old
// content and *error holds the reason of the first problem found; on success *error is emptied.
bool RtspCameraSettings::fromJson(const QJsonObject &o, int cameraFrameRate, RtspCameraSettings *out,
                                  QString *error)
{
    auto fail = [error](const QString &text) {
        *error = text;
        return false;
    };
    static const QSet<QString> numbers = {
        QStringLiteral("port"),       QStringLiteral("frameRate"),  QStringLiteral("sizeChangeAfter"),
        QStringLiteral("stallAfter"), QStringLiteral("closeAfter"), QStringLiteral("startFrame"),
        QStringLiteral("cutInPictureAfter")};
    static const QSet<QString> flags = {QStringLiteral("audio"), QStringLiteral("refuseCredentials"),
                                        QStringLiteral("noVideo")};
    static const QSet<QString> texts = {QStringLiteral("codec"), QStringLiteral("size"),
                                        QStringLiteral("auth"), QStringLiteral("fixtureDir")};
    // Types are checked before anything is read because QJsonValue's toInt, toBool and toString
    // quietly return the default for a wrong type. Without this pass "audio": "no" would count as
    // true, and a misspelt key would go unnoticed. A new setting must be added to one of the three
    // sets above as well as read below.
    for (auto it = o.begin(); it != o.end(); ++it) {
        if (numbers.contains(it.key())) {
            if (!it.value().isDouble())
                return fail(QStringLiteral("rtsp \"%1\" must be a number").arg(it.key()));
        } else if (flags.contains(it.key())) {
            if (!it.value().isBool())
                return fail(QStringLiteral("rtsp \"%1\" must be true or false").arg(it.key()));
        } else if (texts.contains(it.key())) {
            if (!it.value().isString())
                return fail(QStringLiteral("rtsp \"%1\" must be a text").arg(it.key()));
        } else {
            return fail(QStringLiteral("unknown rtsp key \"%1\"").arg(it.key()));
        }
    }
    RtspCameraSettings s;
    // The camera's rate only replaces the default, so an explicit "frameRate" still wins. A camera
    // at 25 gives 25; one at 15 leaves the default of 30, as there is no other rate to choose.
    if (cameraFrameRate == 25 || cameraFrameRate == 30)
        s.frameRate = cameraFrameRate;
    s.port = o.value(QStringLiteral("port")).toInt(s.port);
    s.codec = o.value(QStringLiteral("codec")).toString(s.codec);
    s.size = o.value(QStringLiteral("size")).toString(s.size);
    s.frameRate = o.value(QStringLiteral("frameRate")).toInt(s.frameRate);
    s.audio = o.value(QStringLiteral("audio")).toBool(s.audio);
    s.fixtureDir = o.value(QStringLiteral("fixtureDir")).toString();
    s.refuseCredentials = o.value(QStringLiteral("refuseCredentials")).toBool(false);
    s.noVideo = o.value(QStringLiteral("noVideo")).toBool(false);
    s.sizeChangeAfter = o.value(QStringLiteral("sizeChangeAfter")).toDouble(0);
    s.stallAfter = o.value(QStringLiteral("stallAfter")).toDouble(0);
    s.closeAfter = o.value(QStringLiteral("closeAfter")).toDouble(0);
    s.cutInPictureAfter = o.value(QStringLiteral("cutInPictureAfter")).toDouble(0);
    s.startFrame = o.value(QStringLiteral("startFrame")).toInt(0);
    // A missing key means digest, and the comparison is case-sensitive: "Digest" is refused.
    const QString auth = o.value(QStringLiteral("auth")).toString(QStringLiteral("digest"));
    if (auth == QLatin1String("none"))
        s.auth = AuthNone;
    else if (auth == QLatin1String("basic"))
        s.auth = AuthBasic;
    else if (auth == QLatin1String("digest"))
        s.auth = AuthDigest;
    else
        return fail(QStringLiteral("rtsp \"auth\" must be none, basic or digest"));

    // The checks run on the merged values, so defaults and the camera's rate pass through them
    // too. Port 0 is allowed and makes the server take any free port.
    if (s.port < 0 || s.port > 65535)
        return fail(QStringLiteral("rtsp \"port\" must be 0..65535"));
    if (s.codec != QLatin1String("h264") && s.codec != QLatin1String("hevc"))
        return fail(QStringLiteral("rtsp \"codec\" must be h264 or hevc"));
    if (s.size != QLatin1String("640x360") && s.size != QLatin1String("1920x1080"))
        return fail(QStringLiteral("rtsp \"size\" must be 640x360 or 1920x1080"));
    if (s.frameRate != 25 && s.frameRate != 30)
        return fail(QStringLiteral("rtsp \"frameRate\" must be 25 or 30"));
    if (s.sizeChangeAfter < 0 || s.stallAfter < 0 || s.closeAfter < 0 || s.cutInPictureAfter < 0)
        return fail(QStringLiteral("rtsp fault times must not be negative"));
    if (s.startFrame < 0)
        return fail(QStringLiteral("rtsp \"startFrame\" must not be negative"));
    // Audio is on by default, so this only strikes when "audio" is set to false together with
    // "noVideo".
    if (s.noVideo && !s.audio)
        return fail(QStringLiteral("rtsp \"noVideo\" needs \"audio\": a stream needs one track"));
    *out = s;
    error->clear();
    return true;
}

QString RtspCameraSettings::fixturePath(const QString &sizeText) const
{
    // A folder in the settings takes precedence over the one fixed at build time.
    const QString dir = fixtureDir.isEmpty() ? QString::fromUtf8(CAMSIM_RTSP_FIXTURE_DIR) : fixtureDir;
    // With h264, "1920x1080" and 30 this gives h264_1920x1080_30.mp4. RtspClip reads the codec
    // back from the start of this name, so the codec has to stay in front. The size is a parameter
    // so that the file for otherSize() can be found as well.
    return QDir(dir).filePath(QStringLiteral("%1_%2_%3.mp4").arg(codec, sizeText).arg(frameRate));
}

QString RtspCameraSettings::otherSize() const
{
    // Relies on fromJson having let through just the two sizes.
    return size == QLatin1String("640x360") ? QStringLiteral("1920x1080") : QStringLiteral("640x360");
}

QString RtspCameraSettings::authName(Auth auth)
{
    // The texts match the ones fromJson accepts for "auth". Digest leaves the switch and shares
    // the final return, so the function returns a value for any input.
    switch (auth) {
    case AuthNone:
        return QStringLiteral("none");
    case AuthBasic:
        return QStringLiteral("basic");
    case AuthDigest:
        break;
    }
    return QStringLiteral("digest");
}

QString RtspCameraSettings::helpText()
{
    return QStringLiteral(
        R"(RTSP module ("rtsp" in a camera's modules; settings in its "rtsp" object):
  rtsp://<account>:<password>@<address>:554/live_st1, authenticated with the
  camera's account. Streams are fixture files (made by ffmpeg at build time)
  served without re-encoding, looped with continuous time stamps at real pace.
  {"port": 554, "codec": "h264|hevc", "size": "640x360|1920x1080",
   "frameRate": 25|30 (default: the camera's), "audio": true (AAC),
   "auth": "digest|basic|none", "fixtureDir": "<folder>",
   faults: "refuseCredentials": true (401 to everyone), "noVideo": true,
   "sizeChangeAfter": s, "stallAfter": s (nothing more sent, connection
   kept), "closeAfter": s (connection closed, from PLAY),
   "cutInPictureAfter": s (a key frame's parameter sets, then nothing more:
   the stream stops inside a picture, connection kept), "startFrame": n
   (streams begin n frames into the first GOP)}
  e.g. --camera modules=http+rtsp  or  {"modules": ["http", "rtsp"],
  "rtsp": {"codec": "hevc", "size": "640x360", "stallAfter": 3}}
)");
}
