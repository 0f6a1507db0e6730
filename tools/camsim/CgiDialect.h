#pragma once

#include "HttpResponse.h"

#include <QList>
#include <QRegularExpression>

#include <functional>

class SimCamera;

// How a CGI route checks the Basic credentials of a request.
enum class CgiAuth
{
    None,        // never asks (a wrong header is ignored too)
    Required,    // right account and password, else 401
    BareAddress, // "/": required when the camera says so, else only a header that is sent must be right
    WebuiProbe   // the webui log-in probe: required, unless the camera checks the query password only
};

// One request a camera understands: method, path, a pattern for the decoded
// query (anchored; no pattern means no query), its authentication, its answer.
struct CgiRoute
{
    using Handler =
        std::function<HttpResponse(SimCamera &, const HttpRequest &, const QRegularExpressionMatch &)>;

    QByteArray method;
    QString path;
    bool hasQuery = false;
    QRegularExpression query;
    CgiAuth auth = CgiAuth::Required;
    Handler handler;
};

// The request table of one CGI command dialect, with the answers every dialect
// shares (LED and update-mode switches, the pan-tilt click, the bare address).
class CgiDialect
{
public:
    virtual ~CgiDialect() = default;

    // The route for a request and the captures of its query; null when none.
    const CgiRoute *find(const HttpRequest &request, QRegularExpressionMatch *match) const;

    // Cache-busting suffixes as query patterns: "&_=<digits>" or "&<digits>";
    // X of the session also as the literal letter.
    static QString suffixR();
    static QString suffixX();
    static QString literal(const char *text);

    // Answers shared by the dialects.
    static HttpResponse ok();
    static HttpResponse upload(SimCamera &camera, const HttpRequest &request);
    // An audio upload: recorded like any upload; a file that is not a sound
    // WAV is refused (400), the samples of a valid one go to the camera's
    // audioFile when it has one.
    static HttpResponse uploadWav(SimCamera &camera, const HttpRequest &request);
    static HttpResponse snapshot(SimCamera &camera);
    static HttpResponse reboot(SimCamera &camera);
    static HttpResponse factoryReset(SimCamera &camera);

protected:
    void add(const char *method, const char *path, const QString &queryPattern, CgiAuth auth,
             CgiRoute::Handler handler);
    void addWithoutQuery(const char *method, const char *path, CgiAuth auth, CgiRoute::Handler handler);
    // The routes every dialect answers; each dialect adds them after its own.
    void addCommonRoutes();

private:
    QList<CgiRoute> routes;
};
