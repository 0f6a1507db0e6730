// Device requests of the setup pages against the real main page: the same-address
// and group-full checks, each answered exactly once before the request's emission
// returns, with the posts a second bus receiver sees.
#include "tst_mainpagesetuprequests_rig.h"

#include <algorithm>

using namespace SetupRequestTest;

// Sends device add and modify requests to the real main page and checks the one answer each gets,
// what the model then holds and which posts reach the bus. A data row first opens a fresh model
// and page through openRig, with model changes made in its prepare callback before the page
// exists. The request runs synchronously, so its answer is at hand when the call returns, while
// posts arrive on the probe's thread and are read after settle(). cleanup() closes probe and page
// after each row.
class TstMainPageSetupRequests : public QObject
{
    Q_OBJECT

    TestLogCapture capture;
    Rig rig;
    std::unique_ptr<BusProbe> probe;

    // The probe starts once the page is built, and the log is cleared last, so lines logged during
    // set-up cannot satisfy a later logged() check.
    void openRig(int cameras = 3, const std::function<void()> &prepare = {})
    {
        QVERIFY(rig.open(cameras, false, prepare));
        probe.reset(new BusProbe);
        capture.clear();
    }

private slots:
    void cleanup()
    {
        // The probe goes first: its destructor waits for the receiver thread to end, so record()
        // is no longer running when the page and model close.
        probe.reset();
        rig.close();
    }

    void sameAddress_data()
    {
        // Written to BlockSameIP: 1 refuses a duplicate address or host name, 0 stores it.
        QTest::addColumn<int>("block");
        QTest::addColumn<int>("editType");
        QTest::addColumn<int>("target"); // modify: index of the camera modified
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("hostName");
        QTest::addColumn<QString>("error"); // empty: stored
        // The refusal names the camera that holds the address, as it is stored.
        const QString usedIp = QStringLiteral("This device's IP is already existing.\nCamera name: %1");
        const QString usedHost =
            QStringLiteral("This device's hostname is already existing.\nCamera name: %1");
        auto row = [](const char *name, int block, int editType, int target, const QString &ip,
                      const QString &host, const QString &error) {
            QTest::newRow(name) << block << editType << target << ip << host << error;
        };
        row("add at a used address", 1, EditAdd, -1, "127.0.0.3", "", usedIp.arg("Cam2 (127.0.0.3)"));
        row("add at a used address, not blocked", 0, EditAdd, -1, "127.0.0.3", "", "");
        row("add with leading zeros", 1, EditAdd, -1, "127.000.000.003", "", usedIp.arg("Cam2 (127.0.0.3)"));
        row("add at a free address", 1, EditAdd, -1, "127.0.0.9", "", "");
        row("modify keeping the address", 1, EditModify, 0, "127.0.0.2", "", "");
        row("modify keeping it, written with zeros", 1, EditModify, 0, "127.0.0.002", "", "");
        row("modify onto another's address", 1, EditModify, 0, "127.0.0.4", "",
            usedIp.arg("Cam3 (127.0.0.4)"));
        // Host names match regardless of case, and the message quotes the holder's stored
        // lower-case name.
        row("host name of another, other case", 1, EditModify, 0, "", "CAM-THREE.Local",
            usedHost.arg("Cam3 (cam-three.local)"));
        row("host name of another, not blocked", 0, EditModify, 0, "", "cam-three.local", "");
        row("own host name, other case", 1, EditModify, 2, "", "CAM-THREE.LOCAL", "");
        row("add by a used host name", 1, EditAdd, -1, "", "cam-three.local",
            usedHost.arg("Cam3 (cam-three.local)"));
        row("add by a free host name", 1, EditAdd, -1, "", "cam-four.local", "");
    }
    void sameAddress()
    {
        QFETCH(int, block);
        QFETCH(int, editType);
        QFETCH(int, target);
        QFETCH(QString, ip);
        QFETCH(QString, hostName);
        QFETCH(QString, error);
        // The limits are process-wide; the scope restores them even when a failing check returns
        // early, so the next row starts from the saved values.
        LimitsScope limits;
        limits->BlockSameIP = block;
        openRig(3, [&] {
            PTZDevice third = rig.stored(rig.page.dids.at(2));
            third.hostName = QStringLiteral("cam-three.local");
            QVERIFY(rig.model()->updatePTZDeviceData(third));
        });

        // A modify starts from the stored record, so its did and other fields stay and just
        // address and host name differ.
        PTZDevice device =
            target < 0 ? Rig::newCamera(QStringLiteral("New"), ip) : rig.stored(rig.page.dids.at(target));
        device.cameraIP = ip;
        device.hostName = hostName;
        const int devicesBefore = rig.model()->getPTZDeviceList().size();
        const QList<Answer> answers = rig.device(editType, device);
        QCOMPARE(answers.size(), 1);
        QVERIFY(answers.first().duringEmit);
        QCOMPARE(answers.first().result, error.isEmpty());
        QCOMPARE(answers.first().errorMsg, error);
        // Without this wait the empty-list check below could pass merely because a post had not
        // arrived yet.
        QVERIFY(probe->settle());
        if (error.isEmpty()) {
            // The request carries a pointer to device, through which an add hands back the new
            // did.
            QVERIFY(device.did > 0);
            QCOMPARE(Util::normalizeIP(rig.stored(device.did).cameraIP), Util::normalizeIP(ip));
            QCOMPARE(rig.stored(device.did).hostName, hostName);
            // A changed address text makes the page ask the camera again; the
            // status notice (type 3) that may follow is not part of the edit.
            QStringList posts = probe->describe();
            posts.erase(std::remove_if(posts.begin(), posts.end(),
                                       [](const QString &p) { return p.startsWith(QLatin1String("3/3/")); }),
                        posts.end());
            QVERIFY2(posts == QStringList{QStringLiteral("3/1/%1/%2").arg(editType).arg(device.did)},
                     qPrintable(posts.join(QLatin1String(" | "))));
        } else {
            QCOMPARE(rig.model()->getPTZDeviceList().size(), devicesBefore);
            if (target >= 0)
                QCOMPARE(rig.stored(device.did).cameraIP, QStringLiteral("127.0.0.%1").arg(target + 2));
            QVERIFY(probe->describe().isEmpty());
            QVERIFY(logged(capture, 3, QStringLiteral("already Existing.")));
        }
    }

    void groupFull_data()
    {
        QTest::addColumn<QStringList>("groups"); // names of the groups the device joins
        QTest::addColumn<QString>("error");
        const QString full = QStringLiteral("The number of devices in a group exceeds the maximum number "
                                            "supported (max. 16).\nGroup:\n");
        QTest::newRow("one full group") << QStringList{"Full"} << full + "[Full]\n";
        QTest::newRow("two full groups")
            << QStringList{"Full", "Also full"} << full + "[Full]\n[Also full]\n";
        // First holds two cameras and has room, so the text names Full alone, yet the whole add is
        // refused.
        QTest::newRow("a full and a free group") << QStringList{"First", "Full"} << full + "[Full]\n";
        QTest::newRow("a group of 15") << QStringList{"Fifteen"} << QString();
    }
    void groupFull()
    {
        QFETCH(QStringList, groups);
        QFETCH(QString, error);
        QMap<QString, int> gids;
        // Sixteen cameras bring Full and Also full exactly to the limit; Fifteen skips the first
        // camera, so the new one becomes its sixteenth.
        openRig(16, [&] {
            const QList<int> dids = rig.page.dids;
            gids["First"] = rig.page.firstGroup;
            gids["Full"] = rig.page.model().addGroup(QStringLiteral("Full"), dids);
            gids["Also full"] = rig.page.model().addGroup(QStringLiteral("Also full"), dids);
            gids["Fifteen"] = rig.page.model().addGroup(QStringLiteral("Fifteen"), dids.mid(1));
        });
        QStringList inGroup;
        for (const QString &name : groups)
            inGroup << QString::number(gids.value(name));
        PTZDevice device = Rig::newCamera(QStringLiteral("Seventeenth"), QStringLiteral("127.0.0.60"));
        // inGroup is a comma-separated list of gids.
        device.inGroup = inGroup.join(QLatin1Char(','));
        const QList<Answer> answers = rig.device(EditAdd, device, 13);
        QCOMPARE(answers.size(), 1);
        QCOMPARE(answers.first().errorMsg, error);
        QCOMPARE(answers.first().result, error.isEmpty());
        // A refused add must leave no camera behind, even if one of its groups had room.
        QCOMPARE(rig.hasCameraNamed(QStringLiteral("Seventeenth")), error.isEmpty());
        if (!error.isEmpty())
            QVERIFY(logged(capture, 3, QStringLiteral("exceeds the maximum number")));
    }
};

int main(int argc, char **argv)
{
    MainPageTestKit::initApplication();
    QApplication app(argc, argv);
    TstMainPageSetupRequests test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_mainpagesetuprequests.moc"
