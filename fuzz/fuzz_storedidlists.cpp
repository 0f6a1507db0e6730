// Fuzz target: the id lists the database stores as text ("3,4,5": a group's
// members, an account's groups and cameras, which are its rights) as the data
// model reads them back. Input: lines; the first is the account's groups, the
// second its own cameras, each later one a group's members (gids 1, 2, ...).
// Devices have dids 0..19. Checks, for an ordinary account, against a plain
// reading where a part names an id only when it is exactly that id's decimal
// text: the groups it sees, the devices it sees, each group's devices it sees,
// and each group's members; an administrator sees every device and group; and
// SqlIdList::parse gives each id once, only ids its parts hold.
#include "DataHandler.h"
#include "SqlIdList.h"

#include <QSet>
#include <QStringList>

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {
constexpr int DeviceCount = 20;
constexpr int MaxGroups = 16;

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// The ids whose exact decimal text is a part of text.
QSet<int> named(const QString &text)
{
    QSet<int> ids;
    for (const QString &part : text.split(QLatin1Char(','))) {
        const bool negative = part.startsWith(QLatin1Char('-'));
        const QString digits = negative ? part.mid(1) : part;
        if (digits.isEmpty() || digits.size() > 10 ||
            (digits.size() > 1 && digits.at(0) == QLatin1Char('0')) ||
            (negative && digits == QLatin1String("0")))
            continue;
        qint64 value = 0;
        bool plain = true;
        for (const QChar c : digits) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                plain = false;
            else
                value = value * 10 + (c.unicode() - '0');
        }
        if (negative)
            value = -value;
        if (plain && value >= INT_MIN && value <= INT_MAX)
            ids.insert(int(value));
    }
    return ids;
}

QSet<int> didsOf(const DeviceList &devices)
{
    QSet<int> dids;
    for (const PTZDevice &device : devices)
        dids.insert(device.did);
    return dids;
}

void checkSqlIdList(const QString &text)
{
    QList<int> ids;
    if (!SqlIdList::parse(text, ids)) {
        check(ids.isEmpty());
        return;
    }
    QSet<int> fromParts;
    for (const QString &part : text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        fromParts.insert(part.trimmed().toInt());
    check(QSet<int>(ids.cbegin(), ids.cend()).size() == ids.size());
    for (const int id : ids)
        check(fromParts.contains(id));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static DataHandler model;
    static const DeviceList devices = [] {
        DeviceList list;
        for (int did = 0; did < DeviceCount; ++did) {
            PTZDevice device;
            device.did = did;
            list.append(device);
        }
        return list;
    }();

    const QStringList lines =
        QString::fromUtf8(reinterpret_cast<const char *>(data), int(size)).split(QLatin1Char('\n'));
    PTZAccount account;
    account.aid = 2;
    account.type = 1;
    account.ownGroup = lines.value(0);
    account.ownCamera = lines.value(1);
    QList<PTZGroup> groups;
    for (int i = 2; i < lines.size() && groups.size() < MaxGroups; ++i) {
        PTZGroup group;
        group.gid = groups.size() + 1;
        group.ownCamera = lines.at(i);
        groups.append(group);
    }
    model.setPTZDeviceList(devices);
    model.setPTZGroupList(groups);
    model.setPTZAccountList({account});
    model.setCurrentAccount(account);

    const QSet<int> ownGroups = named(account.ownGroup);
    QSet<int> visibleDids = named(account.ownCamera);
    QList<int> visibleGids;
    for (const PTZGroup &group : groups) {
        const QSet<int> members = named(group.ownCamera);
        check(didsOf(model.collectGroupDevices(group.gid)) == (members & didsOf(devices)));
        const bool visible = ownGroups.contains(group.gid);
        if (visible) {
            visibleGids << group.gid;
            visibleDids |= members;
        }
        const QSet<int> expected = visible ? (members & didsOf(devices)) : QSet<int>();
        check(didsOf(model.getViewGroupDeviceList(group.gid)) == expected);
    }
    QList<int> seenGids;
    for (const PTZGroup &group : model.getViewGroupList())
        seenGids << group.gid;
    check(seenGids == visibleGids);
    check(didsOf(model.getViewDeviceList()) == (visibleDids & didsOf(devices)));
    check(model.getViewAccountList().size() == 1);

    // An administrator's view is the whole model.
    account.type = PTZAccount::AdminType;
    model.setCurrentAccount(account);
    check(model.getViewDeviceList().size() == DeviceCount);
    check(model.getViewGroupList().size() == groups.size());

    for (int i = 0; i < lines.size() && i < MaxGroups + 2; ++i)
        checkSqlIdList(lines.at(i));
    return 0;
}
