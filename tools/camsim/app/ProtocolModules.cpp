#include "ProtocolModules.h"

#include "CameraModuleRegistry.h"

// The place where each protocol module of a camera is made known to the
// program. A module is a CameraModule (start/stop/endpoint, settings from the
// camera's JSON object under the module's name); register it here with
//   CameraModuleRegistry::instance().add("name", factory, enabledByDefault);
// and cameras start it when their "modules" list names it (or by default).
// Planned: VISCA over IP (UDP 52381, library camsim_visca, built when
// tools/camsim/visca exists: CAMSIM_HAVE_VISCA), LAN discovery (UDP 8000) and
// an RTSP stream.
void registerProtocolModules()
{
#ifdef CAMSIM_HAVE_VISCA
    // The VISCA library is linked; its CameraModule adapter is registered
    // here once it offers one.
#endif
}
