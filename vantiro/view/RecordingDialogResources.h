#pragma once

// Registers the forms of the recording settings dialog (they live in a static
// library) together with the shared resources it uses: the program's own and
// the combo-box and line-edit style sheets of the automation dialogs. Safe to
// call often.
class RecordingDialogResources
{
public:
    static void ensure();
};
