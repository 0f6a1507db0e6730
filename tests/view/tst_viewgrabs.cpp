// Screen grabs of the live view on a real X server (Xvfb): the one, four and
// sixteen layouts in the 1080 and 720 forms, with cameras in every state, a
// selected tile and a snapshot from a simulated camera, and the four layout
// with live video from simulated RTSP cameras inside whole tile frames. Each
// grab is made by this program started again under xvfb-run in "--grab" mode;
// the PNGs stay in the build folder (tests/view/grabs) for people to look at,
// and the test checks the colours of the page where the view put them.

#include "StreamViewKit.h"
#include "TreePaths.h"
#include "ViewTestKit.h"

#include <CameraItem.h>
#include <CameraLabel.h>
#include <CgiCmdSession.h>
#include <ViewSessionKeeper.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QSet>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QtTest>

using namespace ViewTestKit;

namespace {

QString grabFolder()
{
    return TreePaths::build("tests/view/grabs");
}

QJsonObject rectJson(const QWidget *widget, const QWidget *window)
{
    const QPoint at = widget->mapTo(window, QPoint(0, 0));
    return QJsonObject{{"x", at.x()}, {"y", at.y()}, {"w", widget->width()}, {"h", widget->height()}};
}

QRect rectOf(const QJsonObject &o)
{
    return QRect(o.value("x").toInt(), o.value("y").toInt(), o.value("w").toInt(), o.value("h").toInt());
}

bool near(QRgb a, QRgb b, int tolerance = 6)
{
    return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance &&
           qAbs(qBlue(a) - qBlue(b)) <= tolerance;
}

// ---- the grabbing child ----

// Waits (handling events) until the test holds; false after 15 s.
template<typename F> bool waitFor(F test)
{
    QElapsedTimer clock;
    clock.start();
    while (!test()) {
        if (clock.elapsed() > 15000)
            return false;
        QTest::qWait(20);
    }
    return true;
}

// The four layout with live video: two cameras stream (the first selected),
// a third has no RTSP server (its stream fails), the fourth is off.
int runLiveGrab(const QString &out)
{
    ModelRig rig;
    if (!rig.open())
        return 2;
    CameraFleet fleet;
    QList<int> dids;
    const char *names[] = {"Lobby live", "Stage live", "No server", "Gate"};
    for (int i = 0; i < 4; ++i) {
        if (i < 2 && !StreamViewKit::startStreamingCamera(fleet, i + 1))
            return 4;
        CameraSpec spec = StreamViewKit::specFor(QLatin1String(names[i]), i + 1);
        spec.status = i == 3 ? 0 : 1;
        dids << rig.addCamera(spec);
    }
    const int gid = rig.addGroup(QStringLiteral("live"), dids);
    ViewWindow window(1080, true);
    if (!window.isValid())
        return 5;
    StackedWidgetView *view = window.view();
    view->sessionKeeping()->setRetryDelay(600000);
    view->changeShownGroup(gid);
    view->setViewPage(1);
    if (!QTest::qWaitForWindowExposed(window.window(), 10000))
        return 6;
    const QList<CameraLabel *> tiles = view->viewForm().fourCameraLabels;
    if (!waitFor(
            [&] { return tiles[0]->status() == 5 && tiles[1]->status() == 5 && tiles[2]->status() == 1; }))
        return 7;
    QTest::mouseClick(tiles[0], Qt::LeftButton);
    QTest::qWait(500);
    QJsonObject facts;
    facts.insert("liveTile", rectJson(tiles[0], window.window()));
    facts.insert("otherLiveTile", rectJson(tiles[1], window.window()));
    facts.insert("failedTile", rectJson(tiles[2], window.window()));
    facts.insert("liveStateHidden", view->viewForm().fourStateLabels[0]->isHidden());
    facts.insert("failedText", view->viewForm().fourStateLabels[2]->text());
    facts.insert("window", rectJson(window.window(), window.window()));
    QProcess import;
    import.start(QStringLiteral("/usr/bin/import"),
                 {QStringLiteral("-window"), QString::number(window.window()->winId()), out});
    if (!import.waitForFinished(30000) || import.exitCode() != 0)
        return 8;
    QFile json(out + QStringLiteral(".json"));
    if (!json.open(QIODevice::WriteOnly))
        return 9;
    json.write(QJsonDocument(facts).toJson());
    return 0;
}

// Cameras in every state the pages draw: streaming, off, standby,
// unauthorised, wrong password, USB only, an NDI source, and more streaming
// ones to fill sixteen tiles. Camera 1 answers snapshots (simulator index 1).
int runGrab(int resolution, int layout, const QString &out)
{
    ModelRig rig;
    if (!rig.open())
        return 2;
    struct Row
    {
        const char *name;
        int status, auth, stream;
    };
    const Row rows[] = {{"Lobby", 1, 1, 1},       {"Gate", 0, 1, 1},     {"Stage left", 2, 1, 1},
                        {"Archive", 1, 0, 1},     {"Yard", 1, 2, 1},     {"Desk cam", 1, 1, 2},
                        {"Studio A", 1, 1, 3},    {"Hall", 1, 1, 1},     {"Roof", 1, 1, 1},
                        {"Parking", 0, 1, 1},     {"Corridor", 1, 1, 1}, {"Kitchen", 1, 1, 1},
                        {"Server room", 1, 1, 1}, {"Garden", 1, 1, 1},   {"Entrance", 1, 1, 1}};
    int simIndex = 1;
    for (const Row &row : rows) {
        CameraSpec spec;
        spec.name = QLatin1String(row.name);
        spec.status = row.status;
        spec.authStatus = row.auth;
        spec.streamType = row.stream;
        spec.simIndex = simIndex++;
        if (rig.addCamera(spec) < 0)
            return 3;
    }
    rig.addNdiSource(QStringLiteral("Studio NDI"));
    CameraFleet fleet;
    if (!fleet.start(1))
        return 4;

    ViewWindow window(resolution, true);
    if (!window.isValid())
        return 5;
    StackedWidgetView *view = window.view();
    if (layout == 2)
        view->setViewPage(1);
    view->setViewPage(layout);
    if (!QTest::qWaitForWindowExposed(window.window(), 10000))
        return 6;

    QJsonObject facts;
    if (layout != 0) {
        const QList<CameraLabel *> tiles = layout == 1 ? view->viewForm().fourCameraLabels : view->viewForm().sixteenCameraLabels;
        const QList<QLabel *> names = layout == 1 ? view->viewForm().fourNameLabels : view->viewForm().sixteenNameLabels;
        // The first camera: a snapshot from the simulator, once its stream
        // (the simulator serves none) has failed; the second tile selected.
        view->sessionKeeping()->setRetryDelay(600000);
        if (!waitFor([&] { return tiles[0]->status() == 1; }))
            return 10;
        CameraItem *item = tiles[0]->cameraItem();
        item->createCgiCmdSession(item);
        QSignalSpy image(tiles[0], &CameraLabel::getImage);
        item->getCgiCmdSession()->sendCmd(CgiCmdSession::CmdSnapshot, false);
        if (!image.wait(10000))
            return 7;
        tiles[1]->setSelectedStyle(true);
        facts.insert("snapshotTile", rectJson(tiles[0], window.window()));
        facts.insert("selectedTile", rectJson(tiles[1], window.window()));
        facts.insert("offTile", rectJson(tiles[1], window.window()));
        facts.insert("nameLabel", rectJson(names[3], window.window()));
        facts.insert("nameText", names[3]->text());
        int widest = 0;
        for (QLabel *name : names)
            widest = qMax(widest, name->width());
        facts.insert("widestName", widest);
        facts.insert("pictureWidth", tiles[2]->pictureSize().width());
    } else {
        auto *single = view->findChild<CameraLabel *>(QStringLiteral("labelSingleCamera"));
        view->findPageByCameraId(view->cameraItems().at(1)->device.did); // "Gate", off
        facts.insert("singleTile", rectJson(single, window.window()));
        facts.insert("pictureWidth", single->pictureSize().width());
    }
    facts.insert("window", rectJson(window.window(), window.window()));
    QTest::qWait(300); // let the last paint reach the server

    QProcess import;
    import.start(QStringLiteral("/usr/bin/import"),
                 {QStringLiteral("-window"), QString::number(window.window()->winId()), out});
    if (!import.waitForFinished(30000) || import.exitCode() != 0) {
        qWarning("import failed: %s", import.readAllStandardError().constData());
        return 8;
    }
    QFile json(out + QStringLiteral(".json"));
    if (!json.open(QIODevice::WriteOnly))
        return 9;
    json.write(QJsonDocument(facts).toJson());
    return 0;
}

} // namespace

class TstViewGrabs : public QObject
{
    Q_OBJECT

    QString program;

    // Runs this program under Xvfb to grab one layout; the facts it wrote.
    QJsonObject grab(int resolution, int layout, const QString &out)
    {
        QFile::remove(out);
        QFile::remove(out + QStringLiteral(".json"));
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QStringLiteral("xvfb-run"),
                    {QStringLiteral("-a"), QStringLiteral("-s"),
                     QStringLiteral("-screen 0 1920x1200x24 -nolisten tcp"), program,
                     QStringLiteral("--grab"), QString::number(resolution), QString::number(layout), out});
        if (!child.waitForFinished(50000)) {
            child.kill();
            child.waitForFinished();
            qWarning("the grab did not finish");
            return {};
        }
        const QByteArray output = child.readAll();
        if (child.exitCode() != 0) {
            qWarning("grab exit %d: %s", child.exitCode(), output.constData());
            return {};
        }
        QFile json(out + QStringLiteral(".json"));
        if (!json.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(json.readAll()).object();
    }

private slots:
    void initTestCase()
    {
        program = QCoreApplication::applicationFilePath();
        if (QStandardPaths::findExecutable(QStringLiteral("xvfb-run")).isEmpty() ||
            !QFile::exists(QStringLiteral("/usr/bin/import")))
            QSKIP("xvfb-run or ImageMagick's import is missing (scripts/setup installs them)");
        QVERIFY(QDir().mkpath(grabFolder()));
    }

    void gridLayouts_data()
    {
        QTest::addColumn<int>("resolution");
        QTest::addColumn<int>("layout");
        QTest::addColumn<int>("nameWidth");
        QTest::addColumn<int>("pictureWidth");
        QTest::newRow("1080 four") << 1080 << 1 << 710 << 561;
        QTest::newRow("1080 sixteen") << 1080 << 2 << 355 << 280;
        QTest::newRow("720 four") << 720 << 1 << 457 << 365;
        QTest::newRow("720 sixteen") << 720 << 2 << 228 << 102;
    }
    void gridLayouts()
    {
        QFETCH(int, resolution);
        QFETCH(int, layout);
        QFETCH(int, nameWidth);
        QFETCH(int, pictureWidth);
        const QString out =
            grabFolder() + QStringLiteral("/view-%1-%2.png")
                               .arg(resolution)
                               .arg(layout == 1 ? QStringLiteral("four") : QStringLiteral("sixteen"));
        const QJsonObject facts = grab(resolution, layout, out);
        QVERIFY(!facts.isEmpty());
        const QImage shot(out);
        QVERIFY(!shot.isNull());
        QCOMPARE(shot.size(), rectOf(facts.value("window").toObject()).size());
        QVERIFY(facts.value("widestName").toInt() <= nameWidth);
        QCOMPARE(facts.value("pictureWidth").toInt(), pictureWidth);

        // The name row: the name label's own grey to the right of its text.
        const QRect name = rectOf(facts.value("nameLabel").toObject());
        QVERIFY(near(shot.pixel(name.right() - 3, name.center().y()), qRgb(0x28, 0x28, 0x28)));
        // The selected tile's blue frame, and the status picture's grey inside.
        const QRect selected = rectOf(facts.value("selectedTile").toObject());
        const QString faults = frameFaults(shot, selected, 4, qRgb(0x05, 0x99, 0xff));
        QVERIFY2(faults.isEmpty(), qPrintable(faults));
        QVERIFY(near(shot.pixel(selected.left() + 12, selected.top() + 12), qRgb(0x31, 0x31, 0x31)));
        // The simulator's snapshot in the first tile: its blue squares (200) are there.
        const QRect snapshot = rectOf(facts.value("snapshotTile").toObject());
        int blue = 0;
        for (int x = snapshot.left() + 4; x < snapshot.right() - 4; x += 7)
            blue += qBlue(shot.pixel(x, snapshot.center().y())) > 150 ? 1 : 0;
        QVERIFY2(blue > 5, qPrintable(QString::number(blue)));
    }

    void fourLayoutWithLiveVideo()
    {
        const QString out = grabFolder() + QStringLiteral("/view-1080-four-live.png");
        const QJsonObject facts = grab(1080, 11, out);
        QVERIFY(!facts.isEmpty());
        const QImage shot(out);
        QVERIFY(!shot.isNull());
        QVERIFY(facts.value("liveStateHidden").toBool());
        QCOMPARE(facts.value("failedText").toString(), QStringLiteral("Streaming Unavailable"));
        // The live tile: the test pattern's bright bars across its middle
        // (red, green, yellow, blue, magenta, cyan), inside the selection frame.
        // The selected one's blue frame is whole on all four sides, and so is
        // the other live tile's dark one: the video stays inside them.
        const QRect live = rectOf(facts.value("liveTile").toObject());
        const QString faults = frameFaults(shot, live, 4, qRgb(0x05, 0x99, 0xff));
        QVERIFY2(faults.isEmpty(), qPrintable(faults));
        const QRect otherLive = rectOf(facts.value("otherLiveTile").toObject());
        const QString otherFaults = frameFaults(shot, otherLive, 1, qRgb(0x1a, 0x1a, 0x1a));
        QVERIFY2(otherFaults.isEmpty(), qPrintable(otherFaults));
        QSet<int> bars;
        for (int x = live.left() + 8; x < live.right() - 8; x += 3) {
            const QRgb p = shot.pixel(x, live.top() + live.height() / 8);
            if (qMax(qRed(p), qMax(qGreen(p), qBlue(p))) - qMin(qRed(p), qMin(qGreen(p), qBlue(p))) > 150)
                bars.insert((qRed(p) > 128 ? 4 : 0) | (qGreen(p) > 128 ? 2 : 0) | (qBlue(p) > 128 ? 1 : 0));
        }
        QVERIFY2(bars.size() >= 5, qPrintable(QString::number(bars.size())));
        // The failed one: its status picture's few greys.
        const QRect failed = rectOf(facts.value("failedTile").toObject());
        QSet<QRgb> greys;
        for (int x = failed.left() + 8; x < failed.right() - 8; x += 3)
            greys.insert(shot.pixel(x, failed.top() + failed.height() / 3) & 0xf0f0f0);
        QVERIFY2(greys.size() < 10, qPrintable(QString::number(greys.size())));
    }

    void oneCameraLayout()
    {
        const QString out = grabFolder() + QStringLiteral("/view-1080-one.png");
        const QJsonObject facts = grab(1080, 0, out);
        QVERIFY(!facts.isEmpty());
        const QImage shot(out);
        QVERIFY(!shot.isNull());
        QCOMPARE(facts.value("pictureWidth").toInt(), 1125);
        // The off camera's picture: the symbol's grey above the tile's middle.
        const QRect tile = rectOf(facts.value("singleTile").toObject());
        int ink = 0;
        for (int y = tile.top() + 10; y < tile.center().y(); y += 3)
            ink += near(shot.pixel(tile.center().x(), y), qRgb(0x5e, 0x5e, 0x5e), 10) ? 1 : 0;
        QVERIFY2(ink > 3, qPrintable(QString::number(ink)));
    }
};

int main(int argc, char **argv)
{
    initApplication();
    if (argc == 5 && qstrcmp(argv[1], "--grab") == 0) {
        QApplication app(argc, argv);
        if (QByteArray(argv[3]).toInt() == 11)
            return runLiveGrab(QString::fromLocal8Bit(argv[4]));
        return runGrab(QByteArray(argv[2]).toInt(), QByteArray(argv[3]).toInt(),
                       QString::fromLocal8Bit(argv[4]));
    }
    QApplication app(argc, argv);
    TstViewGrabs test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_viewgrabs.moc"
