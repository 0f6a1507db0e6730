#pragma once

#include <QString>

// Where Lumavex's local socket server listens and Vantiro connects: the server
// name "NDIServer" inside the user's private runtime folder, so no other user
// can reach it. Both programs take the path from here.
class NdiLinkEndpoint
{
public:
    static QString serverName() { return QStringLiteral("NDIServer"); }
    // <PrivateRuntimeDir>/NDIServer; empty (and *error set) when the private
    // folder cannot be had.
    static QString serverPath(QString *error = nullptr);
};
