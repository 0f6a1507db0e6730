#pragma once

#include "CoreUtil.h"
#include "DeviceList.h"
#include "MsgUtil.h"
#include "PTZAccount.h"
#include "PTZGroup.h"
#include "PTZOrder.h"

#include <QList>
#include <QMap>
#include <QObject>

class DBManager;
class DataHandler;

// The setup dialogs' way to the data model: holds the model for its lifetime,
// carries the database manager and the model's live lists that the log-in
// window hands it, and builds device-order lists for the group dialogs.
// One process-wide object (TemplateUtil<DBUtil>).
class DBUtil : public QObject
{
    Q_OBJECT

public:
    DBUtil();
    ~DBUtil() override;

    // The log-in window fills these each time it sets up its log-in page.
    DBManager *dbManager = nullptr;
    QList<PTZAccount> *accountList = nullptr;
    PTZAccount *currentAccount = nullptr;
    DeviceList *deviceList = nullptr;
    QList<PTZGroup> *groupList = nullptr;
    QList<PTZGroup> *sortedGroupList = nullptr;
    QMap<int, DeviceList> *groupDeviceMap = nullptr;
    QList<PTZOrder> *orderList = nullptr;

    // Points every list pointer and the manager at the data model's own.
    void takeListsFromModel();

    DataHandler *getDataHandler() const { return dataHandler; }
    MsgUtil &getMsgUtil() { return msgUtil; }

    // Appends the model's order of (gid, did) to `orders`; false (and nothing
    // appended) when the model has none.
    bool appendExistingOrder(int gid, int did, QList<PTZOrder> &orders);
    // A device newly put in a group: true without appending when the model
    // already orders it; otherwise appends it after both the group's last
    // position in the model and the last one of that gid already in `orders`.
    bool appendNewOrder(int gid, int did, QList<PTZOrder> &orders);

private:
    CoreUtil util;
    DataHandler *dataHandler = nullptr;
    MsgUtil msgUtil;
};
