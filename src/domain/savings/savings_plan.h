#pragma once

// Savings plans as plain values: the plan's JSON side data, plan types and
// cycles, the schedule (dates and slots with planned and running amounts),
// targets, the matching of stored deposits to slots, the quote of one
// savings transfer across currencies, progress figures and texts, the total
// of the active plans, the free-plan delta, the two templates, and the two
// display helpers every savings screen shares (amount masking and the
// currency prefix). Nothing here reads a database or keeps state; refusals
// are Failure(validation) with the messages named below.

#include "core/calendar.h"
#include "core/decimal.h"
#include "domain/ledger/record_extra.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace zm::savings {

// The currency every savings total is kept in.
inline const QString kSavingsBaseCurrency = QStringLiteral("CNY");
// The longest schedule a plan may have (about a hundred years of days).
inline constexpr qsizetype kMaxSavingsPeriods = 36600;

// Plan types (column plan_type) and saving cycles (column cycle_type), stored
// as integers. `savingscodes` only gives the enums a meta-object; QML reads
// them through the SavingsCodes singleton (features/savings).
namespace savingscodes {
Q_NAMESPACE
enum class SavingsPlanType : int { incremental = 1, fixed = 2, free = 3 };
Q_ENUM_NS(SavingsPlanType)
enum class SavingsCycle : int { daily = 1, weekly = 2, monthly = 3, yearly = 5 };
Q_ENUM_NS(SavingsCycle)
} // namespace savingscodes
using savingscodes::SavingsCycle;
using savingscodes::SavingsPlanType;
inline constexpr qint64 kSavingsNoCycle = -1;
inline constexpr qint64 kSavingsPlanActive = 0;
inline constexpr qint64 kSavingsPlanArchived = 1;

inline constexpr qint64 savingsPlanTypeCode(SavingsPlanType t) { return qint64(t); }
inline constexpr qint64 savingsCycleCode(SavingsCycle c) { return qint64(c); }
inline bool isFreeSavingsPlan(qint64 planType) { return planType == savingsPlanTypeCode(SavingsPlanType::free); }
// 1, 2, 3 and 5 are cycles; nothing else is.
bool isValidSavingsCycle(qint64 cycle);

inline const QString kSavingsCycleInvalidMessage = QStringLiteral("请选择有效的存钱周期");
inline const QString kSavingsEndBeforeStartMessage = QStringLiteral("结束日期不能早于开始日期");
inline const QString kSavingsSpanTooLongMessage = QStringLiteral("计划跨度超出上限（最多支持 36,600 期）");
inline const QString kSavingsAmountPositiveMessage = QStringLiteral("存入金额须大于 0");

// Keys of the side data written by the savings writer.
namespace savingsextra {
inline constexpr const char* kCurrency = "curr";
inline constexpr const char* kAutoBeforeArchive = "autoBeforeArchive";
inline constexpr const char* kAutoCursorBeforeArchive = "autoCursorBeforeArchive";
inline constexpr const char* kPausedAt = "paused_at_ms";
inline constexpr const char* kPausedNext = "paused_next_ms";
} // namespace savingsextra

// The JSON object of a plan's extra_info: its currency under "curr" and
// every other stored key kept as it was, in its order.
class SavingsPlanExtra {
public:
    using Json = nlohmann::ordered_json;

    // `currency` normalised ("CNY" when blank); `raw` copied (an object or
    // nothing).
    explicit SavingsPlanExtra(const QString& currency, Json raw = Json::object());

    // The side data of a stored text; never fails. Blank text, invalid JSON
    // and anything but an object give (normalised base or "CNY", no keys).
    // A text under "curr" is normalised; anything else there gives the base.
    static SavingsPlanExtra parse(const std::optional<QString>& text, const QString& base = kSavingsBaseCurrency);

    const QString& currency() const { return m_currency; }
    const Json& raw() const { return m_raw; }

    // Compact JSON of the raw keys with "curr" set to the currency (in its
    // old place, else last).
    QString encode() const;

    // An integer stored under `key`, also as a text that parses as one.
    std::optional<qint64> integerOf(const char* key) const;
    // Whether `key` holds the JSON value true.
    bool isTrue(const char* key) const;
    void set(const char* key, Json value);
    void remove(const char* key);

private:
    QString m_currency;
    Json m_raw;
};

// ---- schedule ---------------------------------------------------------------

// Amounts are storage minor units: generating a slot checks that both fit.
struct SavingsScheduleSlot {
    qsizetype index = 0;
    LocalCalendarDate date{1970, 1, 1};
    qint64 amountMinor = 0;
    qint64 cumulativeMinor = 0;
};

// The slot dates from `start` to `end` by the cycle's step, each step taken
// from the previous date (monthly and yearly steps clamp the day). Fails
// with "请选择有效的存钱周期" (checked first), "结束日期不能早于开始日期" and,
// past 36,600 dates, "计划跨度超出上限（最多支持 36,600 期）".
std::vector<LocalCalendarDate> generateScheduleDates(qint64 cycle, const LocalCalendarDate& start,
                                                     const LocalCalendarDate& end);
qsizetype countSchedulePeriods(qint64 cycle, const LocalCalendarDate& start, const LocalCalendarDate& end);
// The slots of an incremental (start + i × increment) or fixed (start) plan
// with their running totals. Fails as generateScheduleDates, with
// "自由计划无固定期次金额" for any other plan type, and "金额超出可存储范围"
// when an amount or a running total leaves the signed 64-bit range.
std::vector<SavingsScheduleSlot> generateScheduleSlots(qint64 cycle, qint64 planType, const LocalCalendarDate& start,
                                                       const LocalCalendarDate& end, const BigInt& startMoneyMinor,
                                                       const BigInt& incrementalMinor);
// The same slots handed to `onSlot` one by one, in order, without the list.
// Fails as generateScheduleSlots, before the first slot for the dates and
// the plan type, at the offending slot for an amount.
void forEachScheduleSlot(qint64 cycle, qint64 planType, const LocalCalendarDate& start, const LocalCalendarDate& end,
                         const BigInt& startMoneyMinor, const BigInt& incrementalMinor,
                         const std::function<void(const SavingsScheduleSlot&)>& onSlot,
                         const std::function<void(size_t count)>& sized = nullptr);

// The target of a plan (absent amounts count as 0). Fails with "目标金额须大于 0"
// (free), "存钱期数须大于 0", "每期金额须大于 0" (fixed), "起始金额须大于 0",
// "递增金额须大于 0" (incremental), "未知的存钱计划类型", "金额超出可存储范围".
BigInt computePlanTargetMinor(qint64 planType, qint64 periodCount = 0,
                              const std::optional<BigInt>& startMoneyMinor = std::nullopt,
                              const std::optional<BigInt>& incrementalMinor = std::nullopt,
                              const std::optional<BigInt>& customPlanMoneyMinor = std::nullopt);

// ---- matching deposits to the schedule -----------------------------------------

template <typename Row>
struct MergedSavingsSlot {
    SavingsScheduleSlot slot;
    std::optional<Row> record;
};

template <typename Row>
struct FreePlanRecordRow {
    Row record;
    BigInt cumulativeMinor;
};

template <typename Row>
struct MergedSavingsSchedule {
    std::vector<MergedSavingsSlot<Row>> scheduleSlots; // schedule order
    std::vector<Row> extraRecords; // newest first
    std::vector<FreePlanRecordRow<Row>> freeRows; // newest first
};

// The plan's schedule fields as the merge reads them.
struct SavingsScheduleParams {
    qint64 planType = 0;
    qint64 cycleType = 0;
    qint64 startDate = -1; // epoch ms or -1
    qint64 endDate = -1;
    BigInt startMoneyMinor;
    BigInt incrementalMinor;

    bool operator==(const SavingsScheduleParams&) const = default;
};

// The local date of an instant, as LocalCalendarDate::fromEpochMs gives it,
// through the C library's zone rules (much cheaper per call); used where
// thousands of deposit times are placed on days.
LocalCalendarDate savingsLocalDateOf(qint64 ms);

// Whether the fields describe a schedule at all: start and end set, a valid
// cycle and an end (local date) not before the start.
bool hasUsableSchedule(const SavingsScheduleParams& p);

// Orders deposit rows as the matching reads them: by time (`dateOf`, epoch
// ms), then by id.
template <typename Row, typename DateOf, typename IdOf>
void sortSavingsRows(std::vector<Row>& rows, DateOf dateOf, IdOf idOf)
{
    std::stable_sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) {
        const qint64 da = dateOf(a), db = dateOf(b);
        return da != db ? da < db : idOf(a) < idOf(b);
    });
}

// A free plan's rows (sorted as above) with their running totals, newest
// first.
template <typename Row, typename AmountOf>
std::vector<FreePlanRecordRow<Row>> freePlanRecordRows(const std::vector<Row>& sortedRows, AmountOf amountOf)
{
    std::vector<FreePlanRecordRow<Row>> out;
    out.reserve(sortedRows.size());
    BigInt running = 0;
    for (const Row& row : sortedRows) {
        running += BigInt(amountOf(row));
        out.push_back(FreePlanRecordRow<Row>{row, running});
    }
    std::reverse(out.begin(), out.end());
    return out;
}

// Places rows (sorted as above) on the slots 0 .. slotCount - 1, whose dates
// `slotDateAt(i)` gives in ascending order: the first row of a slot's local
// day takes the slot (`onMatch(i, row)`), every other row is extra
// (`onExtra(row)`); both are called in row order. Each row finds its day by
// bisection.
template <typename Row, typename DateOf, typename SlotDateAt, typename OnMatch, typename OnExtra>
void placeSavingsRows(std::vector<Row>& sortedRows, size_t slotCount, SlotDateAt slotDateAt, DateOf dateOf,
                      OnMatch onMatch, OnExtra onExtra)
{
    std::vector<bool> taken(slotCount, false);
    for (Row& row : sortedRows) {
        const LocalCalendarDate day = savingsLocalDateOf(dateOf(row));
        size_t lo = 0;
        size_t hi = slotCount;
        while (lo < hi) {
            const size_t mid = lo + (hi - lo) / 2;
            if (slotDateAt(mid) < day)
                lo = mid + 1;
            else
                hi = mid;
        }
        if (lo < slotCount && slotDateAt(lo) == day && !taken[lo]) {
            taken[lo] = true;
            onMatch(lo, std::move(row));
        } else {
            onExtra(std::move(row));
        }
    }
}

// The plan's slots matched with its deposit rows, read through `dateOf`
// (epoch ms), `idOf` and `amountOf`. A free plan gets its rows with running
// totals; a plan without a usable schedule lists every row as extra; else
// the first row of a slot's local day (earliest time, then lowest id) takes
// the slot and the others are extra rows. Fails as generateScheduleSlots.
template <typename Row, typename DateOf, typename IdOf, typename AmountOf>
MergedSavingsSchedule<Row> mergeSavingsSchedule(const SavingsScheduleParams& p, std::vector<Row> rows, DateOf dateOf,
                                                IdOf idOf, AmountOf amountOf)
{
    sortSavingsRows(rows, dateOf, idOf);
    MergedSavingsSchedule<Row> out;
    if (isFreeSavingsPlan(p.planType)) {
        out.freeRows = freePlanRecordRows(rows, amountOf);
        return out;
    }
    if (!hasUsableSchedule(p)) {
        out.extraRecords.assign(rows.rbegin(), rows.rend());
        return out;
    }
    forEachScheduleSlot(
        p.cycleType, p.planType, LocalCalendarDate::fromEpochMs(p.startDate), LocalCalendarDate::fromEpochMs(p.endDate),
        p.startMoneyMinor, p.incrementalMinor,
        [&out](const SavingsScheduleSlot& slot) {
            out.scheduleSlots.push_back(MergedSavingsSlot<Row>{slot, std::nullopt});
        },
        [&out](size_t count) { out.scheduleSlots.reserve(count); });
    placeSavingsRows(
        rows, out.scheduleSlots.size(), [&out](size_t i) { return out.scheduleSlots[i].slot.date; }, dateOf,
        [&out](size_t i, Row&& row) { out.scheduleSlots[i].record = std::move(row); },
        [&out](Row&& row) { out.extraRecords.push_back(std::move(row)); });
    std::reverse(out.extraRecords.begin(), out.extraRecords.end());
    return out;
}

// ---- currencies -------------------------------------------------------------

// The currency table as code to rate text, in stored order.
using SavingsRawRates = std::vector<std::pair<QString, QString>>;

struct SavingsTransferQuote {
    BigInt fromMinor;
    BigInt toMinor;
    std::optional<ledger::CurrencySnapshot> snapshot;
};

// The usable rates: the base at "1", then every entry with a non-blank code
// and a rate text that parses above 0 (trimmed; a later entry wins).
SavingsRawRates validSavingsRateMap(const SavingsRawRates& rates, const QString& base = kSavingsBaseCurrency);
// True for the base itself; otherwise the first entry of the code decides:
// its rate text must parse above 0. Never fails.
bool hasValidExchangeRate(const SavingsRawRates& rates, const std::optional<QString>& code,
                          const QString& base = kSavingsBaseCurrency);
// What one deposit of `amountMinor` (plan currency) moves: the amount leaving
// the from account and reaching the to account in their own currencies, with
// the transfer's snapshot. Fails with "存入金额须大于 0", "外币 X 汇率缺失或无效，
// 请先设置有效汇率", "折算后转账金额须大于 0", "币种代码无效", "金额超出可存储范围".
SavingsTransferQuote quoteSavingsTransfer(const BigInt& amountMinor, const std::optional<QString>& planCurrency,
                                          const std::optional<QString>& fromCurrency,
                                          const std::optional<QString>& toCurrency, const SavingsRawRates& rates);

struct SavingsActivePlanInput {
    BigInt savedMoneyMinor;
    std::optional<QString> currency;
};

struct SavingsActiveSummary {
    BigInt totalMinor;
    QStringList missingRateCurrencies; // first appearance order
    bool operator==(const SavingsActiveSummary&) const = default;
};

// The saved amounts of the active plans in CNY; plans in a currency without
// a valid rate are left out and their codes listed. Fails with
// "金额超出可存储范围" for a total outside the signed 64-bit range.
SavingsActiveSummary summarizeActiveSavingsPlans(const std::vector<SavingsActivePlanInput>& inputs,
                                                 const SavingsRawRates& rates);

// ---- progress and texts -------------------------------------------------------

// saved ÷ target in basis points, half up, not capped; 0 for a target or a
// saved amount of 0 or less.
BigInt computeProgressBasisPoints(const BigInt& saved, const BigInt& target);
// The progress in per mille, 0 to 1000.
int clampedProgressPermille(const BigInt& saved, const BigInt& target);
// "33.33%": the basis points with two decimals.
QString formatProgressPercent(const BigInt& saved, const BigInt& target);
// "已存钱N天，还剩M天" and its archived and finished forms; "" without a start.
QString formatConductTip(qint64 endDate, qint64 startDate, qint64 status, const LocalCalendarDate& today);
// The deposit that brings a free plan from `saved` to the cumulative target.
// Fails with "目标累计金额须大于 0", "目标累计金额须大于当前已存金额" and
// "金额超出可存储范围".
BigInt computeFreePlanDeltaMinor(const BigInt& saved, const BigInt& targetCumulative);

// ---- templates ----------------------------------------------------------------

struct SavingsPlanTemplate {
    QString name;
    qint64 planType = 0;
    qint64 cycleType = 0;
    LocalCalendarDate startDate{1970, 1, 1};
    LocalCalendarDate endDate{1970, 1, 1};
    BigInt startMoneyMinor;
    BigInt incrementalMinor;
    BigInt targetMinor;

    // "52周存钱": weekly, 52 slots of 10.00 rising by 10.00 from today.
    static SavingsPlanTemplate weeks52(const LocalCalendarDate& today);
    // "365天存钱": daily, 365 slots of 1.00 rising by 1.00 from today.
    static SavingsPlanTemplate days365(const LocalCalendarDate& today);
};

// ---- display ------------------------------------------------------------------

// Whether a plan's amounts read "***": hide-all, or one of its current
// accounts or of the accounts its deposits ever used (ids of 1 or more) is in
// either hidden set. Never fails.
bool isSavingsPlanAmountMasked(qint64 fromAssetId, qint64 toAssetId, const QSet<qint64>& hiddenAmountAssetIds,
                               bool hideAllAmounts, const QSet<qint64>& historicalAssetIds,
                               const QSet<qint64>& hiddenStatusAssetIds = {});

// One currency row as the prefix lookup reads it.
struct SavingsCurrencySymbol {
    QString code;
    QString symbol;
};
// The prefix of amounts in `code`: the first matching row's non-blank symbol
// as stored, else "¥" for CNY and "CODE " for others. Never fails.
QString resolveCurrencySymbol(const std::optional<QString>& code, const std::vector<SavingsCurrencySymbol>& currencies);

} // namespace zm::savings
