#pragma once

#include "CgiDialect.h"
#include "HttpDouble.h"

#include <memory>

class SimCamera;

// The HTTP server of one simulated camera: answers the camera's CGI dialect
// with its current values and checks Basic credentials where the camera does.
// Extra routes added with addRoute() answer what the dialect does not know.
class CameraHttpServer : public HttpDouble
{
    Q_OBJECT

public:
    explicit CameraHttpServer(SimCamera *camera, QObject *parent = nullptr);
    ~CameraHttpServer() override;

    SimCamera *camera() const { return cam; }

protected:
    HttpResponse handle(const HttpRequest &request) override;

private:
    bool authorized(CgiAuth auth, const HttpRequest &request) const;

    SimCamera *cam;
    std::unique_ptr<CgiDialect> dialect;
};
