// A path opened only to read gives a descriptor all the same, and a change
// through a descriptor a path was opened for is a change by path: every
// change through a descriptor is named, whatever it came from, and a row says
// where it is a held folder's (the held primitives of platform/). Reading
// through one gives nothing (marks as in qt.cpp).
// clang-format off: the layout is part of the cases.
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

void readThenChange(const char *p, const char *name)
{
    const int fd = ::open(p, O_RDONLY);
    ::fchmod(fd, 0600); // expect: fchmod in readThenChange
    ::fchown(fd, 0, 0); // expect: fchown
    ::fsetxattr(fd, "user.x", "1", 1, 0); // expect: fsetxattr
    ::fremovexattr(fd, "user.x"); // expect: fremovexattr
    ::futimens(fd, nullptr); // expect: futimens
    ::unlinkat(fd, name, 0); // expect: unlinkat(fd) in readThenChange
    char buffer[16];
    ::read(fd, buffer, sizeof buffer);
    struct stat info;
    ::fstat(fd, &info);
    ::close(fd);
}

void listedThenRemoved(const char *p, const char *name)
{
    DIR *listed = ::opendir(p); // expect: opendir in listedThenRemoved
    ::unlinkat(::dirfd(listed), name, 0); // expect: unlinkat(fd) in listedThenRemoved
    ::readdir(listed);
    ::closedir(listed);
    DIR *top = ::opendir("/");
    ::closedir(top);
}

// Through a folder held by its descriptor: each change is named, reading is not.
void held(int fd, const char *name, const char *a, const char *b)
{
    ::renameat(fd, a, fd, b); // expect: renameat(fd)
    ::renameat2(fd, a, fd, b, RENAME_NOREPLACE); // expect: renameat2(fd)
    ::mkdirat(fd, name, 0700); // expect: mkdirat(fd)
    ::fchmodat(fd, name, 0600, 0); // expect: fchmodat(fd)
    ::fchownat(fd, name, 0, 0, AT_SYMLINK_NOFOLLOW); // expect: fchownat(fd)
    ::linkat(fd, a, fd, b, 0); // expect: linkat(fd)
    ::symlinkat(a, fd, b); // expect: symlinkat(fd)
    ::mkfifoat(fd, name, 0600); // expect: mkfifoat(fd)
    ::utimensat(fd, name, nullptr, AT_SYMLINK_NOFOLLOW); // expect: utimensat(fd)
    ::openat(fd, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600); // expect: openat(fd)
    ::openat(fd, name, O_RDONLY | O_TRUNC); // expect: openat(fd)
    const int flags = O_RDONLY;
    ::openat(fd, name, flags | O_NOFOLLOW);
    int chosen = O_RDONLY;
    ::openat(fd, name, chosen); // expect: openat(fd)
    ::openat(fd, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    const int sub = ::openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    ::openat(fd, name, O_PATH | O_NOFOLLOW);
    struct stat info;
    ::fstatat(fd, name, &info, AT_SYMLINK_NOFOLLOW);
    char target[64];
    ::readlinkat(fd, name, target, sizeof target);
    ::faccessat(fd, name, R_OK, 0);
    ::unlinkat(sub, a, AT_REMOVEDIR); // expect: unlinkat(fd)
}
