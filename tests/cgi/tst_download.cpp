// File downloads against a local file server: whole files with and without a
// length, slow and stalled deliveries, redirects, empty bodies, missing files
// and targets that cannot be written; one result per download and no partial
// file at the target.

#include "DownloadLinkItem.h"
#include "DownloadUtil.h"
#include "FileLogLines.h"
#include "FileServerDouble.h"
#include "HttpFault.h"
#include "TestLogCapture.h"

#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// One emission of replyDownloadResult. The path is the one reported, which differs from the
// requested target when a numbered name had to be used.
struct DownloadResult
{
    qint64 linkId;
    bool success;
    QString path;
};

// The same size and seed give the same bytes on each run, so a failure can be repeated. The array
// may start uninitialized because the loop overwrites every byte.
QByteArray randomBytes(int size, quint32 seed)
{
    QByteArray data(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    for (char &c : data)
        c = char(generator.generate());
    return data;
}

// A file that is missing or cannot be opened reads as an empty array, just like an empty file.
// Tests that must tell these apart also check QFileInfo::exists.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// Each test function, and each data row, gets its own server, DownloadUtil and temporary folder
// from init(). Results and progress arrive through signals and are collected in lists, so a test
// can check how many came as well as what they said. Most tests go through download(); those that
// need control over ids, repeated starts or several transfers at once call addDownload and
// startDownload themselves.
class TstDownload : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void deliveries_data();
    void deliveries();
    void failuresLeaveNoFile_data();
    void failuresLeaveNoFile();
    void failedDownloadKeepsExistingTarget();
    void existingTargetIsReplaced();
    void missingFolderIsCreated();
    void unwritableFolderFails();
    void targetThatCannotBeReplacedGetsNumberedName();
    void startIsIgnoredForUnknownIdAndRepeated();
    void finishedItemsAreSwept();
    void concurrentDownloadsReportOnceEach();
    void logsCarryNoPassword();
    void reasonPhraseForgesNoLine();
    void brokenDeliveryLeavesNoFile_data();
    void brokenDeliveryLeavesNoFile();
    void invalidUrlIsAFailure();

private:
    // Starts a download and waits for its result.
    bool download(const QString &path, const QString &target, int inactivityMs = 5000);
    QStringList partFilesIn(const QString &folder) const;

    std::unique_ptr<FileServerDouble> server;
    std::unique_ptr<DownloadUtil> util;
    std::unique_ptr<QTemporaryDir> dir;
    QList<DownloadResult> results;
    // Pairs of link id and percent, in order of arrival.
    QList<QPair<qint64, int>> progress;
    // Set by download() alone; tests that call addDownload directly keep the id in a local
    // variable.
    qint64 lastId = 0;
};

void TstDownload::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    server = std::make_unique<FileServerDouble>();
    QString error;
    // Port 0 lets the system pick a free port, so parallel test runs do not collide; baseUrl()
    // supplies the address to use.
    QVERIFY2(server->listen(QHostAddress(QStringLiteral("127.0.0.1")), 0, &error), qPrintable(error));
    util = std::make_unique<DownloadUtil>();
    results.clear();
    progress.clear();
    connect(util.get(), &DownloadUtil::replyDownloadResult, this,
            [this](qint64 id, bool success, const QString &path) {
                results.append({id, success, path});
            });
    connect(util.get(), &DownloadUtil::popProgressValue, this, [this](qint64 id, int percent) {
        progress.append({id, percent});
    });
}

// The order matters: the downloader goes first, while its server and folder still exist, and the
// folder goes last because QTemporaryDir deletes it from disk.
void TstDownload::cleanup()
{
    util.reset();
    server.reset();
    dir.reset();
}

// Returns whether a result arrived within 20 seconds, not whether the download succeeded; callers
// read that from results. Comparing with the count taken beforehand lets one test call it several
// times.
bool TstDownload::download(const QString &path, const QString &target, int inactivityMs)
{
    util->setInactivityTimeoutMs(inactivityMs);
    const int before = results.size();
    lastId = util->addDownload(server->baseUrl() + path, target);
    util->startDownload(lastId);
    QDeadlineTimer deadline(20000);
    while (results.size() == before && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Anything that would follow the first result has time to show up.
    QTest::qWait(150);
    return results.size() > before;
}

// The Hidden flag includes files whose names start with a dot, which a plain listing would leave
// out. Subfolders are not searched.
QStringList TstDownload::partFilesIn(const QString &folder) const
{
    return QDir(folder).entryList({QStringLiteral("*.part")}, QDir::Files | QDir::Hidden);
}

void TstDownload::deliveries_data()
{
    QTest::addColumn<bool>("contentLength");
    QTest::addColumn<int>("trickleBytes");
    QTest::addColumn<int>("trickleMs");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("inactivityMs");
    // 2097155 bytes: the extra 3 keep the size from being a multiple of any power-of-two buffer,
    // so a lost last piece would show.
    QTest::newRow("with length") << true << 0 << 0 << 2 * 1024 * 1024 + 3 << 5000;
    QTest::newRow("without length") << false << 0 << 0 << 700 * 1024 << 5000;
    // Each pause is short of the time-out, the whole download far longer.
    // The server and the download share this thread: the time-out leaves
    // room for the scheduling gaps of a loaded machine.
    QTest::newRow("slow trickle") << true << 1000 << 60 << 40000 << 1000;
}

void TstDownload::deliveries()
{
    QFETCH(bool, contentLength);
    QFETCH(int, trickleBytes);
    QFETCH(int, trickleMs);
    QFETCH(int, size);
    QFETCH(int, inactivityMs);

    const QByteArray content = randomBytes(size, quint32(size));
    FileDelivery delivery;
    delivery.contentLength = contentLength;
    delivery.trickleBytes = trickleBytes;
    delivery.trickleIntervalMs = trickleMs;
    server->addFile(QStringLiteral("/fw/image.bin"), content, delivery);

    const QString target = dir->filePath(QStringLiteral("image.bin"));
    QVERIFY(download(QStringLiteral("/fw/image.bin"), target, inactivityMs));
    // download() keeps the event loop running for another 150 ms after the first result, so a
    // second report would be counted here.
    QCOMPARE(results.size(), 1);
    QCOMPARE(results.first().linkId, lastId);
    QVERIFY(results.first().success);
    QCOMPARE(results.first().path, target);
    QCOMPARE(readAll(target), content);
    QVERIFY(partFilesIn(dir->path()).isEmpty());

    QVERIFY(!progress.isEmpty());
    // Without a length, each value but the last must be 0: a run of 0, 0, 100 passes and 0, 50,
    // 100 fails. The last value is left open in that case, while with a length it must be 100.
    for (int i = 0; i < progress.size(); ++i) {
        QCOMPARE(progress[i].first, lastId);
        // No length announced: nothing to measure against until the end.
        if (!contentLength && i + 1 < progress.size())
            QCOMPARE(progress[i].second, 0);
    }
    if (contentLength)
        QCOMPARE(progress.last().second, 100);
    const HttpRequest request = server->lastRequest();
    QCOMPARE(request.method, QByteArray("GET"));
    QVERIFY(!request.hasHeader("Authorization"));
}

// The last row registers nothing at the requested path, which is what makes the server answer that
// the file is missing.
void TstDownload::failuresLeaveNoFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("stall") << "stall";
    QTest::newRow("redirect") << "redirect";
    QTest::newRow("empty body") << "empty";
    QTest::newRow("not found") << "404";
}

void TstDownload::failuresLeaveNoFile()
{
    QFETCH(QString, kind);

    const QByteArray content = randomBytes(300 * 1024, 5);
    // A complete file waits at the redirect's destination, so following the redirect would give a
    // success and a second request, and both checks below would notice.
    server->addFile(QStringLiteral("/elsewhere.bin"), content);
    if (kind == QLatin1String("stall")) {
        FileDelivery delivery;
        // 65536 of 307200 bytes arrive and then nothing, so the 300 ms inactivity time-out has to
        // end the download.
        delivery.stallAfterBytes = 64 * 1024;
        server->addFile(QStringLiteral("/fw.bin"), content, delivery);
    } else if (kind == QLatin1String("redirect")) {
        server->addRedirect(QStringLiteral("/fw.bin"), 302, QStringLiteral("/elsewhere.bin"));
    } else if (kind == QLatin1String("empty")) {
        // An empty file is served here, yet the download must still be reported as failed.
        server->addFile(QStringLiteral("/fw.bin"), QByteArray());
    }

    const QString target = dir->filePath(QStringLiteral("fw.bin"));
    QVERIFY(download(QStringLiteral("/fw.bin"), target, 300));
    QCOMPARE(results.size(), 1);
    QVERIFY(!results.first().success);
    QCOMPARE(results.first().path, target);
    QVERIFY(!QFileInfo::exists(target));
    QVERIFY(partFilesIn(dir->path()).isEmpty());
    // The redirect was not followed.
    QCOMPARE(server->requestCount(), 1);
}

// The stall comes after 1000 of 100000 bytes, so data has already been received when the download
// fails. The old content survives only if those bytes are kept away from the target until the
// download is complete.
void TstDownload::failedDownloadKeepsExistingTarget()
{
    const QString target = dir->filePath(QStringLiteral("fw.bin"));
    QFile old(target);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("previous firmware");
    old.close();
    FileDelivery delivery;
    delivery.stallAfterBytes = 1000;
    server->addFile(QStringLiteral("/fw.bin"), randomBytes(100000, 9), delivery);

    QVERIFY(download(QStringLiteral("/fw.bin"), target, 300));
    QCOMPARE(results.size(), 1);
    QVERIFY(!results.first().success);
    QCOMPARE(readAll(target), QByteArray("previous firmware"));
}

void TstDownload::existingTargetIsReplaced()
{
    const QString target = dir->filePath(QStringLiteral("fw.bin"));
    QFile old(target);
    QVERIFY(old.open(QIODevice::WriteOnly));
    // Writing 1234 bytes over the start of this file without truncating it would leave the old
    // tail behind, and the content comparison would fail.
    old.write(QByteArray(500000, 'o')); // longer than the new file
    old.close();
    const QByteArray content = randomBytes(1234, 3);
    server->addFile(QStringLiteral("/fw.bin"), content);

    QVERIFY(download(QStringLiteral("/fw.bin"), target));
    QVERIFY(results.first().success);
    QCOMPARE(results.first().path, target);
    QCOMPARE(readAll(target), content);
}

void TstDownload::missingFolderIsCreated()
{
    const QByteArray content = randomBytes(4096, 4);
    server->addFile(QStringLiteral("/a.bin"), content);
    // Two folder levels are missing, so creating just the last one would not be enough.
    const QString target = dir->filePath(QStringLiteral("FWDownload/BX-K100/a.bin"));
    QVERIFY(download(QStringLiteral("/a.bin"), target));
    QVERIFY(results.first().success);
    QCOMPARE(readAll(target), content);
}

void TstDownload::unwritableFolderFails()
{
    // A plain file where a folder should be: no folder can be made there.
    QFile blocker(dir->filePath(QStringLiteral("blocker")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The server does have the file, so the failure can come only from the local path.
    server->addFile(QStringLiteral("/a.bin"), randomBytes(4096, 6));
    const QString target = dir->filePath(QStringLiteral("blocker/sub/a.bin"));
    QVERIFY(download(QStringLiteral("/a.bin"), target));
    QCOMPARE(results.size(), 1);
    QVERIFY(!results.first().success);
    QVERIFY(!QFileInfo::exists(target));
}

// With the plain name and the suffix .0 both taken, the file must end up at .1, and the result
// must report that path instead of the requested one.
void TstDownload::targetThatCannotBeReplacedGetsNumberedName()
{
    // A folder with content stands at the target and at target.0.
    const QString target = dir->filePath(QStringLiteral("fw.bin"));
    // The inner folder keeps the target from being empty, so it cannot be removed by a plain
    // directory removal to make room.
    QVERIFY(QDir().mkpath(target + QStringLiteral("/inside")));
    QVERIFY(QDir().mkpath(target + QStringLiteral(".0/inside")));
    const QByteArray content = randomBytes(2048, 8);
    server->addFile(QStringLiteral("/fw.bin"), content);

    QVERIFY(download(QStringLiteral("/fw.bin"), target));
    QCOMPARE(results.size(), 1);
    QVERIFY(results.first().success);
    QCOMPARE(results.first().path, target + QStringLiteral(".1"));
    QCOMPARE(readAll(target + QStringLiteral(".1")), content);
    // The folder in the way must still be there: a success may not be bought by deleting it.
    QVERIFY(QFileInfo(target).isDir());
}

void TstDownload::startIsIgnoredForUnknownIdAndRepeated()
{
    server->addFile(QStringLiteral("/a.bin"), randomBytes(1000, 1));
    // An id that addDownload never returned must cause neither a request nor a result.
    util->startDownload(987654321);
    QTest::qWait(100);
    QCOMPARE(server->requestCount(), 0);
    QVERIFY(results.isEmpty());

    const qint64 id = util->addDownload(server->baseUrl() + QStringLiteral("/a.bin"), dir->filePath("a.bin"));
    // Started twice before the result and once more after it, the item must still make one request
    // and give one result.
    util->startDownload(id);
    util->startDownload(id);
    QTRY_COMPARE_WITH_TIMEOUT(results.size(), 1, 10000);
    util->startDownload(id);
    QTest::qWait(200);
    QCOMPARE(results.size(), 1);
    QCOMPARE(server->requestCount(), 1);
}

void TstDownload::finishedItemsAreSwept()
{
    // A short interval lets the sweep run many times within the waits below.
    util->setSweepIntervalMs(30);
    server->addFile(QStringLiteral("/a.bin"), randomBytes(1000, 2));
    QVERIFY(download(QStringLiteral("/a.bin"), dir->filePath(QStringLiteral("a.bin"))));
    const qint64 ok = lastId;
    QVERIFY(download(QStringLiteral("/missing.bin"), dir->filePath(QStringLiteral("b.bin"))));
    const qint64 failed = lastId;
    // Both outcomes must be swept. An item may already be gone before this line, because
    // download() itself waits 150 ms after the result.
    QTRY_VERIFY_WITH_TIMEOUT(!util->hasItem(ok) && !util->hasItem(failed), 5000);

    const qint64 idle =
        util->addDownload(server->baseUrl() + QStringLiteral("/a.bin"), dir->filePath("c.bin"));
    // 200 ms spans about six sweep intervals, enough for a sweep that ignored the item's state to
    // remove it.
    QTest::qWait(200);
    QVERIFY(util->hasItem(idle)); // registered but never started: kept
    QCOMPARE(results.size(), 2);
}

void TstDownload::logsCarryNoPassword()
{
    // The capture must exist before the download starts, or early log lines would escape the
    // check.
    TestLogCapture capture;
    const QString secret = QStringLiteral("Pw0rdXY");
    // The password stands both in the query and in the user part of the URL, so hiding one of the
    // two is not enough. It consists of letters and digits, so URL encoding would not disguise it
    // from the search.
    QUrl url(server->baseUrl() + QStringLiteral("/fw.bin?password=") + secret);
    url.setUserName(QStringLiteral("user"));
    url.setPassword(secret);
    const qint64 id = util->addDownload(url.toString(), dir->filePath(QStringLiteral("fw.bin")));
    util->startDownload(id);
    QTRY_COMPARE_WITH_TIMEOUT(results.size(), 1, 10000);
    QVERIFY(!results.first().success);
    // Shows that the URL line was logged at all; without this, an empty log would pass the next
    // check.
    QVERIFY(!capture.matching(QStringLiteral("reply msg ,Url=")).isEmpty());
    QVERIFY2(capture.matching(secret).isEmpty(), qPrintable(capture.matching(secret).join('\n')));
}

// A server's reason phrase with a CR, an escape sequence and a NEL in it
// reaches the log file as one line of the logger's own form.
void TstDownload::reasonPhraseForgesNoLine()
{
    FileLogLines::FileLog log(dir->filePath(QStringLiteral("download.log")));
    HttpFault fault = HttpFault::withStatus(QStringLiteral("/fw.bin"), 404);
    // Latin-1 carries the NEL as the single byte 0x85, so it goes out in the status line as a raw
    // control character.
    fault.reason = FileLogLines::forgingText().toLatin1();
    server->addFault(fault);
    QVERIFY(download(QStringLiteral("/fw.bin"), dir->filePath(QStringLiteral("fw.bin"))));
    QVERIFY(!results.last().success);
    QCOMPARE(log.containing(QStringLiteral("replyErrorMessage=[")).size(), 1);
    // The CR must appear as two visible characters, a backslash and an r, between the x and the
    // text after it.
    QVERIFY2(
        log.containing(QStringLiteral("replyErrorMessage=[")).first().contains(QStringLiteral("x\\rFATAL")),
        qPrintable(log.containing(QStringLiteral("replyErrorMessage=[")).first()));
    QCOMPARE(log.controlLines(), QStringList());
    QCOMPARE(log.strayLines(), QStringList());
}

// Indexes 3, 7 and 11 are not on the server, so 9 of the 12 downloads succeed and 3 fail. Results
// may come in any order and are therefore matched by id.
void TstDownload::concurrentDownloadsReportOnceEach()
{
    QMap<qint64, QByteArray> expected;
    QMap<qint64, QString> targets;
    for (int i = 0; i < 12; ++i) {
        const QString path = QStringLiteral("/f%1.bin").arg(i);
        // Size and seed both vary with the index, so content written to the wrong file would be
        // noticed.
        const QByteArray content = randomBytes(20000 + i * 1000, quint32(i));
        if (i % 4 != 3) // every fourth is missing on the server
            server->addFile(path, content);
        // All targets share a folder that does not exist yet, so the downloads also meet while
        // creating it.
        const QString target = dir->filePath(QStringLiteral("out/f%1.bin").arg(i));
        const qint64 id = util->addDownload(server->baseUrl() + path, target);
        // An empty array marks an expected failure. This works because every served file has at
        // least 20000 bytes.
        expected.insert(id, i % 4 != 3 ? content : QByteArray());
        targets.insert(id, target);
    }
    for (qint64 id : expected.keys())
        util->startDownload(id);
    QTRY_COMPARE_WITH_TIMEOUT(results.size(), expected.size(), 20000);
    QTest::qWait(150);
    QCOMPARE(results.size(), expected.size());
    QSet<qint64> seen;
    for (const DownloadResult &r : qAsConst(results)) {
        QVERIFY(!seen.contains(r.linkId));
        seen.insert(r.linkId);
        const QByteArray content = expected.value(r.linkId);
        QCOMPARE(r.success, !content.isEmpty());
        QCOMPARE(r.path, targets.value(r.linkId));
        // For a failed download both sides are empty, as readAll() returns nothing for a missing
        // file.
        QCOMPARE(readAll(r.path), content);
    }
}

void TstDownload::brokenDeliveryLeavesNoFile_data()
{
    QTest::addColumn<bool>("serverCloses");
    // The server sends 500 of 100000 announced bytes, then nothing: the
    // time-out itself (not the item's later deletion) must close the request.
    QTest::newRow("stalled") << false;
    QTest::newRow("cut short by the server") << true;
}

// A bare socket server is used because the test must see the moment its connection closes. A
// result alone would not show that the request was really ended.
void TstDownload::brokenDeliveryLeavesNoFile()
{
    QFETCH(bool, serverCloses);

    QTcpServer raw;
    QVERIFY(raw.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    bool closed = false;
    connect(&raw, &QTcpServer::newConnection, this, [&raw, &closed, serverCloses] {
        QTcpSocket *socket = raw.nextPendingConnection();
        connect(socket, &QTcpSocket::disconnected, socket, [&closed] { closed = true; });
        connect(socket, &QTcpSocket::readyRead, socket, [socket, serverCloses] {
            socket->readAll();
            // The answer goes out as soon as any request bytes arrive, without parsing them. Its
            // header promises 100000 bytes and the body holds 500.
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n" + QByteArray(500, 'p'));
            if (serverCloses)
                socket->disconnectFromHost();
        });
    });
    util->setInactivityTimeoutMs(200);
    // With the sweep a minute away, it cannot delete the item and so close the connection within
    // the 5 seconds allowed below.
    util->setSweepIntervalMs(60000);
    const QString target = dir->filePath(QStringLiteral("raw.bin"));
    const qint64 id =
        util->addDownload(QStringLiteral("http://127.0.0.1:%1/raw.bin").arg(raw.serverPort()), target);
    util->startDownload(id);
    QTRY_COMPARE_WITH_TIMEOUT(results.size(), 1, 10000);
    QVERIFY(!results.first().success);
    // Waited for separately, since the socket's disconnected signal may arrive after the result.
    QTRY_VERIFY_WITH_TIMEOUT(closed, 5000);
    QVERIFY(!QFileInfo::exists(target));
    QVERIFY(partFilesIn(dir->path()).isEmpty());
}

// The empty string, an address without a usable scheme and one without a host must each still
// yield an id and exactly one failure at that point. The count is taken before the start, so a
// result emitted during startDownload is counted as well.
void TstDownload::invalidUrlIsAFailure()
{
    const QString target = dir->filePath(QStringLiteral("x.bin"));
    for (const QString &url : {QString(), QStringLiteral("ftp-like:nothing"), QStringLiteral("http://")}) {
        const int before = results.size();
        util->startDownload(util->addDownload(url, target));
        QTRY_COMPARE_WITH_TIMEOUT(results.size(), before + 1, 10000);
        QVERIFY(!results.last().success);
    }
    QVERIFY(!QFileInfo::exists(target));
}

// Runs on a QCoreApplication, which provides the event loop the downloads need without requiring a
// display.
QTEST_GUILESS_MAIN(TstDownload)
#include "tst_download.moc"
