#include "ProtocolModules.h"

#include "CameraModuleRegistry.h"

#ifdef CAMSIM_HAVE_VISCA
#include "ViscaCameraModule.h"
#endif
#ifdef CAMSIM_HAVE_DISCOVERY
#include "DiscoveryCameraModule.h"
#endif
#ifdef CAMSIM_HAVE_RTSP
#include "RtspCameraModule.h"
#include "RtspCameraSettings.h"
#endif

// The place where each protocol module of a camera is made known to the
// program. A module is a CameraModule (start/stop/endpoint, settings from the
// camera's JSON object under the module's name); register it here with
//   CameraModuleRegistry::instance().add("name", factory, enabledByDefault);
// and cameras start it when their "modules" list names it (or by default).
// VISCA over IP comes from the library camsim_visca when it is built
// (CAMSIM_HAVE_VISCA), LAN discovery (UDP 8000) from camsim_discovery
// (CAMSIM_HAVE_DISCOVERY), RTSP from camsim_rtsp (CAMSIM_HAVE_RTSP; started by
// the cameras that name it).
void registerProtocolModules()
{
#ifdef CAMSIM_HAVE_VISCA
    CameraModuleRegistry::instance().add(
        QStringLiteral("visca"), [] { return std::unique_ptr<CameraModule>(new ViscaCameraModule); }, true);
#endif
#ifdef CAMSIM_HAVE_DISCOVERY
    CameraModuleRegistry::instance().add(
        QStringLiteral("discovery"), [] { return std::unique_ptr<CameraModule>(new DiscoveryCameraModule); },
        true);
#endif
#ifdef CAMSIM_HAVE_RTSP
    RtspCameraModule::registerModule();
#endif
}

QString protocolModulesHelp()
{
    QString text;
#ifdef CAMSIM_HAVE_RTSP
    // RTSP comes from camsim_rtsp; cameras start it when they name it.
    text += QStringLiteral("\n") + RtspCameraSettings::helpText();
#endif
    return text;
}
