// Mapping a storage error to a Failure against the bare cost of the
// rethrow-and-catch that every mapping has to do.
#include "bench_support.h"
#include "data/db/failures.h"

namespace {

std::exception_ptr busyError()
{
    return std::make_exception_ptr(zm::SqliteError(517, QStringLiteral("database is locked")));
}

void mapBusy(benchmark::State& state)
{
    const auto error = busyError();
    for (auto _ : state) {
        auto failure = zm::databaseFailure(error);
        benchmark::DoNotOptimize(failure);
    }
}
BENCHMARK(mapBusy)->Name("databaseFailure/ours");

void rethrowAndCatch(benchmark::State& state)
{
    const auto error = busyError();
    for (auto _ : state) {
        int code = 0;
        try {
            std::rethrow_exception(error);
        } catch (const zm::SqliteError& s) {
            code = s.primaryCode();
        }
        benchmark::DoNotOptimize(code);
    }
}
BENCHMARK(rethrowAndCatch)->Name("databaseFailure/baseline");

} // namespace

ZM_BENCH_MAIN()
