#pragma once

#include <PTZAccount.h>
#include <PrivateFiles.h>
#include <Util.h>

#include <QList>
#include <QMainWindow>
#include <QMutex>
#include <QString>

#include <memory>

class ClickableLabel;
class DBManager;
class DBUtil;
class DataHandler;
class DialogMainPage;
class DialogShowYesNoMessage;
class ForgotPassword;
class MsgHandler;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QScreen;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class SettingUtil;

// The program's main window: the log-in page, and the owner of everything that
// lives as long as the program (database, singletons, statistics thread, main
// page). Its destructor shuts the program down in a fixed order.
class Vantiro : public QMainWindow
{
    Q_OBJECT

public:
    // Waits of the constructor and destructor; tests shorten them before
    // creating a window.
    struct Timeouts
    {
        int systemQueryMs = 30000;  // each system-information query
        int gaCloseStepMs = 50;     // statistics thread: one wait step
        int gaCloseSteps = 100;     // statistics thread: number of steps
        int streamFreeStepMs = 200; // stream-freeing threads: one wait step
        int streamFreeSteps = 101;  // stream-freeing threads: number of steps
    };
    static void setTimeouts(const Timeouts &timeouts);
    static Timeouts timeouts();

    explicit Vantiro(QWidget *parent = nullptr);
    ~Vantiro() override;

    // The first log-in's usage-data question, set up as it is asked (its
    // answer is read from exec()).
    static std::unique_ptr<DialogShowYesNoMessage> makeConsentQuestion();

    bool checkAccountPassword(PTZAccount &input);
    void initLoginPage();
    void refreshAccountList();
    bool updateLastLogin(PTZAccount *account);
    void openMainPage();
    void closeMainPage();
    // Reports the program, system and layout to the log and the statistics.
    void collectSystemInfo();

    // For the program's checks and the tests.
    DialogMainPage *mainPageWindow() const { return mainPage; }
    ForgotPassword *forgotPasswordWindow() const { return forgotPasswordDialog; }
    PTZAccount *currentAccountRecord() const { return currentAccount; }
    PTZAccount loggedInAccountCopy() const { return loggedInAccount; }
    DBManager *databaseManager() const { return dbManager; }
    bool databaseUsable() const;

    // Tells the operator once, in a box over this window as soon as the event
    // loop runs, what the start found at the log folder's place `folder`:
    // another user's entry moved aside (the logs are written there again) or
    // left there (no log is written), or a level above the folder that
    // cannot be reached (no log is written; the level and why). Nothing for a
    // claim with none of these. Without a log it is said on stderr too.
    void tellLogFolderClaim(const QString &folder, const PrivateFiles::NameClaim &claim);

public slots:
    void startLogin();
    void forgotPassword();
    void enableLoginButn(QString input);
    void handleLogout();
    void handleClose();
    void handleAppResolutionChange();
    void systemResolutionChange(QRect geometry);
    void systemDPIChange(double dpi);

private slots:
    void sendButtonStatistics();

protected:
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void loadLoginForm();
    void askUserDataCollection();
    void showDatabaseFailure();
    void setDatabaseFailureText();
    // Puts the typing focus where the operator goes on: the account field
    // while it is empty, else the password field.
    void focusFirstEmptyField();
    // Centres the window on the available area of the screen.
    void centreOn(QScreen *target);
    void startNdiHandler();
    void stopNdiHandler();
    // Takes back what an older version left open to others in Documents/Braxel.
    void narrowOlderFolders();
    // Once the window is up: the database file found with a second name was
    // moved aside (its data kept there) and a new one is used.
    void tellDatabaseSetAside();

    // Form widgets.
    QWidget *form = nullptr;
    QScrollArea *scrollArea = nullptr;
    QWidget *scrollAreaWidgetContents = nullptr;
    QWidget *widget_2 = nullptr;
    QWidget *widget_bg = nullptr;
    QVBoxLayout *verticalLayout = nullptr;
    QVBoxLayout *verticalLayout_2 = nullptr;
    QVBoxLayout *verticalLayout_3 = nullptr;
    QVBoxLayout *verticalLayout_4 = nullptr;
    QGridLayout *gridLayout = nullptr;
    QHBoxLayout *horizontalLayout = nullptr;
    QLabel *labelLoginPic = nullptr;
    QLabel *labelLogin = nullptr;
    QLineEdit *lineEditUserName = nullptr;
    QLineEdit *lineEditPassword = nullptr;
    QLabel *labelUserName = nullptr;
    QLabel *labelPassword = nullptr;
    QLabel *labelMessageLogin = nullptr;
    QToolButton *toolButtonLogin = nullptr;
    ClickableLabel *labelFotgot = nullptr;

    QString pageName = QStringLiteral("LoginPage");
    DBManager *dbManager = nullptr;
    ForgotPassword *forgotPasswordDialog = nullptr;
    DialogMainPage *mainPage = nullptr;
    bool firstLogin = true;
    DataHandler *dataHandler = nullptr;
    QList<PTZAccount> accountList;
    Util util;
    PTZAccount *currentAccount = nullptr;
    PTZAccount loggedInAccount;
    DBUtil *dbUtil = nullptr;
    SettingUtil *settingUtil = nullptr;
    MsgHandler *msgHandler = nullptr;
    QMutex screenMutex;
    bool centerOnFirstResize = true;
};
