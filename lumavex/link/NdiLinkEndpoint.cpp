/*
 * Joins the private runtime folder and server name; without the folder, returns empty.
 */
#include "NdiLinkEndpoint.h"

#include <PrivateRuntimeDir.h>

QString NdiLinkEndpoint::serverPath(QString *error)
{
    const QString folder = PrivateRuntimeDir::path(error);
    if (folder.isEmpty())
        return QString();
    return folder + QLatin1Char('/') + serverName();
}
