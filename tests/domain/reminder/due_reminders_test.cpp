/*
 * Checks which one-off notifications come out of deposits, loans, credit cards and periodic rules,
 * with their texts, routes, fire times and ids. The helpers build minimal accounts and records,
 * and compute passes them with a fixed "now" to computeDueScheduledReminders, so no result depends
 * on the real clock. The order of the list is part of what is checked, since entries are read by
 * position. Separate tests cover the id hash, the way equal ids are told apart, and the cut to a
 * platform's limit of pending notifications.
 */
#include "domain/reminder/due_reminders.h"

#include "support/local_time.h"

#include <gtest/gtest.h>

#include <QHash>

using namespace zm;
using namespace zm::reminder;
using zm::test::localDt;
using zm::test::localMs;

namespace {

// The mode is the number of days of advance notice: 3 and 1 each add a reminder before the due
// day, 0 leaves the due day alone. Minute 540 is 09:00. Periodic reminders are off unless a test
// asks for them.
DueReminderSettings settingsOf(int mode, int minuteOfDay = 540, bool credit = true, bool deposit = true,
                               bool debt = true, bool periodic = false)
{
    DueReminderSettings s;
    s.creditRepayEnabled = credit;
    s.fixedDepositEnabled = deposit;
    s.debtDueEnabled = debt;
    s.periodicEnabled = periodic;
    s.remindMinuteOfDay = minuteOfDay;
    s.advanceDaysMode = mode;
    return s;
}

// The deposit is an entry in a JSON array on the host account. Its amount is text in minor units,
// so "1000000" is shown as 10000.00. The income key is left out altogether when no id is given,
// rather than written as an empty value.
DueReminderAssetInput depositHost(qint64 id, qint64 dueMs, int status = 0, const char* incomeId = nullptr)
{
    DueReminderAssetInput a;
    a.id = id;
    a.name = QStringLiteral("工资卡");
    a.type = 1;
    a.currency = QStringLiteral("CNY");
    QString item = QStringLiteral(R"({"money_minor":"1000000","due_date":%1,"status":%2%3})")
                       .arg(dueMs)
                       .arg(status)
                       .arg(incomeId ? QStringLiteral(R"(,"income_record_id":"%1")").arg(incomeId) : QString());
    a.fixedDepositInfo = QLatin1Char('[') + item + QLatin1Char(']');
    return a;
}

// Subtype 99 gives the texts for money lent and 100 those for money borrowed. The principal can
// come from the balance or from the position list; LoanTexts covers both.
DueReminderAssetInput loan(qint64 id, qint64 subType, qint64 balance, std::optional<QString> currency, qint64 endMs,
                           const QString& positions = QStringLiteral("[]"))
{
    DueReminderAssetInput a;
    a.id = id;
    a.name = QStringLiteral("阿明");
    a.type = 4;
    a.subType = subType;
    a.balance = balance;
    a.currency = std::move(currency);
    a.loanInfo = QStringLiteral(R"({"sv":2,"startDate":0,"endDate":%1,"s":false,"cp":%2})").arg(endMs).arg(positions);
    return a;
}

// The balance is negative for a debt. Bill day 10 and repayment day 20 make the statement closing
// on 10 March fall due on 20 March.
DueReminderAssetInput creditCard(qint64 id, qint64 balance)
{
    DueReminderAssetInput a;
    a.id = id;
    a.name = QStringLiteral("招行信用卡");
    a.type = 6;
    a.balance = balance;
    a.creditInfo = QStringLiteral(R"({"bill_day":10,"bill_day_count":true,"repayment_day":20})");
    return a;
}

DueReminderRecordInput expense(QString id, qint64 time, qint64 minor, qint64 asset)
{
    DueReminderRecordInput r;
    r.recordId = std::move(id);
    r.recordTime = time;
    r.type = 0;
    r.moneyMinor = minor;
    r.assetId = asset;
    return r;
}

// Puts now and the settings ahead of the two privacy arguments, so that tests which hide nothing
// can leave those out.
std::vector<ScheduledReminder> compute(const DueReminderInputs& in, const QDateTime& now, const DueReminderSettings& s,
                                       const QSet<qint64>& hidden = {}, bool hideAll = false)
{
    return computeDueScheduledReminders(in, hidden, hideAll, now, s);
}

} // namespace

TEST(DueReminders, AllSwitchesOffReadNothing)
{
    DueReminderInputs in;
    in.assets.push_back(creditCard(7, -50000));
    // A link list of the wrong type would fail if it were read.
    auto bad = expense("x", localMs(2025, 2, 20), 100, 7);
    bad.relInfo = QStringLiteral(R"({"lrefundi":{"rfbinfo":5}})");
    in.records.push_back(bad);
    // With its switch on, this card would have a statement: it is in debt and the record falls in
    // the cycle that closed on 10 March.
    EXPECT_TRUE(compute(in, localDt(2025, 3, 15, 8), settingsOf(3, 540, false, false, false, false)).empty());
}

TEST(DueReminders, DepositOffsetsAndTheInstantOfNow)
{
    DueReminderInputs in;
    in.assets.push_back(depositHost(3, localMs(2025, 3, 5, 10)));
    // The deposit ends at 10:00 but the reminders fire at 09:00: the date comes from the deposit
    // and the time of day from the settings. At 08:00 on 2 March the three-day notice is still an
    // hour ahead, so both entries are present.
    const auto list = compute(in, localDt(2025, 3, 2, 8), settingsOf(3));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].fireAtEpochMs, localMs(2025, 3, 2, 9));
    EXPECT_EQ(list[0].title, "工资卡 定期存款到期提醒");
    EXPECT_EQ(list[0].body, "本金 ¥10000.00 将于 03-05 到期（剩 3 天），点击查看");
    EXPECT_EQ(list[0].route, "/deposits?assetId=3");
    EXPECT_EQ(list[1].fireAtEpochMs, localMs(2025, 3, 5, 9));
    EXPECT_EQ(list[1].title, "工资卡 定期存款今日到期");
    EXPECT_EQ(list[1].body, "本金 ¥10000.00 今日（03-05）到期，点击前往处理");
    EXPECT_EQ(list[1].kind, "once");
    EXPECT_EQ(list[1].year, 2025);
    EXPECT_EQ(list[1].day, 5);
    // At 09:00:00.000 on the due day the on-day reminder is not after now.
    EXPECT_TRUE(compute(in, localDt(2025, 3, 5, 9), settingsOf(3)).empty());
    // One millisecond before nine the due-day reminder is still in the future, while the one for 2
    // March is past and dropped.
    EXPECT_EQ(compute(in, localDt(2025, 3, 5, 8, 59, 59, 999), settingsOf(3)).size(), 1u);
}

TEST(DueReminders, SettledOrPaidDepositsGiveNothing)
{
    DueReminderInputs in;
    // Three separate reasons to skip a deposit: status 1, an income record already linked, and a
    // due date of 0. The counts must leave out the same three.
    in.assets.push_back(depositHost(3, localMs(2025, 3, 5, 10), 1));
    in.assets.push_back(depositHost(4, localMs(2025, 3, 5, 10), 0, "r1"));
    in.assets.push_back(depositHost(5, 0));
    EXPECT_TRUE(compute(in, localDt(2025, 3, 2, 8), settingsOf(3)).empty());
    EXPECT_EQ(computeDueReminderCounts(in, localDt(2025, 3, 2, 8)).fixedDepositCount, 0);
}

TEST(DueReminders, HorizonEndsOnTheSixtiethDay)
{
    const QDateTime now = localDt(2025, 1, 1, 10);
    // Sixty days after 1 January 2025 is 2 March. At 23:59 that reminder is more than 60 times 24
    // hours away from 10:00 today and is still kept, so the limit counts calendar days, not
    // elapsed hours. Mode 0 makes one reminder per deposit, hence 1 or 0.
    for (const auto& [days, kept] : {std::pair{60, true}, std::pair{61, false}}) {
        DueReminderInputs in;
        in.assets.push_back(depositHost(3, QDateTime(now.date().addDays(days), QTime(8, 0)).toMSecsSinceEpoch()));
        EXPECT_EQ(compute(in, now, settingsOf(0, 23 * 60 + 59)).size(), kept ? 1u : 0u) << days;
    }
}

TEST(DueReminders, DaylightSavingDayKeepsTheWallClockTime)
{
    zm::test::ScopedTimeZone tz("America/New_York");
    DueReminderInputs in;
    in.assets.push_back(depositHost(3, localMs(2025, 3, 9, 12)));
    const auto list = compute(in, localDt(2025, 3, 1, 8), settingsOf(1));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].fireAtEpochMs, localMs(2025, 3, 8, 9));
    EXPECT_EQ(list[1].fireAtEpochMs, localMs(2025, 3, 9, 9));
    // The clocks skip an hour early on 9 March, so two reminders at 09:00 on neighbouring days are
    // 23 hours apart.
    EXPECT_EQ(list[1].fireAtEpochMs.value() - list[0].fireAtEpochMs.value(), 23 * 3600 * 1000LL);
}

TEST(DueReminders, LoanTexts)
{
    const qint64 end = localMs(2025, 3, 5, 12);
    const QDateTime now = localDt(2025, 3, 1, 10);
    struct Case {
        const char* name;
        DueReminderAssetInput account;
        bool hidden;
        QString title;
        QString body;
    };
    // The first body takes 12345 from the balance and shows HK$123.45. For the borrowed loans the
    // balance is 0 and no currency is set, so the amount comes from "pb": 500 in USD reads $5.00,
    // while 500 and 100 in two currencies are added to 600 and shown under ¥. Hiding the account
    // removes the amount from the body but leaves the title as it was.
    const Case cases[] = {
        {"lent HKD", loan(9, 99, 12345, QStringLiteral("HKD"), end), false, "阿明 借出收款到期提醒",
         "待收本金 HK$123.45 将于 03-05 到期（剩 1 天），点击查看"},
        {"hidden account", loan(9, 99, 12345, QStringLiteral("HKD"), end), true, "阿明 借出收款到期提醒",
         "距离借贷约定到期日（03-05）还有 1 天，点击查看详情"},
        {"borrowed, one position in USD", loan(9, 100, 0, std::nullopt, end, R"([{"cc":"USD","pb":"500","tp":"500"}])"),
         false, "阿明 借入还款到期提醒", "待还本金 $5.00 将于 03-05 到期（剩 1 天），点击查看"},
        {"positions in two currencies",
         loan(9, 100, 0, std::nullopt, end, R"([{"cc":"USD","pb":"500"},{"cc":"EUR","pb":"100"}])"), false,
         "阿明 借入还款到期提醒", "待还本金 ¥6.00 将于 03-05 到期（剩 1 天），点击查看"},
    };
    for (const Case& c : cases) {
        DueReminderInputs in;
        in.assets.push_back(c.account);
        // Mode 1 gives a notice on 4 March and one on 5 March. The texts in the table belong to
        // the earlier one.
        const auto list = compute(in, now, settingsOf(1), c.hidden ? QSet<qint64>{9} : QSet<qint64>{});
        ASSERT_EQ(list.size(), 2u) << c.name;
        EXPECT_EQ(list[0].title, c.title) << c.name;
        EXPECT_EQ(list[0].body, c.body) << c.name;
        EXPECT_EQ(list[0].route, "/debts/9") << c.name;
    }
}

TEST(DueReminders, CreditStatementTexts)
{
    DueReminderInputs in;
    in.assets.push_back(creditCard(7, -50000));
    in.records = {expense("a", localMs(2025, 2, 20, 12), 80000, 7), expense("b", localMs(2025, 3, 12, 12), 30000, 7)};
    // The debt of 50000 less 30000 from the running cycle leaves 20000, shown as ¥200.00. The
    // reminders fall on 17 and 20 March, both still ahead of noon on the 15th.
    const auto list = compute(in, localDt(2025, 3, 15, 12), settingsOf(3));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].title, "招行信用卡 还款提醒");
    EXPECT_EQ(list[0].body, "距离还款日（03-20）还有 3 天，待还 ¥200.00");
    EXPECT_EQ(list[1].title, "招行信用卡 今日到期还款");
    EXPECT_EQ(list[1].body, "本期已出账单待还 ¥200.00（还款日 03-20），点击查看详情");
    EXPECT_EQ(list[1].route, "/assets/7");
    // Here the hidden set is empty and the flag alone hides every amount.
    const auto hidden = compute(in, localDt(2025, 3, 15, 12), settingsOf(3), {}, true);
    EXPECT_EQ(hidden[1].body, "账单还款日为今天（03-20），点击查看详情");
}

TEST(DueReminders, PeriodicRules)
{
    DueReminderInputs in;
    DueReminderAssetInput card;
    card.id = 2;
    card.type = 1;
    card.currency = QStringLiteral("USD");
    in.assets.push_back(card);
    DueReminderPeriodicInput rule;
    rule.id = 11;
    rule.recordType = 0;
    rule.amount = 2500;
    // The rule has no account, so the body uses ¥ even though the one account present is in USD.
    rule.assetId = -1;
    rule.periodType = 0;
    rule.periodStartDate = localMs(2025, 3, 3);
    in.periodicRules.push_back(rule);
    // A transfer from account 2 to itself produces no reminder, yet periodicRuleCount still
    // includes the rule, which is why the count is 2 and the list has one entry.
    DueReminderPeriodicInput sameAccounts = rule;
    sameAccounts.id = 12;
    sameAccounts.recordType = 2;
    sameAccounts.assetId = 2;
    sameAccounts.assetId2 = 2;
    in.periodicRules.push_back(sameAccounts);
    const auto list = compute(in, localDt(2025, 3, 1, 10), settingsOf(3, 540, false, false, false, true));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].title, "周期记账提醒 · 周期支出");
    EXPECT_EQ(list[0].body, "支出 ¥25.00（计划日 03-03），打开应用将自动补记或点击查看");
    EXPECT_EQ(list[0].route, "/periodic");
    EXPECT_EQ(computeDueReminderCounts(in, localDt(2025, 3, 1, 10)).periodicRuleCount, 2);
}

TEST(DueReminders, CollidingIdsTakeTheNextOne)
{
    // Two loan keys with the same id, found among the first account ids.
    QHash<qint64, qint64> seen;
    qint64 first = 0, second = 0;
    // The hash has 1900000000 possible values, so among 400000 keys about 400000² / (2 ×
    // 1900000000), or 42, equal pairs can be expected, and the search stops at the first. The key
    // text must match the one used for loan reminders, with the due date and the offset 0, or the
    // two loans would not collide below.
    for (qint64 id = 1; id < 400000 && !second; ++id) {
        const qint64 h = deterministicDueReminderId(QStringLiteral("debt:%1:2025-03-05:0").arg(id));
        if (seen.contains(h)) {
            first = seen.value(h);
            second = id;
        }
        seen.insert(h, id);
    }
    ASSERT_NE(second, 0);
    const qint64 end = localMs(2025, 3, 5, 12);
    DueReminderInputs in;
    // The later id goes in first, so the result cannot simply follow the order of input.
    in.assets.push_back(loan(second, 99, 100, QStringLiteral("CNY"), end));
    in.assets.push_back(loan(first, 99, 100, QStringLiteral("CNY"), end));
    const auto list = compute(in, localDt(2025, 3, 1, 10), settingsOf(0));
    ASSERT_EQ(list.size(), 2u);
    const qint64 id = deterministicDueReminderId(QStringLiteral("debt:%1:2025-03-05:0").arg(first));
    // Same instant: ties go by key, so the smaller id text comes first.
    const bool firstKeyFirst = QString::number(first) + ':' < QString::number(second) + ':';
    // Whichever key sorts first keeps the hashed id and the other gets the next number. The
    // comparison is on text, not on value: "1200:" comes before "950:". The colon belongs to it
    // because it sorts after the digits, which puts "123:" before "12:".
    EXPECT_EQ(list[0].id, id);
    EXPECT_EQ(list[1].id, id + 1);
    EXPECT_EQ(list[0].route, QStringLiteral("/debts/%1").arg(firstKeyFirst ? first : second));
}

TEST(DueReminders, DeterministicIdRange)
{
    for (const char* key : {"", "credit:7:2025-03-20:0", "periodic:11:2025-03-03"}) {
        const qint64 id = deterministicDueReminderId(QString::fromUtf8(key));
        // The id is 1000000 plus a remainder modulo 1900000000, so it runs from 1000000 to
        // 1900999999 and fits in a signed 32-bit integer. Equal keys must give equal ids on each
        // call.
        EXPECT_GE(id, 1000000);
        EXPECT_LE(id, 1900999999);
        EXPECT_EQ(id, deterministicDueReminderId(QString::fromUtf8(key)));
    }
    // FNV-1a basis folded to 31 bits, plus the base.
    EXPECT_EQ(deterministicDueReminderId(QString()), (2166136261LL % 1900000000) + 1000000);
}

TEST(DueReminders, QuotaTrimming)
{
    const qint64 now = localMs(2025, 3, 1, 10);
    // Hours run downwards from 23 and the minutes jump about, so the input is not in order of time
    // and the sorting below is really put to work.
    auto daily = [](int n) {
        std::vector<ScheduledReminder> out;
        for (int i = 0; i < n; ++i)
            out.push_back(ScheduledReminder::daily(100 + i, 23 - (i % 24), (i * 7) % 60, "t", "b", "/record/new"));
        return out;
    };
    std::vector<ScheduledReminder> onceList;
    // The fire times run backwards: i = 0 is 100 minutes away and i = 99 one minute. The calendar
    // fields are the same in all of them, so only the instant can decide the order.
    for (int i = 0; i < 100; ++i)
        onceList.push_back(
            ScheduledReminder::once(2000000 + i, 9, 0, "t", "b", "/", 2025, 4, 1, now + (100 - i) * 60000));

    std::vector<ScheduledReminder> mixed = daily(3);
    mixed.insert(mixed.end(), onceList.begin(), onceList.end());
    // The three daily reminders are kept first, which leaves 61 places for the one-shots with the
    // earliest fire times: ids 2000099 down to 2000039.
    const auto kept = trimRemindersForPlatformQuota(mixed, 64, now);
    ASSERT_EQ(kept.size(), 64u);
    EXPECT_EQ(kept[0].kind, "daily");
    EXPECT_EQ(kept[2].kind, "daily");
    EXPECT_EQ(kept[3].id, 2000099); // the earliest one-shot
    EXPECT_EQ(kept[63].id, 2000039);

    const auto seventy = trimRemindersForPlatformQuota(daily(70), 64, now);
    ASSERT_EQ(seventy.size(), 64u);
    for (size_t i = 1; i < seventy.size(); ++i)
        EXPECT_LE(seventy[i - 1].hour * 60 + seventy[i - 1].minute, seventy[i].hour * 60 + seventy[i].minute);
    // A quota of 0 keeps nothing, while no quota at all keeps all 3 + 100 entries.
    EXPECT_TRUE(trimRemindersForPlatformQuota(mixed, 0, now).empty());
    EXPECT_EQ(trimRemindersForPlatformQuota(mixed, std::nullopt, now).size(), 103u);
    // The platform name is matched without regard to case or surrounding spaces. A name that has
    // no limit gives nullopt, which the trimming takes as "keep everything".
    EXPECT_EQ(pendingQuotaForPlatformName(" macOS "), 64);
    EXPECT_EQ(pendingQuotaForPlatformName("ohos"), 30);
    EXPECT_EQ(pendingQuotaForPlatformName("linux"), std::nullopt);
}

TEST(DueReminders, DamagedRecordKeepsOtherRemindersAndCounts)
{
    DueReminderInputs in;
    in.assets.push_back(creditCard(7, -50000));
    in.assets.push_back(depositHost(3, localMs(2025, 3, 20, 10)));
    auto damaged = expense("a", localMs(2025, 2, 20, 12), 80000, 7);
    damaged.extraInfo = QStringLiteral("{");
    in.records = {damaged, expense("b", localMs(2025, 3, 12, 12), 30000, 7)};
    // The damaged record must still count as 80000. Without it the debt of 50000 would meet no
    // issued statement, and the card's reminder would be missing.
    const auto list = compute(in, localDt(2025, 3, 15, 12), settingsOf(0));
    EXPECT_EQ(list.size(), 2u); // the card's statement and the deposit
    const DueReminderCounts counts = computeDueReminderCounts(in, localDt(2025, 3, 15, 12));
    EXPECT_EQ(counts.creditAccountCount, 1);
    EXPECT_EQ(counts.fixedDepositCount, 1);
}
