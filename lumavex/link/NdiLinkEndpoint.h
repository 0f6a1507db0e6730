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
    // The file beside a server path naming the Lumavex that listens there
    // ("<server path>.pid"): how Vantiro tells its session's Lumavex from
    // another session's.
    static QString pidFilePath(const QString &serverPath) { return serverPath + QStringLiteral(".pid"); }
};
