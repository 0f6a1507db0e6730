#pragma once

// The one set of camera fixtures of the CGI tests: a started simulated camera
// and the device record that addresses it. The sender/receiver harness, the
// per-camera session rig and the per-request item tests all build on these.

#include "PTZDevice.h"
#include "SimCamera.h"

#include <QString>

#include <functional>
#include <memory>

namespace CgiTestKit {

// A started camera of this model at 127.0.0.<index+1> on its port 80 (no
// fallback port); tweak changes its configuration before it starts. Null, with
// a warning that says why, when it does not start.
std::unique_ptr<SimCamera> startCamera(const QString &model, int index,
                                       const std::function<void(CameraConfig &)> &tweak = {});

// A device record that addresses the camera with its account; the device id is
// the last part of the camera's address unless did is given.
PTZDevice deviceFor(const SimCamera &camera, int did = -1);

} // namespace CgiTestKit
