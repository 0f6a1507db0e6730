// A camera's MAC, model, firmware and NDI group as the two readers of the
// device and NDI information take them from a simulated camera: texts longer than a
// camera's fields hold, or with a control character, are refused as a
// malformed reply is (one log line, the record unchanged), and no line the
// answer gives the log is longer than the bound of a printable name or holds
// a control character, even for a reply of 400,000 control characters.

#include "CameraHttpServer.h"
#include "CgiLinkItem.h"
#include "CgiTestHarness.h"
#include "CgiTestKit.h"
#include "HeldFolder.h"
#include "LongTextCompare.h"
#include "ModelFamilies.h"
#include "SimCamera.h"
#include "TestLogCapture.h"

#include <QNetworkReply>
#include <QtTest>

#include <memory>

namespace {

struct Result
{
    CGI_FUNCTION_TYPE type;
    PTZDevice device;
    CgiErrorMsg error;
    qint64 linkId;
};

// A log line with a character that would break it or hide in a viewer.
bool hasControl(const QString &line)
{
    for (const QChar c : line) {
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Other_Format ||
            category == QChar::Separator_Line || category == QChar::Separator_Paragraph)
            return true;
    }
    return false;
}

} // namespace

// Stands in for the front end of the per-request reader: the item finds this
// slot by name.
class IdentitySink : public QObject
{
    Q_OBJECT

public:
    QList<Result> results;

public slots:
    void handleCgiResult(CGI_FUNCTION_TYPE type, PTZDevice device, CgiErrorMsg error, qint64 linkId)
    {
        results.append({type, device, error, linkId});
    }
    void getUploadProgressValue(qint64, int) {}
};

class TstCameraIdentityTexts : public QObject
{
    Q_OBJECT

private slots:
    void readersRefuseImplausibleTexts_data();
    void readersRefuseImplausibleTexts();
    void readersRefuseImplausibleNdiGroups_data();
    void readersRefuseImplausibleNdiGroups();

private:
    // The answer to one request of this kind (device or NDI information) read
    // by one reader: the per-request item or the front end's sender and
    // receiver.
    bool read(const QString &reader, const PTZDevice &device, PTZDevice *after, int *error,
              CGI_FUNCTION_TYPE type = CGI_DEVICE_INFO);
    IdentitySink sink;
};

void TstCameraIdentityTexts::readersRefuseImplausibleTexts_data()
{
    QTest::addColumn<QString>("reader");
    QTest::addColumn<int>("family");
    QTest::addColumn<QString>("mac");
    QTest::addColumn<QString>("firmware");
    QTest::addColumn<QString>("model");   // empty: the camera's own
    QTest::addColumn<QString>("refusal"); // empty: taken

    const QString mac = QStringLiteral("02:00:00:00:00:21");
    const QString controls = QString(200000, QChar(1));
    for (const QString &reader : {QStringLiteral("item"), QStringLiteral("receiver")}) {
        const auto row = [&reader](const char *name) -> QTestData & {
            return QTest::newRow(qPrintable(reader + QStringLiteral(": ") + QLatin1String(name))) << reader;
        };
        row("plausible storks") << 0 << mac << QString(148, QLatin1Char('9')) << QString() << QString();
        row("plausible cgi-bin") << 2 << QStringLiteral("02-00-00-00-00-21") << QStringLiteral("4.2")
                                 << QString(32, QLatin1Char('M')) << QString();
        row("long MAC") << 0 << mac + QStringLiteral(":00") << QStringLiteral("1.0") << QString()
                        << QStringLiteral("mac of 20 characters, longer than 17");
        row("long firmware") << 0 << mac << QString(149, QLatin1Char('9')) << QString()
                             << QStringLiteral("firmwareVer of 149 bytes, longer than 148");
        row("long model") << 2 << mac << QStringLiteral("4.2") << QString(33, QLatin1Char('M'))
                          << QStringLiteral("model of 33 bytes, longer than 32");
        row("a vertical tab in the model") << 2 << mac << QStringLiteral("4.2")
                                           << QStringLiteral("BX\x0b"
                                                             "FATAL")
                                           << QStringLiteral("model holds the control character U+000b");
        row("a next-line control in the firmware")
            << 0 << mac
            << QString::fromUtf8("1.0\xc2\x85"
                                 "FATAL")
            << QString() << QStringLiteral("firmwareVer holds the control character U+0085");
        row("an escape in the MAC") << 0 << QStringLiteral("\x1b[2J00:21") << QStringLiteral("1.0")
                                    << QString() << QStringLiteral("mac holds the control character U+001b");
        // As near the body limit as the camera: 400,000 controls.
        row("200,000 controls in MAC and firmware")
            << 0 << controls << controls << QString()
            << QStringLiteral("mac of 200000 characters, longer than 17");
    }
}

bool TstCameraIdentityTexts::read(const QString &reader, const PTZDevice &device, PTZDevice *after,
                                  int *error, CGI_FUNCTION_TYPE type)
{
    if (reader == QLatin1String("item")) {
        sink.results.clear();
        CgiLinkItem item(type, device, QString(), &sink, 100, false);
        item.setTimeouts(15000, 15000, 15000);
        item.startCgiLinkItem();
        QDeadlineTimer deadline(30000);
        while (sink.results.isEmpty() && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (!item.wait(QDeadlineTimer(30000)) || sink.results.size() != 1)
            return false;
        *after = sink.results.first().device;
        *error = sink.results.first().error.networkError;
        return true;
    }
    CgiTestHarness harness(0);
    harness.start();
    const qint64 link = harness.request(type, device);
    if (!harness.waitForResults(1, 30000))
        return false;
    const CgiTestHarness::Result result = harness.resultFor(link);
    *after = result.device;
    *error = result.error.networkError;
    return true;
}

void TstCameraIdentityTexts::readersRefuseImplausibleTexts()
{
    QFETCH(QString, reader);
    QFETCH(int, family);
    QFETCH(QString, mac);
    QFETCH(QString, firmware);
    QFETCH(QString, model);
    QFETCH(QString, refusal);

    const QString ownModel = QString::fromLatin1(ModelFamilies::families[family].models[0]);
    auto camera = CgiTestKit::startCamera(ownModel, 20, [&](CameraConfig &c) {
        c.mac = mac;
        c.firmware = firmware;
        if (!model.isEmpty())
            c.model = model; // the dialect stays the family's
    });
    QVERIFY(camera);
    PTZDevice device = CgiTestKit::deviceFor(*camera);
    device.cameraModel = ownModel;
    device.cameraMAC = QStringLiteral("02:00:00:00:00:99");
    device.firmwareVer = QStringLiteral("0.9");

    TestLogCapture logs;
    PTZDevice after;
    int error = -1;
    QVERIFY(read(reader, device, &after, &error));
    QCOMPARE(camera->http()->requestCount(), 1);

    const QString refused = QStringLiteral("deviceInput IP=[%1] refused: ").arg(device.cameraIP);
    if (refusal.isEmpty()) {
        QCOMPARE(error, 0);
        QCOMPARE(after.cameraMAC, mac);
        COMPARE_LONG_TEXT(after.firmwareVer, firmware);
        QCOMPARE(after.cameraModel, model.isEmpty() ? ownModel : model);
        QCOMPARE(logs.matching(refused), QStringList());
    } else {
        // Not taken: the reply counts as one the reader could not read.
        QCOMPARE(error, int(QNetworkReply::ServiceUnavailableError));
        QCOMPARE(after.cameraMAC, device.cameraMAC);
        COMPARE_LONG_TEXT(after.firmwareVer, device.firmwareVer);
        QCOMPARE(after.cameraModel, device.cameraModel);
        const QStringList lines = logs.matching(refused);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().endsWith(refused + refusal), qPrintable(lines.first()));
        QCOMPARE(logs.levelOf(lines.first()), 4);
    }
    // Every line stays one line of a bounded length: at most the three texts,
    // each cut to the bound, and the line's own words.
    const int longest = 3 * (HeldFolder::MaxPrintableBytes + 40) + 200;
    for (const QString &line : logs.texts()) {
        QVERIFY2(line.size() <= longest,
                 qPrintable(QStringLiteral("%1 characters: %2...").arg(line.size()).arg(line.left(200))));
        QVERIFY2(!hasControl(line), qPrintable(line.left(400)));
    }
}

// The NDI group a camera names goes through the same door: a name no camera
// could send (longer than 64 bytes, or with a control character) is refused
// with one line and no other, the record keeps its group, and the reply
// counts as one the reader could not read.
void TstCameraIdentityTexts::readersRefuseImplausibleNdiGroups_data()
{
    QTest::addColumn<QString>("reader");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("refusal"); // empty: taken

    for (const QString &reader : {QStringLiteral("item"), QStringLiteral("receiver")}) {
        const auto row = [&reader](const char *name) -> QTestData & {
            return QTest::newRow(qPrintable(reader + QStringLiteral(": ") + QLatin1String(name))) << reader;
        };
        row("studio") << QStringLiteral("studio") << QString();
        row("64 bytes") << QString(32, QChar(0xe9)) << QString();
        row("65 bytes") << QString(65, QLatin1Char('g'))
                        << QStringLiteral("ndiGroupName of 65 bytes, longer than 64");
        // Within the replies both readers take (the receiver cancels one of a
        // megabyte before reading it).
        row("200,000 bytes") << QString(200000, QLatin1Char('g'))
                             << QStringLiteral("ndiGroupName of 200000 bytes, longer than 64");
        row("a carriage return") << QStringLiteral("studio\rFATAL")
                                 << QStringLiteral("ndiGroupName holds the control character U+000d");
        row("an escape") << QStringLiteral("\x1b[2Kstudio")
                         << QStringLiteral("ndiGroupName holds the control character U+001b");
    }
}

void TstCameraIdentityTexts::readersRefuseImplausibleNdiGroups()
{
    QFETCH(QString, reader);
    QFETCH(QString, group);
    QFETCH(QString, refusal);

    // The cgi-bin family answers the NDI question with its group.
    const QString ownModel = QString::fromLatin1(ModelFamilies::families[2].models[0]);
    auto camera = CgiTestKit::startCamera(ownModel, 21, [&](CameraConfig &c) { c.ndiGroup = group; });
    QVERIFY(camera);
    PTZDevice device = CgiTestKit::deviceFor(*camera);
    device.cameraModel = ownModel;
    device.ndiGroupName = QStringLiteral("public");

    TestLogCapture logs;
    PTZDevice after;
    int error = -1;
    QVERIFY(read(reader, device, &after, &error, CGI_GET_NDI_INFO));
    QCOMPARE(camera->http()->requestCount(), 1);

    const QStringList refused = logs.matching(QStringLiteral("refused: "));
    if (refusal.isEmpty()) {
        QCOMPARE(error, 0);
        QCOMPARE(after.ndiGroupName, group);
        QCOMPARE(refused, QStringList());
        return;
    }
    QCOMPARE(error, int(QNetworkReply::UnknownContentError));
    QCOMPARE(after.ndiGroupName, device.ndiGroupName);
    QCOMPARE(refused.size(), 1);
    QVERIFY2(refused.first().endsWith(
                 QStringLiteral("deviceInput IP=[%1] refused: %2").arg(device.cameraIP, refusal)),
             qPrintable(refused.first()));
    QCOMPARE(logs.levelOf(refused.first()), 4);
    // The door's line is the reading's only word on it.
    QCOMPARE(logs.matching(QStringLiteral("replyNDIInfo Error")), QStringList());
}

QTEST_GUILESS_MAIN(TstCameraIdentityTexts)
#include "tst_cameraidentitytexts.moc"
