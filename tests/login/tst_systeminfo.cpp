// The system-information report and the statistics of the log-in window, with
// the collection service played by an HTTPS double on loopback.
#include "LoginTestKit.h"
#include "TestCertificate.h"
#include <TestLogCapture.h>

#include <ClickableLabel.h>
#include <ForgotPassword.h>
#include <GoogleAnalyticsManager.h>
#include <HttpDouble.h>
#include <DialogMainPage.h>
#include <NotifyTls.h>
#include <SystemInfoReport.h>

#include <QLineEdit>
#include <QSettings>
#include <QToolButton>
#include <QtTest>

// Checks the report twice over: as the plain list that SystemInfoReport::collect returns, and as
// the statistics and log lines a real log-in window produces. For the window, a test writes the
// consent and the double's address to the settings first, then builds the window. What the window
// sends ends up in the double's request list, which receivedBodies() flattens to text and
// waitForBody() polls; what it logs ends up in the capture. The certificate, the longer closing
// wait and the capture are set up once for the run, while settings, database and captured lines
// start afresh for each test.
class TstSystemInfo : public QObject
{
    Q_OBJECT

    TestLogCapture capture;
    TestCertificate cert;
    // Null until a test creates it, and receivedBodies() uses it unchecked, so create it before
    // waiting for a body.
    QScopedPointer<HttpDouble> service;

    // The consent lives in the user's native settings, not in the ini file init() clears, so
    // cleanup() has to set it back. The temporary QSettings ends with the statement, which writes
    // the value out before a window is built.
    static void setConsent(int value)
    {
        QSettings(QSettings::NativeFormat, QSettings::UserScope, "Braxel", "Vantiro")
            .setValue("UserDataCollectAgree", value);
    }
    static QStringList keys(const QList<SystemInfoReport::Item> &items)
    {
        QStringList result;
        for (const auto &item : items)
            result << item.key;
        return result;
    }
    // The marker for an absent key keeps it apart from an item that is there with an empty value.
    static QString valueOf(const QList<SystemInfoReport::Item> &items, const QString &key)
    {
        for (const auto &item : items)
            if (item.key == key)
                return item.value;
        return QStringLiteral("<missing>");
    }
    // Every body the collection double received, GA4 and legacy.
    QString receivedBodies() const
    {
        QString all;
        // Decoding lets one search text match both kinds of body: "1280%20x%20720" becomes "1280 x
        // 720". A "+" is left as it is. The line break keeps a match from running across two
        // bodies.
        for (const HttpRequest &request : service->requests())
            all += QString::fromUtf8(QByteArray::fromPercentEncoding(request.body)) + QLatin1Char('\n');
        return all;
    }
    // Events are processed between the polls, so the window keeps working meanwhile. Bodies are
    // kept, so a text that arrived earlier passes at once: wait for each text only where its first
    // arrival is meant.
    bool waitForBody(const QString &part)
    {
        return QTest::qWaitFor([&] { return receivedBodies().contains(part); }, 15000);
    }

private slots:
    void initTestCase()
    {
        prepareLoginTests();
        // Changes a copy of the current waits, so the others keep their values.
        Vantiro::Timeouts waits = Vantiro::timeouts();
        waits.gaCloseSteps = 500; // let queued statistics go out before the window ends
        Vantiro::setTimeouts(waits);
        QVERIFY(cert.create(QStringLiteral("127.0.0.3")));
        NotifyTls::setExtraCaCertificates({cert.certificate()});
        capture.attach();
    }
    void cleanupTestCase() { capture.detach(); }
    void init()
    {
        QSettings settings(Util::getSystemSettingPath(), QSettings::IniFormat);
        settings.clear();
        settings.sync();
        LoginDb::reset();
        // The capture stays attached for the whole run; without this, the checks for exactly one
        // line would count lines of earlier tests.
        capture.clear();
    }
    // Runs after a failed check too, so consent given by a test that stopped early does not reach
    // the next one.
    void cleanup()
    {
        service.reset();
        setConsent(0);
        LoginDb::close();
    }

    void joinLines_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("joined");
        // Split at each break, this gives "Name  ", the processor's name with two trailing spaces,
        // and empty pieces; trimming, dropping the empty ones and joining with one space gives the
        // expected text.
        QTest::newRow("wmic style") << "Name  \r\r\nIntel(R) Core(TM) i7  \r\r\n\r\r\n"
                                    << "Name Intel(R) Core(TM) i7";
        QTest::newRow("mixed breaks") << "a\nb\r\nc\rd"
                                      << "a b c d";
        QTest::newRow("blank lines only") << " \n\t\n"
                                          << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void joinLines()
    {
        QFETCH(QString, output);
        QFETCH(QString, joined);
        QCOMPARE(SystemInfoReport::joinLines(output), joined);
    }

    void itemsInOrder_data()
    {
        QTest::addColumn<int>("resolution");
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("resolutionText");
        QTest::addColumn<QString>("languageText");
        QTest::newRow("1080 English") << 1080 << 0 << "1920 x 1080"
                                      << "en_US";
        QTest::newRow("720 Chinese") << 720 << 1 << "1280 x 720"
                                     << "zh_TW";
        // Languages 2 and -1 both fall back to en_US; of these rows only 1 gives zh_TW.
        QTest::newRow("Korean reports English") << 1080 << 2 << "1920 x 1080"
                                                << "en_US";
        QTest::newRow("language unset") << 720 << -1 << "1280 x 720"
                                        << "en_US";
    }
    void itemsInOrder()
    {
        QFETCH(int, resolution);
        QFETCH(int, language);
        QFETCH(QString, resolutionText);
        QFETCH(QString, languageText);
        const auto items = SystemInfoReport::collect(resolution, language, 10000);
        // Only the loopback exists in the test's network namespace.
        QCOMPARE(keys(items), (QStringList{"AppVersion", "ProductType", "ProductVersion", "PrettyProductName",
                                           "CPU", "GPU", "GPURamSize", "AppResolution", "AppLanguage",
                                           "SystemCountry", "SystemLanguage"}));
        // The version is written out here, in the log text below and in the window test, so a new
        // program version means changing all three.
        QCOMPARE(valueOf(items, "AppVersion"), QString("1.1.1037.0"));
        QCOMPARE(valueOf(items, "ProductType"), QSysInfo::productType());
        QCOMPARE(valueOf(items, "AppResolution"), resolutionText);
        QCOMPARE(valueOf(items, "AppLanguage"), languageText);
        QCOMPARE(valueOf(items, "SystemLanguage"), QLocale::languageToString(QLocale::system().language()));
        // The processor differs between machines, so only the form is checked: not empty, upper
        // case, on one line.
        const QString cpu = valueOf(items, "CPU");
        QVERIFY(!cpu.isEmpty());
        QCOMPARE(cpu, cpu.toUpper());
        QVERIFY(!cpu.contains('\n'));
        QCOMPARE(items.first().logText, QString("Vantiro Vantiro version = 1.1.1037.0"));
        // Index 4 is the CPU's place in the key list above; an item added before it shifts this.
        QCOMPARE(items.at(4).logText, "System CPU = " + cpu);
        QVERIFY(items.last().logText.isEmpty());
    }

    void windowReportsAndCountsButtons()
    {
        setConsent(1);
        service.reset(new HttpDouble(QStringLiteral("ga")));
        service->addRoute("POST", "/mp/collect",
                          [](const HttpRequest &) { return HttpResponse::text({}, 204); });
        service->addRoute("POST", "/collect",
                          [](const HttpRequest &) { return HttpResponse::text("GIF89a", 200); });
        QString error;
        QVERIFY2(service->setTls(cert.certificateFile(), cert.keyFile(), &error), qPrintable(error));
        // Port 0 lets the system pick a free port, so the base URL can only be stored after
        // listen().
        QVERIFY(service->listen(QHostAddress(QStringLiteral("127.0.0.3")), 0));
        Util::writeSettingString("GoogleAnalytics", "collectUrl", service->baseUrl());
        Util::writeSettingString("GoogleAnalytics", "collectUrl_U", service->baseUrl());
        Util::writeSettingInt("GoogleAnalytics", "NeedShowHintDlg", 0);
        Util::writeSettingInt("Setting", "Resolution", 720);
        QVERIFY(LoginDb::exec("UPDATE Account SET email = 'admin@example.test'"));

        ModalWatcher watcher;
        {
            Vantiro window;
            window.show();
            QVERIFY(waitForBody("Vantiro_Start"));
            QVERIFY(waitForBody("AppVersion_1.1.1037.0"));
            QVERIFY(waitForBody("AppResolution_1280 x 720"));
            QCOMPARE(capture.matching("System CPU = ").size(), 1);

            auto *user = window.centralWidget()->findChild<QLineEdit *>("lineEditUserName");
            auto *password = window.centralWidget()->findChild<QLineEdit *>("lineEditPassword");
            auto *button = window.centralWidget()->findChild<QToolButton *>("toolButtonLogin");
            QTest::keyClicks(user, "qelvo");
            QTest::keyClicks(password, "Wrong-pass5");
            QTest::mouseClick(button, Qt::LeftButton);
            QVERIFY(waitForBody("LoginPageLogin"));

            // Queued before the click, since a modal dialog can hold up the code that opened it.
            // False means the dialog is not visible yet.
            watcher.steps.push_back([] {
                auto *dialog = ModalWatcher::visible<ForgotPassword>();
                if (!dialog)
                    return false;
                dialog->close();
                return true;
            });
            QTest::mouseClick(window.centralWidget()->findChild<ClickableLabel *>("labelFotgot"),
                              Qt::LeftButton);
            QVERIFY(waitForBody("LoginPageForgot"));
            QTRY_VERIFY(window.isVisible());

            // Looked up again, so nothing depends on the earlier widgets having outlived the
            // dialog.
            user = window.centralWidget()->findChild<QLineEdit *>("lineEditUserName");
            password = window.centralWidget()->findChild<QLineEdit *>("lineEditPassword");
            QTest::keyClicks(user, "qelvo");
            QTest::keyClicks(password, "qelvo");
            QTest::keyClick(password, Qt::Key_Return);
            QTRY_VERIFY(window.mainPageWindow());
            QVERIFY(waitForBody("UserType_Admin"));
            window.mainPageWindow()->close();
            QTRY_VERIFY(!window.isVisible());
            QVERIFY(waitForBody("VantiroClose"));
        }
        appLogClosed = false;
        // No password travels with the statistics.
        const QString bodies = receivedBodies();
        // Only the wrong password can be searched for: the right one equals the user name, so
        // finding it would prove nothing.
        QVERIFY(!bodies.contains("Wrong-pass5"));
        Util::writeSettingInt("Setting", "Resolution", 1080);
    }

    void noConsentNothingQueued()
    {
        setConsent(0);
        service.reset(new HttpDouble(QStringLiteral("ga")));
        QVERIFY(service->listen(QHostAddress(QStringLiteral("127.0.0.3")), 0));
        Util::writeSettingString("GoogleAnalytics", "collectUrl", service->baseUrl());
        Util::writeSettingString("GoogleAnalytics", "collectUrl_U", service->baseUrl());
        {
            Vantiro window;
            // Queue sizes cannot be negative, so a sum of 0 means both are empty. This tells
            // "never queued" from "not sent yet".
            QCOMPARE(gaManager->queuedItems() + gaManager->queuedItems_U(), 0);
            // The log lines are written all the same.
            QCOMPARE(capture.matching("System prettyProductName = ").size(), 1);
            QCOMPARE(capture.matching("User data collect agree : 0!!").size(), 1);
        }
        appLogClosed = false;
        // Read after the window has ended, so anything sent while closing would count too.
        QCOMPARE(service->requests().size(), 0);
    }
};

QTEST_MAIN(TstSystemInfo)
#include "tst_systeminfo.moc"
