// Camera fields stored with a line break, as an NDI sender's name offered by
// Auto Search and added by the operator stores one, or a name given to the
// device tool: the first log-in of the run cleans them in the real database
// and reports each field on one line of the log, escaped, so that no line of
// the log begins with what the name carried.
#include "FileLogLines.h"
#include "LoginTestKit.h"
#include "TreePaths.h"

#include <AppGlobals.h>
#include <DataHandler.h>
#include <MainPageData.h>
#include <TemplateUtil.h>

#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

// What a field holds: its own text, a line break and a line of the log's form.
QString forged(const QString &field)
{
    return field + QStringLiteral("\nFATAL 12:00:00.000 Vantiro : FORGED ") + field;
}

// The text fields of a device the database keeps as they are given (the
// groups a device is in are read from the groups).
const QStringList Fields{
    "cameraName", "cameraIP",    "cameraMAC",   "port",     "loginAccount",      "password",
    "remark",     "cameraModel", "firmwareVer", "hostName", "lastUpdateExeTime", "lastUpdateDoneTime"};

QString *fieldOf(PTZDevice &device, const QString &label)
{
    QString *const texts[] = {&device.cameraName, &device.cameraIP,          &device.cameraMAC,
                              &device.port,       &device.loginAccount,      &device.password,
                              &device.remark,     &device.cameraModel,       &device.firmwareVer,
                              &device.hostName,   &device.lastUpdateExeTime, &device.lastUpdateDoneTime};
    return texts[Fields.indexOf(label)];
}

} // namespace

class TstLoginNames : public QObject
{
    Q_OBJECT

    QTemporaryDir logFolder;
    std::unique_ptr<FileLogLines::FileLog> log;
    QScopedPointer<ModalWatcher> watcher;
    QScopedPointer<Vantiro> window;

    template<typename T> T *child(const char *name) const
    {
        return window->centralWidget()->findChild<T *>(QLatin1String(name));
    }

private slots:
    void initTestCase()
    {
        prepareLoginTests();
        QVERIFY(logFolder.isValid());
        log = std::make_unique<FileLogLines::FileLog>(logFolder.filePath(QStringLiteral("vantiro.log")));
        LoginDb::reset();
        QVERIFY(LoginDb::exec(QStringLiteral("UPDATE Account SET email = 'admin@example.test'")));
        Util::writeSettingInt("GoogleAnalytics", "NeedShowHintDlg", 0);
        watcher.reset(new ModalWatcher);
    }
    void cleanupTestCase()
    {
        window.reset();
        watcher.reset();
        LoginDb::close();
        log.reset();
    }

    void storedLineBreaksAreReportedEscaped()
    {
        // A name given to the device tool, as an operator types it in a
        // script.
        QProcess tool;
        tool.setProcessChannelMode(QProcess::MergedChannels);
        tool.start(DEVICEDB_PROGRAM,
                   {QStringLiteral("add"), forged(QStringLiteral("toolName")), QStringLiteral("127.0.0.9")});
        QVERIFY(tool.waitForFinished(30000));
        QVERIFY2(tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0,
                 tool.readAll().constData());
        QCOMPARE(LoginDb::value(QStringLiteral("SELECT COUNT(*) FROM Device")).toInt(), 1);

        const int corrections = MainPageData::correctionCount();
        window.reset(new Vantiro);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.data()));
        // Every text field the database keeps, each with a line break, stored
        // by the program's data model.
        {
            DataHandler *model = TemplateUtil<DataHandler>::acquireInstantiate();
            PTZDevice device;
            for (const QString &label : Fields)
                *fieldOf(device, label) = forged(label);
            const bool added = model->addDevice(device);
            TemplateUtil<DataHandler>::release(model);
            QVERIFY(added);
        }
        QCOMPARE(LoginDb::value(QStringLiteral("SELECT COUNT(*) FROM Device")).toInt(), 2);
        QTest::keyClicks(child<QLineEdit>("lineEditUserName"), QStringLiteral("qelvo"));
        QTest::keyClicks(child<QLineEdit>("lineEditPassword"), QStringLiteral("qelvo"));
        QTest::mouseClick(child<QToolButton>("toolButtonLogin"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(window->mainPageWindow(), 30000);
        QCOMPARE(MainPageData::correctionCount(), corrections + 1);

        // Cleaned in the database.
        QCOMPARE(LoginDb::value(QStringLiteral("SELECT cameraName FROM Device WHERE cameraIP = '127.0.0.9'"))
                     .toString(),
                 QStringLiteral("toolNameFATAL 12:00:00.000 Vantiro : FORGED toolName"));
        QCOMPARE(LoginDb::value(QStringLiteral("SELECT remark FROM Device WHERE cameraName = ?"),
                                {QStringLiteral("cameraNameFATAL 12:00:00.000 Vantiro : FORGED cameraName")})
                     .toString(),
                 QStringLiteral("remarkFATAL 12:00:00.000 Vantiro : FORGED remark"));

        // The log, as the logger's thread wrote it: both reports, each on one
        // line, every field in it escaped; the password never shown.
        QStringList reports;
        QTRY_VERIFY_WITH_TIMEOUT((reports = log->lines().filter(QStringLiteral("errorMsg={"))).size() == 2 &&
                                     log->lines().filter(QStringLiteral("Correct Device Data,")).size() == 2,
                                 15000);
        const QString all = reports.join(QLatin1Char('\n'));
        for (const QString &label : Fields + QStringList{QStringLiteral("toolName")}) {
            if (label == QLatin1String("password")) {
                QVERIFY2(all.contains(
                             QStringLiteral("label=[password] Error content=[***],Adjust content=[***].")),
                         qPrintable(all));
                continue;
            }
            const QString entry =
                QStringLiteral("label=[%1] Error content=[%2\\nFATAL 12:00:00.000 Vantiro : "
                               "FORGED %2],Adjust content=[%2FATAL 12:00:00.000 Vantiro : "
                               "FORGED %2].")
                    .arg(label == QLatin1String("toolName") ? QStringLiteral("cameraName") : label, label);
            QVERIFY2(all.contains(entry), qPrintable(entry + QStringLiteral("\nnot in\n") + all));
        }
        const QStringList lines = log->lines();
        QVERIFY(lines.filter(QStringLiteral("FORGED password")).isEmpty());
        // No line begins with what a field carried, and every line after the
        // banner has the form the logger gives it.
        QStringList forgedLines;
        for (const QString &line : lines) {
            if (line.startsWith(QLatin1String("FATAL")))
                forgedLines << line;
        }
        QVERIFY2(forgedLines.isEmpty(), qPrintable(forgedLines.join(QLatin1Char('\n'))));
        QCOMPARE(log->strayLines(), QStringList());
    }
};

QTEST_MAIN(TstLoginNames)
#include "tst_loginnames.moc"
