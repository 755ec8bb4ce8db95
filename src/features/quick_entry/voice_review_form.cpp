/*
 * Builds review forms from parsed or restored voice bills, narrows the account rows to those the
 * sheet lists, and runs the shared confirmation with the voice booking settings. The confirmation
 * ends in a hand-over, an error or a booking, and its result tells the sheet whether to close. The
 * sheet may go away during the wait, so visibility is asked again afterwards.
 */
#include "features/quick_entry/voice_review_form.h"

#include "domain/auto_bill/quick_entry_accounts.h"
#include "features/framework/shell_messages.h"

namespace zm::quick_entry {

namespace {

const ReviewBooking kVoiceBooking{"voice-manual-save", "voice-m:", false};

} // namespace

QuickReviewForm reviewFormOf(const VoicePreParsedDraft& d) { return reviewFormOfBill(d, d.currency); }

QuickReviewForm reviewFormOfRestored(const VoiceRestoredDraft& r) { return reviewFormOfBill(r, r.currency); }

QList<CandidateAccount> voiceListedAccounts(const std::vector<db::Asset>& accounts,
                                            const QList<automation::AssetBookLink>& links, qint64 bookId)
{
    QList<automation::FundingAssetRef> refs;
    for (const db::Asset& a : accounts)
        refs.append({a.id, a.name, a.type, a.status});
    QList<CandidateAccount> out;
    // The refs carry no currency, so each accepted id is looked up in the full rows again; an
    // account without a currency is listed with an empty one.
    for (const automation::FundingAssetRef& r : auto_bill::quickEntryCandidateAccounts(refs, links, bookId))
        for (const db::Asset& a : accounts)
            if (a.id == r.id) {
                out.append({a.id, a.name, a.currency.value_or(QString())});
                break;
            }
    return out;
}

QCoro::Task<VoiceConfirmResult> confirmVoiceReview(QuickReviewForm form, QList<catalog::CategoryRef> categories,
                                                   std::vector<db::Asset> accounts, qint64 bookId,
                                                   QuickReviewContext ctx)
{
    const std::function<bool()> isShown = ctx.isShown;
    const std::function<void(entry::SmartQuickPrefillResult)> onPrefill = ctx.onPrefill;
    const QPointer<ShellMessages> messenger = ctx.messenger;
    // Without an isShown callback the sheet counts as shown.
    const auto shown = [&isShown] { return !isShown || isShown(); };
    QCoro::Task<QuickReviewOutcome> confirming = confirmQuickReview(
        std::move(form), std::move(categories), std::move(accounts), bookId, kVoiceBooking, kVoiceCategoryRule, ctx);
    const QuickReviewOutcome outcome = co_await std::move(confirming);
    VoiceConfirmResult result;
    if (outcome.prefill) {
        // The bill is handed over before visibility is read, so a handler that already closed the
        // sheet leaves `close` false.
        onPrefill(*outcome.prefill);
        result.close = shown();
        co_return result;
    }
    if (!outcome.booked) {
        if (shown())
            result.errorText = outcome.errorText;
        co_return result;
    }
    // The booking stands even when the sheet has gone; only the notice and the close request are
    // dropped.
    if (!shown())
        co_return result;
    // The QPointer is null if the messenger was destroyed during the wait; the sheet still closes.
    if (messenger) {
        messenger->clearAll();
        messenger->showShort(outcome.notice);
    }
    result.close = true;
    co_return result;
}

} // namespace zm::quick_entry
