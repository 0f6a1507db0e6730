// A program named lumavex for tests of how Vantiro starts and ends Lumavex:
// it serves nothing. With BRAXEL_FAKE_LUMAVEX=ignore it ignores SIGTERM (and
// must be killed); otherwise SIGTERM ends it at once.
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

int main()
{
    const char *mode = std::getenv("BRAXEL_FAKE_LUMAVEX");
    if (mode && std::strcmp(mode, "ignore") == 0)
        std::signal(SIGTERM, SIG_IGN);
    for (;;)
        pause();
}
