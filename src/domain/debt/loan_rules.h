#pragma once

// Pure rules of loans: the loan document of a loan account (`loan_info`), the
// recomputation of a loan's remaining principal, status and per-currency
// positions from its records, book visibility, and the figures the loan
// screens show.

#include "core/decimal.h"
#include "domain/ledger/ledger_entry.h"
#include "domain/ledger/rate_table.h"

#include <QList>
#include <QSet>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

namespace zm::debt {

// The message of every refusal of a stored loan document.
inline const QString kLoanInfoCorrupt = QStringLiteral("借贷附加信息格式损坏");

// The principal of a loan given or taken in one currency.
struct LoanCurrencyPosition {
    QString currencyCode; // normalised
    BigInt principalBalanceMinor; // principal minus repayments in this currency
    BigInt totalPrincipalMinor; // all principal in this currency

    // Throws Failure(corruptData, "借贷附加信息格式损坏") unless the value is an
    // object with a non-blank text "cc"; "pb" and "tp" default to 0.
    static LoanCurrencyPosition fromJson(const nlohmann::ordered_json& value);
    // {"cc","pb","tp"} with the amounts as decimal texts.
    nlohmann::ordered_json toJson() const;

    bool operator==(const LoanCurrencyPosition&) const = default;
};

// Named changes for LoanInfo::copyWith; an unset member keeps the field.
struct LoanInfoChanges {
    std::optional<qint64> startDate{};
    std::optional<qint64> endDate{};
    std::optional<bool> manualSettled{};
    std::optional<qint64> settledAtMs{};
    std::optional<QString> settledCurrencyCode{};
    std::optional<BigInt> settledSnapshotMinor{};
};

// The loan document. Keeps every stored key (preservedRaw) so that keys these
// rules do not read survive a rewrite.
struct LoanInfo {
    qint64 schemaVersion = 1;
    qint64 startDate = 0;
    qint64 endDate = -1;
    BigInt totalDebtMoneyMinor = 0;
    bool manualSettled = false;
    std::optional<BigInt> settledSnapshotMinor;
    std::optional<QString> settledCurrencyCode;
    std::optional<qint64> settledAtMs;
    std::optional<qint64> positionsUpdatedAtMs;
    QList<LoanCurrencyPosition> currencyPositions;
    nlohmann::ordered_json preservedRaw = nlohmann::ordered_json::object();

    // Blank text gives version 1 with the defaults. Throws
    // Failure(corruptData, "借贷附加信息格式损坏") for an unreadable document,
    // or the decimal parser's Failure(validation, "请输入十进制金额") for a
    // malformed amount text.
    static LoanInfo parse(const std::optional<QString>& text);
    // The stored keys in place, then "sv", "startDate", "endDate",
    // "totalDebtMoney", "s", "cp" set, and "sb", "scc", "sa", "pua" set or
    // removed.
    nlohmann::ordered_json toJson() const;
    // Compact JSON text of toJson().
    QString encode() const;
    // A copy with the given fields replaced and schemaVersion 2.
    LoanInfo copyWith(const LoanInfoChanges& changes) const;
    // Status 2 with manualSettled or a document older than version 2.
    bool countsAsManuallySettled(int status) const;
};

struct DebtRecomputeResult {
    BigInt remainingMinor;
    int status = 0; // 0 open, 2 settled
    LoanInfo loanInfo;
    bool overRepaid = false;
};

// The record's amount in `currency` (blank means CNY): from its snapshot's
// source, account or base amount when one is in that currency, else the
// source amount converted leniently.
BigInt debtEntryAmountInCurrency(const ledger::LedgerEntry& entry, const std::optional<QString>& currency,
                                 const ledger::RateTable& rates);

// Recomputes a loan from its principal and repayment records (oldest first).
// Throws Failure(validation, "借贷类型无效") unless subType is 99 or 100.
DebtRecomputeResult recomputeDebtPrincipal(const QList<ledger::LedgerEntry>& records, const LoanInfo& stored,
                                           int status, const std::optional<QString>& currency, int subType,
                                           const ledger::RateTable& rates, bool allowReopen = false,
                                           std::optional<qint64> nowMs = std::nullopt);

// recomputeDebtPrincipal fed one record at a time, oldest first, for a
// reader that keeps none of them: the same result from the same records.
// `rates` must outlive it.
class DebtPrincipalSums {
public:
    DebtPrincipalSums(int subType, const std::optional<QString>& currency, const ledger::RateTable& rates);
    // Whether subType is 99 or 100.
    bool hasValidSubType() const;
    // Adds one record; records of other types (and all of them under another
    // sub-type) are skipped.
    void add(const ledger::LedgerEntry& entry);
    // The recompute of the records added. Throws Failure(validation,
    // "借贷类型无效") unless subType is 99 or 100.
    DebtRecomputeResult finish(const LoanInfo& stored, int status, bool allowReopen = false,
                               std::optional<qint64> nowMs = std::nullopt);

private:
    // The sums of one currency of the records.
    struct CurrencySums {
        QString code;
        BigInt totalPrincipal = 0; // "tp"
        BigInt principalBalance = 0; // "pb"
        BigInt convertedPrincipal = 0; // principal in the loan currency
    };
    // The sums of `code`, added at the end when it is new (first-seen order;
    // a loan has one currency or two).
    CurrencySums& sumsOf(const QString& code);

    int m_subType;
    QString m_loan;
    const ledger::RateTable* m_rates;
    ledger::RecordType m_principalType;
    ledger::RecordType m_repaymentType;
    BigInt m_totalPrincipal = 0;
    BigInt m_totalRepaid = 0;
    std::vector<CurrencySums> m_sums;
};

// True when no book is given, when the book is among the loan's linked books,
// or, for a loan without linked books, when the book is 1.
bool isDebtVisibleInBook(const QSet<qint64>& linkedBookIds, std::optional<qint64> bookId);

struct DebtDetailMetrics {
    LoanInfo loanInfo;
    bool counted = false;
    BigInt totalPrincipalMinor;
    BigInt repaidMinor;
    BigInt remainingMinor;
    BigInt totalInterestMinor;
    int progressPermille = 0;
    QString progressText;
};

// The figures of a loan's detail screen. Throws the loan document's failures.
DebtDetailMetrics computeDebtDetailMetrics(const BigInt& balanceMinor, const std::optional<QString>& currency,
                                           int isEffectiveAsset, const std::optional<QString>& loanInfoText,
                                           const ledger::RateTable& rates, const QList<ledger::LedgerEntry>& records,
                                           int status);
// Sum of the absolute interest records (type 10) in the loan currency.
BigInt computeDebtTotalInterest(const QList<ledger::LedgerEntry>& records, const ledger::RateTable& rates,
                                const std::optional<QString>& currency);
// 1000 for a settled loan, else repaid × 1000 ÷ total half up, within 0..1000.
int computeDebtProgressPermille(const BigInt& repaidMinor, int status, const BigInt& totalMinor);
// The permille as "33.3%".
QString formatDebtProgress(const BigInt& repaidMinor, int status, const BigInt& totalMinor);

struct DebtSummaryInput {
    int subType = 100;
    int status = 0;
    BigInt balanceMinor;
    int isEffectiveAsset = 0;
    std::optional<QString> currency;
};

struct DebtOverviewSummary {
    BigInt receivableMinor; // lent loans, anchor currency
    BigInt payableMinor; // borrowed loans, anchor currency
};

// Totals of the open, counted loans with a positive balance, converted to the
// rate table's anchor.
DebtOverviewSummary computeDebtOverview(const QList<DebtSummaryInput>& loans, const ledger::RateTable& rates);

} // namespace zm::debt
