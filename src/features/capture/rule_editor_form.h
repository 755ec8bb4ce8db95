// The keyword rules tab and the rule editor as pure rules: whether a rule
// names every target its type needs, the badge and detail line of its card,
// and the editor's form with its effective book, categories and funding
// accounts over the live lists (no fallback to the first category) and
// draftOf, which turns the form into the arguments of
// AutoBillService::saveRule or the message to show.
#pragma once

#include "data/catalog/catalog_queries.h"
#include "domain/auto_bill/auto_map_rules.h"

#include <nlohmann/json.hpp>

#include <QHash>
#include <QString>

#include <optional>
#include <variant>
#include <vector>

namespace zm::capture {

// A transfer (type 2) needs both accounts, and different ones; every other
// type (or none) needs the category and the account.
bool isRuleComplete(const auto_bill::AutoMapInfo& info);

// The card's badge: "自动入账" (the only highlighted one) when automatic
// booking is allowed and the rule is complete, "待补全目标" when it is
// allowed and not complete, "仅预填" when it is not allowed.
struct RuleBadge {
    QString text;
    bool highlighted = false;
    bool operator==(const RuleBadge&) const = default;
};
RuleBadge ruleBadge(const auto_bill::AutoMapInfo& info);

// Names by id for the detail line (all books' categories, all accounts,
// all books).
struct RuleNames {
    QHash<qint64, QString> categories;
    QHash<qint64, QString> accounts;
    QHash<qint64, QString> books;
    qint64 currentBookId = 1;
};

// The type name of a rule card: the record type's label, "支出" for a code
// outside the table.
QString ruleTypeName(int code);

// "账本：…" (another book with a known name), "类型：…", then "分类：…" or for
// a transfer "转出：…" and "转入：…", else "账户：…", then "备注：…", joined by
// " · "; an unknown id reads "#" + id, an unset one is left out.
QString ruleDetailLine(const auto_bill::AutoMapInfo& info, const RuleNames& names);

// The editor's fields.
struct RuleEditorForm {
    QString keywordText;
    QString remarkText;
    int recordType = 0; // 0 expense, 1 income, 2 transfer
    std::optional<qint64> categoryId;
    std::optional<qint64> assetId;
    std::optional<qint64> toAssetId;
    bool allowAutoConfirm = true;

    // The form a rule opens with (a new rule: none); a type outside 0..2
    // opens as an expense.
    static RuleEditorForm of(const std::optional<auto_bill::AutoMapRule>& rule);
};

// The lists the editor reads. Each live list is none while it loads; the
// opener's lists stand in for the current book meanwhile.
struct RuleEditorLists {
    qint64 currentBookId = 1;
    std::optional<std::vector<db::AccountBook>> books;
    // The live categories of the effective book.
    std::optional<std::vector<db::RecordCategory>> categories;
    std::optional<std::vector<db::Asset>> accounts;
    std::vector<db::AssetBook> assetBooks;
    std::vector<db::RecordCategory> openerCategories;
    std::vector<db::Asset> openerAccounts;
};

// The rule's book when it has one and the books are not loaded, are empty
// or contain it; otherwise the current book.
qint64 ruleEffectiveBookId(const std::optional<auto_bill::AutoMapRule>& rule, const RuleEditorLists& lists);

// What the form means against the lists: the category choices of the type
// (visible ones), the funding accounts of the effective book, and the
// selections that are among them (else none).
struct RuleEffective {
    qint64 bookId = 1;
    std::vector<db::RecordCategory> categoryChoices;
    std::vector<db::Asset> accounts;
    std::optional<qint64> categoryId;
    std::optional<qint64> assetId;
    std::optional<qint64> toAssetId;
};
RuleEffective ruleEffective(const RuleEditorForm& form, const std::optional<auto_bill::AutoMapRule>& rule,
                            const RuleEditorLists& lists);

// What saving sends: the payload ["save-rule", row id or null, keyword as
// typed, the info's encoding] and the service's arguments.
struct RuleSaveCall {
    std::optional<qint64> ruleId;
    QString keyword; // as typed; the service trims and checks it
    auto_bill::AutoMapInfo info;
    nlohmann::ordered_json payload;
};

// The call for the form (the rule's raw map carried, so keys the editor
// does not edit survive), or "转出账户与转入账户不能相同" for a transfer
// between one account.
std::variant<RuleSaveCall, QString>
draftOf(const RuleEditorForm& form, const std::optional<auto_bill::AutoMapRule>& rule, const RuleEditorLists& lists);

} // namespace zm::capture
