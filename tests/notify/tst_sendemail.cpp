#include "TestCertificate.h"
#include "TestLogCapture.h"

#include <MailRelayDouble.h>
#include <NotifyTls.h>
#include <SendEmail.h>
#include <Util.h>

#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

// Qt Test runs a case once for each row its _data() function added, with init() and cleanup()
// around every row. Rows therefore do not depend on each other's relay, settings or log lines.
class TstSendEmail : public QObject
{
    Q_OBJECT

    TestLogCapture capture;
    // Created once, for the same address the relay listens on; the TLS host check needs the two to
    // agree.
    TestCertificate cert;
    // Replaced in init() and dropped in cleanup(), so request counts, modes and faults do not
    // carry over to the next row.
    QScopedPointer<MailRelayDouble> relay;

    // A relay double on 127.0.0.2 serving TLS with the test's certificate.
    void startRelay()
    {
        relay.reset(new MailRelayDouble);
        QString error;
        // A failing QVERIFY2 leaves only this function, not init(); Qt Test then skips the row
        // because init() has recorded a failure.
        QVERIFY2(relay->setTls(cert.certificateFile(), cert.keyFile(), &error), qPrintable(error));
        // Port 0 asks for any free port, so the address is known only after this call. That is why
        // the setting is written last.
        QVERIFY2(relay->listen(QHostAddress(QStringLiteral("127.0.0.2")), 0, &error), qPrintable(error));
        Util::writeSettingString(QStringLiteral("SystemNotification"), QStringLiteral("MailRelayUrl"),
                                 relay->baseUrl());
    }
    struct Outcome
    {
        // order takes in irregularities as extra words next to the signal names. Comparing it with
        // {fail, failString} thus also proves that there was no time-out, no second signal so far
        // and no mail left open.
        int success = 0;
        int fail = 0;
        QStringList failTexts;
        QStringList order;
    };
    // Sends one mail and waits for its outcome.
    static Outcome send(SendEmail &mail, int functionType, int waitMs = 10000)
    {
        Outcome outcome;
        // Receiver of the three connections. It is declared after outcome and so destroyed before
        // it, which ends the connections: a signal that comes after the return cannot write into a
        // dead local.
        QObject context;
        connect(&mail, &SendEmail::sendSuccess, &context, [&] {
            ++outcome.success;
            outcome.order << "success";
        });
        connect(&mail, &SendEmail::sendFail, &context, [&] {
            ++outcome.fail;
            outcome.order << "fail";
        });
        connect(&mail, &SendEmail::sendFailString, &context, [&](const QString &text) {
            outcome.failTexts << text;
            outcome.order << "failString";
        });
        // The password mail has an entry point of its own; the other kinds pass their number to
        // sendMail().
        if (functionType == SendEmail::FunctionPassword)
            mail.sendPasswordMail();
        else
            mail.sendMail(functionType);
        // Read before the event loop runs again. The mail has to count as sending right after the
        // call even when it is bound to fail, as relayUrlSetting() expects for an unusable
        // address.
        const bool sendingAfterCall = mail.isSending();
        // Waits for success or fail only. The failure text is not waited for, so {fail,
        // failString} comes out only if the text follows before the condition is looked at again.
        if (!QTest::qWaitFor([&] { return outcome.success + outcome.fail > 0; }, waitMs))
            outcome.order << "timed out";
        if (!sendingAfterCall)
            outcome.order.prepend("not sending after call");
        // Once the outcome is out the object must already be idle; otherwise the extra word makes
        // the comparison in the caller fail.
        if (mail.isSending())
            outcome.order << "still sending";
        return outcome;
    }

private slots:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QString());
        QCoreApplication::setApplicationName(QStringLiteral("Vantiro"));
        QVERIFY(cert.create(QStringLiteral("127.0.0.2")));
        NotifyTls::setExtraCaCertificates({cert.certificate()});
        capture.attach();
    }
    void cleanupTestCase() { capture.detach(); }
    void init()
    {
        // Has to come before startRelay(), which writes the new relay's address into this file. It
        // also drops whatever address the previous row left.
        QFile::remove(Util::getSystemSettingPath());
        // Set for every row because unknownCertificateIsRefused() empties the list.
        NotifyTls::setExtraCaCertificates({cert.certificate()});
        startRelay();
        // Last, so that lines logged while the relay started do not add to cases that expect
        // exactly one match.
        capture.clear();
    }
    void cleanup() { relay.reset(); }

    void wireRequest_data()
    {
        QTest::addColumn<int>("functionType");
        QTest::addColumn<QString>("recipient");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QByteArray>("body");
        // The bodies are spelled out byte for byte: indent of four spaces, keys in ascending
        // order, functionType as a string and a newline at the end.
        QTest::newRow("connection lost")
            << 1 << "ops@example.test"
            << "Camera A lost connection"
            << QByteArray(
                   "{\n    \"contentString\": \"Camera A lost connection\",\n    \"functionType\": \"1\",\n"
                   "    \"recipient\": \"ops@example.test\"\n}\n");
        QTest::newRow("new firmware")
            << 2 << "fw@example.test"
            << "BX-K100 2.1.0"
            << QByteArray("{\n    \"contentString\": \"BX-K100 2.1.0\",\n    \"functionType\": \"2\",\n"
                          "    \"recipient\": \"fw@example.test\"\n}\n");
        QTest::newRow("empty content")
            << 1 << "a@b.test"
            << ""
            << QByteArray("{\n    \"contentString\": \"\",\n    \"functionType\": \"1\",\n"
                          "    \"recipient\": \"a@b.test\"\n}\n");
        // Quotes and the line break turn into JSON escapes, while the umlaut stays as its two
        // UTF-8 bytes C3 BC.
        QTest::newRow("escapes and UTF-8")
            << 2 << "a@b.test" << QString::fromUtf8("Kamera \"Büro\"\nzwei")
            << QByteArray("{\n    \"contentString\": \"Kamera \\\"B\xc3\xbcro\\\"\\nzwei\",\n"
                          "    \"functionType\": \"2\",\n    \"recipient\": \"a@b.test\"\n}\n");
        // Kind 0 has a body of its own: randomPass takes the place of contentString and there is
        // no functionType.
        QTest::newRow("password")
            << 0 << "admin@example.test"
            << "Xy7!pQ2z"
            << QByteArray(
                   "{\n    \"randomPass\": \"Xy7!pQ2z\",\n    \"recipient\": \"admin@example.test\"\n}\n");
    }
    void wireRequest()
    {
        QFETCH(int, functionType);
        QFETCH(QString, recipient);
        QFETCH(QString, content);
        QFETCH(QByteArray, body);
        SendEmail mail(recipient, content);
        // Creating the object sends nothing; only the call inside send() does.
        QVERIFY(!mail.isSending());
        const Outcome outcome = send(mail, functionType);
        QCOMPARE(outcome.order, QStringList{"success"});
        QCOMPARE(relay->requestCount(), 1);
        const HttpRequest request = relay->lastRequest();
        QVERIFY(request.tls);
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.rawTarget, QByteArray("/VantiroMailService/1/SendMail"));
        QCOMPARE(request.header("Content-Type"), QByteArray("Content-Type: application/json; charset=utf-8"));
        // The length counts bytes, not characters, so the umlaut in the UTF-8 row adds two.
        QCOMPARE(request.header("Content-Length"), QByteArray::number(body.size()));
        QCOMPARE(request.body, body);
        QCOMPARE(capture.matching(QStringLiteral("Send Email Success.[%1]").arg(recipient)).size(), 1);
        // Success is logged at level 4; the setting errors and the time-out further down are
        // expected at level 2.
        QCOMPARE(capture.levelOf(QStringLiteral("Send Email Success.")), 4);
        // The new password is never logged.
        if (!content.isEmpty() && functionType == 0)
            QVERIFY(capture.matching(content).isEmpty());
    }

    void failures_data()
    {
        QTest::addColumn<int>("functionType");
        QTest::addColumn<QString>("fault"); // status number, "silent" or "drop"
        QTest::addColumn<int>("loggedStatus");
        QTest::addColumn<QString>("failText");
        const QString lost = QStringLiteral("Email subject: camera lost connection\nops@example.test");
        const QString firmware = QStringLiteral("Email subject: new firmware available\nops@example.test");
        // 201 and 204 are 2xx answers and still failures, so SendEmail must not take the whole 2xx
        // range as success.
        QTest::newRow("201 lost") << 1 << "201" << 201 << lost;
        QTest::newRow("204 firmware") << 2 << "204" << 204 << firmware;
        QTest::newRow("500 lost") << 1 << "500" << 500 << lost;
        // A failed password mail reports the bare recipient, without the subject line that kinds 1
        // and 2 put above it.
        QTest::newRow("500 password") << 0 << "500" << 500 << "ops@example.test";
        // -1 is logged when no HTTP status came back, be it a time-out or a dropped connection.
        QTest::newRow("no answer password") << 0 << "silent" << -1 << "ops@example.test";
        QTest::newRow("no answer firmware") << 2 << "silent" << -1 << firmware;
        QTest::newRow("dropped lost") << 1 << "drop" << -1 << lost;
    }
    void failures()
    {
        QFETCH(int, functionType);
        QFETCH(QString, fault);
        QFETCH(int, loggedStatus);
        QFETCH(QString, failText);
        const QString path = SendEmail::relayPath();
        // Words other than "silent" and "drop" are read as a number, so a misspelt one would
        // become status 0.
        if (fault == QLatin1String("silent"))
            relay->setMode(MailRelayDouble::Silent);
        else if (fault == QLatin1String("drop"))
            relay->addFault(HttpFault::drop(path));
        else
            relay->addFault(HttpFault::withStatus(path, fault.toInt()));
        SendEmail mail(QStringLiteral("ops@example.test"), QStringLiteral("secret content 42"));
        // Only a relay that never answers needs the time-out; the others answer
        // at once, and a short limit would race them on a loaded machine.
        mail.setTransferTimeoutMs(fault == QLatin1String("silent") ? 2000 : 20000);
        // The wait must be longer than the 20000 ms transfer limit set above; otherwise a slow row
        // would end as "timed out" instead of with the failure it tests.
        const Outcome outcome = send(mail, functionType, 25000);
        QCOMPARE(outcome.order, (QStringList{"fail", "failString"}));
        QCOMPARE(outcome.failTexts, QStringList{failText});
        QCOMPARE(
            capture.matching(QStringLiteral("Send Email Fail Status Code = [%1]").arg(loggedStatus)).size(),
            1);
        // Qt's HTTP stack posts once more when a connection closes without an
        // answer; either way one failure is reported.
        QVERIFY(relay->requestCount() == 1 || (fault == QLatin1String("drop") && relay->requestCount() == 2));
    }

    void unknownCertificateIsRefused()
    {
        // Without the test's certificate the handshake fails before a request is sent, hence
        // status -1 and no mail at the relay.
        NotifyTls::setExtraCaCertificates({});
        SendEmail mail(QStringLiteral("a@b.test"), QStringLiteral("pw"));
        const Outcome outcome = send(mail, SendEmail::FunctionPassword);
        QCOMPARE(outcome.order, (QStringList{"fail", "failString"}));
        QCOMPARE(capture.matching(QStringLiteral("Send Email Fail Status Code = [-1]")).size(), 1);
        QVERIFY(relay->mails().isEmpty());
    }

    void relayUrlSetting_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("logPart");
        QTest::newRow("not set") << ""
                                 << "mail relay URL is not set (SystemNotification/MailRelayUrl)";
        QTest::newRow("plain http") << "http://user:pw@127.0.0.2:1"
                                    << "mail relay URL is not https: http://127.0.0.2:1";
        // The scheme alone is right, so this gets past the https check and is turned down for the
        // missing host.
        QTest::newRow("no host") << "https://"
                                 << "mail relay URL is not valid";
    }
    void relayUrlSetting()
    {
        QFETCH(QString, url);
        QFETCH(QString, logPart);
        // Overwrites the working address from init(). The relay keeps running, so a request count
        // of 0 shows that nothing was sent to it.
        Util::writeSettingString(QStringLiteral("SystemNotification"), QStringLiteral("MailRelayUrl"), url);
        SendEmail mail(QStringLiteral("a@b.test"), QStringLiteral("c"));
        const Outcome outcome = send(mail, SendEmail::FunctionConnectionLost, 2000);
        QCOMPARE(outcome.order, (QStringList{"fail", "failString"}));
        QCOMPARE(capture.matching(logPart).size(), 1);
        QCOMPARE(capture.levelOf(logPart), 2);
        // Tells something only in the row with credentials, the one whose address contains this
        // text.
        QVERIFY(capture.matching(QStringLiteral("pw@")).isEmpty());
        QCOMPARE(relay->requestCount(), 0);
    }

    void baseUrlPathIsReplaced()
    {
        // Only the front part of the address is used: the service path replaces /other/path, and
        // the query goes with it.
        Util::writeSettingString(QStringLiteral("SystemNotification"), QStringLiteral("MailRelayUrl"),
                                 relay->baseUrl() + QStringLiteral("/other/path?x=1"));
        SendEmail mail(QStringLiteral("a@b.test"), QStringLiteral("c"));
        QCOMPARE(send(mail, SendEmail::FunctionNewFirmware).order, QStringList{"success"});
        QCOMPARE(relay->lastRequest().rawTarget, QByteArray("/VantiroMailService/1/SendMail"));
    }

    void deletingWhileOpenSendsNothing()
    {
        relay->setMode(MailRelayDouble::Silent);
        int emitted = 0;
        QObject context;
        auto *mail = new SendEmail(QStringLiteral("a@b.test"), QStringLiteral("c"));
        // Long enough for the TLS handshake and the request on a loaded machine.
        mail->setTransferTimeoutMs(2000);
        connect(mail, &SendEmail::sendSuccess, &context, [&] { ++emitted; });
        connect(mail, &SendEmail::sendFail, &context, [&] { ++emitted; });
        connect(mail, &SendEmail::sendFailString, &context, [&] { ++emitted; });
        mail->sendMail(SendEmail::FunctionConnectionLost);
        // Waits until the request has arrived, so that the delete below hits an open transfer and
        // not one still connecting.
        QVERIFY(relay->waitForRequestCount(1, 10000));
        QVERIFY(mail->isSending());
        delete mail;
        // A timer or reply that survived the object would report within this time and raise the
        // counter.
        QTest::qWait(2300); // past the time-out the object had
        QCOMPARE(emitted, 0);
        QCOMPARE(capture.matching(QStringLiteral("SendEmail::~SendEmail")).size(), 1);
    }

    void deleteLaterInSlotsOfBothSignals()
    {
        // The notification engine's way: both signals lead to deleteLater, and
        // the failure text still arrives before the object goes.
        relay->setMode(MailRelayDouble::Fail);
        // The QPointer turns null when the object is destroyed, which is what the wait below looks
        // for.
        QPointer<SendEmail> mail = new SendEmail(QStringLiteral("a@b.test"), QStringLiteral("c"));
        QString text;
        // deleteLater() only queues the deletion for the event loop. The object therefore lives
        // through the rest of the emitting function, and sendFailString can follow sendFail.
        connect(mail, &SendEmail::sendFail, mail, &QObject::deleteLater);
        connect(mail, &SendEmail::sendSuccess, mail, &QObject::deleteLater);
        connect(mail, &SendEmail::sendFailString, this, [&](const QString &t) { text = t; });
        mail->sendMail(SendEmail::FunctionConnectionLost);
        QTRY_VERIFY_WITH_TIMEOUT(mail.isNull(), 10000);
        QCOMPARE(text, QStringLiteral("Email subject: camera lost connection\na@b.test"));
    }

    void defaultTimeoutIsThirtySecondsAndInjectable()
    {
        QCOMPARE(SendEmail::defaultTransferTimeoutMs(), 30000);
        SendEmail mail(QStringLiteral("a@b.test"), QString());
        QCOMPARE(mail.transferTimeoutMs(), 30000);
        // The process-wide seam for users that create their own objects.
        SendEmail::setDefaultTransferTimeoutMs(300);
        relay->setMode(MailRelayDouble::Silent);
        // Created after the default was changed, and takes it over without a call of its own: 300
        // ms here against 30000 ms for the first object.
        SendEmail quick(QStringLiteral("a@b.test"), QString());
        const Outcome outcome = send(quick, SendEmail::FunctionNewFirmware);
        // Put back before the comparisons, because a failing QCOMPARE returns at once and would
        // leave 300 ms for whatever runs next.
        SendEmail::setDefaultTransferTimeoutMs(30000);
        QCOMPARE(quick.transferTimeoutMs(), 300);
        QCOMPARE(outcome.order, (QStringList{"fail", "failString"}));
        QCOMPARE(capture.levelOf(QStringLiteral(
                     "SendEmail::handleTimeout ; no answer from the mail relay within 300 ms")),
                 2);
    }
};

QTEST_MAIN(TstSendEmail)
#include "tst_sendemail.moc"
