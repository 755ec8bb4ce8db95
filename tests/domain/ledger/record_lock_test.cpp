/*
 * Pins down which actions a record permits, and the exact text given when one is refused. Facts
 * built by lockFacts are turned into locks by locksOf; the locks are then asked through offers
 * (what screens show), refusalOf (a message or nothing) or checkAllowed (throws). Building the
 * locks does not fail on unreadable side data: the failure surfaces when a question needs that
 * data. Putting the question directly to the facts must give the same outcome, which one test
 * checks across several damaged records.
 */
#include "domain/ledger/record_lock.h"

#include "support/failure_expect.h"

#include <gtest/gtest.h>

#include <array>

using namespace zm;
using namespace zm::ledger;

namespace {

// A null pointer becomes an absent column, which is different from a column holding blank text.
std::optional<QString> lockText(const char* s)
{
    return s ? std::optional<QString>(QString::fromUtf8(s)) : std::nullopt;
}

// The parameter order differs from RecordFacts, where the instalment text comes before both
// side-data columns; here it follows them, so instalment cases pass two nullptrs first. The
// default amount is positive because a negative one on a plain expense brings in a lock of its
// own.
RecordFacts lockFacts(qint64 type, qint64 money = 100, const char* rel = nullptr, const char* extra = nullptr,
                      const char* installment = nullptr, RecordOwners owners = {})
{
    return RecordFacts{recordTypeOf(type), BigInt(money),   lockText(installment),
                       lockText(rel),      lockText(extra), owners};
}

// Sets three of the owner flags. earlySettled and installmentSibling keep their defaults and are
// set by hand where a test needs them.
RecordOwners ownersWith(bool settlements, bool deposit, bool savings)
{
    RecordOwners o;
    o.settlementRecords = settlements;
    o.fixedDeposit = deposit;
    o.savingsPlan = savings;
    return o;
}

// The list has to grow with the enum: if kRecordActionCount rises without a new entry here, the
// language fills the last element with the enumerator value 0, and that action is tested twice
// while the new one is skipped.
constexpr std::array<RecordAction, kRecordActionCount> kActions = {RecordAction::edit,      RecordAction::save,
                                                                   RecordAction::copy,      RecordAction::remove,
                                                                   RecordAction::batchEdit, RecordAction::batchRemove};

} // namespace

// With no side data, instalment text or owner flags, the type alone decides. The loop runs over
// the full code range, so a type added inside it is expected to be locked until it is named in the
// condition.
TEST(RecordLock, PlainRecordsByType)
{
    for (int type = recordTypeCode(kFirstRecordType); type <= recordTypeCode(kLastRecordType); ++type) {
        SCOPED_TRACE(type);
        const bool expected = type == 0 || type == 1 || type == 2 || type == 3 || type == 9 || type == 16;
        EXPECT_EQ(offers(locksOf(lockFacts(type)), RecordAction::edit), expected);
        EXPECT_EQ(offers(locksOf(lockFacts(type)), RecordAction::copy), expected);
    }
}

TEST(RecordLock, LocksAndLinks)
{
    // The owner flags are kept beside the record and merged into it in the loop, which keeps the
    // rows short.
    struct Case {
        const char* name;
        RecordFacts record;
        bool settlements, deposit, savings;
        bool editable, copyable;
    };
    // Lets the settled state come from the column alone, with the settlement flag off. The type 16
    // row does the reverse, using the flag with no column, so either source must be enough to
    // block editing.
    const char* settledExtra = R"({"adbi":{"advanceIncomeDate":5,"advanceMoney":"100"}})";
    // An empty refund section must not hide a reimbursement origin that follows it. A blank origin
    // id is a halfway case: the record may be copied but is not offered for editing. The
    // settlement flag matters for advances and is ignored on an expense.
    const std::vector<Case> cases = {
        {"refund child", lockFacts(0, -100, R"({"lrefundi":{"rfobid":"p1"}})"), false, false, false, false, false},
        {"reimbursement origin behind empty refund links",
         lockFacts(0, 100, R"({"lrefundi":{"rfbinfo":[]},"lreimbursei":{"riobid":"p1"}})"), false, false, false, false,
         false},
        {"blank origin id", lockFacts(0, 100, R"({"lrefundi":{"rfobid":"  "}})"), false, false, false, false, true},
        {"advance with a settlement", lockFacts(16), true, false, false, false, true},
        {"advance without settlements", lockFacts(16), false, false, false, true, true},
        {"settled advance", lockFacts(9, 100, nullptr, settledExtra), false, false, false, false, true},
        {"settlement flag ignored on expense", lockFacts(0), true, false, false, true, true},
        {"settlement record", lockFacts(0, 100, nullptr, R"({"adbi_origin_id":"a9"})"), false, false, false, false,
         false},
        {"instalment generated", lockFacts(0, 100, nullptr, nullptr, "4-1"), false, false, false, false, false},
        {"fixed deposit", lockFacts(2), false, true, false, false, false},
        {"savings plan", lockFacts(2), false, false, true, false, false},
        {"positive balance adjustment", lockFacts(4, 300), false, false, false, false, false},
    };
    // Iterates by value because the next step writes the owners into the record.
    for (auto c : cases) {
        SCOPED_TRACE(c.name);
        c.record.owners = ownersWith(c.settlements, c.deposit, c.savings);
        EXPECT_EQ(offers(locksOf(c.record), RecordAction::edit), c.editable);
        EXPECT_EQ(offers(locksOf(c.record), RecordAction::copy), c.copyable);
    }
}

// The lock needs both conditions: type 12 and a transfer id that is not empty. The same link on an
// expense does not count.
TEST(RecordLock, GeneratedFeeNeedsItsTransferId)
{
    // Asks for the lock itself and not for an action, since type 12 is already refused for editing
    // and copying on account of its type, which would hide the difference.
    auto fee = [](qint64 type, const char* rel) {
        return locksOf(lockFacts(type, 10, rel)).holds(RecordLock::transferFee);
    };
    EXPECT_TRUE(fee(12, R"({"ltfeei":{"tfobid":"t1"}})"));
    EXPECT_FALSE(fee(12, R"({"ltfeei":{"tfobid":""}})"));
    EXPECT_FALSE(fee(12, nullptr));
    EXPECT_FALSE(fee(0, R"({"ltfeei":{"tfobid":"t1"}})"));
}

// Both texts are valid JSON but not objects. The two messages tell which column is damaged.
TEST(RecordLock, DamagedSideDataIsReported)
{
    EXPECT_FAILURE(offers(locksOf(lockFacts(0, 100, "[1]")), RecordAction::edit), corruptData, "账单关联信息格式损坏");
    EXPECT_FAILURE(offers(locksOf(lockFacts(0, 100, nullptr, "7")), RecordAction::edit), corruptData,
                   "账单附加信息格式损坏");
}

// Every kind of record against every action: the refusal each action gives
// (empty: allowed), and what the list screens offer.
TEST(RecordLock, KindsByActions)
{
    // Stands for "no refusal" in the table below.
    const QString ok;
    // edit: the record editor (opening the record); save: the ledger service.
    const QString editType = "该类型账单不支持在此编辑，请前往对应功能模块管理";
    // Some locks word the save refusal differently from the edit one; the linked, negative,
    // instalment and settlement locks use the same text for both, so those rows repeat their edit
    // constant in the save column.
    const QString saveType = "该类型账单不支持直接编辑";
    const QString copyType = "该类型账单不支持复制";
    const QString editLinked = "这是退款/报销记录，请删除后在原账单上重新添加";
    const QString copyLinked = "退款或报销收款记录不支持复制";
    const QString batchLinked = "选中的账单包含退款或报销收款子记录，无法直接批量编辑";
    const QString editNegative = "导入的负额冲减账单不支持编辑，请删除后重记";
    const QString batchFee = "选中的账单包含转账手续费子单，请编辑对应的转账主账单";
    const QString editInstalment = "分期生成的账单不支持直接编辑，请前往分期详情管理";
    const QString copyInstalment = "分期生成的账单不支持复制";
    const QString batchInstalment = "选中的账单包含分期生成记录，请前往分期详情管理";
    const QString editSettlement = "预收/预支结算生成的账单不支持直接编辑，请删除后重新结算";
    const QString copySettlement = "预收/预支结算子单不支持复制";
    const QString batchSettlement = "选中的账单包含预收/预支结算记录，无法直接批量编辑";
    const QString editSettled = "已产生结算记录的预收/预支不支持直接编辑，请先删除结算账单";
    const QString saveSettled = "已结算或部分结算的预收/预支不能再编辑";
    const QString batchSettled = "选中的账单包含已结算或部分结算的预收/预支记录，不能再编辑";
    // Used for single and batch removal alike, as are the savings and deposit removal texts.
    const QString removeEarly = "提前结清生成的分期账单不支持直接删除，请前往分期详情管理";
    const QString editSavings = "存钱计划打卡生成的转账不支持直接编辑，请前往存钱计划详情管理";
    const QString saveSavings = "存钱计划生成的转账账单不支持直接编辑，请前往存钱计划管理";
    const QString copySavings = "存钱计划打卡生成的转账不支持复制";
    const QString removeSavings = "存钱计划打卡转账单不支持直接删除，请前往存钱计划管理";
    const QString batchSavings = "选中的账单包含存钱计划打卡记录，请前往存钱计划管理";
    const QString editDeposit = "定期存款关联账单不支持直接编辑，请前往定期存款页面管理";
    const QString saveDeposit = "定期存款关联账单不支持直接编辑，请前往定期存款管理";
    const QString copyDeposit = "定期存款关联账单不支持复制";
    const QString removeDeposit = "定期存款关联账单不支持直接删除，请前往定期存款详情管理";
    const QString batchDeposit = "选中的账单包含定期存款关联记录，请前往定期存款管理";
    // Applies to single removal but not to batch removal, because a batch may contain both halves
    // of the period, which the message itself names as a permitted way.
    const QString removeHalf =
        "该期分期包含本金与手续费两笔关联账单，不能只删除半边；请前往分期详情统一管理，或整期一并删除";

    RecordOwners savings;
    savings.savingsPlan = true;
    RecordOwners deposit;
    deposit.fixedDeposit = true;
    RecordOwners settlements;
    settlements.settlementRecords = true;
    RecordOwners early;
    early.earlySettled = true;
    RecordOwners sibling;
    sibling.installmentSibling = true;
    // Has both owner flags set to show that the savings lock is consulted before the deposit lock.
    RecordOwners savingsAndDeposit = savings;
    savingsAndDeposit.fixedDeposit = true;

    // The offers flags are separate columns because they cannot be derived from the refusals: a
    // blank origin id has no refusal yet is not offered for editing, and a transfer fee is not
    // refused removal yet is not offered for it.
    struct Case {
        const char* name;
        RecordFacts record;
        // edit, save, copy, remove, batchEdit, batchRemove
        std::array<QString, kRecordActionCount> refusal;
        bool offersEdit, offersCopy, offersRemove;
    };
    // For edit, save and copy the type lock comes before the instalment lock, so type 14 with
    // "3-1" gives the type message; batch edit has no type refusal and goes on to the instalment
    // one. Some locks follow from the type without further data: 13 counts as instalment, 15 as a
    // linked receipt and 17 as a deposit record, each visible in the batch edit column.
    const std::vector<Case> cases = {
        {"expense", lockFacts(0), {ok, ok, ok, ok, ok, ok}, true, true, true},
        {"transfer", lockFacts(2), {ok, ok, ok, ok, ok, ok}, true, true, true},
        {"advance income", lockFacts(9), {ok, ok, ok, ok, ok, ok}, true, true, true},
        {"balance adjustment", lockFacts(4), {editType, saveType, copyType, ok, ok, ok}, false, false, true},
        {"loan record", lockFacts(5), {editType, saveType, copyType, ok, ok, ok}, false, false, true},
        {"refund child",
         lockFacts(0, 100, R"({"lrefundi":{"rfobid":"p1"}})"),
         {editLinked, editLinked, copyLinked, ok, batchLinked, ok},
         false,
         false,
         true},
        {"reimbursement child",
         lockFacts(1, 100, R"({"lreimbursei":{"riobid":" p2 "}})"),
         {editLinked, editLinked, copyLinked, ok, batchLinked, ok},
         false,
         false,
         true},
        {"reimbursement receipt",
         lockFacts(15),
         {editType, saveType, copyType, ok, batchLinked, ok},
         false,
         false,
         true},
        {"blank origin id",
         lockFacts(0, 100, R"({"lrefundi":{"rfobid":"  "}})"),
         {ok, ok, ok, ok, ok, ok},
         false,
         true,
         true},
        {"negative offset",
         lockFacts(0, -100),
         {editNegative, editNegative, copyLinked, ok, ok, ok},
         false,
         false,
         true},
        {"transfer fee",
         lockFacts(12, 10, R"({"ltfeei":{"tfobid":"t1"}})"),
         {editType, saveType, copyType, ok, batchFee, ok},
         false,
         false,
         false},
        {"fee without its transfer",
         lockFacts(12, 10, R"({"ltfeei":{"tfobid":" "}})"),
         {editType, saveType, copyType, ok, ok, ok},
         false,
         false,
         true},
        {"instalment expense",
         lockFacts(0, 100, nullptr, nullptr, "3-1"),
         {editInstalment, editInstalment, copyInstalment, ok, batchInstalment, ok},
         false,
         false,
         true},
        {"instalment principal",
         lockFacts(14, 100, nullptr, nullptr, "3-1"),
         {editType, saveType, copyType, ok, batchInstalment, ok},
         false,
         false,
         true},
        {"bill instalment", lockFacts(13), {editType, saveType, copyType, ok, batchInstalment, ok}, false, false, true},
        {"settlement record",
         lockFacts(1, 100, nullptr, R"({"adbi_origin_id":"a1"})"),
         {editSettlement, editSettlement, copySettlement, ok, batchSettlement, ok},
         false,
         false,
         true},
        {"settled advance",
         lockFacts(16, 100, nullptr, R"({"adbi":{"advanceIncomeDate":5,"advanceMoney":"100"}})"),
         {editSettled, saveSettled, ok, ok, batchSettled, ok},
         false,
         true,
         true},
        {"advance with settlement records",
         lockFacts(9, 100, nullptr, nullptr, nullptr, settlements),
         {editSettled, saveSettled, ok, ok, batchSettled, ok},
         false,
         true,
         true},
        {"early-settled instalment",
         lockFacts(14, 100, nullptr, nullptr, "3-6", early),
         {editType, saveType, copyType, removeEarly, batchInstalment, removeEarly},
         false,
         false,
         false},
        {"savings check-in",
         lockFacts(2, 100, nullptr, nullptr, nullptr, savings),
         {editSavings, saveSavings, copySavings, removeSavings, batchSavings, removeSavings},
         false,
         false,
         false},
        {"fixed deposit transfer",
         lockFacts(2, 100, nullptr, nullptr, nullptr, deposit),
         {editDeposit, saveDeposit, copyDeposit, removeDeposit, batchDeposit, removeDeposit},
         false,
         false,
         false},
        {"savings before deposit",
         lockFacts(2, 100, nullptr, nullptr, nullptr, savingsAndDeposit),
         {editSavings, saveSavings, copySavings, removeSavings, batchSavings, removeSavings},
         false,
         false,
         false},
        {"deposit interest", lockFacts(17), {editType, saveType, copyType, ok, batchDeposit, ok}, false, false, true},
        {"instalment half",
         lockFacts(12, 10, nullptr, nullptr, "3-2", sibling),
         {editType, saveType, copyType, removeHalf, batchInstalment, ok},
         false,
         false,
         false},
        // The first lock in the table's order decides.
        {"refund child of an instalment",
         lockFacts(0, -100, R"({"lrefundi":{"rfobid":"p1"}})", nullptr, "3-1", savings),
         {editLinked, editLinked, copyLinked, removeSavings, batchLinked, removeSavings},
         false,
         false,
         false},
        {"negative instalment record",
         lockFacts(0, -100, nullptr, nullptr, "3-1"),
         {editNegative, editNegative, copyLinked, ok, batchInstalment, ok},
         false,
         false,
         true},
    };
    // Locks without a message for an action are passed over. In the refund child of an instalment,
    // editing stops at the linked lock, but that lock allows removal, so the search continues to
    // savings and returns its removal text. Likewise a negative instalment record skips the
    // negative lock for batch edit and ends at the instalment one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RecordLocks locks = locksOf(c.record);
        for (RecordAction action : kActions) {
            SCOPED_TRACE(int(action));
            // The column is picked by the enumerator's numeric value, so the order inside each
            // refusal array must match the enum and not the order of kActions. A missing refusal
            // is turned into an empty QString to compare with ok.
            EXPECT_EQ(refusalOf(locks, action).value_or(QString()), c.refusal[size_t(action)]);
            // The overload taking the facts must agree with the one taking the locks.
            EXPECT_EQ(refusalOf(c.record, action).value_or(QString()), c.refusal[size_t(action)]);
        }
        EXPECT_EQ(offers(locks, RecordAction::edit), c.offersEdit);
        EXPECT_EQ(offers(locks, RecordAction::copy), c.offersCopy);
        EXPECT_EQ(offers(locks, RecordAction::remove), c.offersRemove);
    }
}

// The exception carries the refusal text with the validation code, which separates a forbidden
// action from corruptData, the code for side data that cannot be read.
TEST(RecordLock, CheckAllowedThrowsTheRefusal)
{
    RecordOwners savings;
    savings.savingsPlan = true;
    const RecordLocks locks = locksOf(lockFacts(2, 100, nullptr, nullptr, nullptr, savings));
    EXPECT_FAILURE(checkAllowed(locks, RecordAction::remove), validation,
                   "存钱计划打卡转账单不支持直接删除，请前往存钱计划管理");
    EXPECT_NO_THROW(checkAllowed(locksOf(lockFacts(0)), RecordAction::save));
}

// Side data that cannot be read fails an action only where the action
// reaches a lock that needs it; a batch edit and the screens read both
// columns first.
TEST(RecordLock, UnreadableSideDataFailsWhereTheActionNeedsIt)
{
    // Type 5 refuses editing before the relations are needed, so the damaged column goes unnoticed
    // there. Removal of this record never reaches them either and is allowed.
    const auto badLinks = locksOf(lockFacts(5, 100, "[1]"));
    EXPECT_EQ(refusalOf(badLinks, RecordAction::edit),
              QStringLiteral("该类型账单不支持在此编辑，请前往对应功能模块管理"));
    EXPECT_FAILURE(refusalOf(badLinks, RecordAction::batchEdit), corruptData, "账单关联信息格式损坏");
    EXPECT_FAILURE(offers(badLinks, RecordAction::copy), corruptData, "账单关联信息格式损坏");
    EXPECT_EQ(refusalOf(badLinks, RecordAction::remove), std::nullopt);

    // The instalment lock is ahead of the locks that read the extra column, so saving still gets a
    // proper refusal although that column is broken.
    const auto badExtraOnInstalment = locksOf(lockFacts(0, 100, nullptr, "{", "3-1"));
    EXPECT_EQ(refusalOf(badExtraOnInstalment, RecordAction::save),
              QStringLiteral("分期生成的账单不支持直接编辑，请前往分期详情管理"));
    EXPECT_FAILURE(refusalOf(badExtraOnInstalment, RecordAction::batchEdit), corruptData, "账单附加信息格式损坏");

    // Without the instalment text no earlier lock answers, so editing and copying both get as far
    // as the broken column.
    const auto badExtra = locksOf(lockFacts(0, 100, nullptr, "{"));
    EXPECT_FAILURE(refusalOf(badExtra, RecordAction::edit), corruptData, "账单附加信息格式损坏");
    EXPECT_FAILURE(refusalOf(badExtra, RecordAction::copy), corruptData, "账单附加信息格式损坏");

    // A well-formed object with a mistyped member fails at its own lock.
    const auto badAdvance = locksOf(lockFacts(16, 100, nullptr, R"({"adbi":7})"));
    EXPECT_FAILURE(refusalOf(badAdvance, RecordAction::edit), corruptData, "账单附加信息格式损坏");
    // Copying passes because a settled advance may be copied, so the mistyped member is not needed
    // for this action.
    EXPECT_EQ(refusalOf(badAdvance, RecordAction::copy), std::nullopt);

    // Both broken: the relations are reported first.
    EXPECT_FAILURE(offers(locksOf(lockFacts(0, 100, "[", "{")), RecordAction::remove), corruptData,
                   "账单关联信息格式损坏");
}

// Deciding an action from the facts gives what the locks give, failures of
// unreadable side data included: the refusal, "allowed", or the failure.
TEST(RecordLock, TheRefusalFromTheFactsIsTheRefusalOfTheLocks)
{
    // Flattens refusal, permission and Failure into one string so that two routes can be compared
    // with a single check. It takes a callable and not a value, because the decision has to run
    // inside the try block. Exceptions of other kinds are not caught and fail the test.
    const auto outcome = [](auto&& decide) {
        try {
            const std::optional<QString> refusal = decide();
            return refusal ? QStringLiteral("refused: ") + *refusal : QStringLiteral("allowed");
        } catch (const Failure& failure) {
            return QStringLiteral("failed %1: %2").arg(int(failure.code())).arg(failure.message());
        }
    };
    RecordOwners savings;
    savings.savingsPlan = true;
    // Entries 0 and 5 are picked by index after the loop, so new records belong at the end.
    const std::vector<RecordFacts> cases = {
        lockFacts(5, 100, "[1]"),
        lockFacts(0, 100, nullptr, "{", "3-1"),
        lockFacts(0, 100, nullptr, "{"),
        lockFacts(16, 100, nullptr, R"({"adbi":7})"),
        lockFacts(0, 100, "[", "{"),
        lockFacts(2, 100, "[", "{", nullptr, savings),
        lockFacts(12, 10, R"({"ltfeei":7})"),
        lockFacts(1, 100, nullptr, R"({"adbi_origin_id":"a1"})"),
        lockFacts(0, 100, "  ", "  "),
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        for (RecordAction action : kActions) {
            SCOPED_TRACE(int(action));
            EXPECT_EQ(outcome([&] { return refusalOf(cases[i], action); }),
                      outcome([&] { return refusalOf(locksOf(cases[i]), action); }));
        }
    }
    // Both columns are unreadable here, yet the savings flag decides the removal before either is
    // parsed, so the caller sees the refusal and not corruptData.
    EXPECT_FAILURE(checkAllowed(cases[5], RecordAction::batchRemove), validation,
                   "存钱计划打卡转账单不支持直接删除，请前往存钱计划管理");
    // A loan record with damaged relations can still be removed in a batch.
    EXPECT_NO_THROW(checkAllowed(cases[0], RecordAction::batchRemove));
}

TEST(RecordLock, MessagesComeFromTheTable)
{
    // The table tells an empty text from no entry. An empty text withholds the action from the
    // screens without refusing it, which is the transfer fee row of the large table: removal is
    // not refused, but not offered either. No entry means the lock has no say, as for editing.
    EXPECT_EQ(lockMessage(RecordLock::transferFee, RecordAction::remove), QString());
    EXPECT_EQ(lockMessage(RecordLock::transferFee, RecordAction::edit), std::nullopt);
    EXPECT_EQ(lockMessage(RecordLock::fixedDeposit, RecordAction::copy), QStringLiteral("定期存款关联账单不支持复制"));
}
