#pragma once

#include <BedInfo.h>
#include <HttpDouble.h>

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QPair>
#include <QString>
#include <QStringList>

// The hospital's ward web service as the Orvena adapter reaches it: the area
// list and the patients of each area, as JSON inside the XML string element
// the service sends, on port 80 of its own loopback address (in the test's
// private network). Bodies can be given whole for bad input; faults go to
// http(). Data may change while it serves.
class WardServiceDouble
{
public:
    static const QString AreaListPath;
    static const QString PatientListPath;

    explicit WardServiceDouble(const QString &address = QStringLiteral("127.0.0.7"));
    ~WardServiceDouble();

    bool start(QString *error = nullptr);
    // What goes into the configuration's HostName.
    QString hostName() const { return address.toString(); }
    HttpDouble &http() { return server; }

    // (code, name) in the order given.
    void setAreas(const QList<QPair<QString, QString>> &areas);
    void setAreaBody(const QByteArray &body);
    void setBeds(const QString &areaCode, const BedInfoList &beds);
    void setBedBody(const QString &areaCode, const QByteArray &body);

    // The service's wrapping of a JSON text.
    static QByteArray wrapped(const QByteArray &json);
    static QByteArray areaBody(const QList<QPair<QString, QString>> &areas);
    static QByteArray bedBody(const BedInfoList &beds);
    // The fault path of one area's patient list.
    static QString patientPathOf(const QString &areaCode);

    // The decoded pAreaCode of every patient request received, oldest first.
    QStringList patientRequestCodes() const;
    int areaRequestCount() const;

private:
    QHostAddress address;
    HttpDouble server;
    mutable QMutex mutex; // guards the bodies
    QByteArray areaListBody;
    QMap<QString, QByteArray> bedBodies;
};
