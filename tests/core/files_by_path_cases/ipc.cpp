// POSIX's named shared memory, semaphores and message queues are made,
// opened and removed by a name in /dev/shm or /dev/mqueue; a system call by
// its number may do anything (marks as in qt.cpp).
// clang-format off: the layout is part of the cases.
#include <fcntl.h>
#include <mqueue.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

void named(const char *name)
{
    const int shared = ::shm_open(name, O_RDWR | O_CREAT | O_EXCL, 0600); // expect: shm_open in named
    ::shm_open(name, O_RDONLY, 0); // expect: shm_open
    ::shm_unlink(name); // expect: shm_unlink
    sem_t *semaphore = ::sem_open(name, O_CREAT, 0600, 1); // expect: sem_open
    ::sem_unlink(name); // expect: sem_unlink
    const mqd_t queue = ::mq_open(name, O_RDONLY); // expect: mq_open
    ::mq_unlink(name); // expect: mq_unlink
    (void)shared;
    (void)semaphore;
    (void)queue;
}

void byNumber(const char *p)
{
    ::syscall(SYS_unlink, p); // expect: syscall in byNumber
    ::syscall(SYS_renameat2, AT_FDCWD, p, AT_FDCWD, "x", 0); // expect: syscall, AT_FDCWD, AT_FDCWD
    syscall(SYS_getpid); // expect: syscall
}
