/*
 * Moves a card's billing and repayment days between the stored ledger objects and the editor
 * state, and checks them on the way back. Loading fills the fields of the stored mode and proposes
 * an end where that mode has none; changing the mode repairs the end field the new mode uses;
 * writing parses the texts, folds equal ends into one day and checks the result before storing it.
 * Day fields mix real days with the markers -1 (not set) and -2 (month end), so code comparing a
 * start with an end has to deal with the markers first.
 */
#include "domain/account/credit_card_settings.h"

#include "core/failure.h"

#include <algorithm>

namespace zm::account {

namespace {

// A marker, not a day: being negative it is below every real day, so a plain `end < start` test
// does not treat it as the last day.
constexpr qint64 kMonthEnd = -2;
constexpr qint64 kMaxAfterBillDays = 60;

std::optional<qint64> wholeNumberOf(const QString& text)
{
    bool ok = false;
    // " 20 " gives 20; empty text, letters, a fraction or a number beyond 64 bits gives none.
    const qint64 n = text.trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(n) : std::nullopt;
}

// Used only for proposed ends; typed counts go through afterBillCount, which refuses instead of
// adjusting.
qint64 clampAfterBill(qint64 n) { return std::clamp<qint64>(n, 0, kMaxAfterBillDays); }

// The count of an after-bill field, refused outside 0..60.
qint64 afterBillCount(const QString& text)
{
    const std::optional<qint64> n = wholeNumberOf(text);
    if (!n || *n < 0 || *n > kMaxAfterBillDays)
        throwValidation(kAfterBillDaysOutOfRange);
    return *n;
}

} // namespace

qint64 defaultFixedRangeEnd(qint64 start)
{
    // Both need a case of their own: adding 3 would turn -2 into day 1 and 30 into 33.
    if (start == kMonthEnd || start == 30)
        return 3;
    // Day 27 still reaches 30, the last numbered day a setting may hold; 28 + 3 would be 31.
    if (start == 28 || start == 29)
        return kMonthEnd;
    return start + 3;
}

CreditCardSettings loadCreditCardSettings(const ledger::CreditInfo& info, const ledger::AssetExtra& extra)
{
    CreditCardSettings s;
    // A stored -1 keeps the default bill day 1, so writing such a card back stores 1.
    if (info.billDay() != -1)
        s.billDay = info.billDay();
    s.mode = info.repaymentMode();
    switch (s.mode) {
    case ledger::CreditRepaymentMode::fixedDay:
        s.repaymentDay = info.repaymentDay();
        // A single day has no stored end; proposing one here, 23 for day 20, gives a later switch
        // to a range something to show.
        s.repaymentDayEnd = defaultFixedRangeEnd(s.repaymentDay);
        break;
    case ledger::CreditRepaymentMode::fixedRange:
        s.repaymentDay = info.repaymentDay();
        s.repaymentDayEnd = info.repaymentDayEnd();
        break;
    case ledger::CreditRepaymentMode::afterBillDays:
        s.afterBillStartText = QString::number(info.repaymentDay());
        // Day count 59 proposes 60, not 62.
        s.afterBillEndText = QString::number(clampAfterBill(info.repaymentDay() + 3));
        break;
    case ledger::CreditRepaymentMode::afterBillRange:
        s.afterBillStartText = QString::number(info.repaymentDay());
        s.afterBillEndText = QString::number(info.repaymentDayEnd());
        break;
    case ledger::CreditRepaymentMode::unset: break;
    }
    s.billDayCounted = info.billDayCounted();
    s.repayAssetId = extra.repayAssetId();
    return s;
}

CreditCardSettings withRepaymentMode(CreditCardSettings s, ledger::CreditRepaymentMode mode)
{
    s.mode = mode;
    // Only equal ends are replaced. An end below the start, such as 25 to 3, stays, because it
    // means the next month.
    if (mode == ledger::CreditRepaymentMode::fixedRange && s.repaymentDayEnd == s.repaymentDay)
        s.repaymentDayEnd = defaultFixedRangeEnd(s.repaymentDay);
    if (mode == ledger::CreditRepaymentMode::afterBillRange) {
        // A start that is no number counts as 20 for this comparison only; its text stays as
        // typed. With an empty start, end 23 is kept and end 5 becomes 23.
        const qint64 start = wholeNumberOf(s.afterBillStartText).value_or(20);
        const std::optional<qint64> end = wholeNumberOf(s.afterBillEndText);
        if (!end || *end < start)
            s.afterBillEndText = QString::number(clampAfterBill(start + 3));
    }
    return s;
}

namespace {

bool isCreditMonthDay(qint64 day) { return day == -1 || day == kMonthEnd || (day >= 1 && day <= 30); }
bool isAfterBillCount(qint64 count) { return count == -1 || (count >= 0 && count <= 60); }

} // namespace

void validateCreditDayValues(qint64 billDay, qint64 repaymentDay, qint64 repaymentDayEnd, bool afterBill)
{
    // The bill day is checked first, so its message wins when several days are out of range. Each
    // value is judged alone: the order of start and end is not checked here, as a fixed range may
    // run into the next month.
    if (!isCreditMonthDay(billDay))
        throwValidation(kBillDayOutOfRange);
    if (afterBill) {
        if (!isAfterBillCount(repaymentDay) || !isAfterBillCount(repaymentDayEnd))
            throwValidation(kAfterBillDaysOutOfRange);
    } else if (!isCreditMonthDay(repaymentDay) || !isCreditMonthDay(repaymentDayEnd)) {
        throwValidation(kRepaymentDayOutOfRange);
    }
}

void validateCreditDays(const ledger::CreditInfo& info)
{
    validateCreditDayValues(info.billDay(), info.repaymentDay(), info.repaymentDayEnd(), info.repaymentAfterBillDay());
}

bool hasPlausibleStoredCreditDays(const ledger::CreditInfo& info)
{
    // Day 31 passes here, while validateCreditDays refuses it.
    const auto monthDay = [](qint64 day) { return day == -1 || day == -2 || (day >= 1 && day <= 31); };
    const qint64 billDay = info.billDay();
    const qint64 repayment = info.repaymentDay();
    const qint64 end = info.repaymentDayEnd();
    const bool after = info.repaymentAfterBillDay();
    (void)info.billDayCounted();
    (void)info.interestFreeReminder();
    (void)info.installments();
    (void)info.sharedLimitAssetId();
    if (!monthDay(billDay))
        return false;
    if (after ? !(repayment == -1 || (repayment >= 0 && repayment <= 365)) : !monthDay(repayment))
        return false;
    if (end == -1)
        return true;
    if (repayment == -1)
        return false;
    // Counts must rise, as in 18 to 20, but days of the month may wrap, so 25 to 3 passes.
    return after ? (end >= repayment && end <= 365) : (end == -2 || (end >= 1 && end <= 31));
}

void writeCreditCardSettings(const CreditCardSettings& s, ledger::CreditInfo& info, ledger::AssetExtra& extra)
{
    // Every check runs before the first write, so a refusal leaves both
    // objects as they were.
    qint64 day = s.repaymentDay;
    // -1 means no end, and the modes with a single day leave it so.
    qint64 end = -1;
    bool afterBill = false;
    switch (s.mode) {
    case ledger::CreditRepaymentMode::fixedDay: break;
    case ledger::CreditRepaymentMode::fixedRange:
        end = s.repaymentDayEnd == s.repaymentDay ? -1 : s.repaymentDayEnd;
        break;
    case ledger::CreditRepaymentMode::afterBillDays:
        day = afterBillCount(s.afterBillStartText);
        afterBill = true;
        break;
    case ledger::CreditRepaymentMode::afterBillRange: {
        day = afterBillCount(s.afterBillStartText);
        // Both texts are parsed before they are compared, so an unreadable end is reported as out
        // of range, not as reversed.
        const qint64 last = afterBillCount(s.afterBillEndText);
        if (last < day)
            throwValidation(kAfterBillRangeReversed);
        end = last == day ? -1 : last;
        afterBill = true;
        break;
    }
    case ledger::CreditRepaymentMode::unset: day = -1; break;
    }
    // The after-bill counts are already within range here, so this call matters for the bill day
    // and the fixed days.
    validateCreditDayValues(s.billDay, day, end, afterBill);
    info.setBillDay(s.billDay);
    info.setBillDayCounted(s.billDayCounted);
    info.setRepaymentAfterBillDay(afterBill);
    info.setRepaymentDay(day);
    info.setRepaymentDayEnd(end);
    extra.setRepayAssetId(s.repayAssetId);
}

QString repayEndDayFieldLabel(qint64 start, qint64 end)
{
    // Tested first, since -2 is below any numbered start and would otherwise be labelled as a day
    // of the next month.
    if (end == kMonthEnd)
        return QStringLiteral("月底");
    // A range from month end to 3 needs the first test, because 3 is not below -2; a range from 28
    // to 1 is caught by the second.
    if (start == kMonthEnd || end < start)
        return QStringLiteral("次月 %1 日").arg(end);
    return QStringLiteral("每月 %1 日").arg(end);
}

QString creditRepaymentModeTitle(ledger::CreditRepaymentMode mode)
{
    switch (mode) {
    case ledger::CreditRepaymentMode::fixedDay: return QStringLiteral("固定每月单日");
    case ledger::CreditRepaymentMode::fixedRange: return QStringLiteral("固定日期范围");
    case ledger::CreditRepaymentMode::afterBillDays: return QStringLiteral("账单日后固定天数");
    case ledger::CreditRepaymentMode::afterBillRange: return QStringLiteral("账单日后天数范围");
    case ledger::CreditRepaymentMode::unset: break;
    }
    return QStringLiteral("不设固定还款日");
}

QString creditRepaymentModeSubtitle(ledger::CreditRepaymentMode mode)
{
    switch (mode) {
    case ledger::CreditRepaymentMode::fixedDay: return QStringLiteral("每月固定同一天还款，如每月 20 日");
    case ledger::CreditRepaymentMode::fixedRange: return QStringLiteral("每月固定区间内还款，如每月 20～23 日");
    case ledger::CreditRepaymentMode::afterBillDays: return QStringLiteral("出账后顺延固定天数，如账单日后 20 天");
    case ledger::CreditRepaymentMode::afterBillRange: return QStringLiteral("出账后顺延天数区间，如账单日后 18～20 天");
    case ledger::CreditRepaymentMode::unset: break;
    }
    return QStringLiteral("正常按账单日统计账期，不计算免息期与逾期");
}

} // namespace zm::account
