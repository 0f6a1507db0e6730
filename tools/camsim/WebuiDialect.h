#pragma once

#include "CgiDialect.h"

// The webui dialect ("/webui?..."; HTML device page, three-step snapshots).
class WebuiDialect : public CgiDialect
{
public:
    WebuiDialect();

    static constexpr const char *streamingReplyV1 = "Start Streaming from PTZ Camera";
    // The misspelling is what the cameras send and what the program looks for.
    static constexpr const char *streamingReplyV2 =
        "Start Streaming from PTZ Camera v2 cleaing jpeg snapshots first";
};
