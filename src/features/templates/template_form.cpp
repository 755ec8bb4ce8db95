/*
 * Holds the template editor's rules as functions without state: everything they need comes in as
 * arguments. formOfTemplate turns a stored row into editable text and choices, and draftOf goes
 * the other way when saving. The rest decide what the fields offer or show, and keep a chosen
 * category or account visible even when it is no longer offered to others. Transfers take a
 * separate path in several places, since they have two accounts and neither a category nor a
 * currency of their own.
 */
#include "features/templates/template_form.h"

#include "domain/entry/template_rules.h"
#include "domain/ledger/account_codes.h"
#include "domain/ledger/rate_table.h"
#include "domain/ledger/ledger_entry.h"
#include "ui/kit/display_format.h"
#include "ui/kit/kit_rules.h"

#include <QSet>

#include <algorithm>

namespace zm::templates {

namespace {

bool isTransfer(int type) { return ledger::recordTypeOf(type) == ledger::RecordType::transfer; }

// Zero gives an empty field instead of a zero the user would have to delete.
QString amountTextOf(const BigInt& minor) { return minor > 0 ? ui::formatMinor(minor) : QString(); }

// The pointer refers into the caller's vector and holds only while that vector lives and is not
// changed.
const db::Asset* findAccount(const std::vector<db::Asset>& accounts, qint64 id)
{
    for (const db::Asset& a : accounts) {
        if (a.id == id)
            return &a;
    }
    return nullptr;
}

ui::OptionValue categoryOption(qint64 value, const QString& label, const QString& key)
{
    return ui::OptionValue{.value = value, .label = label, .subtitle = {}, .tileKey = key};
}

} // namespace

TemplateForm formOfTemplate(const db::RecordTemplate& row)
{
    const entry::TemplateExtra extra = entry::TemplateExtra::parse(row.exi);
    TemplateForm f;
    f.id = row.id;
    f.type = int(row.type);
    f.bookId = row.bookId;
    f.name = extra.name().value_or(QString());
    f.amount = amountTextOf(row.moneyMinor);
    f.fee = amountTextOf(row.feeMinor);
    f.remark = row.remark.value_or(QString());
    f.feeFromTarget = extra.feeFromTarget();
    f.sourceCurrency = extra.sourceCurrency();
    f.excludeBudget = row.excludeBudget;
    f.excludeExIn = row.excludeExIn;
    f.autoSave = row.autoSave;
    f.tagIds = entry::parseTemplateTagsCsv(row.tags);
    // The row's first account column has two meanings: the source of a transfer, or the single
    // account of other types. The second column is read for transfers only.
    if (isTransfer(f.type)) {
        f.fromAssetId = row.assetId;
        f.toAssetId = row.assetId2;
    } else {
        // Both a null and ledger::kNoCategory in the row mean no category, and the form knows just
        // the empty optional for that.
        if (row.recordCatId && *row.recordCatId != ledger::kNoCategory)
            f.categoryId = row.recordCatId;
        f.assetId = row.assetId;
    }
    return f;
}

// The form keeps the values of both modes while the user switches type; only those that fit the
// final type reach the draft. An expense turned into a transfer thus loses its category and
// currency here, and a fee typed for a transfer is not sent for an expense. The book is a separate
// argument because the form may have none.
TemplateDraft draftOf(const TemplateForm& form, qint64 bookId)
{
    const bool transfer = isTransfer(form.type);
    TemplateDraft d;
    d.type = form.type;
    d.money = entry::parseTemplateMoneyText(form.amount);
    if (transfer)
        d.fee = entry::parseTemplateMoneyText(form.fee);
    d.bookId = bookId;
    d.name = form.name;
    d.feeFromTarget = form.feeFromTarget;
    d.categoryId = transfer ? std::nullopt : form.categoryId;
    d.assetId = transfer ? form.fromAssetId : form.assetId;
    d.toAssetId = transfer ? form.toAssetId : ledger::kNoAccount;
    d.remark = form.remark;
    d.autoSave = form.autoSave;
    d.excludeBudget = form.excludeBudget;
    d.excludeExIn = form.excludeExIn;
    d.tagIds = form.tagIds;
    d.sourceCurrency = transfer ? std::nullopt : form.sourceCurrency;
    return d;
}

Json templateEditorPayload(std::optional<qint64> id, const TemplateDraft& draft)
{
    // The id comes first, null for a new template, so creating and editing with equal drafts give
    // different payloads: [null, ...] against [7, ...].
    Json out = Json::array({id ? Json(*id) : Json()});
    for (const Json& v : draft.payload())
        out.push_back(v);
    return out;
}

std::optional<qint64> shownTemplateBook(std::optional<qint64> bookId, const std::vector<db::AccountBook>& books,
                                        std::optional<qint64> currentBookId)
{
    // Without books there is nothing to show, and this also protects the front() call at the end.
    if (books.empty())
        return std::nullopt;
    // The form's book counts only if it is in the list. With books 1 and 2, a form book of 5 and
    // current book 2, the result is 2.
    if (bookId && std::any_of(books.cbegin(), books.cend(), [&](const db::AccountBook& b) { return b.id == *bookId; }))
        return bookId;
    if (currentBookId)
        return currentBookId;
    return books.front().id;
}

QList<ui::OptionValue> templateCategoryOptions(const std::vector<db::RecordCategory>& categories, int type,
                                               std::optional<qint64> chosenId)
{
    QList<ui::OptionValue> out{categoryOption(-1, QStringLiteral("不指定分类"), QStringLiteral("template_cat_none"))};
    // Besides cutting the list short, this guard comes before templateCategoryTypeFor, whose
    // optional result is dereferenced below without a check.
    if (!entry::isSupportedTemplateType(type) || isTransfer(type))
        return out;
    const std::optional<int> categoryType = entry::templateCategoryTypeFor(type);
    std::vector<ui::CategoryRow> rows;
    for (const db::RecordCategory& c : categories) {
        if (c.type != *categoryType)
            continue;
        rows.push_back(ui::CategoryRow{.id = c.id,
                                       .name = c.name,
                                       .iconKey = c.icon,
                                       .type = c.type,
                                       .parentId = c.parentCatId,
                                       .colorFill = c.colorFill.value_or(QString()),
                                       .isHide = c.isHide});
    }
    bool chosenShown = false;
    for (const ui::CategoryOption& o : ui::buildCategoryOptions(rows)) {
        out << categoryOption(o.value, o.label, QStringLiteral("template_cat_") + o.label);
        chosenShown = chosenShown || (chosenId && o.value == *chosenId);
    }
    // A chosen category that the built options left out is added at the end with a mark, so an old
    // template still shows its choice. One of another type, or one missing from the rows, is not
    // added, and the select then falls back to no category.
    if (chosenId && !chosenShown) {
        for (const db::RecordCategory& c : categories) {
            if (c.id == *chosenId && c.type == *categoryType) {
                const QString label = c.name + QStringLiteral(" (已隐藏)");
                out << categoryOption(c.id, label, QStringLiteral("template_cat_") + label);
                break;
            }
        }
    }
    return out;
}

// Settled and loan accounts are not offered for a new choice; pickerAssetsFor brings one back if
// the template already uses it.
std::vector<db::Asset> selectableTemplateAccounts(const std::vector<db::Asset>& all)
{
    std::vector<db::Asset> out;
    for (const db::Asset& a : all) {
        if (a.status != ledger::kAccountSettled && a.type != ledger::kLoanAccountType)
            out.push_back(a);
    }
    return out;
}

std::vector<db::Asset> pickerAssetsFor(const std::vector<db::Asset>& offered, const std::vector<db::Asset>& all,
                                       qint64 chosenId)
{
    // No choice, or a choice already on offer, needs no extra entry.
    if (chosenId == ledger::kNoAccount || findAccount(offered, chosenId))
        return offered;
    const db::Asset* chosen = findAccount(all, chosenId);
    if (!chosen)
        return offered;
    std::vector<db::Asset> out = offered;
    // A copy takes the mark, so the name in the caller's rows stays unchanged.
    db::Asset shown = *chosen;
    shown.name += QStringLiteral(" (已停用)");
    out.push_back(std::move(shown));
    return out;
}

QStringList sortedTemplateCurrencies(const std::vector<db::Currency>& currencies)
{
    QStringList codes;
    for (const db::Currency& c : currencies)
        codes << c.code;
    // CNY goes first and the rest by code: USD, CNY, EUR becomes CNY, EUR, USD. Two equal codes
    // compare as false both ways, which std::sort requires.
    std::sort(codes.begin(), codes.end(), [](const QString& a, const QString& b) {
        const bool aCny = a == QLatin1String("CNY");
        const bool bCny = b == QLatin1String("CNY");
        if (aCny != bCny)
            return aCny;
        return a < b;
    });
    return codes;
}

// The form's own currency wins, except for transfers, where it is ignored. Next comes the
// account's currency, the source account for a transfer, and CNY when there is no account, it is
// not found or its currency does not normalize.
QString shownTemplateCurrency(const TemplateForm& form, const std::vector<db::Asset>& accounts)
{
    const bool transfer = isTransfer(form.type);
    if (!transfer && form.sourceCurrency && !form.sourceCurrency->trimmed().isEmpty())
        return form.sourceCurrency->trimmed().toUpper();
    const qint64 id = transfer ? form.fromAssetId : form.assetId;
    const db::Asset* account = id == ledger::kNoAccount ? nullptr : findAccount(accounts, id);
    if (!account)
        return QStringLiteral("CNY");
    return ledger::normalizeCurrency(account->currency).value_or(QStringLiteral("CNY"));
}

// Keeps the incoming order and the first of several equal texts. Blank and repeated rows do not
// use up the limit: " tea", "tea", "", "bus" with a limit of 2 gives " tea" and "bus". The rows
// come back untrimmed.
std::vector<db::Remark> templateRemarkChips(const std::vector<db::Remark>& remarks, int limit)
{
    std::vector<db::Remark> out;
    QSet<QString> seen;
    for (const db::Remark& r : remarks) {
        if (int(out.size()) >= limit)
            break;
        const QString text = r.content.trimmed();
        if (text.isEmpty() || seen.contains(text))
            continue;
        seen.insert(text);
        out.push_back(r);
    }
    return out;
}

} // namespace zm::templates
