/*
 * Chooses one dialect object when the server is built and sends each request through it: route
 * lookup first, then the credential check for that route, then the route's handler, which works on
 * the SimCamera. A request that the dialect does not know goes to routeRequest() without a
 * credential check, and ends as not found if that declines it too.
 */
#include "CameraHttpServer.h"

#include "CgiBinDialect.h"
#include "SimCamera.h"
#include "StorksDialect.h"
#include "WebuiDialect.h"

CameraHttpServer::CameraHttpServer(SimCamera *camera, QObject *parent)
    : HttpDouble(camera->name(), parent), cam(camera)
{
    // Read once from initialConfig(), so the route table stays the same for the life of the
    // server.
    switch (camera->initialConfig().dialect) {
    case ModelFamilies::DialectStorks:
        dialect.reset(new StorksDialect);
        break;
    case ModelFamilies::DialectWebui:
        dialect.reset(new WebuiDialect);
        break;
    case ModelFamilies::DialectCgiBin:
    case ModelFamilies::DialectUnknown:
        dialect.reset(new CgiBinDialect);
        break;
    }
}

CameraHttpServer::~CameraHttpServer()
{
    // handle() runs on the server thread: stop it before the dialect goes.
    close();
}

HttpResponse CameraHttpServer::handle(const HttpRequest &request)
{
    QRegularExpressionMatch match;
    const CgiRoute *route = dialect->find(request, &match);
    if (!route) {
        HttpResponse response;
        if (routeRequest(request, &response))
            return response;
        return HttpResponse::notFound();
    }
    if (!authorized(route->auth, request))
        return HttpResponse::unauthorized();
    return route->handler(*cam, request, match);
}

bool CameraHttpServer::authorized(CgiAuth auth, const HttpRequest &request) const
{
    // Fetched for each request, so a changed account or password counts from the next request on.
    const CameraConfig c = cam->config();
    QString user;
    QString password;
    const bool sent = request.basicCredentials(&user, &password);
    const bool right = sent && user == c.account && password == c.password;
    switch (auth) {
    case CgiAuth::None:
        return true;
    case CgiAuth::Required:
        return right;
    case CgiAuth::BareAddress:
        // A wrong header is refused even where none is needed: that 401 is
        // what the program's log-in probe of the bare address looks for.
        return right || (!sent && !c.bareAddressNeedsAuth());
    case CgiAuth::WebuiProbe:
        return c.authenticateByText || right;
    }
    return false;
}
