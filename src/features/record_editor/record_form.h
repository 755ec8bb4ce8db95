// The record editor's form as a plain value and the one rule that turns it
// into a save: draftOf(form, catalog, rates). Pure: no Qt Quick, no database;
// the view model (record_editor_notifier.h) reads the catalog, calls draftOf and
// applies what comes back.
#pragma once

#include "core/failure.h"
#include "core/json_text.h"
#include "data/ledger/ledger_queries.h"
#include "data/ledger/record_save.h"
#include "domain/ledger/rate_table.h"
#include "domain/ledger/record_images.h"
#include "domain/ledger/record_lock.h"
#include "features/record_editor/editor_rules.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace zm::editor {

// Everything the editor reads of the catalog at once (one read snapshot).
struct EditorCatalog {
    std::vector<db::AccountBook> books;
    qint64 currentBookId = 1; // resolved: an existing book, else the first, else 1
    std::optional<QString> appSettingsText; // "app_settings"
    std::optional<QString> entryConfigText; // "record_diy_toolbar"
    std::vector<EditorAccount> accounts; // archived ones included, by sort then id
    AccountBindings bindings;
    std::optional<qint64> categoriesBookId;
    std::vector<db::RecordCategory> categories; // of categoriesBookId, by sort then id
    std::vector<db::Tag> tags;
    std::vector<db::Currency> currencies;
    std::optional<db::LedgerRecord> record; // the edited record, when asked for
    QStringList recordTagIds; // its tags
    std::optional<db::LedgerRecord> feeRecord; // its transfer fee record
    ledger::RecordOwners recordOwners; // what other tables say about it

    bool operator==(const EditorCatalog&) const = default;
};

// The form as the user left it. Account ids of -1 mean "no account".
struct RecordForm {
    std::optional<QString> recordId; // an edit of this record
    std::optional<qint64> loadedBookId; // the edited record's book as the form knows it
    ledger::RecordType type = ledger::RecordType::expense;
    QString amountText; // the amount expression, before the discount
    QString discountText;
    QString targetAmountText; // the converted amount
    bool targetAmountManual = false; // typed (or loaded), not computed
    QString feeText;
    bool feeFromTarget = false;
    QString remark;
    qint64 recordTimeMs = 0;
    std::optional<qint64> categoryId;
    FormAccounts accounts;
    bool accountsGiven = false; // by the opener: never replaced by the default
    std::optional<QString> entryCurrency; // the bill currency of a non-transfer, none = the account's
    QStringList tagIds;
    QStringList images;
    std::optional<ledger::BillLocationInfo> location;
    bool excludeBudget = false;
    bool excludeExIn = false;
    bool zeroConfirmed = false; // the user agreed to save an amount of 0.00
};

// Whether the user changed what the form holds since `opened` (the form as
// it stood once loaded, or after a save-and-again): the type, the amounts,
// the remark, the time, the category, the accounts, the bill currency, tags,
// images and the two flags. Closing a changed form asks first.
bool formContentChanged(const RecordForm& opened, const RecordForm& now);

// What draftOf answers. Whatever the kind, the form takes over the fields
// under "form fixes" before it shows the outcome.
struct DraftOutcome {
    enum class Kind { draft, refused, askZero };
    Kind kind = Kind::refused;

    // kind == draft: what to save, and the currency snapshot it carries.
    ledger::RecordDraft draft;
    std::optional<Json> snapshot;

    // kind == refused: the failure to show (code and exact message).
    FailureCode code = FailureCode::validation;
    QString message;

    // Form fixes.
    std::optional<QString> amountText; // the evaluated amount, once the expression passed
    bool recordGone = false; // the edited record no longer exists
    bool recordChecked = false; // the edited record as stored passed: the form takes it
    bool clearCategory = false; // the category no longer fits
    std::optional<FormAccounts> accounts; // the accounts replaced under a new record
    bool accountsChecked = false; // the form should take the catalog's accounts and rates

    bool isDraft() const { return kind == Kind::draft; }
};

// The refusal texts of a save.
inline const QString kRecordMissing = QStringLiteral("账单不存在或已删除");
inline const QString kBookChanged = QStringLiteral("账单所属账本已变更，请重新选择新账本下的分类");
inline const QString kChooseCategory = QStringLiteral("请选择分类");
inline const QString kCategoryInvalid = QStringLiteral("所选分类已失效或不属于当前账本，请重新选择分类");
inline const QString kAmountNotPositive = QStringLiteral("金额须大于 0");
inline const QString kTransferNotPositive = QStringLiteral("转账金额须大于 0");
inline const QString kConvertedNotPositive = QStringLiteral("折算金额须大于 0");
inline const QString kDiscountNegative = QStringLiteral("优惠金额不能为负数");
inline const QString kDiscountAboveAmount = QStringLiteral("优惠金额不能大于原金额");
inline const QString kAccountsChanged =
    QStringLiteral("所选账户已失效或不属于当前账本，已重新选择账户，请确认后再保存");
// The title and text of the zero-amount question.
inline const QString kZeroTitle = QStringLiteral("金额为 0");
inline const QString kZeroQuestion = QStringLiteral("确定保存一笔 0.00 的账单吗？");

// The book a save writes into: the catalog's category book, else its current
// book.
qint64 saveBookOf(const EditorCatalog& catalog);

// The (source, target) currency pair of `form` with the accounts of
// `catalog`: (entry currency, account currency) or, for a transfer, the two
// accounts' currencies; "CNY" where nothing is known.
std::pair<QString, QString> currencyPairOf(const RecordForm& form, const EditorCatalog& catalog);

// Turns the form into the draft a save writes, checked in this order against
// the catalog as read with the save (`catalog.record` is the edited record as
// stored now) and the usable `rates`: the edited record still exists and, if
// it moved to another book, the category exists there ("账单不存在或已删除",
// conflict; "账单所属账本已变更…"); the amount expression evaluates; a
// category of the record's kind in the save book ("请选择分类",
// "所选分类已失效…"); advances and reimbursable expenses above 0 ("金额须大于 0");
// an expense or income of 0 asks first (askZero) unless `zeroConfirmed`; a
// transfer above 0 ("转账金额须大于 0"); the discount ("优惠金额不能为负数",
// "优惠金额不能大于原金额"); a new record's accounts as stored now
// ("所选账户已失效…", with the replaced accounts); the converted amount
// ("折算金额须大于 0" and the rate table's failures). Every Failure raised on
// the way is a refusal; other exceptions propagate.
DraftOutcome draftOf(const RecordForm& form, const EditorCatalog& catalog, const ledger::RateTable& rates);

} // namespace zm::editor
