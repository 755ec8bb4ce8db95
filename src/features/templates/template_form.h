// The template editor's form as a value and its pure rules: a stored
// template turned into the form, the draft a save sends (the amounts parsed
// as the editor's texts), the payload that decides its command id, and what
// the form shows at each redraw: the book shown, the category choices (a
// category hidden since stays with " (已隐藏)"), the account choices (a
// settled or loan account chosen earlier stays with " (已停用)"), the
// currencies ("CNY" first) and the currency the amount is typed in, and the
// frequent-remark chips under the remark field.
#pragma once

#include "data/template/template_remark_service.h"
#include "ui/kit/option_value.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace zm::templates {

// Everything the editor holds, the texts as typed.
struct TemplateForm {
    std::optional<qint64> id; // none for a new template
    int type = 0;
    std::optional<qint64> bookId;
    QString name, amount, fee, remark;
    std::optional<qint64> categoryId; // every type but transfers
    qint64 assetId = -1; // every type but transfers
    qint64 fromAssetId = -1, toAssetId = -1; // transfers
    std::optional<QString> sourceCurrency;
    bool feeFromTarget = false, excludeBudget = false, excludeExIn = false, autoSave = false;
    QStringList tagIds;

    friend bool operator==(const TemplateForm&, const TemplateForm&) = default;
};

// The form of a stored template (type, book, texts, accounts, flags, tags).
// Throws the side column's corruptData failure.
TemplateForm formOfTemplate(const db::RecordTemplate& row);

// The draft a save of `form` sends, in the book `bookId`: the amount (and,
// for a transfer, the fee) parsed with parseTemplateMoneyText, so an empty
// amount is zero; no category and no source currency for a transfer, whose
// accounts are the outgoing and the incoming one. Throws the parse failures.
TemplateDraft draftOf(const TemplateForm& form, qint64 bookId);
// [the edited id or null] followed by the draft's fifteen payload values.
Json templateEditorPayload(std::optional<qint64> id, const TemplateDraft& draft);

// The book the form shows: `bookId` when it is among `books`, else the
// current book, else the first book; none without books.
std::optional<qint64> shownTemplateBook(std::optional<qint64> bookId, const std::vector<db::AccountBook>& books,
                                        std::optional<qint64> currentBookId);

// The category choices of `type` among the book's `categories`: "不指定分类"
// (value -1, key "template_cat_none"), then the visible categories of the
// type's category type, each parent followed by its children (keys
// "template_cat_" + label); a chosen category that is hidden but of the
// right type is appended as its name + " (已隐藏)". Only "不指定分类" for a
// type outside the six.
QList<ui::OptionValue> templateCategoryOptions(const std::vector<db::RecordCategory>& categories, int type,
                                               std::optional<qint64> chosenId);

// The accounts a picker offers: every account but the settled and the loan
// ones (hidden ones stay).
std::vector<db::Asset> selectableTemplateAccounts(const std::vector<db::Asset>& all);
// `offered` as it is, or with the chosen account appended as its name +
// " (已停用)" when `offered` lacks it and `all` holds it.
std::vector<db::Asset> pickerAssetsFor(const std::vector<db::Asset>& offered, const std::vector<db::Asset>& all,
                                       qint64 chosenId);

// The currency codes "CNY" first, the others in ascending order.
QStringList sortedTemplateCurrencies(const std::vector<db::Currency>& currencies);
// The amount's currency: the relevant account's currency ("CNY" without an
// account or with a blank one), replaced by a set source currency for types
// other than transfers.
QString shownTemplateCurrency(const TemplateForm& form, const std::vector<db::Asset>& accounts);

// The frequent-remark chips: in the given order, the first remark of each
// trimmed text, blank texts skipped, at most `limit`.
std::vector<db::Remark> templateRemarkChips(const std::vector<db::Remark>& remarks, int limit = 12);

} // namespace zm::templates
