/*
 * Holds the route table that a dialect fills at construction, the search through it, and the
 * handlers that dialects share. Routes are tried in the order they were added, by method, path and
 * presence of a query, and then by a pattern over the whole query. Handlers change or record
 * things through the SimCamera they are given and return the response. The WAV upload builds on
 * the plain upload, so it applies the same multipart checks first.
 */
#include "CgiDialect.h"

#include "CameraWebPage.h"
#include "SimCamera.h"
#include "WavUploadInfo.h"

#include <QFile>

const CgiRoute *CgiDialect::find(const HttpRequest &request, QRegularExpressionMatch *match) const
{
    const bool requestHasQuery = !request.query.isEmpty();
    for (const CgiRoute &route : routes) {
        if (route.method != request.method || route.path != request.path || route.hasQuery != requestHasQuery)
            continue;
        // Here *match is left untouched, so handlers of routes without a query have no captures to
        // read.
        if (!route.hasQuery)
            return &route;
        QRegularExpressionMatch m = route.query.match(request.query);
        if (m.hasMatch()) {
            *match = m;
            return &route;
        }
    }
    return nullptr;
}

QString CgiDialect::suffixR()
{
    // Matches a trailing number such as "&12345" or "&_=12345"; the ending is not optional.
    return QStringLiteral("&(?:_=)?\\d+");
}

QString CgiDialect::suffixX()
{
    // Takes the same endings as suffixR() and also the letter X, as in "&X" or "&_=X".
    return QStringLiteral("&(?:_=)?(?:X|\\d+)");
}

QString CgiDialect::literal(const char *text)
{
    // Makes characters such as "?", "[" and "." stand for themselves, so fixed text can be joined
    // with pattern pieces.
    return QRegularExpression::escape(QString::fromLatin1(text));
}

void CgiDialect::add(const char *method, const char *path, const QString &queryPattern, CgiAuth auth,
                     CgiRoute::Handler handler)
{
    CgiRoute route;
    route.method = method;
    route.path = QString::fromLatin1(path);
    route.hasQuery = true;
    // Anchored at both ends, so "OnePush=d" does not match "OnePush=d&a=1". Trailing parts that
    // may vary must be in the pattern.
    route.query = QRegularExpression(QRegularExpression::anchoredPattern(queryPattern));
    Q_ASSERT(route.query.isValid());
    route.auth = auth;
    route.handler = std::move(handler);
    routes.append(route);
}

void CgiDialect::addWithoutQuery(const char *method, const char *path, CgiAuth auth,
                                 CgiRoute::Handler handler)
{
    CgiRoute route;
    route.method = method;
    route.path = QString::fromLatin1(path);
    route.auth = auth;
    route.handler = std::move(handler);
    routes.append(route);
}

HttpResponse CgiDialect::ok()
{
    return HttpResponse::text("OK\r\n");
}

HttpResponse CgiDialect::upload(SimCamera &camera, const HttpRequest &request)
{
    // The program sends firmware and audio as multipart/form-data with exactly
    // one part that has no part headers; anything else is a fault to show.
    if (!request.isMultipart)
        return HttpResponse::badRequest("expected a multipart/form-data body");
    if (!request.multipartError.isEmpty())
        return HttpResponse::badRequest("broken multipart body: " + request.multipartError.toUtf8());
    // This also guards the first() calls below, which need a list that is not empty.
    if (request.parts.size() != 1)
        return HttpResponse::badRequest("expected exactly one part, got " +
                                        QByteArray::number(request.parts.size()));
    if (camera.config().strictUpload && !request.parts.first().headers.isEmpty())
        return HttpResponse::badRequest("the part must carry no part headers");
    // Reached only after the checks, so a refused body is not recorded.
    camera.noteUpload(request.path, request.parts.first().body);
    return ok();
}

HttpResponse CgiDialect::uploadWav(SimCamera &camera, const HttpRequest &request)
{
    // upload() records the body before the WAV check, so a file that is then refused as unplayable
    // still appears among the camera's uploads.
    const HttpResponse answer = upload(camera, request);
    if (request.parts.size() != 1 || answer.status != 200)
        return answer;
    const QByteArray &file = request.parts.first().body;
    const WavUploadInfo wav = WavUploadInfo::parse(file);
    if (!wav.valid)
        return HttpResponse::badRequest("not a WAV file a camera can play: " + wav.error.toUtf8());
    const QString path = camera.config().audioFile;
    if (!path.isEmpty()) {
        QFile out(path);
        // Only the samples are appended, without the WAV header, so several uploads form one
        // continuous run of sound data in the file.
        if (!out.open(QIODevice::WriteOnly | QIODevice::Append) ||
            out.write(WavUploadInfo::samples(file, wav)) < 0)
            return HttpResponse::text("cannot store the sound\r\n", 500);
    }
    return answer;
}

HttpResponse CgiDialect::snapshot(SimCamera &camera)
{
    return HttpResponse::jpeg(camera.snapshotJpeg());
}

HttpResponse CgiDialect::reboot(SimCamera &camera)
{
    // A reboot is only counted; the answer is sent as usual.
    camera.updateEvents([](CameraEvents &e) { ++e.reboots; });
    return ok();
}

HttpResponse CgiDialect::factoryReset(SimCamera &camera)
{
    camera.factoryReset();
    return ok();
}

void CgiDialect::addCommonRoutes()
{
    // Sent to every model before a firmware update (LED) and to switch on
    // the update mode; cameras that do not know them still answer.
    add("GET", "/storks/", literal("cmd=set_update_led"), CgiAuth::Required,
        [](SimCamera &cam, const HttpRequest &, const QRegularExpressionMatch &) {
            cam.updateEvents([](CameraEvents &e) { ++e.ledUpdates; });
            return ok();
        });
    add("GET", "/cgi-bin", literal("Set=web_fw_update,3,1"), CgiAuth::Required,
        [](SimCamera &cam, const HttpRequest &, const QRegularExpressionMatch &) {
            cam.updateEvents([](CameraEvents &e) { ++e.ispEnables; });
            return ok();
        });
    add("GET", "/cgi-bin",
        literal("Set=ptz_oneclick_y,3,") + QStringLiteral("(-?\\d+)") + literal("&ptz_oneclick_x,3,") +
            QStringLiteral("(-?\\d+)") + literal("&ptz_one_click_spd,3,") + QStringLiteral("(-?\\d+)"),
        CgiAuth::Required, [](SimCamera &cam, const HttpRequest &, const QRegularExpressionMatch &m) {
            // The match is captured by reference, so this relies on updateEvents() calling the
            // function before it returns.
            cam.updateEvents([&m](CameraEvents &e) {
                ++e.oneClicks;
                // The query gives y before x, so the groups are swapped: y 40 and x -15 become
                // QPoint(-15, 40).
                e.lastOneClick = QPoint(m.captured(2).toInt(), m.captured(1).toInt());
                e.lastOneClickSpeed = m.captured(3).toInt();
            });
            return ok();
        });
    // The bare address: several kind and family combinations have no path.
    // It is the camera's web page, a log-in form that posts to /weblogin.
    addWithoutQuery("GET", "/", CgiAuth::BareAddress,
                    [](SimCamera &cam, const HttpRequest &, const QRegularExpressionMatch &) {
                        return HttpResponse::html(
                            CameraWebPage::loginPage(QStringLiteral("camsim ") + cam.config().model));
                    });
    // The password is in the body, so a post without a Basic header gets through when the bare
    // address needs none, and loginAnswer() then decides.
    addWithoutQuery("POST", "/weblogin", CgiAuth::BareAddress,
                    [](SimCamera &cam, const HttpRequest &r, const QRegularExpressionMatch &) {
                        return CameraWebPage::loginAnswer(r, cam.config().password);
                    });
    addWithoutQuery(
        "POST", "/", CgiAuth::BareAddress,
        [](SimCamera &cam, const HttpRequest &r, const QRegularExpressionMatch &) { return upload(cam, r); });
}
