// One full refresh of the Orvena adapter after its replies have arrived: the
// area list and the patient lists of 50 areas of 40 beds each (bodies as the
// ward web service sends them, JSON inside an XML string element), then the
// binding rewrite of 256 binding rows. BM_ParseAndPlan times the parsing and
// the rewrite rule alone; BM_ParseAndRewrite adds reading the table and writing
// every changed row to it in one transaction (an SQLite file in a temporary
// folder), which a refresh does when all 256 bound beds have a new patient.
// All of it runs on the host's GUI thread. Build in Release and run:
//   build-release/bench/clinova/bench_orvenarefresh
#include "BedInfo.h"
#include "MedicalResultCode.h"
#include "OrvenaBindingRewrite.h"
#include "OrvenaDbHandler.h"
#include "OrvenaInfo.h"
#include "OrvenaWebParser.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <memory>

namespace {
constexpr int Areas = 50;
constexpr int BedsPerArea = 40;
constexpr int BoundRows = 256;

QString areaCode(int area)
{
    return QStringLiteral("AREA%1").arg(area, 2, 10, QLatin1Char('0'));
}

QString bedNo(int bed)
{
    return QStringLiteral("%1").arg(bed + 1, 2, 10, QLatin1Char('0'));
}

QByteArray wrapped(const QJsonArray &list)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<string xmlns=\"http://tempuri.org/\">" +
           QJsonDocument(QJsonObject{{QStringLiteral("returnList"), list}}).toJson(QJsonDocument::Compact) +
           "</string>";
}

QByteArray areaListBody()
{
    QJsonArray list;
    for (int area = 0; area < Areas; ++area)
        list.append(QJsonObject{{QStringLiteral("AREA_CODE"), areaCode(area)},
                                {QStringLiteral("AREA_NAME"), QStringLiteral("Ward %1").arg(area)}});
    return wrapped(list);
}

// Round 0 and 1 put other patients into every bed.
QByteArray patientBody(int area, int round)
{
    QJsonArray list;
    for (int bed = 0; bed < BedsPerArea; ++bed) {
        const QString id = QStringLiteral("%1-%2-%3").arg(area).arg(bed).arg(round);
        list.append(QJsonObject{{QStringLiteral("CHART_NO"), QStringLiteral("CH") + id},
                                {QStringLiteral("IPD_NO"), QStringLiteral("IPD") + id},
                                {QStringLiteral("BED_NO"), bedNo(bed)},
                                {QStringLiteral("PATIENT_NAME"), QStringLiteral("Patient ") + id}});
    }
    return wrapped(list);
}

OrvenaInfoList bindingRows()
{
    OrvenaInfoList rows;
    for (int i = 0; i < BoundRows; ++i) {
        OrvenaInfo row;
        row.did = i + 1;
        row.bindingEnable = true;
        row.areaCode = areaCode(i % Areas);
        row.areaName = QStringLiteral("Ward %1").arg(i % Areas);
        row.bedNo = bedNo((i / Areas) % BedsPerArea);
        rows << row;
    }
    return rows;
}

struct Bodies
{
    QByteArray areas = areaListBody();
    QList<QByteArray> patients[2];
    Bodies()
    {
        for (int round = 0; round < 2; ++round)
            for (int area = 0; area < Areas; ++area)
                patients[round] << patientBody(area, round);
    }
};

// Parsing of all 51 bodies into the adapter's two maps, then the rule.
OrvenaBindingRewrite::Plan parseAndPlan(const Bodies &bodies, int round, const OrvenaInfoList &rows)
{
    AreaCodeAreaNameMap areas;
    OrvenaWebParser::parseAreaList(bodies.areas, areas);
    QMap<QString, BedInfoList> bedsByArea;
    int area = 0;
    for (auto it = areas.cbegin(); it != areas.cend(); ++it, ++area) {
        BedInfoList beds;
        OrvenaWebParser::parsePatientList(bodies.patients[round].at(area), beds);
        bedsByArea.insert(it.key(), beds);
    }
    return OrvenaBindingRewrite::plan(rows, areas, bedsByArea);
}

void BM_ParseAndPlan(benchmark::State &state)
{
    const Bodies bodies;
    const OrvenaInfoList rows = bindingRows();
    benchmark::DoNotOptimize(parseAndPlan(bodies, 0, rows)); // warm-up
    for (auto _ : state) {
        OrvenaBindingRewrite::Plan plan = parseAndPlan(bodies, 0, rows);
        if (plan.updates.size() != BoundRows) {
            state.SkipWithError("not every row changed");
            break;
        }
        benchmark::DoNotOptimize(plan);
    }
    state.counters["bytes"] = bodies.areas.size() + [&] {
        qint64 sum = 0;
        for (const QByteArray &body : bodies.patients[0])
            sum += body.size();
        return double(sum);
    }();
}
BENCHMARK(BM_ParseAndPlan)->Unit(benchmark::kMillisecond);

void BM_ParseAndRewrite(benchmark::State &state)
{
    QTemporaryDir folder;
    const Bodies bodies;
    std::unique_ptr<OrvenaDbHandler> table(new OrvenaDbHandler(folder.path() + QLatin1Char('/')));
    for (OrvenaInfo row : bindingRows())
        table->addItem(row);
    int round = 0;
    for (auto _ : state) {
        // The table as stored, as the adapter reads it at every rewrite.
        OrvenaInfoList rows;
        table->queryAllOrvenaInfo(rows);
        OrvenaBindingRewrite::Plan plan = parseAndPlan(bodies, round, rows);
        // As the adapter writes them: in one transaction.
        const bool grouped = table->beginTransaction();
        for (OrvenaBindingRewrite::RowUpdate &update : plan.updates) {
            if (table->updateItem(update.row) != MedicalResultCode::Success) {
                state.SkipWithError("a row could not be written");
                return;
            }
        }
        if (grouped && !table->commitTransaction()) {
            state.SkipWithError("the rows could not be committed");
            return;
        }
        if (plan.updates.size() != BoundRows) {
            state.SkipWithError("not every row changed");
            return;
        }
        round = 1 - round;
    }
}
BENCHMARK(BM_ParseAndRewrite)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
