// The one value every rule reads a ledger record as: `LedgerEntry`, mapped
// from a stored record row once (`ledgerEntryOf`), with the record type codes
// it is compared against. Balance effects, income and expense totals,
// category statistics, card statements, the asset trend, budget usage and
// the annual report all take it, or a span of it.
#pragma once

#include "core/decimal.h"
#include "domain/ledger/record_extra.h"
#include "domain/ledger/record_relations.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace zm::ledger {

// Record types (column record.type). Stored as integers; a stored value
// becomes a RecordType once, where a row is mapped (`ledgerEntryOf`,
// `recordTypeOf`), and code compares against these names or asks the
// predicates below, never bare numbers. `ledgercodes` only gives the enum a
// meta-object (QML reads the names through it).
namespace ledgercodes {
Q_NAMESPACE
enum class RecordType : int {
    expense = 0,
    income = 1,
    transfer = 2,
    reimbursableExpense = 3,
    balanceAdjustment = 4,
    borrowing = 5,
    lending = 6,
    repayment = 7,
    collection = 8,
    advanceIncome = 9,
    loanInterest = 10,
    reimbursementDifference = 11,
    fee = 12,
    billInstallment = 13,
    installmentPrincipal = 14,
    reimbursementReceipt = 15,
    advanceExpense = 16,
    depositInterest = 17,
};
Q_ENUM_NS(RecordType)
} // namespace ledgercodes
using ledgercodes::RecordType;

inline constexpr RecordType kFirstRecordType = RecordType::expense;
inline constexpr RecordType kLastRecordType = RecordType::depositInterest;

// The type of a stored code; a code outside the table keeps its value (the
// rules refuse or skip it as before, see isKnownRecordType).
constexpr RecordType recordTypeOf(qint64 code) { return static_cast<RecordType>(code); }
// The stored code of a type, for SQL arguments and payloads.
constexpr qint64 recordTypeCode(RecordType type) { return static_cast<qint64>(type); }
// True for the eighteen types of the table.
constexpr bool isKnownRecordType(RecordType type) { return type >= kFirstRecordType && type <= kLastRecordType; }
// Expense, income and transfer: the types that carry a discount.
constexpr bool allowsDiscount(RecordType type) { return type <= RecordType::transfer; }
// Expense, income and transfer: the kinds a captured, spoken or linked bill,
// an automatic draft and the default of a new record are booked as.
constexpr bool isBasicRecordType(RecordType type)
{
    return type == RecordType::expense || type == RecordType::income || type == RecordType::transfer;
}
// Expense and income: the kinds a captured bill's discount and a kept
// discount of an edit are stored on as their own amount.
constexpr bool isExpenseOrIncome(RecordType type) { return type == RecordType::expense || type == RecordType::income; }
// Advance income and advance expense: the kinds settled later by settlement
// records.
constexpr bool isAdvance(RecordType type)
{
    return type == RecordType::advanceIncome || type == RecordType::advanceExpense;
}
// Income and advance income: the kinds booked under an income category.
constexpr bool takesIncomeCategory(RecordType type)
{
    return type == RecordType::income || type == RecordType::advanceIncome;
}
// Borrowing, lending, repayment and collection: the debt movements.
constexpr bool isDebtMovement(RecordType type)
{
    return type >= RecordType::borrowing && type <= RecordType::collection;
}

// Sub-type codes that pick a side for the types without a fixed one (loan
// interest, reimbursement difference, and the side of any other type in the
// statistics): 0 is the outgoing side, 1 the incoming side.
namespace RecordSubType {
enum : int {
    unset = -1,
    outgoing = 0,
    incoming = 1,
};
} // namespace RecordSubType

// The value of "no account" in asset_id, from_asset_id and to_asset_id.
inline constexpr qint64 kNoAccount = -1;
// The value of "no category" in record_cat_id.
inline constexpr qint64 kNoCategory = -1;

// How a mapping treats a side column (extra_info, rel_info) that does not
// parse.
enum class BadSideData {
    refuse, // fail with the column's corruptData failure
    ignore, // read it as absent: no snapshot, no links
};

// A record's currency snapshot held out of line: most records carry none,
// so an entry keeps a pointer instead of the whole snapshot inline, and a
// copied entry shares it. Immutable once made; empty means no snapshot. Reads
// like a std::optional (bool test, `->`, `*`, has_value, reset).
class SharedCurrencySnapshot {
public:
    SharedCurrencySnapshot() = default;
    SharedCurrencySnapshot(std::nullopt_t) {}
    SharedCurrencySnapshot(CurrencySnapshot snapshot)
        : m_held(std::make_shared<const CurrencySnapshot>(std::move(snapshot)))
    {}
    SharedCurrencySnapshot(std::optional<CurrencySnapshot> snapshot)
    {
        if (snapshot)
            m_held = std::make_shared<const CurrencySnapshot>(std::move(*snapshot));
    }

    bool has_value() const { return m_held != nullptr; }
    explicit operator bool() const { return has_value(); }
    // The snapshot; only when has_value().
    const CurrencySnapshot& operator*() const { return *m_held; }
    const CurrencySnapshot* operator->() const { return m_held.get(); }
    void reset() { m_held.reset(); }

private:
    std::shared_ptr<const CurrencySnapshot> m_held;
};

// One ledger record as the rules read it. Field names follow the record
// columns; `curr` is the "curr" snapshot of extra_info and `relations` the
// parsed rel_info (empty when the column is NULL or empty).
struct LedgerEntry {
    QString recordId;
    RecordType type = RecordType::expense;
    qint64 subType = RecordSubType::unset;
    BigInt moneyMinor;
    std::optional<BigInt> discountMinor;
    QString remark;
    qint64 recordTime = 0;
    qint64 recordCatId = kNoCategory;
    qint64 assetId = kNoAccount;
    qint64 fromAssetId = kNoAccount;
    qint64 toAssetId = kNoAccount;
    qint64 accountBookId = -1;
    bool excludeBudget = false;
    bool excludeExIn = false;
    std::optional<QString> installment;
    std::optional<qint64> createDate;
    SharedCurrencySnapshot curr;
    RecordRelations relations;

    // The snapshot's account amount when the snapshot is valid and carries
    // it, else moneyMinor: the amount that moves the record's account.
    const BigInt& assetAmount() const;
    // The instalment key is present and not blank after trimming.
    bool hasInstallmentKey() const;
    // The refund links carry a non-blank origin id: the record is itself a
    // refund of another record. Fails with corruptData "账单关联信息格式损坏"
    // when the refund links are unreadable.
    bool isRefundOfAnother() const;

    // The balance-relevant columns of a record state that is not a stored
    // row (an insert or update being prepared); the snapshot is read from
    // extra_info, which fails with corruptData "账单附加信息格式损坏" when
    // unreadable. Every other field keeps its default.
    static LedgerEntry fromColumns(qint64 type, qint64 subType, const BigInt& moneyMinor, qint64 assetId,
                                   qint64 fromAssetId, qint64 toAssetId, const std::optional<QString>& extraInfo);
};

// The snapshot held by an extra_info text, none when it carries none. An
// unreadable text fails with corruptData "账单附加信息格式损坏" under
// `refuse` and gives none under `ignore`.
std::optional<CurrencySnapshot> currencyOfExtraInfo(const std::optional<QString>& extraInfo, BadSideData bad);
// The links held by a rel_info text (empty for NULL or empty text). An
// unreadable text fails with corruptData "账单关联信息格式损坏" under `refuse`
// and gives no links under `ignore`.
RecordRelations relationsOfRelInfo(const std::optional<QString>& relInfo, BadSideData bad);

// Copies `row.field` into `entry.field` when the row type has that field.
#define ZM_LEDGER_ENTRY_TAKE(field)        \
    if constexpr (requires { row.field; }) \
        entry.field = row.field;

// The entry of a stored record row: the record table's row type, or any row
// type of a query that reads a subset of the record columns under the same
// field names (`type` and `moneyMinor` at least). Columns the row lacks keep
// their defaults; extra_info and rel_info are parsed once here, each failing
// or read as absent as `bad` says.
template <typename Row>
LedgerEntry ledgerEntryOf(const Row& row, BadSideData bad = BadSideData::refuse)
{
    LedgerEntry entry;
    entry.type = recordTypeOf(row.type);
    entry.moneyMinor = row.moneyMinor;
    ZM_LEDGER_ENTRY_TAKE(recordId)
    ZM_LEDGER_ENTRY_TAKE(subType)
    ZM_LEDGER_ENTRY_TAKE(discountMinor)
    ZM_LEDGER_ENTRY_TAKE(remark)
    ZM_LEDGER_ENTRY_TAKE(recordTime)
    ZM_LEDGER_ENTRY_TAKE(recordCatId)
    ZM_LEDGER_ENTRY_TAKE(assetId)
    ZM_LEDGER_ENTRY_TAKE(fromAssetId)
    ZM_LEDGER_ENTRY_TAKE(toAssetId)
    ZM_LEDGER_ENTRY_TAKE(accountBookId)
    ZM_LEDGER_ENTRY_TAKE(excludeBudget)
    ZM_LEDGER_ENTRY_TAKE(excludeExIn)
    ZM_LEDGER_ENTRY_TAKE(installment)
    ZM_LEDGER_ENTRY_TAKE(createDate)
    if constexpr (requires { row.extraInfo; })
        entry.curr = currencyOfExtraInfo(row.extraInfo, bad);
    if constexpr (requires { row.relInfo; })
        entry.relations = relationsOfRelInfo(row.relInfo, bad);
    return entry;
}

#undef ZM_LEDGER_ENTRY_TAKE

} // namespace zm::ledger
