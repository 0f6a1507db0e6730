#pragma once

#include <QString>

// Whether the VISCA port could be bound on one local address.
struct ViscaBindState
{
    QString ip;
    bool isBound = false;
};
