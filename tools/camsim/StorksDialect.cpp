/*
 * Fills the route table of one CGI dialect: the constructor registers method, path and query
 * pattern together with the handler that answers them. Handlers keep no state of their own. They
 * read the SimCamera they are given through a config() copy and change it through update(), so a
 * value set by one route shows up in the next reply that reports it.
 */
#include "StorksDialect.h"

#include "SimCamera.h"

namespace {
using Match = QRegularExpressionMatch;
} // namespace

StorksDialect::StorksDialect()
{
    // Every value ends with ';' (a value without its terminator reads as empty),
    // and no key before "mac=" contains that text.
    add("GET", "/storks/", literal("cmd=get_sys_stat"), CgiAuth::Required,
        [](SimCamera &cam, const HttpRequest &r, const Match &) {
            // One copy serves the whole reply, so its values belong together even if another
            // thread changes the camera meanwhile. The ip field comes from the request, not from
            // the configuration.
            const CameraConfig c = cam.config();
            return HttpResponse::text(
                QStringLiteral("osd_disp=1;model_name=%1;fw_ver=%2;mac=%3;serial=%4;ip=%5;\r\n")
                    .arg(c.model, c.firmware, c.mac, c.serial, r.localAddress.toString())
                    .toUtf8());
        });
    // The method is part of the route: the reset is registered for POST, the reboot below for GET.
    add("POST", "/storks/", literal("cmd=set_factory_default"), CgiAuth::Required,
        [](SimCamera &cam, const HttpRequest &, const Match &) { return factoryReset(cam); });
    add("GET", "/storks/", literal("cmd=sys_reboot"), CgiAuth::Required,
        [](SimCamera &cam, const HttpRequest &, const Match &) { return reboot(cam); });
    add("GET", "/storks/", literal("cmd=get_av_cfg"), CgiAuth::Required,
        [](SimCamera &cam, const HttpRequest &, const Match &) {
            const CameraConfig c = cam.config();
            return HttpResponse::text(QStringLiteral("enc_stream_switch:%1;fps:%2;enc_codec:h264;\r\n")
                                          .arg(c.streamValue)
                                          .arg(c.frameRate)
                                          .toUtf8());
        });
    addWithoutQuery("POST", "/system/", CgiAuth::Required,
                    [](SimCamera &cam, const HttpRequest &r, const Match &) { return upload(cam, r); });
    addWithoutQuery("GET", "/snapshot", CgiAuth::Required,
                    [](SimCamera &cam, const HttpRequest &, const Match &) { return snapshot(cam); });
    // The session writes this one without the slash after "storks".
    add("GET", "/storks", literal("cmd=set_smartshot:") + QStringLiteral("([01])"), CgiAuth::Required,
        [](SimCamera &cam, const HttpRequest &, const Match &m) {
            // The group matches a single 0 or 1, so the conversion cannot fail and needs no range
            // check. After "cmd=set_smartshot:1", get_advanced reports smart_shot:1.
            const int value = m.captured(1).toInt();
            cam.update([value](CameraConfig &c) { c.smartShot = value; });
            return ok();
        });
    add("GET", "/storks/", literal("cmd=get_advanced"), CgiAuth::Required,
        [](SimCamera &cam, const HttpRequest &, const Match &) {
            return HttpResponse::text(
                QStringLiteral("smart_shot:%1;auto_focus:1;\r\n").arg(cam.config().smartShot).toUtf8());
        });
    // Adds the routes that are not particular to this dialect.
    addCommonRoutes();
}
