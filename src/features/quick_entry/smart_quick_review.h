// The smart quick entry's side of the review form (quick_review_form.h):
// the form of a parsed bill, the confirmation that books it under
// "smart-q:" or, in prefill mode, hands it back, and the review's state on
// the panel. A category the panel cannot show is the first visible one of
// the bill's direction (ReviewCategoryRule::firstVisible): the form books
// exactly what it shows.
#pragma once

#include "features/quick_entry/quick_review_form.h"
#include "features/quick_entry/smart_quick_rules.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

namespace zm::quick_entry {

inline constexpr ReviewCategoryRule kSmartQuickCategoryRule = ReviewCategoryRule::firstVisible;

// The form of a parsed bill: the amount's decimal text, a discount of none
// or 0 left empty, the keyword trimmed, the rule unticked.
QuickReviewForm reviewFormOf(const SmartQuickDraft& draft);

// How a confirmation ended.
struct SmartQuickConfirmResult {
    bool booked = false; // the record was saved
    bool prefilled = false; // the bill was handed back
    QString notice; // "已确认入账 " + symbol + amount after a booking
    QString errorText; // a refusal or failure; the form is kept
};

// Confirms `form` (confirmQuickReview) against the candidate accounts
// (`accounts`, rows of the book's candidates): the hand-over in prefill mode
// while the panel is shown, or the booking with its short notice unless the
// panel shows it. Never throws: a Failure gives its message; nothing is
// reported when the panel went away.
QCoro::Task<SmartQuickConfirmResult> confirmSmartQuickReview(QuickReviewForm form,
                                                             QList<catalog::CategoryRef> categories,
                                                             std::vector<db::Asset> accounts, qint64 bookId,
                                                             QuickReviewContext context);

// The review's state on the panel: the form, its banners and the busy flag
// that makes one press one confirmation.
struct SmartQuickSingleReview {
    QuickReviewForm form;
    bool hasDraft = false;
    bool submitting = false;
    std::optional<QString> error;
    std::optional<QString> info;

    // Shows a parsed bill: the form of it, the banners set to `info` (none
    // clears) and no error.
    void apply(const SmartQuickDraft& draft, std::optional<QString> infoText);
    // A press: the form as it is now, the busy flag set and the error
    // cleared; none while a confirmation runs.
    std::optional<QuickReviewForm> beginConfirm();
    // The end of a confirmation. A booking without `hasOnCompleted` clears
    // the texts, the draft and the entry currency and shows the notice as
    // info; a failure keeps the form and shows its message.
    struct End {
        bool callCompleted = false; // the host's onCompleted is called
        bool clearInput = false; // the panel's input field is cleared
    };
    End finishConfirm(const SmartQuickConfirmResult& result, bool hasOnCompleted);
};

} // namespace zm::quick_entry
