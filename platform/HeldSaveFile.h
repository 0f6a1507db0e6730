#pragma once

#include "HeldFolder.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <sys/types.h>

// A file written whole into a held folder, as QSaveFile writes one but never
// by a path: the bytes go to a new name made with O_CREAT|O_EXCL|O_NOFOLLOW
// in that folder, which is renamed over `name` only once everything is
// written and on the disk. Whatever stood at `name`, a link included, is
// replaced, never followed or written through; a folder there stays. An
// unfinished file goes with the object.
class HeldSaveFile
{
public:
    HeldSaveFile(const HeldFolder &folder, const QString &name, mode_t mode = 0600);
    ~HeldSaveFile();
    HeldSaveFile(const HeldSaveFile &) = delete;
    HeldSaveFile &operator=(const HeldSaveFile &) = delete;

    // Makes the new file; false with errorString() on failure.
    bool open();
    // The new file for writing (QTextStream and the like), open after open().
    QFile &device() { return file; }
    bool write(const QByteArray &bytes);
    // Its name in the folder until commit().
    QString temporaryName() const { return temporary; }
    // Flushed, on the disk, then renamed over `name`. False (the new file
    // removed) when any step fails or a write failed before.
    bool commit();
    // Drops the new file; `name` stays as it was.
    void cancel();
    QString errorString() const { return error; }

    // open(), write(bytes), commit() in one; false with *problem.
    static bool save(const HeldFolder &folder, const QString &name, const QByteArray &bytes, mode_t mode,
                     QString *problem = nullptr);

private:
    void fail(const QString &what, int errorNumber);

    HeldFolder folder;
    QString name;
    mode_t mode = 0600;
    QString temporary;
    QFile file;
    int fd = -1;
    quint64 madeDevice = 0;
    quint64 madeInode = 0;
    bool failed = false;
    QString error;
};
