// The smart quick entry's single review: the form a parsed bill is
// corrected in, the values it shows (the effective category and accounts,
// the amount labels, the remembered-rule line), its pure `draftOf`, and the
// confirmation that remembers the rule and then books the bill under
// "smart-q:" or, in prefill mode, hands it back. The form books exactly
// what it shows: `draftOf` resolves the category and accounts by the same
// rule the fields display them with.
#pragma once

#include "core/money.h"
#include "data/auto_bill/quick_entry_completion.h"
#include "data/ledger/ledger_service.h"
#include "domain/catalog/category_tree_rules.h"
#include "domain/entry/smart_quick_prefill.h"
#include "features/quick_entry/smart_quick_rules.h"
#include "features/framework/command_ids.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zm {
class ShellMessages;
}

namespace zm::quick_entry {

struct SmartQuickReviewForm {
    QString amountText;
    QString discountText; // "" for none
    QString remarkText;
    int type = 0; // 0 expense, 1 income, 2 transfer
    // As chosen or parsed; the shown values follow from them (effective…).
    std::optional<qint64> categoryId;
    std::optional<qint64> assetId; // a transfer's paying account
    std::optional<qint64> toAssetId;
    std::optional<QString> explicitCurrency; // the entry currency the text named
    qint64 recordTime = 0;
    QString ruleKeyword; // trimmed
    QString engineLabel;
    bool learnRule = false;

    // The form of a parsed bill: the amount's decimal text, a discount of
    // none or 0 left empty, the keyword trimmed, the rule unticked.
    static SmartQuickReviewForm ofDraft(const SmartQuickDraft& draft);

    bool operator==(const SmartQuickReviewForm&) const = default;
};

// The category the form shows and books: none for a transfer; the chosen
// one when visible and of the bill's direction (income, else expense),
// else the first such, else none.
std::optional<qint64> effectiveCategory(const SmartQuickReviewForm& form,
                                        const QList<catalog::CategoryRef>& categories);
// The account (a transfer's paying account) and the receiving account the
// form shows: the chosen one when listed, else none.
std::optional<qint64> effectiveAccount(const SmartQuickReviewForm& form, const QList<CandidateAccount>& accounts);
std::optional<qint64> effectiveToAccount(const SmartQuickReviewForm& form, const QList<CandidateAccount>& accounts);

// The bill the form holds, checked.
struct SmartQuickReviewDraft {
    int type = 0;
    Money amount = Money::zero(); // gross, as typed
    std::optional<Money> discount; // none for 0
    std::optional<qint64> categoryId; // none for a transfer
    std::optional<qint64> assetId;
    std::optional<qint64> toAssetId; // transfers only
    QString remark; // trimmed
    QString ruleKeyword; // the keyword, else the remark

    bool operator==(const SmartQuickReviewDraft&) const = default;
};

// Reads the form against the book's categories (hidden ones included) and
// the candidate accounts, with the effective category and accounts above.
// Fails with validation: parseUrlMoney's texts for "金额" and "优惠金额",
// "优惠金额不能大于账单金额", "转账必须同时选择转出账户与转入账户",
// "转出账户和转入账户不能相同", "请选择账单分类" (an expense or income
// without account passes).
SmartQuickReviewDraft draftOf(const SmartQuickReviewForm& form, const QList<catalog::CategoryRef>& categories,
                              const QList<CandidateAccount>& accounts);

// The currency the amount is typed in: the form's, else the effective
// account's, else "CNY".
QString smartQuickDisplayCurrency(const SmartQuickReviewForm& form, const QList<CandidateAccount>& accounts);
// "金额（元）" for CNY, else "金额（<code>）".
QString smartQuickAmountLabel(const QString& displayCurrency);
// "优惠减免（元，可选）" for CNY, else "优惠减免（<code>，可选）".
QString smartQuickDiscountLabel(const QString& displayCurrency);
// "记住「<keyword> → <target>」" over the effective values, or "" when the
// keyword (the form's, else the remark, trimmed) is blank or reserved.
QString smartQuickRuleLine(const SmartQuickReviewForm& form, const QList<catalog::CategoryRef>& categories,
                           const QList<CandidateAccount>& accounts);

// The candidate accounts of a book in the shape the form reads.
QList<CandidateAccount> candidateAccountsOf(const std::vector<db::Asset>& candidates);

// What a confirmation needs of its panel.
struct SmartQuickConfirmContext {
    std::shared_ptr<db::AppDatabase> database;
    std::shared_ptr<ledger::LedgerService> ledger;
    auto_bill::LearnedRuleStep ruleStep; // its counter the panel's
    std::shared_ptr<fw::CommandIds> commandIds;
    std::function<qint64()> nextSequence; // the panel's counter
    // Shows the booking's short notice, unless the panel stays and shows
    // the notice as its own banner (`panelShowsNotice`): one sign is enough.
    QPointer<ShellMessages> messenger;
    bool panelShowsNotice = false;
    // Set in prefill mode: the bill is handed back, nothing is booked.
    std::function<void(entry::SmartQuickPrefillResult)> onPrefill;
    // Whether the panel is still shown.
    std::function<bool()> isShown;
};

// How a confirmation ended.
struct SmartQuickConfirmResult {
    bool booked = false; // the record was saved
    bool prefilled = false; // the bill was handed back
    QString notice; // "已确认入账 " + symbol + amount after a booking
    QString errorText; // a refusal or failure; the form is kept
};

// Confirms `form` against the candidate accounts (`accounts`, rows of the
// book's candidates): draftOf, the learned-rule step, then the hand-over in
// prefill mode or the booking. Once the record is saved the confirmation
// succeeds: a symbol that cannot be read falls back to the code's own.
// Never throws: a Failure gives its message, anything else
// "操作未完成，请重试。"; nothing is reported when the panel went away.
QCoro::Task<SmartQuickConfirmResult> confirmSmartQuickReview(SmartQuickReviewForm form,
                                                             QList<catalog::CategoryRef> categories,
                                                             std::vector<db::Asset> accounts, qint64 bookId,
                                                             SmartQuickConfirmContext context);

// The review's state on the panel: the form, its banners and the busy flag
// that makes one press one confirmation.
struct SmartQuickSingleReview {
    SmartQuickReviewForm form;
    bool hasDraft = false;
    bool submitting = false;
    std::optional<QString> error;
    std::optional<QString> info;

    // Shows a parsed bill: the form of it, the banners set to `info` (none
    // clears) and no error.
    void apply(const SmartQuickDraft& draft, std::optional<QString> infoText);
    // A press: the form as it is now, the busy flag set and the error
    // cleared; none while a confirmation runs.
    std::optional<SmartQuickReviewForm> beginConfirm();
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
