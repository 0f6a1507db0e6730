#pragma once

#include <QString>

// Kinds of the items in the statistics manager's queues.
enum GAItemKind : int
{
    GA_ITEM_NEW = 0,    // data: a body to send
    GA_ITEM_REMOVE = 1, // data: the decimal uid of a confirmed stored hit
    GA_ITEM_RESEND = 2  // data: a stored body; uid: its row
};

// One queued statistics item.
struct GAUploadItem
{
    int kind = GA_ITEM_NEW;
    QString data;
    int uid = 0;
};
