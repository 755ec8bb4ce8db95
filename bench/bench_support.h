// Shared main for the benchmarks. Benchmarks come in pairs named
// "<group>/ours" and "<group>/baseline" (the raw library call that our code
// wraps); after the run the ratio ours ÷ baseline of each group is printed.
#pragma once

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace zm::bench {

// Times `pass` (which returns how many rows it produced) three times per
// iteration and reports the fastest as the iteration's manual time: the
// machine is shared, so a pass slowed by another process does not decide the
// ratio. A pass that produces other than `expectedRows` rows fails the run.
// Register the benchmark with UseManualTime().
template <typename Pass>
void timeBestOf(benchmark::State& state, Pass&& pass, size_t expectedRows)
{
    constexpr int kPasses = 3;
    for (auto _ : state) {
        double best = 0;
        for (int i = 0; i < kPasses; ++i) {
            const auto start = std::chrono::steady_clock::now();
            const size_t rows = pass();
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (rows != expectedRows)
                state.SkipWithError("wrong row count");
            best = i == 0 ? seconds : std::min(best, seconds);
        }
        state.SetIterationTime(best);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(expectedRows));
}

// Runs `pass` (which times its own part and returns those seconds) three
// times per iteration and reports the fastest as the iteration's manual
// time, for passes that prepare a fresh copy outside the timed part.
// Register the benchmark with UseManualTime().
template <typename Pass>
void timeBestOfFresh(benchmark::State& state, Pass&& pass)
{
    constexpr int kPasses = 3;
    for (auto _ : state) {
        double best = 0;
        for (int i = 0; i < kPasses; ++i) {
            const double seconds = pass();
            best = i == 0 ? seconds : std::min(best, seconds);
        }
        state.SetIterationTime(best);
    }
}

// The seconds since `start`.
inline double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.iterations == 0)
                continue;
            std::string name = run.benchmark_name();
            // Drop the suffixes Google Benchmark appends for run options
            // ("/real_time", "/iterations:3", "/min_time:1.0", ...).
            for (;;) {
                const auto last = name.rfind('/');
                if (last == std::string::npos)
                    break;
                const std::string tail = name.substr(last + 1);
                if (tail != "real_time" && tail != "manual_time" && tail != "process_time"
                    && tail.find(':') == std::string::npos)
                    break;
                name.erase(last);
            }
            const auto slash = name.rfind('/');
            if (slash == std::string::npos)
                continue;
            const std::string group = name.substr(0, slash);
            const std::string role = name.substr(slash + 1);
            const double perItem = run.GetAdjustedRealTime();
            if (role == "baseline")
                m_baseline[group] = perItem;
            else
                m_others[group][role] = perItem;
        }
    }

    // "ratio <group> ours/baseline = x" for every group with both, and the
    // same line for any other role run beside a baseline (floors, variants).
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const auto& [group, roles] : m_others) {
            const auto it = m_baseline.find(group);
            if (it == m_baseline.end() || it->second <= 0)
                continue;
            for (const auto& [role, time] : roles) {
                if (role == "ours")
                    std::printf("ratio %-48s ours/baseline = %.2f\n", group.c_str(), time / it->second);
            }
            for (const auto& [role, time] : roles) {
                if (role != "ours")
                    std::printf("ratio %-48s %s/baseline = %.2f\n", group.c_str(), role.c_str(), time / it->second);
            }
        }
    }

private:
    std::map<std::string, std::map<std::string, double>> m_others;
    std::map<std::string, double> m_baseline;
};

// Steps that must run while the application object lives, after the last
// benchmark: closing a database waits on the event loop, which is gone by
// the time function-local statics are destroyed. Run last registered first.
inline std::vector<std::function<void()>>& closingSteps()
{
    static std::vector<std::function<void()>> steps;
    return steps;
}
inline void atClose(std::function<void()> step) { closingSteps().push_back(std::move(step)); }
inline void runClosingSteps()
{
    auto& steps = closingSteps();
    while (!steps.empty()) {
        auto step = std::move(steps.back());
        steps.pop_back();
        step();
    }
}

} // namespace zm::bench

#define ZM_BENCH_MAIN()                                 \
    int main(int argc, char** argv)                     \
    {                                                   \
        QCoreApplication app(argc, argv);               \
        ::benchmark::Initialize(&argc, argv);           \
        zm::bench::RatioReporter reporter;              \
        ::benchmark::RunSpecifiedBenchmarks(&reporter); \
        ::benchmark::Shutdown();                        \
        zm::bench::runClosingSteps();                   \
        return 0;                                       \
    }
