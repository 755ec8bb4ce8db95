// The smart quick entry in the running application at 1280 x 800 on the
// generated 100,000-record ledger, with categories added up to 300 and
// accounts up to 100, on the smart-bill page ("/automation/smart-bill"),
// each pair in one run:
//
// - candidatesFirstFrame: from putting a list of 100 recognised bills into
//   the panel's candidate list model (the page's one ListView: its header
//   with the input and the section header, one MultiCandidateCard per row)
//   to the first frame that shows its cards, against the same with 10 bills
//   (target 1.5x: only the cards in sight are built, and the model derives
//   each card's values once, not per role read). The small list is measured
//   first; the page is fresh (no review shown), as after opening it.
// - reviewOnLoop: from a press of "智能识别" with 「午饭花了三十五块」 in the
//   field until the panel's view model holds the review of the parsed bill
//   with the parse finished, as the UI loop sees it (target 1.3x), against
//   the pipeline's service calls alone for the same text, awaited one after
//   another on the UI loop as the pipeline awaits them: the three providers,
//   the quick-entry reads, the custom rules, the capture settings, the
//   exclusion check, the payment-text reader, the noise gate, the offline
//   colloquial reader, the AI configuration (none configured: no AI asked)
//   and the enrichment.
//
// Each iteration reports the best of three passes (the machine is shared).
#include "bench_app.h"
#include "bench_support.h"

#include "bench_async.h"
#include "data/command/command.h"
#include "data/catalog/catalog_service.h"
#include "data/db/tables/asset_table.h"
#include "data/db/tables/record_category_table.h"
#include "data/ledger/account_commands.h"
#include "data/auto_bill/auto_bill_service.h"
#include "data/auto_bill/quick_entry_completion.h"
#include "domain/auto_bill/colloquial_bill.h"
#include "domain/auto_bill/noise_gates.h"
#include "domain/auto_bill/payment_parser.h"
#include "domain/auto_bill/quick_entry_accounts.h"
#include "domain/automation/entity_refs.h"
#include "features/quick_entry/smart_candidate_model.h"
#include "features/quick_entry/smart_quick_enrichment.h"
#include "features/quick_entry/smart_quick_notifier.h"
#include "features/capture/capture_public.h"
#include "features/framework/app_providers.h"

namespace {

using namespace zm;

constexpr int kCategories = 300;
constexpr int kAccounts = 100;
constexpr int kManyCandidates = 100;
constexpr int kFewCandidates = 10;

bench::BenchApp* g_app = nullptr;
quick_entry::SmartCandidateListModel* g_model = nullptr;
quick_entry::SmartQuickNotifier* g_vm = nullptr;
const QString kLunchText = QStringLiteral("午饭花了三十五块");

DatabasePtr database() { return bench::block(g_app->container().read(databaseProvider)); }

// Categories of the first book and accounts added through their commands
// until the book holds `kCategories` and the ledger `kAccounts`.
void seedCatalog()
{
    const DatabasePtr db = database();
    bench::block(db->write([](db::Connection& c) {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        qint64 categories = 0;
        for (const db::RecordCategory& r : c.selectRows(db::RecordCategoriesTable()))
            categories += r.accountBookId == ledger::kDefaultBookId ? 1 : 0;
        for (qint64 i = categories; i < kCategories; ++i)
            runCommandIn(
                c, now, QStringLiteral("bench-smart-category-%1").arg(i),
                catalog::CatalogService::createCategoryCommand(
                    ledger::kDefaultBookId,
                    catalog::CategoryDraft{.name = QStringLiteral("分类%1").arg(i), .type = i % 3 == 0 ? 1 : 0}));
        const qint64 accounts = qint64(c.selectRows(db::AssetsTable()).size());
        for (qint64 i = accounts; i < kAccounts; ++i) {
            ledger::NewAsset a;
            a.fields.name = QStringLiteral("账户%1").arg(i);
            a.openingBalance = Money::minor(100000 + i);
            runCommandIn(c, now, QStringLiteral("bench-smart-account-%1").arg(i), ledger::createAssetCommand(a));
        }
        return 0;
    }));
}

// The smart-bill page ("/automation/smart-bill") opened over the window and
// its panel's view model; none, or what failed.
std::optional<const char*> openPage()
{
    if (!g_app->push(QStringLiteral("/automation/smart-bill"), QStringLiteral("smart_quick_bill_page")))
        return "the smart-bill page did not open";
    QQuickItem* content = g_app->item(QStringLiteral("smart_quick_content"));
    g_vm = content ? content->findChild<quick_entry::SmartQuickNotifier*>() : nullptr;
    if (!g_vm)
        return "the smart-bill page has no panel";
    if (!bench::waitUntil([] { return g_app->container().isIdle(); }))
        return "the smart-bill page did not settle";
    g_model = g_vm->candidateModel();
    bench::settle(300);
    return std::nullopt;
}

QList<recognition::OcrBillCandidate> candidatesOf(int count)
{
    QList<recognition::OcrBillCandidate> out;
    for (int i = 0; i < count; ++i) {
        recognition::OcrBillCandidate c;
        c.index = i;
        c.type = i % 4 == 3 ? 1 : 0;
        c.money = Money::minor(1000 + 37 * i);
        c.remark = QStringLiteral("识别账单 %1").arg(i);
        c.title = c.remark;
        c.recordTime = QDateTime::currentMSecsSinceEpoch() - i * 60000;
        if (i % 5 == 0)
            c.currency = QStringLiteral("USD");
        out.append(c);
    }
    return out;
}

// The first card of the section is on screen.
bool cardsShown(int count)
{
    QQuickItem* list = g_app->item(QStringLiteral("smart_quick_list_view"));
    QQuickItem* first = g_app->item(QStringLiteral("smart_quick_candidate_0"));
    return list && list->property("count").toInt() == count && first && first->isVisible();
}

void candidatesFirstFrame(benchmark::State& state, int count)
{
    const QList<recognition::OcrBillCandidate> candidates = candidatesOf(count);
    for (auto _ : state) {
        double best = -1;
        for (int pass = 0; pass < 3; ++pass) {
            g_model->replaceCandidates({});
            if (!g_app->waitForFrameAfter([] { return !g_app->item(QStringLiteral("smart_quick_candidate_0")); })) {
                state.SkipWithError("the emptied section drew no frame");
                return;
            }
            g_app->armFrameProbe([count] { return cardsShown(count); });
            const qint64 start = g_app->nowNs();
            g_model->replaceCandidates(candidates);
            const qint64 swapped = g_app->waitForArmedFrame();
            if (swapped < 0) {
                state.SkipWithError("the section drew no frame with its cards");
                return;
            }
            const double seconds = double(swapped - start) / 1e9;
            best = best < 0 ? seconds : std::min(best, seconds);
        }
        state.SetIterationTime(best);
    }
}

void candidatesFirstFrameFew(benchmark::State& state) { candidatesFirstFrame(state, kFewCandidates); }
void candidatesFirstFrameMany(benchmark::State& state) { candidatesFirstFrame(state, kManyCandidates); }

// The press of "智能识别": the button's clicked signal, as a click sends it.
bool pressParse()
{
    QQuickItem* button = g_app->item(QStringLiteral("smart_quick_parse_button"));
    return button && QMetaObject::invokeMethod(button, "clicked");
}

// Nanoseconds from the press to the first change of the panel that shows
// the review with the parse over; -1 when it did not come. Never inlined,
// so that callgrind's --toggle-collect can count the timed part alone.
[[gnu::noinline]] qint64 pressedUntilReview()
{
    bool started = false;
    qint64 reviewedNs = -1;
    const QMetaObject::Connection seen = QObject::connect(
        g_vm, &quick_entry::SmartQuickNotifier::panelChanged, g_vm,
        [&] {
            const quick_entry::SmartQuickPanelView p = g_vm->panel();
            if (p.parsing)
                started = true;
            else if (started && p.hasSingleDraft && reviewedNs < 0)
                reviewedNs = g_app->nowNs();
        },
        Qt::DirectConnection);
    const qint64 start = g_app->nowNs();
    const bool pressed = pressParse();
    if (pressed)
        bench::waitUntil([&] { return reviewedNs >= 0; }, 10000);
    QObject::disconnect(seen);
    return pressed && reviewedNs >= 0 ? reviewedNs - start : -1;
}

void reviewOurs(benchmark::State& state)
{
    g_model->replaceCandidates({});
    g_vm->setInputText(kLunchText);
    if (!bench::waitUntil([] { return g_app->item(QStringLiteral("smart_quick_parse_button")) != nullptr; })) {
        state.SkipWithError("the page shows no 智能识别 button");
        return;
    }
    for (auto _ : state) {
        double best = -1;
        for (int pass = 0; pass < 3; ++pass) {
            const qint64 ns = pressedUntilReview();
            if (ns < 0) {
                state.SkipWithError("the press showed no review");
                return;
            }
            if (g_vm->single().form.remarkText != QStringLiteral("午饭")) {
                state.SkipWithError("the review does not hold the parsed lunch");
                return;
            }
            best = best < 0 ? double(ns) / 1e9 : std::min(best, double(ns) / 1e9);
            bench::settle(30);
        }
        state.SetIterationTime(best);
    }
}

// The pipeline's service calls for `text`, awaited one after another on the
// UI loop; returns the enriched draft. Fails as the calls fail.
QCoro::Task<quick_entry::SmartQuickDraft> pipelineCallsOf(QString text)
{
    fw::ProviderContainer& c = g_app->container();
    const DatabasePtr db = co_await c.read(databaseProvider);
    const capture::OcrServicePtr ocr = co_await c.read(capture::ocrServiceProvider);
    benchmark::DoNotOptimize(ocr.get());
    const capture::AutoBillServicePtr service = co_await c.read(capture::autoBillServiceProvider);
    const qint64 book = ledger::kDefaultBookId;
    const auto_bill::QuickEntryReads reads = co_await auto_bill::readQuickEntryInputs(db, book);
    const QList<auto_bill::CustomRegexExtractRule> customRules =
        co_await service->configuration().getCustomRegexRules();
    const auto_bill::AutoBillSettings settings = co_await service->configuration().getSettings();
    const QStringList excluded = auto_bill::normalizeAutoBillExcludedKeywords(settings.excludedKeywords());
    benchmark::DoNotOptimize(auto_bill::matchesAutoBillExcludedKeywords(text, excluded));
    quick_entry::SmartQuickEnrichInputs in;
    in.bookId = book;
    in.categories = reads.categories;
    in.candidates = auto_bill::quickEntryCandidateAccounts(reads.accounts.refs, reads.accounts.links, book);
    in.links = reads.accounts.links;
    in.bankCards = reads.accounts.cards;
    in.rules = reads.rules;
    in.inputText = text;
    QStringList categoryNames;
    for (const catalog::CategoryRef& cat : automation::filterVisibleCategories(reads.categories))
        categoryNames.append(cat.name);
    QStringList accountNames;
    for (const automation::FundingAssetRef& a : in.candidates)
        accountNames.append(a.name);
    benchmark::DoNotOptimize(
        auto_bill::parsePaymentText(text, customRules, excluded, reads.nowMs, settings.captureStrictness(), QString()));
    benchmark::DoNotOptimize(auto_bill::isExplicitlyRejectedPaymentNoise(text, settings.captureStrictness()));
    const std::optional<auto_bill::SmartBillParseResult> offline =
        auto_bill::parseNaturalLanguageBill(text, reads.nowMs, accountNames, categoryNames);
    const auto_bill::AiBillParserConfig config = co_await service->configuration().getAiParserConfig();
    benchmark::DoNotOptimize(config.isConfigured());
    if (!offline)
        throw std::runtime_error("the colloquial reader found no bill");
    co_return quick_entry::enrichParsedSingle(auto_bill::QuickParsedBill::fromSmart(*offline),
                                              quick_entry::kSmartQuickOfflineLabel, in);
}

// Nanoseconds of the pipeline's calls for the lunch; `remark` gets the
// draft's remark. Never inlined (callgrind's --toggle-collect).
[[gnu::noinline]] qint64 timedPipelineCalls(QString* remark)
{
    const qint64 start = g_app->nowNs();
    const quick_entry::SmartQuickDraft draft = bench::block(pipelineCallsOf(kLunchText));
    const qint64 ns = g_app->nowNs() - start;
    *remark = draft.remark;
    return ns;
}

void reviewBaseline(benchmark::State& state)
{
    for (auto _ : state) {
        double best = -1;
        for (int pass = 0; pass < 3; ++pass) {
            QString remark;
            const qint64 ns = timedPipelineCalls(&remark);
            if (remark != QStringLiteral("午饭")) {
                state.SkipWithError("the pipeline's calls did not read the lunch");
                return;
            }
            best = best < 0 ? double(ns) / 1e9 : std::min(best, double(ns) / 1e9);
            bench::settle(30);
        }
        state.SetIterationTime(best);
    }
}

} // namespace

BENCHMARK(candidatesFirstFrameFew)
    ->Name("candidatesFirstFrame/baseline")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);
BENCHMARK(candidatesFirstFrameMany)
    ->Name("candidatesFirstFrame/ours")
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);
BENCHMARK(reviewBaseline)->Name("reviewOnLoop/baseline")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(reviewOurs)->Name("reviewOnLoop/ours")->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

int main(int argc, char** argv)
{
    return zm::bench::runInApplication(argc, argv, g_app, []() -> std::optional<const char*> {
        seedCatalog();
        return openPage();
    });
}
