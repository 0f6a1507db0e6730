#pragma once

#include <QMetaType>
#include <QString>

// One user account of the program. A plain copyable value; a default-constructed
// account is the default administrator.
class PTZAccount
{
public:
    // The name (and initial password) of the default administrator account.
    static constexpr const char *DefaultAccountName = "qelvo";
    static constexpr int AdminType = 0;

    PTZAccount();

    int aid = 0;
    QString userName;
    QString password;
    QString email;
    int type = AdminType;
    QString ownGroup;
    QString ownCamera;
    QString lastLogin;
    QString snapshotFolder;

    bool hasId(int id) const { return aid == id; }
    bool hasUserName(const QString &name) const { return userName == name; }

    // Only type 0 is an administrator: every other value, known or not, is an
    // ordinary user, so an unexpected type never grants administrator rights.
    bool isAdmin() const { return type == AdminType; }
    bool isOrdinaryUser() const { return !isAdmin(); }
    // "Admin" or "User", as the statistics and the user tables show it.
    QString typeText() const;

    // The folder a new account's snapshots go to: the first Documents location
    // + "/Braxel/Vantiro/Picture/".
    static QString defaultSnapshotFolder();
};

Q_DECLARE_METATYPE(PTZAccount)
