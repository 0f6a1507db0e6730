// Parsing of the zone count and zone list answers of a camera.

#include "ZoneInfo.h"

#include <QtTest>

// Feeds literal texts to ZoneInfo's two parsers and compares what comes back. For the list parser
// each zone is flattened into six numbers and the zones are joined by semicolons, so a data row is
// plain text in and plain text out. A separate case sends far more zones than the parser keeps,
// and the count parser has its own table of texts and numbers.
class TstZoneInfo : public QObject
{
    Q_OBJECT

private slots:
    void zoneReply_data()
    {
        QTest::addColumn<QString>("reply");
        // "index x y w h focus;..." of the expected zones
        QTest::addColumn<QString>("expected");
        QTest::newRow("focus on second") << "focus:1\nzone[0]:160,240,320,480\nzone[1]:1040,200,400,560\n"
                                         << "0 160 240 320 480 0;1 1040 200 400 560 1";
        QTest::newRow("crlf and spaces") << "focus: 0\r\nzone[0]: 1, 2 ,3,4\r\nzone[1]:5,6,7,8\r\n"
                                         << "0 1 2 3 4 1;1 5 6 7 8 0";
        // The index is the place of the line in the reply, not the number in brackets: zone[7]
        // comes first, so it becomes 0 and matches focus:0.
        QTest::newRow("camera numbering ignored") << "focus:0\nzone[7]:1,2,3,4\nzone[3]:5,6,7,8"
                                                  << "0 1 2 3 4 1;1 5 6 7 8 0";
        QTest::newRow("no focus line") << "text\nzone[0]:1,2,3,4\n"
                                       << "0 1 2 3 4 0";
        QTest::newRow("focus not a number") << "focus:x\nzone[0]:1,2,3,4\n"
                                            << "0 1 2 3 4 0";
        // Rejected lines still use up a position. Two bad lines precede zone[2], so the good one
        // keeps index 2 and focus:2 finds it.
        QTest::newRow("short line skipped, position kept")
            << "focus:2\nzone[0]:1,2,3\nzone[1]:\nzone[2]:9,8,7,6\n"
            << "2 9 8 7 6 1";
        QTest::newRow("word instead of number") << "focus:0\nzone[0]:1,two,3,4\nzone[1]:1,2,3,4,5\n"
                                                << "1 1 2 3 4 0";
        QTest::newRow("negative and extra values") << "focus:0\nzone[0]:-5,-6,7,8,99\n"
                                                   << "0 -5 -6 7 8 1";
        QTest::newRow("nothing after key") << "focus:0\nzone["
                                           << "";
        QTest::newRow("empty") << ""
                               << "";
    }
    void zoneReply()
    {
        QFETCH(QString, reply);
        QFETCH(QString, expected);
        QStringList got;
        for (const ZoneInfo &z : ZoneInfo::parseZoneReply(reply)) {
            QCOMPARE(z.srcWidth, 1920);
            QCOMPARE(z.srcHeight, 1080);
            got << QStringLiteral("%1 %2 %3 %4 %5 %6")
                       .arg(z.zoneIndex)
                       .arg(z.x)
                       .arg(z.y)
                       .arg(z.width)
                       .arg(z.height)
                       .arg(int(z.isFocus));
        }
        // An empty list joins to an empty string, which is what the rows without a usable zone
        // expect.
        QCOMPARE(got.join(QLatin1Char(';')), expected);
    }

    void zoneReplyIsBounded()
    {
        // Position 70 does occur among the 1000 lines, so the focus check at the end passes only
        // if the limit cuts that line off.
        QString reply = QStringLiteral("focus:70\n");
        for (int i = 0; i < 1000; ++i)
            reply += QStringLiteral("zone[%1]:%1,1,2,3\n").arg(i);
        const QList<ZoneInfo> zones = ZoneInfo::parseZoneReply(reply);
        QCOMPARE(zones.size(), ZoneInfo::MaxZones);
        QCOMPARE(zones.last().zoneIndex, ZoneInfo::MaxZones - 1);
        // Each line carries its own number as x, which shows that the first lines are kept and not
        // the last.
        QCOMPARE(zones.last().x, ZoneInfo::MaxZones - 1);
        for (const ZoneInfo &z : zones)
            QVERIFY(!z.isFocus);
    }

    void zoneCount_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        QTest::newRow("plain") << "2" << 2;
        QTest::newRow("white space") << " 3\r\n" << 3;
        QTest::newRow("zero") << "0\r\n" << 0;
        QTest::newRow("negative") << "-4" << 0;
        QTest::newRow("trailing text") << "2&x" << 0;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("limit") << "64" << 64;
        QTest::newRow("above limit") << "65" << 64;
        // Too large for an integer, so it counts as unreadable and gives 0, whereas the readable
        // 65 is lowered to 64.
        QTest::newRow("huge") << "99999999999999999999" << 0;
    }
    void zoneCount()
    {
        QFETCH(QString, text);
        QFETCH(int, count);
        QCOMPARE(ZoneInfo::parseZoneCount(text), count);
    }
};

QTEST_GUILESS_MAIN(TstZoneInfo)
#include "tst_zoneinfo.moc"
