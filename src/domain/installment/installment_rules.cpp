/*
 * Turns an instalment plan into dated periods with a principal and fee part, and works out from
 * the credited periods what is still owed. allocateAcrossPeriods splits an amount,
 * buildInstallmentSchedule joins the splits with dates and credited marks, and
 * computeInstallmentProgress subtracts the credited parts from the totals.
 * computeEffectiveLiveInstallmentLiability first decides which credited periods still count, using
 * InstallmentExtra and the live periods, then runs that same path. Around this core sit the
 * readers and writers of the stored text forms and the input checks. Bad input raises a validation
 * failure, while stored JSON that cannot be used raises corruptData.
 */
#include "domain/installment/installment_rules.h"
#include "domain/installment/installment_text_limits.h"
#include "core/calendar.h"
#include "core/local_zone.h"

#include "core/failure.h"
#include "domain/ledger/asset_extra.h"
#include "core/json_text.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTime>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

namespace zm::installment {

using Json = nlohmann::ordered_json;

namespace {

const QString kExtraCorrupt = QStringLiteral("分期附加信息格式损坏");
const QString kCreditedCorrupt = QStringLiteral("分期已入账期次格式损坏");

// Being noreturn, it can end a value-returning reader such as readBool without a dummy return
// value after it.
[[noreturn]] void extraCorrupt() { throw Failure(FailureCode::corruptData, kExtraCorrupt); }

// Guards the division by the period count and the index periods - 1 used by the split. There is no
// upper limit here; validateInstallmentInput sets that one.
void checkPeriods(qint64 periods)
{
    if (periods < 1)
        throwValidation(QStringLiteral("分期期数须大于 0"));
}

// An integer JSON value that fits 64 bits.
std::optional<qint64> jsonInt64(const Json& v)
{
    // The unsigned case has to come first: is_number_integer is also true for unsigned values, and
    // reading one above the signed maximum as qint64 would wrap to a negative number.
    if (v.is_number_unsigned()) {
        const auto u = v.get<std::uint64_t>();
        if (u > std::uint64_t(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(u);
    }
    if (v.is_number_integer())
        return v.get<qint64>();
    return std::nullopt;
}

std::optional<qint64> int64FromText(const QString& text)
{
    // The pattern admits an optional sign and ASCII digits, nothing else. A digit run too long for
    // 64 bits still matches and is turned into none by the ok flag below.
    static const QRegularExpression pattern(QStringLiteral("^[+-]?[0-9]+\\z"));
    const QString t = text.trimmed();
    if (!pattern.match(t).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 v = t.toLongLong(&ok);
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

// The plain split: base everywhere, remainder added to the chosen end.
InstallmentAllocation plainSplit(InstallmentRounding calWay, qint64 periods, RemainderPeriod remainderIn,
                                 const BigInt& amount)
{
    checkPeriods(periods);
    InstallmentAllocation a;
    a.base = computeBasePerPeriod(amount, periods, calWay);
    // Negative when the base was rounded up. 100 over 3 periods with floorMinor gives base 33 and
    // remainder 1, so 34, 33, 33 with the remainder first; 200 over 3 with halfUpMinor gives base
    // 67 and remainder -1, so 66, 67, 67. Either way the parts add up to the amount exactly.
    a.remainder = amount - a.base * periods;
    a.parts.reserve(periods);
    for (qint64 i = 0; i < periods; ++i)
        a.parts << a.base;
    if (!a.remainder.is_zero())
        a.parts[remainderIn == RemainderPeriod::first ? 0 : periods - 1] += a.remainder;
    return a;
}

} // namespace

// ---- period dates -------------------------------------------------------

QDate installmentPeriodLocalDate(const QDate& anchor, qint64 period)
{
    if (period < 1)
        throwValidation(QStringLiteral("期号须从第 1 期开始"));
    // Counts months from year 0 so that year ends need no special case. For anchor 2024-01-31 and
    // period 2, k is 24289, which gives year 2024 and month 2.
    const qint64 k = qint64(anchor.year()) * 12 + (anchor.month() - 1) + (period - 1);
    const int year = int(floorDiv(k, 12));
    const int month = int(k - qint64(year) * 12) + 1;
    // The day is taken from the anchor, not from the previous period, so a short month does not
    // shift the later ones: 31 January is followed by 29 February 2024 and then 31 March.
    const int day = std::min(anchor.day(), QDate(year, month, 1).daysInMonth());
    return QDate(year, month, day);
}

// Period 1 falls on the local day of startMs itself; the time of day in startMs is dropped.
qint64 installmentPeriodDateMs(qint64 startMs, qint64 period)
{
    return localZoneStartOfDayMs(installmentPeriodLocalDate(localDateOf(startMs), period));
}

// ---- amounts ------------------------------------------------------------

BigInt computeBasePerPeriod(const BigInt& amount, qint64 periods, InstallmentRounding rounding)
{
    checkPeriods(periods);
    const BigInt n(periods);
    // The whole-unit modes divide by n * 100 and multiply back, rounding once to a multiple of 100
    // minor units. 5000 over 3 periods is 16.67 whole units, so halfUpWhole gives 1700 and
    // floorWhole 1600. Whatever the base misses or exceeds is left to the caller as remainder.
    switch (rounding) {
    case InstallmentRounding::floorMinor: return divideRounded(amount, n, RoundingMode::floor);
    case InstallmentRounding::halfUpWhole: return divideRounded(amount, n * 100, RoundingMode::halfUp) * 100;
    case InstallmentRounding::floorWhole: return divideRounded(amount, n * 100, RoundingMode::floor) * 100;
    case InstallmentRounding::halfUpMinor:
    // An enum value outside the listed ones is treated as halfUpMinor.
    default: return divideRounded(amount, n, RoundingMode::halfUp);
    }
}

// Looks at the plain split, before allocateAcrossPeriods levels it, so that validation can refuse
// a plan which the allocation would otherwise quietly reshape.
bool allocationWouldGoNegative(InstallmentRounding calWay, qint64 periods, RemainderPeriod remainderIn,
                               const BigInt& amount)
{
    const InstallmentAllocation a = plainSplit(calWay, periods, remainderIn, amount);
    return std::any_of(a.parts.begin(), a.parts.end(), [](const BigInt& p) { return p.sign() < 0; });
}

InstallmentAllocation allocateAcrossPeriods(InstallmentRounding calWay, qint64 periods, RemainderPeriod remainderIn,
                                            const BigInt& amount)
{
    InstallmentAllocation a = plainSplit(calWay, periods, remainderIn, amount);
    // A negative amount has negative parts by nature, so the levelling below, which assumes
    // neighbours of zero or more, must not run on it.
    if (amount.sign() < 0)
        return a;
    // Half-up rounding of the base can exceed the amount by more than one
    // part; take the shortfall from the neighbouring periods so that no part
    // is negative (a negative part would post an expense that pays the card).
    const qint64 slot = remainderIn == RemainderPeriod::first ? 0 : periods - 1;
    if (a.parts[slot].sign() >= 0)
        return a;
    BigInt shortfall = -a.parts[slot];
    a.parts[slot] = 0;
    const qint64 step = remainderIn == RemainderPeriod::first ? 1 : -1;
    // Walks away from the remainder period and empties neighbours until the shortfall is covered.
    // 5 over 10 periods, half up, remainder last: base 1 and last part -4; the last becomes 0 and
    // periods 9, 8, 7 and 6 give 1 each, leaving five parts of 1 and five of 0. The total is
    // unchanged, and since it is not negative the neighbours hold enough.
    for (qint64 i = slot + step; i >= 0 && i < periods && !shortfall.is_zero(); i += step) {
        const BigInt take = std::min(a.parts[i], shortfall);
        a.parts[i] -= take;
        shortfall -= take;
    }
    return a;
}

// Principal and fee are split separately, so with a spread fee both remainders land on the same
// end. The result runs from period 1 upwards, with period n at index n - 1.
QList<InstallmentPeriodItem> buildInstallmentSchedule(InstallmentRounding calWay, const BigInt& chargeMinor,
                                                      FeeCharging chargeWay, qint64 periods,
                                                      const BigInt& principalMinor, RemainderPeriod remainderIn,
                                                      qint64 startDateMs, const QList<qint64>& creditedPeriods)
{
    checkPeriods(periods);
    const QList<BigInt> principal = allocateAcrossPeriods(calWay, periods, remainderIn, principalMinor).parts;
    // Fees stay 0 in all periods when the charge is zero or negative. A charge way other than
    // firstPeriod or spread puts the whole fee on the last period.
    QList<BigInt> fee(periods, BigInt(0));
    if (chargeMinor.sign() > 0) {
        if (chargeWay == FeeCharging::firstPeriod)
            fee[0] = chargeMinor;
        else if (chargeWay == FeeCharging::spread)
            fee = allocateAcrossPeriods(calWay, periods, remainderIn, chargeMinor).parts;
        else
            fee[periods - 1] = chargeMinor;
    }
    // Numbers outside 1..periods are ignored and duplicates collapse, so a stale list cannot mark
    // a period that the plan does not have.
    QSet<qint64> credited;
    for (qint64 p : creditedPeriods) {
        if (p >= 1 && p <= periods)
            credited.insert(p);
    }
    // Converted to a local date once, before the loop; installmentPeriodDateMs would repeat the
    // conversion for each period.
    const QDate anchor = localDateOf(startDateMs);
    QList<InstallmentPeriodItem> items;
    items.reserve(periods);
    for (qint64 n = 1; n <= periods; ++n) {
        InstallmentPeriodItem item;
        item.period = n;
        item.dateMs = localZoneStartOfDayMs(installmentPeriodLocalDate(anchor, n));
        item.principalMinor = principal[n - 1];
        item.feeMinor = fee[n - 1];
        item.pending = !credited.contains(n);
        items << item;
    }
    return items;
}

// Finds the lowest uncredited period from `first` on; a gap before `first` is not noticed. With 5
// periods, credited 1, 2 and 4 and first 1, the result is period 3.
InstallmentNextPeriod advanceNextPeriod(const QList<qint64>& credited, qint64 first, qint64 periods, qint64 startMs)
{
    QSet<qint64> set;
    for (qint64 p : credited) {
        if (p >= 1 && p <= periods)
            set.insert(p);
    }
    qint64 next = first < 1 ? 1 : first;
    while (next <= periods && set.contains(next))
        ++next;
    // A `first` beyond the plan is pinned to periods + 1, the value that stands for finished. The
    // date returned then is one month after the last period, not the date of a real period.
    if (next > periods + 1)
        next = periods + 1;
    InstallmentNextPeriod result;
    result.nextPeriod = next;
    result.finished = next == periods + 1;
    result.nextPeriodDateMs = installmentPeriodDateMs(startMs, next);
    return result;
}

// What remains is the total less the credited parts. The principal and charge passed in must
// therefore be those the schedule was built from, or the difference carries over into the result.
InstallmentProgress computeInstallmentProgress(const BigInt& chargeMinor, qint64 first, const BigInt& principalMinor,
                                               const QList<InstallmentPeriodItem>& schedule, qint64 startMs)
{
    InstallmentProgress progress;
    progress.periods = schedule.size();
    BigInt paidPrincipal = 0;
    BigInt paidFee = 0;
    for (const auto& item : schedule) {
        if (item.pending)
            continue;
        progress.creditedPeriods << item.period;
        paidPrincipal += item.principalMinor;
        paidFee += item.feeMinor;
    }
    progress.remainingPrincipalMinor = principalMinor - paidPrincipal;
    progress.remainingFeeMinor = chargeMinor - paidFee;
    const auto next = advanceNextPeriod(progress.creditedPeriods, first, progress.periods, startMs);
    progress.nextPeriod = next.nextPeriod;
    progress.nextPeriodDateMs = next.nextPeriodDateMs;
    return progress;
}

// ---- InstallmentExtra ---------------------------------------------------

InstallmentExtra InstallmentExtra::parse(const std::optional<QString>& text)
{
    // Blank text leaves the object without keys, and the getters then give their defaults. Valid
    // JSON that is not an object counts as corrupt. The whole object is kept, so keys this class
    // does not know survive a later encode.
    InstallmentExtra extra;
    if (jsontext::isBlank(text))
        return extra;
    auto decoded = jsontext::tryParse(*text);
    if (!decoded || !decoded->is_object())
        extraCorrupt();
    extra.m_json = std::move(*decoded);
    return extra;
}

InstallmentExtra InstallmentExtra::forNewPlan(bool principalCounted, bool interestCounted)
{
    InstallmentExtra extra;
    extra.setPrincipalCounted(principalCounted);
    extra.setInterestCounted(interestCounted);
    return extra;
}

// An extra without keys is stored as no text at all rather than as an empty object.
std::optional<QString> InstallmentExtra::encode() const
{
    if (m_json.empty())
        return std::nullopt;
    return jsontext::dump(m_json);
}

// A missing key and an explicit null both read as none, so the getter's default applies. Integers
// count as true unless 0; a string or a fraction is corrupt data, not false.
std::optional<bool> InstallmentExtra::readBool(const char* key) const
{
    auto it = m_json.find(key);
    if (it == m_json.end() || it->is_null())
        return std::nullopt;
    if (it->is_boolean())
        return it->get<bool>();
    if (it->is_number_integer())
        return !(it->is_number_unsigned() ? it->get<std::uint64_t>() == 0 : it->get<qint64>() == 0);
    extraCorrupt();
}

std::optional<qint64> InstallmentExtra::readInt(const char* key) const
{
    auto it = m_json.find(key);
    if (it == m_json.end() || it->is_null())
        return std::nullopt;
    if (auto v = jsonInt64(*it))
        return v;
    extraCorrupt();
}

// Accepts the text form that writeMinor stores as well as plain JSON integers. Floating-point
// numbers are refused, because they may no longer hold the exact amount.
std::optional<BigInt> InstallmentExtra::readMinor(const char* key) const
{
    auto it = m_json.find(key);
    if (it == m_json.end() || it->is_null())
        return std::nullopt;
    if (it->is_string()) {
        if (auto v = parseBigInt(jsontext::stringOf(*it)))
            return v;
        extraCorrupt();
    }
    if (it->is_number_unsigned())
        return BigInt(it->get<std::uint64_t>());
    if (it->is_number_integer())
        return BigInt(it->get<qint64>());
    extraCorrupt();
}

// Without stored keys a plan counts its principal, does not count its interest and is not settled
// early.
bool InstallmentExtra::principalCounted() const { return readBool("cb").value_or(true); }
bool InstallmentExtra::interestCounted() const { return readBool("ci").value_or(false); }
bool InstallmentExtra::settledEarly() const { return readBool("settled_early").value_or(false); }
std::optional<qint64> InstallmentExtra::settledAt() const { return readInt("settled_at"); }
std::optional<qint64> InstallmentExtra::settledPeriod() const { return readInt("settled_period"); }
std::optional<BigInt> InstallmentExtra::settledPrincipalMinor() const { return readMinor("settled_principal"); }
std::optional<BigInt> InstallmentExtra::settledFeeMinor() const { return readMinor("settled_fee"); }
std::optional<BigInt> InstallmentExtra::waivedFeeMinor() const { return readMinor("waived_fee"); }

// More lenient than readInt: a value that is not an array reads as none, and elements that cannot
// be used are skipped instead of failing. None and an empty list differ, since the liability rule
// falls back to a comparison of period numbers only for none.
std::optional<QList<qint64>> InstallmentExtra::settledMergedPeriods() const
{
    auto it = m_json.find("settled_merged_periods");
    if (it == m_json.end() || !it->is_array())
        return std::nullopt;
    QList<qint64> periods;
    for (const auto& element : *it) {
        std::optional<qint64> value;
        if (element.is_number_integer()) {
            value = jsonInt64(element);
        } else if (element.is_number_float()) {
            // Fractions are cut towards zero, so 3.7 becomes 3. The bound lies just under the
            // 64-bit maximum because converting a double outside the range is undefined behaviour.
            const double d = std::trunc(element.get<double>());
            if (std::isfinite(d) && std::fabs(d) < 9.2e18)
                value = qint64(d);
        } else if (element.is_string()) {
            value = int64FromText(jsontext::stringOf(element));
        }
        if (value && *value > 0 && !periods.contains(*value))
            periods << *value;
    }
    return periods;
}

void InstallmentExtra::setPrincipalCounted(bool value) { m_json["cb"] = value; }
void InstallmentExtra::setInterestCounted(bool value) { m_json["ci"] = value; }
void InstallmentExtra::setSettledEarly(bool value) { m_json["settled_early"] = value; }

// None removes the key instead of storing null.
void InstallmentExtra::setSettledAt(std::optional<qint64> value)
{
    if (value)
        m_json["settled_at"] = *value;
    else
        m_json.erase("settled_at");
}

void InstallmentExtra::setSettledPeriod(std::optional<qint64> value)
{
    if (value)
        m_json["settled_period"] = *value;
    else
        m_json.erase("settled_period");
}

// Written as text so that an amount beyond 64 bits survives the round trip; readMinor takes a JSON
// number only as a 64-bit integer.
void InstallmentExtra::writeMinor(const char* key, const std::optional<BigInt>& value)
{
    if (value)
        m_json[key] = bigIntStdText(*value);
    else
        m_json.erase(key);
}

void InstallmentExtra::setSettledPrincipalMinor(const std::optional<BigInt>& value)
{
    writeMinor("settled_principal", value);
}
void InstallmentExtra::setSettledFeeMinor(const std::optional<BigInt>& value) { writeMinor("settled_fee", value); }
void InstallmentExtra::setWaivedFeeMinor(const std::optional<BigInt>& value) { writeMinor("waived_fee", value); }

// None removes the key, while an empty list is stored as an empty array, which keeps the two apart
// when read back. Values are stored ascending, without duplicates and without numbers below 1.
void InstallmentExtra::setSettledMergedPeriods(const std::optional<QList<qint64>>& value)
{
    if (!value) {
        m_json.erase("settled_merged_periods");
        return;
    }
    std::set<qint64> sorted;
    for (qint64 p : *value) {
        if (p > 0)
            sorted.insert(p);
    }
    Json array = Json::array();
    for (qint64 p : sorted)
        array.push_back(p);
    m_json["settled_merged_periods"] = std::move(array);
}

// ---- live liability -----------------------------------------------------

EffectiveInstallmentLiability
computeEffectiveLiveInstallmentLiability(InstallmentRounding calWay, const BigInt& chargeMinor, FeeCharging chargeWay,
                                         const QList<qint64>& creditedPeriods, const InstallmentExtra& extra,
                                         const QSet<qint64>& livePeriods, qint64 periods, const BigInt& principalMinor,
                                         RemainderPeriod remainderIn, qint64 startMs)
{
    // Each value depends on the one before: the settled period is read only for an early
    // settlement, it is live only when livePeriods holds it, and the merged list matters only
    // while it is live. The branches below rely on this, and so does the dereference of
    // settledPeriod.
    const bool settledEarly = extra.settledEarly();
    const std::optional<qint64> settledPeriod = settledEarly ? extra.settledPeriod() : std::nullopt;
    const bool settledLive = settledPeriod && livePeriods.contains(*settledPeriod);
    const std::optional<QList<qint64>> merged = settledLive ? extra.settledMergedPeriods() : std::nullopt;

    QList<qint64> effective;
    for (qint64 p : creditedPeriods) {
        // Decides whether a credited period still counts. Take periods 1 to 12 credited, settled
        // at 4, and 1 to 4 live. Without a merged list all twelve stay, 4 to 12 because they are
        // not before the settlement. With a merged list, a period needs to be live or listed. If 4
        // is no longer live, only 1 to 3 stay and the rest is owed again.
        bool keep;
        if (!settledEarly)
            keep = livePeriods.contains(p);
        else if (!settledPeriod)
            keep = true;
        else if (!settledLive)
            keep = livePeriods.contains(p);
        else if (!merged)
            keep = p >= *settledPeriod || livePeriods.contains(p);
        else
            keep = livePeriods.contains(p) || merged->contains(p);
        if (keep)
            effective << p;
    }

    EffectiveInstallmentLiability result;
    result.effectiveCredited = effective;
    const auto schedule = buildInstallmentSchedule(calWay, chargeMinor, chargeWay, periods, principalMinor, remainderIn,
                                                   startMs, effective);
    // The search starts at period 1 rather than at the plan's own first period, so a credited
    // period that was dropped above becomes the next one due.
    const auto progress = computeInstallmentProgress(chargeMinor, 1, principalMinor, schedule, startMs);
    // An early settlement without a period number cannot be matched against live periods, so it is
    // taken as final and nothing remains.
    if (settledEarly && !settledPeriod) {
        result.isFinished = true;
        result.remainingFeeMinor = 0;
        result.remainingPrincipalMinor = 0;
        result.remainingTotalMinor = 0;
        return result;
    }
    BigInt fee = progress.remainingFeeMinor;
    // With the settling period no longer live, its waived fee is still deducted from the reopened
    // fee, but never below 0: 300 open with 120 waived leaves 180, with 500 waived leaves 0.
    if (settledEarly && settledPeriod && !settledLive) {
        const auto waived = extra.waivedFeeMinor();
        if (waived && waived->sign() > 0) {
            fee -= *waived;
            if (fee.sign() < 0)
                fee = 0;
        }
    }
    result.remainingFeeMinor = fee;
    result.remainingPrincipalMinor = progress.remainingPrincipalMinor;
    // Goes by periods, not amounts: it is true when all periods are credited, so a plan may have
    // nothing left to pay and still be unfinished.
    result.isFinished = progress.nextPeriod > progress.periods;
    result.remainingTotalMinor = result.remainingPrincipalMinor + result.remainingFeeMinor;
    return result;
}

// ---- credit account entry -----------------------------------------------

std::optional<QString> syncCreditInfoInstallment(const std::optional<QString>& creditInfo, qint64 planId,
                                                 bool interestCounted, bool isFinished, bool principalCounted,
                                                 const BigInt& remainingFee, const BigInt& remainingPrincipal,
                                                 bool remove)
{
    // Rewrites the account's text as a whole: parse, take out this plan's entry, append a fresh
    // one if it is still wanted, encode. The entries of other plans keep their order.
    ledger::CreditInfo info = ledger::CreditInfo::parse(creditInfo);
    const QString id = QString::number(planId);
    std::vector<ledger::UncreditedInstallment> kept;
    // value_or returns a list of its own that lives through the loop, so moving entries out of it
    // does not touch `info`. All entries with this id are dropped, duplicates included, so the
    // plan ends up with one entry at most.
    for (auto& entry : info.installments().value_or(std::vector<ledger::UncreditedInstallment>{})) {
        if (entry.iid != id)
            kept.push_back(std::move(entry));
    }
    // A finished plan leaves no entry behind, exactly as a removed one.
    if (!remove && !isFinished) {
        ledger::UncreditedInstallment entry;
        entry.iid = id;
        entry.b = remainingPrincipal;
        entry.i = remainingFee;
        entry.cb = principalCounted;
        entry.ci = interestCounted;
        kept.push_back(std::move(entry));
    }
    info.setInstallments(kept);
    return info.encode();
}

// ---- credited periods, key, tags ----------------------------------------

namespace {

// The stored form that encodeCreditedPeriods writes, "[1,2,3]" (unsigned
// integers of up to nine digits, no blanks), read without a JSON parse;
// none for any other text, which the JSON reader then judges.
std::optional<std::set<qint64>> compactCreditedList(const QString& text)
{
    if (text.size() < 2 || text.front() != u'[' || text.back() != u']')
        return std::nullopt;
    std::set<qint64> values;
    // "[]" is a valid empty list, which must differ from none, as none sends the text on to the
    // JSON reader.
    if (text.size() == 2)
        return values;
    qint64 value = 0;
    int digits = 0;
    bool leadingZero = false;
    // Starts after the opening bracket and includes the closing one, which stores the last number
    // just as a comma stores the others. Nine digits at most keep the value far from overflow.
    for (qsizetype i = 1; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c >= u'0' && c <= u'9') {
            if (leadingZero || ++digits > 9)
                return std::nullopt; // "01" is no JSON number; long ones take the JSON path
            leadingZero = digits == 1 && c == u'0';
            value = value * 10 + (c - u'0');
        } else if (c == u',' || c == u']') {
            // No digits before a separator refuses "[,1]" and "[1,]"; a closing bracket anywhere
            // but at the end refuses "[1]2]".
            if (digits == 0 || (c == u']') != (i == text.size() - 1))
                return std::nullopt;
            values.insert(value);
            value = 0;
            digits = 0;
            leadingZero = false;
        } else {
            return std::nullopt;
        }
    }
    return values;
}

} // namespace

// Both paths give the same kind of result: ascending, without duplicates, within 1..periods. Blank
// text means nothing credited, and numbers out of range are dropped silently.
QList<qint64> parseCreditedPeriods(const std::optional<QString>& text, qint64 periods)
{
    if (jsontext::isBlank(text))
        return {};
    if (const auto compact = compactCreditedList(*text)) {
        QList<qint64> out;
        for (qint64 v : *compact) {
            if (v >= 1 && v <= periods)
                out.push_back(v);
        }
        return out;
    }
    const auto decoded = jsontext::tryParse(*text);
    if (!decoded || !decoded->is_array())
        throw Failure(FailureCode::corruptData, kCreditedCorrupt);
    std::set<qint64> values;
    // Elements that are neither integers nor integer text are skipped, fractions included, unlike
    // in settledMergedPeriods. Only text that is no JSON array at all fails.
    for (const auto& element : *decoded) {
        std::optional<qint64> value;
        if (element.is_number_integer())
            value = jsonInt64(element);
        else if (element.is_string())
            value = int64FromText(jsontext::stringOf(element));
        if (value && *value >= 1 && *value <= periods)
            values.insert(*value);
    }
    return QList<qint64>(values.begin(), values.end());
}

// Applies the same range, order and uniqueness as parseCreditedPeriods, so a list that went
// through either one round-trips unchanged. An empty list gives an array without elements, not
// none.
QString encodeCreditedPeriods(const QList<qint64>& values, qint64 periods)
{
    std::set<qint64> sorted;
    for (qint64 v : values) {
        if (v >= 1 && v <= periods)
            sorted.insert(v);
    }
    Json array = Json::array();
    for (qint64 v : sorted)
        array.push_back(v);
    return jsontext::dump(array);
}

QString formatInstallmentRecordKey(qint64 installmentId, qint64 period)
{
    return QString::number(installmentId) + u'-' + QString::number(period);
}

// Reads back what formatInstallmentRecordKey writes: "12-3" gives plan 12, period 3. Zero, a sign,
// a missing half or a number beyond 64 bits gives none instead of a failure.
std::optional<InstallmentRecordKey> parseInstallmentRecordKey(const std::optional<QString>& text)
{
    static const QRegularExpression pattern(QStringLiteral("^([0-9]+)-([0-9]+)\\z"));
    if (!text)
        return std::nullopt;
    const auto match = pattern.match(text->trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    bool okId = false;
    bool okPeriod = false;
    const qint64 id = match.captured(1).toLongLong(&okId);
    const qint64 period = match.captured(2).toLongLong(&okPeriod);
    if (!okId || !okPeriod || id <= 0 || period <= 0)
        return std::nullopt;
    return InstallmentRecordKey{id, period};
}

// Keeps the first occurrence and its order: "3, 5,,3" gives 3 and 5.
QStringList parseInstallmentTags(const std::optional<QString>& text)
{
    if (jsontext::isBlank(text))
        return {};
    QStringList ids;
    for (const auto& piece : text->split(u',')) {
        const QString id = piece.trimmed();
        if (!id.isEmpty() && !ids.contains(id))
            ids << id;
    }
    return ids;
}

std::optional<QString> encodeInstallmentTags(const QStringList& ids)
{
    QStringList kept;
    for (const auto& raw : ids) {
        const QString id = raw.trimmed();
        if (!id.isEmpty() && !kept.contains(id))
            kept << id;
    }
    if (kept.isEmpty())
        return std::nullopt;
    // Joined without any escaping, so an id must not contain a comma, or it would be read back as
    // two.
    return kept.join(u',');
}

// ---- due rules ----------------------------------------------------------

bool isPeriodDueOnOrBefore(qint64 nowMs, qint64 periodDateMs)
{
    // Compares local days, not instants, so a period dated later today is already due.
    return localDateOf(periodDateMs) <= localDateOf(nowMs);
}

qint64 dueRecordTimestampMs(qint64 nowMs, qint64 periodDateMs)
{
    const QDate due = localDateOf(periodDateMs);
    // A period due today is recorded at the present moment; a period of another day gets noon on
    // its own local date, so catching up later does not move it to today.
    if (due == localDateOf(nowMs))
        return nowMs;
    return localZoneWallMs(due, QTime(12, 0));
}

// ---- validation and draft -----------------------------------------------

void validateInstallmentInput(const QString& name, const Money& principal, qint64 periods, const Money& charge,
                              FeeCharging chargeWay, InstallmentRounding calWay, RemainderPeriod remainderIn,
                              qint64 assetId)
{
    // The checks run in a fixed order and the first failure decides the message. Length is counted
    // in UTF-16 units after trimming.
    const qsizetype nameLength = name.trimmed().size();
    if (nameLength == 0 || nameLength > kInstallmentNameLimit)
        throwValidation(kInstallmentNameLengthMessage);
    const BigInt principalMinor = principal.storageMinor();
    if (principalMinor.sign() <= 0)
        throwValidation(QStringLiteral("分期总本金须大于 0"));
    // Must come before the allocation checks below, which build a list with one entry per period.
    if (periods < 1 || periods > 360)
        throwValidation(QStringLiteral("分期期数须在 1–360 期之间"));
    const BigInt chargeMinor = charge.storageMinor();
    if (chargeMinor.sign() < 0)
        throwValidation(QStringLiteral("分期手续费不能为负数"));
    // Enum values can hold numbers outside their names, and the switch and else branches of the
    // calculation would accept those silently, so they are refused here.
    if (chargeWay != FeeCharging::firstPeriod && chargeWay != FeeCharging::spread
        && chargeWay != FeeCharging::lastPeriod)
        throwValidation(QStringLiteral("手续费收取方式无效"));
    if (calWay != InstallmentRounding::floorMinor && calWay != InstallmentRounding::halfUpWhole
        && calWay != InstallmentRounding::halfUpMinor && calWay != InstallmentRounding::floorWhole)
        throwValidation(QStringLiteral("每期取舍方式无效"));
    if (remainderIn != RemainderPeriod::first && remainderIn != RemainderPeriod::last)
        throwValidation(QStringLiteral("余数归属方式无效"));
    if (assetId <= 0)
        throwValidation(QStringLiteral("请选择扣款账户"));
    // Rounding the base up can leave the period that takes the remainder
    // below zero; such a plan would post a negative expense or fee.
    if (allocationWouldGoNegative(calWay, periods, remainderIn, principalMinor))
        throwValidation(QStringLiteral("按所选取舍方式分摊后，有一期本金会成为负数，请调整期数或每期取舍方式"));
    // Only a spread fee is split; the other ways put it whole on one period and cannot go
    // negative. A fee of 5 over 10 periods rounded half up is refused: base 1 would leave -4 on
    // the remainder period.
    if (chargeWay == FeeCharging::spread && chargeMinor.sign() > 0
        && allocationWouldGoNegative(calWay, periods, remainderIn, chargeMinor))
        throwValidation(
            QStringLiteral("按所选取舍方式分摊后，有一期手续费会成为负数，请调整期数、收取方式或每期取舍方式"));
}

// The payload is an array read by position, so the order of the pushes is part of the format.
// Enums go in as their integer values, which means that renumbering one would change the payload.
Json InstallmentDraft::payload() const
{
    Json tagList = Json::array();
    for (const auto& tag : tags)
        tagList.push_back(tag.toStdString());
    Json list = Json::array();
    list.push_back(name.toStdString());
    list.push_back(catId);
    list.push_back(principal.toJson());
    list.push_back(periods);
    list.push_back(charge.toJson());
    list.push_back(static_cast<int>(chargeWay));
    list.push_back(static_cast<int>(calWay));
    list.push_back(static_cast<int>(remainderIn));
    list.push_back(startDate);
    list.push_back(assetId);
    list.push_back(bookId);
    list.push_back(excludeBudget);
    list.push_back(excludeExIn);
    list.push_back(std::move(tagList));
    // Holds index 14, so that principalCounted stays at index 15 and the two flags after it at 16
    // and 17.
    list.push_back(nullptr);
    list.push_back(principalCounted);
    list.push_back(interestCounted);
    list.push_back(catchUpNow);
    return list;
}

} // namespace zm::installment
