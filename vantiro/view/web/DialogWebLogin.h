#pragma once

#include "Util.h"

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QToolButton;

// Asks the operator for the account and password an NDI source's web page
// wants: OK closes with 70 and keeps the texts, Cancel with 71, the window's
// close button with 0.
class DialogWebLogin : public QDialog
{
    Q_OBJECT

public:
    static constexpr int ResultOk = 70;
    static constexpr int ResultCancel = 71;

    explicit DialogWebLogin(QWidget *parent = nullptr);
    ~DialogWebLogin() override;

    QString getAccount() const { return account; }
    QString getPassword() const { return password; }

public slots:
    void pressOk();
    void pressCancel();

private:
    void sendClicked(const QString &name) const;

    QString account;
    QString password;
    const QString gaName = QStringLiteral("DialogWebLogin");
    Util util;

    QLabel *labelTitleText = nullptr;
    QLineEdit *lineEditDeviceLoginAccount = nullptr;
    QLabel *labelDeviceAccountPic = nullptr;
    QLineEdit *lineEditDevicePassword = nullptr;
    QLabel *labelDevicePasswordPic = nullptr;
    QToolButton *toolButtonCancel = nullptr;
    QToolButton *toolButtonOK = nullptr;
};
