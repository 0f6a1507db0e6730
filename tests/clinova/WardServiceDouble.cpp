/*
 * Serves two GET routes over an HttpDouble, one for the area list and one for the patients of an
 * area. The setters replace stored bodies and the handlers read them on each request, both under
 * the mutex, so a change shows in the next answer. The request counters work afterwards from the
 * requests the server has kept.
 */
#include "WardServiceDouble.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QUrlQuery>

const QString WardServiceDouble::AreaListPath =
    QStringLiteral("/Pelnor_WS_TEST/WSTemp.asmx/getHisBedAreaList");
const QString WardServiceDouble::PatientListPath =
    QStringLiteral("/Pelnor_WS_TEST/WSTemp.asmx/getAreaPatientList");

namespace {
QString areaCodeOf(const HttpRequest &request)
{
    // The query is still percent-encoded here, so the code is decoded after it is picked out:
    // pAreaCode=A%201 gives "A 1". A request without the parameter gives an empty string.
    return QUrlQuery(QString::fromLatin1(request.rawQuery))
        .queryItemValue(QStringLiteral("pAreaCode"), QUrl::FullyDecoded);
}
} // namespace

WardServiceDouble::WardServiceDouble(const QString &hostAddress)
    : address(hostAddress), server(QStringLiteral("orvena"))
{
    // A request that comes before setAreas thus gets a well-formed empty list instead of an empty
    // body.
    areaListBody = areaBody({});
    server.addRoute("GET", AreaListPath, [this](const HttpRequest &) {
        QMutexLocker lock(&mutex);
        return HttpResponse::text(areaListBody);
    });
    server.addRoute("GET", PatientListPath, [this](const HttpRequest &request) {
        QMutexLocker lock(&mutex);
        // An area with no body set is answered with an empty list, not with an error.
        return HttpResponse::text(bedBodies.value(areaCodeOf(request), bedBody({})));
    });
}

WardServiceDouble::~WardServiceDouble()
{
    // The handlers use the mutex and the bodies, which are declared after the server and so
    // destroyed before it. Closing here ends the serving while they still exist.
    server.close();
}

bool WardServiceDouble::start(QString *error)
{
    // The port is fixed because hostName hands out the bare address, with no place for another
    // port.
    return server.listen(address, 80, error);
}

void WardServiceDouble::setAreas(const QList<QPair<QString, QString>> &areas)
{
    // The body is built before setAreaBody takes the lock, so the lock covers the assignment
    // alone.
    setAreaBody(areaBody(areas));
}

void WardServiceDouble::setAreaBody(const QByteArray &body)
{
    QMutexLocker lock(&mutex);
    areaListBody = body;
}

void WardServiceDouble::setBeds(const QString &areaCode, const BedInfoList &beds)
{
    setBedBody(areaCode, bedBody(beds));
}

void WardServiceDouble::setBedBody(const QString &areaCode, const QByteArray &body)
{
    QMutexLocker lock(&mutex);
    bedBodies.insert(areaCode, body);
}

QByteArray WardServiceDouble::wrapped(const QByteArray &json)
{
    // Puts the JSON into the string element as it stands, without escaping it for XML.
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<string xmlns=\"http://tempuri.org/\">" + json +
           "</string>";
}

QByteArray WardServiceDouble::areaBody(const QList<QPair<QString, QString>> &areas)
{
    QJsonArray list;
    for (const auto &area : areas)
        list.append(QJsonObject{{QStringLiteral("AREA_CODE"), area.first},
                                {QStringLiteral("AREA_NAME"), area.second}});
    return wrapped(
        QJsonDocument(QJsonObject{{QStringLiteral("returnList"), list}}).toJson(QJsonDocument::Compact));
}

QByteArray WardServiceDouble::bedBody(const BedInfoList &beds)
{
    QJsonArray list;
    for (const BedInfo &bed : beds)
        list.append(QJsonObject{{QStringLiteral("CHART_NO"), bed.chartNo},
                                {QStringLiteral("IPD_NO"), bed.ipdNo},
                                {QStringLiteral("BED_NO"), bed.bedNo},
                                {QStringLiteral("PATIENT_NAME"), bed.patientName}});
    return wrapped(
        QJsonDocument(QJsonObject{{QStringLiteral("returnList"), list}}).toJson(QJsonDocument::Compact));
}

QString WardServiceDouble::patientPathOf(const QString &areaCode)
{
    return PatientListPath + QStringLiteral("?pAreaCode=") + areaCode;
}

QStringList WardServiceDouble::patientRequestCodes() const
{
    QStringList codes;
    for (const HttpRequest &request : server.requests()) {
        // The path is compared without the query, so requests for all areas match here and differ
        // by the code that areaCodeOf reads.
        if (request.path == PatientListPath)
            codes << areaCodeOf(request);
    }
    return codes;
}

int WardServiceDouble::areaRequestCount() const
{
    int count = 0;
    for (const HttpRequest &request : server.requests())
        count += request.path == AreaListPath ? 1 : 0;
    return count;
}
