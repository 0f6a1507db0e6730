// Run by tst_rundemo through `scripts/run --demo --exec`, in the demo's place
// of Vantiro: checks from inside that the demo gives what a newcomer needs.
// Its HOME and runtime folder are the demo's, the database holds the four
// cameras, and each camera answers over the veth pair as the program talks to
// it: HTTP CGI with the stored account, VISCA, LAN discovery and RTSP video;
// the demo's NDI sources reach its Lumavex.
#include <CgiRequestBuilder.h>
#include <CgiFunctionType.h>
#include <PTZDevice.h>
#include <UtilitySearch.h>

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QUdpSocket>
#include <QtTest>

namespace {
struct Camera
{
    QString address;
    QString model;
};
const QList<Camera> cameras{{"10.70.0.2", "BX-K100"},
                            {"10.70.0.3", "BX-O300"},
                            {"10.70.0.4", "BX-H400"},
                            {"10.70.0.5", "BX-S800"}};
} // namespace

class DemoProbe : public QObject
{
    Q_OBJECT

private slots:
    void homeIsTheDemoHome()
    {
        const QString demoHome = qEnvironmentVariable("BRAXEL_DEMO_HOME");
        QVERIFY(!demoHome.isEmpty());
        QCOMPARE(QDir::homePath(), demoHome);
        QCOMPARE(qEnvironmentVariable("XDG_RUNTIME_DIR"), demoHome + "/runtime");
        QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation),
                 demoHome + "/.local/share");
        QCOMPARE(QFileInfo(demoHome).permissions() & 0x0077, QFileDevice::Permissions());
    }

    void databaseHoldsTheCameras()
    {
        const QString path = QDir::homePath() + "/.local/share/Vantiro/dbManagement/VantiroDB.db";
        QVERIFY2(QFile::exists(path), qPrintable(path));
        QStringList rows;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "probe");
            db.setDatabaseName(path);
            db.setConnectOptions("QSQLITE_OPEN_READONLY");
            QVERIFY(db.open());
            QSqlQuery query("SELECT cameraIP, cameraModel, loginAccount FROM Device ORDER BY cameraIP", db);
            while (query.next())
                rows << query.value(0).toString() + ' ' + query.value(1).toString() + ' ' +
                            query.value(2).toString();
        }
        QSqlDatabase::removeDatabase("probe");
        QStringList expected;
        for (const Camera &camera : cameras)
            expected << camera.address + ' ' + camera.model + " admin";
        QCOMPARE(rows, expected);
    }

    // Each camera answers the program's own device-information request in
    // its dialect, with the stored account, and names its model.
    void camerasAnswerHttpCgi()
    {
        QNetworkAccessManager manager;
        for (const Camera &camera : cameras) {
            PTZDevice device;
            device.cameraIP = camera.address;
            device.port = "80";
            device.loginAccount = "admin";
            device.password = "admin";
            device.cameraModel = camera.model;
            const CgiRequestBuilder::Plan plan = CgiRequestBuilder::planFor(CGI_DEVICE_INFO, device, 1);
            QVERIFY(plan.supportedKind && !plan.refused);
            QNetworkReply *reply = manager.get(CgiRequestBuilder::networkRequest(device, plan));
            QSignalSpy done(reply, &QNetworkReply::finished);
            QVERIFY(done.wait(20000));
            const QByteArray body = reply->readAll();
            QCOMPARE(reply->error(), QNetworkReply::NoError);
            QVERIFY2(body.contains(camera.model.toLatin1()), qPrintable(camera.address + ": " + body));
            delete reply;
        }
    }

    void camerasAnswerVisca()
    {
        // A power inquiry (81 09 04 00 FF) in a VISCA-over-IP inquiry frame.
        const QByteArray inquiry = QByteArray::fromHex("0110000500000001" "81090400ff");
        for (const Camera &camera : cameras) {
            QUdpSocket socket;
            QVERIFY(socket.bind(QHostAddress("10.70.0.1"), 0));
            QByteArray answer;
            for (int attempt = 0; attempt < 20 && answer.isEmpty(); ++attempt) {
                socket.writeDatagram(inquiry, QHostAddress(camera.address), 52381);
                if (socket.waitForReadyRead(1000)) {
                    answer.resize(int(socket.pendingDatagramSize()));
                    socket.readDatagram(answer.data(), answer.size());
                }
            }
            // "90 50 02 FF": on.
            QVERIFY2(answer.endsWith(QByteArray::fromHex("905002ff")),
                     qPrintable(camera.address + ": " + answer.toHex(' ')));
        }
    }

    void discoveryFindsTheCameras()
    {
        UtilitySearch::setSendInterval(1000);
        UtilitySearch *search = UtilitySearch::acquire();
        search->startSearch();
        auto found = [search] {
            QStringList addresses;
            for (const UtilitySearchCamInfo &info : search->foundList())
                addresses << info.ipAdr;
            addresses.sort();
            return addresses;
        };
        QStringList expected;
        for (const Camera &camera : cameras)
            expected << camera.address;
        QTRY_COMPARE_WITH_TIMEOUT(found(), expected, 30000);
        search->stopSearch();
        UtilitySearch::release();
    }

    // The demo's Lumavex gets the demo's NDI sources, and one of them is of
    // a maker other than the program's own (Auto Search leaves those out)
    // and public, so that Auto Search lists it without any setting.
    void ndiSourcesForAutoSearch()
    {
        const QString scenario = qEnvironmentVariable("BRAXEL_NDI_SCENARIO");
        QVERIFY(scenario.endsWith("platform/ndiruntime/demo-scenario.json"));
        QFile file(scenario);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(scenario));
        const QJsonArray sources =
            QJsonDocument::fromJson(file.readAll()).object().value("sources").toArray();
        QStringList listed;
        for (const QJsonValue &value : sources) {
            const QJsonObject source = value.toObject();
            const QString name = source.value("name").toString();
            if (source.value("groups").toArray().isEmpty() && name.contains(" (") &&
                name.left(name.indexOf(" (")) != QLatin1String("BRAXEL"))
                listed << name;
        }
        QVERIFY2(!listed.isEmpty(), qPrintable(scenario));
    }

    void camerasStreamRtsp()
    {
        for (const Camera &camera : cameras) {
            QProcess probe;
            probe.start("ffprobe", {"-v", "error", "-rtsp_transport", "tcp", "-select_streams", "v:0",
                                    "-show_entries", "stream=codec_name", "-of", "csv=p=0",
                                    "rtsp://admin:admin@" + camera.address + ":554/live_st1"});
            QVERIFY(probe.waitForFinished(60000));
            QCOMPARE(QString::fromUtf8(probe.readAllStandardOutput()).trimmed(), QString("h264"));
        }
    }
};

QTEST_GUILESS_MAIN(DemoProbe)
#include "demo_probe.moc"
