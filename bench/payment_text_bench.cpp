// The payment-text readers over 1,000 texts of up to 500 characters: the
// amount, direction, time, account and merchant readers against the same
// searches of the same compiled patterns, in the same order, run bare; each
// translated pattern against the same source compiled untranslated; the
// compile of every named pattern; the category choice over 300 categories
// against a bare substring loop over the lexicon's words.
// The parser against its readers called bare in its order (1,000 texts, one
// of 500 and one of 5,000 characters); 50 user rules on a text none matches
// against their compiled patterns; the inspection of a 500-unit pattern; the
// backtracking rule at the match limit; a colloquial sentence against the
// bare searches of its patterns.
#include "bench_support.h"

#include "core/ecma_search_trace.h"

#include "domain/auto_bill/card_tails.h"
#include "domain/auto_bill/category_lexicon.h"
#include "domain/auto_bill/colloquial_bill.h"
#include "domain/auto_bill/custom_regex_rules.h"
#include "domain/auto_bill/noise_gates.h"
#include "domain/auto_bill/payment_amount.h"
#include "domain/auto_bill/payment_details.h"
#include "domain/auto_bill/payment_notification.h"
#include "domain/auto_bill/payment_parser.h"
#include "domain/auto_bill/payment_patterns.h"
#include "domain/auto_bill/regex_inspection.h"
#include "../tests/domain/auto_bill/payment_text_corpus.h"

#include <QDateTime>

#include <vector>

namespace {

using namespace zm;
using namespace zm::auto_bill;

// The modulo arithmetic in corpus() turns this count into a fixed mix: texts 0, 5, 10 and so on
// stay single, and the rest gain one to four further texts, so each run measures the same input.
constexpr int kTexts = 1000;
constexpr qsizetype kLongest = 500;

// 1,000 texts: the received texts and the samples, some with further lines
// of other texts appended, up to 500 characters.
const QStringList& corpus()
{
    // Built once, on the first call. The benchmarks fetch the corpus before they enter the timed
    // lambda, so building it stays out of the measurement. The references handed out live until
    // the program ends.
    static const QStringList texts = [] {
        QStringList base = test::receivedPaymentTexts() + test::paymentSampleTexts();
        QStringList out;
        for (int i = 0; i < kTexts; ++i) {
            // The base texts are used in rotation, so the list must not be empty: its size is the
            // divisor here and in the index sums below.
            QString t = base[i % base.size()];
            // Text 7 gains 7 % 5 = 2 further texts, at indices 49 and 62 modulo the base size. The
            // multipliers spread the picks, so neighbouring texts get different companions.
            for (int k = 0; k < i % 5; ++k)
                t += u'\n' + base[(i * 7 + k * 13) % base.size()];
            // Twenty of the 1,000 texts (0, 50, 100 and so on) are filled to the full length. The
            // index depends on the growing size, and each round adds at least the newline, so the
            // loop ends.
            if (i % 50 == 0)
                while (t.size() < kLongest)
                    t += u'\n' + base[(i + t.size()) % base.size()];
            // The cut counts UTF-16 units and may end in the middle of a line, so the last line of
            // a long text can be incomplete.
            out << t.left(kLongest);
        }
        return out;
    }();
    return texts;
}

// Returns the first of the longest texts, because the comparison is strict. Text 0 is filled to
// exactly 500 and no text is longer, so the result is 0 while corpus() keeps that rule. The same
// index selects the recorded searches of that text.
qsizetype longestIndex()
{
    qsizetype best = 0;
    for (qsizetype i = 0; i < corpus().size(); ++i) {
        if (corpus()[i].size() > corpus()[best].size())
            best = i;
    }
    return best;
}

// A fixed instant rather than the current time, so relative dates in the texts read the same on
// each run. It also marks a miss: extractDateTimeMs returning this very value is counted as no
// time found.
const qint64 kReference = QDateTime(QDate(2026, 6, 1), QTime(12, 0), Qt::LocalTime).toMSecsSinceEpoch();

// The readers the parser runs after its gates, on one body text.
size_t readText(const QString& body)
{
    // The source app found here feeds both the account and the merchant reader, and the first
    // account hint feeds the merchant reader too, so these calls cannot change places freely. Any
    // change of order also changes what recordedSearches() records.
    const QString sourceApp = detectSourceApp(body, std::nullopt);
    const QStringList lines = paymentTextLines(body);
    const auto discount = extractDiscount(body);
    // A mixed sum that keeps the results in use, not a number of fields found: the direction adds
    // its enum value. readersOurs merely asks whether it is above zero.
    size_t found = 0;
    // The signs seen beside the amount decide the direction, so both steps need a primary amount.
    // Without one, the time, account and merchant readers below still run, whereas
    // readersInParserOrder() stops at that point.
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
    // One trace for each text, at the same index as in corpus(). The readers themselves produce
    // the list, so the baseline follows their early exits and branches without a second copy of
    // that logic.
    static const std::vector<std::vector<EcmaSearch>> all = [] {
        std::vector<std::vector<EcmaSearch>> out;
        for (const auto& t : corpus()) {
            std::vector<EcmaSearch> trace;
            // Searches are appended to this local vector while the pointer is set. It has to be
            // cleared before the vector is moved away, or later searches would be written into a
            // vector that has been emptied or destroyed.
            setEcmaSearchTrace(&trace);
            readText(t);
            setEcmaSearchTrace(nullptr);
            out.push_back(std::move(trace));
        }
        return out;
    }();
    return all;
}

// Runs the recorded searches straight on the QRegularExpression behind each pattern. The
// difference from the reader benchmarks is therefore what the readers do around their searches.
// Going through compiled() also leaves out the wrapper's own matching code.
size_t replay(const std::vector<EcmaSearch>& searches)
{
    size_t found = 0;
    for (const auto& s : searches) {
        const QRegularExpression& re = s.pattern->compiled();
        // A global search is walked to its end and adds one for each match, since finding the
        // later matches is part of its cost.
        if (s.global) {
            auto it = re.globalMatch(s.subject);
            while (it.hasNext()) {
                it.next();
                ++found;
            }
        } else {
            // The recorded offset is passed on instead of cutting the subject, so lookbehinds and
            // anchors see the same text before the start position as in the recorded search.
            found += re.match(s.subject, s.from).hasMatch() ? 1 : 0;
        }
    }
    return found;
}

// Each pass reads the whole corpus, and the returned number of texts equals the item count given
// as the last argument. DoNotOptimize keeps the compiler from dropping the work whose sum nobody
// reads.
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
// With UseManualTime the library reports the time the benchmark hands it instead of its own clock,
// so the preparation ahead of the timed lambda does not count.
BENCHMARK(readersOurs)->Name("payment_readers_1000_texts/ours")->UseManualTime()->Unit(benchmark::kMillisecond);

void readersBaseline(benchmark::State& state)
{
    // The first call here runs all the readers once to record their searches, so it must stay
    // outside the timed lambda.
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
    // The reference points into the static corpus, so it stays valid for the whole run, and the
    // index search is not timed.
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
    // longestIndex() refers to the corpus, and the recordings share its order, so this is the
    // trace of the same text that longestTextOurs reads.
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

// Hands the source as written to Qt and carries over just the ignoreCase flag; other flags are
// dropped. optimize() compiles at once instead of at first use. The search baseline thus pays for
// it before timing, while compileAllBaseline includes it in the time.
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
        // The accessor is copied and captured by value because the registered lambdas run long
        // after this loop, when neither the loop variable nor the pattern list exists any more.
        const auto pattern = p.pattern;
        const std::string name = std::string("pattern_search/") + p.name;
        benchmark::RegisterBenchmark((name + "/ours").c_str(),
                                     [pattern](benchmark::State& state) {
                                         // The accessor is called once, ahead of the timing, so
                                         // the passes measure matching and not the way to the
                                         // pattern.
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
                                         // Compiled once for each run of the benchmark, outside
                                         // the timed passes. The count of matching texts may
                                         // differ from ours where translation changes a pattern's
                                         // meaning; it is not compared.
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
                // A new object is built from the source and flags, since asking the named pattern
                // again would measure no construction. The returned count equals the number of
                // patterns only when all of them are valid.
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
            // Each call builds, optimizes and discards a pattern, so nothing is reused from one
            // pass to the next through these objects.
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
    // The head has 46 characters, and eleven filler sentences of 14 bring it to 200. Cutting at
    // 196 and adding the space and the two-character word gives 199, so the final cut cannot take
    // the keyword off the end.
    QString t = QStringLiteral("交易提醒\n付款方式：招商银行储蓄卡(1234)\n交易单号 4200001234567890\n");
    while (t.size() < 190)
        t += QStringLiteral("感谢您的惠顾，欢迎再次光临。");
    t = t.left(196) + QStringLiteral(" 耳机");
    return t.left(200);
}

QList<CategoryLexiconItem> categories300()
{
    QList<CategoryLexiconItem> items;
    // The fourth value is 0 for ids 1 to 30, and for the rest an id within 1 to 30: 31 gets 2, 60
    // gets 1 and 299 gets 30. The numbered names share no text with the receipt.
    for (int i = 1; i <= 299; ++i)
        items << CategoryLexiconItem{i, QStringLiteral("分类%1").arg(i), 0, i > 30 ? (i % 30) + 1 : 0, false};
    items << CategoryLexiconItem{300, QStringLiteral("数码"), 0, 1, false};
    return items;
}

void lexiconOurs(benchmark::State& state)
{
    const QString text = receipt200();
    const auto items = categories300();
    // The rules are fetched once before the timing, so work done on first use does not fall into a
    // measured pass.
    compiledLexiconRules();
    zm::bench::timeBestOf(
        state,
        [&] {
            const auto id = matchVisibleCategoryFromLexicon(text, items, kReference, ledger::RecordType::expense);
            // Any answer but the last category returns 0 instead of the item count of 1, so a
            // wrong or missing match does not pass for a finished one.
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
            // Goes through all the rules without stopping at a hit and never looks at the
            // categories, so its cost depends on the text and the lexicon alone.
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

// ---- the parser, the user's rules, the inspection and the colloquial bill

// The parser's road through the readers, called bare in its order: the
// gates, then amount, discount, direction, time, accounts, merchant,
// category, refund and card tail.
size_t readersInParserOrder(const QString& text, AutoBillCaptureStrictness strictness)
{
    // Line ends are unified and the text trimmed before the gates, because the one-time-code gate
    // and the tail removal work on the whole text and the line list is made from the result.
    QString raw = text;
    raw.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    raw = raw.trimmed();
    // The gates return early, so a rejected text costs no reader calls. The one-time-code gate
    // sees the text before the loyalty tail is removed; the noise gate further down sees it
    // afterwards.
    if (raw.isEmpty() || otpNoisePattern().matchesIn(raw))
        return 0;
    const QString body = stripTrailingLoyaltyTail(raw);
    const QStringList lines = paymentTextLines(body);
    if (lines.isEmpty())
        return 0;
    if (isExplicitlyRejectedPaymentNoise(body, strictness))
        return 0;
    // Takes the untrimmed-tail text, unlike the readers below, so a source named in the removed
    // tail can still be recognised.
    const QString sourceApp = detectSourceApp(raw, std::nullopt);
    const auto discount = extractDiscount(body);
    const auto primary = extractPrimaryAmount(body, lines, strictness);
    // Without a primary amount the text is given up, which spares the time, account, merchant,
    // category and card searches.
    if (!primary)
        return 0;
    const auto money = reconcileGrossAndDiscount(body, primary->amount, discount);
    const auto direction = detectDirection(body, primary->minusSeen, primary->plusSeen);
    size_t found = money.amount.isZero() ? 0 : 1;
    found += extractDateTimeMs(body, kReference) != kReference ? 1 : 0;
    const auto hints = extractAccountHints(body, sourceApp);
    const QString merchant = extractMerchant(body, lines, hints.accountHint1, sourceApp);
    found += inferCategoryKeyword(merchant, body, direction == ledger::RecordType::income) ? 1 : 0;
    found += refundCue().matchesIn(body) ? 1 : 0;
    // The card tail is looked for in the account hint if there is one, otherwise in the whole
    // body. Wrapping the body in an optional gives both branches of the choice the same type.
    found += extractFourDigitCardTail(hints.accountHint1 ? hints.accountHint1 : std::optional(body)) ? 1 : 0;
    return found;
}

void parserStrictOurs(benchmark::State& state)
{
    const auto& texts = corpus();
    zm::bench::timeBestOf(
        state,
        [&] {
            size_t found = 0;
            // Rejected texts add 0 and are still part of the measured work, so the returned number
            // is that of the texts tried, not of those parsed.
            for (const auto& t : texts)
                found += parsePaymentText(t, {}, {}, kReference, AutoBillCaptureStrictness::strict) ? 1 : 0;
            benchmark::DoNotOptimize(found);
            return size_t(texts.size());
        },
        size_t(texts.size()));
}
BENCHMARK(parserStrictOurs)
    ->Name("parse_payment_text_strict_1000_texts/ours")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void parserStrictBaseline(benchmark::State& state)
{
    const auto& texts = corpus();
    zm::bench::timeBestOf(
        state,
        [&] {
            size_t found = 0;
            for (const auto& t : texts)
                found += readersInParserOrder(t, AutoBillCaptureStrictness::strict);
            benchmark::DoNotOptimize(found);
            return size_t(texts.size());
        },
        size_t(texts.size()));
}
BENCHMARK(parserStrictBaseline)
    ->Name("parse_payment_text_strict_1000_texts/baseline")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// A payment text of `length` characters: a voucher followed by lines of
// other texts.
QString longPayment(qsizetype length)
{
    // This head has 25 characters, so it survives the cut at 500 as well as at 5,000, and the
    // amount and discount are present in both texts.
    QString t = QStringLiteral("付款成功\n实付金额 28.50元\n优惠 1.50元");
    const QStringList base = test::receivedPaymentTexts();
    // Each round adds at least a newline, so the loop ends. The last text appended may be cut
    // short.
    for (int i = 0; t.size() < length; ++i)
        t += u'\n' + base[i % base.size()];
    return t.left(length);
}

void registerLongParses()
{
    // The length is captured by value, as the lambdas run after this function has returned. Each
    // builds its own text before the timing starts, and equal lengths give equal texts for both
    // sides.
    for (const qsizetype length : {qsizetype(500), qsizetype(5000)}) {
        const std::string name = "parse_payment_text_" + std::to_string(length) + "_chars";
        benchmark::RegisterBenchmark((name + "/ours").c_str(),
                                     [length](benchmark::State& state) {
                                         const QString text = longPayment(length);
                                         zm::bench::timeBestOf(
                                             state,
                                             [&] {
                                                 // Returns the item count of 1 only if the parser
                                                 // yields a result; a text it refuses returns 0.
                                                 return parsePaymentText(text, {}, {}, kReference,
                                                                         AutoBillCaptureStrictness::strict)
                                                     ? size_t(1)
                                                     : size_t(0);
                                             },
                                             1);
                                     })
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((name + "/baseline").c_str(),
                                     [length](benchmark::State& state) {
                                         const QString text = longPayment(length);
                                         zm::bench::timeBestOf(
                                             state,
                                             [&] {
                                                 benchmark::DoNotOptimize(
                                                     readersInParserOrder(text, AutoBillCaptureStrictness::strict));
                                                 return size_t(1);
                                             },
                                             1);
                                     })
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond);
    }
}

// 50 enabled rules that none of a 2,000-code-point text matches.
QList<CustomRegexExtractRule> fiftyRules()
{
    QList<CustomRegexExtractRule> rules;
    for (int i = 0; i < 50; ++i) {
        // The number makes the 50 patterns differ, so no two rules can share one compiled pattern.
        // Rule 7 looks for 规则7金额 followed by an amount with two decimals and 元.
        Json j{{"id", "r" + std::to_string(i)},
               {"name", "r" + std::to_string(i)},
               {"pattern", "规则" + std::to_string(i) + "金额(?<amount>\\d+\\.\\d{2})元"}};
        // The rules go through JSON and the validator, so the benchmark evaluates them in the form
        // the validator hands back, not as a hand-filled struct.
        rules << validateCustomRegexExtractRule(CustomRegexExtractRule::fromJson(j));
    }
    return rules;
}

QString unmatchedText2000()
{
    QString t;
    const QStringList base = test::receivedPaymentTexts();
    for (int i = 0; t.size() < 2000; ++i)
        t += base[i % base.size()] + u'\n';
    return t.left(2000);
}

void customRulesOurs(benchmark::State& state)
{
    const auto rules = fiftyRules();
    // Both sides cut the text with the same function, so they search the same characters.
    const QString text = truncateForCustomRegex(unmatchedText2000());
    const QStringList lines = paymentTextLines(text);
    zm::bench::timeBestOf(
        state,
        [&] {
            // As the parser runs them: the text made well-formed once.
            const QString subject = EcmaRegex::wellFormed(text);
            // Counts the evaluations that come back with a reason. With no rule matching, that is
            // 50, the item count; a rule that came back without a reason would lower it. The one
            // prepared subject is shared by pointer and must outlive the loop.
            size_t refused = 0;
            for (const auto& rule : rules)
                refused += evaluateSingleCustomRegexRule(rule, QStringLiteral("短信"), true, kReference, lines,
                                                         std::nullopt, text, &subject)
                               .reason
                    ? 1
                    : 0;
            return refused;
        },
        size_t(rules.size()));
}
BENCHMARK(customRulesOurs)
    ->Name("custom_rules_50_unmatched_2000_chars/ours")
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

void customRulesBaseline(benchmark::State& state)
{
    // The shared pointers keep the compiled patterns alive through the timing, whatever happens to
    // the rules they came from, which are gone after the loop.
    std::vector<std::shared_ptr<const EcmaRegex>> compiled;
    for (const auto& rule : fiftyRules())
        compiled.push_back(getOrCompileCustomRegex(rule.pattern));
    const QString text = truncateForCustomRegex(unmatchedText2000());
    zm::bench::timeBestOf(
        state,
        [&] {
            size_t refused = 0;
            // Asking for the first match is enough: on a text without one the engine has to search
            // to the end, and that is the cost to measure.
            for (const auto& re : compiled)
                refused += re->compiled().globalMatch(text).hasNext() ? 0 : 1;
            return refused;
        },
        compiled.size());
}
BENCHMARK(customRulesBaseline)
    ->Name("custom_rules_50_unmatched_2000_chars/baseline")
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// A 500-unit pattern the inspection accepts.
QString pattern500()
{
    // The amount group has 21 units and each further piece 16, so 29 pieces give 485 and fifteen
    // letters fill up to 500. Adding whole pieces only means that no bracket or escape is cut
    // apart.
    QString p = QStringLiteral("(?<amount>\\d+\\.\\d{2})");
    const QString unit = QStringLiteral("[元块](?:消费|支出)\\s?");
    while (p.size() + unit.size() <= 500)
        p += unit;
    while (p.size() < 500)
        p += u'x';
    return p;
}

void inspectionOurs(benchmark::State& state)
{
    const QString p = pattern500();
    // The inspection returns a value when it objects, so an accepted pattern gives 1, the item
    // count. A refusal, which might end the inspection early, gives 0.
    zm::bench::timeBestOf(
        state, [&] { return inspectCustomRegexSafetyAndDialect(p) ? size_t(0) : size_t(1); }, 1);
}
BENCHMARK(inspectionOurs)->Name("inspect_500_unit_pattern/ours")->UseManualTime()->Unit(benchmark::kMicrosecond);

// The baseline: one bare pass over the same code units.
void inspectionBaseline(benchmark::State& state)
{
    const QString p = pattern500();
    zm::bench::timeBestOf(
        state,
        [&] {
            size_t specials = 0;
            for (QChar c : p)
                specials += QStringView(u"\\[](){}|*+?.^$").contains(c) ? 1 : 0;
            benchmark::DoNotOptimize(specials);
            return size_t(1);
        },
        1);
}
BENCHMARK(inspectionBaseline)
    ->Name("inspect_500_unit_pattern/baseline")
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// Four digit runs joined by optional points can divide the same digits in many ways: five digits
// in four ways, 2,000 in about 1.3 billion. When the closing character is missing, the engine
// tries them one after another.
const QString kBacktracker = QStringLiteral("(?<amount>\\d+\\.?\\d+\\.?\\d+\\.?\\d+)[元块]");

void backtrackerOurs(benchmark::State& state)
{
    const auto rule = validateCustomRegexExtractRule(
        CustomRegexExtractRule::fromJson(Json{{"id", "b"}, {"name", "b"}, {"pattern", jsontext::toStd(kBacktracker)}}));
    // The text holds neither 元 nor 块, so no division of the digits can succeed. With fewer than
    // four digits the pattern would fail without this repeated work.
    const QString text = QString(2000, u'1') + u'x';
    const QStringList lines{text};
    zm::bench::timeBestOf(
        state,
        [&] {
            // Expects the rule to come back with a reason. No prepared subject is passed here,
            // unlike in customRulesOurs.
            return evaluateSingleCustomRegexRule(rule, QStringLiteral("短信"), false, kReference, lines, std::nullopt,
                                                 text)
                       .reason
                ? size_t(1)
                : size_t(0);
        },
        1);
}
BENCHMARK(backtrackerOurs)->Name("backtracking_rule_2001_chars/ours")->UseManualTime()->Unit(benchmark::kMillisecond);

void backtrackerBaseline(benchmark::State& state)
{
    const auto re = getOrCompileCustomRegex(kBacktracker);
    const QString text = QString(2000, u'1') + u'x';
    zm::bench::timeBestOf(
        state, [&] { return re->compiled().match(text).hasMatch() ? size_t(0) : size_t(1); }, 1);
}
BENCHMARK(backtrackerBaseline)
    ->Name("backtracking_rule_2001_chars/baseline")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// A 60-character sentence with 50 account and 200 category names.
struct BillInput {
    QString sentence;
    QStringList accounts;
    QStringList categories;
};

const BillInput& billInput()
{
    static const BillInput input = [] {
        BillInput in;
        // The sentence has 46 characters, so fourteen full stops bring it to 60. The cut after
        // that is a guard for a longer sentence.
        in.sentence = QStringLiteral(
            "昨天晚上8点和同事在公司楼下吃火锅花了三百五十八块，用招行信用卡付的，记得报销，顺便买了水果");
        while (in.sentence.size() < 60)
            in.sentence += u'。';
        in.sentence = in.sentence.left(60);
        for (int i = 0; i < 49; ++i)
            in.accounts << QStringLiteral("账户%1号").arg(i);
        // The fitting account comes last, after 49 names that do not occur in the sentence. The
        // sentence uses the short form 招行信用卡, so this name is not contained in it literally.
        in.accounts << QStringLiteral("招商银行信用卡");
        for (int i = 0; i < 199; ++i)
            in.categories << QStringLiteral("分类%1").arg(i);
        // Also last of its list, but this name stands in the sentence as written.
        in.categories << QStringLiteral("水果");
        return in;
    }();
    return input;
}

void colloquialOurs(benchmark::State& state)
{
    const auto& in = billInput();
    zm::bench::timeBestOf(
        state,
        [&] {
            return parseNaturalLanguageBill(in.sentence, kReference, in.accounts, in.categories) ? size_t(1)
                                                                                                 : size_t(0);
        },
        1);
}
BENCHMARK(colloquialOurs)->Name("colloquial_bill_60_chars/ours")->UseManualTime()->Unit(benchmark::kMicrosecond);

void colloquialBaseline(benchmark::State& state)
{
    const auto& in = billInput();
    std::vector<EcmaSearch> trace;
    // One untimed parse records the searches. The pointer must be cleared before this function
    // returns, as the vector is local. replay() itself adds nothing to the trace, because it uses
    // the Qt patterns directly.
    setEcmaSearchTrace(&trace);
    parseNaturalLanguageBill(in.sentence, kReference, in.accounts, in.categories);
    setEcmaSearchTrace(nullptr);
    zm::bench::timeBestOf(
        state,
        [&] {
            benchmark::DoNotOptimize(replay(trace));
            return size_t(1);
        },
        1);
}
BENCHMARK(colloquialBaseline)
    ->Name("colloquial_bill_60_chars/baseline")
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

} // namespace

// The per-pattern pairs join the registered benchmarks before the run.
[[maybe_unused]] const bool kPatternSearchesRegistered = (registerPatternSearches(), registerLongParses(), true);

// The main function comes last; the registrations above are done while the program's globals are
// initialised, so both the macro and the loop-made benchmarks are known when it starts.
ZM_BENCH_MAIN()
