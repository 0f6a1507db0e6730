// Requests of the setup pages against the real main page: what a device modify
// carries over, the NDI/camera switch, the device-list delete, both imports (the
// list of kind 7 and the importer's one request per record with wndUid 26), the
// data model's refusals, requests that get no answer and requests without data.
#include "tst_mainpagesetuprequests_rig.h"

#include <CameraLabel.h>
#include <StackedWidgetView.h>

using namespace SetupRequestTest;

// Drives the setup requests end to end and compares the returned answers with what the store, the
// page's caches, the log and the bus hold afterwards. A test function starts with openRig(), then
// sends records through rig.device() or rig.request(), which hand back the answers to that one
// request. The records go in by reference, so a new did or a corrected field can be read from the
// caller's own variable after the call. Bus posts are read only after probe->settle(). The rig,
// the probe and the log capture are members shared by the tests, so cleanup() takes the rig down
// after every data row.
class TstMainPageSetupRequestLists : public QObject
{
    Q_OBJECT

    TestLogCapture capture;
    Rig rig;
    std::unique_ptr<BusProbe> probe;

    // The prepare function runs inside rig.open() and may already use the rig's model and
    // page.dids. Tests use it for rows that have to be in the store before the first request.
    void openRig(int cameras = 3, const std::function<void()> &prepare = {})
    {
        QVERIFY(rig.open(cameras, false, prepare));
        // The probe is made after the rig is open and the capture is emptied last, so posts and
        // log lines of the opening don't count in a test's exact comparisons.
        probe.reset(new BusProbe);
        capture.clear();
    }

private slots:
    void cleanup()
    {
        // The probe goes before the rig it listened to, the reverse of the order in openRig().
        probe.reset();
        rig.close();
    }

    // The password decides which side wins for the login and stream state. If it is unchanged, the
    // stored state stays; if it is new, the state in the dialog's record is taken. Model, MAC and
    // firmware stay as stored in both rows.
    void modifyCarriesCameraState_data()
    {
        QTest::addColumn<bool>("newPassword");
        QTest::newRow("reached the same way") << false;
        QTest::newRow("with a new password") << true;
    }
    void modifyCarriesCameraState()
    {
        QFETCH(bool, newPassword);
        openRig(3, [&] {
            // These values are chosen to differ from what the dialog's record carries later: a
            // failed login with code 401 against a success with 0, and a USB stream against
            // DEVICE_STREAM_ONLY. With equal values the test could not tell which side was kept.
            PTZDevice first = rig.stored(rig.page.dids.first());
            first.cameraMAC = QStringLiteral("00:11:22:33:44:55");
            first.firmwareVer = QStringLiteral("4.1.0");
            QVERIFY(rig.model()->updatePTZDeviceData(first));
            rig.model()->updatePTZDeviceAuthCode(first.did, DEVICE_AUTH_FAIL, 401);
            rig.model()->updatePTZDeviceStreamStatus(first.did, DEVICE_STREAM_USB);
        });
        // This copy is read after the preparation and before the request, so it is the expected
        // state for every field that must survive.
        const PTZDevice cached = rig.stored(rig.page.dids.first());
        // The setup dialog's record: new remark, but what the camera reported is its own guess.
        PTZDevice device = cached;
        device.remark = QStringLiteral("by the door");
        device.cameraModel = QStringLiteral("BX-OTHER");
        device.cameraMAC.clear();
        device.firmwareVer.clear();
        device.setAuthStatus(DEVICE_AUTH_SUCCESS, 0);
        device.streamStatus = DEVICE_STREAM_ONLY;
        if (newPassword)
            device.password = QStringLiteral("changed");
        // The request may rewrite the record it gets. The cleared or guessed fields of device are
        // therefore compared again below, after the call.
        const QList<Answer> answers = rig.device(EditModify, device, 13);
        QCOMPARE(answers.size(), 1);
        QVERIFY(answers.first().result);

        const PTZDevice stored = rig.stored(cached.did);
        QCOMPARE(stored.remark, QStringLiteral("by the door"));
        QCOMPARE(stored.cameraModel, cached.cameraModel);
        QCOMPARE(stored.cameraMAC, cached.cameraMAC);
        QCOMPARE(stored.firmwareVer, cached.firmwareVer);
        QCOMPARE(stored.status, cached.status);
        // With a new password the stored login state must equal the one in the record, which went
        // in as success. With the old password it must still be the failure written in the
        // preparation.
        QCOMPARE(stored.authStatus, newPassword ? device.authStatus : cached.authStatus);
        QCOMPARE(stored.streamStatus, newPassword ? int(DEVICE_STREAM_ONLY) : cached.streamStatus);
        // The answer's record is what was stored.
        QCOMPARE(device.cameraModel, cached.cameraModel);
        QCOMPARE(device.authStatus, stored.authStatus);
    }

    void ndiCameraSwitch_data()
    {
        QTest::addColumn<bool>("toNdi");
        QTest::addColumn<bool>("selected");
        QTest::newRow("camera to NDI, selected") << true << true;
        QTest::newRow("camera to NDI, not selected") << true << false;
        QTest::newRow("NDI to camera, selected") << false << true;
    }
    // Turning a device from camera to NDI source or back has to reach the view once and drop the
    // selection only if that device was the selected one. With row two, for example, the first
    // camera changes while the second is selected, and the second stays selected.
    void ndiCameraSwitch()
    {
        QFETCH(bool, toNdi);
        QFETCH(bool, selected);
        int ndiDid = -1;
        // The NDI source is added in the preparation for all rows, also those that switch a
        // camera, so the rig is the same in each.
        openRig(3, [&] { ndiDid = rig.page.model().addNdiSource(QStringLiteral("Studio")); });
        StackedWidgetView *view = rig.page.view();
        const int target = toNdi ? rig.page.dids.first() : ndiDid;
        const int other = rig.page.dids.at(1);
        // The items can arrive through the event loop after the rig is open. Without this wait the
        // loop below could find no tile to select.
        QTRY_VERIFY(!view->cameraItems().isEmpty());
        // The four-camera page shows the group's first cameras; one tile is selected.
        const int chosen = selected ? target : other;
        // A tile may have no camera item, so the pointer is tested before the did is read.
        for (CameraLabel *tile : view->viewForm().allCameraLabels) {
            if (tile->cameraItem() && tile->cameraItem()->device.did == chosen)
                tile->setSelectedStyle(true);
        }
        // Checks the starting point: if the selection had not worked, the -1 expected at the end
        // would prove nothing.
        QCOMPARE(view->selectedCameraId(), selected ? target : other);

        PTZDevice device = rig.stored(target);
        device.cameraModel = toNdi ? QString::fromLatin1(PTZDevice::NdiModel) : QStringLiteral("BX-K100");
        if (!toNdi)
            device.cameraIP = QStringLiteral("127.0.0.30");
        const QList<Answer> answers = rig.device(EditModify, device, 13);
        QCOMPARE(answers.size(), 1);
        QVERIFY(answers.first().result);
        QCOMPARE(rig.stored(target).cameraModel, device.cameraModel);
        // Comparing with a list of one entry fails both when the view is not told and when it is
        // told twice.
        QCOMPARE(
            capture.matching(QStringLiteral("StackedWidgetView::handleDeviceChangeByMask(")),
            QStringList{QStringLiteral("StackedWidgetView::handleDeviceChangeByMask(%1,8)").arg(target)});
        // A selected device that changes its kind leaves no selection, shown as -1. A selection on
        // another camera is not touched.
        QCOMPARE(view->selectedCameraId(), selected ? -1 : other);
    }

    // A list delete goes on past a device the database refuses. The middle one of three is blocked
    // here, so the third shows that the loop did not stop there.
    void listDelete()
    {
        openRig(3);
        RawDatabase raw(QStringLiteral("refuser"));
        const QList<int> dids = rig.page.dids;
        QVERIFY(raw.refuse(QStringLiteral("Device"), QStringLiteral("DELETE"),
                           QStringLiteral("OLD.did = %1").arg(dids.at(1))));
        // The records are copied out before the request, since two of the rows are gone
        // afterwards.
        DeviceList devices{rig.stored(dids.at(0)), rig.stored(dids.at(1)), rig.stored(dids.at(2))};
        QList<Answer> answers = rig.request(DialogPoster, MsgKind::DeviceListRequest, EditDelete, &devices);
        QCOMPARE(answers.size(), 1);
        QVERIFY(answers.first().duringEmit);
        // The result is true as soon as some device was deleted; the text still names those that
        // were not. Callers therefore can't take a true result to mean an empty error text.
        QVERIFY(answers.first().result);
        QCOMPARE(answers.first().errorMsg, QStringLiteral("Fetch database error.\nCamera name:[Cam2] \n"));
        QVERIFY(!rig.hasDevice(dids.at(0)));
        QVERIFY(rig.hasDevice(dids.at(1)));
        QVERIFY(!rig.hasDevice(dids.at(2)));
        QVERIFY(
            logged(capture, 2, QStringLiteral("modifyPTZDeviceDataAndRelatedData did:[%1]").arg(dids.at(1))));
        QVERIFY(probe->settle());
        // Only posts starting with 3/1/ are compared, in list order. Other posts that a delete may
        // cause are left out of this check.
        QCOMPARE(probe->describe().filter(QRegularExpression("^3/1/")),
                 (QStringList{QStringLiteral("3/1/2/%1").arg(dids.at(0)),
                              QStringLiteral("3/1/2/%1").arg(dids.at(2))}));

        // Only the refused one left, and refused again: false, its name.
        probe->clear();
        // The probe has just been cleared, so the empty check at the end covers both this refused
        // request and the empty list after it.
        devices = {rig.stored(dids.at(1))};
        answers = rig.request(DialogPoster, MsgKind::DeviceListRequest, EditDelete, &devices);
        QCOMPARE(answers.size(), 1);
        QVERIFY(!answers.first().result);
        QCOMPARE(answers.first().errorMsg, QStringLiteral("Fetch database error.\nCamera name:[Cam2] \n"));
        // Empty: false, no text, nothing posted.
        devices.clear();
        answers = rig.request(DialogPoster, MsgKind::DeviceListRequest, EditDelete, &devices);
        QCOMPARE(answers.size(), 1);
        QVERIFY(!answers.first().result);
        QCOMPARE(answers.first().errorMsg, QString());
        QVERIFY(probe->settle());
        QVERIFY(probe->describe().isEmpty());
    }

    // Four records go in and two come out stored: Imp1 and Imp3. Imp2 is stopped by the database
    // and Imp4 by its address, so the test covers a refusal in the middle and one at the end.
    void importList()
    {
        openRig(3);
        RawDatabase raw(QStringLiteral("refuser"));
        // The trigger matches by name because a new device has no did before it is inserted.
        QVERIFY(raw.refuse(QStringLiteral("Device"), QStringLiteral("INSERT"),
                           QStringLiteral("NEW.cameraName = 'Imp2'")));
        ImportDeviceItemList items;
        for (int i = 1; i <= 4; ++i) {
            ImportDeviceItem item;
            item.row = i;
            // The fourth is at Cam1's address and fails the same-address check.
            item.device = Rig::newCamera(QStringLiteral("Imp%1").arg(i),
                                         i == 4 ? QStringLiteral("127.0.0.02")
                                                : QStringLiteral("127.0.0.%1").arg(40 + i));
            items << item;
        }
        const QList<Answer> answers = rig.request(MsgPoster::SetupImport, MsgKind::Import, 0, &items);
        // Two answers for the stored records, each in the form of a device add, and one closing
        // answer for the import itself. The refused records get no answer of their own.
        QCOMPARE(answers.size(), 3);
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(answers.at(i).msgType, int(MsgKind::DeviceEdit));
            QCOMPARE(answers.at(i).subMsgType, int(EditAdd));
            QCOMPARE(answers.at(i).wndUid, int(MsgPoster::SetupImport));
            QVERIFY(answers.at(i).result);
            QVERIFY(answers.at(i).duringEmit);
        }
        QCOMPARE(answers.at(0).id, items.at(0).device.did);
        // The second add answer belongs to the third item, because Imp2 was skipped. Positions in
        // the answers therefore don't match positions in the list.
        QCOMPARE(answers.at(1).id, items.at(2).device.did);
        const Answer &last = answers.last();
        QCOMPARE(last.msgType, int(MsgKind::Import));
        QVERIFY(last.result);
        // Both kinds of refusal end up under the same first line. The address conflict of Imp4 is
        // listed by name only, without its own reason.
        QCOMPARE(last.errorMsg,
                 QStringLiteral("Fetch database error.\nCamera name:[Imp2] \nCamera name:[Imp4] \n"));
        QCOMPARE(items.at(0).added, true);
        QCOMPARE(items.at(1).added, false);
        QCOMPARE(items.at(2).added, true);
        QCOMPARE(items.at(3).added, false);
        QVERIFY(items.at(0).device.did > 0);
        // A refused record keeps did 0, so the caller can tell it from a stored one by the did as
        // well as by the added flag.
        QCOMPARE(items.at(1).device.did, 0);
        QVERIFY(rig.hasCameraNamed("Imp1") && rig.hasCameraNamed("Imp3"));
        QVERIFY(!rig.hasCameraNamed("Imp2") && !rig.hasCameraNamed("Imp4"));
        QVERIFY(probe->settle());
        QCOMPARE(probe->describe(), (QStringList{QStringLiteral("3/1/0/%1").arg(items.at(0).device.did),
                                                 QStringLiteral("3/1/0/%1").arg(items.at(2).device.did)}));

        // Nothing comes in: one answer, false, naming it.
        ImportDeviceItemList refused{items.at(1)};
        // The trigger is still in place, so the same record is refused again and no add answer
        // comes before the closing one.
        QList<Answer> again = rig.request(MsgPoster::SetupImport, MsgKind::Import, 0, &refused);
        QCOMPARE(again.size(), 1);
        QVERIFY(!again.first().result);
        QVERIFY(again.first().errorMsg.contains("[Imp2]"));
        ImportDeviceItemList none;
        // An empty import is still answered, so a sender waiting for the reply is not left
        // hanging.
        again = rig.request(MsgPoster::SetupImport, MsgKind::Import, 0, &none);
        QCOMPARE(again.size(), 1);
        QVERIFY(!again.first().result);
    }

    // The device-list import of the setup pages sends ordinary requests with
    // wndUid 26 and waits for each answer.
    void importerRequests()
    {
        openRig(3);
        PTZDevice device = Rig::newCamera(QStringLiteral("Imported"), QStringLiteral("127.0.0.50"));
        QList<Answer> answers = rig.device(EditAdd, device, MsgPoster::SetupImport);
        QCOMPARE(answers.size(), 1);
        QVERIFY(answers.first().duringEmit);
        QVERIFY(answers.first().result);
        QVERIFY(answers.first().id > 0);
        // The did must be in the record when the call returns, because the membership request
        // below is built from it.
        QCOMPARE(answers.first().id, device.did);
        QVERIFY(rig.hasDevice(device.did));

        PTZGroup group;
        group.groupName = QStringLiteral("Imported group");
        answers = rig.request(MsgPoster::SetupImport, MsgKind::GroupEdit, EditAdd, &group);
        QCOMPARE(answers.size(), 1);
        QVERIFY(answers.first().duringEmit);
        QVERIFY(answers.first().result);
        QVERIFY(group.gid > 0);
        QCOMPARE(answers.first().id, group.gid);

        const int second = rig.page.secondGroup;
        QList<GroupDeviceInfo> members{GroupDeviceInfo(second, device.did)};
        answers = rig.request(MsgPoster::SetupImport, MsgKind::GroupDevices, EditAdd, &members);
        QCOMPARE(answers.size(), 1);
        QVERIFY(answers.first().duringEmit);
        QVERIFY(answers.first().result);
        // The second group already held the third camera, and the new device goes to the end of
        // that list.
        QCOMPARE(rig.group(second).ownCamera,
                 QStringLiteral("%1,%2").arg(rig.page.dids.at(2)).arg(device.did));
        // A membership is kept on both sides: in the group's ownCamera and in the device's
        // inGroup. Both have to change with one request.
        QCOMPARE(rig.stored(device.did).inGroup, QString::number(second));
        QVERIFY(probe->settle());
        QCOMPARE(probe->describe(),
                 (QStringList{QStringLiteral("3/1/0/%1").arg(device.did),
                              QStringLiteral("3/2/0/%1").arg(group.gid),
                              QStringLiteral("3/5/0/1 %1:%2").arg(second).arg(device.did)}));
    }

    // One page answers a whole import in turn: each request sees the caches as the
    // requests before it left them (a new group takes members, a used address is
    // refused the second time, a device joins its groups with their order posted).
    void requestsFollowEachOther()
    {
        openRig(3);
        PTZGroup group;
        group.groupName = QStringLiteral("Imported group");
        QList<Answer> answers = rig.request(MsgPoster::SetupImport, MsgKind::GroupEdit, EditAdd, &group);
        QCOMPARE(answers.size(), 1);
        QVERIFY(answers.first().result);

        PTZDevice device = Rig::newCamera(QStringLiteral("Imported"), QStringLiteral("127.0.0.50"));
        // The group is already named in the record, so the add itself creates the membership. That
        // is why an extra 3/5/0 post follows the device's own post below.
        device.inGroup = QString::number(rig.page.firstGroup);
        answers = rig.device(EditAdd, device, MsgPoster::SetupImport);
        QCOMPARE(answers.size(), 1);
        QVERIFY(answers.first().result);
        QCOMPARE(rig.stored(device.did).inGroup, QString::number(rig.page.firstGroup));

        PTZDevice twin = Rig::newCamera(QStringLiteral("Twin"), QStringLiteral("127.0.0.050"));
        answers = rig.device(EditAdd, twin, MsgPoster::SetupImport);
        QCOMPARE(answers.size(), 1);
        QCOMPARE(answers.first().errorMsg,
                 QStringLiteral("This device's IP is already existing.\nCamera name: Imported (127.0.0.50)"));

        QList<GroupDeviceInfo> members{GroupDeviceInfo(group.gid, device.did)};
        answers = rig.request(MsgPoster::SetupImport, MsgKind::GroupDevices, EditAdd, &members);
        QCOMPARE(answers.size(), 1);
        QVERIFY(answers.first().result);
        QCOMPARE(rig.group(group.gid).ownCamera, QString::number(device.did));
        QCOMPARE(rig.page.page()->getGroupList().size(), 3);
        PTZDevice cached;
        // This reads the page's cache and not the store, because later requests are checked
        // against the cache.
        QVERIFY(rig.page.page()->getDevice(device.did, cached));
        QCOMPARE(cached.inGroup, QStringLiteral("%1,%2").arg(rig.page.firstGroup).arg(group.gid));

        QVERIFY(probe->settle());
        // The posts come in the order of the requests, and the refused twin leaves none between
        // them.
        QCOMPARE(probe->describe(),
                 (QStringList{QStringLiteral("3/2/0/%1").arg(group.gid),
                              QStringLiteral("3/1/0/%1").arg(device.did),
                              QStringLiteral("3/5/0/1 %1:%2").arg(rig.page.firstGroup).arg(device.did),
                              QStringLiteral("3/5/0/1 %1:%2").arg(group.gid).arg(device.did)}));
    }

    // The data model's refusals surface as "Fetch database error.": a trigger on
    // one row, and the write lock held by another thread beyond its limit.
    void databaseRefusals()
    {
        openRig(3);
        const int did = rig.page.dids.first();
        {
            RawDatabase raw(QStringLiteral("refuser"));
            QVERIFY(raw.refuse(QStringLiteral("Device"), QStringLiteral("UPDATE"),
                               QStringLiteral("OLD.did = %1").arg(did)));
            PTZDevice device = rig.stored(did);
            device.remark = QStringLiteral("never stored");
            const QList<Answer> answers = rig.device(EditModify, device, 13);
            QCOMPARE(answers.size(), 1);
            QVERIFY(!answers.first().result);
            QCOMPARE(answers.first().errorMsg, QStringLiteral("Fetch database error."));
            QVERIFY(rig.stored(did).remark.isEmpty());
            QVERIFY(logged(capture, 7, QStringLiteral("modifyPTZDeviceDataAndRelatedData fail!")));
        }

        // Another writer waits inside its write for the file, held here by a
        // second connection, so it keeps the model's write lock past 500 ms.
        rig.model()->getDBManager()->setBusyTimeout(20000);
        RawDatabase holder(QStringLiteral("holder"));
        // In SQLite an exclusive transaction keeps other connections from writing until it ends,
        // so the thread's insert has to wait inside the model.
        QVERIFY(holder.exec(QStringLiteral("BEGIN EXCLUSIVE")));
        PTZDevice other = Rig::newCamera(QStringLiteral("From another thread"), QStringLiteral("127.0.0.70"));
        bool otherResult = false;
        // The thread works on other and otherResult by reference. Both are declared before it, and
        // otherResult is read only after wait() has returned.
        QScopedPointer<QThread> thread(QThread::create([&] { otherResult = rig.model()->addDevice(other); }));
        thread->start();
        // The request may start only once the other writer has the lock. Sent earlier, it could
        // take the lock first and be stored.
        QTRY_VERIFY(rig.model()->isWriteLocked());
        PTZDevice device = Rig::newCamera(QStringLiteral("Blocked"), QStringLiteral("127.0.0.71"));
        const QList<Answer> answers = rig.device(EditAdd, device, 13);
        // The writer must still be waiting at this point, which shows that the request was refused
        // while the lock was held.
        QVERIFY(thread->isRunning());
        // The commit has to come before wait(), since the thread can't finish its insert while the
        // file is held. The 30000 ms limit is longer than the 20000 given as busy timeout.
        QVERIFY(holder.exec(QStringLiteral("COMMIT")));
        QVERIFY(thread->wait(30000));
        QVERIFY(otherResult);
        // The answers are compared after the thread has ended. A failed comparison leaves the
        // function at once, and a QThread must not be destroyed while it runs.
        QCOMPARE(answers.size(), 1);
        QVERIFY(!answers.first().result);
        QCOMPARE(answers.first().errorMsg, QStringLiteral("Fetch database error."));
        QVERIFY(!rig.hasCameraNamed(QStringLiteral("Blocked")));
    }

    // Requests that get no answer, and a known kind without its data.
    void unansweredAndMalformed()
    {
        openRig(3);
        PTZDevice device = rig.stored(rig.page.dids.first());
        QVERIFY(rig.device(3, device).isEmpty());
        QVERIFY(rig.device(-1, device).isEmpty());
        QVERIFY(rig.request(DialogPoster, 6, 0, &device).isEmpty());
        QVERIFY(rig.request(DialogPoster, 42, 0, &device).isEmpty());
        QVERIFY(logged(capture, 7,
                       QStringLiteral("[DialogMainPage::handleSetupDataChange]unknow change msgType =[42]")));
        DeviceList devices{device};
        QVERIFY(rig.request(DialogPoster, MsgKind::DeviceListRequest, EditModify, &devices).isEmpty());
        QVERIFY(
            logged(capture, 7,
                   QStringLiteral("[DialogMainPage::handleSetupDeviceListChange] unknown editType=[1] ")));
        // The list request carried a stored device, so this shows that an unknown edit type was
        // not taken for a delete.
        QVERIFY(rig.hasDevice(device.did));

        for (int type : {1, 2, 4, 5, 7, 8}) {
            // Emptied in every pass, or the line logged for the first type would satisfy the check
            // for the later ones.
            capture.clear();
            const QList<Answer> answers = rig.request(DialogPoster, type, type == 8 ? 2 : 0, nullptr);
            QCOMPARE(answers.size(), 1);
            QVERIFY(!answers.first().result);
            QCOMPARE(answers.first().errorMsg, QStringLiteral("Fetch database error."));
            QVERIFY(logged(capture, 2, QStringLiteral("carries no data")));
        }
        QVERIFY(probe->settle());
        // The probe was never cleared in this test, so this covers every request since the rig was
        // opened.
        QVERIFY(probe->describe().isEmpty());
    }
};

// initApplication() runs before the QApplication is built, and the test object is made after it,
// so the object is destroyed while the application still exists. The value of qExec() becomes the
// exit code, which is not zero when a test fails.
int main(int argc, char **argv)
{
    MainPageTestKit::initApplication();
    QApplication app(argc, argv);
    TstMainPageSetupRequestLists test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_mainpagesetuprequestslists.moc"
