#pragma once

#include <Util.h>

#include <QDialog>
#include <QList>
#include <QString>
#include <QTimer>

#include <functional>

class PTZControllerHandler;
class QComboBox;
class QLabel;
class QPushButton;
class QTextBrowser;

// Lets the operator pick the serial controller's port and speed, try them with
// a test that waits for the controller to send a command, and save them to the
// settings ("Port" and "Speed" of group "PTZController"; never "Enable").
// Runs modally on the GUI thread; the test uses a private controller handler
// made by the first test and kept until the dialog goes.
class DialogPTZControllerSetting : public QDialog
{
    Q_OBJECT

public:
    // exec() result of Save; the window's close button rejects.
    static constexpr int ResultSaved = 30;
    static constexpr int DefaultTestTickMs = 1000;
    // Ticks 1..5 report progress; the sixth ends the test as failed.
    static constexpr int TimeOutTick = 6;
    // The waits for the test handler's session: this many steps of WaitStepMs.
    static constexpr int WaitTestFinishMax = 100;
    static constexpr int WaitStepMs = 10;

    // One serial port as the system lists it.
    struct PortEntry
    {
        QString name;
        QString description;
    };
    // Where the port list comes from: the system's serial ports by default;
    // tests give their own (pseudo-terminals are not listed by the system).
    using PortLister = std::function<QList<PortEntry>()>;
    static void setPortLister(PortLister lister);
    // The list items of the current ports: "%1(%2)" with name and description.
    static QStringList portItemTexts();

    explicit DialogPTZControllerSetting(QWidget *parent = nullptr);
    ~DialogPTZControllerSetting() override;

    // Re-reads the serial ports after a device change: a list of another length
    // replaces the items, clears the choice and warns once.
    void updatePortList();

    // The period of the test's progress ticks (tests shorten it).
    void setTestTickInterval(int ms) { testTickMs = ms; }
    // How many WaitStepMs steps the waits for the test handler take at most
    // (tests on a loaded machine lengthen them).
    void setWaitTestFinishSteps(int steps) { waitTestFinishSteps = steps; }

    // For checks.
    bool isTesting() const { return testing; }
    PTZControllerHandler *testHandler() const { return handler; }

private slots:
    void handlePortIndexChanged();
    void handleSpeedIndexChanged();
    void handleClickSavebtn();
    void handleTestPort();
    void handleTestTimeOut();
    void handleTestControllerCmd(int cmd);

private:
    void findWidgets(QWidget *form);
    void applyFonts();
    void fillPortList();
    // The port list's placeholder, and a line in the log when no port is listed.
    void showPortListState();
    static QString noPortText();
    void fillSpeedList();
    void refreshButtons();
    void reportComboPick(const QString &what, QComboBox *combo);
    // The port name of an item: its text before the first "(".
    static QString portNameOf(const QString &itemText);
    static QString timePrefix();
    void addLine(const QString &text);
    // denied: the opening was refused for the user's rights, which the line says.
    void writeOpenFailure(const QString &portName, int baudRate, bool denied = false);
    // Ends the handler's session and waits for it (bounded); false when late.
    bool stopTestHandler();
    bool waitTestFinish();

    const QString className = QStringLiteral("DialogPTZControllerSetting");

    QLabel *labelTitle = nullptr;
    QLabel *labelPort = nullptr;
    QComboBox *comboBoxPort = nullptr;
    QLabel *labelSpeed = nullptr;
    QComboBox *comboBoxSpeed = nullptr;
    QTextBrowser *textBrowser = nullptr;
    QPushButton *btnTest = nullptr;
    QPushButton *btnSave = nullptr;

    bool testing = false;
    // Test had the focus as the running test began: it gets it back at the end.
    bool focusBackToTest = false;
    QTimer testTimer;
    int tickCount = 0;
    int testTickMs = DefaultTestTickMs;
    int waitTestFinishSteps = WaitTestFinishMax;
    PTZControllerHandler *handler = nullptr;
    bool warningAllowed = true;
    Util util;
};
