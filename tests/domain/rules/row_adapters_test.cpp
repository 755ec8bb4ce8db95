// The rules' readings of stored rows: a record as a statistics entry, a
// category as a meta or budget node, a periodic rule as its schedule.
#include "data/db/tables/record_category_table.h"
#include "data/db/tables/record_period_table.h"
#include "data/db/tables/record_table.h"
#include "domain/rules/budget_rules.h"
#include "domain/rules/category_stats.h"
#include "domain/rules/periodic_records.h"

#include "core/failure.h"

#include <gtest/gtest.h>

using namespace zm;

// Copies stored rows into the values the rules compute with, then runs a rule on the entry and on
// the schedule, so that a field lost in the copy shows up as a wrong amount or date. One record,
// one category and one periodic rule are filled in by hand and read in turn. The record is reused
// with damaged relation data to check the refusal.
TEST(RuleRowAdapters, RecordCategoryAndPeriodRows)
{
    db::LedgerRecord record {};
    record.recordId = "r1";
    record.type = 0;
    record.subType = -1;
    record.moneyMinor = 10000;
    record.recordTime = 1700000000000;
    record.recordCatId = 11;
    record.accountBookId = 1;
    record.remark = "午饭";
    record.discountMinor = BigInt(100);
    record.extraInfo = QStringLiteral(R"({"curr":{"sc":"USD","sm":"1000","ac":"CNY","am":"7143"},"loc":1})");
    record.relInfo = QStringLiteral(R"({"lrefundi":{"rfbinfo":[{"lbid":"x","lbm":"1000"}]}})");
    record.createDate = 5;
    const CategoryStatEntry e = categoryStatEntryOfRecord(record);
    EXPECT_EQ(e.recordId, "r1");
    EXPECT_EQ(e.recordCatId, 11);
    ASSERT_TRUE(e.currency);
    EXPECT_EQ(e.currency->am, BigInt(7143));
    ASSERT_TRUE(e.relations.refunds());
    EXPECT_EQ(e.createDate, 5);
    // Expected 6143: the am figure 7143 less the refunded lbm 1000. Neither moneyMinor 10000 nor
    // discountMinor 100 enters the result.
    EXPECT_EQ(processCategoryEntry(e, true)->amountMinor, 7143 - 1000);

    // Valid JSON, but an array where an object is needed, so the reading must fail instead of
    // treating the record as one without relations.
    record.relInfo = QStringLiteral("[1]");
    try {
        categoryStatEntryOfRecord(record);
        ADD_FAILURE();
    } catch (const Failure& f) {
        EXPECT_EQ(f.code(), FailureCode::corruptData);
        EXPECT_EQ(f.message(), "账单关联信息格式损坏");
    }

    db::RecordCategory category {};
    category.id = 11;
    category.name = "午餐";
    category.icon = "lunch";
    category.type = 0;
    category.sort = 3;
    category.parentCatId = 1;
    const CategoryMeta meta = categoryMetaOf(category);
    EXPECT_EQ(meta.parentId, 1);
    EXPECT_FALSE(meta.isParent());
    EXPECT_EQ(meta.sort, 3);
    const BudgetCategoryNode node = budgetCategoryNodeOf(category);
    EXPECT_EQ(node.id, 11);
    EXPECT_EQ(node.parentId, 1);

    db::RecordPeriod rule {};
    rule.periodType = 2;
    rule.periodTypeDate = R"(["31"])";
    rule.frequency = 1;
    rule.periodStartDate = CalendarDate(2024, 1, 1).startOfDayMs();
    rule.periodEndDate = -1;
    rule.lastAddDate = CalendarDate(2024, 1, 31).startOfDayMs();
    rule.periodAddTimes = 1;
    rule.state = 0;
    const PeriodScheduleSpec spec = scheduleSpecOf(rule);
    EXPECT_EQ(spec.periodAddTimes, 1);
    // Day 31 does not exist in February, so the date after 31 January 2024 clamps to the leap day.
    EXPECT_EQ(computeNextDueDate(spec), CalendarDate(2024, 2, 29));
}
