#pragma once

#include <PTZDevice.h>

#include <LayoutUtil.h>
#include <Util.h>

#include <QDialog>
#include <QString>

class CgiUtil;
class QEvent;
class QGridLayout;
class QHBoxLayout;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QRect;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

// Guards the factory reset of one camera: the user types the camera's log-in
// account and password as stored in its device record, and only when both
// match exactly is the reset sent through the CGI front end. The maintenance
// page builds it per request, hands it the device and runs it with exec():
// 70 the reset was sent, 71 refused or cancelled, 0 closed by the title bar or
// Esc. The reset's outcome arrives as CgiUtil::getFactoryResetResult.
//
// The dialog refuses what the CGI front end would refuse (a device flagged as
// IP conflict, no main page active) itself, so 70 always means "sent". Typed
// texts are never logged. It names the camera (name and address) on a line of
// its own under the title. Return presses a button only when it has the focus
// (Tab): a stray Return never resets a camera. GUI thread only.
class DialogFactoryRest : public QDialog
{
    Q_OBJECT

public:
    static constexpr int ResultSent = 70;
    static constexpr int ResultCancelled = 71;

    explicit DialogFactoryRest(QWidget *parent = nullptr);
    ~DialogFactoryRest() override;

    void setDeviceData(const PTZDevice &device);
    // The typed texts (the maintenance page reads them after a run that did
    // not end with 70, for its own use only).
    QString getLoginAccount() const;
    QString getPassword() const;

    // For checks: whether the dialog holds the CGI front end.
    bool holdsCgiUtil() const { return cgiUtil != nullptr; }

protected:
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

public slots:
    // For the screen's geometryChanged (the opener connects it): fonts in the
    // new scale, fields cleared, placeholders again.
    void systemResolutionChange(QRect rect);

private slots:
    void pressOk();
    void pressCancel();

private:
    void findWidgets(QWidget *form);
    void connectStatisticsHooks();
    void applyTexts();
    void applyPlaceholders();
    // The line under the title that names the camera.
    void addCameraLine();
    void showCameraLine();
    void sendButtonClicked(const QString &suffix);
    // "(did=[..],cameraName[..] IP[..] )" of the device, for log lines.
    QString deviceLogText() const;

    PTZDevice device;
    CgiUtil *cgiUtil = nullptr;
    Util util;
    LayoutUtil layoutUtil;
    const QString gaPrefix = QStringLiteral("DialogFactoryReset");

    QVBoxLayout *verticalLayout = nullptr;
    QScrollArea *scrollArea = nullptr;
    QWidget *scrollAreaWidgetContents = nullptr;
    QVBoxLayout *verticalLayout_2 = nullptr;
    QLabel *labelTitleText = nullptr;
    QGridLayout *gridLayout = nullptr;
    QLineEdit *lineEditDevicePassword = nullptr;
    QLabel *labelDevicePasswordPic = nullptr;
    QLineEdit *lineEditDeviceLoginAccount = nullptr;
    QLabel *labelDeviceAccountPic = nullptr;
    QHBoxLayout *horizontalLayout = nullptr;
    QToolButton *toolButtonCancel = nullptr;
    QToolButton *toolButtonOK = nullptr;
    QLabel *labelCameraName = nullptr; // made here, not in the form
    int cameraLineMargins = 0;         // left and right of the line, as the fields'
};
