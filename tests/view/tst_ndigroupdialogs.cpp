// The NDI manager and group editor offscreen on a real database at both
// layouts: the table ("Public" first, without a menu), sizes, the add, edit
// and delete flows, empty and duplicate names (letter case aside, as NDI
// compares them), a refused database write, a group added by the system while
// the manager is open, and the program's own remarks in the operator's language.
// Edit and Delete are chosen in the row's "•••" menu by key or click, the
// delete question answered by a click on its button or a key.
#include "NdiHandlerRig.h"
#include "TreePaths.h"
#include <DialogTestKit.h>

#include <AppGlobals.h>
#include <DBManager.h>
#include <DialogNDIGroupEdit.h>
#include <DialogNDIManager.h>
#include <HeldKey.h>
#include <ModalAnswerer.h>
#include <RowMenuDriver.h>

#include <QAction>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableWidget>
#include <QToolButton>
#include <QToolTip>
#include <QTranslator>

#include <functional>
#include <memory>

class TestNdiGroupDialogs : public QObject
{
    Q_OBJECT

    NdiHandlerRig rig;
    std::unique_ptr<DBManager> db;

    // A database with "studio", then "Public" (not first), then "Stage".
    void openDatabase()
    {
        db.reset();
        for (const QString &suffix : {QString(), QStringLiteral("-journal"), QStringLiteral("-wal")})
            QFile::remove(DBManager::databaseFilePath() + suffix);
        db.reset(new DBManager(2000));
        QSqlQuery query(db->database());
        QVERIFY(query.exec("DELETE FROM NDIGroupInfo"));
        for (const char *name : {"studio", "Public", "Stage"}) {
            NDIGroupInfo group;
            group.name = name;
            group.remark = QString("remark of %1").arg(name);
            QCOMPARE(db->createNDIGroupInfoItem(group), 0);
        }
        QVERIFY(rig.start(db.get()));
    }

    QList<NDIGroupInfo> stored()
    {
        QList<NDIGroupInfo> groups;
        db->queryAllNDIGroupInfo(groups);
        return groups;
    }

    static QStringList names(const QTableWidget *table)
    {
        QStringList result;
        for (int row = 0; row < table->rowCount(); ++row)
            result << table->item(row, 0)->text();
        return result;
    }

    // Runs the editor that opens next: fills it and presses a button.
    static void answerEditor(const QString &name, const QString &remark, bool save,
                             std::function<void(DialogNDIGroupEdit *)> after = {})
    {
        DialogTestKit::whenModal(
            [=](QWidget *widget) {
                auto *editor = static_cast<DialogNDIGroupEdit *>(widget);
                if (!name.isNull())
                    editor->nameEdit()->setText(name);
                if (!remark.isNull())
                    editor->remarkEdit()->setText(remark);
                if (save)
                    editor->findChild<QPushButton *>("pushButtonOK")->click();
                else
                    editor->findChild<QPushButton *>("pushButtonCancel")->click();
                if (after)
                    after(editor);
            },
            "DialogNDIGroupEdit");
    }

    // Chooses entry in the "•••" menu of the group's row, as the operator does
    // (the manager shows first).
    static bool chooseInRow(DialogNDIManager &manager, const QString &name, const QString &entry,
                            RowMenuDriver::Pick pick = RowMenuDriver::Pick::Keys)
    {
        if (!manager.isVisible()) {
            manager.show();
            if (!QTest::qWaitForWindowExposed(&manager))
                return false;
        }
        const int row = names(manager.table()).indexOf(name);
        return row >= 0 && RowMenuDriver::choose(manager.rowButtons().at(row), entry, pick);
    }

private slots:
    void initTestCase()
    {
        QCoreApplication::setOrganizationName(QString());
        QCoreApplication::setApplicationName("Vantiro");
    }

    void cleanup()
    {
        appResolution = 1080;
        rig.stop();
        db.reset();
    }

    void layouts_data()
    {
        QTest::addColumn<int>("resolution");
        QTest::addColumn<QSize>("managerSize");
        QTest::addColumn<QList<int>>("widths");
        QTest::addColumn<int>("rowHeight");
        QTest::addColumn<int>("button");
        QTest::addColumn<QSize>("addSize");
        QTest::addColumn<int>("titleHeight");
        QTest::addColumn<QSize>("editorSize");
        QTest::addColumn<QSize>("editorMinimum");
        QTest::addColumn<QSize>("saveSize");
        QTest::addColumn<int>("editHeight");
        QTest::newRow("1080") << 1080 << QSize(710, 460) << QList<int>{200, 300} << 60 << 34 << QSize(200, 34)
                              << 45 << QSize(400, 260) << QSize(400, 260) << QSize(135, 34) << 34;
        QTest::newRow("720") << 720 << QSize(500, 300) << QList<int>{140, 210} << 37 << 23 << QSize(130, 22)
                             << 30 << QSize(282, 190) << QSize(282, 162) << QSize(87, 22) << 22;
    }
    void layouts()
    {
        QFETCH(int, resolution);
        QFETCH(QSize, managerSize);
        QFETCH(QList<int>, widths);
        QFETCH(int, rowHeight);
        QFETCH(int, button);
        QFETCH(QSize, addSize);
        QFETCH(int, titleHeight);
        QFETCH(QSize, editorSize);
        QFETCH(QSize, editorMinimum);
        QFETCH(QSize, saveSize);
        QFETCH(int, editHeight);
        appResolution = resolution;
        openDatabase();
        DialogNDIManager manager;
        QCOMPARE(manager.windowTitle(), QStringLiteral("NDI Manager"));
        QVERIFY(manager.windowFlags() & Qt::WindowCloseButtonHint);
        QVERIFY(!(manager.windowFlags() & Qt::WindowContextHelpButtonHint));
        QCOMPARE(manager.size(), managerSize);
        QCOMPARE(manager.minimumSize(), managerSize);
        auto *title = manager.findChild<QLabel *>("labelTitle");
        QCOMPARE(title->text(), QString("NDI Manager"));
        QCOMPARE(title->height(), titleHeight);
        QVERIFY(title->styleSheet().contains("dialog_bar.png"));
        QCOMPARE(manager.addButton()->text(), QString("Add"));
        QCOMPARE(manager.addButton()->size(), addSize);
        QCOMPARE(manager.findChild<QLabel *>("labelGroupSetting")->text(), QString("Groups"));

        QTableWidget *table = manager.table();
        QCOMPARE(table->columnCount(), 3);
        QCOMPARE(table->horizontalHeaderItem(0)->text(), QString("Name"));
        QCOMPARE(table->horizontalHeaderItem(1)->text(), QString("Remark"));
        QCOMPARE(table->horizontalHeaderItem(2)->text(), QString());
        QCOMPARE(table->columnWidth(0), widths.at(0));
        QCOMPARE(table->columnWidth(1), widths.at(1));
        QCOMPARE(names(table), (QStringList{"Public", "studio", "Stage"}));
        QCOMPARE(table->item(1, 1)->text(), QString("remark of studio"));
        QVERIFY(table->item(1, 1)->toolTip().contains("remark of studio"));
        QCOMPARE(manager.rowButtons().size(), 3);
        for (int row = 0; row < 3; ++row) {
            QCOMPARE(table->rowHeight(row), rowHeight);
            QToolButton *more = manager.rowButtons().at(row);
            QCOMPARE(more->objectName(), QString("settings%1").arg(row));
            QCOMPARE(more->minimumSize(), QSize(button, button));
            QVERIFY(more->styleSheet().contains(resolution == 720
                                                    ? ":/picture720p/Picture_720p/more_normal.png"
                                                    : ":/picture/Picture/more_normal.png"));
            QCOMPARE(more->isHidden(), row == 0);
            QCOMPARE(more->menu()->actions().size(), 2);
            QCOMPARE(more->menu()->actions().at(0)->text(), QString("Edit"));
            QCOMPARE(more->menu()->actions().at(1)->text(), QString("Delete"));
        }
        QCOMPARE(manager.editActions().at(2)->data().toInt(), rig.handler->groupInfoList().at(2).uid);
        QVERIFY(
            QFile::exists(QString(resolution == 720 ? ":/picture720p/Picture_720p/" : ":/picture/Picture/") +
                          "more_hover.png"));

        DialogNDIGroupEdit editor("name", "remark");
        QCOMPARE(editor.size(), editorSize);
        QCOMPARE(editor.minimumSize(), editorMinimum);
        QCOMPARE(editor.findChild<QLabel *>("labelTitle")->text(), QString("NDI Group"));
        QCOMPARE(editor.windowTitle(), QStringLiteral("NDI Group"));
        QCOMPARE(editor.nameEdit()->text(), QString("name"));
        QCOMPARE(editor.remarkEdit()->text(), QString("remark"));
        QCOMPARE(editor.nameEdit()->height(), editHeight);
        QCOMPARE(editor.findChild<QPushButton *>("pushButtonOK")->text(), QString("Save"));
        QCOMPARE(editor.findChild<QPushButton *>("pushButtonOK")->size(), saveSize);
        QCOMPARE(editor.findChild<QPushButton *>("pushButtonCancel")->text(), QString("Cancel"));
    }

    // A mouse move over the table hides a shown tooltip and is consumed.
    void tooltipHiddenOnMove()
    {
        openDatabase();
        DialogNDIManager manager;
        manager.show();
        QVERIFY(QTest::qWaitForWindowExposed(&manager));
        QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QVERIFY(!manager.eventFilter(manager.table()->viewport(), &move));
        QToolTip::showText(manager.mapToGlobal(QPoint(20, 20)), "tip", &manager);
        QTRY_VERIFY(QToolTip::isVisible());
        QVERIFY(manager.eventFilter(manager.table()->viewport(), &move));
        QTRY_VERIFY(!QToolTip::isVisible());
    }

    // Add: the editor's group goes to the database, the list, Lumavex and the table.
    void addFlow()
    {
        openDatabase();
        DialogNDIManager manager;
        ModalAnswerer answers;
        answerEditor("stage2", "north", true);
        manager.addButton()->click();
        QCOMPARE(names(manager.table()), (QStringList{"Public", "studio", "Stage", "stage2"}));
        QCOMPARE(stored().last().name, QString("stage2"));
        QCOMPARE(stored().last().remark, QString("north"));
        QCOMPARE(rig.handler->groupInfoList(), stored());
        QVERIFY(rig.waitCommands(17, 1));
        QVERIFY(!manager.openEditor());
        QVERIFY(answers.seen.isEmpty());
        // Cancelled: nothing.
        answerEditor("other", "", false);
        manager.addButton()->click();
        QCOMPARE(manager.table()->rowCount(), 4);
        QCOMPARE(stored().size(), 4);
    }

    // Empty and duplicate names are refused and the editor stays open.
    void refusedNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("warning");
        QTest::newRow("empty") << ""
                               << "Warning|Please enter group's name.";
        QTest::newRow("duplicate") << "studio"
                                   << "Warning|studio already exits in the group list.";
        // One NDI group, however its letters are written.
        QTest::newRow("other case") << "STUDIO"
                                    << "Warning|STUDIO already exits in the group list.";
        QTest::newRow("public") << "public"
                                << "Warning|public already exits in the group list.";
    }
    void refusedNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, warning);
        openDatabase();
        DialogNDIManager manager;
        ModalAnswerer answers;
        bool stayedOpen = false;
        answerEditor(name, "", true, [&stayedOpen](DialogNDIGroupEdit *editor) {
            stayedOpen = editor->isVisible();
            editor->findChild<QPushButton *>("pushButtonCancel")->click();
        });
        manager.addButton()->click();
        QVERIFY(stayedOpen);
        QCOMPARE(answers.texts(), QStringList{warning});
        QCOMPARE(stored().size(), 3);
        QVERIFY(rig.commands(17).isEmpty());
    }

    // Edit: keeping the name with a new remark saves; another group's name is
    // refused, in any letter case; a group's own name in other letters saves.
    void editFlow()
    {
        openDatabase();
        DialogNDIManager manager;
        ModalAnswerer answers;
        answerEditor(QString(), "new remark", true);
        QVERIFY(chooseInRow(manager, "studio", "Edit"));
        QCOMPARE(answers.seen.size(), 0);
        QCOMPARE(manager.table()->item(1, 1)->text(), QString("new remark"));
        QCOMPARE(stored().at(0).remark, QString("new remark"));

        bool refused = false;
        answerEditor("Public", QString(), true, [&refused](DialogNDIGroupEdit *editor) {
            refused = editor->isVisible();
            editor->findChild<QPushButton *>("pushButtonCancel")->click();
        });
        QVERIFY(chooseInRow(manager, "studio", "Edit"));
        QVERIFY(refused);
        QCOMPARE(answers.texts(), QStringList{"Warning|Public already exits in the group list."});

        answers.seen.clear();
        refused = false;
        answerEditor("STUDIO", QString(), true, [&refused](DialogNDIGroupEdit *editor) {
            refused = editor->isVisible();
            editor->findChild<QPushButton *>("pushButtonCancel")->click();
        });
        QVERIFY(chooseInRow(manager, "Stage", "Edit"));
        QVERIFY(refused);
        QCOMPARE(answers.texts(), QStringList{"Warning|STUDIO already exits in the group list."});

        answerEditor("STAGE", QString(), true);
        QVERIFY(chooseInRow(manager, "Stage", "Edit"));
        QCOMPARE(names(manager.table()), (QStringList{"Public", "studio", "STAGE"}));
        QCOMPARE(stored().at(2).name, QString("STAGE"));
        QCOMPARE(rig.handler->groupInfoList(), stored());
        QVERIFY(rig.waitCommands(17, 2));
        QCOMPARE(rig.commands(17).last().payload,
                 QString(R"({"NDIGroupInfoName":"STAGE","NDIGroupInfoUid":"%1","NDIGroupNameEditType":"1"})")
                     .arg(stored().at(2).uid));
    }

    // Delete asks first; "no" keeps the group.
    void deleteFlow()
    {
        openDatabase();
        DialogNDIManager manager;
        ModalAnswerer answers(false);
        answers.setReply(ModalAnswerer::Reply::Click);
        QVERIFY(chooseInRow(manager, "studio", "Delete"));
        QCOMPARE(answers.texts(),
                 QStringList{"Delete Group|Are you sure you want to delete this group?\n Name: studio"});
        QCOMPARE(manager.table()->rowCount(), 3);
        // The row goes while its own menu still runs the Delete; its button after.
        answers.setAnswerYes(true);
        const QPointer<QToolButton> button = manager.rowButtons().at(1);
        QVERIFY(chooseInRow(manager, "studio", "Delete", RowMenuDriver::Pick::Click));
        QCOMPARE(names(manager.table()), (QStringList{"Public", "Stage"}));
        QTRY_VERIFY_WITH_TIMEOUT(!button, 10000);
        QCOMPARE(manager.editActions().size(), 2);
        QCOMPARE(manager.rowButtons().size(), 2);
        QCOMPARE(stored().size(), 2);
        QCOMPARE(rig.handler->groupInfoList(), stored());
        QVERIFY(rig.waitCommands(17, 1));
        QCOMPARE(rig.commands(17).last().payload.contains("\"NDIGroupNameEditType\":\"2\""), true);
        // The remaining rows' menus still act on their own groups.
        answerEditor("Stage2", QString(), true);
        QVERIFY(chooseInRow(manager, "Stage", "Edit"));
        QCOMPARE(names(manager.table()), (QStringList{"Public", "Stage2"}));
    }

    // Cancel is the delete question's default: Return or Space on the box as
    // it opens deletes nothing.
    void deleteQuestionDefaultsToCancel_data()
    {
        QTest::addColumn<int>("reply");
        QTest::newRow("return") << int(ModalAnswerer::Reply::Return);
        QTest::newRow("space") << int(ModalAnswerer::Reply::Space);
    }
    void deleteQuestionDefaultsToCancel()
    {
        QFETCH(int, reply);
        openDatabase();
        DialogNDIManager manager;
        ModalAnswerer answers(true);
        answers.setReply(ModalAnswerer::Reply(reply));
        QVERIFY(chooseInRow(manager, "Stage", "Delete"));
        QCOMPARE(answers.seen.size(), 1);
        QCOMPARE(answers.seen.at(0).focus, QString("toolButtonCancel"));
        QVERIFY(!answers.seen.at(0).openAfterKey);
        QCOMPARE(names(manager.table()), (QStringList{"Public", "studio", "Stage"}));
        QCOMPARE(stored().size(), 3);
    }

    // A refused write: the table and the list stay, the manager says so.
    void refusedWrite()
    {
        openDatabase();
        QSqlQuery query(db->database());
        QVERIFY(query.exec("CREATE TRIGGER refuse BEFORE INSERT ON NDIGroupInfo BEGIN "
                           "SELECT RAISE(ABORT, 'refused'); END"));
        DialogNDIManager manager;
        ModalAnswerer answers;
        answerEditor("stage2", "", true);
        manager.addButton()->click();
        QCOMPARE(answers.texts(), QStringList{"Warning|Fetch database error."});
        QCOMPARE(manager.table()->rowCount(), 3);
        QCOMPARE(rig.handler->groupInfoList().size(), 3);
    }

    // The remarks the program writes itself (the built-in group's and a
    // camera-reported group's) are stored in English and read in the
    // operator's language; an edit that leaves such a remark as shown keeps
    // it stored as it was, one that changes it stores the operator's words.
    void programRemarksInTheLanguage_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("zh_TW") << "zh_TW";
        QTest::newRow("ko_KR") << "ko_KR";
        QTest::newRow("en_US") << "en_US";
    }
    void programRemarksInTheLanguage()
    {
        QFETCH(QString, locale);
        db.reset();
        for (const QString &suffix : {QString(), QStringLiteral("-journal"), QStringLiteral("-wal")})
            QFile::remove(DBManager::databaseFilePath() + suffix);
        db.reset(new DBManager(2000));
        QVERIFY(rig.start(db.get()));
        PTZDevice camera;
        camera.ndiGroupName = "reported";
        rig.handler->addSystemGroup(camera);
        QCOMPARE(stored().size(), 2);
        QCOMPARE(stored().at(0).remark, QString("All ungrouped NDI sources"));
        QCOMPARE(stored().at(1).remark, QString("Added by system!"));

        QTranslator translator;
        QVERIFY(translator.load((VANTIRO_QM_DIR + QStringLiteral("/Vantiro_%1.qm")).arg(locale)));
        QVERIFY(QCoreApplication::installTranslator(&translator));
        const QString publicRemark = QCoreApplication::translate("NdiGroupRules", "All ungrouped NDI sources");
        const QString systemRemark = QCoreApplication::translate("NdiGroupRules", "Added by system!");
        if (locale == QLatin1String("en_US")) {
            QCOMPARE(publicRemark, QString("All ungrouped NDI sources"));
            QCOMPARE(systemRemark, QString("Added by system!"));
        } else {
            QVERIFY(!publicRemark.contains(QLatin1String("NDI sources")));
            QVERIFY(!systemRemark.contains(QLatin1String("system")));
        }
        {
            DialogNDIManager manager;
            QCOMPARE(names(manager.table()), (QStringList{"Public", "reported"}));
            QCOMPARE(manager.table()->item(0, 1)->text(), publicRemark);
            QVERIFY(manager.table()->item(0, 1)->toolTip().contains(publicRemark));
            QCOMPARE(manager.table()->item(1, 1)->text(), systemRemark);

            QString remarkShown;
            answerEditor("reported2", QString(), true,
                         [&remarkShown](DialogNDIGroupEdit *editor) { remarkShown = editor->groupRemark(); });
            // The menu speaks the operator's language too.
            const QString edit = QCoreApplication::translate("DialogNDIManager", "Edit");
            QVERIFY(chooseInRow(manager, "reported", edit));
            QCOMPARE(remarkShown, systemRemark);
            QCOMPARE(manager.table()->item(1, 1)->text(), systemRemark);
            QCOMPARE(stored().at(1).name, QString("reported2"));
            QCOMPARE(stored().at(1).remark, QString("Added by system!"));

            answerEditor(QString(), "north wing", true);
            QVERIFY(chooseInRow(manager, "reported2", edit));
            QCOMPARE(manager.table()->item(1, 1)->text(), QString("north wing"));
            QCOMPARE(stored().at(1).remark, QString("north wing"));
            QCOMPARE(rig.handler->groupInfoList(), stored());
        }
        QCoreApplication::removeTranslator(&translator);
    }

    // Save held down by Return, from an editor opened by a click on Add in
    // the manager run as the program runs it: one group saved; the repeats
    // that reach the manager once the editor has closed press Add no more.
    void heldReturnOnSaveSavesOnce_data()
    {
        QTest::addColumn<int>("resolution");
        // The repeat that comes unmarked, as X11 gives one that Qt read
        // apart (0: none); the third reaches the manager below.
        QTest::addColumn<int>("unmarkedRepeat");
        QTest::newRow("1080") << 1080 << 0;
        QTest::newRow("720") << 720 << 0;
        QTest::newRow("1080, a repeat read apart") << 1080 << 3;
    }
    void heldReturnOnSaveSavesOnce()
    {
        QFETCH(int, resolution);
        QFETCH(int, unmarkedRepeat);
        appResolution = resolution;
        openDatabase();
        DialogNDIManager manager;
        ModalAnswerer answers;
        std::unique_ptr<HeldKey> held;
        QList<QPointer<DialogNDIGroupEdit>> editors;
        QString reached;
        int repeatsAtClose = -1;
        // Every editor that shows is counted; any after the first is closed.
        QTimer watch;
        watch.setInterval(5);
        connect(&watch, &QTimer::timeout, [&] {
            auto *editor = qobject_cast<DialogNDIGroupEdit *>(QApplication::activeModalWidget());
            if (editor && editor->isVisible() && !editors.contains(editor)) {
                editors << editor;
                if (editors.size() > 1)
                    editor->reject();
            }
            if (held && repeatsAtClose < 0 && !editors.isEmpty() &&
                (!editors.first() || !editors.first()->isVisible()))
                repeatsAtClose = held->repeats();
            // The operator closes what is still open once the key is up (an
            // editor only when the key did not save it: the checks below say so).
            if (held && held->isReleased()) {
                if (editor && editor->isVisible())
                    editor->reject();
                else if (QApplication::activeModalWidget() == &manager)
                    manager.reject();
            }
        });
        watch.start();
        DialogTestKit::whenModal(
            [](QWidget *widget) {
                QTest::mouseClick(static_cast<DialogNDIManager *>(widget)->addButton(), Qt::LeftButton);
            },
            "DialogNDIManager");
        DialogTestKit::whenModal(
            [&](QWidget *widget) {
                auto *editor = static_cast<DialogNDIGroupEdit *>(widget);
                // Counted here: the held key may close it before the watch
                // next looks.
                if (!editors.contains(editor))
                    editors << editor;
                editor->activateWindow();
                QApplication::setActiveWindow(editor);
                // Keys go where the window's focus is: wait until it has one.
                QTest::qWaitFor([editor] { return editor->isActiveWindow() && editor->focusWidget(); }, 10000);
                for (const QChar c : QStringLiteral("north"))
                    QTest::keyClick(editor->windowHandle(), c.toLatin1());
                for (int i = 0; i < 6 && editor->focusWidget() &&
                                editor->focusWidget()->objectName() != QLatin1String("pushButtonOK");
                     ++i)
                    QTest::keyClick(editor->windowHandle(), Qt::Key_Tab);
                reached = editor->focusWidget() ? editor->focusWidget()->objectName() : QString();
                held = std::make_unique<HeldKey>(
                    editor, Qt::Key_Return,
                    // Up after 15 repeats on the manager, or (the editor never
                    // closed) after some 10 s.
                    [&] {
                        return (repeatsAtClose >= 0 && held->repeats() >= repeatsAtClose + 15) ||
                               held->repeats() >= 350;
                    },
                    Qt::NoModifier, 30, unmarkedRepeat);
            },
            "DialogNDIGroupEdit");
        manager.exec();
        QCOMPARE(reached, QString("pushButtonOK"));
        QVERIFY(held && held->isReleased());
        QCOMPARE(editors.size(), 1);
        QCOMPARE(names(manager.table()), (QStringList{"Public", "studio", "Stage", "north"}));
        QCOMPARE(stored().size(), 4);
        QCOMPARE(stored().last().name, QString("north"));
        QVERIFY(answers.seen.isEmpty());
    }

    // A group added by the system closes the open editor and the manager.
    void systemGroupClosesTheManager()
    {
        openDatabase();
        auto *manager = new DialogNDIManager;
        connect(rig.handler.get(), &NDIHandler::emitNDIGroupInfoChange, manager,
                &DialogNDIManager::handleGroupInfoChange);
        ModalAnswerer answers;
        QPointer<DialogNDIGroupEdit> seenEditor;
        DialogTestKit::whenModal(
            [](QWidget *widget) { static_cast<DialogNDIManager *>(widget)->addButton()->click(); },
            "DialogNDIManager");
        DialogTestKit::whenModal(
            [this, &seenEditor](QWidget *widget) {
                seenEditor = static_cast<DialogNDIGroupEdit *>(widget);
                seenEditor->nameEdit()->setText("typed");
                PTZDevice camera;
                camera.ndiGroupName = "reported";
                rig.handler->addSystemGroup(camera);
            },
            "DialogNDIGroupEdit");
        QCOMPARE(manager->exec(), 0);
        QVERIFY(seenEditor.isNull());
        QCOMPARE(answers.texts(), QStringList{"Warning|Data is changed, please restart NDI Manager!"});
        QStringList groupNames;
        for (const NDIGroupInfo &group : stored())
            groupNames << group.name;
        QCOMPARE(groupNames, (QStringList{"studio", "Public", "Stage", "reported"}));
        delete manager;
    }
};

DIALOG_TEST_MAIN(TestNdiGroupDialogs)
#include "tst_ndigroupdialogs.moc"
