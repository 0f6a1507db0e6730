/*
 * Checks the static helpers of Util: text rules and conversions first, then link ids, timed waits,
 * process queries and drawing. Most text tests come in pairs: Qt Test runs the slot ending in
 * _data once to fill a table, then calls its partner once per row, which fetches the columns by
 * name. Several rows fix what a helper deliberately passes through, such as an address part of
 * 300, so a normalized result is not proof of a valid one. The link id counter is shared by the
 * whole process, so the tests using it set it before they count.
 */
#include "TestLogCapture.h"

#include <Util.h>

#include <QElapsedTimer>
#include <QPainter>
#include <QtConcurrent>
#include <QtTest>

#include <limits>
#include <set>
#include <thread>
#include <unistd.h>

class TstUtilText : public QObject
{
    Q_OBJECT

private slots:
    // The last domain part must be 2 to 63 letters, and the rows stand on both sides of each
    // limit. The whole text has to match, so extra characters before or after the address make it
    // invalid.
    void isValidEmail_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("plain") << "user@example.com" << true;
        QTest::newRow("upper case") << "USER@EXAMPLE.COM" << true;
        QTest::newRow("dots and plus") << "first.last+tag@mail.example.co.uk" << true;
        QTest::newRow("percent and dash") << "a%b-c_d@my-host.org" << true;
        QTest::newRow("two letters") << "a@b.tw" << true;
        QTest::newRow("five letters") << "ops@braxel.store" << true;
        QTest::newRow("six letters") << "curator@art.museum" << true;
        QTest::newRow("long tld") << "me@studio.photography" << true;
        QTest::newRow("63 letters") << "a@b." + QString(63, 'x') << true;
        QTest::newRow("64 letters") << "a@b." + QString(64, 'x') << false;
        QTest::newRow("one letter tld") << "a@b.c" << false;
        QTest::newRow("no dot in domain") << "root@localhost" << false;
        QTest::newRow("digit in tld") << "a@b.c0m" << false;
        QTest::newRow("no at") << "user.example.com" << false;
        QTest::newRow("two ats") << "user@@example.com" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("trailing text") << "user@example.com more" << false;
        QTest::newRow("leading space") << " user@example.com" << false;
        // In a regular expression "$" also matches just before a final line feed, so a pattern
        // closed that way would let this row through.
        QTest::newRow("trailing line feed") << "user@example.com\n" << false;
        QTest::newRow("underscore in domain") << "user@exa_mple.com" << false;
        QTest::newRow("non-ASCII name") << QStringLiteral("jörg@example.com") << false;
        QTest::newRow("starts with dot") << ".user@example.com" << false;
    }
    void isValidEmail()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(Util::isValidEmail(text), valid);
    }

    void isValidIPv4_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("usual") << "192.168.1.10" << true;
        QTest::newRow("zeros") << "0.0.0.0" << true;
        QTest::newRow("broadcast") << "255.255.255.255" << true;
        QTest::newRow("out of range") << "256.1.1.1" << false;
        QTest::newRow("ipv6") << "::1" << false;
        // Only the dotted form counts, even where an IPv6 text carries an IPv4 address inside.
        QTest::newRow("mapped ipv6") << "::ffff:192.168.1.1" << false;
        QTest::newRow("letters") << "camera" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("five parts") << "1.2.3.4.5" << false;
    }
    void isValidIPv4()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(Util::isValidIPv4(text), valid);
    }

    // The result is four decimal numbers without leading zeros, or an empty text when the input
    // can't be read that way.
    void normalizeIP_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("leading zeros") << "192.168.001.010"
                                       << "192.168.1.10";
        // Splitting gives "1", "", "2", "3", "4"; without the empty part exactly four remain.
        // Empty parts are dropped before the parts are counted.
        QTest::newRow("empty part dropped") << "1..2.3.4"
                                            << "1.2.3.4";
        QTest::newRow("dot at the ends") << ".10.0.0.1."
                                         << "10.0.0.1";
        QTest::newRow("three parts") << "1.2.3"
                                     << "";
        QTest::newRow("five parts") << "1.2.3.4.5"
                                    << "";
        QTest::newRow("not a number") << "1.2.3.x"
                                      << "";
        QTest::newRow("hex not read") << "0x1.2.3.4"
                                      << "";
        // Differs from isValidIPv4, which refuses 256: a caller that needs a usable address has to
        // check the range separately.
        QTest::newRow("no range check") << "300.1.1.1"
                                        << "300.1.1.1";
        QTest::newRow("empty") << ""
                               << "";
        // 99999999999 is above 2147483647, the largest 32-bit int, so the conversion of the part
        // fails and the whole result is empty.
        QTest::newRow("too big for int") << "99999999999.1.1.1"
                                         << "";
    }
    void normalizeIP()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(Util::normalizeIP(text), expected);
    }

    // Dashes, colons, dots, spaces and line feeds all separate parts, and runs of them count as
    // one. Exactly six parts are needed; they are put in upper case, padded to two characters and
    // joined with colons.
    void normalizeMac_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("dashes, short part") << "0-1a-2B-3c-4D-5e"
                                            << "00:1A:2B:3C:4D:5E";
        QTest::newRow("colons") << "aa:bb:cc:dd:ee:ff"
                                << "AA:BB:CC:DD:EE:FF";
        QTest::newRow("mixed separators") << "00 11.22:33-44-55"
                                          << "00:11:22:33:44:55";
        QTest::newRow("doubled separators") << "00::11--22  33..44:55"
                                            << "00:11:22:33:44:55";
        QTest::newRow("line feed") << "00:11:22:33:44:55\n"
                                   << "00:11:22:33:44:55";
        // Without separators this is a single part of twelve characters, not six, so the result is
        // empty.
        QTest::newRow("no separators") << "001A2B3C4D5E"
                                       << "";
        QTest::newRow("seven parts") << "00:11:22:33:44:55:66"
                                     << "";
        QTest::newRow("five parts") << "00:11:22:33:44"
                                    << "";
        QTest::newRow("empty") << ""
                               << "";
        // Neither hex digits nor length are checked: "zz" only becomes "ZZ", "1" becomes "01" and
        // "555" stays three characters long.
        QTest::newRow("parts not checked") << "zz:1:2:3:4:555"
                                           << "ZZ:01:02:03:04:555";
    }
    void normalizeMac()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(Util::normalizeMac(text), expected);
    }

    void base64_data()
    {
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("encoded");
        QTest::newRow("ascii") << "admin"
                               << "YWRtaW4=";
        QTest::newRow("empty") << ""
                               << "";
        // The two umlauts take two bytes each in UTF-8, so 8 characters become 10 bytes and 16
        // Base64 characters. Under another local encoding the bytes, and so the expected text,
        // would differ.
        QTest::newRow("umlauts (UTF-8 locale)") << QStringLiteral("pässwörd") << "cMOkc3N3w7ZyZA==";
    }
    void base64()
    {
        QFETCH(QString, plain);
        QFETCH(QString, encoded);
        QCOMPARE(Util::encodeBase64(plain), encoded);
        // Decodes the expected text and not the encoder's output, so two errors that cancel out
        // can't pass.
        QCOMPARE(Util::decodeBase64(encoded), plain);
    }

    // The five arguments are list A, list B, the separator of A, the separator of B and the
    // separator of the result.
    void mergeLists_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("expected");
        // Parts of B are compared with A only, not with each other: "2" is in A and is dropped,
        // while both "3" are added.
        QTest::newRow("duplicates of B kept") << QStringList{"1,2", "2,3,3", ",", ",", ","} << "1,2,3,3";
        QTest::newRow("empty A") << QStringList{"", "1,2", ",", ",", ","} << "1,2";
        QTest::newRow("empty parts dropped") << QStringList{"1,,2", ",", ",", ",", ","} << "1,2";
        // "1;2" gives 1 and 2; "3|1" adds only 3, as 1 is already there; the result is joined with
        // "/".
        QTest::newRow("separators differ") << QStringList{"1;2", "3|1", ";", "|", "/"} << "1/2/3";
        QTest::newRow("A duplicates stay") << QStringList{"1,1", "1", ",", ",", ","} << "1,1";
        // Parts are neither trimmed nor compared without case, so "A" and " a" both count as
        // different from "a".
        QTest::newRow("exact comparison") << QStringList{"a", "A, a", ",", ",", ","} << "a,A, a";
    }
    void mergeLists()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, expected);
        QCOMPARE(Util::mergeLists(args[0], args[1], args[2], args[3], args[4]), expected);
    }

    // An empty end2 means that there is no second end marker. When both end markers occur, the
    // nearer one ends the text; when the start or each end is missing, the result is empty.
    void textBetween_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("end2");
        QTest::addColumn<QString>("expected");
        QTest::newRow("line end") << "id=7\nname=x"
                                  << "id="
                                  << "\n"
                                  << ""
                                  << "7";
        QTest::newRow("missing end") << "id=7\nname=x"
                                     << "id="
                                     << "\r\n"
                                     << ""
                                     << "";
        QTest::newRow("missing start") << "id=7\n"
                                       << "mac="
                                       << "\n"
                                       << ""
                                       << "";
        QTest::newRow("case-sensitive") << "ID=7\n"
                                        << "id="
                                        << "\n"
                                        << ""
                                        << "";
        // After "a=" the "&" comes before the line end. Stopping at the line end would give
        // "5&b=6".
        QTest::newRow("second end nearer") << "a=5&b=6\r\n"
                                           << "a="
                                           << "\r\n"
                                           << "&"
                                           << "5";
        QTest::newRow("second end farther") << "a=5\r\nb&"
                                            << "a="
                                            << "\r\n"
                                            << "&"
                                            << "5";
        QTest::newRow("second end missing") << "a=5\r\n"
                                            << "a="
                                            << "\r\n"
                                            << "&"
                                            << "5";
        // Line feeds inside the found text are taken out, so "1\n2\n" comes back as "12".
        QTest::newRow("line feeds removed") << "<v>1\n2\n</v>"
                                            << "<v>"
                                            << "</v>"
                                            << ""
                                            << "12";
        QTest::newRow("empty start marker") << "abc;"
                                            << ""
                                            << ";"
                                            << ""
                                            << "bc";
        QTest::newRow("first start marker") << "x=1;x=2;"
                                            << "x="
                                            << ";"
                                            << ""
                                            << "1";
        QTest::newRow("empty text") << ""
                                    << "a"
                                    << "b"
                                    << ""
                                    << "";
    }
    void textBetween()
    {
        QFETCH(QString, text);
        QFETCH(QString, start);
        QFETCH(QString, end);
        QFETCH(QString, end2);
        QFETCH(QString, expected);
        QCOMPARE(Util::textBetween(text, start, end, end2), expected);
    }

    void currentDateTimeString()
    {
        // The minute or the day may change during the call, so the result may match the time taken
        // before it or the one taken after it.
        const QDateTime before = QDateTime::currentDateTime();
        const QString text = Util::currentDateTimeString("yyyy-MM-dd", " HH:mm");
        const QDateTime after = QDateTime::currentDateTime();
        QVERIFY(text == before.toString("yyyy-MM-dd HH:mm") || text == after.toString("yyyy-MM-dd HH:mm"));
        // Six characters of date and nine of time make 15.
        QCOMPARE(Util::currentDateTimeString("yyMMdd", "-hh-mm-ss").size(), 15);
    }

    void replaceHtmlText()
    {
        // The label template is a member of the object, so an instance is needed although the
        // helper itself is static.
        Util util;
        QString html = util.htmlLabelWhite;
        Util::replaceHtmlText(html, QStringLiteral("12"));
        QVERIFY(html.contains(">12</span>"));
        // Only the shown text may change; the colour and weight in the markup have to survive.
        QVERIFY(html.contains("color:#ffffff"));
        QVERIFY(html.contains("font-weight:600"));

        // Read without tags this is "Camera 1 of Camera 1", which the tags break up in the source,
        // so there is nothing to replace.
        QString text = QStringLiteral("<p><b>Camera 1</b> of <i>Camera 1</i></p>");
        Util::replaceHtmlText(text, "x"); // the plain text as a whole does not occur in the source
        QCOMPARE(text, QStringLiteral("<p><b>Camera 1</b> of <i>Camera 1</i></p>"));

        QString noText = QStringLiteral("<p><img src=\"a.png\"/></p>");
        Util::replaceHtmlText(noText, "x");
        QCOMPARE(noText, QStringLiteral("<p><img src=\"a.png\"/></p>"));
    }

    void nextLinkIdCountsAndWraps()
    {
        Util::setLinkIdCounter(0);
        QCOMPARE(Util::nextLinkId(), qint64(1));
        QCOMPARE(Util::nextLinkId(), qint64(2));
        // One below the maximum, so the next id is the maximum itself and the one after it has to
        // wrap. It goes on at 1, so neither zero nor a negative id is handed out.
        Util::setLinkIdCounter(std::numeric_limits<qint64>::max() - 1);
        QCOMPARE(Util::nextLinkId(), std::numeric_limits<qint64>::max());
        QCOMPARE(Util::nextLinkId(), qint64(1));
        QCOMPARE(Util::nextLinkId(), qint64(2));
    }

    void nextLinkIdUniqueAcrossThreads()
    {
        Util::setLinkIdCounter(0);
        constexpr int PerThread = 20000;
        QThreadPool pool;
        pool.setMaxThreadCount(4);
        QVector<QFuture<QVector<qint64>>> runs;
        for (int t = 0; t < 4; ++t) {
            // PerThread needs no capture, because a constexpr int used only for its value is a
            // constant inside the lambda.
            runs << QtConcurrent::run(&pool, [] {
                QVector<qint64> ids;
                for (int i = 0; i < PerThread; ++i)
                    ids << Util::nextLinkId();
                return ids;
            });
        }
        std::set<qint64> all;
        for (QFuture<QVector<qint64>> &run : runs) {
            // result() blocks until the task has finished, so no separate wait is needed.
            for (qint64 id : run.result())
                all.insert(id);
        }
        // A set drops duplicates, so 80000 entries prove that no id was handed out twice. With the
        // smallest at 1 and the largest at 80000, none was skipped either.
        QCOMPARE(int(all.size()), 4 * PerThread);
        QCOMPARE(*all.begin(), qint64(1));
        QCOMPARE(*all.rbegin(), qint64(4 * PerThread));
    }

    void waitMsRefusesNonPositive_data()
    {
        QTest::addColumn<int>("ms");
        QTest::newRow("zero") << 0;
        QTest::newRow("negative") << -5;
    }
    void waitMsRefusesNonPositive()
    {
        QFETCH(int, ms);
        bool fired = false;
        // A zero timer fires as soon as events are processed, so it reveals whether the refused
        // wait ran the event loop.
        QTimer::singleShot(0, this, [&fired] { fired = true; });
        QCOMPARE(Util::waitMs(ms), false);
        QVERIFY(!fired); // no events processed
        // Runs the event loop until the timer has fired. The lambda refers to a local variable, so
        // it must not still be pending when the test returns.
        QTRY_VERIFY(fired);
    }

    void waitMsProcessesEventsAndReturnsOnTime()
    {
        int fired = 0;
        // Both timers are due well inside the 150 ms, so a wait that handled events only once at
        // its start would miss them.
        QTimer::singleShot(10, this, [&fired] { ++fired; });
        QTimer::singleShot(40, this, [&fired] { ++fired; });
        QElapsedTimer clock;
        clock.start();
        QVERIFY(Util::waitMs(150));
        const qint64 elapsed = clock.elapsed();
        QCOMPARE(fired, 2);
        // Only the lower limit is checked, since a busy machine may make the wait longer.
        QVERIFY2(elapsed >= 150, qPrintable(QString::number(elapsed)));
    }

    void waitMsInWorkerThreadWithEventLoop()
    {
        bool fired = false;
        qint64 elapsed = 0;
        // The function given to QThread::create runs without exec(), so nothing but waitMs can
        // process this thread's events. The timer is created in the worker and belongs to it; it
        // fires only if waitMs runs a loop there.
        QThread *worker = QThread::create([&] {
            QTimer::singleShot(5, [&fired] { fired = true; });
            QElapsedTimer clock;
            clock.start();
            Util::waitMs(60);
            elapsed = clock.elapsed();
        });
        worker->start();
        // Both variables are written in the worker and are read only after it has ended.
        QVERIFY(worker->wait(5000));
        delete worker;
        QVERIFY(fired);
        QVERIFY(elapsed >= 60);
    }

    void waitMsInPlainThreadSleeps()
    {
        qint64 elapsed = 0;
        bool result = false;
        // A std::thread was not started by Qt and has no event loop running. The wait still has to
        // take its full time and return true.
        std::thread plain([&] {
            QElapsedTimer clock;
            clock.start();
            result = Util::waitMs(50);
            elapsed = clock.elapsed();
        });
        plain.join();
        QVERIFY(result);
        QVERIFY(elapsed >= 50);
    }

    void findOtherProcessIdNeverReturnsSelf()
    {
        const QString own = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
        // Another copy of this test program may be running, so any other id is acceptable and only
        // the own one is ruled out.
        QVERIFY(Util::findOtherProcessId(own) != ::getpid());
        // Zero stands for "not found".
        QCOMPARE(Util::findOtherProcessId(QStringLiteral("no-such-program-anywhere")), qint64(0));
    }

    void processMemoryIsLoggedAtLevel7()
    {
        TestLogCapture capture;
        Util::getProcessMemoryInfo(::getpid());
        // Together with the call before it this must leave exactly one line, the one for the own
        // process.
        Util::getProcessMemoryInfo(0); // no such process: nothing logged
        capture.detach();
        const QStringList lines = capture.matching("Util::getProcessMemoryInfo");
        QCOMPARE(lines.size(), 1);
        // Anchored at both ends, so extra text fails the match. The own process id is filled in,
        // while the memory size may be any whole number.
        const QRegularExpression shape(QStringLiteral("^Util::getProcessMemoryInfo processId: %1, "
                                                      "PrivateUsage: \\d+ mb$")
                                           .arg(::getpid()));
        QVERIFY2(shape.match(lines.first()).hasMatch(), qPrintable(lines.first()));
        QCOMPARE(capture.levelOf("Util::getProcessMemoryInfo"), 7);
    }

    void drawShadowTextDrawsBothColours()
    {
        QImage image(120, 60, QImage::Format_ARGB32);
        // Starts fully transparent, so each opaque pixel found later was drawn by the helper.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        QFont font = painter.font();
        font.setPixelSize(40);
        painter.setFont(font);
        Util::drawShadowText(&painter, image, Qt::white, Qt::black, QStringLiteral("W"), 3, 3);
        // Painting must be finished before the pixels are read.
        painter.end();
        bool white = false, black = false;
        // The width is one past the last column, so the first hit always replaces it.
        int leftmostWhite = image.width(), leftmostBlack = image.width();
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                // Skips the background and the half-transparent edges that smoothing leaves around
                // the letter. Grey mixtures where the two colours meet fall into neither branch
                // below.
                if (qAlpha(p) < 250)
                    continue;
                if (qRed(p) > 250 && qGreen(p) > 250 && qBlue(p) > 250) {
                    white = true;
                    leftmostWhite = qMin(leftmostWhite, x);
                } else if (qRed(p) < 5 && qGreen(p) < 5 && qBlue(p) < 5) {
                    black = true;
                    leftmostBlack = qMin(leftmostBlack, x);
                }
            }
        }
        QVERIFY(white);
        QVERIFY(black);
        // With an offset of 3 the shadow starts to the right of the text, so its first black
        // column has to come after the first white one.
        QVERIFY(leftmostBlack > leftmostWhite); // the shadow sits to the right
        // No check follows: the call with a null painter only has to return.
        Util::drawShadowText(nullptr, image, Qt::white, Qt::black, "x", 1, 1);
    }

    void copyImageIsIndependent()
    {
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        QImage copy = Util::copyImage(image);
        // QImage compares size and content here, not whether both share the same memory.
        QCOMPARE(copy, image);
        // Writes to the copy only; the original must still show red at the same place.
        copy.setPixel(0, 0, qRgb(0, 0, 255));
        QCOMPARE(image.pixel(0, 0), qRgb(255, 0, 0));
    }
};

// Drawing text needs fonts, which Qt offers only with a GUI application, so the main function
// without a GUI would not do here.
QTEST_MAIN(TstUtilText)
#include "tst_utiltext.moc"
