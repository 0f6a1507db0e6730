#pragma once

// A test's own handle on a device's frame segment, named and locked the way
// the link's writer and reader do it (key and lock file in the private
// runtime folder). Header-only.
#include <NdiSegmentGuard.h>
#include <NdiSegmentLock.h>

#include <QSharedMemory>

struct NdiSegmentHandle
{
    explicit NdiSegmentHandle(int did)
        : keyFile(NdiSegmentGuard::keyFileOf(did)), lock(NdiSegmentGuard::lockFileOf(keyFile))
    {
        memory.setNativeKey(keyFile);
    }

    QString keyFile;
    NdiSegmentLock lock;
    QSharedMemory memory;
};
