#pragma once

#include <QString>

// One queued ventilator-record request: the camera and the chart number of the
// patient in the bed it watches. A plain value; the queue holds copies.
struct SQLServerQueryInfo
{
    int did = -1;
    QString chartNo;
};
