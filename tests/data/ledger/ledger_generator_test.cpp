// The shared ledger generator: exact size, same rows from the same seed, and
// balances that agree with the records it wrote; the end time, and the plans
// (credit cards with billing settings, their purchases and repayments; loans,
// fixed deposits, savings plans, periodic rules, reminders and budgets), which
// leave the ordinary records as they are.
#include "data/db/tables/budget_table.h"
#include "data/db/tables/installment_table.h"
#include "data/db/tables/money_save_plan_table.h"
#include "data/db/tables/record_period_table.h"
#include "data/ledger/ledger_fixture.h"
#include "data/ledger/ledger_generator.h"
#include "domain/debt/loan_rules.h"
#include "domain/deposit/fixed_deposit.h"
#include "domain/ledger/asset_extra.h"
#include "support/local_time.h"

namespace zm::test {
using namespace zm::ledger;
namespace {

using LedgerGeneratorTest = LedgerFixture;

// Reads the file through a connection of its own, with no hooks, and turns records and then
// accounts into text. Both queries sort by id, so two files with equal rows give equal lists
// whatever order the rows were written in.
QStringList recordDump(const QString& path)
{
    db::Connection c(path, nullptr, nullptr);
    QStringList rows;
    for (const auto& r : c.selectRows(db::RecordsTable(), QStringLiteral("ORDER BY record_id")))
        rows << r.toString();
    for (const auto& a : c.selectRows(db::AssetsTable(), QStringLiteral("ORDER BY id")))
        rows << a.toString();
    return rows;
}

// Plans are not switched on here, so no credit limit sits in an initial amount and the two balance
// maps can be compared without exceptions.
TEST_F(LedgerGeneratorTest, WritesTheRequestedRecordsWithConsistentBalances)
{
    const auto result =
        ledger::generateLedger(conn, ledger::LedgerGeneratorOptions{.records = 800, .years = 2, .books = 2});
    EXPECT_EQ(result.records, 800);
    EXPECT_EQ(result.accounts, 50);
    EXPECT_EQ(result.books, 2);
    EXPECT_EQ(storedBalances(), recomputedBalances());
    // These kinds must each occur at least once in 800 records. The fee loop below would otherwise
    // pass without checking anything.
    for (RecordType type : {RecordType::expense, RecordType::income, RecordType::transfer, RecordType::fee,
                            RecordType::reimbursableExpense, RecordType::installmentPrincipal})
        EXPECT_FALSE(recordsOfType(recordTypeCode(type)).empty()) << recordTypeCode(type);
    // Every fee record belongs to a transfer; every refund names a parent that lists it.
    for (const auto& fee : recordsOfType(recordTypeCode(RecordType::fee)))
        EXPECT_EQ(record(RecordRelations::parse(fee.relInfo).transferFee()->tfobid)->type,
                  recordTypeCode(RecordType::transfer));
    // A refund is recognised by its negative amount. The assertion that some exist keeps the loop
    // from passing on an empty list.
    const auto refunds = conn.selectRows(db::RecordsTable(), QStringLiteral("WHERE money_minor < 0"));
    ASSERT_FALSE(refunds.empty());
    for (const auto& refund : refunds) {
        // The link is checked in both directions: the refund's origin id must lead to a stored
        // record, and that record's child ids must contain the refund.
        const auto parent = record(*RecordRelations::parse(refund.relInfo).refunds()->originId);
        ASSERT_TRUE(parent);
        EXPECT_TRUE(ledger::childIds(RecordRelations::parse(parent->relInfo)).contains(refund.recordId));
    }
}

// Two runs with the same options must match row for row, accounts included. The third run changes
// nothing but the seed and must differ, which shows that the seed really drives the rows.
TEST_F(LedgerGeneratorTest, SameSeedGivesTheSameFile)
{
    const QString a = dir.file(QStringLiteral("a.sqlite"));
    const QString b = dir.file(QStringLiteral("b.sqlite"));
    ledger::generateLedgerFile(a, ledger::LedgerGeneratorOptions{.records = 300});
    ledger::generateLedgerFile(b, ledger::LedgerGeneratorOptions{.records = 300});
    EXPECT_EQ(recordDump(a), recordDump(b));
    ledger::generateLedgerFile(b, ledger::LedgerGeneratorOptions{.records = 300, .seed = 7});
    EXPECT_NE(recordDump(a), recordDump(b));
}

// The end is the smaller of the day's last millisecond and now. With now at 09:30 on 17 December
// 2026, that same day gives 09:30, 31 March gives midnight of 1 April less one millisecond, and a
// day in 2027 gives now again.
TEST(LedgerGeneratorEnd, IsTheLastMillisecondOfTheDayButNeverLaterThanNow)
{
    const qint64 now = localMs(2026, 12, 17, 9, 30);
    EXPECT_EQ(ledger::generatorEndOf(QDate(2026, 12, 17), now), now);
    EXPECT_EQ(ledger::generatorEndOf(QDate(2026, 3, 31), now), localMs(2026, 4, 1) - 1);
    EXPECT_EQ(ledger::generatorEndOf(QDate(2027, 1, 1), now), now);
}

TEST_F(LedgerGeneratorTest, PlansAddBilledCardsWithoutChangingTheOrdinaryRecords)
{
    // The end falls early in a month; that month has records.
    const qint64 end = localMs(2026, 12, 3, 10);
    const ledger::LedgerGeneratorOptions plain{.records = 600, .years = 2, .endMs = end};
    // The second set of options is a copy, so the plans switch is the one difference between the
    // two files.
    ledger::LedgerGeneratorOptions withPlans = plain;
    withPlans.plans = true;
    const QString a = dir.file(QStringLiteral("a.sqlite"));
    const QString b = dir.file(QStringLiteral("b.sqlite"));
    const auto plainResult = ledger::generateLedgerFile(a, plain);
    const auto planResult = ledger::generateLedgerFile(b, withPlans);
    EXPECT_EQ(plainResult.creditCards, 0);
    EXPECT_EQ(planResult.creditCards, 1);
    // The ordinary ledger has 50 accounts, as the first test shows, and the card makes 51.
    EXPECT_EQ(planResult.accounts, 51);

    // Every ordinary record is there unchanged; the rest are the plans'.
    auto records = [](const QString& path) {
        db::Connection c(path, nullptr, nullptr);
        QStringList rows;
        for (const auto& r : c.selectRows(db::RecordsTable(), QStringLiteral("ORDER BY record_id")))
            rows << r.toString();
        return rows;
    };
    // The list is kept in a variable because the plain rows are struck out of it below. The repeat
    // run has to be compared before that happens.
    QStringList planRecords = records(b);
    const QString again = dir.file(QStringLiteral("again.sqlite"));
    ledger::generateLedgerFile(again, withPlans);
    EXPECT_EQ(records(again), planRecords); // the plans too come out the same
    // removeOne takes out a single match, so a row that occurred twice in the plain file would
    // have to occur twice here too. What remains must equal the difference between the two
    // reported record counts.
    for (const QString& row : records(a))
        EXPECT_TRUE(planRecords.removeOne(row)) << row.toStdString();
    EXPECT_EQ(planRecords.size(), planResult.records - plainResult.records);

    db::Connection c(b, nullptr, nullptr);
    EXPECT_LE(c.select(QStringLiteral("SELECT MAX(record_time) AS t FROM record")).front().intValue(u"t").value_or(0),
              end);
    // The span ends on 3 December, so a record at or after 1 December proves that the short last
    // month was not left empty.
    EXPECT_FALSE(
        c.select(QStringLiteral("SELECT 1 FROM record WHERE record_time >= ?1"), {localMs(2026, 12, 1)}).empty());

    const auto cards = c.selectRows(db::AssetsTable(), QStringLiteral("WHERE credit_info IS NOT NULL"));
    ASSERT_EQ(cards.size(), 1u);
    const db::Asset& card = cards.front();
    EXPECT_EQ(card.type, zm::ledger::kCreditAccountType);
    const CreditInfo info = CreditInfo::parse(card.creditInfo);
    // A bill day from 1 to 28 exists in each month of the year, February included.
    EXPECT_GE(info.billDay(), 1);
    EXPECT_LE(info.billDay(), 28);
    // The repayment day lies twenty days after the bill day, wrapped within 28. Bill day 5 gives
    // 24 % 28 + 1 = 25, and bill day 10 gives 29 % 28 + 1 = 2.
    EXPECT_EQ(info.repaymentDay(), (info.billDay() + 19) % 28 + 1);
    EXPECT_GE(card.initMoneyMinor, BigInt(2000000)); // the limit

    // Fifteen purchases a month over the twelve months up to the end, and
    // from the second month on a repayment of the month before's purchases.
    std::map<int, qint64> spent;
    // Both maps use the same month number as key, so a repayment can be looked up against the
    // month before it.
    std::map<int, qint64> repaid;
    // The sum starts from zero and not from the initial amount, because on this card the initial
    // amount holds the limit.
    BigInt net = 0;
    for (const auto& r :
         c.selectRows(db::RecordsTable(), QStringLiteral("WHERE asset_id = ?1 OR to_asset_id = ?1"), {card.id})) {
        const QDate day = QDateTime::fromMSecsSinceEpoch(r.recordTime).date();
        // Months are numbered without a gap at the new year: December 2025 is 24312 and January
        // 2026 is 24313. Subtracting 1 therefore gives the previous month in any case.
        const int month = day.year() * 12 + day.month();
        EXPECT_GE(r.recordTime, localMs(2026, 1, 1));
        EXPECT_LE(r.recordTime, end);
        if (recordTypeOf(r.type) == RecordType::expense) {
            spent[month] += storageMinor(r.moneyMinor);
            net -= r.moneyMinor;
        } else {
            // The query also matches records whose target is the card, so whatever is not a
            // purchase must be a transfer paying it off.
            ASSERT_EQ(recordTypeOf(r.type), RecordType::transfer);
            repaid[month] += storageMinor(r.moneyMinor);
            net += r.moneyMinor;
        }
        // The plan records are expected in the write journal as well, with exactly one command
        // naming each of them as its result.
        EXPECT_EQ(c.select(QStringLiteral("SELECT 1 FROM zm_write_command WHERE result_id = ?1"), {r.recordId}).size(),
                  1u);
    }
    // January to December 2026 makes twelve months of purchases. January has no earlier purchases
    // to pay off, which leaves eleven months with repayments.
    ASSERT_EQ(spent.size(), 12u);
    EXPECT_EQ(repaid.size(), 11u);
    for (const auto& [month, amount] : repaid)
        EXPECT_EQ(amount, spent.at(month - 1)) << month;
    // The balance is repayments less purchases, so what is still owed shows as a negative amount
    // and the limit plays no part.
    EXPECT_EQ(card.balanceMinor, net);
    // Counting by asset_id finds the purchases, 12 times 15 or 180. Repayments name the card as
    // their target and must not turn up in this count.
    EXPECT_EQ(c.select(QStringLiteral("SELECT COUNT(*) AS n FROM record WHERE asset_id = ?1"), {card.id})
                  .front()
                  .intValue(u"n"),
              std::optional<qint64>(12 * 15));
}

TEST_F(LedgerGeneratorTest, PlansWriteLoansDepositsSavingsRulesRemindersAndBudgetsThatAgreeWithTheirRecords)
{
    const qint64 end = localMs(2026, 12, 3, 10);
    const auto result = ledger::generateLedger(
        conn, ledger::LedgerGeneratorOptions{.records = 600, .years = 2, .endMs = end, .plans = true});
    EXPECT_EQ(result.loans, 1);
    EXPECT_EQ(result.fixedDeposits, 1);
    EXPECT_EQ(result.savingsPlans, 1);
    EXPECT_EQ(result.periodicRules, 4);
    EXPECT_EQ(result.reminders, 2);
    EXPECT_EQ(result.budgets, 48);
    EXPECT_LE(
        conn.select(QStringLiteral("SELECT MAX(record_time) AS t FROM record")).front().intValue(u"t").value_or(0),
        end);

    // Every account but the loans and the limit-carrying cards holds its
    // opening balance plus the effects of its records.
    std::map<qint64, qint64> stored = storedBalances();
    // The helper already leaves out loans. Cards are erased from both maps below because their
    // initial amount is the limit, which would make the recomputed balance too high.
    std::map<qint64, qint64> recomputed = recomputedBalances();
    for (const auto& card : conn.selectRows(db::AssetsTable(), QStringLiteral("WHERE credit_info IS NOT NULL"))) {
        stored.erase(card.id);
        recomputed.erase(card.id);
    }
    EXPECT_EQ(stored, recomputed);

    // The loan: bound to the first book, its balance what the loan rules make
    // of its principal and repayments.
    const auto loans = conn.selectRows(db::AssetsTable(), QStringLiteral("WHERE type = 4"));
    ASSERT_EQ(loans.size(), 1u);
    const db::Asset& loan = loans.front();
    EXPECT_EQ(loan.subType, 100);
    EXPECT_EQ(
        conn.select(QStringLiteral("SELECT 1 FROM asset_book WHERE asset_id = ?1 AND book_id = 1"), {loan.id}).size(),
        1u);
    // Borrowing and repayment records are summed apart. Interest may touch the loan account but
    // enters neither sum, so it does not lower the debt.
    BigInt principal = 0;
    BigInt repaid = 0;
    for (const auto& r : conn.selectRows(db::RecordsTable(),
                                         QStringLiteral("WHERE from_asset_id = ?1 OR to_asset_id = ?1"), {loan.id})) {
        if (recordTypeOf(r.type) == RecordType::borrowing)
            principal += r.moneyMinor;
        else if (recordTypeOf(r.type) == RecordType::repayment)
            repaid += r.moneyMinor;
        else
            EXPECT_EQ(recordTypeOf(r.type), RecordType::loanInterest);
    }
    EXPECT_EQ(debt::LoanInfo::parse(loan.loanInfo).totalDebtMoneyMinor, principal);
    EXPECT_GT(repaid, BigInt(0));
    // The balance is the debt still open, as a positive amount. A principal of 1000 with 300
    // repaid leaves 700 and status 0; once 1000 is repaid the balance is 0 and the status 2.
    EXPECT_EQ(loan.balanceMinor, principal - repaid);
    EXPECT_EQ(loan.status, repaid >= principal ? 2 : 0);

    // The deposit names its transfer (and, when due, its interest record).
    const auto hosts = conn.selectRows(db::AssetsTable(), QStringLiteral("WHERE fixed_deposit_info IS NOT NULL"));
    ASSERT_EQ(hosts.size(), 1u);
    const QList<deposit::FixedDepositItem> deposits = deposit::decodeFixedDepositList(hosts.front().fixedDepositInfo);
    ASSERT_EQ(deposits.size(), 1);
    const deposit::FixedDepositItem& deposit = deposits.front();
    // The deposit lives inside its host account's row as encoded text, so the link to the transfer
    // is a record id that has to be looked up.
    const auto transfer = record(*deposit.transferRecordId);
    ASSERT_TRUE(transfer);
    EXPECT_EQ(transfer->toAssetId, hosts.front().id);
    EXPECT_EQ(transfer->moneyMinor, deposit.moneyMinor);
    // Status 1 must hold exactly when the due date is not past the end of the span. The income
    // record is read under that condition alone, since a running deposit need not have one.
    EXPECT_EQ(deposit.status == 1, deposit.dueDate <= end);
    if (deposit.status == 1) {
        EXPECT_EQ(record(*deposit.incomeRecordId)->moneyMinor, deposit.expectedIncomeMinor);
    }

    // The savings plan's saved amount is the sum of its deposits, each with its transfer.
    const auto plans = conn.selectRows(db::MoneySavePlansTable());
    ASSERT_EQ(plans.size(), 1u);
    BigInt saved = 0;
    for (const auto& d :
         conn.selectRows(db::MoneySavePlanRecordsTable(), QStringLiteral("WHERE plan_id = ?1"), {plans.front().id})) {
        saved += d.recordMoneyMinor;
        // The id is asserted before it is dereferenced on the next line, so a deposit without a
        // transfer stops the test with a clear failure.
        ASSERT_TRUE(d.recordId);
        EXPECT_EQ(record(*d.recordId)->moneyMinor, d.recordMoneyMinor);
    }
    EXPECT_EQ(plans.front().savedMoneyMinor, saved);
    // The twelve deposits together come to twelve times the plan's start amount. December counts
    // although the span ends on its third day.
    EXPECT_EQ(saved, plans.front().startMoneyMinor * 12); // January to December

    // Each periodic rule generated one record a month from December 2025 on.
    for (const auto& rule : conn.selectRows(db::RecordPeriodsTable())) {
        const auto generated = conn.selectRows(db::RecordsTable(), QStringLiteral("WHERE period_id = ?1"), {rule.id});
        // The counter on the rule must equal the number of records that carry its id.
        EXPECT_EQ(qint64(generated.size()), rule.periodAddTimes) << rule.remark.toStdString();
        // December 2025 to November 2026 gives twelve records. A thirteenth appears when the
        // rule's day in December 2026 falls no later than the end on the 3rd.
        EXPECT_GE(rule.periodAddTimes, 12) << rule.remark.toStdString();
        EXPECT_LE(rule.periodAddTimes, 13) << rule.remark.toStdString();
    }

    // Twelve monthly sections, each with a total budget above its category budgets.
    const auto budgets = conn.selectRows(db::BudgetsTable(), QStringLiteral("ORDER BY id"));
    // A set reduces the budget rows to their distinct months. Section names have no leading zero,
    // so January is 2026-1 and not 2026-01.
    QSet<QString> sections;
    for (const auto& b : budgets)
        sections.insert(b.section);
    EXPECT_EQ(sections.size(), 12);
    EXPECT_TRUE(sections.contains(QStringLiteral("2026-12")));
    EXPECT_TRUE(sections.contains(QStringLiteral("2026-1")));
}

TEST_F(LedgerGeneratorTest, InstalmentPlansStartAndEndInsideTheSpanOfEveryLength)
{
    // Shorter spans than the plans' thirteen months once drew a start date
    // from an empty range (any 64-bit value).
    const qint64 end = localMs(2026, 6, 15, 10);
    // Each length gets its own file, and the trace names the length when a check fails.
    for (const int years : {1, 2, 5}) {
        SCOPED_TRACE(years);
        const QString file = dir.file(QStringLiteral("span-%1.sqlite").arg(years));
        ledger::generateLedgerFile(file, ledger::LedgerGeneratorOptions{.records = 200, .years = years, .endMs = end});
        db::Connection c(file, nullptr, nullptr);
        // A year counts as 365 days, without leap days. The LL suffix makes the product 64-bit,
        // which it needs: five years are 157,680,000,000 milliseconds, far beyond 32 bits.
        const qint64 spanStart = end - years * 365LL * 24 * 3600 * 1000;
        const auto plans = c.selectRows(db::InstallmentsTable(), QString());
        // The number of plans does not depend on the length of the span, so even one year must
        // hold all four.
        ASSERT_EQ(plans.size(), 4u);
        for (const auto& plan : plans) {
            EXPECT_GE(plan.startDate, spanStart);
            EXPECT_LE(plan.startDate, end);
            EXPECT_GE(plan.periods, 1);
        }
        const auto bounds =
            c.select(QStringLiteral("SELECT MIN(record_time) AS lo, MAX(record_time) AS hi, COUNT(*) AS n "
                                    "FROM record WHERE installment IS NOT NULL"))
                .front();
        // The count is needed beside the bounds. With no matching row MAX is NULL, value_or turns
        // it into 0, and the upper bound would pass on its own.
        EXPECT_GT(bounds.intValue(u"n").value_or(0), 0);
        EXPECT_GE(bounds.intValue(u"lo").value_or(0), spanStart);
        EXPECT_LE(bounds.intValue(u"hi").value_or(0), end);
    }
}

} // namespace
} // namespace zm::test
