#pragma once

#include "SysLogger.h"

#include <QString>
#include <QStringList>

#include <memory>

class QFile;

// Base of the loggers that write a Latin-1 text file, one flushed line at a time.
// The file is opened through its folder's descriptor, never through a link,
// and only in a folder of the user's that nobody else may change; what is
// opened must be a plain file of the user's with no other name. Every line
// goes to that one open file, which is never looked up by its name again.
// While a start found no file to open, the lines (the first few hundred) are
// kept and written first into the file a later start opens.
class SCRIBORA_EXPORT FileBasedLogger : public SysLogger
{
public:
    explicit FileBasedLogger(bool append = true);
    ~FileBasedLogger() override;

    bool isOpened() const { return opened; }
    // Name of the open file; empty while closed.
    QString openedFileName() const;

    // Writes `text` on stderr now and, as a line of the module "Scribora" at
    // level 2, into the next log file a file logger of this process opens:
    // for what happened before any log could be written.
    static void noteForNextLog(const QString &text);

protected:
    void moduleRegistered(QString name, int index) override;
    void start() override;
    void stop() override;
    void log(int module, Scribora::LogLevel level, QString text) override;
    virtual QString getFileName() = 0;

    // Whether anything has the name of `path` in its folder: a file, a
    // folder, a FIFO or a link (never followed, so a link leading nowhere
    // takes its name too), as seen through the folder's descriptor. False
    // when the folder cannot be reached.
    bool isNameTaken(const QString &path);

    void closeFile();

    bool append = true;
    bool opened = false;
    QFile *file = nullptr;

private:
    enum class Opening
    {
        Opened,
        NameTaken, // something that is no plain file of ours, alone, stands at the name
        Failed
    };
    struct Place;

    Opening openFile(const QString &name, QString *why);
    const Place &placeOf(const QString &name);

    // The folder of the name being chosen and opened, held for one start.
    std::unique_ptr<Place> place;
    QString openedName;
    // Why earlier starts wrote no log; told in the next file this logger opens.
    QStringList unwritten;
    // Lines logged since a start opened no file, and how many more there were.
    QList<QByteArray> kept;
    int keptDropped = 0;
    bool startFailed = false;
};
