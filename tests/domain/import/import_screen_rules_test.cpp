/*
 * Compares exact strings and values from the plain functions behind the import, export and batch
 * record screens. Inputs are built inside each test, so nothing carries over from one test to the
 * next. The export form is the one value that changes along the way: it passes through successive
 * start and end edits before a draft is made from it, so the order of those lines matters. The
 * expected texts are literal, so a change of wording has to be made here as well.
 */
#include "domain/import/import_screen_rules.h"

#include "support/local_time.h"

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::imports;

TEST(ImportScreenRulesTest, TabsFailedRowsAndMessages)
{
    EXPECT_EQ(clampImportTab(7), 2);
    EXPECT_EQ(clampImportTab(-3), 0);
    EXPECT_EQ(clampImportTab(std::nullopt), 0);
    EXPECT_EQ(clampImportTab(1), 1);

    // 120 failures are more than the list shows: 50 lines are kept and one closing line counts the
    // rest, 120 - 50 = 70, which makes 51 lines.
    QList<ImportFailItem> failed;
    for (int i = 0; i < 120; ++i)
        failed.append(ImportFailItem{i < 100 ? 1 : 2, i + 2, QStringLiteral("无法识别的账单金额")});
    const QStringList lines = failedRowLines(failed);
    ASSERT_EQ(lines.size(), 51);
    EXPECT_EQ(lines.first(), QStringLiteral("第 2 行：无法识别的账单金额"));
    EXPECT_EQ(lines.last(), QStringLiteral("其余 70 条失败记录已省略…"));
    // Sheet 1 gets no sheet prefix, as the first line above shows, while a later sheet is named in
    // front of the row number.
    EXPECT_EQ(failedRowLines({ImportFailItem{3, 4, QStringLiteral("x")}}),
              QStringList{QStringLiteral("工作表 3 第 4 行：x")});
    // Exactly 50 failures fit, so no closing line about omitted rows is added.
    EXPECT_EQ(failedRowLines(failed.mid(0, 50)).size(), 50);

    EXPECT_EQ(importSuccessMessage(3, 0, 2), QStringLiteral("成功导入 3 笔账单（新建账户 2 个）"));
    EXPECT_EQ(importSuccessMessage(3, 1, 2), QStringLiteral("成功导入 3 笔账单（新建账本 1 个，新建账户 2 个）"));
    EXPECT_EQ(importSuccessMessage(3, 0, 0), QStringLiteral("成功导入 3 笔账单"));
    EXPECT_EQ(duplicateHintText(0), QString());
    EXPECT_TRUE(duplicateHintText(2).startsWith(QStringLiteral("提示：检测到 2 条")));
    EXPECT_EQ(unmatchedAccountsText({QStringLiteral("现金"), QStringLiteral("储蓄卡")}, false)
                  .section(QLatin1Char('\n'), 0, 0),
              QStringLiteral("未匹配账户：现金、储蓄卡"));
    // A file whose accounts all exist shows no banner, whichever the switch.
    EXPECT_EQ(unmatchedAccountsText({}, false), QString());
    EXPECT_EQ(unmatchedAccountsText({}, true), QString());

    // The preview's key makes a new pick a new command; the rest is the Part's list.
    EXPECT_NE(importCommitIdPayload("a.csv", "模板 v3", 3, 3, 1, true, true, "k1"),
              importCommitIdPayload("a.csv", "模板 v3", 3, 3, 1, true, true, "k2"));
    EXPECT_EQ(importCommitIdPayload("a.csv", "模板 v3", 3, 2, 1, false, true, "k").dump(),
              R"(["a.csv","模板 v3",3,2,1,false,true,"k"])");
}

TEST(ImportScreenRulesTest, TheExportRangeKeepsItsOrderAndBounds)
{
    // The zone is set before any local time is worked out, because the expected bounds below are
    // local midnights turned into milliseconds.
    ScopedTimeZone zone("Asia/Shanghai");
    ExportRangeForm form = initialExportForm(QDate(2026, 3, 18));
    EXPECT_EQ(form.start, QDate(2026, 3, 1));
    EXPECT_EQ(form.end, QDate(2026, 3, 18));
    // The form already holds two dates, yet the draft carries no bounds while the date filter is
    // off.
    EXPECT_EQ(draftOf(form), (ExportDraft{std::nullopt, std::nullopt, std::nullopt, true, true}));

    form = withExportEnd(form, QDate(2026, 2, 10)); // before the start: the start moves
    EXPECT_EQ(form.start, QDate(2026, 2, 10));
    form = withExportStart(form, QDate(2026, 2, 20)); // after the end: the end moves
    EXPECT_EQ(form.end, QDate(2026, 2, 20));

    form.dateFilter = true;
    form.bookId = 3;
    form.utf8 = false;
    form.includeCurrency = false;
    const ExportDraft d = draftOf(form);
    EXPECT_EQ(d.bookId, 3);
    EXPECT_EQ(d.startMs, localMs(2026, 2, 20));
    // The end day is included up to its last millisecond, so a record late on 20 February still
    // falls in the range.
    EXPECT_EQ(d.endMs, localMs(2026, 2, 20, 23, 59, 59, 999));
    EXPECT_FALSE(d.utf8WithBom);
    EXPECT_FALSE(d.includeCurrency);
}

TEST(ImportScreenRulesTest, BatchRecordRows)
{
    auto row = [](int type, qint64 minor, qint64 sub = -1) {
        BatchRecordRow r;
        r.type = type;
        r.moneyMinor = minor;
        r.subType = sub;
        r.categoryName = QStringLiteral("餐饮");
        return r;
    };
    // The sign follows type and amount together: type 0 with 1230 reads -12.30, but with -500 it
    // becomes a refund of +5.00. Type 10 also depends on the subtype, and the unknown type 42
    // falls back to a general title and an unsigned amount.
    const struct {
        BatchRecordRow row;
        const char16_t* title;
        const char16_t* amount;
    } cases[] = {
        {row(0, 1230), u"支出 · 餐饮", u"-12.30"},
        {row(0, -500), u"退款 · 餐饮", u"+5.00"},
        {row(1, -500), u"退款 · 餐饮", u"-5.00"},
        {row(4, 0), u"余额变更 · 餐饮", u"0.00"},
        {row(4, -300), u"余额变更 · 餐饮", u"-3.00"},
        {row(4, 300), u"余额变更 · 餐饮", u"+3.00"},
        {row(2, 100), u"转账", u"1.00"},
        {row(12, 150, 0), u"手续费", u"-1.50"},
        {row(10, 100, 1), u"借贷利息 · 餐饮", u"+1.00"},
        {row(10, 100, 5), u"借贷利息 · 餐饮", u"1.00"},
        {row(17, 100), u"定存收益 · 餐饮", u"+1.00"},
        {row(42, 100), u"账单 · 餐饮", u"1.00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(batchRecordTitle(c.row), QString::fromUtf16(c.title)) << c.row.type;
        EXPECT_EQ(batchRecordAmountText(c.row), QString::fromUtf16(c.amount)) << c.row.type;
    }
    // A negative expense inside an instalment keeps the expense title instead of turning into a
    // refund.
    BatchRecordRow instalment = row(0, -500);
    instalment.inInstalment = true;
    EXPECT_EQ(batchRecordTitle(instalment), QStringLiteral("支出 · 餐饮"));
    BatchRecordRow plain = row(0, 100);
    plain.categoryName.reset();
    EXPECT_EQ(batchRecordTitle(plain), QStringLiteral("支出 · 未分类"));

    // A transfer names both sides, with a placeholder for each missing one. The loan below drops a
    // missing side, and shows the no-account text only when both are absent.
    BatchRecordRow transfer = row(2, 100);
    EXPECT_EQ(batchAccountSummary(transfer), QStringLiteral("未指定账户 -> 未指定账户"));
    transfer.fromAccountName = QStringLiteral("现金");
    EXPECT_EQ(batchAccountSummary(transfer), QStringLiteral("现金 -> 未指定账户"));
    BatchRecordRow loan = row(5, 100);
    EXPECT_EQ(batchAccountSummary(loan), QStringLiteral("不选账户"));
    loan.toAccountName = QStringLiteral("借款");
    EXPECT_EQ(batchAccountSummary(loan), QStringLiteral("借款"));
    loan.fromAccountName = QStringLiteral("现金");
    EXPECT_EQ(batchAccountSummary(loan), QStringLiteral("现金 -> 借款"));
    BatchRecordRow reimbursable = row(3, 100);
    reimbursable.accountName = QStringLiteral("工资卡");
    EXPECT_EQ(batchAccountSummary(reimbursable), QStringLiteral("工资卡"));
    EXPECT_EQ(batchAccountSummary(row(0, 1)), QStringLiteral("不选账户"));

    EXPECT_EQ(batchSummaryLine(3, 3, 0), QStringLiteral("共识别 3 行 · 现存 3 笔账单 · 新建分类 0 个"));
    EXPECT_TRUE(undoBatchConfirmText(QStringLiteral("模板 v3"), 2)
                    .startsWith(QStringLiteral("将删除「模板 v3」批次现存的 2 笔账单")));
}

} // namespace zm::test
