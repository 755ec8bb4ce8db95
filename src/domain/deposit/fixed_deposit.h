#pragma once

// Fixed deposits kept as a JSON list in a host account's `fixed_deposit_info`:
// the list codec, rate texts, simple-interest income, maturity dates,
// eligible accounts, sorting, header totals in the base currency, currency
// conversions and transfer plans, record remarks, the editor's draft and the
// balance steps of deposits that have no ledger record.

#include "core/decimal.h"
#include "core/money.h"
#include "domain/ledger/record_extra.h"
#include "domain/ledger/rate_table.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <functional>
#include <optional>

namespace zm::deposit {

// The unit of a deposit's term (`period_unit`), stored as an integer; any
// code but `months` counts as years. `depositcodes` only gives the enum a
// meta-object; QML reads it through the DepositCodes singleton
// (features/deposit).
namespace depositcodes {
Q_NAMESPACE
enum class DepositPeriodUnit : int { months = 1, years = 2 };
Q_ENUM_NS(DepositPeriodUnit)
} // namespace depositcodes
using depositcodes::DepositPeriodUnit;

inline constexpr qint64 depositPeriodUnitCode(DepositPeriodUnit unit) { return qint64(unit); }

// The message of every refusal of a stored deposit list.
inline const QString kFixedDepositCorrupt = QStringLiteral("定期存款数据格式损坏");

// Named changes for FixedDepositItem::copyWith. `incomeRecordId` set to an
// empty optional clears the id.
struct FixedDepositItemChanges {
    std::optional<QString> remark{};
    std::optional<qint64> status{};
    std::optional<std::optional<QString>> incomeRecordId{};
};

// One deposit of the list.
struct FixedDepositItem {
    BigInt moneyMinor = 0;
    qint64 fromAssetId = -1;
    bool updateAssetBalance = false;
    DecimalValue annualRate{0, 0};
    qint64 periodUnit = depositPeriodUnitCode(DepositPeriodUnit::years);
    qint64 periodCount = 1;
    qint64 depositDate = 0;
    qint64 dueDate = 0;
    BigInt expectedIncomeMinor = 0;
    QString currency;
    QString assetCurrency;
    BigInt assetMoneyMinor = 0;
    QString baseCurrency;
    BigInt baseMoneyMinor = 0;
    QString remark;
    std::optional<QString> transferRecordId;
    std::optional<QString> incomeRecordId;
    qint64 status = 0; // 0 active, 1 settled
    std::optional<QString> adjustRecordId;

    // assetMoneyMinor when above 0, else moneyMinor.
    BigInt resolvedAssetMoneyMinor() const;
    // Reads one element leniently (older keys, texts for numbers). Throws
    // Failure(corruptData, "定期存款数据格式损坏") for a value that cannot be
    // read, or the decimal parser's validation failures.
    static FixedDepositItem fromJson(const nlohmann::ordered_json& value);
    // The keys in table order; unknown keys are not kept.
    nlohmann::ordered_json toJson() const;
    FixedDepositItem copyWith(const FixedDepositItemChanges& changes) const;

    bool operator==(const FixedDepositItem&) const = default;
};

// The deposits of a column value in stored order; blank gives none. Throws
// Failure(corruptData, "定期存款数据格式损坏") for text that is not a JSON
// array of objects.
QList<FixedDepositItem> decodeFixedDepositList(const std::optional<QString>& text);
// The JSON array text, or none for an empty list (the column is cleared).
std::optional<QString> encodeFixedDepositList(const QList<FixedDepositItem>& items);
// The UTF-8 bytes of the text encodeFixedDepositList writes for the list
// `encoded` (UTF-8) holds with `item` appended, made without reading the
// elements already there: valid only for a blank text or one
// encodeFixedDepositList wrote (compact, keys in table order), which the
// caller must know; any other text must be decoded and encoded whole.
QByteArray appendToEncodedFixedDepositList(QByteArrayView encoded, const FixedDepositItem& item);

// A decimal from a stored JSON value (integer, number or text). Throws
// Failure(validation) "请输入有效数值" for empty text, the text grammar's
// failures, or Failure(corruptData, "定期存款数据格式损坏") for other types.
DecimalValue parseFlexibleDecimal(const nlohmann::ordered_json& value);
DecimalValue parseFlexibleDecimal(const QString& text);
inline DecimalValue parseFlexibleDecimal(const DecimalValue& value) { return value; }
inline DecimalValue parseFlexibleDecimal(const BigInt& value) { return DecimalValue(value, 0); }

// Plain decimal text; with trimming, trailing zeros and a trailing point go.
QString formatDecimalValue(const DecimalValue& value, bool trimTrailingZeros = false);
// "2.75" -> 0.0275. Throws Failure(validation) "请输入年化利率",
// "请输入有效的十进制数", "数值超出精度范围" or "年化利率不能为负数".
DecimalValue percentToAnnualRate(const QString& text);
// 0.0275 -> "2.75".
QString annualRateToPercentString(const DecimalValue& rate);

// a × b at scale 6, each side and the product rounded half up.
DecimalValue mul6(const DecimalValue& a, const DecimalValue& b);
// Simple interest of `principal` at `rate` for periodCount months (unit 1)
// or years (any other unit).
DecimalValue calculateExpectedIncome(const DecimalValue& rate, qint64 periodCount, qint64 periodUnit,
                                     const Money& principal);
// The income at scale 2, half up.
BigInt expectedIncomeToMinor(const DecimalValue& income);
BigInt calculateExpectedIncomeMinor(const DecimalValue& rate, qint64 periodCount, qint64 periodUnit,
                                    const Money& principal);
// The maturity (epoch ms): the deposit's local date-time moved by the term,
// the day clamped to the month's length, the time of day kept. Throws
// std::out_of_range for an instant outside the date-time range.
qint64 calculateDueDate(qint64 depositDateMs, qint64 periodCount, qint64 periodUnit);
// Active (status 0) accounts that are neither credit (6) nor debt (4) accounts.
bool isFixedDepositEligibleAccount(int status, int type);

// A new list of the entries ordered by status, then due date, then `tieBreak`
// (negative, zero or positive).
template <typename T>
QList<T> sortFixedDeposits(QList<T> entries, const std::function<const FixedDepositItem&(const T&)>& itemOf,
                           const std::function<int(const T&, const T&)>& tieBreak)
{
    std::stable_sort(entries.begin(), entries.end(), [&](const T& a, const T& b) {
        const FixedDepositItem& x = itemOf(a);
        const FixedDepositItem& y = itemOf(b);
        if (x.status != y.status)
            return x.status < y.status;
        if (x.dueDate != y.dueDate)
            return x.dueDate < y.dueDate;
        return tieBreak(a, b) < 0;
    });
    return entries;
}

// Whether the rate table converts between the two codes (blank: the base)
// with no missing rate and a positive result.
bool hasValidRate(const ledger::RateTable& rates, const std::optional<QString>& from, const std::optional<QString>& to);
// The converted amount, or none without a valid rate.
std::optional<BigInt> tryConvertMinor(const BigInt& amount, const std::optional<QString>& from,
                                      const std::optional<QString>& to, const ledger::RateTable& rates);
// The converted amount. Throws Failure(validation) "缺少 F/T 有效汇率，请先维护币种汇率"
// without a valid rate, and "跨币种折算后入账金额过小（0.00），请调整金额或汇率"
// when a positive amount converts to 0 or less.
BigInt strictConvertMinor(const BigInt& amount, const std::optional<QString>& from, const std::optional<QString>& to,
                          const ledger::RateTable& rates);
// The amount in the table's base currency; unconverted without a valid rate.
BigInt headerConvertMinorToBase(const BigInt& amount, const std::optional<QString>& currency,
                                const ledger::RateTable& rates);

struct FixedDepositHeaderSummary {
    BigInt activePrincipalMinor;
    BigInt activeExpectedIncomeMinor;
    BigInt settledIncomeMinor;
    bool operator==(const FixedDepositHeaderSummary&) const = default;
};

// Header totals in the base currency; settled deposits count the amount of
// their income record when the map has it, else their expected income.
FixedDepositHeaderSummary computeDepositHeaderSummary(const QList<FixedDepositItem>& items,
                                                      const ledger::RateTable& rates,
                                                      const QHash<QString, BigInt>& settledIncomeByRecordId);

// The currency plan of a deposit funded by a transfer.
struct ModeATransferPlan {
    QString depositCurrency;
    BigInt fromAmountMinor;
    QString hostCurrency;
    BigInt toAmountMinor;
    QString baseCurrency;
    BigInt baseAmountMinor;
    std::optional<ledger::CurrencySnapshot> snapshot;
};

// Converts the principal strictly into the source, host and base currencies
// (the first failure ends it) and builds the transfer's snapshot.
ModeATransferPlan buildModeATransferPlan(const std::optional<QString>& depositCurrency,
                                         const std::optional<QString>& sourceCurrency, const BigInt& principalMinor,
                                         const ledger::RateTable& rates, const std::optional<QString>& hostCurrency);

// Sum of the principals that entered the host balance without any record;
// 0 for a blank or unreadable column. Never fails.
BigInt recordlessFixedDepositPrincipalMinor(const std::optional<QString>& text);

struct RecordlessAnchor {
    BigInt amountMinor;
    qint64 timeMs = 0;
    bool operator==(const RecordlessAnchor&) const = default;
};
// The recordless balance steps with a time and a positive amount, latest
// first; empty for a blank or unreadable column. Never fails.
QList<RecordlessAnchor> recordlessFixedDepositAnchors(const std::optional<QString>& text);

// "定期存款本金入账" or "定期存款本金入账：<remark>".
QString depositAdjustRemark(const QString& remark);
// "定期存款收益" or "定期存款收益：<remark>".
QString depositIncomeRemark(const QString& remark);

// The deposit editor's input.
struct FixedDepositDraft {
    qint64 hostAssetId = -1;
    Money principal = Money::zero();
    DecimalValue annualRate{0, 0};
    qint64 periodUnit = depositPeriodUnitCode(DepositPeriodUnit::years);
    qint64 periodCount = 1;
    qint64 depositDate = 0;
    std::optional<qint64> dueDate;
    BigInt expectedIncomeMinor = 0;
    std::optional<QString> currency;
    qint64 fromAssetId = -1;
    bool updateAssetBalance = false;
    bool recordAdjust = false;
    QString remark;
    std::optional<qint64> bookId;

    // The 14 values in field order; the rate keeps its trailing zeros.
    nlohmann::ordered_json payload() const;
};

} // namespace zm::deposit
