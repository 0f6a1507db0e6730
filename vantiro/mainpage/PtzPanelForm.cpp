// The PTZ panel's pictures.
#include "PtzPanelForm.h"

#include <AppGlobals.h>

#include <QtGlobal>

// Chooses the 720p folder for every resolution but 1080 and registers the picture resource once,
// on the first ensurePictures call.
QString PtzPanelForm::pictureRoot()
{
    return appResolution == 1080 ? QStringLiteral(":/picture/Picture/")
                                 : QStringLiteral(":/picture720p/Picture_720p/");
}

void PtzPanelForm::ensurePictures()
{
    static const bool loaded = [] {
        Q_INIT_RESOURCE(mainpagepanel);
        return true;
    }();
    Q_UNUSED(loaded)
}
