#pragma once

#include <QString>
#include <QStringList>

// The main page's 21 picture paths (frame buttons, main tabs, factory reset,
// setup divisions) for the program's resolution.
struct MainPagePictures
{
    // Fills the paths from the picture set of the resolution (720 or 1080).
    void initPicturePaths(int resolution);
    // The paths in their declaration order.
    QStringList paths() const;

    QString minimizeNormalPicture;
    QString minimizeHoverPicture;
    QString minimizePressedPicture;
    QString closeNormalPicture;
    QString closeHoverPicture;
    QString closePressedPicture;
    QString logoutNormalPicture;
    QString logoutHoverPicture;
    QString logoutPressedPicture;
    QString cameraNormalPicture;
    QString cameraHoverPicture;
    QString cameraPressedPicture;
    QString setupNormalPicture;
    QString setupHoverPicture;
    QString setupPressedPicture;
    QString managementNormalPicture;
    QString managementHoverPicture;
    QString managementPressedPicture;
    QString factoryResetPicture;
    QString divisionPressedPicture;
    QString divisionNormalPicture;
};
