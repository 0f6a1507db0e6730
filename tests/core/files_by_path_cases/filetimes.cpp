// QFileDevice::setFileTime changes the times of the file a QFile holds
// through its descriptor, one opened only to read too (marks as in qt.cpp).
// clang-format off: the layout is part of the cases.
#include <QDateTime>
#include <QFile>

void touch(const QString &path, const QDateTime &when)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    file.fileTime(QFileDevice::FileModificationTime);
    file.setFileTime(when, QFileDevice::FileModificationTime); // expect: QFileDevice::setFileTime in touch
    QFileDevice &device = file;
    device.setFileTime(when, QFileDevice::FileAccessTime); // expect: QFileDevice::setFileTime
}

// Named, not called.
bool (QFileDevice::*const Stamp)(const QDateTime &, QFileDevice::FileTime) = &QFileDevice::setFileTime; // expect: QFileDevice::setFileTime in Stamp
