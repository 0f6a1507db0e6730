/*
 * Lets the user choose the serial port and speed of the PTZ controller, try them out and store
 * them. A test runs a PTZControllerHandler on its own thread while a timer counts ticks; the
 * testing flag decides which comes first, a command arriving with the port open (success) or the
 * last tick (failure). Waiting for that thread processes events, so other slots can run in the
 * middle of one, and testing has to be cleared before a decided test is stopped. One handler
 * serves repeated tests and is released with the dialog.
 */
#include "DialogPTZControllerSetting.h"

#include <AppLog.h>
#include <AppUiLoader.h>
#include <FormChild.h>
#include <GoogleAnalyticsManager.h>
#include <PTZControllerCmd.h>
#include <PTZControllerHandler.h>
#include <VantiroResources.h>
#include <WidgetUtil.h>
#include <WindowTitle.h>

#include <QComboBox>
#include <QLabel>
#include <QMutex>
#include <QPushButton>
#include <QSerialPortInfo>
#include <QStyledItemDelegate>
#include <QTextBrowser>

#include <atomic>

// Q_INIT_RESOURCE has to be used outside a namespace, so this function stands at global scope,
// apart from ensureResources.
static void initPtzDialogsQrc()
{
    Q_INIT_RESOURCE(ptzdialogs);
}

namespace {
void ensureResources()
{
    // exchange returns the old value, so the first caller alone runs the registration, even if
    // several threads arrive together.
    static std::atomic<bool> done{false};
    if (!done.exchange(true))
        initPtzDialogsQrc();
    ensureVantiroResources();
}

QMutex listerMutex;
DialogPTZControllerSetting::PortLister &lister()
{
    static DialogPTZControllerSetting::PortLister instance;
    return instance;
}

// Plain decimal text, because it is shown in the list, converted with toInt for the test and
// compared with the stored number in fillSpeedList.
const char *const SpeedTexts[] = {"1200", "2400", "4800", "9600", "19200", "38400", "57600", "115200"};

} // namespace

void DialogPTZControllerSetting::setPortLister(PortLister portLister)
{
    // Setting an empty function brings back the real ports, as portItemTexts falls back to
    // QSerialPortInfo.
    QMutexLocker lock(&listerMutex);
    lister() = std::move(portLister);
}

QStringList DialogPTZControllerSetting::portItemTexts()
{
    // The copy lets the lister run with the mutex released. The mutex is not recursive, so a
    // lister that called setPortLister would otherwise lock itself out.
    PortLister custom;
    {
        QMutexLocker lock(&listerMutex);
        custom = lister();
    }
    QList<PortEntry> ports;
    if (custom) {
        ports = custom();
    } else {
        const auto infos = QSerialPortInfo::availablePorts();
        for (const QSerialPortInfo &info : infos) {
            if (!info.isNull())
                ports.append({info.portName(), info.description()});
        }
    }
    QStringList texts;
    // Gives texts like COM3(USB Serial), from which portNameOf takes the name back. A name must
    // therefore contain no opening parenthesis.
    for (const PortEntry &port : qAsConst(ports))
        texts << QStringLiteral("%1(%2)").arg(port.name, port.description);
    return texts;
}

DialogPTZControllerSetting::DialogPTZControllerSetting(QWidget *parent) : QDialog(parent)
{
    ensureResources();
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);
    QWidget *form = AppUiLoader::loadForm(this, QStringLiteral("DialogPTZControllerSetting"));
    findWidgets(form);
    WindowTitle::set(this, labelTitle);
    applyFonts();

    // The lists need the widgets from findWidgets, and an empty port list already writes to
    // textBrowser. refreshButtons comes last because it reads both selections.
    fillPortList();
    fillSpeedList();
    refreshButtons();

    connect(btnTest, &QPushButton::clicked, this, &DialogPTZControllerSetting::handleTestPort);
    connect(&testTimer, &QTimer::timeout, this, &DialogPTZControllerSetting::handleTestTimeOut);
    connect(btnSave, &QPushButton::clicked, this, &DialogPTZControllerSetting::handleClickSavebtn);
    // activated is emitted for a choice by the user, not for setCurrentIndex, so filling the lists
    // in code triggers neither these slots nor the reports below.
    connect(comboBoxPort, QOverload<int>::of(&QComboBox::activated), this,
            &DialogPTZControllerSetting::handlePortIndexChanged);
    connect(comboBoxSpeed, QOverload<int>::of(&QComboBox::activated), this,
            &DialogPTZControllerSetting::handleSpeedIndexChanged);
    connect(comboBoxPort, QOverload<int>::of(&QComboBox::activated), this,
            [this] { reportComboPick(QStringLiteral("PortCombo"), comboBoxPort); });
    connect(comboBoxSpeed, QOverload<int>::of(&QComboBox::activated), this,
            [this] { reportComboPick(QStringLiteral("SpeedCombo"), comboBoxSpeed); });
}

DialogPTZControllerSetting::~DialogPTZControllerSetting()
{
    // Stopping the test processes events, so the timer and the reply signal are cut off first;
    // their slots could otherwise run on a dialog being destroyed. The handler has no parent and
    // has to be released here.
    testTimer.stop();
    if (!handler)
        return;
    disconnect(handler, &PTZControllerHandler::replyControllerCmd, this,
               &DialogPTZControllerSetting::handleTestControllerCmd);
    if (!stopTestHandler())
        appLog(2, QStringLiteral("[%1]check testing Finish Error")
                      .arg(QStringLiteral("DialogPTZControllerSetting::~DialogPTZControllerSetting")));
    // The handler's own destructor waits for its threads; it never deletes one
    // that still runs.
    handler->deleteLater();
    handler = nullptr;
}

void DialogPTZControllerSetting::findWidgets(QWidget *form)
{
    FormChild formChildren(
        form, this, QStringLiteral("DialogPTZControllerSetting::DialogPTZControllerSetting ; no widget %1"),
        FormChild::Missing::StandIn);
    labelTitle = formChildren.get<QLabel>("labelTitle");
    labelPort = formChildren.get<QLabel>("labelPort");
    comboBoxPort = formChildren.get<QComboBox>("comboBoxPort");
    labelSpeed = formChildren.get<QLabel>("labelSpeed");
    comboBoxSpeed = formChildren.get<QComboBox>("comboBoxSpeed");
    textBrowser = formChildren.get<QTextBrowser>("textBrowser");
    btnTest = formChildren.get<QPushButton>("btnTest");
    btnSave = formChildren.get<QPushButton>("btnSave");
    // The test's log only reports: Tab goes from the lists to the buttons (a
    // click still lets it be scrolled and copied from).
    textBrowser->setFocusPolicy(Qt::ClickFocus);
    labelTitle->setText(tr("Camera Controller Setting"));
    labelPort->setText(tr("Port"));
    labelSpeed->setText(tr("Speed"));
    btnTest->setText(tr("Test"));
    btnSave->setText(tr("Save"));
}

void DialogPTZControllerSetting::applyFonts()
{
    const double s = Util::getAppScale();
    util.setLanguageFont(this, 12 * s);
    util.setLanguageFont(labelTitle, 13.5 * s);
    for (QWidget *widget : {static_cast<QWidget *>(labelPort), static_cast<QWidget *>(labelSpeed),
                            static_cast<QWidget *>(comboBoxPort), static_cast<QWidget *>(comboBoxSpeed),
                            static_cast<QWidget *>(textBrowser), static_cast<QWidget *>(btnTest),
                            static_cast<QWidget *>(btnSave)})
        util.setLanguageFont(widget, 12 * s);
}

QString DialogPTZControllerSetting::portNameOf(const QString &itemText)
{
    // COM3(USB Serial) gives COM3. Text without a parenthesis comes back whole, and empty text
    // stays empty, which the callers treat as no choice.
    return itemText.section(QLatin1Char('('), 0, 0);
}

void DialogPTZControllerSetting::fillPortList()
{
    comboBoxPort->clear();
    comboBoxPort->setItemDelegate(new QStyledItemDelegate(comboBoxPort));
    comboBoxPort->addItems(portItemTexts());
    const QString stored = Util::readSettingString(PTZControllerHandler::settingsGroup(),
                                                   PTZControllerHandler::portKey(), QString());
    appLog(4, QStringLiteral("Get PTZ Controller Setting ! port=[%1] ").arg(stored));
    // The stored name must equal an item's name exactly: COM1 never picks COM10.
    int index = -1;
    if (!stored.isEmpty()) {
        for (int i = 0; i < comboBoxPort->count(); ++i) {
            if (portNameOf(comboBoxPort->itemText(i)) == stored) {
                index = i;
                break;
            }
        }
    }
    // Without a match the index is -1: the placeholder shows, and refreshButtons keeps Test and
    // Save disabled until a port is chosen.
    comboBoxPort->setCurrentIndex(index);
    showPortListState();
}

void DialogPTZControllerSetting::showPortListState()
{
    // An empty list would look like a list that failed to fill: say why it is empty.
    const bool none = comboBoxPort->count() == 0;
    comboBoxPort->setPlaceholderText(none ? noPortText() : tr("Choose a port"));
    if (none)
        addLine(timePrefix() + noPortText() + QLatin1Char(' ') +
                tr("Connect the camera controller; the list is read again when a port appears."));
}

QString DialogPTZControllerSetting::noPortText()
{
    return tr("No serial port found.");
}

void DialogPTZControllerSetting::fillSpeedList()
{
    comboBoxSpeed->clear();
    for (const char *speed : SpeedTexts)
        comboBoxSpeed->addItem(QLatin1String(speed));
    comboBoxSpeed->setItemDelegate(new QStyledItemDelegate(comboBoxSpeed));
    const int stored =
        Util::readSettingInt(PTZControllerHandler::settingsGroup(), PTZControllerHandler::speedKey(), -1);
    appLog(4, QStringLiteral("Get PTZ Controller Setting ! speed=[%1] ").arg(stored));
    int index = -1;
    // A stored 9600 is found at index 3. A missing setting (-1), zero or a speed outside the list
    // leaves nothing selected.
    if (stored > 0)
        index = comboBoxSpeed->findText(QString::number(stored), Qt::MatchExactly | Qt::MatchCaseSensitive);
    comboBoxSpeed->setCurrentIndex(index);
    comboBoxSpeed->setPlaceholderText(tr("Choose a speed"));
}

void DialogPTZControllerSetting::refreshButtons()
{
    const bool bothChosen = comboBoxPort->currentIndex() >= 0 && comboBoxSpeed->currentIndex() >= 0;
    btnTest->setEnabled(!testing && bothChosen);
    btnSave->setEnabled(bothChosen);
    if (testing || !focusBackToTest)
        return;
    // Cleared before the focus check, so a test gives the focus back at most once and a later
    // refresh cannot pull it to Test.
    focusBackToTest = false;
    // Unless the operator put the focus elsewhere meanwhile.
    if (btnTest->isEnabled() && focusWidget() == this)
        btnTest->setFocus(Qt::OtherFocusReason);
}

void DialogPTZControllerSetting::reportComboPick(const QString &what, QComboBox *combo)
{
    if (gaManager)
        gaManager->sendButtonClicked(
            className + what,
            gaManager->appendStringParam(QString(), gaManager->GA_PARAM_STATUS, combo->currentText()));
}

void DialogPTZControllerSetting::handlePortIndexChanged()
{
    refreshButtons();
}

void DialogPTZControllerSetting::handleSpeedIndexChanged()
{
    refreshButtons();
}

void DialogPTZControllerSetting::handleClickSavebtn()
{
    if (gaManager)
        gaManager->sendButtonClicked(className + btnSave->objectName(), QString());
    const QString port = portNameOf(comboBoxPort->currentText());
    const QString speed = comboBoxSpeed->currentText();
    // Keeps an empty value out of the settings even if the button state did not prevent it. The
    // name is stored without its description, the form fillPortList compares with.
    if (port.isEmpty() || speed.isEmpty()) {
        appLog(2, QStringLiteral("Save PTZ Controller Setting Error! port=[%1] speed=[%2]").arg(port, speed));
        return;
    }
    appLog(4, QStringLiteral("Save PTZ Controller Setting , port=[%1] speed=[%2]").arg(port, speed));
    Util::writeSettingString(PTZControllerHandler::settingsGroup(), PTZControllerHandler::portKey(), port);
    Util::writeSettingString(PTZControllerHandler::settingsGroup(), PTZControllerHandler::speedKey(), speed);
    done(ResultSaved);
}

QString DialogPTZControllerSetting::timePrefix()
{
    return QStringLiteral("[%1] ").arg(
        Util::currentDateTimeString(QString(), QStringLiteral("hh:mm:ss.zzz")));
}

void DialogPTZControllerSetting::addLine(const QString &text)
{
    textBrowser->append(text);
}

void DialogPTZControllerSetting::writeOpenFailure(const QString &portName, int baudRate, bool denied)
{
    // Ends the test first, so that refreshButtons can enable Test again and return the focus. This
    // method also serves when a test thread does not finish in time.
    testing = false;
    refreshButtons();
    appLog(2, QStringLiteral("open PTZ Controller Error , inputComName=[%1] inputBaudRate=[%2]")
                  .arg(portName)
                  .arg(baudRate));
    // Refused for the user's rights: the one cause the operator can mend himself.
    addLine(timePrefix() + tr("Open Port Failed!") + tr("Port") +
            QStringLiteral("=[%1] ").arg(comboBoxPort->currentText()) + tr("Speed") +
            QStringLiteral("=[%1] ").arg(comboBoxSpeed->currentText()) +
            (denied ? tr("Permission denied: add this user to the group \"dialout\", then log in again.")
                    : QString()));
}

// Waits at most waitTestFinishSteps times WaitStepMs and returns at once if the thread is not
// running. The handler must exist. Nothing forces the thread to end: false means it still runs,
// and the port must not be reopened then.
bool DialogPTZControllerSetting::waitTestFinish()
{
    // Events are processed meanwhile, so the handler's last commands are
    // delivered (and dropped, since forwarding is off) while it ends.
    for (int i = 0; i < waitTestFinishSteps && handler->isRunning(); ++i)
        Util::waitMs(WaitStepMs);
    if (!handler->isRunning())
        return true;
    appLog(2, QStringLiteral("Wait test finish failed ,waitTestFinishMax=[%1] , ").arg(waitTestFinishSteps));
    return false;
}

bool DialogPTZControllerSetting::stopTestHandler()
{
    // Forwarding goes off before reading, so commands the thread sends while it ends are not
    // reported as answers.
    handler->setReplyEnabled(false);
    handler->setReading(false);
    return waitTestFinish();
}

void DialogPTZControllerSetting::handleTestPort()
{
    if (gaManager)
        gaManager->sendButtonClicked(className + btnTest->objectName(), QString());
    const QString portText = comboBoxPort->currentText();
    const QString speedText = comboBoxSpeed->currentText();
    if (portNameOf(portText).isEmpty() || speedText.isEmpty()) {
        appLog(2, QStringLiteral("Test PTZ Controller Setting Error! port=[%1] speed=[%2]")
                      .arg(portNameOf(portText), speedText));
        return;
    }
    // From here on, the early returns go through writeOpenFailure, which resets testing and the
    // focus. A plain return would leave Test disabled.
    testing = true;
    // Disabled with the focus, Test would hand it on to Save, where the next
    // Return stores the port under test: the dialog holds the focus meanwhile
    // and Test takes it back when the test ends.
    if (btnTest->hasFocus()) {
        focusBackToTest = true;
        setFocus(Qt::OtherFocusReason);
    }
    btnTest->setEnabled(false);
    const QString portName = portNameOf(portText);
    const int baudRate = speedText.toInt();
    appLog(
        4,
        QStringLiteral("Begin Test PTZ Controller Setting , port=[%1] speed=[%2]").arg(portName, speedText));

    // The handler is kept after a test, even one whose port failed to open, so later tests come
    // this way. Its thread has to end before the port is reopened, and QThread::start does nothing
    // on a thread that still runs.
    if (handler) {
        appLog(4, QStringLiteral("Reset Test PTZ Controller Setting , inputComName=[%1] inputBaudRate=[%2]")
                      .arg(portName)
                      .arg(baudRate));
        if (handler->isRunning())
            handler->setReading(false);
        if (!waitTestFinish()) {
            writeOpenFailure(portName, baudRate);
            appLog(2, QStringLiteral("check testing Finish Error"));
            return;
        }
        if (!handler->reopenSerialPort(portName, baudRate)) {
            writeOpenFailure(portName, baudRate, handler->wasOpenDenied());
            appLog(2, QStringLiteral("Reopen PTZ Controller Error"));
            return;
        }
        // Undoes what stopTestHandler switched off after the previous test; without it no answer
        // would arrive and the test would time out.
        handler->setReplyEnabled(true);
    } else {
        handler = new PTZControllerHandler(portName, baudRate, nullptr);
        connect(handler, &PTZControllerHandler::replyControllerCmd, this,
                &DialogPTZControllerSetting::handleTestControllerCmd);
        appLog(4, QStringLiteral("New Test PTZ Controller Setting , inputComName=[%1] inputBaudRate=[%2]")
                      .arg(portName)
                      .arg(baudRate));
        if (!handler->isPortOpen()) {
            writeOpenFailure(portName, baudRate, handler->wasOpenDenied());
            appLog(2, QStringLiteral("First Test,open PTZ Controller Error"));
            return;
        }
    }

    handler->start(QThread::InheritPriority);
    addLine(timePrefix() + tr("Test") + QLatin1Char(' ') + tr("Port") +
            QStringLiteral("=[%1] ").arg(portText) + tr("Speed") + QStringLiteral("=[%1] ").arg(speedText));
    // The timer may still run from a test that just succeeded. Starting it again restarts the
    // interval, so an old tick does not shorten this test.
    tickCount = 0;
    testTimer.start(testTickMs);
}

void DialogPTZControllerSetting::handleTestTimeOut()
{
    ++tickCount;
    // A successful answer clears testing but leaves the timer going; the next tick stops it here.
    if (!testing) {
        testTimer.stop();
        refreshButtons();
        return;
    }
    // Ticks 1 to TimeOutTick - 1 write progress, and tick TimeOutTick fails the test. arg replaces
    // the lowest numbered marker, so the lone %2 works: the first line ends in ...(1).
    if (tickCount < TimeOutTick) {
        addLine(timePrefix() + tr("Testing") + QStringLiteral("...(%2)").arg(tickCount));
        return;
    }
    addLine(timePrefix() + tr("Test time out.") + QLatin1Char('\n') + timePrefix() + tr("Test Failed!") +
            tr("Please check power, port and speed.") + QLatin1Char('\n'));
    // Settled before stopTestHandler, whose wait processes events: another tick or a late answer
    // could otherwise still be handled as part of this test.
    testTimer.stop();
    testing = false;
    refreshButtons();
    if (handler && !stopTestHandler())
        appLog(2, QStringLiteral("[%1]check testing Finish Error")
                      .arg(QStringLiteral("DialogPTZControllerSetting::handleTestTimeOut")));
}

void DialogPTZControllerSetting::handleTestControllerCmd(int cmd)
{
    // The first answer clears testing before the wait below, so commands still queued behind it
    // are dropped and success is written once.
    if (!testing)
        return;
    // A port that went away (an unplugged adapter) has the handler send its
    // own stop commands: they are no answer of the controller, and the test
    // runs on to its time-out and fails.
    if (!handler || !handler->isPortOpen())
        return;
    QString name;
    // Chooses the text only. A command outside the three cases also counts as an answer and is
    // shown with its number.
    switch (cmd) {
    case PTZControllerCmd::Query_WHITE_BALANCE_MODE:
    case PTZControllerCmd::Query_FOCUS_MODE:
    case PTZControllerCmd::Query_EXPOSURE_MODE:
        name = PTZControllerCmd::name(cmd);
        break;
    default:
        name = QStringLiteral("[%1] cmd=[%2]")
                   .arg(QStringLiteral("DialogPTZControllerSetting::handleTestControllerCmd"))
                   .arg(cmd);
        break;
    }
    addLine(timePrefix() + tr("Testing reply successfully.") + QStringLiteral("(%1)").arg(name));
    testing = false;
    refreshButtons();
    if (!stopTestHandler()) {
        writeOpenFailure(handler->portName(), handler->baudRate());
        appLog(2, QStringLiteral("[%1]check testing Finish Error")
                      .arg(QStringLiteral("DialogPTZControllerSetting::handleTestControllerCmd")));
    }
}

// Rebuilds the list when the number of ports has changed. The user then has to choose again even
// if the old port is still there; a running test is not interrupted.
void DialogPTZControllerSetting::updatePortList()
{
    const QStringList texts = portItemTexts();
    if (texts.size() == comboBoxPort->count())
        return;
    comboBoxPort->clear();
    comboBoxPort->addItems(texts);
    // Filling an empty combo box can select its first item by itself. With -1 no port is taken
    // unasked, and refreshButtons disables both buttons.
    comboBoxPort->setCurrentIndex(-1);
    showPortListState();
    refreshButtons();
    // Device changes often come in bursts: one warning on screen at a time.
    if (!warningAllowed)
        return;
    // A call that arrives before showMessage returns still updates the list, but finds the flag
    // down and shows no second warning.
    warningAllowed = false;
    WidgetUtil::showMessage(
        tr("Warning"), tr("Port list is changed!") + QLatin1Char('\n') + tr("Please reselect port."), this);
    warningAllowed = true;
}
