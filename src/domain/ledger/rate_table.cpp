/*
 * Turns currency rows into a lookup of rates against one anchor, and uses it to convert minor
 * amounts and fill record and transfer snapshots. Rows pass through usable into the constructor,
 * which stores codes and values in parallel vectors plus an index of slots. The lenient and strict
 * conversions resolve both codes, look up their rates and hand the arithmetic to
 * convertMinorByRates, which tries 64-bit, then 128-bit, then BigInt integers. The snapshot
 * builders pick one of the two conversions through a strict flag and run the strict checks before
 * converting. The linked-child calculation at the end stands apart and needs no rates.
 */
#include "domain/ledger/rate_table.h"

#include "core/failure.h"
#include "domain/ledger/amount_limit.h"

#include <array>
#include <limits>

namespace zm::ledger {

namespace {

const QString kTooSmall = QStringLiteral("跨币种折算后入账金额过小（0.00），请调整金额或汇率");
const QString kAboveLimit = QStringLiteral("金额不能超过 " ZM_MAX_AMOUNT_TEXT);

// Accepts ASCII capitals, digits, '_' and '-'. A code such as "US D" fails here, yet
// normalizeCurrency still returns it unchanged through its slow path, so false does not mean that
// the code is unusable.
bool isNormalized(const QString& code)
{
    if (code.isEmpty())
        return false;
    for (const QChar c : code) {
        const char16_t u = c.unicode();
        if (!((u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '-'))
            return false;
    }
    return true;
}

using i128 = __int128;

// Plain code comparison without the general string compare (codes are a
// few characters long).
inline bool sameCode(const QString& a, const QString& b)
{
    const qsizetype n = a.size();
    if (n != b.size())
        return false;
    const QChar* x = a.constData();
    const QChar* y = b.constData();
    // Implicitly shared strings can point at the same buffer, which settles equality without a
    // loop. The lengths were compared first, so the loop below cannot run past either string.
    if (x == y)
        return true;
    for (qsizetype i = 0; i < n; ++i) {
        if (x[i] != y[i])
            return false;
    }
    return true;
}

// Precondition: n lies in 0..30, since the lookup has no range check. The table is built once, on
// first use.
i128 pow10i128(int n)
{
    static const std::array<i128, 31> table = [] {
        std::array<i128, 31> t{};
        i128 v = 1;
        for (int i = 0; i <= 30; ++i) {
            t[static_cast<size_t>(i)] = v;
            // The last pass leaves v at 10^31, which is still far inside the 128-bit range.
            v *= 10;
        }
        return t;
    }();
    return table[static_cast<size_t>(n)];
}

// Values in the int64 range convert directly. Larger ones are rebuilt from two 64-bit halves of
// the magnitude: 2^64 + 5 gives a high half of 1 and a low half of 5. The smallest i128 must not
// be passed, because its negation does not fit; the caller rules it out before dividing.
BigInt bigFrom128(i128 v)
{
    if (v >= std::numeric_limits<std::int64_t>::min() && v <= std::numeric_limits<std::int64_t>::max())
        return BigInt(static_cast<std::int64_t>(v));
    const bool negative = v < 0;
    const auto mag = static_cast<unsigned __int128>(negative ? -v : v);
    BigInt r = BigInt(static_cast<std::uint64_t>(mag >> 64));
    r <<= 64;
    r += BigInt(static_cast<std::uint64_t>(mag));
    return negative ? BigInt(-r) : r;
}

} // namespace

const BigInt& maxStrictBillAmountMinor()
{
    static const BigInt max = BigInt(kMaxStrictBillAmountMinor);
    return max;
}

bool isNormalizedCurrency(const QString& code) { return isNormalized(code); }

// An already normalised code is returned without the trim and case change. Otherwise " usd "
// becomes "USD", and a code of blanks trims to nothing and gives none.
std::optional<QString> normalizeCurrency(const QString& code)
{
    if (isNormalized(code))
        return code;
    const QString n = code.trimmed().toUpper();
    if (n.isEmpty())
        return std::nullopt;
    return n;
}

std::optional<QString> normalizeCurrency(const std::optional<QString>& code)
{
    if (!code)
        return std::nullopt;
    return normalizeCurrency(*code);
}

// With each rate written as units ÷ 10^scale, the result is minor × units(rt) × 10^scale(rf) over
// units(rf) × 10^scale(rt), so there is one division and one rounding. For minor 10000, rf of 1
// (scale 0) and rt of 14 units at scale 2, that is 140000 ÷ 100 = 1400.
BigInt convertMinorByRates(const BigInt& minor, const DecimalValue& rf, const DecimalValue& rt)
{
    const auto m = int64Of(minor);
    const auto fu = int64Of(rf.units());
    const auto tu = int64Of(rt.units());
    // The scale bound matches the table below, whose last entry is 10^18. Without it the index
    // could leave the array.
    if (m && fu && tu && rf.scale() <= 18 && rt.scale() <= 18) {
        // Most conversions fit 64 bits throughout; 128-bit division is a
        // library call, so try the narrow path first.
        static constexpr std::array<std::int64_t, 19> p10 = [] {
            std::array<std::int64_t, 19> t{};
            std::int64_t v = 1;
            for (auto& x : t) {
                x = v;
                // Stops growing at 10^18, because one more multiplication would overflow int64,
                // which is not allowed in a constant expression.
                v = v < std::numeric_limits<std::int64_t>::max() / 10 ? v * 10 : v;
            }
            return t;
        }();
        std::int64_t num;
        std::int64_t den;
        // The builtin returns true on overflow, so an overflowing product, a zero denominator or a
        // minimum value skips this block and tries the wider path. The minimum is excluded because
        // negating it below would overflow.
        if (!__builtin_mul_overflow(*m, *tu, &num)
            && !__builtin_mul_overflow(num, p10[static_cast<size_t>(rf.scale())], &num)
            && !__builtin_mul_overflow(*fu, p10[static_cast<size_t>(rt.scale())], &den) && den != 0
            && num != std::numeric_limits<std::int64_t>::min() && den != std::numeric_limits<std::int64_t>::min()) {
            // Moves the sign to the numerator, so that the magnitude division and the remainder
            // test work with a positive denominator.
            if (den < 0) {
                num = -num;
                den = -den;
            }
            const bool negative = num < 0;
            const std::int64_t mag = negative ? -num : num;
            std::int64_t q = mag / den;
            const std::int64_t r = mag % den;
            // Tests 2r >= den without doubling r, which might overflow. For 5 ÷ 2, q is 2 and r is
            // 1, and 1 >= 1 raises q to 3. The sign returns afterwards, so -5 ÷ 2 gives -3: halves
            // move away from zero.
            if (r >= den - r)
                ++q;
            return BigInt(negative ? -q : q);
        }
    }
    // Reached when the three integers fit 64 bits but a product did not, or a scale is above 18.
    // The steps mirror the narrow path and must round the same way, or results would depend on the
    // size of the input.
    if (m && fu && tu) {
        i128 num;
        i128 den;
        if (!__builtin_mul_overflow(static_cast<i128>(*m), static_cast<i128>(*tu), &num)
            && !__builtin_mul_overflow(num, pow10i128(rf.scale()), &num)
            && !__builtin_mul_overflow(static_cast<i128>(*fu), pow10i128(rt.scale()), &den) && den != 0
            && num != std::numeric_limits<i128>::min() && den != std::numeric_limits<i128>::min()) {
            if (den < 0) {
                num = -num;
                den = -den;
            }
            const bool negative = num < 0;
            const i128 mag = negative ? -num : num;
            i128 q = mag / den;
            const i128 r = mag % den;
            if (r >= den - r)
                ++q;
            return bigFrom128(negative ? -q : q);
        }
    }
    // Unbounded integers take whatever the fixed-width paths declined, using the same numerator
    // and denominator.
    const BigInt num = minor * rt.units() * powerOfTen(rf.scale());
    const BigInt den = rf.units() * powerOfTen(rt.scale());
    return divideRounded(num, den, RoundingMode::halfUp);
}

// m_anchor is computed from m_anchorText after the move, which relies on m_anchorText being
// declared first in the class.
RateTable::RateTable(const std::vector<std::pair<QString, QString>>& rates, QString anchorCurrency)
    : m_anchorText(std::move(anchorCurrency)), m_anchor(normalizeCurrency(m_anchorText).value_or(kAnchorCurrency))
{
    for (const auto& [code, rate] : rates) {
        const std::optional<QString> key = normalizeCurrency(code);
        if (!key)
            continue;
        DecimalValue value = DecimalValue::parse(rate);
        const auto it = m_index.constFind(*key);
        // A repeated code overwrites the value in its existing slot: "usd" at 7 followed by "USD"
        // at 0.14 leaves one entry, 0.14.
        if (it != m_index.constEnd()) {
            m_values[it.value()] = std::move(value);
        } else {
            // The size is read before the push, so it is the slot the new code is about to take.
            // Both vectors must grow together, as one index serves both.
            m_index.insert(*key, m_codes.size());
            m_codes.push_back(*key);
            m_values.push_back(std::move(value));
        }
    }
}

RateTable RateTable::usable(const std::vector<RateRow>& rows)
{
    std::vector<std::pair<QString, QString>> map;
    map.reserve(rows.size() + 1);
    // Seeds the anchor at 1, so a CNY entry exists even when no row supplies one. A later CNY row
    // replaces it through put.
    map.emplace_back(kAnchorCurrency, QStringLiteral("1"));
    auto put = [&map](const QString& code, const QString& rate) {
        for (auto& entry : map) {
            if (entry.first == code) {
                entry.second = rate;
                return;
            }
        }
        map.emplace_back(code, rate);
    };
    for (const RateRow& row : rows) {
        const std::optional<QString> code = normalizeCurrency(row.code);
        if (!code)
            continue;
        const QString rate = row.rateToAnchor.trimmed();
        if (rate.isEmpty())
            continue;
        std::optional<DecimalValue> parsed;
        try {
            // Parsed here to reject bad text and to learn the sign. The constructor parses the
            // same text again, so what passes here does not fail there. A skipped row leaves an
            // earlier good rate for its code in place.
            parsed = DecimalValue::parse(rate);
        } catch (const Failure&) {
            continue;
        }
        if (*code == kAnchorCurrency && parsed->sign() <= 0)
            put(*code, QStringLiteral("1"));
        else
            put(*code, rate);
    }
    return RateTable(map, kAnchorCurrency);
}

// Expects a resolved code. The pointer refers into m_values, so it is valid while the table lives
// and must not outlive it.
const DecimalValue* RateTable::find(const QString& normalizedCode) const
{
    if (m_codes.size() <= 8) {
        for (size_t i = 0; i < m_codes.size(); ++i) {
            if (sameCode(m_codes[i], normalizedCode))
                return &m_values[i];
        }
        return nullptr;
    }
    const auto it = m_index.constFind(normalizedCode);
    return it == m_index.constEnd() ? nullptr : &m_values[it.value()];
}

// A blank code gives none here, whereas the conversions read it as the anchor.
std::optional<DecimalValue> RateTable::rateOf(const QString& code) const
{
    const std::optional<QString> key = normalizeCurrency(code);
    if (!key)
        return std::nullopt;
    if (const DecimalValue* rate = find(*key))
        return *rate;
    return std::nullopt;
}

QString RateTable::resolve(const QString& code) const
{
    if (isNormalized(code))
        return code;
    return normalizeCurrency(code).value_or(m_anchor);
}

// The anchor may lack an entry, but an entry it does have must still be above 0.
bool RateTable::hasValidPositiveRate(const QString& code) const
{
    const QString c = resolve(code);
    const DecimalValue* rate = find(c);
    if (c == m_anchor)
        return rate == nullptr || rate->sign() > 0;
    return rate != nullptr && rate->sign() > 0;
}

void RateTable::requireValidRate(const QString& code) const
{
    const QString c = resolve(code);
    if (!hasValidPositiveRate(c)) {
        throw Failure(FailureCode::validation, QStringLiteral("请先设置 ") + c + QStringLiteral(" 的有效汇率"));
    }
}

BigInt RateTable::convert(const BigInt& minor, const QString& from, const QString& to, QStringList* missing) const
{
    // Codes that are already normalised are used in place (no string copy).
    QString fromBuffer;
    // The buffers are declared outside the conditional expressions because f and t may refer to
    // them until the function returns.
    QString toBuffer;
    const QString& f = isNormalized(from) ? from : (fromBuffer = resolve(from));
    const QString& t = isNormalized(to) ? to : (toBuffer = resolve(to));
    // Comes before the lookups, so a zero amount or equal codes never add to `missing`, even when
    // a code has no rate.
    if (minor.is_zero() || sameCode(f, t))
        return minor;
    static const DecimalValue one(BigInt(1), 0);
    const DecimalValue* rf = find(f);
    if (!rf && sameCode(f, m_anchor))
        rf = &one;
    const DecimalValue* rt = find(t);
    if (!rt && sameCode(t, m_anchor))
        rt = &one;
    if (rf && rt) {
        // An unusable rate on either side gives 0; a negative target rate
        // would otherwise turn the amount's sign.
        if (rf->sign() <= 0 || rt->sign() <= 0)
            return BigInt(0);
        return convertMinorByRates(minor, *rf, *rt);
    }
    if (missing) {
        // When both rates are missing, the source code alone is reported: JPY to EUR with neither
        // stored appends JPY.
        const QString& code = rf ? t : f;
        if (!missing->contains(code))
            missing->append(code);
    }
    return minor;
}

BigInt RateTable::convertStrict(const BigInt& minor, const QString& from, const QString& to,
                                bool requirePositiveWhenNonZero) const
{
    const QString f = resolve(from);
    const QString t = resolve(to);
    // Rates are checked before the shortcut below, so even a zero amount or equal codes fail when
    // the rate is missing or not positive.
    requireValidRate(f);
    requireValidRate(t);
    if (f == t || minor.is_zero())
        return minor;
    static const DecimalValue one(BigInt(1), 0);
    const DecimalValue* rf = find(f);
    const DecimalValue* rt = find(t);
    // After the two checks a null pointer can belong only to the anchor, whose implied rate is 1.
    const BigInt result = convertMinorByRates(minor, rf ? *rf : one, rt ? *rt : one);
    // The amount is known to be non-zero here, so a zero means that rounding consumed it: 1 minor
    // unit at 0.14 gives 0.14 and rounds to 0.
    if (requirePositiveWhenNonZero && result.is_zero())
        throw Failure(FailureCode::validation, kTooSmall);
    return result;
}

namespace {

// Compares the magnitude, so large negative amounts fail too. An amount equal to the limit passes.
void requireWithinLimit(const BigInt& amount)
{
    if (absOf(amount) > maxStrictBillAmountMinor())
        throw Failure(FailureCode::validation, kAboveLimit);
}

// Strict mode passes false, so a conversion that rounds to 0 is accepted. Lenient mode passes no
// `missing` list, so an amount without a rate comes back unchanged and unreported.
BigInt convertFor(const RateTable& rates, bool strict, const BigInt& minor, const QString& from, const QString& to)
{
    return strict ? rates.convertStrict(minor, from, to, false) : rates.convert(minor, from, to);
}

} // namespace

namespace {

// The discount `d` (in `s`) in the other currency `t` (`da`) and in the
// anchor (`db`), converting only where the currencies differ.
void convertDiscount(const RateTable& rates, bool strict, const BigInt& d, const QString& s, const QString& t,
                     std::optional<BigInt>& da, std::optional<BigInt>& db)
{
    // Has to be set before db, which reuses it when the other currency is the anchor; both fields
    // then hold the same rounded figure.
    da = s == t ? d : convertFor(rates, strict, d, s, t);
    if (s == kAnchorCurrency)
        db = d;
    else if (t == kAnchorCurrency)
        db = da;
    else
        db = convertFor(rates, strict, d, s, kAnchorCurrency);
}

CurrencySnapshot makeSnapshot(const QString& s, const BigInt& sourceMinor, const QString& a, const BigInt& accountMinor,
                              const BigInt& base, const std::optional<BigInt>& da, const std::optional<BigInt>& db)
{
    CurrencySnapshot snap;
    snap.sourceCurrency = s;
    snap.sourceMinor = sourceMinor;
    snap.accountCurrency = a;
    snap.accountMinor = accountMinor;
    snap.baseCurrency = kAnchorCurrency;
    snap.baseMinor = base;
    snap.discountAccountMinor = da;
    snap.discountBaseMinor = db;
    return snap;
}

} // namespace

std::optional<CurrencySnapshot> billSnapshot(const QString& accountCurrency, const BigInt& accountMinor,
                                             const RateTable& rates, const QString& sourceCurrency,
                                             const BigInt& sourceMinor, const std::optional<BigInt>& discountMinor,
                                             bool strict)
{
    const QString s = normalizeCurrency(sourceCurrency).value_or(kAnchorCurrency);
    const QString a = normalizeCurrency(accountCurrency).value_or(kAnchorCurrency);
    if (s == kAnchorCurrency && a == kAnchorCurrency)
        return std::nullopt;
    if (strict) {
        rates.requireValidRate(s);
        rates.requireValidRate(a);
        requireWithinLimit(sourceMinor);
        requireWithinLimit(accountMinor);
    }
    // An absent, zero or negative discount counts as none.
    const BigInt d = (discountMinor && discountMinor->sign() > 0) ? *discountMinor : BigInt(0);
    BigInt net = sourceMinor;
    // The discount reduces only a positive source and stops at 0: 10000 less 1500 gives 8500, and
    // 1000 less 1500 gives 0.
    if (d.sign() > 0 && sourceMinor.sign() > 0)
        net = sourceMinor > d ? BigInt(sourceMinor - d) : BigInt(0);

    BigInt base;
    // An amount already in the anchor is taken as it is, which avoids a rounding. A foreign
    // account with a foreign source converts the account amount; a foreign account with a CNY
    // source uses the discounted source amount, so 10000 with a discount of 1500 has base 8500.
    if (a == kAnchorCurrency)
        base = accountMinor;
    else if (s != kAnchorCurrency)
        base = convertFor(rates, strict, accountMinor, a, kAnchorCurrency);
    else
        base = net;

    std::optional<BigInt> da;
    std::optional<BigInt> db;
    // Without a discount both fields stay empty rather than 0.
    if (d.sign() > 0)
        convertDiscount(rates, strict, d, s, a, da, db);
    return makeSnapshot(s, sourceMinor, a, accountMinor, base, da, db);
}

std::optional<CurrencySnapshot> transferSnapshot(const BigInt& sourceMinor, const RateTable& rates,
                                                 const QString& sourceCurrency, const QString& targetCurrency,
                                                 const BigInt& targetMinor, const std::optional<BigInt>& discountMinor,
                                                 bool strict)
{
    const QString s = normalizeCurrency(sourceCurrency).value_or(kAnchorCurrency);
    const QString t = normalizeCurrency(targetCurrency).value_or(kAnchorCurrency);
    const BigInt d = (discountMinor && discountMinor->sign() > 0) ? *discountMinor : BigInt(0);
    const bool bothAnchor = s == kAnchorCurrency && t == kAnchorCurrency;
    // Two CNY accounts still get a snapshot when there is a discount, as the discount fields need
    // a place.
    if (bothAnchor && d.is_zero())
        return std::nullopt;
    if (strict) {
        rates.requireValidRate(s);
        rates.requireValidRate(t);
        requireWithinLimit(sourceMinor);
        requireWithinLimit(targetMinor);
        // The source and the discount can each be within the limit while their sum is not.
        requireWithinLimit(BigInt(sourceMinor + d));
        if (targetMinor.sign() <= 0)
            throw Failure(FailureCode::validation, kTooSmall);
    }

    BigInt base;
    std::optional<BigInt> da;
    std::optional<BigInt> db;
    if (bothAnchor) {
        base = sourceMinor;
        da = d;
        db = d;
    } else {
        // The base follows the source amount, without the discount. The received amount stands in
        // for it only when the target is CNY and no discount applies; with a discount, a foreign
        // source is converted instead.
        if (s == kAnchorCurrency)
            base = sourceMinor;
        else if (t == kAnchorCurrency && d.is_zero())
            base = targetMinor;
        else if (sourceMinor.is_zero())
            base = 0;
        else
            base = convertFor(rates, strict, sourceMinor, s, kAnchorCurrency);
        if (d.sign() > 0)
            convertDiscount(rates, strict, d, s, t, da, db);
    }
    return makeSnapshot(s, sourceMinor, t, targetMinor, base, da, db);
}

BigInt computeAnchoredLinkedBaseMinor(const BigInt& childAmount, const std::optional<BigInt>& fallbackBase,
                                      const BigInt& originAmount, const BigInt& originBase, const BigInt& linkedAmount,
                                      const BigInt& linkedBase)
{
    if (childAmount.sign() <= 0)
        return BigInt(0);
    // Without a positive origin amount there is no ratio to share by, so a positive fallback is
    // used, else 0.
    if (originAmount.sign() <= 0)
        return (fallbackBase && fallbackBase->sign() > 0) ? *fallbackBase : BigInt(0);
    if (originBase.sign() <= 0)
        return BigInt(0);
    const BigInt remaining = originBase > linkedBase ? BigInt(originBase - linkedBase) : BigInt(0);
    const BigInt total = linkedAmount + childAmount;
    // For an origin of 300 with base 100 and three children of 100, the first two get 33 each by
    // rounding. The third reaches the total exactly and takes the remaining 34, so the shares add
    // up to 100.
    if (total < originAmount) {
        const BigInt share = divideRounded(BigInt(originBase * childAmount), originAmount, RoundingMode::halfUp);
        return share < remaining ? share : remaining;
    }
    if (total == originAmount)
        return remaining;
    // Earlier children already cover the origin, so this one gets its plain proportional share,
    // without the cap.
    if (linkedAmount >= originAmount)
        return divideRounded(BigInt(originBase * childAmount), originAmount, RoundingMode::halfUp);
    // The child crosses the origin amount. With origin 300, base 100, linked 200 (base 67) and a
    // child of 200, over is 100, and the result is the remaining 33 plus 33, that is 66.
    const BigInt over = childAmount - (originAmount - linkedAmount);
    return remaining + divideRounded(BigInt(originBase * over), originAmount, RoundingMode::halfUp);
}

} // namespace zm::ledger
