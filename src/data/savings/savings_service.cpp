/*
 * Keeps savings plans, their deposit rows and the ledger transfers behind those rows in step, all
 * through one database connection per action. The command builders wrap an action with its
 * payload, and the awaited forms hand that command to awaitCommand; automatic saving bypasses
 * commands and runs its writes under a lock held per database. A deposit goes through
 * TransferPoster, then insertDeposit, then a write of the plan's saved amount, status and cursor.
 * That cursor, the next save date, is -1 while automatic saving is off. Marks in the plan's extra
 * JSON let a later cancellation or edit resume automatic saving.
 */
#include "data/savings/savings_service.h"

#include "data/savings/savings_record_owner.h"
#include "domain/ledger/amount_limit.h"

#include "core/calendar.h"
#include "core/failure.h"
#include "core/json_text.h"
#include "core/money.h"
#include "core/text_limit.h"
#include "data/command/tool_commands.h"
#include "data/db/preference_keys.h"
#include "data/db/preferences.h"
#include "data/db/tables/account_book_table.h"
#include "data/db/tables/money_save_plan_table.h"
#include "data/ledger/ledger_records.h"
#include "data/ledger/record_posting.h"
#include "domain/entry/keypad.h"
#include "domain/ledger/account_codes.h"
#include "domain/ledger/rate_table.h"
#include "domain/ledger/record_extra.h"
#include "domain/ledger/record_text_limits.h"

#include <algorithm>
#include <limits>

namespace zm::savings {

namespace {

using db::Connection;
namespace extra = savingsextra;

const QString kAmountMaxMessage = QStringLiteral("金额不能超过 " ZM_MAX_AMOUNT_TEXT);
const QString kRemarkMaxMessage = QStringLiteral("备注不能超过 500 字");
// Compared with QString::size(), so it counts UTF-16 units: a character outside the basic plane,
// such as most emoji, uses two of the 500.
constexpr qsizetype kRemarkMaxLength = 500;
const QString kStartDateLabel = QStringLiteral("开始日期");
const QString kEndDateLabel = QStringLiteral("结束日期");

// QChar::isSpace() is false for U+FEFF, which Unicode classes as a format character, so the mark
// needs its own test.
bool isTrimmedAway(QChar ch) { return ch.isSpace() || ch.unicode() == 0xFEFF; }

// The text without white space (and byte-order marks) at either end.
QString trimPlanText(const QString& text)
{
    // Both ends move inward over half-open bounds: " ab " gives begin 1 and end 3, so mid(1, 2) is
    // "ab". For text of blanks alone begin reaches end, the second loop never starts and the
    // result is empty.
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isTrimmedAway(text.at(begin)))
        ++begin;
    while (end > begin && isTrimmedAway(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

// Returns the trimmed remark, the form that gets stored. The limit is measured after trimming, so
// 500 characters followed by two blanks still pass.
QString checkedRemark(const QString& remark)
{
    QString trimmed = trimPlanText(remark);
    if (trimmed.size() > kRemarkMaxLength)
        throwValidation(kRemarkMaxMessage);
    ledger::requireStorableRemark(trimmed);
    return trimmed;
}

// ---- plans and rows ------------------------------------------------------------

std::optional<db::MoneySavePlan> findSavingsPlan(Connection& c, qint64 id)
{
    // A missing plan is an ordinary outcome here, for callers such as the automatic run that
    // simply skip it; livePlan is the variant that fails.
    auto rows = c.selectRows(db::MoneySavePlansTable(), QStringLiteral("WHERE id = ?1"), {id});
    if (rows.empty())
        return std::nullopt;
    return std::move(rows.front());
}

// The plan; none fails with conflict "存钱计划不存在或已删除".
db::MoneySavePlan livePlan(Connection& c, qint64 id)
{
    auto plan = findSavingsPlan(c, id);
    if (!plan)
        throw Failure(FailureCode::conflict, kSavingsPlanMissingMessage);
    return std::move(*plan);
}

// One more than the highest id in the table, or 1 for an empty table. The number is only computed,
// not reserved, so the insert must follow in the same transaction. The table name is joined into
// the SQL text, so pass fixed names and no user input.
qint64 nextIdOf(Connection& c, const QString& table)
{
    const auto rows = c.select(QStringLiteral("SELECT COALESCE(MAX(id), 0) + 1 AS next_id FROM ") + table);
    return rows.front().intValue(u"next_id").value_or(1);
}

// Reads the deposits afresh on each call, so the result reflects inserts and deletes made earlier
// in the same action. Several callers depend on that order.
std::vector<db::MoneySavePlanRecord> planRows(Connection& c, qint64 planId)
{
    return c.selectRows(db::MoneySavePlanRecordsTable(), QStringLiteral("WHERE plan_id = ?1 ORDER BY id"), {planId});
}

// Adds the deposits up in the plan's currency; no rows give 0.
BigInt sumOf(const std::vector<db::MoneySavePlanRecord>& rows)
{
    BigInt sum = 0;
    for (const auto& row : rows)
        sum += row.recordMoneyMinor;
    // The returned value is dropped: the call is here for its check of the sum, before a caller
    // writes it to the plan.
    storageMinor(sum);
    return sum;
}

// Reduces deposit times to local calendar days, so two deposits at 09:00 and 18:00 on one day
// count as one entry. Slots are matched against these days, not against exact times.
QSet<LocalCalendarDate> savedDaysOf(const std::vector<db::MoneySavePlanRecord>& rows)
{
    QSet<LocalCalendarDate> days;
    for (const auto& row : rows)
        days.insert(savingsLocalDateOf(row.recordDate));
    return days;
}

// The initializer is positional, so its order must follow the fields of SavingsScheduleParams.
// Several members are integers, and a swap between them would still compile.
SavingsScheduleParams paramsOf(const db::MoneySavePlan& plan)
{
    return SavingsScheduleParams{plan.planType, plan.cycleType,       plan.startDate,
                                 plan.endDate,  plan.startMoneyMinor, plan.incrementalMinor};
}

// Epoch ms of local midnight of the first slot on or after the cursor (the
// start when the cursor is below 1) that has no deposit on its day; -1 when
// there is none or the fields describe no schedule. The result may lie in
// the past. Fails as generateScheduleSlots.
qint64 nextUnsavedSlotMs(Connection& c, qint64 cursor, const SavingsScheduleParams& p, qint64 planId)
{
    // Free plans have no slots, and the fields must be usable before they reach the generator, so
    // both cases leave here with -1.
    if (isFreeSavingsPlan(p.planType) || !hasUsableSchedule(p))
        return -1;
    const auto planSlots =
        generateScheduleSlots(p.cycleType, p.planType, LocalCalendarDate::fromEpochMs(p.startDate),
                              LocalCalendarDate::fromEpochMs(p.endDate), p.startMoneyMinor, p.incrementalMinor);
    const QSet<LocalCalendarDate> saved = savedDaysOf(planRows(c, planId));
    // A cursor of 0 or -1 stands for no position, and the search then begins at the plan's start
    // day.
    const LocalCalendarDate from = LocalCalendarDate::fromEpochMs(cursor >= 1 ? cursor : p.startDate);
    for (const SavingsScheduleSlot& slot : planSlots) {
        // The first match wins, which relies on slots coming in date order. With slots on 1, 8 and
        // 15 June, a cursor on 5 June and a deposit on 8 June, the answer is 15 June. The
        // comparison is by day, so a slot on the cursor's own day counts.
        if (!(slot.date < from) && !saved.contains(slot.date))
            return slot.date.startOfDayMs();
    }
    return -1;
}

// Searches from the cursor held in the passed plan but reads the deposits from the database. After
// an insert, the old plan object therefore still gives the right next slot.
qint64 nextUnsavedSlotOfPlanMs(Connection& c, const db::MoneySavePlan& plan)
{
    return nextUnsavedSlotMs(c, plan.nextSaveDate, paramsOf(plan), plan.id);
}

// Writes the columns that a deposit or its cancellation changes in one update, so that they cannot
// disagree. Callers pass -1 as the cursor whenever autoPlan is false. The side data replaces the
// stored extra text as a whole, so it must start from the parsed text of the same plan.
void writePlanState(Connection& c, qint64 planId, const BigInt& saved, qint64 status, bool autoPlan, qint64 next,
                    const SavingsPlanExtra& side)
{
    c.update(db::MoneySavePlansTable(),
             db::MoneySavePlansCompanion{.savedMoneyMinor = saved,
                                         .autoPlan = autoPlan,
                                         .status = status,
                                         .nextSaveDate = next,
                                         .extraInfo = std::optional<QString>(side.encode())},
             QStringLiteral("id = ?"), {planId});
}

// ---- balances and linked transfers -----------------------------------------------

// Removes the transfer and its fee record with their tag links and reverses
// their balance effects (missing and loan accounts passed over); a record
// that no longer exists is passed over.
void deleteLinkedTransferIfLive(Connection& c, const QString& recordId)
{
    const auto transfer = ledger::findRecord(c, recordId);
    if (!transfer)
        return;
    std::vector<db::LedgerRecord> rows{*transfer};
    // The fee record is looked up while its parent still exists and goes into the same removal, so
    // that no fee is left behind without its transfer.
    if (auto fee = ledger::feeChild(c, recordId))
        rows.push_back(std::move(*fee));
    // Names savings as the writer, since the callers delete the deposit row and settle the plan
    // themselves. Accounts that have gone are passed over, so a deleted account does not block the
    // cancellation of an old deposit.
    ledger::removeRecords(c, rows, ledger::MissingAccount::passOver, ledger::RecordWriter{kSavingsRecordOwner});
}

bool bookExists(Connection& c, qint64 id)
{
    return !c.selectRows(db::AccountBooksTable(), QStringLiteral("WHERE id = ?1"), {id}).empty();
}

// The plan's book when it exists, else the current book when it exists,
// else the lowest book id, else 1.
qint64 resolveTargetBookId(Connection& c, qint64 planBook)
{
    // -1 means that the plan is tied to no book. A book id that no longer exists falls through to
    // the next choice in the same way.
    if (planBook != -1 && bookExists(c, planBook))
        return planBook;
    // The preference is text, so it may be absent, not a number, or name a deleted book. Each of
    // these leads on to the lowest book id.
    if (const auto text = db::readPreference(c, db::prefs::currentBookId)) {
        bool ok = false;
        const qint64 current = text->trimmed().toLongLong(&ok);
        if (ok && bookExists(c, current))
            return current;
    }
    const auto first = c.select(QStringLiteral("SELECT id FROM account_book ORDER BY id ASC LIMIT 1"));
    return first.empty() ? 1 : first.front().intValue(u"id").value_or(1);
}

// Takes the rates as text and leaves their parsing to the quote. The lambda reads columns by
// position, so the order in the SELECT must stay code first, rate second.
SavingsRawRates loadRawRates(Connection& c)
{
    SavingsRawRates rates;
    c.forEachRow(QStringLiteral("SELECT code, rate_to_anchor FROM currency ORDER BY rowid"), {},
                 [&rates](const db::RowCursor& row) { rates.emplace_back(row.text(0), row.text(1)); });
    return rates;
}

// A default link means a deposit without a transfer: no record id and -1 for both accounts.
// insertDeposit stores it as it is, so such a row does not name the plan's accounts.
struct TransferLink {
    std::optional<QString> recordId;
    qint64 fromAssetId = -1;
    qint64 toAssetId = -1;
};

// Tests an account at the time of posting, because it may have been hidden, closed or unbound
// after the plan was saved. A missing account fails the first test, which also guards the
// dereferences after it. Failing here means no transfer, not an error.
bool canTakePart(Connection& c, const std::optional<db::Asset>& asset, qint64 bookId)
{
    return asset && asset->status == ledger::kAccountActive && asset->type != ledger::kLoanAccountType
        && ledger::isAssetVisibleInBook(c, asset->id, bookId);
}

// Conversion can lift an amount that passed the plan's own limit: at a rate of 7, a deposit of 20
// billion becomes 140 billion. The limit itself is still accepted.
void checkSavingsConvertedMax(const BigInt& amount)
{
    if (amount > entry::kMaxKeypadAmountMinor)
        throwValidation(QStringLiteral("折算金额不能超过 " ZM_MAX_AMOUNT_TEXT));
}

// Posts the ledger transfers of one plan's deposits. What a transfer needs
// of the ledger (both accounts, the book, whether both accounts can take part
// there, the rate rows) is read once, when the poster is made, and nothing
// the transfers write changes it but the balances and use counters, which
// the poster keeps and writes in flush(). A run of slots therefore reads
// nothing again and writes one record per slot.
class TransferPoster {
public:
    // Transfers go from the plan's from-account to its to-account; both must
    // be set, different, existing, active, no loan account and visible in
    // the plan's book (or its fallback), else no deposit gets a transfer.
    TransferPoster(Connection& c, const db::MoneySavePlan& plan, qint64 nowMs)
        : m_nowMs(nowMs), m_from(plan.fromAssetId), m_to(plan.toAssetId),
          m_remark(kSavingsTransferRemarkPrefix + plan.name), m_poster(c)
    {
        // Leaving the constructor early keeps m_active false. Each later post() then returns an
        // empty link and the deposit is still recorded, only without a transfer.
        if (m_from == -1 || m_to == -1 || m_from == m_to)
            return;
        const auto fromAsset = ledger::findAsset(c, m_from);
        const auto toAsset = ledger::findAsset(c, m_to);
        // The book is settled before the accounts are tested because visibility depends on it.
        // When the plan's book is gone, the accounts must be visible in the fallback book instead.
        m_book = resolveTargetBookId(c, plan.bookId);
        if (!canTakePart(c, fromAsset, m_book) || !canTakePart(c, toAsset, m_book))
            return;
        // Set only once both accounts are known to exist, which makes the dereferences below
        // valid. The rates are not read for a plan that makes no transfers.
        m_active = true;
        m_fromCurrency = fromAsset->currency;
        m_toCurrency = toAsset->currency;
        m_rates = loadRawRates(c);
    }

    // The transfer of one deposit of `amount` (plan currency) at `timeMs`,
    // or no transfer when the accounts cannot take part. Fails with the
    // quote's refusals, "折算金额不能超过 88888888888.00" and "金额超出可存储范围"
    // (a balance outside the 64-bit range) before it writes anything.
    TransferLink post(const BigInt& amount, const QString& currency, qint64 timeMs)
    {
        if (!m_active)
            return {};
        const SavingsTransferQuote quote =
            quoteSavingsTransfer(amount, currency, m_fromCurrency, m_toCurrency, m_rates);
        // Both sides are tested before the record is posted, so that a refusal leaves no trace in
        // the poster. autoSavePlan relies on this when it catches the failure and keeps the
        // deposits it made before.
        checkSavingsConvertedMax(quote.fromMinor);
        checkSavingsConvertedMax(quote.toMinor);
        std::optional<QString> extraText;
        // Only a quote with a snapshot gets extra text; otherwise the field stays null.
        if (quote.snapshot) {
            ledger::RecordExtra recordExtra;
            recordExtra.setCurrency(*quote.snapshot);
            extraText = recordExtra.encode();
        }
        ledger::NewRecord record;
        record.type = ledger::RecordType::transfer;
        // The record carries the from side of the quote, which can differ from the deposit's
        // amount in the plan's currency.
        record.moneyMinor = quote.fromMinor;
        record.remark = m_remark;
        // The record is dated with the deposit's time, while createDate below takes the time of
        // the run. An automatic deposit made on 10 June for a slot on 8 June is thus dated 8 June
        // and created on 10 June.
        record.recordTime = timeMs;
        record.fromAssetId = m_from;
        record.toAssetId = m_to;
        record.bookId = m_book;
        record.extraInfo = extraText;
        record.createDate = m_nowMs;
        const QString id = m_poster.post(record);
        return TransferLink{id, m_from, m_to};
    }

    // Writes the balances and use counters of the transfers posted so far.
    void flush() { m_poster.flush(); }

private:
    qint64 m_nowMs;
    qint64 m_from;
    qint64 m_to;
    QString m_remark;
    // Decides for the poster's whole life whether post() makes transfers; it is not worked out
    // again per deposit.
    bool m_active = false;
    // The real book is filled in only after the constructor's account check has passed its first
    // step; until then this value is not used.
    qint64 m_book = 1;
    std::optional<QString> m_fromCurrency;
    std::optional<QString> m_toCurrency;
    SavingsRawRates m_rates;
    // Holds balance and counter changes in memory until flush(). A path that posts and then
    // returns without flushing would leave records whose effect on the accounts is not written.
    ledger::RecordPoster m_poster;
};

qint64 nextDepositId(Connection& c) { return nextIdOf(c, QStringLiteral("money_save_plan_record")); }

// Adds the row only. The plan's saved amount, status and cursor are left to the caller, who must
// write them in the same transaction. The amount is in the plan's currency, whatever currencies
// the transfer moved.
void insertDeposit(Connection& c, qint64 id, qint64 planId, const QString& remark, const TransferLink& link,
                   qint64 timeMs, const BigInt& amount)
{
    c.insert(db::MoneySavePlanRecordsTable(),
             db::MoneySavePlanRecordsCompanion{
                 .id = id,
                 .planId = planId,
                 .remark = remark,
                 .fromAssetId = link.fromAssetId,
                 .toAssetId = link.toAssetId,
                 .recordDate = timeMs,
                 .recordMoneyMinor = amount,
                 .recordId = link.recordId,
             });
}

// ---- saving a plan -----------------------------------------------------------------

struct AccountMessages {
    // Filled by position in the two constants below, so the order of the members is part of their
    // meaning.
    QString missing, loan, inactive, unbound;
};

const AccountMessages kFromMessages{QStringLiteral("转出账户不存在"), QStringLiteral("转出账户不能为借贷账户"),
                                    QStringLiteral("转出账户已隐藏或已结清，请更换账户"),
                                    QStringLiteral("转出账户未绑定到关联账本")};
const AccountMessages kToMessages{QStringLiteral("转入账户不存在"), QStringLiteral("转入账户不能为借贷账户"),
                                  QStringLiteral("转入账户已隐藏或已结清，请更换账户"),
                                  QStringLiteral("转入账户未绑定到关联账本")};

// The account of a draft, checked; none for -1. An account the plan already
// uses may be hidden or unbound since.
std::optional<db::Asset> checkedPlanAccount(Connection& c, qint64 id, std::optional<qint64> storedId, qint64 bookId,
                                            const AccountMessages& m)
{
    // No account chosen is valid for either side; the plan then takes deposits without transfers.
    if (id == -1)
        return std::nullopt;
    auto asset = ledger::findAsset(c, id);
    if (!asset)
        throwValidation(m.missing);
    if (asset->type == ledger::kLoanAccountType)
        throwValidation(m.loan);
    // This exemption stands after the first two checks on purpose of order: an unchanged account
    // must still exist and be no loan account. If a plan uses account 7, now hidden, an edit that
    // keeps 7 passes, while a switch to a hidden account 8 is refused.
    if (storedId && *storedId == id)
        return asset;
    if (asset->status != ledger::kAccountActive)
        throwValidation(m.inactive);
    // Without a linked book there is nothing to be visible in, so the test is skipped.
    if (bookId != -1 && !ledger::isAssetVisibleInBook(c, id, bookId))
        throwValidation(m.unbound);
    return asset;
}

// The plan's currency: locked for an existing plan, else the draft's, the
// to account's or "CNY"; the to account must hold it.
QString planCurrencyOf(const SavingsPlanDraft& d, const std::optional<db::MoneySavePlan>& stored,
                       const std::optional<db::Asset>& toAsset)
{
    // Stays empty without a to account, and the comparisons below are then skipped. An account
    // whose currency cannot be normalized counts as the base currency.
    const std::optional<QString> toCurrency = toAsset
        ? std::optional(ledger::normalizeCurrency(toAsset->currency).value_or(kSavingsBaseCurrency))
        : std::nullopt;
    // For an existing plan the draft's currency is ignored, since the deposits already stored are
    // amounts in the locked one.
    if (stored) {
        const QString locked = SavingsPlanExtra::parse(stored->extraInfo).currency();
        if (toCurrency && *toCurrency != locked)
            throwValidation(QStringLiteral("转入账户币种（") + *toCurrency + QStringLiteral("）须与计划锁定币种（")
                            + locked + QStringLiteral("）一致"));
        return locked;
    }
    // Without a draft currency, a to account in USD makes a USD plan. A draft in EUR with that
    // account is refused below. The from account is not compared, because its side is converted
    // when the transfer is posted.
    const QString currency = ledger::normalizeCurrency(d.currency).value_or(toCurrency.value_or(kSavingsBaseCurrency));
    if (toCurrency && *toCurrency != currency)
        throwValidation(QStringLiteral("转入账户币种（") + *toCurrency + QStringLiteral("）须与计划币种（") + currency
                        + QStringLiteral("）一致"));
    return currency;
}

// The date and amount columns of a plan, derived from a draft. Dates are epoch milliseconds of
// local midnight and amounts are minor units; -1 marks a cycle or end date that the plan does not
// have.
struct PlanSchedule {
    qint64 cycle = -1;
    qint64 start = -1;
    qint64 end = -1;
    BigInt startMoney = 0;
    BigInt increment = 0;
    BigInt target = 0;
};

// A free plan needs neither date: a missing start becomes today and a missing end stays -1. Cycle,
// start amount and increment keep their defaults, whatever the draft holds.
PlanSchedule freePlanSchedule(const SavingsPlanDraft& d, qint64 nowMs)
{
    PlanSchedule s;
    if (d.startDate >= 0)
        requirePickerDay(d.startDate, kStartDateLabel);
    if (d.endDate >= 0)
        requirePickerDay(d.endDate, kEndDateLabel);
    const LocalCalendarDate startDay = LocalCalendarDate::fromEpochMs(d.startDate >= 0 ? d.startDate : nowMs);
    s.start = startDay.startOfDayMs();
    if (d.endDate >= 0) {
        const LocalCalendarDate endDay = LocalCalendarDate::fromEpochMs(d.endDate);
        // Days are compared, not times, so a plan that starts and ends on the same day is accepted
        // even if the end time is earlier.
        if (endDay < startDay)
            throwValidation(kSavingsEndBeforeStartMessage);
        s.end = endDay.startOfDayMs();
    }
    // With no periods and no amounts to work from, the target rests on the custom amount in the
    // draft.
    s.target = computePlanTargetMinor(d.planType, 0, std::nullopt, std::nullopt, d.customPlanMoneyMinor);
    return s;
}

// Both dates and a valid cycle are required, and they are checked before periods are counted from
// them. The target is computed from the schedule, so a custom amount in the draft has no effect
// here.
PlanSchedule scheduledPlanSchedule(const SavingsPlanDraft& d, const QString& currency)
{
    if (!isValidSavingsCycle(d.cycleType))
        throwValidation(kSavingsCycleInvalidMessage);
    if (d.startDate < 0 || d.endDate < 0)
        throwValidation(QStringLiteral("请选择开始日期和结束日期"));
    requirePickerDay(d.startDate, kStartDateLabel);
    requirePickerDay(d.endDate, kEndDateLabel);
    const LocalCalendarDate startDay = LocalCalendarDate::fromEpochMs(d.startDate);
    const LocalCalendarDate endDay = LocalCalendarDate::fromEpochMs(d.endDate);
    const qsizetype n = countSchedulePeriods(d.cycleType, startDay, endDay);
    PlanSchedule s;
    s.cycle = d.cycleType;
    s.start = startDay.startOfDayMs();
    s.end = endDay.startOfDayMs();
    // A missing amount is taken as 0. It goes through Money with the plan's currency first, so the
    // target below is built from the same value that gets stored.
    s.startMoney = Money(d.startMoneyMinor.value_or(0), currency).storageMinor();
    // A fixed plan keeps an increment of 0 even if the draft still carries one, for example after
    // the user switched the type in the form.
    if (d.planType == savingsPlanTypeCode(SavingsPlanType::incremental))
        s.increment = Money(d.incrementalMinor.value_or(0), currency).storageMinor();
    s.target = computePlanTargetMinor(d.planType, n, s.startMoney, s.increment);
    return s;
}

// Covers what can be judged from the draft alone, so it needs no connection. The trimmed texts
// come back through the two references, and the caller must store those and not the draft's own.
void checkDraftHead(const SavingsPlanDraft& d, QString& name, QString& remark)
{
    name = trimPlanText(d.name);
    if (name.isEmpty() || name.size() > kSavingsNameLimit)
        throwValidation(kSavingsNameLengthMessage);
    requireWholeCharacters(name, QStringLiteral("计划名称"));
    remark = checkedRemark(d.remark);
    if (isFreeSavingsPlan(d.planType) && d.autoPlan)
        throwValidation(QStringLiteral("自由存钱计划不支持开启自动存钱"));
    // After this test a plan that is not free must be incremental or fixed. savePlanAction depends
    // on that when it picks between the two schedule functions.
    if (d.planType != savingsPlanTypeCode(SavingsPlanType::incremental)
        && d.planType != savingsPlanTypeCode(SavingsPlanType::fixed) && !isFreeSavingsPlan(d.planType))
        throwValidation(QStringLiteral("无效的存钱计划模式"));
    // Two unset accounts are both -1 and must not count as equal, hence the first condition.
    if (d.fromAssetId != -1 && d.fromAssetId == d.toAssetId)
        throwValidation(QStringLiteral("转出账户和转入账户不能相同"));
}

qint64 insertNewPlan(Connection& c, qint64 nowMs, const SavingsPlanDraft& d, const QString& name, const QString& remark,
                     const PlanSchedule& s, const SavingsPlanExtra& side)
{
    const qint64 id = nextIdOf(c, QStringLiteral("money_save_plan"));
    // One below the lowest sort value, so the new plan comes first in ascending order. With stored
    // values 0 and -1 it gets -2; the first plan of all gets -1.
    const qint64 sort = c.select(QStringLiteral("SELECT COALESCE(MIN(sort), 0) AS s FROM money_save_plan"))
                            .front()
                            .intValue(u"s")
                            .value_or(0)
        - 1;
    // A new plan has saved nothing. With automatic saving on, its cursor is the start day, even if
    // that lies in the past, so the next automatic run fills the slots from there up to today.
    c.insert(db::MoneySavePlansTable(),
             db::MoneySavePlansCompanion{
                 .id = id,
                 .name = name,
                 .remark = remark,
                 .planType = d.planType,
                 .cycleType = s.cycle,
                 .startDate = s.start,
                 .endDate = s.end,
                 .planMoneyMinor = s.target,
                 .savedMoneyMinor = BigInt(0),
                 .autoPlan = d.autoPlan,
                 .fromAssetId = d.fromAssetId,
                 .toAssetId = d.toAssetId,
                 .bookId = d.bookId,
                 .startMoneyMinor = s.startMoney,
                 .incrementalMinor = s.increment,
                 .createDate = nowMs,
                 .sort = sort,
                 .nextSaveDate = d.autoPlan ? s.start : qint64(-1),
                 .icon = std::optional<QString>(),
                 .extraInfo = std::optional<QString>(side.encode()),
             });
    return id;
}

// The cursor of a plan that keeps or gets auto-save on after an edit.
qint64 editedCursor(const db::MoneySavePlan& stored, const PlanSchedule& s, const SavingsPlanExtra& side, qint64 nowMs)
{
    // Automatic saving was already running: an edit keeps its place, so slots before the cursor
    // are not gone over again. This holds only while the new start is earlier than the cursor; a
    // later start falls through.
    if (stored.autoPlan && stored.nextSaveDate > 0 && s.start < stored.nextSaveDate)
        return stored.nextSaveDate;
    // No pause on record means that automatic saving has no earlier place to resume from, so it
    // begins at the start day.
    const auto pausedAt = side.integerOf(extra::kPausedAt);
    if (!pausedAt || *pausedAt < 1)
        return s.start;
    // Takes the latest of start, remembered cursor and today, so slots that fell within the pause
    // are not filled in. Paused with 12 June next and resumed on 20 June, it continues from 20
    // June; resumed on 11 June, it continues from 12 June.
    qint64 cursor = s.start;
    if (const auto pausedNext = side.integerOf(extra::kPausedNext))
        cursor = std::max(cursor, *pausedNext);
    return std::max(cursor, LocalCalendarDate::fromEpochMs(nowMs).startOfDayMs());
}

void updateExistingPlan(Connection& c, qint64 nowMs, const db::MoneySavePlan& stored, const SavingsPlanDraft& d,
                        const QString& name, const QString& remark, const PlanSchedule& s, SavingsPlanExtra side)
{
    // Counted again from the rows and not taken from the stored plan, so an edit also corrects a
    // saved amount that has drifted.
    const BigInt saved = sumOf(planRows(c, stored.id));
    // An edit may change the target and with it the status. With 1000 saved, a target of 1000
    // archives the plan, and raising it to 2000 makes it active again. An archived plan short of
    // its target becomes active however it was archived.
    const qint64 status = saved >= s.target     ? kSavingsPlanArchived
        : stored.status == kSavingsPlanArchived ? kSavingsPlanActive
                                                : stored.status;
    bool autoOn = d.autoPlan && status == kSavingsPlanActive;
    // The edit wants automatic saving but the plan is complete. The wish and the old cursor are
    // kept as marks, from which cancelDepositAction can resume if a cancellation takes the plan
    // below its target.
    if (status == kSavingsPlanArchived && d.autoPlan && !isFreeSavingsPlan(d.planType)) {
        side.set(extra::kAutoBeforeArchive, true);
        if (stored.nextSaveDate > 0)
            side.set(extra::kAutoCursorBeforeArchive, stored.nextSaveDate);
    } else {
        // Marks from an earlier completion must not survive, or a later cancellation could switch
        // automatic saving on against the current setting.
        side.remove(extra::kAutoBeforeArchive);
        side.remove(extra::kAutoCursorBeforeArchive);
    }
    qint64 next = -1;
    if (autoOn) {
        // Must run before the two removals below, because editedCursor reads the pause marks from
        // the same side data.
        const qint64 cursor = editedCursor(stored, s, side, nowMs);
        side.remove(extra::kPausedAt);
        side.remove(extra::kPausedNext);
        // Uses the edited schedule, not the stored one, since the slots may have moved. Slots
        // whose day already has a deposit are passed over.
        next = nextUnsavedSlotMs(c, cursor,
                                 SavingsScheduleParams{d.planType, s.cycle, s.start, s.end, s.startMoney, s.increment},
                                 stored.id);
        // Automatic saving goes off when no unsaved slot is left, even though the draft asked for
        // it.
        autoOn = next != -1;
    }
    if (!autoOn) {
        // The pause is noted only when this edit turns automatic saving off. Running out of slots
        // or completing the plan is no pause, and an edit of a plan already paused keeps the marks
        // from the time of the pause.
        if (stored.autoPlan && !d.autoPlan) {
            side.set(extra::kPausedAt, nowMs);
            if (stored.nextSaveDate > 0)
                side.set(extra::kPausedNext, stored.nextSaveDate);
        }
        next = -1;
    }
    // Sort position and creation time are not named here, so the plan keeps its place in the list.
    c.update(db::MoneySavePlansTable(),
             db::MoneySavePlansCompanion{
                 .name = name,
                 .remark = remark,
                 .planType = d.planType,
                 .cycleType = s.cycle,
                 .startDate = s.start,
                 .endDate = s.end,
                 .planMoneyMinor = s.target,
                 .savedMoneyMinor = saved,
                 .autoPlan = autoOn,
                 .fromAssetId = d.fromAssetId,
                 .toAssetId = d.toAssetId,
                 .bookId = d.bookId,
                 .startMoneyMinor = s.startMoney,
                 .incrementalMinor = s.increment,
                 .status = status,
                 .nextSaveDate = next,
                 .extraInfo = std::optional<QString>(side.encode()),
             },
             QStringLiteral("id = ?"), {stored.id});
}

// Creates a plan without planId and edits one with it, and returns the plan's id in both cases.
// The checks all come before the first write, so a refused draft changes nothing.
qint64 savePlanAction(Connection& c, qint64 nowMs, const SavingsPlanDraft& d, std::optional<qint64> planId)
{
    QString name, remark;
    checkDraftHead(d, name, remark);
    const std::optional<db::MoneySavePlan> stored = planId ? std::optional(livePlan(c, *planId)) : std::nullopt;
    if (d.bookId != -1 && !bookExists(c, d.bookId))
        throwValidation(QStringLiteral("关联账本不存在"));
    // Called for its checks alone; only the to account is needed afterwards, to settle the
    // currency.
    checkedPlanAccount(c, d.fromAssetId, stored ? std::optional(stored->fromAssetId) : std::nullopt, d.bookId,
                       kFromMessages);
    const auto toAsset = checkedPlanAccount(c, d.toAssetId, stored ? std::optional(stored->toAssetId) : std::nullopt,
                                            d.bookId, kToMessages);
    const QString currency = planCurrencyOf(d, stored, toAsset);
    const PlanSchedule s =
        isFreeSavingsPlan(d.planType) ? freePlanSchedule(d, nowMs) : scheduledPlanSchedule(d, currency);
    // The target needs its own test: the start amount and increment may each be within the limit
    // while their total over many periods is not.
    if (s.target > entry::kMaxKeypadAmountMinor || s.startMoney > entry::kMaxKeypadAmountMinor
        || s.increment > entry::kMaxKeypadAmountMinor)
        throwValidation(kAmountMaxMessage);
    // An edit starts from the stored JSON, so the pause and completion marks in it reach
    // updateExistingPlan. A new plan starts from an empty object.
    const SavingsPlanExtra side(
        currency, stored ? SavingsPlanExtra::parse(stored->extraInfo).raw() : SavingsPlanExtra::Json::object());
    if (!stored)
        return insertNewPlan(c, nowMs, d, name, remark, s, side);
    updateExistingPlan(c, nowMs, *stored, d, name, remark, s, side);
    return stored->id;
}

// ---- archive and delete -----------------------------------------------------------------

void setArchivedAction(Connection& c, bool archived, qint64 planId)
{
    const db::MoneySavePlan plan = livePlan(c, planId);
    SavingsPlanExtra side = SavingsPlanExtra::parse(plan.extraInfo);
    // A choice made by hand overrides the marks of an automatic completion. If they stayed,
    // cancelling a deposit of this archived plan could turn automatic saving back on.
    side.remove(extra::kAutoBeforeArchive);
    side.remove(extra::kAutoCursorBeforeArchive);
    // Automatic saving is off after either direction, so a plan taken out of the archive waits for
    // an edit to switch it on again. The saved amount is not touched.
    c.update(db::MoneySavePlansTable(),
             db::MoneySavePlansCompanion{.autoPlan = false,
                                         .status = archived ? kSavingsPlanArchived : kSavingsPlanActive,
                                         .nextSaveDate = qint64(-1),
                                         .extraInfo = std::optional<QString>(side.encode())},
             QStringLiteral("id = ?"), {planId});
}

void deletePlanAction(Connection& c, bool deleteTransfers, qint64 planId)
{
    // Called only for its failure when the plan is gone; the returned plan is not needed.
    livePlan(c, planId);
    if (deleteTransfers) {
        // Several rows may name the same record; each record is dealt with once.
        QSet<QString> seen;
        for (const auto& row : planRows(c, planId)) {
            if (!row.recordId || row.recordId->isEmpty() || seen.contains(*row.recordId))
                continue;
            seen.insert(*row.recordId);
            deleteLinkedTransferIfLive(c, *row.recordId);
        }
    }
    // The rows go after the transfers, because the loop above finds the records through them, and
    // before the plan they refer to. Without deleteTransfers the ledger records stay in the
    // ledger.
    c.execute(QStringLiteral("DELETE FROM money_save_plan_record WHERE plan_id = ?1"), {planId});
    c.execute(QStringLiteral("DELETE FROM money_save_plan WHERE id = ?1"), {planId});
}

// ---- check-in and cancellation -------------------------------------------------------------

BigInt positiveAmount(const std::optional<BigInt>& amount, const QString& currency)
{
    // Missing, zero and negative amounts get the same refusal, and the test before the dereference
    // covers the missing one.
    if (!amount || *amount <= 0)
        throwValidation(kSavingsAmountPositiveMessage);
    return Money(*amount, currency).storageMinor();
}

BigInt checkInAmount(Connection& c, const db::MoneySavePlan& plan, const QString& currency, qint64 timeMs,
                     const std::optional<BigInt>& amountMinor, const std::optional<BigInt>& targetCumulative)
{
    // Only a free plan may be given a wanted total instead of an amount, and the total takes
    // precedence when both are given. For a scheduled plan the total is ignored and an amount is
    // required.
    if (isFreeSavingsPlan(plan.planType)) {
        if (targetCumulative)
            return computeFreePlanDeltaMinor(plan.savedMoneyMinor, *targetCumulative);
        return positiveAmount(amountMinor, currency);
    }
    const BigInt amount = positiveAmount(amountMinor, currency);
    // A scheduled plan takes one deposit per local day, because slots are matched to deposits by
    // day alone. The day need not be a slot of the schedule. A free plan may get several deposits
    // on one day.
    if (savedDaysOf(planRows(c, plan.id)).contains(LocalCalendarDate::fromEpochMs(timeMs)))
        throw Failure(FailureCode::conflict, kSavingsDayTakenMessage);
    return amount;
}

// Refuses loan accounts aloud, whereas canTakePart would quietly leave out the transfer. A missing
// account passes, and the deposit is then made without one.
void refuseLoanAccount(Connection& c, qint64 id)
{
    if (id == -1)
        return;
    const auto asset = ledger::findAsset(c, id);
    if (asset && asset->type == ledger::kLoanAccountType)
        throwValidation(QStringLiteral("存钱计划不能绑定借贷账户"));
}

qint64 checkInAction(Connection& c, qint64 nowMs, qint64 planId, qint64 timeMs, const QString& rawRemark,
                     const std::optional<BigInt>& amountMinor, const std::optional<BigInt>& targetCumulative)
{
    const db::MoneySavePlan plan = livePlan(c, planId);
    const QString remark = checkedRemark(rawRemark);
    requirePickerDay(timeMs, QStringLiteral("存入日期"));
    SavingsPlanExtra side = SavingsPlanExtra::parse(plan.extraInfo);
    const QString currency = side.currency();
    // Worked out before anything is written, since for a scheduled plan it also refuses a day that
    // already has a deposit.
    const BigInt amount = checkInAmount(c, plan, currency, timeMs, amountMinor, targetCumulative);
    if (amount > entry::kMaxKeypadAmountMinor)
        throwValidation(kAmountMaxMessage);
    refuseLoanAccount(c, plan.fromAssetId);
    refuseLoanAccount(c, plan.toAssetId);
    TransferPoster poster(c, plan, nowMs);
    const TransferLink link = poster.post(amount, currency, timeMs);
    // Only one deposit is made here, so the balances are written straight after it.
    poster.flush();
    const qint64 depositId = nextDepositId(c);
    insertDeposit(c, depositId, plan.id, remark, link, timeMs, amount);
    // Adds to the stored amount without recounting the rows.
    const BigInt saved = Money(plan.savedMoneyMinor + amount).storageMinor();
    const bool done = saved >= plan.planMoneyMinor;
    const qint64 status = done ? kSavingsPlanArchived : plan.status;
    // Only the deposit that completes the plan sets or clears the marks. With a target of 1000 and
    // 800 saved, a deposit of 200 does so; a further deposit to the archived plan leaves them as
    // they are.
    if (done && plan.status != kSavingsPlanArchived) {
        if (!plan.autoPlan || isFreeSavingsPlan(plan.planType)) {
            side.remove(extra::kAutoBeforeArchive);
            side.remove(extra::kAutoCursorBeforeArchive);
        } else {
            // Records that automatic saving was on and where it stood, for cancelDepositAction to
            // pick up.
            side.set(extra::kAutoBeforeArchive, true);
            if (plan.nextSaveDate > 0)
                side.set(extra::kAutoCursorBeforeArchive, plan.nextSaveDate);
        }
    }
    // Runs after the insert, so the day just saved counts as taken. With the cursor on 8 June, a
    // deposit on 8 June moves it to the next unsaved slot, while one on 3 June leaves it, provided
    // 8 June is an unsaved slot.
    const qint64 next = plan.autoPlan && !done ? nextUnsavedSlotOfPlanMs(c, plan) : -1;
    const bool autoOn = plan.autoPlan && !done && next != -1;
    writePlanState(c, plan.id, saved, status, autoOn, autoOn ? next : -1, side);
    return depositId;
}

// The cursor of a plan whose completion a cancellation undoes.
qint64 restoredCursor(const db::MoneySavePlanRecord& row, const db::MoneySavePlan& plan, std::optional<qint64> cursor0)
{
    // Midnight of the cancelled deposit's day, to be comparable with the start date and the
    // cursor, which are midnights too.
    const qint64 b = LocalCalendarDate::fromEpochMs(row.recordDate).startOfDayMs();
    const qint64 s = plan.startDate;
    // No cursor was remembered, so the search resumes at the cancelled day, but not before the
    // plan starts.
    if (!cursor0 || *cursor0 < 1)
        return std::max(s, b);
    // The cancelled day lies before the remembered cursor, so the cursor moves back to offer that
    // day again. With a start on 1 June and a cursor on 15 June, cancelling 8 June gives 8 June;
    // cancelling 20 June keeps 15 June.
    if (b >= s && b < *cursor0)
        return b;
    return *cursor0;
}

void cancelDepositAction(Connection& c, qint64 depositId)
{
    auto rows = c.selectRows(db::MoneySavePlanRecordsTable(), QStringLiteral("WHERE id = ?1"), {depositId});
    if (rows.empty())
        throw Failure(FailureCode::conflict, kSavingsDepositMissingMessage);
    const db::MoneySavePlanRecord row = rows.front();
    const db::MoneySavePlan plan = livePlan(c, row.planId);
    if (row.recordId && !row.recordId->isEmpty())
        deleteLinkedTransferIfLive(c, *row.recordId);
    // Must come before the search for the next slot below, which reads the rows again: the
    // cancelled day would otherwise still count as saved.
    c.execute(QStringLiteral("DELETE FROM money_save_plan_record WHERE id = ?1"), {depositId});
    BigInt saved = plan.savedMoneyMinor - row.recordMoneyMinor;
    // The stored amount may be lower than the sum of the rows, so the difference is kept from
    // going below zero.
    if (saved < 0)
        saved = 0;
    // With a target of 1000 and 1200 saved, cancelling 100 leaves 1100 and the plan stays
    // archived, while cancelling 300 leaves 900 and makes it active.
    const qint64 status = plan.status == kSavingsPlanArchived && saved < plan.planMoneyMinor ? kSavingsPlanActive
        : saved >= plan.planMoneyMinor                                                       ? kSavingsPlanArchived
                                                                                             : plan.status;
    SavingsPlanExtra side = SavingsPlanExtra::parse(plan.extraInfo);
    // True when this cancellation undoes a completion that had stopped automatic saving. It and
    // cursor0 are read before the marks are removed below.
    const bool restore =
        side.isTrue(extra::kAutoBeforeArchive) && plan.status == kSavingsPlanArchived && status == kSavingsPlanActive;
    const std::optional<qint64> cursor0 = side.integerOf(extra::kAutoCursorBeforeArchive);
    if (status == kSavingsPlanActive) {
        side.remove(extra::kAutoBeforeArchive);
        side.remove(extra::kAutoCursorBeforeArchive);
    }
    bool autoOn = (plan.autoPlan || restore) && status == kSavingsPlanActive && !isFreeSavingsPlan(plan.planType);
    qint64 next = -1;
    if (autoOn) {
        // A restored plan takes its place from the marks, because its stored cursor was set to -1
        // on completion. A plan still running keeps its cursor, so cancelling a day before it does
        // not bring that day back into automatic saving.
        if (restore)
            next = nextUnsavedSlotMs(c, restoredCursor(row, plan, cursor0), paramsOf(plan), plan.id);
        else
            next = plan.nextSaveDate >= 0 ? plan.nextSaveDate : nextUnsavedSlotOfPlanMs(c, plan);
        autoOn = next != -1;
    }
    writePlanState(c, plan.id, saved, status, autoOn, autoOn ? next : -1, side);
}

// ---- automatic saving ------------------------------------------------------------------------

std::vector<qint64> dueAutoSavePlanIds(Connection& c, qint64 endOfToday)
{
    std::vector<qint64> ids;
    c.forEachRow(QStringLiteral("SELECT id FROM money_save_plan WHERE status = 0 AND auto_plan = 1 AND "
                                "next_save_date BETWEEN 0 AND ?1 ORDER BY sort ASC, id ASC"),
                 {endOfToday}, [&ids](const db::RowCursor& row) { ids.push_back(row.integer(0)); });
    return ids;
}

// Archives a plan that reached its target by the automatic saving.
void completeByAutoSave(Connection& c, const db::MoneySavePlan& plan, const BigInt& saved, SavingsPlanExtra side,
                        qint64 cursor)
{
    // Leaves the same marks as a check-in that completes a plan, so cancelDepositAction need not
    // know which of the two it undoes. The side data is a copy, and the caller's stays unchanged.
    side.set(extra::kAutoBeforeArchive, true);
    if (cursor > 0)
        side.set(extra::kAutoCursorBeforeArchive, cursor);
    writePlanState(c, plan.id, saved, kSavingsPlanArchived, false, -1, side);
}

// One plan's automatic deposits inside the caller's transaction; returns
// how many rows it made.
int autoSavePlan(Connection& c, qint64 nowMs, qint64 planId, const LocalCalendarDate& today)
{
    // The plan is read again, since in runAutoSave other writes can come between the listing of
    // ids and this call.
    const auto found = findSavingsPlan(c, planId);
    if (!found)
        return 0;
    const db::MoneySavePlan& plan = *found;
    // Repeats the conditions of dueAutoSavePlanIds on the fresh row and adds the free plans, which
    // have no slots to fill.
    if (plan.status != kSavingsPlanActive || !plan.autoPlan || isFreeSavingsPlan(plan.planType) || plan.nextSaveDate < 0
        || plan.nextSaveDate > today.endOfDayMs())
        return 0;
    const SavingsPlanExtra side = SavingsPlanExtra::parse(plan.extraInfo);
    const auto rows = planRows(c, plan.id);
    QSet<LocalCalendarDate> savedDays = savedDaysOf(rows);
    // The rows are the measure when there are some; without rows the stored amount is taken as it
    // stands.
    BigInt saved = rows.empty() ? plan.savedMoneyMinor : sumOf(rows);
    // Already at the target before any deposit: the plan is archived and no row is made.
    if (saved >= plan.planMoneyMinor) {
        completeByAutoSave(c, plan, saved, side, plan.nextSaveDate);
        return 0;
    }
    if (!hasUsableSchedule(paramsOf(plan)))
        return 0;
    const auto planSlots = generateScheduleSlots(
        plan.cycleType, plan.planType, LocalCalendarDate::fromEpochMs(plan.startDate),
        LocalCalendarDate::fromEpochMs(plan.endDate), plan.startMoneyMinor, plan.incrementalMinor);
    // The due query lets a cursor of 0 through, which here means the start day.
    const LocalCalendarDate cursorDay =
        LocalCalendarDate::fromEpochMs(plan.nextSaveDate >= 1 ? plan.nextSaveDate : plan.startDate);
    TransferPoster poster(c, plan, nowMs);
    // Read once and then counted up, which holds because nothing else adds deposit rows during
    // this transaction.
    qint64 depositId = nextDepositId(c);
    int count = 0;
    // Midnight of the slot where the loop stopped, which becomes the new cursor. If it is still
    // empty after the loop, the schedule has run out.
    std::optional<qint64> stoppedAt;
    for (const SavingsScheduleSlot& slot : planSlots) {
        if (slot.date < cursorDay)
            continue;
        // The first future slot ends the run. With slots on 1, 8 and 15 June, a cursor on 1 June
        // and today 10 June, two deposits are made and the cursor moves to 15 June.
        if (slot.date > today) {
            stoppedAt = slot.date.startOfDayMs();
            break;
        }
        if (savedDays.contains(slot.date))
            continue;
        const qint64 t = slot.date.startOfDayMs();
        TransferLink link;
        // A Failure from the transfer stops this plan but keeps its earlier deposits. The cursor
        // stays on the refused slot, so the next run tries it again and does not skip it. Other
        // exceptions pass on to the caller.
        try {
            // A refused transfer fails before it writes: the slot leaves nothing behind.
            link = poster.post(slot.amountMinor, side.currency(), t);
        } catch (const Failure&) {
            stoppedAt = t;
            break;
        }
        insertDeposit(c, depositId++, plan.id, QString(), link, t, slot.amountMinor);
        savedDays.insert(slot.date);
        saved += slot.amountMinor;
        storageMinor(saved);
        ++count;
        // Slots left over after the target is reached get no deposit.
        if (saved >= plan.planMoneyMinor) {
            // This path returns from inside the loop, so it needs its own flush before the one
            // below.
            poster.flush();
            // The cursor handed on is the day of the completing deposit, so cancelling that
            // deposit makes automatic saving resume there.
            completeByAutoSave(c, plan, saved, side, t);
            return count;
        }
    }
    poster.flush();
    // A plan that stopped at a slot stays on with that slot as its cursor. One whose slots ran out
    // short of the target stays active, but its automatic saving is turned off.
    if (stoppedAt)
        writePlanState(c, plan.id, saved, plan.status, true, *stoppedAt, side);
    else
        writePlanState(c, plan.id, saved, plan.status, false, -1, side);
    return count;
}

QString autoSaveLockName() { return QStringLiteral("savings_autosave_mutex"); }

// Ties the lock's lifetime to the database object: as its QObject child it is deleted with it. The
// class has no Q_OBJECT macro, so qobject_cast cannot find it, and the object name set here serves
// for the lookup.
class AutoSaveLockHolder : public QObject {
public:
    explicit AutoSaveLockHolder(QObject* parent) : QObject(parent), lock(parent) { setObjectName(autoSaveLockName()); }
    db::ExclusiveLock lock;
};

} // namespace

// ---- draft ---------------------------------------------------------------------------------------

Json SavingsPlanDraft::payload() const
{
    // Amounts are written as decimal text, so a BigInt keeps its digits whatever number range a
    // JSON reader has. Unset values become null and do not drop out, which keeps each field at its
    // position.
    auto amount = [](const std::optional<BigInt>& v) { return v ? Json(v->str()) : Json(nullptr); };
    auto text = [](const std::optional<QString>& v) { return v ? Json(jsontext::toStd(*v)) : Json(nullptr); };
    return Json::array({jsontext::toStd(name), jsontext::toStd(remark), planType, cycleType, startDate, endDate,
                        amount(startMoneyMinor), amount(incrementalMinor), amount(customPlanMoneyMinor), autoPlan,
                        fromAssetId, toAssetId, bookId, text(currency), text(icon)});
}

// Gives the one lock of this database, made on first use and found by name afterwards. Qt requires
// parent and child to live in the same thread, so call it from the database's thread.
db::ExclusiveLock& savingsAutoSaveLock(db::AppDatabase& database)
{
    for (QObject* child : database.children()) {
        // The cast is unchecked and rests on the name alone, so no other child of the database may
        // use this name.
        if (child->objectName() == autoSaveLockName())
            return static_cast<AutoSaveLockHolder*>(child)->lock;
    }
    return (new AutoSaveLockHolder(&database))->lock;
}

// ---- commands ----------------------------------------------------------------------------------------

Command SavingsService::savePlanCommand(const SavingsPlanDraft& draft, std::optional<qint64> planId)
{
    // The draft's fields are appended one by one to a flat array, after the command name and the
    // plan id, which is null for a new plan.
    Json payload = Json::array({kSavingsSavePlanCommand, planId ? Json(*planId) : Json(nullptr)});
    for (const Json& value : draft.payload())
        payload.push_back(value);
    Command command;
    command.payload = std::move(payload);
    // Captures copies, because the action runs after this function has returned. The id goes back
    // as text, which savePlan turns into a number again.
    command.action = [draft, planId](Connection& c, qint64 nowMs) {
        return QString::number(savePlanAction(c, nowMs, draft, planId));
    };
    return command;
}

Command SavingsService::setPlanArchivedCommand(bool archived, qint64 planId)
{
    Command command;
    command.payload = Json::array({kSavingsSetArchivedCommand, planId, archived});
    command.action = [archived, planId](Connection& c, qint64) {
        setArchivedAction(c, archived, planId);
        return QString::number(planId);
    };
    return command;
}

Command SavingsService::deletePlanCommand(bool deleteTransfers, qint64 planId)
{
    Command command;
    command.payload = Json::array({kSavingsDeletePlanCommand, planId, deleteTransfers});
    command.action = [deleteTransfers, planId](Connection& c, qint64) {
        deletePlanAction(c, deleteTransfers, planId);
        return QString::number(planId);
    };
    return command;
}

Command SavingsService::checkInCommand(qint64 planId, qint64 recordTimeMs, const QString& remark,
                                       std::optional<BigInt> amountMinor, std::optional<BigInt> targetCumulativeMinor)
{
    auto amount = [](const std::optional<BigInt>& v) { return v ? Json(v->str()) : Json(nullptr); };
    Command command;
    command.payload = Json::array({kSavingsCheckInCommand, planId, amount(amountMinor), amount(targetCumulativeMinor),
                                   recordTimeMs, jsontext::toStd(remark), nullptr, nullptr});
    // The copying capture also copies the text behind the remark reference, so the action does not
    // depend on the caller's string.
    command.action = [=](Connection& c, qint64 nowMs) {
        return QString::number(
            checkInAction(c, nowMs, planId, recordTimeMs, remark, amountMinor, targetCumulativeMinor));
    };
    return command;
}

Command SavingsService::cancelDepositCommand(qint64 depositId)
{
    Command command;
    command.payload = Json::array({kSavingsCancelDepositCommand, depositId});
    command.action = [depositId](Connection& c, qint64) {
        cancelDepositAction(c, depositId);
        return QString::number(depositId);
    };
    return command;
}

// For callers that already hold a connection; it does not take the automatic-saving lock. One time
// is used for all plans, and each plan gets its own transaction. An exception leaves the loop, so
// later plans are then not reached.
AutoSaveResult SavingsService::runAutoSaveIn(Connection& c, qint64 nowMs)
{
    const LocalCalendarDate today = LocalCalendarDate::fromEpochMs(nowMs);
    AutoSaveResult result;
    for (qint64 id : dueAutoSavePlanIds(c, today.endOfDayMs()))
        result.savedCount += c.transaction([&] { return autoSavePlan(c, nowMs, id, today); });
    return result;
}

// Sets the stored amount to the sum of the rows, and writes only when they differ. Status and
// cursor stay as they are, even if the new sum crosses the target. A missing plan gives 0, the
// same as a plan without deposits.
BigInt SavingsService::healSavedMoneyIn(Connection& c, qint64 planId)
{
    const auto plan = findSavingsPlan(c, planId);
    if (!plan)
        return 0;
    const BigInt sum = sumOf(planRows(c, planId));
    if (sum != plan->savedMoneyMinor)
        c.update(db::MoneySavePlansTable(), db::MoneySavePlansCompanion{.savedMoneyMinor = sum},
                 QStringLiteral("id = ?"), {planId});
    return sum;
}

// ---- awaited forms ------------------------------------------------------------------------------------

QCoro::Task<qint64> SavingsService::savePlan(QString commandId, SavingsPlanDraft draft, std::optional<qint64> planId)
{
    const QString result = co_await awaitCommand(m_db, std::move(commandId), savePlanCommand(draft, planId));
    co_return resultAsId(result);
}

QCoro::Task<> SavingsService::setPlanArchived(bool archived, QString commandId, qint64 planId)
{
    co_await awaitCommand(m_db, std::move(commandId), setPlanArchivedCommand(archived, planId));
}

QCoro::Task<> SavingsService::deletePlan(QString commandId, bool deleteTransfers, qint64 planId)
{
    co_await awaitCommand(m_db, std::move(commandId), deletePlanCommand(deleteTransfers, planId));
}

QCoro::Task<qint64> SavingsService::checkIn(QString commandId, qint64 planId, qint64 recordTimeMs, QString remark,
                                            std::optional<BigInt> amountMinor,
                                            std::optional<BigInt> targetCumulativeMinor)
{
    const QString result = co_await awaitCommand(
        m_db, std::move(commandId), checkInCommand(planId, recordTimeMs, remark, amountMinor, targetCumulativeMinor));
    co_return resultAsId(result);
}

QCoro::Task<> SavingsService::cancelDeposit(QString commandId, qint64 depositId)
{
    co_await awaitCommand(m_db, std::move(commandId), cancelDepositCommand(depositId));
}

QCoro::Task<AutoSaveResult> SavingsService::runAutoSave()
{
    // The coroutine keeps its own share of the database, so its work does not depend on the
    // service object still being there after a suspension.
    const std::shared_ptr<db::AppDatabase> database = m_db;
    auto job = [database]() -> QCoro::Task<AutoSaveResult> {
        // The time is read when the job runs and then used for each plan, so a run that passes
        // midnight still treats them all by the same day.
        const qint64 nowMs = database->clock();
        const LocalCalendarDate today = LocalCalendarDate::fromEpochMs(nowMs);
        const qint64 endOfToday = today.endOfDayMs();
        auto due = database->write([endOfToday](Connection& c) { return dueAutoSavePlanIds(c, endOfToday); });
        const std::vector<qint64> ids = co_await std::move(due);
        AutoSaveResult result;
        for (qint64 id : ids) {
            // Each plan is a write of its own, so other database work can come in between, and
            // deposits of plans already finished do not hang on the plans after them.
            auto unit =
                database->write([nowMs, id, today](Connection& c) { return autoSavePlan(c, nowMs, id, today); });
            result.savedCount += co_await std::move(unit);
        }
        co_return result;
    };
    // Two runs started close together must not work on the same due plans at once; the lock makes
    // the second wait for the first.
    auto task = holdingLock<AutoSaveResult>(savingsAutoSaveLock(*database), std::move(job));
    const AutoSaveResult result = co_await std::move(task);
    co_return result;
}

QCoro::Task<BigInt> SavingsService::healSavedMoney(qint64 planId)
{
    // Recounting gives the same result however often it is repeated, so this form takes no command
    // id.
    auto unit = m_db->write([planId](Connection& c) { return healSavedMoneyIn(c, planId); });
    const BigInt sum = co_await std::move(unit);
    co_return sum;
}

} // namespace zm::savings
