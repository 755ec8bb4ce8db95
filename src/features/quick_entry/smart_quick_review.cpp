/*
 * Builds the review form of a parsed bill, runs its confirmation as a coroutine and turns the
 * outcome into panel state. A draft enters through apply(), beginConfirm() hands out the form and
 * raises `submitting`, and the result of confirmSmartQuickReview() goes to finishConfirm(), which
 * lowers the flag. Every beginConfirm() that returned a form therefore needs its finishConfirm(),
 * or later presses stay ignored.
 */
#include "features/quick_entry/smart_quick_review.h"

#include "features/framework/shell_messages.h"

namespace zm::quick_entry {

namespace {

const ReviewBooking kSmartQuickBooking{"smart-quick-save", "smart-q:", true};

} // namespace

QuickReviewForm reviewFormOf(const SmartQuickDraft& d)
{
    QuickReviewForm f = reviewFormOfBill(d, d.explicitCurrency, d.engineLabel);
    f.ruleKeyword = f.ruleKeyword.trimmed();
    return f;
}

QCoro::Task<SmartQuickConfirmResult> confirmSmartQuickReview(QuickReviewForm form,
                                                             QList<catalog::CategoryRef> categories,
                                                             std::vector<db::Asset> accounts, qint64 bookId,
                                                             QuickReviewContext ctx)
{
    const std::function<bool()> isShown = ctx.isShown;
    const std::function<void(entry::SmartQuickPrefillResult)> onPrefill = ctx.onPrefill;
    // The messenger may be destroyed while the coroutine is suspended; QPointer then reads null,
    // which the test before showShort() relies on.
    const QPointer<ShellMessages> messenger = ctx.messenger;
    const bool panelShowsNotice = ctx.panelShowsNotice;
    // Without an isShown callback the panel counts as shown. The captured reference stays valid
    // across the co_await because the local lives in the coroutine frame.
    const auto shown = [&isShown] { return !isShown || isShown(); };
    QCoro::Task<QuickReviewOutcome> confirming =
        confirmQuickReview(std::move(form), std::move(categories), std::move(accounts), bookId, kSmartQuickBooking,
                           kSmartQuickCategoryRule, ctx);
    const QuickReviewOutcome outcome = co_await std::move(confirming);
    SmartQuickConfirmResult result;
    if (outcome.prefill) {
        if (shown()) {
            onPrefill(*outcome.prefill);
            result.prefilled = true;
        }
        co_return result;
    }
    if (!outcome.booked) {
        if (shown())
            result.errorText = outcome.errorText;
        co_return result;
    }
    // Set whether or not the panel is still shown, since the record exists by now; only the short
    // message depends on that.
    result.booked = true;
    result.notice = outcome.notice;
    if (shown() && messenger && !panelShowsNotice)
        messenger->showShort(result.notice);
    co_return result;
}

void SmartQuickSingleReview::apply(const SmartQuickDraft& draft, std::optional<QString> infoText)
{
    form = reviewFormOf(draft);
    hasDraft = true;
    info = std::move(infoText);
    error.reset();
}

std::optional<QuickReviewForm> SmartQuickSingleReview::beginConfirm()
{
    if (submitting)
        return std::nullopt;
    submitting = true;
    error.reset();
    // A copy, so edits made while the confirmation runs do not reach it.
    return form;
}

SmartQuickSingleReview::End SmartQuickSingleReview::finishConfirm(const SmartQuickConfirmResult& result,
                                                                  bool hasOnCompleted)
{
    submitting = false;
    End end;
    if (!result.errorText.isEmpty()) {
        error = result.errorText;
        return end;
    }
    // Also reached when the panel went away before a refusal could be reported: neither flag nor
    // error text is set then.
    if (!result.booked)
        return end; // a hand-over keeps the form; the host closes
    if (hasOnCompleted) {
        end.callCompleted = true;
        return end;
    }
    // Only these fields are reset; others, such as ruleKeyword, keep their values.
    form.amountText.clear();
    form.discountText.clear();
    form.remarkText.clear();
    form.currency.reset();
    hasDraft = false;
    info = result.notice;
    end.clearInput = true;
    return end;
}

} // namespace zm::quick_entry
