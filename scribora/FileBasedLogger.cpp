#include "FileBasedLogger.h"

#include <QDateTime>
#include <QFile>
#include <QtDebug>

#include <fcntl.h>
#include <unistd.h>

FileBasedLogger::FileBasedLogger(bool append) : append(append) {}

FileBasedLogger::~FileBasedLogger()
{
    closeFile();
}

QString FileBasedLogger::openedFileName() const
{
    return (opened && file) ? file->fileName() : QString();
}

void FileBasedLogger::moduleRegistered(QString, int) {}

void FileBasedLogger::start()
{
    if (opened)
        return;
    const QString name = getFileName();
    // A log tells what the cameras and the operator did: a new file is the
    // user's alone (0600) from its first byte, whatever the umask. A file that
    // is already there keeps its mode and content; QFile then opens it as before.
    const int created = ::open(QFile::encodeName(name).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (created >= 0)
        ::close(created);
    auto *f = new QFile(name);
    QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::Text;
    mode |= append ? QIODevice::Append : QIODevice::Truncate;
    if (!f->open(mode)) {
        qWarning().nospace() << "Unable to open log file \"" << qPrintable(name) << "\"!";
        delete f;
        return;
    }
    file = f;
    const QString banner = QStringLiteral("------------------- Log file started at %1 -------------------\n")
                               .arg(QDateTime::currentDateTime().toString(Qt::ISODate));
    file->write(banner.toLatin1());
    opened = true;
}

void FileBasedLogger::stop()
{
    closeFile();
}

void FileBasedLogger::closeFile()
{
    if (!opened)
        return;
    file->close();
    delete file;
    file = nullptr;
    opened = false;
}

void FileBasedLogger::log(int module, Scribora::LogLevel level, QString text)
{
    if (!opened)
        return;
    QByteArray line = toLatin1Line(formatLine(module, level, text));
    line.append('\n');
    file->write(line);
    file->flush();
}
