// Finds and loads the NDI runtime the way Lumavex does (the version from the
// settings file, NDI_RUNTIME_DIR_V<n>, the loader path, then the stand-in
// beside the program) and prints what it got:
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
