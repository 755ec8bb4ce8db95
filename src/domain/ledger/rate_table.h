// Exchange rates against one anchor currency ("CNY" on every ledger path),
// exact half-up conversion of minor amounts, currency-code normalisation,
// the currency snapshots of records and transfers, and the base share of a
// linked child.
#pragma once

#include "core/decimal.h"
#include "domain/ledger/amount_limit.h"
#include "domain/ledger/record_extra.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace zm::ledger {

// The anchor currency of the ledger.
inline const QString kAnchorCurrency = QStringLiteral("CNY");

// kMaxStrictBillAmountMinor, the largest absolute amount a strict snapshot
// accepts.
const BigInt& maxStrictBillAmountMinor();

// The code trimmed and in capital letters; none for a null, empty or blank
// code.
std::optional<QString> normalizeCurrency(const QString& code);
std::optional<QString> normalizeCurrency(const std::optional<QString>& code);
// The code is already normalised (not empty; only A–Z, 0–9, '_' and '-'):
// normalizeCurrency returns it unchanged.
bool isNormalizedCurrency(const QString& code);

// One currency row as the rate table needs it.
struct RateRow {
    QString code;
    QString rateToAnchor;
};

// A set of rates to the anchor: a rate r for currency C means 1 anchor unit
// buys r units of C. Amounts convert from F to T as amount × r(T) ÷ r(F),
// half up. The anchor without an entry has rate 1. Immutable.
class RateTable {
public:
    // Keys are normalised (blank ones skipped, a later duplicate wins);
    // values are parsed with DecimalValue::parse, whose validation failure
    // "请输入十进制金额" is not caught. Any anchor is accepted; one that
    // normalises to none counts as "CNY".
    RateTable(const std::vector<std::pair<QString, QString>>& rates, QString anchorCurrency);

    // A table against "CNY" from currency rows; never fails. Rows with a
    // blank code, a blank or unparsable rate are skipped; a CNY rate of 0 or
    // less is taken as 1; other codes keep zero or negative rates (unusable).
    static RateTable usable(const std::vector<RateRow>& rows);

    const QString& anchorCurrency() const { return m_anchorText; }
    // The normalised anchor, "CNY" when it normalises to none.
    const QString& anchor() const { return m_anchor; }
    // The stored rate of a code (normalised), if any.
    std::optional<DecimalValue> rateOf(const QString& code) const;

    // Lenient conversion. Blank codes stand for the anchor. Equal codes or
    // an amount of 0 give the amount. A rate of 0 or less on either side
    // gives 0. A missing rate gives the amount unchanged and appends the
    // missing code (the source's when it is missing, else the target's) to
    // `missing`, once. Never fails.
    BigInt convert(const BigInt& minor, const QString& from, const QString& to, QStringList* missing = nullptr) const;

    // Strict conversion: both codes need a positive rate (requireValidRate).
    // A non-zero result of 0 fails with validation
    // "跨币种折算后入账金额过小（0.00），请调整金额或汇率" when
    // requirePositiveWhenNonZero is set.
    BigInt convertStrict(const BigInt& minor, const QString& from, const QString& to,
                         bool requirePositiveWhenNonZero = true) const;

    // Fails with validation "请先设置 <code> 的有效汇率" unless the code (blank:
    // the anchor) has a rate above 0 (the anchor without an entry has 1).
    void requireValidRate(const QString& code) const;
    bool hasValidPositiveRate(const QString& code) const;

private:
    const DecimalValue* find(const QString& normalizedCode) const;
    // The normalised code, or the anchor for a blank one.
    QString resolve(const QString& code) const;

    QString m_anchorText;
    QString m_anchor;
    // Codes and rates side by side; small tables are searched linearly,
    // larger ones through the index.
    std::vector<QString> m_codes;
    std::vector<DecimalValue> m_values;
    QHash<QString, size_t> m_index;
};

// minor × rt ÷ rf, half up, for positive rf (units and scale of each rate).
// Exact on every input; values that fit 128 bits take a fixed-width path.
BigInt convertMinorByRates(const BigInt& minor, const DecimalValue& rf, const DecimalValue& rt);

// The snapshot of a record that moves one account: what the user entered
// (source) and the amount in the account's currency. None when both are
// "CNY". With `strict`, missing rates and amounts above 88888888888.00 fail
// (validation). See the ledger notes for the base and discount amounts.
std::optional<CurrencySnapshot> billSnapshot(const QString& accountCurrency, const BigInt& accountMinor,
                                             const RateTable& rates, const QString& sourceCurrency,
                                             const BigInt& sourceMinor,
                                             const std::optional<BigInt>& discountMinor = std::nullopt,
                                             bool strict = false);

// The snapshot of a transfer: source is the sending account, the account
// side the receiving account. None when both are "CNY" and there is no
// discount. With `strict`, missing rates, amounts above the limit and a
// received amount of 0 or less fail (validation).
std::optional<CurrencySnapshot> transferSnapshot(const BigInt& sourceMinor, const RateTable& rates,
                                                 const QString& sourceCurrency, const QString& targetCurrency,
                                                 const BigInt& targetMinor,
                                                 const std::optional<BigInt>& discountMinor = std::nullopt,
                                                 bool strict = false);

// The base amount of a child linked to an origin: a half-up share of the
// origin's base amount, capped at what the earlier children left, the child
// that completes the origin taking exactly the rest. Callers pass absolute
// values. Never fails.
BigInt computeAnchoredLinkedBaseMinor(const BigInt& childAmount, const std::optional<BigInt>& fallbackBase,
                                      const BigInt& originAmount, const BigInt& originBase, const BigInt& linkedAmount,
                                      const BigInt& linkedBase);

} // namespace zm::ledger
