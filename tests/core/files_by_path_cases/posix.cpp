// The C library's, POSIX's and the standard library's calls by path (marks as
// in qt.cpp).
// clang-format off: the layout is part of the cases.
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

// Global or bare, and std:: by the C library's using.
bool library(const char *p, const char *a, const char *b, char *name)
{
    ::chmod(p, 0700); // expect: chmod
    if (chmod(p, 0700) != 0) // expect: chmod
        return false;
    ::unlink(p); // expect: unlink
    ::rename(a, b); // expect: rename
    std::rename(a, b); // expect: rename
    ::rmdir(p); // expect: rmdir
    ::link(a, b); // expect: link
    ::symlink(a, b); // expect: symlink
    ::truncate(p, 0); // expect: truncate
    ::mkfifo(p, 0600); // expect: mkfifo
    ::chown(p, 0, 0); // expect: chown
    ::lchown(p, 0, 0); // expect: lchown
    int fd = mkstemp(name); // expect: mkstemp
    char *d = mkdtemp(name); // expect: mkdtemp
    std::remove(p); // expect: remove
    ::remove(p); // expect: remove
    creat(p, 0600); // expect: creat
    return ::mkdir(p, 0700) == 0 && fd >= 0 && d; // expect: mkdir
}

// open and fopen by path: when they write, make, truncate or take a folder;
// reading a file by path is no such call, "/" is nobody's to re-point.
void opens(const char *p, int flags, const char *mode)
{
    const int fd = ::open(p, O_WRONLY | O_CREAT, 0600); // expect: open
    ::open(p, O_RDONLY);
    ::open(p, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    ::open(p, O_RDWR); // expect: open
    ::open(p, O_RDONLY | O_TRUNC); // expect: open
    ::open(p, O_RDONLY | O_DIRECTORY); // expect: open
    ::open(p, O_PATH | O_NOFOLLOW); // expect: open
    ::open(p, flags); // expect: open
    ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    FILE *f = fopen(p, "w"); // expect: fopen
    fopen(p, "r");
    fopen(p, "rb");
    fopen(p, "r+"); // expect: fopen
    fopen(p, "a"); // expect: fopen
    fopen(p, mode); // expect: fopen
    freopen(p, "w", f); // expect: freopen
    (void)fd;
}

// The calls through a folder held by its descriptor are the sound form, named
// as changes through a descriptor (descriptors.cpp); given AT_FDCWD they act
// by path, and so does what AT_FDCWD kept in a variable reaches.
void held(int fd, const char *name, const char *a, const char *b, const char *p)
{
    ::unlinkat(fd, name, 0); // expect: unlinkat(fd)
    ::renameat(fd, a, fd, b); // expect: renameat(fd)
    ::mkdirat(fd, name, 0700); // expect: mkdirat(fd)
    ::fchmod(fd, 0600); // expect: fchmod
    ::fchmodat(fd, name, 0600, 0); // expect: fchmodat(fd)
    ::openat(fd, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600); // expect: openat(fd)
    ::openat(AT_FDCWD, p, O_RDONLY);
    ::openat(AT_FDCWD, p, O_WRONLY | O_CREAT, 0600); // expect: openat
    ::openat(AT_FDCWD, "/", O_RDONLY | O_DIRECTORY);
    ::unlinkat(AT_FDCWD, p, 0); // expect: unlinkat
    ::renameat(fd, a, AT_FDCWD, b); // expect: renameat
    ::mkdirat(AT_FDCWD, p, 0700); // expect: mkdirat
    ::fchmodat(AT_FDCWD, p, 0600, 0); // expect: fchmodat
    struct stat info;
    ::fstatat(AT_FDCWD, p, &info, AT_SYMLINK_NOFOLLOW);
    int folder = AT_FDCWD; // expect: AT_FDCWD
    ::unlinkat(folder, name, 0); // expect: unlinkat(fd)
}

class Lock
{
public:
    explicit Lock(const char *p);
    int folder;
    const char *name;
};

// A constructor's initialisers are its own.
Lock::Lock(const char *p) : folder(AT_FDCWD), name(p) {} // expect: AT_FDCWD in Lock::Lock

namespace fs = std::filesystem;

// std::filesystem and file streams.
void standard(const fs::path &p, const fs::path &a, const fs::path &b)
{
    std::filesystem::remove_all(p); // expect: std::filesystem::remove_all
    fs::create_directories(p); // expect: std::filesystem::create_directories
    std::filesystem::permissions(p, std::filesystem::perms::owner_all); // expect: std::filesystem::permissions
    std::filesystem::rename(a, b); // expect: std::filesystem::rename
    fs::remove(p); // expect: std::filesystem::remove
    fs::copy_file(a, b); // expect: std::filesystem::copy_file
    fs::create_symlink(a, b); // expect: std::filesystem::create_symlink
    fs::resize_file(p, 0); // expect: std::filesystem::resize_file
    fs::exists(p);
    fs::status(p);
    std::ofstream out(p); // expect: std::basic_ofstream
    std::fstream both(p, std::ios::in | std::ios::out); // expect: std::basic_fstream
    std::fstream reading(p, std::ios::in);
    std::ifstream in(p);
    std::ofstream later;
    later.open(p); // expect: std::basic_ofstream::open
    std::fstream maybe;
    maybe.open(p, std::ios::in | std::ios::binary);
    maybe.open(p, std::ios::app); // expect: std::basic_fstream::open
}

// A using-declaration names the same function.
void bare(const fs::path &p)
{
    using std::filesystem::remove_all;
    remove_all(p); // expect: std::filesystem::remove_all
}

// A local socket is made at the path its address holds; an internet one is not.
void sockets(int fd, const sockaddr_un &local, const sockaddr_in &inet, const sockaddr_storage &any)
{
    ::bind(fd, reinterpret_cast<const sockaddr *>(&local), sizeof local); // expect: bind
    ::bind(fd, reinterpret_cast<const sockaddr *>(&inet), sizeof inet);
    ::bind(fd, reinterpret_cast<const sockaddr *>(&any), sizeof any); // expect: bind
    ::connect(fd, reinterpret_cast<const sockaddr *>(&local), sizeof local);
}
