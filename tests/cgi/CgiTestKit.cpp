/*
 * Starts a simulated camera from its model's configuration, and builds a device record from a
 * camera so that requests reach the address and port it really uses.
 */
#include "CgiTestKit.h"

#include "CameraHttpServer.h"

#include <QtGlobal>

namespace CgiTestKit {

std::unique_ptr<SimCamera> startCamera(const QString &model, int index,
                                       const std::function<void(CameraConfig &)> &tweak)
{
    CameraConfig config = CameraConfig::forModel(model, index);
    // Set before tweak runs, so a test can still turn the fallback port on.
    config.fallbackPort = false;
    if (tweak)
        tweak(config);
    auto camera = std::make_unique<SimCamera>(config);
    QString error;
    if (!camera->start(&error)) {
        qWarning("camera %s did not start: %s", qPrintable(model), qPrintable(error));
        return nullptr;
    }
    return camera;
}

PTZDevice deviceFor(const SimCamera &camera, int did)
{
    const CameraConfig c = camera.config();
    PTZDevice device;
    device.did = did >= 0 ? did : c.address.section(QLatin1Char('.'), 3).toInt();
    device.cameraName = c.name;
    device.cameraIP = camera.http() ? camera.http()->address().toString() : c.address;
    device.port = QString::number(camera.http() ? camera.http()->port() : c.port);
    device.loginAccount = c.account;
    device.password = c.password;
    device.cameraModel = c.model;
    device.status = 1;
    return device;
}

} // namespace CgiTestKit
