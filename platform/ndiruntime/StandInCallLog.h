#pragma once

#include <QByteArray>
#include <QMutex>
#include <QVariant>

#include <initializer_list>

// Appends one JSON line per logged runtime call to the file BRAXEL_NDI_CALL_LOG
// named when the runtime was (re)loaded:
//   {"t":<monotonic ns>,"call":"recv_connect","source":"MAKER (UNIT)","recv":3,"values":[...]}
// Floats carry 9 significant digits, so a single-precision value reads back
// exactly. Each line goes out in one append, so lines of several threads (or
// processes) never mix. Without the variable nothing is written.
class StandInCallLog
{
public:
    void setPath(const QByteArray &path);

    // A value of the "values" array: bool, int, float/double or text.
    void write(const char *call, const QByteArray &source, int id, const char *idKey,
               std::initializer_list<QVariant> values);

    static QByteArray formatValue(const QVariant &value);
    static QByteArray quoted(const QByteArray &utf8);

private:
    QMutex mutex;
    QByteArray path;
};
