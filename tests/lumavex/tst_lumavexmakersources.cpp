// Several sources of one host on the maker's NDI runtime: they share the
// host's address and differ by port, and each did shows the source Vantiro
// asked for by its NDI full name (read back from the stamp our test sender
// puts into every frame). A request with an address alone, as older records
// send it, still gets the first source of that address. Skipped when the
// runtime is not here (scripts/fetch-ndi-runtime).
#include "LinkTestClient.h"
#include "LumavexProcessKit.h"
#include "NdiMakerKit.h"

#include <NdiMessageBody.h>

#include <QtTest>

#include <memory>

using LumavexProcessKit::Lumavex;

class TstLumavexMakerSources : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void eachDidShowsItsOwnSource();

private:
    std::unique_ptr<Lumavex> lumavex;
};

void TstLumavexMakerSources::cleanup()
{
    if (QTest::currentTestFailed() && lumavex)
        qInfo().noquote() << "the end of lumavex's log:\n" + NdiMakerKit::logForReport(*lumavex);
    if (lumavex && lumavex->isRunning())
        QCOMPARE(lumavex->stop(), 0);
    lumavex.reset();
}

void TstLumavexMakerSources::initTestCase()
{
    NdiMakerKit::keepOffTheSystemBus();
    const QString why = NdiMakerRuntime::unavailableReason();
    if (!why.isEmpty())
        QSKIP(qPrintable(why));
}

void TstLumavexMakerSources::eachDidShowsItsOwnSource()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    NdiTestNetwork network;
    QString error;
    QVERIFY2(network.create(&error), qPrintable(error));
    NdiSenderHost host;
    NdiSenderHost::Options options;
    options.hostName = QStringLiteral("encoder");
    options.sources = {{QStringLiteral("CH1"), 1}, {QStringLiteral("CH2"), 2}, {QStringLiteral("CH3"), 3}};
    QVERIFY2(host.start(options, folder.filePath(QStringLiteral("host1")), &error), qPrintable(error));

    lumavex = std::make_unique<Lumavex>();
    QVERIFY(lumavex->startAndServe(NdiMakerKit::lumavexOptions(NdiReceivingMdns::noBusAddress(folder.path()),
                                                              QStringLiteral("search=600000,findWait=500,capture=5000"))));
    LinkTestClient command(NdiCommandConnection);
    LinkTestClient video(NdiVideoConnection);
    LinkTestClient audio(NdiAudioConnection);
    QVERIFY(command.connectAndRegister(lumavex->serverPath()));
    QVERIFY(video.connectAndRegister(lumavex->serverPath()));
    QVERIFY(audio.connectAndRegister(lumavex->serverPath()));

    // The last and the middle channel by name, asked for before anything is
    // listed; then one by address alone.
    command.send(7, Control_StartReceive_Request, NdiMakerKit::startBody(host.address(), host.fullName(2)));
    command.send(8, Control_StartReceive_Request, NdiMakerKit::startBody(host.address(), host.fullName(1)));
    QVERIFY(command.waitForListed({host.fullName(0), host.fullName(1), host.fullName(2)}, 30000));
    const QList<NdiDeviceRecord> listed =
        NdiMessageBody::decodeDeviceList(command.framesOf(Control_QueryAllDevice_Reply).last().message.payload).list;
    for (const NdiDeviceRecord &record : listed)
        QCOMPARE(record.ipAddress, host.address());
    command.send(9, Control_StartReceive_Request, LinkTestClient::startBody(host.address(), 100));

    auto senderIdOf = [&](const QString &fullName) {
        for (int i = 0; i < options.sources.size(); ++i) {
            if (host.fullName(i) == fullName)
                return options.sources.at(i).senderId;
        }
        return -1;
    };
    const QMap<int, int> expected{{7, 3}, {8, 2}, {9, senderIdOf(listed.first().ndiFullName)}};
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        NdiMakerKit::SegmentWatch segment(it.key(), lumavex->runtimeDir());
        const NdiMakerKit::SegmentFrame frame = segment.next(30000);
        QVERIFY2(frame.stamped, qPrintable(QStringLiteral("did %1 shows nothing").arg(it.key())));
        QCOMPARE(frame.stamp.senderId, it.value());
        // And goes on showing it.
        const NdiMakerKit::SegmentFrame later = segment.next(30000);
        QVERIFY2(later.stamped, qPrintable(QStringLiteral("did %1 stopped ; %2 failures reported")
                                               .arg(it.key())
                                               .arg(command.countOf(Control_NDIError_Notify))));
        QCOMPARE(later.stamp.senderId, it.value());
    }
    QCOMPARE(command.countOf(Control_NDIError_Notify), 0);
}

QTEST_GUILESS_MAIN(TstLumavexMakerSources)
#include "tst_lumavexmakersources.moc"
