#pragma once

// A test's own handle on a device's frame segment, found and locked the way
// the link's writer and reader do it: the segment's id from its key file in
// the private runtime folder, the lock file beside it. It can also make a
// segment of ours with the device's owner record and name it there, as a
// writer leaves one that died before it marked the segment for removal.
// Header-only.
#include <NdiSegmentFolder.h>
#include <NdiSegmentGuard.h>
#include <NdiSegmentLock.h>
#include <NdiSegmentMapping.h>
#include <NdiSegmentOwner.h>

#include <QFileInfo>

#include <cerrno>
#include <sys/ipc.h>
#include <sys/shm.h>

struct NdiSegmentHandle
{
    explicit NdiSegmentHandle(int did)
        : did(did), keyFile(NdiSegmentGuard::keyFileOf(did)), lock(NdiSegmentGuard::lockFileOf(keyFile)),
          folder(QFileInfo(keyFile).path())
    {
    }

    // A new segment of ours with a frame area of size bytes and the device's
    // owner record after it, named in the key file and mapped read-write;
    // false with error set.
    bool create(qint64 size)
    {
        const qint64 total = size + NdiSegmentOwner::RecordBytes;
        const int id = ::shmget(IPC_PRIVATE, size_t(total), IPC_CREAT | 0600);
        if (id < 0) {
            error = QStringLiteral("shmget: %1").arg(qt_error_string(errno));
            return false;
        }
        if (!map(id, false)) {
            ::shmctl(id, IPC_RMID, nullptr);
            return false;
        }
        NdiSegmentOwner owner;
        owner.did = did;
        owner.tag = NdiSegmentOwner::newTag();
        owner.store(mapping.data(), total);
        return folder.writeKeyFile(QFileInfo(keyFile).fileName(), id, did, owner.tag, &error);
    }
    // Maps the segment the key file names; false with error set.
    bool attach(bool readOnly = true)
    {
        if (mapping.isAttached())
            return true;
        const NdiSegmentFolder::KeyFile file = folder.readKeyFile(QFileInfo(keyFile).fileName());
        if (file.state != NdiSegmentFolder::KeyFile::Ours) {
            error = file.error.isEmpty() ? QStringLiteral("no key file") : file.error;
            return false;
        }
        return map(file.segmentId, readOnly);
    }
    bool isAttached() const { return mapping.isAttached(); }
    uchar *data() const { return mapping.data(); }
    qint64 size() const { return mapping.size(); }
    int id() const { return mapping.id(); }
    // Unmaps; a segment of ours nobody maps any more goes.
    void detach() { mapping.detach(); }

    int did;
    QString keyFile;
    NdiSegmentLock lock;
    NdiSegmentFolder folder;
    NdiSegmentMapping mapping;
    QString error;

private:
    bool map(int id, bool readOnly)
    {
        bool refused = false;
        return mapping.attach(id, readOnly, &error, &refused);
    }
};
