#pragma once

// Registers the forms, style sheets and pictures of the schedule and cruise
// dialogs (they live in a static library) together with the program's shared
// resources. Among them are the combo-box and line-edit style sheets
// (":/resource/qss/custComboBox_1080.qss", "lineEdit_1080.qss" and their 720
// variants) and the "more" button pictures, which other dialogs reuse. Safe to
// call often.
class AutomationResources
{
public:
    static void ensure();
};
