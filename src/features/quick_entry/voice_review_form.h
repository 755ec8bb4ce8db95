// The voice sheet's review form: the values a parsed (or restored) voice
// bill is corrected in, read into a bill by a pure `draftOf`, what the form
// shows beside its fields (the amount labels, the remembered-rule line),
// and the confirmation that remembers the rule and then books the bill or
// hands it back for prefilling.
#pragma once

#include "core/money.h"
#include "data/auto_bill/quick_entry_completion.h"
#include "data/ledger/ledger_service.h"
#include "domain/catalog/category_tree_rules.h"
#include "domain/entry/smart_quick_prefill.h"
#include "features/quick_entry/voice_evaluation.h"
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

struct VoiceReviewForm {
    QString amountText;
    QString discountText; // "" for none
    QString remarkText;
    int recordType = 0;
    std::optional<qint64> categoryId;
    std::optional<qint64> assetId; // a transfer's paying account
    std::optional<qint64> toAssetId;
    std::optional<QString> currency; // the entry currency said or detected
    qint64 recordTimeMs = 0;
    QString ruleKeyword;
    bool rememberRule = false;

    // The form of an evaluated bill; a discount of 0 is left empty.
    static VoiceReviewForm ofDraft(const VoicePreParsedDraft& draft);
    // The form of a bill whose automatic booking was undone.
    static VoiceReviewForm ofRestored(const VoiceRestoredDraft& restored);

    bool operator==(const VoiceReviewForm&) const = default;
};

// The bill the form holds, checked.
struct VoiceReviewDraft {
    int type = 0;
    Money amount = Money::zero();
    std::optional<Money> discount; // none for 0
    std::optional<qint64> categoryId; // none for a transfer
    std::optional<qint64> assetId;
    std::optional<qint64> toAssetId;
    QString remark; // trimmed
    QString ruleKeyword; // the trimmed keyword, else the remark

    bool operator==(const VoiceReviewDraft&) const = default;
};

// Reads the form against the book's categories (hidden ones included) and
// the listed account ids: the amount and discount through parseUrlMoney
// ("金额", "优惠金额"); a category only when visible and of the bill's
// direction (none for a transfer); accounts only when listed. Fails with
// validation: parseUrlMoney's texts, "优惠金额不能大于账单金额",
// "转账必须同时选择转出账户与转入账户", "转出账户和转入账户不能相同",
// "请选择账单分类" (an expense or income without account passes).
VoiceReviewDraft draftOf(const VoiceReviewForm& form, const QList<catalog::CategoryRef>& categories,
                         const QList<qint64>& accountIds);

// An account the sheet lists.
struct VoiceListedAccount {
    qint64 id = 0;
    QString name;
    QString currency;
};

// The listed accounts of the book: no loan accounts, active ones only,
// unbound or bound to the book among others; in `accounts`' order.
QList<VoiceListedAccount> voiceListedAccounts(const std::vector<db::Asset>& accounts,
                                              const QList<automation::AssetBookLink>& links, qint64 bookId);

// The currency the amount labels name: the form's, else the effective
// account's, else "CNY".
QString voiceDisplayCurrency(const VoiceReviewForm& form, const QList<VoiceListedAccount>& accounts);
// "金额（元）" for CNY, else "金额（<code>）".
QString voiceAmountLabel(const QString& displayCurrency);
// "优惠减免（元，可选）" for CNY, else "优惠减免（<code>，可选）".
QString voiceDiscountLabel(const QString& displayCurrency);
// The remembered-rule line "记住「<keyword> → <target>」", or "" when the
// keyword (the form's, else the remark, trimmed) is blank or reserved. The
// target of a transfer is "<from or 转出> → <to or 转入>", else the visible
// category's name (left out when none) and "<account or 未选账户>" with " · ".
QString voiceRuleLine(const VoiceReviewForm& form, const QList<catalog::CategoryRef>& categories,
                      const QList<VoiceListedAccount>& accounts);

// What a confirmation needs of its sheet.
struct VoiceConfirmContext {
    std::shared_ptr<db::AppDatabase> database;
    std::shared_ptr<ledger::LedgerService> ledger;
    auto_bill::LearnedRuleStep ruleStep; // its counter the sheet's
    std::shared_ptr<fw::CommandIds> commandIds;
    std::function<qint64()> nextSequence; // the sheet's counter
    QPointer<ShellMessages> messenger;
    // Set in prefill mode: the bill is handed back, nothing is booked.
    std::function<void(entry::SmartQuickPrefillResult)> onPrefill;
    // Whether the sheet is still shown.
    std::function<bool()> isShown;
};

// How a confirmation ended: `close` (the sheet closes with a save, or a
// hand-over in prefill mode), or the message to show with the form kept;
// neither when the sheet went away meanwhile.
struct VoiceConfirmResult {
    bool close = false;
    QString errorText;
};

// Confirms the form: draftOf, the learned-rule step, then the hand-over in
// prefill mode or the booking under "voice-m:" and the hash of the payload's
// id with the notice "已确认入账 " + symbol + amount. Once the record is
// saved the confirmation succeeds (a symbol that cannot be read falls back
// to the code's own). Never throws: a Failure gives its message, anything
// else "操作未完成，请重试。".
QCoro::Task<VoiceConfirmResult> confirmVoiceReview(VoiceReviewForm form, QList<catalog::CategoryRef> categories,
                                                   std::vector<db::Asset> accounts, qint64 bookId,
                                                   VoiceConfirmContext context);

} // namespace zm::quick_entry
