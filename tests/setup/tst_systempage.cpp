// The system page of the setup area: layout size, language, the serial
// controller on a socat pseudo-terminal pair, the snapshot folder, the
// supported-model list and the user manual from a local file server, and what
// an ordinary account may not change.
#include "SetupFrameKit.h"
#include "SetupRequestResponder.h"
#include "TreePaths.h"

#include "../cgi/CgiTestKit.h"
#include "../ptz/SerialPtyPair.h"

#include <AppGlobals.h>
#include <CameraHttpServer.h>
#include <ClickableLabel.h>
#include <DesktopFileOpener.h>
#include <DialogPTZControllerSetting.h>
#include <DialogShowMessage.h>
#include <DialogShowYesNoMessage.h>
#include <FileServerDouble.h>
#include <GoogleAnalyticsManager.h>
#include <ModelFamilies.h>
#include <PTZControllerHandler.h>
#include <SerialControllerSetup.h>
#include <SetupDevicePage.h>
#include <SetupRequestCycle.h>
#include <SetupSystemPage.h>
#include <StackedWidgetSetup.h>
#include <SupportListDownload.h>
#include <TemplateUtil.h>
#include <TestLogCapture.h>
#include <TestRecords.h>
#include <ToolTipLook.h>
#include <UserManualFiles.h>
#include <Util.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <ShownWords.h>

#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <QWebEngineView>
#include <qpa/qplatformscreen.h>
#include <qpa/qwindowsysteminterface.h>

#include <memory>

using namespace SetupFrameKit;

namespace {

// One box as it looked when BoxScript::note() met it, kept so that a test can check it after the
// box is gone. note() fills it with a braced list by position, so the order of the fields here
// must match the order of the values there.
struct SeenBox
{
    QString title;
    QString text;
    // Read together with hadParent: the model-list timeout warning is expected non-modal and over
    // the page, while the other tests that look at hadParent cover modal calls too.
    bool modal = true;
    // True when the dialog had a parent widget. The tests use it to tell a box put over the page,
    // such as the missing PDF viewer, from one that stands alone, such as a controller error.
    bool hadParent = false;
    QString toolTip; // the whole paths the box shortened, if any
};

// A screen of a given size the test adds beside the offscreen one, with an
// available area less its panels.
class SizedScreen : public QPlatformScreen
{
public:
    // The object is handed to QWindowSystemInterface::handleScreenAdded(), and
    // handleScreenRemoved() deletes it, so a test creates it with new and must not delete it
    // itself.
    SizedScreen(const QRect &geometry, const QRect &available) : area(geometry), free(available) {}
    QRect geometry() const override { return area; }
    // The two areas are stored separately because the layout check is about the space left beside
    // panels: a 1920 x 1080 screen with 1000 free lines is refused although its full size would
    // do.
    QRect availableGeometry() const override { return free; }
    // Must agree with format(), as RGB32 takes 32 bits for a pixel.
    int depth() const override { return 32; }
    QImage::Format format() const override { return QImage::Format_RGB32; }

private:
    QRect area;
    QRect free;
};

// Answers the program's boxes and the folder dialog as they show: yes/no boxes
// from a list of answers (OK once the list is empty), message boxes with OK,
// the folder dialog with a folder (or Cancel when none is set). Non-modal
// message boxes are noted and closed too.
class BoxScript : public QObject
{
public:
    // Polls instead of waiting for a signal. A modal box runs its own event loop inside the call
    // under test, and the timer still fires in that loop, so the box is answered while the test
    // function is blocked. Without the script running, such a call would not return.
    BoxScript()
    {
        timer.setInterval(5);
        connect(&timer, &QTimer::timeout, this, &BoxScript::tick);
        timer.start();
    }
    // In the order the boxes came up. It is not emptied during a test row, so the counts given to
    // waitFor() are totals: the second box of a row is awaited with waitFor(2).
    QList<SeenBox> seen;
    // Taken from the front, one for each yes/no box. It has to be set before the call that asks,
    // because the question is answered inside that call.
    QList<bool> yesNoAnswers;
    // Stays in force for later folder dialogs until a test changes it; empty means that the dialog
    // is cancelled.
    QString folderAnswer;
    int folderDialogs = 0;

    // Joins title and text with a bar, for example "Error|File is not existed.", so that one
    // comparison checks both, and comparing the whole list also proves that no further box came
    // up.
    QStringList summaries() const
    {
        QStringList list;
        for (const SeenBox &box : seen)
            list << box.title + QLatin1Char('|') + box.text;
        return list;
    }
    // Runs the event loop while it waits, which lets the timer go on answering boxes. Gives false
    // after 10 seconds, and true at once when enough boxes were already seen.
    bool waitFor(int count)
    {
        return QTest::qWaitFor([&] { return seen.size() >= count; }, 10000);
    }

private:
    // Finds the labels by object name. A label that is missing gives an empty string instead of a
    // crash, so a renamed label shows up as a failed text comparison. It has to run before the box
    // is closed.
    void note(QDialog *dialog)
    {
        auto *title = dialog->findChild<QLabel *>(QStringLiteral("labelTitleText"));
        auto *text = dialog->findChild<QLabel *>(QStringLiteral("labelMessageText"));
        seen.append({title ? title->text() : QString(), text ? shownWords(text->text()) : QString(), dialog->isModal(),
                     dialog->parentWidget() != nullptr, text ? text->toolTip() : QString()});
    }
    // Handles at most one box in each tick and then returns. Closing a box can destroy other
    // widgets, and the list walked here is a copy made beforehand, so going on could touch a
    // widget that no longer exists. The next box is met 5 ms later.
    void tick()
    {
        for (QWidget *widget : QApplication::topLevelWidgets()) {
            if (!widget->isVisible())
                continue;
            if (auto *box = qobject_cast<DialogShowYesNoMessage *>(widget)) {
                note(box);
                // Example: with the answers {false} the first question gets Cancel and a second
                // one gets OK, because the list is empty by then.
                const bool yes = yesNoAnswers.isEmpty() ? true : yesNoAnswers.takeFirst();
                box->done(yes ? DialogShowYesNoMessage::ResultOk : DialogShowYesNoMessage::ResultCancel);
                return;
            }
            if (auto *box = qobject_cast<DialogShowMessage *>(widget)) {
                note(box);
                box->done(DialogShowMessage::ResultOk);
                // Makes sure that the box is off the screen, because a box still visible at the
                // next tick would be noted a second time.
                box->hide();
                return;
            }
            if (auto *files = qobject_cast<QFileDialog *>(widget)) {
                ++folderDialogs;
                if (folderAnswer.isEmpty()) {
                    files->reject();
                } else {
                    // The directory and the selected name are both set to the answer, so that the
                    // dialog has the folder itself as its choice when it is accepted.
                    files->setDirectory(folderAnswer);
                    files->selectFile(folderAnswer);
                    // QFileDialog declares accept() as protected. Calling it by name goes through
                    // the public slot of QDialog and still reaches the dialog's own override.
                    QMetaObject::invokeMethod(files, "accept");
                }
                files->hide();
                return;
            }
        }
    }
    QTimer timer;
};

// The type comes first here, while TestRecords::accountOf() takes the id, the name and then the
// type. In these tests type 0 is the administrator and type 1 the ordinary user.
PTZAccount accountOf(int type, int aid, const QString &name)
{
    PTZAccount account = TestRecords::accountOf(aid, name, type);
    account.email = name + QStringLiteral("@example.com");
    return account;
}

// Builds the list file from the program's own family table, so the tests follow when a family is
// added. Leaving out a family drops both its code from the Model line and its group. With two
// families coded A and B the result is a [SupportModel] group with Model=A,B, followed by a group
// [A] and a group [B], each with one series line.
QByteArray modelList(int skipFamily = -1)
{
    QStringList codes;
    QByteArray groups;
    for (const ModelFamilies::Family &family : ModelFamilies::families) {
        // Compares the family's own index field, not its position in the table. The default of -1
        // is what the callers use for a complete list.
        if (family.index == skipFamily)
            continue;
        codes << QString::fromLatin1(family.platformCode);
        QStringList models;
        // The model names of a family end with a null pointer; there is no count.
        for (const char *const *model = family.models; *model; ++model)
            models << QString::fromLatin1(*model);
        groups += "[" + QByteArray(family.platformCode) +
                  "]\nSeriesCnt=1\nSeries_1=" + models.join(QLatin1Char(',')).toLatin1() + "\n";
    }
    // The first group is put in front at the end, because the list of codes is complete only after
    // the loop.
    return "[SupportModel]\nModel=" + codes.join(QLatin1Char(',')).toLatin1() + "\n" + groups;
}

// A file that can't be opened gives the same empty result as an empty file, so a test that expects
// content must compare with something that is not empty. Paths into the compiled-in resources work
// as well.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Creates the folders on the way and replaces what the file held. True means that all bytes were
// taken; the file is closed when the function returns, so its content can be read back by the next
// statement.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Picks an entry of a list the way an operator does: opens its pop-up and
// clicks the entry.
bool pickItem(QComboBox *combo, int index)
{
    // The pop-up has to be on the screen before the entry's rectangle is asked for, since the view
    // is laid out when it opens. The combo box must therefore be in a shown window. False means
    // that the pop-up did not open or did not close in time.
    combo->showPopup();
    QAbstractItemView *view = combo->view();
    if (!QTest::qWaitFor([view] { return view->isVisible(); }, 10000))
        return false;
    const QRect rect = view->visualRect(view->model()->index(index, 0));
    // visualRect() is in the coordinates of the viewport, so the click goes to the viewport and
    // not to the view around it.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    return QTest::qWaitFor([view] { return !view->isVisible(); }, 10000);
}

// Expected both when the server answers with 404 and when it does not answer in time.
const QString NetworkWarning =
    QStringLiteral("Update failed, please check your network connection and try again.");

} // namespace

// Captures the manual opened through the desktop services.
class UrlCatcher : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    // QDesktopServices calls this by its name, given as "open" to setUrlHandler(), so it has to
    // stay a slot that takes one QUrl.
    void open(const QUrl &url) { opened << url; }
};

// Qt Test runs the private slots in the order they are declared and feeds each from the _data slot
// of the same name, if there is one. init() and cleanup() run around each row, so the frame and
// the box script belong to one row, while the model and the stored camera last for the whole
// program. Tests drive the page by object names and slot names; renaming one in the page breaks a
// lookup here at run time, not at compile time.
class TestSystemPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void resolution_data();
    void resolution();
    void resolutionLargerThanTheScreen_data();
    void resolutionLargerThanTheScreen();
    void language();
    void languageFilesMissing();
    void controllerFailures_data();
    void controllerFailures();
    void controllerOnPseudoTerminal();
    void controllerPortRemoved();
    void controllerPortLost();
    void snapshotFolder();
    void snapshotFolderShowsTheWholePath_data();
    void snapshotFolderShowsTheWholePath();
    void snapshotFolderLongerThanThePage_data();
    void snapshotFolderLongerThanThePage();
    void snapshotFolderToolTipShowsCharacters();
    void supportList_data();
    void supportList();
    void supportListTimeoutAndRepeat();
    void supportListRequeriesCameras();
    void supportListNotConfigured();
    void manualMissing_data();
    void manualMissing();
    void manualDownload_data();
    void manualDownload();
    void manualFolderAtStartAndRead();
    void manualWithoutViewer_data();
    void manualWithoutViewer();
    void builtInManualIsAGuide();
    void olderOwnManualReplaced();
    void manualFilesWithoutPage_data();
    void manualFilesWithoutPage();
    void supportListWithoutPage_data();
    void supportListWithoutPage();
    void ordinaryAccount();
    void usageEvents();
    void layouts_data();
    void layouts();
    void privacyPolicy();
    void privacyPolicyClosesWithEscape();
    void privacyPolicyInTheChosenLanguage_data();
    void privacyPolicyInTheChosenLanguage();
    void destroyedWithDialogOpen_data();
    void destroyedWithDialogOpen();
    void pageOnItsOwn_data();
    void pageOnItsOwn();

private:
    StackedWidgetSetup *makeFrame(int type = 0);
    // The device page shows a camera (stored once), so that its rows being
    // written again after a model-list update can be counted.
    void showOneDevice();
    // Counts the log lines that stand for the row of the camera stored by showOneDevice(). The
    // text holds that camera's name, so the two must be changed together.
    static int amendedRows(const TestLogCapture &capture)
    {
        return capture.matching(QStringLiteral("updateAmendDeviceTable After cameraName[Amended]")).size();
    }

    // Opened once in initTestCase() and closed in cleanupTestCase(); what a test stores in it is
    // still there for the tests after it.
    ModelRig model;
    // Stays below zero until showOneDevice() stores its camera. Keeping the id stops later rows
    // from adding the same camera again.
    int amendedDid = -1;
    // Owned by the fixture: makeFrame() and cleanup() delete it. A test that deletes it itself
    // must set it to null, or cleanup() would delete it a second time.
    StackedWidgetSetup *frame = nullptr;
    std::unique_ptr<BoxScript> boxes;
    // appResolution is a global of the program, so each row puts back the value it found.
    int previousResolution = 1080;
    QString startFolder;
};

// The start folder is remembered here, before init() changes the current folder for the first
// time.
void TestSystemPage::initTestCase()
{
    QVERIFY(model.open());
    startFolder = QDir::currentPath();
    SetupRequestCycle::setWrongThreadFatal(false);
}

void TestSystemPage::cleanupTestCase()
{
    model.close();
}

// Runs before each row and clears what an earlier row may have left in the settings file. The page
// reads several of these settings while it is built, so this has to be done before makeFrame().
void TestSystemPage::init()
{
    previousResolution = appResolution;
    // The translations of the program, where the language list reads them.
    QDir::setCurrent(VANTIRO_QM_DIR);
    // Each pass uses a temporary QSettings, whose change is written to the file when the object
    // goes at the end of the statement.
    for (const char *key : {"Enable", "Port", "Speed"})
        QSettings(Util::getSystemSettingPath(), QSettings::IniFormat)
            .remove(QStringLiteral("PTZController/") + key);
    // Removing the group name takes the keys below it too, so DownloadUrl, ServiceUrl and
    // ManualDocumentId are all unset until a test writes them.
    QSettings(Util::getSystemSettingPath(), QSettings::IniFormat).remove(QStringLiteral("Server"));
    QSettings(Util::getSystemSettingPath(), QSettings::IniFormat).remove(QStringLiteral("Setting/Language"));
    boxes = std::make_unique<BoxScript>();
}

// Runs after a failed row as well, so what must be undone for the next row belongs here and not at
// the end of a test.
void TestSystemPage::cleanup()
{
    delete frame;
    frame = nullptr;
    boxes.reset();
    appResolution = previousResolution;
    QDir::setCurrent(startFolder);
    // A language the page loaded stays for the whole process: back to the
    // source texts (no translation file where the test runs).
    QSettings(Util::getSystemSettingPath(), QSettings::IniFormat).remove(QStringLiteral("Setting/Language"));
    Util().loadLanguage(QStringLiteral("C"));
    // The handler is shared by the page and the tests. Reading is switched off and given up to 10
    // seconds to end, so that the next row does not start with a serial session still open. The
    // acquire needs the release that follows.
    if (PTZControllerHandler *handler = TemplateUtil<PTZControllerHandler>::acquireInstantiate()) {
        handler->setReading(false);
        handler->wait(10000);
        TemplateUtil<PTZControllerHandler>::release(handler);
    }
}

// Replaces the frame, so pointers to widgets of an earlier frame are invalid after the call. Both
// accounts are in the list; the type picks who is logged in: 0 gives admin with id 1, 1 gives
// guest with id 2.
StackedWidgetSetup *TestSystemPage::makeFrame(int type)
{
    delete frame;
    frame = new StackedWidgetSetup(nullptr);
    // The accounts are given before initSystemPage(), so the logged-in account is already known
    // when the page is set up.
    frame->setSetupData(
        {accountOf(0, 1, QStringLiteral("admin")), accountOf(1, 2, QStringLiteral("guest"))},
        accountOf(type, type == 0 ? 1 : 2, type == 0 ? QStringLiteral("admin") : QStringLiteral("guest")), {},
        {});
    frame->initSystemPage();
    frame->resize(1840, 860);
    return frame;
}

// Needs a frame made beforehand. A failed check leaves only this helper, and the calling test goes
// on, though the row is marked as failed.
void TestSystemPage::showOneDevice()
{
    // The camera is stored once for the whole run; a new frame just has its tables filled again.
    if (amendedDid < 0)
        amendedDid = model.addDevice(QStringLiteral("Amended"), QStringLiteral("127.0.0.9"));
    QVERIFY(amendedDid >= 0);
    frame->refreshGroupTables(true, true);
    bool shown = false;
    for (const PTZDevice &device : frame->devicePage()->shownDeviceList())
        shown |= device.did == amendedDid;
    QVERIFY(shown);
}

// ---- Layout size ----

void TestSystemPage::resolution_data()
{
    // pick is the index chosen in the list, questions the number of boxes expected and emitted the
    // number of change signals. In the "ok" row, picking 1 and answering yes gives one question,
    // 720 as the new size and one signal; in the "cancel" row the size stays 1080 and the list
    // goes back to entry 0.
    QTest::addColumn<int>("pick");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<int>("questions");
    QTest::addColumn<int>("resolutionAfter");
    QTest::addColumn<int>("emitted");
    QTest::newRow("same again") << 0 << true << 0 << 1080 << 0;
    QTest::newRow("cancel") << 1 << false << 1 << 1080 << 0;
    QTest::newRow("ok") << 1 << true << 1 << 720 << 1;
}

void TestSystemPage::resolution()
{
    QFETCH(int, pick);
    QFETCH(bool, answer);
    QFETCH(int, questions);
    QFETCH(int, resolutionAfter);
    QFETCH(int, emitted);
    // The global and the stored setting are set alike before the frame is made, so that the page
    // starts on entry 0 and a later difference can only come from the pick.
    appResolution = 1080;
    Util::writeSettingInt(QStringLiteral("Setting"), QStringLiteral("Resolution"), 1080);
    makeFrame();
    auto *combo = frame->findChild<QComboBox *>(QStringLiteral("comboResolution"));
    QVERIFY(combo);
    QCOMPARE(combo->currentIndex(), 0);
    QSignalSpy changed(frame, &StackedWidgetSetup::emitChangeAppResolution);
    boxes->yesNoAnswers = {answer};
    // The list already stands on entry 0, so setCurrentIndex(0) would emit nothing; the slot is
    // called directly to reach the case of the same size chosen again.
    if (pick == 0)
        QMetaObject::invokeMethod(frame, "changeAppResolution", Q_ARG(int, 0));
    else
        combo->setCurrentIndex(pick);
    // Several ticks of the box script, so that a box too many would have been noted before the
    // count is compared.
    QTest::qWait(50);
    QCOMPARE(boxes->seen.size(), questions);
    if (questions)
        QCOMPARE(
            boxes->summaries().first(),
            QStringLiteral("Adjust Resolution|Are you sure you want to adjust the resolution and reboot the "
                           "software?"));
    QCOMPARE(appResolution, resolutionAfter);
    QCOMPARE(Util::readSettingInt(QStringLiteral("Setting"), QStringLiteral("Resolution"), 0),
             resolutionAfter);
    QCOMPARE(changed.count(), emitted);
    QCOMPARE(combo->currentIndex(), resolutionAfter == 720 ? 1 : 0);
}

// The 1920 x 1080 layout on a screen whose available area is smaller than its
// main window is refused with a message that says why, before any question,
// and the 1280 x 720 layout stays; on a screen large enough it is asked for
// and taken. The area is that of the screen the page's window is on, not the
// primary screen's (here a smaller one).
void TestSystemPage::resolutionLargerThanTheScreen_data()
{
    // The layout needs 1920 x 1009. The row 1600 x 1200 has lines enough (1160) but is too narrow,
    // and the tall panel leaves 1000 lines, nine too few. With 1040 lines left it fits, and the
    // row with exactly 1920 x 1009 shows that equal is enough.
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QSize>("available");
    QTest::addColumn<bool>("taken");
    QTest::newRow("1280 x 720") << QSize(1280, 720) << QSize(1280, 680) << false;
    QTest::newRow("1920 x 1080 less a tall panel") << QSize(1920, 1080) << QSize(1920, 1000) << false;
    QTest::newRow("1600 x 1200") << QSize(1600, 1200) << QSize(1600, 1160) << false;
    QTest::newRow("1920 x 1080 less a panel") << QSize(1920, 1080) << QSize(1920, 1040) << true;
    QTest::newRow("exactly the main window") << QSize(1920, 1009) << QSize(1920, 1009) << true;
    QTest::newRow("2560 x 1440") << QSize(2560, 1440) << QSize(2560, 1400) << true;
}

// Starts from the small layout and asks for the large one, once for each screen size.
void TestSystemPage::resolutionLargerThanTheScreen()
{
    QFETCH(QSize, screen);
    QFETCH(QSize, available);
    QFETCH(bool, taken);
    // The offscreen primary screen is smaller than any row's.
    QVERIFY(QGuiApplication::primaryScreen()->availableGeometry().width() < 1280);
    // Placed at x = 4000, clear of the primary screen, with the free area starting 40 lines down
    // as under a panel at the top.
    auto *platformScreen =
        new SizedScreen(QRect(QPoint(4000, 0), screen), QRect(QPoint(4000, 40), available));
    QWindowSystemInterface::handleScreenAdded(platformScreen);
    // Also runs when a check fails and returns early. The frame has to go before its screen is
    // removed, and it is set to null because cleanup() deletes it again.
    const auto removeScreen = qScopeGuard([&] {
        delete frame;
        frame = nullptr;
        QWindowSystemInterface::handleScreenRemoved(platformScreen);
    });
    appResolution = 720;
    Util::writeSettingInt(QStringLiteral("Setting"), QStringLiteral("Resolution"), 720);
    makeFrame();
    // The page's window on that screen, as an operator's window would be.
    frame->move(QPoint(4010, 50));
    // windowHandle() is null until the native window exists, so the window is created before it is
    // put on the screen.
    frame->createWinId();
    frame->windowHandle()->setScreen(platformScreen->screen());
    QCOMPARE(frame->screen(), platformScreen->screen());
    auto *combo = frame->findChild<QComboBox *>(QStringLiteral("comboResolution"));
    QCOMPARE(combo->currentIndex(), 1);
    QSignalSpy changed(frame, &StackedWidgetSetup::emitChangeAppResolution);
    TestLogCapture capture;
    combo->setCurrentIndex(0);
    // No answer is queued, so the question of the rows to be taken gets OK; a refusal is a plain
    // message box and is closed with OK as well.
    QVERIFY(boxes->waitFor(1));
    const QString question = QStringLiteral(
        "Adjust Resolution|Are you sure you want to adjust the resolution and reboot the software?");
    const QString refusal =
        QStringLiteral("Adjust Resolution|The 1920 x 1080 layout needs a screen area of at "
                       "least 1920 x 1009; this screen offers %1 x %2. The 1280 x 720 "
                       "layout is kept.")
            .arg(available.width())
            .arg(available.height());
    // Comparing the whole list shows that a refusal is not followed by the question.
    QCOMPARE(boxes->summaries(), QStringList{taken ? question : refusal});
    QCOMPARE(appResolution, taken ? 1080 : 720);
    QCOMPARE(Util::readSettingInt(QStringLiteral("Setting"), QStringLiteral("Resolution"), 0),
             taken ? 1080 : 720);
    QCOMPARE(changed.count(), taken ? 1 : 0);
    // Entry 0 is the 1080 layout and entry 1 the 720 one, so a refusal must set the list back to
    // 1.
    QCOMPARE(combo->currentIndex(), taken ? 0 : 1);
    QCOMPARE(capture.matching(QStringLiteral("changeAppResolution] 1080 refused: screen area")).size(),
             taken ? 0 : 1);
}

// ---- Language ----

void TestSystemPage::language()
{
    makeFrame();
    auto *combo = frame->findChild<QComboBox *>(QStringLiteral("comboLanguageSelection"));
    auto *label = frame->findChild<QLabel *>(QStringLiteral("labelLanguage"));
    // The order matters beyond the display: the index of the entry is what is stored as the
    // language.
    QCOMPARE(combo->count(), 3);
    QCOMPARE(combo->itemText(0), QStringLiteral("English"));
    QCOMPARE(combo->itemText(1), QString::fromUtf8("繁體中文"));
    QCOMPARE(combo->itemText(2), QString::fromUtf8("한국어"));
    // No language chosen: English.
    QCOMPARE(combo->currentIndex(), 0);
    QCOMPARE(label->text(), QStringLiteral("Language Selection"));
    combo->setCurrentIndex(2);
    QCOMPARE(Util::readSettingInt(QStringLiteral("Setting"), QStringLiteral("Language"), -1), 2);
    // Polled, as the texts may be changed by events that are handled after the choice.
    QTRY_COMPARE_WITH_TIMEOUT(label->text(), QString::fromUtf8("언어 선택"), 10000);
    QCOMPARE(frame->findChild<QPushButton *>(QStringLiteral("btnUserManual"))->text(),
             QString::fromUtf8("읽기"));
    // Back to English for the other cases.
    combo->setCurrentIndex(0);
    QTRY_COMPARE_WITH_TIMEOUT(label->text(), QStringLiteral("Language Selection"), 10000);
}

void TestSystemPage::languageFilesMissing()
{
    QTemporaryDir empty;
    // The language list reads the translation files from the current folder, so an empty folder
    // has to be current before the frame is made. cleanup() goes back to the start folder.
    QDir::setCurrent(empty.path());
    TestLogCapture capture;
    makeFrame();
    auto *combo = frame->findChild<QComboBox *>(QStringLiteral("comboLanguageSelection"));
    for (int i = 0; i < 3; ++i)
        QVERIFY2(!combo->itemText(i).isEmpty(), qPrintable(QString::number(i)));
    // Without a translation file the entry falls back to the name that QLocale has for the
    // language.
    QCOMPARE(combo->itemText(2), QLocale(QStringLiteral("ko_KR")).nativeLanguageName());
    QCOMPARE(linesAt(capture, 3).filter(QStringLiteral("no ID_LANGUAGE")).size(), 3);
}

// ---- Serial controller ----

void TestSystemPage::controllerFailures_data()
{
    // The first row leaves the port unset, as init() removed it; the second names a path that does
    // not exist, so opening fails and the box repeats the port and speed from the settings.
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("text");
    QTest::newRow("no port") << QString()
                             << QStringLiteral("No Camera Controller Setting!\nDisable Camera Controller.");
    QTest::newRow("missing path") << QStringLiteral("/nonexistent/ttyNone")
                                  << QStringLiteral(
                                         "Open Camera Controller failed!\nPort=[/nonexistent/ttyNone]\n"
                                         "Speed=[9600]\nDisable Camera Controller.");
}

// Covers the two ways in which enabling fails before any reading starts. Both must end with the
// controller switched off, on the page and in the settings.
void TestSystemPage::controllerFailures()
{
    QFETCH(QString, port);
    QFETCH(QString, text);
    if (!port.isEmpty()) {
        Util::writeSettingString(QStringLiteral("PTZController"), QStringLiteral("Port"), port);
        Util::writeSettingInt(QStringLiteral("PTZController"), QStringLiteral("Speed"), 9600);
    }
    makeFrame();
    auto *combo = frame->findChild<QComboBox *>(QStringLiteral("comboBoxPTZController"));
    // Entry 0 is Enable and entry 1 Disable.
    QCOMPARE(combo->currentIndex(), 1);
    TestLogCapture capture;
    QMetaObject::invokeMethod(frame, "changePTZController", Q_ARG(int, 0));
    QVERIFY(boxes->waitFor(1));
    QCOMPARE(boxes->summaries(), QStringList{QStringLiteral("Error|") + text});
    QVERIFY(!boxes->seen.first().hadParent);
    // The default of -1 would show a missing key, so 0 proves that the page wrote the setting.
    QCOMPARE(Util::readSettingInt(QStringLiteral("PTZController"), QStringLiteral("Enable"), -1), 0);
    QCOMPARE(combo->currentIndex(), 1);
    QVERIFY(linesAt(capture, 4).contains(QStringLiteral("Change PTZController To [1]")));
}

// One end of the pair is the port the program opens; the test writes the controller's frames into
// the other end. The steps build on each other: enable, open again, device change, disable.
void TestSystemPage::controllerOnPseudoTerminal()
{
    SerialPtyPair pty;
    QVERIFY2(pty.start(), "socat pair");
    Util::writeSettingString(QStringLiteral("PTZController"), QStringLiteral("Port"), pty.devicePath());
    Util::writeSettingInt(QStringLiteral("PTZController"), QStringLiteral("Speed"), 9600);
    makeFrame();
    // The same shared handler that the page uses, so its state can be watched from outside. It
    // must be released at the end.
    PTZControllerHandler *handler = TemplateUtil<PTZControllerHandler>::acquireInstantiate();
    // Pan-tilt frames arrive as commands with parameters.
    QSignalSpy commands(handler, &PTZControllerHandler::replyControllerCmdList);
    // Must return without a box, although reading may begin a moment later; that is why
    // isReading() is polled.
    QMetaObject::invokeMethod(frame, "changePTZController", Q_ARG(int, 0));
    QCOMPARE(boxes->seen.size(), 0);
    QCOMPARE(Util::readSettingInt(QStringLiteral("PTZController"), QStringLiteral("Enable"), -1), 1);
    QTRY_VERIFY_WITH_TIMEOUT(handler->isReading(), 10000);
    QVERIFY(handler->isReplyEnabled());
    QCOMPARE(handler->portName(), pty.devicePath());
    // The controller's pan-tilt frame reaches the program.
    QVERIFY(pty.write(QByteArray::fromHex("810106010c0a0301ff")));
    QTRY_VERIFY_WITH_TIMEOUT(commands.count() >= 1, 10000);

    // Again with the same port and speed: the session goes on, replies back on.
    handler->setReplyEnabled(false);
    frame->openPTZController();
    QVERIFY(handler->isReading());
    QVERIFY(handler->isReplyEnabled());
    QCOMPARE(boxes->seen.size(), 0);
    // One frame may already have led to more than one command, so the test asks for more than
    // before instead of for a fixed number.
    const int before = commands.count();
    QVERIFY(pty.write(QByteArray::fromHex("810106010c0a0303ff")));
    QTRY_VERIFY_WITH_TIMEOUT(commands.count() > before, 10000);

    // A device change with the terminal still there changes nothing.
    frame->handleWMDeviceChange(0, 0);
    QVERIFY(handler->isReading());
    QCOMPARE(boxes->seen.size(), 0);

    // Disable: reading ends.
    QMetaObject::invokeMethod(frame, "changePTZController", Q_ARG(int, 1));
    QTRY_VERIFY_WITH_TIMEOUT(!handler->isReading(), 10000);
    QVERIFY(!handler->isReplyEnabled());
    TemplateUtil<PTZControllerHandler>::release(handler);
}

// Covers a port name that disappears, first while the setting dialog is open and then without it.
// In the first part the error has to wait until the dialog is closed; in the second it follows the
// device change.
void TestSystemPage::controllerPortRemoved()
{
    SerialPtyPair pty;
    QVERIFY2(pty.start(), "socat pair");
    const QString path = pty.devicePath();
    Util::writeSettingString(QStringLiteral("PTZController"), QStringLiteral("Port"), path);
    Util::writeSettingInt(QStringLiteral("PTZController"), QStringLiteral("Speed"), 9600);
    makeFrame();
    PTZControllerHandler *handler = TemplateUtil<PTZControllerHandler>::acquireInstantiate();
    QMetaObject::invokeMethod(frame, "changePTZController", Q_ARG(int, 0));
    QTRY_VERIFY_WITH_TIMEOUT(handler->isReading(), 10000);

    // Gone from the system's names while the setting dialog is open (its
    // terminal lives on, so only a device change can tell): the ports are
    // listed again only.
    QVERIFY(QFile::remove(path));
    // The dialog gets an empty port list, so the ports of the machine that runs the test do not
    // matter. The lister is static and is put back at the end.
    DialogPTZControllerSetting::setPortLister([] { return QList<DialogPTZControllerSetting::PortEntry>{}; });
    bool dialogSeen = false;
    TestLogCapture capture;
    // Queued before the dialog is opened, because the call that opens it returns only after the
    // dialog is closed. The lambda runs inside the dialog's event loop and has to close it.
    QTimer::singleShot(0, frame, [&] {
        QTRY_VERIFY_WITH_TIMEOUT(frame->systemPage()->serialController()->settingDialog() != nullptr, 10000);
        dialogSeen = true;
        frame->handleWMDeviceChange(0, 0);
        // Nothing was reopened or reported while the dialog is open.
        QCOMPARE(boxes->seen.size(), 0);
        frame->systemPage()->serialController()->settingDialog()->reject();
    });
    // The box scripts do not touch the setting dialog; it is closed above.
    QMetaObject::invokeMethod(frame, "handlePTZControllerSetting");
    // Checks inside the lambda return from the lambda alone, so this flag is needed to show that
    // it got as far as the dialog.
    QVERIFY(dialogSeen);
    QVERIFY(linesAt(capture, 3).contains(QStringLiteral("Can't find setting Port=[%1]").arg(path)));
    // After the dialog the controller is opened again from the settings: the
    // port is gone, so it reports and disables.
    QVERIFY(boxes->waitFor(1));
    QVERIFY(boxes->summaries().first().startsWith(QStringLiteral("Error|Open Camera Controller failed!")));
    QCOMPARE(Util::readSettingInt(QStringLiteral("PTZController"), QStringLiteral("Enable"), -1), 0);

    // Enabled on a port that then goes away, no dialog open: missing, stopped, reported.
    SerialPtyPair second;
    QVERIFY(second.start());
    Util::writeSettingString(QStringLiteral("PTZController"), QStringLiteral("Port"), second.devicePath());
    QMetaObject::invokeMethod(frame, "changePTZController", Q_ARG(int, 0));
    QTRY_VERIFY_WITH_TIMEOUT(handler->isReading(), 10000);
    const QString secondPath = second.devicePath();
    QVERIFY(QFile::remove(secondPath));
    // Drops the lines of the first part, so that those found below come from the second port.
    capture.clear();
    frame->handleWMDeviceChange(0, 0);
    QVERIFY(linesAt(capture, 3).contains(QStringLiteral("Can't find setting Port=[%1]").arg(secondPath)));
    QVERIFY(linesAt(capture, 4).contains(QStringLiteral("[StackedWidgetSetup::handleWMDeviceChange]")));
    QTRY_VERIFY_WITH_TIMEOUT(!handler->isReading(), 10000);
    // The count is a total: the box of the first part is number one, this one is number two.
    QVERIFY(boxes->waitFor(2));
    QCOMPARE(boxes->summaries().at(1),
             QStringLiteral("Error|Open Camera Controller failed!\nPort=[%1]\nSpeed=[9600]\nDisable Camera "
                            "Controller.")
                 .arg(secondPath));
    QCOMPARE(frame->findChild<QComboBox *>(QStringLiteral("comboBoxPTZController"))->currentIndex(), 1);
    DialogPTZControllerSetting::setPortLister({});
    TemplateUtil<PTZControllerHandler>::release(handler);
}

// The terminal of an enabled controller ends under the running program: one
// box names the port and says why, the page shows the controller switched off
// and the settings keep it off; when the port is back the operator enables it
// again and the controller's frames reach the program.
void TestSystemPage::controllerPortLost()
{
    // The window is really shown in this test and the entries are clicked, so the path from the
    // operator's choice to the port is covered and not just the slot.
    SerialPtyPair pty;
    QVERIFY2(pty.start(), "socat pair");
    const QString path = pty.devicePath();
    Util::writeSettingString(QStringLiteral("PTZController"), QStringLiteral("Port"), path);
    Util::writeSettingInt(QStringLiteral("PTZController"), QStringLiteral("Speed"), 9600);
    makeFrame();
    // The system page is the third widget of the stack.
    frame->setCurrentIndex(2);
    frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(frame));
    PTZControllerHandler *handler = TemplateUtil<PTZControllerHandler>::acquireInstantiate();
    // Releases the shared handler on each way out of the test, also when a check fails.
    const auto release = qScopeGuard([&handler] { TemplateUtil<PTZControllerHandler>::release(handler); });
    QSignalSpy commands(handler, &PTZControllerHandler::replyControllerCmdList);
    auto *choice = frame->findChild<QComboBox *>(QStringLiteral("comboBoxPTZController"));
    QVERIFY(choice->isVisible());
    QCOMPARE(choice->currentText(), QStringLiteral("Disable"));
    QVERIFY(pickItem(choice, 0));
    QCOMPARE(choice->currentText(), QStringLiteral("Enable"));
    QTRY_VERIFY_WITH_TIMEOUT(handler->isReading(), 10000);
    QVERIFY(pty.write(QByteArray::fromHex("810106010c0a0301ff")));
    QTRY_VERIFY_WITH_TIMEOUT(commands.count() >= 1, 10000);
    QCOMPARE(boxes->seen.size(), 0);

    TestLogCapture capture;
    // Unlike removing the name, this ends the terminal itself, so the handler notices the loss by
    // reading and no device change is needed.
    pty.stop();
    QVERIFY(boxes->waitFor(1));
    QCOMPARE(boxes->summaries(),
             QStringList{QStringLiteral("Error|Camera Controller port lost!\nPort=[%1]\nThe device was unplugged "
                                        "or closed.\nDisable Camera Controller.")
                             .arg(path)});
    QVERIFY(!boxes->seen.first().hadParent);
    QCOMPARE(choice->currentText(), QStringLiteral("Disable"));
    QCOMPARE(Util::readSettingInt(QStringLiteral("PTZController"), QStringLiteral("Enable"), -1), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!handler->isReading(), 10000);
    QVERIFY(!handler->isReplyEnabled());
    QVERIFY(linesAt(capture, 3).contains(
        QStringLiteral("SerialControllerSetup::handlePortLost ; port=[%1] lost, camera controller disabled")
            .arg(path)));
    // The device change that follows an unplugged adapter tells nothing more.
    frame->handleWMDeviceChange(0, 0);
    // Still one box: the controller was switched off when the loss was noticed, so the device
    // change finds nothing left to report.
    QCOMPARE(boxes->seen.size(), 1);

    // The port back at the same place: off until the operator enables it.
    QVERIFY2(pty.start(), "socat pair again");
    // The port being back does not start the reading; the operator has to choose Enable again.
    QVERIFY(!handler->isReading());
    QCOMPARE(choice->currentText(), QStringLiteral("Disable"));
    QVERIFY(pickItem(choice, 0));
    QCOMPARE(choice->currentText(), QStringLiteral("Enable"));
    QTRY_VERIFY_WITH_TIMEOUT(handler->isReading(), 10000);
    const int before = commands.count();
    QVERIFY(pty.write(QByteArray::fromHex("810106010c0a0303ff")));
    QTRY_VERIFY_WITH_TIMEOUT(commands.count() > before, 10000);
    QCOMPARE(boxes->seen.size(), 1);
    QCOMPARE(Util::readSettingInt(QStringLiteral("PTZController"), QStringLiteral("Enable"), -1), 1);
}

// ---- Snapshot folder ----

void TestSystemPage::snapshotFolder()
{
    makeFrame();
    // Takes the frame's requests and keeps them, so it has to exist before the first folder is
    // chosen.
    SetupRequestResponder responder(frame);
    auto *edit = frame->findChild<QLineEdit *>(QStringLiteral("lineEditSnapshotFolder"));
    const QString defaultFolder =
        QStandardPaths::standardLocations(QStandardPaths::DocumentsLocation).value(0) +
        QStringLiteral("/Braxel/Vantiro/Picture/");
    // Removed first, so that finding the folder afterwards proves that opening the dialog created
    // it.
    QDir(defaultFolder).removeRecursively();
    // Cancelled: nothing sent, the default folder exists now.
    boxes->folderAnswer.clear();
    QMetaObject::invokeMethod(frame, "setSnapshotFolder");
    QCOMPARE(boxes->folderDialogs, 1);
    QCOMPARE(responder.requestCount(), 0);
    QVERIFY(QFileInfo(defaultFolder).isDir());
    // A folder chosen: one account request with it.
    QTemporaryDir chosen;
    boxes->folderAnswer = chosen.path();
    QMetaObject::invokeMethod(frame, "setSnapshotFolder");
    // The count is still a total, so 1 means that the cancelled dialog sent nothing and the chosen
    // folder was sent once.
    QCOMPARE(responder.requestCount(), 1);
    const SetupRequestResponder::Request request = responder.requests().first();
    QCOMPARE(request.msg.wndUid, 21);
    QCOMPARE(request.msg.msgType, 4);
    QCOMPARE(request.msg.subMsgType, 1);
    // The request carries the logged-in administrator, so the folder is stored for that account
    // and no other.
    QCOMPARE(request.account.aid, 1);
    QCOMPARE(request.account.userName, QStringLiteral("admin"));
    QCOMPARE(request.account.snapshotFolder, chosen.path());
    QCOMPARE(edit->text(), chosen.path());
}

// The field shows the whole folder, from its leading "/", in each language's
// font and layout: nothing of it scrolled out of sight.
void TestSystemPage::snapshotFolderShowsTheWholePath_data()
{
    QTest::addColumn<int>("language");
    QTest::addColumn<int>("resolution");
    QTest::addColumn<QString>("path");
    const QString demo = QStringLiteral("/run/user/1000/braxel-demo-1000/Documents/Braxel/Vantiro/Picture");
    const QString home = QStringLiteral("/home/operator/Documents/Braxel/Vantiro/Picture");
    // Three languages, two layouts and two paths give twelve rows, with names such as "0 1080
    // demo". Languages are given by their place in the list.
    for (int language : {0, 1, 2}) {
        for (int resolution : {1080, 720}) {
            const QString name = QStringLiteral("%1 %2 ").arg(language).arg(resolution);
            QTest::newRow(qPrintable(name + QStringLiteral("demo"))) << language << resolution << demo;
            QTest::newRow(qPrintable(name + QStringLiteral("home"))) << language << resolution << home;
        }
    }
}

// Finds out whether the text was scrolled by asking the field which character lies under each
// pixel, once as first shown and once with the cursor at either end.
void TestSystemPage::snapshotFolderShowsTheWholePath()
{
    QFETCH(int, language);
    QFETCH(int, resolution);
    QFETCH(QString, path);
    appResolution = resolution;
    makeFrame();
    frame->resize(resolution == 1080 ? QSize(1840, 860) : QSize(1226, 572));
    frame->setCurrentIndex(2);
    frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(frame));
    auto *languages = frame->findChild<QComboBox *>(QStringLiteral("comboLanguageSelection"));
    auto *edit = frame->findChild<QLineEdit *>(QStringLiteral("lineEditSnapshotFolder"));
    auto *caption = frame->findChild<QLabel *>(QStringLiteral("labelSnapshotFolder"));
    const QString english = caption->text();
    languages->setCurrentIndex(language);
    // For English the caption does not change, so waiting for another text would run into the
    // timeout.
    if (language != 0)
        QTRY_VERIFY_WITH_TIMEOUT(caption->text() != english, 10000);
    // As the main page gives it the logged-in account's folder.
    frame->setSnapshotFolderText(path);
    QCoreApplication::processEvents();
    QCOMPARE(edit->text(), path);
    // Which place of the text lies under each pixel of the field, as drawn.
    const auto places = [edit] {
        // QLineEdit works out its horizontal scrolling when it paints, so the field is painted
        // before its positions are asked for.
        edit->grab();
        QVector<int> under;
        for (int x = 0; x < edit->width(); ++x)
            under << edit->cursorPositionAt(QPoint(x, edit->height() / 2));
        return under;
    };
    const QVector<int> shown = places();
    edit->setCursorPosition(0);
    const QVector<int> fromStart = places();
    // If the path were wider than the field, putting the cursor at the end would scroll the text,
    // and this sample would differ from the one taken at the start.
    edit->setCursorPosition(path.size());
    const QVector<int> toEnd = places();
    // Shown from its first character, and its end needs no scrolling either:
    // the whole path lies in the field.
    QVERIFY(shown == fromStart);
    QVERIFY(toEnd == fromStart);
    // The leftmost pixel lies at place 0 and the rightmost behind the last character, so both ends
    // of the path are in view.
    QCOMPARE(fromStart.first(), 0);
    QCOMPARE(fromStart.last(), path.size());
    QVERIFY(edit->geometry().right() <
            frame->findChild<QToolButton *>(QStringLiteral("toolButtonSnapshotFolder"))->geometry().left());
    QCOMPARE(edit->toolTip(), path);
}

// A path longer than the page can show keeps the field, its button and the
// page within the window: it shows from its start, and whole in the tool tip.
void TestSystemPage::snapshotFolderLongerThanThePage_data()
{
    QTest::addColumn<int>("resolution");
    QTest::newRow("1080") << 1080;
    QTest::newRow("720") << 720;
}

// Uses a path that can't fit in either layout and checks that the window does not grow for it.
void TestSystemPage::snapshotFolderLongerThanThePage()
{
    QFETCH(int, resolution);
    appResolution = resolution;
    makeFrame();
    const QSize size = resolution == 1080 ? QSize(1840, 860) : QSize(1226, 572);
    frame->resize(size);
    frame->setCurrentIndex(2);
    frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(frame));
    auto *edit = frame->findChild<QLineEdit *>(QStringLiteral("lineEditSnapshotFolder"));
    auto *button = frame->findChild<QToolButton *>(QStringLiteral("toolButtonSnapshotFolder"));
    QString path = QStringLiteral("/mnt/shared-recordings");
    // Adds folders until the path has at least 400 characters, and puts the length so far into
    // each name to keep them different: the start has 22 characters, so the first added part ends
    // in 22 and the next one in 43.
    while (path.size() < 400)
        path += QStringLiteral("/Operating Theatre %1").arg(path.size());
    frame->setSnapshotFolderText(path);
    QCoreApplication::processEvents();
    // A field that asked for the width of its text would raise the smallest width of the whole
    // window above the layout's size.
    QVERIFY2(frame->minimumSizeHint().width() <= size.width(), qPrintable(QString::number(frame->minimumSizeHint().width())));
    QCOMPARE(frame->size(), size);
    // The button's own geometry is relative to its parent, so it is mapped to the frame before the
    // two are compared.
    const QRect buttonOnFrame(button->mapTo(frame, QPoint()), button->size());
    QVERIFY2(frame->rect().contains(buttonOnFrame), qPrintable(QStringLiteral("button at %1, %2 wide")
                                                                   .arg(buttonOnFrame.x())
                                                                   .arg(buttonOnFrame.width())));
    QVERIFY(edit->geometry().right() < button->geometry().left());
    edit->grab();
    // Place 0 under the second pixel shows that the text starts at its beginning and is cut off at
    // its end.
    QCOMPARE(edit->cursorPositionAt(QPoint(1, edit->height() / 2)), 0);
    QCOMPARE(edit->toolTip(), path);
}

// A folder someone named with markup, as the operator reads its path in the
// field's tool tip: its characters, never a heading or a picture, in letters
// that stand out from the tool tip's ground.
void TestSystemPage::snapshotFolderToolTipShowsCharacters()
{
    makeFrame();
    frame->setCurrentIndex(2);
    frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(frame));
    auto *edit = frame->findChild<QLineEdit *>(QStringLiteral("lineEditSnapshotFolder"));
    // Holds a heading, a picture and an escaped character. Shown as rich text, the tool tip would
    // lose the tags and turn the last part into a plain ampersand, so the text read back would
    // differ from the path.
    const QString path = QStringLiteral("/srv/<h1>Shots</h1>/<img src=x>&amp;");
    frame->setSnapshotFolderText(path);
    QCoreApplication::processEvents();
    QCOMPARE(edit->text(), path);
    ToolTipLook::askFor(edit);
    QTRY_VERIFY_WITH_TIMEOUT(ToolTipLook::shown(), 10000);
    QCOMPARE(ToolTipLook::readText(ToolTipLook::shown()), path);
    // Its letters stand out from its ground as a tool tip's should.
    QLabel *tip = ToolTipLook::shown();
    const double ratio = ToolTipLook::contrast(tip->grab().toImage(), tip->contentsRect());
    QVERIFY2(ratio >= 7, qPrintable(QStringLiteral("contrast %1").arg(ratio)));
    // The tool tip belongs to the whole application, so it is taken away before the next test.
    QToolTip::hideText();
}

// ---- Supported-model list ----

void TestSystemPage::supportList_data()
{
    // The text is compared by its beginning, since the lines after the blank line name what is
    // missing. The last column tells whether the list in use must become the downloaded one; in
    // the other rows it must stay as it was, byte for byte.
    QTest::addColumn<int>("kind"); // 0 complete, 1 one family missing, 2 404, 3 truncated, 4 2 MiB
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("textStart");
    QTest::addColumn<bool>("replaced");
    QTest::newRow("complete") << 0 << "Update"
                              << "Update successfully." << true;
    QTest::newRow("one family missing") << 1 << "Warning"
                                        << "Failed to parse supported camera list.\n\n"
                                        << false;
    QTest::newRow("404") << 2 << "Warning" << NetworkWarning << false;
    QTest::newRow("truncated") << 3 << "Warning"
                               << "Failed to parse supported camera list.\n\n"
                               << false;
    QTest::newRow("2 MiB") << 4 << "Warning"
                           << "Failed to parse supported camera list." << false;
}

// Whatever the server sends, the update must end with one box, no pending download and no leftover
// file beside the list. Kind 2 sets up nothing on the server, which is how it comes to answer with
// 404.
void TestSystemPage::supportList()
{
    QFETCH(int, kind);
    QFETCH(QString, title);
    QFETCH(QString, textStart);
    QFETCH(bool, replaced);
    FileServerDouble server;
    QVERIFY(server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    const QString path = QStringLiteral("/VizUD/SW/SupportModelList.cfg");
    const QByteArray complete = modelList();
    if (kind == 0) {
        server.addFile(path, complete);
    } else if (kind == 1) {
        // The family left out is the one that the box must name as sw70; the check further down
        // depends on this index.
        server.addFile(path, modelList(6));
    } else if (kind == 3) {
        // The connection ends in the middle of the list (no length announced).
        server.addRoute("GET", path, [complete](const HttpRequest &) {
            HttpResponse response = HttpResponse::text(complete.left(complete.size() / 3));
            // Without an announced length the client takes the end of the connection as the end of
            // the list. The transfer looks complete, and the cut can be found only in the content.
            response.omitContentLength = true;
            response.closeAfter = true;
            return response;
        });
    } else if (kind == 4) {
        // All families are in this answer, followed by 2097152 bytes of filler, and it must still
        // be refused.
        server.addFile(path, complete + QByteArray(2 * 1024 * 1024, '#'));
    }
    Util::writeSettingString(QStringLiteral("Server"), QStringLiteral("DownloadUrl"), server.baseUrl() + "/");
    // The list in use before the update.
    const QByteArray old = modelList() + "; the old list\n";
    QVERIFY(writeFile(SupportListDownload::path(), old));
    makeFrame();
    // Before the capture starts, so that writing the rows for the first time is not counted as an
    // update.
    showOneDevice();
    TestLogCapture capture;
    QMetaObject::invokeMethod(frame, "updataSupportList");
    QVERIFY(boxes->waitFor(1));
    QCOMPARE(boxes->seen.first().title, title);
    QVERIFY2(boxes->seen.first().text.startsWith(textStart), qPrintable(boxes->seen.first().text));
    QVERIFY(!boxes->seen.first().hadParent);
    if (kind == 1) {
        QVERIFY(boxes->seen.first().text.contains(QStringLiteral("Failed to parse  sw70 Model!\n")));
        QVERIFY(!boxes->seen.first().text.contains(QStringLiteral("ks10")));
    }
    QCOMPARE(readAll(SupportListDownload::path()), replaced ? complete : old);
    // The download is kept under a second name until it is accepted, and that file must be gone
    // after a failure as well.
    QVERIFY(!QFile::exists(SupportListDownload::path() + QStringLiteral(".download")));
    // A new list is shown in the device rows at once.
    QCOMPARE(amendedRows(capture), replaced ? 1 : 0);
    // One request; Qt's HTTP client may send a GET again itself when the
    // server closes the connection (the cut-off row).
    if (kind == 3)
        QVERIFY(server.requestCount() == 1 || server.requestCount() == 2);
    else
        QCOMPARE(server.requestCount(), 1);
    // The address was stored with a slash at its end, so an unchanged path shows that the slash is
    // not doubled.
    QCOMPARE(server.lastRequest().path, path);
    QVERIFY(!frame->systemPage()->supportList()->isPending());
}

// Two cases of an answer that comes too late: after the time limit, and after a second request has
// taken the place of the first. In both, the late answer must not write the list or bring up a
// box.
void TestSystemPage::supportListTimeoutAndRepeat()
{
    FileServerDouble server;
    QVERIFY(server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    const QString path = QStringLiteral("/VizUD/SW/SupportModelList.cfg");
    const QByteArray complete = modelList();
    server.addFile(path, complete);
    Util::writeSettingString(QStringLiteral("Server"), QStringLiteral("DownloadUrl"), server.baseUrl());
    const QByteArray old = modelList() + "; the old list\n";
    QVERIFY(writeFile(SupportListDownload::path(), old));
    makeFrame();

    // Silence: a non-modal warning on the page; the late answer changes nothing.
    HttpFault slow = HttpFault::delay(path, 1500);
    // The delay holds for one request, so the requests made later in this test are not slowed by
    // it.
    slow.times = 1;
    server.addFault(slow);
    // 200 ms against an answer that takes 1500 ms: the warning comes long before the answer does.
    frame->systemPage()->supportList()->setTimeoutMs(200);
    QMetaObject::invokeMethod(frame, "updataSupportList");
    QVERIFY(boxes->waitFor(1));
    QCOMPARE(boxes->summaries().first(), QStringLiteral("Warning|") + NetworkWarning);
    QVERIFY(!boxes->seen.first().modal);
    QVERIFY(boxes->seen.first().hadParent);
    QVERIFY(!frame->systemPage()->supportList()->isPending());
    // Longer than the 1500 ms of the delayed answer, so it has arrived, or would have, before the
    // box and the list are checked.
    QTest::qWait(1800);
    QCOMPARE(boxes->seen.size(), 1);
    QCOMPARE(readAll(SupportListDownload::path()), old);

    // Twice within the guard: only the second answer is used.
    frame->systemPage()->supportList()->setTimeoutMs(10000);
    HttpFault first = HttpFault::delay(path, 800);
    first.times = 1;
    server.addFault(first);
    showOneDevice();
    TestLogCapture capture;
    QMetaObject::invokeMethod(frame, "updataSupportList");
    // The request that timed out was the first, so the second is the delayed one of this pair.
    // Waiting for it makes sure that it is under way when the update is asked for again.
    QVERIFY(server.waitForRequestCount(2, 10000));
    QMetaObject::invokeMethod(frame, "updataSupportList");
    QVERIFY(boxes->waitFor(2));
    // Outlasts the 800 ms of the delayed answer, so a second box or a second rewriting of the rows
    // would show in the checks below.
    QTest::qWait(1200);
    QCOMPARE(boxes->summaries().mid(1), QStringList{QStringLiteral("Update|Update successfully.")});
    QCOMPARE(amendedRows(capture), 1);
    QCOMPARE(readAll(SupportListDownload::path()), complete);
}

// Shows the effect of a new model list beyond the file: a camera known to the frame is contacted
// again after a successful update.
void TestSystemPage::supportListRequeriesCameras()
{
    auto camera = CgiTestKit::startCamera(QStringLiteral("BX-H400"), 40);
    QVERIFY(camera);
    FileServerDouble server;
    QVERIFY(server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    server.addFile(QStringLiteral("/VizUD/SW/SupportModelList.cfg"), modelList());
    Util::writeSettingString(QStringLiteral("Server"), QStringLiteral("DownloadUrl"), server.baseUrl());
    makeFrame();
    PTZDevice on = CgiTestKit::deviceFor(*camera, 7);
    on.status = 1;
    on.authStatus = 0;
    // A copy of the first device that differs in its id and in being switched off.
    PTZDevice off = on;
    off.did = 8;
    off.status = 0;
    frame->modifyDeviceData(EditAdd, on);
    frame->modifyDeviceData(EditAdd, off);
    // Adding the devices may already have caused requests, so those are dropped before the update.
    camera->http()->clearRequests();
    // Requests go out only while an operator is logged in.
    mainPageActive = true;
    QMetaObject::invokeMethod(frame, "updataSupportList");
    QVERIFY(boxes->waitFor(1));
    QCOMPARE(boxes->summaries().first(), QStringLiteral("Update|Update successfully."));
    // The camera that is on and not yet authorized is asked again.
    QVERIFY(camera->http()->waitForRequestCount(1, 10000));
    // A global of the program; it is put back before the last check, so that a failure there does
    // not leave it on for later tests.
    mainPageActive = false;
    QVERIFY(camera->http()->lastRequest().path.contains(QStringLiteral("cgi")));
}

void TestSystemPage::supportListNotConfigured()
{
    // init() has removed the whole Server group, so there is no address to ask.
    makeFrame();
    TestLogCapture capture;
    QMetaObject::invokeMethod(frame, "updataSupportList");
    QVERIFY(boxes->waitFor(1));
    // Nothing was sent: the box names the missing setting and its file, not the network.
    QCOMPARE(boxes->summaries().first(),
             QStringLiteral(
                 "Warning|No download server is set. While Vantiro is not running, enter its address as "
                 "DownloadUrl in the [Server] section of %1.")
                 .arg(Util::getSystemSettingPath()));
    QCOMPARE(linesAt(capture, 3).filter(QStringLiteral("DownloadUrl")).size(), 1);
}

void TestSystemPage::manualMissing_data()
{
    // The %1 stands for the path of the settings file, which is known only at run time and is
    // filled in by the test.
    QTest::addColumn<bool>("serviceServer");
    QTest::addColumn<QString>("text");
    QTest::newRow("no service server")
        << false
        << QStringLiteral(
               "The user manual is missing and no service server is set to fetch it. While Vantiro is not "
               "running, enter its address as ServiceUrl in the [Server] section of %1.");
    QTest::newRow("service server set") << true << QStringLiteral("File is not existed.");
}

// Covers the worst case for the manual: there is none, the built-in copy can't be stored, and the
// server has no file to give. The wording depends on whether a service server is set.
void TestSystemPage::manualMissing()
{
    QFETCH(bool, serviceServer);
    QFETCH(QString, text);
    // A file where the manual folder belongs: no manual can be stored or copied.
    const QString folder = UserManualFiles::userManualFolder();
    QDir(folder).removeRecursively();
    // The folder path ends in a slash; without it the path names a plain file, and a folder of
    // that name can't be created while the file is there.
    QVERIFY(writeFile(folder.chopped(1), "not a folder"));
    FileServerDouble server;
    QVERIFY(server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    Util::writeSettingString(QStringLiteral("Server"), QStringLiteral("ServiceUrl"),
                             serviceServer ? server.baseUrl() : QString());
    UrlCatcher catcher;
    // The handler is registered for the whole process under the "file" scheme and points to a
    // local object, so it has to be taken out again before the test ends.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    makeFrame();
    // With an empty launcher the opener goes through the desktop services, where the catcher would
    // see the address.
    frame->systemPage()->manualOpener()->setLauncher(QString());
    QMetaObject::invokeMethod(frame, "handleShowUserManual");
    QVERIFY(boxes->waitFor(1));
    QCOMPARE(boxes->summaries().first(), QStringLiteral("Error|") + text.arg(Util::getSystemSettingPath()));
    QVERIFY(catcher.opened.isEmpty());
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    // The later manual tests need a real folder at this place.
    QFile::remove(folder.chopped(1));
}

// ---- User manual ----

void TestSystemPage::manualDownload_data()
{
    // The file name the server sends decides what happens. A dated name is taken if it is later
    // than the manual in use, a folder part is cut off, so "../x.pdf" becomes "x.pdf", and a name
    // that is not a PDF or comes only in the encoded form is refused.
    QTest::addColumn<QByteArray>("disposition");
    QTest::addColumn<QString>("written"); // file name, or empty: nothing written
    QTest::newRow("later") << QByteArray("attachment; filename=Vantiro_UM_EN_2030.01.01.pdf")
                           << "Vantiro_UM_EN_2030.01.01.pdf";
    QTest::newRow("earlier") << QByteArray("attachment; filename=Vantiro_UM_EN_2020.01.01.pdf") << "";
    QTest::newRow("folder part") << QByteArray("attachment; filename=../x.pdf") << "x.pdf";
    QTest::newRow("quoted") << QByteArray("attachment; filename=\"q.pdf\"; size=12") << "q.pdf";
    QTest::newRow("not a pdf") << QByteArray("attachment; filename=a.exe") << "";
    QTest::newRow("encoded only") << QByteArray("attachment; filename*=UTF-8''a.pdf") << "";
}

// The download is started by the page itself, without a click, so the server and the settings have
// to be ready before the frame is made.
void TestSystemPage::manualDownload()
{
    QFETCH(QByteArray, disposition);
    QFETCH(QString, written);
    QDir(UserManualFiles::userManualFolder()).removeRecursively();
    // Clears the name left by an earlier row, as it would count as the manual in use.
    Util::writeSettingString(QStringLiteral("UserManual"), QStringLiteral("LastFileName"), QString());
    FileServerDouble server;
    QVERIFY(server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    const QByteArray pdf = "%PDF-1.4 the downloaded manual";
    server.addRoute("GET", QStringLiteral("/DownloadFile.aspx"), [pdf, disposition](const HttpRequest &) {
        HttpResponse response;
        response.contentType = "application/pdf";
        response.headers.append({QByteArray("Content-Disposition"), disposition});
        response.body = pdf;
        return response;
    });
    Util::writeSettingString(QStringLiteral("Server"), QStringLiteral("ServiceUrl"), server.baseUrl());
    Util::writeSettingString(QStringLiteral("Server"), QStringLiteral("ManualDocumentId"),
                             QStringLiteral("4711"));
    makeFrame();
    TestLogCapture capture;
    // The download a second after construction.
    QVERIFY(server.waitForRequestCount(1, 10000));
    const HttpRequest request = server.lastRequest();
    QCOMPARE(request.path, QStringLiteral("/DownloadFile.aspx"));
    // The number is the document id taken from the settings above.
    QCOMPARE(request.query, QStringLiteral("n=4711&t=ServiceDownload"));
    // The request reaching the server is not the end of the download; this gives the page time to
    // store or refuse the answer, which matters most in the rows where nothing may be written.
    QTest::qWait(300);
    const QStringList files = QDir(UserManualFiles::userManualFolder()).entryList(QDir::Files);
    if (written.isEmpty()) {
        // With a refused download the folder holds the program's own manual and no other file.
        QCOMPARE(files, QStringList{frame->systemPage()->manual()->defaultUserManualName()});
        QCOMPARE(frame->systemPage()->manual()->currentUserManualName(),
                 frame->systemPage()->manual()->defaultUserManualName());
        if (disposition.contains("a.exe"))
            QCOMPARE(linesAt(capture, 3).filter(QStringLiteral("manual file name refused")).size(), 1);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(UserManualFiles::userManualFolder() + written), 10000);
        QCOMPARE(readAll(UserManualFiles::userManualFolder() + written), pdf);
        QCOMPARE(
            Util::readSettingString(QStringLiteral("UserManual"), QStringLiteral("LastFileName"), QString()),
            written);
        QCOMPARE(frame->systemPage()->manual()->currentUserManualName(), written);
    }
    // Nothing outside the manual folder.
    QVERIFY(!QFile::exists(QFileInfo(UserManualFiles::userManualFolder() + "../x.pdf").absoluteFilePath()));
}

// Follows the manual folder through a start and two uses of Read, the second after the file in use
// was deleted.
void TestSystemPage::manualFolderAtStartAndRead()
{
    const QString folder = UserManualFiles::userManualFolder();
    QDir(folder).removeRecursively();
    QVERIFY(writeFile(folder + "Vantiro_UM_EN_2030.01.01.pdf", "%PDF newer"));
    QVERIFY(writeFile(folder + "Vantiro_UM_EN_2022.06.06.pdf", "%PDF older"));
    QVERIFY(writeFile(folder + "leftover.txt", "x"));
    // This setting, and not the folder's content alone, says which manual was in use last.
    Util::writeSettingString(QStringLiteral("UserManual"), QStringLiteral("LastFileName"),
                             QStringLiteral("Vantiro_UM_EN_2030.01.01.pdf"));
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    makeFrame();
    // Opened through the desktop services (and their handler above).
    frame->systemPage()->manualOpener()->setLauncher(QString());
    // Next start: only the manual in use stays.
    QCOMPARE(QDir(folder).entryList(QDir::Files),
             QStringList{QStringLiteral("Vantiro_UM_EN_2030.01.01.pdf")});
    QMetaObject::invokeMethod(frame, "handleShowUserManual");
    QCOMPARE(catcher.opened,
             QList<QUrl>{QUrl::fromLocalFile(folder.chopped(1) + "/Vantiro_UM_EN_2030.01.01.pdf")});
    // Deleted by hand: "Read" copies the built-in manual and opens it.
    QVERIFY(QFile::remove(folder + "Vantiro_UM_EN_2030.01.01.pdf"));
    QMetaObject::invokeMethod(frame, "handleShowUserManual");
    const QString builtIn = folder + frame->systemPage()->manual()->defaultUserManualName();
    QVERIFY(QFile::exists(builtIn));
    // Compared with the resource, as the file has to be a full copy; the check after it shows that
    // the comparison was not between two empty results.
    QCOMPARE(readAll(builtIn),
             readAll(QStringLiteral(":/resource/") + frame->systemPage()->manual()->defaultUserManualName()));
    QVERIFY(readAll(builtIn).startsWith("%PDF-"));
    QCOMPARE(catcher.opened.size(), 2);
    QCOMPARE(catcher.opened.at(1),
             QUrl::fromLocalFile(folder.chopped(1) + "/" +
                                 frame->systemPage()->manual()->defaultUserManualName()));
    // The setting must follow the fallback, or the next start would look for the deleted file.
    QCOMPARE(Util::readSettingString(QStringLiteral("UserManual"), QStringLiteral("LastFileName"), QString()),
             frame->systemPage()->manual()->defaultUserManualName());
    QCOMPARE(boxes->seen.size(), 0);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

// "Read" on a desktop without a PDF viewer: the operator is told, in the
// program's box over the page, that no program opens PDF files and where the
// manual is. The launcher is a stand-in script with xdg-open's exit statuses,
// or missing altogether with nothing on PATH for Qt to fall back on.
void TestSystemPage::manualWithoutViewer_data()
{
    QTest::addColumn<QString>("script"); // the launcher's body; empty: no launcher at all
    QTest::addColumn<bool>("opened");
    QTest::addColumn<QString>("logged"); // part of the log line
    QTest::newRow("no program for PDF files")
        << "echo \"xdg-open: no method available for opening '$1'\" >&2\nexit 3" << false
        << "xdg-open exit 3: xdg-open: no method available for opening";
    QTest::newRow("opening failed") << "exit 4" << false << "xdg-open exit 4";
    QTest::newRow("no launcher, nothing on PATH")
        << "" << false << "no launcher found by the desktop services";
    // This script stands for a working viewer: it writes the path it was given into a file beside
    // itself, where the test can read it.
    QTest::newRow("a viewer took it") << "printf '%s' \"$1\" > \"$(dirname \"$0\")/opened\"\nexit 0" << true
                                      << "Successed to open user Manual file";
}

// The environment is changed while the manual is opened and put back right after the opener has
// finished, before the results are checked.
void TestSystemPage::manualWithoutViewer()
{
    QFETCH(QString, script);
    QFETCH(bool, opened);
    QFETCH(QString, logged);
    QDir(UserManualFiles::userManualFolder()).removeRecursively();
    QTemporaryDir bin;
    QVERIFY(bin.isValid());
    const QString launcher = bin.filePath(QStringLiteral("xdg-open"));
    // qgetenv() gives a null value for a variable that is not set, which differs from an empty
    // one. The two browser variables are put back only if they were set before.
    const QByteArray path = qgetenv("PATH");
    const QByteArray browser = qgetenv("BROWSER");
    const QByteArray defaultBrowser = qgetenv("DEFAULT_BROWSER");
    if (script.isEmpty()) {
        // Neither xdg-open nor any browser Qt would try.
        qputenv("PATH", bin.path().toLocal8Bit());
        qunsetenv("BROWSER");
        qunsetenv("DEFAULT_BROWSER");
    } else {
        QVERIFY(writeFile(launcher, "#!/bin/sh\n" + script.toUtf8() + "\n"));
        // A script without the execute right could not be started, and the row would test a
        // missing launcher instead of its exit status.
        QVERIFY(QFile::setPermissions(launcher, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    makeFrame();
    DesktopFileOpener *opener = frame->systemPage()->manualOpener();
    QCOMPARE(opener->launcher(), QStringLiteral("xdg-open"));
    opener->setLauncher(script.isEmpty() ? QStringLiteral("xdg-open") : launcher);
    TestLogCapture capture;
    // Set up before the manual is opened, so that the signal is caught even if it comes early.
    QSignalSpy done(opener, &DesktopFileOpener::finished);
    QMetaObject::invokeMethod(frame, "handleShowUserManual");
    const QString manual =
        UserManualFiles::userManualFolder() + frame->systemPage()->manual()->defaultUserManualName();
    QVERIFY(done.wait(20000));
    qputenv("PATH", path);
    if (!browser.isNull())
        qputenv("BROWSER", browser);
    if (!defaultBrowser.isNull())
        qputenv("DEFAULT_BROWSER", defaultBrowser);
    // The second argument of the signal tells whether the manual was opened.
    QCOMPARE(done.first().at(1).toBool(), opened);
    QCOMPARE(capture.matching(logged).size(), 1);
    if (opened) {
        QCOMPARE(readAll(bin.filePath(QStringLiteral("opened"))), manual.toLocal8Bit());
        QCOMPARE(capture.levelOf(logged), 4);
        // A short wait, so that a box brought up by mistake would be noted before the count is
        // compared.
        QTest::qWait(50);
        QCOMPARE(boxes->seen.size(), 0);
        return;
    }
    QCOMPARE(capture.levelOf(QStringLiteral("Failed to open user Manual file")), 3);
    QVERIFY(boxes->waitFor(1));
    QCOMPARE(boxes->seen.size(), 1);
    const QString prefix = QStringLiteral("Error|No program to open PDF files was found. The user manual is here:\n");
    // A path too long for the box is shortened in the middle, whole in the tool tip.
    if (boxes->seen.first().toolTip.isEmpty()) {
        QCOMPARE(boxes->summaries().first(), prefix + manual);
    } else {
        QCOMPARE(boxes->seen.first().toolTip, manual);
        const QString shown = boxes->summaries().first();
        QVERIFY2(shown.startsWith(prefix + manual.left(10)) && shown.contains(QChar(0x2026)) &&
                     shown.endsWith(QFileInfo(manual).fileName()),
                 qPrintable(shown));
    }
    QVERIFY(boxes->seen.first().hadParent);
}

// The manual the program ships is a guide made from the text in the
// repository: several pages, holding every heading of that text, as a PDF
// reader sees it.
void TestSystemPage::builtInManualIsAGuide()
{
    // No page is made in this test, so the resources have to be registered here before the manual
    // can be read from them.
    UserManualFiles::ensureResources();
    const QString resource = QStringLiteral(":/resource/") + UserManualFiles().defaultUserManualName();
    const QByteArray pdf = readAll(resource);
    QVERIFY(pdf.startsWith("%PDF-"));
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("manual.pdf"));
    QVERIFY(writeFile(file, pdf));
    // Checked first, so that a machine without the tools fails with a message that names the
    // package rather than with an empty output.
    for (const char *tool : {"pdfinfo", "pdftotext"})
        QVERIFY2(
            !QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty(),
            "pdfinfo and pdftotext (Debian's poppler-utils, installed by scripts/setup) read the manual");
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {file});
    QVERIFY(info.waitForFinished(20000));
    QCOMPARE(info.exitCode(), 0);
    const QString infoText = QString::fromUtf8(info.readAllStandardOutput());
    const QRegularExpressionMatch pages =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(infoText);
    QVERIFY2(pages.hasMatch(), qPrintable(infoText));
    QVERIFY2(pages.captured(1).toInt() >= 3, qPrintable(infoText));
    QVERIFY2(infoText.contains(QRegularExpression(QStringLiteral("Title:\\s+Vantiro User Manual"))),
             qPrintable(infoText));
    QProcess text;
    text.start(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
    QVERIFY(text.waitForFinished(20000));
    QCOMPARE(text.exitCode(), 0);
    // The text as a reader copies it, with the font's ligatures ("ﬁ") as letters.
    const QString shown =
        QString::fromUtf8(text.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);

    const QString source =
        QString::fromUtf8(readAll(TreePaths::source("vantiro/setup/manual/UserManual.md")));
    QStringList headings;
    // The multiline option lets the pattern match at each line of the text, so "## The Setup page"
    // gives "The Setup page".
    const QRegularExpression heading(QStringLiteral("^#+ (.+)$"), QRegularExpression::MultilineOption);
    for (auto it = heading.globalMatch(source); it.hasNext();)
        headings << it.next().captured(1).trimmed();
    // A source that can't be read gives an empty text and no headings, and the loop below would
    // then pass without checking anything.
    QVERIFY2(headings.size() >= 8, qPrintable(headings.join(QLatin1Char('|'))));
    for (const QString &title :
         {QStringLiteral("The Camera page"), QStringLiteral("The Setup page"),
          QStringLiteral("The Management page"), QStringLiteral("Trying it without cameras"),
          QStringLiteral("Where files live")})
        QVERIFY2(headings.contains(title), qPrintable(title));
    // The title is searched for as one piece, so a heading that the PDF breaks over two lines
    // would not be found.
    for (const QString &title : qAsConst(headings))
        QVERIFY2(shown.contains(title), qPrintable(QStringLiteral("[%1] is not in the PDF").arg(title)));
}

// A copy of the program's own manual left by an earlier version is replaced
// by this version's manual when it is read; a downloaded manual is left alone.
void TestSystemPage::olderOwnManualReplaced()
{
    // Works on the files class alone, without a frame, by calling its steps in the order of a
    // start: folder first, then the path to read.
    const QString folder = UserManualFiles::userManualFolder();
    QDir(folder).removeRecursively();
    UserManualFiles files;
    const QString own = folder + files.defaultUserManualName();
    QVERIFY(writeFile(own, "%PDF-1.4 the five lines of an earlier version"));
    // Made read-only, so replacing the old copy has to work even when the file itself can't be
    // written to.
    QVERIFY(QFile::setPermissions(own, QFile::ReadOwner));
    Util::writeSettingString(QStringLiteral("UserManual"), QStringLiteral("LastFileName"),
                             files.defaultUserManualName());
    files.initUserManualFolder();
    QCOMPARE(files.getUserManualPath(), own);
    QCOMPARE(readAll(own), readAll(QStringLiteral(":/resource/") + files.defaultUserManualName()));

    const QString downloaded = folder + QStringLiteral("Vantiro_UM_EN_2030.01.01.pdf");
    QVERIFY(writeFile(downloaded, "%PDF downloaded"));
    Util::writeSettingString(QStringLiteral("UserManual"), QStringLiteral("LastFileName"),
                             QStringLiteral("Vantiro_UM_EN_2030.01.01.pdf"));
    files.initUserManualFolder();
    QCOMPARE(files.getUserManualPath(), downloaded);
    // The file has no valid manual in it, but its name is not the program's own, so it must not be
    // overwritten.
    QCOMPARE(readAll(downloaded), QByteArray("%PDF downloaded"));
}

void TestSystemPage::manualFilesWithoutPage_data()
{
    // The second row expects the name of the manual built into the program, so it has to be
    // changed when that manual gets a new name.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("inUse");
    QTest::newRow("newer manual") << "Vantiro_UM_EN_2030.01.01.pdf"
                                  << "Vantiro_UM_EN_2030.01.01.pdf";
    // An older name than the program's own never wins.
    QTest::newRow("older name") << "Vantiro_UM_EN_2001.01.01.pdf"
                                << "Vantiro_UM_EN_2022.06.06.pdf";
}

// The manual files on their own, no widget: the folder keeps only the manual
// in use, and a missing manual falls back to the program's own copy.
void TestSystemPage::manualFilesWithoutPage()
{
    QFETCH(QString, stored);
    QFETCH(QString, inUse);
    const QString folder = UserManualFiles::userManualFolder();
    QDir(folder).removeRecursively();
    QVERIFY(writeFile(folder + stored, "%PDF stored"));
    QVERIFY(writeFile(folder + "leftover.txt", "x"));
    // Names the stored file as the one in use, so the rows differ only in whether that name is
    // later than the built-in one.
    Util::writeSettingString(QStringLiteral("UserManual"), QStringLiteral("LastFileName"), stored);
    UserManualFiles files;
    files.initUserManualFolder();
    QCOMPARE(files.currentUserManualName(), inUse);
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{inUse});
    // The names are compared by the date in them: one far ahead counts as newer, one from long ago
    // does not.
    QVERIFY(files.isNewerUserManual(QStringLiteral("Vantiro_UM_EN_2099.01.01.pdf")));
    QVERIFY(!files.isNewerUserManual(QStringLiteral("Vantiro_UM_EN_2000.01.01.pdf")));
    // Takes the folder away after it was set up, so the next call has to create it again and copy
    // the built-in manual.
    QDir(folder).removeRecursively();
    const QString path = files.getUserManualPath();
    QCOMPARE(QFileInfo(path).fileName(), files.defaultUserManualName());
    QVERIFY(readAll(path).startsWith("%PDF-"));
}

void TestSystemPage::supportListWithoutPage_data()
{
    // missing is the number of families the download reports as absent. With family 6 left out the
    // outcome is Incomplete and the count 1.
    QTest::addColumn<int>("skipFamily");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<int>("missing");
    QTest::newRow("complete") << -1 << int(SupportListDownload::Replaced) << 0;
    QTest::newRow("one family missing") << 6 << int(SupportListDownload::Incomplete) << 1;
}

// The model-list download on its own, no widget: what it reports, and the
// list in use replaced only by a complete one.
void TestSystemPage::supportListWithoutPage()
{
    QFETCH(int, skipFamily);
    QFETCH(int, outcome);
    QFETCH(int, missing);
    SupportListDownload download;
    // No server set: nothing asked.
    QVERIFY(!download.start());
    QVERIFY(!download.isPending());
    FileServerDouble server;
    QVERIFY(server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    server.addFile(QStringLiteral("/VizUD/SW/SupportModelList.cfg"), modelList(skipFamily));
    Util::writeSettingString(QStringLiteral("Server"), QStringLiteral("DownloadUrl"),
                             server.baseUrl() + "//");
    QCOMPARE(SupportListDownload::url(), server.baseUrl() + QStringLiteral("/VizUD/SW/SupportModelList.cfg"));
    const QByteArray old = modelList() + "; the old list\n";
    QVERIFY(writeFile(SupportListDownload::path(), old));
    QSignalSpy finished(&download, &SupportListDownload::finished);
    QVERIFY(download.start());
    QVERIFY(download.isPending());
    QVERIFY(finished.wait(10000));
    // The first argument of the signal is the outcome and the third the list of missing families.
    QCOMPARE(int(finished.first().at(0).value<SupportListDownload::Outcome>()), outcome);
    QCOMPARE(finished.first().at(2).toStringList().size(), missing);
    QVERIFY(!download.isPending());
    QCOMPARE(readAll(SupportListDownload::path()),
             outcome == SupportListDownload::Replaced ? modelList(skipFamily) : old);
    // The class reports by its signal alone; the boxes belong to the page.
    QCOMPARE(boxes->seen.size(), 0);
}

// ---- Account kinds and statistics ----

void TestSystemPage::ordinaryAccount()
{
    // Checks the limits twice: the controls are disabled, and the slots behind them refuse when
    // they are called anyway.
    appResolution = 1080;
    FileServerDouble server;
    QVERIFY(server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    Util::writeSettingString(QStringLiteral("Server"), QStringLiteral("DownloadUrl"), server.baseUrl());
    makeFrame(1);
    SetupRequestResponder responder(frame);
    auto *resolution = frame->findChild<QComboBox *>(QStringLiteral("comboResolution"));
    auto *controller = frame->findChild<QComboBox *>(QStringLiteral("comboBoxPTZController"));
    QVERIFY(!resolution->isEnabled());
    QVERIFY(!controller->isEnabled());
    QVERIFY(!frame->findChild<QPushButton *>(QStringLiteral("btnUpdateSupportList"))->isEnabled());
    QVERIFY(!frame->findChild<QPushButton *>(QStringLiteral("btnPTZController"))->isEnabled());
    QVERIFY(frame->findChild<QComboBox *>(QStringLiteral("comboLanguageSelection"))->isEnabled());
    TestLogCapture capture;
    QSignalSpy changed(frame, &StackedWidgetSetup::emitChangeAppResolution);
    // Forced anyway: each is refused and logged.
    resolution->setCurrentIndex(1);
    QCOMPARE(resolution->currentIndex(), 0);
    QMetaObject::invokeMethod(frame, "changePTZController", Q_ARG(int, 0));
    QCOMPARE(controller->currentIndex(), 1);
    QMetaObject::invokeMethod(frame, "updataSupportList");
    QMetaObject::invokeMethod(frame, "handlePTZControllerSetting");
    QTest::qWait(100);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(appResolution, 1080);
    QCOMPARE(Util::readSettingInt(QStringLiteral("PTZController"), QStringLiteral("Enable"), 0), 0);
    QCOMPARE(server.requestCount(), 0);
    QCOMPARE(boxes->seen.size(), 0);
    // One line for each of the four attempts above: the resolution, the controller choice, the
    // model list and the controller setting.
    QCOMPARE(linesAt(capture, 3).filter(QStringLiteral("refused: not an administrator")).size(), 4);
    // The language and the snapshot folder stay open.
    QTemporaryDir chosen;
    boxes->folderAnswer = chosen.path();
    QMetaObject::invokeMethod(frame, "setSnapshotFolder");
    QCOMPARE(responder.requestCount(), 1);
    // The id of the guest, so the folder is stored for the account that is logged in.
    QCOMPARE(responder.requests().first().account.aid, 2);
    frame->findChild<QComboBox *>(QStringLiteral("comboLanguageSelection"))->setCurrentIndex(1);
    QCOMPARE(Util::readSettingInt(QStringLiteral("Setting"), QStringLiteral("Language"), -1), 1);
    frame->findChild<QComboBox *>(QStringLiteral("comboLanguageSelection"))->setCurrentIndex(0);
}

void TestSystemPage::usageEvents()
{
    StatsRig stats;
    makeFrame();
    TestLogCapture capture;
    auto *language = frame->findChild<QComboBox *>(QStringLiteral("comboLanguageSelection"));
    auto *consent = frame->findChild<QComboBox *>(QStringLiteral("comboUserDataCollect"));
    // Called by name because activated stands for a choice made by the operator; QComboBox does
    // not emit it when code sets the index. Usage is counted on that signal.
    QMetaObject::invokeMethod(language, "activated", Q_ARG(int, 0));
    QMetaObject::invokeMethod(consent, "activated", Q_ARG(int, 0));
    QCOMPARE(buttonEvents(capture), (QStringList{QStringLiteral("SetupSystemLanguage"),
                                                 QStringLiteral("SetupSystemUserDataCollect")}));
    QVERIFY(capture.texts().filter(QStringLiteral("\"Status\":\"en_US\"")).size() == 1);
    // Entry 1 of this list withdraws the consent, and the change takes effect at once.
    consent->setCurrentIndex(1);
    QVERIFY(!GoogleAnalyticsManager::isUserDataCollectAgree());
}

// Both layouts of the page: the controls at their sizes, side by side with
// their captions. With BRAXEL_SCREENSHOT_DIR set, the pages are saved there.
void TestSystemPage::layouts_data()
{
    // The sizes that the six controls named in the test must share in each layout.
    QTest::addColumn<int>("resolution");
    QTest::addColumn<QSize>("comboSize");
    QTest::newRow("1080") << 1080 << QSize(240, 34);
    QTest::newRow("720") << 720 << QSize(155, 22);
}

// The window is shown because sizes and positions are final only after the layout has run.
void TestSystemPage::layouts()
{
    QFETCH(int, resolution);
    QFETCH(QSize, comboSize);
    appResolution = resolution;
    makeFrame();
    frame->resize(resolution == 1080 ? QSize(1840, 860) : QSize(1226, 572));
    frame->setCurrentIndex(2);
    frame->setSnapshotFolderText(QStringLiteral("/home/operator/Documents/Braxel/Vantiro/Picture"));
    frame->show();
    QVERIFY(QTest::qWaitForWindowExposed(frame));
    for (const char *name : {"comboLanguageSelection", "comboResolution", "comboUserDataCollect",
                             "comboBoxPTZController", "btnUpdateSupportList", "btnUserManual"}) {
        auto *widget = frame->findChild<QWidget *>(QLatin1String(name));
        QVERIFY2(widget->isVisible(), name);
        QCOMPARE(widget->size(), comboSize);
    }
    auto *language = frame->findChild<QComboBox *>(QStringLiteral("comboLanguageSelection"));
    auto *caption = frame->findChild<QLabel *>(QStringLiteral("labelLanguage"));
    QVERIFY(caption->geometry().right() < language->geometry().left());
    const QByteArray folder = qgetenv("BRAXEL_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        QVERIFY(frame->grab().save(
            QStringLiteral("%1/systempage_%2.png").arg(QString::fromLocal8Bit(folder)).arg(resolution)));
    frame->hide();
}

// The call that opens the policy returns only when its window is closed, so the checks on the page
// run in a lambda queued beforehand. The variables it fills live in this function and are compared
// afterwards.
void TestSystemPage::privacyPolicy()
{
    makeFrame();
    frame->show();
    QDialog *shown = nullptr;
    QString title;
    QString pageTitle;
    QUrl url;
    QTimer::singleShot(0, frame, [&] {
        // A failed check returns early: the modal window must still close,
        // or the test would hang in it instead of reporting.
        const auto closeAnyway = qScopeGuard([] {
            if (auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                box->reject();
        });
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QDialog *>(QApplication::activeModalWidget()) != nullptr,
                                 10000);
        shown = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        title = shown->windowTitle();
        // The page is loaded after the window has come up, so its title and address are read only
        // once loadFinished has arrived.
        auto *view = shown->findChild<QWebEngineView *>();
        QVERIFY(view);
        QSignalSpy loaded(view, &QWebEngineView::loadFinished);
        QVERIFY(loaded.wait(20000));
        QVERIFY(loaded.first().first().toBool());
        url = view->url();
        pageTitle = view->title();
        const QByteArray folder = qgetenv("BRAXEL_SCREENSHOT_DIR");
        if (!folder.isEmpty()) {
            QTest::qWait(500);
            shown->grab().save(QStringLiteral("%1/privacypolicy.png").arg(QString::fromLocal8Bit(folder)));
        }
    });
    // Emits the label's signal directly, as a click would. It blocks until the guard in the lambda
    // closes the window.
    frame->findChild<ClickableLabel *>(QStringLiteral("labelPrivacyPolicy"))->clicked();
    // The pointer is compared with null and not used further, since the window may be gone by now.
    QTRY_VERIFY_WITH_TIMEOUT(shown != nullptr, 10000);
    QCOMPARE(title, QStringLiteral("Privacy Policy"));
    QCOMPARE(url, QUrl(QStringLiteral("qrc:/resource/EULA_Privacy_Policy.html")));
    QCOMPARE(pageTitle, QStringLiteral("Privacy Policy"));
    QVERIFY(QFile::exists(QStringLiteral(":/resource/EULA_Privacy_Policy.html")));
}

// Escape closes the privacy page's window, also while the page has the focus,
// as it closes every other dialog.
void TestSystemPage::privacyPolicyClosesWithEscape()
{
    makeFrame();
    frame->show();
    // Turns null when the window is deleted, so it can be asked about later without touching freed
    // memory.
    QPointer<QDialog> shown;
    bool closedByEscape = false;
    QTimer::singleShot(0, frame, [&] {
        // A failed check returns early: the modal window must still close,
        // or the test would hang in it instead of reporting.
        const auto closeAnyway = qScopeGuard([] {
            if (auto *box = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                box->reject();
        });
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QDialog *>(QApplication::activeModalWidget()) != nullptr,
                                 10000);
        shown = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        auto *view = shown->findChild<QWebEngineView *>();
        QVERIFY(view);
        QSignalSpy loaded(view, &QWebEngineView::loadFinished);
        QVERIFY(loaded.wait(20000));
        // The operator clicked into the page: its widget has the keys.
        QWidget *page = view->focusProxy() ? view->focusProxy() : view;
        page->setFocus();
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::focusWidget() == page, 10000);
        QTest::keyClick(page, Qt::Key_Escape);
        // Both a hidden and a deleted window count as closed.
        closedByEscape = QTest::qWaitFor([&] { return !shown || !shown->isVisible(); }, 5000);
    });
    frame->findChild<ClickableLabel *>(QStringLiteral("labelPrivacyPolicy"))->clicked();
    QVERIFY(closedByEscape);
    // Gone with its page.
    QTRY_VERIFY_WITH_TIMEOUT(!shown, 10000);
}

void TestSystemPage::privacyPolicyInTheChosenLanguage_data()
{
    // The last two rows share the expectations of the English one: an unknown locale and an empty
    // one both fall back to the English page.
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("resource");
    QTest::addColumn<QString>("lang");
    QTest::addColumn<QString>("usageData");
    QTest::addColumn<QString>("hostName");
    QTest::addColumn<QString>("anonymous");
    QTest::addColumn<QString>("notAnonymous");
    const QString english = QStringLiteral(":/resource/EULA_Privacy_Policy.html");
    const QString hostName = QStringLiteral("host name");
    QTest::newRow("English") << "en_US" << english << "en" << "\"Usage Data\"" << hostName << "anonymous"
                             << "not anonymous";
    QTest::newRow("Chinese (Taiwan)") << "zh_TW" << ":/resource/EULA_Privacy_Policy_zh_TW.html" << "zh-Hant-TW"
                                      << QStringLiteral("\u300c\u4f7f\u7528\u8cc7\u6599\u300d")
                                      << QStringLiteral("\u4e3b\u6a5f\u540d\u7a31")       // 主機名稱
                                      << QStringLiteral("\u533f\u540d")                     // 匿名
                                      << QStringLiteral("\u4e26\u975e\u533f\u540d");      // 並非匿名
    QTest::newRow("Korean") << "ko_KR" << ":/resource/EULA_Privacy_Policy_ko_KR.html" << "ko"
                            << QStringLiteral("\"\uc0ac\uc6a9 \ub370\uc774\ud130\"")
                            << QStringLiteral("\ud638\uc2a4\ud2b8 \uc774\ub984")            // 호스트 이름
                            << QStringLiteral("\uc775\uba85")                                 // 익명
                            << QStringLiteral("\uc775\uba85\uc774 \uc544\ub2d9\ub2c8\ub2e4"); // 익명이 아닙니다
    QTest::newRow("a language without a page")
        << "de_DE" << english << "en" << "\"Usage Data\"" << hostName << "anonymous" << "not anonymous";
    QTest::newRow("no language") << "" << english << "en" << "\"Usage Data\"" << hostName << "anonymous"
                                 << "not anonymous";
}

// Each language the program speaks has the page in its words, naming the
// System page's setting as that language shows it, and saying what the
// statistics really carry: the host name (so they are not anonymous), the
// place they go and the file that keeps them until they are accepted.
void TestSystemPage::privacyPolicyInTheChosenLanguage()
{
    QFETCH(QString, locale);
    QFETCH(QString, resource);
    QFETCH(QString, lang);
    QFETCH(QString, usageData);
    QFETCH(QString, hostName);
    QFETCH(QString, anonymous);
    QFETCH(QString, notAnonymous);
    const QUrl url = SetupSystemPage::privacyPolicyUrl(locale);
    // The resource path starts with a colon, so putting "qrc" in front gives the address of the
    // same file.
    QCOMPARE(url, QUrl(QStringLiteral("qrc") + resource));
    QFile page(resource);
    QVERIFY(page.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(page.readAll());
    QVERIFY(html.contains(QStringLiteral("<html lang=\"%1\">").arg(lang)));
    QVERIFY2(html.contains(usageData), qPrintable(usageData));
    QVERIFY2(html.contains(hostName), qPrintable(hostName));
    // "Anonymous" only where the page says the statistics are not.
    QVERIFY(html.contains(notAnonymous));
    // Each "not anonymous" also holds the word "anonymous", so equal counts mean that the word
    // stands nowhere else. If the page said it twice and used the bare word once more, the counts
    // would be 3 and 2.
    QCOMPARE(html.count(anonymous), html.count(notAnonymous));
    // Where the events go and where they wait, as the statistics code has them.
    const QString collector = QUrl(GoogleAnalyticsManager::defaultCollectUrl()).host();
    QVERIFY2(html.contains(collector), qPrintable(collector));
    const QString queueFile = QFileInfo(GoogleAnalyticsManager::databasePath()).fileName();
    QVERIFY2(html.contains(QStringLiteral("~/.local/share/Vantiro/dbManagement/") + queueFile),
             qPrintable(queueFile));
    QVERIFY(html.contains(QStringLiteral("Vantiro.ini")));
}

// The main page rebuilds its windows (a layout change, a log-out) while a
// dialog of the page runs: the dialog goes with the frame, nothing is touched
// afterwards.
void TestSystemPage::destroyedWithDialogOpen_data()
{
    // Each slot named here opens a modal window and returns after it is closed, which is what the
    // test needs.
    QTest::addColumn<QString>("slot");
    QTest::newRow("controller setting") << "handlePTZControllerSetting";
    QTest::newRow("privacy policy") << "showPrivacyPolicy";
}

void TestSystemPage::destroyedWithDialogOpen()
{
    QFETCH(QString, slot);
    DialogPTZControllerSetting::setPortLister([] { return QList<DialogPTZControllerSetting::PortEntry>{}; });
    makeFrame();
    QPointer<QWidget> dialog;
    // Has no context object, because the lambda itself deletes the frame. It runs in the event
    // loop of the dialog, so the frame goes while its own slot is still on the call stack.
    QTimer::singleShot(0, [&] {
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeModalWidget() != nullptr, 10000);
        dialog = QApplication::activeModalWidget();
        delete frame;
        frame = nullptr;
    });
    // The lambda sets the member to null, so a guarded copy taken beforehand is needed to see that
    // the object is gone.
    QPointer<StackedWidgetSetup> watch(frame);
    QMetaObject::invokeMethod(frame, slot.toLatin1().constData());
    QVERIFY(!watch);
    QTest::qWait(50);
    QVERIFY(!dialog);
    DialogPTZControllerSetting::setPortLister({});
}

// The page through its own face: what an account kind may use, the language
// shown without a change of the setting, and the snapshot folder request on
// the page's own signal.
void TestSystemPage::pageOnItsOwn_data()
{
    QTest::addColumn<bool>("admin");
    QTest::newRow("administrator") << true;
    QTest::newRow("ordinary user") << false;
}

void TestSystemPage::pageOnItsOwn()
{
    QFETCH(bool, admin);
    // The account is an administrator in both rows; the rights under test come from initPage()
    // alone.
    makeFrame(0);
    SetupSystemPage *page = frame->systemPage();
    QVERIFY(page);
    QCOMPARE(page->objectName(), QStringLiteral("page_3"));
    QCOMPARE(frame->widget(2), static_cast<QWidget *>(page));
    page->initPage(admin);
    for (const char *name : {"comboResolution", "comboBoxPTZController", "comboUserDataCollect"})
        QCOMPARE(page->findChild<QComboBox *>(QLatin1String(name))->isEnabled(), admin);
    for (const char *name : {"btnPTZController", "btnUpdateSupportList"})
        QCOMPARE(page->findChild<QPushButton *>(QLatin1String(name))->isEnabled(), admin);
    QCOMPARE(page->findChild<QLabel *>(QStringLiteral("labelVersionNum"))->text(), Util::versionText());

    auto *language = page->findChild<QComboBox *>(QStringLiteral("comboLanguageSelection"));
    QSignalSpy picks(language, QOverload<int>::of(&QComboBox::currentIndexChanged));
    // Shows an entry without emitting currentIndexChanged, which would store it as the choice. An
    // index of -1, for no language chosen, shows English.
    page->showLanguage(2);
    QCOMPARE(language->currentIndex(), 2);
    page->showLanguage(-1);
    QCOMPARE(language->currentIndex(), 0);
    // Shown only: the stored choice is not touched.
    QCOMPARE(picks.count(), 0);
    // The default of -1 comes back because init() removed the key and the two calls above did not
    // write it.
    QCOMPARE(Util::readSettingInt(QStringLiteral("Setting"), QStringLiteral("Language"), -1), -1);

    page->setSnapshotFolderText(QStringLiteral("/tmp/shots"));
    QCOMPARE(frame->snapshotFolderText(), QStringLiteral("/tmp/shots"));
    QTemporaryDir chosen;
    boxes->folderAnswer = chosen.path();
    QStringList sent;
    // Copies the folder out while the signal is being delivered, so the test does not depend on
    // how long the data behind the request lives.
    connect(page, &SetupSystemPage::requestDataChange, this, [&sent](MsgStruct request) {
        QCOMPARE(request.wndUid, 21);
        QCOMPARE(request.msgType, 4);
        QCOMPARE(request.subMsgType, 1);
        sent << static_cast<const PTZAccount *>(request.data)->snapshotFolder;
    });
    QSignalSpy frameRequests(frame, &StackedWidgetSetup::requestDataChange);
    page->setSnapshotFolder();
    QCOMPARE(sent, QStringList{chosen.path()});
    QCOMPARE(page->snapshotFolderText(), chosen.path());
    // The frame passes the page's request on once; a second connection between them would store
    // the folder twice.
    QCOMPARE(frameRequests.count(), 1);
}

// QApplication has to exist before any widget, and initApplication() runs ahead of it. The result
// is the number of failed tests, so 0 means that all passed.
int main(int argc, char **argv)
{
    initApplication();
    QApplication app(argc, argv);
    TestSystemPage test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_systempage.moc"
