// Vantiro's log start as main() runs it (the log folder's set-up, then the
// dated serial file logger handed to the process-wide Scribora), under the
// umask of a user with a group of its own; writes the line given as its
// argument through appLog and ends.
#include <AppLog.h>
#include <AutoSerialFileLogger.h>
#include <LogFolder.h>
#include <Scribora.h>

#include <QCoreApplication>

#include <sys/stat.h>

int main(int argc, char **argv)
{
    ::umask(002);
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QString());
    QCoreApplication::setApplicationName(QStringLiteral("Vantiro"));
    Scribora *scribora = Scribora::getSysScribora();
    appLogModuleName = QStringLiteral("Vantiro");
    const QString logFolder = vantiroLogFolder();
    prepareLogFolder();
    AutoSerialFileLogger logger(logFolder + QStringLiteral("Vantiro-") + QStringLiteral("YYMMDD-999.log"));
    scribora->setLogger(&logger);
    scribora->setLogLevel(Scribora::LogMajorMsg);
    scribora->startLog();
    appLog(4, QCoreApplication::arguments().value(1));
    scribora->stopLog();
    scribora->setLogger(nullptr);
    return 0;
}
