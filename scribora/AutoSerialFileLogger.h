#pragma once

#include "FileBasedLogger.h"

#include <QDate>

// Opens a new dated, serially numbered file at each start, such as
// "<folder>/Vantiro-241203-002.log" for the pattern "<folder>/Vantiro-YYMMDD-999.log":
// the first serial under which nothing at all stands in the folder (a link
// leading nowhere takes its name too).
class SCRIBORA_EXPORT AutoSerialFileLogger : public FileBasedLogger
{
public:
    explicit AutoSerialFileLogger(QString pattern);
    ~AutoSerialFileLogger() override;

    bool isAutoSerial() const { return autoSerial; }

protected:
    QString getFileName() override;
    // Today's date; a seam so tests can move the calendar.
    virtual QDate currentDate() const;

    bool autoSerial = false;
    bool fourDigitYear = false;
    int serialWidth = 0;
    QString prefix;
    QString suffix;
    int serialNumber = 1;
    QDate serialDate;
};
