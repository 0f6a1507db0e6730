// Run as root, the web pages of the setup area (the privacy page, a camera's
// web page through "Go to Web") start Qt WebEngine, which refuses to run as
// root with its sandbox on and then ends the program. The test starts this
// same program again as a child, without QTWEBENGINE_DISABLE_SANDBOX in its
// environment (the test wrapper sets it for every test), running the
// program's own start-up step before its application object, and the child
// opens both pages against a simulated camera and keeps running. The log line
// that says so tells the machine's root from uid 0 of a user namespace (an
// ordinary user's demo): read from tables and from a real namespace.
#include "DevicePageKit.h"
#include "SetupFrameKit.h"

#include <AppGlobals.h>
#include <CameraHttpServer.h>
#include <CgiUtil.h>
#include <ClickableLabel.h>
#include <DeviceRowChecks.h>
#include <DialogWebEngine.h>
#include <GroupStackedTable.h>
#include <GroupTableFrame.h>
#include <SetupDevicePage.h>
#include <SimCamera.h>
#include <StackedWidgetSetup.h>
#include <TemplateUtil.h>
#include <TestLogCapture.h>
#include <WebEngineSandbox.h>

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWebEngineView>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <grp.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The child's first argument; a second one leaves the start-up step out.
const char *const ChildSwitch = "--as-program";
const char *const WithoutStepSwitch = "--without-start-step";
// Tells the child whether its start-up step should switch the sandbox off.
const char *const ExpectVariable = "BRAXEL_EXPECT_SANDBOX_SWITCH";
// Each page has this long to load in the child.
constexpr int PageLoadMs = 30000;
// The stranger the namespace test drops to ("nobody").
constexpr uid_t NobodyUid = 65534;

PTZAccount administrator()
{
    PTZAccount account;
    account.aid = 1;
    account.userName = QStringLiteral("admin");
    account.type = 0;
    return account;
}

} // namespace

// The child: what the program does with Qt WebEngine, after its own start-up.
class ProgramPages : public QObject
{
    Q_OBJECT

public:
    ProgramPages(bool switched, TestLogCapture &capture) : switched(switched), capture(capture) {}

private slots:
    void init() { QVERIFY(model.open()); }
    void cleanup()
    {
        delete frame;
        frame = nullptr;
        model.close();
    }

    // The start-up step did what it had to, and said so once.
    void startStep()
    {
        const QByteArray expected = qgetenv(ExpectVariable);
        QCOMPARE(switched, expected == "switched");
        QCOMPARE(qgetenv(WebEngineSandbox::variableName()),
                 QByteArray(switched || expected == "kept" ? "1" : ""));
        const QStringList lines = capture.matching(QStringLiteral("Qt WebEngine's sandbox is switched off"));
        QCOMPARE(lines.size(), switched ? 1 : 0);
        // Which uid 0 this is: the real root, or root of a user namespace.
        QFile map(QStringLiteral("/proc/self/uid_map"));
        QVERIFY(map.open(QIODevice::ReadOnly));
        const QString running =
            QStringLiteral("main ; running as %1: ").arg(WebEngineSandbox::rootKind(map.readAll()));
        if (switched)
            QVERIFY2(lines.first().contains(running), qPrintable(lines.first()));
    }

    // Setup -> System -> "Privacy Policy".
    void privacyPage()
    {
        makeFrame();
        QString pageTitle;
        bool loadedOk = false;
        QTimer::singleShot(0, frame, [&] {
            const auto modal = [] { return qobject_cast<QDialog *>(QApplication::activeModalWidget()); };
            if (!QTest::qWaitFor([&] { return modal() != nullptr; }, 10000))
                return;
            QDialog *shown = modal();
            if (auto *view = shown->findChild<QWebEngineView *>()) {
                QSignalSpy loaded(view, &QWebEngineView::loadFinished);
                if (loaded.wait(PageLoadMs))
                    loadedOk = loaded.first().first().toBool();
                pageTitle = view->title();
            }
            shown->reject();
        });
        frame->findChild<ClickableLabel *>(QStringLiteral("labelPrivacyPolicy"))->clicked();
        QVERIFY(loadedOk);
        QCOMPARE(pageTitle, QStringLiteral("Privacy Policy"));
    }

    // Setup -> Device -> "Go to Web" on a simulated camera.
    void cameraWebPage()
    {
        CameraConfig config = CameraConfig::forModel(QStringLiteral("BX-H400"), 1);
        config.fallbackPort = false;
        SimCamera camera(config);
        QString error;
        QVERIFY2(camera.start(&error), qPrintable(error));
        const int did = model.addDevice(QStringLiteral("Cam"), camera.http()->address().toString());
        PTZDevice device;
        QVERIFY(model.model()->getPTZDeviceData(did, device));
        device.port = QString::number(camera.http()->port());
        device.loginAccount = config.account;
        device.password = config.password;
        device.cameraModel = config.model;
        device.status = 1;
        QVERIFY(model.model()->updatePTZDeviceData(device));
        mainPageActive = true;
        makeFrame();
        frame->groupTables()->rebuildGroupTables();
        frame->groupTables()->groupTableFrame()->selectGroupList(0);
        QCoreApplication::processEvents();
        frame->devicePage()->rowChecks()->rowBoxes().at(0)->click();
        QCoreApplication::processEvents();
        auto *goToWeb = frame->findChild<QToolButton *>(QStringLiteral("toolButtonSetupDevice"));
        QVERIFY(goToWeb->isEnabled());

        DevicePageKit::ModalScript script;
        QString pageTitle;
        bool loadedOk = false;
        script.onDialog = [&](QDialog *dialog) {
            if (auto *web = qobject_cast<DialogWebEngine *>(dialog)) {
                QSignalSpy loaded(web->webView(), &QWebEngineView::loadFinished);
                if (loaded.wait(PageLoadMs))
                    loadedOk = loaded.first().first().toBool();
                pageTitle = web->webView()->title();
            }
            dialog->done(0);
        };
        goToWeb->click();
        QCOMPARE(script.dialogs, QStringList{QStringLiteral("DialogWebEngine")});
        QVERIFY(loadedOk);
        QCOMPARE(pageTitle, QStringLiteral("camsim ") + config.model);
        mainPageActive = false;
    }

private:
    void makeFrame()
    {
        delete frame;
        frame = new StackedWidgetSetup(nullptr);
        frame->resize(1840, 860);
        frame->setSetupData({administrator()}, administrator(), model.model()->getPTZDeviceList(),
                            model.model()->getPTZGroupList());
        frame->initSystemPage();
        frame->show();
    }

    const bool switched;
    TestLogCapture &capture;
    SetupFrameKit::ModelRig model;
    StackedWidgetSetup *frame = nullptr;
};

// The test: the child above, started the way the program starts.
class TestWebEngineSandbox : public QObject
{
    Q_OBJECT

private slots:
    // The text of /proc/self/uid_map read as the log line words it.
    void rootKind_data()
    {
        QTest::addColumn<QByteArray>("uidMap");
        QTest::addColumn<QString>("kind");
        const QString inNamespace = QStringLiteral("uid 0 in a user namespace (uid %1 outside)");
        QTest::newRow("the machine's own namespace") << QByteArray("         0          0 4294967295\n")
                                                     << "root";
        QTest::newRow("unshare -r by uid 1000") << QByteArray("         0       1000          1\n")
                                                << inNamespace.arg(1000);
        QTest::newRow("a subordinate range") << QByteArray("0 100000 65536\n") << inNamespace.arg(100000);
        QTest::newRow("made by root") << QByteArray("0 0 1\n") << inNamespace.arg(0);
        QTest::newRow("uid 0 on the second line") << QByteArray("1 2000 10\n0 1000 1\n") << inNamespace.arg(1000);
        QTest::newRow("a kernel without user namespaces") << QByteArray() << "root";
        QTest::newRow("garbage") << QByteArray("x y z\n0 1000\n") << "root";
    }
    void rootKind()
    {
        QFETCH(QByteArray, uidMap);
        QFETCH(QString, kind);
        QCOMPARE(WebEngineSandbox::rootKind(uidMap), kind);
    }

    // A real user namespace: a child process (as "nobody" when the test runs
    // as the machine's root) makes one, maps its uid to 0 there and hands
    // back its uid_map. An ordinary user running the demo is that child.
    void rootKindOfARealUserNamespace()
    {
        const bool dropToNobody = getuid() == 0 && isMachineRoot();
        int pipeEnds[2];
        QVERIFY(::pipe(pipeEnds) == 0);
        const pid_t pid = ::fork();
        QVERIFY(pid >= 0);
        if (pid == 0)
            childInUserNamespace(pipeEnds[1], dropToNobody);
        ::close(pipeEnds[1]);
        QByteArray reply;
        char buffer[512];
        ssize_t got = 0;
        while ((got = ::read(pipeEnds[0], buffer, sizeof buffer)) > 0)
            reply.append(buffer, int(got));
        ::close(pipeEnds[0]);
        int status = 0;
        QCOMPARE(::waitpid(pid, &status, 0), pid);
        QVERIFY(WIFEXITED(status));
        if (WEXITSTATUS(status) == 2)
            QSKIP("this kernel lets no ordinary user make a user namespace");
        QCOMPARE(WEXITSTATUS(status), 0);
        // The child's first line: its uid before the namespace; then its map.
        const int newline = reply.indexOf('\n');
        QVERIFY(newline > 0);
        const QByteArray outside = reply.left(newline);
        if (dropToNobody)
            QCOMPARE(outside, QByteArray::number(NobodyUid));
        QCOMPARE(WebEngineSandbox::rootKind(reply.mid(newline + 1)),
                 QStringLiteral("uid 0 in a user namespace (uid %1 outside)").arg(QString::fromLatin1(outside)));
    }

    void pagesOpenAsRoot_data()
    {
        QTest::addColumn<bool>("withStep");
        QTest::addColumn<QString>("userValue"); // QTWEBENGINE_DISABLE_SANDBOX as the user left it
        QTest::addColumn<QString>("expect");
        QTest::newRow("variable unset: the program sets it") << true << QString() << "switched";
        QTest::newRow("set by the user: left alone") << true << "1"
                                                     << "kept";
    }
    void pagesOpenAsRoot()
    {
        skipUnlessRoot();
        QFETCH(bool, withStep);
        QFETCH(QString, userValue);
        QFETCH(QString, expect);
        QProcess child;
        const QByteArray output = runChild(child, withStep, userValue, expect);
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QVERIFY2(child.exitCode() == 0, output.constData());
        for (const char *function : {"startStep", "privacyPage", "cameraWebPage"})
            QVERIFY2(output.contains(QByteArray("PASS   : ProgramPages::") + function + "()"),
                     output.constData());
    }

    // Without the step the same child cannot open a page: what the step is for.
    void withoutTheStepTheEngineEndsTheProgram()
    {
        skipUnlessRoot();
        QProcess child;
        const QByteArray output = runChild(child, false, QString(), QStringLiteral("none"));
        QVERIFY2(child.exitStatus() == QProcess::CrashExit || child.exitCode() != 0, output.constData());
        QVERIFY2(!output.contains("PASS   : ProgramPages::privacyPage()"), output.constData());
    }

private:
    static void skipUnlessRoot()
    {
        if (getuid() != 0 && geteuid() != 0)
            QSKIP("Qt WebEngine refuses only root without its sandbox switch: run this test as root");
    }

    static bool isMachineRoot()
    {
        QFile map(QStringLiteral("/proc/self/uid_map"));
        return map.open(QIODevice::ReadOnly) && WebEngineSandbox::rootKind(map.readAll()) == "root";
    }

    // The forked child: only system calls from here on. Exit 2: no user
    // namespace for this user; 1: any other failure.
    [[noreturn]] static void childInUserNamespace(int out, bool dropToNobody)
    {
        // The machine's root first becomes a stranger, as an ordinary user
        // is, and may then still open its own /proc files for writing.
        if (dropToNobody &&
            (::setgroups(0, nullptr) != 0 || ::setresgid(NobodyUid, NobodyUid, NobodyUid) != 0 ||
             ::setresuid(NobodyUid, NobodyUid, NobodyUid) != 0 || ::prctl(PR_SET_DUMPABLE, 1) != 0))
            ::_exit(1);
        const uid_t before = getuid();
        if (::unshare(CLONE_NEWUSER) != 0)
            ::_exit(errno == EPERM || errno == ENOSPC ? 2 : 1);
        char line[64];
        const int length = std::snprintf(line, sizeof line, "0 %u 1\n", unsigned(before));
        const int mapOut = ::open("/proc/self/uid_map", O_WRONLY);
        if (mapOut < 0 || ::write(mapOut, line, size_t(length)) != length || ::close(mapOut) != 0 ||
            getuid() != 0)
            ::_exit(1);
        char header[32];
        const int headerLength = std::snprintf(header, sizeof header, "%u\n", unsigned(before));
        if (::write(out, header, size_t(headerLength)) != headerLength)
            ::_exit(1);
        const int mapIn = ::open("/proc/self/uid_map", O_RDONLY);
        char buffer[512];
        ssize_t got = 0;
        while (mapIn >= 0 && (got = ::read(mapIn, buffer, sizeof buffer)) > 0)
            if (::write(out, buffer, size_t(got)) != got)
                ::_exit(1);
        ::_exit(mapIn >= 0 ? 0 : 1);
    }

    static QByteArray runChild(QProcess &child, bool withStep, const QString &userValue,
                               const QString &expect)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QLatin1String(WebEngineSandbox::variableName()));
        if (!userValue.isEmpty())
            env.insert(QLatin1String(WebEngineSandbox::variableName()), userValue);
        env.insert(QLatin1String(ExpectVariable), expect);
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        QStringList arguments{QLatin1String(ChildSwitch)};
        if (!withStep)
            arguments << QLatin1String(WithoutStepSwitch);
        child.start(QCoreApplication::applicationFilePath(), arguments);
        if (!child.waitForStarted(10000))
            return "the child did not start: " + child.errorString().toUtf8();
        if (!child.waitForFinished(50000)) {
            child.kill();
            child.waitForFinished(5000);
            return "the child did not end:\n" + child.readAll();
        }
        return child.readAll();
    }
};

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], ChildSwitch) == 0) {
        // As the program's main() does, before the application object.
        const bool withStep = !(argc > 2 && qstrcmp(argv[2], WithoutStepSwitch) == 0);
        const bool switched = withStep && WebEngineSandbox::switchOffForRoot();
        SetupFrameKit::initApplication();
        QApplication app(argc, argv);
        TestLogCapture capture;
        if (switched)
            WebEngineSandbox::logSwitchedOff();
        CgiUtil::Timing timing;
        timing.cleanupIntervalMs = 50;
        timing.timeoutTickMs = 100;
        CgiUtil::setDefaultTiming(timing);
        ProgramPages pages(switched, capture);
        return QTest::qExec(&pages, QStringList{QCoreApplication::applicationFilePath()});
    }
    SetupFrameKit::initApplication();
    QApplication app(argc, argv);
    TestWebEngineSandbox test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_webenginesandbox.moc"
