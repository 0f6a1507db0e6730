// The wire rules of LAN discovery without sockets: the probe text, the parse
// of a camera's answer (every field, texts without NUL, wrong sizes) and how
// answers update the list of cameras found.
#include "DiscoveryDatagram.h"
#include "DiscoveryTestAnswer.h"

#include <QtTest>

namespace {
using Answer = DiscoveryTestAnswer;

// Joins all fields in the order given at the "expected" column of parse_data. An empty text stays
// visible as two bars in a row, so a value that slipped into a neighbouring field shows up in the
// comparison.
QString fields(const UtilitySearchCamInfo &i)
{
    return QStringList{i.ipAdr,       i.mac,   i.mask,
                       i.gateway,     i.model, i.name,
                       i.softVersion, i.write, QString::number(i.aliveCount)}
        .join(QLatin1Char('|'));
}

// Builds an answer that is complete unless a row blanks something, so each merge row names only
// what matters to it. Mask and gateway are the same throughout, and aliveCount starts at 1 as
// after a parse.
UtilitySearchCamInfo cam(const QString &ip, const QString &mac, const QString &model,
                         const QString &firmware = QStringLiteral("1.0"),
                         const QString &name = QStringLiteral("n"))
{
    UtilitySearchCamInfo i;
    i.ipAdr = ip;
    i.mac = mac;
    i.model = model;
    i.softVersion = firmware;
    i.name = name;
    i.mask = QStringLiteral("255.255.255.0");
    i.gateway = QStringLiteral("10.0.0.1");
    i.aliveCount = 1;
    return i;
}

QStringList listText(const QList<UtilitySearchCamInfo> &list)
{
    QStringList out;
    for (const UtilitySearchCamInfo &i : list)
        out << QStringLiteral("%1 %2 %3 %4 %5 %6")
                   .arg(i.ipAdr, i.mac, i.model, i.softVersion, i.name)
                   .arg(i.aliveCount);
    return out;
}
} // namespace

// Follows discovery from the probe through the parse to the list. The parse judges only the size
// of a datagram and cuts out its fields, so an answer with an empty model still parses; whether a
// camera is complete enough to be listed is decided in merge. The tests keep the two steps apart:
// parse starts from raw bytes, merge from ready-made entries built by cam.
class TstDiscoveryDatagram : public QObject
{
    Q_OBJECT

private slots:
    void probeIsTheBase64OfTheBlock()
    {
        const QByteArray block = DiscoveryDatagram::probeBlock();
        QCOMPARE(block.size(), 180);
        QCOMPARE(block.left(6), QByteArray("PCEdit"));
        // Fixes every byte after the six letters: four positions hold 2 and the rest are 0. The
        // cast to uchar keeps bytes above 127 from turning negative in a failure message.
        for (int i = 6; i < 180; ++i)
            QCOMPARE(int(uchar(block.at(i))), (i == 6 || i == 25 || i == 32 || i == 41) ? 2 : 0);
        QCOMPARE(DiscoveryDatagram::probeText(), DiscoveryTestAnswer::probe());
        // Base64 turns each three bytes into four characters, so 180 bytes give 180 / 3 * 4 = 240,
        // with no padding.
        QCOMPARE(DiscoveryDatagram::probeText().size(), 240);
    }

    void parse_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<bool>("parsed");
        // ip|mac|mask|gateway|model|name|firmware|write|aliveCount
        QTest::addColumn<QString>("expected");

        const QString typical = QStringLiteral(
            "192.168.1.30|aa:bb:cc:00:00:01|255.255.255.0|192.168.1.1|BX-K100|Hall A|2.1.0||1");
        // Adds a row from an answer, whose bytes are taken at that moment; changing the answer
        // afterwards does not affect the row.
        auto row = [](const char *name, const Answer &a, bool parsed, const QString &expected) {
            QTest::newRow(name) << a.bytes() << parsed << expected;
        };
        Answer a;
        row("typical", a, true, typical);

        // Starts again from the typical answer before each row, so that a change made for one row
        // does not carry over to the next.
        a = Answer();
        a.mac = QByteArray::fromHex("0A1B2C3D4E5F");
        a.address = QByteArray::fromHex("0a000000");
        row("MAC lowercase, 10.0.0.0", a, true,
            QStringLiteral("10.0.0.0|0a:1b:2c:3d:4e:5f|255.255.255.0|192.168.1.1|BX-K100|Hall A|2.1.0||1"));

        a = Answer();
        // Exactly as long as the field, leaving no room for a NUL. A parse that looked for the
        // terminator would run on into the name.
        a.model = QByteArray(32, 'M');
        row("model fills its field: ends at the field's end", a, true,
            QStringLiteral("192.168.1.30|aa:bb:cc:00:00:01|255.255.255.0|192.168.1.1|%1|Hall A|2.1.0||1")
                .arg(QString(32, QLatin1Char('M'))));

        a = Answer();
        a.name = QByteArray(32, 'N');
        row("name fills its field: ends at the field's end", a, true,
            QStringLiteral("192.168.1.30|aa:bb:cc:00:00:01|255.255.255.0|192.168.1.1|BX-K100|%1|2.1.0||1")
                .arg(QString(32, QLatin1Char('N'))));

        a = Answer();
        // The firmware is the last field: 148 bytes up to the end of the datagram. Here a search
        // for a NUL would leave the datagram altogether.
        a.firmware = QByteArray(148, 'F');
        row("firmware fills to the last byte", a, true,
            QStringLiteral("192.168.1.30|aa:bb:cc:00:00:01|255.255.255.0|192.168.1.1|BX-K100|Hall A|%1||1")
                .arg(QString(148, QLatin1Char('F'))));

        // All three texts without a terminator. The sizes add up to the whole datagram: 41 bytes
        // in front, then 32, 32 and 148, which makes 253.
        a = Answer();
        a.model = QByteArray(32, 'M');
        a.name = QByteArray(32, 'N');
        a.firmware = QByteArray(148, 'F');
        row("no NUL from byte 41 to the end: each field its own", a, true,
            QStringLiteral("192.168.1.30|aa:bb:cc:00:00:01|255.255.255.0|192.168.1.1|%1|%2|%3||1")
                .arg(QString(32, QLatin1Char('M')), QString(32, QLatin1Char('N')),
                     QString(148, QLatin1Char('F'))));

        a = Answer();
        // Accepted by the parse with an empty text. It is merge that later drops a new camera
        // without a model.
        a.model.clear();
        row("empty model", a, true,
            QStringLiteral("192.168.1.30|aa:bb:cc:00:00:01|255.255.255.0|192.168.1.1||Hall A|2.1.0||1"));
        a = Answer();
        a.firmware.clear();
        row("empty firmware", a, true,
            QStringLiteral("192.168.1.30|aa:bb:cc:00:00:01|255.255.255.0|192.168.1.1|BX-K100|Hall A|||1"));
        a = Answer();
        a.mac = QByteArray(6, '\0');
        row("zero MAC", a, true,
            QStringLiteral(
                "192.168.1.30|00:00:00:00:00:00|255.255.255.0|192.168.1.1|BX-K100|Hall A|2.1.0||1"));
        a = Answer();
        // The literal is split because a hex escape takes in every hex digit that follows; in one
        // piece, the "d" would be read as part of \xbc. The two bytes C3 BC are the UTF-8 form of
        // the u with two dots.
        a.name = "Kamera S\xc3\xbc"
                 "d\nWest";
        row("UTF-8 and a line feed kept by the parse", a, true,
            QStringLiteral(
                "192.168.1.30|aa:bb:cc:00:00:01|255.255.255.0|192.168.1.1|BX-K100|Kamera S\u00fcd\nWest|"
                "2.1.0||1"));

        // Only 253 bytes are accepted. 252 and 254 miss it by one on either side, and 240 is the
        // length of the probe text itself.
        for (int size : {0, 1, 240, 252, 254, 1000}) {
            a = Answer();
            a.size = size;
            QTest::newRow(qPrintable(QStringLiteral("%1 bytes").arg(size)))
                << a.bytes() << false << QString();
        }
    }

    void parse()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(bool, parsed);
        QFETCH(QString, expected);
        // The datagram sits in front of bytes that are not NUL: a read past its
        // end would show in the texts.
        const QByteArray buffer = datagram + QByteArray(64, 'X');
        UtilitySearchCamInfo out;
        // A marker to show that a refused datagram leaves the caller's entry as it was.
        out.name = QStringLiteral("untouched");
        // Passes the datagram's own size and not that of the longer buffer, so the trailing X
        // bytes lie just beyond what the parse may read.
        QCOMPARE(DiscoveryDatagram::parseAnswer(buffer.constData(), datagram.size(), out), parsed);
        if (parsed)
            QCOMPARE(fields(out), expected);
        else
            QCOMPARE(out.name, QStringLiteral("untouched"));
    }

    void nullDataIsRefused()
    {
        UtilitySearchCamInfo out;
        // The size is the valid one, so the null pointer alone has to cause the refusal.
        QVERIFY(!DiscoveryDatagram::parseAnswer(nullptr, 253, out));
    }

    void merge_data()
    {
        QTest::addColumn<QList<UtilitySearchCamInfo>>("answers");
        QTest::addColumn<QList<int>>("results");
        QTest::addColumn<QStringList>("list");

        const QString mac = QStringLiteral("aa:bb:cc:00:00:01");
        // MAC and model together identify a camera; the address does not. A camera that moved
        // therefore updates its entry instead of adding one.
        QTest::newRow("same camera at a new address: one entry, later address")
            << QList<UtilitySearchCamInfo>{cam("10.0.0.5", mac, "BX-K100"), cam("10.0.0.6", mac, "BX-K100")}
            << QList<int>{DiscoveryDatagram::Appended, DiscoveryDatagram::Updated}
            << QStringList{"10.0.0.6 aa:bb:cc:00:00:01 BX-K100 1.0 n 1"};
        QTest::newRow("same MAC, other model: two entries")
            << QList<UtilitySearchCamInfo>{cam("10.0.0.5", mac, "BX-K100"), cam("10.0.0.5", mac, "BX-O300")}
            << QList<int>{DiscoveryDatagram::Appended, DiscoveryDatagram::Appended}
            << QStringList{"10.0.0.5 aa:bb:cc:00:00:01 BX-K100 1.0 n 1",
                           "10.0.0.5 aa:bb:cc:00:00:01 BX-O300 1.0 n 1"};
        // The comparison ignores case, so this is the same camera. Its firmware goes from 1.0 to
        // 1.1, while MAC and model keep the spelling of the first answer.
        QTest::newRow("model and MAC differ in case: one entry, first case kept")
            << QList<UtilitySearchCamInfo>{cam("10.0.0.5", mac, "BX-K100"),
                                           cam("10.0.0.5", "AA:BB:CC:00:00:01", "bx-k100", "1.1")}
            << QList<int>{DiscoveryDatagram::Appended, DiscoveryDatagram::Updated}
            << QStringList{"10.0.0.5 aa:bb:cc:00:00:01 BX-K100 1.1 n 1"};
        // Refreshed and not Updated: the camera answered again, but none of the values shown
        // differ.
        QTest::newRow("nothing shown changed")
            << QList<UtilitySearchCamInfo>{cam("10.0.0.5", mac, "BX-K100"), cam("10.0.0.5", mac, "BX-K100")}
            << QList<int>{DiscoveryDatagram::Appended, DiscoveryDatagram::Refreshed}
            << QStringList{"10.0.0.5 aa:bb:cc:00:00:01 BX-K100 1.0 n 1"};
        QTest::newRow("a new name is an update")
            << QList<UtilitySearchCamInfo>{cam("10.0.0.5", mac, "BX-K100"),
                                           cam("10.0.0.5", mac, "BX-K100", "1.0", "Stage")}
            << QList<int>{DiscoveryDatagram::Appended, DiscoveryDatagram::Updated}
            << QStringList{"10.0.0.5 aa:bb:cc:00:00:01 BX-K100 1.0 Stage 1"};
        QTest::newRow("incomplete new cameras are dropped, 10.0.0.0 is not")
            << QList<UtilitySearchCamInfo>{cam("0.0.0.0", mac, "BX-K100"),
                                           cam("10.0.0.5", mac, ""),
                                           cam("10.0.0.5", mac, "BX-K100", ""),
                                           cam("10.0.0.5", "", "BX-K100"),
                                           cam("", mac, "BX-K100"),
                                           cam("10.0.0.0", mac, "BX-K100")}
            << QList<int>{DiscoveryDatagram::Dropped, DiscoveryDatagram::Dropped, DiscoveryDatagram::Dropped,
                          DiscoveryDatagram::Dropped, DiscoveryDatagram::Dropped, DiscoveryDatagram::Appended}
            << QStringList{"10.0.0.0 aa:bb:cc:00:00:01 BX-K100 1.0 n 1"};
        QTest::newRow("a known camera may update into an invalid state")
            << QList<UtilitySearchCamInfo>{cam("10.0.0.5", mac, "BX-K100"),
                                           cam("0.0.0.0", mac, "BX-K100", "")}
            << QList<int>{DiscoveryDatagram::Appended, DiscoveryDatagram::Updated}
            << QStringList{"0.0.0.0 aa:bb:cc:00:00:01 BX-K100  n 1"};
        // The entry is stored as "BX-K100" and "HallA". The second answer has to be stripped
        // before it is compared: otherwise its model would not match and a second entry would
        // appear.
        QTest::newRow("line feeds removed, and a model sent with one finds its entry")
            << QList<UtilitySearchCamInfo>{cam("10.0.0.5", mac, "BX-K100\n", "1.0\n", "Hall\nA"),
                                           cam("10.0.0.5", mac, "BX-K100\n", "1.0\n", "Hall\nA")}
            << QList<int>{DiscoveryDatagram::Appended, DiscoveryDatagram::Refreshed}
            << QStringList{"10.0.0.5 aa:bb:cc:00:00:01 BX-K100 1.0 HallA 1"};
    }

    void merge()
    {
        QFETCH(QList<UtilitySearchCamInfo>, answers);
        QFETCH(QList<int>, results);
        QFETCH(QStringList, list);
        // Starts empty, and each answer is merged into the list as the ones before it left it, so
        // the order of answers within a row matters.
        QList<UtilitySearchCamInfo> found;
        QList<int> got;
        for (const UtilitySearchCamInfo &answer : answers)
            got << DiscoveryDatagram::merge(found, answer);
        QCOMPARE(got, results);
        QCOMPARE(listText(found), list);
    }

    void updateResetsAliveCountAndReportsTheEntry()
    {
        QList<UtilitySearchCamInfo> found{cam("10.0.0.9", "aa:00:00:00:00:09", "BX-H400"),
                                          cam("10.0.0.5", "aa:00:00:00:00:05", "BX-K100")};
        // Raised so that the reset to 1 can be seen; the value cam sets would hide it.
        found[1].aliveCount = 3;
        // Neither a position in the list nor the -1 of a dropped answer, so merge must have
        // written the index itself.
        int index = -2;
        QCOMPARE(DiscoveryDatagram::merge(found, cam("10.0.0.5", "aa:00:00:00:00:05", "BX-K100"), &index),
                 DiscoveryDatagram::Refreshed);
        QCOMPARE(index, 1);
        QCOMPARE(found[1].aliveCount, 1);
        QCOMPARE(DiscoveryDatagram::merge(found, cam("0.0.0.0", "aa:00:00:00:00:06", "BX-K100"), &index),
                 DiscoveryDatagram::Dropped);
        // A dropped answer has no entry, and the index says so instead of keeping the 1 of the
        // call before.
        QCOMPARE(index, -1);
    }
};

// Runs on a QCoreApplication without a display, as nothing here draws or opens a window.
QTEST_GUILESS_MAIN(TstDiscoveryDatagram)
#include "tst_discoverydatagram.moc"
