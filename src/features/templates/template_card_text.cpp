/*
 * Turns one stored template and the lookup maps into the strings of its card, keeping no state
 * between calls. The side data and the category with its parent are resolved first; title,
 * summary, detail, amount, colour and icons are then put together from them. An id that no longer
 * resolves does not fail: it yields a placeholder text, the next choice in line, or nothing.
 */
#include "features/templates/template_card_text.h"

#include "domain/entry/template_rules.h"
#include "domain/ledger/account_codes.h"
#include "domain/ledger/ledger_entry.h"
#include "ui/kit/display_format.h"

#include <QStringList>

namespace zm::templates {

namespace {

// The side data, empty when the column does not read as a JSON object.
entry::TemplateExtra extraOrEmpty(const std::optional<QString>& exi)
{
    // Unreadable side data costs the card only its own name and source currency; the fallbacks for
    // a template without them apply.
    try {
        return entry::TemplateExtra::parse(exi);
    } catch (const Failure&) {
        return entry::TemplateExtra();
    }
}

// Keeps two gaps apart: no account chosen gives `none`, an id the map lacks gives `gone`.
QString transferSide(const TemplateCardMaps& maps, qint64 assetId, const QString& none, const QString& gone)
{
    if (assetId == ledger::kNoAccount)
        return none;
    const auto it = maps.accounts.constFind(assetId);
    return it == maps.accounts.constEnd() ? gone : it->name;
}

} // namespace

TemplateCardText templateCardText(const db::RecordTemplate& t, const TemplateCardMaps& maps)
{
    const entry::TemplateExtra extra = extraOrEmpty(t.exi);
    const std::optional<QString> name = extra.name();
    const QString remark = t.remark.value_or(QString()).trimmed();
    const int type = int(t.type);
    const QString typeLabel = entry::templateTypeLabel(type);

    const db::RecordCategory* category = nullptr;
    const db::RecordCategory* parent = nullptr;
    if (t.recordCatId) {
        if (auto it = maps.categories.constFind(*t.recordCatId); it != maps.categories.constEnd())
            category = &*it;
    }
    // -1 marks a category without a parent.
    if (category && category->parentCatId != -1) {
        if (auto it = maps.categories.constFind(category->parentCatId); it != maps.categories.constEnd())
            parent = &*it;
    }

    // The first one present wins: name, remark, category, type label. A remark used as the title
    // is not repeated in the detail, which takes it only when a name stands above it.
    TemplateCardText out;
    if (name)
        out.title = *name;
    else if (!remark.isEmpty())
        out.title = remark;
    else if (category)
        out.title = category->name;
    else
        out.title = typeLabel;

    QStringList summary{typeLabel};
    const auto book = maps.books.constFind(t.bookId);
    summary << (book == maps.books.constEnd() ? QStringLiteral("已删账本") : book->name);
    if (ledger::recordTypeOf(type) == ledger::RecordType::transfer) {
        summary << transferSide(maps, t.assetId, QStringLiteral("未选转出户"), QStringLiteral("已删转出户"))
                + QStringLiteral(" → ")
                + transferSide(maps, t.assetId2, QStringLiteral("未选转入户"), QStringLiteral("已删转入户"));
        if (t.feeMinor > 0)
            summary << QStringLiteral("手续费 ¥") + ui::formatMinor(t.feeMinor);
    } else {
        // A template without a category adds nothing here; a missing or hidden one is called
        // invalid, though the title may still use a hidden category's name.
        if (t.recordCatId && *t.recordCatId != ledger::kNoCategory)
            summary << (category && !category->isHide ? category->name : QStringLiteral("分类已失效"));
        if (t.assetId != ledger::kNoAccount) {
            const auto account = maps.accounts.constFind(t.assetId);
            // The end test has to come first, as it guards the dereference after it.
            summary << (account == maps.accounts.constEnd() || account->status == ledger::kAccountSettled
                            ? QStringLiteral("账户已失效")
                            : account->name);
        }
    }
    out.summary = summary.join(QStringLiteral(" · "));

    QStringList detail;
    if (name && !remark.isEmpty())
        detail << QStringLiteral("备注：") + remark;
    // Unknown and hidden tags are left out without a placeholder.
    for (const QString& id : entry::parseTemplateTagsCsv(t.tags)) {
        const auto tag = maps.tags.constFind(id);
        if (tag != maps.tags.constEnd() && !tag->hidden)
            detail << QStringLiteral("#") + tag->name;
    }
    if (t.excludeExIn)
        detail << QStringLiteral("不计收支");
    if (t.excludeBudget)
        detail << QStringLiteral("不计预算");
    out.detail = detail.join(QStringLiteral(" · "));

    out.amount =
        extra.sourceCurrency().value_or(QStringLiteral("¥")) + QLatin1Char(' ') + ui::formatMinor(t.moneyMinor);
    if (category) {
        out.categoryName = category->name;
        out.categoryIcon = category->icon;
        // A colour of blanks counts as none and falls back to the parent's; without a parent the
        // colour is empty.
        const QString own = category->colorFill.value_or(QString()).trimmed();
        out.color = !own.isEmpty() ? own : (parent ? parent->colorFill.value_or(QString()) : QString());
    }
    if (parent)
        out.parentIcon = parent->icon;
    return out;
}

} // namespace zm::templates
