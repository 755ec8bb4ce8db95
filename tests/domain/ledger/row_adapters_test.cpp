// The rules' readings of stored rows: a record (or a narrower row of record
// columns) as a ledger entry, a category as a meta or budget node, a periodic
// rule as its schedule.
#include "data/db/tables/record_category_table.h"
#include "data/db/tables/record_period_table.h"
#include "data/db/tables/record_table.h"
#include "domain/ledger/ledger_entry.h"
#include "domain/budget/budget_rules.h"
#include "domain/stats/category_stats.h"
#include "domain/periodic/periodic_records.h"

#include "core/failure.h"

#include <gtest/gtest.h>

using namespace zm;
using namespace zm::ledger;

namespace {

// Three amounts compete in this row: 10000 stored, 7143 as the snapshot's account amount, and a
// linked refund of 1000. They differ so that a test can tell which one a reading used. The failure
// test below starts from this row as well and replaces its two side columns.
db::LedgerRecord storedRecord()
{
    db::LedgerRecord record{};
    record.recordId = "r1";
    record.type = recordTypeCode(RecordType::expense);
    record.subType = ledger::RecordSubType::unset;
    record.moneyMinor = 10000;
    record.recordTime = 1700000000000;
    record.recordCatId = 11;
    record.fromAssetId = 4;
    record.toAssetId = 5;
    record.accountBookId = 1;
    record.remark = "午饭";
    record.discountMinor = BigInt(100);
    record.extraInfo = QStringLiteral(R"({"curr":{"sc":"USD","sm":"1000","ac":"CNY","am":"7143"},"loc":1})");
    record.relInfo = QStringLiteral(R"({"lrefundi":{"rfbinfo":[{"lbid":"x","lbm":"1000"}]}})");
    record.createDate = 5;
    return record;
}

// The columns a heavy query reads, under the record row's field names.
struct TrendColumns {
    // There are no columns here for sub type, from and to accounts or relations, so the adapter
    // has to supply their absent values itself. Fields are matched by name, so renaming one
    // changes what the adapter can find.
    qint64 type = 0;
    BigInt moneyMinor;
    qint64 recordTime = 0;
    qint64 assetId = -1;
    std::optional<QString> extraInfo;
};

} // namespace

TEST(RuleRowAdapters, StoredRecordMapsToOneLedgerEntry)
{
    const LedgerEntry e = ledgerEntryOf(storedRecord());
    EXPECT_EQ(e.recordId, "r1");
    EXPECT_EQ(e.recordCatId, 11);
    EXPECT_EQ(e.fromAssetId, 4);
    EXPECT_EQ(e.toAssetId, 5);
    EXPECT_EQ(e.remark, "午饭");
    // Stops the test before the dereference below if the snapshot was not read.
    ASSERT_TRUE(e.curr);
    EXPECT_EQ(e.curr->accountMinor, BigInt(7143));
    // The snapshot's account amount wins over the stored 10000.
    EXPECT_EQ(e.assetAmount(), 7143);
    ASSERT_TRUE(e.relations.refunds());
    EXPECT_EQ(e.createDate, 5);
    // The category amount starts from the account amount and takes off the linked refund: 7143 -
    // 1000 = 6143. The row's discount of 100 plays no part in this figure.
    EXPECT_EQ(stats::processCategoryEntry(e, true)->amountMinor, 7143 - 1000);

    TrendColumns narrow;
    narrow.type = recordTypeCode(RecordType::income);
    narrow.moneyMinor = 250;
    narrow.recordTime = 42;
    narrow.assetId = 3;
    // Source currency and source amount are enough for a snapshot; the account side may be
    // missing.
    narrow.extraInfo = QStringLiteral(R"({"curr":{"sc":"CNY","sm":"250"}})");
    const LedgerEntry n = ledgerEntryOf(narrow);
    EXPECT_EQ(n.type, RecordType::income);
    EXPECT_EQ(n.recordTime, 42);
    EXPECT_EQ(n.assetId, 3);
    // A column the row does not have reads as no account, not as id 0.
    EXPECT_EQ(n.fromAssetId, kNoAccount);
    EXPECT_EQ(n.subType, ledger::RecordSubType::unset);
    ASSERT_TRUE(n.curr);
    EXPECT_EQ(n.curr->sourceMinor, 250);
    EXPECT_TRUE(n.relations.raw().empty());
}

// Reads each damaged row twice: by default it must raise a failure, and with BadSideData::ignore
// it must give an entry without the side data.
TEST(RuleRowAdapters, UnreadableSideColumnsFailOrReadAsAbsent)
{
    struct Case {
        const char* extraInfo;
        const char* relInfo;
        const char* message;
    };
    // Each case damages one column and leaves the other null, so the message shows which column
    // was refused.
    const Case cases[] = {
        {nullptr, "[1]", "账单关联信息格式损坏"},
        {"not json", nullptr, "账单附加信息格式损坏"},
        {R"({"curr":"USD"})", nullptr, "账单附加信息格式损坏"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        db::LedgerRecord record = storedRecord();
        record.extraInfo = c.extraInfo ? std::optional(QString::fromUtf8(c.extraInfo)) : std::nullopt;
        record.relInfo = c.relInfo ? std::optional(QString::fromUtf8(c.relInfo)) : std::nullopt;
        try {
            ledgerEntryOf(record);
            // Reached only when nothing was thrown; the catch below does not intercept it.
            ADD_FAILURE() << "expected a failure";
        } catch (const Failure& f) {
            EXPECT_EQ(f.code(), FailureCode::corruptData);
            EXPECT_EQ(f.message(), c.message);
        }
        // Ignoring bad side data drops only the snapshot and the links. The plain columns survive,
        // so the amount is still the stored 10000.
        const LedgerEntry lenient = ledgerEntryOf(record, BadSideData::ignore);
        EXPECT_FALSE(lenient.curr);
        EXPECT_FALSE(lenient.relations.refunds());
        EXPECT_EQ(lenient.moneyMinor, 10000);
    }
}

TEST(RuleRowAdapters, CategoryAndPeriodRows)
{
    db::RecordCategory category{};
    category.id = 11;
    category.name = "午餐";
    category.icon = "lunch";
    category.type = 0;
    category.sort = 3;
    category.parentCatId = 1;
    const stats::CategoryMeta meta = stats::categoryMetaOf(category);
    EXPECT_EQ(meta.parentId, 1);
    // The parent id of 1 makes this a child category.
    EXPECT_FALSE(meta.isParent());
    EXPECT_EQ(meta.sort, 3);
    const budget::BudgetCategoryNode node = budget::budgetCategoryNodeOf(category);
    EXPECT_EQ(node.id, 11);
    EXPECT_EQ(node.parentId, 1);

    db::RecordPeriod rule{};
    rule.periodType = 2;
    rule.periodTypeDate = R"(["31"])";
    rule.frequency = 1;
    rule.periodStartDate = periodic::CalendarDate(2024, 1, 1).startOfDayMs();
    // An end date of -1 does not end the schedule: a next due date is still computed below.
    rule.periodEndDate = -1;
    rule.lastAddDate = periodic::CalendarDate(2024, 1, 31).startOfDayMs();
    rule.periodAddTimes = 1;
    rule.state = 0;
    const periodic::PeriodScheduleSpec spec = periodic::scheduleSpecOf(rule);
    EXPECT_EQ(spec.periodAddTimes, 1);
    // The rule asks for day 31 and was last added on 31 January. February 2024 has no such day, so
    // the due date falls on its last day, the 29th of a leap year.
    EXPECT_EQ(periodic::computeNextDueDate(spec), periodic::CalendarDate(2024, 2, 29));
}
