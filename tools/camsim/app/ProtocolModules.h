#pragma once

#include <QString>

// Registers the protocol modules this build of the program has with
// CameraModuleRegistry (the HTTP CGI module is always there).
void registerProtocolModules();
// What the registered modules add to `camsim --help` (their settings keys).
QString protocolModulesHelp();
