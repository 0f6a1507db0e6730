#pragma once

// Registers the protocol modules this build of the program has with
// CameraModuleRegistry (the HTTP CGI module is always there).
void registerProtocolModules();
