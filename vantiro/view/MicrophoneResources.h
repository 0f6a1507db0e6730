#pragma once

// Registers the forms and pictures of the microphone dialogs (and the
// program's shared ones), which live in a static library and so are not
// registered by themselves. Safe to call often.
class MicrophoneResources
{
public:
    static void ensure();
};
