/*
 * Backs savings plans with schedule dates and per-period amounts, plan targets, currency
 * conversion, progress figures, status texts and the side data stored as JSON. Dates drive the
 * schedule: a cycle code and two dates become a list, which is then walked to give the amount and
 * running total of each slot. Amounts are integers in minor units, held as BigInt while computing
 * and range-checked before they leave as stored values. Raw exchange rates are cleaned into a rate
 * table before any conversion, with one base currency as the reference. Bad user input is reported
 * by throwing validation failures, while unreadable side data falls back to defaults.
 */
#include "domain/savings/savings_plan.h"

#include "core/failure.h"
#include "core/json_text.h"
#include "core/money.h"
#include "domain/deposit/fixed_deposit.h"
#include "domain/ledger/rate_table.h"

#include <ctime>
#include <limits>

namespace zm::savings {

namespace {

using Json = nlohmann::ordered_json;

// The fallback is returned exactly as given, so callers pass a code that is already in normal
// form.
QString normalizedOr(const std::optional<QString>& code, const QString& fallback)
{
    return ledger::normalizeCurrency(code).value_or(fallback);
}

// Turns a parse Failure into an empty result so that one bad rate does not abort a whole scan.
// Zero and negative numbers still parse, which is why callers test the sign themselves.
std::optional<DecimalValue> parsedRate(const QString& text)
{
    try {
        return DecimalValue::parse(text.trimmed());
    } catch (const Failure&) {
        return std::nullopt;
    }
}

// Called for the range check alone; the converted value is dropped.
void checkStorage(const BigInt& amount) { storageMinor(amount); }

LocalCalendarDate nextScheduleDate(qint64 cycle, const LocalCalendarDate& d)
{
    switch (SavingsCycle(cycle)) {
    case SavingsCycle::daily: return d.plusDays(1);
    case SavingsCycle::weekly: return d.plusDays(7);
    case SavingsCycle::monthly: return d.plusMonths();
    case SavingsCycle::yearly: return d.plusYears();
    }
    // Reached only for a code outside the four cycles. Moving on by one day keeps a loop built on
    // this function advancing.
    return d.plusDays(1);
}

// Filtering first means the table gets positive, parsable rates, and the base currency is present
// even when the raw list is empty.
ledger::RateTable rateTable(const SavingsRawRates& rates)
{
    return ledger::RateTable(validSavingsRateMap(rates, kSavingsBaseCurrency), kSavingsBaseCurrency);
}

// The converted amount; the caller has checked both rates.
BigInt convertChecked(const BigInt& amount, const QString& from, const QString& to, const ledger::RateTable& table)
{
    return deposit::tryConvertMinor(amount, from, to, table).value_or(BigInt(0));
}

} // namespace

// Takes the raw integer because stored codes may hold anything. Schedule generation relies on this
// test before a code is cast to the enum.
bool isValidSavingsCycle(qint64 cycle)
{
    return cycle == savingsCycleCode(SavingsCycle::daily) || cycle == savingsCycleCode(SavingsCycle::weekly)
        || cycle == savingsCycleCode(SavingsCycle::monthly) || cycle == savingsCycleCode(SavingsCycle::yearly);
}

// ---- side data -----------------------------------------------------------------

SavingsPlanExtra::SavingsPlanExtra(const QString& currency, Json raw)
    : m_currency(normalizedOr(currency, kSavingsBaseCurrency)), m_raw(raw.is_object() ? std::move(raw) : Json::object())
{}

// Never fails on bad content: blank text, broken JSON or a non-object root all give empty side
// data in the base currency. For a valid object the whole decoded value is kept, so keys this
// class does not know survive a parse and encode round trip.
SavingsPlanExtra SavingsPlanExtra::parse(const std::optional<QString>& text, const QString& base)
{
    const QString b = normalizedOr(base, kSavingsBaseCurrency);
    if (jsontext::isBlank(text))
        return SavingsPlanExtra(b);
    const auto decoded = jsontext::tryParse(*text);
    if (!decoded || !decoded->is_object())
        return SavingsPlanExtra(b);
    QString currency = b;
    // A missing or non-string currency keeps the base; a string that cannot be normalized falls
    // back to it too.
    if (const auto it = decoded->find(savingsextra::kCurrency); it != decoded->end() && it->is_string())
        currency = normalizedOr(jsontext::stringOf(*it), b);
    return SavingsPlanExtra(currency, *decoded);
}

// Works on a copy and writes the member currency over whatever the raw object holds. A currency
// key changed through set or remove therefore has no effect on the encoded text.
QString SavingsPlanExtra::encode() const
{
    Json out = m_raw;
    out[savingsextra::kCurrency] = jsontext::toStd(m_currency);
    return jsontext::dump(out);
}

// Accepts a JSON integer or a string holding one, so 42 and " 42 " both give 42. A fraction such
// as 3.5, in either form, gives an empty result, as does a missing key.
std::optional<qint64> SavingsPlanExtra::integerOf(const char* key) const
{
    const auto it = m_raw.find(key);
    if (it == m_raw.end())
        return std::nullopt;
    if (it->is_number_integer())
        return it->get<qint64>();
    if (it->is_string()) {
        // The flag is needed because toLongLong returns 0 on failure, which would look the same as
        // a genuine "0".
        bool ok = false;
        const qint64 value = jsontext::stringOf(*it).trimmed().toLongLong(&ok);
        if (ok)
            return value;
    }
    return std::nullopt;
}

// Strict on type: the number 1 and the string "true" both count as false. The boolean test has to
// come before get, which throws on a type mismatch.
bool SavingsPlanExtra::isTrue(const char* key) const
{
    const auto it = m_raw.find(key);
    return it != m_raw.end() && it->is_boolean() && it->get<bool>();
}

// Indexing by key works because the constructor replaces any non-object value with an empty
// object. An existing key is overwritten.
void SavingsPlanExtra::set(const char* key, Json value) { m_raw[key] = std::move(value); }

// Erasing a key that is not there does nothing.
void SavingsPlanExtra::remove(const char* key) { m_raw.erase(key); }

// ---- schedule ---------------------------------------------------------------------

namespace {

// Steps of whole days within the Gregorian years from 1 on, without going
// through QDate for every date; the same dates plusDays gives.
bool stepsByDays(qint64 cycle)
{
    return cycle == savingsCycleCode(SavingsCycle::daily) || cycle == savingsCycleCode(SavingsCycle::weekly);
}

void pushDayStepDates(std::vector<LocalCalendarDate>& dates, int step, const LocalCalendarDate& start,
                      const LocalCalendarDate& end)
{
    int y = start.year(), m = start.month(), d = start.day();
    // Length of the month that d currently falls in. It has to be refreshed whenever m or y
    // changes, or the carry below would subtract the wrong number of days.
    int monthDays = LocalCalendarDate::daysInMonth(y, m);
    while (true) {
        const LocalCalendarDate date(y, m, d);
        if (date > end)
            return;
        dates.push_back(date);
        if (qsizetype(dates.size()) > kMaxSavingsPeriods)
            throwValidation(kSavingsSpanTooLongMessage);
        // Lets d run past the month's end and then carries it over. Weekly from 29 January: d
        // becomes 36, exceeds 31, and turns into 5 February. From late December the carry also
        // moves the year on.
        d += step;
        while (d > monthDays) {
            d -= monthDays;
            if (++m > 12) {
                m = 1;
                ++y;
            }
            monthDays = LocalCalendarDate::daysInMonth(y, m);
        }
    }
}

} // namespace

// Both ends are inclusive, so equal dates give one period and a successful result is never empty.
// Throws on an unknown cycle, an end before the start, or more periods than the limit.
std::vector<LocalCalendarDate> generateScheduleDates(qint64 cycle, const LocalCalendarDate& start,
                                                     const LocalCalendarDate& end)
{
    if (!isValidSavingsCycle(cycle))
        throwValidation(kSavingsCycleInvalidMessage);
    if (end < start)
        throwValidation(kSavingsEndBeforeStartMessage);
    std::vector<LocalCalendarDate> dates;
    if (stepsByDays(cycle)) {
        const qint64 step = cycle == savingsCycleCode(SavingsCycle::daily) ? 1 : 7;
        // The estimate is exact for day steps: 1 to 15 January weekly is 14 / 7 + 1 = 3 dates. It
        // is capped so that a huge span does not reserve memory for dates that will be rejected,
        // with one extra place because the limit is tested after the push.
        dates.reserve(size_t(std::min<qint64>(start.daysUntil(end) / step + 1, kMaxSavingsPeriods + 1)));
        if (start.year() >= 1) {
            pushDayStepDates(dates, int(step), start, end);
            return dates;
        }
    }
    // Each date is stepped from the previous one, not computed from the start date.
    for (LocalCalendarDate d = start; !(d > end); d = nextScheduleDate(cycle, d)) {
        dates.push_back(d);
        if (qsizetype(dates.size()) > kMaxSavingsPeriods)
            throwValidation(kSavingsSpanTooLongMessage);
    }
    return dates;
}

// Builds the full list and counts it, so it throws in the same cases as generateScheduleDates and
// costs as much.
qsizetype countSchedulePeriods(qint64 cycle, const LocalCalendarDate& start, const LocalCalendarDate& end)
{
    return qsizetype(generateScheduleDates(cycle, start, end).size());
}

void forEachScheduleSlot(qint64 cycle, qint64 planType, const LocalCalendarDate& start, const LocalCalendarDate& end,
                         const BigInt& startMoneyMinor, const BigInt& incrementalMinor,
                         const std::function<void(const SavingsScheduleSlot&)>& onSlot,
                         const std::function<void(size_t count)>& sized)
{
    // The cycle, date order and period limit are checked here, before either callback runs.
    const std::vector<LocalCalendarDate> dates = generateScheduleDates(cycle, start, end);
    const bool incremental = planType == savingsPlanTypeCode(SavingsPlanType::incremental);
    const bool fixed = planType == savingsPlanTypeCode(SavingsPlanType::fixed);
    if (!dates.empty() && !incremental && !fixed)
        throwValidation(QStringLiteral("自由计划无固定期次金额"));
    // Runs once, ahead of the first slot, so the receiver can reserve space. It may be left empty,
    // unlike onSlot.
    if (sized)
        sized(dates.size());
    if (fitsStorageMinor(startMoneyMinor) && fitsStorageMinor(incrementalMinor)) {
        // Within 64 bits the amounts are exact in 128-bit arithmetic: each
        // amount is at most |start| + 36,600 × |increment| and each running
        // total is checked before the next step.
        constexpr __int128 kMax = std::numeric_limits<qint64>::max();
        constexpr __int128 kMin = std::numeric_limits<qint64>::min();
        // A fixed plan gets a step of zero, so both plan types share the same loop.
        const __int128 step = incremental ? __int128(incrementalMinor.convert_to<qint64>()) : 0;
        __int128 amount = startMoneyMinor.convert_to<qint64>();
        __int128 running = 0;
        for (size_t i = 0; i < dates.size(); ++i) {
            running += amount;
            // The total already includes this slot's amount. The check comes before the narrowing
            // to 64 bits, but slots handed out earlier are not taken back when a later one throws,
            // so a receiver may hold a partial schedule.
            if (amount > kMax || amount < kMin || running > kMax || running < kMin)
                throwValidation(QStringLiteral("金额超出可存储范围"));
            onSlot(SavingsScheduleSlot{qsizetype(i), dates[i], qint64(amount), qint64(running)});
            amount += step;
        }
        return;
    }
    // Slower path for when either input exceeds 64 bits. It follows the same order as the loop
    // above and passes every slot value through storageMinor. Starting at 1000 with an increment
    // of 1000, the amounts run 1000, 2000, 3000 and the totals 1000, 3000, 6000.
    BigInt amount = startMoneyMinor;
    BigInt running = 0;
    for (size_t i = 0; i < dates.size(); ++i) {
        const qint64 slotAmount = storageMinor(amount);
        running += amount;
        onSlot(SavingsScheduleSlot{qsizetype(i), dates[i], slotAmount, storageMinor(running)});
        if (incremental)
            amount += incrementalMinor;
    }
}

std::vector<SavingsScheduleSlot> generateScheduleSlots(qint64 cycle, qint64 planType, const LocalCalendarDate& start,
                                                       const LocalCalendarDate& end, const BigInt& startMoneyMinor,
                                                       const BigInt& incrementalMinor)
{
    std::vector<SavingsScheduleSlot> scheduleSlots;
    forEachScheduleSlot(
        cycle, planType, start, end, startMoneyMinor, incrementalMinor,
        [&scheduleSlots](const SavingsScheduleSlot& slot) { scheduleSlots.push_back(slot); },
        [&scheduleSlots](size_t count) { scheduleSlots.reserve(count); });
    return scheduleSlots;
}

BigInt computePlanTargetMinor(qint64 planType, qint64 periodCount, const std::optional<BigInt>& startMoneyMinor,
                              const std::optional<BigInt>& incrementalMinor,
                              const std::optional<BigInt>& customPlanMoneyMinor)
{
    // A missing amount becomes zero, which the positive checks below then reject for the plan
    // types that need it.
    const BigInt start = startMoneyMinor.value_or(0);
    const BigInt increment = incrementalMinor.value_or(0);
    const BigInt n = periodCount;
    BigInt target;
    switch (planType) {
    case savingsPlanTypeCode(SavingsPlanType::free):
        // A free plan takes its target from the user; the period count and the other two amounts
        // are ignored.
        target = customPlanMoneyMinor.value_or(0);
        if (target <= 0)
            throwValidation(QStringLiteral("目标金额须大于 0"));
        break;
    case savingsPlanTypeCode(SavingsPlanType::fixed):
        if (periodCount < 1)
            throwValidation(QStringLiteral("存钱期数须大于 0"));
        if (start <= 0)
            throwValidation(QStringLiteral("每期金额须大于 0"));
        target = n * start;
        break;
    case savingsPlanTypeCode(SavingsPlanType::incremental):
        if (periodCount < 1)
            throwValidation(QStringLiteral("存钱期数须大于 0"));
        if (start <= 0)
            throwValidation(QStringLiteral("起始金额须大于 0"));
        if (increment <= 0)
            throwValidation(QStringLiteral("递增金额须大于 0"));
        // Closed form of the sum that the slot loop accumulates: for 3 periods, start 1000 and
        // increment 1000, it is 3000 + 3 * 1000 = 6000. The division by 2 is exact because one of
        // n and n - 1 is even. The two calculations must stay in step, or the target would differ
        // from the last running total.
        target = n * start + (n * (n - 1) / 2) * increment;
        break;
    default: throwValidation(QStringLiteral("未知的存钱计划类型"));
    }
    checkStorage(target);
    return target;
}

LocalCalendarDate savingsLocalDateOf(qint64 ms)
{
    // Rounds down for negative times too, as plain division would round towards zero: -1 ms
    // becomes second -1 and not second 0, which could fall on the next day.
    const qint64 seconds = ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
    const time_t t = time_t(seconds);
    struct tm parts {};
    // Uses the process's local time zone. If time_t cannot hold the seconds or the conversion
    // fails, the general date conversion takes over.
    if (qint64(t) != seconds || !localtime_r(&t, &parts))
        return LocalCalendarDate::fromEpochMs(ms);
    // The tm structure counts years from 1900 and months from 0.
    return LocalCalendarDate(parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday);
}

// A non-throwing test of the cycle and dates, where a negative timestamp counts as no date. It
// does not test the period limit, so generating the schedule can still throw.
bool hasUsableSchedule(const SavingsScheduleParams& p)
{
    if (p.startDate < 0 || p.endDate < 0 || !isValidSavingsCycle(p.cycleType))
        return false;
    // Compares calendar days, so an end earlier in the same day than the start is still usable.
    return !(LocalCalendarDate::fromEpochMs(p.endDate) < LocalCalendarDate::fromEpochMs(p.startDate));
}

// ---- currencies ----------------------------------------------------------------------

SavingsRawRates validSavingsRateMap(const SavingsRawRates& rates, const QString& base)
{
    // Starts with the base currency at rate 1, so the result always has at least one entry.
    SavingsRawRates out{{normalizedOr(base, kSavingsBaseCurrency), QStringLiteral("1")}};
    for (const auto& [rawCode, rawRate] : rates) {
        const QString code = rawCode.trimmed().toUpper();
        if (code.isEmpty())
            continue;
        const QString rate = rawRate.trimmed();
        const auto value = parsedRate(rate);
        // An unusable row is skipped and does not remove a rate already accepted for that code.
        if (!value || value->sign() <= 0)
            continue;
        // With usable duplicates the last one wins but keeps the first one's position: "usd" 7.1
        // followed by "USD" 7.2 leaves a single USD entry at 7.2.
        const auto same = std::find_if(out.begin(), out.end(), [&](const auto& e) { return e.first == code; });
        if (same != out.end())
            same->second = rate;
        else
            out.emplace_back(code, rate);
    }
    return out;
}

bool hasValidExchangeRate(const SavingsRawRates& rates, const std::optional<QString>& code, const QString& base)
{
    const QString b = normalizedOr(base, kSavingsBaseCurrency);
    const QString c = normalizedOr(code, b);
    // The base needs no row of its own. An empty or unrecognized code was replaced by the base
    // above and also passes.
    if (c == b)
        return true;
    for (const auto& [rawCode, rawRate] : rates) {
        if (rawCode.trimmed().toUpper() != c)
            continue;
        const auto value = parsedRate(rawRate);
        // The first row matching the code decides the answer; later rows for it are not looked at.
        return value && value->sign() > 0;
    }
    return false;
}

// The amount is in the plan's currency. It is converted separately for the account the money
// leaves and the one it enters, and the rates are captured in a snapshot.
SavingsTransferQuote quoteSavingsTransfer(const BigInt& amountMinor, const std::optional<QString>& planCurrency,
                                          const std::optional<QString>& fromCurrency,
                                          const std::optional<QString>& toCurrency, const SavingsRawRates& rates)
{
    if (amountMinor <= 0)
        throwValidation(kSavingsAmountPositiveMessage);
    const QString base = kSavingsBaseCurrency;
    const QString plan = normalizedOr(planCurrency, base);
    const QString from = normalizedOr(fromCurrency, base);
    const QString to = normalizedOr(toCurrency, base);
    // With the base on all three sides no rate is needed, so the transfer works with an empty rate
    // list and carries no snapshot.
    if (plan == base && from == base && to == base) {
        checkStorage(amountMinor);
        return SavingsTransferQuote{amountMinor, amountMinor, std::nullopt};
    }
    // Collects codes without repeats, in the order in which a missing rate is reported. For a plan
    // in EUR, paid from USD into EUR, the list is EUR, USD.
    QStringList needed;
    auto need = [&needed](const QString& code) {
        if (!needed.contains(code))
            needed << code;
    };
    if (from != plan) {
        need(plan);
        need(from);
    }
    if (to != plan) {
        need(plan);
        need(to);
    }
    // Even when both accounts share the plan's foreign currency and nothing is converted, a valid
    // rate is required, because a snapshot is still made.
    if (from != base || to != base) {
        need(from);
        need(to);
    }
    for (const QString& code : needed) {
        // Must run before the conversions: convertChecked turns a failed conversion into 0, which
        // would then surface as a misleading amount error.
        if (!hasValidExchangeRate(rates, code, base))
            throwValidation(QStringLiteral("外币 ") + code + QStringLiteral(" 汇率缺失或无效，请先设置有效汇率"));
    }
    const ledger::RateTable table = rateTable(rates);
    const BigInt toMinor = to == plan ? amountMinor : convertChecked(amountMinor, plan, to, table);
    // When both accounts use the same currency, the converted amount is reused so that the two
    // sides are equal.
    const BigInt fromMinor = from == plan ? amountMinor
        : from == to                      ? toMinor
                                          : convertChecked(amountMinor, plan, from, table);
    // A tiny positive amount can become zero when converted into a currency with a larger unit, so
    // positivity is tested again.
    if (fromMinor <= 0 || toMinor <= 0)
        throwValidation(QStringLiteral("折算后转账金额须大于 0"));
    const BigInt fromChecked = Money(fromMinor, from).storageMinor();
    const BigInt toChecked = Money(toMinor, to).storageMinor();
    return SavingsTransferQuote{fromChecked, toChecked,
                                ledger::transferSnapshot(fromChecked, table, from, to, toChecked)};
}

SavingsActiveSummary summarizeActiveSavingsPlans(const std::vector<SavingsActivePlanInput>& inputs,
                                                 const SavingsRawRates& rates)
{
    const QString base = kSavingsBaseCurrency;
    const ledger::RateTable table = rateTable(rates);
    SavingsActiveSummary out;
    out.totalMinor = 0;
    for (const SavingsActivePlanInput& input : inputs) {
        // An empty plan adds nothing, so its currency is not reported as missing a rate either.
        if (input.savedMoneyMinor.is_zero())
            continue;
        const QString trimmed = input.currency ? input.currency->trimmed().toUpper() : QString();
        const QString code = trimmed.isEmpty() ? base : trimmed;
        if (code == base)
            out.totalMinor += input.savedMoneyMinor;
        else if (hasValidExchangeRate(rates, code, base))
            out.totalMinor += convertChecked(input.savedMoneyMinor, code, base, table);
        else if (!out.missingRateCurrencies.contains(code))
            out.missingRateCurrencies << code;
    }
    // The sum grows without a size limit and is range-checked once at the end.
    checkStorage(out.totalMinor);
    return out;
}

// ---- progress and texts ------------------------------------------------------------------

BigInt computeProgressBasisPoints(const BigInt& saved, const BigInt& target)
{
    if (target <= 0 || saved <= 0)
        return 0;
    return divideRounded(saved * 10000, target, RoundingMode::halfUp);
}

int clampedProgressPermille(const BigInt& saved, const BigInt& target)
{
    const BigInt bp = computeProgressBasisPoints(saved, target);
    if (bp <= 0)
        return 0;
    // Caps overshoot at 1000. Rounding can also reach it early: 9995 basis points is 999.5, which
    // rounds up to 1000.
    if (bp >= 10000)
        return 1000;
    return int(divideRounded(bp, 10, RoundingMode::halfUp));
}

QString formatProgressPercent(const BigInt& saved, const BigInt& target)
{
    // Basis points are percent with two decimals, hence the scale of 2: 3333 is shown as 33.33%.
    return scaledDecimalText(computeProgressBasisPoints(saved, target), 2) + u'%';
}

QString formatConductTip(qint64 endDate, qint64 startDate, qint64 status, const LocalCalendarDate& today)
{
    const bool archived = status == kSavingsPlanArchived;
    const QString suffix = archived ? QStringLiteral(" 已归档计划") : QString();
    if (startDate < 0)
        return QString();
    const LocalCalendarDate s = LocalCalendarDate::fromEpochMs(startDate);
    // A plan that has not started shows no day count, just the archive note if there is one.
    if (s > today)
        return suffix;
    // Both ends count, so a plan started today is on day 1.
    const QString done = QStringLiteral("已存钱") + QString::number(s.daysUntil(today) + 1) + u'天';
    if (endDate >= 0) {
        const LocalCalendarDate e = LocalCalendarDate::fromEpochMs(endDate);
        // The end day itself still belongs to the plan and shows 0 days left. For a plan from the
        // 1st to the 10th, the 4th gives 4 days saved and 6 left.
        if (!(e < today)) {
            if (archived)
                return done + suffix;
            return done + QStringLiteral("，还剩") + QString::number(today.daysUntil(e)) + u'天';
        }
        // After the end the count stops at the end date: the same plan viewed on the 15th shows 10
        // days.
        return QStringLiteral("已存钱") + QString::number(s.daysUntil(e) + 1) + u'天' + suffix;
    }
    return done + suffix;
}

// Turns a desired cumulative total into the deposit that reaches it: 300 saved and a target of 500
// give 200. A target equal to the saved amount is rejected, since the deposit would be zero.
BigInt computeFreePlanDeltaMinor(const BigInt& saved, const BigInt& targetCumulative)
{
    if (targetCumulative <= 0)
        throwValidation(QStringLiteral("目标累计金额须大于 0"));
    const BigInt delta = targetCumulative - saved;
    if (delta <= 0)
        throwValidation(QStringLiteral("目标累计金额须大于当前已存金额"));
    checkStorage(delta);
    return delta;
}

// ---- templates ---------------------------------------------------------------------------

namespace {

SavingsPlanTemplate incrementalTemplate(const QString& name, SavingsCycle cycle, const LocalCalendarDate& today,
                                        qint64 spanDays, qint64 stepMinor)
{
    SavingsPlanTemplate t;
    t.name = name;
    t.planType = savingsPlanTypeCode(SavingsPlanType::incremental);
    t.cycleType = savingsCycleCode(cycle);
    t.startDate = today;
    t.endDate = today.plusDays(spanDays);
    // The first amount equals the increment, so deposit number k is k times the step.
    t.startMoneyMinor = stepMinor;
    t.incrementalMinor = stepMinor;
    // Counts the periods from the real dates, so the target agrees with the schedule that these
    // fields generate.
    t.targetMinor = computePlanTargetMinor(t.planType, countSchedulePeriods(t.cycleType, t.startDate, t.endDate),
                                           t.startMoneyMinor, t.incrementalMinor);
    return t;
}

} // namespace

SavingsPlanTemplate SavingsPlanTemplate::weeks52(const LocalCalendarDate& today)
{
    // 357 days is 51 weeks, which gives 52 dates with both ends included. The target is 52 * 1000
    // + 1326 * 1000 = 1378000 minor units.
    return incrementalTemplate(QStringLiteral("52周存钱"), SavingsCycle::weekly, today, 357, 1000);
}

SavingsPlanTemplate SavingsPlanTemplate::days365(const LocalCalendarDate& today)
{
    // 364 days after the first gives 365 daily dates, for a target of 36500 + 66430 * 100 =
    // 6679500 minor units.
    return incrementalTemplate(QStringLiteral("365天存钱"), SavingsCycle::daily, today, 364, 100);
}

// ---- display -------------------------------------------------------------------------------

bool isSavingsPlanAmountMasked(qint64 fromAssetId, qint64 toAssetId, const QSet<qint64>& hiddenAmountAssetIds,
                               bool hideAllAmounts, const QSet<qint64>& historicalAssetIds,
                               const QSet<qint64>& hiddenStatusAssetIds)
{
    if (hideAllAmounts)
        return true;
    auto hidden = [&](qint64 id) {
        // An id of zero or less is treated as no asset and never causes masking.
        return id > 0 && (hiddenAmountAssetIds.contains(id) || hiddenStatusAssetIds.contains(id));
    };
    if (hidden(fromAssetId) || hidden(toAssetId))
        return true;
    // Assets used in the past count as well, so moving a plan to a visible asset does not reveal
    // its amounts while a hidden one is in its history.
    return std::any_of(historicalAssetIds.begin(), historicalAssetIds.end(), hidden);
}

QString resolveCurrencySymbol(const std::optional<QString>& code, const std::vector<SavingsCurrencySymbol>& currencies)
{
    const QString c = normalizedOr(code, kSavingsBaseCurrency);
    for (const SavingsCurrencySymbol& row : currencies) {
        const QString rowCode = row.code.trimmed().toUpper();
        if (rowCode.isEmpty() || rowCode != c)
            continue;
        // A row with a blank symbol is passed over and the search goes on, as a later row may have
        // one.
        if (!row.symbol.trimmed().isEmpty())
            return row.symbol;
    }
    // The trailing space keeps a bare code apart from the number after it, as in "USD 12".
    return c == kSavingsBaseCurrency ? QStringLiteral("¥") : c + u' ';
}

} // namespace zm::savings
