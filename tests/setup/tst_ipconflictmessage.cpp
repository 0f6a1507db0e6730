// The IP-conflict message: opened the way the main page opens it, over devices
// stored in a real SQLite file and the real ConflictIPHandler (posting on the
// real bus), in both layouts. Its widget tree, the two blocks of the message,
// its size limits, names and MACs with markup shown as typed, the close notice
// and what the handler makes of it, a language change, and the link to the IP
// utility with shell scripts standing in for the program (a planted copy in
// the working directory must never run).
#include <AppGlobals.h>
#include <ConflictIPHandler.h>
#include <DBManager.h>
#include <DataHandler.h>
#include <DialogShowIPConflictMessage.h>
#include <IpUtilityLauncher.h>
#include <ModalBoxWatcher.h>
#include <MsgHandler.h>
#include <MsgUtil.h>
#include <RichTextAnchors.h>
#include <TemplateUtil.h>
#include <TestLogCapture.h>
#include <Util.h>
#include <UtilitySearch.h>

#include <QAbstractTextDocumentLayout>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolButton>
#include <QTranslator>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

namespace {
// The message boxes load their forms through Qt's Designer plug-ins, among
// them the web view's, which wants shared OpenGL contexts set first.
const bool sharedContexts = [] {
    // This runs while statics are initialised, before QTEST_MAIN builds the application object,
    // because Qt wants the attribute in place by then. Setting it in initTestCase() would be too
    // late.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    return true;
}();

// Upper limit for waiting on a started shell script, which runs as a separate process and reports
// back only through its marker file.
constexpr int WaitMs = 10000;
const QString ConflictAddress = QStringLiteral("192.168.1.20");
const QString LinkText = QStringLiteral("Use Ostrelix to fix this problem.");

// The search is by object name and type through the whole tree below parent, and gives null when
// either does not match. The names are those of the form, so renaming a widget there makes the
// lookups here return null.
template<class T> T *child(QWidget *parent, const char *name)
{
    return parent->findChild<T *>(QLatin1String(name));
}

QLabel *messageLabel(QWidget *dialog)
{
    return child<QLabel>(dialog, "labelMessageText");
}

// The message as the user reads it (without the invisible break chances).
QString shownText(QWidget *dialog)
{
    // U+200B is the zero-width space. It lets long unbroken words wrap in the label, but it would
    // spoil every comparison with the expected text, so it is taken out first.
    return messageLabel(dialog)->text().remove(QChar(0x200B));
}

QString plainTextOf(const QString &html)
{
    // Letting a document parse the markup compares what the reader sees, with tags gone and
    // entities decoded, whatever styling the label's markup carries.
    QTextDocument document;
    document.setHtml(html);
    return document.toPlainText().trimmed();
}

// A stand-in for the IP utility: a script that writes its path to a marker.
bool writeUtility(const QString &path, const QString &marker, bool executable = true)
{
    // The target folder may not exist yet, for example InstallShield/release below a fresh program
    // folder, and QFile does not create folders.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // The shell puts the path it was started by into $0, so the marker tells which copy ran and
    // not just that one did. The single quotes keep a marker path with spaces in one piece; a path
    // holding a single quote itself would break the script.
    file.write(QStringLiteral("#!/bin/sh\necho \"$0\" > '%1'\n").arg(marker).toUtf8());
    file.close();
    // Without the owner's execute bit the file exists but cannot be started, which is what the
    // "not executable" row of utility() needs.
    QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner;
    if (executable)
        permissions |= QFile::ExeOwner;
    return file.setPermissions(permissions);
}

QString readMarker(const QString &path)
{
    // A marker not written yet reads as an empty string, so callers can poll this until the script
    // has run. Trimming drops the newline that echo adds.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll()).trimmed();
}

// The main page's words of the message, in a second language.
class TestTranslator : public QTranslator
{
public:
    // A QTranslator with no loaded file counts as empty, and QCoreApplication::installTranslator()
    // turns an empty one down. Without this override no language change would reach the dialog.
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        // Other contexts get a null string, which Qt takes as "no translation", so only the
        // message's own words change language.
        if (qstrcmp(context, "DialogShowIPConflictMessage") != 0)
            return QString();
        const QString source = QLatin1String(sourceText);
        if (source == QLatin1String("All Devices"))
            return QStringLiteral("Alle Geräte");
        if (source == QLatin1String("Network"))
            return QStringLiteral("Netzwerk");
        if (source == QLatin1String("Camera Name"))
            return QStringLiteral("Kameraname");
        if (source == QLatin1String("Warning"))
            return QStringLiteral("Warnung");
        if (source == QLatin1String("Use"))
            return QStringLiteral("Nimm");
        // Words not listed stay in the source language. That is why languageChangeKeepsTheSize()
        // expects the mixed line "Nimm Ostrelix to fix this problem."
        return QString();
    }
};
} // namespace

// One database, device store and message bus serve the whole run. init() empties the device table
// and takes the handler before each test, and cleanup() destroys the dialogs and puts the settings
// back. The tests therefore do not depend on their order, as long as whatever a test changes
// globally is restored in cleanup().
class TstIPConflictMessage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void widgetTree_data();
    void widgetTree();
    void messageBlocks_data();
    void messageBlocks();
    void sizes_data();
    void sizes();
    void markupShownAsTyped_data();
    void markupShownAsTyped();
    void closing_data();
    void closing();
    void blockedAddressSurvivesLaterDialogs();
    void languageChangeKeepsTheSize();
    void utility_data();
    void utility();
    void linkByKeyboard();

private:
    // Returns the id of the stored device, or -1 when the store refuses it.
    int addDevice(const QString &name, const QString &ip, const QString &mac);
    // Opens a dialog for ip exactly as the main page does.
    DialogShowIPConflictMessage *openLikeMainPage(const QString &ip, bool withCheckBox = true);
    // Builds the message text separately from the dialog, so that a change in the dialog's wording
    // or spacing shows up as a difference.
    QString expectedMessage(const QString &ip, const QList<ConflictDeviceItem> &items,
                            const QStringList &macs, bool traditionalChinese) const;

    std::unique_ptr<TestLogCapture> logs;
    // Owned here while data holds a plain pointer to it from initData(), so it has to outlive
    // data.
    std::unique_ptr<DBManager> manager;
    // Acquired in initTestCase() and given back in cleanupTestCase() through TemplateUtil; it is
    // not to be deleted directly.
    DataHandler *data = nullptr;
    std::unique_ptr<MsgUtil> bus;
    // Acquired in init() and released in cleanup(), so the pointer is good only while a test runs.
    ConflictIPHandler *handler = nullptr;
    QWidget page; // the main page, parent of the dialogs
    // The dialogs delete themselves on closing, so the list holds guarded pointers, which turn
    // null by themselves. What is left when a test ends, or fails halfway, is deleted in
    // cleanup().
    QList<QPointer<DialogShowIPConflictMessage>> opened;
    // The working directory at the start of the run; utility() moves to another one and cleanup()
    // comes back here.
    QString startFolder;
};

void TstIPConflictMessage::initTestCase()
{
    QCoreApplication::setApplicationName(QStringLiteral("Vantiro"));
    logs = std::make_unique<TestLogCapture>();
    // Discovery sends nothing unless asked.
    UtilitySearch::setSendInterval(3600 * 1000);
    // Devices from an earlier run would still be in the file, so the folder goes before DBManager
    // opens its database.
    QDir(DBManager::databaseFolder()).removeRecursively();
    manager = std::make_unique<DBManager>();
    data = TemplateUtil<DataHandler>::acquireInstantiate();
    data->initData(manager.get());
    bus = std::make_unique<MsgUtil>();
    // ConflictIPHandler posts on the bus, so a missing handler is reported here and not as odd
    // failures in later tests.
    QVERIFY(bus->getHandler());
    startFolder = QDir::currentPath();
}

void TstIPConflictMessage::cleanupTestCase()
{
    // Taken down in the reverse of the order in which they were set up: the bus, then the device
    // store that uses the manager, then the manager.
    bus.reset();
    TemplateUtil<DataHandler>::release(data);
    // The name is copied because the manager is gone by the time it is needed.
    // QSqlDatabase::removeDatabase() has to come last, since Qt warns when a connection is removed
    // while something still uses it.
    const QString connection = manager->connectionName();
    manager.reset();
    QSqlDatabase::removeDatabase(connection);
}

void TstIPConflictMessage::init()
{
    // This global picks the layout. Tests for the small layout set it to 720 before they build a
    // dialog.
    appResolution = 1080;
    QSqlQuery query(QSqlDatabase::database(manager->connectionName()));
    QVERIFY(query.exec(QStringLiteral("DELETE FROM Device")));
    // SQLite remembers the highest AUTOINCREMENT id in this table even after the rows are deleted.
    // Dropping the entry makes the ids start at 1 again, so they do not depend on the tests that
    // ran before.
    QVERIFY(query.exec(QStringLiteral("DELETE FROM sqlite_sequence WHERE name='Device'")));
    // The rows were deleted behind the back of DataHandler, so its list is loaded again to match
    // the empty table.
    data->loadDeviceList();
    handler = TemplateUtil<ConflictIPHandler>::acquireInstantiate();
    // utility() counts log lines and expects exactly one warning, so messages from earlier tests
    // must not be in the capture.
    logs->clear();
}

void TstIPConflictMessage::cleanup()
{
    // A dialog that has already deleted itself gives a null pointer here, and deleting null does
    // nothing. The remaining ones go before the handler is released, because their close signal is
    // connected to it.
    for (const QPointer<DialogShowIPConflictMessage> &dialog : qAsConst(opened))
        delete dialog.data();
    opened.clear();
    TemplateUtil<ConflictIPHandler>::release(handler);
    // From here on the values that tests may have changed return to their defaults. This runs
    // after a failed test as well, where a reset at the end of the test body would be skipped.
    Util::writeSettingInt(QStringLiteral("Setting"), QStringLiteral("Language"), 0);
    Util::writeSettingString(QStringLiteral("Tools"), QStringLiteral("OstrelixPath"), QString());
    IpUtilityLauncher::setProgramFolder(QString());
    QDir::setCurrent(startFolder);
    appResolution = 1080;
}

int TstIPConflictMessage::addDevice(const QString &name, const QString &ip, const QString &mac)
{
    PTZDevice device;
    device.cameraName = name;
    device.cameraIP = ip;
    device.cameraMAC = mac;
    device.cameraModel = QStringLiteral("BX-K100");
    device.hostNameType = USE_IP_MODE;
    if (!data->addDevice(device))
        return -1;
    // The id is read from the device that was passed to the store, so it is only meaningful once
    // the call has succeeded.
    return device.did;
}

DialogShowIPConflictMessage *TstIPConflictMessage::openLikeMainPage(const QString &ip, bool withCheckBox)
{
    // Taken once, so that the item numbers worked out below all refer to the same list.
    const DeviceList devices = data->getPTZDeviceList();
    auto *dialog = new DialogShowIPConflictMessage(&page);
    opened << dialog;
    // Connected before the message is shown, so that no close notice can be missed by the handler.
    connect(dialog, &DialogShowIPConflictMessage::noticeConflictIPDialogClose, handler,
            &ConflictIPHandler::handleConflictIPDialogClose);
    dialog->setCheckBoxVisible(withCheckBox);
    QList<ConflictDeviceItem> items;
    // The handler gives device ids, but the message shows places in the full device list, counted
    // from 1. With Stage at index 0 and Lobby at index 1, a conflict on Lobby is shown as item 2,
    // whatever its id is. An id that is no longer in the list adds no item.
    for (int did : handler->getConflictDidList(ip)) {
        for (int i = 0; i < devices.size(); ++i) {
            if (devices.at(i).did == did)
                items << ConflictDeviceItem{i + 1, devices.at(i).cameraName, QString(),
                                            devices.at(i).cameraMAC};
        }
    }
    // The address and both lists are handed over before showConflictMessage(), which puts the text
    // together from them and sizes the window to it.
    dialog->setConflictIP(ip);
    dialog->setDeviceList(items);
    dialog->setNetworkList(handler->getConflictNetworkList(ip));
    dialog->showConflictMessage();
    // From this call on the address counts as blocked, so a second message for it is not due while
    // this one is open. messageBlocks() checks the state on both sides of it.
    handler->addConflictIPDialog(dialog, ip);
    return dialog;
}

QString TstIPConflictMessage::expectedMessage(const QString &ip, const QList<ConflictDeviceItem> &items,
                                              const QStringList &macs, bool traditionalChinese) const
{
    QString text = QStringLiteral("IP conflict:[%1]\n").arg(ip);
    // A block without entries is left out together with its heading. With both lists empty only
    // the first line remains.
    if (!items.isEmpty()) {
        text += QStringLiteral("\n[All Devices]:\n");
        // The blank before each line break belongs to the text. Name and MAC go into one arg()
        // call, so a name that contains something like %3 is not filled in a second time.
        for (const ConflictDeviceItem &item : items)
            text += QStringLiteral("Item:[%1] Camera Name:[%2] MAC:[%3] \n")
                        .arg(item.item)
                        .arg(item.cameraName, item.mac);
    }
    if (!macs.isEmpty()) {
        // The heading is indented by one blank, except in Traditional Chinese. The blank also
        // counts in the measured width, see messageBlocks().
        text += traditionalChinese ? QStringLiteral("\n[Network]\n") : QStringLiteral("\n [Network]\n");
        for (const QString &mac : macs)
            text += QStringLiteral("MAC:[%1] \n").arg(mac);
    }
    return text;
}

void TstIPConflictMessage::widgetTree_data()
{
    QTest::addColumn<int>("resolution");
    QTest::addColumn<QSize>("window");
    QTest::addColumn<QSize>("minimum");
    QTest::addColumn<int>("titleHeight");
    QTest::addColumn<QSize>("button");
    QTest::addColumn<int>("buttonBottom");
    // The order is resolution, window, minimum, title height, button size and bottom margin. In
    // this layout the minimum is 10 pixels below the opening size both ways; in the 720 layout
    // only the height may shrink, from 210 to 185.
    QTest::newRow("1080") << 1080 << QSize(540, 270) << QSize(530, 260) << 45 << QSize(135, 34) << 40;
    QTest::newRow("720") << 720 << QSize(340, 210) << QSize(340, 185) << 30 << QSize(87, 22) << 26;
}

void TstIPConflictMessage::widgetTree()
{
    QFETCH(int, resolution);
    QFETCH(QSize, window);
    QFETCH(QSize, minimum);
    QFETCH(int, titleHeight);
    QFETCH(QSize, button);
    QFETCH(int, buttonBottom);
    // Set before the scale is read and the dialog is built, since both follow the layout in force
    // at that moment.
    appResolution = resolution;
    const double scale = Util::getAppScale();

    // Built but never shown, and not made known to the handler: this test looks only at the state
    // right after construction.
    QPointer<DialogShowIPConflictMessage> dialog = new DialogShowIPConflictMessage(&page);
    opened << dialog;
    QCOMPARE(dialog->objectName(), QStringLiteral("DialogShowIPConflictMessage"));
    QCOMPARE(dialog->size(), window);
    QCOMPARE(dialog->minimumSize(), minimum);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("IP conflict"));
    QCOMPARE(dialog->windowType(), Qt::Dialog);
    const Qt::WindowFlags flags = Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint;
    // Masking with the wanted flags and comparing with them requires all three to be set. A plain
    // truth test would pass with just one.
    QCOMPARE(dialog->windowFlags() & flags, flags);
    QVERIFY(!(dialog->windowFlags() & (Qt::WindowMinMaxButtonsHint | Qt::WindowContextHelpButtonHint)));
    QVERIFY(dialog->testAttribute(Qt::WA_DeleteOnClose));
    QVERIFY(!dialog->isModal());

    auto *title = child<QLabel>(dialog, "labelTitleText");
    QVERIFY(title);
    QCOMPARE(title->minimumHeight(), titleHeight);
    QCOMPARE(title->maximumHeight(), titleHeight);
    QCOMPARE(title->text(), QStringLiteral("Warning"));
    // The cast cuts off the fraction, so the expected size is rounded down and not to the nearest
    // point.
    QCOMPARE(title->font().pointSize(), int(14 * scale));
    QVERIFY(title->styleSheet().contains(resolution == 1080
                                             ? QLatin1String(":/picture/Picture/dialog_bar.png")
                                             : QLatin1String(":/picture720p/Picture_720p/dialog_bar.png")));
    // The null check comes first within the condition, so a missing area fails the test under its
    // name instead of crashing it.
    for (const char *name : {"scrollArea", "scrollArea_2"})
        QVERIFY2(child<QScrollArea>(dialog, name) && child<QScrollArea>(dialog, name)->widgetResizable(),
                 name);
    auto *inner = child<QScrollArea>(dialog, "scrollArea_2");
    QCOMPARE(inner->frameShape(), QFrame::NoFrame);
    QVERIFY(inner->verticalScrollBar()->styleSheet().size() > 0);
    auto *message = messageLabel(dialog);
    // A scroll area puts its content widget into the viewport, so the label's grandparent must be
    // the inner viewport. This shows that the text is what scrolls, and not something beside it.
    QCOMPARE(message->parentWidget()->parentWidget(), inner->viewport());
    // With plain text the label does not interpret tags in names and MACs; markupShownAsTyped()
    // relies on this.
    QCOMPARE(message->textFormat(), Qt::PlainText);
    QVERIFY(message->wordWrap());
    QCOMPARE(message->font().pointSize(), int(14 * scale));
    auto *fix = child<QLabel>(dialog, "labelFixMsg");
    QCOMPARE(fix->textFormat(), Qt::RichText);
    QCOMPARE(fix->font().pointSize(), int(12 * scale));
    QCOMPARE(plainTextOf(fix->text()), LinkText);
    auto *ok = child<QToolButton>(dialog, "toolButtonOK");
    QCOMPARE(ok->minimumSize(), button);
    QCOMPARE(ok->text(), QStringLiteral("OK"));
    QCOMPARE(ok->font().pointSize(), int(12 * scale));
    auto *layout2 = dialog->findChild<QVBoxLayout *>(QStringLiteral("verticalLayout_2"));
    QVERIFY(layout2);
    QCOMPARE(layout2->contentsMargins().bottom(), buttonBottom);
    auto *layout3 = dialog->findChild<QVBoxLayout *>(QStringLiteral("verticalLayout_3"));
    QVERIFY(layout3);
    QCOMPARE(layout3->spacing(), 5);
    QCOMPARE(layout3->contentsMargins(), QMargins(0, 5, 0, 5));

    // The check box: hidden until asked for; Perpetua where the system has it.
    auto *box = child<QCheckBox>(dialog, "checkBox");
    dialog->setCheckBoxVisible(true);
    // The dialog has not been shown, so isVisible() would be false either way. isVisibleTo() tells
    // whether the box would appear along with the dialog.
    QVERIFY(box->isVisibleTo(dialog));
    QCOMPARE(box->text(), QStringLiteral("Don't show again"));
    QVERIFY(box->styleSheet().contains(QLatin1String("QCheckBox{background-color: transparent;}")));
    QVERIFY(box->styleSheet().endsWith(QLatin1String("QCheckBox{color:#FFFFFF}")));
    const int sheetSize = box->styleSheet().size();
    // Asking a second time must not append the colour rule again, or the style sheet would grow
    // with each call. Its length has to stay the same.
    dialog->setCheckBoxVisible(true);
    QCOMPARE(box->styleSheet().size(), sheetSize);
    QCOMPARE(box->font().pointSize(), int(14 * scale));
    // Without that font the box is expected to share the title's family, so the check depends on
    // the machine and is skipped where the font is installed.
    if (!QFontDatabase().families().contains(QStringLiteral("Perpetua")))
        QCOMPARE(box->font().family(), title->font().family());
    dialog->setCheckBoxVisible(false);
    QVERIFY(!box->isVisibleTo(dialog));
}

void TstIPConflictMessage::messageBlocks_data()
{
    QTest::addColumn<int>("resolution");
    QTest::addColumn<int>("language");
    QTest::newRow("1080, English") << 1080 << 0;
    QTest::newRow("720, English") << 720 << 0;
    QTest::newRow("1080, zh_TW") << 1080 << 1;
}

void TstIPConflictMessage::messageBlocks()
{
    QFETCH(int, resolution);
    QFETCH(int, language);
    appResolution = resolution;
    // Written before the dialog opens, because the heading of the network block depends on the
    // language setting. cleanup() puts it back to 0.
    Util::writeSettingInt(QStringLiteral("Setting"), QStringLiteral("Language"), language);
    // Device 1 has another address, so the places are 2 and 3.
    addDevice(QStringLiteral("Stage"), QStringLiteral("192.168.1.21"), QStringLiteral("AA:BB:CC:00:00:01"));
    // The id is kept because the reply of the camera is reported for this device further down.
    const int lobby =
        addDevice(QStringLiteral("Lobby"), ConflictAddress, QStringLiteral("AA:BB:CC:00:00:02"));
    addDevice(QStringLiteral("Hall"), ConflictAddress, QStringLiteral("AA:BB:CC:00:00:03"));
    // Called after the last device is stored. The lists that openLikeMainPage() asks the handler
    // for would otherwise lack the devices added later.
    handler->updateConflictIPMap(0, false);
    // A camera at the address answered with a MAC no device has.
    handler->setCgiConflictIPItem(lobby, ConflictAddress, QStringLiteral("AA:BB:CC:00:00:09"));
    QVERIFY(handler->isUnBlockedConflictIP(ConflictAddress, data->getPTZDeviceList()));

    auto *dialog = openLikeMainPage(ConflictAddress);
    const QList<ConflictDeviceItem> items{
        {2, QStringLiteral("Lobby"), QString(), QStringLiteral("AA:BB:CC:00:00:02")},
        {3, QStringLiteral("Hall"), QString(), QStringLiteral("AA:BB:CC:00:00:03")}};
    const QStringList macs{QStringLiteral("AA:BB:CC:00:00:09")};
    // The flag stands for language 1, the zh_TW row, and affects only the blank before the network
    // heading.
    const QString expected = expectedMessage(ConflictAddress, items, macs, language == 1);
    auto *message = messageLabel(dialog);
    QCOMPARE(shownText(dialog), expected);
    QCOMPARE(child<QLabel>(dialog, "labelTitleText")->text(), QStringLiteral("Warning"));
    QVERIFY(!handler->isUnBlockedConflictIP(ConflictAddress, data->getPTZDeviceList()));

    // Each measured piece counts its width and a margin; the height counts lines.
    const QFontMetrics metrics(message->font());
    // Room added to the width of each measured line, by layout.
    const int margin = resolution == 1080 ? 30 : 18;
    // Works out the expected width from the label's own font, so the test holds with any installed
    // font. The trailing blanks, and the leading blank of the English network heading, are part of
    // what is measured.
    int widest = 0;
    for (const QString &piece : {QStringLiteral("[All Devices]:"),
                                 QStringLiteral("Item:[2] Camera Name:[Lobby] MAC:[AA:BB:CC:00:00:02] "),
                                 QStringLiteral("Item:[3] Camera Name:[Hall] MAC:[AA:BB:CC:00:00:03] "),
                                 language == 1 ? QStringLiteral("[Network]") : QStringLiteral(" [Network]"),
                                 QStringLiteral("MAC:[AA:BB:CC:00:00:09] ")})
        widest = qMax(widest, metrics.horizontalAdvance(piece) + margin);
    QCOMPARE(dialog->getMaxLineWidth(), widest);
    // Eight lines: the address line, a blank one, the device heading, two devices, another blank
    // one, the network heading and one MAC. The final line break does not count as a ninth.
    QCOMPARE(dialog->getMessageHeight(), metrics.height() * 8);

    // Sized to the message: nothing needs scrolling, within the limits.
    const QSize form = resolution == 1080 ? QSize(540, 270) : QSize(340, 210);
    QVERIFY(dialog->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    // At least as wide as the form and at most the largest allowed window. In the 1080 layout,
    // where these are 540 and 960, a widest line of 400 gives 540, one of 700 gives 700 and one of
    // 1200 gives 960.
    QCOMPARE(dialog->width(),
             qMin(qMax(widest, form.width()), DialogShowIPConflictMessage::maximumWindowSize().width()));
    QVERIFY(dialog->height() >= form.height());
    QVERIFY(dialog->height() <= DialogShowIPConflictMessage::maximumWindowSize().height());
    // The message area holds the text, with no room to spare.
    auto *area = child<QScrollArea>(dialog, "scrollArea_2");
    // The layout may settle only after the window is exposed, so the scroll range is polled.
    QTRY_COMPARE(area->verticalScrollBar()->maximum(), 0);
    // heightForWidth() is the height the wrapped text needs at its present width. A negative
    // difference would mean cut-off text, and more than 2 pixels an empty strip below it.
    const int spare = area->viewport()->height() - message->heightForWidth(message->width());
    QVERIFY2(spare >= 0 && spare <= 2, qPrintable(QString::number(spare)));
    // The minimum follows the fitted size, so the user cannot make the window too small for its
    // message.
    QCOMPARE(dialog->minimumSize(), dialog->size());
}

void TstIPConflictMessage::sizes_data()
{
    QTest::addColumn<int>("resolution");
    QTest::addColumn<QString>("kind");
    // Each of the three kinds is run in both layouts, which makes six rows.
    for (int resolution : {1080, 720}) {
        const QByteArray suffix = resolution == 1080 ? ", 1080" : ", 720";
        QTest::newRow("200-character name" + suffix) << resolution << "long name";
        QTest::newRow("60 devices in one conflict" + suffix) << resolution << "60 devices";
        QTest::newRow("no devices, one network MAC" + suffix) << resolution << "no devices";
    }
}

void TstIPConflictMessage::sizes()
{
    QFETCH(int, resolution);
    QFETCH(QString, kind);
    appResolution = resolution;
    // Read after the resolution is set, since the limit differs between the layouts.
    const QSize largest = DialogShowIPConflictMessage::maximumWindowSize();
    QCOMPARE(largest, resolution == 1080 ? QSize(960, 540) : QSize(640, 360));
    const QSize form = resolution == 1080 ? QSize(540, 270) : QSize(340, 210);

    // 200 wide letters without a blank give no natural place to wrap, which is the hardest case
    // for the width limit.
    if (kind == QLatin1String("long name")) {
        addDevice(QString(200, QLatin1Char('W')), ConflictAddress, QStringLiteral("AA:BB:CC:00:00:01"));
        addDevice(QStringLiteral("Hall"), ConflictAddress, QStringLiteral("AA:BB:CC:00:00:02"));
    } else if (kind == QLatin1String("60 devices")) {
        // The counter is padded to two decimal digits, so the MACs run from AA:BB:CC:00:01:00 to
        // AA:BB:CC:00:01:59 and all differ.
        for (int i = 0; i < 60; ++i)
            addDevice(QStringLiteral("Camera %1").arg(i + 1), ConflictAddress,
                      QStringLiteral("AA:BB:CC:00:01:%1").arg(i, 2, 10, QLatin1Char('0')));
    } else {
        addDevice(QStringLiteral("Hall"), ConflictAddress, QStringLiteral("AA:BB:CC:00:00:02"));
    }
    handler->updateConflictIPMap(0, false);

    DialogShowIPConflictMessage *dialog = nullptr;
    if (kind == QLatin1String("no devices")) {
        // A conflict the network reported for an address no stored device lists.
        dialog = new DialogShowIPConflictMessage(&page);
        // Added by hand, because this branch does not go through openLikeMainPage(); otherwise
        // cleanup() would not find the dialog.
        opened << dialog;
        dialog->setCheckBoxVisible(true);
        dialog->setConflictIP(ConflictAddress);
        // An empty list must drop the device block with its heading and leave only the network
        // part.
        dialog->setDeviceList({});
        dialog->setNetworkList({QStringLiteral("AA:BB:CC:00:00:09")});
        dialog->showConflictMessage();
    } else {
        dialog = openLikeMainPage(ConflictAddress);
    }
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    auto *area = child<QScrollArea>(dialog, "scrollArea_2");

    if (kind == QLatin1String("long name")) {
        // getMaxLineWidth() reports the width the text would like, without the limit. Only the
        // window itself is held to the largest size.
        QVERIFY(dialog->getMaxLineWidth() > largest.width());
        QCOMPARE(dialog->width(), largest.width());
        QVERIFY(dialog->height() <= largest.height());
        QVERIFY(dialog->height() >= form.height());
        // The name is wrapped, not cut: every character is in the label, and
        // the label is no wider than its window, so every line stays in view.
        QVERIFY(shownText(dialog).contains(QString(200, QLatin1Char('W'))));
        // Polled, because wrapping depends on the final width of the viewport. A range of 0 means
        // there is nothing to scroll sideways.
        QTRY_COMPARE(area->horizontalScrollBar()->maximum(), 0);
        QVERIFY(messageLabel(dialog)->width() <= area->viewport()->width());
    } else if (kind == QLatin1String("60 devices")) {
        // All entries must be in the label, although the window can show only some of them at
        // once.
        QCOMPARE(shownText(dialog).count(QLatin1String("Item:[")), 60);
        QCOMPARE(area->horizontalScrollBar()->maximum(), 0);
        // With 60 entries, a heading and the address line the text is far taller than the limit,
        // so the window has to stop exactly there.
        QCOMPARE(dialog->height(), largest.height());
        QVERIFY(dialog->width() <= largest.width());
        // The rest of the text scrolls.
        QTRY_VERIFY(area->verticalScrollBar()->maximum() > 0);
        // The user must still be able to close the message when its text is longer than the
        // window.
        QVERIFY(child<QToolButton>(dialog, "toolButtonOK")->isVisible());
    } else {
        // Four short lines fit into the form as it is, so the window must neither grow nor shrink.
        QCOMPARE(dialog->size(), form);
        QCOMPARE(shownText(dialog),
                 expectedMessage(ConflictAddress, {}, {QStringLiteral("AA:BB:CC:00:00:09")}, false));
    }
}

void TstIPConflictMessage::markupShownAsTyped_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("mac");
    QTest::newRow("link as name") << "<a href='file:///'>x</a>"
                                  << "AA:BB:CC:00:00:01";
    QTest::newRow("picture as name") << "<img src=x>"
                                     << "AA:BB:CC:00:00:01";
    QTest::newRow("markup in the MAC") << "Hall"
                                       << "<b>AA</b>:<a href='http://x/'>BB</a>";
    // The entities have to appear as the characters typed. Decoding them to angle brackets would
    // be as wrong as showing the second word in bold.
    QTest::newRow("entity and bold") << "&lt;b&gt; <b>bold</b>"
                                     << "<i>";
}

void TstIPConflictMessage::markupShownAsTyped()
{
    QFETCH(QString, name);
    QFETCH(QString, mac);
    const int did = addDevice(name, ConflictAddress, mac);
    addDevice(QStringLiteral("Other"), ConflictAddress, QStringLiteral("AA:BB:CC:00:00:02"));
    handler->updateConflictIPMap(0, false);
    // A camera's reply may carry markup too.
    handler->setCgiConflictIPItem(did, ConflictAddress, mac);
    PTZDevice stored;
    // Read back from the store to make sure the name kept its markup there; otherwise the checks
    // on the label would prove nothing.
    QVERIFY(data->getPTZDeviceData(did, stored));
    QCOMPARE(stored.cameraName, name);

    auto *dialog = openLikeMainPage(ConflictAddress);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    auto *message = messageLabel(dialog);
    QCOMPARE(message->textFormat(), Qt::PlainText);
    // The MAC is taken from the stored device and not from the row, so the comparison is with what
    // the dialog was really given.
    QVERIFY(
        shownText(dialog).contains(QStringLiteral("Camera Name:[%1] MAC:[%2] ").arg(name, stored.cameraMAC)));
    QVERIFY(!(message->textInteractionFlags() & Qt::LinksAccessibleByMouse));

    // A click anywhere on the text follows nothing.
    QSignalSpy links(message, &QLabel::linkActivated);
    // Hovering is watched too, since a label that recognised a link would report it when the
    // pointer came over it, even without a click.
    QSignalSpy hovered(message, &QLabel::linkHovered);
    // Clicks down the middle of the label in about 20 steps. At a height of 200 the step is 10 and
    // the clicks fall at 5, 15 and so on up to 195. The lower bound of 1 keeps the loop moving
    // when the height is below 20.
    for (int y = 5; y < message->height(); y += qMax(1, message->height() / 20))
        QTest::mouseClick(message, Qt::LeftButton, {}, QPoint(message->width() / 2, y));
    QCOMPARE(links.count(), 0);
    QCOMPARE(hovered.count(), 0);
    QVERIFY(dialog->isVisible());

    // The one link of the dialog is the fixed line's.
    auto *fix = child<QLabel>(dialog, "labelFixMsg");
    const auto anchors = RichTextAnchors::of(fix->text());
    // Each entry pairs the target of a link with its visible text. Exactly one means that nothing
    // from the names or MACs has ended up in this line.
    QCOMPARE(anchors.size(), 1);
    QCOMPARE(anchors.at(0).second, QStringLiteral("Ostrelix"));
}

void TstIPConflictMessage::closing_data()
{
    QTest::addColumn<QString>("how"); // "ok", "title bar", "esc"
    QTest::addColumn<bool>("withCheckBox");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<int>("notices");
    QTest::addColumn<bool>("blocked"); // the address afterwards

    // With the box on show, each way of closing sends one notice that carries its state, and only
    // a checked box keeps the address blocked.
    QTest::newRow("OK, box checked") << "ok" << true << true << 1 << true;
    QTest::newRow("OK, box unchecked") << "ok" << true << false << 1 << false;
    QTest::newRow("title bar, box checked") << "title bar" << true << true << 1 << true;
    QTest::newRow("title bar, box unchecked") << "title bar" << true << false << 1 << false;
    QTest::newRow("Esc, box checked") << "esc" << true << true << 1 << true;
    // Without the box there is no notice at all, yet the address must become free again, so the
    // handler cannot depend on the notice alone.
    QTest::newRow("OK, no box") << "ok" << false << false << 0 << false;
}

void TstIPConflictMessage::closing()
{
    QFETCH(QString, how);
    QFETCH(bool, withCheckBox);
    QFETCH(bool, checked);
    QFETCH(int, notices);
    QFETCH(bool, blocked);
    addDevice(QStringLiteral("Lobby"), ConflictAddress, QStringLiteral("AA:BB:CC:00:00:02"));
    addDevice(QStringLiteral("Hall"), ConflictAddress, QStringLiteral("AA:BB:CC:00:00:03"));
    handler->updateConflictIPMap(0, false);

    // Guarded, because the dialog deletes itself on closing and the test has to see that happen.
    QPointer<DialogShowIPConflictMessage> dialog = openLikeMainPage(ConflictAddress, withCheckBox);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QSignalSpy spy(dialog.data(), &DialogShowIPConflictMessage::noticeConflictIPDialogClose);
    // The box starts unchecked, so a single click checks it.
    if (checked)
        child<QCheckBox>(dialog, "checkBox")->click();
    // While the dialog is open the address is blocked whatever the box says. This makes the last
    // check of the test a real change for the rows that end unblocked.
    QVERIFY(!handler->isUnBlockedConflictIP(ConflictAddress, data->getPTZDeviceList()));

    if (how == QLatin1String("ok"))
        QTest::mouseClick(child<QToolButton>(dialog, "toolButtonOK"), Qt::LeftButton);
    else if (how == QLatin1String("title bar"))
        dialog->close(); // what the window system's close button does
    else
        QTest::keyClick(dialog, Qt::Key_Escape);

    // Counted before the event loop runs again, so the notice must be sent during the closing
    // itself and not later.
    QCOMPARE(spy.count(), notices);
    if (notices > 0)
        QCOMPARE(spy.at(0).at(0).toBool(), checked);
    // Qt defers the deletion of a window with WA_DeleteOnClose to the event loop, which the
    // polling keeps running.
    QTRY_VERIFY(dialog.isNull()); // deleted itself
    // Counted again after the deletion, so that a second notice on the way out would be caught.
    QCOMPARE(spy.count(), notices);
    // Looked at only after the dialog is gone, because in the row without a box nothing but its
    // disappearance can free the address.
    QCOMPARE(handler->isUnBlockedConflictIP(ConflictAddress, data->getPTZDeviceList()), !blocked);
}

void TstIPConflictMessage::blockedAddressSurvivesLaterDialogs()
{
    // An address closed with "Don't show again" stays blocked while later
    // dialogs (often built where the first one was) come and go.
    const QString second = QStringLiteral("192.168.1.30");
    addDevice(QStringLiteral("Lobby"), ConflictAddress, QStringLiteral("AA:BB:CC:00:00:02"));
    addDevice(QStringLiteral("Hall"), ConflictAddress, QStringLiteral("AA:BB:CC:00:00:03"));
    addDevice(QStringLiteral("Stage"), second, QStringLiteral("AA:BB:CC:00:00:04"));
    addDevice(QStringLiteral("Gate"), second, QStringLiteral("AA:BB:CC:00:00:05"));
    handler->updateConflictIPMap(0, false);

    QPointer<DialogShowIPConflictMessage> first = openLikeMainPage(ConflictAddress);
    child<QCheckBox>(first, "checkBox")->click();
    // Calls the handler of the button directly; the real click is covered by closing().
    first->pressOK();
    // The first dialog has to be gone before the next is built, or its memory could not be used
    // again for a later one.
    QTRY_VERIFY(first.isNull());
    // Several rounds make it likely that a new dialog gets the address of an old one. A handler
    // that still matched dialogs by a stale pointer would then free or block the wrong IP.
    for (int round = 0; round < 5; ++round) {
        QPointer<DialogShowIPConflictMessage> later = openLikeMainPage(second);
        later->pressOK();
        QTRY_VERIFY(later.isNull());
        // The second address was closed with the box unchecked, so it is free after every round,
        // while the first must stay blocked.
        QVERIFY(handler->isUnBlockedConflictIP(second, data->getPTZDeviceList()));
        QVERIFY(!handler->isUnBlockedConflictIP(ConflictAddress, data->getPTZDeviceList()));
    }

    // A dialog that goes with its parent, without a close notice, leaves its
    // address free to be shown again.
    {
        // The inner scope ends the life of this parent, which deletes its child dialog without
        // closing it. openLikeMainPage() is not used, because it ties the dialog to the page that
        // lives as long as the test object.
        QWidget otherPage;
        auto *dialog = new DialogShowIPConflictMessage(&otherPage);
        connect(dialog, &DialogShowIPConflictMessage::noticeConflictIPDialogClose, handler,
                &ConflictIPHandler::handleConflictIPDialogClose);
        dialog->setCheckBoxVisible(true);
        dialog->setConflictIP(second);
        dialog->showConflictMessage();
        handler->addConflictIPDialog(dialog, second);
        QVERIFY(!handler->isUnBlockedConflictIP(second, data->getPTZDeviceList()));
    }
    // No notice was sent, so the handler must have learned of the destruction by itself. Otherwise
    // this address would never be reported again.
    QVERIFY(handler->isUnBlockedConflictIP(second, data->getPTZDeviceList()));
}

void TstIPConflictMessage::languageChangeKeepsTheSize()
{
    addDevice(QStringLiteral("Lobby"), ConflictAddress, QStringLiteral("AA:BB:CC:00:00:02"));
    const int hall = addDevice(QStringLiteral("Hall"), ConflictAddress, QStringLiteral("AA:BB:CC:00:00:03"));
    handler->updateConflictIPMap(0, false);
    handler->setCgiConflictIPItem(hall, ConflictAddress, QStringLiteral("AA:BB:CC:00:00:09"));
    auto *dialog = openLikeMainPage(ConflictAddress);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    // Taken once the window is on screen, when the size fitted to the message is in force.
    const QSize before = dialog->size();

    TestTranslator translator;
    // Installing a translator makes Qt send language change events to the windows. The new texts
    // are therefore polled for, and not expected at once.
    QVERIFY(QCoreApplication::installTranslator(&translator));
    QVERIFY(messageLabel(dialog));
    QTRY_VERIFY(shownText(dialog).contains(QStringLiteral("[Alle Geräte]:")));
    // The blank before the heading remains, as it depends on the language setting, which is still
    // 0, and not on the translator.
    QVERIFY(shownText(dialog).contains(QLatin1String(" [Netzwerk]\n")));
    QVERIFY(shownText(dialog).contains(QLatin1String("Kameraname:[Lobby]")));
    QCOMPARE(child<QLabel>(dialog, "labelTitleText")->text(), QStringLiteral("Warnung"));
    QCOMPARE(plainTextOf(child<QLabel>(dialog, "labelFixMsg")->text()),
             QStringLiteral("Nimm Ostrelix to fix this problem."));
    // The translated words differ in length from the English ones, yet a window already on screen
    // must not jump to another size.
    QCOMPARE(dialog->size(), before);
    // Going back runs the same path in the other direction, so the English text must return with
    // the size still unchanged.
    QVERIFY(QCoreApplication::removeTranslator(&translator));
    QTRY_VERIFY(shownText(dialog).contains(QLatin1String("[All Devices]:")));
    QCOMPARE(dialog->size(), before);
}

void TstIPConflictMessage::utility_data()
{
    QTest::addColumn<QString>("placement");  // where the real stand-in is put
    QTest::addColumn<QString>("configured"); // [Tools] OstrelixPath, "<home>" replaced
    QTest::addColumn<bool>("starts");

    // Blanks, an ampersand, quotes and angle brackets are all special in markup. The path has to
    // survive being put into the link and read out again unchanged.
    const QString odd = QStringLiteral("<home>/tools a&b \"q\" <x>/Ostrelix");
    QTest::newRow("configured path") << odd << odd << true;
    QTest::newRow("InstallShield/release") << "<prog>/InstallShield/release/Ostrelix"
                                           << "" << true;
    QTest::newRow("program folder") << "<prog>/Ostrelix"
                                    << "" << true;
    QTest::newRow("nowhere") << ""
                             << "" << false;
    // A configured path that leads nowhere is not replaced by the copy in the program folder: the
    // setting is binding once it is made.
    QTest::newRow("configured path missing, copy in the program folder")
        << "<prog>/Ostrelix"
        << "<home>/missing/Ostrelix" << false;
    // The working directory does hold a file of this name, so a relative path looked up there
    // would start the planted copy.
    QTest::newRow("configured relative path") << ""
                                              << "Ostrelix" << false;
    // The ending in brackets is a sign to the test body and not part of the file name; it asks for
    // a file without the execute bit.
    QTest::newRow("not executable") << "<prog>/Ostrelix (plain)"
                                    << "" << false;
}

void TstIPConflictMessage::utility()
{
    QFETCH(QString, placement);
    QFETCH(QString, configured);
    QFETCH(bool, starts);
    // Each row gets a folder of its own, named after it. The slash is replaced so that
    // "InstallShield/release" becomes one folder, "utility-InstallShield_release", and not two
    // nested ones.
    const QString home =
        QDir::homePath() + QStringLiteral("/utility-") +
        QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char('/'), QLatin1Char('_'));
    QDir(home).removeRecursively();
    const QString program = home + QStringLiteral("/prog");
    const QString work = home + QStringLiteral("/work");
    const QString marker = home + QStringLiteral("/started");
    const QString plantedMarker = home + QStringLiteral("/planted-started");
    // Made even when a row puts nothing in it, so that the program folder exists but is empty.
    QVERIFY(QDir().mkpath(program));
    // The working directory holds copies that must never run.
    QVERIFY(writeUtility(work + QStringLiteral("/Ostrelix"), plantedMarker));
    QVERIFY(writeUtility(work + QStringLiteral("/InstallShield/release/Ostrelix"), plantedMarker));
    // The planted copies now match both relative places in which the utility is looked for.
    // cleanup() returns to the starting folder.
    QVERIFY(QDir::setCurrent(work));
    IpUtilityLauncher::setProgramFolder(program);

    // Takes its text by value, because replace() changes the string it is called on.
    auto expand = [&](QString text) {
        return text.replace(QLatin1String("<home>"), home).replace(QLatin1String("<prog>"), program);
    };
    bool executable = true;
    QString place = expand(placement);
    if (place.endsWith(QLatin1String(" (plain)"))) {
        // The ending " (plain)" is 8 characters long with its blank, which leaves the bare path.
        place.chop(8);
        executable = false;
    }
    if (!place.isEmpty())
        QVERIFY(writeUtility(place, marker, executable));
    // The setting and the program folder must be in place before the dialog opens, since the link
    // is built from them at that time.
    Util::writeSettingString(QStringLiteral("Tools"), QStringLiteral("OstrelixPath"), expand(configured));

    addDevice(QStringLiteral("Lobby"), ConflictAddress, QStringLiteral("AA:BB:CC:00:00:02"));
    addDevice(QStringLiteral("Hall"), ConflictAddress, QStringLiteral("AA:BB:CC:00:00:03"));
    handler->updateConflictIPMap(0, false);
    // Set up before any link is followed, so that a message box opened in answer to it is caught.
    ModalBoxWatcher watcher;
    auto *dialog = openLikeMainPage(ConflictAddress);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));

    auto *fix = child<QLabel>(dialog, "labelFixMsg");
    QCOMPARE(plainTextOf(fix->text()), LinkText);
    const auto anchors = RichTextAnchors::of(fix->text());
    QCOMPARE(anchors.size(), 1);
    QCOMPARE(anchors.at(0).second, QStringLiteral("Ostrelix"));
    const QString href = anchors.at(0).first;
    // The file counts as found when it was placed and either nothing is configured or the setting
    // names that same file. For "not executable" this is true although the row cannot start: the
    // link points to the file, and the failure shows only on following it.
    const bool found = !place.isEmpty() && (configured.isEmpty() || expand(configured) == place);
    if (found) {
        QCOMPARE(href, place);
        QCOMPARE(dialog->getUtilityPath(), place);
        QVERIFY(!logs->contains(QStringLiteral("utilityFullName NOT existed")));
    } else {
        QVERIFY(dialog->getUtilityPath().isEmpty());
        // Without a setting the program folder itself is the last place tried, after
        // InstallShield/release, so that path is the one in the warning.
        const QString lastTried =
            configured.isEmpty() ? program + QStringLiteral("/Ostrelix") : expand(configured);
        // An expected condition (the helper is not shipped): one warning.
        const QString missing = QStringLiteral("[DialogShowIPConflictMessage::setFixMsg] utilityFullName NOT "
                                               "existed. path=[%1]")
                                    .arg(lastTried);
        QCOMPARE(logs->levelOf(missing), 3);
        // Refreshing the dialog must not repeat the warning for the same missing file.
        QCOMPARE(logs->matching(QStringLiteral("utilityFullName NOT existed")).size(), 1);
    }

    // Following the link as the label reports it.
    emit fix->linkActivated(href);
    if (starts) {
        // The script writes the path it was started by.
        QTRY_COMPARE_WITH_TIMEOUT(readMarker(marker), place, WaitMs);
        QVERIFY(watcher.boxes().isEmpty());
    } else {
        QVERIFY(watcher.waitForBoxes(1));
        QCOMPARE(watcher.summaries(), QStringList{QStringLiteral("Error|There is no Ostrelix.")});
        QVERIFY(!watcher.boxes().at(0).hadParent);
        // A script started by mistake would need a moment to write its marker, so its absence is
        // checked only after a short wait.
        QTest::qWait(200);
        QVERIFY(!QFile::exists(marker));
    }
    QVERIFY(!QFile::exists(plantedMarker));
    QVERIFY(dialog->isVisible());
    // A link the dialog did not build is not followed.
    emit fix->linkActivated(work + QStringLiteral("/Ostrelix"));
    QTest::qWait(100);
    QVERIFY(!QFile::exists(plantedMarker));
}

// The framed link is followed by Return, Enter and Space as by a click,
// whether Tab chose it or the focus came otherwise.
void TstIPConflictMessage::linkByKeyboard()
{
    // The folder holds no utility, so each time the link is followed an error box appears, and the
    // boxes can be counted.
    IpUtilityLauncher::setProgramFolder(QDir::homePath() + QStringLiteral("/no-helper"));
    addDevice(QStringLiteral("Lobby"), ConflictAddress, QStringLiteral("AA:BB:CC:00:00:02"));
    addDevice(QStringLiteral("Hall"), ConflictAddress, QStringLiteral("AA:BB:CC:00:00:03"));
    handler->updateConflictIPMap(0, false);
    ModalBoxWatcher watcher;
    auto *dialog = openLikeMainPage(ConflictAddress);
    dialog->activateWindow();
    // Key presses and focus need an active window; being exposed is not enough.
    QVERIFY(QTest::qWaitForWindowActive(dialog, 10000));
    auto *fix = child<QLabel>(dialog, "labelFixMsg");
    // The number of Tabs depends on the order of the widgets, so it tries up to ten. The limit
    // lets a label that Tab never reaches fail in the next check and not hang the test.
    for (int i = 0; i < 10 && QApplication::focusWidget() != fix; ++i)
        QTest::keyClick(dialog->windowHandle(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(fix));
    const QString told = QStringLiteral("Error|There is no Ostrelix.");
    // The watcher's count runs on through the test: 1 after Return, 2 after Space, 3 after Enter
    // and 4 after the last Return. A key that does nothing leaves the count short and fails its
    // wait.
    int expected = 0;
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Space, Qt::Key_Enter}) {
        QTest::keyClick(dialog->windowHandle(), key);
        QVERIFY2(watcher.waitForBoxes(++expected), qPrintable(QString::number(key, 16)));
        // The error box takes the focus away. The window is made active again and the focus
        // awaited, or the next key could go elsewhere.
        dialog->activateWindow();
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(fix));
    }
    // The focus given otherwise (a click, the window coming back).
    fix->clearFocus();
    // The reason matters because Qt selects a link in a label when Tab brings the focus. With
    // another reason nothing may be selected yet, and Return must still follow the link.
    fix->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(dialog->windowHandle(), Qt::Key_Return);
    QVERIFY(watcher.waitForBoxes(++expected));
    // Every box must be the expected one, as the counting above would also accept a different
    // message.
    for (const QString &summary : watcher.summaries())
        QCOMPARE(summary, told);
    QVERIFY(dialog->isVisible());
}

// Creates the application and runs the slots in order. The include below is needed because a class
// with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TstIPConflictMessage)
#include "tst_ipconflictmessage.moc"
