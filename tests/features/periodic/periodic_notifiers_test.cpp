// The periodic screens' own rules: the editor's amount and end-value
// checks and its yearly list, the rule card's menu, next date and account
// issue, the manual catch-up messages and the history summary.
#include "domain/ledger/record_labels.h"
#include "domain/stats/category_stats.h"
#include "features/periodic/periodic_editor_notifier.h"
#include "features/periodic/periodic_history_notifier.h"
#include "features/periodic/periodic_list_notifier.h"
#include "support/failure_expect.h"
#include "support/local_time.h"

#include <gtest/gtest.h>

namespace zm::test {
using namespace zm::periodic;
namespace {

// Runs parsePeriodicMoney over its edges. A point may lack digits on one side but not on both,
// outer spaces are ignored, and the upper limit itself is accepted while one hundredth more is
// refused. Empty text gives 0 when zero is allowed and its own message otherwise.
TEST(PeriodicEditorRules, amountTextsParseOrFailWithTheirMessages)
{
    struct Case {
        QString text;
        bool allowZero;
        // In minor units, so 12.34 is 1234. A negative value marks a case that must fail, and the
        // message is compared for those cases alone.
        qint64 minor; // -1: fails
        QString message;
    };
    const std::vector<Case> cases{
        {QStringLiteral("12."), false, 1200, {}},
        {QStringLiteral(".5"), false, 50, {}},
        {QStringLiteral(" 12.34 "), false, 1234, {}},
        {QStringLiteral("88888888888.00"), false, 8888888888800, {}},
        {QString(), true, 0, {}},
        {QStringLiteral("."), false, -1, QStringLiteral("请输入十进制金额")},
        {QStringLiteral("0"), false, -1, QStringLiteral("金额须大于 0")},
        {QStringLiteral("88888888888.01"), false, -1, QStringLiteral("金额不能超过 88888888888.00")},
        {QString(), false, -1, QStringLiteral("请输入金额")},
        {QStringLiteral("1a"), false, -1, QStringLiteral("请输入十进制金额")},
    };
    for (const Case& c : cases) {
        // Adds the tried text to failures raised inside expectFailure too.
        SCOPED_TRACE(c.text.toStdString());
        if (c.minor >= 0)
            EXPECT_EQ(parsePeriodicMoney(c.text, c.allowZero).units(), c.minor);
        else
            expectFailure([&] { parsePeriodicMoney(c.text, c.allowZero); }, FailureCode::validation, c.message);
    }
}

// In each mode the other inputs are left unread or empty, so the result must follow from the mode:
// never ignores the text x, count ignores the missing date, and date ignores the missing text.
TEST(PeriodicEditorRules, endValueFollowsTheModeAndItsChecks)
{
    // Summer time begins in Berlin on 2024-03-31, so the accepted end date is a day of 23 hours. A
    // date conversion that assumed 24-hour days or a fixed offset could slip around it.
    ScopedTimeZone zone("Europe/Berlin");
    const CalendarDate start(2024, 3, 30);
    EXPECT_EQ(resolvePeriodicEndValue(PeriodEndMode::never, QStringLiteral("x"), std::nullopt, start), -1);
    EXPECT_EQ(resolvePeriodicEndValue(PeriodEndMode::count, QStringLiteral(" 366 "), std::nullopt, start), 366);
    // One below the range, one above it, and no number at all share one message.
    for (const QString& bad : {QStringLiteral("0"), QStringLiteral("367"), QString()})
        expectFailure([&] { resolvePeriodicEndValue(PeriodEndMode::count, bad, std::nullopt, start); },
                      FailureCode::validation, QStringLiteral("重复次数须在 1–366 之间"));
    expectFailure([&] { resolvePeriodicEndValue(PeriodEndMode::date, {}, std::nullopt, start); },
                  FailureCode::validation, QStringLiteral("请选择截止日期"));
    expectFailure([&] { resolvePeriodicEndValue(PeriodEndMode::date, {}, CalendarDate(2024, 3, 29), start); },
                  FailureCode::validation, QStringLiteral("截止日期不能早于开始日期"));
    EXPECT_EQ(resolvePeriodicEndValue(PeriodEndMode::date, {}, CalendarDate(2024, 3, 31), start), localMs(2024, 3, 31));
}

// Tokens are month and day padded to two digits, so plain text order is also calendar order. The
// second 02-29 must not add an entry, and the result is the same however the dates were entered.
TEST(PeriodicEditorRules, yearlyDatesStayDistinctAndSorted)
{
    QStringList list{QStringLiteral("12-25")};
    list = addYearlyToken(list, QStringLiteral("03-01"));
    list = addYearlyToken(list, QStringLiteral("02-29"));
    list = addYearlyToken(list, QStringLiteral("02-29"));
    EXPECT_EQ(list, (QStringList{QStringLiteral("02-29"), QStringLiteral("03-01"), QStringLiteral("12-25")}));
}

// A rule starting on 2024-06-01 without an end. In the card test type 0 shows as an expense, 1 as
// income and 2 as a transfer, while state 0 is active, 1 ended and 2 paused. An account of -1
// means none.
db::RecordPeriod periodicRule(qint64 id, qint64 type, qint64 state, qint64 asset, qint64 asset2 = -1)
{
    db::RecordPeriod r{};
    r.id = id;
    r.recordType = type;
    r.moneyMinor = 1250;
    r.feeMinor = 0;
    r.catId = 7;
    r.assetId = asset;
    r.assetId2 = asset2;
    r.bookId = 1;
    r.state = state;
    r.periodType = 0;
    r.periodTypeDate = QStringLiteral("[]");
    r.periodStartDate = localMs(2024, 6, 1);
    r.periodEndDate = -1;
    r.frequency = 1;
    // No entry has been made yet, so the next date of an active rule is its start.
    r.lastAddDate = -1;
    return r;
}

// Status 0 raises no issue on a card; status 2 gives the hidden or archived one.
db::Asset periodicAccount(qint64 id, qint64 status)
{
    db::Asset a{};
    a.id = id;
    a.name = QStringLiteral("账户%1").arg(id);
    a.status = status;
    return a;
}

// Keeps the menu's order, so the comparisons check the order of the entries as well as their
// presence.
QStringList menuValues(const periodic::PeriodicCard& card)
{
    QStringList out;
    for (const ui::OptionValue& v : card.menu)
        out << v.value.toString();
    return out;
}

// The state decides the menu and the next date, the type decides the sign and title, and the
// linked accounts decide the issue.
TEST(PeriodicListRules, cardMenuNextDateAndIssueFollowTheRuleState)
{
    ScopedTimeZone zone("Europe/Berlin");
    // Account 1 is usable and account 2 is not; 99, used below, is in neither list and therefore
    // counts as deleted.
    const std::vector<db::Asset> assets{periodicAccount(1, 0), periodicAccount(2, 2)};
    std::vector<ledger::LabelAccount> labels;
    for (const db::Asset& a : assets)
        labels.push_back(ledger::labelAccountOf(a));
    const std::vector<stats::CategoryMeta> cats{stats::CategoryMeta{7, QStringLiteral("房租"), {}, 0, -1, 0}};
    const auto card = [&](const db::RecordPeriod& r) { return periodicCardOf(r, cats, labels, assets, {}); };

    const periodic::PeriodicCard active = card(periodicRule(1, 0, 0, 1));
    EXPECT_EQ(menuValues(active), (QStringList{"history", "edit", "pause", "delete"}));
    EXPECT_EQ(active.title, QStringLiteral("房租"));
    EXPECT_EQ(active.amount, QStringLiteral("-¥12.50"));
    EXPECT_EQ(active.next, QStringLiteral("下次: 2024-06-01"));
    EXPECT_EQ(active.issue, QString());

    // Pausing swaps the pause entry for resume and removes the next date. An ended rule offers
    // neither entry.
    const periodic::PeriodicCard paused = card(periodicRule(2, 0, 2, 1));
    EXPECT_EQ(menuValues(paused), (QStringList{"history", "edit", "resume", "delete"}));
    EXPECT_EQ(paused.next, QString());
    const periodic::PeriodicCard ended = card(periodicRule(3, 1, 1, 1));
    EXPECT_EQ(menuValues(ended), (QStringList{"history", "edit", "delete"}));
    EXPECT_EQ(ended.next, QString());
    EXPECT_EQ(ended.amount, QStringLiteral("+¥12.50"));

    // The source account 1 is fine in this and the next case, so the issue can come just from the
    // second account.
    EXPECT_EQ(card(periodicRule(4, 2, 0, 1, 99)).issue, QStringLiteral("关联账户已删除，暂停补记"));
    EXPECT_EQ(card(periodicRule(5, 2, 0, 1, 2)).issue, QStringLiteral("关联账户已隐藏或归档，暂停补记"));
    // No account was chosen, which must not be mistaken for a deleted one.
    EXPECT_EQ(card(periodicRule(6, 0, 0, -1)).issue, QString());
    // The rule still carries category 7, but a transfer is titled as a transfer and not by its
    // category.
    EXPECT_EQ(card(periodicRule(7, 2, 0, 1, 2)).title, QStringLiteral("转账"));
}

// The catch-up message depends on what the result holds: nothing, generated ids or skipped rules,
// with their number filled in.
TEST(PeriodicListRules, catchUpMessagesAndHistorySummary)
{
    CatchUpResult none;
    EXPECT_EQ(periodicCatchUpMessage(none), QStringLiteral("暂无需要补记的到期账单"));
    CatchUpResult made;
    made.generatedIds = {QStringLiteral("a"), QStringLiteral("b")};
    EXPECT_EQ(periodicCatchUpMessage(made), QStringLiteral("已自动补记 2 笔到期周期账单"));
    CatchUpResult skipped;
    // The reason given here does not appear in the expected message, which names the number of
    // skipped rules and a general cause.
    skipped.skipped.push_back(SkippedPeriodRule{1, QStringLiteral("外币汇率未配置或无效")});
    EXPECT_EQ(periodicCatchUpMessage(skipped), QStringLiteral("有 1 条到期规则因账户或汇率不可用已跳过"));

    // An empty rule means that it was deleted; its history count of 3 is still shown.
    EXPECT_EQ(periodicHistorySummary(std::nullopt, 3), QStringLiteral("规则已删除 · 历史保留 3 笔记录"));
    // Just the ending is compared, so the description of the rule in front of it can change
    // without breaking this check.
    EXPECT_TRUE(periodicHistorySummary(periodicRule(1, 0, 0, 1), 2).endsWith(QStringLiteral(" · 共生成 2 笔记录")));
}

} // namespace
} // namespace zm::test
