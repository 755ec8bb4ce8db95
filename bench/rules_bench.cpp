// The asset trend over 100,000 records and 50 accounts, the category
// statistics of one year of 100,000 records and the annual report over
// 100,000 records, each against one plain pass over the same rows that only
// sums the amounts: the floor for any code that must read every row.
#include "bench_support.h"

#include "domain/report/annual_report.h"
#include "domain/report/asset_trend.h"
#include "domain/stats/category_stats.h"

#include <QDateTime>
#include <QRandomGenerator>

namespace {

constexpr int kAccounts = 50;
constexpr int kTrendRecords = 100000;
constexpr int kStatRecords = 100000;

// Midnight in the machine's local zone, so the millisecond value differs between time zones while
// the calendar day does not.
qint64 yearStartMs() { return QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::LocalTime).toMSecsSinceEpoch(); }

struct TrendInput {
    std::vector<zm::report::TrendAccount> accounts;
    std::vector<zm::ledger::LedgerEntry> records;
    // Covers both book ids that the generated records use, 1 and 2.
    std::map<qint64, int> startDays{{1, 1}, {2, 1}};
    zm::ledger::RateTable rates = zm::ledger::RateTable::usable({{"CNY", "1"}, {"USD", "0.14"}});
};

// Built on the first call and kept for the process. The benchmarks call it before their loop, so
// generation is not timed.
const TrendInput& trendInput()
{
    static const TrendInput input = [] {
        TrendInput in;
        // The fixed seed makes the sequence repeat, so runs work on equal data. Adding or
        // reordering a draw changes all values after it.
        QRandomGenerator rng(7);
        for (int i = 0; i < kAccounts; ++i) {
            zm::report::TrendAccount a;
            a.id = i + 1;
            a.name = QStringLiteral("账户") + QString::number(i);
            // Five of the 50 accounts (i = 0, 10, 20, 30, 40) get type 6; the currency test below
            // picks eight for USD.
            a.type = i % 10 == 0 ? 6 : 0;
            a.balanceMinor = rng.bounded(1, 10000000);
            a.currency = i % 7 == 0 ? QStringLiteral("USD") : QStringLiteral("CNY");
            in.accounts.push_back(a);
        }
        // five years, newest first as the query delivers them
        const qint64 start = yearStartMs() - qint64(3) * 365 * 86400000;
        // The leading qint64 makes the whole product 64-bit; 5 * 365 * 86400000 is about 157.7
        // billion and would overflow an int.
        const qint64 span = qint64(5) * 365 * 86400000;
        for (int i = 0; i < kTrendRecords; ++i) {
            zm::ledger::LedgerEntry r;
            // Draws 0 to 9: six values give expenses, two incomes and two transfers.
            const int kind = static_cast<int>(rng.bounded(10));
            r.type = kind < 6 ? zm::ledger::RecordType::expense
                : kind < 8    ? zm::ledger::RecordType::income
                              : zm::ledger::RecordType::transfer;
            r.moneyMinor = rng.bounded(100, 500000);
            // The step is 157,680,000,000 / 100,000 = 1,576,800 ms, about 26 minutes. The first
            // record lies at start + span and later ones go back in time, which keeps the
            // newest-first order.
            r.recordTime = start + span - span / kTrendRecords * i;
            r.accountBookId = 1 + (i % 2);
            // Ranges over 1 to 50, exactly the ids given to the accounts above.
            const qint64 acc = 1 + static_cast<qint64>(rng.bounded(kAccounts));
            if (r.type == zm::ledger::RecordType::transfer) {
                r.fromAssetId = acc;
                // Picks the next account and wraps round: 7 goes to 8 and 50 goes to 1, so a
                // transfer does not have the same account on both sides.
                r.toAssetId = 1 + (acc % kAccounts);
            } else {
                r.assetId = acc;
            }
            // The snapshot agrees with the rate table: 1000 / 0.14 is 7142.86, rounded to 7143. It
            // is set by position alone, whatever the account's currency.
            if (i % 9 == 0)
                r.curr = zm::ledger::CurrencySnapshot{"USD",          1000, QString("CNY"), 7143,
                                                      QString("CNY"), 7143, std::nullopt,   std::nullopt};
            in.records.push_back(r);
        }
        return in;
    }();
    return input;
}

struct StatInput {
    std::map<qint64, zm::stats::CategoryMeta> metas;
    zm::stats::SharedStatEntries entries;
    std::vector<zm::ledger::LedgerEntry> ledgerEntries; // the same records as ledger entries
    zm::ledger::BillingPeriod period = zm::ledger::BillingPeriod::year(2024, 1);
};

// Fills both forms of the same records in one pass, so the statistics and the annual report work
// on equal amounts.
const StatInput& statInput()
{
    static const StatInput input = [] {
        StatInput in;
        // Ten parents with ids 1 to 10 and four children each with ids p * 100 + c, such as 302 or
        // 1004. The smallest child id is 101, so the two ranges cannot meet; annualInput relies on
        // this.
        for (int p = 1; p <= 10; ++p) {
            in.metas[p] = {p, QStringLiteral("分类") + QString::number(p), "i", 0, -1, p};
            for (int c = 1; c <= 4; ++c) {
                const qint64 id = p * 100 + c;
                in.metas[id] = {id, QStringLiteral("子类") + QString::number(id), "i", 0, p, c};
            }
        }
        std::vector<zm::stats::StatEntry> entries;
        QRandomGenerator rng(11);
        const qint64 start = yearStartMs();
        // 365 days from 1 January stay inside 2024, a leap year, so no record falls out of the
        // period.
        const qint64 span = qint64(365) * 86400000;
        for (int i = 0; i < kStatRecords; ++i) {
            zm::ledger::LedgerEntry e;
            e.recordId = QString::number(i);
            e.recordTime = start + span / kStatRecords * i;
            e.type = rng.bounded(10) < 8 ? zm::ledger::RecordType::expense : zm::ledger::RecordType::income;
            e.moneyMinor = rng.bounded(100, 200000);
            const int p = 1 + static_cast<int>(rng.bounded(10));
            // Zero, one draw in five, puts the record on the parent itself: p = 3 gives category 3
            // with c = 0 and 302 with c = 2.
            const int c = static_cast<int>(rng.bounded(5));
            e.recordCatId = c == 0 ? p : p * 100 + c;
            // Only 2,000 of the records carry relations; the others keep the default.
            if (i % 50 == 0)
                e.relations = zm::ledger::RecordRelations::parse(
                    QStringLiteral(R"({"lrefundi":{"rfbinfo":[{"lbid":"x","lbm":"50"}]}})"));
            // The compact form has to be taken before e is moved into ledgerEntries on the next
            // line.
            entries.push_back(zm::ledger::compactStatEntryOf(e));
            in.ledgerEntries.push_back(std::move(e));
        }
        in.entries = zm::stats::SharedStatEntries(std::move(entries));
        return in;
    }();
    return input;
}

void assetTrendOurs(benchmark::State& state)
{
    const TrendInput& in = trendInput();
    // A fixed moment 400 days after the start of 2024, not the clock, so the result does not
    // depend on the day of the run. The records reach 730 days past that start, so some of them
    // are later than now.
    const qint64 now = yearStartMs() + qint64(400) * 86400000;
    for (auto _ : state) {
        auto result = zm::report::computeAssetTrend(
            in.accounts, 1, in.startDays, zm::report::AssetTrendFilter::allEffective(),
            zm::report::AssetTrendPerspective::netWorth, in.rates, in.records, std::nullopt, false, now);
        benchmark::DoNotOptimize(result);
    }
    // Lets the library print records per second; iterations() is 64-bit, so the product is too.
    state.SetItemsProcessed(state.iterations() * kTrendRecords);
}
BENCHMARK(assetTrendOurs)->Name("assetTrend_100k_records_50_accounts/ours")->Unit(benchmark::kMillisecond);

void assetTrendBaseline(benchmark::State& state)
{
    const TrendInput& in = trendInput();
    for (auto _ : state) {
        zm::BigInt sum = 0;
        for (const zm::ledger::LedgerEntry& r : in.records)
            sum += r.moneyMinor;
        // Without this the compiler could drop the loop, as nothing else reads the sum.
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kTrendRecords);
}
BENCHMARK(assetTrendBaseline)->Name("assetTrend_100k_records_50_accounts/baseline")->Unit(benchmark::kMillisecond);

void categoryStatsOurs(benchmark::State& state)
{
    const StatInput& in = statInput();
    zm::stats::CategoryStatsOptions options;
    // 400 days is past the 366 days of 2024, so the whole period has ended by this moment.
    options.nowMs = yearStartMs() + qint64(400) * 86400000;
    options.outlierSmoothing = zm::stats::OutlierSmoothing::primary;
    for (auto _ : state) {
        auto result = zm::stats::aggregateCategoryStats(in.metas, zm::stats::StatDimension::expense, in.entries, true,
                                                        in.period, zm::stats::StatRangeKind::year, options);
        benchmark::DoNotOptimize(result);
    }
    state.SetItemsProcessed(state.iterations() * kStatRecords);
}
BENCHMARK(categoryStatsOurs)->Name("categoryStats_year_100k_records/ours")->Unit(benchmark::kMillisecond);

void categoryStatsBaseline(benchmark::State& state)
{
    const StatInput& in = statInput();
    for (auto _ : state) {
        zm::BigInt sum = 0;
        // Walks the compact entries that the measured call receives, so both sides read the same
        // memory.
        for (const zm::ledger::StatEntry& e : *in.entries)
            sum += e.moneyMinor;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kStatRecords);
}
BENCHMARK(categoryStatsBaseline)->Name("categoryStats_year_100k_records/baseline")->Unit(benchmark::kMillisecond);

struct AnnualInput {
    std::vector<zm::report::AnnualRecordItem> records;
};

const AnnualInput& annualInput()
{
    static const AnnualInput input = [] {
        AnnualInput in;
        // Builds the statistics input first if no benchmark has asked for it yet, so this also
        // works when run alone.
        const StatInput& stats = statInput();
        for (const zm::ledger::LedgerEntry& e : stats.ledgerEntries) {
            zm::report::AnnualRecordItem r;
            // A copy, because the shared statistics input is const and still serves other
            // benchmarks.
            r.entry = e;
            // Maps a child to its parent by integer division, 302 to 3 and 1004 to 10; ids up to
            // 10 are parents already and pass unchanged.
            r.categoryId = e.recordCatId > 100 ? e.recordCatId / 100 : e.recordCatId;
            // at() throws on an unknown id, but the line above yields only 1 to 10, which
            // statInput has filled in.
            r.categoryName = stats.metas.at(r.categoryId).name;
            r.assetName = QStringLiteral("账户") + QString::number(e.recordCatId % 7);
            in.records.push_back(std::move(r));
        }
        return in;
    }();
    return input;
}

void annualReportOurs(benchmark::State& state)
{
    const AnnualInput& in = annualInput();
    for (auto _ : state) {
        auto result = zm::report::computeAnnualReport(in.records, 1, 2024);
        benchmark::DoNotOptimize(result);
    }
    // The count of statistics records is right here, since annualInput makes one item per ledger
    // entry.
    state.SetItemsProcessed(state.iterations() * kStatRecords);
}
BENCHMARK(annualReportOurs)->Name("annualReport_100k_records/ours")->Unit(benchmark::kMillisecond);

void annualReportBaseline(benchmark::State& state)
{
    const AnnualInput& in = annualInput();
    for (auto _ : state) {
        zm::BigInt sum = 0;
        // These items also hold names and the full entry, so this floor includes stepping over
        // larger elements than the category one.
        for (const zm::report::AnnualRecordItem& r : in.records)
            sum += r.entry.moneyMinor;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kStatRecords);
}
BENCHMARK(annualReportBaseline)->Name("annualReport_100k_records/baseline")->Unit(benchmark::kMillisecond);

} // namespace

ZM_BENCH_MAIN()
