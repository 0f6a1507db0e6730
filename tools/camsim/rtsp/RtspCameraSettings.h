#pragma once

#include <QJsonObject>
#include <QString>

// What the RTSP module of one simulated camera serves, and how it misbehaves.
// Read from the camera's "rtsp" settings object (keys as the fields, times in
// seconds, fractions allowed; 0 means never).
struct RtspCameraSettings
{
    enum Auth
    {
        AuthNone,
        AuthBasic,
        AuthDigest
    };

    int port = 554;
    QString codec = QStringLiteral("h264");     // h264 | hevc
    QString size = QStringLiteral("1920x1080"); // 640x360 | 1920x1080
    int frameRate = 30;                         // 25 | 30
    bool audio = true;
    Auth auth = AuthDigest;
    QString fixtureDir; // empty: the fixtures made with this build

    // Faults.
    bool refuseCredentials = false; // every request is answered 401
    bool noVideo = false;           // the stream has its audio track only
    double sizeChangeAfter = 0;     // then the other size (same codec and rate)
    double stallAfter = 0;          // then nothing more is sent; the connection stays
    double closeAfter = 0;          // then the connection is closed (seconds after PLAY)
    // Then the stream stops inside a picture, as a camera's does when it is
    // cut off mid-frame: the parameter sets that begin a key frame go out, its
    // picture never does; nothing more is sent and the connection stays.
    double cutInPictureAfter = 0;
    int startFrame = 0;             // each stream begins at this frame (between key frames)

    // Keys and values of a settings object; unknown keys and bad values are
    // errors. frameRate defaults to the camera's when that is 25 or 30.
    static bool fromJson(const QJsonObject &object, int cameraFrameRate, RtspCameraSettings *out,
                         QString *error);
    // The fixture file of a codec, size and rate in the fixture folder.
    QString fixturePath(const QString &sizeText) const;
    // "640x360" for "1920x1080" and the other way round.
    QString otherSize() const;
    static QString authName(Auth auth);
    // The lines `camsim --help` shows for the module.
    static QString helpText();
};
