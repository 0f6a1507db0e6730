// ioctl does what its request's number says: one that sets (FS_IOC_SETFLAGS
// makes a file immutable or append-only, FICLONE overwrites it) changes the
// file whatever the descriptor was opened for, one opened only to read too;
// a number that says it only reads (_IOR: FS_IOC_GETFLAGS) gives nothing,
// and one that says nothing (FIONREAD) or is no constant counts (marks as in
// qt.cpp).
// clang-format off: the layout is part of the cases.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

void flags(const char *p, int source, unsigned long request)
{
    const int fd = ::open(p, O_RDONLY);
    long value = 0;
    ::ioctl(fd, FS_IOC_GETFLAGS, &value);
    value |= FS_IMMUTABLE_FL;
    ::ioctl(fd, FS_IOC_SETFLAGS, &value); // expect: ioctl in flags
    ioctl(fd, FICLONE, source); // expect: ioctl
    ::ioctl(fd, request, &value); // expect: ioctl
    int waiting = 0;
    ::ioctl(fd, FIONREAD, &waiting); // expect: ioctl
    ::close(fd);
}

// Named, not called.
int (*const Later)(int, unsigned long, ...) = &::ioctl; // expect: ioctl in Later
