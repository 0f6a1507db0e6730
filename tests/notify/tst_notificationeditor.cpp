// The notification rule editor and its recipients dialog offscreen, in both
// layouts: the six forms, the recipients line (split, address form, the
// configured limit and its bad values, Cancel and window close), the save
// checks in their order, add and edit mode, NDI sources, a refused result
// and the usage events. Message boxes and the recipients dialog are answered
// from timers.
#include "NotifyDialogKit.h"
#include "NotifyTestKit.h"

#include <AppGlobals.h>
#include <AppUiLoader.h>
#include <CheckboxHeader.h>
#include <DialogSysNotiEmail.h>
#include <DialogSystemNotiModify.h>
#include <DialogSystemNotification.h>
#include <FocusMarkFrame.h>
#include <TargetSection.h>
#include <Util.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>

#include <memory>

using namespace NotifyDialogKit;

namespace {
// Group and key of the setting behind the recipients limit. init() deletes the settings file
// before a row runs, so the key exists just for the rows of recipients() that write it.
const QString LimitGroup = QStringLiteral("Setting");
const QString LimitKey = QStringLiteral("EmailRecipientsLimit");
const QString InvalidText = QStringLiteral("Invalid email format.");

QString addresses(int count)
{
    QStringList list;
    for (int i = 0; i < count; ++i)
        list << QStringLiteral("user%1@example.com").arg(i);
    return list.join(QLatin1Char(';'));
}

// Looks a widget up by object name at any depth and returns null when no child has both that name
// and a type castable to T. Callers use the result without a check, because formsLoad() runs first
// and proves the names exist in the forms. A widget renamed in a form has to be renamed here as
// well.
template<class T> T *named(QWidget *parent, const char *name)
{
    return parent->findChild<T *>(QLatin1String(name));
}
} // namespace

// Qt Test runs the private slots in declaration order and repeats the test functions for both rows
// of the global resolution table. With the 21 rows of recipients_data() that makes 42 runs of
// recipients(). Tests build their own dialogs as locals, so the state they share is the log
// capture, the answerer, the two lists and appResolution.
class TstNotificationEditor : public QObject
{
    Q_OBJECT

    TestLogCapture capture;
    // Answers the message boxes raised during a test and records them as "Title|text". It is
    // replaced in init(), so texts() starts empty for a new row and can be compared as a whole
    // list.
    std::unique_ptr<ModalAnswerer> answerer;
    // The editor receives pointers to these two lists, so they are members that outlive the
    // editors built inside the tests. They are filled once in initTestCase() and not changed after
    // that.
    QList<PTZGroup> groups;
    DeviceList devices;

    // The editor has no parent, so the returned pointer is its sole owner and destroys it when the
    // test leaves its scope, also after a failed check. It is shown at once because several tests
    // use isVisible() to tell an open editor from a closed one.
    std::unique_ptr<DialogSystemNotiModify> makeEditor()
    {
        std::unique_ptr<DialogSystemNotiModify> editor(
            new DialogSystemNotiModify(&groups, &devices, nullptr));
        editor->show();
        return editor;
    }
    // Runs the recipients dialog of the editor's Settings button through action.
    void runRecipients(DialogSystemNotiModify *editor, std::function<void(DialogSysNotiEmail *)> action,
                       bool *ran)
    {
        *ran = false;
        // The answer has to be armed before the click, because the callers expect the dialog to
        // have come and gone by the time click() returns. For the same reason the action must end
        // the dialog itself, by OK, Cancel or close(). The flag goes through a pointer to the
        // caller's local and is cleared first, so one variable can serve several rounds.
        whenModal(
            [action, ran](QWidget *modal) {
                *ran = true;
                // The cast is not checked at run time. The class name handed to whenModal below is
                // what ties this modal widget to the type.
                action(static_cast<DialogSysNotiEmail *>(modal));
            },
            "DialogSysNotiEmail");
        named<QPushButton>(editor, "btnSettingEmail")->click();
    }
    // setText replaces the whole content, so an address already in the field does not survive into
    // the accepted list. The click may leave the dialog open when the line is refused, which lets
    // a caller try a second line on the same dialog.
    static void typeAndOk(DialogSysNotiEmail *dialog, const QString &line)
    {
        named<QLineEdit>(dialog, "lineEditMail")->setText(line);
        named<QToolButton>(dialog, "toolButtonOK")->click();
    }
    // Finds the check box of a device through two parallel lists: the box at position i belongs to
    // the shown device at position i. The test therefore works with device ids and does not depend
    // on table rows. The result is null when the device is not shown, so callers verify it before
    // use.
    QCheckBox *deviceBox(DialogSystemNotiModify *editor, int did) const
    {
        const TargetSection *targets = editor->getTargetSection();
        for (int i = 0; i < targets->getShownDevices().size(); ++i) {
            if (targets->getShownDevices().at(i).did == did)
                return targets->getDeviceBoxes().at(i);
        }
        return nullptr;
    }
    // The same lookup for groups, matched by gid. Group ids 10 and 11 and device ids 1 to 3 do not
    // overlap, so a mix-up of the two kinds ends in null and not in a wrong box.
    QCheckBox *groupBox(DialogSystemNotiModify *editor, int gid) const
    {
        const TargetSection *targets = editor->getTargetSection();
        for (int i = 0; i < targets->getShownGroups().size(); ++i) {
            if (targets->getShownGroups().at(i).gid == gid)
                return targets->getGroupBoxes().at(i);
        }
        return nullptr;
    }

private slots:
    // A global table: Qt Test crosses its rows with the local rows of each test function. init()
    // and formsLoad() read the value with QFETCH_GLOBAL, the other tests just run under it.
    void initTestCase_data()
    {
        QTest::addColumn<int>("resolution");
        QTest::newRow("1080") << 1080;
        QTest::newRow("720") << 720;
    }

    // Runs once for the whole class, not once per resolution. The tests rely on these exact ids:
    // groups 10 and 11 and cameras 1 and 2 can be ticked, while camera 3 is the NDI source that
    // must stay out of the result.
    void initTestCase()
    {
        NotifyTestKit::initApplication();
        capture.attach();
        groups = {group(10, QStringLiteral("Hall")), group(11, QStringLiteral("Roof"))};
        devices = {camera(1, QStringLiteral("Lobby"), QStringLiteral("10.0.0.1"),
                          QStringLiteral("00:11:22:33:44:01")),
                   camera(2, QStringLiteral("Stage"), QStringLiteral("10.0.0.2"),
                          QStringLiteral("00:11:22:33:44:02")),
                   camera(3, QStringLiteral("NdiFeed"), QStringLiteral("10.0.0.3"), QString(),
                          QStringLiteral("NDI"))};
    }

    // Runs before each data row. The resolution is set here, before a dialog exists, because it
    // decides which form file is loaded. Deleting the settings file brings the recipients limit
    // back to its default of 50, and clearing the capture keeps log lines of an earlier row out of
    // the counts.
    void init()
    {
        QFETCH_GLOBAL(int, resolution);
        appResolution = resolution;
        QFile::remove(Util::getSystemSettingPath());
        answerer.reset(new ModalAnswerer);
        capture.clear();
    }

    // Qt Test also calls this after a failed check, so the answerer does not stay active between
    // rows and the global resolution returns to 1080 whatever the row did.
    void cleanup()
    {
        answerer.reset();
        appResolution = 1080;
    }

    // Every form loads in both layouts with each widget the code looks up.
    void formsLoad_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("list") << QStringLiteral("DialogSystemNotification")
                              << QStringList{"labelTitle", "widget",     "lineEditFilter",
                                             "btnFilter",  "btnAddNoti", "tableWidgetNoti"};
        QTest::newRow("editor") << QStringLiteral("DialogSystemNotiModify")
                                << QStringList{"labelTitle",        "label_Conditions",
                                               "checkBox_Firmware", "checkBox_Connection",
                                               "label_SendEmail",   "btnSettingEmail",
                                               "rbtnAll",           "rbtnGroup",
                                               "rbtnSelectDevice",  "lineEditFilter",
                                               "comboBoxFilter",    "stackedWidget",
                                               "tableWidget",       "tableWidget_Device",
                                               "btnCancel",         "btnSave"};
        QTest::newRow("recipients") << QStringLiteral("DialogSysNotiEmail")
                                    << QStringList{"labelTitleMsg", "label_To",         "lineEditMail",
                                                   "labelErrorMsg", "toolButtonCancel", "toolButtonOK"};
    }
    void formsLoad()
    {
        QFETCH_GLOBAL(int, resolution);
        QFETCH(QString, form);
        QFETCH(QStringList, names);
        // The dialogs register the resources; build one of each kind first.
        DialogSysNotiEmail warmUp(QString(), nullptr);
        QWidget host;
        QWidget *loaded = AppUiLoader::loadForm(&host, form);
        QVERIFY(loaded);
        // The two endings exclude each other: a path ending in "DialogSysNotiEmail_720p.ui" does
        // not end in "DialogSysNotiEmail.ui". Falling back to the large form in the small layout
        // would therefore fail here.
        QVERIFY(AppUiLoader::formPath(form).endsWith(resolution == 1080 ? form + ".ui" : form + "_720p.ui"));
        for (const QString &name : names)
            QVERIFY2(loaded->findChild<QWidget *>(name), qPrintable(name));
        QVERIFY(!capture.contains(QStringLiteral("form child")));

        if (form == QLatin1String("DialogSystemNotification")) {
            const QSize minimum = loaded->minimumSize();
            QCOMPARE(minimum, resolution == 1080 ? QSize(915, 850) : QSize(604, 514));
            QCOMPARE(named<QLabel>(loaded, "labelTitle")->text(), QStringLiteral("System Notifications"));
            QCOMPARE(named<QPushButton>(loaded, "btnAddNoti")->text(), QStringLiteral("Add"));
            // The lookup asks for the base type QWidget, which findChild accepts for a line edit
            // or a button, since just the size matters. The sizes differ per layout, so they also
            // show that the right form was read and not merely the right path computed.
            QCOMPARE(named<QWidget>(loaded, "lineEditFilter")->minimumSize(),
                     resolution == 1080 ? QSize(240, 34) : QSize(145, 22));
            QCOMPARE(named<QWidget>(loaded, "btnAddNoti")->minimumSize(),
                     resolution == 1080 ? QSize(200, 34) : QSize(130, 22));
        } else if (form == QLatin1String("DialogSystemNotiModify")) {
            QCOMPARE(named<QLabel>(loaded, "labelTitle")->text(),
                     QStringLiteral("Add Device to be Notified"));
            QCOMPARE(named<QCheckBox>(loaded, "checkBox_Firmware")->text(),
                     QStringLiteral("New firmware available"));
            QCOMPARE(named<QCheckBox>(loaded, "checkBox_Connection")->text(),
                     QStringLiteral("Camera lost connection"));
            QCOMPARE(named<QPushButton>(loaded, "btnSettingEmail")->text(), QStringLiteral("Settings"));
        } else {
            // One word at both sizes.
            QCOMPARE(named<QToolButton>(loaded, "toolButtonOK")->text(), QStringLiteral("Save"));
            QCOMPARE(named<QLabel>(loaded, "labelTitleMsg")->text(), QStringLiteral("E-Mail Settings"));
            QVERIFY(named<QLabel>(loaded, "labelErrorMsg")->styleSheet().contains("rgb(226, 87, 72)"));
        }
    }

    void recipients_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("limit"); // empty: the key is absent
        QTest::addColumn<QString>("error"); // empty: accepted
        // Compared for accepted rows alone. Refused rows carry 0 as a filler, because the test
        // then looks at the error text and at the dialog staying open.
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("limitWarning");

        const QString over50 = QStringLiteral("Sorry, a maximum of 50 recipients is allowed.");
        QTest::newRow("empty") << QString() << QString() << InvalidText << 0 << false;
        QTest::newRow("trailing ;") << "a@b.com;" << QString() << InvalidText << 0 << false;
        QTest::newRow("doubled ;") << "a@b.com;;c@d.com" << QString() << InvalidText << 0 << false;
        QTest::newRow("blank after ;") << "a@b.com; c@d.com" << QString() << InvalidText << 0 << false;
        QTest::newRow("only blanks") << "   " << QString() << InvalidText << 0 << false;
        QTest::newRow("two") << "a@b.com;c@d.org" << QString() << QString() << 2 << false;
        // These four rows pin both ends of the allowed length of the last label: 1 and 64 letters
        // are refused, 2 and 63 are accepted. The longest good one is built as 31 plus 32 letters
        // to cover both cases of letters in the same row.
        QTest::newRow("label of 1") << "a@b.c" << QString() << InvalidText << 0 << false;
        QTest::newRow("label of 64") << "a@b." + QString(64, 'x') << QString() << InvalidText << 0 << false;
        QTest::newRow("label of 2, upper") << "A@B.CD" << QString() << QString() << 1 << false;
        QTest::newRow("label of 63, mixed")
            << "a@b." + QString(31, 'x') + QString(32, 'Y') << QString() << QString() << 1 << false;
        // The limit is inclusive, so 50 addresses pass and 51 do not.
        QTest::newRow("50") << addresses(50) << QString() << QString() << 50 << false;
        QTest::newRow("51") << addresses(51) << QString() << over50 << 0 << false;
        // One bad part plus 50 good ones makes 51 parts, which breaks both rules at once. The
        // format error is expected, which fixes the order: the format is checked before the number
        // of recipients.
        QTest::newRow("51, one bad first")
            << "bad;" + addresses(50) << QString() << InvalidText << 0 << false;
        QTest::newRow("long line of 1000") << addresses(1000) << QString() << over50 << 0 << false;
        // A usable setting replaces the default and also appears in the message, so the number in
        // the error text must come from the limit in force and not from a fixed string.
        QTest::newRow("limit 100: 100") << addresses(100) << "100" << QString() << 100 << false;
        QTest::newRow("limit 100: 101") << addresses(101) << "100"
                                        << "Sorry, a maximum of 100 recipients is allowed." << 0 << false;
        // Values that are no positive number fall back to 50 and log a warning. For "0" both
        // directions are tested: one address is accepted, so zero does not mean that nobody is
        // allowed, and 51 are refused, so it does not mean unlimited either.
        QTest::newRow("limit abc: 50") << addresses(50) << "abc" << QString() << 50 << true;
        QTest::newRow("limit abc: 51") << addresses(51) << "abc" << over50 << 0 << true;
        QTest::newRow("limit 0: 1") << "a@b.com"
                                    << "0" << QString() << 1 << true;
        QTest::newRow("limit 0: 51") << addresses(51) << "0" << over50 << 0 << true;
        QTest::newRow("limit -3: 51") << addresses(51) << "-3" << over50 << 0 << true;
    }
    void recipients()
    {
        QFETCH(QString, line);
        QFETCH(QString, limit);
        QFETCH(QString, error);
        QFETCH(int, count);
        QFETCH(bool, limitWarning);
        // Written before the dialog is built, so the value is in place whenever the dialog reads
        // it. An empty column leaves the key absent, which is a different case from a bad value:
        // the default applies without a warning.
        if (!limit.isEmpty())
            Util::writeSettingString(LimitGroup, LimitKey, limit);

        // Starts with an address that no row uses. If the old text were returned in place of the
        // typed line, the list comparison below would fail.
        DialogSysNotiEmail dialog(QStringLiteral("old@x.com"), nullptr);
        dialog.show();
        QCOMPARE(named<QLineEdit>(&dialog, "lineEditMail")->text(), QStringLiteral("old@x.com"));
        auto *errorLabel = named<QLabel>(&dialog, "labelErrorMsg");
        QVERIFY(errorLabel->text().isEmpty());
        typeAndOk(&dialog, line);
        if (error.isEmpty()) {
            // 1 is QDialog::Accepted. It is checked together with the visibility, as a dialog that
            // stays open after a good line would also be wrong.
            QCOMPARE(dialog.result(), 1);
            QVERIFY(!dialog.isVisible());
            QCOMPARE(dialog.getEmailList().size(), count);
            QCOMPARE(dialog.getEmailList(), line.split(QLatin1Char(';')));
            QVERIFY(errorLabel->text().isEmpty());
        } else {
            QVERIFY(dialog.isVisible());
            QCOMPARE(errorLabel->text(), error);
        }
        // An exact count, so a warning logged twice for one dialog fails as much as a missing one.
        // Rows with a good or absent limit must log none.
        QCOMPARE(capture.count(QStringLiteral("3 DialogSysNotiEmail::readRecipientsLimit")),
                 limitWarning ? 1 : 0);
    }

    // A refused line then a good one: the error goes and the dialog ends.
    void recipientsErrorClears()
    {
        DialogSysNotiEmail dialog(QString(), nullptr);
        dialog.show();
        QCOMPARE(named<QLineEdit>(&dialog, "lineEditMail")->placeholderText(), QStringLiteral("E-Mail"));
        typeAndOk(&dialog, QStringLiteral("nobody"));
        QCOMPARE(named<QLabel>(&dialog, "labelErrorMsg")->text(), InvalidText);
        typeAndOk(&dialog, QStringLiteral("some@body.net"));
        QCOMPARE(dialog.result(), 1);
        QVERIFY(named<QLabel>(&dialog, "labelErrorMsg")->text().isEmpty());
        QCOMPARE(dialog.getEmailList(), QStringList{"some@body.net"});
    }

    // The addresses typed into the field, then Tab goes to Cancel and on to
    // Save, each marked (no stop that shows nothing on the way), and Return
    // there saves them.
    void recipientsByKeyboard()
    {
        DialogSysNotiEmail dialog(QString(), nullptr);
        dialog.show();
        dialog.activateWindow();
        // Key events go to the window here and Qt passes them on to the focus widget. The window
        // has to be active first, otherwise the focus checks below would depend on timing.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        auto *field = named<QLineEdit>(&dialog, "lineEditMail");
        // A real click gives the field its focus, so the test also covers that the field can be
        // reached by mouse. The keys are then sent to the window and not to the field, because
        // sending them to the field directly would work even with the focus elsewhere.
        QTest::mouseClick(field, Qt::LeftButton);
        QCOMPARE(dialog.focusWidget(), field);
        for (const QChar c : QStringLiteral("some@body.net"))
            QTest::keyClick(dialog.windowHandle(), c.toLatin1());
        QCOMPARE(field->text(), QStringLiteral("some@body.net"));
        for (const char *button : {"toolButtonCancel", "toolButtonOK"}) {
            QTest::keyClick(dialog.windowHandle(), Qt::Key_Tab);
            // The null check turns a lost focus into a readable comparison with an empty name
            // instead of a crash. Requiring the name after a single Tab also catches an extra stop
            // between the buttons.
            QCOMPARE(dialog.focusWidget() ? dialog.focusWidget()->objectName() : QString(),
                     QLatin1String(button));
            QVERIFY(dialog.focusWidget()->findChild<FocusMarkFrame *>());
        }
        QTest::keyClick(dialog.windowHandle(), Qt::Key_Return);
        QCOMPARE(dialog.result(), 1);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.getEmailList(), QStringList{"some@body.net"});
    }

    // Cancel and the window's close leave the rule's addresses; OK replaces them.
    void recipientsThroughEditor()
    {
        // Three rounds on one editor, each starting from the state the previous one left. The
        // first two must not change the addresses, which is why the second round has to show the
        // original pair again.
        auto editor = makeEditor();
        NotificationEntry entry;
        entry.noti.sid = 4;
        entry.noti.EMail = QStringList{"a@b.com", "c@d.com"};
        editor->setNotificationData(entry);

        bool ran = false;
        QString shown;
        QString saveWord;
        runRecipients(
            editor.get(),
            [&shown, &saveWord](DialogSysNotiEmail *dialog) {
                shown = named<QLineEdit>(dialog, "lineEditMail")->text();
                saveWord = named<QToolButton>(dialog, "toolButtonOK")->text();
                // A valid address is typed before Cancel on purpose. With an invalid one, an
                // editor that wrongly took over the text might go unnoticed.
                named<QLineEdit>(dialog, "lineEditMail")->setText(QStringLiteral("z@z.com"));
                named<QToolButton>(dialog, "toolButtonCancel")->click();
            },
            &ran);
        QVERIFY(ran);
        QCOMPARE(shown, QStringLiteral("a@b.com;c@d.com"));
        // One word at both sizes.
        QCOMPARE(saveWord, QStringLiteral("Save"));
        QCOMPARE(editor->getEntry().noti.EMail, (QStringList{"a@b.com", "c@d.com"}));

        runRecipients(
            editor.get(),
            [&shown](DialogSysNotiEmail *dialog) {
                shown = named<QLineEdit>(dialog, "lineEditMail")->text();
                named<QLineEdit>(dialog, "lineEditMail")->setText(QStringLiteral("y@y.com"));
                // Closing the window is a separate way out from the Cancel button, so it gets its
                // own round with its own address.
                dialog->close();
            },
            &ran);
        QVERIFY(ran);
        QCOMPARE(shown, QStringLiteral("a@b.com;c@d.com"));
        QCOMPARE(editor->getEntry().noti.EMail, (QStringList{"a@b.com", "c@d.com"}));

        // A refused line keeps the dialog open; the good one after it is taken.
        QString firstError;
        runRecipients(
            editor.get(),
            [&firstError](DialogSysNotiEmail *dialog) {
                typeAndOk(dialog, QStringLiteral("n@m.com;"));
                firstError = named<QLabel>(dialog, "labelErrorMsg")->text();
                typeAndOk(dialog, QStringLiteral("n@m.com;o@p.info"));
            },
            &ran);
        QVERIFY(ran);
        QCOMPARE(firstError, InvalidText);
        QCOMPARE(editor->getEntry().noti.EMail, (QStringList{"n@m.com", "o@p.info"}));
    }

    // The kind column is 1 for all, 2 for devices and 3 for groups. The refused rows fix the order
    // condition, address, target by failing several checks at once: the first row breaks all three
    // and must report the condition, "no address, no target" breaks two and must report the
    // address.
    void saveChecks_data()
    {
        QTest::addColumn<bool>("firmware");
        QTest::addColumn<bool>("connection");
        QTest::addColumn<QString>("emails"); // through the recipients dialog; empty: none
        QTest::addColumn<int>("kind");
        QTest::addColumn<QList<int>>("check");
        QTest::addColumn<QString>("message"); // empty: emitted
        QTest::addColumn<QList<int>>("ids");

        const QString condition = QStringLiteral("Warning|Please at least select one condition.");
        const QString email = QStringLiteral("Warning|Please enter at least an email for notification.");
        QTest::newRow("no condition, nothing else")
            << false << false << QString() << 3 << QList<int>() << condition << QList<int>();
        QTest::newRow("no condition, address and target")
            << false << false << "a@b.com" << 2 << QList<int>{1} << condition << QList<int>();
        QTest::newRow("no address, no target")
            << true << false << QString() << 3 << QList<int>() << email << QList<int>();
        QTest::newRow("no address, all")
            << false << true << QString() << 1 << QList<int>() << email << QList<int>();
        QTest::newRow("group, none ticked") << true << true << "a@b.com" << 3 << QList<int>()
                                            << "Warning|Please at least select one group." << QList<int>();
        QTest::newRow("device, none ticked") << true << false << "a@b.com" << 2 << QList<int>()
                                             << "Warning|Please at least select one device." << QList<int>();
        QTest::newRow("all") << true << false << "a@b.com;c@d.com" << 1 << QList<int>() << QString()
                             << QList<int>();
        QTest::newRow("groups") << false << true << "a@b.com" << 3 << QList<int>{11} << QString()
                                << QList<int>{11};
        // The boxes are ticked in the order 2, 1 but the ids are expected as 1, 2. The result
        // follows the table rows, not the order of the clicks.
        QTest::newRow("devices in row order")
            << true << true << "a@b.com" << 2 << QList<int>{2, 1} << QString() << QList<int>{1, 2};
    }
    void saveChecks()
    {
        QFETCH(bool, firmware);
        QFETCH(bool, connection);
        QFETCH(QString, emails);
        QFETCH(int, kind);
        QFETCH(QList<int>, check);
        QFETCH(QString, message);
        QFETCH(QList<int>, ids);

        auto editor = makeEditor();
        // Add mode: firmware ticked, device page.
        QVERIFY(named<QCheckBox>(editor.get(), "checkBox_Firmware")->isChecked());
        QVERIFY(!named<QCheckBox>(editor.get(), "checkBox_Connection")->isChecked());
        QVERIFY(named<QRadioButton>(editor.get(), "rbtnSelectDevice")->isChecked());
        QCOMPARE(named<QStackedWidget>(editor.get(), "stackedWidget")->currentIndex(), 1);

        // Both boxes are set explicitly, because a new editor starts with firmware ticked and the
        // "no condition" rows need it off.
        named<QCheckBox>(editor.get(), "checkBox_Firmware")->setChecked(firmware);
        named<QCheckBox>(editor.get(), "checkBox_Connection")->setChecked(connection);
        if (!emails.isEmpty()) {
            bool ran = false;
            runRecipients(
                editor.get(), [emails](DialogSysNotiEmail *dialog) { typeAndOk(dialog, emails); }, &ran);
            QVERIFY(ran);
        }
        editor->getTargetSection()->selectKind(kind);
        for (const int id : check) {
            // The kind decides which lookup an id belongs to. For kind 1 the list of ids is empty,
            // so the loop does not run.
            QCheckBox *box = kind == 3 ? groupBox(editor.get(), id) : deviceBox(editor.get(), id);
            QVERIFY(box);
            box->setChecked(true);
        }
        QSignalSpy saved(editor.get(), &DialogSystemNotiModify::signalNotiModify);
        named<QPushButton>(editor.get(), "btnSave")->click();
        if (!message.isEmpty()) {
            // The whole list is compared, so exactly one box may appear: the first failed check
            // must stop the save before the later ones speak up.
            QCOMPARE(answerer->texts(), QStringList{message});
            QCOMPARE(saved.count(), 0);
            QVERIFY(editor->isVisible());
            return;
        }
        QVERIFY(answerer->texts().isEmpty());
        QCOMPARE(saved.count(), 1);
        // The first argument tells the modes apart: 0 for a new rule here, 1 for an edited one in
        // editMode(). A new rule also carries sid 0 and is enabled from the start.
        QCOMPARE(saved.at(0).at(0).toInt(), 0);
        const auto noti = saved.at(0).at(1).value<BraxelNotification>();
        QCOMPARE(noti.notifyEnum, kind);
        QCOMPARE(noti.isEnable, true);
        QCOMPARE(noti.isFirmwareNotify, firmware);
        QCOMPARE(noti.isEventNotify, connection);
        QCOMPARE(noti.EMail, emails.split(QLatin1Char(';')));
        QCOMPARE(noti.sid, 0);
        QCOMPARE(saved.at(0).at(2).value<QList<int>>(), ids);
        // The editor stays open until the list dialog answers.
        QVERIFY(editor->isVisible());
    }

    // Edit mode shows the entry; a save keeps its sid and enable flag.
    void editMode_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QList<int>>("ids");
        QTest::addColumn<QString>("radio");
        QTest::newRow("devices") << 2 << QList<int>{2} << "rbtnSelectDevice";
        QTest::newRow("groups") << 3 << QList<int>{10, 11} << "rbtnGroup";
        QTest::newRow("all") << 1 << QList<int>() << "rbtnAll";
    }
    void editMode()
    {
        QFETCH(int, kind);
        QFETCH(QList<int>, ids);
        QFETCH(QString, radio);
        auto editor = makeEditor();
        NotificationEntry entry;
        entry.noti.sid = 7;
        // Chosen against the values of a new rule, which is enabled with firmware on and
        // connection off. A field that the editor failed to take from the entry would keep its
        // default and fail the checks.
        entry.noti.isEnable = false;
        entry.noti.notifyEnum = kind;
        entry.noti.isEventNotify = true;
        entry.noti.isFirmwareNotify = false;
        entry.noti.EMail = QStringList{"x@y.com"};
        entry.ids = ids;
        editor->setNotificationData(entry);
        QVERIFY(editor->isEditMode());
        QVERIFY(!named<QCheckBox>(editor.get(), "checkBox_Firmware")->isChecked());
        QVERIFY(named<QCheckBox>(editor.get(), "checkBox_Connection")->isChecked());
        QVERIFY(editor->findChild<QRadioButton *>(radio)->isChecked());
        // Kind 1 has no boxes of its own to read back, so its ids are checked just in the emitted
        // signal, where the list must be empty.
        if (kind != 1)
            QCOMPARE(editor->getTargetSection()->checkedIds(kind), ids);

        QSignalSpy saved(editor.get(), &DialogSystemNotiModify::signalNotiModify);
        named<QPushButton>(editor.get(), "btnSave")->click();
        QCOMPARE(saved.count(), 1);
        QCOMPARE(saved.at(0).at(0).toInt(), 1);
        const auto noti = saved.at(0).at(1).value<BraxelNotification>();
        QCOMPARE(noti.sid, 7);
        QCOMPARE(noti.isEnable, false);
        QCOMPARE(noti.EMail, QStringList{"x@y.com"});
        QCOMPARE(noti.notifyEnum, kind);
        QCOMPARE(saved.at(0).at(2).value<QList<int>>(), ids);
    }

    // A stored rule whose first address is empty cannot be saved as it is.
    void storedEmptyFirstAddress()
    {
        // The list has two entries and the second is valid, yet the save is refused. The check
        // therefore looks at the first address and not at the length of the list. No target is
        // given either, so the message again shows that the address comes before the target.
        auto editor = makeEditor();
        NotificationEntry entry;
        entry.noti.sid = 9;
        entry.noti.isFirmwareNotify = true;
        entry.noti.EMail = QStringList{QString(), "a@b.com"};
        editor->setNotificationData(entry);
        QSignalSpy saved(editor.get(), &DialogSystemNotiModify::signalNotiModify);
        named<QPushButton>(editor.get(), "btnSave")->click();
        QCOMPARE(answerer->texts(), QStringList{"Warning|Please enter at least an email for notification."});
        QCOMPARE(saved.count(), 0);
    }

    // NDI sources are listed but never chosen, not even by check-all.
    void ndiSourcesNeverChosen()
    {
        auto editor = makeEditor();
        QCheckBox *ndi = deviceBox(editor.get(), 3);
        QVERIFY(ndi);
        QVERIFY(!ndi->isEnabled());
        // Calls the check-all handler directly. The two cameras that can be chosen end up ticked,
        // giving 1 and 2, while the disabled box of device 3 is passed over.
        editor->getTargetSection()->onDeviceCheckAll(true);
        QVERIFY(!ndi->isChecked());
        QCOMPARE(editor->getTargetSection()->checkedIds(2), (QList<int>{1, 2}));

        // Not even when a stored rule names it.
        editor = makeEditor();
        NotificationEntry entry;
        entry.noti.notifyEnum = 2;
        entry.noti.EMail = QStringList{"x@y.com"};
        // The stored rule names 3 before 1. Loading it drops 3 and keeps 1, so the rule still has
        // a target.
        entry.ids = {3, 1};
        editor->setNotificationData(entry);
        QCOMPARE(editor->getTargetSection()->checkedIds(2), QList<int>{1});
    }

    // A refused result warns and keeps the editor; another Save emits again;
    // a stored one closes it.
    void refusedResult()
    {
        // Kind 1 needs no ticked boxes, so one address is enough for a valid save. The test plays
        // the part of the list dialog by calling handleUpdateFinish() itself.
        auto editor = makeEditor();
        editor->getTargetSection()->selectKind(1);
        bool ran = false;
        runRecipients(
            editor.get(), [](DialogSysNotiEmail *dialog) { typeAndOk(dialog, QStringLiteral("a@b.com")); },
            &ran);
        QVERIFY(ran);
        QSignalSpy saved(editor.get(), &DialogSystemNotiModify::signalNotiModify);
        named<QPushButton>(editor.get(), "btnSave")->click();
        QCOMPARE(saved.count(), 1);
        editor->handleUpdateFinish(false);
        QCOMPARE(answerer->texts(), QStringList{"Warning|DialogSystemNotiModify modify result error."});
        QCOMPARE(answerer->seen.at(0).kind, QStringLiteral("warning"));
        QVERIFY(editor->isVisible());
        // Nothing is entered again before this click, so a second signal shows that the refusal
        // left the rule intact in the editor.
        named<QPushButton>(editor.get(), "btnSave")->click();
        QCOMPARE(saved.count(), 2);
        editor->handleUpdateFinish(true);
        QVERIFY(!editor->isVisible());
    }

    void usageEvents()
    {
        // The rig exists before the editor, and the capture is cleared after the editor is built,
        // so log lines from building it cannot mix with the events of the clicks.
        StatsRig stats;
        auto editor = makeEditor();
        capture.clear();
        // click() is used and not setChecked(), because a button emits clicked for the former
        // alone. The order of the actions matters, as the expected list is compared in sequence.
        named<QCheckBox>(editor.get(), "checkBox_Firmware")->click();
        named<QCheckBox>(editor.get(), "checkBox_Connection")->click();
        named<QRadioButton>(editor.get(), "rbtnAll")->click();
        named<QRadioButton>(editor.get(), "rbtnGroup")->click();
        named<QRadioButton>(editor.get(), "rbtnSelectDevice")->click();
        bool ran = false;
        runRecipients(
            editor.get(), [](DialogSysNotiEmail *dialog) { dialog->close(); }, &ran);
        QVERIFY(ran);
        // Qt sends editingFinished and activated for user actions and not for setText() or
        // setCurrentIndex(), so the test emits them by hand. The check on the count below
        // guarantees that item 1 exists, whose text becomes part of the expected event.
        emit named<QLineEdit>(editor.get(), "lineEditFilter")->editingFinished();
        auto *combo = named<QComboBox>(editor.get(), "comboBoxFilter");
        QVERIFY(combo->count() > 1);
        emit combo->activated(1);
        emit editor->getTargetSection()->getDeviceHeader()->checkStausChange(true);
        named<QPushButton>(editor.get(), "btnSave")->click(); // refused: no condition
        named<QPushButton>(editor.get(), "btnCancel")->click();
        QVERIFY(!editor->isVisible());

        const QStringList expected = {"SysNotiModifyFirmware",
                                      "SysNotiModifyConnection",
                                      "SysNotiModifyTableAll",
                                      "SysNotiModifyTableGroup",
                                      "SysNotiModifyTableSelectDevice",
                                      "SysNotiModifySettingEmail",
                                      "SysNotiModifyFilterEdit",
                                      "SysNotiModifyFilterCombo|" + combo->itemText(1),
                                      "SysNotiModifyDeviceCheckBoxAll|SetAll_1",
                                      "SysNotiModifySave",
                                      "SysNotiModifyCancel"};
        // The eleven actions give eleven events. Save is counted although it was refused, and
        // closing the recipients dialog adds none of its own. The second comparison checks that as
        // many entries were queued as were logged.
        QCOMPARE(buttonEvents(capture), expected);
        QCOMPARE(stats.queued(), expected.size());
    }

    void windowLook()
    {
        auto editor = makeEditor();
        QCOMPARE(named<QLineEdit>(editor.get(), "lineEditFilter")->placeholderText(),
                 QStringLiteral("Filter"));
        QCOMPARE(editor->windowTitle(), QStringLiteral("Add Device to be Notified"));
        QVERIFY(editor->windowFlags().testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!editor->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        DialogSysNotiEmail mail(QString(), nullptr);
        QCOMPARE(mail.windowTitle(), QStringLiteral("E-Mail Settings"));
        QVERIFY(mail.windowFlags().testFlag(Qt::WindowCloseButtonHint));
        // init() has removed the settings file, so this reads the default, the same 50 that the
        // error text in recipients_data() names.
        QCOMPARE(mail.getRecipientsLimit(), 50);
    }
};

// Supplies main() with the application object that widgets need. The include after it is required
// because the Q_OBJECT class lives in a source file and its generated code must be compiled in the
// same unit.
QTEST_MAIN(TstNotificationEditor)
#include "tst_notificationeditor.moc"
