// The voice sheet's side of the review form (quick_review_form.h): the form
// of a parsed or restored voice bill, the accounts the sheet lists, and the
// confirmation that books the bill under "voice-m:" with its notice, or
// hands it back for prefilling. A category the sheet cannot show is none
// (ReviewCategoryRule::chosenOnly).
#pragma once

#include "features/quick_entry/quick_review_form.h"
#include "features/quick_entry/voice_evaluation.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <vector>

namespace zm::quick_entry {

inline constexpr ReviewCategoryRule kVoiceCategoryRule = ReviewCategoryRule::chosenOnly;

// The form of an evaluated bill; a discount of 0 is left empty.
QuickReviewForm reviewFormOf(const VoicePreParsedDraft& draft);
// The form of a bill whose automatic booking was undone.
QuickReviewForm reviewFormOfRestored(const VoiceRestoredDraft& restored);

// The listed accounts of the book: no loan accounts, active ones only,
// unbound or bound to the book among others; in `accounts`' order.
QList<CandidateAccount> voiceListedAccounts(const std::vector<db::Asset>& accounts,
                                            const QList<automation::AssetBookLink>& links, qint64 bookId);

// How a confirmation ended: `close` (the sheet closes with a save, or a
// hand-over in prefill mode), or the message to show with the form kept;
// neither when the sheet went away meanwhile.
struct VoiceConfirmResult {
    bool close = false;
    QString errorText;
};

// Confirms the form (confirmQuickReview) against every account row: the
// hand-over in prefill mode, or the booking under "voice-m:" and the hash of
// the payload's id with the notice "已确认入账 " + symbol + amount, the
// messenger's other notices cleared. Never throws: a Failure gives its
// message.
QCoro::Task<VoiceConfirmResult> confirmVoiceReview(QuickReviewForm form, QList<catalog::CategoryRef> categories,
                                                   std::vector<db::Asset> accounts, qint64 bookId,
                                                   QuickReviewContext context);

} // namespace zm::quick_entry
