#pragma once

#include <QMetaType>
#include <QString>

// How a CGI request ended: the HTTP status and reason, the network error (or the
// pipeline's own code for a failure that never reached the network) and its text.
class CgiErrorMsg
{
public:
    // The two network errors the front end gives a meaning; any other is a failure.
    static constexpr int NoError = 0;
    static constexpr int AuthenticationRequired = 204;

    int httpStatusCode = -1;
    QString httpReason;
    int networkError = NoError;
    QString errorString;
    // A reply, error or time-out has been recorded; a later time-out is ignored.
    bool hasResult = false;
    // The result has been emitted.
    bool finishOnResult = false;
};

Q_DECLARE_METATYPE(CgiErrorMsg)
