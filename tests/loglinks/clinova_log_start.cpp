// Clinova's own log as a host switches it on (its private Scribora: the log
// folder's set-up and the dated serial file logger), under the umask of a
// user with a group of its own; writes the line given as its first argument
// through medicalLog and ends. The second argument is the data folder.
#include <MedicalLog.h>
#include <MedicalSettings.h>

#include <QCoreApplication>

#include <sys/stat.h>

int main(int argc, char **argv)
{
    ::umask(002);
    QCoreApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    setMedicalSettingsFolder(arguments.value(2));
    resetMedicalLog(false);
    medicalLog(4, arguments.value(1));
    return 0;
}
