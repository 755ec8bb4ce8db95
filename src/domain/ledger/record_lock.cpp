/*
 * Decides which actions a stored record refuses by walking one table of locks in order; the first
 * held lock with a message for the action wins. There are two ways in. locksOf tests each row once
 * and keeps parse failures beside the held bits, so one result can answer for several actions. The
 * overloads taking RecordFacts test just the rows the action refuses and parse side columns when a
 * row asks for them. Both ways must keep the same row order and the same failure rules, or the
 * same record would get different answers.
 */
#include "domain/ledger/record_lock.h"

#include "core/json_text.h"
#include "domain/batch/batch_edit.h"
#include "domain/ledger/record_extra.h"
#include "domain/ledger/record_relations.h"

#include <array>

namespace zm::ledger {

namespace {

// The side columns of one record, each parsed on first use. A column that is
// not a JSON object fails every use with its corruptData failure.
class LockSideData {
public:
    // Keeps a reference, so the facts must outlive this object; the functions here create it as a
    // local for one call.
    explicit LockSideData(const RecordFacts& facts) : m_facts(facts) {}

    const RecordRelations& relations()
    {
        // If parse throws, the optional stays empty and the next use parses and throws again.
        // locksOf relies on this to record the failure for each lock that needs the column.
        if (!m_relations)
            m_relations.emplace(RecordRelations::parse(m_facts.relInfo));
        return *m_relations;
    }

    const RecordExtra& extra()
    {
        if (!m_extra)
            m_extra.emplace(RecordExtra::parse(m_facts.extraInfo));
        return *m_extra;
    }

private:
    const RecordFacts& m_facts;
    std::optional<RecordRelations> m_relations;
    std::optional<RecordExtra> m_extra;
};

// The origin id of the first link kind that carries one (refunds, then
// reimbursements).
std::optional<QString> firstLinkOrigin(const RecordRelations& relations)
{
    const auto refunds = relations.refunds();
    // The first origin id present wins even when it is empty or blank; reimbursements are not
    // consulted then.
    if (refunds && refunds->originId)
        return refunds->originId;
    const auto reimbursements = relations.reimbursements();
    if (reimbursements && reimbursements->originId)
        return reimbursements->originId;
    return std::nullopt;
}

using LockTest = bool (*)(const RecordFacts&, LockSideData&);

// What a screen does with an action it withholds without a message: it
// does not offer it, and the service allows it.
constexpr const char* kNotOffered = "";

// One lock: when a record holds it, and per action (edit, save, copy,
// remove, batchEdit, batchRemove) the refusal: nullptr allows the action,
// kNotOffered only keeps screens from offering it, any other text refuses
// it with that message.
struct LockRow {
    RecordLock lock;
    LockTest holds;
    // Indexed by RecordAction, so the cells follow that enum's order. A row with too few cells
    // would still compile, with nullptr in the rest, which allows those actions.
    std::array<const char*, kRecordActionCount> text;
};

// The rows in the order of RecordLock, which is the order every action
// tests them in.
constexpr LockRow kLockRows[] = {
    {RecordLock::unsupportedType,
     [](const RecordFacts& f, LockSideData&) { return !isEditableRecordType(f.type); },
     {"该类型账单不支持在此编辑，请前往对应功能模块管理", "该类型账单不支持直接编辑", "该类型账单不支持复制", nullptr,
      nullptr, nullptr}},
    {RecordLock::linkedChild,
     [](const RecordFacts& f, LockSideData& side) {
         // The type is tested first, so a receipt is held without parsing rel_info, even when that
         // text is unreadable.
         return f.type == RecordType::reimbursementReceipt || batch::isLinkedChildRecord(side.relations(), f.type);
     },
     {"这是退款/报销记录，请删除后在原账单上重新添加", "这是退款/报销记录，请删除后在原账单上重新添加",
      "退款或报销收款记录不支持复制", nullptr, "选中的账单包含退款或报销收款子记录，无法直接批量编辑", nullptr}},
    {RecordLock::blankLinkOrigin,
     [](const RecordFacts&, LockSideData& side) {
         const auto origin = firstLinkOrigin(side.relations());
         // An id of two blanks holds the lock; an empty id or "a1" does not.
         return origin && !origin->isEmpty() && origin->trimmed().isEmpty();
     },
     {kNotOffered, nullptr, nullptr, nullptr, nullptr, nullptr}},
    {RecordLock::negativeAmount,
     [](const RecordFacts& f, LockSideData&) { return f.moneyMinor < 0; },
     {"导入的负额冲减账单不支持编辑，请删除后重记", "导入的负额冲减账单不支持编辑，请删除后重记",
      "退款或报销收款记录不支持复制", nullptr, nullptr, nullptr}},
    {RecordLock::transferFee,
     [](const RecordFacts& f, LockSideData& side) {
         // Checking the type first keeps rel_info unparsed for records that are not fees.
         return f.type == RecordType::fee && batch::isTransferFeeChildRecord(side.relations(), f.type);
     },
     {nullptr, nullptr, nullptr, kNotOffered, "选中的账单包含转账手续费子单，请编辑对应的转账主账单", nullptr}},
    {RecordLock::installment,
     [](const RecordFacts& f, LockSideData&) {
         return batch::isInstallmentGeneratedRecord(f.installment) || f.type == RecordType::installmentPrincipal
             || f.type == RecordType::billInstallment;
     },
     {"分期生成的账单不支持直接编辑，请前往分期详情管理", "分期生成的账单不支持直接编辑，请前往分期详情管理",
      "分期生成的账单不支持复制", nullptr, "选中的账单包含分期生成记录，请前往分期详情管理", nullptr}},
    {RecordLock::settlementRecord,
     [](const RecordFacts&, LockSideData& side) { return batch::isAdvanceSettlementChildRecord(side.extra()); },
     {"预收/预支结算生成的账单不支持直接编辑，请删除后重新结算",
      "预收/预支结算生成的账单不支持直接编辑，请删除后重新结算", "预收/预支结算子单不支持复制", nullptr,
      "选中的账单包含预收/预支结算记录，无法直接批量编辑", nullptr}},
    {RecordLock::settledAdvance,
     [](const RecordFacts& f, LockSideData& side) {
         // Extra info is read for advances alone, and before the owner fact: unreadable text fails
         // here even when settlementRecords is true.
         return isAdvance(f.type) && (side.extra().advance().has_value() || f.owners.settlementRecords);
     },
     {"已产生结算记录的预收/预支不支持直接编辑，请先删除结算账单", "已结算或部分结算的预收/预支不能再编辑", nullptr,
      nullptr, "选中的账单包含已结算或部分结算的预收/预支记录，不能再编辑", nullptr}},
    {RecordLock::earlySettled,
     [](const RecordFacts& f, LockSideData&) { return f.owners.earlySettled; },
     {nullptr, nullptr, nullptr, "提前结清生成的分期账单不支持直接删除，请前往分期详情管理", nullptr,
      "提前结清生成的分期账单不支持直接删除，请前往分期详情管理"}},
    {RecordLock::savingsPlan,
     [](const RecordFacts& f, LockSideData&) { return f.owners.savingsPlan; },
     {"存钱计划打卡生成的转账不支持直接编辑，请前往存钱计划详情管理",
      "存钱计划生成的转账账单不支持直接编辑，请前往存钱计划管理", "存钱计划打卡生成的转账不支持复制",
      "存钱计划打卡转账单不支持直接删除，请前往存钱计划管理", "选中的账单包含存钱计划打卡记录，请前往存钱计划管理",
      "存钱计划打卡转账单不支持直接删除，请前往存钱计划管理"}},
    {RecordLock::fixedDeposit,
     [](const RecordFacts& f, LockSideData&) { return f.owners.fixedDeposit; },
     {"定期存款关联账单不支持直接编辑，请前往定期存款页面管理", "定期存款关联账单不支持直接编辑，请前往定期存款管理",
      "定期存款关联账单不支持复制", "定期存款关联账单不支持直接删除，请前往定期存款详情管理",
      "选中的账单包含定期存款关联记录，请前往定期存款管理", "定期存款关联账单不支持直接删除，请前往定期存款详情管理"}},
    {RecordLock::depositInterest,
     [](const RecordFacts& f, LockSideData&) { return f.type == RecordType::depositInterest; },
     {nullptr, nullptr, nullptr, nullptr, "选中的账单包含定期存款关联记录，请前往定期存款管理", nullptr}},
    {RecordLock::installmentSibling,
     [](const RecordFacts& f, LockSideData&) { return f.owners.installmentSibling; },
     {nullptr, nullptr, nullptr,
      "该期分期包含本金与手续费两笔关联账单，不能只删除半边；请前往分期详情统一管理，或整期一并删除", nullptr,
      nullptr}},
};

// Checked at compile time because refusalOf, holdsLock and lockMessage index kLockRows by the
// lock's value. Two swapped rows would otherwise return the message of the wrong lock.
constexpr bool rowsFollowTheLocks()
{
    int i = 0;
    for (const LockRow& row : kLockRows) {
        if (int(row.lock) != i++)
            return false;
    }
    // Catches rows missing at the end, which the order test in the loop cannot see.
    return i == kRecordLockCount;
}
static_assert(rowsFollowTheLocks(), "one row per lock, in the order of RecordLock");

const char* cellOf(const LockRow& row, RecordAction action) { return row.text[size_t(action)]; }

// The actions that read both side columns before any lock.
bool readsSideDataFirst(RecordAction action) { return action == RecordAction::batchEdit; }

// Walks the rows an action uses, in order: fails at an unreadable one, and
// returns the first held one (nullptr when none holds). Rows that only keep
// screens from offering the action count when `withheld` is set.
const LockRow* firstHeld(const RecordLocks& locks, RecordAction action, bool withheld)
{
    for (const LockRow& row : kLockRows) {
        const char* text = cellOf(row, action);
        // Rows the action does not use are skipped before their state is looked at, so unreadable
        // data behind them cannot fail the action. The text is compared by content, so any empty
        // string counts as kNotOffered.
        if (!text || (!withheld && *text == '\0'))
            continue;
        // Must come before holds: an undecided lock has no held bit and would pass as free. A held
        // row earlier in the table returns first, so a later unreadable one is not reached.
        if (const Failure* failure = locks.unreadable(row.lock))
            throw *failure;
        if (locks.holds(row.lock))
            return &row;
    }
    return nullptr;
}

} // namespace

const Failure* RecordLocks::unreadable(RecordLock lock) const
{
    for (const auto& [which, failure] : m_unreadable) {
        // The returned pointer refers into m_unreadable and is valid as long as this RecordLocks
        // is.
        if (which == lock)
            return &failure;
    }
    return nullptr;
}

RecordLocks locksOf(const RecordFacts& facts)
{
    RecordLocks locks;
    LockSideData side(facts);
    for (const LockRow& row : kLockRows) {
        // One try per row, so a lock that cannot be decided leaves the others decided.
        try {
            if (row.holds(facts, side))
                locks.m_held.set(size_t(row.lock));
        } catch (const Failure& failure) {
            locks.m_unreadable.emplace_back(row.lock, failure);
        }
    }
    // Reads both columns even if no row needed them. When both are broken the rel_info failure is
    // the one kept, as it is read first.
    try {
        side.relations();
        side.extra();
    } catch (const Failure& failure) {
        locks.m_sideData = failure;
    }
    return locks;
}

std::optional<QString> refusalOf(const RecordLocks& locks, RecordAction action)
{
    // Comes before the locks, so a batch edit of a reimbursement receipt with broken side data
    // fails with the data failure rather than the receipt's message.
    if (readsSideDataFirst(action) && locks.sideDataFailure())
        throw *locks.sideDataFailure();
    // Passing false ignores cells that merely withhold the action from screens.
    if (const LockRow* row = firstHeld(locks, action, false))
        return QString::fromUtf8(cellOf(*row, action));
    return std::nullopt;
}

void checkAllowed(const RecordLocks& locks, RecordAction action)
{
    if (const auto message = refusalOf(locks, action))
        throwValidation(*message);
}

std::optional<RecordLock> refusingLock(const RecordFacts& facts, RecordAction action)
{
    LockSideData side(facts);
    if (readsSideDataFirst(action)) {
        // The same order as in locksOf, so both overloads report the same failure when both
        // columns are unreadable.
        side.relations();
        side.extra();
    }
    for (const LockRow& row : kLockRows) {
        const char* text = cellOf(row, action);
        // The same skip rule as firstHeld without `withheld`; the two loops have to change
        // together.
        if (!text || *text == '\0')
            continue;
        // Failures from parsing are not caught and reach the caller, but only if no earlier row
        // already refused.
        if (row.holds(facts, side))
            return row.lock;
    }
    return std::nullopt;
}

std::optional<QString> refusalOf(const RecordFacts& facts, RecordAction action)
{
    // The cell is neither null nor empty here, because refusingLock passes over such rows.
    if (const std::optional<RecordLock> lock = refusingLock(facts, action))
        return QString::fromUtf8(cellOf(kLockRows[size_t(*lock)], action));
    return std::nullopt;
}

bool holdsLock(const RecordFacts& facts, RecordLock lock)
{
    LockSideData side(facts);
    return kLockRows[size_t(lock)].holds(facts, side);
}

void checkAllowed(const RecordFacts& facts, RecordAction action)
{
    if (const auto message = refusalOf(facts, action))
        throwValidation(*message);
}

bool offers(const RecordLocks& locks, RecordAction action)
{
    // Fails on either broken column whatever the action, while refusalOf does so up front for
    // batch edits alone.
    if (locks.sideDataFailure())
        throw *locks.sideDataFailure();
    // Counts withheld cells too: deleting a transfer's fee record is not offered, though refusalOf
    // lets it through if no other lock refuses.
    return firstHeld(locks, action, true) == nullptr;
}

std::optional<QString> lockMessage(RecordLock lock, RecordAction action)
{
    const char* text = cellOf(kLockRows[size_t(lock)], action);
    // Null and empty stay distinct: none means allowed, an empty text means withheld by screens.
    return text ? std::optional<QString>(QString::fromUtf8(text)) : std::nullopt;
}

bool isEditableRecordType(RecordType type)
{
    // The unsupportedType lock is the negation of this list, so a type added here can at once be
    // edited, saved over and copied unless another lock holds.
    switch (type) {
    case RecordType::expense:
    case RecordType::income:
    case RecordType::transfer:
    case RecordType::reimbursableExpense:
    case RecordType::advanceIncome:
    case RecordType::advanceExpense: return true;
    default: return false;
    }
}

} // namespace zm::ledger
