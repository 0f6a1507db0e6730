#pragma once

#include "LoginDialogFrame.h"

#include <QDialog>

class DBManager;
class PTZAccount;
class QGridLayout;
class QLabel;
class QLineEdit;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class Util;

// The first administrator's e-mail step: the address is entered twice and
// stored with the account; the dialog is accepted once it is stored.
class EmailSetting : public QDialog
{
    Q_OBJECT

public:
    EmailSetting(DBManager *db, Util *util, PTZAccount *account, QWidget *parent = nullptr);
    ~EmailSetting() override;

public slots:
    void comfirmAdminEmail();

private:
    void refuse(const QString &text, QLineEdit *field);

    LoginDialogFrame frame;
    QLabel *labelEmailSettingTitle = nullptr;
    QLineEdit *lineEditMail = nullptr;
    QLineEdit *lineEditMailConfirm = nullptr;
    QLabel *labelEmailSettingPic1 = nullptr;
    QLabel *labelEmailSettingPic2 = nullptr;
    QLabel *labelErrorMsg = nullptr;
    QToolButton *toolButtonSave = nullptr;

    DBManager *dbManager = nullptr;
    Util *util = nullptr;
    PTZAccount *account = nullptr;
};
