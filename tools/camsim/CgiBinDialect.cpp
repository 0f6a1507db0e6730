/*
 * Fills the route table of the cgi-bin dialect in its constructor; the base class later searches
 * that table for each request. A query pattern captures the numbers of a command, and the handler
 * writes them to the camera's configuration through update() or counts the command through
 * updateEvents(). Get routes read the same configuration, so they report what an earlier Set route
 * stored. Each route added directly here requires credentials.
 */
#include "CgiBinDialect.h"

#include "SimCamera.h"

namespace {
using Match = QRegularExpressionMatch;

// Makes a handler that stores the first captured group in the given int field. The pattern it is
// registered with must therefore have a group 1 and must limit the range itself, since nothing is
// checked here. Example: "Set=trk_mode,3,2" captures "2" and sets trackingMode to 2.
CgiRoute::Handler setValue(int CameraConfig::*field)
{
    return [field](SimCamera &cam, const HttpRequest &, const Match &m) {
        const int value = m.captured(1).toInt();
        cam.update([field, value](CameraConfig &c) { c.*field = value; });
        return CgiDialect::ok();
    };
}

// Makes a handler that answers with the field's current value, such as "sys_vdo_mode=1" and a line
// end for streamValue 1. Only the pointer key is kept, so it must outlive the route; string
// literals do.
CgiRoute::Handler getValue(const char *key, int CameraConfig::*field)
{
    return [key, field](SimCamera &cam, const HttpRequest &, const Match &) {
        const CameraConfig c = cam.config();
        return HttpResponse::text(QByteArray(key) + '=' + QByteArray::number(c.*field) + "\r\n");
    };
}

} // namespace

CgiBinDialect::CgiBinDialect()
{
    // Another value, as in "Set=trk_tracking_on,3,2", matches no route here, so the camera's state
    // stays as it was.
    const QString bit = QStringLiteral("([01])");
    add("GET", "/cgi-bin", literal("GetString=sys_name&real_ipv4&net_mac&sys_fw_version") + suffixR(),
        CgiAuth::Required, [](SimCamera &cam, const HttpRequest &r, const Match &) {
            const CameraConfig c = cam.config();
            // The address comes from the request and not from the configuration, so it can differ
            // from c.address when the server had to fall back. The four-argument arg() replaces in
            // one pass, so a "%2" inside the model name stays as it is.
            return HttpResponse::text(QStringLiteral("sys_name=\"%1\"&real_ipv4=\"%2\"&net_mac=\"%3\"&"
                                                     "sys_fw_version=\"%4\"\r\n")
                                          .arg(c.model, r.localAddress.toString(), c.mac, c.firmware)
                                          .toUtf8());
        });
    add("GET", "/cgi-bin", literal("OnePush=d"), CgiAuth::Required,
        [](SimCamera &cam, const HttpRequest &, const Match &) { return factoryReset(cam); });
    add("GET", "/cgi-bin", literal("OnePush=!"), CgiAuth::Required,
        [](SimCamera &cam, const HttpRequest &, const Match &) { return reboot(cam); });
    add("GET", "/cgi-bin", literal("Get=sys_vdo_mode") + suffixR(), CgiAuth::Required,
        getValue("sys_vdo_mode", &CameraConfig::streamValue));
    add("GET", "/cgi-bin", literal("GetString=ndi_camera_id&ndi_group") + suffixR(), CgiAuth::Required,
        [](SimCamera &cam, const HttpRequest &, const Match &) {
            const CameraConfig c = cam.config();
            return HttpResponse::text(QStringLiteral("ndi_camera_id=\"%1\"&ndi_group=\"%2\"\r\n")
                                          .arg(c.ndiCameraId, c.ndiGroup)
                                          .toUtf8());
        });
    add("GET", "/cgi-bin", literal("Get=vdo_net_stm_fr,3"), CgiAuth::Required,
        getValue("vdo_net_stm_fr,3", &CameraConfig::frameRate));
    // The log-in probe of some families.
    addWithoutQuery("GET", "/cgi-bin", CgiAuth::Required,
                    [](SimCamera &, const HttpRequest &, const Match &) { return ok(); });
    addWithoutQuery("POST", "/system/", CgiAuth::Required,
                    [](SimCamera &cam, const HttpRequest &r, const Match &) { return upload(cam, r); });
    addWithoutQuery("POST", "/uploadwav/", CgiAuth::Required,
                    [](SimCamera &cam, const HttpRequest &r, const Match &) { return uploadWav(cam, r); });
    add("GET", "/cgi-bin", literal("OnePush=_"), CgiAuth::Required,
        [](SimCamera &cam, const HttpRequest &, const Match &) {
            cam.updateEvents([](CameraEvents &e) { ++e.recordingStarts; });
            return ok();
        });
    // The escaping by literal() matters here: a bare "?" would make the "=" optional, and the
    // pattern would match "OnePush" instead of this command.
    add("GET", "/cgi-bin", literal("OnePush=?"), CgiAuth::Required,
        [](SimCamera &cam, const HttpRequest &, const Match &) {
            cam.updateEvents([](CameraEvents &e) { ++e.recordingStops; });
            return ok();
        });
    addWithoutQuery("GET", "/snapshot", CgiAuth::Required,
                    [](SimCamera &cam, const HttpRequest &, const Match &) { return snapshot(cam); });

    // Tracking
    add("GET", "/cgi-bin", literal("Set=trk_tracking_on,3,") + bit, CgiAuth::Required,
        setValue(&CameraConfig::tracking));
    add("GET", "/cgi-bin", literal("Set=trk_mode,3,") + QStringLiteral("([1-3])") + suffixX(),
        CgiAuth::Required, setValue(&CameraConfig::trackingMode));
    add("GET", "/cgi-bin", literal("Set=trk_update_detect,3,") + bit, CgiAuth::Required,
        setValue(&CameraConfig::updateDetect));
    add("GET", "/cgi-bin", literal("Set=trk_auto_zoom,3,") + bit, CgiAuth::Required,
        setValue(&CameraConfig::autoZoom));
    add("GET", "/cgi-bin",
        literal("SetString=TrackingFocusZone,[") + QStringLiteral("(-?\\d+),(-?\\d+),(-?\\d+),(-?\\d+)") +
            literal("]"),
        CgiAuth::Required, [](SimCamera &cam, const HttpRequest &, const Match &m) {
            // The four numbers are x, y, width and height: "[10,20,300,200]" gives a rectangle at
            // 10,20 that is 300 wide and 200 high.
            const QRect rect(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(),
                             m.captured(4).toInt());
            // The rectangle is kept even if it is not one of the zones, but focusZone moves only
            // on an exact match. With equal zones the lowest index wins.
            cam.update([rect](CameraConfig &c) {
                c.focusZoneSet = rect;
                const int index = c.zones.indexOf(rect);
                if (index >= 0)
                    c.focusZone = index;
            });
            return ok();
        });
    add("GET", "/cgi-bin", literal("Get=trk_tracking_on,3") + suffixX(), CgiAuth::Required,
        getValue("trk_tracking_on,3", &CameraConfig::tracking));
    add("GET", "/cgi-bin", literal("Get=trk_mode,3") + suffixX(), CgiAuth::Required,
        getValue("trk_mode,3", &CameraConfig::trackingMode));
    // Without a suffix in the pattern, this query must end after the 3; "Get=trk_auto_zoom,3&X"
    // does not match, while the two routes above demand such an ending.
    add("GET", "/cgi-bin", literal("Get=trk_auto_zoom,3"), CgiAuth::Required,
        getValue("trk_auto_zoom,3", &CameraConfig::autoZoom));
    add("GET", "/cgi-bin", literal("Get=trk_detect_num,3"), CgiAuth::Required,
        [](SimCamera &cam, const HttpRequest &, const Match &) {
            return HttpResponse::text("trk_detect_num,3=" + QByteArray::number(cam.config().zones.size()) +
                                      "\r\n");
        });
    add("GET", "/cgi-bin", literal("GetTrackingDetectZone=") + QStringLiteral("(\\d+)"), CgiAuth::Required,
        [](SimCamera &cam, const HttpRequest &, const Match &m) {
            const CameraConfig c = cam.config();
            // Asking for 5 zones when there are 2 gives 2 lines. A number too large for an int
            // converts to 0, which leaves just the focus line.
            const int count = qMin(m.captured(1).toInt(), c.zones.size());
            QByteArray body = "focus:" + QByteArray::number(c.focusZone) + "\n";
            for (int i = 0; i < count; ++i) {
                const QRect &z = c.zones[i];
                // A first zone at 10,20 with size 300 by 200 becomes "zone[0]:10,20,300,200".
                body += QStringLiteral("zone[%1]:%2,%3,%4,%5\n")
                            .arg(i)
                            .arg(z.x())
                            .arg(z.y())
                            .arg(z.width())
                            .arg(z.height())
                            .toUtf8();
            }
            return HttpResponse::text(body);
        });
    // These come last, and find() takes the first match, so a route added above would win over a
    // common one for the same request.
    addCommonRoutes();
}
