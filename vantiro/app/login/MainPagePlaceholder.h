#pragma once

#include <Util.h>

#include <QWidget>

class CgiUtil;
class DBManager;
class QLabel;
class QPushButton;

// Stands in for the main page until that exists, with the same interface
// towards the log-in window: shows the logged-in account and offers log-out,
// a change of the window layout and close.
class MainPagePlaceholder : public QWidget
{
    Q_OBJECT

public:
    MainPagePlaceholder(DBManager *db, QWidget *parent = nullptr);
    ~MainPagePlaceholder() override;

    // Once per run, at the first log-in: logs every stored device and writes
    // back those whose texts held line breaks, posting each change on the bus.
    void correctDeviceDataAtLogin();
    static int correctionCount();
    // Clears mainPageActive first, so the CGI front end sends no ordinary
    // request from then on; then gives the front end's busy lock up to four
    // waits of 100 ms. False as soon as the lock is free.
    bool logoutProcess();

    QString shownAccountName() const;

public slots:
    void requestLogout();
    // Stores the layout (720 or 1080), logs out and announces the change.
    void requestLayoutChange(int resolution);

signals:
    void announceLogout();
    void announceClose();
    void emitAppResolutionChange();

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    DBManager *dbManager = nullptr;
    CgiUtil *cgiUtil = nullptr;
    Util util;
    QLabel *labelAccount = nullptr;
    QPushButton *buttonLogout = nullptr;
    QPushButton *buttonLayout = nullptr;
    QPushButton *buttonClose = nullptr;
    bool closing = false;
};
