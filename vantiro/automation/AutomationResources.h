#pragma once

// Registers the forms and style sheets of the cruise dialogs (they live in a
// static library), among them the line-edit style sheets
// (":/resource/qss/lineEdit_1080.qss", "lineEdit_728.qss"), together with the
// program's shared resources (ensureVantiroResources: the combo-box style
// sheets and the "more" button pictures other dialogs reuse). Safe to call
// often.
class AutomationResources
{
public:
    static void ensure();
};
