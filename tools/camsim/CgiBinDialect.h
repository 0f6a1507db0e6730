#pragma once

#include "CgiDialect.h"

// The cgi-bin dialect ("/cgi-bin?..."; also spoken by models of no family).
class CgiBinDialect : public CgiDialect
{
public:
    CgiBinDialect();
};
