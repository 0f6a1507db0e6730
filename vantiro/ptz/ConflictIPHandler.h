#pragma once

#include "DeviceList.h"
#include "MsgUtil.h"

#include <QList>
#include <QMap>
#include <QMultiMap>
#include <QObject>
#include <QReadWriteLock>
#include <QSet>
#include <QString>
#include <QStringList>

class DataHandler;
class SettingUtil;
class UtilitySearch;

// Finds the devices that share an IP address with another camera, by three
// checks: two devices stored with the same address (database), a camera the LAN
// discovery sees at a device's address with a MAC no device there has (LAN),
// and a camera whose device-information reply carries a foreign MAC (CGI,
// reported by the main page). Brings every device's conflict flag in the data
// model in line and posts each change on the message bus (poster 24, kind 3,
// mask 512), which is how the pages and the conflict dialogs learn of it.
// Remembers which IPs a dialog shows, or was told not to show again. No widgets.
//
// Addresses are compared in their normalised form (leading zeros dropped) and
// MACs as normalised upper-case texts; the maps are keyed by the normalised
// address, while stored device texts and posted records stay as they are.
//
// One process-wide instance (TemplateUtil<ConflictIPHandler>), used on the GUI
// thread. Each map changes only under its own write lock.
class ConflictIPHandler : public QObject
{
    Q_OBJECT

public:
    // Replies in a row that must match before a CGI report is dropped.
    static constexpr int CgiCountdown = 3;

    ConflictIPHandler();
    ~ConflictIPHandler() override;

    // Recomputes the conflict map for one device, or for all with did 0; the
    // LAN check runs when checkLan is set.
    void updateConflictIPMap(int did, bool checkLan);
    // The CGI check's reports: a reply at ip carried the foreign MAC info / a
    // reply at ip matched device did.
    void setCgiConflictIPItem(int did, QString ip, QString info);
    void removeCgiConflictIPItem(int did, QString ip);
    // Brings the flags of one device (did) or of all (0) in line with the map
    // and posts the changes.
    void sendIPConflictMessage(int did);

    // The addresses with a conflict, ascending.
    QStringList getConflictIPList();
    // The device ids at ip, ascending.
    QList<int> getConflictDidList(QString ip);
    // The MACs a CGI report gave for ip while its countdown runs.
    QStringList getCgiConflictList(QString ip);
    // The foreign MACs the LAN check saw at ip.
    QStringList getLanConflictList(QString ip);
    // What a conflict dialog for ip lists as the network's cameras: the LAN
    // MACs followed by the CGI MACs, without duplicates.
    QStringList getConflictNetworkList(QString ip);
    bool isConflictDevice(int did);
    // True when a device of devices has the address ip and no dialog shows it
    // or was closed with "Don't show again".
    bool isUnBlockedConflictIP(QString ip, DeviceList devices);
    // Records the address an open dialog shows until its close notice (or,
    // when it goes without one, its destruction).
    void addConflictIPDialog(QObject *dialog, QString ip);

    // The key of an address in the maps: the dotted quad without leading
    // zeros, or the trimmed text when it is not one.
    static QString ipKey(const QString &ip);

public slots:
    // Connected to a dialog's close notice: without "Don't show again" the
    // dialog's IP may be shown again; with it, it stays blocked.
    void handleConflictIPDialogClose(bool doNotShowAgain);

private slots:
    // A dialog destroyed without a close notice (its parent went first): its
    // address may be shown again.
    void forgetConflictIPDialog(QObject *dialog);

private:
    struct CgiConflictItem
    {
        int did = 0;
        int countdown = CgiCountdown;
        QStringList macs;
    };

    void addConflictDevice(const QString &ip, int did);
    void removeConflictDevice(int did);
    void clearConflictIPMap();
    void checkConflictInDB(int did, const DeviceList &devices);
    void checkConflictInLAN(const DeviceList &devices);
    void setLanConflictList(const QString &ip, const QStringList &macs);
    // The group of device: its id, then the other ids with its address key.
    void findSameIPDevices(const PTZDevice &device, const QList<int> &sameKey, QList<int> &out);
    QList<int> getAllConflictDidList();

    // address key -> device id, each pair once.
    QMultiMap<QString, int> conflictIPMap;
    QReadWriteLock conflictIPLock;
    // Open dialog -> the address key it shows; GUI thread only. An entry
    // leaves with its dialog's close notice, so a later dialog allocated at a
    // freed dialog's address never inherits (or replaces) its entry.
    QMap<QObject *, QString> conflictDialogMap;
    // Address keys closed with "Don't show again"; GUI thread only.
    QSet<QString> blockedConflictIPs;
    // address key -> foreign MACs in the order seen.
    QMap<QString, QStringList> lanConflictMap;
    QReadWriteLock lanConflictLock;
    QMap<QString, CgiConflictItem> cgiConflictMap;
    QReadWriteLock cgiConflictLock;

    DataHandler *dataHandler = nullptr;
    MsgUtil msgUtil;
    UtilitySearch *utilitySearch = nullptr;
    SettingUtil *settingUtil = nullptr;
};
