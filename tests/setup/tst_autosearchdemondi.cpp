// The demo's NDI sources as `scripts/run --demo` serves them: the real Lumavex
// from the program folder on the NDI runtime stand-in, reading the demo's own
// scenario file, and the real NDI handler. Auto Search lists every source of
// the scenario that the database's NDI groups let Lumavex find; none is left
// out as a source of the maker of the program's own cameras.
#include "SetupFrameKit.h"
#include "TreePaths.h"

#include <DBManager.h>
#include <DialogAutoSearchDevice.h>
#include <NDIHandler.h>
#include <UtilitySearch.h>

#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTableWidget>
#include <QtTest>

#include <memory>

using namespace SetupFrameKit;

namespace {

struct DemoSource
{
    QString name;
    QStringList groups; // empty: the public group
};

QList<DemoSource> demoSources(QString *error)
{
    QFile file(DEMO_NDI_SCENARIO);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return {};
    }
    QJsonParseError parse{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parse);
    if (parse.error != QJsonParseError::NoError) {
        *error = parse.errorString();
        return {};
    }
    QList<DemoSource> sources;
    for (const QJsonValue &value : document.object().value(QLatin1String("sources")).toArray()) {
        DemoSource source;
        source.name = value.toObject().value(QLatin1String("name")).toString();
        for (const QJsonValue &group : value.toObject().value(QLatin1String("groups")).toArray())
            source.groups << group.toString().toLower();
        sources << source;
    }
    return sources;
}

// The names of the table's NDI rows, sorted.
QStringList ndiRows(QTableWidget *table)
{
    QStringList names;
    for (int row = 0; row < table->rowCount(); ++row) {
        if (table->item(row, 4) && table->item(row, 4)->text() == QLatin1String("NDI"))
            names << (table->item(row, 3) ? table->item(row, 3)->text() : QString());
    }
    names.sort();
    return names;
}

} // namespace

class TestAutoSearchDemoNdi : public QObject
{
    Q_OBJECT

    ModelRig model;
    std::unique_ptr<StatsRig> stats;
    std::unique_ptr<NDIHandler> handler;

private slots:
    void initTestCase()
    {
        qputenv("BRAXEL_NDI_SCENARIO", QFile::encodeName(DEMO_NDI_SCENARIO));
        // Lumavex searches often here, so that the sources come soon.
        qputenv("BRAXEL_LUMAVEX_TIMEOUTS", "search=300,findWait=50,capture=500,check=1500,checkPoll=100");
        stats = std::make_unique<StatsRig>();
        UtilitySearch::setSendInterval(3600 * 1000);
    }
    void cleanup()
    {
        ndiHandler = nullptr;
        if (handler) {
            handler->readyToClose();
            handler.reset();
        }
        model.close();
    }
    void cleanupTestCase() { stats.reset(); }

    void demoSourcesAreListed_data()
    {
        QTest::addColumn<QStringList>("ndiGroups");
        QTest::newRow("NDI groups as stored at first") << QStringList();
        QTest::newRow("with the group studio") << QStringList{"studio"};
    }
    void demoSourcesAreListed()
    {
        QFETCH(QStringList, ndiGroups);
        QString why;
        const QList<DemoSource> sources = demoSources(&why);
        QVERIFY2(!sources.isEmpty(), qPrintable(why));

        QVERIFY(model.open());
        for (const QString &name : ndiGroups) {
            NDIGroupInfo group;
            group.name = name;
            QCOMPARE(model.db()->createNDIGroupInfoItem(group), 0);
        }
        // The sources a finder of these groups sees ("public" stands for none).
        const QSet<QString> searched = QSet<QString>(ndiGroups.begin(), ndiGroups.end()) << "public";
        QStringList expected;
        for (const DemoSource &source : sources) {
            const QStringList groups = source.groups.isEmpty() ? QStringList{"public"} : source.groups;
            for (const QString &group : groups) {
                if (searched.contains(group)) {
                    expected << source.name;
                    break;
                }
            }
        }
        expected.sort();
        // The demo brings a source that is found without any setting.
        QVERIFY(!expected.isEmpty());

        NDIHandler::Config config;
        config.programFolder = LUMAVEX_PROGRAM_DIR;
        config.queryPeriodMs = 300;
        config.reconnectSteps = 4;
        config.watchdogMs = 1000;
        handler = std::make_unique<NDIHandler>(model.db(), config);
        ndiHandler = handler.get();
        const auto online = [this] {
            QStringList names;
            const QMap<QString, QList<NDIDeviceInfo>> map = handler->getNDIDeviceMap();
            for (auto it = map.cbegin(); it != map.cend(); ++it) {
                for (const NDIDeviceInfo &source : it.value()) {
                    if (source.onlineStatus)
                        names << source.ndiFullName;
                }
            }
            names.sort();
            return names;
        };
        QTRY_COMPARE_WITH_TIMEOUT(online(), expected, 30000);

        DialogAutoSearchDevice dialog;
        dialog.setRetryWaitMs(10);
        dialog.searchDevice();
        auto *table = dialog.findChild<QTableWidget *>(QStringLiteral("tableWidgetAutoSearch"));
        QVERIFY(table);
        QCOMPARE(ndiRows(table), expected);
    }
};

int main(int argc, char **argv)
{
    initApplication();
    QApplication app(argc, argv);
    TestAutoSearchDemoNdi test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_autosearchdemondi.moc"
