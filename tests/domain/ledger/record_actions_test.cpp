/*
 * Checks which ledger records may be edited or duplicated, based on facts drawn from the record
 * type, money, instalment mark and two JSON texts. RecordActionFacts::of parses those texts first,
 * and the rule functions then combine the facts with flags that the caller supplies about
 * settlements, deposits and savings plans. Editing is the stricter of the two permissions in these
 * cases: some records can be copied but not changed. A separate rule recognises transfer fees that
 * were generated along with a transfer.
 */
#include "domain/ledger/record_actions.h"

#include "support/failure_expect.h"

#include <gtest/gtest.h>

using namespace zm;

namespace {

// A null pointer becomes an absent value, which is different from an empty text.
std::optional<QString> txt(const char* s) { return s ? std::optional<QString>(QString::fromUtf8(s)) : std::nullopt; }

// The order differs from RecordActionFacts::of, which takes the instalment mark before the
// relations and extra texts. All three are optional texts, so a swap would still compile.
RecordActionFacts actionFacts(qint64 type, qint64 money = 100, const char* rel = nullptr, const char* extra = nullptr,
    const char* installment = nullptr)
{
    return RecordActionFacts::of(type, BigInt(money), txt(installment), txt(rel), txt(extra));
}

} // namespace

TEST(RecordActions, PlainRecordsByType)
{
    // The loop covers the whole type range, so a type added within it is expected to be locked
    // until it is listed here.
    for (int type = RecordType::kFirst; type <= RecordType::kLast; ++type) {
        SCOPED_TRACE(type);
        const bool expected = type == 0 || type == 1 || type == 2 || type == 3 || type == 9 || type == 16;
        EXPECT_EQ(isRecordEditable(actionFacts(type), false, false, false), expected);
        EXPECT_EQ(canDuplicateRecord(actionFacts(type), false, false), expected);
    }
}

TEST(RecordActions, LocksAndLinks)
{
    struct Case {
        const char* name;
        RecordActionFacts record;
        bool settlements, deposit, savings;
        bool editable, copyable;
    };
    // This settlement data locks the type 9 record against editing but leaves it free to be
    // copied.
    const char* settledExtra = R"({"adbi":{"advanceIncomeDate":5,"advanceMoney":"100"}})";
    // A usable origin id blocks both actions, while a blank one blocks editing alone. The
    // settlements flag matters for type 16 and is ignored for an expense, and an empty refund list
    // must not hide a reimbursement origin that follows it.
    const std::vector<Case> cases = {
        { "refund child", actionFacts(0, -100, R"({"lrefundi":{"rfobid":"p1"}})"), false, false, false, false, false },
        { "reimbursement origin behind empty refund links",
            actionFacts(0, 100, R"({"lrefundi":{"rfbinfo":[]},"lreimbursei":{"riobid":"p1"}})"), false, false, false, false, false },
        { "blank origin id", actionFacts(0, 100, R"({"lrefundi":{"rfobid":"  "}})"), false, false, false, false, true },
        { "advance with a settlement", actionFacts(16), true, false, false, false, true },
        { "advance without settlements", actionFacts(16), false, false, false, true, true },
        { "settled advance", actionFacts(9, 100, nullptr, settledExtra), false, false, false, false, true },
        { "settlement flag ignored on expense", actionFacts(0), true, false, false, true, true },
        { "settlement record", actionFacts(0, 100, nullptr, R"({"adbi_origin_id":"a9"})"), false, false, false, false, false },
        { "instalment generated", actionFacts(0, 100, nullptr, nullptr, "4-1"), false, false, false, false, false },
        { "fixed deposit", actionFacts(2), false, true, false, false, false },
        { "savings plan", actionFacts(2), false, false, true, false, false },
        { "positive balance adjustment", actionFacts(4, 300), false, false, false, false, false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(isRecordEditable(c.record, c.settlements, c.deposit, c.savings), c.editable);
        // Duplication takes no settlements flag, since a settled advance can still serve as a
        // template.
        EXPECT_EQ(canDuplicateRecord(c.record, c.deposit, c.savings), c.copyable);
    }
}

TEST(RecordActions, GeneratedFeeNeedsItsTransferId)
{
    // Type 12 and a non-empty transfer id are both required; the next three checks break one
    // condition at a time.
    EXPECT_TRUE(isGeneratedTransferFeeRecord(12, RecordRelations::parse(txt(R"({"ltfeei":{"tfobid":"t1"}})"))));
    EXPECT_FALSE(isGeneratedTransferFeeRecord(12, RecordRelations::parse(txt(R"({"ltfeei":{"tfobid":""}})"))));
    EXPECT_FALSE(isGeneratedTransferFeeRecord(12, RecordRelations::parse(std::nullopt)));
    EXPECT_FALSE(isGeneratedTransferFeeRecord(0, RecordRelations::parse(txt(R"({"ltfeei":{"tfobid":"t1"}})"))));
}

TEST(RecordActions, DamagedSideDataIsReported)
{
    // An array and a number are valid JSON but not objects. The failure comes while the facts are
    // built, before a rule can answer from damaged data.
    EXPECT_FAILURE(actionFacts(0, 100, "[1]"), corruptData, "账单关联信息格式损坏");
    EXPECT_FAILURE(actionFacts(0, 100, nullptr, "7"), corruptData, "账单附加信息格式损坏");
}
