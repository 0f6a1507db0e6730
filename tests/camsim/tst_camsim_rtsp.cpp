// The simulator's RTSP camera, checked with FFmpeg's own command-line tools:
// its settings, what it serves (codecs, sizes, audio, no video), its
// authentication, real-time pace with continuous time stamps across the loop,
// the close on stop, the fallback address and the camsim program's module.

#include "RtspCameraServer.h"
#include "RtspCameraSettings.h"
#include "TreePaths.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

namespace {

// Runs RTSP cameras inside the test process and lets ffprobe and ffmpeg connect to them as real
// clients. A test turns JSON into settings with settingsFrom, starts a server on its own loopback
// address, builds the login URL with urlWith and compares the tool's output with the server's
// counters of plays, refusals and live streams. The last test goes through the camsim program
// instead and reads its log. A server must be started before a tool connects, and a test that
// kills or stops something first waits for the play counter, so that a stream really exists. This
// limit, in milliseconds, bounds the single waits.
constexpr int waitMs = 20000;

struct Run
{
    // Stays -1 when the tool timed out, could not start or crashed, so it cannot be mistaken for a
    // tool's own exit code.
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

Run runTool(const QString &program, const QStringList &args, int timeoutMs = waitMs)
{
    QProcess p;
    p.start(program, args);
    Run r;
    // On a timeout the tool is killed and waited for, so no stray client stays connected to a
    // server that the test goes on to examine. Its output is not returned.
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

// The port comes from the running server, not from the settings, so the URL fits whatever port it
// got. User and password are inserted as they are, so they must not contain characters with a
// meaning in a URL, such as @ or a colon.
QString urlWith(const RtspCameraServer &server, const QString &user, const QString &password)
{
    return QStringLiteral("rtsp://%1:%2@%3:%4/live_st1")
        .arg(user, password, server.address().toString())
        .arg(server.port());
}

// FFmpeg's tools without this program's allocator settings (CMake's), which
// only slow them down.
QProcessEnvironment toolEnvironment()
{
    // Starts from a full copy, because an environment set on a QProcess replaces the inherited one
    // and the tools still need the likes of PATH.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("MALLOC_PERTURB_"));
    env.remove(QStringLiteral("G_SLICE"));
    return env;
}

// The 30 is the camera's own frame rate, which applies when the JSON names none. Refused settings
// give just a warning here and the test goes on with what was filled in, so a typing error in a
// test's JSON shows up in the log first.
RtspCameraSettings settingsFrom(const QJsonObject &o)
{
    RtspCameraSettings s;
    QString why;
    if (!RtspCameraSettings::fromJson(o, 30, &s, &why))
        qWarning("settings: %s", qPrintable(why));
    return s;
}

// ffprobe's "key=value" lines of the streams.
QStringList probeStreams(const QString &url)
{
    // TCP transport carries the media over the RTSP connection itself, so no packets are lost on
    // the way. The output format gives one line per stream without a section name, for example
    // codec_name=aac|sample_rate=48000|channels=2.
    const Run r = runTool(QStringLiteral("ffprobe"),
                          {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-rtsp_transport"),
                           QStringLiteral("tcp"), QStringLiteral("-show_entries"),
                           QStringLiteral("stream=codec_name,width,height,sample_rate,channels"),
                           QStringLiteral("-of"), QStringLiteral("compact=p=0"), url});
    // A failure becomes a single line with exit code and error text in place of the streams.
    // Comparisons then fail with the reason in view, and the authentication test finds its 401
    // there.
    if (r.exitCode != 0)
        return {QStringLiteral("exit %1: %2").arg(r.exitCode).arg(QString::fromUtf8(r.err))};
    return QString::fromUtf8(r.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

// Slots ending in _data fill the rows of the test they are named after. The server tests each take
// different loopback addresses, so that one test's cameras cannot meet another's.
class TstCamsimRtsp : public QObject
{
    Q_OBJECT

private slots:
    void settings_data();
    void settings();
    void serves_data();
    void serves();
    void authentication_data();
    void authentication();
    void realTimePaceAndContinuousStamps();
    void stopClosesConnections();
    void vanishingViewers();
    void programModule();
};

void TstCamsimRtsp::settings_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("error"); // empty: accepted
    QTest::newRow("defaults") << QByteArray("{}") << "";
    // Sets many keys at once to valid values, so it fails as soon as one of them is no longer
    // known or its range shrinks.
    QTest::newRow("everything") << QByteArray(R"({"port": 8554, "codec": "hevc", "size": "640x360",
        "frameRate": 25, "audio": false, "auth": "basic", "refuseCredentials": true, "sizeChangeAfter": 1.5,
        "stallAfter": 2, "closeAfter": 3, "startFrame": 4, "fixtureDir": "/tmp"})")
                                << "";
    QTest::newRow("unknown key") << QByteArray(R"({"colour": 1})") << "unknown rtsp key \"colour\"";
    QTest::newRow("codec") << QByteArray(R"({"codec": "mjpeg"})") << "must be h264 or hevc";
    QTest::newRow("size") << QByteArray(R"({"size": "1280x720"})") << "must be 640x360 or 1920x1080";
    QTest::newRow("rate") << QByteArray(R"({"frameRate": 60})") << "must be 25 or 30";
    QTest::newRow("auth") << QByteArray(R"({"auth": "ntlm"})") << "must be none, basic or digest";
    QTest::newRow("port") << QByteArray(R"({"port": 70000})") << "0..65535";
    QTest::newRow("negative fault time") << QByteArray(R"({"stallAfter": -1})") << "must not be negative";
    // A number written as text is refused, not converted, although "3" could be read as one.
    QTest::newRow("text for a number") << QByteArray(R"({"closeAfter": "3"})") << "must be a number";
    // Each of the two values is valid alone. Together they leave a camera with nothing to send,
    // which is what gets refused.
    QTest::newRow("no track at all") << QByteArray(R"({"noVideo": true, "audio": false})")
                                     << "needs \"audio\"";
}

void TstCamsimRtsp::settings()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, error);
    RtspCameraSettings s;
    QString why;
    // The rate passed in is 25 here, unlike the 30 of settingsFrom, so the defaults row can show
    // that the value comes from the caller.
    const bool ok = RtspCameraSettings::fromJson(QJsonDocument::fromJson(json).object(), 25, &s, &why);
    // Acceptance must match the row exactly: a setting that is wrongly accepted fails here, before
    // the message is looked at.
    QCOMPARE(ok, error.isEmpty());
    if (!ok)
        QVERIFY2(why.contains(error), qPrintable(why));
    // Just the defaults row goes on to check values. The last check makes sure that the clip for
    // the default size is really there, since the server tests need such files.
    if (json == "{}") {
        QCOMPARE(s.port, 554);
        QCOMPARE(s.codec, QStringLiteral("h264"));
        QCOMPARE(s.frameRate, 25); // the camera's
        QCOMPARE(s.auth, RtspCameraSettings::AuthDigest);
        QVERIFY(s.audio);
        QVERIFY(QFileInfo(s.fixturePath(s.size)).isFile());
    }
}

void TstCamsimRtsp::serves_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QStringList>("streams");
    // Expected streams are written as serves() reduces them: values without keys, in ffprobe's
    // order. For sound these are codec, sample rate and channels.
    const QString aac = QStringLiteral("aac|48000|2");
    QTest::newRow("h264 1080p30 aac")
        << QByteArray(R"({"codec": "h264", "size": "1920x1080"})") << QStringList{"h264|1920|1080", aac};
    QTest::newRow("hevc 360p25 aac") << QByteArray(R"({"codec": "hevc", "size": "640x360", "frameRate": 25})")
                                     << QStringList{"hevc|640|360", aac};
    // The list has one entry because audio is off, so an extra sound track would fail the
    // comparison as much as a missing picture.
    QTest::newRow("hevc 1080p no audio")
        << QByteArray(R"({"codec": "hevc", "size": "1920x1080", "audio": false})")
        << QStringList{"hevc|1920|1080"};
    QTest::newRow("no video track") << QByteArray(R"({"noVideo": true, "size": "640x360"})")
                                    << QStringList{aac};
}

void TstCamsimRtsp::serves()
{
    QFETCH(QByteArray, json);
    QFETCH(QStringList, streams);
    RtspCameraServer server(QHostAddress(QStringLiteral("127.0.0.31")),
                            settingsFrom(QJsonDocument::fromJson(json).object()), QStringLiteral("admin"),
                            QStringLiteral("secret"));
    QString why;
    QVERIFY2(server.start(&why), qPrintable(why));
    // Port 554 proves that the server got the default port on its own address and not some other
    // free one.
    QCOMPARE(server.port(), quint16(554));
    QStringList lines = probeStreams(urlWith(server, QStringLiteral("admin"), QStringLiteral("secret")));
    // ffprobe prints the fields of a kind it has not got as empty: keep the ones that are set.
    for (QString &line : lines) {
        QStringList fields = line.split(QLatin1Char('|'));
        fields.removeAll(QString());
        fields.removeAll(QStringLiteral("N/A"));
        QStringList values;
        // Takes what follows the first equals sign, so codec_name=h264|width=1920|height=1080 ends
        // up as h264|1920|1080.
        for (const QString &f : fields)
            values << f.section(QLatin1Char('='), 1);
        line = values.join(QLatin1Char('|'));
    }
    QCOMPARE(lines, streams);
    // Probing plays the stream once, so the counter also shows that the data came through a real
    // PLAY and not from the description alone.
    QCOMPARE(server.stats().plays, 1);
}

void TstCamsimRtsp::authentication_data()
{
    QTest::addColumn<QString>("auth");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("refuse");
    QTest::addColumn<bool>("served");
    QTest::newRow("digest right") << "digest"
                                  << "secret" << false << true;
    QTest::newRow("digest wrong") << "digest"
                                  << "other" << false << false;
    QTest::newRow("basic right") << "basic"
                                 << "secret" << false << true;
    QTest::newRow("basic wrong") << "basic"
                                 << "other" << false << false;
    // The password is right here, so the refusal can come from nothing but the refuseCredentials
    // setting.
    QTest::newRow("refused although right") << "digest"
                                            << "secret" << true << false;
    QTest::newRow("none: any") << "none"
                               << "anything" << false << true;
}

void TstCamsimRtsp::authentication()
{
    QFETCH(QString, auth);
    QFETCH(QString, password);
    QFETCH(bool, refuse);
    QFETCH(bool, served);
    // Small pictures and no sound keep the probe short, and they leave exactly one stream line to
    // expect.
    RtspCameraServer server(
        QHostAddress(QStringLiteral("127.0.0.32")),
        settingsFrom({{"auth", auth}, {"refuseCredentials", refuse}, {"size", "640x360"}, {"audio", false}}),
        QStringLiteral("admin"), QStringLiteral("secret"));
    QString why;
    QVERIFY2(server.start(&why), qPrintable(why));
    const QStringList lines = probeStreams(urlWith(server, QStringLiteral("admin"), password));
    if (served) {
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().startsWith(QStringLiteral("codec_name=h264")), qPrintable(lines.join('\n')));
        QCOMPARE(server.stats().plays, 1);
    } else {
        // probeStreams put ffprobe's error text into the first line, and 401 is the RTSP status
        // for missing or wrong credentials.
        QVERIFY2(lines.first().contains(QStringLiteral("401")), qPrintable(lines.join('\n')));
        QCOMPARE(server.stats().plays, 0);
        // A lower bound, because a client may ask more than once before it gives up, and each of
        // those requests can be refused.
        QVERIFY(server.stats().unauthorized >= 1);
    }
}

void TstCamsimRtsp::realTimePaceAndContinuousStamps()
{
    RtspCameraServer server(QHostAddress(QStringLiteral("127.0.0.33")),
                            settingsFrom({{"size", "640x360"}, {"frameRate", 25}}), QStringLiteral("admin"),
                            QStringLiteral("secret"));
    QString why;
    QVERIFY2(server.start(&why), qPrintable(why));
    // 6 s of stream: past the end of the 4.8 s clip.
    QElapsedTimer clock;
    clock.start();
    const Run r = runTool(QStringLiteral("ffprobe"),
                          {QStringLiteral("-v"), QStringLiteral("error"), QStringLiteral("-rtsp_transport"),
                           QStringLiteral("tcp"), QStringLiteral("-read_intervals"), QStringLiteral("%+6"),
                           QStringLiteral("-show_entries"), QStringLiteral("packet=stream_index,pts_time"),
                           QStringLiteral("-of"), QStringLiteral("csv=p=0"),
                           urlWith(server, QStringLiteral("admin"), QStringLiteral("secret"))});
    QCOMPARE(r.exitCode, 0);
    // Sent at the stream's pace, not as fast as possible.
    QVERIFY2(clock.elapsed() >= 5000, qPrintable(QString::number(clock.elapsed())));
    QMap<int, QList<double>> times;
    // Lines look like 0,0.040000: stream index, then time in seconds. Packets without a time are
    // left out, since they would break the step checks below.
    for (const QByteArray &line : r.out.split('\n')) {
        const QList<QByteArray> f = line.trimmed().split(',');
        if (f.size() >= 2 && !f[1].isEmpty() && f[1] != "N/A")
            times[f[0].toInt()].append(f[1].toDouble());
    }
    // An entry appears when a stream has its first time stamp, so two entries mean that both
    // tracks delivered. Video is stream 0 and audio stream 1.
    QCOMPARE(times.size(), 2);
    const QList<double> video = times.value(0);
    const QList<double> audio = times.value(1);
    // At 25 pictures a second, 6 s hold 150 packets. Asking for 140 allows some loss at the ends
    // yet still lies beyond the 120 pictures of one pass through the clip.
    QVERIFY2(video.size() >= 140, qPrintable(QString::number(video.size())));
    // One picture lasts 1/25 = 0.04 s. Where the clip starts again, from picture 119 to 120, the
    // step must be the same: 4.76 to 4.80. Stamps that began anew at zero would jump back by 4.76
    // and fail. Packets are compared in the order they arrive, so pictures must also be sent in
    // display order.
    for (int i = 1; i < video.size(); ++i)
        QVERIFY2(qAbs(video[i] - video[i - 1] - 0.04) < 0.002,
                 qPrintable(QStringLiteral("video %1 -> %2").arg(video[i - 1]).arg(video[i])));
    // An AAC packet holds 1024 samples, which last 1024 / 48000 = 0.0213 s. A gap or an overlap in
    // the sound at the loop would show up as a different step.
    for (int i = 1; i < audio.size(); ++i)
        QVERIFY2(qAbs(audio[i] - audio[i - 1] - 1024.0 / 48000) < 0.002,
                 qPrintable(QStringLiteral("audio %1 -> %2").arg(audio[i - 1]).arg(audio[i])));
    // More than 5 s between first and last stamp proves that the steps checked above really
    // crossed the end of the 4.8 s clip.
    QVERIFY(video.last() - video.first() > 5.0);
}

void TstCamsimRtsp::stopClosesConnections()
{
    // Held by pointer so that the test can destroy the server at a point of its own choosing,
    // after stop().
    auto server = std::make_unique<RtspCameraServer>(QHostAddress(QStringLiteral("127.0.0.34")),
                                                     settingsFrom({{"size", "640x360"}}),
                                                     QStringLiteral("admin"), QStringLiteral("secret"));
    QString why;
    QVERIFY2(server->start(&why), qPrintable(why));
    QProcess client;
    // The null output throws the decoded data away. No length is given, so the client would go on
    // playing for as long as the camera sends.
    client.start(QStringLiteral("ffmpeg"),
                 {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"),
                  QStringLiteral("-rtsp_transport"), QStringLiteral("tcp"), QStringLiteral("-i"),
                  urlWith(*server, QStringLiteral("admin"), QStringLiteral("secret")), QStringLiteral("-f"),
                  QStringLiteral("null"), QStringLiteral("-")});
    // Stopping before PLAY would test nothing, so the play counter has to move first.
    QTRY_COMPARE_WITH_TIMEOUT(server->stats().plays, 1, waitMs);
    QCOMPARE(server->stats().liveStreams, 1);
    server->stop();
    // Compared at once and without retries: stop() must have ended the streams by the time it
    // returns.
    QCOMPARE(server->stats().liveStreams, 0);
    // The client sees the camera go and ends.
    QVERIFY(client.waitForFinished(waitMs));
    // Destroying a server that is already stopped must work as well, so this happens while the
    // test still runs.
    server.reset();
}

void TstCamsimRtsp::vanishingViewers()
{
    // Viewers killed just after PLAY, two per camera on four cameras at once
    // and round after round, as layout switches do. When a killed viewer's
    // stream data cannot be sent, the server closes that client later from its
    // thread; that must never meet a freed client. CMake runs this program
    // with GLib's objects on malloc and freed memory overwritten, so such a
    // use crashes or stalls a camera here instead of corrupting the heap later.
    constexpr int cameras = 4;
    constexpr int viewersPerCamera = 2;
    constexpr int rounds = 4;
    std::vector<std::unique_ptr<RtspCameraServer>> servers;
    for (int i = 0; i < cameras; ++i) {
        servers.push_back(std::make_unique<RtspCameraServer>(
            QHostAddress(QStringLiteral("127.0.0.%1").arg(40 + i)), settingsFrom({}), QStringLiteral("admin"),
            QStringLiteral("secret")));
        QString why;
        QVERIFY2(servers.back()->start(&why), qPrintable(why));
    }
    // Play counters keep growing over the rounds and are never reset. The caller therefore passes
    // a running total, and every camera has to reach it.
    auto allPlayed = [&servers](int plays) {
        for (const auto &server : servers) {
            if (server->stats().plays < plays)
                return false;
        }
        return true;
    };
    for (int round = 1; round <= rounds; ++round) {
        std::vector<std::unique_ptr<QProcess>> viewers;
        for (const auto &server : servers) {
            for (int v = 0; v < viewersPerCamera; ++v) {
                viewers.push_back(std::make_unique<QProcess>());
                viewers.back()->setProcessEnvironment(toolEnvironment());
                // Copying the packets instead of decoding them keeps eight viewers at a time
                // cheap.
                viewers.back()->start(QStringLiteral("ffmpeg"),
                                      {QStringLiteral("-nostdin"), QStringLiteral("-v"),
                                       QStringLiteral("error"), QStringLiteral("-rtsp_transport"),
                                       QStringLiteral("tcp"), QStringLiteral("-i"),
                                       urlWith(*server, QStringLiteral("admin"), QStringLiteral("secret")),
                                       QStringLiteral("-c"), QStringLiteral("copy"), QStringLiteral("-f"),
                                       QStringLiteral("null"), QStringLiteral("-")});
            }
        }
        // With two viewers per camera, round 3 waits for 3 * 2 = 6 plays on each. This puts the
        // kill just after PLAY, while data is on its way.
        QTRY_VERIFY_WITH_TIMEOUT(allPlayed(round * viewersPerCamera), waitMs);
        // Killing them all before waiting for any lets the viewers vanish nearly together. A
        // killed process cannot send TEARDOWN, so the server has to notice the loss by itself.
        for (const auto &viewer : viewers)
            viewer->kill();
        for (const auto &viewer : viewers)
            QVERIFY(viewer->waitForFinished(waitMs));
    }
    // Every stream of a vanished viewer ends, each camera still serves a new
    // viewer, and stops with nothing left.
    for (const auto &server : servers)
        QTRY_COMPARE_WITH_TIMEOUT(server->stats().liveStreams, 0, waitMs);
    std::vector<std::unique_ptr<QProcess>> viewers;
    for (const auto &server : servers) {
        viewers.push_back(std::make_unique<QProcess>());
        viewers.back()->setProcessEnvironment(toolEnvironment());
        // Ten pictures and then a normal end: this viewer leaves properly, so its exit code tells
        // whether the camera still works.
        viewers.back()->start(QStringLiteral("ffmpeg"),
                              {QStringLiteral("-nostdin"), QStringLiteral("-v"), QStringLiteral("error"),
                               QStringLiteral("-rtsp_transport"), QStringLiteral("tcp"), QStringLiteral("-i"),
                               urlWith(*server, QStringLiteral("admin"), QStringLiteral("secret")),
                               QStringLiteral("-map"), QStringLiteral("0:v"), QStringLiteral("-c"),
                               QStringLiteral("copy"), QStringLiteral("-frames:v"), QStringLiteral("10"),
                               QStringLiteral("-f"), QStringLiteral("null"), QStringLiteral("-")});
    }
    for (const auto &viewer : viewers) {
        QVERIFY(viewer->waitForFinished(waitMs));
        QVERIFY2(viewer->exitStatus() == QProcess::NormalExit && viewer->exitCode() == 0,
                 viewer->readAllStandardError().constData());
    }
    // The count must be exact: 4 rounds with 2 viewers and the last one make 4 * 2 + 1 = 9. A
    // higher number would mean that some viewer had played twice.
    for (const auto &server : servers)
        QCOMPARE(server->stats().plays, rounds * viewersPerCamera + 1);
    for (const auto &server : servers) {
        server->stop();
        QCOMPARE(server->stats().liveStreams, 0);
    }
}

void TstCamsimRtsp::programModule()
{
    const Run help = runTool(CAMSIM_PROGRAM, {QStringLiteral("--help")});
    QCOMPARE(help.exitCode, 0);
    // The failure message is the key that is absent from the help.
    for (const char *key : {"rtsp", "live_st1", "codec", "sizeChangeAfter", "stallAfter", "closeAfter",
                            "refuseCredentials", "noVideo", "startFrame"})
        QVERIFY2(help.out.contains(key), key);

    QProcess program;
    // Both cameras load just the rtsp module and leave out the model, which makes them BX-K100.
    // The first has no name and is called cam1 in the log.
    program.start(CAMSIM_PROGRAM,
                  {QStringLiteral("--camera"), QStringLiteral("modules=rtsp,password=pw,address=127.0.0.35"),
                   QStringLiteral("--camera"), QStringLiteral("modules=rtsp,address=10.9.9.9,name=far")});
    QByteArray seen;
    QDeadlineTimer deadline(waitMs);
    // Short waits let the loop look at the deadline ten times a second. Running out of time is no
    // failure by itself: the checks that follow decide and print what was seen.
    while (!seen.contains("ready") && !deadline.hasExpired()) {
        program.waitForReadyRead(100);
        seen += program.readAllStandardOutput();
    }
    QVERIFY2(seen.contains("rtsp://127.0.0.35:554/live_st1 account admin"), seen.constData());
    // An address the namespace does not have: a free port of 127.0.0.1.
    QVERIFY2(seen.contains("far BX-K100 (storks) rtsp://127.0.0.1:"), seen.constData());
    QVERIFY2(seen.contains("(fallback)"), seen.constData());
    // The URL names no port and relies on 554, the default for RTSP.
    const QStringList lines = probeStreams(QStringLiteral("rtsp://admin:pw@127.0.0.35/live_st1"));
    // A failed probe gives one line with the error, so two lines mean that picture and sound were
    // both found.
    QVERIFY2(lines.size() == 2, qPrintable(lines.join('\n')));
    deadline = QDeadlineTimer(waitMs);
    // The log reaches this process through a pipe and may lag behind the probe's end, so the PLAY
    // line has to be waited for. The earlier DESCRIBE line is then in the buffer too.
    while (!seen.contains("RTSP PLAY rtsp://127.0.0.35:554/live_st1/ -> 200") && !deadline.hasExpired()) {
        program.waitForReadyRead(100);
        seen += program.readAllStandardOutput();
    }
    QVERIFY2(seen.contains("[cam1] "), seen.constData());
    // With digest, the default, a client has to be challenged before it can answer, so the first
    // DESCRIBE gets 401 even though the password is right.
    QVERIFY2(seen.contains("RTSP DESCRIBE rtsp://127.0.0.35:554/live_st1 -> 401"), seen.constData());
    QVERIFY2(seen.contains("RTSP PLAY rtsp://127.0.0.35:554/live_st1/ -> 200"), seen.constData());
    // The probe's URL contained admin:pw@, and the log must show URLs without that part.
    QVERIFY(!seen.contains("pw@"));
    program.terminate();
    QVERIFY(program.waitForFinished(waitMs));
    QCOMPARE(program.exitCode(), 0);
}

QTEST_MAIN(TstCamsimRtsp)
#include "tst_camsim_rtsp.moc"
