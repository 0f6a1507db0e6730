// The device-list file: its name, the writer (the worked example byte for
// byte, "|" and line breaks that can no longer split a line, UTF-8 with a
// byte-order mark and CR LF, a private file from the first byte, the three
// failures of the save), the two readers on real files (every refused line
// kind with its entry and line number, every encoding and line end, a pipe
// that cannot be seeked, a file too large), write-then-read, and logs that
// never hold a password or a line of the file.
#include <DeviceListFile.h>
#include <TestLogCapture.h>
#include <TreePaths.h>
#include <Util.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTranslator>
#include <QtTest>

#include <csignal>
#include <functional>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Checks DeviceListFile from both sides: the bytes, file mode and failure codes of the writer, and
// what the two readers make of good, damaged, oversized and unreadable input. Most reading tests
// put bytes into a file in a temporary folder, run the device reader and then the group reader
// over the same open file, and compare one text per record, the collected error entries and the
// counts of refused lines. Log output is captured for the whole run and emptied before each test
// row, so a row can demand an exact number of messages or none. The formats below are what the
// readers' untranslated entries must equal, spelling included.
const QString ItemFormat = QStringLiteral("Item=[%1],ErrorMsg=[%2]\n");
const QString DataError = QStringLiteral("Data formate Error");
const QString PortError = QStringLiteral("Port format Error.");
const QString AddressError = QStringLiteral("IPAddress format Error.");
const QString HostError = QStringLiteral("Hostname format Error.");

// One refused device line as the reader reports it: item(4, PortError) gives
// "Item=[4],ErrorMsg=[Port format Error.]" and a line feed. The number is the line's place in the
// file, counted from 1.
QString item(int line, const QString &message)
{
    return ItemFormat.arg(line).arg(message);
}

// Unlike item(), the number here is not a line number but how many groups were accepted before the
// refused line: a bad line after one good group gives "Group=[1]", and before any group
// "Group=[0]".
QString group(int accepted)
{
    return QStringLiteral("Group=[%1],ErrorMsg=[Data formate Error]\n").arg(accepted);
}

// The fields a device line carries, in line order, then the host-name state.
QString describe(const PTZDevice &d)
{
    return QStringList{d.cameraName,   d.cameraIP,
                       d.cameraMAC,    d.port,
                       d.loginAccount, d.password,
                       d.remark,       d.cameraModel,
                       d.firmwareVer,  QString::number(d.did),
                       d.hostName,     QString::number(d.hostNameType)}
        .join(QLatin1Char('|'));
}

// The id and order come last. A group line carries neither, so a group that was read ends in
// "|0|0". A bar inside the name is not escaped here: the group "A|B" with units "2,3" gives
// "A|B|2,3|0|0".
QString describe(const PTZGroup &g)
{
    return QStringList{g.groupName, g.ownCamera, QString::number(g.gid), QString::number(g.gOrder)}.join(
        QLatin1Char('|'));
}

// Every field a line does not carry keeps the value of a new record.
bool restIsNew(const PTZDevice &d)
{
    // The comparison is with a default-built record instead of fixed values, so it follows the
    // defaults of PTZDevice. A field added to that type goes unchecked until it is named below.
    const PTZDevice fresh;
    return d.inGroup == fresh.inGroup && d.status == fresh.status && d.lastUpdateExeTime.isEmpty() &&
           d.lastUpdateDoneTime.isEmpty() && d.ndiGroupName.isEmpty() &&
           d.ndiErrorCode == fresh.ndiErrorCode && d.frameRate == fresh.frameRate &&
           d.streamStatus == fresh.streamStatus && d.isIPConflict == fresh.isIPConflict &&
           d.isCheckedModel == fresh.isCheckedModel && d.authStatus == fresh.authStatus;
}

// Fills each field a line carries, and works the id into password, remark and firmware ("Pw-2",
// "remark 2", "1.2.2") so that mixed-up devices would show. With a host name the state is
// HOST_NAME_SUCCESS, which a line does not carry; after reading it must be HOST_NAME_UNKNOWN.
PTZDevice device(const QString &name, const QString &ip, int did, const QString &hostName = QString())
{
    PTZDevice d;
    d.cameraName = name;
    d.cameraIP = ip;
    d.cameraMAC = QStringLiteral("00:11:22:AA:BB:CC");
    d.port = QStringLiteral("80");
    d.loginAccount = QStringLiteral("operator");
    d.password = QStringLiteral("Pw-%1").arg(did);
    d.remark = QStringLiteral("remark %1").arg(did);
    d.cameraModel = QStringLiteral("VX-H400");
    d.firmwareVer = QStringLiteral("1.2.%1").arg(did);
    d.did = did;
    d.hostName = hostName;
    d.hostNameType = hostName.isEmpty() ? USE_IP_MODE : HOST_NAME_SUCCESS;
    return d;
}

// Id and order are deliberately not 0: when a group written from here comes back with "|0|0", that
// shows neither value travelled through the file.
PTZGroup makeGroup(const QString &name, const QString &units, int gid = 3)
{
    PTZGroup g;
    g.gid = gid;
    g.groupName = name;
    g.ownCamera = units;
    g.gOrder = 1;
    return g;
}

// What both passes over one file produced. The errors text is shared, so the group reader's
// entries follow those of the device reader.
struct ReadResult
{
    bool devicesRead = false;
    bool groupsRead = false;
    DeviceList devices;
    QList<PTZGroup> groups;
    QString errors;
    // Starts at -1, a value no count can have, so a reader that left the counter alone is told
    // apart from one that refused nothing.
    int refusedDevices = -1;
    int refusedGroups = -1;

    QStringList deviceTexts() const
    {
        QStringList texts;
        for (const PTZDevice &d : devices)
            texts << describe(d);
        return texts;
    }
    QStringList groupTexts() const
    {
        QStringList texts;
        for (const PTZGroup &g : groups)
            texts << describe(g);
        return texts;
    }
};

// A file that grew after its size was taken: size() tells the old size.
class GrownBuffer : public QBuffer
{
public:
    // In the initialiser the inner oldSize is the parameter and the outer one the member. The data
    // is set while the buffer is still closed, as QBuffer requires.
    GrownBuffer(const QByteArray &bytes, qint64 oldSize) : oldSize(oldSize) { setData(bytes); }
    // Only the reported size is false; reading still delivers all the bytes. A reader that relied
    // on this number would stop after 10 bytes in the test that uses it.
    qint64 size() const override { return oldSize; }

private:
    const qint64 oldSize;
};

// Both passes over one open file, as the import runs them.
ReadResult readDevice(QIODevice *file)
{
    ReadResult r;
    // The first pass leaves the file at some other position, so the second works only because each
    // reader goes back to the start itself. Swapping the two calls would change the order of the
    // entries in errors and break the exact comparisons.
    r.devicesRead = DeviceListFile::readImportDevices(file, r.devices, r.errors, &r.refusedDevices);
    r.groupsRead = DeviceListFile::readImportGroups(file, r.groups, r.errors, &r.refusedGroups);
    return r;
}

ReadResult readPath(const QString &path)
{
    // The file is opened in text mode, where Qt converts line ends byte by byte. The UTF-16
    // fixtures come through here too, so the readers have to cope with a handle opened this way.
    // If the open fails, both read flags stay false.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return ReadResult();
    return readDevice(&file);
}

// Returns the permission bits including set-user-id, set-group-id and sticky, or 0 when the path
// cannot be examined, which no comparison with 0600 accepts. stat follows links, and
// exportIsPrivateFromTheStart needs that: given an entry of /proc/self/fd it reports on the open
// file, even one that has no name.
mode_t modeOf(const QString &path)
{
    struct stat info = {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & 07777;
}

// Translates the reader's words, to show they go through tr().
class WordTranslator : public QTranslator
{
public:
    // A QTranslator with no loaded file counts as empty; this one answers from a table of its own,
    // so it has to say otherwise.
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        // A null string tells Qt that there is no translation here, so texts of other contexts
        // keep their source wording. The same happens below for a word missing from the table.
        if (qstrcmp(context, "DeviceListFile") != 0)
            return QString();
        const QHash<QString, QString> words{
            {QStringLiteral("Item"), QStringLiteral("Posten")},
            {QStringLiteral("ErrorMsg"), QStringLiteral("Fehler")},
            {QStringLiteral("Group"), QStringLiteral("Gruppe")},
            {QStringLiteral("Port format Error."), QStringLiteral("Portfehler.")},
            {QStringLiteral("Data formate Error"), QStringLiteral("Datenfehler")}};
        return words.value(QString::fromLatin1(sourceText));
    }
};

} // namespace

// Every test row gets a fresh folder and an emptied log from init(), so rows do not depend on each
// other or on their order. A slot ending in _data supplies the rows for the slot of the same name
// without that ending.
class TstDeviceListFile : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void exportFilePath_data();
    void exportFilePath();
    void exportFilePathNow();
    void workedExample();
    void writerReplacesSeparators();
    void exportFileBytes();
    void exportIsPrivateFromTheStart();
    void saveFailures_data();
    void saveFailures();
    void writeThenRead();

    void deviceLines_data();
    void deviceLines();
    void groupLines_data();
    void groupLines();
    void onlyOneKind();
    void lineNumbersCountEveryLine();
    void encodings_data();
    void encodings();
    void badLinesFixture();
    void seekFailure();
    void sizeLimit_data();
    void sizeLimit();
    void fileThatGrewAfterItsSize_data();
    void fileThatGrewAfterItsSize();
    void wordsAreTranslated();

private:
    // Gives back the path of the written file, or an empty string if it could not be written in
    // full.
    QString writeFile(const QByteArray &bytes, const QString &name = QStringLiteral("import.csv"));
    ReadResult readBytes(const QByteArray &bytes);

    // Created once in initTestCase and kept to the end; init() only empties it, so counts apply to
    // the current row.
    std::unique_ptr<TestLogCapture> logs;
    // Replaced before each row. Dropping the old QTemporaryDir deletes its folder with whatever
    // the row left there.
    std::unique_ptr<QTemporaryDir> folder;
};

// Capturing starts here, before any row has called the code under test, so no early message
// escapes the log checks.
void TstDeviceListFile::initTestCase()
{
    QCoreApplication::setApplicationName(QStringLiteral("Vantiro"));
    logs = std::make_unique<TestLogCapture>();
}

// If the folder cannot be made, the failed QVERIFY stops Qt Test from running the row at all. The
// log is emptied last, so a row starts counting at zero.
void TstDeviceListFile::init()
{
    folder = std::make_unique<QTemporaryDir>(QDir::homePath() + QStringLiteral("/devicelist-XXXXXX"));
    QVERIFY(folder->isValid());
    logs->clear();
}

// Written without text mode, so the bytes land exactly as given; tests of line ends and encodings
// depend on that. A short write counts as a failure.
QString TstDeviceListFile::writeFile(const QByteArray &bytes, const QString &name)
{
    const QString path = folder->filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

// When writing failed, the result is the default one with both read flags false and both counters
// at -1, which cannot be mistaken for an empty file that was read.
ReadResult TstDeviceListFile::readBytes(const QByteArray &bytes)
{
    const QString path = writeFile(bytes);
    return path.isEmpty() ? ReadResult() : readPath(path);
}

// ---- Writing ----

void TstDeviceListFile::exportFilePath_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<QString>("expected");
    // Takes date and time apart so that each row can state exact seconds; the expected name has
    // every part padded, 14:05:09 becoming "14-05-09".
    const auto row = [](const char *name, const QString &folder, QDate date, QTime time,
                        const QString &expected) {
        QTest::newRow(name) << folder << QDateTime(date, time) << expected;
    };
    row("afternoon", "/home/op/Backup", QDate(2024, 3, 15), QTime(14, 5, 9),
        "/home/op/Backup/20240315_14-05-09.csv");
    row("midnight", "/b", QDate(2024, 1, 1), QTime(0, 0, 0), "/b/20240101_00-00-00.csv");
    row("last second", "/b", QDate(2023, 12, 31), QTime(23, 59, 59), "/b/20231231_23-59-59.csv");
    // A folder that already ends in a slash must not lead to two slashes in the path.
    row("folder with slash", "/b/", QDate(2024, 3, 15), QTime(9, 5, 9), "/b/20240315_09-05-09.csv");
}

void TstDeviceListFile::exportFilePath()
{
    QFETCH(QString, folder);
    QFETCH(QDateTime, time);
    QFETCH(QString, expected);
    QCOMPARE(DeviceListFile::exportFilePath(folder, time), expected);
}

// Covers the call without a time, which has to use the current one. Since the exact second is
// unknown, the stamp is read back from the name and must lie between two times taken around the
// call.
void TstDeviceListFile::exportFilePathNow()
{
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    const QString path = DeviceListFile::exportFilePath(QStringLiteral("/b"));
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);
    QVERIFY2(
        QRegularExpression(QStringLiteral("^/b/\\d{8}_\\d\\d-\\d\\d-\\d\\d\\.csv$")).match(path).hasMatch(),
        qPrintable(path));
    // "/b/" takes up the first 3 characters and "yyyyMMdd_hh-mm-ss" the next 17, which leaves
    // ".csv" out.
    const QDateTime stamp = QDateTime::fromString(path.mid(3, 17), QStringLiteral("yyyyMMdd_hh-mm-ss"));
    QVERIFY(stamp.isValid());
    // The name has no milliseconds, so the lower bound loses its own as well. For a call at
    // 14:05:09.700 the bound is 14:05:08.000 and the stamp 14:05:09.000.
    QVERIFY(stamp >= before.addMSecs(-before.time().msec()) && stamp <= after);
}

// One fully filled device and one group, compared as complete text, first line by line and then as
// the stream writes them. A change of field order, key names or line end shows up here first.
void TstDeviceListFile::workedExample()
{
    PTZDevice lobby;
    lobby.cameraName = QStringLiteral("Lobby");
    lobby.cameraIP = QStringLiteral("192.168.1.20");
    lobby.cameraMAC = QStringLiteral("00:11:22:AA:BB:CC");
    lobby.port = QStringLiteral("80");
    lobby.loginAccount = QStringLiteral("operator");
    lobby.password = QStringLiteral("Lobby-Pw-9");
    lobby.remark = QStringLiteral("Front door");
    lobby.cameraModel = QStringLiteral("VX-H400");
    lobby.firmwareVer = QStringLiteral("2.1.0");
    lobby.did = 7;
    lobby.hostName = QStringLiteral("lobby-cam");
    const QString expected =
        QStringLiteral("Lobby|192.168.1.20|00:11:22:AA:BB:CC|80|operator|Lobby-Pw-9|Front door|"
                       "VX-H400|2.1.0|7|{\"HostName\":\"lobby-cam\"}");
    // Starts as true, so the check after the call proves that deviceLine sets it to false and does
    // not merely leave it alone.
    bool changed = true;
    QCOMPARE(DeviceListFile::deviceLine(lobby, &changed), expected);
    QVERIFY(!changed);
    lobby.hostName.clear();
    // Without a host name the line ends after the id, with no bar behind it. Cutting the expected
    // text 2 characters past the start of "|7|" keeps "|7" and drops the rest.
    QCOMPARE(DeviceListFile::deviceLine(lobby), expected.left(expected.indexOf(QLatin1String("|7|")) + 2));
    QCOMPARE(DeviceListFile::groupLine(makeGroup(QStringLiteral("Stage"), QStringLiteral("7,12"))),
             QStringLiteral("{\"GroupName\":\"Stage\",\"GroupUnits\":\"7,12\"}"));

    QByteArray bytes;
    {
        // The inner block ends the stream's life before bytes is compared. QTextStream buffers,
        // and its destructor is what pushes the last text into the array.
        QTextStream stream(&bytes);
        stream.setCodec("UTF-8");
        lobby.hostName = QStringLiteral("lobby-cam");
        QVERIFY(DeviceListFile::writeDeviceLines(stream, {lobby}).isEmpty());
        DeviceListFile::writeGroupLines(stream, {makeGroup(QStringLiteral("Stage"), QStringLiteral("7,12"))});
    }
    QCOMPARE(bytes, expected.toUtf8() + "\r\n{\"GroupName\":\"Stage\",\"GroupUnits\":\"7,12\"}\r\n");
}

// In device fields a bar, CR or LF each becomes one space, which loses information, so the camera
// is reported in the changed list. Group names go into JSON, which can escape these characters, so
// they come back unaltered.
void TstDeviceListFile::writerReplacesSeparators()
{
    PTZDevice desk = device(QStringLiteral("Desk"), QStringLiteral("10.0.0.2"), 2);
    desk.remark = QStringLiteral("Front|door");
    desk.password = QStringLiteral("a|b");
    PTZDevice broken = device(QStringLiteral("Two\r\nLines"), QStringLiteral("10.0.0.3"), 3);
    broken.firmwareVer = QStringLiteral("1.0\n");
    PTZDevice clean =
        device(QStringLiteral("Clean"), QStringLiteral("10.0.0.4"), 4, QStringLiteral("clean-cam"));
    const QList<PTZGroup> groups{makeGroup(QStringLiteral("A|B"), QStringLiteral("2,3")),
                                 makeGroup(QStringLiteral("Line\r\nbreak"), QString())};

    const QString path = folder->filePath(QStringLiteral("escaped.csv"));
    QStringList changed;
    QCOMPARE(DeviceListFile::exportFile(path, {desk, broken, clean}, groups, &changed),
             DeviceListFile::SaveResult::Saved);
    // The list holds the names as they were before the replacement, here with the CR LF still
    // inside. Clean is missing from it because none of its fields had to be altered.
    QCOMPARE(changed, QStringList({QStringLiteral("Desk"), QStringLiteral("Two\r\nLines")}));

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The first 3 bytes are the byte-order mark. Splitting at LF leaves the CR at the end of each
    // piece, which is why the expected lines end in "\r".
    const QList<QByteArray> lines = file.readAll().mid(3).split('\n');
    QCOMPARE(lines.size(), 6); // five lines and the end of the last
    QCOMPARE(lines.at(0),
             QByteArray("Desk|10.0.0.2|00:11:22:AA:BB:CC|80|operator|a b|Front door|VX-H400|1.2.2|2\r"));
    // Nine bars separate ten fields, from name to id. The line with a host name has ten, because
    // the JSON part forms an eleventh field. A bar left inside a field would raise the count.
    QCOMPARE(lines.at(1).count('|'), 9);
    QVERIFY(lines.at(1).startsWith("Two  Lines|"));
    QCOMPARE(lines.at(2).count('|'), 10);
    // "|" in the JSON parts is \u007c, so an old reader never takes a group
    // line for a device line.
    QCOMPARE(lines.at(3), QByteArray("{\"GroupName\":\"A\\u007cB\",\"GroupUnits\":\"2,3\"}\r"));
    QCOMPARE(lines.at(4), QByteArray("{\"GroupName\":\"Line\\r\\nbreak\",\"GroupUnits\":\"\"}\r"));

    // Reading the file back shows the lasting effect: "Two\r\nLines" returns with two spaces, one
    // for each character, while the group name "A|B" has its bar again.
    const ReadResult back = readPath(path);
    QCOMPARE(back.errors, QString());
    QCOMPARE(back.devices.size(), 3);
    QCOMPARE(back.devices.at(0).remark, QStringLiteral("Front door"));
    QCOMPARE(back.devices.at(0).password, QStringLiteral("a b"));
    QCOMPARE(back.devices.at(1).cameraName, QStringLiteral("Two  Lines"));
    QCOMPARE(back.devices.at(1).firmwareVer, QStringLiteral("1.0 "));
    QCOMPARE(back.groupTexts(),
             QStringList({QStringLiteral("A|B|2,3|0|0"), QStringLiteral("Line\r\nbreak||0|0")}));
}

// An existing file with mode 0644 must not pass its mode on to the export. The names contain
// letters outside ASCII, so the comparison also fixes the encoding as UTF-8.
void TstDeviceListFile::exportFileBytes()
{
    const QString path = folder->filePath(QStringLiteral("20240315_14-05-09.csv"));
    // An older file of the same name, readable by everyone.
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("older content that must go\n");
    old.close();
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0644) == 0);

    const DeviceList devices{device(QStringLiteral("Bühne €"), QStringLiteral("10.0.0.5"), 12)};
    const QList<PTZGroup> groups{makeGroup(QStringLiteral("Salle €"), QStringLiteral("12"))};
    // The first round replaces the older foreign file, the second the export of the first round;
    // both must end with the same bytes and mode.
    for (int round = 0; round < 2; ++round) {
        QCOMPARE(DeviceListFile::exportFile(path, devices, groups), DeviceListFile::SaveResult::Saved);
        QCOMPARE(modeOf(path), mode_t(0600));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        QCOMPARE(bytes.mid(3),
                 DeviceListFile::deviceLine(devices.first()).toUtf8() + "\r\n" +
                     QStringLiteral("{\"GroupName\":\"Salle €\",\"GroupUnits\":\"12\"}\r\n").toUtf8());
        // Two line pairs, two LF and two CR in total: no line end stands alone, and none was
        // doubled to CR CR LF.
        QCOMPARE(bytes.count("\r\n"), 2);
        QCOMPARE(bytes.count('\n'), 2);
        QCOMPARE(bytes.count('\r'), 2);
    }
    // The target is the only file listed, so neither save left a temporary file beside it.
    QCOMPARE(QDir(folder->path()).entryList(QDir::Files),
             QStringList(QStringLiteral("20240315_14-05-09.csv")));
}

// Checking the mode after the save would miss a file that was readable while it was being written.
// The check therefore runs inside the write callback, when the temporary file is open but not yet
// at the target's name.
void TstDeviceListFile::exportIsPrivateFromTheStart()
{
    const QString path = folder->filePath(QStringLiteral("private.csv"));
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.close();
    QVERIFY(::chmod(QFile::encodeName(path).constData(), 0644) == 0);
    // While the lines are written, the file QSaveFile writes to (unnamed in
    // the folder, or named after the target) is already private.
    QStringList seen;
    // /proc shows the resolved path of an open file. If the temporary folder were reached through
    // a link, comparing with the unresolved path would match nothing.
    const QString realFolder = QFileInfo(folder->path()).canonicalFilePath() + QLatin1Char('/');
    // The program finds its own temporary file by going through its open descriptors. QDir::System
    // is needed in the filter because an unnamed file's entry is a link whose target name does not
    // exist, and Qt lists such links only with that flag.
    const auto result = DeviceListFile::savePrivateFile(path, [&](QTextStream &stream) {
        for (const QFileInfo &fd :
             QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::AllEntries | QDir::System)) {
            // readlink writes no terminating zero, so the text is cut by the returned length; a
            // descriptor that cannot be read gives an empty target, which matches nothing.
            char buffer[4096];
            const ssize_t length =
                ::readlink(QFile::encodeName(fd.filePath()).constData(), buffer, sizeof buffer);
            const QString target = QFile::decodeName(QByteArray(buffer, length > 0 ? int(length) : 0));
            // Keeps descriptors that point into the test folder and leaves out the target itself.
            if (target.startsWith(realFolder) && !target.endsWith(QLatin1String("/private.csv")))
                seen << QString::number(modeOf(fd.filePath()), 8);
        }
        DeviceListFile::writeDeviceLines(stream,
                                         {device(QStringLiteral("Cam"), QStringLiteral("10.0.0.1"), 1)});
    });
    QCOMPARE(result, DeviceListFile::SaveResult::Saved);
    // Exactly one entry: an empty list would mean the temporary file was not found, and the mode
    // check would then have checked nothing.
    QCOMPARE(seen, QStringList(QStringLiteral("600")));
    QCOMPARE(modeOf(path), mode_t(0600));
}

// One row for each stage at which a save can fail: opening the temporary file, writing the lines
// and moving the result to its name. The word in the first column selects how saveFailures brings
// the failure about.
void TstDeviceListFile::saveFailures_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("expected");
    QTest::addColumn<QString>("logText");
    QTest::newRow("folder missing") << "open" << int(DeviceListFile::SaveResult::OpenFailed)
                                    << "Open failed!";
    QTest::newRow("file size limit") << "write" << int(DeviceListFile::SaveResult::WriteFailed)
                                     << "Write failed!";
    QTest::newRow("folder in the way")
        << "commit" << int(DeviceListFile::SaveResult::CommitFailed) << "Commit failed!";
}

// Each failure has its own result code, an error text and exactly one log line, and leaves neither
// a partial file nor the password in the log.
void TstDeviceListFile::saveFailures()
{
    QFETCH(QString, how);
    QFETCH(int, expected);
    QFETCH(QString, logText);
    QString path = folder->filePath(QStringLiteral("list.csv"));
    if (how == QLatin1String("open"))
        path = folder->filePath(QStringLiteral("missing/list.csv"));
    // Over an older file the failed save must leave it as it was.
    const QByteArray older("older list\r\n");
    if (how == QLatin1String("write")) {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(older);
    }

    // Going over the file size limit normally ends the process with SIGXFSZ. With the signal
    // ignored, the write returns an error instead, which is the case wanted here. The old limit
    // and handler are kept so that they can be restored.
    struct rlimit saved = {};
    QVERIFY(::getrlimit(RLIMIT_FSIZE, &saved) == 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    const QString secret = QStringLiteral("Secret-Pw-Save");
    QString errorText;
    const auto result = DeviceListFile::savePrivateFile(
        path,
        [&](QTextStream &stream) {
            PTZDevice d = device(QStringLiteral("Cam"), QStringLiteral("10.0.0.1"), 1);
            d.password = secret;
            if (how == QLatin1String("write")) {
                struct rlimit small = saved;
                // Only the soft limit goes down, so the process may raise it again afterwards. The
                // 2000 lines of 84 bytes come to 168000 bytes, far beyond 4096, so the failure
                // does not depend on how much the stream buffers.
                small.rlim_cur = 4096;
                ::setrlimit(RLIMIT_FSIZE, &small);
                for (int i = 0; i < 2000; ++i)
                    DeviceListFile::writeDeviceLines(stream, {d});
            } else {
                DeviceListFile::writeDeviceLines(stream, {d});
            }
            // Done in the callback, after the temporary file was opened and before the commit. The
            // target name is then a folder with something in it, which a rename cannot replace.
            if (how == QLatin1String("commit"))
                QDir().mkpath(path + QStringLiteral("/inside"));
        },
        &errorText);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // Limit and signal are put back before the first check, because a failing QCOMPARE leaves the
    // function at once and later tests would inherit the small limit.
    std::signal(SIGXFSZ, oldHandler);

    QCOMPARE(int(result), expected);
    QVERIFY(!errorText.isEmpty());
    // The leading "2" is the level as the log capture prints it; the count of 1 rules out a second
    // report of the same failure.
    QCOMPARE(logs->count(QStringLiteral("2 DeviceListFile::savePrivateFile ; ") + logText), 1);
    QVERIFY(logs->matching(secret).isEmpty());
    // No half-written file is left behind, and an older one is untouched.
    if (how == QLatin1String("open")) {
        QVERIFY(!QFileInfo::exists(path));
    } else if (how == QLatin1String("write")) {
        QFile old(path);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), older);
    } else {
        QVERIFY(QFileInfo(path).isDir());
    }
    // In the write case the one file is the older list. In the commit case the target is a folder,
    // which this filter does not count, so a leftover temporary file would show.
    QCOMPARE(QDir(folder->path()).entryList(QDir::Files).size(), how == QLatin1String("write") ? 1 : 0);
}

// Values that pass through the file but may change form on the way: padded addresses, a MAC with
// hyphens, letters from several scripts, the largest int as an id and a remark that looks like
// JSON. No device is reported as changed, since none contains a bar or a line break.
void TstDeviceListFile::writeThenRead()
{
    DeviceList devices{
        device(QStringLiteral("Bühne 東京 €"), QStringLiteral("192.168.001.020"), 7),
        device(QStringLiteral("Kamera Süd"), QString(), 2147483647, QStringLiteral("Kamera Sued.local")),
        device(QStringLiteral("Ελληνικά"), QStringLiteral("10.0.0.1"), 12, QStringLiteral("cam-1"))};
    devices[0].cameraMAC = QStringLiteral("00-11-22-aa-bb-cc");
    devices[1].port = QStringLiteral("080");
    devices[1].loginAccount = QStringLiteral("ädmin");
    devices[1].password = QStringLiteral("pässwörd €");
    devices[2].remark = QStringLiteral("{\"json\":\"in a remark\"}");
    const QList<PTZGroup> groups{makeGroup(QStringLiteral("Bühne"), QStringLiteral("7,12"), 4),
                                 makeGroup(QStringLiteral("A|B"), QStringLiteral("2147483647"), 5),
                                 makeGroup(QStringLiteral("Empty"), QString(), 6)};

    const QString path = folder->filePath(QStringLiteral("roundtrip.csv"));
    QStringList changed;
    QCOMPARE(DeviceListFile::exportFile(path, devices, groups, &changed), DeviceListFile::SaveResult::Saved);
    QVERIFY(changed.isEmpty());
    const ReadResult back = readPath(path);
    QVERIFY(back.devicesRead && back.groupsRead);
    QCOMPARE(back.errors, QString());

    QStringList expected;
    // Each device is copied, and the copy gets the changes that reading brings: address and MAC in
    // normal form and the host-name state reset. All other fields must match the input exactly,
    // the port "080" among them.
    for (PTZDevice d : devices) {
        d.cameraIP = Util::normalizeIP(d.cameraIP);
        d.cameraMAC = Util::normalizeMac(d.cameraMAC);
        d.hostNameType = d.hostName.isEmpty() ? USE_IP_MODE : HOST_NAME_UNKNOWN; // looked up again
        expected << describe(d);
    }
    QCOMPARE(back.deviceTexts(), expected);
    QCOMPARE(back.devices.at(0).cameraIP, QStringLiteral("192.168.1.20"));
    QCOMPARE(back.devices.at(0).cameraMAC, QStringLiteral("00:11:22:AA:BB:CC"));
    for (const PTZDevice &d : back.devices)
        QVERIFY(restIsNew(d));
    QCOMPARE(back.groupTexts(),
             QStringList({QStringLiteral("Bühne|7,12|0|0"), QStringLiteral("A|B|2147483647|0|0"),
                          QStringLiteral("Empty||0|0")}));
    // Neither saving nor reading may put a password in the log, even when both succeed.
    for (const PTZDevice &d : devices)
        QVERIFY2(logs->matching(d.password).isEmpty(), qPrintable(d.password));
}

// ---- Reading ----

void TstDeviceListFile::deviceLines_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("error");    // the entry, empty when accepted
    QTest::addColumn<QString>("expected"); // describe() of the device read
    QTest::addColumn<QString>("logLine");  // "<level> <text>" that must be logged once
    const QString tail = QStringLiteral("|acc|Pw-Row|rem|VX|1.0");
    // A row without a log line demands silence: deviceLines then fails on any message at all.
    const auto accepted = [](const char *name, const QString &line, const QString &expected,
                             const QString &logLine = QString()) {
        QTest::newRow(name) << line << QString() << expected << logLine;
    };
    const auto refused = [](const char *name, const QString &line, const QString &message,
                            const QString &logLine = QString()) {
        QTest::newRow(name) << line << item(1, message) << QString() << logLine;
    };
    const QString ok = QStringLiteral("Cam|10.0.0.1||80") + tail;
    // No address, but a host name. This is the accepted counterpart to the rows where an empty
    // address is refused.
    const QString host = QStringLiteral("Cam|||80") + tail + QStringLiteral("|5|{\"HostName\":\"cam-1\"}");

    // Nine fields are the minimum. The missing id becomes 0, and with no host name the device is
    // in address mode, hence the ending "|0||1".
    accepted("exactly nine fields", ok, "Cam|10.0.0.1||80|acc|Pw-Row|rem|VX|1.0|0||1");
    accepted("id and host name",
             QStringLiteral("Cam|10.0.0.1|00:11:22:AA:BB:CC|80") + tail +
                 QStringLiteral("|7|{\"HostName\":\"lobby-cam\"}"),
             "Cam|10.0.0.1|00:11:22:AA:BB:CC|80|acc|Pw-Row|rem|VX|1.0|7|lobby-cam|0");
    // The host JSON is the eleventh field; the two after it have no effect, not even a log line.
    accepted("fields beyond ten ignored", host + QStringLiteral("|extra|{}"),
             "Cam|||80|acc|Pw-Row|rem|VX|1.0|5|cam-1|0");
    // Eight bars make nine fields although most are empty, so the reader has to keep empty pieces
    // when it splits. An empty name is accepted.
    accepted("empty fields kept", QStringLiteral("|10.0.0.1||80|||||"), "|10.0.0.1||80||||||0||1");
    refused("eight fields", QStringLiteral("Cam|10.0.0.1||80|acc|Pw-Row|rem|VX"), DataError);
    // A single bar is enough for a line to be judged as a device and refused as one, however short
    // it is.
    refused("two fields", QStringLiteral("a|b"), DataError);

    // A port is accepted from 1 to 65535, written in digits alone. The rows with a sign or a space
    // matter because a plain number conversion would let " 80" and "+80" through.
    refused("port 0", QStringLiteral("Cam|10.0.0.1||0") + tail, PortError);
    refused("port 65536", QStringLiteral("Cam|10.0.0.1||65536") + tail, PortError);
    refused("port abc", QStringLiteral("Cam|10.0.0.1||abc") + tail, PortError);
    refused("port empty", QStringLiteral("Cam|10.0.0.1||") + tail, PortError);
    refused("port negative", QStringLiteral("Cam|10.0.0.1||-80") + tail, PortError);
    refused("port with space", QStringLiteral("Cam|10.0.0.1|| 80") + tail, PortError);
    refused("port plus", QStringLiteral("Cam|10.0.0.1||+80") + tail, PortError);
    // The check looks at the number, but the text is what is kept: "080" passes as 80 and stays
    // "080".
    accepted("port 080 kept as text", QStringLiteral("Cam|10.0.0.1||080") + tail,
             "Cam|10.0.0.1||080|acc|Pw-Row|rem|VX|1.0|0||1");
    accepted("port 65535", QStringLiteral("Cam|10.0.0.1||65535") + tail,
             "Cam|10.0.0.1||65535|acc|Pw-Row|rem|VX|1.0|0||1");

    // Zeros at the front of the address parts are dropped. An address that cannot be read refuses
    // the line only when there is no host name to reach the camera by.
    accepted("address normalised", QStringLiteral("Cam|192.168.001.020||80") + tail,
             "Cam|192.168.1.20||80|acc|Pw-Row|rem|VX|1.0|0||1");
    refused("address unreadable", QStringLiteral("Cam|camera||80") + tail, AddressError);
    refused("address empty", QStringLiteral("Cam|||80") + tail, AddressError);
    refused("address out of range", QStringLiteral("Cam|300.1.1.1||80") + tail, AddressError);
    accepted("host name, no address", host, "Cam|||80|acc|Pw-Row|rem|VX|1.0|5|cam-1|0");
    // With a usable host name the unreadable address is emptied instead of refused, so "not-an-ip"
    // does not reach the device.
    accepted("unreadable address with host name",
             QStringLiteral("Cam|not-an-ip||80") + tail + QStringLiteral("|5|{\"HostName\":\"cam-1\"}"),
             "Cam|||80|acc|Pw-Row|rem|VX|1.0|5|cam-1|0");
    accepted("address and host name",
             QStringLiteral("Cam|10.0.0.1||80") + tail + QStringLiteral("|5|{\"HostName\":\"cam-1\"}"),
             "Cam|10.0.0.1||80|acc|Pw-Row|rem|VX|1.0|5|cam-1|0");
    // With a good address, broken host JSON costs only the host name. The expected log text stops
    // at "error=[" to leave out the JSON parser's own wording.
    accepted("host JSON broken", ok + QStringLiteral("|5|{\"HostName\":"),
             "Cam|10.0.0.1||80|acc|Pw-Row|rem|VX|1.0|5||1",
             "2 Read Device External data Error!line=[1] error=[");
    // JSON that can be read but has no host name gives a different message from broken JSON:
    // "External Error" here, "External data Error" above. A null value and an array count as a
    // missing name too.
    accepted("host JSON empty object", ok + QStringLiteral("|5|{}"),
             "Cam|10.0.0.1||80|acc|Pw-Row|rem|VX|1.0|5||1",
             "2 Read Device External Error!line=[1] error=[HostName isNull]");
    accepted("host name null", ok + QStringLiteral("|5|{\"HostName\":null}"),
             "Cam|10.0.0.1||80|acc|Pw-Row|rem|VX|1.0|5||1",
             "2 Read Device External Error!line=[1] error=[HostName isNull]");
    accepted("host JSON array", ok + QStringLiteral("|5|[\"cam-1\"]"),
             "Cam|10.0.0.1||80|acc|Pw-Row|rem|VX|1.0|5||1",
             "2 Read Device External Error!line=[1] error=[HostName isNull]");
    // A key that is present but holds empty text or a number also gives no host name, this time
    // without a log line.
    accepted("host name empty text", ok + QStringLiteral("|5|{\"HostName\":\"\"}"),
             "Cam|10.0.0.1||80|acc|Pw-Row|rem|VX|1.0|5||1");
    accepted("host name a number", ok + QStringLiteral("|5|{\"HostName\":5}"),
             "Cam|10.0.0.1||80|acc|Pw-Row|rem|VX|1.0|5||1");
    accepted("host name with a JSON escape", ok + QStringLiteral("|5|{\"HostName\":\"cam\\u002d1\"}"),
             "Cam|10.0.0.1||80|acc|Pw-Row|rem|VX|1.0|5|cam-1|0");
    // The broken JSON is logged, and since no host name came of it the empty address then refuses
    // the line. One line can thus leave both a log message and an error entry.
    refused("host JSON broken, no address", QStringLiteral("Cam|||80") + tail + QStringLiteral("|5|{"),
            AddressError, "2 Read Device External data Error!line=[1] error=[");
    refused("host name -cam",
            QStringLiteral("Cam|||80") + tail + QStringLiteral("|5|{\"HostName\":\"-cam\"}"), HostError);
    // A malformed host name refuses the line even beside a good address, whereas a missing or
    // unreadable one does not.
    refused("host name cam_1 beside an address",
            QStringLiteral("Cam|10.0.0.1||80") + tail + QStringLiteral("|5|{\"HostName\":\"cam_1\"}"),
            HostError);
    refused("host name cam..local",
            QStringLiteral("Cam|||80") + tail + QStringLiteral("|5|{\"HostName\":\"cam..local\"}"),
            HostError);
    refused("host name of 256",
            QStringLiteral("Cam|||80") + tail + QStringLiteral("|5|{\"HostName\":\"") +
                QString(256, QLatin1Char('h')) + QStringLiteral("\"}"),
            HostError);

    // An unreadable MAC is dropped and the device kept, with nothing logged; a readable one is
    // brought to capitals and colons.
    accepted("MAC unreadable", QStringLiteral("Cam|10.0.0.1|bad-mac|80") + tail,
             "Cam|10.0.0.1||80|acc|Pw-Row|rem|VX|1.0|0||1");
    accepted("MAC not hexadecimal", QStringLiteral("Cam|10.0.0.1|zz:1:2:3:4:5|80") + tail,
             "Cam|10.0.0.1||80|acc|Pw-Row|rem|VX|1.0|0||1");
    accepted("MAC normalised", QStringLiteral("Cam|10.0.0.1|00-11-22-aa-bb-cc|80") + tail,
             "Cam|10.0.0.1|00:11:22:AA:BB:CC|80|acc|Pw-Row|rem|VX|1.0|0||1");

    // An id that is no number, is negative or goes beyond int becomes 0 and the device is still
    // accepted. 2147483648 is one more than the largest int, which the last of these rows shows to
    // be kept.
    accepted("id not a number", ok + QStringLiteral("|abc"), "Cam|10.0.0.1||80|acc|Pw-Row|rem|VX|1.0|0||1");
    accepted("id negative", ok + QStringLiteral("|-3"), "Cam|10.0.0.1||80|acc|Pw-Row|rem|VX|1.0|0||1");
    accepted("id beyond int", ok + QStringLiteral("|2147483648"),
             "Cam|10.0.0.1||80|acc|Pw-Row|rem|VX|1.0|0||1");
    accepted("id largest int", ok + QStringLiteral("|2147483647"),
             "Cam|10.0.0.1||80|acc|Pw-Row|rem|VX|1.0|2147483647||1");

    // Each text sits exactly at its limit: 42 characters for the name, 32 for account, password
    // and remark, 64 for model and firmware. The rows after this one go over by a single
    // character, one field at a time.
    const QString n42(42, QLatin1Char('n'));
    const QString t32(32, QLatin1Char('t'));
    const QString m64(64, QLatin1Char('m'));
    accepted("longest texts",
             n42 + QStringLiteral("|10.0.0.1||80|") + t32 + QLatin1Char('|') + t32 + QLatin1Char('|') + t32 +
                 QLatin1Char('|') + m64 + QLatin1Char('|') + m64,
             n42 + QStringLiteral("|10.0.0.1||80|") + t32 + QLatin1Char('|') + t32 + QLatin1Char('|') + t32 +
                 QLatin1Char('|') + m64 + QLatin1Char('|') + m64 + QStringLiteral("|0||1"));
    // A text longer than a camera may hold is refused with the field and its length.
    refused("name of 43", n42 + QStringLiteral("n|10.0.0.1||80") + tail,
            QStringLiteral("The camera name is longer than 42 characters."));
    refused("account of 33", QStringLiteral("Cam|10.0.0.1||80|") + t32 + QStringLiteral("t|Pw|r|m|f"),
            QStringLiteral("The camera account is longer than 32 characters."));
    // The entry names the field and its limit but not the text, so a refused password does not
    // appear in what the operator is shown.
    refused("password of 33", QStringLiteral("Cam|10.0.0.1||80|a|") + t32 + QStringLiteral("t|r|m|f"),
            QStringLiteral("The camera password is longer than 32 characters."));
    refused("remark of 33", QStringLiteral("Cam|10.0.0.1||80|a|Pw|") + t32 + QStringLiteral("t|m|f"),
            QStringLiteral("The remark is longer than 32 characters."));
    refused("model of 65", QStringLiteral("Cam|10.0.0.1||80|a|Pw|r|") + m64 + QStringLiteral("m|f"),
            QStringLiteral("The camera model is longer than 64 characters."));
    refused("firmware of 65", QStringLiteral("Cam|10.0.0.1||80|a|Pw|r|m|") + m64 + QStringLiteral("f"),
            QStringLiteral("The firmware version is longer than 64 characters."));
}

// Runs the device reader alone, on a file opened without text mode, so the reader has to remove
// the CR itself; if one stayed, it would end up in the last field.
void TstDeviceListFile::deviceLines()
{
    QFETCH(QString, line);
    QFETCH(QString, error);
    QFETCH(QString, expected);
    QFETCH(QString, logLine);
    DeviceList devices;
    QString errors;
    const QString path = writeFile(line.toUtf8() + "\r\n");
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    int refusedLines = -1;
    QVERIFY(DeviceListFile::readImportDevices(&file, devices, errors, &refusedLines));
    QCOMPARE(errors, error);
    QCOMPARE(refusedLines, error.isEmpty() ? 0 : 1);
    // An empty expected text stands for a refused line, which must leave no half-filled device in
    // the list.
    if (expected.isEmpty()) {
        QVERIFY(devices.isEmpty());
    } else {
        QCOMPARE(devices.size(), 1);
        QCOMPARE(describe(devices.first()), expected);
        QVERIFY(restIsNew(devices.first()));
    }
    if (!logLine.isEmpty())
        QCOMPARE(logs->count(logLine), 1);
    else
        QVERIFY2(logs->lines().isEmpty(), qPrintable(logs->texts().join(QLatin1Char('\n'))));
    // The password in the shared tail must stay out of the log for accepted and refused lines
    // alike.
    QVERIFY(logs->matching(QStringLiteral("Pw-Row")).isEmpty());
}

void TstDeviceListFile::groupLines_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("expected"); // describe() of the group read
    QTest::addColumn<QString>("logLine");
    // Sets all four columns in each row. An empty error means the group is accepted, and an empty
    // log line means nothing may be logged.
    const auto row = [](const char *name, const QString &line, const QString &error, const QString &expected,
                        const QString &logLine) {
        QTest::newRow(name) << line << error << expected << logLine;
    };
    row("group", "{\"GroupName\":\"Stage\",\"GroupUnits\":\"7,12\"}", "", "Stage|7,12|0|0", "");
    row("keys in any order", "{ \"GroupUnits\" : \"3\" , \"GroupName\" : \"Back\" }", "", "Back|3|0|0", "");
    // A key that is present with the wrong type counts as empty text, so the group is accepted
    // without units, or in the next row without a name. Only a missing or null key refuses the
    // line.
    row("units a number", "{\"GroupName\":\"Numbers\",\"GroupUnits\":7}", "", "Numbers||0|0", "");
    row("name a number", "{\"GroupName\":5,\"GroupUnits\":\"1\"}", "", "|1|0|0", "");
    row("bar escaped", "{\"GroupName\":\"A\\u007cB\",\"GroupUnits\":\"\"}", "", "A|B||0|0", "");
    // Eight pieces, of which two stay: "3" and "05", the latter as 5. The text, the zero, the
    // negative, the empty piece, the one with a space and the one beyond int are dropped, so the
    // log gives the count 6.
    row("units not ids dropped", "{\"GroupName\":\"Mixed\",\"GroupUnits\":\"3,abc,0,-4,,05, 6,99999999999\"}",
        "", "Mixed|3,5|0|0", "3 Read Group data Warning!line=[1] dropped=[6]");
    // A blank line holds no bar and is therefore judged as a group line, which makes it a refused
    // group and not something to skip.
    row("empty line", "", group(0), "", "2 Read Group data Error!line=[1] error=[");
    row("blanks", "   ", group(0), "", "2 Read Group data Error!line=[1] error=[");
    row("not JSON", "not json", group(0), "", "2 Read Group data Error!line=[1] error=[");
    row("array", "[1,2]", group(0), "", "2 Read Group data Error!line=[1] error=[GroupName isNull]");
    row("scalar", "7", group(0), "", "2 Read Group data Error!line=[1] error=[");
    // The name is looked at before the units: with both missing, only GroupName is reported.
    row("empty object", "{}", group(0), "", "2 Read Group data Error!line=[1] error=[GroupName isNull]");
    row("name null", "{\"GroupName\":null,\"GroupUnits\":\"1\"}", group(0), "",
        "2 Read Group data Error!line=[1] error=[GroupName isNull]");
    row("units missing", "{\"GroupName\":\"A\"}", group(0), "",
        "2 Read Group data Error!line=[1] error=[GroupUnit isNull]");
    row("units null", "{\"GroupName\":\"A\",\"GroupUnits\":null}", group(0), "",
        "2 Read Group data Error!line=[1] error=[GroupUnit isNull]");
}

// The counterpart of deviceLines for the group reader alone, with LF as the line end. Refused
// lines give the same kind of entry whatever the cause; the cause itself is only in the log.
void TstDeviceListFile::groupLines()
{
    QFETCH(QString, line);
    QFETCH(QString, error);
    QFETCH(QString, expected);
    QFETCH(QString, logLine);
    QList<PTZGroup> groups;
    QString errors;
    const QString path = writeFile(line.toUtf8() + "\n");
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    int refusedLines = -1;
    QVERIFY(DeviceListFile::readImportGroups(&file, groups, errors, &refusedLines));
    QCOMPARE(errors, error);
    QCOMPARE(refusedLines, error.isEmpty() ? 0 : 1);
    if (expected.isEmpty()) {
        QVERIFY(groups.isEmpty());
    } else {
        QCOMPARE(groups.size(), 1);
        QCOMPARE(describe(groups.first()), expected);
    }
    if (!logLine.isEmpty())
        QCOMPARE(logs->count(logLine), 1);
    else
        QVERIFY2(logs->lines().isEmpty(), qPrintable(logs->texts().join(QLatin1Char('\n'))));
}

// Each reader passes over the other's lines without an error, so a file of one kind alone is
// valid.
void TstDeviceListFile::onlyOneKind()
{
    const ReadResult groupsOnly = readBytes(
        "{\"GroupName\":\"A\",\"GroupUnits\":\"1\"}\r\n{\"GroupName\":\"B\",\"GroupUnits\":\"\"}\r\n");
    QVERIFY(groupsOnly.devicesRead && groupsOnly.groupsRead);
    QCOMPARE(groupsOnly.devices.size(), 0);
    QCOMPARE(groupsOnly.groups.size(), 2);
    QCOMPARE(groupsOnly.errors, QString());

    // The third line has no line end and must still be read.
    const ReadResult devicesOnly =
        readBytes("A|10.0.0.1||80|a|p|r|m|f|1\r\nB|10.0.0.2||80|a|p|r|m|f|2\r\nC|10.0.0.3||80|a|p|r|m|f|3");
    QCOMPARE(devicesOnly.devices.size(), 3);
    QCOMPARE(devicesOnly.groups.size(), 0);
    QCOMPARE(devicesOnly.errors, QString());

    // An empty file is read successfully with nothing in it, unlike one that cannot be read, where
    // both flags are false.
    const ReadResult empty = readBytes(QByteArray());
    QVERIFY(empty.devicesRead && empty.groupsRead);
    QVERIFY(empty.devices.isEmpty() && empty.groups.isEmpty() && empty.errors.isEmpty());
}

void TstDeviceListFile::lineNumbersCountEveryLine()
{
    // An empty line before any group, a device line, a group line, then a bad
    // fourth line; the same bad line after three other kinds of line.
    const QByteArray firstThree[] = {
        "\r\nA|10.0.0.1||80|a|p|r|m|f\r\n{\"GroupName\":\"G\",\"GroupUnits\":\"\"}\r\n",
        "{\"GroupName\":\"G\",\"GroupUnits\":\"\"}\r\nnot json\r\nB|x|y\r\n"};
    // In the first input the blank line comes before any group, so its entry says 0. In the
    // second, "not json" follows one accepted group, so its entry says 1.
    const QString expectedGroups[] = {group(0), group(1)};
    for (int i = 0; i < 2; ++i) {
        const ReadResult r = readBytes(firstThree[i] + "Bad|10.0.0.1||0|a|p|r|m|f\r\n");
        QVERIFY(r.errors.contains(item(4, PortError)));
        QVERIFY2(r.errors.contains(expectedGroups[i]), qPrintable(r.errors));
    }
}

// The fixtures hold the same list in different encodings and line ends, so one expected result
// serves them all. Windows-1252 and the last row have no mark to go by.
void TstDeviceListFile::encodings_data()
{
    QTest::addColumn<QString>("fixture");
    QTest::newRow("UTF-8 with mark, CR LF") << "utf8_bom_crlf.csv";
    QTest::newRow("Windows-1252, CR LF") << "windows1252_crlf.csv";
    QTest::newRow("UTF-16 LE with mark, CR LF") << "utf16le_bom_crlf.csv";
    QTest::newRow("UTF-16 BE with mark, LF") << "utf16be_bom_lf.csv";
    QTest::newRow("UTF-8 without mark, LF") << "utf8_lf.csv";
}

void TstDeviceListFile::encodings()
{
    QFETCH(QString, fixture);
    const QString path = TreePaths::source("tests/setup/devicelist") + QLatin1Char('/') + fixture;
    QVERIFY(!path.isEmpty());
    const ReadResult r = readPath(path);
    QCOMPARE(r.errors, QString());
    // The euro sign and the accented letters are stored differently in each of these encodings, so
    // a wrong guess would garble the names or the password.
    QCOMPARE(
        r.deviceTexts(),
        QStringList({QStringLiteral("Café Entrée|192.168.1.20|00:11:22:AA:BB:CC|80|operator|Pässwörd€-01|"
                                    "Front door|VX-H400|1.2.3|7|lobby-cam|0"),
                     QStringLiteral("Bühne €|10.0.0.5||080|admin|Secret-Pw-02|Remark é|BX-H400|2.0|12||1")}));
    QCOMPARE(r.groupTexts(), QStringList(QStringLiteral("Salle €|7,12|0|0")));
    QVERIFY(logs->matching(QStringLiteral("Pässwörd")).isEmpty());
}

// One file with every kind of refusal, read as a whole. It shows that a bad line does not stop the
// reading, and that entries, counts and logs agree with each other.
void TstDeviceListFile::badLinesFixture()
{
    const QString path = TreePaths::source("tests/setup/devicelist/bad_lines.csv");
    QVERIFY(!path.isEmpty());
    const ReadResult r = readPath(path);
    QVERIFY(r.devicesRead && r.groupsRead);
    const QString expectedErrors =
        item(3, DataError) + item(4, PortError) + item(5, PortError) + item(6, PortError) +
        item(7, AddressError) + item(8, QStringLiteral("The camera name is longer than 42 characters.")) +
        item(9, QStringLiteral("The camera account is longer than 32 characters.")) +
        item(10, QStringLiteral("The camera password is longer than 32 characters.")) +
        item(11, QStringLiteral("The remark is longer than 32 characters.")) +
        item(12, QStringLiteral("The camera model is longer than 64 characters.")) +
        item(13, QStringLiteral("The firmware version is longer than 64 characters.")) + item(14, HostError) +
        group(1) + group(1) + group(1) + group(1) + group(1) + group(1);
    QCOMPARE(r.errors, expectedErrors);
    // Every refused line is counted, one per entry.
    QCOMPARE(r.refusedDevices, 12);
    QCOMPARE(r.refusedGroups, 6);
    QCOMPARE(r.deviceTexts(),
             QStringList({
                 QStringLiteral("BrokenJson|10.0.0.9||80|a|Pw-Good-22|r|m|f|9||1"),
                 QStringLiteral("EmptyJson|10.0.0.10|00:11:22:33:44:55|80|a|Pw-Good-23|r|m|f|10||1"),
                 QStringLiteral("HostOnly|||80|a|Pw-Good-24|r|m|f|5|cam-1|0"),
                 QStringLiteral("BigId|10.0.0.11||80|a|Pw-Good-25|r|m|f|0||1"),
                 QStringLiteral("Nine|10.0.0.12||080|a|Pw-Good-26|r|m|f|0||1"),
             }));
    QCOMPARE(r.groupTexts(), QStringList({QStringLiteral("Stage|7,12|0|0"), QStringLiteral("Numbers||0|0"),
                                          QStringLiteral("Mixed|3,5|0|0")}));

    QCOMPARE(logs->count(QStringLiteral("2 Read Device External data Error!line=[22] error=[")), 1);
    QCOMPARE(logs->count(QStringLiteral("2 Read Device External Error!line=[23] error=[HostName isNull]")),
             1);
    for (int line : {2, 19})
        QCOMPARE(logs->count(QStringLiteral("2 Read Group data Error!line=[%1] error=[").arg(line)), 1);
    for (int line : {15, 16, 18})
        QCOMPARE(logs->count(
                     QStringLiteral("2 Read Group data Error!line=[%1] error=[GroupName isNull]").arg(line)),
                 1);
    QCOMPARE(logs->count(QStringLiteral("2 Read Group data Error!line=[17] error=[GroupUnit isNull]")), 1);
    QCOMPARE(logs->count(QStringLiteral("3 Read Group data Warning!line=[21] dropped=[4]")), 1);
    // Two device messages, six refused groups and one warning about dropped units make nine. The
    // twelve refused device lines log nothing; they appear only in the errors text.
    QCOMPARE(logs->lines().size(), 9);

    // No log line holds a password or a whole line of the file.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList lines = DeviceListFile::splitLines(DeviceListFile::decodeText(file.readAll()));
    QCOMPARE(lines.size(), 26);
    const QString allLogs = logs->texts().join(QLatin1Char('\n'));
    QVERIFY(!allLogs.contains(QLatin1String("Pw-")));
    for (const QString &line : lines) {
        // Very short lines are left out, since a text of one or two characters could occur in a
        // log message by chance.
        if (line.size() > 2)
            QVERIFY2(!allLogs.contains(line), qPrintable(line));
    }
}

// A pipe cannot go back to its start, which both readers need to do. They must then report failure
// and leave the caller's lists and errors as they were.
void TstDeviceListFile::seekFailure()
{
    int fds[2];
    QVERIFY(::pipe(fds) == 0);
    const QByteArray bytes(
        "A|10.0.0.1||80|a|Pw-Pipe|r|m|f|1\r\n{\"GroupName\":\"G\",\"GroupUnits\":\"1\"}\r\n");
    // The few bytes fit into the pipe's buffer, so this write does not wait for a reader that has
    // not started yet.
    QCOMPARE(::write(fds[1], bytes.constData(), size_t(bytes.size())), ssize_t(bytes.size()));
    ::close(fds[1]);
    QFile pipe;
    // AutoCloseHandle hands the read end over to the QFile, which closes it; closing it here as
    // well would close it twice.
    QVERIFY(pipe.open(fds[0], QIODevice::ReadOnly, QFileDevice::AutoCloseHandle));
    QVERIFY(pipe.isSequential());

    ReadResult r;
    // Earlier content in the list and the error text makes it visible if a failing reader cleared
    // or extended them.
    r.devices << device(QStringLiteral("Kept"), QStringLiteral("10.0.0.9"), 9);
    r.errors = QStringLiteral("earlier\n");
    QVERIFY(!DeviceListFile::readImportDevices(&pipe, r.devices, r.errors));
    QVERIFY(!DeviceListFile::readImportGroups(&pipe, r.groups, r.errors));
    QCOMPARE(r.devices.size(), 1);
    QVERIFY(r.groups.isEmpty());
    QCOMPARE(r.errors, QStringLiteral("earlier\n"));
    QCOMPARE(logs->count(QStringLiteral("2 Seek import file Failed!")), 2);

    // A file that is not open, or no file at all, reads nothing either.
    QFile closed(writeFile(bytes));
    QVERIFY(!DeviceListFile::readImportDevices(&closed, r.devices, r.errors));
    QVERIFY(!DeviceListFile::readImportGroups(nullptr, r.groups, r.errors));
    // The closed file and the null pointer are reported with the same message as the pipe, which
    // brings the count from two to four.
    QCOMPARE(logs->count(QStringLiteral("2 Seek import file Failed!")), 4);
    QCOMPARE(r.devices.size(), 1);
}

// The limit itself is still accepted; one byte more is not.
void TstDeviceListFile::sizeLimit_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("read");
    QTest::newRow("1 MiB") << DeviceListFile::MaxFileBytes << true;
    QTest::newRow("1 MiB and a byte") << DeviceListFile::MaxFileBytes + 1 << false;
    QTest::newRow("4 MiB") << 4 * DeviceListFile::MaxFileBytes << false;
}

void TstDeviceListFile::sizeLimit()
{
    QFETCH(qint64, size);
    QFETCH(bool, read);
    const QByteArray line("A|10.0.0.1||80|a|p|r|m|f\r\n");
    // Whole device lines of 26 bytes are used as far as they go, then LF fills the rest. For
    // 1048576 bytes that is 40329 lines with 1048554 bytes and 22 line feeds.
    QByteArray bytes = line.repeated(int(size / line.size()));
    bytes.append(QByteArray(int(size - bytes.size()), '\n'));
    QCOMPARE(qint64(bytes.size()), size);
    const ReadResult r = readBytes(bytes);
    QCOMPARE(r.devicesRead, read);
    QCOMPARE(r.groupsRead, read);
    if (read) {
        // The line feeds at the end are blank lines and add no devices, but the group reader does
        // report them, so the errors text is not compared here.
        QCOMPARE(r.devices.size(), int(size / line.size()));
    } else {
        QVERIFY(r.devices.isEmpty() && r.groups.isEmpty() && r.errors.isEmpty());
        // Each of the two readers checks the size and logs it once. Nothing from a file that is
        // too large is kept, not even the lines below the limit.
        QCOMPARE(logs->count(QStringLiteral("2 Read import file Error!size=[%1] bytes").arg(size)), 2);
    }
}

// Checking size() alone is not enough, as a file may grow after it was asked. Here 2000 lines make
// 52000 bytes and 41000 lines make 1066000, while the file reports 10 in both rows.
void TstDeviceListFile::fileThatGrewAfterItsSize_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("read");
    // 26 bytes a line; the file said it held 10 bytes.
    QTest::newRow("grew within the limit: read whole") << 2000 << true;
    QTest::newRow("grew beyond the limit: refused") << 41000 << false;
}

void TstDeviceListFile::fileThatGrewAfterItsSize()
{
    QFETCH(int, lines);
    QFETCH(bool, read);
    const QByteArray line("A|10.0.0.1||80|a|p|r|m|f\r\n");
    const QByteArray bytes = line.repeated(lines);
    // The reported 10 bytes pass a check of size(), so the outcome depends on how many bytes the
    // readers actually get.
    GrownBuffer file(bytes, 10);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const ReadResult r = readDevice(&file);
    QCOMPARE(r.devicesRead, read);
    QCOMPARE(r.groupsRead, read);
    QCOMPARE(r.devices.size(), read ? lines : 0);
    // The size logged is one byte over the limit and not the real 1066000: the readers stop as
    // soon as they know the file is too large, so memory use stays bounded.
    if (!read)
        QCOMPARE(logs->count(QStringLiteral("2 Read import file Error!size=[%1] bytes")
                                 .arg(DeviceListFile::MaxFileBytes + 1)),
                 2);
}

// The three lines bring out three entries: a bad port, too few fields, and a blank line judged as
// a group. Both the labels and the messages must be translated, while brackets, numbers and line
// ends stay as they are.
void TstDeviceListFile::wordsAreTranslated()
{
    WordTranslator translator;
    QCoreApplication::installTranslator(&translator);
    const ReadResult r = readBytes("Bad|10.0.0.1||0|a|p|r|m|f\r\nShort|x\r\n\r\n");
    // Removed before the comparison, so that a failing check cannot leave the other tests with
    // translated words.
    QCoreApplication::removeTranslator(&translator);
    QCOMPARE(r.errors, QStringLiteral("Posten=[1],Fehler=[Portfehler.]\nPosten=[2],Fehler=[Datenfehler]\n"
                                      "Gruppe=[0],Fehler=[Datenfehler]\n"));
}

// Runs with a QCoreApplication only, which is enough here since nothing in these tests needs a
// display.
QTEST_GUILESS_MAIN(TstDeviceListFile)
#include "tst_devicelistfile.moc"
