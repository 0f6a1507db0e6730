#pragma once

#include <QString>
#include <QStringList>

class AutoSerialFileLogger;

// The host's own log: the process-wide Scribora writing a file of its own in
// "<Documents>/Braxel/Log/Host/", as a program that loads Clinova has.
class HostLogFile
{
public:
    // Attaches the file logger and starts the Scribora at the most detailed level.
    static void start();
    static QString folder();
    // The lines written so far that contain part.
    static QStringList lines(const QString &part = QString());
};
