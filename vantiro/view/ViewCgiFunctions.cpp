/*
 * Turns each function into a command index and passes it to send, the one way to the cameras. send
 * first asks singleTileBroken, then logs, then fetches the selection afresh and gives the command
 * to the CGI session of each item. Both callbacks may be unset: without the check no command is
 * refused, and without a selection nobody receives it.
 */
#include "ViewCgiFunctions.h"

#include "AppLog.h"
#include "CameraItem.h"
#include "CgiCmdSession.h"

void ViewCgiFunctions::send(int cmdIndex, const QString &label, int arg)
{
    // Asked before the selection is fetched, so a refused command reaches no camera at all.
    if (singleTileBroken && singleTileBroken()) {
        appLog(2, QStringLiteral("%1  Error when %2")
                      .arg(QStringLiteral("StackedWidgetView::sendCgiCommandToSelectedCamera"),
                           QStringLiteral("sendCgiCommandToSelectedCamera getCgiCmdSession null")));
        return;
    }
    appLog(7, QStringLiteral("%1 ; %2 cmd = %3")
                  .arg(QStringLiteral("StackedWidgetView::sendCgiCommandToSelectedCamera"), label)
                  .arg(cmdIndex));
    const QList<CameraItem *> items = selected ? selected() : QList<CameraItem *>();
    for (CameraItem *item : items) {
        // A camera without a session is skipped, and the ones after it still get the command.
        if (CgiCmdSession *session = item->getCgiCmdSession())
            session->sendCmd(cmdIndex, arg != 0);
    }
}

void ViewCgiFunctions::setTrack(bool on)
{
    // On and off are two command indexes here, not a flag, so arg stays 0.
    send(on ? CgiCmdSession::CmdTrackingOn : CgiCmdSession::CmdTrackingOff, QStringLiteral("setTrack()"), 0);
}

void ViewCgiFunctions::setMode(int mode)
{
    int cmd = CgiCmdSession::CmdTrackingMode3;
    if (mode == 1)
        cmd = CgiCmdSession::CmdTrackingMode1;
    else if (mode == 2)
        cmd = CgiCmdSession::CmdTrackingMode2;
    send(cmd, QStringLiteral("setMode()"), 0);
}

void ViewCgiFunctions::setDetectUpdate(bool on)
{
    send(on ? CgiCmdSession::CmdDetectUpdateOn : CgiCmdSession::CmdDetectUpdateOff,
         QStringLiteral("setClickTrack()"), 0);
}

void ViewCgiFunctions::setSmartShoot(bool on)
{
    send(on ? CgiCmdSession::CmdSmartShotOn : CgiCmdSession::CmdSmartShotOff, QStringLiteral("setSmartShoot()"),
         0);
}

void ViewCgiFunctions::setAutoZoom(int value)
{
    send(value == 1 ? CgiCmdSession::CmdAutoZoomOn : CgiCmdSession::CmdAutoZoomOff,
         QStringLiteral("StackedWidgetView::setAutoZoom"), 0);
}

void ViewCgiFunctions::getTrack()
{
    send(CgiCmdSession::CmdAskTracking, QStringLiteral("getTrack()"), 0);
}

void ViewCgiFunctions::getMode()
{
    send(CgiCmdSession::CmdAskMode, QStringLiteral("getMode()"), 0);
}

void ViewCgiFunctions::getZoneNumber()
{
    send(CgiCmdSession::CmdAskZoneCount, QStringLiteral("getZoneNumber()"), 0);
}

void ViewCgiFunctions::getSmartShoot()
{
    send(CgiCmdSession::CmdAskSmartShot, QStringLiteral("getSmartShoot()"), 0);
}

void ViewCgiFunctions::getAutoZoom()
{
    send(CgiCmdSession::CmdAskAutoZoom, QStringLiteral("StackedWidgetView::getAutoZoom"), 0);
}

void ViewCgiFunctions::doSnapshot()
{
    // The one function here that passes 1, so sendCmd gets true as its second argument; the others
    // pass 0 and give false.
    send(CgiCmdSession::CmdSnapshot, QStringLiteral("doSnapshot()"), 1);
}
