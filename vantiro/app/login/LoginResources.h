#pragma once

// Registers the forms of the log-in window and its dialogs (they live in a
// static library) together with the program's shared resources. Safe to call often.
class LoginResources
{
public:
    static void ensure();
};
