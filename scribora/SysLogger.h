#pragma once

#include "Scribora.h"

#include <QByteArray>
#include <QList>
#include <QString>

// Base of every logger the Scribora can hand its lines to.
class SCRIBORA_EXPORT SysLogger
{
    friend class Scribora;

public:
    SysLogger() = default;
    virtual ~SysLogger();
    // A logger may own an open file: copying one would close that file twice.
    SysLogger(const SysLogger &) = delete;
    SysLogger &operator=(const SysLogger &) = delete;

    // Whatever a caller passes, one log call is one line on screen and on
    // disk: each control character (C0 but the tab, DEL, C1) is written as
    // "\n", "\r" or "\xNN", and a text that would take more than
    // MaxTextBytes bytes in the line is cut between two characters and ends
    // in "...[N more bytes left out]" (N bytes as they would have been
    // written). Anything else, a backslash included, stays as it is.
    static QString printableText(const QString &text);
    static constexpr int MaxTextBytes = 64 * 1024;

protected:
    virtual void moduleRegistered(QString name, int index) = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual void log(int module, Scribora::LogLevel level, QString text) = 0;

    QList<QString> getRegisteredModules();
    // The finished line "<level padded to 13> <hh:mm:ss.zzz> <module> : <text>",
    // the module name and the text made printable (printableText).
    QString formatLine(int module, Scribora::LogLevel level, const QString &text);
    // Latin-1 bytes of a line; each character outside Latin-1 becomes one '?'.
    static QByteArray toLatin1Line(const QString &line);

    Scribora *owner = nullptr;
};
