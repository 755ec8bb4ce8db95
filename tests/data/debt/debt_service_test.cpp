// The debt service's commands on a real ledger file: books, amounts and
// snapshots of the records it writes, the funding accounts' balances, the
// loan's recompute, manual settlement, refusals in order, and the journal.
#include "data/debt/debt_service.h"

#include "data/debt/loan_balance.h"
#include "domain/debt/loan_rules.h"
#include "domain/ledger/record_extra.h"
#include "support/failure_expect.h"
#include "support/ledger_builder.h"
#include "support/local_time.h"
#include "support/unpickable_inputs.h"

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::debt;
namespace {

// This is midnight only in the zone the fixture sets. In UTC the same value is 2025-12-31 16:00,
// so the date rules these tests meet depend on that zone being in force.
constexpr qint64 kDebtStart = 1767196800000; // 2026-01-01 00:00 in Shanghai

// Each test gets a new instance with its own temporary ledger, so ids, balances and row counts
// start afresh. Setup goes through the builder, loan commands go through run(), and the other
// helpers read the tables directly, so the checks see the stored rows rather than what the service
// reports.
class DebtServiceTest : public ::testing::Test {
public:
    // Members are built in this order and destroyed in reverse. The zone is set before the ledger
    // is opened, and the connection is closed before the directory that holds its file goes away.
    ScopedTimeZone zone{"Asia/Shanghai"};
    TempDir dir;
    std::unique_ptr<db::Connection> conn = openLedgerFile(dir.file(QStringLiteral("ledger.db")));
    LedgerBuilder b{*conn};
    // Numbers the command ids that run() makes up. One test also uses it to keep its account names
    // apart.
    int seq = 0;

    // Runs one command with the fixed builder time as its clock and returns the result as text.
    // Without an explicit id, each call gets a new one, so two equal commands both take effect.
    // Pass an id only to test replay.
    QString run(const Command& command, std::optional<QString> id = std::nullopt)
    {
        // The argument of value_or is evaluated even when an id is given, so seq grows by one on
        // every call.
        return runCommandIn(*conn, kBuilderNow, id.value_or(QStringLiteral("debt-test-%1").arg(++seq)), command);
    }

    // Builds a valid draft that a test then changes in one place. A funding id of -1 means that no
    // account is moved. Without a currency the principal is in CNY and d.currency stays unset, so
    // the draft itself names none.
    DebtDraft draft(qint64 subType, qint64 principalMinor, qint64 funding = -1,
                    std::optional<QString> currency = std::nullopt)
    {
        DebtDraft d;
        d.subType = subType;
        d.name = QStringLiteral("张三");
        d.principal = Money::minor(principalMinor, currency.value_or(QStringLiteral("CNY")));
        d.startDateMs = kDebtStart;
        d.fundingAccountId = funding;
        d.currency = currency;
        return d;
    }
    // A create command returns the new loan's account id as text. toLongLong() gives 0 for text
    // that is not a number, so a bad result shows up in the later reads.
    qint64 create(const DebtDraft& d) { return run(DebtService::createDebtCommand(d)).toLongLong(); }

    // Dates the repayment exactly one day (86400000 ms) after the loan starts. All repayments
    // built here therefore share one instant unless the test changes recordTimeMs.
    DebtRepayment repayment(qint64 loan, qint64 principal, qint64 interest, qint64 funding = -1)
    {
        DebtRepayment r;
        r.debtId = loan;
        r.principal = Money::minor(principal);
        r.interest = Money::minor(interest);
        r.fundingAccountId = funding;
        r.recordTimeMs = kDebtStart + 86400000;
        return r;
    }

    // The row must exist, because front() on an empty result is undefined. To check that an
    // account is gone, use count() instead.
    db::Asset asset(qint64 id)
    {
        return conn->selectRows(db::AssetsTable(), QStringLiteral("WHERE id = ?1"), {id}).front();
    }
    qint64 balance(qint64 id) { return qint64(asset(id).balanceMinor); }
    // Finds the loan on either side of a record, since the direction depends on the kind of loan
    // and record. Interest records are included. Only record_time orders the rows, so records with
    // equal times have no fixed order here.
    std::vector<db::LedgerRecord> recordsOf(qint64 loan)
    {
        return conn->selectRows(db::RecordsTable(),
                                QStringLiteral("WHERE from_asset_id = ?1 OR to_asset_id = ?1 ORDER BY record_time"),
                                {loan});
    }
    db::LedgerRecord recordById(const QString& id)
    {
        return conn->selectRows(db::RecordsTable(), QStringLiteral("WHERE record_id = ?1"), {id}).front();
    }
    QList<qint64> booksOf(qint64 loan)
    {
        QList<qint64> out;
        // Ordering by rowid gives the order in which the bindings were inserted, which lets a test
        // check the order of the books as well as their set.
        conn->forEachRow(QStringLiteral("SELECT book_id FROM asset_book WHERE asset_id = ?1 ORDER BY rowid"), {loan},
                         [&](const db::RowCursor& row) { out << row.integer(0); });
        return out;
    }
    // The argument is pasted into the SQL after FROM, so it may carry a condition, as in "asset
    // WHERE id = 5".
    qint64 count(const QString& table)
    {
        qint64 n = 0;
        conn->forEachRow(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table), {},
                         [&](const db::RowCursor& row) { n = row.integer(0); });
        return n;
    }
    // Gives nullopt when the record carries no currency snapshot, so a test has to assert that
    // there is one before reading its fields.
    static std::optional<ledger::CurrencySnapshot> snapshotOf(const db::LedgerRecord& r)
    {
        return ledger::RecordExtra::parse(r.extraInfo).currency();
    }
};

// Covers three sources of a loan's books: an explicit list, the single bookId used when the list
// is empty, and an edit.
TEST_F(DebtServiceTest, CreateBindsTheChosenBooksOnceAndBooksTheRecordInTheFirst)
{
    const qint64 two = b.book(QStringLiteral("二"));
    const qint64 three = b.book(QStringLiteral("三"));
    DebtDraft d = draft(ledger::kLoanSubTypeLent, 10000);
    // The repeated book is dropped and the first mention keeps its place: {three, two, three} is
    // stored as {three, two}. The order matters, because the principal record goes into the first
    // book.
    d.bookIds = {three, two, three};
    const qint64 loan = create(d);
    EXPECT_EQ(booksOf(loan), (QList<qint64>{three, two}));
    EXPECT_EQ(recordsOf(loan).front().accountBookId, three);

    DebtDraft fallback = draft(ledger::kLoanSubTypeLent, 10000);
    fallback.bookId = two;
    const qint64 second = create(fallback);
    EXPECT_EQ(booksOf(second), (QList<qint64>{two}));

    // This edit replaces the binding instead of keeping it: the loan moves from book two to the
    // default book alone.
    DebtEdit edit{second, QStringLiteral("李四"), kDebtStart, -1, true, QString(), {}};
    run(DebtService::updateDebtCommand(edit));
    EXPECT_EQ(booksOf(second), (QList<qint64>{ledger::kDefaultBookId}));
    EXPECT_EQ(asset(second).name, QStringLiteral("李四"));
}

// Borrowed money flows from the loan account to the funding account, so both balances rise: cash
// goes from 5000 to 105000 while the loan owes 100000.
TEST_F(DebtServiceTest, BorrowedLoanFundedInItsCurrencyMovesTheFundingAccount)
{
    const qint64 cash = b.account(QStringLiteral("现金"), 5000);
    const qint64 loan = create(draft(ledger::kLoanSubTypeBorrowed, 100000, cash));
    EXPECT_EQ(balance(cash), 105000);
    const auto records = recordsOf(loan);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].type, ledger::recordTypeCode(ledger::RecordType::borrowing));
    EXPECT_EQ(records[0].fromAssetId, loan);
    EXPECT_EQ(records[0].toAssetId, cash);
    // Loan, funding account and base currency are all CNY and there is no discount, so the record
    // carries no extra data at all.
    EXPECT_FALSE(records[0].extraInfo.has_value());
    // The principal record is stamped 1 ms after the chosen date. Interest gets 2 ms, which keeps
    // principal ahead of interest when both fall on the same date.
    EXPECT_EQ(records[0].recordTime, kDebtStart + 1);
    const db::Asset account = asset(loan);
    EXPECT_EQ(qint64(account.balanceMinor), 100000);
    EXPECT_EQ(account.status, ledger::kAccountActive);
    EXPECT_EQ(account.isEffectiveAsset, 0);
    EXPECT_EQ(LoanInfo::parse(account.loanInfo).totalDebtMoneyMinor, BigInt(100000));
}

// Even when no account is moved, a loan in a foreign currency needs a snapshot, because its amount
// in the base currency cannot be read from moneyMinor.
TEST_F(DebtServiceTest, ForeignLoanWithoutFundingCarriesItsBaseAmount)
{
    // The rate is the number of USD for one CNY, so a conversion to the base currency divides by
    // it.
    b.currency(QStringLiteral("USD"), QStringLiteral("0.14"));
    const qint64 loan = create(draft(ledger::kLoanSubTypeLent, 10000, -1, QStringLiteral("USD")));
    const db::LedgerRecord r = recordsOf(loan).front();
    EXPECT_EQ(qint64(r.moneyMinor), 10000);
    const auto s = snapshotOf(r);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->sourceCurrency, QStringLiteral("USD"));
    EXPECT_EQ(s->sourceMinor, BigInt(10000));
    EXPECT_EQ(s->accountCurrency, QStringLiteral("USD"));
    EXPECT_EQ(s->accountMinor, BigInt(10000));
    EXPECT_EQ(s->baseCurrency, QStringLiteral("CNY"));
    // 10000 / 0.14 = 71428.57, rounded to the nearest minor unit: 71429.
    EXPECT_EQ(s->baseMinor, BigInt(71429));
    EXPECT_EQ(asset(loan).currency, QStringLiteral("USD"));
}

// A discount splits one repayment into two amounts: the loan falls by the full principal, while
// the funding account pays the principal less the discount.
TEST_F(DebtServiceTest, RepaymentWithDiscountTakesOnlyTheNetFromTheFundingAccount)
{
    const qint64 cash = b.account(QStringLiteral("现金"), 50000);
    const qint64 loan = create(draft(ledger::kLoanSubTypeBorrowed, 30000, cash));
    // Cash holds 50000 + 30000 = 80000 here, since the borrowed principal has already arrived.
    const qint64 before = balance(cash);
    DebtRepayment r = repayment(loan, 10000, 0, cash);
    r.discount = Money::minor(2000);
    const QString id = run(DebtService::recordRepaymentCommand(r));
    const db::LedgerRecord rec = recordById(id);
    EXPECT_EQ(rec.type, ledger::recordTypeCode(ledger::RecordType::repayment));
    // The record's own amount is the net, 10000 - 2000 = 8000. The discount is kept beside it, so
    // the two together give back the principal that was settled.
    EXPECT_EQ(qint64(rec.moneyMinor), 8000);
    EXPECT_EQ(rec.discountMinor, BigInt(2000));
    const auto s = snapshotOf(rec);
    ASSERT_TRUE(s);
    // The source amount stays gross, while the account and base amounts are net. Code that reads a
    // snapshot must not mix the two.
    EXPECT_EQ(s->sourceMinor, BigInt(10000));
    EXPECT_EQ(s->accountMinor, BigInt(8000));
    EXPECT_EQ(s->baseMinor, BigInt(8000));
    EXPECT_EQ(s->discountAccountMinor, BigInt(2000));
    EXPECT_EQ(s->discountBaseMinor, BigInt(2000));
    EXPECT_EQ(balance(cash), before - 8000);
    // The loan drops by the gross 10000, from 30000 to 20000. Using the net amount would leave
    // 22000 owed.
    EXPECT_EQ(balance(loan), 20000);

    DebtRepayment over = repayment(loan, 10000, 0, cash);
    // The limit is the principal of this repayment (10000), not the 20000 still owed on the loan,
    // so a discount of 15000 is refused.
    over.discount = Money::minor(15000);
    EXPECT_FAILURE(run(DebtService::recordRepaymentCommand(over)), validation, "优惠金额不能大于应付本金金额");
}

// A discount needs a borrowed loan, a principal part and a funding account. Each of the first
// three cases breaks one of these conditions and keeps the other two.
TEST_F(DebtServiceTest, DiscountRefusals)
{
    const qint64 cash = b.account(QStringLiteral("现金"), 50000);
    const qint64 borrowed = create(draft(ledger::kLoanSubTypeBorrowed, 30000, cash));
    const qint64 lent = create(draft(ledger::kLoanSubTypeLent, 30000, cash));
    struct Case {
        const char* name;
        DebtRepayment repayment;
        QString message;
    };
    // Takes the repayment by value, so each case gets its own copy with a discount of 100.
    auto withDiscount = [](DebtRepayment r) {
        r.discount = Money::minor(100);
        return r;
    };
    const std::vector<Case> cases = {
        {"lent loan", withDiscount(repayment(lent, 1000, 0, cash)), "仅归还借入债务本金支持填写还款优惠"},
        {"interest only", withDiscount(repayment(borrowed, 0, 1000, cash)), "仅归还借入债务本金支持填写还款优惠"},
        {"no funding account", withDiscount(repayment(borrowed, 1000, 0)), "填写还款优惠时须选择扣款资金账户"},
        {"both zero", repayment(borrowed, 0, 0, cash), "本金与利息不能同时为 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectFailure([&] { run(DebtService::recordRepaymentCommand(c.repayment)); }, FailureCode::validation,
                      c.message);
    }
}

// Interest is separate from principal: it can still be recorded on a settled loan, and it never
// lowers what is owed.
TEST_F(DebtServiceTest, InterestAloneOnASettledLoanAndRepaymentWithInterest)
{
    const qint64 cash = b.account(QStringLiteral("现金"), 50000);
    const qint64 loan = create(draft(ledger::kLoanSubTypeBorrowed, 10000, cash));
    run(DebtService::settleDebtCommand(loan));
    // With no principal part, the only record written is the interest, so the id returned is the
    // interest record's. When both parts are present, the principal record's id is returned.
    const QString interestId = run(DebtService::recordRepaymentCommand(repayment(loan, 0, 500, cash)));
    const db::LedgerRecord interest = recordById(interestId);
    EXPECT_EQ(interest.type, ledger::recordTypeCode(ledger::RecordType::loanInterest));
    EXPECT_EQ(interest.subType, ledger::RecordSubType::outgoing);
    // Interest keeps its 2 ms offset even when no principal record is written beside it.
    EXPECT_EQ(interest.recordTime, kDebtStart + 86400000 + 2);
    EXPECT_EQ(asset(loan).status, ledger::kAccountSettled);
    // The two records are the borrowing and the interest. Manual settlement changes the account
    // but adds no record of its own.
    EXPECT_EQ(recordsOf(loan).size(), 2u);

    const qint64 open = create(draft(ledger::kLoanSubTypeBorrowed, 10000, cash));
    const QString id = run(DebtService::recordRepaymentCommand(repayment(open, 3000, 500, cash)));
    const auto records = recordsOf(open);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[1].recordId, id);
    EXPECT_EQ(records[1].recordTime, kDebtStart + 86400000 + 1);
    EXPECT_EQ(records[2].type, ledger::recordTypeCode(ledger::RecordType::loanInterest));
    EXPECT_EQ(records[2].recordTime, kDebtStart + 86400000 + 2);
    // 10000 - 3000 = 7000: the interest of 500 does not count towards the principal.
    EXPECT_EQ(balance(open), 7000);
}

// Manual settlement is a flag kept in the loan info beside the records. While it is set, the
// balance shows 0 and principal changes are refused. Reopening clears it and brings back the
// balance the records give.
TEST_F(DebtServiceTest, ManualSettlementKeepsTheSnapshotUntilReopened)
{
    const qint64 loan = create(draft(ledger::kLoanSubTypeLent, 25000));
    run(DebtService::settleDebtCommand(loan));
    db::Asset settled = asset(loan);
    EXPECT_EQ(qint64(settled.balanceMinor), 0);
    EXPECT_EQ(settled.status, ledger::kAccountSettled);
    const LoanInfo info = LoanInfo::parse(settled.loanInfo);
    EXPECT_TRUE(info.manualSettled);
    EXPECT_EQ(info.settledSnapshotMinor, BigInt(25000));
    EXPECT_EQ(info.settledCurrencyCode, QStringLiteral("CNY"));
    // Pins the stored text itself: the amount is written as a quoted string, not as a JSON number.
    // Parsing alone would not notice a change of that form.
    EXPECT_NE(settled.loanInfo->indexOf(QStringLiteral("\"sb\":\"25000\"")), -1);

    // The same addition is used twice: refused while the loan is settled, then accepted once it is
    // open.
    DebtPrincipalAddition more{loan, Money::minor(1000), ledger::kDefaultBookId, -1, kDebtStart, QString()};
    EXPECT_FAILURE(run(DebtService::addPrincipalCommand(more)), validation, "该借贷已结清，请先重新开启后再追加本金");
    EXPECT_FAILURE(run(DebtService::recordRepaymentCommand(repayment(loan, 100, 0))), validation,
                   "该借贷已结清，请先重新开启后再记录本金收还");
    // Recalibration must respect the manual flag. The records still give 25000 owed, so a
    // recompute from them alone would open the loan again.
    run(DebtService::recalibrateDebtCommand(loan));
    EXPECT_EQ(asset(loan).status, ledger::kAccountSettled);

    run(DebtService::reopenDebtCommand(loan));
    EXPECT_EQ(asset(loan).status, ledger::kAccountActive);
    EXPECT_EQ(balance(loan), 25000);
    run(DebtService::addPrincipalCommand(more));
    // 25000 restored by reopening plus the 1000 added gives 26000, so the addition refused earlier
    // left nothing behind.
    EXPECT_EQ(balance(loan), 26000);
}

// A loan can also be settled because its records leave nothing owed. Reopening clears only the
// manual flag, and the recompute that follows settles this loan again at 0.
TEST_F(DebtServiceTest, ReopenOfAFullyRepaidLoanLeavesItSettledByItsRecords)
{
    const qint64 loan = create(draft(ledger::kLoanSubTypeBorrowed, 10000));
    run(DebtService::recordRepaymentCommand(repayment(loan, 10000, 0)));
    EXPECT_EQ(asset(loan).status, ledger::kAccountSettled);
    run(DebtService::reopenDebtCommand(loan));
    EXPECT_EQ(asset(loan).status, ledger::kAccountSettled);
    EXPECT_FALSE(LoanInfo::parse(asset(loan).loanInfo).manualSettled);
}

// The service books whatever principal it is given: below the remaining
// principal the loan stays open, at it the loan settles, and above it the
// whole amount is still booked (the screen asks first), the loan settles at
// 0 and its position keeps the excess as a negative balance.
TEST_F(DebtServiceTest, RepaymentsBelowAtAndAboveTheRemainingPrincipalAreBookedInFull)
{
    struct Case {
        const char* name;
        qint64 subType;
        // The principal repaid, in minor units. No case has interest or a discount, so the funding
        // account moves by exactly this amount.
        qint64 principal;
        // The balance stored on the loan account, which stops at 0. The uncapped value is checked
        // separately, in the currency position.
        qint64 balanceAfter;
        qint64 statusAfter;
    };
    constexpr qint64 owed = 587269;
    const Case cases[] = {
        {"borrowed, below", ledger::kLoanSubTypeBorrowed, 500000, 87269, ledger::kAccountActive},
        {"borrowed, one cent below", ledger::kLoanSubTypeBorrowed, owed - 1, 1, ledger::kAccountActive},
        {"borrowed, at", ledger::kLoanSubTypeBorrowed, owed, 0, ledger::kAccountSettled},
        {"borrowed, one cent above", ledger::kLoanSubTypeBorrowed, owed + 1, 0, ledger::kAccountSettled},
        {"borrowed, far above", ledger::kLoanSubTypeBorrowed, 99999900, 0, ledger::kAccountSettled},
        {"lent, below", ledger::kLoanSubTypeLent, 1, owed - 1, ledger::kAccountActive},
        {"lent, far above", ledger::kLoanSubTypeLent, 99999900, 0, ledger::kAccountSettled},
    };
    // Every case uses a new cash account and a new loan, so an overpayment in one case cannot
    // affect the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // seq has grown by the two commands of the previous case, so each account gets a different
        // name: 0, 2, 4 and so on.
        const qint64 cash = b.account(QStringLiteral("现金 %1").arg(seq), 100000000);
        const qint64 loan = create(draft(c.subType, owed, cash));
        // Read after the loan is created, because creation has already moved the owed amount into
        // or out of this account.
        const qint64 cashBefore = balance(cash);
        const QString id = run(DebtService::recordRepaymentCommand(repayment(loan, c.principal, 0, cash)));
        EXPECT_EQ(qint64(recordById(id).moneyMinor), c.principal);
        // Repaying a borrowed loan takes money out of the funding account, and collecting a lent
        // one puts money in. The full amount moves even when it exceeds the debt.
        EXPECT_EQ(balance(cash) - cashBefore, c.subType == ledger::kLoanSubTypeBorrowed ? -c.principal : c.principal);
        EXPECT_EQ(balance(loan), c.balanceAfter);
        EXPECT_EQ(asset(loan).status, c.statusAfter);
        const LoanInfo info = LoanInfo::parse(asset(loan).loanInfo);
        // Must hold before front() is called below. A loan in a single currency has exactly one
        // position.
        ASSERT_EQ(info.currencyPositions.size(), 1);
        // No floor applies here: for the repayment of 99999900 the position is 587269 - 99999900 =
        // -99412631, while the account balance shows 0.
        EXPECT_EQ(info.currencyPositions.front().principalBalanceMinor, BigInt(owed - c.principal));
        // Reaching 0 through records must not set the manual flag, or later changes to the records
        // could no longer reopen the loan.
        EXPECT_FALSE(info.manualSettled);
    }
}

// An edit must undo the old effect of a record and apply the new one, on both the loan and the
// funding account. The amounts are followed through each step, so a half that is missed or applied
// twice shows.
TEST_F(DebtServiceTest, EditAndDeleteOfRecordsMoveFundingAndPrincipal)
{
    const qint64 cash = b.account(QStringLiteral("现金"), 50000);
    const qint64 card = b.account(QStringLiteral("卡"), 50000);
    const qint64 spare = b.account(QStringLiteral("备用"), 0);
    const qint64 loan = create(draft(ledger::kLoanSubTypeBorrowed, 10000, cash));
    const QString repay = run(DebtService::recordRepaymentCommand(repayment(loan, 4000, 0, cash)));
    // 50000 + 10000 borrowed - 4000 repaid = 56000.
    EXPECT_EQ(balance(cash), 56000);

    b.accountStatus(cash, ledger::kAccountHidden);
    b.accountStatus(spare, ledger::kAccountHidden);
    // The hidden account the record already uses keeps working; another one does not.
    run(DebtService::updateDebtRecordCommand(
        DebtRecordEdit{repay, Money::minor(5000), std::nullopt, cash, QStringLiteral(" 改 ")}));
    // The repayment rises from 4000 to 5000, so cash goes from 56000 to 55000 and the loan from
    // 6000 to 5000. The remark is trimmed before it is stored.
    EXPECT_EQ(balance(cash), 55000);
    EXPECT_EQ(balance(loan), 5000);
    EXPECT_EQ(recordById(repay).remark, QStringLiteral("改"));
    EXPECT_FAILURE(
        run(DebtService::updateDebtRecordCommand(DebtRecordEdit{repay, Money::minor(5000), std::nullopt, spare, {}})),
        validation, "该资金账户已隐藏，请更换账户");
    // Changing the account gives the 5000 back to cash, although cash is hidden by now, and takes
    // it from the card.
    run(DebtService::updateDebtRecordCommand(DebtRecordEdit{repay, Money::minor(5000), std::nullopt, card, {}}));
    EXPECT_EQ(balance(cash), 60000);
    EXPECT_EQ(balance(card), 45000);

    run(DebtService::deleteDebtRecordCommand(repay));
    EXPECT_EQ(balance(card), 50000);
    EXPECT_EQ(balance(loan), 10000);

    // Deleting the loan also reverses its remaining records: the 10000 borrowed leaves cash again,
    // 60000 - 10000 = 50000, and the loan's account and records are gone.
    run(DebtService::deleteDebtCommand(loan));
    EXPECT_EQ(balance(cash), 50000);
    EXPECT_EQ(count(QStringLiteral("asset WHERE id = %1").arg(loan)), 0);
    EXPECT_TRUE(recordsOf(loan).empty());
}

// What the recompute reads of a loan's records (type, amount, snapshot,
// links), as text, in the order given.
QStringList principalTexts(const QList<ledger::LedgerEntry>& entries)
{
    QStringList out;
    for (const ledger::LedgerEntry& e : entries) {
        // One line per entry, with parts split by '|', so a mismatch prints readable text. A
        // missing snapshot is written as "-", which no JSON object can equal, and the last part is
        // 1 or 0 for the presence of a refund link.
        out << QStringList{QString::number(ledger::recordTypeCode(e.type)), bigIntText(e.moneyMinor),
                           e.curr ? QString::fromStdString(e.curr->toJson().dump()) : QStringLiteral("-"),
                           QString::number(e.relations.refunds().has_value())}
                   .join(QLatin1Char('|'));
    }
    return out;
}

// Compares the entries the recompute reads with the same rows selected in full and mapped one by
// one. The ledger holds foreign currency, a discount, interest, equal times and a principal dated
// before the loan, so content and order are both tested.
TEST_F(DebtServiceTest, PrincipalEntriesAreWhatTheWholeRowsGiveInRecomputeOrder)
{
    b.currency(QStringLiteral("USD"), QStringLiteral("0.14"));
    const qint64 cash = b.account(QStringLiteral("现金"), 500000);
    const qint64 usd = create(draft(ledger::kLoanSubTypeLent, 10000, cash, QStringLiteral("USD")));
    const qint64 cny = create(draft(ledger::kLoanSubTypeBorrowed, 30000, cash));
    DebtRepayment discounted = repayment(cny, 10000, 500, cash);
    discounted.discount = Money::minor(2000);
    run(DebtService::recordRepaymentCommand(discounted));
    run(DebtService::recordRepaymentCommand(repayment(cny, 3000, 0, cash))); // the same instant
    run(DebtService::recordRepaymentCommand(repayment(usd, 2500, 100, cash)));
    DebtPrincipalAddition more;
    more.debtId = usd;
    more.amount = Money::minor(700);
    // Added last but dated a day before the loan starts, so it must sort first. An order by
    // insertion would put it last.
    more.recordTimeMs = kDebtStart - 86400000; // before the first principal
    run(DebtService::addPrincipalCommand(more));

    // The whole rows the recompute read before, mapped as it mapped them.
    auto whole = [&](qint64 account) {
        // The ORDER BY falls through three keys: record_time, then create_date, then record_id.
        // The last one settles ties, so the order is fixed even for the two repayments at the same
        // instant. The type filter leaves interest out.
        QList<ledger::LedgerEntry> out;
        for (const db::LedgerRecord& r : conn->selectRows(
                 db::RecordsTable(),
                 QStringLiteral("WHERE (from_asset_id = ?1 OR to_asset_id = ?1) AND type IN (5, 6, 7, 8) ORDER BY "
                                "record_time ASC, create_date ASC, record_id ASC"),
                 {account}))
            out.push_back(ledger::ledgerEntryOf(r));
        return out;
    };
    // The cash account is no loan, but records of both loans touch it, so the query is also tested
    // with entries in which the account is only the other side.
    for (const qint64 account : {usd, cny, cash}) {
        const QStringList expected = principalTexts(whole(account));
        EXPECT_EQ(principalTexts(debt::loanPrincipalEntries(*conn, account)), expected) << account;
    }
    // Five entries touch cash: two loan creations and three repayments. The interest records are
    // filtered out, and the added principal names no funding account. The USD loan has three: its
    // creation, one repayment and the addition.
    EXPECT_EQ(principalTexts(whole(cash)).size(), 5);
    EXPECT_EQ(principalTexts(whole(usd)).size(), 3);

    // Unreadable side data fails the read as it failed the mapping.
    conn->execute(QStringLiteral("UPDATE record SET rel_info = '{oops' WHERE to_asset_id = ?1 AND type = 7"), {cny});
    // Damaged link data must stop the read instead of being taken as "no link", which would let
    // the recompute store a balance based on a partial view. The recalibrate command reports the
    // same failure.
    EXPECT_FAILURE(debt::loanPrincipalEntries(*conn, cny), corruptData, "账单关联信息格式损坏");
    EXPECT_FAILURE(run(DebtService::recalibrateDebtCommand(cny)), corruptData, "账单关联信息格式损坏");
}

// Checks the code and the message of each refusal, then that the whole series left assets, records
// and journal as they were.
TEST_F(DebtServiceTest, RefusalsWriteNoRowAndNoJournalEntry)
{
    b.currency(QStringLiteral("EUR"), QStringLiteral("0.13"));
    // The EUR row now exists with a rate of 0, while JPY has no row at all. The two situations
    // give different messages.
    conn->execute(QStringLiteral("UPDATE currency SET rate_to_anchor = '0' WHERE code = 'EUR'"));
    const qint64 cash = b.account(QStringLiteral("现金"), 0);
    const QString expense = b.expense(cash, 100, kDebtStart);
    const qint64 loan = create(draft(ledger::kLoanSubTypeLent, 10000));
    auto named = [&](const QString& name) {
        DebtDraft d = draft(ledger::kLoanSubTypeLent, 10000);
        d.name = name;
        return DebtService::createDebtCommand(d);
    };
    auto remarked = [&](const QString& remark) {
        DebtDraft d = draft(ledger::kLoanSubTypeLent, 10000);
        d.remark = remark;
        return DebtService::createDebtCommand(d);
    };
    auto inCurrency = [&](const QString& code) {
        return DebtService::createDebtCommand(draft(ledger::kLoanSubTypeLent, 10000, -1, code));
    };
    // Start from a valid draft and break one rule each: a sub-type outside the known ones, and an
    // end date 1 ms before the start.
    auto badType = draft(ledger::kLoanSubTypeLent, 10000);
    badType.subType = 5;
    auto endBeforeStart = draft(ledger::kLoanSubTypeLent, 10000);
    endBeforeStart.endDateMs = kDebtStart - 1;
    struct Case {
        const char* name;
        Command command;
        FailureCode code;
        QString message;
    };
    const auto v = FailureCode::validation;
    // Where a command breaks two rules, the case also fixes which check comes first: the last one
    // names a record that does not exist, yet the zero amount is what gets reported, so the amount
    // is checked before the lookup.
    const std::vector<Case> cases = {
        {"sub-type", DebtService::createDebtCommand(badType), v, "借贷类型无效"},
        {"name of 51", named(QString(51, QLatin1Char('x'))), v, "借贷对象名称须为 1–50 字"},
        {"blank name", named(QStringLiteral("   ")), v, "借贷对象名称须为 1–50 字"},
        {"zero principal", DebtService::createDebtCommand(draft(ledger::kLoanSubTypeLent, 0)), v, "本金金额须大于 0"},
        {"end before start", DebtService::createDebtCommand(endBeforeStart), v, "到期日期不能早于借款日期"},
        {"remark of 2001", remarked(QString(2001, QLatin1Char('x'))), v, "备注过长"},
        {"missing currency row", inCurrency(QStringLiteral("JPY")), v, "缺少币种汇率：JPY"},
        {"rate of 0", inCurrency(QStringLiteral("EUR")), v, "币种汇率无效：EUR"},
        {"unknown loan", DebtService::settleDebtCommand(999), v, "借贷项目不存在"},
        {"unknown record", DebtService::deleteDebtRecordCommand(QStringLiteral("nope")), FailureCode::conflict,
         "借贷流水不存在或已删除"},
        {"not a loan record", DebtService::deleteDebtRecordCommand(expense), v, "该记录不是借贷流水"},
        {"funding is a loan",
         DebtService::addPrincipalCommand(
             DebtPrincipalAddition{loan, Money::minor(100), ledger::kDefaultBookId, loan, kDebtStart, {}}),
         v, "不能选择借贷账户作为资金账户"},
        {"missing funding",
         DebtService::addPrincipalCommand(
             DebtPrincipalAddition{loan, Money::minor(100), ledger::kDefaultBookId, 999, kDebtStart, {}}),
         v, "资金账户不存在"},
        {"record amount zero",
         DebtService::updateDebtRecordCommand(
             DebtRecordEdit{QStringLiteral("nope"), Money::minor(0), std::nullopt, -1, {}}),
         v, "流水金额须大于 0"},
    };
    // Counted after the setup and before the first refusal, since the setup itself writes assets,
    // records and journal entries.
    const qint64 assets = count(QStringLiteral("asset"));
    const qint64 records = count(QStringLiteral("record"));
    const qint64 journal = count(QStringLiteral("zm_write_command"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Commands are built outside this call, so a refusal has to come from running the command,
        // not from creating it. Each run gets a new id and so cannot be answered from an earlier
        // entry.
        expectFailure([&] { run(c.command); }, c.code, c.message);
    }
    EXPECT_EQ(count(QStringLiteral("asset")), assets);
    EXPECT_EQ(count(QStringLiteral("record")), records);
    // A refused command leaves no journal entry, so its id is not tied to a result.
    EXPECT_EQ(count(QStringLiteral("zm_write_command")), journal);
    EXPECT_EQ(balance(loan), 10000);
}

// Covers input such as half of a surrogate pair, or times far outside the date range, in each
// command that takes a remark, a name or a date.
TEST_F(DebtServiceTest, TextAndDatesNoFormProducesAreRefusedAndWriteNothing)
{
    const qint64 loan = create(draft(ledger::kLoanSubTypeBorrowed, 10000));
    // The three lambdas that take a change start from valid input and apply just that change, so a
    // refusal can only be caused by it.
    const auto created = [&](const std::function<void(DebtDraft&)>& change) {
        DebtDraft d = draft(ledger::kLoanSubTypeLent, 10000);
        change(d);
        return DebtService::createDebtCommand(d);
    };
    const auto edited = [&](const std::function<void(DebtEdit&)>& change) {
        DebtEdit e{loan, QStringLiteral("张三"), kDebtStart, -1, true, QString(), {}};
        change(e);
        return DebtService::updateDebtCommand(e);
    };
    const auto repaid = [&](const std::function<void(DebtRepayment&)>& change) {
        DebtRepayment r = repayment(loan, 100, 0);
        change(r);
        return DebtService::recordRepaymentCommand(r);
    };
    // Takes the two values directly, because time and remark are the only fields these cases vary.
    const auto added = [&](qint64 timeMs, const QString& remark) {
        return DebtService::addPrincipalCommand(
            DebtPrincipalAddition{loan, Money::minor(100), ledger::kDefaultBookId, -1, timeMs, remark});
    };
    const QString halfName = QStringLiteral("借贷对象名称包含无效字符");
    const QString halfRemark = QStringLiteral("备注包含无效字符");
    const QString startRange = QStringLiteral("借款日期须在 2000-01-01 至 2100-12-31 之间");
    const QString endRange = QStringLiteral("到期日期须在 2000-01-01 至 2100-12-31 之间");
    // Repayments and added principal share this message. Start and end dates have their own, so
    // the user can tell which field is wrong.
    const QString operateRange = QStringLiteral("操作日期须在 2000-01-01 至 2100-12-31 之间");
    struct Case {
        const char* name;
        Command command;
        QString message;
    };
    const std::vector<Case> cases = {
        {"create: name ends in half an emoji", created([](auto& d) { d.name = withHalfEmoji(QStringLiteral("张")); }),
         halfName},
        {"create: remark with a lone low half", created([](auto& d) { d.remark = withLoneLowSurrogate(QString()); }),
         halfRemark},
        {"create: start in year 1", created([](auto& d) { d.startDateMs = yearOneMs(); }), startRange},
        {"create: start beyond any date", created([](auto& d) { d.startDateMs = kBeyondAnyDateMs; }), startRange},
        {"create: end in year 10000", created([](auto& d) { d.endDateMs = yearTenThousandMs(); }), endRange},
        {"edit: name ends in half an emoji", edited([](auto& e) { e.name = withHalfEmoji(QStringLiteral("李")); }),
         halfName},
        {"edit: remark ends in half an emoji", edited([](auto& e) { e.remark = withHalfEmoji(QString()); }),
         halfRemark},
        {"edit: start in year 1", edited([](auto& e) { e.startDateMs = yearOneMs(); }), startRange},
        {"edit: end after the pickers", edited([](auto& e) { e.endDateMs = dayAfterPickersMs(); }), endRange},
        {"repay: remark ends in half an emoji", repaid([](auto& r) { r.remark = withHalfEmoji(QString()); }),
         halfRemark},
        {"repay: in year 1", repaid([](auto& r) { r.recordTimeMs = yearOneMs(); }), operateRange},
        {"repay: beyond any date", repaid([](auto& r) { r.recordTimeMs = kBeyondAnyDateMs; }), operateRange},
        {"add principal: in year 10000", added(yearTenThousandMs(), QString()), operateRange},
        {"add principal: remark ends in half an emoji", added(kDebtStart, withHalfEmoji(QString())), halfRemark},
        {"record edit: remark ends in half an emoji",
         DebtService::updateDebtRecordCommand(DebtRecordEdit{recordsOf(loan).front().recordId, Money::minor(10000),
                                                             std::nullopt, -1, withHalfEmoji(QString())}),
         halfRemark},
    };
    // Kept so the loan can be compared after all refusals: an edit that wrote its name or loan
    // info before failing would show up even with unchanged row counts.
    const db::Asset before = asset(loan);
    const qint64 assets = count(QStringLiteral("asset"));
    const qint64 records = count(QStringLiteral("record"));
    const qint64 journal = count(QStringLiteral("zm_write_command"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectFailure([&] { run(c.command); }, FailureCode::validation, c.message);
    }
    EXPECT_EQ(count(QStringLiteral("asset")), assets);
    EXPECT_EQ(count(QStringLiteral("record")), records);
    EXPECT_EQ(count(QStringLiteral("zm_write_command")), journal);
    EXPECT_EQ(asset(loan).name, before.name);
    EXPECT_EQ(asset(loan).loanInfo, before.loanInfo);
    EXPECT_EQ(balance(loan), 10000);

    // The accepting side of the same rules: a complete emoji is stored unchanged, and the first
    // minute of 2000-01-01 and the last minute of 2100-12-31 in local time are still within the
    // range.
    DebtDraft whole = draft(ledger::kLoanSubTypeLent, 10000);
    whole.name = withWholeEmoji(QStringLiteral("张"));
    whole.startDateMs = localMs(2000, 1, 1);
    whole.endDateMs = localMs(2100, 12, 31, 23, 59);
    EXPECT_EQ(asset(create(whole)).name, withWholeEmoji(QStringLiteral("张")));
}

// A command id stands for one payload. Sending the same pair again returns the stored result
// without a second effect, and sending the id with another payload is a conflict.
TEST_F(DebtServiceTest, EveryCommandReplaysItsFirstResultAndRefusesAnotherPayload)
{
    const qint64 cash = b.account(QStringLiteral("现金"), 100000);
    const qint64 loan = create(draft(ledger::kLoanSubTypeBorrowed, 50000, cash));
    const QString repaid = run(DebtService::recordRepaymentCommand(repayment(loan, 1000, 0, cash)));
    // A second repayment for the delete case to remove, so that the record used by the update case
    // stays in place.
    const QString spare = run(DebtService::recordRepaymentCommand(repayment(loan, 1000, 0, cash)));
    struct Case {
        const char* name;
        Command command;
        // The same kind of command with a different payload. It is sent under an id already used
        // and must be refused.
        Command other;
    };
    DebtDraft otherDraft = draft(ledger::kLoanSubTypeBorrowed, 50001, cash);
    // The order matters, because every case changes the ledger for the next. Reopen needs the
    // settled loan left by settle, and deleting the loan must come last, since the other cases
    // still use it.
    const std::vector<Case> cases = {
        {"create", DebtService::createDebtCommand(draft(ledger::kLoanSubTypeBorrowed, 100, cash)),
         DebtService::createDebtCommand(otherDraft)},
        {"update", DebtService::updateDebtCommand(DebtEdit{loan, QStringLiteral("甲"), kDebtStart, -1, true, {}, {}}),
         DebtService::updateDebtCommand(DebtEdit{loan, QStringLiteral("乙"), kDebtStart, -1, true, {}, {}})},
        {"repay", DebtService::recordRepaymentCommand(repayment(loan, 100, 0, cash)),
         DebtService::recordRepaymentCommand(repayment(loan, 200, 0, cash))},
        {"add principal",
         DebtService::addPrincipalCommand(DebtPrincipalAddition{loan, Money::minor(100), 1, cash, kDebtStart, {}}),
         DebtService::addPrincipalCommand(DebtPrincipalAddition{loan, Money::minor(101), 1, cash, kDebtStart, {}})},
        {"update record",
         DebtService::updateDebtRecordCommand(DebtRecordEdit{repaid, Money::minor(900), std::nullopt, cash, {}}),
         DebtService::updateDebtRecordCommand(DebtRecordEdit{repaid, Money::minor(800), std::nullopt, cash, {}})},
        {"recalibrate", DebtService::recalibrateDebtCommand(loan), DebtService::recalibrateDebtCommand(loan + 1)},
        {"delete record", DebtService::deleteDebtRecordCommand(spare), DebtService::deleteDebtRecordCommand(repaid)},
        {"settle", DebtService::settleDebtCommand(loan), DebtService::settleDebtCommand(loan + 1)},
        {"reopen", DebtService::reopenDebtCommand(loan), DebtService::reopenDebtCommand(loan + 1)},
        {"delete", DebtService::deleteDebtCommand(loan), DebtService::deleteDebtCommand(loan + 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case name makes the id unique, so no case meets the journal entry of another one.
        const QString id = QStringLiteral("replay-") + QString::fromUtf8(c.name);
        const QString first = run(c.command, id);
        // The counts and the balance are read after the first run, so they include its effect. The
        // replay must then add nothing to them.
        const qint64 records = count(QStringLiteral("record"));
        const qint64 journal = count(QStringLiteral("zm_write_command"));
        const qint64 funding = balance(cash);
        // For the two delete cases the target is already gone, so an equal result shows that the
        // answer comes from the journal and the command is not run again.
        EXPECT_EQ(run(c.command, id), first);
        EXPECT_EQ(count(QStringLiteral("record")), records);
        EXPECT_EQ(count(QStringLiteral("zm_write_command")), journal);
        EXPECT_EQ(balance(cash), funding);
        EXPECT_FAILURE(run(c.other, id), conflict, "同一提交标识的内容发生变化");
    }
}

// Here the calls go through the database object and the service's awaitable methods, which turn
// the journalled text into typed results. It uses a separate file, not the fixture's connection.
TEST_F(DebtServiceTest, TheAwaitedFormDecodesTheJournalledResult)
{
    // The clock is replaced by the fixed builder time, the same one run() uses.
    auto database = db::openDatabaseFile(dir.file(QStringLiteral("awaited.db")),
                                         db::DatabaseOptions{[] { return kBuilderNow; }, {}});
    DebtService service(database);
    DebtDraft d = draft(ledger::kLoanSubTypeLent, 10000);
    const qint64 first = await(service.createDebt(QStringLiteral("same"), d));
    EXPECT_GT(first, 0);
    // The replay must decode to the same loan id as the first call, so stored text and typed value
    // have to agree in both paths.
    EXPECT_EQ(await(service.createDebt(QStringLiteral("same"), d)), first);
    const QString id = await(service.recordRepayment(QStringLiteral("r"), repayment(first, 1000, 0)));
    EXPECT_FALSE(id.isEmpty());
    // The close is awaited so that it has finished before the fixture removes the directory
    // holding the file.
    await(database->close());
}

} // namespace
} // namespace zm::test
