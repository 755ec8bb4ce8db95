// The auto-bill rules in the running application at 1280 x 800 on the
// generated 100,000-record ledger, each pair in one run:
//
// - sandbox: one evaluation of the custom pattern editor's sandbox (the
//   draft rule, its cache key, testCustomRegexRule and the result box) on a
//   2,000-character sample against the "园区餐卡扣款" template, against
//   testCustomRegexRule of the same inputs alone (target 1.2x, and under
//   5 ms).
//
// - cachedRebuild: an edit the cache key does not hold (a rename): the
//   draft rule, its key compared with the cached one and the box from the
//   cached result, against the evaluation above (target 0.05x).
//
// - rulesFirstFrame: from pushing "/automation/auto-bill?tab=rules" to the
//   first frame that shows the rules list with its cards, with 500 keyword
//   rules, against the same with 10 (target 1.5x: only the cards on screen
//   are built). The small set is measured first.
//
// Each iteration reports the best of three passes (the machine is shared).
#include "bench_app.h"
#include "bench_support.h"

#include "bench_async.h"
#include "data/auto_bill/auto_bill_service.h"
#include "features/capture/custom_regex_rule_form.h"
#include "features/framework/app_providers.h"
#include "features/capture/capture_public.h"

#include <QElapsedTimer>

namespace {

using namespace zm;

constexpr int kRules = 500;
constexpr int kFewRules = 10;

bench::BenchApp* g_app = nullptr;
int g_seeded = 0;

// ---- the sandbox ----

struct SandboxInputs {
    capture::CustomRegexRuleForm form;
    capture::SandboxSettings settings;
    qint64 nowMs = 0;
};

// The template's sample padded to 2,000 characters with unrelated lines.
SandboxInputs sandboxInputs()
{
    SandboxInputs in;
    in.form = capture::CustomRegexRuleForm::fromTemplate(capture::customRegexStarterTemplates()[1]);
    QString sample = in.form.sampleText;
    int line = 0;
    while (sample.size() < 2000)
        sample += QStringLiteral("\n第%1行：园区公告，今日菜单已更新，请留意取餐时间。").arg(++line);
    in.form.sampleText = sample.left(2000);
    in.settings.strictness = auto_bill::AutoBillCaptureStrictness::relaxed;
    in.nowMs = QDateTime(QDate(2025, 12, 10), QTime(9, 0)).toMSecsSinceEpoch();
    return in;
}

// What the editor does at a relevant edit: the whole evaluation.
capture::SandboxBox evaluate(const SandboxInputs& in, int counter, std::optional<QString>& cachedKey,
                             std::optional<auto_bill::CustomRegexTestResult>& cached)
{
    const auto_bill::CustomRegexExtractRule draft = capture::draftRuleOf(in.form, std::nullopt, counter, in.nowMs);
    const QString key = capture::sandboxCacheKey(draft, in.settings, in.form.sampleSource, in.form.sampleText);
    if (key != cachedKey || !cached) {
        cached = auto_bill::testCustomRegexRule(draft, in.form.sampleText, in.settings.excludedKeywords, std::nullopt,
                                                in.settings.strictness, in.nowMs);
        cachedKey = key;
    }
    return capture::sandboxBoxOf(*cached);
}

template <typename F>
void bestOfThree(benchmark::State& state, F once)
{
    for (auto _ : state) {
        double best = -1;
        for (int pass = 0; pass < 3; ++pass) {
            QElapsedTimer t;
            t.start();
            once();
            const double seconds = double(t.nsecsElapsed()) / 1e9;
            best = best < 0 ? seconds : std::min(best, seconds);
        }
        state.SetIterationTime(best);
    }
}

void sandboxOurs(benchmark::State& state)
{
    const SandboxInputs in = sandboxInputs();
    int counter = 0;
    bestOfThree(state, [&] {
        std::optional<QString> key;
        std::optional<auto_bill::CustomRegexTestResult> cached;
        const capture::SandboxBox box = evaluate(in, counter++, key, cached);
        benchmark::DoNotOptimize(box);
        if (!box.matched)
            state.SkipWithError("the template's sample did not match");
    });
}

void sandboxBaseline(benchmark::State& state)
{
    const SandboxInputs in = sandboxInputs();
    const auto_bill::CustomRegexExtractRule draft = capture::draftRuleOf(in.form, std::nullopt, 0, in.nowMs);
    bestOfThree(state, [&] {
        const auto_bill::CustomRegexTestResult result = auto_bill::testCustomRegexRule(
            draft, in.form.sampleText, in.settings.excludedKeywords, std::nullopt, in.settings.strictness, in.nowMs);
        benchmark::DoNotOptimize(result);
    });
}

void cachedRebuildOurs(benchmark::State& state)
{
    SandboxInputs in = sandboxInputs();
    std::optional<QString> key;
    std::optional<auto_bill::CustomRegexTestResult> cached;
    int counter = 0;
    evaluate(in, counter++, key, cached);
    bestOfThree(state, [&] {
        in.form.name = QStringLiteral("改名%1").arg(counter);
        const capture::SandboxBox box = evaluate(in, counter++, key, cached);
        benchmark::DoNotOptimize(box);
    });
}

// ---- the rules tab's first frame ----

// Keyword rules through the capture service until `count` exist.
void seedTo(int count)
{
    const capture::AutoBillServicePtr service = bench::block(g_app->container().read(capture::autoBillServiceProvider));
    for (int i = g_seeded; i < count; ++i)
        bench::block(service->configuration().saveRule(
            QStringLiteral("bench-rule-%1").arg(i), std::nullopt, QStringLiteral("商户%1").arg(i),
            auto_bill::AutoMapInfo(std::nullopt, std::nullopt, 1, 0, std::nullopt, QStringLiteral("备注%1").arg(i))));
    g_seeded = count;
}

QQuickItem* rulesList() { return g_app->item(QStringLiteral("auto_bill_rules_list")); }

void rulesFirstFrame(benchmark::State& state, int rules)
{
    seedTo(rules);
    bench::waitUntil([] { return g_app->container().isIdle(); });
    for (auto _ : state) {
        double best = -1;
        for (int pass = 0; pass < 3; ++pass) {
            auto shown = [rules] {
                QQuickItem* list = rulesList();
                return list && list->isVisible() && list->property("count").toInt() == rules;
            };
            g_app->armFrameProbe(shown);
            const qint64 start = g_app->nowNs();
            g_app->router().push(QStringLiteral("/automation/auto-bill?tab=rules"));
            const qint64 swapped = g_app->waitForArmedFrame();
            if (swapped < 0) {
                state.SkipWithError("the rules tab drew no frame with its rules");
                return;
            }
            const double seconds = double(swapped - start) / 1e9;
            best = best < 0 ? seconds : std::min(best, seconds);
            g_app->pop(QStringLiteral("auto_bill_page"));
            bench::waitUntil([] { return g_app->container().isIdle(); });
        }
        state.SetIterationTime(best);
    }
}
void rulesFirstFrameFew(benchmark::State& state) { rulesFirstFrame(state, kFewRules); }
void rulesFirstFrameMany(benchmark::State& state) { rulesFirstFrame(state, kRules); }

} // namespace

BENCHMARK(sandboxBaseline)->Name("sandbox/baseline")->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(5);
BENCHMARK(sandboxOurs)->Name("sandbox/ours")->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(5);
BENCHMARK(cachedRebuildOurs)->Name("cachedRebuild/ours")->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(5);
BENCHMARK(rulesFirstFrameFew)
    ->Name("rulesFirstFrame/baseline")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);
BENCHMARK(rulesFirstFrameMany)
    ->Name("rulesFirstFrame/ours")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

int main(int argc, char** argv)
{
    return zm::bench::runInApplication(argc, argv, g_app, []() -> std::optional<const char*> { return std::nullopt; });
}
