// The account detail's statement rules on one busy credit card: 20,000
// records over 20 years (expenses, refunds, repayments, fees), newest first.
// - card: the statements of one year plus the card's list summary (which
//   computes two years of statements) against one plain pass that sums the
//   same records;
// - fund: the twelve natural-month statements of one year of the same
//   records read as an ordinary account, against the same plain pass.
// Both sides run in this process on the same in-memory records.
#include "bench_support.h"

#include "domain/account/credit_card_summary.h"
#include "domain/account/reconciliation.h"

#include <QDate>
#include <QDateTime>
#include <QRandomGenerator>

namespace {

using namespace zm;

constexpr int kCardRecords = 20000;
constexpr qint64 kCard = 7;
constexpr qint64 kBank = 3;

struct CardInput {
    account::CreditCardAccount card;
    std::vector<ledger::LedgerEntry> records; // newest first
    QDateTime now;
};

const CardInput& cardInput()
{
    static const CardInput input = [] {
        CardInput in;
        in.now = QDateTime(QDate(2025, 6, 15), QTime(10, 0));
        in.card.id = kCard;
        in.card.balanceMinor = -345678;
        in.card.limitMinor = 5000000;
        in.card.creditInfo = QStringLiteral(R"({"bill_day":5,"repayment_day":25})");
        QRandomGenerator rng(20250615);
        const qint64 start = QDateTime(QDate(2005, 6, 16), QTime(0, 0)).toMSecsSinceEpoch();
        const qint64 span = in.now.toMSecsSinceEpoch() - start;
        std::vector<ledger::LedgerEntry> records;
        records.reserve(kCardRecords);
        for (int i = 0; i < kCardRecords; ++i) {
            ledger::LedgerEntry e;
            e.recordId = QStringLiteral("r%1").arg(i, 6, 10, QLatin1Char('0'));
            e.recordTime = start + qint64(double(span) * i / kCardRecords);
            const int kind = int(rng.bounded(20));
            if (kind == 0) { // repayment into the card
                e.type = ledger::RecordType::transfer;
                e.fromAssetId = kBank;
                e.toAssetId = kCard;
                e.moneyMinor = 50000 + rng.bounded(50000);
            } else if (kind == 1) {
                e.type = ledger::RecordType::fee;
                e.assetId = kCard;
                e.fromAssetId = kCard;
                e.moneyMinor = 100 + rng.bounded(900);
            } else {
                e.type = ledger::RecordType::expense;
                e.assetId = kCard;
                e.fromAssetId = kCard;
                e.moneyMinor = 500 + rng.bounded(20000);
            }
            records.push_back(std::move(e));
        }
        std::reverse(records.begin(), records.end());
        in.records = std::move(records);
        return in;
    }();
    return input;
}

BigInt plainPass(const std::vector<ledger::LedgerEntry>& records)
{
    BigInt sum = 0;
    for (const ledger::LedgerEntry& r : records) {
        if (r.assetId == kCard || r.toAssetId == kCard)
            sum += r.moneyMinor;
    }
    return sum;
}

void cardOurs(benchmark::State& state)
{
    const CardInput& in = cardInput();
    const ledger::RateTable rates = ledger::RateTable::usable({});
    const ledger::CreditInfo info = ledger::CreditInfo::parse(in.card.creditInfo);
    const qint64 nowMs = in.now.toMSecsSinceEpoch();
    for (auto _ : state) {
        // The records are made searchable by time once and shared by both,
        // as the card's entries are in the detail (where the record query
        // delivers them newest first).
        const installment::RecordsByTime byTime(in.records, installment::RecordsByTime::NewestFirst{});
        auto statements =
            installment::calculateCreditStatements(in.card.balanceMinor, kCard, info, byTime, 2025, nowMs);
        auto summary = account::buildCreditCardListSummary({in.card}, in.card, byTime, rates, in.now);
        benchmark::DoNotOptimize(statements);
        benchmark::DoNotOptimize(summary);
    }
}
BENCHMARK(cardOurs)->Name("cardStatementsAndSummary_20k_records/ours")->Unit(benchmark::kMillisecond);

void cardBaseline(benchmark::State& state)
{
    const CardInput& in = cardInput();
    for (auto _ : state)
        benchmark::DoNotOptimize(plainPass(in.records));
}
BENCHMARK(cardBaseline)->Name("cardStatementsAndSummary_20k_records/baseline")->Unit(benchmark::kMillisecond);

void fundOurs(benchmark::State& state)
{
    const CardInput& in = cardInput();
    for (auto _ : state) {
        auto items = account::calculateFundMonthlyStatements(QStringLiteral("CNY"), kCard, in.card.balanceMinor,
                                                             in.records, 2005, in.now);
        benchmark::DoNotOptimize(items);
    }
}
BENCHMARK(fundOurs)->Name("fundStatements_20k_records/ours")->Unit(benchmark::kMillisecond);

void fundBaseline(benchmark::State& state)
{
    const CardInput& in = cardInput();
    for (auto _ : state)
        benchmark::DoNotOptimize(plainPass(in.records));
}
BENCHMARK(fundBaseline)->Name("fundStatements_20k_records/baseline")->Unit(benchmark::kMillisecond);

} // namespace

ZM_BENCH_MAIN()
