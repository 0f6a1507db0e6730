// The one door a camera's texts pass into a device record, fed the same texts
// by every reader that carries them: the HTTP device information (the reply
// reader both HTTP request paths use), the NDI information, the discovery
// merge (a DeviceMonitor over the real data model), the import of a device
// list file and vantiro-devicedb (the program). A text no camera could send
// leaves the record as it was and gives one refusal line; a valid one is
// taken.
#include "MainPageTestKit.h"
#include "MonitorTestKit.h"
#include "TreePaths.h"

#include <CgiReplyParser.h>
#include <DataHandler.h>
#include <DeviceListFile.h>
#include <DeviceMonitor.h>
#include <SearchCamInfo.h>

#include <QApplication>
#include <QBuffer>
#include <QProcess>
#include <QtTest>

using namespace MainPageTestKit;
using namespace MonitorTestKit;

namespace {
// Shared by heldDevice(), the stored record and the discovery entry, so the entry is about the
// very device whose record is checked afterwards.
const QString CameraMac = QStringLiteral("02:00:00:00:00:21");
const QString CameraIP = QStringLiteral("10.0.0.21");

// What a reader brings: one field set to the row's text, the others valid.
struct Texts
{
    // Except for the MAC, these valid defaults differ from heldDevice() (model BX-K100 against
    // BX-K110, firmware 1.0 against 0.9). A reader that refuses one text but still takes a
    // neighbouring one therefore shows up when the test compares the record's other fields.
    QString mac = CameraMac;
    QString model = QStringLiteral("BX-K100");
    QString firmware = QStringLiteral("1.0");
    QString ndiGroup = QStringLiteral("studio");
    QString address = QStringLiteral("10.0.0.9");

    // The defaults are set before this body runs, so the row's text replaces exactly one of them.
    // A field name that matches none of the four compared here lands in address, so a new field
    // needs a branch both here and in fieldOf().
    Texts(const QString &field, const QString &text)
    {
        QString *target = field == QLatin1String("mac")        ? &mac
                          : field == QLatin1String("model")    ? &model
                          : field == QLatin1String("firmware") ? &firmware
                          : field == QLatin1String("ndiGroup") ? &ndiGroup
                                                               : &address;
        *target = text;
    }
};

// The record every reader starts from.
PTZDevice heldDevice()
{
    // Serves twice: as the record a reader starts from and, built afresh, as what the record must
    // still equal after a refusal. Changing a value here to one of the Texts defaults would hide a
    // text that was taken by mistake.
    PTZDevice device;
    device.cameraName = QStringLiteral("Held");
    device.cameraIP = CameraIP;
    device.cameraMAC = CameraMac;
    device.cameraModel = QStringLiteral("BX-K110");
    device.firmwareVer = QStringLiteral("0.9");
    device.ndiGroupName = QStringLiteral("public");
    device.hostNameType = USE_IP_MODE;
    return device;
}

// Uses the same field names as the Texts constructor and the same fallback to the address, so a
// row's field is written and read back under one name.
QString fieldOf(const PTZDevice &device, const QString &field)
{
    if (field == QLatin1String("mac"))
        return device.cameraMAC;
    if (field == QLatin1String("model"))
        return device.cameraModel;
    if (field == QLatin1String("firmware"))
        return device.firmwareVer;
    if (field == QLatin1String("ndiGroup"))
        return device.ndiGroupName;
    return device.cameraIP;
}

// Runs vantiro-devicedb; its exit code (-1 when it did not end), standard
// output and standard error.
int deviceDb(const QStringList &arguments, QString *output, QString *errors)
{
    QProcess tool;
    tool.start(DEVICEDB_PROGRAM, arguments);
    // The wait for the end is skipped when the program did not start. Whatever was written is read
    // in either case, so a failure message can show it.
    const bool ended = tool.waitForStarted(10000) && tool.waitForFinished(30000);
    *output = QString::fromUtf8(tool.readAllStandardOutput());
    *errors = QString::fromUtf8(tool.readAllStandardError());
    // The condition covers both tests before the ?:, so a crashed program also gives -1; its exit
    // code would mean nothing.
    return ended && tool.exitStatus() == QProcess::NormalExit ? tool.exitCode() : -1;
}
} // namespace

// One data-driven test: each row names a field, a text, the expected refusal and the readers that
// carry that field. For each reader the text goes through the matching read function, which
// reports whether it was taken and leaves the resulting record in *after. The test then judges
// that answer, the record and the log lines together, so a reader that refuses silently, or logs
// but still changes the record, fails.
class TstCameraTextDoor : public QObject
{
    Q_OBJECT

    TestLogCapture logs;
    PageRig rig;
    // Counts on across rows, as QtTest runs them all on one object, so every tool run adds a
    // device under a name of its own.
    int toolRuns = 0;

    // Asked of the rig at each use instead of being kept, because init() opens the model and
    // cleanup() closes it around every row.
    DataHandler *model() { return rig.model().model(); }

    // Each reader takes texts into a record; *after is the record as it then
    // stands (the stored one where the reader stores).
    bool readHttp(const Texts &t, PTZDevice *after)
    {
        *after = heldDevice();
        // The three texts go in with one arg() call, which fills all places in a single pass;
        // chained calls would also replace a place marker that occurs inside a text.
        const QString reply =
            QStringLiteral("osd_disp=1;mac=%1;fw_ver=%2;model_name=%3;\r\n").arg(t.mac, t.firmware, t.model);
        return CgiReplyParser::parseDeviceInfo(reply, *after, QStringLiteral("http"));
    }
    bool readNdi(const Texts &t, PTZDevice *after)
    {
        *after = heldDevice();
        const QString reply = QStringLiteral("ndi_camera_id=\"cam\"&ndi_group=\"%1\"\r\n").arg(t.ndiGroup);
        // The parser reports a refusal apart from its return value, so the group counts as taken
        // only when the call succeeds and this flag stays false.
        bool refused = false;
        const bool taken = CgiReplyParser::parseNDIInfo(reply, *after, QStringLiteral("ndi"), &refused);
        return taken && !refused;
    }
    bool readDiscovery(const Texts &t, PTZDevice *after)
    {
        // The stored device gets the held values through the spec. DeviceSpec has no NDI group,
        // which is why the test leaves that field out of the comparison for this reader.
        DeviceSpec spec;
        const PTZDevice held = heldDevice();
        spec.ip = held.cameraIP;
        spec.mac = held.cameraMAC;
        spec.model = held.cameraModel;
        spec.firmware = held.firmwareVer;
        const int did = addDevice(model(), spec);
        // addDevice() answers -1 when nothing was stored. *after is then left as the caller made
        // it, without the held values.
        if (did <= 0)
            return false;
        DeviceMonitor monitor(model(), nullptr, nullptr, DeviceMonitor::PageHooks());
        // The camera at its address answers discovery with these texts.
        SearchCamInfo entry;
        entry.mac = CameraMac;
        entry.ipAdr = CameraIP;
        entry.model = t.model;
        entry.softVersion = t.firmware;
        entry.name = QStringLiteral("cam");
        // Only a working copy for the merge. The result is read from the model again below, so the
        // test sees what was stored and not what the merge did to this object.
        PTZDevice device = stored(model(), did);
        DeviceList before;
        DeviceChangeList changes;
        monitor.updateDeviceBySearchList(device, {entry}, before, changes);
        *after = stored(model(), did);
        // There is no answer to go by here, so both texts must stand in the stored record
        // unchanged. If only one arrived this is false, and the test's field comparison then finds
        // the one that did.
        return after->cameraModel == t.model && after->firmwareVer == t.firmware;
    }
    bool readImport(const Texts &t, PTZDevice *after, QString *errors)
    {
        *after = heldDevice();
        // Only model and firmware come from the row; address and MAC are fixed, so rows for those
        // fields would not reach this reader.
        QByteArray line = QStringLiteral("Held|%1|%2|80|admin|admin|r|%3|%4\r\n")
                              .arg(CameraIP, CameraMac, t.model, t.firmware)
                              .toUtf8();
        // QBuffer works on the byte array it is given and does not copy it, so line has to live as
        // long as file.
        QBuffer file(&line);
        file.open(QIODevice::ReadOnly);
        DeviceList devices;
        // The line must give exactly one device. A reader that skips it and still reports success
        // counts as not having taken it.
        if (!DeviceListFile::readImportDevices(&file, devices, *errors) || devices.size() != 1)
            return false;
        *after = devices.first();
        return true;
    }
    // The tool stores in the test's database, read back by its list.
    bool readTool(const Texts &t, PTZDevice *after, QString *errors)
    {
        *after = heldDevice();
        const QString name = QStringLiteral("Tool%1").arg(++toolRuns);
        QString output;
        // The arguments go to the program as a list with no shell between, so a tab or an escape
        // character arrives as it is. On a refusal, errors keeps the program's message for the
        // test to check.
        const int code = deviceDb(
            {QStringLiteral("add"), name, t.address, QStringLiteral("--model"), t.model}, &output, errors);
        if (code != 0)
            return false;
        // Overwrites output and errors of the add, which is fine only because the add has
        // succeeded by now.
        deviceDb({QStringLiteral("list")}, &output, errors);
        for (const QString &row : output.split(QLatin1Char('\n'))) {
            const QStringList columns = row.split(QLatin1Char('\t'));
            // Columns are split at tabs: name at 1, address at 2, model at 3. The size check comes
            // first so that a short or empty row is never indexed.
            if (columns.size() > 3 && columns.at(1) == name) {
                after->cameraIP = columns.at(2).section(QLatin1Char(':'), 0, 0);
                after->cameraModel = columns.at(3);
                return true;
            }
        }
        return false;
    }

private slots:
    void init()
    {
        // QtTest calls init() before every data row, so each row works on a model opened for it.
        QVERIFY(rig.openModel(0));
        logs.clear();
    }
    void cleanup() { rig.close(); }

    void everyReaderTakesTheSameTexts_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("refusal"); // empty: taken
        QTest::addColumn<QStringList>("readers");

        const QStringList http{QStringLiteral("http")};
        const QStringList ndi{QStringLiteral("ndi")};
        const QStringList tool{QStringLiteral("tool")};
        // The model and firmware come by every road; their lengths are a
        // camera's fields from a camera, the file's own (64 characters, with
        // their own messages) from a device list file.
        const QStringList fromCamera{QStringLiteral("http"), QStringLiteral("discovery")};
        const QStringList everyRoad{QStringLiteral("http"), QStringLiteral("discovery"),
                                    QStringLiteral("import")};
        // Fills the first three columns and returns the row, so that the caller streams the
        // readers as the fourth. In those calls + binds tighter than <<, so everyRoad + tool is
        // joined into one list first.
        const auto row = [](const char *name, const char *field, const QString &text,
                            const QString &refusal) -> QTestData & {
            return QTest::newRow(name) << QString::fromLatin1(field) << text << refusal;
        };

        // The longest model that is taken; the 33-byte row below is the first one refused.
        row("32-byte model", "model", QString(32, QLatin1Char('M')), QString()) << everyRoad + tool;
        row("model with a tab", "model", QStringLiteral("BX-K100\tX"),
            QStringLiteral("model holds the control character U+0009"))
            << everyRoad + tool;
        // The bytes e2 80 a8 are U+2028 in UTF-8: no ASCII control, yet refused under the same
        // wording.
        row("model with a line separator", "model", QString::fromUtf8("BX\xe2\x80\xa8K100"),
            QStringLiteral("model holds the control character U+2028"))
            << everyRoad + tool;
        row("33-byte model", "model", QString(33, QLatin1Char('M')),
            QStringLiteral("model of 33 bytes, longer than 32"))
            << fromCamera + tool;
        row("148-byte firmware", "firmware", QString(148, QLatin1Char('9')), QString()) << fromCamera;
        row("64-character firmware", "firmware", QString(64, QLatin1Char('9')), QString()) << everyRoad;
        // 145 bytes are within the limit of 148, so the control character alone must cause this
        // refusal.
        row("145 x U+0001 firmware", "firmware", QString(145, QChar(1)),
            QStringLiteral("firmwareVer holds the control character U+0001"))
            << fromCamera;
        row("firmware with a direction mark", "firmware",
            QString::fromUtf8("1.0\xe2\x80\xae"
                              "X"),
            QStringLiteral("firmwareVer holds the control character U+202e"))
            << everyRoad;
        row("149-byte firmware", "firmware", QString(149, QLatin1Char('9')),
            QStringLiteral("firmwareVer of 149 bytes, longer than 148"))
            << fromCamera;
        // The text must come back exactly as sent, so the dashes have to survive the reading.
        row("MAC", "mac", QStringLiteral("02-00-00-00-00-22"), QString()) << http;
        row("MAC with an escape", "mac", QStringLiteral("\x1b[2J00:21"),
            QStringLiteral("mac holds the control character U+001b"))
            << http;
        row("NDI group", "ndiGroup", QStringLiteral("Studio B"), QString()) << ndi;
        row("64-byte NDI group", "ndiGroup", QString(64, QLatin1Char('g')), QString()) << ndi;
        row("65-byte NDI group", "ndiGroup", QString(65, QLatin1Char('g')),
            QStringLiteral("ndiGroupName of 65 bytes, longer than 64"))
            << ndi;
        // 1 << 20 is 1048576, the count the refusal has to name. The row also gives the
        // line-length check at the end of the test something to catch: a message that repeated the
        // text would be far over the bound.
        row("NDI group of 1 MiB", "ndiGroup", QString(1 << 20, QLatin1Char('g')),
            QStringLiteral("ndiGroupName of 1048576 bytes, longer than 64"))
            << ndi;
        row("NDI group with a carriage return", "ndiGroup", QStringLiteral("studio\rFATAL"),
            QStringLiteral("ndiGroupName holds the control character U+000d"))
            << ndi;
        row("address", "address", QStringLiteral("10.0.0.9"), QString()) << tool;
        // The address is valid up to the last character, so the control character has to be found
        // and named in its own right.
        row("address with a control", "address", QStringLiteral("10.0.0.9\x01"),
            QStringLiteral("cameraIP holds the control character U+0001"))
            << tool;
        row("address with an escape", "address", QStringLiteral("\x1b[2K10.0.0.9"),
            QStringLiteral("cameraIP holds the control character U+001b"))
            << tool;
        row("address out of range", "address", QStringLiteral("10.0.0.999"),
            QStringLiteral("cameraIP is no dotted IPv4 address"))
            << tool;
        row("short address", "address", QStringLiteral("10.1"),
            QStringLiteral("cameraIP is no dotted IPv4 address"))
            << tool;
        row("host name as address", "address", QStringLiteral("cam.example"),
            QStringLiteral("cameraIP is no dotted IPv4 address"))
            << tool;
    }
    void everyReaderTakesTheSameTexts()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, refusal);
        QFETCH(QStringList, readers);
        const Texts texts(field, text);

        for (const QString &reader : readers) {
            // Cleared for every reader, not only for every row, so that the count of refusal lines
            // below belongs to this reader alone.
            logs.clear();
            PTZDevice after;
            QString errors; // the import's and the tool's own answer
            bool taken = false;
            if (reader == QLatin1String("http"))
                taken = readHttp(texts, &after);
            else if (reader == QLatin1String("ndi"))
                taken = readNdi(texts, &after);
            else if (reader == QLatin1String("discovery"))
                taken = readDiscovery(texts, &after);
            else if (reader == QLatin1String("import"))
                taken = readImport(texts, &after, &errors);
            else
                taken = readTool(texts, &after, &errors);
            const QString where = reader + QStringLiteral(": ");
            const QStringList refusals = logs.matching(QStringLiteral("refused: "));

            if (refusal.isEmpty()) {
                QVERIFY2(taken, qPrintable(where + errors + logs.texts().join(QLatin1Char('\n')).left(400)));
                // An exact comparison, so a text that was cut or altered on its way fails. The
                // message shows only the first 80 characters because texts may be very long.
                QVERIFY2(fieldOf(after, field) == text, qPrintable(where + fieldOf(after, field).left(80)));
                QVERIFY2(refusals.isEmpty(), qPrintable(where + refusals.join(QLatin1Char('\n'))));
                continue;
            }
            // A failed reading alone is not enough: the checks that follow also require the record
            // to be unchanged and the reason to be the expected one.
            QVERIFY2(!taken, qPrintable(where + QStringLiteral("taken")));
            // The record as it was: none of the reading's texts taken (the
            // stored record keeps no NDI group).
            const PTZDevice held = heldDevice();
            QStringList fields{QStringLiteral("mac"), QStringLiteral("model"), QStringLiteral("firmware"),
                               QStringLiteral("address")};
            if (reader != QLatin1String("discovery"))
                fields << QStringLiteral("ndiGroup");
            for (const QString &f : qAsConst(fields)) {
                QVERIFY2(fieldOf(after, f) == fieldOf(held, f),
                         qPrintable(where + f + QStringLiteral(" is ") + fieldOf(after, f).left(80)));
            }
            if (reader == QLatin1String("tool")) {
                // Another process: its one line is on its standard error.
                const QStringList lines = errors.split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                              .filter(QStringLiteral("vantiro-devicedb"));
                // Empty parts are dropped when splitting, so the newline that ends the output does
                // not count as a line.
                QCOMPARE(lines.size(), 1);
                QVERIFY2(lines.first().endsWith(QStringLiteral("not stored: ") + refusal),
                         qPrintable(where + lines.first()));
                // The program logs in its own process, so the checks below on this process's
                // captured lines do not apply to it.
                continue;
            }
            // Exactly one line: none would hide the refusal, and two would mean the same text was
            // reported twice.
            QVERIFY2(refusals.size() == 1, qPrintable(where + refusals.join(QLatin1Char('\n')).left(400)));
            QVERIFY2(refusals.first().endsWith(QStringLiteral("refused: ") + refusal),
                     qPrintable(where + refusals.first()));
            QCOMPARE(logs.levelOf(refusals.first()), 4);
            if (reader == QLatin1String("import"))
                QVERIFY2(errors.contains(QStringLiteral("Data formate Error")), qPrintable(errors));
            // Every line of the reading stays bounded, whatever it was sent.
            for (const QString &line : logs.texts())
                QVERIFY2(line.size() < 4096 + 400, qPrintable(where + line.left(200)));
        }
    }
};

// initApplication() runs before the QApplication exists. The test object is created after the
// application and so destroyed before it, which lets its rig go while the application is still
// alive.
int main(int argc, char **argv)
{
    MainPageTestKit::initApplication();
    QApplication app(argc, argv);
    TstCameraTextDoor test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_cameratextdoor.moc"
