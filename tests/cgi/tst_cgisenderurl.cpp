// Addresses, authorization and logged URLs of the sender's requests: the
// address names the camera's host only, the header is the camera's own Basic
// credentials, and logged URLs never carry a password.
#include "CgiFunctionType.h"
#include "CgiRequestBuilder.h"
#include "PTZDevice.h"

#include <QtTest>

class TestCgiSenderUrl : public QObject
{
    Q_OBJECT

private slots:
    void cameraUrl_data();
    void cameraUrl();
    void authorizationValue();
    void redactedUrl_data();
    void redactedUrl();
    void webuiLoginQueryIsEncoded();
    void randomNumberWhereThePathAsksForIt();
};

void TestCgiSenderUrl::cameraUrl_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected"); // empty: invalid

    QTest::newRow("ip and path") << "127.0.0.2"
                                 << "80"
                                 << "/storks/?cmd=get_sys_stat"
                                 << "http://127.0.0.2:80/storks/?cmd=get_sys_stat";
    QTest::newRow("bare address") << "127.0.0.2"
                                  << "8080"
                                  << ""
                                  << "http://127.0.0.2:8080";
    QTest::newRow("host name") << "cam-1.local"
                               << "80"
                               << "/cgi-bin"
                               << "http://cam-1.local:80/cgi-bin";
    QTest::newRow("query kept as written") << "10.0.0.5"
                                           << "80"
                                           << "/webui?Set=reboot,3,1&1"
                                           << "http://10.0.0.5:80/webui?Set=reboot,3,1&1";
    QTest::newRow("cgi-bin push") << "10.0.0.5"
                                  << "80"
                                  << "/cgi-bin?OnePush=!"
                                  << "http://10.0.0.5:80/cgi-bin?OnePush=!";
    QTest::newRow("port with blanks") << "10.0.0.5"
                                      << " 81 "
                                      << ""
                                      << "http://10.0.0.5:81";
    // An address must not move the request (and its credentials) elsewhere.
    QTest::newRow("address with path") << "evil.example/x"
                                       << "80"
                                       << "/cgi-bin"
                                       << "";
    QTest::newRow("address with user info") << "user@evil.example"
                                            << "80"
                                            << "/cgi-bin"
                                            << "";
    QTest::newRow("address with fragment") << "evil.example#"
                                           << "80"
                                           << "/cgi-bin"
                                           << "";
    QTest::newRow("address with port") << "evil.example:81"
                                       << "80"
                                       << "/cgi-bin"
                                       << "";
    QTest::newRow("empty address") << ""
                                   << "80"
                                   << "/cgi-bin"
                                   << "";
    QTest::newRow("port not a number") << "10.0.0.5"
                                       << "http"
                                       << ""
                                       << "";
    QTest::newRow("port zero") << "10.0.0.5"
                               << "0"
                               << ""
                               << "";
    QTest::newRow("port too large") << "10.0.0.5"
                                    << "70000"
                                    << ""
                                    << "";
}

void TestCgiSenderUrl::cameraUrl()
{
    QFETCH(QString, address);
    QFETCH(QString, port);
    QFETCH(QString, path);
    QFETCH(QString, expected);
    PTZDevice device;
    device.cameraIP = address;
    device.port = port;
    const QUrl url = CgiRequestBuilder::cameraUrl(device, path);
    if (expected.isEmpty()) {
        QVERIFY2(!url.isValid() || url.isEmpty(), qPrintable(url.toString()));
        return;
    }
    QVERIFY(url.isValid());
    QCOMPARE(url.toString(QUrl::FullyEncoded), expected);
    QCOMPARE(url.host(), address);
}

void TestCgiSenderUrl::authorizationValue()
{
    PTZDevice device;
    device.loginAccount = QStringLiteral("admin");
    device.password = QStringLiteral("p:w\u00e9");
    QCOMPARE(CgiRequestBuilder::authorizationValue(device),
             QByteArray("Basic ") + QStringLiteral("admin:p:w\u00e9").toLocal8Bit().toBase64());
}

void TestCgiSenderUrl::redactedUrl_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("expected");
    QTest::newRow("webui log-in probe") << "http://10.0.0.5:80/webui?Authenticate=s3cret&_=123"
                                        << "http://10.0.0.5:80/webui?Authenticate=***&_=123";
    QTest::newRow("any case, last value") << "http://h/x?a=1&PASSWORD=abc"
                                          << "http://h/x?a=1&PASSWORD=***";
    QTest::newRow("pwd and passwd") << "http://h/x?pwd=1&passwd=2&user=u"
                                    << "http://h/x?pwd=***&passwd=***&user=u";
    QTest::newRow("pass") << "http://h/x?user=u&pass=abc&passive=1&bypass=2"
                          << "http://h/x?user=u&pass=***&passive=1&bypass=2";
    QTest::newRow("user info") << "http://admin:s3cret@10.0.0.5/x"
                               << "http://admin:***@10.0.0.5/x";
    QTest::newRow("nothing secret") << "http://10.0.0.5:80/cgi-bin?OnePush=!"
                                    << "http://10.0.0.5:80/cgi-bin?OnePush=!";
    QTest::newRow("key holding password") << "http://h/x?newPassword=abc&x=1"
                                          << "http://h/x?newPassword=***&x=1";
    QTest::newRow("key inside another word") << "http://h/x?myAuthenticate=1"
                                             << "http://h/x?myAuthenticate=1";
}

void TestCgiSenderUrl::redactedUrl()
{
    QFETCH(QString, url);
    QFETCH(QString, expected);
    QCOMPARE(CgiRequestBuilder::redactedUrl(url), expected);
    QCOMPARE(CgiRequestBuilder::redactedUrl(QUrl(url)), expected);
}

void TestCgiSenderUrl::webuiLoginQueryIsEncoded()
{
    PTZDevice device;
    device.cameraIP = QStringLiteral("10.0.0.5");
    device.cameraModel = QStringLiteral("BX-O300");
    device.password = QStringLiteral("a&b#c%d");
    const CgiRequestBuilder::Plan plan = CgiRequestBuilder::planFor(CGI_AUTHENTICATION_QUERY, device, 77);
    QCOMPARE(plan.pathAndQuery, QStringLiteral("/webui?Authenticate=a%26b%23c%25d&_=77"));
    const QUrl url = CgiRequestBuilder::cameraUrl(device, plan.pathAndQuery);
    QCOMPARE(url.query(QUrl::FullyDecoded), QStringLiteral("Authenticate=a&b#c%d&_=77"));
    QVERIFY(url.fragment().isEmpty());
    QVERIFY(!CgiRequestBuilder::redactedUrl(url).contains(QStringLiteral("a%26b")));
}

void TestCgiSenderUrl::randomNumberWhereThePathAsksForIt()
{
    PTZDevice webui;
    webui.cameraModel = QStringLiteral("BX-O300");
    PTZDevice cgiBin;
    cgiBin.cameraModel = QStringLiteral("BX-H400");
    QCOMPARE(CgiRequestBuilder::planFor(CGI_FACTORY_RESET, webui, 4294967295u).pathAndQuery,
             QStringLiteral("/webui?OnePush=C_DEFAULT&4294967295"));
    QCOMPARE(CgiRequestBuilder::planFor(CGI_GET_FRAME_RATE, cgiBin, 5).pathAndQuery,
             QStringLiteral("/cgi-bin?Get=vdo_net_stm_fr,3"));
    QCOMPARE(CgiRequestBuilder::planFor(CGI_GET_STREAM_MODE, cgiBin, 5).pathAndQuery,
             QStringLiteral("/cgi-bin?Get=sys_vdo_mode&_=5"));
    QVERIFY(!CgiRequestBuilder::planFor(CGI_UPLOAD_FIRMWARE, cgiBin, 5).supportedKind);
    QVERIFY(!CgiRequestBuilder::planFor(8, cgiBin, 5).supportedKind);
}

QTEST_GUILESS_MAIN(TestCgiSenderUrl)
#include "tst_cgisenderurl.moc"
