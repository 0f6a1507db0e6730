// Model-family look-ups run for every CGI request and discovery pass: cost of a
// hit in the first and last family, a case-insensitive hit and a miss.

#include "CoreUtil.h"
#include "ModelFamilies.h"

#include <benchmark/benchmark.h>

#include <QString>

namespace {
void lookUp(benchmark::State &state, const QString &model)
{
    CoreUtil::initAllSupportListSequence();
    CoreUtil::getModelFamily(model); // fills the lists once
    for (auto _ : state)
        benchmark::DoNotOptimize(CoreUtil::getModelFamily(model));
}

void BM_FirstFamily(benchmark::State &state)
{
    lookUp(state, QString::fromLatin1(ModelFamilies::families[0].models[0]));
}
void BM_LastFamilyLowerCase(benchmark::State &state)
{
    lookUp(state, QString::fromLatin1(ModelFamilies::families[6].models[0]).toLower());
}
void BM_UnknownModel(benchmark::State &state)
{
    lookUp(state, QString::fromLatin1(ModelFamilies::unknownModelExample));
}
} // namespace

BENCHMARK(BM_FirstFamily);
BENCHMARK(BM_LastFamilyLowerCase);
BENCHMARK(BM_UnknownModel);
BENCHMARK_MAIN();
