// Loads the NDI runtime the way Lumavex does (by file name: the loader path,
// then NDI5/ beside the program) and prints what it got:
//   loaded=<0|1>
//   version=<version text>
//   path=<file>
#include <NdiRuntime.h>

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    NdiRuntime *runtime = NdiRuntime::instance();
    std::printf("loaded=%d\nversion=%s\npath=%s\n", runtime->isLoaded() ? 1 : 0,
                qPrintable(runtime->version()), qPrintable(runtime->libraryPath()));
    return 0;
}
