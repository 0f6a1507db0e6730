#pragma once

#include <QObject>

// Process-wide publisher of database changes: the database manager marks each
// successful account, device and group write here and asks it to publish; it
// emits only when told to and clears the marks either way.
class DBNoticeUtil : public QObject
{
    Q_OBJECT

public:
    explicit DBNoticeUtil(QObject *parent = nullptr);
    ~DBNoticeUtil() override;

    void setInsertAccountFlag(bool value);
    void setUpdateAccountFlag(bool value);
    void setDeleteAccountFlag(bool value);
    void setInsertDeviceFlag(bool value);
    void setUpdateDeviceFlag(bool value);
    void setDeleteDeviceFlag(bool value);
    void setInsertGroupFlag(bool value);
    void setUpdateGroupFlag(bool value);
    void setDeleteGroupFlag(bool value);

    void clearChangeFlags();
    // Emits the marked changes when publish is true; clears all marks in any case.
    void noticeAllChanges(bool publish);

    // True when any of the nine marks is set (for checks).
    static bool anyFlagSet();

signals:
    void noticeInsertAccount();
    void noticeUpdateAccount();
    void noticeDeleteAccount();
    void noticeChangeAccount();
    void noticeInsertDevice();
    void noticeUpdateDevice();
    void noticeDeleteDevice();
    void noticeChangeDevice();
    void noticeInsertGroup();
    void noticeUpdateGroup();
    void noticeDeleteGroup();
    void noticeChangeGroup();
    void noticeChangeDeviceOrGroup();
};
