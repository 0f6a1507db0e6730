#pragma once

#include <QList>
#include <QString>

#include <functional>

class CameraItem;

// The CGI functions of the live view's selected cameras, without widgets:
// tracking and its modes, the detection updates of click tracking, smart
// shooting, auto zoom, the questions about them, the zone count and
// snapshots, each sent through the CGI session of every selected camera.
// Answers come back through the cameras' items to their tiles.
//
// GUI thread only. Log lines keep the view's names: this is the view's voice.
class ViewCgiFunctions
{
public:
    // The cameras that receive camera commands, each once.
    using Selection = std::function<QList<CameraItem *>()>;
    // True when the one-camera layout's tile is selected without a camera
    // item or without a CGI session: a command is then refused with an error.
    using SingleTileCheck = std::function<bool()>;

    void setSelection(Selection selection) { selected = std::move(selection); }
    void setSingleTileCheck(SingleTileCheck check) { singleTileBroken = std::move(check); }

    // CgiCmdSession::sendCmd(cmdIndex, arg != 0) on every selected camera
    // with a session; label names the function in the log line.
    void send(int cmdIndex, const QString &label, int arg);

    void setTrack(bool on);
    // 1 and 2 are those tracking modes; any other value mode 3.
    void setMode(int mode);
    // Click tracking's detection updates on or off.
    void setDetectUpdate(bool on);
    void setSmartShoot(bool on);
    // 1 on, anything else off.
    void setAutoZoom(int value);
    void getTrack();
    void getMode();
    void getZoneNumber();
    void getSmartShoot();
    void getAutoZoom();
    void doSnapshot();

private:
    Selection selected;
    SingleTileCheck singleTileBroken;
};
