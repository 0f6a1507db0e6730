#pragma once

// ACLs set on the tests' folders with setfacl (Debian's acl package), for the
// rules that read them. Header-only.
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace AclKit {

// Runs setfacl with `arguments`: "" when it did, else why not.
inline QString setAcl(const QStringList &arguments)
{
    if (QStandardPaths::findExecutable(QStringLiteral("setfacl")).isEmpty())
        return QStringLiteral("setfacl (the acl package) is not installed");
    QProcess run;
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QStringLiteral("setfacl"), arguments);
    if (!run.waitForFinished(20000) || run.exitStatus() != QProcess::NormalExit)
        return QStringLiteral("setfacl did not end");
    return run.exitCode() == 0 ? QString() : QString::fromLocal8Bit(run.readAll()).trimmed();
}

// Why a test that needs ACLs cannot run here (setfacl missing, a file system
// of `path` that keeps none), from what setAcl() said; "" when it can.
inline QString cannotRun(const QString &said, const QString &path)
{
    if (said.contains(QLatin1String("not installed")))
        return said;
    if (said.contains(QLatin1String("not supported")))
        return QStringLiteral("the file system of %1 keeps no ACLs: %2").arg(path, said);
    return QString();
}

} // namespace AclKit
