/*
 * Answers the webui requests of a simulated camera through a table of routes set up once in the
 * constructor. Each route ties a method, a path and, where one applies, a query pattern to an
 * authentication rule and a handler. The handlers capture nothing: they read and change the
 * SimCamera they are given, so a setting changed by one request shows in the answers to later
 * ones. The snapshot steps meet in the same way, through the flags streamingStarted and imageSaved
 * in the camera's events.
 */
#include "WebuiDialect.h"

#include "SimCamera.h"

namespace {
using Match = QRegularExpressionMatch;
} // namespace

WebuiDialect::WebuiDialect()
{
    // Values are quoted and each stands on a line of its own.
    add("GET", "/webui",
        literal("GetString=sys_cam_name,3,1&sys_serial,3,1&sys_fw_version,3,1&net_mac,3,1") + suffixR(),
        CgiAuth::None, [](SimCamera &cam, const HttpRequest &, const Match &) {
            // One copy serves all four values, so the page cannot mix settings from before and
            // after a change. The four-argument arg() fills the markers in a single pass; a "%2"
            // inside a model name stays plain text.
            const CameraConfig c = cam.config();
            return HttpResponse::html(
                QStringLiteral("<html><head><title>PTZ Camera</title></head><body>\r\n"
                               "sys_cam_name=\"%1\"\r\nsys_serial=\"%2\"\r\n"
                               "sys_fw_version=\"%3\"\r\nnet_mac=\"%4\"\r\n</body></html>\r\n")
                    .arg(c.model, c.serial, c.firmware, c.mac)
                    .toUtf8());
        });
    add("GET", "/webui", literal("OnePush=C_DEFAULT") + suffixR(), CgiAuth::None,
        [](SimCamera &cam, const HttpRequest &, const Match &) { return factoryReset(cam); });
    add("GET", "/webui", literal("Set=reboot,3,1&1"), CgiAuth::Required,
        [](SimCamera &cam, const HttpRequest &, const Match &) { return reboot(cam); });
    add("GET", "/webui", literal("Get=vdo_enc_stm,3") + suffixR(), CgiAuth::None,
        [](SimCamera &cam, const HttpRequest &, const Match &) {
            return HttpResponse::text(
                QStringLiteral("vdo_enc_stm=%1,h264\r\n").arg(cam.config().streamValue).toUtf8());
        });
    // The password is in the query unencoded, so it may itself hold '&': the
    // greedy capture leaves only the last suffix out.
    add("GET", "/webui", QStringLiteral("Authenticate=(.*)") + suffixR(), CgiAuth::WebuiProbe,
        [](SimCamera &cam, const HttpRequest &, const Match &m) {
            // The comparison is exact and case-sensitive. Both outcomes are HTML pages, so a
            // client has to tell them apart by the text between the arrows.
            const bool pass = m.captured(1) == cam.config().password;
            return HttpResponse::html(
                pass ? QByteArray("<html><body>\r\n>>> Pass Authentication <<<\r\n</body></html>\r\n")
                     : QByteArray("<html><body>\r\n>>> Fail to Pass Authentication <<<\r\n"
                                  "</body></html>\r\n"));
        });
    addWithoutQuery("POST", "/pigeon/", CgiAuth::None,
                    [](SimCamera &cam, const HttpRequest &r, const Match &) { return upload(cam, r); });

    // Snapshot in three steps: start streaming, save the image, fetch it (v1);
    // or start streaming and fetch the MJPEG picture (v2).
    add("GET", "/webui", literal("StartStreaming=ActionPTZ"), CgiAuth::Required,
        [](SimCamera &cam, const HttpRequest &, const Match &) {
            // Clearing imageSaved with the same update makes each start a new round: a picture
            // saved in an earlier round gives 404 until SaveImage is sent again.
            cam.updateEvents([](CameraEvents &e) {
                e.streamingStarted = true;
                e.imageSaved = false;
            });
            // Only the exact value "v2" selects the longer reply; every other value falls back to
            // v1.
            const bool v2 = cam.config().webuiSnapshot == QLatin1String("v2");
            return HttpResponse::text(v2 ? streamingReplyV2 : streamingReplyV1);
        });
    add("GET", "/webui", literal("SaveImage=Mod_cram_ptz1.jpg"), CgiAuth::Required,
        [](SimCamera &cam, const HttpRequest &, const Match &) {
            cam.updateEvents([](CameraEvents &e) { e.imageSaved = true; });
            return HttpResponse::text("Mod_cram_ptz1.jpg successful");
        });
    addWithoutQuery("GET", "/Mod_cram_ptz1.jpg", CgiAuth::Required,
                    [](SimCamera &cam, const HttpRequest &, const Match &) {
                        // Depends on imageSaved alone, which SaveImage sets and the next
                        // StartStreaming clears.
                        return cam.events().imageSaved ? snapshot(cam) : HttpResponse::notFound();
                    });
    addWithoutQuery("GET", "/jpegFiles/kavo-MJPEG-01.jpg", CgiAuth::Required,
                    [](SimCamera &cam, const HttpRequest &, const Match &) {
                        // The v2 picture needs no SaveImage, only a StartStreaming before it.
                        return cam.events().streamingStarted ? snapshot(cam) : HttpResponse::notFound();
                    });

    add("GET", "/webui", literal("Set=trk_tracking,3,") + QStringLiteral("([01])") + suffixX(),
        CgiAuth::Required, [](SimCamera &cam, const HttpRequest &, const Match &m) {
            // The pattern lets through only "0" or "1", so toInt() cannot fail here.
            const int value = m.captured(1).toInt();
            cam.update([value](CameraConfig &c) { c.tracking = value; });
            return ok();
        });
    add("GET", "/webui", literal("Get=trk_tracking,3") + suffixX(), CgiAuth::Required,
        [](SimCamera &cam, const HttpRequest &, const Match &) {
            return HttpResponse::text(
                QStringLiteral("trk_tracking=%1\r\n").arg(cam.config().tracking).toUtf8());
        });
    addCommonRoutes();
}
