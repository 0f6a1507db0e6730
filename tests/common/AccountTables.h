#pragma once

// The account tables (/etc/passwd, /etc/group) a test program and the
// programs it starts see: the machine's with a few lines added, bound over
// them in a mount namespace of the program's own, so that the machine's stay
// as they are. For tests of rules that read the tables (a group that has the
// user as its only member). Needs the machine's root and a program of one
// thread (call it first thing in main). Header-only.
#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <sched.h>
#include <sys/mount.h>

namespace AccountTables {

// Adds `passwdLines` and `groupLines` (whole lines, each ending in "\n");
// false when the tables could not be bound.
inline bool add(const QByteArray &passwdLines, const QByteArray &groupLines)
{
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return false;
    // Kept for the program's life; the bound copies stay readable even once
    // it is gone.
    static QTemporaryDir folder;
    if (!folder.isValid())
        return false;
    const auto bind = [](const QString &table, const QByteArray &lines) {
        QFile machine(table);
        if (!machine.open(QIODevice::ReadOnly))
            return false;
        QByteArray text = machine.readAll();
        if (!text.isEmpty() && !text.endsWith('\n'))
            text += '\n';
        QFile copy(folder.filePath(table.section(QLatin1Char('/'), -1)));
        if (!copy.open(QIODevice::WriteOnly) || copy.write(text + lines) != text.size() + lines.size() ||
            !copy.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                 QFileDevice::ReadOther))
            return false;
        copy.close();
        return ::mount(QFile::encodeName(copy.fileName()).constData(), QFile::encodeName(table).constData(),
                       nullptr, MS_BIND, nullptr) == 0;
    };
    return bind(QStringLiteral("/etc/passwd"), passwdLines) && bind(QStringLiteral("/etc/group"), groupLines);
}

} // namespace AccountTables
