/*
 * Gives access to the data model and computes positions for devices joining a group. The
 * constructor acquires the model and the destructor releases it; takeListsFromModel must have run
 * before the public pointers are used.
 */
#include "DBUtil.h"

#include "DataHandler.h"
#include "TemplateUtil.h"

#include <algorithm>

DBUtil::DBUtil() : dataHandler(TemplateUtil<DataHandler>::acquireInstantiate()) {}

DBUtil::~DBUtil()
{
    TemplateUtil<DataHandler>::release(dataHandler);
}

void DBUtil::takeListsFromModel()
{
    dbManager = dataHandler->getDBManager();
    accountList = dataHandler->getPTZAccountListPtr();
    currentAccount = dataHandler->getCurrentAccountPtr();
    deviceList = dataHandler->getPTZDeviceListPtr();
    groupList = dataHandler->getPTZGroupListPtr();
    sortedGroupList = dataHandler->getSortedGroupListPtr();
    groupDeviceMap = dataHandler->getGroupDeviceMapPtr();
    orderList = dataHandler->getPTZOrderListPtr();
}

bool DBUtil::appendExistingOrder(int gid, int did, QList<PTZOrder> &orders)
{
    PTZOrder order;
    if (!dataHandler->getPTZOrderData(gid, did, order))
        return false;
    orders.append(order);
    return true;
}

bool DBUtil::appendNewOrder(int gid, int did, QList<PTZOrder> &orders)
{
    PTZOrder existing;
    if (dataHandler->getPTZOrderData(gid, did, existing))
        return true;
    // Entries in `orders` are not in the model yet, so both are searched. With 3 as the model's
    // last position and 4 and 5 already in `orders`, the new device gets 6.
    int last = dataHandler->getLastDeviceOrder(gid);
    for (const PTZOrder &order : qAsConst(orders)) {
        if (order.gid == gid)
            last = std::max(last, order.dOrder);
    }
    orders.append(PTZOrder(gid, did, last + 1));
    return true;
}
