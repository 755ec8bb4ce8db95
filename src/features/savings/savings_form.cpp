/*
 * Checks what the user typed and builds a plan draft or a check-in from it. The rules live in
 * checkedDraft and the two check-in lambdas and stop at the first one broken by throwing a
 * Failure. draftOf and checkInOutcome catch that Failure and copy its code and message into an
 * outcome, so a form shows one refusal at a time. parseSavingsDepositMinor has no such wrapper: a
 * direct caller gets the exception itself.
 */
#include "features/savings/savings_form.h"

#include "core/money.h"
#include "domain/savings/savings_plan.h"

#include <functional>

namespace zm::savings {

namespace {

// The typed amount under `label`. Fails with "请输入" + label, "请输入十进制金额",
// label + "须大于 0" and "金额超出可存储范围".
BigInt requiredMinor(const QString& text, const QString& label)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        throwValidation(QStringLiteral("请输入") + label);
    // Parsing comes before the sign test, so text that is no decimal gets the parser's message and
    // not the one about being above 0.
    const Money m = Money::parse(t, QStringLiteral("CNY"), RoundingMode::halfUp);
    if (m.units() <= 0)
        throwValidation(label + QStringLiteral("须大于 0"));
    return m.storageMinor();
}

SavingsPlanDraft checkedDraft(const SavingsForm& form)
{
    SavingsPlanDraft d;
    d.name = form.name.trimmed();
    if (d.name.isEmpty())
        throwValidation(QStringLiteral("请输入计划名称"));
    if (!form.start)
        throwValidation(QStringLiteral("请选择开始日期"));
    d.planType = form.planType;
    if (form.planType == kFormFree) {
        d.customPlanMoneyMinor = requiredMinor(form.targetText, QStringLiteral("目标金额"));
        if (form.end && *form.end < *form.start)
            throwValidation(kSavingsEndBeforeStartMessage);
        // A free plan without an end is stored with -1, the same mark its cycle type gets below.
        d.endDate = form.end ? form.end->startOfDayMs() : -1;
        d.cycleType = -1;
    } else {
        d.cycleType = form.cycleType;
        if (!form.end)
            throwValidation(QStringLiteral("请选择结束日期"));
        // Strictly earlier only: a plan that starts and ends on the same day passes.
        if (*form.end < *form.start)
            throwValidation(kSavingsEndBeforeStartMessage);
        d.endDate = form.end->startOfDayMs();
        const bool incremental = form.planType == kFormIncremental;
        d.startMoneyMinor =
            requiredMinor(form.startAmountText, incremental ? QStringLiteral("起始金额") : QStringLiteral("每期金额"));
        d.incrementalMinor =
            incremental ? requiredMinor(form.incrementText, QStringLiteral("每期递增金额")) : BigInt(0);
    }
    d.remark = form.remark.trimmed();
    d.startDate = form.start->startOfDayMs();
    // Switching the form to a free plan can leave its autoPlan flag set; the kind decides here, so
    // the flag is not saved.
    d.autoPlan = form.planType != kFormFree && form.autoPlan;
    d.currency = form.currency;
    d.fromAssetId = form.fromAssetId;
    d.toAssetId = form.toAssetId;
    d.bookId = form.bookId;
    return d;
}

} // namespace

SavingsFormOutcome draftOf(const SavingsForm& form)
{
    SavingsFormOutcome out;
    try {
        // The draft is assigned only once checkedDraft has returned, so after a refusal isDraft()
        // is false. Exceptions other than Failure pass through.
        out.draft = checkedDraft(form);
    } catch (const Failure& f) {
        out.code = f.code();
        out.message = f.message();
    }
    return out;
}

BigInt parseSavingsDepositMinor(const QString& text)
{
    return Money::parse(text.trimmed(), QStringLiteral("CNY"), RoundingMode::halfUp).storageMinor();
}

namespace {

SavingsCheckInOutcome checkInOutcome(const std::function<SavingsCheckIn()>& make)
{
    SavingsCheckInOutcome out;
    try {
        out.checkIn = make();
    } catch (const Failure& f) {
        out.code = f.code();
        out.message = f.message();
    }
    return out;
}

} // namespace

SavingsCheckInOutcome slotCheckInOf(const SavingsCheckInForm& form, const std::optional<LocalCalendarDate>& slotDate,
                                    qint64 nowMs)
{
    return checkInOutcome([&] {
        // Tested before the amount, so a vanished slot is reported as a conflict even when the
        // text is bad too.
        if (!slotDate)
            throw Failure(FailureCode::conflict, kSavingsPlanMissingMessage);
        SavingsCheckIn c;
        const BigInt amount = parseSavingsDepositMinor(form.amountText);
        if (amount <= 0)
            throwValidation(kSavingsAmountPositiveMessage);
        c.amount = amount;
        c.atMs = slotDate->withWallClockMs(nowMs);
        c.remark = form.remark.trimmed();
        return c;
    });
}

SavingsCheckInOutcome freeCheckInOf(const SavingsCheckInForm& form, bool cumulative, qint64 nowMs)
{
    return checkInOutcome([&] {
        SavingsCheckIn c;
        const BigInt value = parseSavingsDepositMinor(form.amountText);
        // Exactly one of the two is set, and unlike in slotCheckInOf zero is not refused here.
        if (cumulative)
            c.target = value;
        else
            c.amount = value;
        c.atMs = nowMs;
        c.remark = form.remark.trimmed();
        return c;
    });
}

} // namespace zm::savings
