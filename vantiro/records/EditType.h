#pragma once

#include "PTZAccount.h"
#include "PTZDevice.h"
#include "PTZGroup.h"
#include "PTZOrder.h"

#include <QList>

// What to do with one record: the action of every data-model list primitive and
// the tag of every entry of an edit list.
enum EditType
{
    EditAdd = 0,
    EditModify = 1,
    EditDelete = 2
};

// One change request of the setup pages, carried into the data model's
// multi-record writes and handed back filled with what was written.
struct EditGroupDeviceInfo
{
    int gid = 0;
    int did = 0;
    EditType editType = EditAdd;
};

struct EditPTZOrder
{
    PTZOrder order;
    EditType editType = EditAdd;
};

struct EditPTZGroup
{
    PTZGroup group;
    EditType editType = EditAdd;
    // The same entry when the groups have the same gid; the edit type is not compared.
    bool operator==(const EditPTZGroup &other) const { return group.gid == other.group.gid; }
};

struct EditPTZDevice
{
    PTZDevice device;
    EditType editType = EditAdd;
};

struct EditPTZAccount
{
    PTZAccount account;
    EditType editType = EditAdd;
};

using EditGroupDeviceInfoList = QList<EditGroupDeviceInfo>;
using EditPTZOrderList = QList<EditPTZOrder>;
using EditPTZGroupList = QList<EditPTZGroup>;
using EditPTZDeviceList = QList<EditPTZDevice>;
using EditPTZAccountList = QList<EditPTZAccount>;
