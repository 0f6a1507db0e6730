#include "MedicalLog.h"

#include "MedicalSettings.h"

#include <AutoSerialFileLogger.h>
#include <FileBasedLogger.h>
#include <HeldFolder.h>
#include <PrivateFiles.h>
#include <Scribora.h>

#include <QDateTime>
#include <QMutex>
#include <QStandardPaths>

namespace {
const QString ModuleName = QStringLiteral("------------------- Medical");
const QString FilePrefix = QStringLiteral("Vantiro Medical-");
const QString FilePattern = QStringLiteral("YYMMDD-999.log");
constexpr int KeepDays = 30;
constexpr int DefaultLogLevel = 4;

// Everything below is guarded by stateMutex.
QBasicMutex stateMutex;
bool useShared = true;
Scribora *sharedScribora = nullptr;
Scribora *privateScribora = nullptr;
AutoSerialFileLogger *fileLogger = nullptr;
bool closed = false;
int moduleIndex = -2;
Scribora *moduleScribora = nullptr;

Scribora *currentScriboraLocked()
{
    if (useShared) {
        if (!sharedScribora)
            sharedScribora = Scribora::getSysScribora();
        return sharedScribora;
    }
    if (!privateScribora)
        privateScribora = new Scribora();
    return privateScribora;
}
} // namespace

QString medicalLogFolder()
{
    const QStringList documents = QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation);
    const QString base = documents.isEmpty()
                             ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
                             : documents.first();
    return base + QStringLiteral("/Braxel/Log/Vantiro/");
}

QString maskedForLog(const QString &value)
{
    if (value.isEmpty())
        return value;
    // A surrogate pair counts as one character; a control as the first one
    // is shown escaped as every text from the ward service is.
    const int first = value.at(0).isHighSurrogate() && value.size() > 1 ? 2 : 1;
    return HeldFolder::printableName(value.left(first)) + QStringLiteral("***");
}

Scribora *medicalScribora()
{
    QMutexLocker lock(&stateMutex);
    return currentScriboraLocked();
}

void cleanupMedicalLogFiles()
{
    // The logs are the user's alone: 0700 folders, an older wider one
    // narrowed, and the logs an older version wrote by the umask too. What
    // another user put under a log name meanwhile goes, said in the host's
    // log when it is the one in use (it is open already) and in the next
    // file a logger opens. So is another user's entry at the folder's own
    // place, moved aside once "Log" is ours alone: it would keep every start
    // from logging.
    const auto report = [](const QString &text) {
        FileBasedLogger::noteForNextLog(text);
        medicalLog(2, text);
    };
    PrivateFiles::reclaimFolderName(medicalLogFolder(), report);
    PrivateFiles::keepLogFolder(
        medicalLogFolder(),
        [](const QString &name) { return name.startsWith(FilePrefix) && name.endsWith(QLatin1String(".log")); },
        [](const QString &name) { return name.contains(FilePrefix); }, KeepDays, QDateTime::currentDateTime(),
        report);
}

void setupMedicalLog()
{
    bool privateMode = false;
    {
        QMutexLocker lock(&stateMutex);
        privateMode = !useShared;
    }
    if (privateMode)
        cleanupMedicalLogFiles(); // also makes the folder
    const int level =
        qBound(0, readIniSetting(QStringLiteral("Setting"), QStringLiteral("LogLevel"), DefaultLogLevel), 7);

    QMutexLocker lock(&stateMutex);
    Scribora *s = currentScriboraLocked();
    if (privateMode && !fileLogger)
        fileLogger = new AutoSerialFileLogger(medicalLogFolder() + FilePrefix + FilePattern);
    // Refused by a Scribora that is already started (the host's own, usually).
    if (fileLogger)
        s->setLogger(fileLogger);
    s->setLogLevel(Scribora::LogLevel(level));
    s->startLog();
}

void resetMedicalLog(bool shared)
{
    {
        QMutexLocker lock(&stateMutex);
        useShared = shared;
    }
    cleanupMedicalLogFiles();
    {
        QMutexLocker lock(&stateMutex);
        closed = false;
        moduleIndex = -2;
        moduleScribora = nullptr;
    }
    setupMedicalLog();
}

void closeMedicalLog()
{
    QMutexLocker lock(&stateMutex);
    closed = true;
}

void reopenMedicalLog()
{
    QMutexLocker lock(&stateMutex);
    closed = false;
}

bool isMedicalLogClosed()
{
    QMutexLocker lock(&stateMutex);
    return closed;
}

bool isMedicalLogShared()
{
    QMutexLocker lock(&stateMutex);
    return useShared;
}

int medicalLogModuleIndex()
{
    QMutexLocker lock(&stateMutex);
    return moduleIndex;
}

void medicalLog(int level, const QString &text)
{
    Scribora *target = nullptr;
    int index = -1;
    {
        QMutexLocker lock(&stateMutex);
        if (closed)
            return;
        if (moduleIndex == -2) {
            moduleScribora = currentScriboraLocked();
            moduleIndex = moduleScribora->registerLoggedModule(ModuleName);
        }
        if (moduleIndex < 0)
            return;
        target = moduleScribora;
        index = moduleIndex;
    }
    target->logText(index, Scribora::LogLevel(level), text);
}
