/*
 * Drives GoogleAnalyticsManager from its send calls to the wire and checks three results: the HTTP
 * requests a local service double receives, the rows in the SQLite queue file, and the captured
 * log lines. An event goes out in two forms, a GA4 JSON body to /mp/collect and a legacy text body
 * to /collect; the legacy form is the one kept in the queue file until the server confirms it.
 * Settings, consent, queue file and double are renewed by init() before a test function or data
 * row runs. The usual order is to prepare settings and faults, start a manager, wait for the
 * requests, wait until no upload is running, close the manager and then judge the queue file.
 */
#include "TestCertificate.h"
#include "TestLogCapture.h"

#include <GoogleAnalyticsManager.h>
#include <HttpDouble.h>
#include <NotifyTls.h>
#include <Util.h>

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTcpServer>
#include <QtTest>

// QtTest runs the private slots by name and pairs a test with the slot of the same name plus
// _data. The helpers sit outside the slots section so that they are not taken for tests. One
// object serves the whole run, so what a test leaves in the fields, the settings or the
// certificate list would reach the next one without init() and cleanup().
class TstGoogleAnalytics : public QObject
{
    Q_OBJECT

    TestLogCapture capture;
    // Owned here and replaced by startServiceAt(); null after cleanup() or an explicit reset.
    // Pointers into it do not survive a restart of the service.
    QScopedPointer<HttpDouble> service;
    // Expected user_id of the GA4 bodies. It is filled once in initTestCase(), with the fallback
    // for a machine without a host name.
    QString hostName;
    // Request target for the built-in identity. It must agree with the defaults that
    // clientIdIsRandomAndKept() checks, and it holds for tests that leave measureId and api_secret
    // unset.
    const QString ga4Target =
        QStringLiteral("/mp/collect?measurement_id=G-KQWMDXAZPL&api_secret=Qm7rKd3wEb_Z8yHnLc5tVa");

    // The collection service double on 127.0.0.3: GA4 answers 204, legacy 200.
    void startService(bool tls = false, TestCertificate *cert = nullptr)
    {
        // Port 0 lets the system pick a free port, so parallel runs do not collide. The real
        // number is known once the service listens.
        startServiceAt(QHostAddress(QStringLiteral("127.0.0.3")), 0, tls, cert);
    }
    void startServiceAt(const QHostAddress &address, quint16 port, bool tls = false,
                        TestCertificate *cert = nullptr)
    {
        // reset() destroys the previous double before listen() is called below, so its port is
        // free again if the caller asks for the same one.
        service.reset(new HttpDouble(QStringLiteral("ga")));
        service->addRoute("POST", QStringLiteral("/mp/collect"),
                          [](const HttpRequest &) { return HttpResponse::text(QByteArray(), 204); });
        service->addRoute("POST", QStringLiteral("/collect"),
                          [](const HttpRequest &) { return HttpResponse::text("GIF89a", 200); });
        // TLS is set up before listening so that the first connection already meets it. With tls
        // true, cert must not be null, as it is dereferenced here.
        if (tls) {
            QString error;
            QVERIFY2(service->setTls(cert->certificateFile(), cert->keyFile(), &error), qPrintable(error));
        }
        QVERIFY(service->listen(address, port));
        // Written after listen() because the base URL contains the port, which with port 0 does
        // not exist earlier. Both keys point to the double so that both forms of an event arrive
        // there. A manager must be created after this to pick up the address.
        Util::writeSettingString(QStringLiteral("GoogleAnalytics"), QStringLiteral("collectUrl"),
                                 service->baseUrl());
        Util::writeSettingString(QStringLiteral("GoogleAnalytics"), QStringLiteral("collectUrl_U"),
                                 service->baseUrl());
    }
    static void setConsent(int value)
    {
        // The temporary QSettings is destroyed at the end of the statement, which writes the value
        // out, so a later read finds it. This store is separate from the settings file that Util
        // writes, so removing that file in init() does not reset consent.
        QSettings(QSettings::NativeFormat, QSettings::UserScope, "Braxel", "Vantiro")
            .setValue("UserDataCollectAgree", value);
    }
    // Uploads that should succeed get a limit no loaded machine reaches.
    static GoogleAnalyticsManager *newManager(int uploadTimeoutMs = 10000)
    {
        // The caller owns the manager and hands it to closeManager(). It is not started here, so a
        // test can still change limits or inspect it before its thread runs.
        auto *manager = new GoogleAnalyticsManager;
        manager->setUploadTimeoutMs(uploadTimeoutMs);
        manager->setCloseWaits(10, 200);
        return manager;
    }
    static void closeManager(GoogleAnalyticsManager *manager)
    {
        // readyToClose() comes first to let the running thread wind down while the object is still
        // whole; the destructor then cancels what is left. Tests compare the final queue rows
        // after this call, when the manager can no longer change them.
        manager->readyToClose();
        delete manager;
    }

    // Direct access to the queue file, on this thread's own connection.
    struct QueueFile
    {
        // A connection name of its own keeps this apart from the manager's GADatabase connection.
        // Qt allows a connection to be used only in the thread that created it, so the two sides
        // share the file and not the connection.
        QString name = QStringLiteral("tst_queue");
        QueueFile()
        {
            // SQLite creates a missing file but not a missing folder, so the folder has to exist
            // before open().
            QDir().mkpath(QFileInfo(GoogleAnalyticsManager::databasePath()).path());
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(GoogleAnalyticsManager::databasePath());
            db.open();
        }
        // removeDatabase() needs all handles and queries on the connection to be gone. That holds
        // because db() returns a temporary and the queries are locals of their methods; storing
        // either one in a member would break it.
        ~QueueFile() { QSqlDatabase::removeDatabase(name); }
        QSqlDatabase db() const { return QSqlDatabase::database(name); }
        void seed(int first, int last)
        {
            // Writes the rows first to last, both included, as legacy hits whose ev equals their
            // uid. A test can so tell from a request body which row it came from: uid 201 is sent
            // with ev=201.
            QSqlQuery q(db());
            q.exec("CREATE TABLE IF NOT EXISTS GAData ( uid INTEGER PRIMARY KEY,data TEXT)");
            // One transaction around the loop makes SQLite commit once instead of once per row,
            // which matters for 1200 rows.
            db().transaction();
            q.prepare("INSERT INTO GAData (uid, data) VALUES (?, ?)");
            for (int uid = first; uid <= last; ++uid) {
                // Positional binding: the values must be added in the order of the question marks,
                // uid and then data, again for each exec().
                q.addBindValue(uid);
                q.addBindValue(
                    QStringLiteral(
                        "v=1&t=event&tid=UA-74190853-2&cid=cid-1&ec=ButtonClicked&ea=Old&el=&ev=%1")
                        .arg(uid));
                q.exec();
            }
            db().commit();
        }
        QList<int> uids() const
        {
            // Ascending order makes the list comparable with a literal one. A missing table makes
            // the query fail and yields an empty list, so an empty result means either no rows or
            // no table yet.
            QList<int> result;
            QSqlQuery q(db());
            q.exec("SELECT uid FROM GAData ORDER BY uid");
            while (q.next())
                result << q.value(0).toInt();
            return result;
        }
        QString data(int uid) const
        {
            QSqlQuery q(db());
            q.prepare("SELECT data FROM GAData WHERE uid = ?");
            q.addBindValue(uid);
            q.exec();
            // An unknown uid gives a null string, not an error.
            return q.next() ? q.value(0).toString() : QString();
        }
    };

    QList<HttpRequest> requestsTo(const QString &path) const
    {
        QList<HttpRequest> result;
        // The path is compared whole, so "/collect" does not also pick up "/mp/collect". The
        // result is a copy in the order the double recorded the requests, and it stays valid after
        // clearRequests().
        for (const HttpRequest &r : service->requests()) {
            if (r.path == path)
                result << r;
        }
        return result;
    }
    bool waitForRequestsTo(const QString &path, int count, int timeoutMs = 15000)
    {
        // Keeps the event loop running while it polls. It is satisfied by count or more, counted
        // since the last clearRequests() or service start, so a test that needs an exact number
        // has to compare it separately. Arrival at the service does not mean the manager has
        // handled the answer; for that, tests wait on runningUploads().
        return QTest::qWaitFor([&] { return requestsTo(path).size() >= count; }, timeoutMs);
    }
    QString ga4Body(const QString &name, const QString &params) const
    {
        // The three-argument arg() replaces all markers in one pass, so a percent sign followed by
        // a digit inside name or params is not taken for another marker. params is the ready JSON
        // text between the braces, for example "Time":42.
        return QStringLiteral("{\"client_id\":\"cid-1\",\"user_id\":\"%1\",\"non_personalized_ads\":false,"
                              "\"events\":[{\"name\":\"%2\",\"params\":{%3}}]}")
            .arg(hostName, name, params);
    }

private slots:
    void initTestCase()
    {
        // Set before any test touches a path or a setting, because Qt derives standard locations
        // from these two names.
        QCoreApplication::setOrganizationName(QString());
        QCoreApplication::setApplicationName(QStringLiteral("Vantiro"));
        hostName = QSysInfo::machineHostName();
        if (hostName.isEmpty())
            hostName = QStringLiteral("DefaultUser");
        capture.attach();
    }
    void cleanupTestCase() { capture.detach(); }
    void init()
    {
        // The order matters: the old settings go first, as the client id and the service address
        // are written into the new file afterwards. The fixed client id makes the expected bodies
        // predictable. The log is cleared last so that lines from the setup are not counted by a
        // test.
        QFile::remove(Util::getSystemSettingPath());
        QFile::remove(GoogleAnalyticsManager::databasePath());
        Util::writeSettingString(QStringLiteral("GoogleAnalytics"), QStringLiteral("clientId"),
                                 QStringLiteral("cid-1"));
        setConsent(1);
        startService();
        capture.clear();
    }
    void cleanup()
    {
        // The extra certificates are global to the process, so they are taken back here; otherwise
        // a test after the HTTPS one would start with a certificate it did not ask for.
        service.reset();
        NotifyTls::setExtraCaCertificates({});
    }

    void builders_data()
    {
        // For "string" and "number" the params column is the text to append to; for "safe" it is
        // the whole input, and key and value stay unused.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("params");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("string first") << "string"
                                      << ""
                                      << "Status"
                                      << "Enable"
                                      << "\"Status\":\"Enable\"";
        QTest::newRow("string appended") << "string"
                                         << "\"Time\":3"
                                         << "ModelName"
                                         << "BX-K100"
                                         << "\"Time\":3,\"ModelName\":\"BX-K100\"";
        QTest::newRow("string escaped") << "string"
                                        << ""
                                        << "Status"
                                        << "a\"b\\c\nd"
                                        << "\"Status\":\"a\\\"b\\\\c\\nd\"";
        QTest::newRow("number first") << "number"
                                      << ""
                                      << "Time"
                                      << "42"
                                      << "\"Time\":42";
        QTest::newRow("number appended") << "number"
                                         << "\"Status\":\"x\""
                                         << "Number"
                                         << "-7"
                                         << "\"Status\":\"x\",\"Number\":-7";
        QTest::newRow("safe label empty") << "safe"
                                          << ""
                                          << ""
                                          << ""
                                          << "";
        // The label loses the quotes, a colon becomes an equals sign, and the comma between pairs
        // becomes %26. The separator has to be encoded because a bare ampersand would end the el
        // field of the legacy body.
        QTest::newRow("safe label pairs") << "safe"
                                          << "\"Status\":\"Enable\",\"ModelName\":\"X\""
                                          << ""
                                          << ""
                                          << "Status=Enable%26ModelName=X";
        // Here the ampersand belongs to the value and is encoded in the same way, and the blank
        // becomes %20 and not a plus sign.
        QTest::newRow("safe label encoded") << "safe"
                                            << "\"Status\":\"a b&c\""
                                            << ""
                                            << ""
                                            << "Status=a%20b%26c";
    }
    void builders()
    {
        QFETCH(QString, kind);
        QFETCH(QString, params);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, expected);
        GoogleAnalyticsManager manager; // never started
        QString result;
        // The three functions work on text alone, so no thread, queue or service is involved.
        // Numbers travel through the table as strings and are converted by toInt() here.
        if (kind == QLatin1String("string"))
            result = manager.appendStringParam(params, key, value);
        else if (kind == QLatin1String("number"))
            result = manager.appendNumberParam(params, key, value.toInt());
        else
            result = manager.makeSafeLabel(params);
        QCOMPARE(result, expected);
    }

    void eventBodiesOnTheWire_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("ga4Name");
        QTest::addColumn<QString>("ga4Params");
        QTest::addColumn<QString>("legacyTail"); // after "...&cid=cid-1"
        // args are the parameters of the send call in their order. For the legacy tail, ec is the
        // category, ea the action, el the encoded label and ev the number, which is 1 for events
        // that carry no number of their own.
        QTest::newRow("button, no extra") << "button" << QStringList{"BtnLogin", ""} << "Button_Clicked"
                                          << "\"ButtonName\":\"BtnLogin\""
                                          << "&ec=ButtonClicked&ea=BtnLogin&el=&ev=1";
        QTest::newRow("button with extra")
            << "button" << QStringList{"DialogSchedulingSave", "\"Status\":\"Enable\",\"ModelName\":\"X\""}
            << "Button_Clicked"
            << "\"ButtonName\":\"DialogSchedulingSave\",\"Status\":\"Enable\",\"ModelName\":\"X\""
            << "&ec=ButtonClicked&ea=DialogSchedulingSave&el=Status=Enable%26ModelName=X&ev=1";
        QTest::newRow("window change") << "window" << QStringList{"WindowMinimized", ""} << "Window_Change"
                                       << "\"Status\":\"WindowMinimized\""
                                       << "&ec=WindowChange&ea=WindowMinimized&el=&ev=1";
        // The page name becomes part of the GA4 event name but stays a separate ea field in the
        // legacy form. The seconds value 42 appears as Time in one and as ev in the other.
        QTest::newRow("stay time") << "stay" << QStringList{"PageCamera", "42"} << "Stay_Time_PageCamera"
                                   << "\"Time\":42"
                                   << "&ec=StayTime&ea=PageCamera&el=&ev=42";
        QTest::newRow("system info with blanks")
            << "info" << QStringList{"CPU", "Intel(R) Core i7 @ 3.0GHz"} << "System_Info"
            << "\"Status\":\"CPU_Intel(R) Core i7 @ 3.0GHz\""
            << "&ec=SystemInfo&ea=CPU&el=Intel%28R%29%20Core%20i7%20%40%203.0GHz&ev=1";
        // The same value needs two encodings. In JSON the quotes get a backslash and the umlaut
        // stays UTF-8; in the legacy label both are percent-encoded, the umlaut as its two UTF-8
        // bytes, %C3%BC.
        QTest::newRow("system info with quotes and UTF-8")
            << "info" << QStringList{"GPU", QString::fromUtf8("Grafik \"Süd\" & co")} << "System_Info"
            << QString::fromUtf8("\"Status\":\"GPU_Grafik \\\"Süd\\\" & co\"")
            << "&ec=SystemInfo&ea=GPU&el=Grafik%20%22S%C3%BCd%22%20%26%20co&ev=1";
        QTest::newRow("count") << "count" << QStringList{"DeviceCnt", "7"} << "System_Info"
                               << "\"Status\":\"DeviceCnt\",\"Number\":7"
                               << "&ec=SystemInfo&ea=DeviceCnt&el=&ev=7";
        QTest::newRow("custom") << "custom"
                                << QStringList{"Cruise_Setting_Change", "Cruise", "\"Status\":\"1@5#2@10\""}
                                << "Cruise_Setting_Change"
                                << "\"Status\":\"1@5#2@10\""
                                << "&ec=Cruise_Setting_Change&ea=Cruise&el=Status=1%405%232%4010&ev=1";
    }
    void eventBodiesOnTheWire()
    {
        QFETCH(QString, operation);
        QFETCH(QStringList, args);
        QFETCH(QString, ga4Name);
        QFETCH(QString, ga4Params);
        QFETCH(QString, legacyTail);
        QueueFile file;
        GoogleAnalyticsManager *manager = newManager();
        manager->start();
        if (operation == QLatin1String("button"))
            manager->sendButtonClicked(args[0], args[1]);
        else if (operation == QLatin1String("window"))
            manager->sendWindowChange(args[0], args[1]);
        else if (operation == QLatin1String("stay"))
            manager->sendStayTime(args[0], args[1].toUInt());
        else if (operation == QLatin1String("info"))
            manager->sendSystemInfo(args[0], args[1]);
        else if (operation == QLatin1String("count"))
            manager->sendSystemInfoCount(args[0], args[1].toUInt());
        else
            manager->sendCustomEvent(args[0], args[1], args[2]);
        // Both forms are awaited before first() is called, since first() on an empty list is not
        // allowed. Their order of arrival is left open.
        QVERIFY(waitForRequestsTo("/mp/collect", 1));
        QVERIFY(waitForRequestsTo("/collect", 1));

        const HttpRequest ga4 = requestsTo("/mp/collect").first();
        QCOMPARE(ga4.method, QByteArray("POST"));
        QCOMPARE(QString::fromLatin1(ga4.rawTarget), ga4Target);
        QCOMPARE(ga4.header("Content-Type"), QByteArray("text/plain"));
        QCOMPARE(QString::fromUtf8(ga4.body), ga4Body(ga4Name, ga4Params));
        // The length counts bytes, not characters. In the UTF-8 row "Süd" has three characters but
        // four bytes, so a length taken from the QString would cut the body short.
        QCOMPARE(ga4.header("Content-Length"), QByteArray::number(ga4.body.size()));
        QCOMPARE(ga4.header("Host"), QStringLiteral("127.0.0.3:%1").arg(service->port()).toLatin1());
        // The method belongs in the request line; a header of that name must not appear beside it.
        QVERIFY(!ga4.hasHeader("POST"));
        QVERIFY(QJsonDocument::fromJson(ga4.body).isObject());

        const HttpRequest legacy = requestsTo("/collect").first();
        QCOMPARE(legacy.method, QByteArray("POST"));
        QCOMPARE(legacy.rawTarget, QByteArray("/collect"));
        QCOMPARE(legacy.header("Content-Type"), QByteArray("text/plain"));
        QCOMPARE(QString::fromLatin1(legacy.body),
                 QStringLiteral("v=1&t=event&tid=UA-74190853-2&cid=cid-1") + legacyTail);
        QVERIFY(!legacy.hasHeader("POST"));

        // The confirmed hit leaves the queue file.
        QTRY_VERIFY_WITH_TIMEOUT(file.uids().isEmpty() && manager->runningUploads() == 0, 15000);
        closeManager(manager);
        // The secret never reaches the log.
        QVERIFY(capture.matching(QStringLiteral("Qm7rKd3wEb_Z8yHnLc5tVa")).isEmpty());
    }

    void identityFromSettings()
    {
        const QString group = QStringLiteral("GoogleAnalytics");
        // Stored before the manager is created so that it finds them. The ampersand in the secret
        // must arrive as %26, or the server would read the rest as another query parameter.
        Util::writeSettingString(group, QStringLiteral("measureId"), QStringLiteral("G-TEST"));
        Util::writeSettingString(group, QStringLiteral("api_secret"), QStringLiteral("s3cr&t"));
        Util::writeSettingString(group, QStringLiteral("trackerId"), QStringLiteral("UA-1-1"));
        GoogleAnalyticsManager *manager = newManager();
        manager->start();
        manager->sendSystemInfo(QStringLiteral("Vantiro"), QStringLiteral("Start"));
        QVERIFY(waitForRequestsTo("/mp/collect", 1));
        QVERIFY(waitForRequestsTo("/collect", 1));
        QCOMPARE(requestsTo("/mp/collect").first().rawTarget,
                 QByteArray("/mp/collect?measurement_id=G-TEST&api_secret=s3cr%26t"));
        QCOMPARE(requestsTo("/collect").first().body,
                 QByteArray("v=1&t=event&tid=UA-1-1&cid=cid-1&ec=SystemInfo&ea=Vantiro&el=Start&ev=1"));
        closeManager(manager);
    }

    void clientIdIsRandomAndKept()
    {
        // Drops the client id and service address that init() stored, so the built-in defaults
        // show. The managers in this test are not started, so the default public address is
        // compared but not contacted.
        QFile::remove(Util::getSystemSettingPath());
        QString first;
        {
            GoogleAnalyticsManager manager;
            first = manager.identity().clientId;
            QCOMPARE(manager.identity().measureId, QStringLiteral("G-KQWMDXAZPL"));
            QCOMPARE(manager.identity().apiSecret, QStringLiteral("Qm7rKd3wEb_Z8yHnLc5tVa"));
            QCOMPARE(manager.identity().trackerId, QStringLiteral("UA-74190853-2"));
            QCOMPARE(manager.identity().collectUrl, QStringLiteral("https://www.google-analytics.com"));
        }
        // fromString() returns a null id for text that is not a UUID, so this checks the form. The
        // next check makes sure the id does not give away the machine name.
        QVERIFY(!QUuid::fromString(first).isNull());
        QVERIFY(first != QSysInfo::machineHostName());
        QCOMPARE(Util::readSettingString("GoogleAnalytics", "clientId", QString()), first);
        // A second manager, created after the first one is gone, can know the id only from the
        // settings file.
        GoogleAnalyticsManager again;
        QCOMPARE(again.identity().clientId, first);
    }

    void consent_data()
    {
        QTest::addColumn<QVariant>("stored"); // invalid: value missing
        QTest::addColumn<bool>("agreed");
        QTest::newRow("missing") << QVariant() << false;
        QTest::newRow("0") << QVariant(0) << false;
        QTest::newRow("1") << QVariant(1) << true;
        QTest::newRow("2") << QVariant(2) << true;
    }
    void consent()
    {
        QFETCH(QVariant, stored);
        QFETCH(bool, agreed);
        QSettings store(QSettings::NativeFormat, QSettings::UserScope, "Braxel", "Vantiro");
        // init() has already stored 1, so the missing case has to remove the key. An invalid
        // QVariant marks that case, since 0 is a real value with a row of its own.
        if (stored.isValid())
            store.setValue("UserDataCollectAgree", stored);
        else
            store.remove("UserDataCollectAgree");
        // Forces the change out before the static read below, which uses a settings object of its
        // own.
        store.sync();
        QCOMPARE(GoogleAnalyticsManager::isUserDataCollectAgree(), agreed);
        GoogleAnalyticsManager manager; // not started: the queues only fill
        manager.sendButtonClicked(QStringLiteral("Btn"), QString());
        manager.sendStayTime(QStringLiteral("PageCamera"), 3);
        // Two events were sent and each one goes into both queues, so each queue holds two.
        // Without consent the send calls drop them at once and both stay empty.
        QCOMPARE(manager.queuedItems(), agreed ? 2 : 0);
        QCOMPARE(manager.queuedItems_U(), agreed ? 2 : 0);
    }

    void consentIsWrittenToTheNativeStore()
    {
        GoogleAnalyticsManager manager;
        manager.setUserDataCollectAgree(0);
        QVERIFY(!GoogleAnalyticsManager::isUserDataCollectAgree());
        manager.setUserDataCollectAgree(1);
        QVERIFY(GoogleAnalyticsManager::isUserDataCollectAgree());
        // Reads the file itself so that a value held only in memory would not pass. The path is
        // built from XDG_CONFIG_HOME, so the test run has to set that variable.
        const QString file = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME")) + "/Braxel/Vantiro.conf";
        QSettings direct(file, QSettings::IniFormat);
        QCOMPARE(direct.value("UserDataCollectAgree").toInt(), 1);
    }

    void nothingIsSentOrStoredWithoutConsent()
    {
        setConsent(0);
        QueueFile file;
        GoogleAnalyticsManager *manager = newManager();
        manager->start();
        manager->sendButtonClicked(QStringLiteral("Btn"), QString());
        manager->sendSystemInfo(QStringLiteral("CPU"), QStringLiteral("x"));
        // A marker sent after consent: everything before it must have been dropped.
        setConsent(1);
        // Consent is back almost at once, so this also shows that it is judged when an event is
        // sent. If it were judged later on the manager's thread, the two earlier events could
        // still go out.
        manager->sendSystemInfo(QStringLiteral("Marker"), QStringLiteral("1"));
        QVERIFY(waitForRequestsTo("/collect", 1));
        QVERIFY(waitForRequestsTo("/mp/collect", 1));
        QTRY_VERIFY_WITH_TIMEOUT(manager->runningUploads() == 0, 15000);
        closeManager(manager);
        // Two requests are the marker in its two forms. Checking after the close rules out a late
        // third one.
        QCOMPARE(service->requestCount(), 2);
        QVERIFY(requestsTo("/collect").first().body.contains("ea=Marker"));
        QVERIFY(file.uids().isEmpty());
    }

    void failedHitsAreSentAgainAtNextStart_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::newRow("500") << "500";
        QTest::newRow("dropped") << "drop";
        QTest::newRow("no answer") << "silent";
    }
    void failedHitsAreSentAgainAtNextStart()
    {
        // The faults apply to /collect alone. The GA4 form is answered normally and leaves no row,
        // so the single row expected below is the failed legacy hit.
        QFETCH(QString, fault);
        if (fault == QLatin1String("drop"))
            service->addFault(HttpFault::drop("/collect"));
        else if (fault == QLatin1String("silent"))
            service->addFault(HttpFault::noAnswer("/collect"));
        else
            service->addFault(HttpFault::withStatus("/collect", 500));
        QueueFile file;
        // A hit the service fails or drops ends on its own: the limit only has
        // to be out of reach. A hit it never answers ends at the limit, which
        // must still let the hit reach the service on a loaded machine.
        GoogleAnalyticsManager *manager = newManager(fault == QLatin1String("silent") ? 5000 : 30000);
        manager->start();
        manager->sendButtonClicked(QStringLiteral("BtnSave"), QString());
        QVERIFY(waitForRequestsTo("/collect", 1));
        // The GA4 form too, or it could be taken for the next start's report.
        QVERIFY(waitForRequestsTo("/mp/collect", 1));
        // A failed upload counts as running until it has ended. Only then is it settled that the
        // row stays, and the error line has been written.
        QTRY_VERIFY_WITH_TIMEOUT(manager->runningUploads() == 0, 15000);
        closeManager(manager);
        QCOMPARE(file.uids(), QList<int>{1});
        const QString stored = file.data(1);
        QCOMPARE(stored, QStringLiteral(
                             "v=1&t=event&tid=UA-74190853-2&cid=cid-1&ec=ButtonClicked&ea=BtnSave&el=&ev=1"));
        QVERIFY(!capture.matching(QStringLiteral("GAObject_U::run ; error: ")).isEmpty());

        // Next start: the stored hit goes again (same body), with the residue report.
        service->clearFaults();
        service->clearRequests();
        manager = newManager();
        manager->start();
        // Two legacy requests are expected, the stored hit and the report about what was left
        // over. The report also goes out in GA4 form, which is the one request to /mp/collect.
        QVERIFY(waitForRequestsTo("/collect", 2));
        QVERIFY(waitForRequestsTo("/mp/collect", 1));
        QTRY_VERIFY_WITH_TIMEOUT(file.uids().isEmpty() && manager->runningUploads() == 0, 15000);
        closeManager(manager);
        QStringList legacyBodies;
        for (const HttpRequest &r : requestsTo("/collect"))
            legacyBodies << QString::fromLatin1(r.body);
        // The two uploads may arrive in either order. Sorting puts "ec=ButtonClicked" before
        // "ec=GoogleAnalytics", which is the order of the expected list.
        legacyBodies.sort();
        QCOMPARE(legacyBodies,
                 (QStringList{"v=1&t=event&tid=UA-74190853-2&cid=cid-1&ec=ButtonClicked&ea=BtnSave&el=&ev=1",
                              "v=1&t=event&tid=UA-74190853-2&cid=cid-1&ec=GoogleAnalytics&ea=UploadLastData&"
                              "el=Number&ev=1"}));
        QCOMPARE(QString::fromUtf8(requestsTo("/mp/collect").first().body),
                 ga4Body("Upload_Data", "\"Number\":1"));
    }

    // On a camera network without internet no statistics server answers.
    // That is no fault of the program: one line when it begins and one when
    // the server answers again, at level 4, never an ERROR line for it. A
    // server that answers with an error is a fault, logged every time.
    void unreachableServerIsLoggedOncePerOutage_data()
    {
        QTest::addColumn<QString>("outage");
        QTest::newRow("closed port") << "closed";
        QTest::newRow("no answer") << "silent";
    }
    void unreachableServerIsLoggedOncePerOutage()
    {
        QFETCH(QString, outage);
        const QHostAddress address(QStringLiteral("127.0.0.3"));
        quint16 port = service->port();
        if (outage == QLatin1String("closed")) {
            // A port nobody listens on, taken again by the service later.
            service.reset();
            // Binding to port 0 yields a free port. The probe closes at the end of this block, so
            // later connections to that port are refused instead of left waiting.
            QTcpServer probe;
            QVERIFY(probe.listen(address, 0));
            port = probe.serverPort();
        } else {
            service->addFault(HttpFault::noAnswer("/collect"));
            service->addFault(HttpFault::noAnswer("/mp/collect"));
        }
        const QString server = QStringLiteral("http://127.0.0.3:%1").arg(port);
        // In the closed case the address stored by init() names the old port, so both keys are
        // rewritten before the manager is created.
        for (const char *key : {"collectUrl", "collectUrl_U"})
            Util::writeSettingString(QStringLiteral("GoogleAnalytics"), QString::fromLatin1(key), server);
        // Counts the failures of both forms. The two texts do not overlap, because the underscore
        // keeps the first from matching inside the second.
        const auto failures = [this] {
            return capture.matching(QStringLiteral("GAObject::run ; error: ")).size() +
                   capture.matching(QStringLiteral("GAObject_U::run ; error: ")).size();
        };
        const QString unreachable = QStringLiteral("statistics server %1 cannot be reached").arg(server);
        const QString answers = QStringLiteral("statistics server %1 answers again").arg(server);

        // A silent server is given up on well before the test's own limits.
        GoogleAnalyticsManager *manager = newManager(outage == QLatin1String("silent") ? 3000 : 10000);
        manager->start();
        for (int i = 0; i < 4; ++i)
            manager->sendButtonClicked(QStringLiteral("BtnOffline%1").arg(i), QString());
        // Four events, each in both forms.
        QTRY_COMPARE_WITH_TIMEOUT(failures(), 8, 20000);
        QCOMPARE(capture.matching(unreachable).size(), 1);
        QCOMPARE(capture.levelOf(unreachable), 4);
        QCOMPARE(capture.levelOf(QStringLiteral("GAObject_U::run ; error: ")), 7);
        QCOMPARE(capture.levelOf(QStringLiteral("GAObject::run ; error: ")), 7);
        QVERIFY(capture.matching(answers).isEmpty());

        // The server is back: one line says so, and nothing more is logged
        // about it while it answers.
        if (outage == QLatin1String("closed")) {
            // The same port is used again because the running manager already has this address.
            // The stored events of the outage are not sent again here, since that happens at a
            // start, so the counts below cover the new events.
            startServiceAt(address, port);
        } else {
            service->clearFaults();
        }
        service->clearRequests();
        manager->sendButtonClicked(QStringLiteral("BtnOnline"), QString());
        QVERIFY(waitForRequestsTo("/collect", 1));
        QVERIFY(waitForRequestsTo("/mp/collect", 1));
        // The line is written after the manager has handled the answer, which is later than the
        // arrival of the request, so it is awaited and not checked at once.
        QTRY_COMPARE_WITH_TIMEOUT(capture.matching(answers).size(), 1, 15000);
        QCOMPARE(capture.levelOf(answers), 4);
        manager->sendButtonClicked(QStringLiteral("BtnOnline2"), QString());
        QVERIFY(waitForRequestsTo("/collect", 2));
        // All earlier uploads have to end before the fault is set, or one of them could receive
        // the 500 and add an error line that names the wrong button.
        QTRY_VERIFY_WITH_TIMEOUT(manager->runningUploads() == 0, 15000);

        // A server that answers with an error: a fault, on every upload.
        service->addFault(HttpFault::withStatus("/collect", 500));
        manager->sendButtonClicked(QStringLiteral("BtnFault1"), QString());
        manager->sendButtonClicked(QStringLiteral("BtnFault2"), QString());
        // The leading 2 is part of the searched text, so the level 7 lines that the outage left
        // under the same name are not counted.
        QTRY_COMPARE_WITH_TIMEOUT(capture.count(QStringLiteral("2 GAObject_U::run ; error: ")), 2, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(manager->runningUploads() == 0, 15000);
        closeManager(manager);

        // Still one line each: an answer with status 500 proves that the server is reachable, so
        // it neither starts nor ends an outage.
        QCOMPARE(capture.matching(unreachable).size(), 1);
        QCOMPARE(capture.matching(answers).size(), 1);
        // The outage gave no ERROR line; the answered faults gave only theirs.
        QStringList errors;
        for (const TestLogCapture::Line &line : capture.lines()) {
            // Levels up to 2 count as errors. Just the legacy uploads of the two fault events may
            // be here, because /mp/collect was still answered normally.
            if (line.level <= 2)
                errors << line.text;
        }
        QCOMPARE(errors.size(), 2);
        for (const QString &error : errors)
            QVERIFY2(error.contains(QLatin1String("BtnFault")), qPrintable(error));
    }

    void confirmedHitIsRemovedAfterConsentWithdrawn()
    {
        // The delayed answer leaves a gap of about a second in which the hit is stored and sent
        // but not yet confirmed. Consent is withdrawn inside that gap.
        service->addFault(HttpFault::delay("/collect", 1000));
        QueueFile file;
        GoogleAnalyticsManager *manager = newManager();
        manager->start();
        manager->sendButtonClicked(QStringLiteral("Btn"), QString());
        QVERIFY(service->waitForRequestCount(1, 15000));
        // Seeing the row first matters: without this check, an empty file at the end could also
        // mean that the hit was never stored.
        QTRY_COMPARE_WITH_TIMEOUT(file.uids(), QList<int>{1}, 15000);
        setConsent(0);
        QTRY_VERIFY_WITH_TIMEOUT(manager->runningUploads() == 0, 15000);
        closeManager(manager);
        // Withdrawn consent stops new events but not the cleanup. Otherwise the confirmed hit
        // would stay stored and be sent a second time after consent returns.
        QVERIFY(file.uids().isEmpty());
    }

    void trimsToThousandLowestUidsFirst_data()
    {
        QTest::addColumn<bool>("agreed");
        QTest::newRow("without consent") << false;
        QTest::newRow("with consent") << true;
    }
    void trimsToThousandLowestUidsFirst()
    {
        QFETCH(bool, agreed);
        setConsent(agreed ? 1 : 0);
        QueueFile file;
        // Seeded before the manager starts, because leftovers are trimmed and sent at the start.
        // Of 1200 rows the 200 with the lowest uids, 1 to 200, have to go, which leaves 201 to
        // 1200.
        file.seed(1, 1200);
        QList<int> expectedKept;
        for (int uid = 201; uid <= 1200; ++uid)
            expectedKept << uid;
        // Uploads fail, so the queue file shows what was kept.
        service->addFault(HttpFault::withStatus("/collect", 503));
        GoogleAnalyticsManager *manager = newManager();
        manager->start();
        // Trimming does not depend on consent, but sending does: the file shrinks to 1000 rows and
        // the service sees nothing.
        if (!agreed) {
            QTRY_COMPARE_WITH_TIMEOUT(file.uids().size(), 1000, 15000);
            QCOMPARE(file.uids(), expectedKept);
            closeManager(manager);
            QCOMPARE(service->requestCount(), 0);
            return;
        }
        // The 1000 kept hits and one legacy report make 1001 requests. This takes longer than a
        // single event, hence the larger limit.
        QVERIFY(waitForRequestsTo("/collect", 1001, 50000));
        QTRY_VERIFY_WITH_TIMEOUT(manager->runningUploads() == 0, 15000);
        closeManager(manager);
        // The two forms of the report carry different numbers: the GA4 one gives the 1200 rows
        // found, the legacy one below the 1000 left after trimming.
        QCOMPARE(QString::fromUtf8(requestsTo("/mp/collect").first().body),
                 ga4Body("Upload_Data", "\"Number\":1200"));
        QSet<QString> evs;
        bool sawReport = false;
        for (const HttpRequest &r : requestsTo("/collect")) {
            if (r.body.contains("ea=UploadLastData")) {
                QVERIFY(r.body.endsWith("&el=Number&ev=1000"));
                sawReport = true;
            } else {
                // Takes what follows the last "&ev=", four characters long, which for a seeded hit
                // is its uid. A set of 1000 different values shows that no kept row was skipped.
                evs.insert(QString::fromLatin1(r.body.mid(r.body.lastIndexOf("&ev=") + 4)));
            }
        }
        QVERIFY(sawReport);
        QCOMPARE(evs.size(), 1000);
        QVERIFY(evs.contains("201") && evs.contains("1200") && !evs.contains("200"));
        // The new report hit took the next uid after the stored ones.
        QCOMPARE(file.uids(), expectedKept + QList<int>{1201});
    }

    void overHttpsWithTheTestCertificate()
    {
        TestCertificate cert;
        // The certificate is made for the address that the double listens on, since the client
        // checks the host as well as the issuer.
        QVERIFY(cert.create(QStringLiteral("127.0.0.3")));
        startService(true, &cert);
        QueueFile file;
        // The order is part of the test: the untrusted run must come first, because the hit it
        // leaves behind is sent again by the trusted run. The certificate list is set before the
        // manager exists, so its first connection already follows it.
        for (bool trusted : {false, true}) {
            NotifyTls::setExtraCaCertificates(trusted ? QList<QSslCertificate>{cert.certificate()}
                                                      : QList<QSslCertificate>{});
            service->clearRequests();
            GoogleAnalyticsManager *manager = newManager();
            manager->start();
            manager->sendButtonClicked(QStringLiteral("BtnTls"), QString());
            if (trusted) {
                QVERIFY(waitForRequestsTo("/collect", 2)); // with the re-sent hit of the untrusted run
                QVERIFY(requestsTo("/collect").first().tls);
            }
            // In the untrusted run no request arrives that could be waited for. No running upload
            // alone could also mean that none has begun, so both queues must be empty too.
            QTRY_VERIFY_WITH_TIMEOUT(manager->runningUploads() == 0 && manager->queuedItems() == 0 &&
                                         manager->queuedItems_U() == 0,
                                     15000);
            closeManager(manager);
            if (!trusted) {
                // The handshake fails before any HTTP is sent, so the double records nothing and
                // the hit stays stored under uid 1.
                QCOMPARE(service->requestCount(), 0);
                QCOMPARE(file.uids(), QList<int>{1});
            }
        }
        QVERIFY(file.uids().isEmpty());
    }

    void stopsCooperativelyWithUploadsHanging()
    {
        service->addFault(HttpFault::noAnswer("/collect"));
        service->addFault(HttpFault::noAnswer("/mp/collect"));
        QueueFile file;
        // Far longer than the test may run: only cancellation ends these uploads.
        GoogleAnalyticsManager *manager = newManager(600000);
        // Replaces the waits set by newManager(), so that readyToClose() gives up sooner on
        // uploads that cannot end.
        manager->setCloseWaits(10, 20);
        manager->start();
        manager->sendButtonClicked(QStringLiteral("BtnHang"), QString());
        QVERIFY(waitForRequestsTo("/collect", 1));
        QVERIFY(waitForRequestsTo("/mp/collect", 1));
        // Called directly and not through closeManager(), because the state between the end of the
        // loop and the delete is checked here.
        manager->readyToClose();
        QCOMPARE(capture.levelOf(
                     QStringLiteral("GoogleAnalyticsManager::readyToClose timeout runningTaskCount = 1")),
                 2);
        // wait() returns false if the thread is still running after ten seconds. It comes before
        // the delete, so the thread has been seen to end without help from the destructor.
        QVERIFY(manager->wait(10000)); // the loop ended by itself
        delete manager;                // cancels the hanging uploads
        QVERIFY(
            !capture.matching(QStringLiteral("GoogleAnalyticsManager::~GoogleAnalyticsManager")).isEmpty());
        // The manager's connection must be unregistered by now, or a later manager would meet a
        // leftover of the same name.
        QVERIFY(!QSqlDatabase::contains(QStringLiteral("GADatabase")));
        QCOMPARE(file.uids(), QList<int>{1}); // unconfirmed: kept for the next start
    }

    void uploadsGoOutWhenTheQueueFileCannotBeOpened()
    {
        // A folder where the file should be: the database does not open.
        QVERIFY(QDir().mkpath(GoogleAnalyticsManager::databasePath()));
        GoogleAnalyticsManager *manager = newManager();
        manager->start();
        manager->sendButtonClicked(QStringLiteral("BtnNoDb"), QString());
        QVERIFY(waitForRequestsTo("/collect", 1));
        QVERIFY(waitForRequestsTo("/mp/collect", 1));
        QTRY_VERIFY_WITH_TIMEOUT(manager->runningUploads() == 0, 15000);
        closeManager(manager);
        // A failed open and the failed write that follows are both logged as errors, yet neither
        // keeps the event from being sent.
        QCOMPARE(capture.levelOf(QStringLiteral("GoogleAnalyticsManager::initDB ; Database Open Fail")), 2);
        QCOMPARE(capture.levelOf(QStringLiteral("GoogleAnalyticsManager::writeDataToDb ; ")), 2);
        // A confirmation of a hit that was never stored removes nothing.
        QVERIFY(capture.matching(QStringLiteral("delete db fail")).isEmpty());
        // The QFile::remove() in init() does not delete a folder, so it has to go here or later
        // tests could not create their queue file.
        QVERIFY(QDir(GoogleAnalyticsManager::databasePath()).removeRecursively());
    }

    // The queue file holds the client id and queued events: 0600 in a 0700
    // folder, whether new or left wider by an older version.
    void queueFileIsPrivate_data()
    {
        QTest::addColumn<bool>("existing");
        QTest::newRow("new file") << false;
        QTest::newRow("older 0644 file") << true;
    }
    void queueFileIsPrivate()
    {
        QFETCH(bool, existing);
        const QString path = GoogleAnalyticsManager::databasePath();
        const QString folder = QFileInfo(path).path();
        if (existing) {
            // The inner scope closes this connection before the manager opens the file. Seeding
            // creates the file, so there is something whose permissions can be widened.
            QueueFile file;
            file.seed(1, 1);
            QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                                    QFile::ReadOther));
            // The bits are added to the present ones, so the owner keeps access to the folder.
            QVERIFY(QFile::setPermissions(folder,
                                          QFile::permissions(folder) | QFile::ReadOther | QFile::ExeOther));
        }
        GoogleAnalyticsManager *manager = newManager();
        manager->start();
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path), 15000);
        // With an existing file, its presence says nothing about the manager's progress. A request
        // shows that the start has got as far as sending the seeded row or its report.
        if (existing)
            QTRY_VERIFY_WITH_TIMEOUT(service->requests().size() >= 1, 15000);
        closeManager(manager);
        const auto ownerOnly = QFile::ReadOwner | QFile::WriteOwner;
        // Qt reports the rights of the current user in addition to those of the owner. These bits
        // are masked out, so that what remains can be compared with plain 0600.
        QCOMPARE(QFile::permissions(path) & ~(QFile::ReadUser | QFile::WriteUser), ownerOnly);
        QCOMPARE(QFile::permissions(folder) & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther |
                                               QFile::WriteGroup | QFile::WriteOther),
                 QFile::Permissions());
    }

    void databaseIsOpenedOnlyByTheRunningThread()
    {
        GoogleAnalyticsManager *manager = newManager();
        // Creating the manager must not open the database: the constructor runs on the test's
        // thread, and Qt does not allow the connection to be used from another one later. The file
        // therefore appears after start() and not before.
        QVERIFY(!QSqlDatabase::contains(QStringLiteral("GADatabase")));
        QVERIFY(!QFile::exists(GoogleAnalyticsManager::databasePath()));
        manager->start();
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(GoogleAnalyticsManager::databasePath()), 15000);
        closeManager(manager);
        // After the close the connection name is free again, so a new manager in the same process
        // can register it.
        QVERIFY(!QSqlDatabase::contains(QStringLiteral("GADatabase")));
    }
};

// Supplies main() with an application object, which the event loop and the network classes need.
// The moc file is included below because the Q_OBJECT class is defined in this source file and not
// in a header.
QTEST_MAIN(TstGoogleAnalytics)
#include "tst_googleanalytics.moc"
