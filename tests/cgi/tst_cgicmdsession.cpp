// The per-camera CGI session against simulated cameras of each dialect:
// which command reaches which family, values set and read back, zones,
// the one-click pan, reply dispatch, redirects and what reaches the log.

#include "SessionTestRig.h"

#include "TestLogCapture.h"

#include "HttpDouble.h"

#include <QMutex>

using namespace SessionTest;

namespace {

// One command number and the request it must cause on each kind of camera. The cgibin column also
// serves for family 6 and for a model of no family, which are expected to get the same requests.
struct CommandRow
{
    int type;
    const char *storks; // expected target on each kind of camera; null: nothing sent
    const char *webui;
    const char *cgibin;
};

// Targets are written in decoded form and compared whole. Type 8 is the row that shows the four
// numbers passed along with the command. Type 103 ends in 0 here because each row uses a new
// session that has read no zone count; after a count of 2 the same request ends in 2. The last
// four rows are numbers no family knows, so nothing may be sent.
const CommandRow commandRows[] = {
    {0, "/snapshot", "/webui?StartStreaming=ActionPTZ", "/snapshot"},
    {1, nullptr, "/webui?Set=trk_tracking,3,1&X", "/cgi-bin?Set=trk_tracking_on,3,1"},
    {2, nullptr, "/webui?Set=trk_tracking,3,0&X", "/cgi-bin?Set=trk_tracking_on,3,0"},
    {3, nullptr, nullptr, "/cgi-bin?Set=trk_mode,3,1&X"},
    {4, nullptr, nullptr, "/cgi-bin?Set=trk_mode,3,2&X"},
    {5, nullptr, nullptr, "/cgi-bin?Set=trk_mode,3,3&X"},
    {6, nullptr, nullptr, "/cgi-bin?Set=trk_update_detect,3,1"},
    {7, nullptr, nullptr, "/cgi-bin?Set=trk_update_detect,3,0"},
    {8, nullptr, nullptr, "/cgi-bin?SetString=TrackingFocusZone,[10,-20,300,400]"},
    {9, "/storks?cmd=set_smartshot:1", nullptr, nullptr},
    {10, "/storks?cmd=set_smartshot:0", nullptr, nullptr},
    {11, nullptr, nullptr, "/cgi-bin?Set=trk_auto_zoom,3,1"},
    {12, nullptr, nullptr, "/cgi-bin?Set=trk_auto_zoom,3,0"},
    {100, nullptr, "/webui?Get=trk_tracking,3&_=X", "/cgi-bin?Get=trk_tracking_on,3&_=X"},
    {101, nullptr, nullptr, "/cgi-bin?Get=trk_mode,3&_=X"},
    {102, nullptr, nullptr, "/cgi-bin?Get=trk_detect_num,3"},
    {103, nullptr, nullptr, "/cgi-bin?GetTrackingDetectZone=0"},
    {104, "/storks/?cmd=get_advanced", nullptr, nullptr},
    {105, nullptr, nullptr, "/cgi-bin?Get=trk_auto_zoom,3"},
    {13, nullptr, nullptr, nullptr},
    {99, nullptr, nullptr, nullptr},
    {106, nullptr, nullptr, nullptr},
    {-1, nullptr, nullptr, nullptr},
};

// A camera that answers every request with the text of the moment.
class TextCamera
{
public:
    explicit TextCamera(const QString &address)
    {
        // One route takes every path. The answer is picked by the query text before the first '=':
        // "Get=trk_detect_num,3" is looked up as "Get" and "GetTrackingDetectZone=64" as
        // "GetTrackingDetectZone", so a count and its zones can be answered differently.
        server.addRoute(QByteArray(), QStringLiteral("/*"), [this](const HttpRequest &r) {
            // The answers are read here while a request is served and changed by the test through
            // answer and answerAll, so each of the three takes the lock.
            QMutexLocker lock(&mutex);
            const auto it = answers.find(r.query.section(QLatin1Char('='), 0, 0));
            // A query with no answer of its own gets the fallback, which is empty text until
            // answerAll sets it.
            return HttpResponse::text(it != answers.end() ? it->toUtf8() : fallback.toUtf8());
        });
        // A constructor cannot return a result, so the outcome is kept in ok, and tests check it
        // before they use the camera.
        ok = server.listen(QHostAddress(address), 80);
    }
    // The answer to queries whose text before the first '=' is `queryKey`.
    void answer(const QString &queryKey, const QString &text)
    {
        QMutexLocker lock(&mutex);
        answers[queryKey] = text;
    }
    void answerAll(const QString &text)
    {
        QMutexLocker lock(&mutex);
        fallback = text;
    }

    HttpDouble server;
    bool ok = false;

private:
    QMutex mutex;
    QMap<QString, QString> answers;
    QString fallback;
};

// Builds an item by hand for a TextCamera, with a session ready to send. The caller owns the item,
// and the camera has to outlive the requests sent to it.
std::unique_ptr<CameraItem> itemForTextCamera(TextCamera &camera, const QString &model)
{
    auto item = std::make_unique<CameraItem>();
    item->device.cameraModel = model;
    item->device.cameraIP = camera.server.address().toString();
    item->device.port = QString::number(camera.server.port());
    item->device.loginAccount = QStringLiteral("admin");
    item->device.password = QStringLiteral("admin");
    // Works from cameraModel, so the model has to be set before this call; the session comes last,
    // when address, login and family are all in place.
    item->updateModelFlags();
    item->createCgiCmdSession(item.get());
    return item;
}

// True only if the request carries basic credentials and both parts match; a request without them
// gives false.
bool hasCredentials(const HttpRequest &r, const QString &user, const QString &password)
{
    QString u, p;
    return r.basicCredentials(&u, &p) && u == user && p == password;
}

} // namespace

// The simulated cameras are started once and shared by the slots, so their settings, request lists
// and faults carry over from one test to the next. A test therefore sets the values it depends on,
// clears the request list before counting, and takes its faults away again.
class TstCgiCmdSession : public QObject
{
    Q_OBJECT

    std::map<QString, std::unique_ptr<SimCamera>> cameras;

    // The map keeps ownership, so the pointer stays good as long as the test object. An unknown
    // key throws, since at() adds no entry.
    SimCamera *camera(const QString &key) const { return cameras.at(key).get(); }

private slots:
    void initTestCase()
    {
        const std::pair<const char *, const char *> kinds[] = {{"storks", "BX-K100"},
                                                               {"webui", "BX-O300"},
                                                               {"cgibin", "BX-H400"},
                                                               {"family6", "BX-S800"},
                                                               {"nofamily", "BX-Z990"}};
        // The five cameras take indexes 20 to 24, apart from the 43 that passwordNeverLogged uses
        // for its own camera.
        int index = 20;
        for (const auto &kind : kinds) {
            auto cam = startCamera(QString::fromLatin1(kind.second), index++, [](CameraConfig &c) {
                c.zones = {QRect(160, 240, 320, 480), QRect(1040, 200, 400, 560)};
                // Counted from zero, so the second rectangle is the focus zone; zonesAreRead
                // relies on this.
                c.focusZone = 1;
            });
            QVERIFY(cam);
            cameras[QString::fromLatin1(kind.first)] = std::move(cam);
        }
    }

    void commandReachesOnlyItsFamilies_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("expected");
        // Each of the 23 commands is tried on the five kinds of camera, which makes 115 rows.
        for (const CommandRow &row : commandRows) {
            const std::pair<const char *, const char *> perKind[] = {{"storks", row.storks},
                                                                     {"webui", row.webui},
                                                                     {"cgibin", row.cgibin},
                                                                     {"family6", row.cgibin},
                                                                     {"nofamily", row.cgibin}};
            // A null target becomes an empty string here, which the test reads as "nothing sent".
            for (const auto &k : perKind)
                QTest::addRow("%s type %d", k.first, row.type)
                    << QString::fromLatin1(k.first) << row.type << QString::fromLatin1(k.second);
        }
    }
    // Sends one command from a new session and compares the first request the camera receives with
    // the table.
    void commandReachesOnlyItsFamilies()
    {
        QFETCH(QString, kind);
        QFETCH(int, type);
        QFETCH(QString, expected);
        SimCamera *cam = camera(kind);
        auto item = itemFor(cam);
        CgiCmdSession *session = item->getCgiCmdSession();
        // The camera still holds requests from earlier rows; without this, first() below would
        // return an old one.
        cam->http()->clearRequests();

        session->sendCmd(type, false, 10, -20, 300, 400);
        if (expected.isEmpty()) {
            // A request counts as outstanding as soon as sendCmd returns, so 0 at this point shows
            // that none was started, with no need to wait.
            QCOMPARE(repliesOf(session), 0);
            return;
        }
        QCOMPARE(repliesOf(session), 1);
        QVERIFY2(waitForTarget(cam->http(), expected), qPrintable(targetsOf(cam->http()).join(' ')));
        // The first request is the one to check: for type 102 the answer may already have led to a
        // second request, for the zones.
        const HttpRequest seen = cam->http()->requests().first();
        QCOMPARE(seen.decodedTarget(), expected);
        QVERIFY(hasCredentials(seen, QStringLiteral("admin"), QStringLiteral("admin")));
        QCOMPARE(seen.localPort, cam->http()->port());
    }

    // setType is the command that changes the value and askType the one that reads it back. In the
    // last two rows askType 0 means there is no reading back, not command 0, and the camera's own
    // setting is the whole check.
    void valuesSetAndReadBack_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("setType");
        QTest::addColumn<QString>("field");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("askType");
        QTest::newRow("cgi-bin tracking on") << "cgibin" << 1 << "tracking" << 1 << 100;
        QTest::newRow("cgi-bin tracking off") << "cgibin" << 2 << "tracking" << 0 << 100;
        QTest::newRow("webui tracking on") << "webui" << 1 << "tracking" << 1 << 100;
        QTest::newRow("webui tracking off") << "webui" << 2 << "tracking" << 0 << 100;
        QTest::newRow("no family tracking on") << "nofamily" << 1 << "tracking" << 1 << 100;
        QTest::newRow("mode 2") << "cgibin" << 4 << "mode" << 2 << 101;
        QTest::newRow("mode 3") << "family6" << 5 << "mode" << 3 << 101;
        QTest::newRow("mode 1") << "cgibin" << 3 << "mode" << 1 << 101;
        QTest::newRow("auto zoom on") << "cgibin" << 11 << "autoZoom" << 1 << 105;
        QTest::newRow("auto zoom off") << "family6" << 12 << "autoZoom" << 0 << 105;
        QTest::newRow("smart shot on") << "storks" << 9 << "smartShot" << 1 << 104;
        QTest::newRow("smart shot off") << "storks" << 10 << "smartShot" << 0 << 104;
        QTest::newRow("detection update on") << "cgibin" << 6 << "updateDetect" << 1 << 0;
        QTest::newRow("detection update off") << "cgibin" << 7 << "updateDetect" << 0 << 0;
    }
    // Follows a value both ways: from the session into the camera's settings, then from the
    // camera's answer through the session to the item's signal.
    void valuesSetAndReadBack()
    {
        QFETCH(QString, kind);
        QFETCH(int, setType);
        QFETCH(QString, field);
        QFETCH(int, value);
        QFETCH(int, askType);
        SimCamera *cam = camera(kind);
        // Picks the setting by name. A name not listed, such as "updateDetect", falls through to
        // the last branch, and the assignment below has to use the same order.
        const auto fieldOf = [&](const CameraConfig &c) {
            return field == "tracking"    ? c.tracking
                   : field == "mode"      ? c.trackingMode
                   : field == "autoZoom"  ? c.autoZoom
                   : field == "smartShot" ? c.smartShot
                                          : c.updateDetect;
        };
        // Start from the other value, so the change is the session's doing.
        cam->update([&](CameraConfig &c) {
            // Any different value will do. Mode 3 starts from 1 and mode 1 from 2; for the on/off
            // settings 1 - value turns 1 into 0 and 0 into 1.
            const int other = field == "mode" ? (value == 1 ? 2 : 1) : 1 - value;
            (field == "tracking"    ? c.tracking
             : field == "mode"      ? c.trackingMode
             : field == "autoZoom"  ? c.autoZoom
             : field == "smartShot" ? c.smartShot
                                    : c.updateDetect) = other;
        });
        auto item = itemFor(cam);
        QSignalSpy track(item.get(), &CameraItem::getTrackValue);
        QSignalSpy mode(item.get(), &CameraItem::getModeValue);
        QSignalSpy zoom(item.get(), &CameraItem::getAutoZoomValue);
        QSignalSpy smart(item.get(), &CameraItem::getSmartShoot);

        item->getCgiCmdSession()->sendCmd(setType);
        // Waits for the camera to take the value before asking, so that the answer cannot hold the
        // old one.
        QTRY_COMPARE(fieldOf(cam->config()), value);
        if (askType == 0)
            return;
        item->getCgiCmdSession()->sendCmd(askType);
        // Type 104 is the one left over, so it falls to the smart shot spy.
        QSignalSpy &spy = askType == 100 ? track : askType == 101 ? mode : askType == 105 ? zoom : smart;
        QTRY_COMPARE(spy.count(), 1);
        QCOMPARE(spy.first().first().toInt(), value);
        // The four counts add up to 1 only if the answer raised no signal besides the expected
        // one.
        QCOMPARE(track.count() + mode.count() + zoom.count() + smart.count(), 1);
    }

    void focusZoneIsSet()
    {
        SimCamera *cam = camera("cgibin");
        auto item = itemFor(cam);
        // The numbers are x, y, width and height, in the order the QRect below takes them.
        item->getCgiCmdSession()->sendCmd(8, false, 1040, 200, 400, 560);
        QTRY_COMPARE(cam->config().focusZoneSet, QRect(1040, 200, 400, 560));
    }

    void zonesAreRead()
    {
        SimCamera *cam = camera("family6");
        auto item = itemFor(cam);
        QSignalSpy zones(item.get(), &CameraItem::getZoneInfo);
        // The session asks for the number of zones first and, once the answer says 2, sends the
        // request that ends in =2. The signal comes once, after the second answer.
        item->getCgiCmdSession()->sendCmd(102);
        QTRY_COMPARE(zones.count(), 1);
        QVERIFY(waitForTarget(cam->http(), "/cgi-bin?GetTrackingDetectZone=2"));
        const auto list = zones.first().first().value<QList<ZoneInfo>>();
        QCOMPARE(list.size(), 2);
        QCOMPARE(QRect(list[0].x, list[0].y, list[0].width, list[0].height), QRect(160, 240, 320, 480));
        QCOMPARE(QRect(list[1].x, list[1].y, list[1].width, list[1].height), QRect(1040, 200, 400, 560));
        // Zones are numbered from zero, and the focus mark follows the camera's focusZone of 1.
        QCOMPARE(list[0].zoneIndex, 0);
        QCOMPARE(list[1].zoneIndex, 1);
        QVERIFY(!list[0].isFocus);
        QVERIFY(list[1].isFocus);
        // The count from the first answer stays in the session after the zones have been
        // delivered.
        QCOMPARE(item->getCgiCmdSession()->getZoneCount(), 2);
    }

    void noZonesGiveAnEmptyList()
    {
        SimCamera *cam = camera("cgibin");
        // The shared camera stays without zones from here on, so a later test that needs some from
        // it has to set them again.
        cam->update([](CameraConfig &c) { c.zones.clear(); });
        auto item = itemFor(cam);
        cam->http()->clearRequests();
        QSignalSpy zones(item.get(), &CameraItem::getZoneInfo);
        item->getCgiCmdSession()->sendCmd(102);
        QTRY_COMPARE(zones.count(), 1);
        QVERIFY(zones.first().first().value<QList<ZoneInfo>>().isEmpty());
        // Waiting for the last reply before looking at the targets gives a needless zone request
        // the time to show up.
        QTRY_COMPARE(repliesOf(item->getCgiCmdSession()), 0);
        // A count of 0 ends the exchange: the empty list is sent at once, with no request for
        // zones.
        QCOMPARE(targetsOf(cam->http()), QStringList{"/cgi-bin?Get=trk_detect_num,3"});
    }

    void malformedZoneReplies_data()
    {
        QTest::addColumn<QString>("countText");
        QTest::addColumn<QString>("zonesText");
        QTest::addColumn<QString>("askedFor"); // "" : no zone request
        QTest::addColumn<int>("zoneCount");
        QTest::addColumn<int>("focusIndex"); // -1: none
        // 200 well-formed lines, more than are ever taken, so the number of zones in the result is
        // set by the count and not by a lack of lines.
        QString many = QStringLiteral("focus:3\n");
        for (int i = 0; i < 200; ++i)
            many += QStringLiteral("zone[%1]:%1,2,3,4\n").arg(i);
        // A count of 1000 is cut to 64 before the zones are asked for, and the 200 lines give 64
        // zones.
        QTest::newRow("count far too big") << "trk_detect_num,3=1000\r\n" << many << "64" << 64 << 3;
        // A count that is no number or is below zero is handled like 0: no second request and an
        // empty list, whatever the zone text holds.
        QTest::newRow("count not a number") << "trk_detect_num,3=abc\r\n" << many << "" << 0 << -1;
        QTest::newRow("count negative") << "trk_detect_num,3=-3\r\n" << many << "" << 0 << -1;
        // Zone 0 has two numbers and zone 1 none, so both are dropped. Zone 2 is kept under its
        // own index, 2, not its place in the list, and so still matches the focus line.
        QTest::newRow("short lines") << "trk_detect_num,3=3\r\n"
                                     << "focus:2\nzone[0]:1,2\nzone[1]:\nzone[2]:5,6,7,8\n"
                                     << "3" << 1 << 2;
        // A line that is neither focus nor zone is passed over; the zone after it is still read
        // and none is marked as focus.
        QTest::newRow("no focus") << "trk_detect_num,3=1\r\n"
                                  << "garbage\nzone[0]:5,6,7,8\n"
                                  << "1" << 1 << -1;
        // Four fields are not enough, they have to be numbers. With the zone dropped, the focus
        // line has nothing to mark.
        QTest::newRow("words") << "trk_detect_num,3=1\r\n"
                               << "focus:0\nzone[0]:a,b,c,d\n"
                               << "1" << 0 << -1;
    }
    void malformedZoneReplies()
    {
        QFETCH(QString, countText);
        QFETCH(QString, zonesText);
        QFETCH(QString, askedFor);
        QFETCH(int, zoneCount);
        QFETCH(int, focusIndex);
        TextCamera fake(QStringLiteral("127.0.0.40"));
        QVERIFY(fake.ok);
        fake.answer(QStringLiteral("Get"), countText);
        fake.answer(QStringLiteral("GetTrackingDetectZone"), zonesText);
        auto item = itemForTextCamera(fake, QStringLiteral("BX-H400"));
        QSignalSpy zones(item.get(), &CameraItem::getZoneInfo);
        item->getCgiCmdSession()->sendCmd(102);
        QTRY_COMPARE(zones.count(), 1);
        QTRY_COMPARE(repliesOf(item->getCgiCmdSession()), 0);
        const QStringList targets = targetsOf(&fake.server);
        // One request for the count, and a second for the zones only where the row expects one.
        QCOMPARE(targets.size(), askedFor.isEmpty() ? 1 : 2);
        if (!askedFor.isEmpty())
            QCOMPARE(targets.last(), "/cgi-bin?GetTrackingDetectZone=" + askedFor);
        const auto list = zones.first().first().value<QList<ZoneInfo>>();
        QCOMPARE(list.size(), zoneCount);
        int focus = -1;
        for (const ZoneInfo &z : list) {
            // Whatever the camera sends, an index handed on must stay below MaxZones.
            QVERIFY(z.zoneIndex >= 0 && z.zoneIndex < ZoneInfo::MaxZones);
            if (z.isFocus)
                focus = z.zoneIndex;
        }
        QCOMPARE(focus, focusIndex);
    }

    // A key whose query was not sent is passed over; the first answer after
    // the query clears the wait.
    void answersCountOnlyAfterTheirQuery()
    {
        TextCamera fake(QStringLiteral("127.0.0.41"));
        QVERIFY(fake.ok);
        // Each answer holds both keys, whatever was asked, so only the session's own record of its
        // queries can decide which value is used.
        fake.answerAll(QStringLiteral("trk_tracking_on,3=1\r\ntrk_mode,3=x\r\n"));
        auto item = itemForTextCamera(fake, QStringLiteral("BX-H400"));
        CgiCmdSession *session = item->getCgiCmdSession();
        QSignalSpy track(item.get(), &CameraItem::getTrackValue);
        QSignalSpy mode(item.get(), &CameraItem::getModeValue);

        session->sendCmd(1); // a set command: its answer holds the key but was not asked for
        QTRY_COMPARE(fake.server.requestCount(), 1);
        QTRY_COMPARE(repliesOf(session), 0);
        QCOMPARE(track.count() + mode.count(), 0);

        session->sendCmd(100);
        QTRY_COMPARE(track.count(), 1);
        QCOMPARE(track.first().first().toInt(), 1);
        // The same answer arrives a third time, but the query for tracking has already been
        // answered, so no second signal may follow.
        session->sendCmd(1);
        QTRY_COMPARE(fake.server.requestCount(), 3);
        QTRY_COMPARE(repliesOf(session), 0);
        QCOMPARE(track.count(), 1);
        // Tracking no longer waited for: the next key applies, its value is no digit.
        QCOMPARE(mode.count(), 0);
        session->sendCmd(101);
        // The tracking key comes first in the answer but is not waited for. The mode key is, and
        // its value "x" is passed on as -1.
        QTRY_COMPARE(mode.count(), 1);
        QCOMPARE(mode.first().first().toInt(), -1);
    }

    void oneClickPanHasNoFamilyCondition_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("family 6") << "family6";
        QTest::newRow("storks") << "storks";
        QTest::newRow("webui") << "webui";
    }
    // Unlike the numbered commands, the pan goes out in the /cgi-bin form to storks and webui
    // cameras too.
    void oneClickPanHasNoFamilyCondition()
    {
        QFETCH(QString, kind);
        SimCamera *cam = camera(kind);
        // The camera is shared and its event count goes on growing, so the test looks for one more
        // than before.
        const int before = cam->events().oneClicks;
        auto item = itemFor(cam);
        item->getCgiCmdSession()->sendOneClickPtCmd(960, 540, 3);
        QTRY_COMPARE(cam->events().oneClicks, before + 1);
        QCOMPARE(cam->events().lastOneClick, QPoint(960, 540));
        QCOMPARE(cam->events().lastOneClickSpeed, 3);
        // The request names y before x: 960, 540 at speed 3 arrives as y 540, x 960, speed 3.
        QVERIFY(waitForTarget(
            cam->http(), "/cgi-bin?Set=ptz_oneclick_y,3,540&ptz_oneclick_x,3,960&ptz_one_click_spd,3,3"));
    }

    // After more than 100 replies the connection cache is emptied: the next
    // request goes out on a new connection.
    void connectionsRenewedAfterHundredReplies()
    {
        SimCamera *cam = camera("family6");
        auto item = itemFor(cam);
        CgiCmdSession *session = item->getCgiCmdSession();
        cam->http()->clearRequests();
        for (int i = 1; i <= 102; ++i) {
            session->sendOneClickPtCmd(i, i, 3);
            // One request at a time. If several were under way at once, they could open
            // connections side by side and the port check below would fail.
            QTRY_COMPARE(repliesOf(session), 0);
        }
        const QList<HttpRequest> seen = cam->http()->requests();
        QCOMPARE(seen.size(), 102);
        QSet<quint16> firstHundredAndOne;
        // The peer port is the session's end of the connection, so a single port in the set means
        // that a single connection carried the first 101 requests.
        for (int i = 0; i < 101; ++i)
            firstHundredAndOne.insert(seen[i].peerPort);
        QCOMPARE(firstHundredAndOne.size(), 1);
        // The limit is passed with reply 101, so the 102nd request, at index 101, is the first on
        // a new connection.
        QVERIFY(seen[101].peerPort != seen[0].peerPort);
    }

    void redirectToTheSameCameraIsFollowed_data()
    {
        QTest::addColumn<QString>("location");
        // In all three rows %1 and %2, where present, become the camera's own host and port. The
        // last row brings a different login in the address, which must not replace the item's.
        QTest::newRow("absolute") << "http://%1:%2/cgi-bin?Get=trk_mode,3&_=X";
        QTest::newRow("relative") << "/cgi-bin?Get=trk_mode,3&_=X";
        QTest::newRow("foreign user info dropped") << "http://evil:stolen@%1:%2/cgi-bin?Get=trk_mode,3&_=X";
    }
    void redirectToTheSameCameraIsFollowed()
    {
        QFETCH(QString, location);
        SimCamera *cam = camera("cgibin");
        // The value 3 can reach the signal only through the followed request, since the redirect
        // itself does not carry it.
        cam->update([](CameraConfig &c) { c.trackingMode = 3; });
        // The relative location has no places to fill, so arg is left out for it.
        const QString target = location.contains("%1")
                                   ? location.arg(cam->http()->address().toString()).arg(cam->http()->port())
                                   : location;
        HttpFault once =
            HttpFault::redirect(QStringLiteral("/cgi-bin?Get=trk_mode,3&_=X"), 301, target.toUtf8());
        // The redirect points back to the very request it answers, so it may apply only once;
        // otherwise the second request would be redirected again.
        once.times = 1;
        cam->http()->addFault(once);
        auto item = itemFor(cam);
        cam->http()->clearRequests();
        QSignalSpy mode(item.get(), &CameraItem::getModeValue);
        item->getCgiCmdSession()->sendCmd(101);
        QTRY_COMPARE(mode.count(), 1);
        cam->http()->clearFaults();
        QCOMPARE(mode.first().first().toInt(), 3);
        const QList<HttpRequest> seen = cam->http()->requests();
        QCOMPARE(seen.size(), 2);
        QCOMPARE(seen[0].replyStatus, 301);
        // The followed request has to log in again with the item's own account, just like the
        // first.
        for (const HttpRequest &r : seen)
            QVERIFY(hasCredentials(r, QStringLiteral("admin"), QStringLiteral("admin")));
    }

    void redirectElsewhereIsRefused_data()
    {
        QTest::addColumn<QString>("location");
        // The rows change one part each, host, port or scheme, and the last gives no location at
        // all. None of them may be followed.
        QTest::newRow("other host") << "http://127.0.0.42:80/cgi-bin?Get=trk_mode,3&_=X";
        QTest::newRow("same host other port") << "http://%1:8089/cgi-bin?Get=trk_mode,3&_=X";
        QTest::newRow("other scheme") << "https://%1:%2/cgi-bin?Get=trk_mode,3&_=X";
        QTest::newRow("no location") << "";
    }
    void redirectElsewhereIsRefused()
    {
        QFETCH(QString, location);
        SimCamera *cam = camera("cgibin");
        const QString host = cam->http()->address().toString();
        // Two servers listen where a followed redirect would arrive, so a wrong step shows up as a
        // counted request and not just as a failed connection.
        HttpDouble otherHost(QStringLiteral("other host"));
        QVERIFY(otherHost.listen(QHostAddress(QStringLiteral("127.0.0.42")), 80));
        HttpDouble otherPort(QStringLiteral("other port"));
        QVERIFY(otherPort.listen(cam->http()->address(), 8089));
        QString target = location;
        // The rows hold two, one or no places to fill, and replace works for each of them.
        target.replace("%1", host).replace("%2", QString::number(cam->http()->port()));
        // With no limit set, this fault answers each matching request until clearFaults is called.
        cam->http()->addFault(
            HttpFault::redirect(QStringLiteral("/cgi-bin?Get=trk_mode,3&_=X"), 301, target.toUtf8()));
        auto item = itemFor(cam);
        cam->http()->clearRequests();
        QSignalSpy mode(item.get(), &CameraItem::getModeValue);
        item->getCgiCmdSession()->sendCmd(101);
        QTRY_COMPARE(cam->http()->requestCount(), 1);
        QTRY_COMPARE(repliesOf(item->getCgiCmdSession()), 0);
        // The camera is shared, so the redirect is taken away before the checks below, which leave
        // the slot when they fail.
        cam->http()->clearFaults();
        QCOMPARE(otherHost.requestCount(), 0);
        QCOMPARE(otherPort.requestCount(), 0);
        QCOMPARE(cam->http()->requestCount(), 1);
        QCOMPARE(mode.count(), 0);
    }

    void redirectLoopEndsAfterFiveHops()
    {
        SimCamera *cam = camera("cgibin");
        const QByteArray self = QStringLiteral("http://%1:%2/cgi-bin?Get=trk_mode,3&_=X")
                                    .arg(cam->http()->address().toString())
                                    .arg(cam->http()->port())
                                    .toUtf8();
        // The location is the address just asked for, and the fault is not limited, so only the
        // session's own limit can end the loop.
        cam->http()->addFault(HttpFault::redirect(QStringLiteral("/cgi-bin?Get=trk_mode,3&_=X"), 301, self));
        auto item = itemFor(cam);
        cam->http()->clearRequests();
        item->getCgiCmdSession()->sendCmd(101);
        // The first request is not a redirect, hence the 1 added to MaxRedirects.
        QTRY_COMPARE(cam->http()->requestCount(), 1 + CgiCmdSession::MaxRedirects);
        QTRY_COMPARE(repliesOf(item->getCgiCmdSession()), 0);
        cam->http()->clearFaults();
        // Checked again once no reply is outstanding, to show that no further request followed
        // after the limit was reached.
        QCOMPARE(cam->http()->requestCount(), 1 + CgiCmdSession::MaxRedirects);
    }

    void passwordNeverLogged_data()
    {
        // %1: the camera's host and port, %2: the password, percent-encoded.
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("followedUrl"); // the logged form of the followed request, or empty
        QTest::newRow("refused: another host")
            << "http://admin:%2@127.0.0.99/cgi-bin?Get=trk_mode,3&password=%2" << QString();
        QTest::newRow("followed: the camera's own host")
            << "http://%1/cgi-bin?Get=trk_mode,3&password=%2&pass=%2&_=X"
            << "CgiCmdSession::get url=[http://%1/cgi-bin?Get=trk_mode,3&password=***&pass=***&_=X]";
    }
    void passwordNeverLogged()
    {
        QFETCH(QString, location);
        QFETCH(QString, followedUrl);
        // The characters with a meaning in URLs make the plain and the encoded form differ: ':'
        // becomes %3A, '@' becomes %40 and '%' becomes %25. The log therefore has to be searched
        // for both.
        const QString secret = QStringLiteral("Pa55:w@rd%41&x");
        const QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(secret));
        // A camera of its own, because the shared ones expect "admin" as the password.
        auto cam = startCamera(QStringLiteral("BX-H400"), 43, [&](CameraConfig &c) { c.password = secret; });
        QVERIFY(cam);
        const QString hostPort =
            QStringLiteral("%1:%2").arg(cam->http()->address().toString()).arg(cam->http()->port());
        HttpFault once = HttpFault::redirect(QStringLiteral("/cgi-bin?Get=trk_mode,3&_=X"), 301,
                                             location.arg(hostPort, encoded).toUtf8());
        once.times = 1;
        cam->http()->addFault(once);
        // Begins before the item exists, so lines logged while the session is set up are searched
        // too.
        TestLogCapture capture;
        auto item = itemFor(cam.get());
        item->getCgiCmdSession()->sendCmd(101);
        // An ordinary command beside the redirected one; its arrival also shows that the camera
        // accepts the password.
        item->getCgiCmdSession()->sendCmd(1);
        QTRY_COMPARE(cam->config().tracking, 1);
        // Three requests in the followed row: the redirected query, the same query at its new
        // address, and the set command.
        if (!followedUrl.isEmpty())
            QVERIFY(cam->http()->waitForRequestCount(3, 10000));
        QTRY_COMPARE(repliesOf(item->getCgiCmdSession()), 0);
        // The item is destroyed before the capture is detached, so what it logs at its end is
        // searched as well.
        item.reset();
        capture.detach();
        // The third form to look for: account and password joined and put in base64, as basic
        // authentication sends them.
        const QByteArray basic = QByteArray("admin:").append(secret.toUtf8()).toBase64();
        if (followedUrl.isEmpty()) {
            // The refused address has to appear in the log, so the search below covers what is
            // logged about a refusal.
            QVERIFY(!capture.matching(QStringLiteral("127.0.0.99")).isEmpty());
        } else {
            // The redirect was followed, and its logged URL is there, masked.
            const QList<HttpRequest> seen = cam->http()->requests();
            // Confirms that the camera really received the parameter, so the masked line stands
            // for a request that carried it.
            QVERIFY(std::any_of(seen.cbegin(), seen.cend(),
                                [](const HttpRequest &r) { return r.rawQuery.contains("password="); }));
            QVERIFY2(capture.texts().contains(followedUrl.arg(hostPort)),
                     qPrintable(capture.texts().join('\n')));
        }
        // Goes through each captured line, not just those about URLs, and looks for the three
        // forms of the password.
        for (const TestLogCapture::Line &line : capture.lines()) {
            QVERIFY2(!line.text.contains(secret), qPrintable(line.text));
            QVERIFY2(!line.text.contains(encoded), qPrintable(line.text));
            QVERIFY2(!line.text.contains(QString::fromLatin1(basic)), qPrintable(line.text));
        }
        // At least one masked value has to be present; otherwise a log that left the URLs out
        // would pass as well.
        QVERIFY(capture.matching(QStringLiteral("***")).size() >= 1);
    }
};

QTEST_GUILESS_MAIN(TstCgiCmdSession)
#include "tst_cgicmdsession.moc"
