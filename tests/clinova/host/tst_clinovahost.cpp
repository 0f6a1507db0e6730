// A host program that loads libclinova.so with dlopen: the export table and
// what the library hides, the queries before loading, loading and releasing,
// the notices connected by name, the binding rows kept current from the
// hospital's ward web service (a double on 127.0.0.7:80), the ventilator
// records read from an SQLite record file through ODBC, the bed-binding
// dialogs driven as an operator would (before loading and after, in both
// layouts), the medical log in the host's file and in its own, and the
// translator, all through the exports alone.
// With CLINOVA_TEST_SHOTS=<folder> set, the binding table is saved as PNG files.
#include "ClinovaHost.h"
#include "ClinovaTestKit.h"
#include "HostLogFile.h"
#include "HostLookalikes.h"
#include "ModalDialogCloser.h"
#include "ModalDialogScript.h"
#include "NoticeRecorder.h"
#include "WardServiceDouble.h"

#include <MedicalRecordFormat.h>
#include <MedicalResultCode.h>

#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

using namespace ClinovaTestKit;

namespace {
// The spaces and dashes are part of the mark: tests filter the log by this exact text, and one
// checks that an init line ends with it plus the message.
const QString MedicalModule = QStringLiteral(" ------------------- Medical : ");
// One constant feeds both the record file and the server info in initTestCase, so the library's
// query asks for the table that was really created.
const QString RecordTable = QStringLiteral("ventilator_record");

// The record of boundRow(3)'s chart in the hospital's record file.
MedicalRecord recordOfDid3()
{
    MedicalRecord record;
    // Each column first gets its own filler (r0, r1, r2 and so on), so a column that is swapped or
    // left out shows up when the whole record text is compared.
    for (int column = 0; column < MedicalRecord::ColumnCount; ++column)
        record.values[column] = QStringLiteral("r%1").arg(column);
    record.values[MedicalRecord::DataTime] = QStringLiteral("2024-05-06 07:08:09");
    // The record belongs to the chart of row 3 alone. Row 1 has another chart, which is why
    // recordQueryAnswersTheHost expects NoData for it.
    record.values[MedicalRecord::PatientId] = boundRow(3).chartNo;
    record.values[MedicalRecord::Fio2Analyzer] = QStringLiteral("40");
    // Zero on purpose: recordQueryAnswersTheHost expects this reading to raise needRedWarning.
    // Another value here would change that result and the expected camera text.
    record.values[MedicalRecord::PressurePeep] = QStringLiteral("0");
    record.values[MedicalRecord::Vt] = QStringLiteral("380");
    record.values[MedicalRecord::Mv] = QStringLiteral("6.5");
    return record;
}

MedicalDeviceInfo hostCamera(int did, const QString &name)
{
    // The did is also the last part of the address and of the firmware version, so did 21 gives
    // version 3.1.21 and the cameras of one call stay distinct.
    MedicalDeviceInfo camera;
    camera.did = did;
    camera.name = name;
    camera.ipAddress = QStringLiteral("10.0.0.%1").arg(did);
    camera.fwVersion = QStringLiteral("3.1.%1").arg(did);
    return camera;
}

QComboBox *comboNamed(QWidget *dialog, const char *name)
{
    // Gives null when the dialog has no such child. The script steps use the result at once, so
    // the object names must match those in the dialogs.
    return dialog->findChild<QComboBox *>(QLatin1String(name));
}

// The widget's own picture; on a real X server (QT_QPA_PLATFORM=xcb, e.g.
// under xvfb-run) the whole screen as well.
void saveShot(QWidget *widget, const QString &name)
{
    const QString folder = qEnvironmentVariable("CLINOVA_TEST_SHOTS");
    // Without the variable the tests run the same and save nothing. The folder has to exist
    // already, because saving a pixmap creates no folders.
    if (folder.isEmpty())
        return;
    widget->grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        QTest::qWait(300); // painted and mapped
        // Blocks until the tool has ended, so the dialog is still open while the screen is taken.
        // The exit code is ignored: a missing tool costs the picture, not the test.
        QProcess::execute(QStringLiteral("/usr/bin/import"),
                          {QStringLiteral("-window"), QStringLiteral("root"),
                           QDir(folder).filePath(name + QStringLiteral("_screen.png"))});
    }
}

// The dynamic symbols of the library, demangled: defined or undefined ones.
QStringList dynamicSymbols(bool defined)
{
    // A missing nm, a run of over 30 seconds and a non-zero exit code all end in an empty list,
    // which exportTable takes as "cannot be checked" and skips.
    const QString nm = QStandardPaths::findExecutable(QStringLiteral("nm"));
    if (nm.isEmpty())
        return {};
    QProcess process;
    process.start(nm, {QStringLiteral("-D"), QStringLiteral("-C"),
                       defined ? QStringLiteral("--defined-only") : QStringLiteral("--undefined-only"),
                       ClinovaHost::libraryPath()});
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return {};
    QStringList symbols;
    const QStringList lines =
        QString::fromLocal8Bit(process.readAllStandardOutput()).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        // "<address> T name" or "                 U name"
        const QString trimmed = line.trimmed();
        // For a defined symbol the name follows the second space: in "00001234 T name" the first
        // is at 8, the search goes on from 9 and finds 10, and the name starts at 11. An undefined
        // one, "U name", has no address, so the first space at 1 is the right one. Demangled names
        // with spaces in them stay whole, as mid() takes the rest of the line.
        const int space =
            trimmed.indexOf(QLatin1Char(' '), defined ? trimmed.indexOf(QLatin1Char(' ')) + 1 : 0);
        // Drops the empty line after the last line break, where indexOf gives -1.
        if (space > 0)
            symbols << trimmed.mid(space + 1);
    }
    return symbols;
}
} // namespace

// Qt Test runs the private slots in the order they are declared, and these tests rely on it.
// loadAgainLogsAgain leaves the library loaded for all that follow; bindingRows stores rows 1 to
// 3, the record query reads them, the sync drops row 2, and the refresh rewrites row 1. Later
// tests search the log for lines that earlier ones caused. A new or moved test must keep that
// chain.
class TstClinovaHost : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void exportTable();
    void queriesBeforeLoad();
    void loadTwiceReleaseOnce();
    void releaseWithoutLoad();
    void bindingDialogBeforeLoad();
    void loadAgainLogsAgain();
    void noticesByName_data();
    void noticesByName();
    void refreshAnswersTheHost();
    void bindingRows();
    void recordQueryAnswersTheHost();
    void syncWithTheHostsCameras();
    void refreshRewritesTheBindings();
    void bindingDialogEndToEnd_data();
    void bindingDialogEndToEnd();
    void medicalLinesInTheHostsFile();
    void languageFromSettings_data();
    void languageFromSettings();
    void hostKeepsItsOwnClasses();
    // Last: the private log stays for the rest of the process.
    void privateLogFile();

private:
    const ClinovaHost::Exports &api() const { return ClinovaHost::instance().api(); }
    // Loads the library, connects the recorder to the new notice object and waits for the first
    // refresh, so the caller starts with an empty recorder.
    void load();

    // Folder given to loadClinova. The settings and the record file lie in it, the server info and
    // the binding database in its Orvena subfolder.
    QString dataDir;
    // Current directory during the run and home of the .qm files; it is deleted together with the
    // test object.
    QTemporaryDir workDir;
    // Its areas, beds and faults carry over from one test to the next, so a test that adds a fault
    // clears it unless nothing after it needs the service.
    WardServiceDouble service;
    QString previousDir;
    // Kept to prove at the end that the library neither replaced nor shared the host's object.
    OrvenaDLLObject *hostObject = nullptr;
    // Attached once in load(); tests clear it before the calls whose notices they count.
    NoticeRecorder recorder;
};

void TstClinovaHost::initTestCase()
{
    // Comes before the library is opened, because later tests count lines from its very first
    // load.
    HostLogFile::start();
    // The host's own shared object of the adapter's name, made before the library comes.
    hostObject = TemplateUtil<OrvenaDLLObject>::acquireInstantiate();
    // The host's counter stands at 1001, while the library's own is expected to run 1, 2, 3. If
    // the two were one variable, the counts in loadTwiceReleaseOnce and hostKeepsItsOwnClasses
    // would not come out.
    QCOMPARE(instObjCnt, 1001);

    QVERIFY(workDir.isValid());
    previousDir = QDir::currentPath();
    QVERIFY(QDir::setCurrent(workDir.path())); // where the library looks for translations
    dataDir =
        QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/HostData");
    writeSettings(dataDir, {{QStringLiteral("LogLevel"), QStringLiteral("4")}});

    // The hospital: its ward web service and its record table.
    QString error;
    QVERIFY2(service.start(&error), qPrintable(error));
    const QString records = dataDir + QStringLiteral("/records.db");
    QMap<QString, QString> values;
    // Pairs name and value by position, so columnNames() must follow the column order of
    // MedicalRecord::values and have at least ColumnCount entries.
    for (int column = 0; column < MedicalRecord::ColumnCount; ++column)
        values.insert(MedicalRecordFormat::columnNames().at(column), recordOfDid3().values.at(column));
    QVERIFY(writeRecordFile(records, RecordTable, MedicalRecordFormat::columnNames(), {values}));
    // The subfolder has the name passed to loadClinova as its first argument. The information must
    // be there before the first load, which already asks the ward service.
    QVERIFY(writeServerInfo(dataDir + QStringLiteral("/Orvena/"),
                            serverInfo(service.hostName(), sqliteOdbcSource(records), RecordTable)));

    // Has to be checked before open(): once the library is mapped, a link-time dependency could no
    // longer be told from the dlopen.
    QVERIFY2(!ClinovaHost::isMapped(), "the host is not linked with the library");
    QVERIFY2(ClinovaHost::instance().open(), qPrintable(ClinovaHost::instance().error()));
    QVERIFY(ClinovaHost::isMapped());
}

void TstClinovaHost::cleanupTestCase()
{
    // The tests leave the library loaded, so this is the release that matches loadAgainLogsAgain.
    // It would also do no harm after an earlier release, as releaseWithoutLoad shows.
    api().releaseClinova();
    // Leaves the temporary folder before workDir deletes it.
    QDir::setCurrent(previousDir);
}

void TstClinovaHost::load()
{
    QVERIFY(api().loadClinova(QStringLiteral("Orvena"), dataDir));
    QVERIFY(api().isLoadedClinova());
    // A release destroys the notice object and its connections with it, so the object must be
    // fetched and attached anew after a load, never kept from the one before.
    QObject *notice = api().getNoticeSignalObject();
    QVERIFY(notice);
    recorder.clear();
    QVERIFY(recorder.attach(notice));
    // Loading asks the ward service once; its answer comes before the test goes on.
    QTRY_COMPARE(recorder.count(QStringLiteral("replyUpdateCGIState")), 1);
    QCOMPARE(recorder.last(QStringLiteral("replyUpdateCGIState")), (QVariantList{0, true}));
    // Drops the notice of the load itself, so the next test counts from zero.
    recorder.clear();
}

void TstClinovaHost::exportTable()
{
    const QStringList defined = dynamicSymbols(true);
    if (defined.isEmpty())
        QSKIP("nm is not available");
    for (const QString &name : ClinovaHost::requiredExports())
        QVERIFY2(defined.contains(name), qPrintable(name));
    // These are compared as nm prints them, parameter types included, so a changed signature fails
    // here as well as a missing member.
    for (const char *member :
         {"Clinova::Clinova(QObject*)", "Clinova::~Clinova()", "Clinova::staticMetaObject",
          "Clinova::replyConnectSQLServerState(SQLServerReplyInfo)",
          "Clinova::handleConnectSQLServerState(SQLServerReplyInfo)",
          "Clinova::qt_metacall(QMetaObject::Call, int, void**)", "vtable for Clinova",
          "typeinfo for Clinova"})
        QVERIFY2(defined.contains(QLatin1String(member)), member);

    // Nothing else leaves the library, and nothing of the hidden classes is
    // looked up outside it.
    const QRegularExpression boundary(
        QStringLiteral("^(Clinova::|vtable for Clinova$|typeinfo (name )?for Clinova$)"));
    QStringList outside;
    for (const QString &symbol : defined) {
        // Names with a leading underscore pass, since the linker adds some of its own, such as
        // _init and _fini. Everything else must be a required export or belong to Clinova.
        if (!ClinovaHost::requiredExports().contains(symbol) && !boundary.match(symbol).hasMatch() &&
            !symbol.startsWith(QLatin1String("_")))
            outside << symbol;
    }
    // All offenders are gathered first, so that one failure message names the whole list.
    QVERIFY2(outside.isEmpty(), qPrintable(outside.join(QLatin1Char('\n'))));
    // The word boundaries let only whole names match, also inside template arguments and
    // signatures: an exported TemplateUtil<Clinova> member would be caught.
    const QRegularExpression hidden(
        QStringLiteral("\\b(DialogShowMessage|CustComboBox|TemplateUtil|OrvenaDbHandler|MedicalUtil|"
                       "OrvenaDLLObject|DatabaseObject|instObjCnt)\\b"));
    // Undefined symbols count too: a hidden class that the library looks up outside itself could
    // be bound at load time to the host's class of the same name.
    for (const QString &symbol : defined + dynamicSymbols(false))
        QVERIFY2(!hidden.match(symbol).hasMatch(), qPrintable(symbol));
}

void TstClinovaHost::queriesBeforeLoad()
{
    // Must run before any load: the checks at the end expect no medical line in the log at all.
    QVERIFY(!api().isLoadedClinova());
    QCOMPARE(api().getNoticeSignalObject(), nullptr);
    QCOMPARE(api().getMedicalBindStateText(1), QString());
    QCOMPARE(api().getMedicalBindStateTextList(1), QStringList());
    QVERIFY(!api().isBindMedicalDevice(1));
    QVERIFY(!api().isNeedNoticeMedicalDeviceOffline(1));
    // The name is handed back through a reference, so a preset value shows that the call left it
    // alone rather than set it to an empty text.
    QString name = QStringLiteral("unchanged");
    api().getCurrentLanguageMedicalClient(name);
    QCOMPARE(name, QStringLiteral("unchanged"));
    // These calls return nothing, so their lack of effect is seen afterwards: no log line and no
    // database connection.
    api().getMedicalRecordText(1);
    api().getCameraViewMedicalRecordText(1);
    api().syncMedicalDataByDidList({});
    api().updateMedicalCGIData();
    // Lets events that the calls may have queued run before the log is read.
    QCoreApplication::processEvents();
    QCOMPARE(HostLogFile::lines(MedicalModule), QStringList());
    // Qt keeps one list of connection names for the whole process, which lets the host see here
    // whether the library has its database open.
    QVERIFY(!QSqlDatabase::contains(QStringLiteral("MedicalDatabase")));
}

void TstClinovaHost::loadTwiceReleaseOnce()
{
    QVERIFY(api().loadClinova(QStringLiteral("Orvena"), dataDir));
    // A QPointer turns null when its object is deleted; after the release this tells a destroyed
    // notice object from one that is merely no longer handed out.
    QPointer<QObject> notice = api().getNoticeSignalObject();
    QVERIFY(notice);
    QCOMPARE(QString::fromLatin1(notice->metaObject()->className()), QStringLiteral("Clinova"));
    // A second load succeeds and keeps the same object. The log counts below are still 1 each, so
    // it built nothing new.
    QVERIFY(api().loadClinova(QStringLiteral("Orvena"), dataDir));
    QCOMPARE(api().getNoticeSignalObject(), notice.data());
    QVERIFY(QSqlDatabase::contains(QStringLiteral("MedicalDatabase")));
    QVERIFY(QFile::exists(dataDir + QStringLiteral("/Orvena/MedicalDatabase.db")));
    // One record reader, one adapter and one notice object, counted by the
    // library's own counter.
    QCOMPARE(
        HostLogFile::lines(QStringLiteral("TemplateUtil<class OrvenaSQLServerHandler>::acquireInstantiate "
                                          "new inst ; instObjCnt = 1"))
            .size(),
        1);
    QCOMPARE(HostLogFile::lines(
                 QStringLiteral("TemplateUtil<class OrvenaDLLObject>::acquireInstantiate new inst ; "
                                "instObjCnt = 2"))
                 .size(),
             1);
    QCOMPARE(HostLogFile::lines(QStringLiteral("TemplateUtil<class Clinova>::acquireInstantiate new inst ; "
                                               "instObjCnt = 3"))
                 .size(),
             1);

    // One release undoes both loads: loads are not counted, and a host must not expect the library
    // to stay after its first release.
    api().releaseClinova();
    QVERIFY(notice.isNull());
    QCOMPARE(api().getNoticeSignalObject(), nullptr);
    QVERIFY(!api().isLoadedClinova());
    QVERIFY(!QSqlDatabase::contains(QStringLiteral("MedicalDatabase")));
    // The number in the line is what remains after the release. Reader, adapter and notice object
    // go in the order they were made, leaving 2, 1 and 0.
    QCOMPARE(HostLogFile::lines(
                 QStringLiteral("TemplateUtil<class OrvenaSQLServerHandler>::release ; instObjCnt = 2"))
                 .size(),
             1);
    QCOMPARE(
        HostLogFile::lines(QStringLiteral("TemplateUtil<class OrvenaDLLObject>::release ; instObjCnt = 1"))
            .size(),
        1);
    QCOMPARE(
        HostLogFile::lines(QStringLiteral("TemplateUtil<class Clinova>::release ; instObjCnt = 0")).size(),
        1);
    QCOMPARE(api().getMedicalBindStateText(1), QString());
}

void TstClinovaHost::releaseWithoutLoad()
{
    // Counts every line of the log, not just the medical ones, so the two idle releases may write
    // nothing at all.
    const int before = HostLogFile::lines().size();
    api().releaseClinova();
    api().releaseClinova();
    QVERIFY(!api().isLoadedClinova());
    QCOMPARE(HostLogFile::lines().size(), before);
}

void TstClinovaHost::bindingDialogBeforeLoad()
{
    // Not loaded (the last release closed the medical log): the dialog makes
    // the adapter itself, in the default folder, whose fresh configuration
    // reaches no ward service, so the refresh fails with a box.
    QVERIFY(!api().isLoadedClinova());
    ModalDialogScript script;
    script.answer(QStringLiteral("DialogShowMessage"), QStringLiteral("toolButtonOK"));
    // Starts at -1, so a step that never ran cannot be taken for an empty table.
    int rows = -1;
    // The last argument is the condition for the step: the table is closed only after the error
    // box has been answered, otherwise the failed refresh might go unseen.
    script.add(
        QStringLiteral("DialogBindMedicalInfo"),
        [&rows](QWidget *table) {
            rows = table->findChild<QTableWidget *>(QStringLiteral("tableWidgetBind"))->rowCount();
            table->close();
        },
        [&script](QWidget *) { return !script.answered.isEmpty(); });
    // The script must be running before the dialog opens, because the export returns only when the
    // dialog is closed.
    script.start();
    api().execBedBindingDialog(
        {hostCamera(21, QStringLiteral("Lobby")), hostCamera(22, QStringLiteral("Door"))});
    QVERIFY(script.finished());
    QVERIFY(!script.timedOut());
    QCOMPARE(rows, 2);
    QCOMPARE(script.answered.size(), 1);
    QVERIFY2(script.answered.at(0).contains(QStringLiteral("Error|Update medical data failed!")),
             qPrintable(script.answered.at(0)));
    // The default folder is separate from dataDir, so the rows of cameras 21 and 22 do not mix
    // with the bindings that later tests store.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                           QStringLiteral("/Vantiro/Orvena/");
    const OrvenaInfoList stored = readBindingRows(folder);
    // Opening the dialog is enough to store one row per camera, in the order given, although
    // nothing was bound and the refresh failed.
    QCOMPARE(stored.size(), 2);
    QCOMPARE(stored.at(0).did, 21);
    QCOMPARE(stored.at(1).did, 22);
    // The adapter went with the dialog; the library is still not loaded.
    QVERIFY(!QSqlDatabase::contains(QStringLiteral("MedicalDatabase")));
    QVERIFY(!api().isLoadedClinova());
    QCOMPARE(api().getMedicalBindStateTextList(21), QStringList());
}

void TstClinovaHost::loadAgainLogsAgain()
{
    const QString initLine = QStringLiteral("OrvenaDLLObject::init DLL_VERSION=1.1.1001.0");
    // Earlier loads in this process wrote the same line, so only the difference counts.
    const int before = HostLogFile::lines(initLine).size();
    load();
    QCOMPARE(HostLogFile::lines(initLine).size(), before + 1);
    const int asked = service.areaRequestCount();
    api().updateMedicalCGIData();
    QTRY_COMPARE(recorder.count(QStringLiteral("replyUpdateCGIState")), 1);
    // One refresh makes exactly one request for the area list. The count is compared with the one
    // taken after load(), which had made its own request.
    QCOMPARE(service.areaRequestCount(), asked + 1);
}

void TstClinovaHost::noticesByName_data()
{
    QTest::addColumn<QByteArray>("slot");
    QTest::addColumn<QString>("signal");
    QTest::addColumn<QVariantList>("arguments");
    // Each row pairs a slot of the notice object with the signal it must send on. The signal that
    // carries an SQLServerReplyInfo is covered by recordQueryAnswersTheHost.
    QTest::newRow("red warning") << QByteArray("handleNeedShowRedWarningBorder")
                                 << QStringLiteral("replyNeedShowRedWarningBorder") << QVariantList{7, true};
    QTest::newRow("CGI state") << QByteArray("handleUpdateCGIState") << QStringLiteral("replyUpdateCGIState")
                               << QVariantList{0, true};
    QTest::newRow("SQL Server state")
        << QByteArray("handleUpdateConnectSQLServerState")
        << QStringLiteral("replyUpdateConnectSQLServerState") << QVariantList{-5};
    // The percent sign in the text must reach the host unchanged.
    QTest::newRow("record") << QByteArray("handleMedicalRecordText")
                            << QStringLiteral("replyMedicalRecordText")
                            << QVariantList{3, QStringLiteral("VT 450 ml 100%")};
    QTest::newRow("camera view") << QByteArray("handleCameraViewMedicalRecordText")
                                 << QStringLiteral("replyCameraViewMedicalRecordText")
                                 << QVariantList{4, QStringLiteral("RR 14")};
}

void TstClinovaHost::noticesByName()
{
    QFETCH(QByteArray, slot);
    QFETCH(QString, signal);
    QFETCH(QVariantList, arguments);
    recorder.clear();
    QObject *notice = api().getNoticeSignalObject();
    QVERIFY(notice);
    bool invoked = false;
    // The number and type of the arguments choose the call: {-5} goes as one int, {7, true} as int
    // and bool, {3, "VT..."} as int and QString. invokeMethod finds a slot by its exact parameter
    // types, so the Q_ARG types must match its signature.
    if (arguments.size() == 1) {
        invoked = QMetaObject::invokeMethod(notice, slot.constData(), Q_ARG(int, arguments.at(0).toInt()));
    } else if (arguments.at(1).type() == QVariant::Bool) {
        invoked = QMetaObject::invokeMethod(notice, slot.constData(), Q_ARG(int, arguments.at(0).toInt()),
                                            Q_ARG(bool, arguments.at(1).toBool()));
    } else {
        invoked = QMetaObject::invokeMethod(notice, slot.constData(), Q_ARG(int, arguments.at(0).toInt()),
                                            Q_ARG(QString, arguments.at(1).toString()));
    }
    // False when the object has no slot of that name and signature.
    QVERIFY(invoked);
    // No waiting is needed, since a call within one thread runs directly. Exactly one notice also
    // means that no other signal was sent along with it.
    QCOMPARE(recorder.notices.size(), 1);
    QCOMPARE(recorder.notices.at(0).signal, signal);
    QCOMPARE(recorder.notices.at(0).arguments, arguments);
}

void TstClinovaHost::refreshAnswersTheHost()
{
    recorder.clear();
    api().updateMedicalCGIData();
    // The call returns before the answer is there. A host must not expect the notice inside
    // updateMedicalCGIData, only once its event loop runs.
    QCOMPARE(recorder.notices.size(), 0);
    QTRY_COMPARE(recorder.notices.size(), 1);
    QCOMPARE(recorder.last(QStringLiteral("replyUpdateCGIState")), (QVariantList{0, true}));

    // The service failing is reported too.
    service.http().addFault(HttpFault::withStatus(WardServiceDouble::AreaListPath, 500));
    api().updateMedicalCGIData();
    // The recorder was not cleared, so the failure is the second notice: the first refresh gave
    // true, this one gives false.
    QTRY_COMPARE(recorder.notices.size(), 2);
    QCOMPARE(recorder.last(QStringLiteral("replyUpdateCGIState")), (QVariantList{0, false}));
    // Later refreshes need a working service again.
    service.http().clearFaults();
}

void TstClinovaHost::bindingRows()
{
    // Written by another program while the library is loaded: every query reads the file.
    writeBindingRows(dataDir + QStringLiteral("/Orvena/"),
                     {boundRow(1, true, false), boundRow(2, false, true), boundRow(3, true, true)});
    QCOMPARE(api().getMedicalBindStateText(1),
             QStringLiteral("Area:Ward 1 Bed:B1 Anamnesis:C1007 Name:Patient 1 "));
    // The list holds area code, area name, bed, chart number, ipdNo and patient name in that
    // order. The one-line text above leaves out the area code and the ipdNo.
    QCOMPARE(api().getMedicalBindStateTextList(2),
             (QStringList{"A2", "Ward 2", "B2", "C2007", "I203", "Patient 2"}));
    // Rows 1 and 2 have their two flags set the opposite way round, so flags that were mixed up
    // would fail these four checks.
    QVERIFY(api().isBindMedicalDevice(1));
    QVERIFY(!api().isBindMedicalDevice(2));
    QVERIFY(!api().isNeedNoticeMedicalDeviceOffline(1));
    QVERIFY(api().isNeedNoticeMedicalDeviceOffline(2));
    // There is no row 9: the texts come back empty and the flag false, without an error.
    QCOMPARE(api().getMedicalBindStateText(9), QString());
    QCOMPARE(api().getMedicalBindStateTextList(9), QStringList());
    QVERIFY(!api().isBindMedicalDevice(9));
    QString name;
    // No .qm file has been put into workDir yet, so this is the untranslated name;
    // languageFromSettings covers the others.
    api().getCurrentLanguageMedicalClient(name);
    QCOMPARE(name, QStringLiteral("Orvena"));
}

void TstClinovaHost::recordQueryAnswersTheHost()
{
    recorder.clear();
    api().getMedicalRecordText(3);
    api().getCameraViewMedicalRecordText(1);
    api().getMedicalRecordText(9); // no row: no answer
    api().getMedicalRecordText(2); // binding off: no answer
    // The queries only start here; their results arrive through the event loop.
    QCOMPARE(recorder.sqlReplies.size(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(recorder.sqlReplies.size(), 2, 20000);
    // Both expected replies are in. The extra wait gives a wrong reply for did 9 or 2 time to show
    // up before the count is checked again.
    QTest::qWait(100);
    QCOMPARE(recorder.sqlReplies.size(), 2);
    // In the order asked, each on the notice object.
    const SQLServerReplyInfo found = recorder.sqlReplies.at(0);
    QCOMPARE(found.did, 3);
    QCOMPARE(found.resultCode, MedicalResultCode::Success);
    QCOMPARE(found.medicalRecordText, MedicalRecordFormat::medicalRecordText(recordOfDid3()));
    // Built from the four readings set in recordOfDid3: 40, 0, 380 and 6.5.
    QCOMPARE(found.cameraViewText,
             QStringLiteral("FiO2 analyzer:[40] Peep pressure:[0] Tidal Volume monitor:[380] "
                            "Minute Volume total:[6.5] "));
    QVERIFY(found.needRedWarning); // the PEEP reads 0
    QVERIFY(found.queryTime.isValid());
    const SQLServerReplyInfo missing = recorder.sqlReplies.at(1);
    QCOMPARE(missing.did, 1);
    // Row 1 is bound and enabled, but its chart has no record in the file. That still gives a
    // reply, with its own text and the warning set, unlike the two dids that get none.
    QCOMPARE(missing.resultCode, MedicalResultCode::NoData);
    QCOMPARE(missing.medicalRecordText, QStringLiteral("No data exist!"));
    QVERIFY(missing.needRedWarning);
    QCOMPARE(recorder.count(QStringLiteral("replyConnectSQLServerState")), 2);
}

void TstClinovaHost::syncWithTheHostsCameras()
{
    // The list is the full set of the host's cameras, not a list of changes: a stored binding
    // whose did is absent is deleted, here row 2.
    api().syncMedicalDataByDidList({1, 3});
    QCOMPARE(api().getMedicalBindStateTextList(2), QStringList());
    QVERIFY(!api().getMedicalBindStateText(1).isEmpty());
    QVERIFY(!api().getMedicalBindStateText(3).isEmpty());
    // Read straight from the file, to show that the row is gone from storage and not just from the
    // answers.
    QCOMPARE(readBindingRows(dataDir + QStringLiteral("/Orvena/")).size(), 2);
    QCOMPARE(HostLogFile::lines(QStringLiteral("delete Orvena Data  did=[2] areaCode=[A2] areaName=[Ward 2] "
                                               "bedNo=[B2]"))
                 .size(),
             1);
}

void TstClinovaHost::refreshRewritesTheBindings()
{
    // Rows 1 and 3 are left. Bed B1 now holds another patient, its ward has a
    // new name; bed B3 is as stored.
    const OrvenaInfo row3 = boundRow(3);
    service.setAreas({{"A1", "Ward One"}, {"A3", row3.areaName}});
    // The stored row is found again by area and bed. Row 1 keeps its did, area A1 and bed B1, and
    // takes the ward name, chart, ipdNo and patient from the service.
    service.setBeds("A1", {BedInfo{"C1999", "I199", "B1", "Newcomer"}});
    service.setBeds("A3", {BedInfo{row3.chartNo, row3.ipdNo, row3.bedNo, row3.patientName}});
    recorder.clear();
    api().updateMedicalCGIData();
    QTRY_COMPARE(recorder.count(QStringLiteral("replyUpdateCGIState")), 1);
    QCOMPARE(recorder.last(QStringLiteral("replyUpdateCGIState")), (QVariantList{0, true}));
    // Waits, so the test does not depend on the rows being rewritten before the notice is sent.
    QTRY_COMPARE(api().getMedicalBindStateTextList(1),
                 (QStringList{"A1", "Ward One", "B1", "C1999", "I199", "Newcomer"}));
    QCOMPARE(api().getMedicalBindStateTextList(3), (QStringList{row3.areaCode, row3.areaName, row3.bedNo,
                                                                row3.chartNo, row3.ipdNo, row3.patientName}));
    // The line names the new values, but patient fields show their first letter only: C1999 is
    // logged as C***.
    QTRY_COMPARE(
        HostLogFile::lines(QStringLiteral("Update Orvena Data  did=[1] areaCode=[A1] areaName=[Ward One] "
                                          "update  areaName=[Ward One] chartNo=[C***] ipdNo=[I***] "
                                          "patientName=[N***]"))
            .size(),
        1);
    // Row 3 equals what the service sent, so it is not logged as updated.
    QCOMPARE(HostLogFile::lines(QStringLiteral("Update Orvena Data  did=[3]")).size(), 0);
}

void TstClinovaHost::bindingDialogEndToEnd_data()
{
    QTest::addColumn<QString>("resolution");
    QTest::addColumn<int>("did");
    QTest::addColumn<QSize>("tableSize");
    // Each layout has its own did, so the second run starts with an unbound camera and its log
    // line can be told from the first.
    QTest::newRow("1080") << QStringLiteral("1080") << 11 << QSize(1350, 600);
    QTest::newRow("720") << QStringLiteral("720") << 12 << QSize(860, 400);
}

void TstClinovaHost::bindingDialogEndToEnd()
{
    QFETCH(QString, resolution);
    QFETCH(int, did);
    QFETCH(QSize, tableSize);
    // A new ward beside the areas of the stored bindings.
    const OrvenaInfo row3 = boundRow(3);
    // A1 and A3 stay in the list with their present names, so the stored bindings still match. The
    // angle brackets must come through label, log and exports as plain characters.
    service.setAreas({{"A1", "Ward One"}, {"A3", row3.areaName}, {"W2", "South <Ward>"}});
    service.setBeds(
        "W2", {BedInfo{"C5001", "I5001", "S-01", "Dora Ray"}, BedInfo{"C5002", "I5002", "S-02", "Eli Fox"}});
    // The host switched its layout; the dialog reads it when it opens.
    writeSettings(dataDir, {{QStringLiteral("LogLevel"), QStringLiteral("4")},
                            {QStringLiteral("Resolution"), resolution}});

    ModalDialogScript script;
    // No message box is expected, which the empty answered list confirms later. The answer is
    // there so that an unexpected box is closed and reported instead of blocking the run.
    script.answer(QStringLiteral("DialogShowMessage"), QStringLiteral("toolButtonOK"));
    QSize seenSize;
    QString label;
    bool bindEnabled = false;
    QString bindShown;
    // The operator opens the camera's settings, picks the ward and the bed,
    // saves, and closes the table.
    script.add(QStringLiteral("DialogBindMedicalInfo"), [&seenSize](QWidget *table) {
        seenSize = table->minimumSize();
        // The click opens the settings dialog, which the next two steps work on.
        table->findChild<QToolButton *>(QStringLiteral("settings0"))->click();
    });
    // Held back until the area box is enabled; choosing earlier would act on a box that is not
    // ready for input.
    script.add(
        QStringLiteral("DialogBindSetting"),
        [](QWidget *setting) {
            chooseComboItem(comboNamed(setting, "comboBoxArea"), QStringLiteral("South <Ward>"));
        },
        [](QWidget *setting) { return comboNamed(setting, "comboBoxArea")->isEnabled(); });
    // A second step on the same dialog, because the beds depend on the ward just chosen. It waits
    // until the box is enabled and has more than one entry, so S-01 can be picked.
    script.add(
        QStringLiteral("DialogBindSetting"),
        [](QWidget *setting) {
            chooseComboItem(comboNamed(setting, "comboBoxBed"), QStringLiteral("S-01"));
            setting->findChild<QToolButton *>(QStringLiteral("toolButtonSave"))->click();
        },
        [](QWidget *setting) {
            QComboBox *bed = comboNamed(setting, "comboBoxBed");
            return bed->isEnabled() && bed->count() > 1;
        });
    // Row 0 is the single camera passed in; the cell in column 4 holds both the label with ward
    // and bed and the combo box that enables the binding.
    auto bindCell = [](QWidget *table) {
        return table->findChild<QTableWidget *>(QStringLiteral("tableWidgetBind"))->cellWidget(0, 4);
    };
    script.add(
        QStringLiteral("DialogBindMedicalInfo"),
        [&, resolution](QWidget *table) {
            // The step only copies what it sees. The checks follow after the dialog has closed,
            // since a failed QVERIFY in here would leave just the lambda.
            label = bindCell(table)->findChild<QLabel *>()->text();
            QComboBox *bind = bindCell(table)->findChild<QComboBox *>();
            bindEnabled = bind->isEnabled();
            bindShown = bind->currentText();
            saveShot(table, QStringLiteral("host_bindmedicalinfo_") + resolution);
            table->close();
        },
        [bindCell](QWidget *table) {
            // The label is the ward, a space, a line break and the bed. With nothing bound that is
            // " \n", so any other text means the saved binding has reached the table.
            return bindCell(table)->findChild<QLabel *>()->text() != QLatin1String(" \n");
        });
    script.start();
    api().execBedBindingDialog({hostCamera(did, QStringLiteral("Bed camera"))});
    QVERIFY(script.finished());
    QVERIFY(!script.timedOut());
    QCOMPARE(script.answered, QStringList());
    QCOMPARE(seenSize, tableSize);
    QCOMPARE(label, QStringLiteral("South <Ward> \nS-01"));
    QVERIFY(bindEnabled);
    QCOMPARE(bindShown, QStringLiteral("Enable"));

    // The host reads the new binding through the exports.
    QCOMPARE(api().getMedicalBindStateText(did),
             QStringLiteral("Area:South <Ward> Bed:S-01 Anamnesis:C5001 Name:Dora Ray "));
    QCOMPARE(api().getMedicalBindStateTextList(did),
             (QStringList{"W2", "South <Ward>", "S-01", "C5001", "I5001", "Dora Ray"}));
    QVERIFY(api().isBindMedicalDevice(did));
    QVERIFY(!api().isNeedNoticeMedicalDeviceOffline(did));
    // The did in the line keeps the two layouts apart, so exactly one save is expected for each.
    QCOMPARE(HostLogFile::lines(
                 QStringLiteral("DialogBindSetting::handleSaveBindSetting Update Orvena data success! "
                                "DID=[%1] areaCode=[W2],areaName=[South <Ward>],bedNo=[S-01],"
                                "chartNo=[C***],ipdNo=[I***]patientName=[D***],bindingEnable=[1]")
                     .arg(did))
                 .size(),
             1);
}

void TstClinovaHost::medicalLinesInTheHostsFile()
{
    const QStringList lines = HostLogFile::lines(MedicalModule);
    // All these lines come from earlier tests: the init lines from the loads, the failure from the
    // status 500 in refreshAnswersTheHost. This test causes none itself.
    QVERIFY(lines.size() >= 5);
    const QStringList init = lines.filter(QStringLiteral("OrvenaDLLObject::init DLL_VERSION=1.1.1001.0"));
    QVERIFY(!init.isEmpty());
    // The level opens the line and the message ends it, so both ends are checked and the time
    // stamps between them do not matter.
    QVERIFY(init.first().startsWith(QStringLiteral("MAJOR MSG")));
    QVERIFY(init.first().endsWith(MedicalModule +
                                  QStringLiteral("OrvenaDLLObject::init DLL_VERSION=1.1.1001.0")));
    const QStringList failure = lines.filter(QStringLiteral("Get CGI info Failed! url=[http://127.0.0.7/"));
    QVERIFY(!failure.isEmpty());
    QVERIFY(failure.first().startsWith(QStringLiteral("ERROR")));
    // Patient data leaves no trace in the log, nor does the password.
    for (const QString &value :
         {QStringLiteral("C1007"), QStringLiteral("I103"), QStringLiteral("Patient 1"),
          QStringLiteral("C1999"), QStringLiteral("Newcomer"), QStringLiteral("Rec0rd-Pass"),
          QStringLiteral("C5001"), QStringLiteral("I5001"), QStringLiteral("Dora Ray")})
        QCOMPARE(HostLogFile::lines(value), QStringList());
}

void TstClinovaHost::languageFromSettings_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<bool>("systemFile");
    QTest::addColumn<QString>("name");
    // Setting 2 follows the system locale, 1 takes zh_TW and 0 en_US. The second row has no file
    // for the system locale and must end up with en_US.
    QTest::newRow("system locale") << QStringLiteral("2") << true << QStringLiteral("Orvena (system)");
    QTest::newRow("falls back to en_US") << QStringLiteral("2") << false << QStringLiteral("Orvena (en_US)");
    QTest::newRow("Chinese") << QStringLiteral("1") << true << QStringLiteral("Orvena (zh_TW)");
    QTest::newRow("English") << QStringLiteral("0") << true << QStringLiteral("Orvena (en_US)");
}

void TstClinovaHost::languageFromSettings()
{
    QFETCH(QString, language);
    QFETCH(bool, systemFile);
    QFETCH(QString, name);
    QVERIFY(installTranslation(workDir.path(), QStringLiteral("en_US"), QStringLiteral("en_US")));
    QVERIFY(installTranslation(workDir.path(), QStringLiteral("zh_TW"), QStringLiteral("zh_TW")));
    const QString system =
        QDir(workDir.path()).filePath(QStringLiteral("Clinova_%1.qm").arg(QLocale::system().name()));
    // Removed first, because the previous row may have left the file there and so would hide the
    // fallback.
    QFile::remove(system);
    if (systemFile)
        QVERIFY(installTranslation(workDir.path(), QStringLiteral("sys"), QLocale::system().name()));
    writeSettings(
        dataDir, {{QStringLiteral("LogLevel"), QStringLiteral("4")}, {QStringLiteral("Language"), language}});
    // Applies the new setting while the library stays loaded; no second load is needed.
    api().loadLanguageFromIni();
    QString client;
    api().getCurrentLanguageMedicalClient(client);
    QCOMPARE(client, name);
    // The binding text must be translated along with the client name. It needs the row for did 1
    // that earlier tests stored.
    QVERIFY(api().getMedicalBindStateText(1).startsWith(
        name.contains(QLatin1String("system")) ? QStringLiteral("Area (sys):") : QStringLiteral("Area (")));
}

void TstClinovaHost::hostKeepsItsOwnClasses()
{
    // The library made its adapter and notice object with its own template and
    // counter; the host's stayed as they were.
    QCOMPARE(instObjCnt, 1001);
    QCOMPARE(TemplateUtil<OrvenaDLLObject>::existing(), hostObject);
    // One holder, the acquire in initTestCase: the library's own acquires went to its own
    // template.
    QCOMPARE(TemplateUtil<OrvenaDLLObject>::holderCount(), 1);
    QCOMPARE(OrvenaDLLObject::constructed, 1);
    // The library has shown boxes of a class with this same name by now, in
    // bindingDialogBeforeLoad. The host's count of 0 proves that none was built by the host's
    // constructor.
    QCOMPARE(DialogShowMessage::constructed, 0);
    QCOMPARE(CustComboBox::constructed, 0);

    // The host's own dialog and combo box still work beside the library, and a
    // modal dialog is ended from the timer.
    ModalDialogCloser closer;
    // Started before exec(), which does not return until the dialog has ended.
    closer.start();
    DialogShowMessage box;
    // Declared after its parent, so it is destroyed first and takes itself off the box, which
    // would otherwise delete an object on the stack.
    CustComboBox combo(&box);
    box.setTitleText(QStringLiteral("Host"));
    QCOMPARE(box.exec(), int(QDialog::Rejected));
    closer.stop();
    QCOMPARE(closer.seen.size(), 1);
    QCOMPARE(closer.seen.at(0).className, QStringLiteral("DialogShowMessage"));
    QCOMPARE(DialogShowMessage::constructed, 1);
    QCOMPARE(CustComboBox::constructed, 1);
}

void TstClinovaHost::privateLogFile()
{
    const QString folder = expectedLogFolder();
    QVERIFY(QDir().mkpath(folder));
    const QStringList names{QStringLiteral("Vantiro Medical-240101-001.log"),
                            QStringLiteral("Vantiro Medical-240102-001.log"), QStringLiteral("notes.txt")};
    // The limit lies between the first two ages: 30 stays and 31 goes. The file's own time
    // decides, not the date in its name, as the file kept bears the earlier date. The text file is
    // the oldest and stays, since it is not a medical log.
    const QList<int> ages{30, 31, 90};
    for (int i = 0; i < names.size(); ++i) {
        QFile file(folder + names.at(i));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QVERIFY(ageFile(folder + names.at(i), ages.at(i)));
    }
    // Taken before the switch, so that a single medical line added to the host's file afterwards
    // fails the last check.
    const int hostLines = HostLogFile::lines(MedicalModule).size();

    api().resetMedicalScribora(false);
    QVERIFY(QFile::exists(folder + names.at(0)));
    QVERIFY(!QFile::exists(folder + names.at(1)));
    QVERIFY(QFile::exists(folder + names.at(2)));

    // A failing refresh is an easy way to make the library write an error line, now into its own
    // file. The fault is left in place because no test follows.
    service.http().addFault(HttpFault::withStatus(WardServiceDouble::AreaListPath, 503));
    recorder.clear();
    api().updateMedicalCGIData();
    QTRY_VERIFY(recorder.count(QStringLiteral("replyUpdateCGIState")) > 0);
    const QString today =
        QStringLiteral("Vantiro Medical-%1-").arg(QDate::currentDate().toString(QStringLiteral("yyMMdd")));
    // The name holds the date as yyMMdd and a three-digit number, so 6 May 2024 gives "240506-"
    // and then, for example, "001.log". Only today's files are listed, which leaves out the aged
    // ones made above.
    const QStringList files = QDir(folder).entryList({today + QStringLiteral("*.log")}, QDir::Files);
    QCOMPARE(files.size(), 1);
    QVERIFY(QRegularExpression(QStringLiteral("^Vantiro Medical-\\d{6}-\\d{3}\\.log$"))
                .match(files.first())
                .hasMatch());
    const QStringList lines = logLines(folder, files.first());
    QCOMPARE(lines.filter(QStringLiteral("ERROR"))
                 .filter(MedicalModule + QStringLiteral("Get CGI info Failed! url=[http://127.0.0.7/"))
                 .size(),
             1);
    // The host's file gets no more medical lines.
    QCOMPARE(HostLogFile::lines(MedicalModule).size(), hostLines);
}

// Creates the QApplication that the dialogs need and runs the slots. The moc file is included
// below because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(TstClinovaHost)
#include "tst_clinovahost.moc"
