// The data health check: one pure evaluation of the whole ledger over plain rows (one per table row;
// evaluateDataHealth) that finds damaged JSON side columns, dangling references, broken links between records and
// cached values (account balances, loan principals, uncredited card instalments, savings progress) that disagree with
// the records they are derived from, and proposes a repair only where it is exact. Used by the health service over the
// live tables and by the three-way sync merge over snapshot tables.
//
// The passes: side JSON of books, categories, tags, budgets and plans; the records (references, side data, links,
// discounts, net change per account, tainted accounts); the accounts (cards: limit, stored days through
// account::hasPlausibleStoredCreditDays, opening offset, uncredited instalments; loans; ordinary accounts with their
// fixed deposits); tag links; savings check-ins and progress; early-settled instalments; orphan images.
// bench_data_health times the check and the repair of 1,000 drifts on the 100,000-record ledger,
// bench_data_health_frames the page's first frame with 20,000 findings against 20.
#pragma once

#include "core/decimal.h"
#include "core/json_text.h"
#include "domain/ledger/rate_table.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace zm::health {

namespace healthcodes {
Q_NAMESPACE
// How grave a finding is; a later value is milder.
enum class DataHealthSeverity : int { error = 0, warning = 1, info = 2 };
Q_ENUM_NS(DataHealthSeverity)

// What a finding is about.
enum class DataHealthIssueKind : int {
    malformedJson,
    missingBookRef,
    missingCategoryRef,
    missingAssetRef,
    brokenRelationLink,
    invalidRecord,
    creditNegativeLimit,
    creditInitialOffsetInfo,
    creditInstallmentDrift,
    debtPrincipalDrift,
    ordinaryBalanceDrift,
    orphanTagRecord,
    savingsProgressDrift,
    orphanAttachment,
};
Q_ENUM_NS(DataHealthIssueKind)
} // namespace healthcodes
using healthcodes::DataHealthIssueKind;
using healthcodes::DataHealthSeverity;

// The value names ("malformedJson", "error", …): part of a finding's identity.
QString dataHealthIssueKindName(DataHealthIssueKind kind);
QString dataHealthSeverityName(DataHealthSeverity severity);

// Input rows, one per table row. A reference that is absent is -1.
struct HealthAssetRow {
    qint64 id = 0;
    QString name;
    qint64 type = 0; // 4 loan, 6 credit card, others ordinary
    qint64 subType = -1; // loans: 99 lent, 100 borrowed
    qint64 status = 0;
    BigInt balanceMinor; // the cached balance
    BigInt initMoneyMinor; // opening amount; a card's fixed credit limit
    std::optional<QString> currency;
    std::optional<QString> extraInfo;
    std::optional<QString> loanInfo;
    std::optional<QString> creditInfo;
    std::optional<QString> fixedDepositInfo;
};

struct HealthRecordRow {
    QString recordId;
    qint64 type = 0;
    qint64 subType = -1;
    BigInt moneyMinor;
    std::optional<BigInt> discountMinor;
    qint64 recordTime = 0;
    std::optional<qint64> createDate;
    qint64 recordCatId = -1;
    qint64 assetId = -1;
    qint64 fromAssetId = -1;
    qint64 toAssetId = -1;
    qint64 accountBookId = 1;
    std::optional<QString> installment; // "<plan id>-<period>" on instalment records
    std::optional<QString> relInfo;
    std::optional<QString> extraInfo;
};

struct HealthBookRow {
    qint64 id = 0;
    QString name;
    std::optional<QString> extraInfo;
};

struct HealthCategoryRow {
    qint64 id = 0;
    QString name;
    std::optional<QString> extraInfo;
};

struct HealthTagRow {
    QString tagId;
    QString name;
    std::optional<QString> extraInfo;
};

struct HealthTagRecordRow {
    QString tagId;
    QString recordId;
};

// One further JSON text to validate (a budget's or a savings plan's side data).
struct HealthAuxJsonRow {
    QString tableName; // "budget" or "money_save_plan"
    QString rowLabel; // how the row is named in the finding
    QString columnName; // "extra_info"
    std::optional<QString> jsonText;
};

struct HealthSavingsPlanRow {
    qint64 id = 0;
    QString name;
    BigInt savedMoneyMinor; // the cached progress
    std::optional<QString> extraInfo; // carried, not examined
};

// One savings check-in.
struct HealthSavingsPlanRecordRow {
    qint64 id = 0;
    qint64 planId = 0;
    BigInt recordMoneyMinor;
    std::optional<QString> recordId; // the transfer record
};

struct HealthInstallmentRow {
    qint64 id = 0;
    QString name;
    qint64 assetId = -1; // the credit card
    BigInt principalMinor;
    BigInt chargeMinor; // the fee
    qint64 periods = 1;
    qint64 chargeWay = 0;
    qint64 calWay = 0;
    qint64 remainderIn = 0;
    qint64 startDate = 0;
    std::optional<QString> credited; // JSON list of posted periods
    std::optional<QString> exi; // settlement JSON
};

// One finding.
struct DataHealthIssue {
    DataHealthIssueKind kind = DataHealthIssueKind::malformedJson;
    DataHealthSeverity severity = DataHealthSeverity::error;
    QString title;
    QString detail;
    bool autoRepairable = false;
    std::optional<qint64> assetId; // a record finding: the record's first account
    std::vector<qint64> assetIds; // a record finding: every account it touches
    std::optional<qint64> savingsPlanId;
    std::optional<QString> recordId;
    std::optional<QString> tagId;
    std::optional<QString> currency; // of the amounts in `detail`

    // Kind name, severity name, asset id, record id and tag id joined by
    // "|", an absent value written "null": equal for the same finding in
    // two reports.
    QString signature() const;
};

struct OrdinaryBalanceRepairPatch {
    qint64 assetId = 0;
    BigInt expectedBalanceMinor;
    QString currency;
    bool operator==(const OrdinaryBalanceRepairPatch&) const = default;
};

struct DebtPrincipalRepairPatch {
    qint64 assetId = 0;
    BigInt principalMinor;
    int status = 0;
    QString loanInfoJson;
    QString currency;
    bool operator==(const DebtPrincipalRepairPatch&) const = default;
};

struct OrphanTagRecordRepairPatch {
    QString tagId;
    QString recordId;
    bool operator==(const OrphanTagRecordRepairPatch&) const = default;
};

struct SavingsProgressRepairPatch {
    qint64 planId = 0;
    BigInt savedMoneyMinor;
    bool operator==(const SavingsProgressRepairPatch&) const = default;
};

struct CreditInstallmentRepairPatch {
    qint64 assetId = 0;
    QString creditInfoJson;
    bool operator==(const CreditInstallmentRepairPatch&) const = default;
};

// The result of one evaluation. Every auto-repairable finding has exactly
// one entry in one of the five patch lists or in orphanAttachmentNames.
struct DataHealthReport {
    int checkedAssetCount = 0;
    int checkedRecordCount = 0;
    int checkedTagRecordCount = 0;
    std::vector<DataHealthIssue> issues; // in the order raised
    std::vector<OrdinaryBalanceRepairPatch> ordinaryBalancePatches;
    std::vector<DebtPrincipalRepairPatch> debtPrincipalPatches;
    std::vector<OrphanTagRecordRepairPatch> orphanTagRecordPatches;
    std::vector<SavingsProgressRepairPatch> savingsProgressPatches;
    std::vector<CreditInstallmentRepairPatch> creditInstallmentPatches;
    QStringList orphanAttachmentNames; // distinct, ascending

    int errorCount() const;
    int warningCount() const;
    int infoCount() const;
    // No error and no warning (info findings allowed).
    bool isHealthy() const { return errorCount() == 0 && warningCount() == 0; }
    // The patches of the five lists and the orphan names together.
    int autoRepairableCount() const;
};

// The outcome of one repair run; stored as its write command's result.
struct DataHealthRepairResult {
    int repairedOrdinaryCount = 0;
    int repairedDebtCount = 0;
    int removedOrphanTagCount = 0;
    int remainingManualIssueCount = 0; // errors and warnings left after the repair
    int repairedSavingsCount = 0;
    int repairedCreditInstallmentCount = 0;
    int removedOrphanAttachmentCount = 0; // image files actually deleted

    // Every count but remainingManualIssueCount.
    int totalRepairedCount() const;
    // The seven keys in the order above, integer values.
    Json toJson() const;
    // A missing or null key reads as 0. Throws Failure(corruptData,
    // "数据体检修复结果格式损坏") for text that is not a JSON object or a
    // value that is not an integer.
    static DataHealthRepairResult fromJsonString(const QString& text);

    bool operator==(const DataHealthRepairResult&) const = default;
};

// The inputs of one evaluation.
struct DataHealthInput {
    std::vector<HealthAssetRow> assets;
    std::vector<HealthAuxJsonRow> auxJsonRows;
    std::vector<HealthBookRow> books;
    std::vector<HealthCategoryRow> categories;
    std::vector<HealthInstallmentRow> installments;
    qint64 nowMs = 0;
    std::vector<HealthRecordRow> records;
    std::vector<HealthSavingsPlanRecordRow> savingsPlanRecords;
    std::vector<HealthSavingsPlanRow> savingsPlans;
    std::vector<HealthTagRecordRow> tagRecords;
    std::vector<HealthTagRow> tags;
    QStringList orphanAttachmentNames; // image files nothing references
};

// The report of the ledger given as rows; `rates` are the current exchange
// rates (their anchor, CNY, is the last fallback currency). Synchronous and
// deterministic; damaged JSON and failing rules become findings. Only an
// error other than a Failure from a record's balance effect or from reading
// an instalment's settlement data for the early-settlement check leaves it.
DataHealthReport evaluateDataHealth(const DataHealthInput& input, const ledger::RateTable& rates);
// The same with the inputs one by one.
DataHealthReport evaluateDataHealth(std::vector<HealthAssetRow> assets, std::vector<HealthAuxJsonRow> auxJsonRows,
                                    std::vector<HealthBookRow> books, std::vector<HealthCategoryRow> categories,
                                    std::vector<HealthInstallmentRow> installments, qint64 nowMs,
                                    const ledger::RateTable& rateTable, std::vector<HealthRecordRow> records,
                                    std::vector<HealthSavingsPlanRecordRow> savingsPlanRecords,
                                    std::vector<HealthSavingsPlanRow> savingsPlans,
                                    std::vector<HealthTagRecordRow> tagRecords, std::vector<HealthTagRow> tags,
                                    QStringList orphanAttachmentNames = {});

// The money format of finding texts: "<code> <major>.<2 decimals>", the
// code when it is 3 to 8 capital letters, else "CNY".
QString formatHealthMoney(const BigInt& minor, const std::optional<QString>& currency);

} // namespace zm::health
