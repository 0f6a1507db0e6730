// Lumavex's log start as its main() runs it (the log folder's set-up, the
// dated serial file logger, the level from the settings), under the umask of
// a user with a group of its own; writes the line given as its argument
// through Util::writeLog and ends.
#include <AutoSerialFileLogger.h>
#include <Scribora.h>
#include <Util.h>

#include <QCoreApplication>

#include <sys/stat.h>

int main(int argc, char **argv)
{
    ::umask(002);
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QString());
    QCoreApplication::setApplicationName(QStringLiteral("Lumavex"));
    Scribora *scribora = Scribora::getSysScribora();
    Util::removeOldLogFiles();
    AutoSerialFileLogger logger(Util::logFilePattern());
    scribora->setLogger(&logger);
    Util::loadLogLevel();
    scribora->startLog();
    Util::writeLog(4, QCoreApplication::arguments().value(1));
    scribora->stopLog();
    scribora->setLogger(nullptr);
    return 0;
}
