#pragma once

#include "NDIServiceHandler.h"

#include <QString>
#include <QStringList>

// The engine's and receivers' time-outs taken from the environment variable
// BRAXEL_LUMAVEX_TIMEOUTS at start, so tests run Lumavex with short waits:
// comma-separated entries "name=milliseconds" with the names search (search
// interval), findWait (one find wait), capture (capture time-out), check
// (connection test), checkPoll (its poll interval), and for a receiver's lost
// connections lossLines (the period of their lines), held (a connection that
// holds), backoff and backoffMax (the waits before connecting again to a
// sender that keeps dropping the connection). Only time-outs can be
// set. A value outside its bounds is brought to the nearest bound; an entry
// that is not "known name=integer" is ignored. Both are reported.
class NDIServiceTimeouts
{
public:
    static constexpr const char *VariableName = "BRAXEL_LUMAVEX_TIMEOUTS";

    struct Result
    {
        NDIServiceHandler::Timing timing;
        // One text per ignored entry or bounded value.
        QStringList problems;
        // "name=value" of every entry taken, as applied.
        QStringList applied;
    };

    // The entries of text applied to base.
    static Result parse(const QString &text,
                        const NDIServiceHandler::Timing &base = NDIServiceHandler::Timing());
    // parse of the variable's value; base unchanged when it is not set.
    static Result fromEnvironment(const NDIServiceHandler::Timing &base = NDIServiceHandler::Timing());
};
