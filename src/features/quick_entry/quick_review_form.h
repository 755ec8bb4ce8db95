// The one review form of a quick-entry bill, as the voice sheet and the
// smart quick entry show it: the values a parsed bill is corrected in, what
// the form shows beside its fields (the effective category and accounts,
// the amount labels, the remembered-rule line) and the one view QML reads
// of it (QuickReviewView), its pure `draftOf`, and the
// confirmation that remembers the rule and then books the bill or hands it
// back for prefilling. The two screens differ only in how a category not
// chosen is shown (ReviewCategoryRule) and in the booking's payload
// (ReviewBooking); what each does with a confirmation is its own
// (voice_review_form.h, smart_quick_review.h).
#pragma once

#include "core/money.h"
#include "data/auto_bill/quick_entry_completion.h"
#include "data/catalog/catalog_queries.h"
#include "data/ledger/ledger_service.h"
#include "domain/catalog/category_tree_rules.h"
#include "domain/entry/smart_quick_prefill.h"
#include "features/framework/command_ids.h"
#include "features/quick_entry/smart_quick_rules.h"
#include "ui/kit/account_picker_entry.h"
#include "ui/kit/option_value.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zm {
class ShellMessages;
}

namespace zm::quick_entry {

// Whether a form whose chosen category is not one it may show (hidden, of
// the other direction, or none) shows and books the first visible category
// of its direction (the smart quick entry) or none (the voice sheet).
enum class ReviewCategoryRule { chosenOnly, firstVisible };

struct QuickReviewForm {
    QString amountText;
    QString discountText; // "" for none
    QString remarkText;
    int type = 0; // 0 expense, 1 income, 2 transfer
    // As chosen or parsed; the shown values follow from them (effective…).
    std::optional<qint64> categoryId;
    std::optional<qint64> assetId; // a transfer's paying account
    std::optional<qint64> toAssetId;
    std::optional<QString> currency; // the entry currency the text named
    qint64 recordTime = 0;
    QString ruleKeyword;
    QString engineLabel;
    bool learnRule = false;

    bool operator==(const QuickReviewForm&) const = default;
};

// The form of a bill's values (a parsed, restored or smart draft: its type,
// amount, discount, category, accounts, remark, time and keyword): the
// amount's decimal text, a discount of none or 0 left empty, the rule
// unticked; the entry currency and the engine label as given.
template <class Bill>
QuickReviewForm reviewFormOfBill(const Bill& bill, std::optional<QString> currency, QString engineLabel = {})
{
    QuickReviewForm f;
    f.amountText = bill.amount.decimal();
    f.discountText = bill.discount && !bill.discount->isZero() ? bill.discount->decimal() : QString();
    f.remarkText = bill.remark;
    f.type = bill.type;
    f.categoryId = bill.categoryId;
    f.assetId = bill.assetId;
    f.toAssetId = bill.toAssetId;
    f.currency = std::move(currency);
    f.recordTime = bill.recordTime;
    f.ruleKeyword = bill.ruleKeyword;
    f.engineLabel = std::move(engineLabel);
    return f;
}

// The bill the form holds, checked.
struct QuickReviewDraft {
    int type = 0;
    Money amount = Money::zero(); // gross, as typed
    std::optional<Money> discount; // none for 0
    std::optional<qint64> categoryId; // none for a transfer
    std::optional<qint64> assetId;
    std::optional<qint64> toAssetId; // transfers only
    QString remark; // trimmed
    QString ruleKeyword; // the trimmed keyword, else the remark

    bool operator==(const QuickReviewDraft&) const = default;
};

// The category the form shows and books: none for a transfer; the chosen
// one when visible and of the bill's direction (income, else expense);
// else, by `rule`, the first such or none.
std::optional<qint64> effectiveCategory(const QuickReviewForm& form, const QList<catalog::CategoryRef>& categories,
                                        ReviewCategoryRule rule);
// The account (a transfer's paying account) and the receiving account the
// form shows: the chosen one when listed, else none.
std::optional<qint64> effectiveAccount(const QuickReviewForm& form, const QList<CandidateAccount>& accounts);
std::optional<qint64> effectiveToAccount(const QuickReviewForm& form, const QList<CandidateAccount>& accounts);

// Reads the form against the book's categories (hidden ones included) and
// the listed accounts, with the effective category and accounts above: the
// amount and discount through parseUrlMoney ("金额", "优惠金额"). Fails with
// validation: parseUrlMoney's texts, "优惠金额不能大于账单金额",
// "转账必须同时选择转出账户与转入账户", "转出账户和转入账户不能相同",
// "请选择账单分类" (an expense or income without account passes).
QuickReviewDraft draftOf(const QuickReviewForm& form, const QList<catalog::CategoryRef>& categories,
                         const QList<CandidateAccount>& accounts, ReviewCategoryRule rule);

// The currency the amount is typed in: the form's, else the effective
// account's, else "CNY".
QString reviewDisplayCurrency(const QuickReviewForm& form, const QList<CandidateAccount>& accounts);
// "金额（元）" for CNY, else "金额（<code>）".
QString reviewAmountLabel(const QString& displayCurrency);
// "优惠减免（元，可选）" for CNY, else "优惠减免（<code>，可选）".
QString reviewDiscountLabel(const QString& displayCurrency);
// The remembered-rule line "记住「<keyword> → <target>」", or "" when the
// keyword (the form's, else the remark, trimmed) is blank or reserved. The
// target of a transfer is "<from or 转出> → <to or 转入>", else the effective
// category's name (left out when none) and "<account or 未选账户>" with " · ".
QString reviewRuleLine(const QuickReviewForm& form, const QList<catalog::CategoryRef>& categories,
                       const QList<CandidateAccount>& accounts, ReviewCategoryRule rule);

// What a review form shows, recomputed at every change (QML `review` of the
// voice sheet and of the smart quick panel).
struct QuickReviewView {
    Q_GADGET
    QML_VALUE_TYPE(quickReviewView)
    Q_PROPERTY(int recordType MEMBER recordType CONSTANT)
    // The form books a transfer (two account fields, no category).
    Q_PROPERTY(bool transfer MEMBER transfer CONSTANT)
    Q_PROPERTY(QString amountText MEMBER amountText CONSTANT)
    Q_PROPERTY(QString discountText MEMBER discountText CONSTANT)
    Q_PROPERTY(QString remarkText MEMBER remarkText CONSTANT)
    Q_PROPERTY(bool showDiscount MEMBER showDiscount CONSTANT)
    Q_PROPERTY(QString amountLabel MEMBER amountLabel CONSTANT)
    Q_PROPERTY(QString discountLabel MEMBER discountLabel CONSTANT)
    Q_PROPERTY(QList<zm::ui::OptionValue> categoryOptions MEMBER categoryOptions CONSTANT)
    Q_PROPERTY(qint64 shownCategoryId MEMBER shownCategoryId CONSTANT)
    Q_PROPERTY(QList<zm::ui::AccountPickerEntry> accountEntries MEMBER accountEntries CONSTANT)
    Q_PROPERTY(qint64 shownAssetId MEMBER shownAssetId CONSTANT)
    Q_PROPERTY(qint64 shownToAssetId MEMBER shownToAssetId CONSTANT)
    Q_PROPERTY(qint64 defaultAccountId MEMBER defaultAccountId CONSTANT)
    Q_PROPERTY(QString ruleLine MEMBER ruleLine CONSTANT)
    Q_PROPERTY(bool learnRule MEMBER learnRule CONSTANT)
    Q_PROPERTY(QString engineLabel MEMBER engineLabel CONSTANT)
    Q_PROPERTY(qint64 recordTimeMs MEMBER recordTimeMs CONSTANT)
    Q_PROPERTY(QString recordTimeText MEMBER recordTimeText CONSTANT)
    Q_PROPERTY(QString confirmText MEMBER confirmText CONSTANT)

public:
    int recordType = 0;
    bool transfer = false;
    QString amountText;
    QString discountText;
    QString remarkText;
    bool showDiscount = false;
    QString amountLabel;
    QString discountLabel;
    QList<ui::OptionValue> categoryOptions; // the screen's: the visible categories of the direction
    qint64 shownCategoryId = -1;
    QList<ui::AccountPickerEntry> accountEntries; // the screen's; empty when its picker lists them itself
    qint64 shownAssetId = -1;
    qint64 shownToAssetId = -1;
    qint64 defaultAccountId = -1; // the screen's
    QString ruleLine; // "" when no rule can be remembered
    bool learnRule = false;
    QString engineLabel;
    qint64 recordTimeMs = 0;
    QString recordTimeText; // "yyyy-MM-dd HH:mm"
    QString confirmText; // the screen's; "" when its button has a fixed text

    bool operator==(const QuickReviewView&) const = default;
};

// The view of `form` as both screens show it: its values, the amount labels
// in reviewDisplayCurrency, the effective accounts among `accounts`, the
// effective category under `rule` (-1 for none), the rule line and the
// time. The category options, account entries, default account and confirm
// text are left for the screen.
QuickReviewView quickReviewViewOf(const QuickReviewForm& form, const QList<catalog::CategoryRef>& categories,
                                  const QList<CandidateAccount>& accounts, ReviewCategoryRule rule);

// The options of the visible categories of `type` (1 income, else expense)
// among `rows`, in tree order, each with the test id `testIdPrefix` + id.
QList<ui::OptionValue> reviewCategoryOptions(const std::vector<db::RecordCategory>& rows, qint64 type,
                                             const QString& testIdPrefix);

// The accounts of `rows` in the shape the form reads.
QList<CandidateAccount> candidateAccountsOf(const std::vector<db::Asset>& rows);

// How a screen books a confirmed form: the payload's name, the command id's
// prefix, and whether the payload names the entry currency.
struct ReviewBooking {
    const char* payloadName;
    const char* idPrefix;
    bool payloadNamesCurrency;
};

// What a confirmation needs of its screen.
struct QuickReviewContext {
    std::shared_ptr<db::AppDatabase> database;
    std::shared_ptr<ledger::LedgerService> ledger;
    auto_bill::LearnedRuleStep ruleStep; // its counter the screen's
    std::shared_ptr<fw::CommandIds> commandIds;
    std::function<qint64()> nextSequence; // the screen's counter
    // Shows the booking's short notice, unless the screen stays and shows
    // the notice as its own banner (`panelShowsNotice`): one sign is enough.
    QPointer<ShellMessages> messenger;
    bool panelShowsNotice = false;
    // Set in prefill mode: the bill is handed back, nothing is booked.
    std::function<void(entry::SmartQuickPrefillResult)> onPrefill;
    // Whether the screen is still shown.
    std::function<bool()> isShown;
};

// How a confirmation ended, before the screen acts on it.
struct QuickReviewOutcome {
    std::optional<entry::SmartQuickPrefillResult> prefill; // prefill mode: the bill to hand back
    bool booked = false; // the record was saved
    QString notice; // "已确认入账 " + symbol + amount after a booking
    QString errorText; // a refusal or failure; the form is kept
};

// Confirms `form` against the book's categories and the account rows it may
// book (`accounts`): draftOf under `rule`, the learned-rule step, then in
// prefill mode the bill to hand back (nothing is called), else the booking
// under `booking`'s prefix and the hash of the payload's id. Once the record
// is saved the confirmation succeeds: a symbol that cannot be read falls
// back to the code's own. Never throws: a Failure gives its message. Shows
// nothing: the screen does (confirmVoiceReview, confirmSmartQuickReview).
QCoro::Task<QuickReviewOutcome> confirmQuickReview(QuickReviewForm form, QList<catalog::CategoryRef> categories,
                                                   std::vector<db::Asset> accounts, qint64 bookId,
                                                   ReviewBooking booking, ReviewCategoryRule rule,
                                                   QuickReviewContext context);

} // namespace zm::quick_entry
