/*
 * Adds loans, fixed deposits, savings plans, periodic rules, reminders and budgets to a ledger
 * that already has its book, accounts and categories. One PlanWriter runs these steps in a fixed
 * order, and they share one seeded random stream, so a draw added or removed in one step changes
 * the rows of the steps after it. Money moves through insertRecord, which applies the balance
 * effects and returns the record id that deposits and savings plans keep as their link. Times are
 * measured back from the context's end and not from the clock. The context must offer two
 * different CNY accounts, an income category and an expense category. Amounts are whole minor
 * units, so 100000 is 1,000 CNY.
 */
#include "data/ledger/ledger_generator_plans.h"

#include "data/debt/loan_balance.h"

#include "data/db/tables/account_book_table.h"
#include "data/db/tables/asset_book_table.h"
#include "data/db/tables/asset_table.h"
#include "data/db/tables/budget_table.h"
#include "data/db/tables/money_save_plan_table.h"
#include "data/db/tables/record_period_table.h"
#include "data/db/tables/record_table.h"
#include "data/db/tables/reminder_event_table.h"
#include "data/ledger/ledger_records.h"
#include "domain/budget/budget_rules.h"
#include "domain/debt/loan_rules.h"
#include "domain/deposit/fixed_deposit.h"
#include "domain/ledger/account_codes.h"
#include "domain/ledger/billing_period.h"
#include "domain/ledger/ledger_entry.h"
#include "domain/ledger/record_types.h"
#include "domain/periodic/periodic_records.h"

#include <QDateTime>
#include <QUuid>

#include <random>

namespace zm::ledger::generated {

namespace {

// Loan sub-types of a loan account.
constexpr qint64 kLentLoan = 99;
// The sub-type also decides the record types and the direction of the money in addLoanRecord and
// addLoanInterest.
constexpr qint64 kBorrowedLoan = 100;
// Savings plan codes: a fixed amount per period, monthly.
constexpr qint64 kFixedSavingsPlan = 2;
constexpr qint64 kMonthlySavingsCycle = 3;
// Periodic rules: the monthly schedule and a rule that never ends.
constexpr int kMonthlyPeriod = 2;
// Stored in the rule's end date in place of a time.
constexpr qint64 kPeriodNeverEnds = -1;
// Budget types of a budget row.
constexpr qint64 kTotalBudget = 0;
// A row of this type carries a category id, while a total budget carries -1 there.
constexpr qint64 kExpenseCategoryBudget = 1;
// Fixed deposits: a term counted in years.
constexpr qint64 kDepositYears = 2;

// Holds what the steps share: the connection, the context, the random stream and the local day of
// the end. Meant for one run, since a second run would add another set of rows.
class PlanWriter {
public:
    // The context is kept by reference and must outlive the writer. The seed is widened to 64 bits
    // before the multiplication, which then wraps in well-defined unsigned arithmetic. The writer
    // owns its generator, so its draws take nothing from any other random source.
    PlanWriter(db::Connection& db, const PlanContext& context)
        : m_db(db), m_context(context), m_rng(std::uint64_t(context.seed) * 0xD1B54A32D192ED03ULL + 0x91A45),
          m_endDay(QDateTime::fromMSecsSinceEpoch(context.endMs).date())
    {}

    // Runs the steps and collects how many items each one added.
    PlanCounts run()
    {
        PlanCounts counts;
        // The order of these calls is part of the result: the steps draw from the same stream, so
        // swapping two of them gives other amounts, accounts and ids for the same seed.
        counts.loans = addLoans();
        counts.fixedDeposits = addFixedDeposits();
        counts.savingsPlans = addSavingsPlans();
        counts.periodicRules = addPeriodicRules();
        counts.reminders = addReminders();
        counts.budgets = addBudgets();
        return counts;
    }

private:
    // Both bounds are included, and `low` must not exceed `high`.
    qint64 between(qint64 low, qint64 high) { return std::uniform_int_distribution<qint64>(low, high)(m_rng); }
    // The list must not be empty, or the upper bound would be -1.
    qint64 cnyAccount() { return m_context.cnyAccounts[size_t(between(0, qint64(m_context.cnyAccounts.size()) - 1))]; }
    // Another CNY account than `other`.
    qint64 cnyAccountBesides(qint64 other)
    {
        // Starting from `other` makes the loop draw at least once.
        qint64 id = other;
        // Draws again until the id differs, so the list must hold two different ids for the loop
        // to end. The number of draws can vary from call to call but is fixed by the seed.
        while (id == other)
            id = cnyAccount();
        return id;
    }

    QString nextId()
    {
        // The id comes from the seeded stream and not from a system UUID call, so the same seed
        // gives the same record ids. It takes sixteen draws, which means that one record more or
        // less also shifts the random values chosen later.
        quint8 bytes[16];
        for (auto& b : bytes)
            b = quint8(m_rng() & 0xff);
        // Keeps the low four bits and sets the high four to 4: 0xff becomes 0x4f.
        bytes[6] = quint8((bytes[6] & 0x0f) | 0x40); // version 4
        // Keeps the low six bits and sets the top two to binary 10: 0xff becomes 0xbf.
        bytes[8] = quint8((bytes[8] & 0x3f) | 0x80); // RFC 4122 variant
        return QUuid::fromRfc4122(QByteArrayView(reinterpret_cast<const char*>(bytes), 16))
            .toString(QUuid::WithoutBraces);
    }

    // Local `hour`:00 of `date`, never after the end.
    qint64 at(const QDate& date, int hour) const
    {
        // The day is read in local time. With an end at 08:00, hour 9 of the end's own day gives
        // 08:00, and so does any later day. addLoans relies on this to notice parts that are not
        // due yet.
        return std::min(m_context.endMs, QDateTime(date, QTime(hour, 0)).toMSecsSinceEpoch());
    }

    // Inserts a record as the services do: balance effects applied through
    // the net effects (loan accounts keep theirs), used counts raised.
    QString insertRecord(db::RecordsCompanion row)
    {
        // The id is made here and returned, so that a deposit or a savings plan can store it as
        // the link to its record.
        const QString id = nextId();
        // An id or book set by the caller is overwritten.
        row.recordId = id;
        row.accountBookId = m_context.bookId;
        // Without a creation time of its own a record counts as created at its record time, so
        // callers must set recordTime.
        if (row.createDate.isAbsent())
            row.createDate = std::optional<qint64>(row.recordTime.get());
        // The facts are read from the row only after the fields above are filled in.
        const LedgerEntry facts = factsOfCompanion(row);
        // The first list, the entries being replaced, is empty because the record is new, so its
        // whole effect is applied.
        applyNet(m_db, netEffects({}, {facts}));
        touchAssets(m_db, {facts});
        m_db.insert(db::RecordsTable(), row);
        return id;
    }

    // Returns the first column of the last row, or 0 when there is no row. The SQL must have no
    // placeholders, as none are bound. The callers wrap MIN and MAX in COALESCE because these give
    // NULL on an empty table.
    qint64 scalar(const QString& sql)
    {
        qint64 out = 0;
        m_db.forEachRow(sql, {}, [&out](const db::RowCursor& row) { out = row.integer(0); });
        return out;
    }

    // ---- loans ----------------------------------------------------------

    // One loan per 20,000 records: borrowed and lent in turn, principal from
    // or to a CNY account, repaid in twelve monthly parts with interest every
    // third month, then recomputed by the loan rules.
    int addLoans()
    {
        const QStringList people = {QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("王五"),
                                    QStringLiteral("赵六"), QStringLiteral("钱七")};
        // Whole division with a floor of one: 100,000 records give 5 loans, 15,000 give 1.
        const int loans = std::max(1, m_context.records / 20000);
        for (int i = 0; i < loans; ++i) {
            // Even positions are borrowed, so a ledger with a single loan has a borrowed one.
            const qint64 subType = i % 2 == 0 ? kBorrowedLoan : kLentLoan;
            // In minor units: 10,000 to 200,000 CNY.
            const qint64 principal = between(1000000, 20000000);
            const QDate startDay = m_endDay.addMonths(-int(between(2, 23)));
            const qint64 start = at(startDay, 10);
            // The names are reused in turn, with the position added from the second round on: the
            // sixth loan gets the first name followed by 5.
            const QString name = people[i % people.size()] + (i >= people.size() ? QString::number(i) : QString());
            const qint64 loan = insertLoanAccount(name, subType, principal, start);
            // One account serves the principal, the repayments and the interest of this loan.
            const qint64 funding = cnyAccount();
            // One millisecond after the start, so the principal record is later than the creation
            // of its account.
            addLoanRecord(loan, subType, principal, funding, start + 1, true);
            // Rounded down; the twelfth part takes up the remainder. A principal of 1000003 gives
            // eleven parts of 83333 and a last one of 83340, so the parts add up exactly.
            const qint64 part = principal / 12;
            qint64 left = principal;
            for (int m = 1; m <= 12 && left > 0; ++m) {
                const qint64 time = at(startDay.addMonths(m), 9);
                // A part due after the end comes back from at() as the end itself, so this test
                // stops there. It also leaves room for the two records at time + 1 and time + 2. A
                // loan taken two months before an end at 08:00 has its second part due at 09:00
                // that day, so only the first is written.
                if (time + 2 > m_context.endMs)
                    break;
                const qint64 amount = m == 12 ? left : part;
                left -= amount;
                addLoanRecord(loan, subType, amount, funding, time + 1, false);
                // Months 3, 6, 9 and 12 carry interest of 1 % of the original principal, not of
                // what is left, one millisecond after the repayment.
                if (m % 3 == 0)
                    addLoanInterest(loan, subType, principal / 100, funding, time + 2);
            }
            // Must come after the loan's records, because inserting them leaves the loan account's
            // own balance as it was opened.
            recomputeLoan(loan);
        }
        return loans;
    }

    // Opens the account with the full principal as its balance and as its one CNY position, then
    // binds it to the book. The records are added afterwards by addLoans.
    qint64 insertLoanAccount(const QString& name, qint64 subType, qint64 principal, qint64 start)
    {
        debt::LoanInfo info;
        info.schemaVersion = 2;
        info.startDate = start;
        info.endDate = at(QDateTime::fromMSecsSinceEpoch(start).date().addYears(1), 10);
        info.totalDebtMoneyMinor = principal;
        info.positionsUpdatedAtMs = start;
        info.currencyPositions = {debt::LoanCurrencyPosition{QStringLiteral("CNY"), principal, principal}};
        // One below the smallest sort value in use, so no two loans share one: a minimum of -4
        // gives -5, an empty table gives -1.
        const qint64 sort = scalar(QStringLiteral("SELECT COALESCE(MIN(sort), 0) FROM asset")) - 1;
        const qint64 id = m_db.insert(db::AssetsTable(),
                                      db::AssetsCompanion{.name = name,
                                                          .balanceMinor = BigInt(principal),
                                                          .type = kLoanAccountType,
                                                          .subType = subType,
                                                          .createDate = start,
                                                          .sort = sort,
                                                          .initMoneyMinor = BigInt(principal),
                                                          .isEffectiveAsset = qint64(0),
                                                          .status = kAccountActive,
                                                          .loanInfo = std::optional<QString>(info.encode())});
        // The binding needs the id that the insert has just returned.
        m_db.upsert(db::AssetBooksTable(), db::AssetBooksCompanion{.assetId = id, .bookId = m_context.bookId});
        return id;
    }

    // A principal record (`principal`) or a repayment or collection: the
    // roles of the loan's sub-type, the loan on one side, `funding` on the other.
    void addLoanRecord(qint64 loan, qint64 subType, qint64 amount, qint64 funding, qint64 time, bool principal)
    {
        const bool borrowed = subType == kBorrowedLoan;
        const bool fromLoan = principal == borrowed; // borrowing and collection leave the loan
        // Lending and repayment go the other way, from `funding` to the loan. For a repayment
        // `principal` is false and `borrowed` is true, so `fromLoan` is false and the funding
        // account pays.
        const qint64 type = principal ? (borrowed ? qint64(RecordType::borrowing) : qint64(RecordType::lending))
                                      : (borrowed ? qint64(RecordType::repayment) : qint64(RecordType::collection));
        insertRecord(db::RecordsCompanion{.type = type,
                                          .subType = qint64(RecordSubType::unset),
                                          .moneyMinor = BigInt(amount),
                                          .recordTime = time,
                                          .fromAssetId = fromLoan ? loan : funding,
                                          .toAssetId = fromLoan ? funding : loan});
    }

    void addLoanInterest(qint64 loan, qint64 subType, qint64 amount, qint64 funding, qint64 time)
    {
        // Interest flows the same way as the repayments: out of the funding account for a borrowed
        // loan, into it for a lent one.
        const bool borrowed = subType == kBorrowedLoan;
        insertRecord(db::RecordsCompanion{.type = qint64(RecordType::loanInterest),
                                          .subType = borrowed ? qint64(RecordSubType::outgoing)
                                                              : qint64(RecordSubType::incoming),
                                          .moneyMinor = BigInt(amount),
                                          .recordTime = time,
                                          .fromAssetId = borrowed ? funding : loan,
                                          .toAssetId = borrowed ? loan : funding});
    }

    // The loan's balance, status and document from its principal and
    // repayment records, as every debt write leaves them.
    void recomputeLoan(qint64 loan)
    {
        // The account is read again here, after its records are in. The end is passed as the time
        // in place of the clock, which keeps the result the same from run to run.
        debt::saveLoanRecompute(m_db, requireAsset(m_db, loan), loadRates(m_db), m_context.endMs);
    }

    // ---- fixed deposits -------------------------------------------------

    // One deposit per 25,000 records: a one-year term at 2.75 % moved from
    // another CNY account by a transfer; those due by the end are settled
    // with their interest record.
    int addFixedDeposits()
    {
        // 100,000 records give 4 deposits.
        const int deposits = std::max(1, m_context.records / 25000);
        // Parsed from text so that the rate is exact; 0.0275 has no exact binary floating-point
        // form.
        const DecimalValue rate = DecimalValue::parse(QStringLiteral("0.0275"));
        for (int i = 0; i < deposits; ++i) {
            // `host` receives the money and keeps the deposit in its list, `source` pays. They
            // must differ for the transfer to move anything.
            const qint64 host = cnyAccount();
            const qint64 source = cnyAccountBesides(host);
            const qint64 principal = between(1000000, 10000000);
            const qint64 depositDate = at(m_endDay.addMonths(-int(between(1, 30))), 10);
            deposit::FixedDepositItem item;
            item.moneyMinor = principal;
            item.fromAssetId = source;
            item.annualRate = rate;
            item.periodUnit = kDepositYears;
            item.periodCount = 1;
            item.depositDate = depositDate;
            // Due date and expected income come from the deposit rules, and the settlement below
            // uses the same two values, so the interest record agrees with the deposit.
            item.dueDate = deposit::calculateDueDate(depositDate, item.periodCount, item.periodUnit);
            item.expectedIncomeMinor =
                deposit::calculateExpectedIncomeMinor(rate, item.periodCount, item.periodUnit, Money::minor(principal));
            item.currency = item.assetCurrency = item.baseCurrency = QStringLiteral("CNY");
            item.assetMoneyMinor = item.baseMoneyMinor = principal;
            item.remark = QStringLiteral("定期 %1").arg(i + 1);
            // The deposit service writes its transfer with sub-type 0.
            item.transferRecordId = insertRecord(db::RecordsCompanion{.type = qint64(RecordType::transfer),
                                                                      .subType = qint64(0),
                                                                      .moneyMinor = BigInt(principal),
                                                                      .remark = item.remark,
                                                                      .recordTime = depositDate,
                                                                      .fromAssetId = source,
                                                                      .toAssetId = host});
            // A deposit made 30 months before the end fell due 18 months before it and is settled
            // here. One made 5 months before the end is still running and gets neither an interest
            // record nor a status.
            if (item.dueDate <= m_context.endMs) {
                item.incomeRecordId =
                    insertRecord(db::RecordsCompanion{.type = qint64(RecordType::depositInterest),
                                                      .subType = qint64(RecordSubType::incoming),
                                                      .moneyMinor = item.expectedIncomeMinor,
                                                      .remark = deposit::depositIncomeRemark(item.remark),
                                                      .recordTime = item.dueDate,
                                                      .assetId = host});
                item.status = 1;
            }
            // The list is read afresh for each deposit, because several can share a host. Writing
            // back a list without the earlier items would drop them.
            QList<deposit::FixedDepositItem> list =
                deposit::decodeFixedDepositList(requireAsset(m_db, host).fixedDepositInfo);
            list.append(item);
            // Only the deposit list is set in this update, so the balance that insertRecord has
            // just changed is not written over.
            m_db.update(db::AssetsTable(),
                        db::AssetsCompanion{.fixedDepositInfo = deposit::encodeFixedDepositList(list)},
                        QStringLiteral("id = ?"), {host});
        }
        return deposits;
    }

    // ---- savings plans --------------------------------------------------

    // One plan per 50,000 records: a fixed monthly amount over 24 months from
    // 11 months before the end, each month up to the end deposited by a
    // transfer between two CNY accounts.
    int addSavingsPlans()
    {
        const QStringList names = {QStringLiteral("旅行基金"), QStringLiteral("应急备用金"),
                                   QStringLiteral("换车计划")};
        // 100,000 records give 2 plans.
        const int plans = std::max(1, m_context.records / 50000);
        for (int i = 0; i < plans; ++i) {
            const QString name = names[i % names.size()] + (i >= names.size() ? QString::number(i) : QString());
            // Starts on the first of a month, which every month has, so stepping by months never
            // has to shorten a date.
            const QDate first = QDate(m_endDay.year(), m_endDay.month(), 1).addMonths(-11);
            // 23 months after the first slot makes 24 slots. For an end on 2026-01-01 they run
            // from 2025-02-01 to 2027-01-01.
            const QDate last = first.addMonths(23);
            const qint64 perMonth = between(50000, 300000);
            const qint64 from = cnyAccount();
            const qint64 to = cnyAccountBesides(from);
            // The id is fixed before the plan row exists, because the deposit rows collected below
            // need it.
            const qint64 planId = scalar(QStringLiteral("SELECT COALESCE(MAX(id), 0) + 1 FROM money_save_plan"));
            const qint64 sort = scalar(QStringLiteral("SELECT COALESCE(MIN(sort), 0) FROM money_save_plan")) - 1;
            const qint64 start = first.startOfDay(Qt::LocalTime).toMSecsSinceEpoch();
            qint64 saved = 0;
            std::vector<db::MoneySavePlanRecordsCompanion> deposits;
            // Stops at the end's day. As the first slot is eleven months before the end's month,
            // twelve deposits are made, half of the plan.
            for (QDate slot = first; slot <= last && slot <= m_endDay; slot = slot.addMonths(1)) {
                const qint64 time = at(slot, 9);
                const QString transfer = insertRecord(db::RecordsCompanion{.type = qint64(RecordType::transfer),
                                                                           .subType = qint64(RecordSubType::unset),
                                                                           .moneyMinor = BigInt(perMonth),
                                                                           .remark = QStringLiteral("存钱 - ") + name,
                                                                           .recordTime = time,
                                                                           .fromAssetId = from,
                                                                           .toAssetId = to});
                // Held back until the plan row is written, which in turn has to wait for the saved
                // total.
                deposits.push_back(db::MoneySavePlanRecordsCompanion{.planId = planId,
                                                                     .fromAssetId = from,
                                                                     .toAssetId = to,
                                                                     .recordDate = time,
                                                                     .recordMoneyMinor = BigInt(perMonth),
                                                                     .recordId = std::optional<QString>(transfer)});
                saved += perMonth;
            }
            // The target is 24 monthly amounts, while the saved amount is the sum of the transfers
            // made above: at 500 CNY a month, 12,000 and 6,000 CNY.
            m_db.insert(
                db::MoneySavePlansTable(),
                db::MoneySavePlansCompanion{.id = planId,
                                            .name = name,
                                            .planType = kFixedSavingsPlan,
                                            .cycleType = kMonthlySavingsCycle,
                                            .startDate = start,
                                            .endDate = last.startOfDay(Qt::LocalTime).toMSecsSinceEpoch(),
                                            .planMoneyMinor = BigInt(perMonth * 24),
                                            .savedMoneyMinor = BigInt(saved),
                                            .autoPlan = false,
                                            .fromAssetId = from,
                                            .toAssetId = to,
                                            .bookId = m_context.bookId,
                                            .startMoneyMinor = BigInt(perMonth),
                                            .incrementalMinor = BigInt(0),
                                            .createDate = std::min(start, m_context.endMs),
                                            .sort = sort,
                                            .nextSaveDate = qint64(-1),
                                            .extraInfo = std::optional<QString>(QStringLiteral("{\"curr\":\"CNY\"}"))});
            for (db::MoneySavePlanRecordsCompanion& d : deposits) {
                // Looked up inside the loop, after the row before it was inserted; one lookup
                // ahead of the loop would give the rows the same id.
                d.id = scalar(QStringLiteral("SELECT COALESCE(MAX(id), 0) + 1 FROM money_save_plan_record"));
                m_db.insert(db::MoneySavePlanRecordsTable(), d);
            }
        }
        return plans;
    }

    // ---- periodic rules -------------------------------------------------

    struct RuleTemplate {
        // Decides which category and which account fields the rule and its records use.
        qint64 recordType;
        const char16_t* remark;
        // Kept as text because the schedule encoder takes the days as strings.
        const char* day; // day of the month
        qint64 amount;
    };

    // Four monthly rules (rent, phone bill, salary, a monthly transfer) from
    // the first of the month twelve months before the end, with every due
    // record up to the end generated as the catch-up generates it.
    int addPeriodicRules()
    {
        // In CNY: 3,500 of rent, 58 for the phone, 15,000 of salary and 1,000 moved.
        const RuleTemplate rules[] = {{qint64(RecordType::expense), u"房租", "1", 350000},
                                      {qint64(RecordType::expense), u"话费", "15", 5800},
                                      {qint64(RecordType::income), u"工资", "10", 1500000},
                                      {qint64(RecordType::transfer), u"每月定投", "20", 100000}};
        // For an end on 2026-01-01 the rules start on 2025-01-01.
        const QDate first = QDate(m_endDay.year(), m_endDay.month(), 1).addMonths(-12);
        const qint64 start = first.startOfDay(Qt::LocalTime).toMSecsSinceEpoch();
        for (const RuleTemplate& t : rules) {
            const bool transfer = t.recordType == qint64(RecordType::transfer);
            const qint64 account = cnyAccount();
            // Only a transfer has a second account, and it must differ from the first.
            const qint64 target = transfer ? cnyAccountBesides(account) : kNoAccount;
            // A transfer has no category; the others take the first of their list, which must not
            // be empty.
            const qint64 category = transfer                 ? kNoCategory
                : t.recordType == qint64(RecordType::income) ? m_context.incomeCategories.front()
                                                             : m_context.expenseCategories.front();
            const QString remark = QString::fromUtf16(t.remark);
            const QString days = periodic::encodePeriodTypeDateJson(kMonthlyPeriod, {QString::fromLatin1(t.day)});
            // Inserted first as a rule that has not run yet, with no additions and -1 as its last
            // date. The records below need its id.
            const qint64 ruleId =
                m_db.insert(db::RecordPeriodsTable(),
                            db::RecordPeriodsCompanion{.recordType = qint64(t.recordType),
                                                       .moneyMinor = BigInt(t.amount),
                                                       .remark = remark,
                                                       .catId = category,
                                                       .assetId = account,
                                                       .assetId2 = target,
                                                       .bookId = m_context.bookId,
                                                       .state = qint64(0),
                                                       .periodType = qint64(kMonthlyPeriod),
                                                       .periodTypeDate = days,
                                                       .periodStartDate = start,
                                                       .periodEndDate = kPeriodNeverEnds,
                                                       .frequency = qint64(1),
                                                       .lastAddDate = qint64(-1),
                                                       .periodAddTimes = qint64(0),
                                                       .createTime = std::min(start, m_context.endMs)});
            // Read back as a full row, since the schedule is worked out from the stored rule and
            // not from the companion.
            const db::RecordPeriod rule =
                m_db.selectRows(db::RecordPeriodsTable(), QStringLiteral("WHERE id = ?1"), {ruleId}).front();
            // Works out the due dates as of the end's day; the records themselves are written in
            // the loop below.
            const periodic::RuleCatchUpPlan plan = periodic::computeCatchUpPlan(
                periodic::scheduleSpecOf(rule), periodic::CalendarDate::fromQDate(m_endDay));
            for (const periodic::CalendarDate& due : plan.dueDates) {
                // The end takes the place of the present time, and the minimum below keeps the
                // record from lying after it.
                const qint64 time =
                    periodic::computePeriodicRecordTime(due, periodic::PeriodExtra(), std::nullopt, m_context.endMs);
                // A transfer fills the from and to accounts and leaves the plain account empty; an
                // expense or income does the reverse, as its `target` is kNoAccount. The rule's id
                // ties the record to the rule.
                insertRecord(db::RecordsCompanion{.type = t.recordType,
                                                  .subType = qint64(RecordSubType::unset),
                                                  .moneyMinor = BigInt(t.amount),
                                                  .remark = remark,
                                                  .recordTime = std::min(time, m_context.endMs),
                                                  .recordCatId = category,
                                                  .assetId = transfer ? kNoAccount : account,
                                                  .fromAssetId = transfer ? account : kNoAccount,
                                                  .toAssetId = target,
                                                  .periodId = ruleId});
            }
            // Stores the outcome of the catch-up, so that the rule's state, last date and count
            // agree with the records just added.
            m_db.update(db::RecordPeriodsTable(),
                        db::RecordPeriodsCompanion{.state = qint64(plan.state),
                                                   .lastAddDate = plan.lastAddDateMs,
                                                   .periodAddTimes = qint64(plan.periodAddTimes)},
                        QStringLiteral("id = ?"), {ruleId});
        }
        return int(std::size(rules));
    }

    // ---- reminders and budgets ------------------------------------------

    // Two daily reminders (minute of the day, normalised tip).
    int addReminders()
    {
        // Minutes since midnight: 21 * 60 = 1260 is 21:00, and the second reminder's 750 is 12:30.
        m_db.insert(
            db::ReminderEventsTable(),
            db::ReminderEventsCompanion{.reminderTime = qint64(21 * 60),
                                        .reminderTip = std::optional<QString>(QStringLiteral("今天记账了吗？"))});
        m_db.insert(db::ReminderEventsTable(),
                    db::ReminderEventsCompanion{.reminderTime = qint64(12 * 60 + 30),
                                                .reminderTip = std::optional<QString>(QString())});
        return 2;
    }

    // For each of the last twelve billing periods of the book: a total budget
    // and three expense-category budgets, all copied on to the next period.
    int addBudgets()
    {
        // Stays 1, the first of the month, when the query finds no row for the book.
        qint64 startDay = 1;
        m_db.forEachRow(QStringLiteral("SELECT start_day FROM account_book WHERE id = ?1"), {m_context.bookId},
                        [&startDay](const db::RowCursor& row) { startDay = row.integer(0); });
        const std::vector<qint64>& categories = m_context.expenseCategories;
        // The top-level categories come first in each group of three.
        const qint64 picked[] = {categories[0], categories[3 % categories.size()], categories[6 % categories.size()]};
        // 2,000, 1,000 and 1,500 CNY, together below the total budget of 8,000.
        const qint64 amounts[] = {200000, 100000, 150000};
        // Begins with the period that contains the end and walks back from there, using the book's
        // own start day at each step.
        BillingPeriod period = BillingPeriod::containing(m_context.endMs, int(startDay));
        int rows = 0;
        for (int p = 0; p < 12; ++p, period = period.previous(int(startDay))) {
            const qint64 created = std::min(period.startMs(), m_context.endMs);
            insertBudget(kTotalBudget, -1, 800000, period.monthlySection(), created);
            ++rows;
            // With the total this makes four rows a period, 48 over the twelve periods. `rows` is
            // counted in the loop header, next to the position.
            for (size_t c = 0; c < std::size(picked); ++c, ++rows)
                insertBudget(kExpenseCategoryBudget, picked[c], amounts[c], period.monthlySection(), created);
        }
        return rows;
    }

    // `category` is -1 for a total budget. The amount is also stored as the base amount in the
    // extra document.
    void insertBudget(qint64 type, qint64 category, qint64 amount, const QString& section, qint64 created)
    {
        budget::BudgetExtra extra;
        extra.autoCopy = true;
        extra.baseMinor = amount;
        // The id is looked up for each row, so it follows the budget inserted just before.
        m_db.insert(db::BudgetsTable(),
                    db::BudgetsCompanion{.id = scalar(QStringLiteral("SELECT COALESCE(MAX(id), 0) + 1 FROM budget")),
                                         .budgetType = type,
                                         .recordCatId = category,
                                         .amountMinor = BigInt(amount),
                                         .bookId = m_context.bookId,
                                         .section = section,
                                         .sort = qint64(0),
                                         .createDate = created,
                                         .extraInfo = std::optional<QString>(extra.toJsonString())});
    }

    db::Connection& m_db;
    const PlanContext& m_context;
    std::mt19937_64 m_rng;
    QDate m_endDay;
};

} // namespace

// The writer lives only for this call, so keeping the context by reference is enough. No
// transaction is opened here; undoing a half-written set after an exception is up to the caller's.
PlanCounts addGeneratedPlans(db::Connection& db, const PlanContext& context) { return PlanWriter(db, context).run(); }

} // namespace zm::ledger::generated
