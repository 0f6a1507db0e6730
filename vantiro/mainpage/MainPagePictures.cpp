// The main page's picture paths, one set per resolution.
#include "MainPagePictures.h"

// Has to run before the paths are used; until then they are empty. Only 720 selects the small set,
// and any other number gets the full-size one.
void MainPagePictures::initPicturePaths(int resolution)
{
    const QString root =
        resolution == 720 ? QStringLiteral("/picture720p/Picture_720p") : QStringLiteral("/picture/Picture");
    // Builds a resource path from the chosen root: with 720, "close_hover.png" becomes
    // ":/picture720p/Picture_720p/close_hover.png". The lambda refers to root, so it is only
    // usable inside this method.
    const auto path = [&root](const char *file) {
        return QStringLiteral(":%1/").arg(root) + QLatin1String(file);
    };
    minimizeNormalPicture = path("minimize_normal.png");
    minimizeHoverPicture = path("minimize_hover.png");
    minimizePressedPicture = path("minimize_pressed.png");
    closeNormalPicture = path("close_normal.png");
    closeHoverPicture = path("close_hover.png");
    closePressedPicture = path("close_pressed.png");
    logoutNormalPicture = path("logout_normal.png");
    logoutHoverPicture = path("logout_hover.png");
    logoutPressedPicture = path("logout_pressed.png");
    cameraNormalPicture = path("camera_normal.png");
    cameraHoverPicture = path("camera_hover.png");
    cameraPressedPicture = path("camera_pressed.png");
    setupNormalPicture = path("setup_normal.png");
    setupHoverPicture = path("setup_hover.png");
    setupPressedPicture = path("setup_pressed.png");
    // File names must match the resources letter by letter, so "managerment" can only change here
    // together with the files.
    managementNormalPicture = path("managerment_normal.png");
    managementHoverPicture = path("managerment_hover.png");
    managementPressedPicture = path("managerment_pressed.png");
    factoryResetPicture = path("factory_reset.png");
    divisionPressedPicture = path("division_pressed.png");
    divisionNormalPicture = path("division_normal.png");
}

QStringList MainPagePictures::paths() const
{
    // Nothing ties this list to the members: a picture added to the struct has to be added here by
    // hand as well, at its place in the declaration order.
    return {minimizeNormalPicture,  minimizeHoverPicture,     minimizePressedPicture, closeNormalPicture,
            closeHoverPicture,      closePressedPicture,      logoutNormalPicture,    logoutHoverPicture,
            logoutPressedPicture,   cameraNormalPicture,      cameraHoverPicture,     cameraPressedPicture,
            setupNormalPicture,     setupHoverPicture,        setupPressedPicture,    managementNormalPicture,
            managementHoverPicture, managementPressedPicture, factoryResetPicture,    divisionPressedPicture,
            divisionNormalPicture};
}
