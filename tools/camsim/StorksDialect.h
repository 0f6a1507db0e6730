#pragma once

#include "CgiDialect.h"

// The storks dialect ("/storks/?cmd=..."; semicolon-terminated values).
class StorksDialect : public CgiDialect
{
public:
    StorksDialect();
};
