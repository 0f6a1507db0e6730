// The update configuration CamUpdate.cfg (families present, missing, refused
// URLs, an oversized file), the local package names and paths, and the version
// rule (dotted parts for family 6, the digits of the last part for the others).

#include "FirmwareFolders.h"
#include "FirmwareUpdateConfig.h"
#include "TestLogCapture.h"
#include "Util.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

std::vector<QString> familyKeys()
{
    std::vector<QString> keys;
    Util::getUpperCaseFamilyNames(keys);
    return keys;
}

// A complete configuration: every family with a version and a package URL.
QMap<QString, QPair<QString, QString>> completeConfig()
{
    QMap<QString, QPair<QString, QString>> groups;
    int n = 0;
    for (const QString &key : familyKeys()) {
        ++n;
        groups.insert(key, {QStringLiteral("1.0.%1").arg(n),
                            QStringLiteral("http://127.0.0.1:8080/VizUD/fw/%1_fw.zip").arg(key)});
    }
    return groups;
}

QByteArray configText(const QMap<QString, QPair<QString, QString>> &groups,
                      const QByteArray &extra = QByteArray())
{
    QByteArray text = "; update configuration\n[General]\nNote=ignored\n";
    for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
        text += "[" + it.key().toUtf8() + "]\n";
        if (!it.value().first.isNull())
            text += "Version=" + it.value().first.toUtf8() + "\n";
        if (!it.value().second.isNull())
            text += "Path=" + it.value().second.toUtf8() + "\n";
    }
    return text + extra;
}

} // namespace

class TstFirmwareUpdateConfig : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void parse_data();
    void parse();
    void unreadableFilesLeaveEveryFamilyMissing_data();
    void unreadableFilesLeaveEveryFamilyMissing();
    void parseKeepsDownloadState();
    void packageFileName_data();
    void packageFileName();
    void familyConfigOfModels();
    void compareVersion_data();
    void compareVersion();
    void compareDottedVersion_data();
    void compareDottedVersion();
    void lastVersionPart_data();
    void lastVersionPart();
    void folderLayout();

private:
    std::unique_ptr<QTemporaryDir> dir;
    QString instance;
    QString cfgPath;
};

void TstFirmwareUpdateConfig::init()
{
    dir.reset(new QTemporaryDir);
    QVERIFY(dir->isValid());
    instance = FirmwareFolders::createInstanceFolder(dir->filePath(QStringLiteral("FWDownload")));
    QVERIFY(!instance.isEmpty());
    cfgPath = FirmwareFolders::configPath(instance);
}

void TstFirmwareUpdateConfig::cleanup()
{
    dir.reset();
}

void TstFirmwareUpdateConfig::parse_data()
{
    using Groups = QMap<QString, QPair<QString, QString>>;
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("state");
    // Families expected without a URL (and so without a local path).
    QTest::addColumn<QStringList>("withoutUrl");
    // Families expected without a version.
    QTest::addColumn<QStringList>("withoutVersion");
    QTest::addColumn<QString>("logged");

    QTest::newRow("complete") << configText(completeConfig()) << 5 << QStringList() << QStringList()
                              << QString();

    Groups noSwiftPath = completeConfig();
    noSwiftPath[QStringLiteral("SW70")].second = QString();
    QTest::newRow("SW70 lacks its Path")
        << configText(noSwiftPath) << 6 << QStringList{"SW70"} << QStringList()
        << QStringLiteral("families without Version or Path: SW70");

    Groups fileUrl = completeConfig();
    fileUrl[QStringLiteral("KS10")].second = QStringLiteral("file:///etc/passwd");
    QTest::newRow("Path file:///etc/passwd")
        << configText(fileUrl) << 6 << QStringList{"KS10"} << QStringList()
        << QStringLiteral("[KS10] Path [file:///etc/passwd] refused");

    Groups noGroup = completeConfig();
    noGroup.remove(QStringLiteral("HR30"));
    noGroup.insert(QStringLiteral("hr30"), {QStringLiteral("9.9"), QStringLiteral("http://h/hr.zip")});
    QTest::newRow("group missing, lower-case name does not count")
        << configText(noGroup) << 6 << QStringList{"HR30"} << QStringList{"HR30"}
        << QStringLiteral("families without Version or Path: HR30");

    Groups emptyVersion = completeConfig();
    emptyVersion[QStringLiteral("FC40")].first = QStringLiteral("");
    QTest::newRow("empty Version") << configText(emptyVersion) << 6 << QStringList() << QStringList{"FC40"}
                                   << QStringLiteral("without Version or Path: FC40");

    Groups badUrls = completeConfig();
    badUrls[QStringLiteral("OS20")].second = QStringLiteral("ftp://127.0.0.1/os.zip");
    badUrls[QStringLiteral("MR50")].second = QStringLiteral("http://127.0.0.1/");
    badUrls[QStringLiteral("PL60")].second = QStringLiteral("http://127.0.0.1/fw/..");
    QTest::newRow("ftp, no file name, \"..\"")
        << configText(badUrls) << 6 << QStringList{"OS20", "MR50", "PL60"} << QStringList()
        << QStringLiteral("[MR50] Path");

    Groups credentials = completeConfig();
    credentials[QStringLiteral("OS20")].second =
        QStringLiteral("ftp://user:hunter2@127.0.0.1/os.zip?key=hunter2");
    QTest::newRow("refused URL logged without secrets")
        << configText(credentials) << 6 << QStringList{"OS20"} << QStringList()
        << QStringLiteral("[OS20] Path [ftp://127.0.0.1/os.zip] refused");
}

void TstFirmwareUpdateConfig::parse()
{
    QFETCH(QByteArray, text);
    QFETCH(int, state);
    QFETCH(QStringList, withoutUrl);
    QFETCH(QStringList, withoutVersion);
    QFETCH(QString, logged);

    QFile file(cfgPath);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();

    TestLogCapture log;
    const std::vector<QString> keys = familyKeys();
    const auto config = completeConfig();
    QVector<FirmwareFamilyEntry> families;
    QCOMPARE(FirmwareUpdateConfig::parseUpdateConfig(cfgPath, instance, keys, families), state);
    QCOMPARE(families.size(), 7);
    for (int i = 0; i < 7; ++i) {
        const QString &key = keys[size_t(i)];
        const FirmwareFamilyEntry &entry = families[i];
        if (withoutVersion.contains(key))
            QVERIFY2(entry.version.isEmpty(), qPrintable(key));
        else
            QCOMPARE(entry.version, config[key].first);
        if (withoutUrl.contains(key)) {
            QVERIFY2(entry.url.isEmpty(), qPrintable(key));
            QVERIFY2(entry.localPath.isEmpty(), qPrintable(key));
        } else {
            QCOMPARE(entry.url, config[key].second);
            QCOMPARE(entry.localPath, instance + key + QLatin1Char('/') + key + QStringLiteral("_fw.zip"));
        }
        QCOMPARE(entry.linkId, -1);
        QCOMPARE(entry.nextLogPercent, 10);
        QCOMPARE(entry.progressRow, -1);
    }
    if (!logged.isEmpty())
        QVERIFY2(!log.matching(logged).isEmpty(), qPrintable(log.texts().join('\n')));
    QVERIFY(log.matching(QStringLiteral("hunter2")).isEmpty());
}

void TstFirmwareUpdateConfig::unreadableFilesLeaveEveryFamilyMissing_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QString>("logged");
    // Valid groups first, then comment lines up to 2 MiB.
    QByteArray big = configText(completeConfig());
    const QByteArray comment = "; " + QByteArray(1000, 'c') + "\n";
    while (big.size() < 2 * 1024 * 1024)
        big += comment;
    QTest::newRow("2 MiB") << big << true << QStringLiteral("more than 1048576");
    QTest::newRow("no file") << QByteArray() << false << QStringLiteral("not a file");
    QTest::newRow("not INI") << QByteArray("\x00\x01\xff garbage [[[ ==", 18) << true
                             << QStringLiteral(
                                    "families without Version or Path: KS10,OS20,HR30,FC40,MR50,PL60,SW70");
}

void TstFirmwareUpdateConfig::unreadableFilesLeaveEveryFamilyMissing()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, exists);
    QFETCH(QString, logged);
    if (exists) {
        QFile file(cfgPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    TestLogCapture log;
    QVector<FirmwareFamilyEntry> families(7);
    for (FirmwareFamilyEntry &entry : families) {
        entry.version = QStringLiteral("stale");
        entry.url = QStringLiteral("http://stale/stale.zip");
    }
    QCOMPARE(FirmwareUpdateConfig::parseUpdateConfig(cfgPath, instance, familyKeys(), families), 6);
    for (const FirmwareFamilyEntry &entry : families) {
        QVERIFY(entry.version.isEmpty());
        QVERIFY(entry.url.isEmpty());
        QVERIFY(entry.localPath.isEmpty());
    }
    QVERIFY2(!log.matching(logged).isEmpty(), qPrintable(log.texts().join('\n')));
}

void TstFirmwareUpdateConfig::parseKeepsDownloadState()
{
    QFile file(cfgPath);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(configText(completeConfig()));
    file.close();
    QVector<FirmwareFamilyEntry> families(7);
    families[2].linkId = 42;
    families[2].downloaded = true;
    families[2].firmwarePath = QStringLiteral("/kept");
    families[2].progressRow = 3;
    QCOMPARE(FirmwareUpdateConfig::parseUpdateConfig(cfgPath, instance, familyKeys(), families), 5);
    QCOMPARE(families[2].linkId, 42);
    QVERIFY(families[2].downloaded);
    QCOMPARE(families[2].firmwarePath, QStringLiteral("/kept"));
    QCOMPARE(families[2].progressRow, 3);
}

void TstFirmwareUpdateConfig::packageFileName_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "http://127.0.0.1/VizUD/fw/KS10_v1.2.zip"
                           << "KS10_v1.2.zip";
    QTest::newRow("https, query dropped") << "https://dl.example/fw.zip?token=1#x"
                                          << "fw.zip";
    QTest::newRow("upper-case scheme") << "HTTP://dl.example/a.zip"
                                       << "a.zip";
    QTest::newRow("spaces and quotes") << "http://h/my%20%22fw%22%20file.zip"
                                       << "my__fw__file.zip";
    QTest::newRow("encoded slash") << "http://h/a%2F..%2F..%2Fetc%2Fpasswd"
                                   << "passwd";
    QTest::newRow("non-ASCII") << QString::fromUtf8("http://h/ü.zip") << "_.zip";
    QTest::newRow("file URL") << "file:///etc/passwd"
                              << "";
    QTest::newRow("ftp") << "ftp://h/a.zip"
                         << "";
    QTest::newRow("no host") << "http:///a.zip"
                             << "";
    QTest::newRow("no name") << "http://h/fw/"
                             << "";
    QTest::newRow("dot dot") << "http://h/fw/.."
                             << "";
    QTest::newRow("dot") << "http://h/fw/."
                         << "";
    QTest::newRow("relative") << "fw/a.zip"
                              << "";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("name too long") << "http://h/" + QString(300, 'a') + ".zip"
                                   << "";
}

void TstFirmwareUpdateConfig::packageFileName()
{
    QFETCH(QString, url);
    QFETCH(QString, name);
    QCOMPARE(FirmwareUpdateConfig::packageFileName(url), name);
}

void TstFirmwareUpdateConfig::familyConfigOfModels()
{
    QVector<FirmwareFamilyEntry> families(7);
    families[0].version = QStringLiteral("1.0.5");
    families[0].url = QStringLiteral("http://h/k.zip");
    families[6].version = QStringLiteral("2.1");
    // families[6] has no URL.

    QCOMPARE(FirmwareUpdateConfig::familyHasConfig(families, QStringLiteral("BX-K100")), 1);
    QCOMPARE(FirmwareUpdateConfig::familyHasConfig(families, QStringLiteral("bx-k110")), 1);
    QCOMPARE(FirmwareUpdateConfig::familyHasConfig(families, QStringLiteral("BX-S800")), 0);
    QCOMPARE(FirmwareUpdateConfig::familyHasConfig(families, QStringLiteral("BX-H400")), 0);
    QCOMPARE(FirmwareUpdateConfig::familyHasConfig(families, QStringLiteral("BX-Z990")), -1);
    QCOMPARE(FirmwareUpdateConfig::familyHasConfig(families, QString()), -1);
    QCOMPARE(FirmwareUpdateConfig::familyHasConfig(families, QStringLiteral("NDI")), -1);

    QCOMPARE(FirmwareUpdateConfig::serverVersionOf(families, QStringLiteral("BX-K200")),
             QStringLiteral("1.0.5"));
    QCOMPARE(FirmwareUpdateConfig::serverVersionOf(families, QStringLiteral("BX-S810")),
             QStringLiteral("2.1"));
    QCOMPARE(FirmwareUpdateConfig::serverVersionOf(families, QStringLiteral("BX-Z990")), QString());

    QCOMPARE(
        FirmwareUpdateConfig::compareVersion(families, QStringLiteral("BX-K100"), QStringLiteral("1.0.4")),
        6);
    QCOMPARE(FirmwareUpdateConfig::compareVersion(families, QStringLiteral("BX-S800"), QStringLiteral("2.1")),
             5);
    QCOMPARE(FirmwareUpdateConfig::compareVersion(families, QStringLiteral("BX-S800"), QStringLiteral("2.0")),
             6);
    // Family 6: more parts count as newer whatever their values.
    QCOMPARE(
        FirmwareUpdateConfig::compareVersion(families, QStringLiteral("BX-S800"), QStringLiteral("2.0.9")),
        5);
    QCOMPARE(FirmwareUpdateConfig::compareVersion(families, QStringLiteral("BX-H400"), QStringLiteral("1.0")),
             4);
    QCOMPARE(FirmwareUpdateConfig::compareVersion(families, QStringLiteral("BX-K100"), QString()), 3);
}

void TstFirmwareUpdateConfig::compareVersion_data()
{
    QTest::addColumn<int>("family");
    QTest::addColumn<QString>("camera");
    QTest::addColumn<QString>("server");
    QTest::addColumn<int>("result");
    QTest::newRow("6: fewer parts") << 6 << "1.2"
                                    << "1.2.1" << 6;
    QTest::newRow("6: 10 beats 9") << 6 << "1.2.10"
                                   << "1.2.9" << 5;
    QTest::newRow("6: equal") << 6 << "1.2.1"
                              << "1.2.1" << 5;
    QTest::newRow("6: more parts") << 6 << "1.2.1"
                                   << "1.2" << 5;
    QTest::newRow("6: smaller first part") << 6 << "1.9.9"
                                           << "2.0.0" << 6;
    QTest::newRow("6: text part counts as 0") << 6 << "1.a"
                                              << "1.1" << 6;
    QTest::newRow("2: only the last part counts") << 2 << "2.0.99"
                                                  << "1.0.100" << 6;
    QTest::newRow("2: non-digits dropped") << 2 << "1.0.12a"
                                           << "1.0.12" << 5;
    QTest::newRow("2: no digits is 0") << 2 << "1.0.abc"
                                       << "1.0.1" << 6;
    QTest::newRow("0: newer last part") << 0 << "1.0.3"
                                        << "1.0.4" << 6;
    QTest::newRow("0: same") << 0 << "v1.0.4"
                             << "1.0.4" << 5;
    QTest::newRow("0: camera ahead") << 0 << "1.0.5"
                                     << "1.0.4" << 5;
    QTest::newRow("5: digits around letters") << 5 << "1.2b3"
                                              << "1.24" << 6;
    QTest::newRow("1: a number too big to read is 0") << 1 << QString(400, '9') << "1.1" << 6;
    QTest::newRow("any: no camera version") << 3 << ""
                                            << "1.0" << 3;
    QTest::newRow("6: no camera version") << 6 << ""
                                          << "" << 3;
    QTest::newRow("any: nothing configured") << 4 << "1.0"
                                             << "" << 4;
    QTest::newRow("7: no family, last part") << 7 << "1.1"
                                             << "1.2" << 6;
}

void TstFirmwareUpdateConfig::compareVersion()
{
    QFETCH(int, family);
    QFETCH(QString, camera);
    QFETCH(QString, server);
    QFETCH(int, result);
    QCOMPARE(FirmwareUpdateConfig::compareVersion(family, camera, server), result);
}

void TstFirmwareUpdateConfig::compareDottedVersion_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<QString>("server");
    QTest::addColumn<bool>("atLeast");
    QTest::newRow("equal") << "1.2.3"
                           << "1.2.3" << true;
    QTest::newRow("empty parts dropped") << "1..2."
                                         << "1.2" << true;
    QTest::newRow("more parts") << "1.0.0.0"
                                << "9.9" << true;
    QTest::newRow("fewer parts") << "9.9"
                                 << "1.0.0" << false;
    QTest::newRow("first difference decides") << "2.0.0"
                                              << "1.9.9" << true;
    QTest::newRow("decimal, not text") << "1.10"
                                       << "1.9" << true;
    QTest::newRow("leading zeros") << "1.010"
                                   << "1.9" << true;
    QTest::newRow("no parts") << "..."
                              << "." << false;
    QTest::newRow("overflowing part is 0") << "1.99999999999999999999999"
                                           << "1.1" << false;
}

void TstFirmwareUpdateConfig::compareDottedVersion()
{
    QFETCH(QString, device);
    QFETCH(QString, server);
    QFETCH(bool, atLeast);
    QCOMPARE(FirmwareUpdateConfig::compareDottedVersion(device, server), atLeast);
}

void TstFirmwareUpdateConfig::lastVersionPart_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("part");
    QTest::newRow("three parts") << "1.0.12a"
                                 << "12a";
    QTest::newRow("trailing dot") << "1.2."
                                  << "2";
    QTest::newRow("one part") << "15"
                              << "15";
    QTest::newRow("only dots") << ".."
                               << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TstFirmwareUpdateConfig::lastVersionPart()
{
    QFETCH(QString, version);
    QFETCH(QString, part);
    QCOMPARE(FirmwareUpdateConfig::lastVersionPart(version), part);
}

void TstFirmwareUpdateConfig::folderLayout()
{
    QCOMPARE(FirmwareFolders::downloadRoot(),
             QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) +
                 QStringLiteral("/FWDownload/"));
    QVERIFY(instance.startsWith(dir->filePath(QStringLiteral("FWDownload/instance-"))));
    QVERIFY(instance.endsWith(QLatin1Char('/')));
    QCOMPARE(QFileInfo(instance).permissions() & (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup),
             QFile::Permissions());
    QCOMPARE(FirmwareFolders::configPath(instance), instance + QStringLiteral("CamUpdate.cfg"));
    QCOMPARE(FirmwareFolders::familyFolder(instance, QStringLiteral("SW70")),
             instance + QStringLiteral("SW70/"));
    QCOMPARE(FirmwareFolders::manualFolder(instance.chopped(1)), instance + QStringLiteral("Manual/"));

    // Two instances never share a folder; removing one leaves the other.
    const QString other = FirmwareFolders::createInstanceFolder(dir->filePath(QStringLiteral("FWDownload")));
    QVERIFY(!other.isEmpty());
    QVERIFY(other != instance);
    QVERIFY(QDir().mkpath(FirmwareFolders::manualFolder(instance)));
    QFile kept(other + QStringLiteral("CamUpdate.cfg"));
    QVERIFY(kept.open(QIODevice::WriteOnly));
    kept.close();
    // A link inside is removed, its target kept.
    QVERIFY(QFile::link(other, FirmwareFolders::manualFolder(instance) + QStringLiteral("link")));
    QVERIFY(FirmwareFolders::removeTree(instance));
    QVERIFY(!QFileInfo::exists(instance));
    QVERIFY(QFileInfo::exists(other + QStringLiteral("CamUpdate.cfg")));
}

QTEST_GUILESS_MAIN(TstFirmwareUpdateConfig)
#include "tst_firmwareupdateconfig.moc"
