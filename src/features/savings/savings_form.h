// The savings plan editor's form as a plain value and the one rule that
// turns it into a save: draftOf(form). Pure: no Qt Quick, no database; the
// view model (savings_editor_notifier.h) resolves the accounts, book and
// currency the form shows, calls draftOf and runs or shows what comes back.
// The plan detail's two check-in dialogs have theirs too: slotCheckInOf and
// freeCheckInOf (savings_detail_notifier.h submits what they give).
#pragma once

#include "core/calendar.h"
#include "core/failure.h"
#include "data/savings/savings_service.h"
#include "domain/savings/savings_plan.h"

#include <QString>

#include <optional>

namespace zm::savings {

// The editor's plan kinds, as stored.
inline constexpr qint64 kFormIncremental = savingsPlanTypeCode(SavingsPlanType::incremental);
inline constexpr qint64 kFormFree = savingsPlanTypeCode(SavingsPlanType::free);

// The form as the user left it, with the accounts, book and currency it
// resolved.
struct SavingsForm {
    QString name;
    qint64 planType = kFormIncremental; // 1 incremental, 2 fixed per period, 3 free
    qint64 cycleType = 1;
    std::optional<LocalCalendarDate> start, end;
    QString startAmountText; // incremental: the first amount; fixed: each period's
    QString incrementText; // incremental only
    QString targetText; // free only
    QString remark;
    bool autoPlan = false;
    std::optional<QString> currency;
    qint64 fromAssetId = -1;
    qint64 toAssetId = -1;
    qint64 bookId = -1;
};

// What draftOf answers: the draft, or a refusal with its exact message.
struct SavingsFormOutcome {
    std::optional<SavingsPlanDraft> draft;
    FailureCode code = FailureCode::validation;
    QString message;

    bool isDraft() const { return draft.has_value(); }
};

// Turns the form into the draft a save writes, checked in this order: a name
// ("请输入计划名称"), a start date ("请选择开始日期"); a free plan: its target
// ("请输入目标金额", "目标金额须大于 0"), an optional end not before the start
// ("结束日期不能早于开始日期"), no cycle, no automatic saving; any other plan:
// an end ("请选择结束日期") not before the start, its first or per-period
// amount ("请输入起始金额" / "请输入每期金额", "…须大于 0") and, incremental,
// its increment ("请输入每期递增金额", "每期递增金额须大于 0"). Amounts are
// decimals rounded half up ("请输入十进制金额", "金额超出可存储范围"); the name
// and remark are trimmed, dates are their local midnights.
SavingsFormOutcome draftOf(const SavingsForm& form);

// ---- check-ins ----------------------------------------------------------------

// A typed deposit as storage minor units, rounded half up to cents. Fails with
// "请输入十进制金额" (or the parser's message) and "金额超出可存储范围".
BigInt parseSavingsDepositMinor(const QString& text);

// A check-in dialog as the user left it.
struct SavingsCheckInForm {
    QString amountText; // the deposit, or a cumulative free check-in's new saved total
    QString remark;
};

// What a check-in writes: its instant, the trimmed remark and either the
// deposit or the new saved total.
struct SavingsCheckIn {
    qint64 atMs = 0;
    QString remark;
    std::optional<BigInt> amount;
    std::optional<BigInt> target;
};

// What the check-in rules answer: the check-in, or a refusal with its exact
// message.
struct SavingsCheckInOutcome {
    std::optional<SavingsCheckIn> checkIn;
    FailureCode code = FailureCode::validation;
    QString message;

    bool isCheckIn() const { return checkIn.has_value(); }
};

// A scheduled slot's check-in on `slotDate` (none: the slot is gone, conflict
// "存钱计划不存在或已删除"), at the wall-clock time of `nowMs` on that day; the
// amount parses (parseSavingsDepositMinor) and is above 0 ("存入金额须大于 0").
SavingsCheckInOutcome slotCheckInOf(const SavingsCheckInForm& form, const std::optional<LocalCalendarDate>& slotDate,
                                    qint64 nowMs);
// A free plan's check-in at `nowMs`: the amount parses; with `cumulative` it is
// the new saved total, else the deposit (the service checks what follows).
SavingsCheckInOutcome freeCheckInOf(const SavingsCheckInForm& form, bool cumulative, qint64 nowMs);

} // namespace zm::savings
