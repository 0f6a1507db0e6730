#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;

// The user manual's files for the setup area's system page: the manual folder
// holds only the manual in use (the program's own copy until a newer one is
// fetched), and a newer manual is fetched from the service server. No widgets.
class UserManualFiles : public QObject
{
    Q_OBJECT

public:
    explicit UserManualFiles(QObject *parent = nullptr);

    // Loads the system page's resources (the program's manual, the privacy page) once.
    static void ensureResources();
    // A [Server] setting without trailing slashes; empty while not configured.
    static QString serverSetting(const char *key);

    static QString userManualFolder();
    // The download address ([Server] settings); empty while not configured.
    static QString userManualUrl();
    // The manual's file name in a Content-Disposition value: the plain
    // filename= parameter, unquoted, without further parameters, base name
    // only; empty when there is none or it is not a plain "*.pdf" name.
    static QString userManualFileName(const QByteArray &contentDisposition);

    void initUserManualFolder();
    QString getLastUserManualName();
    bool isNewerUserManual(QString name);
    // The manual in use; the program's own copy when it is missing.
    QString getUserManualPath();
    // Copies the program's own manual into the manual folder, also over an
    // older copy of it (an earlier version of the program).
    void getDefaultUserManualFile();
    QString defaultUserManualName() const { return defaultManualName; }
    QString currentUserManualName() const { return currentManualName; }

public slots:
    void downloadLastUserManual();
    void downloadUserManualFinished(QNetworkReply *reply);

private:
    const QString defaultManualName = QStringLiteral("Vantiro_UM_EN_2022.06.06.pdf");
    QString currentManualName = defaultManualName;
    QNetworkAccessManager *manualNetworkManager = nullptr;
    QNetworkReply *manualReply = nullptr;
};
