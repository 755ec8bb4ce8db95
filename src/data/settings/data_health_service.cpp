/*
 * Copies the ledger's tables into plain rows, has them evaluated into a report, and turns the
 * patches of such a report into writes. A check reads everything in one read and evaluates it on a
 * pool thread. A repair does not take the report of an earlier check: its command reads,
 * evaluates, patches and evaluates again on one connection. Both paths fill their input through
 * readHealthInputIn, so they judge the same data by the same rules. A missing or unreadable
 * attachment folder counts as no orphans and does not stop either path.
 */
#include "data/settings/data_health_service.h"

#include "data/db/errors.h"
#include "core/money.h"
#include "data/db/background_work.h"
#include "data/db/column_subset.h"
#include "data/db/tables/account_book_table.h"
#include "data/db/tables/asset_table.h"
#include "data/db/tables/budget_table.h"
#include "data/db/tables/installment_table.h"
#include "data/db/tables/money_save_plan_table.h"
#include "data/db/tables/record_category_table.h"
#include "data/db/tables/record_table.h"
#include "data/db/tables/tag_table.h"
#include "data/ledger/ledger_records.h"
#include "domain/ledger/account_codes.h"

#include <limits>

namespace zm::settings {

using db::Connection;
using namespace health;

namespace {

// The two large tables are read column by column straight into the rows.
using RecordRead = db::ColumnSubset<db::RecordsTable, HealthRecordRow,
                                    db::Pick<db::RecordsTable::k_recordId, &HealthRecordRow::recordId>,
                                    db::Pick<db::RecordsTable::k_type, &HealthRecordRow::type>,
                                    db::Pick<db::RecordsTable::k_subType, &HealthRecordRow::subType>,
                                    db::Pick<db::RecordsTable::k_moneyMinor, &HealthRecordRow::moneyMinor>,
                                    db::Pick<db::RecordsTable::k_discountMinor, &HealthRecordRow::discountMinor>,
                                    db::Pick<db::RecordsTable::k_recordTime, &HealthRecordRow::recordTime>,
                                    db::Pick<db::RecordsTable::k_createDate, &HealthRecordRow::createDate>,
                                    db::Pick<db::RecordsTable::k_recordCatId, &HealthRecordRow::recordCatId>,
                                    db::Pick<db::RecordsTable::k_assetId, &HealthRecordRow::assetId>,
                                    db::Pick<db::RecordsTable::k_fromAssetId, &HealthRecordRow::fromAssetId>,
                                    db::Pick<db::RecordsTable::k_toAssetId, &HealthRecordRow::toAssetId>,
                                    db::Pick<db::RecordsTable::k_accountBookId, &HealthRecordRow::accountBookId>,
                                    db::Pick<db::RecordsTable::k_installment, &HealthRecordRow::installment>,
                                    db::Pick<db::RecordsTable::k_relInfo, &HealthRecordRow::relInfo>,
                                    db::Pick<db::RecordsTable::k_extraInfo, &HealthRecordRow::extraInfo>>;

using TagRecordRead = db::ColumnSubset<db::TagRecordsTable, HealthTagRecordRow,
                                       db::Pick<db::TagRecordsTable::k_tagId, &HealthTagRecordRow::tagId>,
                                       db::Pick<db::TagRecordsTable::k_recordId, &HealthTagRecordRow::recordId>>;

// Carries over the columns the evaluation is given. A rule that needs another column of the
// account needs it added to HealthAssetRow and copied here, or it sees only the field's default.
HealthAssetRow assetRowOf(const db::Asset& a)
{
    HealthAssetRow row;
    row.id = a.id;
    row.name = a.name;
    row.type = a.type;
    row.subType = a.subType;
    row.status = a.status;
    row.balanceMinor = a.balanceMinor;
    row.initMoneyMinor = a.initMoneyMinor;
    row.currency = a.currency;
    row.extraInfo = a.extraInfo;
    row.loanInfo = a.loanInfo;
    row.creditInfo = a.creditInfo;
    row.fixedDepositInfo = a.fixedDepositInfo;
    return row;
}

HealthInstallmentRow installmentRowOf(const db::Installment& p)
{
    HealthInstallmentRow row;
    row.id = p.id;
    row.name = p.name;
    row.assetId = p.assetId;
    row.principalMinor = p.principalMinor;
    row.chargeMinor = p.chargeMinor;
    row.periods = p.periods;
    row.chargeWay = p.chargeWay;
    row.calWay = p.calWay;
    row.remainderIn = p.remainderIn;
    row.startDate = p.startDate;
    row.credited = p.credited;
    row.exi = p.exi;
    return row;
}

// A side JSON text worth validating: present and not blank.
bool hasJsonText(const std::optional<QString>& text) { return text && !text->trimmed().isEmpty(); }

// A patch amount must be storable: a valid currency code, then the 64-bit
// range (writeCachedBalance checks it).
void checkPatchCurrency(const QString& currency) { (void)Money(BigInt(0), currency); }

// Both limits are inclusive: 9223372036854775807 passes and one more throws. The comparison is
// made on BigInt, before any narrowing could wrap the value.
void checkStorableMinor(const BigInt& minor)
{
    static const BigInt maxValue(std::numeric_limits<qint64>::max());
    static const BigInt minValue(std::numeric_limits<qint64>::min());
    if (minor > maxValue || minor < minValue)
        throw Failure(FailureCode::validation, ledger::kBalanceOutOfRangeMessage);
}

// Corrects the cached balance of accounts that are neither loan nor credit. Each account is looked
// up again, and one that is gone or of another kind is skipped, while a bad currency code or an
// amount out of range throws and ends the whole repair.
void applyOrdinaryPatches(Connection& c, const std::vector<OrdinaryBalanceRepairPatch>& patches)
{
    for (const auto& patch : patches) {
        const auto asset = ledger::findAsset(c, patch.assetId);
        if (!asset || asset->type == ledger::kLoanAccountType || asset->type == ledger::kCreditAccountType)
            continue; // the account changed kind since the check
        checkPatchCurrency(patch.currency);
        ledger::writeCachedBalance(c, patch.assetId, patch.expectedBalanceMinor);
    }
}

// Handles loan accounts only. The principal goes in as the cached balance, then one update sets
// the status and the loan text; the three belong together, so a change to one write has to
// consider the other.
void applyDebtPatches(Connection& c, const std::vector<DebtPrincipalRepairPatch>& patches)
{
    for (const auto& patch : patches) {
        const auto asset = ledger::findAsset(c, patch.assetId);
        if (!asset || asset->type != ledger::kLoanAccountType)
            continue;
        checkPatchCurrency(patch.currency);
        ledger::writeCachedBalance(c, patch.assetId, patch.principalMinor);
        c.update(db::AssetsTable(),
                 db::AssetsCompanion{.status = qint64(patch.status), .loanInfo = std::optional(patch.loanInfoJson)},
                 QStringLiteral("id = ?"), {patch.assetId});
    }
}

void applyOrphanTagPatches(Connection& c, const std::vector<OrphanTagRecordRepairPatch>& patches)
{
    // Matches on both columns, so the tag's links to other records and the record's links to other
    // tags stay. The arguments must follow the order ?1 tag, ?2 record.
    for (const auto& patch : patches)
        c.deleteWhere(db::TagRecordsTable(), QStringLiteral("tag_id = ?1 AND record_id = ?2"),
                      {patch.tagId, patch.recordId});
}

void applySavingsPatches(Connection& c, const std::vector<SavingsProgressRepairPatch>& patches)
{
    for (const auto& patch : patches) {
        // This amount is written by a plain update and not through writeCachedBalance, so its
        // range has to be checked here.
        checkStorableMinor(patch.savedMoneyMinor);
        c.update(db::MoneySavePlansTable(), db::MoneySavePlansCompanion{.savedMoneyMinor = patch.savedMoneyMinor},
                 QStringLiteral("id = ?"), {patch.planId});
    }
}

// Replaces the credit text of credit accounts and nothing else; the cached balance is not touched.
void applyCreditInstallmentPatches(Connection& c, const std::vector<CreditInstallmentRepairPatch>& patches)
{
    for (const auto& patch : patches) {
        const auto asset = ledger::findAsset(c, patch.assetId);
        if (!asset || asset->type != ledger::kCreditAccountType)
            continue;
        c.update(db::AssetsTable(), db::AssetsCompanion{.creditInfo = std::optional(patch.creditInfoJson)},
                 QStringLiteral("id = ?"), {patch.assetId});
    }
}

// Errors and warnings count alike: 2 errors and 3 warnings give 5.
int remainingManualIssues(const DataHealthReport& report) { return report.errorCount() + report.warningCount(); }

} // namespace

// Does all its reads on the caller's connection, so the rows agree with each other as far as that
// connection's read or transaction guarantees. The time and the orphan names are passed in,
// because the two callers obtain them differently.
DataHealthInput DataHealthService::readHealthInputIn(Connection& c, qint64 nowMs, const QStringList& orphanNames)
{
    DataHealthInput in;
    in.nowMs = nowMs;
    in.orphanAttachmentNames = orphanNames;
    for (const auto& a : c.selectRows(db::AssetsTable()))
        in.assets.push_back(assetRowOf(a));
    in.records = RecordRead::select(c);
    // The small rows here and below are filled by position, so reordering the fields of a row
    // struct means changing these lists too.
    for (const auto& b : c.selectRows(db::AccountBooksTable()))
        in.books.push_back({b.id, b.name, b.extraInfo});
    for (const auto& cat : c.selectRows(db::RecordCategoriesTable()))
        in.categories.push_back({cat.id, cat.name, cat.extraInfo});
    for (const auto& t : c.selectRows(db::TagsTable()))
        in.tags.push_back({t.tagId, t.name, t.extraInfo});
    in.tagRecords = TagRecordRead::select(c);
    // The currency rows become the rate table, which the caller loads with
    // the same connection (loadRates).
    const auto budgets = c.selectRows(db::BudgetsTable());
    // Kept in a local because the plans serve twice below, as a source of JSON text and as savings
    // rows.
    const auto plans = c.selectRows(db::MoneySavePlansTable());
    // Absent and blank texts are left out, so they are not judged as broken JSON. Budget 12 with a
    // text becomes ("budget", "id=12", "extra_info", text), which names the row for the report.
    for (const auto& b : budgets)
        if (hasJsonText(b.extraInfo))
            in.auxJsonRows.push_back({QStringLiteral("budget"), QStringLiteral("id=") + QString::number(b.id),
                                      QStringLiteral("extra_info"), b.extraInfo});
    for (const auto& p : plans) {
        if (hasJsonText(p.extraInfo))
            in.auxJsonRows.push_back({QStringLiteral("money_save_plan"), QStringLiteral("id=") + QString::number(p.id),
                                      QStringLiteral("extra_info"), p.extraInfo});
        // Outside the text test on purpose: a plan without extra_info still has a saved amount to
        // compare with its records.
        in.savingsPlans.push_back({p.id, p.name, p.savedMoneyMinor, p.extraInfo});
    }
    for (const auto& r : c.selectRows(db::MoneySavePlanRecordsTable()))
        in.savingsPlanRecords.push_back({r.id, r.planId, r.recordMoneyMinor, r.recordId});
    for (const auto& p : c.selectRows(db::InstallmentsTable()))
        in.installments.push_back(installmentRowOf(p));
    return in;
}

// An empty list can mean no folder, a failed scan or no orphans, and the caller cannot tell which.
// Only Failure and SqliteError are absorbed; any other exception passes through.
QStringList DataHealthService::scanOrphanNamesIn(Connection& c, const std::optional<QString>& directory)
{
    if (!directory)
        return {};
    try {
        // A savepoint, so that a failing read inside the scan leaves the
        // caller's transaction usable.
        return c.transaction(
            [&] { return attachment::BillAttachmentService::scanOrphanAttachmentsIn(c, *directory).orphanFileNames; });
    } catch (const Failure&) {
        return {}; // a folder that cannot be scanned reports no orphans
    } catch (const SqliteError&) {
        return {}; // nor does a read of the image columns that failed
    }
}

// Applies the database patches first and removes files last. A deleted file cannot be brought back
// by undoing a transaction, so a patch that throws must do so before the first file is touched.
DataHealthRepairResult DataHealthService::applyRepairIn(Connection& c, const DataHealthReport& report,
                                                        const std::optional<QString>& directory)
{
    applyOrdinaryPatches(c, report.ordinaryBalancePatches);
    applyDebtPatches(c, report.debtPrincipalPatches);
    applyOrphanTagPatches(c, report.orphanTagRecordPatches);
    applySavingsPatches(c, report.savingsProgressPatches);
    applyCreditInstallmentPatches(c, report.creditInstallmentPatches);

    DataHealthRepairResult result;
    // Without a folder the count keeps its default. Otherwise it is what the deletion reports, not
    // the number of names in the report.
    if (!report.orphanAttachmentNames.isEmpty() && directory)
        result.removedOrphanAttachmentCount = attachment::BillAttachmentService::deleteUnreferencedAttachmentFilesIn(
            c, *directory, report.orphanAttachmentNames);
    result.repairedOrdinaryCount = int(report.ordinaryBalancePatches.size());
    result.repairedDebtCount = int(report.debtPrincipalPatches.size());
    result.removedOrphanTagCount = int(report.orphanTagRecordPatches.size());
    result.repairedSavingsCount = int(report.savingsProgressPatches.size());
    result.repairedCreditInstallmentCount = int(report.creditInstallmentPatches.size());
    return result;
}

// The payload is the command name alone, so two repairs differ only by their command id. The
// folder is copied into the action, which runs after this function has returned.
Command DataHealthService::repairCommand(std::optional<QString> directory)
{
    return Command{Json::array({kRepairDataHealthCommand}), [directory](Connection& c, qint64 nowMs) {
                       // Scans, reads and evaluates afresh at each call. Capturing by reference is
                       // enough, as it is called only while the action runs.
                       auto evaluateNow = [&] {
                           const QStringList orphans = scanOrphanNamesIn(c, directory);
                           return evaluateDataHealth(readHealthInputIn(c, nowMs, orphans), ledger::loadRates(c));
                       };
                       DataHealthRepairResult result = applyRepairIn(c, evaluateNow(), directory);
                       // The second evaluation uses the same connection and therefore sees the
                       // writes just made, so it counts what the patches could not settle. If 4
                       // issues were found and the patches cured 3, this is 1. It must be set
                       // before toJson, whose text is the command's result.
                       result.remainingManualIssueCount = remainingManualIssues(evaluateNow());
                       return commandPayloadText(result.toJson());
                   }};
}

// No attachment service and a folder that cannot be determined give the same answer. A repair then
// still applies its database patches and leaves files alone.
std::optional<QString> DataHealthService::directoryOrNone() const
{
    if (!m_attachments)
        return std::nullopt;
    try {
        return m_attachments->attachmentsDirectory();
    } catch (const Failure&) {
        return std::nullopt; // no folder: the scan reports no orphans
    }
}

QCoro::Task<DataHealthReport> DataHealthService::checkHealth()
{
    // The orphan scan first, as its own read: any failure means no names.
    QStringList orphanNames;
    if (m_attachments) {
        try {
            // Named before the await: GCC 12 destroys a temporary inside co_await twice.
            auto scan = m_attachments->scanOrphanAttachments();
            const attachment::OrphanAttachmentScan found = co_await std::move(scan);
            orphanNames = found.orphanFileNames;
        } catch (const Failure&) {
            orphanNames.clear(); // a scan that fails reports no orphans
        }
    }
    // Pairs the rows with the exchange rates loaded in the same read, so balances are not judged
    // by rates from another moment.
    struct Snapshot {
        DataHealthInput input;
        ledger::RateTable rates;
    };
    const qint64 nowMs = m_db->clock();
    auto read = [nowMs, orphanNames](Connection& c) {
        // Shared ownership lets the rows pass from the reader to the pool thread without being
        // copied, and the evaluating lambda keeps them alive until it is done.
        return std::make_shared<Snapshot>(Snapshot{readHealthInputIn(c, nowMs, orphanNames), ledger::loadRates(c)});
    };
    // Named before its await for the same reason as the scan above.
    auto reading = m_db->read(std::move(read));
    std::shared_ptr<Snapshot> snapshot = co_await std::move(reading);
    // The evaluation is pure and can take a while on a large ledger: on a
    // pool thread, so neither the UI loop nor the reader waits for it.
    auto evaluate = [snapshot]() { return evaluateDataHealth(snapshot->input, snapshot->rates); };
    auto evaluation = runInBackground(std::move(evaluate));
    DataHealthReport report = co_await std::move(evaluation);
    co_return report;
}

QCoro::Task<DataHealthRepairResult> DataHealthService::repairDataHealth(QString commandId)
{
    // The folder is settled here, before the command is submitted, and the action uses this value
    // however long it waits.
    Command command = repairCommand(directoryOrNone());
    auto task = awaitCommand(m_db, std::move(commandId), std::move(command));
    const QString result = co_await std::move(task);
    // A replayed id gives the counts of the first run and repairs nothing; another repair needs a
    // new id.
    co_return DataHealthRepairResult::fromJsonString(result);
}

} // namespace zm::settings
