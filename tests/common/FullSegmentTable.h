#pragma once

// A machine that gives no more SysV shared-memory segments, made so in the
// test's own IPC namespace (each limit belongs to an IPC namespace, so the
// test must have made one of its own first): another local user's one-page
// segments fill the table (a filler program started as that user, which
// needs the machine's root), or the table's size (kernel.shmmni) or the
// shared memory's total (kernel.shmall) is lowered to what is in use. The
// room comes back when the object is released or destroyed. Header-only.
#include <UserNamespaceKit.h>

#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <sys/stat.h>

class FullSegmentTable
{
public:
    // The other local user; a uid no account and no other test uses.
    static constexpr uint FillerUid = 43227;

    // filler: the program that fills the table as another user
    // (tests/lumavex/segmentfiller).
    explicit FullSegmentTable(const QString &filler) : fillerProgram(filler) {}
    ~FullSegmentTable() { release(); }
    FullSegmentTable(const FullSegmentTable &) = delete;
    FullSegmentTable &operator=(const FullSegmentTable &) = delete;

    // "filler": another user's segments up to the table's size; "shmmni" or
    // "shmall": that limit lowered to 0 (the test holds nothing then). False
    // with error set.
    bool fill(const QString &how)
    {
        if (how == QLatin1String("filler")) {
            const QString copy = UserNamespaceKit::copyProgram(fillerProgram, programs.path());
            if (!programs.isValid() || copy.isEmpty() ||
                ::chmod(QFile::encodeName(programs.path()).constData(), 0755) != 0)
                return failed(QStringLiteral("no copy of the filler"));
            filler.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            filler.start(QStringLiteral("setpriv"),
                         UserNamespaceKit::asUser(FillerUid, false, copy, {QStringLiteral("1000000")}));
            QStringList seen;
            const QString held = UserNamespaceKit::waitForLine(filler, QStringLiteral("held "), &seen);
            if (!held.endsWith(QStringLiteral("No space left on device")))
                return failed(QStringLiteral("the filler said: %1").arg(seen.join(QLatin1String(" | "))));
            heldSegments = held.section(QLatin1Char(' '), 1, 1).toInt();
            return true;
        }
        // Put back as it was read (kernel.shmall may be beyond 63 bits).
        was = read(how);
        if (was.isEmpty())
            return failed(QStringLiteral("no kernel.%1").arg(how));
        if (!write(how, "0"))
            return failed(QStringLiteral("kernel.%1 cannot be lowered").arg(how));
        limit = how;
        return true;
    }

    // Gives the room back.
    void release()
    {
        if (filler.state() != QProcess::NotRunning) {
            filler.write("release\n");
            QStringList seen;
            UserNamespaceKit::waitForLine(filler, QStringLiteral("released"), &seen);
            filler.waitForFinished(10000);
        }
        if (!limit.isEmpty())
            write(limit, was);
        limit.clear();
    }

    // How many segments the other user made.
    int held() const { return heldSegments; }

    QString error;

private:
    static QString path(const QString &name) { return QStringLiteral("/proc/sys/kernel/") + name; }
    static QByteArray read(const QString &name)
    {
        QFile file(path(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
    }
    static bool write(const QString &name, const QByteArray &value)
    {
        QFile file(path(name));
        return file.open(QIODevice::WriteOnly) && file.write(value + '\n') > 0 && file.flush();
    }
    bool failed(const QString &why)
    {
        error = why;
        return false;
    }

    QString fillerProgram;
    QTemporaryDir programs{QStringLiteral("/tmp/braxel-filler-XXXXXX")};
    QProcess filler;
    int heldSegments = 0;
    QString limit;
    QByteArray was;
};
