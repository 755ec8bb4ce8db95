// The payment-text readers over 1,000 texts of up to 500 characters: the
// amount, direction, time, account and merchant readers against the same
// searches of the same compiled patterns, in the same order, run bare; each
// translated pattern against the same source compiled untranslated; the
// compile of every named pattern; the category choice over 300 categories
// against a bare substring loop over the lexicon's words.
#include "bench_support.h"

#include "core/ecma_search_trace.h"

#include "domain/auto_bill/category_lexicon.h"
#include "domain/auto_bill/noise_gates.h"
#include "domain/auto_bill/payment_amount.h"
#include "domain/auto_bill/payment_details.h"
#include "domain/auto_bill/payment_notification.h"
#include "domain/auto_bill/payment_patterns.h"
#include "../tests/domain/auto_bill/payment_text_corpus.h"

#include <QDateTime>

#include <vector>

namespace {

using namespace zm;
using namespace zm::auto_bill;

constexpr int kTexts = 1000;
constexpr qsizetype kLongest = 500;

// 1,000 texts: the received texts and the samples, some with further lines
// of other texts appended, up to 500 characters.
const QStringList& corpus()
{
    static const QStringList texts = [] {
        QStringList base = test::receivedPaymentTexts() + test::paymentSampleTexts();
        QStringList out;
        for (int i = 0; i < kTexts; ++i) {
            QString t = base[i % base.size()];
            for (int k = 0; k < i % 5; ++k)
                t += u'\n' + base[(i * 7 + k * 13) % base.size()];
            if (i % 50 == 0)
                while (t.size() < kLongest)
                    t += u'\n' + base[(i + t.size()) % base.size()];
            out << t.left(kLongest);
        }
        return out;
    }();
    return texts;
}

qsizetype longestIndex()
{
    qsizetype best = 0;
    for (qsizetype i = 0; i < corpus().size(); ++i) {
        if (corpus()[i].size() > corpus()[best].size())
            best = i;
    }
    return best;
}

const qint64 kReference = QDateTime(QDate(2026, 6, 1), QTime(12, 0), Qt::LocalTime).toMSecsSinceEpoch();

// The readers the parser runs after its gates, on one body text.
size_t readText(const QString& body)
{
    const QString sourceApp = detectSourceApp(body, std::nullopt);
    const QStringList lines = paymentTextLines(body);
    const auto discount = extractDiscount(body);
    size_t found = 0;
    if (const auto primary = extractPrimaryAmount(body, lines, AutoBillCaptureStrictness::relaxed)) {
        const auto r = reconcileGrossAndDiscount(body, primary->amount, discount);
        found += r.amount.isZero() ? 0 : 1;
        found += size_t(detectDirection(body, primary->minusSeen, primary->plusSeen));
    }
    found += extractDateTimeMs(body, kReference) != kReference ? 1 : 0;
    const auto hints = extractAccountHints(body, sourceApp);
    found += hints.accountHint1 ? 1 : 0;
    found += extractMerchant(body, lines, hints.accountHint1, sourceApp).isEmpty() ? 0 : 1;
    return found;
}

// The searches the readers make on each text, recorded once: the baseline
// replays them bare on the compiled patterns, in the same order.
const std::vector<std::vector<EcmaSearch>>& recordedSearches()
{
    static const std::vector<std::vector<EcmaSearch>> all = [] {
        std::vector<std::vector<EcmaSearch>> out;
        for (const auto& t : corpus()) {
            std::vector<EcmaSearch> trace;
            setEcmaSearchTrace(&trace);
            readText(t);
            setEcmaSearchTrace(nullptr);
            out.push_back(std::move(trace));
        }
        return out;
    }();
    return all;
}

size_t replay(const std::vector<EcmaSearch>& searches)
{
    size_t found = 0;
    for (const auto& s : searches) {
        const QRegularExpression& re = s.pattern->compiled();
        if (s.global) {
            auto it = re.globalMatch(s.subject);
            while (it.hasNext()) {
                it.next();
                ++found;
            }
        } else {
            found += re.match(s.subject, s.from).hasMatch() ? 1 : 0;
        }
    }
    return found;
}

void readersOurs(benchmark::State& state)
{
    const auto& texts = corpus();
    zm::bench::timeBestOf(
        state,
        [&] {
            size_t found = 0;
            for (const auto& t : texts)
                found += readText(t) > 0 ? 1 : 0;
            benchmark::DoNotOptimize(found);
            return size_t(texts.size());
        },
        size_t(texts.size()));
}
BENCHMARK(readersOurs)->Name("payment_readers_1000_texts/ours")->UseManualTime()->Unit(benchmark::kMillisecond);

void readersBaseline(benchmark::State& state)
{
    const auto& searches = recordedSearches();
    zm::bench::timeBestOf(
        state,
        [&] {
            size_t found = 0;
            for (const auto& perText : searches)
                found += replay(perText);
            benchmark::DoNotOptimize(found);
            return searches.size();
        },
        size_t(corpus().size()));
}
BENCHMARK(readersBaseline)->Name("payment_readers_1000_texts/baseline")->UseManualTime()->Unit(benchmark::kMillisecond);

void longestTextOurs(benchmark::State& state)
{
    const QString& text = corpus()[longestIndex()];
    zm::bench::timeBestOf(
        state,
        [&] {
            benchmark::DoNotOptimize(readText(text));
            return size_t(1);
        },
        1);
}
BENCHMARK(longestTextOurs)->Name("payment_readers_longest_text/ours")->UseManualTime()->Unit(benchmark::kMicrosecond);

void longestTextBaseline(benchmark::State& state)
{
    const auto& searches = recordedSearches()[size_t(longestIndex())];
    zm::bench::timeBestOf(
        state,
        [&] {
            benchmark::DoNotOptimize(replay(searches));
            return size_t(1);
        },
        1);
}
BENCHMARK(longestTextBaseline)
    ->Name("payment_readers_longest_text/baseline")
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

QRegularExpression untranslated(const EcmaRegex& re)
{
    QRegularExpression plain(re.source(),
                             re.flags().testFlag(EcmaRegex::Flag::ignoreCase)
                                 ? QRegularExpression::CaseInsensitiveOption
                                 : QRegularExpression::NoPatternOption);
    plain.optimize();
    return plain;
}

// One pair per named pattern: our search against the untranslated source.
void registerPatternSearches()
{
    for (const auto& p : paymentTextPatterns()) {
        const auto pattern = p.pattern;
        const std::string name = std::string("pattern_search/") + p.name;
        benchmark::RegisterBenchmark((name + "/ours").c_str(),
                                     [pattern](benchmark::State& state) {
                                         const EcmaRegex* re = &pattern();
                                         const auto& texts = corpus();
                                         zm::bench::timeBestOf(
                                             state,
                                             [&] {
                                                 size_t found = 0;
                                                 for (const auto& t : texts)
                                                     found += re->match(t).hasMatch() ? 1 : 0;
                                                 benchmark::DoNotOptimize(found);
                                                 return size_t(texts.size());
                                             },
                                             size_t(texts.size()));
                                     })
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((name + "/baseline").c_str(),
                                     [pattern](benchmark::State& state) {
                                         const QRegularExpression plain = untranslated(pattern());
                                         const auto& texts = corpus();
                                         zm::bench::timeBestOf(
                                             state,
                                             [&] {
                                                 size_t found = 0;
                                                 for (const auto& t : texts)
                                                     found += plain.match(t).hasMatch() ? 1 : 0;
                                                 benchmark::DoNotOptimize(found);
                                                 return size_t(texts.size());
                                             },
                                             size_t(texts.size()));
                                     })
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
    }
}

void compileAllOurs(benchmark::State& state)
{
    const auto patterns = paymentTextPatterns();
    zm::bench::timeBestOf(
        state,
        [&] {
            size_t valid = 0;
            for (const auto& p : patterns) {
                const EcmaRegex fresh(p.pattern().source(), p.pattern().flags());
                valid += fresh.isValid() ? 1 : 0;
            }
            return valid;
        },
        size_t(patterns.size()));
}
BENCHMARK(compileAllOurs)->Name("compile_every_named_pattern/ours")->UseManualTime()->Unit(benchmark::kMillisecond);

void compileAllBaseline(benchmark::State& state)
{
    const auto patterns = paymentTextPatterns();
    zm::bench::timeBestOf(
        state,
        [&] {
            size_t valid = 0;
            for (const auto& p : patterns)
                valid += untranslated(p.pattern()).isValid() ? 1 : 0;
            return valid;
        },
        size_t(patterns.size()));
}
BENCHMARK(compileAllBaseline)
    ->Name("compile_every_named_pattern/baseline")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// A 200-character receipt whose only lexicon word is a short one, so a
// search meets it late; 300 categories, the matching one last.
QString receipt200()
{
    QString t = QStringLiteral("交易提醒\n付款方式：招商银行储蓄卡(1234)\n交易单号 4200001234567890\n");
    while (t.size() < 190)
        t += QStringLiteral("感谢您的惠顾，欢迎再次光临。");
    t = t.left(196) + QStringLiteral(" 耳机");
    return t.left(200);
}

QList<CategoryLexiconItem> categories300()
{
    QList<CategoryLexiconItem> items;
    for (int i = 1; i <= 299; ++i)
        items << CategoryLexiconItem{i, QStringLiteral("分类%1").arg(i), 0, i > 30 ? (i % 30) + 1 : 0, false};
    items << CategoryLexiconItem{300, QStringLiteral("数码"), 0, 1, false};
    return items;
}

void lexiconOurs(benchmark::State& state)
{
    const QString text = receipt200();
    const auto items = categories300();
    compiledLexiconRules();
    zm::bench::timeBestOf(
        state,
        [&] {
            const auto id = matchVisibleCategoryFromLexicon(text, items, kReference, ledger::RecordType::expense);
            if (id != 300)
                return size_t(0);
            return size_t(1);
        },
        1);
}
BENCHMARK(lexiconOurs)
    ->Name("lexicon_category_200_chars_300_categories/ours")
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

void lexiconBaseline(benchmark::State& state)
{
    const QString text = receipt200();
    const auto& rules = compiledLexiconRules();
    zm::bench::timeBestOf(
        state,
        [&] {
            size_t hits = 0;
            for (const auto& rule : rules)
                hits += QStringView(text).contains(rule.keyword) ? 1 : 0;
            benchmark::DoNotOptimize(hits);
            return size_t(1);
        },
        1);
}
BENCHMARK(lexiconBaseline)
    ->Name("lexicon_category_200_chars_300_categories/baseline")
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

} // namespace

// The per-pattern pairs join the registered benchmarks before the run.
[[maybe_unused]] const bool kPatternSearchesRegistered = (registerPatternSearches(), true);

ZM_BENCH_MAIN()
