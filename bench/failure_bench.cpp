// Mapping a storage error to a Failure against the bare cost of the
// rethrow-and-catch that every mapping has to do.
#include "bench_support.h"
#include "data/db/failures.h"

namespace {

std::exception_ptr busyInEnvelope()
{
    return std::make_exception_ptr(
        zm::RemoteError(std::make_exception_ptr(zm::SqliteError(517, QStringLiteral("database is locked")))));
}

void mapBusy(benchmark::State& state)
{
    const auto error = busyInEnvelope();
    for (auto _ : state) {
        auto failure = zm::databaseFailure(error);
        benchmark::DoNotOptimize(failure);
    }
}
BENCHMARK(mapBusy)->Name("databaseFailure/ours");

void rethrowAndCatch(benchmark::State& state)
{
    const auto error = busyInEnvelope();
    for (auto _ : state) {
        int code = 0;
        try {
            std::rethrow_exception(error);
        } catch (const zm::RemoteError& e) {
            try {
                std::rethrow_exception(e.inner());
            } catch (const zm::SqliteError& s) {
                code = s.primaryCode();
            }
        }
        benchmark::DoNotOptimize(code);
    }
}
BENCHMARK(rethrowAndCatch)->Name("databaseFailure/baseline");

} // namespace

ZM_BENCH_MAIN()
