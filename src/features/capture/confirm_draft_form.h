// The confirm-draft panel's form as a value and its pure rules: the
// effective book, category choices, funding accounts and selections over the
// live lists, the labels by currency, and draftOf, which turns the form into
// the arguments of AutoBillService::confirmDraft or the message to show.
#pragma once

#include "data/auto_bill/auto_bill_service.h"
#include "data/catalog/catalog_queries.h"

#include <nlohmann/json.hpp>

#include <QList>
#include <QString>

#include <optional>
#include <variant>
#include <vector>

namespace zm::capture {

struct ConfirmDraftForm {
    QString amountText;
    QString discountText;
    QString remarkText;
    QString ruleKeywordText;
    int recordType = 0; // 0 expense, 1 income, 2 transfer
    std::optional<qint64> categoryId;
    std::optional<qint64> assetId;
    std::optional<qint64> toAssetId;
    bool learnRule = false;

    // The form a draft opens with.
    static ConfirmDraftForm of(const auto_bill::AutoBillDraft& draft);
    // Ticking the learn box copies the trimmed remark into a blank keyword.
    void setLearnRule(bool on);
};

// The lists the panel follows; `books` none while they load.
struct ConfirmDraftLists {
    qint64 currentBookId = 1;
    std::optional<std::vector<db::AccountBook>> books;
    std::vector<db::RecordCategory> categories; // of the effective book
    std::vector<db::Asset> accounts;
    std::vector<db::AssetBook> assetBooks;
};

// The draft's book when the books are not loaded, empty or contain it;
// otherwise the current book.
qint64 effectiveBookId(const auto_bill::AutoBillDraft& draft, const ConfirmDraftLists& lists);
// The visible categories of the record type (income for 1, expense else).
std::vector<db::RecordCategory> categoryChoices(const std::vector<db::RecordCategory>& categories, int recordType);
// The funding accounts of `bookId`, in list order.
std::vector<db::Asset> fundingAccounts(const ConfirmDraftLists& lists, qint64 bookId);

// The selections as they hold against the lists: the category among the
// choices (else the first; none without choices), the accounts among the
// funding accounts (else none).
struct EffectiveSelections {
    qint64 bookId = 1;
    std::optional<qint64> categoryId;
    std::optional<qint64> assetId;
    std::optional<qint64> toAssetId;
};
EffectiveSelections effectiveSelections(const ConfirmDraftForm& form, const auto_bill::AutoBillDraft& draft,
                                        const ConfirmDraftLists& lists);

// The currency of the labels: the source currency, the one the raw text
// names, the funding account's, else "CNY".
QString labelCurrency(const auto_bill::AutoBillDraft& draft, const std::optional<QString>& accountCurrency);
// "金额（元）" / "金额（USD）"; "优惠减免（元，可清空）" / "优惠减免（USD，可清空）".
QString amountLabel(const QString& currency);
QString discountLabel(const QString& currency);
// "记住「keyword」下次自动匹配", or "同时记住为关键词映射规则" for a blank keyword.
QString learnRuleTitle(const QString& keyword);

// What confirming sends: the command's payload list and the call's values.
struct ConfirmDraftCall {
    qint64 draftId = 0;
    nlohmann::ordered_json payload;
    auto_bill::ConfirmDraftOverrides overrides;
};

// The call for the form, or the message of its first refusal (the amount,
// then the discount).
std::variant<ConfirmDraftCall, QString> draftOf(const ConfirmDraftForm& form, const auto_bill::AutoBillDraft& draft,
                                                const ConfirmDraftLists& lists);

} // namespace zm::capture
