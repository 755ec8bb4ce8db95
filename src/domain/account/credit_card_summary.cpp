/*
 * Turns one credit account and its records into the list summary, and writes balances and
 * repayment days as labels. buildCreditCardListSummary works out the limit figures first; for a
 * card with a bill day it then computes two years of statements, gathers the issued ones still
 * owing, oldest first, and lets dueHintWithBillDay choose the text. A card without a bill day gets
 * at most its next repayment date. Debt is a balance below zero, and a single instant, `nowMs`,
 * serves the whole summary, so its parts cannot disagree about the time.
 */
#include "domain/account/credit_card_summary.h"

#include "core/failure.h"
#include "core/money.h"

#include <algorithm>

namespace zm::account {

namespace {

QString cardMonthDay(const QDate& d)
{
    // Zero-padded and without a year: 5 March reads "03-05".
    return QStringLiteral("%1-%2").arg(d.month(), 2, 10, QLatin1Char('0')).arg(d.day(), 2, 10, QLatin1Char('0'));
}

// The due text of a card without a bill day: the next repayment day on or
// after today, none when repayment is counted from the bill day or unset.
std::optional<QString> dueTextWithoutBillDay(const ledger::CreditInfo& info, const QDate& today)
{
    if (info.repaymentAfterBillDay() || info.repaymentDay() == -1)
        return std::nullopt;
    const int day = int(info.repaymentDay());
    // The day is fitted to the month being tried, so each try calls clampRepaymentDay with its own
    // year and month.
    QDate due(today.year(), today.month(), installment::clampRepaymentDay(day, today.year(), today.month()));
    // Both dates lie in the same month, so comparing the days is enough. A due day equal to today
    // stays; day 5 seen on 10 March moves on to "04-05".
    if (due.day() < today.day()) {
        // `next` only supplies the year and month, with December rolling into January. The day is
        // fitted again from the setting, so a day shortened for one month is not carried into the
        // next.
        const QDate next = QDate(today.year(), today.month(), 1).addMonths(1);
        due = QDate(next.year(), next.month(), installment::clampRepaymentDay(day, next.year(), next.month()));
    }
    return cardMonthDay(due) + QStringLiteral(" 还款");
}

struct DueHint {
    std::optional<QString> text;
    bool overdue = false;
};

// The hint of a card with a bill day from last year's and this year's
// statements (unpaid ones oldest first).
DueHint dueHintWithBillDay(const ledger::CreditInfo& info, const CreditCardAccount& card,
                           const std::vector<installment::CreditStatementItem>& statements,
                           const std::vector<const installment::CreditStatementItem*>& unpaid, const QDate& today,
                           qint64 nowMs)
{
    const LocalClock clock;
    const installment::CreditStatementPeriod current = installment::currentCreditPeriodForToday(clock, info, nowMs);
    if (!unpaid.empty()) {
        // The oldest open statement decides the text and the overdue flag, even when newer ones
        // are open too.
        const installment::CreditStatementPeriod& oldest = unpaid.front()->period;
        // Without a due date nothing can be late, so the hint falls back to the current period's
        // statement date.
        if (!oldest.hasDueDate)
            return {cardMonthDay(current.statementDate) + QStringLiteral(" 出账"), false};
        // Negative once the due date has passed: due on the 3rd and seen on the 5th gives -2,
        // shown as 2 days overdue.
        const qint64 days = today.daysTo(oldest.dueDate);
        if (days < 0)
            return {QStringLiteral("已逾期 %1 天").arg(-days), true};
        if (days == 0)
            return {QStringLiteral("今日还款"), false};
        return {cardMonthDay(oldest.dueDate) + QStringLiteral(" 还款(剩%1天)").arg(days), false};
    }
    // From here on no issued statement is owing. Without a repayment schedule there is no due date
    // to show either, only the billing date.
    if (!info.hasRepaymentSchedule())
        return {cardMonthDay(current.statementDate) + QStringLiteral(" 出账"), false};
    const installment::CreditStatementPeriod previous = installment::adjacentCreditPeriod(clock, info, current, -1);
    const auto previousStatement = std::find_if(statements.begin(), statements.end(), [&](const auto& s) {
        return s.period.year == previous.year && s.period.month == previous.month;
    });
    // A previous period with no statement in the list counts as open.
    const bool previousOpen = previousStatement == statements.end() || !previousStatement->isPaidOff();
    QDate date;
    // The previous due date is shown only while it has not passed, the card is in debt and that
    // statement is not paid off. Otherwise the current period's due date is used, or the following
    // period's once today is past it.
    if (today <= previous.dueDate && card.balanceMinor < 0 && previousOpen)
        date = previous.dueDate;
    else if (today > current.dueDate)
        date = installment::adjacentCreditPeriod(clock, info, current, 1).dueDate;
    else
        date = current.dueDate;
    return {cardMonthDay(date) + QStringLiteral(" 还款"), false};
}

installment::SharedLimitResult sharedLimitOf(const std::vector<CreditCardAccount>& cards, const CreditCardAccount& card,
                                             const ledger::RateTable& rates, qint64 nowMs)
{
    std::vector<installment::SharedGroupCard> group;
    group.reserve(cards.empty() ? 1 : cards.size());
    // An empty list makes the card its own group, so the limit calculation gets at least one
    // member. The tolerant reading keeps one member's corrupt text from failing the whole group.
    if (cards.empty())
        group.push_back(sharedGroupCardOf(card, false));
    for (const CreditCardAccount& c : cards)
        group.push_back(sharedGroupCardOf(c, false));
    return calculateSharedLimit(group, nowMs, rates, sharedGroupCardOf(card, false));
}

} // namespace

QString creditBalanceLabel(const BigInt& balanceMinor)
{
    // A balance of exactly 0 falls through to the debt wording; the negation below turns a debt of
    // -1200 into 12.00.
    if (balanceMinor > 0)
        return QStringLiteral("溢存款 ") + minorDecimalText(balanceMinor);
    return QStringLiteral("欠款 ") + minorDecimalText(-balanceMinor);
}

ledger::CreditInfo safeCreditInfo(const std::optional<QString>& text)
{
    try {
        // Guards the parsing only; a wrongly typed key can still fail later, when its getter is
        // called.
        return ledger::CreditInfo::parse(text);
    } catch (const Failure&) {
        return ledger::CreditInfo();
    }
}

ledger::AssetExtra safeAssetExtra(const std::optional<QString>& text)
{
    try {
        return ledger::AssetExtra::parse(text);
    } catch (const Failure&) {
        return ledger::AssetExtra();
    }
}

installment::SharedGroupCard sharedGroupCardOf(const CreditCardAccount& card, bool strict)
{
    installment::SharedGroupCard g;
    g.id = card.id;
    g.balanceMinor = card.balanceMinor;
    g.limitMinor = card.limitMinor;
    g.status = int(card.status);
    g.currency = card.currency;
    // Strict reading lets the parser's Failure reach the caller; tolerant reading puts an empty
    // object in place of the corrupt text.
    g.creditInfo = strict ? ledger::CreditInfo::parse(card.creditInfo) : safeCreditInfo(card.creditInfo);
    g.extra = strict ? ledger::AssetExtra::parse(card.extraInfo) : safeAssetExtra(card.extraInfo);
    return g;
}

namespace {

// The summary without due text and pending amount at the instant `nowMs`.
CreditCardListSummary limitOnlySummary(const std::vector<CreditCardAccount>& cards, const CreditCardAccount& card,
                                       const ledger::RateTable& rates, qint64 nowMs)
{
    const installment::SharedLimitResult shared = sharedLimitOf(cards, card, rates, nowMs);
    CreditCardListSummary s;
    s.totalLimitMinor = shared.limit;
    s.availableMinor = shared.available;
    s.sharesLimit = shared.isShared;
    return s;
}

} // namespace

CreditCardListSummary fallbackCreditCardListSummary(const std::vector<CreditCardAccount>& cards,
                                                    const CreditCardAccount& card, const ledger::RateTable& rates,
                                                    const QDateTime& now)
{
    // Goes through the same helper as the full summary, so both show the same limit figures for
    // the same input.
    return limitOnlySummary(cards, card, rates, now.toMSecsSinceEpoch());
}

CreditCardListSummary buildCreditCardListSummary(const std::vector<CreditCardAccount>& cards,
                                                 const CreditCardAccount& card,
                                                 std::span<const ledger::LedgerEntry> records,
                                                 const ledger::RateTable& rates, const QDateTime& now)
{
    // This index serves one call; a caller that already has one uses the overload below.
    const installment::RecordsByTime byTime(records);
    return buildCreditCardListSummary(cards, card, byTime, rates, now);
}

CreditCardListSummary buildCreditCardListSummary(const std::vector<CreditCardAccount>& cards,
                                                 const CreditCardAccount& card,
                                                 const installment::RecordsByTime& records,
                                                 const ledger::RateTable& rates, const QDateTime& now)
{
    // One conversion of `now`: a local date-time reads the zone again on
    // every conversion.
    const qint64 nowMs = now.toMSecsSinceEpoch();
    // A local time takes its date from `nowMs` and so avoids a second conversion; a time in any
    // other zone keeps the date it carries.
    const QDate today = now.timeSpec() == Qt::LocalTime ? localZoneDateOf(nowMs) : now.date();
    const ledger::CreditInfo info = safeCreditInfo(card.creditInfo);
    // Done before the early return, so cards without a bill day get limit figures too.
    CreditCardListSummary s = limitOnlySummary(cards, card, rates, nowMs);
    if (!info.configured()) {
        s.dueText = dueTextWithoutBillDay(info, today);
        return s;
    }
    // Last year's and this year's statements from one pass.
    const std::vector<installment::CreditStatementItem> statements = installment::calculateCreditStatementsOfYears(
        card.balanceMinor, card.id, info, records, today.year() - 1, today.year(), nowMs);
    // Holds pointers into `statements`, which must stay alive and unchanged until the hint is
    // built.
    std::vector<const installment::CreditStatementItem*> unpaid;
    for (const installment::CreditStatementItem& item : statements) {
        // Statements not yet issued are left out of both the list and the pending sum. Since last
        // year is included, an unpaid December statement still counts in January.
        if (item.isIssued && item.remaining > 0) {
            unpaid.push_back(&item);
            s.pendingRepaymentMinor += item.remaining;
        }
    }
    // dueHintWithBillDay takes the front element as the oldest, so this order must be ascending.
    std::stable_sort(unpaid.begin(), unpaid.end(),
                     [](const auto* a, const auto* b) { return a->period.statementDate < b->period.statementDate; });
    const DueHint hint = dueHintWithBillDay(info, card, statements, unpaid, today, nowMs);
    s.dueText = hint.text;
    s.isOverdue = hint.overdue;
    return s;
}

} // namespace zm::account

namespace zm::account {

QString creditDayLabel(qint64 day)
{
    // The markers are handled before the number is formatted; otherwise month end would read as
    // day -2.
    if (day == -2)
        return QStringLiteral("月底");
    if (day == -1)
        return QStringLiteral("未设置");
    return QStringLiteral("每月 %1 日").arg(day);
}

QString creditRepaymentRangeDayLabel(qint64 start, qint64 end)
{
    // Covers a missing end and a range of one day: 20 with end -1 and 20 to 20 both read as day
    // 20.
    if (end == -1 || end == start)
        return creditDayLabel(start);
    // Needs its own test: the numbered end is above -2, so `end < start` would not see that it
    // lies in the next month.
    if (start == -2)
        return QStringLiteral("月底～次月 %1 日").arg(end);
    // Must come before `end < start`, which is also true for -2. After it only numbered days
    // remain: 25 to 3 names the next month, 20 to 23 stays in one.
    if (end == -2)
        return QStringLiteral("每月 %1 日～月底").arg(start);
    if (end < start)
        return QStringLiteral("每月 %1 日～次月 %2 日").arg(start).arg(end);
    return QStringLiteral("每月 %1～%2 日").arg(start).arg(end);
}

QString creditRepaymentSummaryLabel(const ledger::CreditInfo& info)
{
    switch (info.repaymentMode()) {
    case ledger::CreditRepaymentMode::fixedDay: return creditDayLabel(info.repaymentDay());
    case ledger::CreditRepaymentMode::fixedRange:
        return creditRepaymentRangeDayLabel(info.repaymentDay(), info.repaymentDayEnd());
    // After-bill values are counts of days, so they are printed as they are and not passed through
    // creditDayLabel.
    case ledger::CreditRepaymentMode::afterBillDays: return QStringLiteral("账单日后 %1 天").arg(info.repaymentDay());
    case ledger::CreditRepaymentMode::afterBillRange:
        return QStringLiteral("账单日后 %1～%2 天").arg(info.repaymentDay()).arg(info.repaymentDayEnd());
    case ledger::CreditRepaymentMode::unset: break;
    }
    return QStringLiteral("未设置");
}

} // namespace zm::account
