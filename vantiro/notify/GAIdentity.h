#pragma once

#include <QString>

// Identifiers and endpoints of the usage-statistics uploads.
struct GAIdentity
{
    QString measureId;
    QString apiSecret;
    QString userId;
    QString clientId;
    QString trackerId;
    // Base URLs ("https://host[:port]") of the GA4 and the legacy collection service.
    QString collectUrl;
    QString collectUrl_U;
};
