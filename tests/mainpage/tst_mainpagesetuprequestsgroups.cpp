// Group, membership and account requests of the setup pages against the real
// main page, and the rights of the logged-in account: an ordinary user's
// requests are refused with "Need administrator permission" and change nothing,
// except a modify of its own account that keeps its type and rights.
#include "tst_mainpagesetuprequests_rig.h"

using namespace SetupRequestTest;

// Sends group, membership and account requests to the real main page, as administrator and as
// ordinary user, and compares the answer, the stored data, the log and the bus posts with what is
// expected. Most tests open a fresh page through openRig and lose it again in cleanup(). The
// ordinaryUser rows share one page through keepRig, which stays set after their last row, so a
// test placed behind them has to clear it, as ordinaryUserOwnAccount does. Posts come in on the
// probe's thread and are read after settle().
class TstMainPageSetupRequestGroups : public QObject
{
    Q_OBJECT

    TestLogCapture capture;
    Rig rig;
    std::unique_ptr<BusProbe> probe;
    bool keepRig = false; // the next row reuses the page (its requests change nothing)

    // rig.open() closes a page that is still open, so this also works after rows that kept theirs.
    // The log is cleared last, which keeps set-up lines out of the later logged() checks.
    void openRig(int cameras = 3, bool ordinaryUser = false, const std::function<void()> &prepare = {})
    {
        QVERIFY(rig.open(cameras, ordinaryUser, prepare));
        probe.reset(new BusProbe);
        capture.clear();
    }
    // Passes the caller's own group by pointer, so a gid assigned by an add is visible in group
    // afterwards.
    QList<Answer> groupRequest(int subMsgType, PTZGroup &group)
    {
        return rig.request(14, MsgKind::GroupEdit, subMsgType, &group);
    }
    // Returns a default account when the name is not found. Its aid is 0, which the callers read
    // as "no such account".
    PTZAccount accountNamed(const QString &name)
    {
        for (const PTZAccount &account : rig.model()->getPTZAccountList()) {
            if (account.userName == name)
                return account;
        }
        return PTZAccount();
    }

private slots:
    void cleanup()
    {
        // A failed row may have changed the model, so the shared page is dropped then and the next
        // row opens a new one.
        if (keepRig && !QTest::currentTestFailed())
            return;
        keepRig = false;
        probe.reset();
        rig.close();
    }

    void groupNames_data()
    {
        QTest::addColumn<int>("editType");
        QTest::addColumn<QString>("groupKey"); // "Second", "new", "unknown" or "First id"
        QTest::addColumn<QString>("name");
        // The mark "-" is needed because an empty text is itself an expected result: some refusals
        // come without a message.
        QTest::addColumn<QString>("error"); // "-": stored
        const QString taken = QStringLiteral("Your group name is already taken. Please choose another one.");
        QTest::newRow("renamed to another's name") << 1 << "Second"
                                                   << "First" << taken;
        QTest::newRow("renamed to its own name") << 1 << "Second"
                                                 << "Second"
                                                 << "-";
        // Group names are compared with case, so "first" is accepted beside "First"; host names of
        // cameras are compared without it.
        QTest::newRow("renamed to another's in other case") << 1 << "Second"
                                                            << "first"
                                                            << "-";
        // Gid 999 belongs to no group of the rig; the modify is refused with an empty text and
        // must not create a group.
        QTest::newRow("renamed, unknown gid") << 1 << "unknown"
                                              << "Elsewhere"
                                              << "";
        QTest::newRow("added with a taken name") << 0 << "new"
                                                 << "First" << taken;
        QTest::newRow("added") << 0 << "new"
                               << "Third"
                               << "-";
        // The name is free here, so the refusal comes from the gid, which already belongs to
        // First.
        QTest::newRow("added with a used gid") << 0 << "First id"
                                               << "Brand new"
                                               << "";
        // Subtype 3 is neither add, modify nor delete. A group request still gets its one answer,
        // whereas a device request with this subtype gets none.
        QTest::newRow("unknown subtype") << 3 << "Second"
                                         << "Other"
                                         << "";
    }
    void groupNames()
    {
        QFETCH(int, editType);
        QFETCH(QString, groupKey);
        QFETCH(QString, name);
        QFETCH(QString, error);
        openRig();
        // For the key "new" the group keeps its default gid, as a dialog would send it for an add.
        PTZGroup group;
        if (groupKey == QLatin1String("Second")) {
            // The dialog's copy may not carry the members: a rename keeps them.
            group = rig.group(rig.page.secondGroup);
            group.ownCamera.clear();
        } else if (groupKey == QLatin1String("unknown"))
            group.gid = 999;
        else if (groupKey == QLatin1String("First id"))
            group.gid = rig.page.firstGroup;
        group.groupName = name;
        // Taken before the request, so that a refused add shows up as an unchanged count and a
        // stored one as one more.
        const int groupsBefore = rig.model()->getPTZGroupList().size();
        const QList<Answer> answers = groupRequest(editType, group);
        QCOMPARE(answers.size(), 1);
        QVERIFY(answers.first().duringEmit);
        const bool stored = error == QLatin1String("-");
        QCOMPARE(answers.first().result, stored);
        QCOMPARE(answers.first().errorMsg, stored ? QString() : error);
        QVERIFY(probe->settle());
        // A refusal has to leave no trace: same number of groups, Second still under its name, and
        // nothing posted to other windows.
        if (!stored) {
            QCOMPARE(rig.model()->getPTZGroupList().size(), groupsBefore);
            QCOMPARE(rig.group(rig.page.secondGroup).groupName, QStringLiteral("Second"));
            QVERIFY(probe->describe().isEmpty());
            return;
        }
        // The answer carries the stored group: an added one with its new gid.
        QVERIFY(group.gid > 0);
        QCOMPARE(answers.first().id, group.gid);
        QCOMPARE(rig.group(group.gid).groupName, name);
        // Cam3 is the one member of Second. The request came with an empty ownCamera, so this
        // shows that the rename did not write the empty list over the stored one.
        if (groupKey == QLatin1String("Second"))
            QCOMPARE(rig.group(group.gid).ownCamera, QString::number(rig.page.dids.at(2)));
        if (editType == EditAdd)
            QCOMPARE(rig.model()->getPTZGroupList().size(), groupsBefore + 1);
        // Kind 2 is a group edit, so a rename reads "3/2/1/" followed by the gid. Comparing the
        // whole list also rules out a second post.
        QCOMPARE(probe->describe(), QStringList{QStringLiteral("3/2/%1/%2").arg(editType).arg(group.gid)});
    }

    void groupDelete()
    {
        openRig();
        const QList<int> dids = rig.page.dids;
        PTZGroup first = rig.group(rig.page.firstGroup);
        QList<Answer> answers = groupRequest(EditDelete, first);
        QCOMPARE(answers.size(), 1);
        QVERIFY(answers.first().result);
        QCOMPARE(answers.first().errorMsg, QString());
        PTZGroup gone;
        QVERIFY(!rig.model()->getPTZGroupData(first.gid, gone));
        // Membership is kept on the camera as well as on the group. First was the only group of
        // Cam1 and Cam2, so their inGroup must now be empty.
        QVERIFY(rig.stored(dids.at(0)).inGroup.isEmpty());
        QVERIFY(rig.stored(dids.at(1)).inGroup.isEmpty());
        QVERIFY(logged(capture, 4, QStringLiteral("Delete group name[First](gid=%1)").arg(first.gid)));
        QVERIFY(probe->settle());
        // The two cameras lost their group too, but the page announces this with the single group
        // post and no device posts.
        QCOMPARE(probe->describe(), QStringList{QStringLiteral("3/2/2/%1").arg(first.gid)});
    }

    // The database refuses the group write: each kind with its own text.
    void groupRefused_data()
    {
        QTest::addColumn<int>("editType");
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("error");
        // Holds the log level and the text, joined by "|".
        QTest::addColumn<QString>("log");
        QTest::newRow("add") << 0 << "INSERT"
                             << "Add group date Fail."
                             << "2|Add group Fail name=[Third]";
        QTest::newRow("modify") << 1 << "UPDATE"
                                << "Update group date Fail."
                                << "2|Update group Fail ,groupName[Third]";
        // The log shows the name from the request, Third, although the stored group is still
        // called Second.
        QTest::newRow("delete") << 2 << "DELETE"
                                << "Fetch database error."
                                << "3|Delete group Fail,GroupName[Third]";
    }
    void groupRefused()
    {
        QFETCH(int, editType);
        QFETCH(QString, operation);
        QFETCH(QString, error);
        QFETCH(QString, log);
        openRig();
        // Opened after openRig because SQLite needs the table to exist before a trigger can be
        // created on it.
        RawDatabase raw(QStringLiteral("refuser"));
        // The condition "1" is true for every row, so each write of this kind to deviceGroup is
        // aborted.
        QVERIFY(raw.refuse(QStringLiteral("deviceGroup"), operation, QStringLiteral("1")));
        // Add sends a blank group; modify and delete aim at Second, which exists, so the trigger
        // is what stops them.
        PTZGroup group = editType == EditAdd ? PTZGroup() : rig.group(rig.page.secondGroup);
        group.groupName = QStringLiteral("Third");
        const QList<Answer> answers = groupRequest(editType, group);
        QCOMPARE(answers.size(), 1);
        QVERIFY(!answers.first().result);
        QCOMPARE(answers.first().errorMsg, error);
        // Splits at the first "|": "2|Add group Fail name=[Third]" gives level 2 and the text
        // after the bar.
        QVERIFY(logged(capture, log.section('|', 0, 0).toInt(), log.section('|', 1)));
        // The two groups are First and Second from the rig.
        QCOMPARE(rig.model()->getPTZGroupList().size(), 2);
        QCOMPARE(rig.group(rig.page.secondGroup).groupName, QStringLiteral("Second"));
        QVERIFY(probe->settle());
        QVERIFY(probe->describe().isEmpty());
    }

    void membership_data()
    {
        QTest::addColumn<int>("editType");
        // A negative count takes cameras from inside the group instead: -2 picks its first two
        // members.
        QTest::addColumn<int>("count"); // entries of the request, from the cameras outside the group
        QTest::addColumn<QString>("gidKey");
        QTest::addColumn<QString>("error"); // "-": stored
        const QString full = QStringLiteral("The number of devices in a group exceeds the maximum number "
                                            "supported (max. 16).");
        // 14 + 3 = 17 is over the limit of 16. The request is refused as a whole; it does not fill
        // the two free places.
        QTest::newRow("3 into a group of 14") << 0 << 3 << "Fourteen" << full;
        // 14 + 2 = 16 reaches the limit exactly and is still allowed.
        QTest::newRow("2 into a group of 14") << 0 << 2 << "Fourteen"
                                              << "-";
        QTest::newRow("empty add") << 0 << 0 << "Fourteen"
                                   << "Fetch database error.";
        QTest::newRow("unknown group") << 0 << 1 << "unknown"
                                       << "Fetch database error.";
        QTest::newRow("remove 2") << 2 << -2 << "Fourteen"
                                  << "-";
        // Subtype 1 has no meaning for memberships: the answer is a failure with an empty text.
        QTest::newRow("subtype 1") << 1 << 1 << "Fourteen"
                                   << "";
    }
    void membership()
    {
        QFETCH(int, editType);
        QFETCH(int, count);
        QFETCH(QString, gidKey);
        QFETCH(QString, error);
        int fourteen = -1;
        // With 18 cameras, four stay outside the group of 14, enough for the largest add of three.
        // The gid is known once addGroup has run, hence the assignment inside the callback.
        openRig(18, false,
                [&] { fourteen = rig.page.model().addGroup("Fourteen", rig.page.dids.mid(0, 14)); });
        const int gid = gidKey == QLatin1String("unknown") ? 999 : fourteen;
        QList<GroupDeviceInfo> list;
        // With count 3, mid(14, 3) yields the 15th to 17th camera; with -2, mid(0, 2) yields the
        // first two, which are members.
        const QList<int> pick = count >= 0 ? rig.page.dids.mid(14, count) : rig.page.dids.mid(0, -count);
        for (int did : pick)
            list << GroupDeviceInfo(gid, did);
        // The full member string is kept, so a refused request may change neither the members nor
        // their order.
        const QString before = rig.group(fourteen).ownCamera;
        const QList<Answer> answers = rig.request(13, MsgKind::GroupDevices, editType, &list);
        QCOMPARE(answers.size(), 1);
        QVERIFY(answers.first().duringEmit);
        const bool stored = error == QLatin1String("-");
        QCOMPARE(answers.first().result, stored);
        QCOMPARE(answers.first().errorMsg, stored ? QString() : error);
        QVERIFY(probe->settle());
        if (!stored) {
            // Checked for the unknown gid as well: the request must not end up in some other
            // group.
            QCOMPARE(rig.group(fourteen).ownCamera, before);
            QVERIFY(probe->describe().isEmpty());
            if (count == 0)
                QVERIFY(logged(capture, 3, QStringLiteral("modifyGroupDeviceList size=0")));
            return;
        }
        QStringList members = rig.group(fourteen).ownCamera.split(',', Qt::SkipEmptyParts);
        // count carries its sign, so the sum fits both ways: 14 + 2 = 16 after the add, 14 - 2 =
        // 12 after the removal.
        QCOMPARE(members.size(), editType == EditAdd ? 14 + count : 14 + count);
        for (int did : pick) {
            // Both sides of the membership must agree. The lists are split first because a plain
            // text search for did 1 would also hit 12.
            QCOMPARE(members.contains(QString::number(did)), editType == EditAdd);
            QCOMPARE(rig.stored(did).inGroup.split(',').contains(QString::number(fourteen)),
                     editType == EditAdd);
        }
        QStringList pairs;
        for (const GroupDeviceInfo &entry : list)
            pairs << QStringLiteral("%1:%2").arg(entry.gid).arg(entry.did);
        // One post covers the whole request and lists the pairs in request order, for example
        // "3/5/0/2" followed by two gid:did pairs.
        QCOMPARE(
            probe->describe(),
            QStringList{QStringLiteral("3/5/%1/%2 %3").arg(editType).arg(list.size()).arg(pairs.join(','))});
    }

    // Follows one account from add to delete. The steps build on each other: the add fills in
    // account.aid, which the later requests need, and the posts are compared once at the end for
    // the whole sequence.
    void accounts()
    {
        openRig();
        PTZAccount account;
        account.userName = QStringLiteral("nightshift");
        account.password = QStringLiteral("night-pass-1");
        account.email = QStringLiteral("night@example.org");
        account.type = 1;
        QList<Answer> answers = rig.request(15, MsgKind::AccountEdit, EditAdd, &account);
        QCOMPARE(answers.size(), 1);
        QVERIFY(answers.first().result);
        QVERIFY(account.aid > 0);
        QCOMPARE(answers.first().id, account.aid);
        QCOMPARE(accountNamed("nightshift").aid, account.aid);
        // The line shows the aid the request came with, 0, not the new one. Its spelling has to
        // match the page's log text letter for letter.
        QVERIFY(logged(capture, 7,
                       QStringLiteral("[DialogMainPage::handleSetupAccountChange]modify accouunt aid=[0] "
                                      "name=[nightshift] editType=[0] ")));

        account.email = QStringLiteral("night2@example.org");
        answers = rig.request(15, MsgKind::AccountEdit, EditModify, &account);
        QCOMPARE(answers.size(), 1);
        QVERIFY(answers.first().result);
        QCOMPARE(accountNamed("nightshift").email, QStringLiteral("night2@example.org"));

        // A copy, so that whatever the page does with this request cannot touch the account used
        // further on.
        PTZAccount odd = account;
        answers = rig.request(15, MsgKind::AccountEdit, 3, &odd);
        QCOMPARE(answers.size(), 1);
        QVERIFY(!answers.first().result);
        QCOMPARE(answers.first().errorMsg, QString());

        // Refused by the database: delete and add with their own texts.
        {
            // The block limits the second connection to the refused steps; it is closed before the
            // real delete follows.
            RawDatabase raw(QStringLiteral("refuser"));
            QVERIFY(raw.refuse(QStringLiteral("Account"), QStringLiteral("DELETE"), QStringLiteral("1")));
            QVERIFY(raw.refuse(QStringLiteral("Account"), QStringLiteral("INSERT"), QStringLiteral("1")));
            answers = rig.request(DialogPoster, MsgKind::AccountEdit, EditDelete, &account);
            QCOMPARE(answers.size(), 1);
            QVERIFY(!answers.first().result);
            QCOMPARE(answers.first().errorMsg, QStringLiteral("Delete User date Fail."));
            // The failed delete must leave the account in place, since the last delete below
            // relies on it.
            QVERIFY(accountNamed("nightshift").aid > 0);
            PTZAccount another;
            another.userName = QStringLiteral("dayshift");
            another.password = QStringLiteral("day-pass-1");
            another.email = QStringLiteral("day@example.org");
            another.type = 1;
            answers = rig.request(15, MsgKind::AccountEdit, EditAdd, &another);
            QCOMPARE(answers.size(), 1);
            QVERIFY(!answers.first().result);
            QCOMPARE(answers.first().errorMsg, QStringLiteral("Fetch database error."));
            QVERIFY(logged(capture, 3, QStringLiteral("Add accouunt Fail !aid=[0] name=[dayshift]")));
            // Closing the connection does not drop the triggers. Without this call the DELETE
            // trigger would also refuse the next request.
            QVERIFY(raw.allow());
        }
        answers = rig.request(DialogPoster, MsgKind::AccountEdit, EditDelete, &account);
        QCOMPARE(answers.size(), 1);
        QVERIFY(answers.first().result);
        QCOMPARE(accountNamed("nightshift").aid, 0);
        QVERIFY(probe->settle());
        // The exact list shows that the subtype 3 request and the two refused ones posted nothing:
        // just the add, the modify and the final delete appear.
        QCOMPARE(probe->describe(), (QStringList{QStringLiteral("3/4/0/%1").arg(account.aid),
                                                 QStringLiteral("3/4/1/%1").arg(account.aid),
                                                 QStringLiteral("3/4/2/%1").arg(account.aid)}));
    }

    // An ordinary user (type 1) changes nothing but its own account.
    void ordinaryUser_data()
    {
        QTest::addColumn<int>("msgType");
        QTest::addColumn<int>("editType");
        QTest::addColumn<QString>("what");
        const QString permission = QStringLiteral("Need administrator permission");
        // Subtypes 0, 1 and 2 are add, modify and delete; the rows are named "device 0" to "device
        // 2".
        for (int sub : {0, 1, 2})
            QTest::addRow("device %d", sub) << 1 << sub << "device";
        for (int sub : {0, 1, 2})
            QTest::addRow("group %d", sub) << 2 << sub << "group";
        QTest::newRow("membership add") << 5 << 0 << "membership";
        QTest::newRow("membership remove") << 5 << 2 << "membership";
        QTest::newRow("import") << 7 << 0 << "import";
        QTest::newRow("device list delete") << 8 << 2 << "list";
        QTest::newRow("account add") << 4 << 0 << "new account";
        QTest::newRow("other account modify") << 4 << 1 << "admin";
        QTest::newRow("other account delete") << 4 << 2 << "admin";
        QTest::newRow("own account delete") << 4 << 2 << "own";
        // The own account may be modified, but not when the request changes its type; the next two
        // rows do the same with additional groups and cameras.
        QTest::newRow("own account, type 0") << 4 << 1 << "own type 0";
        QTest::newRow("own account, more groups") << 4 << 1 << "own groups";
        QTest::newRow("own account, more cameras") << 4 << 1 << "own cameras";
    }
    void ordinaryUser()
    {
        QFETCH(int, msgType);
        QFETCH(int, editType);
        QFETCH(QString, what);
        // Every row is refused, so the rows share one page and model.
        if (!keepRig)
            openRig(3, true);
        keepRig = true;
        // The page is shared, so the refusal logged for an earlier row with the same msgType would
        // otherwise satisfy this row's log check.
        capture.clear();
        const QList<int> dids = rig.page.dids;
        const PTZAccount own = rig.model()->getCurrentAccount();
        // Makes sure that the rows really run as an ordinary user; as administrator the refusals
        // would prove nothing.
        QCOMPARE(own.type, 1);
        PTZDevice device =
            editType == EditAdd ? Rig::newCamera("Sneaky", "127.0.0.80") : rig.stored(dids.first());
        // A marker: the stored remark is empty, so finding it still empty afterwards shows that
        // the modify was not carried out.
        device.remark = QStringLiteral("changed");
        PTZGroup group = editType == EditAdd ? PTZGroup() : rig.group(rig.page.firstGroup);
        group.groupName = QStringLiteral("Renamed");
        // Both variants would change something if they went through: the add puts Cam1 into
        // Second, the removal takes Cam3 out of it.
        QList<GroupDeviceInfo> members{
            GroupDeviceInfo(rig.page.secondGroup, editType == EditAdd ? dids.at(0) : dids.at(2))};
        ImportDeviceItemList items{ImportDeviceItem{1, Rig::newCamera("Imported", "127.0.0.81"), false}};
        DeviceList list{rig.stored(dids.at(0)), rig.stored(dids.at(2))};
        // Default target for the "admin" rows. Rows of other kinds build the account too but do
        // not send it.
        PTZAccount account = accountNamed(PTZAccount::DefaultAccountName);
        if (what == QLatin1String("new account")) {
            account = PTZAccount();
            account.userName = QStringLiteral("friend");
            account.password = QStringLiteral("friend-pass-1");
            account.email = QStringLiteral("friend@example.org");
        } else if (what.startsWith(QLatin1String("own"))) {
            account = own;
            // An empty password means unchanged, so the refusal of the "own" rows comes from the
            // field altered below and not from a new password.
            account.password.clear();
            if (what == QLatin1String("own type 0"))
                account.type = 0;
            else if (what == QLatin1String("own groups"))
                account.ownGroup += QStringLiteral(",%1").arg(rig.page.secondGroup);
            else if (what == QLatin1String("own cameras"))
                account.ownCamera = QString::number(dids.at(2));
        }
        // Set on whichever account was chosen, so one search through the stored accounts
        // afterwards detects a write to any of them.
        account.email = QStringLiteral("changed@example.org");
        // The data travels as void*, and the receiver casts it by msgType, so the pointer must
        // match the kind of request. Device requests use this default.
        void *data = &device;
        if (what == QLatin1String("group"))
            data = &group;
        else if (what == QLatin1String("membership"))
            data = &members;
        else if (what == QLatin1String("import"))
            data = &items;
        else if (what == QLatin1String("list"))
            data = &list;
        else if (msgType == MsgKind::AccountEdit)
            data = &account;

        const int devices = rig.model()->getPTZDeviceList().size();
        // The bar keeps the two member lists apart, so a camera moved from one group to the other
        // would change the text.
        const QString groups =
            rig.group(rig.page.firstGroup).ownCamera + '|' + rig.group(rig.page.secondGroup).ownCamera;
        const QList<PTZAccount> accounts = rig.model()->getPTZAccountList();
        const QList<Answer> answers = rig.request(DialogPoster, msgType, editType, data);
        QCOMPARE(answers.size(), 1);
        QVERIFY(answers.first().duringEmit);
        QVERIFY(!answers.first().result);
        QCOMPARE(answers.first().errorMsg, QStringLiteral("Need administrator permission"));
        QVERIFY(logged(
            capture, 3,
            QStringLiteral("Need administrator permission aid=[%1] msgType=[%2]").arg(own.aid).arg(msgType)));
        QCOMPARE(rig.model()->getPTZDeviceList().size(), devices);
        QVERIFY(rig.stored(dids.first()).remark.isEmpty());
        QCOMPARE(rig.group(rig.page.firstGroup).groupName, QStringLiteral("First"));
        QCOMPARE(rig.group(rig.page.firstGroup).ownCamera + '|' + rig.group(rig.page.secondGroup).ownCamera,
                 groups);
        QCOMPARE(rig.model()->getPTZAccountList().size(), accounts.size());
        for (const PTZAccount &stored : rig.model()->getPTZAccountList())
            QVERIFY(stored.email != QLatin1String("changed@example.org"));
        // The import item starts with added = false; a refused import must not mark it as added.
        QVERIFY(!items.first().added);
        QVERIFY(probe->settle());
        QVERIFY(probe->describe().isEmpty());
    }

    void ordinaryUserOwnAccount()
    {
        // Still true from the ordinaryUser rows. Cleared here so that cleanup() closes the page
        // this test opens.
        keepRig = false;
        openRig(3, true);
        PTZAccount own = rig.model()->getCurrentAccount();
        own.password.clear(); // unchanged
        own.email = QStringLiteral("me@example.org");
        own.snapshotFolder = QStringLiteral("/tmp/mine");
        const QList<Answer> answers = rig.request(15, MsgKind::AccountEdit, EditModify, &own);
        QCOMPARE(answers.size(), 1);
        QVERIFY(answers.first().result);
        QCOMPARE(answers.first().errorMsg, QString());
        QCOMPARE(accountNamed(own.userName).email, QStringLiteral("me@example.org"));
        // The model also holds the logged-in account as the current one; after the modify it has
        // to show the new e-mail as the stored list does.
        QCOMPARE(rig.model()->getCurrentAccount().email, QStringLiteral("me@example.org"));
        QVERIFY(probe->settle());
        QCOMPARE(probe->describe(), QStringList{QStringLiteral("3/4/1/%1").arg(own.aid)});

        // Requests that get no answer stay unanswered for a user too.
        PTZDevice device = rig.stored(rig.page.dids.first());
        QVERIFY(rig.request(DialogPoster, MsgKind::DeviceEdit, 3, &device).isEmpty());
        // 42 is no message kind the page answers: even the permission refusal is left out.
        QVERIFY(rig.request(DialogPoster, 42, 0, &device).isEmpty());
        DeviceList list{device};
        QVERIFY(rig.request(DialogPoster, MsgKind::DeviceListRequest, 0, &list).isEmpty());
    }
};

int main(int argc, char **argv)
{
    MainPageTestKit::initApplication();
    QApplication app(argc, argv);
    TstMainPageSetupRequestGroups test;
    // qExec returns the number of failed test functions, so the exit code is 0 when everything
    // passed.
    return QTest::qExec(&test, argc, argv);
}
#include "tst_mainpagesetuprequestsgroups.moc"
