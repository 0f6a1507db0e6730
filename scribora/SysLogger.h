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

protected:
    virtual void moduleRegistered(QString name, int index) = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual void log(int module, Scribora::LogLevel level, QString text) = 0;

    QList<QString> getRegisteredModules();
    // The finished line "<level padded to 13> <hh:mm:ss.zzz> <module> : <text>".
    QString formatLine(int module, Scribora::LogLevel level, const QString &text);
    // Latin-1 bytes of a line; each character outside Latin-1 becomes one '?'.
    static QByteArray toLatin1Line(const QString &line);

    Scribora *owner = nullptr;
};
