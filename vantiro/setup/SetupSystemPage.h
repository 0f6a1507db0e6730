#pragma once

#include "SetupPage.h"
#include "SupportListDownload.h"

#include <MsgStruct.h>
#include <Util.h>

#include <QByteArray>
#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>

class ClickableLabel;
class DesktopFileOpener;
class PTZControllerHandler;
class QAbstractButton;
class QComboBox;
class QEvent;
class QLabel;
class QLineEdit;
class QNetworkAccessManager;
class QNetworkReply;
class QPushButton;
class QTimer;
class SerialControllerSetup;
class QToolButton;
class StackedWidgetSetup;
class UserManualFiles;

// The setup area's system page: language, layout size, usage-data consent,
// the serial camera controller's life, the snapshot folder, the privacy page,
// the supported-model list download and the user manual.
class SetupSystemPage : public SetupPage
{
    Q_OBJECT

public:
    // Takes over formPage ("page_3" of the setup form; null when it failed to load).
    SetupSystemPage(QWidget *formPage, StackedWidgetSetup *frame, PTZControllerHandler *ptzController);
    ~SetupSystemPage() override;

    // ---- Set-up steps the frame runs in its order ----
    void connectActions();
    QList<QAbstractButton *> countedButtons() const;
    // The Enable/Disable lists of the consent and the controller.
    void initCombos();
    // Label colours, the language and resolution lists, their statistics.
    void initLanguageCombos();
    QList<QWidget *> fontWidgets() const;
    void retranslateTexts();
    // After a language change: the lists' texts and the stored language again.
    void retranslateLists();
    // The version and which controls the account may use.
    void initPage(bool admin);
    // The language list shows that language (none chosen, -1, shows English).
    void showLanguage(int language);
    // Deletes the dialogs still open (the frame goes).
    void closeDialogs();

    void setSnapshotFolderText(const QString &text);
    QString snapshotFolderText() const;

    // The serial controller (opened from the settings, its dialog, device changes).
    SerialControllerSetup *serialController() const { return controller; }
    // Administrators only: the controller's settings dialog.
    void handlePTZControllerSetting();

    // The user manual's files.
    UserManualFiles *manual() const { return manualFiles; }
    // What opens the manual with the desktop's PDF viewer.
    DesktopFileOpener *manualOpener() const { return manualViewer; }
    // The supported-model list's download.
    SupportListDownload *supportList() const { return supportListDownload; }

public slots:
    void updataSupportList();
    void downloadSupportListFinished(QNetworkReply *reply);
    void setSnapshotFolder();
    void changeLanguage(int index);
    void changeAppResolution(int index);
    void changeUserDataCollect(int index);
    void changePTZController(int index);
    void handleShowUserManual();
    void showPrivacyPolicy();

public:
    // The privacy page in the language of `localeName` ("ko_KR"), the English
    // one for a language it is not written in.
    static QUrl privacyPolicyUrl(const QString &localeName);

signals:
    // The snapshot folder of the logged-in account, for the main page.
    void requestDataChange(MsgStruct requestMsg);
    // The layout size was changed and stored: the program restarts its window.
    void appResolutionChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The snapshot folder field as wide as its path (never narrower than the form has it).
    void fitSnapshotFolderField();
    void connectSystemPageStatistics();
    void showSupportListTimeout();
    void showSupportListResult(SupportListDownload::Outcome outcome, const QString &detail,
                               const QStringList &missing);
    void sendSystemPick(const QString &suffix, const QString &status);
    // The manual was handed to the desktop: logged, and a box when no program took it.
    void showManualOpenResult(const QString &path, bool opened, const QString &detail);
    // false (with a log line) for an account that is not an administrator.
    bool allowAdminOnly(const char *method);

    StackedWidgetSetup *frame = nullptr;
    Util util;
    int dataCollectEnableIndex = 0;
    int dataCollectDisableIndex = 1;
    UserManualFiles *manualFiles = nullptr;
    DesktopFileOpener *manualViewer = nullptr;
    SupportListDownload *supportListDownload = nullptr;
    SerialControllerSetup *controller = nullptr;
    QPointer<QDialog> privacyDialog;
    int snapshotFolderMinimumWidth = 0;

    QLabel *labelVersion = nullptr;
    QLabel *labelVersionNum = nullptr;
    QLabel *labelLanguage = nullptr;
    QComboBox *comboLanguageSelection = nullptr;
    QLabel *labelResolutionSetting = nullptr;
    QComboBox *comboResolution = nullptr;
    QLabel *labelPTZCntroller = nullptr;
    QComboBox *comboBoxPTZController = nullptr;
    QPushButton *btnPTZController = nullptr;
    QLabel *labelUserDataCollect = nullptr;
    QComboBox *comboUserDataCollect = nullptr;
    ClickableLabel *labelPrivacyPolicy = nullptr;
    QLabel *labelSupportList = nullptr;
    QPushButton *btnUpdateSupportList = nullptr;
    QLabel *labelUserManual = nullptr;
    QPushButton *btnUserManual = nullptr;
    QLabel *labelSnapshotFolder = nullptr;
    QLineEdit *lineEditSnapshotFolder = nullptr;
    QToolButton *toolButtonSnapshotFolder = nullptr;
};
