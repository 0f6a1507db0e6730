// The ventilator-record reader against a local PostgreSQL server through
// psqlODBC: the time of one request from enqueueQuery to its reply (a fresh
// connection, the statement over ten rows of the patient, the latest-row choice
// and both texts), and the requests per second of a queue of 50. The table
// holds ten rows for each of 200 patients, indexed by patient_id as a hospital
// table would be. Run in a private namespace; as root the server runs as the
// user postgres:
//   scripts/isolated build-release/bench/clinova/bench_sqlserverhandler
#include "MedicalRecord.h"
#include "MedicalRecordFormat.h"
#include "MedicalResultCode.h"
#include "OrvenaSQLServerHandler.h"
#include "PgTestCluster.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QSemaphore>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QVariant>

#include <atomic>
#include <cstdio>
#include <memory>

namespace {
constexpr int Patients = 200;
constexpr int RowsPerPatient = 10;
constexpr int Batch = 50;

std::unique_ptr<OrvenaSQLServerHandler> reader;
QSemaphore answered;
std::atomic<int> failures{0};

QString chart(int i)
{
    return QStringLiteral("CH%1").arg(i % Patients, 5, 10, QLatin1Char('0'));
}

bool fillTable(const PgTestCluster &cluster)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), QStringLiteral("bench_fixture"));
    db.setDatabaseName(cluster.odbcConnectionString());
    db.setUserName(cluster.role());
    db.setPassword(cluster.password());
    if (!db.open())
        return false;
    QStringList columns;
    QStringList marks;
    for (const QString &name : MedicalRecordFormat::columnNames()) {
        columns << name + QStringLiteral(" TEXT");
        marks << QStringLiteral("?");
    }
    QSqlQuery query(db);
    if (!query.exec(QStringLiteral("CREATE TABLE records (%1)").arg(columns.join(','))) ||
        !query.exec(QStringLiteral("CREATE INDEX records_patient ON records (patient_id)")) ||
        !query.prepare(QStringLiteral("INSERT INTO records (%1) VALUES (%2)")
                           .arg(MedicalRecordFormat::recordColumns(), marks.join(','))))
        return false;
    db.transaction();
    for (int patient = 0; patient < Patients; ++patient) {
        for (int row = 0; row < RowsPerPatient; ++row) {
            for (int column = 0; column < MedicalRecord::ColumnCount; ++column) {
                QString value = QStringLiteral("%1.%2").arg(column).arg(row);
                if (column == MedicalRecord::DataTime)
                    value = QStringLiteral("2024-03-05 %1:00:00").arg(10 + row);
                else if (column == MedicalRecord::PatientId)
                    value = chart(patient);
                query.addBindValue(value);
            }
            if (!query.exec())
                return false;
        }
    }
    return db.commit();
}

void BM_RequestRoundTrip(benchmark::State &state)
{
    failures = 0;
    int i = 0;
    for (auto _ : state) {
        reader->enqueueQuery(1, chart(i++));
        answered.acquire();
    }
    if (failures > 0)
        state.SkipWithError("a request failed");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RequestRoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_QueueOf50(benchmark::State &state)
{
    failures = 0;
    int i = 0;
    for (auto _ : state) {
        for (int n = 0; n < Batch; ++n)
            reader->enqueueQuery(n, chart(i++));
        answered.acquire(Batch);
    }
    if (failures > 0)
        state.SkipWithError("a request failed");
    state.SetItemsProcessed(state.iterations() * Batch);
}
BENCHMARK(BM_QueueOf50)->Unit(benchmark::kMillisecond)->UseRealTime();
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QString reason = PgTestCluster::unavailableReason();
    if (!reason.isEmpty()) {
        std::fprintf(stderr, "bench_sqlserverhandler: %s\n", qPrintable(reason));
        return 2;
    }
    QTemporaryDir dir;
    PgTestCluster cluster(dir.path());
    if (!cluster.start()) {
        std::fprintf(stderr, "bench_sqlserverhandler: %s\n", qPrintable(cluster.errorString()));
        return 2;
    }
    if (!fillTable(cluster)) {
        std::fprintf(stderr, "bench_sqlserverhandler: cannot fill the record table\n");
        return 2;
    }
    reader = std::make_unique<OrvenaSQLServerHandler>(QStringList{
        QStringLiteral("QODBC"), cluster.odbcConnectionString(), cluster.role(), cluster.password(),
        QStringLiteral("OrvenaSQLServerConnection"), QStringLiteral("records")});
    // Counted on the worker thread, as soon as each reply leaves.
    QObject::connect(
        reader.get(), &OrvenaSQLServerHandler::replyConnectSQLServerState, reader.get(),
        [](SQLServerReplyInfo reply) {
            if (reply.resultCode != MedicalResultCode::Success)
                ++failures;
            answered.release();
        },
        Qt::DirectConnection);
    reader->start();
    // Warm-up: the first connection loads the driver.
    reader->enqueueQuery(0, chart(0));
    answered.acquire();

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    reader.reset();
    QSqlDatabase::removeDatabase(QStringLiteral("bench_fixture"));
    return 0;
}
