// The statements of a year looked up by period (records searched by time)
// against the plain rule that scans every record for every period of every
// year the card has records in, on a generated card ledger: every record
// type, refunds and linked reimbursements, records before the first and
// after the last period, in stored order and shuffled, for several billing
// settings and selected years, one year at a time and two together.
#include "domain/installment/credit_cycle.h"

#include "support/local_time.h"

#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

using namespace zm;
using namespace zm::installment;
using zm::test::localMs;

namespace {

constexpr qint64 kLedgerCard = 10;
constexpr qint64 kLedgerBank = 20;

// The straightforward rule: every period from the year before the oldest
// record (or the selected or present year) to the year after the later of
// the selected and present year, each summed over all records.
std::vector<CreditStatementItem> scanEveryPeriod(const BigInt& balance, const ledger::CreditInfo& info,
                                                 std::span<const ledger::LedgerEntry> records, int selectedYear,
                                                 qint64 nowMs)
{
    const int billDay = int(info.billDay());
    QHash<QString, const ledger::LedgerEntry*> index;
    const int nowYear = QDateTime::fromMSecsSinceEpoch(nowMs).date().year();
    int firstYear = std::min(selectedYear, nowYear);
    for (const ledger::LedgerEntry& r : records) {
        index.insert(r.recordId, &r);
        firstYear = std::min(firstYear, QDateTime::fromMSecsSinceEpoch(r.recordTime).date().year());
    }
    const int lastYear = std::max(selectedYear, nowYear);
    std::vector<std::pair<CreditStatementPeriod, CreditPeriodAmounts>> entries;
    for (int y = firstYear - 1; y <= lastYear + 1; ++y) {
        for (int m = 1; m <= 12; ++m) {
            CreditStatementPeriod p = computePeriod(billDay, info.billDayCounted(), m, info.repaymentAfterBillDay(),
                                                    int(info.repaymentDay()), int(info.repaymentDayEnd()), y);
            CreditPeriodAmounts a = calculatePeriodStatement(kLedgerCard, p, index, records);
            entries.emplace_back(std::move(p), std::move(a));
        }
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return a.first.statementDate > b.first.statementDate; });
    BigInt debt = balance < 0 ? BigInt(-balance) : BigInt(0);
    std::vector<CreditStatementItem> items;
    for (auto& [period, amounts] : entries) {
        const BigInt remaining = debt < amounts.statementAmount ? debt : amounts.statementAmount;
        debt -= remaining;
        if (period.statementDate.year() != selectedYear)
            continue;
        CreditStatementItem item;
        item.period = period;
        item.statementAmount = amounts.statementAmount;
        item.installmentAmount = amounts.installmentAmount;
        item.remaining = remaining;
        item.paid = amounts.statementAmount - remaining;
        item.billCount = amounts.billCount;
        item.isIssued = period.isIssued(nowMs);
        items.push_back(std::move(item));
    }
    std::stable_sort(items.begin(), items.end(),
                     [](const auto& a, const auto& b) { return a.period.month > b.period.month; });
    return items;
}

// About 1,500 records of the card from 2019 to 2026, newest first.
std::vector<ledger::LedgerEntry> generatedCardLedger()
{
    QRandomGenerator rng(39);
    const qint64 start = localMs(2019, 1, 1, 0);
    const qint64 end = localMs(2026, 12, 31, 23);
    std::vector<ledger::LedgerEntry> records;
    for (int i = 0; i < 1500; ++i) {
        ledger::LedgerEntry r;
        r.recordId = QStringLiteral("g%1").arg(i);
        // Whole days at midnight now and then, to hit period boundaries.
        qint64 t = start + qint64(rng.bounded(double(end - start)));
        if (i % 7 == 0)
            t = QDateTime(QDateTime::fromMSecsSinceEpoch(t).date(), QTime(0, 0)).toMSecsSinceEpoch();
        if (i % 11 == 0)
            t = QDateTime(QDateTime::fromMSecsSinceEpoch(t).date(), QTime(23, 59, 59, 999)).toMSecsSinceEpoch();
        r.recordTime = t;
        r.type = ledger::recordTypeOf(int(rng.bounded(18)));
        r.subType = rng.bounded(2) == 0 ? ledger::RecordSubType::outgoing : ledger::RecordSubType::incoming;
        r.moneyMinor = 100 + rng.bounded(50000);
        r.assetId = kLedgerCard;
        r.fromAssetId = kLedgerCard;
        if (r.type == ledger::RecordType::transfer && rng.bounded(2) == 0) {
            r.fromAssetId = kLedgerBank;
            r.toAssetId = kLedgerCard;
        } else if (r.type == ledger::RecordType::borrowing || r.type == ledger::RecordType::collection) {
            r.fromAssetId = rng.bounded(2) == 0 ? kLedgerCard : kLedgerBank;
            r.toAssetId = r.fromAssetId == kLedgerCard ? kLedgerBank : kLedgerCard;
        }
        if (r.type == ledger::RecordType::balanceAdjustment && rng.bounded(2) == 0)
            r.moneyMinor = -r.moneyMinor;
        records.push_back(std::move(r));
    }
    // A refund of an earlier expense and a reimbursable expense with a
    // linked reimbursement, both among the card's records.
    records[0].type = ledger::RecordType::expense;
    records[1].type = ledger::RecordType::income;
    records[1].moneyMinor = -1200;
    records[1].relations = ledger::RecordRelations::parse(QStringLiteral(R"({"lrefundi":{"rfobid":"g0"}})"));
    records[2].type = ledger::RecordType::reimbursableExpense;
    records[2].relations =
        ledger::RecordRelations::parse(QStringLiteral(R"({"lreimbursei":{"ribinfo":[{"lbid":"g3","lbm":"800"}]}})"));
    records[3].type = ledger::RecordType::reimbursementReceipt;
    std::stable_sort(records.begin(), records.end(), [](const ledger::LedgerEntry& a, const ledger::LedgerEntry& b) {
        return a.recordTime > b.recordTime;
    });
    return records;
}

void expectSameStatements(const std::vector<CreditStatementItem>& got, const std::vector<CreditStatementItem>& want,
                          const std::string& where)
{
    ASSERT_EQ(got.size(), want.size()) << where;
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(where + " month " + std::to_string(want[i].period.month));
        EXPECT_EQ(got[i].period, want[i].period);
        EXPECT_EQ(got[i].statementAmount, want[i].statementAmount);
        EXPECT_EQ(got[i].installmentAmount, want[i].installmentAmount);
        EXPECT_EQ(got[i].remaining, want[i].remaining);
        EXPECT_EQ(got[i].paid, want[i].paid);
        EXPECT_EQ(got[i].billCount, want[i].billCount);
        EXPECT_EQ(got[i].isIssued, want[i].isIssued);
    }
}

} // namespace

TEST(CreditStatementsSearch, GivesTheStatementsOfTheFullScanOnAGeneratedLedger)
{
    const test::ScopedTimeZone zone("Europe/Berlin"); // with daylight saving
    const std::vector<ledger::LedgerEntry> stored = generatedCardLedger();
    std::vector<ledger::LedgerEntry> shuffled = stored;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
    const qint64 now = localMs(2025, 6, 15, 10);
    const char* settings[] = {
        R"({"bill_day":5,"repayment_day":25})",
        R"({"bill_day":1,"bill_day_count":false,"repayment_day":20})",
        R"({"bill_day":-2,"bill_day_count":true,"repayment_day":-2})",
        R"({"bill_day":30,"bill_day_count":false,"repayment_day":18,"repayment_day_end":20,"repayment_day_after_bd":true})",
        R"({"bill_day":28,"repayment_day":3,"repayment_day_end":6})",
        R"({"bill_day":15,"repayment_day":-1})",
    };
    const qint64 balances[] = {-2345678, 0, 50000};
    for (const char* json : settings) {
        const ledger::CreditInfo info = ledger::CreditInfo::parse(QString::fromUtf8(json));
        for (const qint64 balance : balances) {
            for (const int year : {2017, 2019, 2022, 2025, 2026, 2028}) {
                const std::string where =
                    std::string(json) + " balance " + std::to_string(balance) + " year " + std::to_string(year);
                const auto want = scanEveryPeriod(balance, info, stored, year, now);
                expectSameStatements(calculateCreditStatements(balance, kLedgerCard, info, stored, year, now), want,
                                     where);
                expectSameStatements(calculateCreditStatements(balance, kLedgerCard, info, shuffled, year, now), want,
                                     where + " shuffled");
                // Two years from one spread: each year as on its own.
                auto both = scanEveryPeriod(balance, info, stored, year - 1, now);
                for (auto& item : want)
                    both.push_back(item);
                expectSameStatements(
                    calculateCreditStatementsOfYears(balance, kLedgerCard, info, stored, year - 1, year, now), both,
                    where + " with the year before");
            }
        }
    }
}

TEST(CreditStatementsSearch, OneSharedSearchServesEverySettingYearAndBalance)
{
    // One searchable list per record order, reused by every computation: the
    // periods it remembers from one computation must never leak into another
    // card setting, and a remembered period gives the same sums again.
    const test::ScopedTimeZone zone("Europe/Berlin");
    const std::vector<ledger::LedgerEntry> stored = generatedCardLedger();
    std::vector<ledger::LedgerEntry> shuffled = stored;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(11));
    const RecordsByTime storedSearch(stored);
    const RecordsByTime shuffledSearch(shuffled);
    const qint64 now = localMs(2025, 6, 15, 10);
    const char* settings[] = {
        R"({"bill_day":5,"repayment_day":25})",
        R"({"bill_day":5,"bill_day_count":false,"repayment_day":25})",
        R"({"bill_day":-2,"bill_day_count":true,"repayment_day":-2})",
    };
    for (int round = 0; round < 2; ++round) {
        for (const char* json : settings) {
            const ledger::CreditInfo info = ledger::CreditInfo::parse(QString::fromUtf8(json));
            for (const qint64 balance : {qint64(-2345678), qint64(0)}) {
                for (const int year : {2019, 2025, 2026}) {
                    const std::string where = std::string(json) + " round " + std::to_string(round) + " balance "
                        + std::to_string(balance) + " year " + std::to_string(year);
                    const auto want = scanEveryPeriod(balance, info, stored, year, now);
                    expectSameStatements(calculateCreditStatements(balance, kLedgerCard, info, storedSearch, year, now),
                                         want, where);
                    expectSameStatements(
                        calculateCreditStatements(balance, kLedgerCard, info, shuffledSearch, year, now), want,
                        where + " shuffled");
                }
            }
        }
    }
}
