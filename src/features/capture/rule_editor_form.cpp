/*
 * Turns a stored keyword rule into card texts and editor fields, and the fields back into a save
 * call. ruleEffective is the centre of the editor half: it settles the book first, picks the lists
 * that fit it, then drops selections those lists do not contain. draftOf builds on that result, so
 * the category and account ids it saves are the effective ones and not the raw ids in the form.
 * The functions work from their arguments and keep no state between calls.
 */
#include "features/capture/rule_editor_form.h"

#include "core/json_text.h"
#include "features/capture/auto_bill_cards.h"
#include "features/capture/confirm_draft_form.h"

#include <QStringList>

#include <algorithm>

namespace zm::capture {

namespace {

QString nameOr(const QHash<qint64, QString>& names, qint64 id)
{
    const auto it = names.constFind(id);
    return it == names.constEnd() ? QStringLiteral("#") + QString::number(id) : *it;
}

// An id missing from the rows becomes none and is not swapped for another row, so an empty list
// clears the selection.
template <typename Row>
std::optional<qint64> amongRows(std::optional<qint64> id, const std::vector<Row>& rows)
{
    if (!id)
        return std::nullopt;
    const bool found = std::any_of(rows.begin(), rows.end(), [&](const Row& r) { return r.id == *id; });
    return found ? id : std::nullopt;
}

} // namespace

bool isRuleComplete(const auto_bill::AutoMapInfo& info)
{
    // The type is optional, and an unset one does not equal 2, so it falls through to the category
    // and account check.
    if (info.recordType() == 2)
        return info.mapAssetId() && info.toAssetId() && *info.mapAssetId() != *info.toAssetId();
    return info.mapCategoryId() && info.mapAssetId();
}

RuleBadge ruleBadge(const auto_bill::AutoMapInfo& info)
{
    if (!info.allowAutoConfirm())
        return {QStringLiteral("仅预填"), false};
    if (isRuleComplete(info))
        return {QStringLiteral("自动入账"), true};
    return {QStringLiteral("待补全目标"), false};
}

QString ruleTypeName(int code) { return recordTypeName(code).value_or(QStringLiteral("支出")); }

QString ruleDetailLine(const auto_bill::AutoMapInfo& info, const RuleNames& names)
{
    QStringList parts;
    // Unlike accounts and categories, a book without a known name is left out rather than shown as
    // "#" and its id.
    if (const std::optional<qint64> book = info.bookId(); book && *book != names.currentBookId) {
        if (const auto it = names.books.constFind(*book); it != names.books.constEnd())
            parts << QStringLiteral("账本：") + *it;
    }
    // This tests whether a type is set, not its value, so type 0 still gets its part.
    if (info.recordType())
        parts << QStringLiteral("类型：") + ruleTypeName(*info.recordType());
    if (info.recordType() == 2) {
        if (info.mapAssetId())
            parts << QStringLiteral("转出：") + nameOr(names.accounts, *info.mapAssetId());
        if (info.toAssetId())
            parts << QStringLiteral("转入：") + nameOr(names.accounts, *info.toAssetId());
    } else {
        if (info.mapCategoryId())
            parts << QStringLiteral("分类：") + nameOr(names.categories, *info.mapCategoryId());
        if (info.mapAssetId())
            parts << QStringLiteral("账户：") + nameOr(names.accounts, *info.mapAssetId());
    }
    // Trimming only decides whether the remark counts as blank; the text is shown as stored.
    if (info.remark() && !info.remark()->trimmed().isEmpty())
        parts << QStringLiteral("备注：") + *info.remark();
    return parts.join(QStringLiteral(" · "));
}

RuleEditorForm RuleEditorForm::of(const std::optional<auto_bill::AutoMapRule>& rule)
{
    RuleEditorForm f;
    if (!rule)
        return f;
    const auto_bill::AutoMapInfo& info = rule->info;
    f.keywordText = rule->keyword;
    f.remarkText = info.remark().value_or(QString());
    // An unset type also opens as 0. Since draftOf writes the form's type, saving such a rule
    // stores 0 from then on.
    const int type = info.recordType().value_or(0);
    f.recordType = ledger::isBasicRecordType(ledger::recordTypeOf(type)) ? type : 0;
    f.categoryId = info.mapCategoryId();
    f.assetId = info.mapAssetId();
    f.toAssetId = info.toAssetId();
    f.allowAutoConfirm = info.allowAutoConfirm();
    return f;
}

qint64 ruleEffectiveBookId(const std::optional<auto_bill::AutoMapRule>& rule, const RuleEditorLists& lists)
{
    const std::optional<qint64> book = rule ? rule->info.bookId() : std::nullopt;
    if (!book)
        return lists.currentBookId;
    // Without a loaded, filled list there is no telling that the book is gone, so the rule keeps
    // its own. Once books 1 and 2 are loaded, a rule of book 3 with current book 1 gives 1.
    if (!lists.books || lists.books->empty())
        return *book;
    const bool known =
        std::any_of(lists.books->begin(), lists.books->end(), [&](const db::AccountBook& b) { return b.id == *book; });
    return known ? *book : lists.currentBookId;
}

RuleEffective ruleEffective(const RuleEditorForm& form, const std::optional<auto_bill::AutoMapRule>& rule,
                            const RuleEditorLists& lists)
{
    RuleEffective e;
    e.bookId = ruleEffectiveBookId(rule, lists);
    const bool current = e.bookId == lists.currentBookId;
    // A loaded list wins even when it is empty. The opener's lists describe the current book only,
    // so a rule of another book has no choices until its own categories arrive; borrowing the
    // opener's would offer categories of the wrong book.
    const std::vector<db::RecordCategory> categories =
        lists.categories ? *lists.categories : (current ? lists.openerCategories : std::vector<db::RecordCategory>());
    e.categoryChoices = categoryChoices(categories, form.recordType);
    ConfirmDraftLists funding;
    funding.accounts = lists.accounts ? *lists.accounts : (current ? lists.openerAccounts : std::vector<db::Asset>());
    funding.assetBooks = lists.assetBooks;
    e.accounts = fundingAccounts(funding, e.bookId);
    // The check runs against the choices of the chosen type, so a category that does not fit
    // counts as none here. The form still holds it, and going back to the earlier type can bring
    // it back.
    e.categoryId = amongRows(form.categoryId, e.categoryChoices);
    e.assetId = amongRows(form.assetId, e.accounts);
    e.toAssetId = amongRows(form.toAssetId, e.accounts);
    return e;
}

std::variant<RuleSaveCall, QString>
draftOf(const RuleEditorForm& form, const std::optional<auto_bill::AutoMapRule>& rule, const RuleEditorLists& lists)
{
    const RuleEffective e = ruleEffective(form, rule, lists);
    const bool transfer = ledger::recordTypeOf(form.recordType) == ledger::RecordType::transfer;
    // Only two present and equal accounts are refused: 5 to 5 gives the message, while 5 to none
    // is saved as an incomplete rule, which isRuleComplete then reports.
    if (transfer && e.assetId && e.toAssetId && *e.assetId == *e.toAssetId)
        return QStringLiteral("转出账户与转入账户不能相同");
    const QString remark = form.remarkText.trimmed();
    RuleSaveCall call;
    call.ruleId = rule ? std::optional<qint64>(rule->id) : std::nullopt;
    call.keyword = form.keywordText;
    // The effective book is written, so a rule whose book is no longer listed moves to the current
    // one. A transfer drops the category and other types drop the receiving account, even if the
    // form still holds them from an earlier type. A new rule starts from an empty raw object.
    call.info = auto_bill::AutoMapInfo(
        e.assetId, transfer ? std::nullopt : e.categoryId, e.bookId, form.recordType,
        transfer ? e.toAssetId : std::nullopt, remark.isEmpty() ? std::nullopt : std::optional<QString>(remark),
        form.allowAutoConfirm, rule ? rule->info.raw() : nlohmann::ordered_json::object());
    // A new rule puts null in the id's place, so the payload has four elements either way. The
    // keyword goes in untrimmed, so "a" and "a " make different payloads.
    call.payload = nlohmann::ordered_json::array(
        {"save-rule", call.ruleId ? nlohmann::ordered_json(*call.ruleId) : nlohmann::ordered_json(nullptr),
         jsontext::toStd(call.keyword), jsontext::toStd(call.info.encode())});
    return call;
}

} // namespace zm::capture
