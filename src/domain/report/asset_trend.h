// The asset trend: month-end balances of a chosen set of accounts (the
// scope), rebuilt backwards from today's balances by undoing, month by month
// from the newest, the movements the records (and recordless deposits and
// loan settlements) caused. Pure; the caller streams the inputs.
#pragma once

#include "core/decimal.h"
#include "domain/ledger/ledger_entry.h"
#include "domain/ledger/rate_table.h"

#include <QString>

#include <map>
#include <optional>
#include <span>
#include <vector>

namespace zm::report {

// One account row as the trend sees it.
struct TrendAccount {
    qint64 id = -1;
    QString name;
    int type = 0; // 0 funds, 4 loan, 6 credit card
    int subType = 0; // loans: 99 lent, 100 borrowed
    BigInt balanceMinor;
    int isEffectiveAsset = 1;
    int status = 0; // 0 active, 1 hidden, 2 settled
    QString currency;
    std::optional<QString> groupName;
    std::optional<QString> creditInfo;
    std::optional<QString> fixedDepositInfo;
    std::optional<QString> loanInfo;

    bool isCredit() const;
    bool isBorrowedLoan() const;
    // Status 0 and effective flag 1 (0 for a loan account).
    bool isCounted() const;
};

// One record as the trend reads it: the balance columns and the "curr"
// snapshot, 80 bytes (a LedgerEntry is more than three times that), so that
// a whole ledger of them stays small where the trend is computed. Amounts
// are the stored 64-bit column values.
struct TrendEntry {
    qint64 moneyMinor = 0;
    qint64 discountMinor = 0; // the record's discount when above 0, else 0
    qint64 recordTime = 0;
    qint64 assetId = ledger::kNoAccount;
    qint64 fromAssetId = ledger::kNoAccount;
    qint64 toAssetId = ledger::kNoAccount;
    qint64 accountBookId = -1;
    ledger::SharedCurrencySnapshot curr;
    qint32 subType = ledger::RecordSubType::unset;
    ledger::RecordType type = ledger::RecordType::expense;
};

// The trend's reading of a ledger entry. Amounts outside the stored 64-bit
// range (which no stored record has) are clamped to it.
TrendEntry trendEntryOf(const ledger::LedgerEntry& entry);

// The scope of the trend: all counted accounts, one account category, one
// custom group, or one account. Immutable value.
class AssetTrendFilter {
public:
    enum class Kind : int { allEffective = 0, category, customGroup, singleAsset };

    static AssetTrendFilter allEffective() { return AssetTrendFilter(Kind::allEffective); }
    // 0 funds, 6 credit, 99 lent loans, 100 borrowed loans (any type value).
    static AssetTrendFilter category(int category);
    static AssetTrendFilter customGroup(std::optional<QString> groupName);
    static AssetTrendFilter singleAsset(qint64 assetId);

    Kind kind() const noexcept { return m_kind; }
    int categoryValue() const noexcept { return m_category; }
    const std::optional<QString>& groupName() const noexcept { return m_groupName; }
    qint64 assetId() const noexcept { return m_assetId; }

    bool matches(const TrendAccount& account) const;
    bool operator==(const AssetTrendFilter& other) const;

private:
    explicit AssetTrendFilter(Kind kind) : m_kind(kind) {}
    Kind m_kind;
    int m_category = 0;
    std::optional<QString> m_groupName;
    qint64 m_assetId = -1;
};

size_t qHash(const AssetTrendFilter& filter, size_t seed = 0) noexcept;

enum class AssetTrendPerspective : int {
    netWorth = 0,
    totalAsset = 1,
    totalLiability = 2,
};

// "AssetTrendPerspective." followed by the value's name.
QString assetTrendPerspectiveText(AssetTrendPerspective perspective);

// One month of the series.
struct TrendPoint {
    QString key; // "YYYY-MM"
    int year = 0;
    int month = 0;
    BigInt balanceMinor;
    BigInt inflowMinor;
    BigInt outflowMinor;
    bool hasData = false;
    bool isCarriedForward = false;
    bool isPadding = false;
    bool operator==(const TrendPoint&) const = default;
};

struct AssetTrendResult {
    std::vector<TrendPoint> points; // oldest first, padding included
    std::vector<TrendPoint> flowRows; // without padding, newest first
    QString currencySymbol;
    bool isCreditView = false;
};

// The trend of `filter`'s scope from the records (newest first, as the trend
// query reads them; any order gives the same result, newest first keeps the
// local-day cache hot). `nowMs` gives the current local year (the current
// time when none). Never fails on data: map the records with
// `ledgerEntryOf(row, BadSideData::ignore)`.
AssetTrendResult computeAssetTrend(const std::vector<TrendAccount>& accounts, std::optional<qint64> currentBookId,
                                   const std::map<qint64, int>& bookStartDays, const AssetTrendFilter& filter,
                                   AssetTrendPerspective perspective, const ledger::RateTable& rateTable,
                                   std::span<const ledger::LedgerEntry> records, std::optional<int> selectedYear,
                                   bool useOriginalCurrency, std::optional<qint64> nowMs = std::nullopt);
// The same over the trend's own entries (what the trend read gives).
AssetTrendResult computeAssetTrend(const std::vector<TrendAccount>& accounts, std::optional<qint64> currentBookId,
                                   const std::map<qint64, int>& bookStartDays, const AssetTrendFilter& filter,
                                   AssetTrendPerspective perspective, const ledger::RateTable& rateTable,
                                   std::span<const TrendEntry> records, std::optional<int> selectedYear,
                                   bool useOriginalCurrency, std::optional<qint64> nowMs = std::nullopt);

// The present-day value of the scope.
BigInt computeTrendAnchor(const std::vector<TrendAccount>& accounts, const AssetTrendFilter& filter,
                          AssetTrendPerspective perspective, const ledger::RateTable& rateTable,
                          bool useOriginalCurrency);

// "YYYY-MM" of the billing month (start day 1..28, else 1) holding the instant.
QString getPeriodKey(qint64 timeMs, int startDay);

// The amount of one side of a record in the display currency.
BigInt selectTrendAmount(const std::optional<QString>& accountCurrency, const ledger::RateTable& rateTable,
                         const ledger::LedgerEntry& record, const QString& displayCurrency,
                         bool isDebtPrincipalSide = false, bool isFromSide = false);

// The symbol of a display currency: "¥" for CNY, JPY and a blank code, "$",
// "€", "£", "HK$" for USD, EUR, GBP, HKD; any other code takes its catalogue
// symbol, or the code followed by a blank when none is known.
QString currencySymbolOf(const QString& code);

// None or a value outside 1..28 gives 1.
int normalizeTrendStartDay(std::optional<int> day);

} // namespace zm::report
