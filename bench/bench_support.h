// Shared main for the benchmarks. Benchmarks come in pairs named
// "<group>/ours" and "<group>/baseline" (the raw library call that our code
// wraps); after the run the ratio ours ÷ baseline of each group is printed.
#pragma once

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <cstdio>
#include <map>
#include <string>

namespace zm::bench {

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
            if (role == "ours")
                m_ours[group] = perItem;
            else if (role == "baseline")
                m_baseline[group] = perItem;
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const auto& [group, ours] : m_ours) {
            const auto it = m_baseline.find(group);
            if (it == m_baseline.end() || it->second <= 0)
                continue;
            std::printf("ratio %-48s ours/baseline = %.2f\n", group.c_str(), ours / it->second);
        }
    }

private:
    std::map<std::string, double> m_ours;
    std::map<std::string, double> m_baseline;
};

} // namespace zm::bench

#define ZM_BENCH_MAIN()                                                   \
    int main(int argc, char** argv)                                       \
    {                                                                     \
        QCoreApplication app(argc, argv);                                 \
        ::benchmark::Initialize(&argc, argv);                             \
        zm::bench::RatioReporter reporter;                                \
        ::benchmark::RunSpecifiedBenchmarks(&reporter);                   \
        ::benchmark::Shutdown();                                          \
        return 0;                                                         \
    }
