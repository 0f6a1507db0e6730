/*
 * Chooses sheet and minimum width from the resolution once, at construction, and emits the pop-up
 * signals after the base class has done its work.
 */
#include "CameraComboBox.h"

#include "WidgetUtil.h"

#include <AppGlobals.h>

CameraComboBox::CameraComboBox(QWidget *parent) : QComboBox(parent)
{
    const bool is720 = appResolution == 720;
    const QString sheet = WidgetUtil::readStyleSheet(is720 ? QStringLiteral("cameraComboBox_720.qss")
                                                           : QStringLiteral("cameraComboBox_1080.qss"));
    // An empty sheet is not applied, so the box keeps its inherited look.
    if (!sheet.isEmpty())
        setStyleSheet(sheet);
    setMinimumWidth(is720 ? 142 : 250);
}

void CameraComboBox::showPopup()
{
    QComboBox::showPopup();
    emit isShowPopup();
}

void CameraComboBox::hidePopup()
{
    QComboBox::hidePopup();
    emit isHidePopup();
}
