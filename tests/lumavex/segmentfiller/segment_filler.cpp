// Another local user who fills the machine's table of SysV shared-memory
// segments: makes one-page segments of its own (kept by nobody, private to
// it) until the system gives no more or `count` are made, says "held <n>",
// and removes them all when a line "release" (or the end of its input) comes,
// then says "released".
//   lumavex_segment_filler <count>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <vector>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <count>\n", argv[0]);
        return 2;
    }
    const long count = std::strtol(argv[1], nullptr, 10);
    std::vector<int> held;
    int stoppedBy = 0;
    while (long(held.size()) < count) {
        const int id = ::shmget(IPC_PRIVATE, 4096, IPC_CREAT | 0600);
        if (id < 0) {
            stoppedBy = errno;
            break;
        }
        held.push_back(id);
    }
    std::printf("held %zu %s\n", held.size(), stoppedBy ? std::strerror(stoppedBy) : "all");
    std::fflush(stdout);
    char line[64];
    while (std::fgets(line, sizeof line, stdin) && std::strncmp(line, "release", 7) != 0) {
    }
    for (const int id : held)
        ::shmctl(id, IPC_RMID, nullptr);
    std::printf("released\n");
    std::fflush(stdout);
    return 0;
}
