/*
 * Builds the ordered list of toolbar pills from one set of inputs, keeping no state between calls.
 * toolbarPills puts the account pill first unless the record is a transfer, then the date pill,
 * then walks the preference items in their given order and appends what optionalPill returns. An
 * optional pill mostly shows when its item is enabled or the record already holds such a value, so
 * switching an item off does not hide data in use. The record type can still rule a pill out.
 */
#include "features/record_editor/screen/toolbar_pills.h"

#include "core/dropped.h"
#include "core/failure.h"
#include "domain/ledger/ledger_entry.h"
#include "features/record_editor/editor_rules.h"
#include "features/record_editor/screen/editor_screen_rules.h"

namespace zm::editor {

namespace {

QString tagsLabel(const QStringList& names)
{
    if (names.isEmpty())
        return QStringLiteral("标签");
    if (names.size() == 1)
        return names.front();
    // The first name stands for the list and the rest are counted, so three tags read as the first
    // name followed by " +2".
    return names.front() + QStringLiteral(" +") + QString::number(names.size() - 1);
}

// "优惠 " + symbol + the discount as decimal text (as typed when it does not
// parse), or "优惠" without a discount.
QString discountLabel(const QString& text, const QString& symbol)
{
    const QString trimmed = text.trimmed();
    // Text of spaces alone counts as no discount, the same test optionalPill uses for hasDiscount.
    if (trimmed.isEmpty())
        return QStringLiteral("优惠");
    QString shown = trimmed;
    try {
        shown = parseAmount(trimmed).decimal();
    } catch (const Failure&) {
        // The Failure ends here: shown still holds the trimmed text, so an amount that does not
        // parse cannot cost the caller the whole toolbar.
        countDropped(DropReason::unparsedInput);
    }
    return QStringLiteral("优惠 ") + symbol + shown;
}

// The optional pill of one preference item, or none when it is not shown.
std::optional<ToolbarPill> optionalPill(const ToolbarPillInputs& in, const entry::DiyToolbarItem& item)
{
    const bool transfer = ledger::recordTypeOf(in.type) == ledger::RecordType::transfer;
    switch (item.action) {
    case entry::DiyToolbarAction::tags:
        // The ids decide, not the names, so a record with tag ids whose names are not available
        // still gets the pill, under the plain label.
        if (!item.enabled && !in.hasTagIds)
            return std::nullopt;
        return ToolbarPill{QStringLiteral("editor-tags-pill"), tagsLabel(in.chosenTagNames),
                           QStringLiteral("sell_rounded"), in.hasTagIds};
    case entry::DiyToolbarAction::images:
        // Only attached images keep a disabled item's pill. showImages affects the pill's last
        // field, not whether it appears.
        if (!item.enabled && in.imageCount == 0)
            return std::nullopt;
        return ToolbarPill{QStringLiteral("editor-images-pill"),
                           in.imageCount == 0 ? QStringLiteral("图片") : QStringLiteral("图片(%1)").arg(in.imageCount),
                           QStringLiteral("photo_camera_rounded"), in.showImages || in.imageCount > 0};
    case entry::DiyToolbarAction::discount: {
        const bool hasDiscount = !in.discountText.trimmed().isEmpty();
        // The type check comes first, so for reimbursable and advance records even an entered
        // discount does not bring the pill up.
        const bool typeAllows = ledger::recordTypeOf(in.type) == ledger::RecordType::expense
            || ledger::recordTypeOf(in.type) == ledger::RecordType::income || transfer;
        if (!typeAllows || (!item.enabled && !hasDiscount))
            return std::nullopt;
        return ToolbarPill{QStringLiteral("editor-discount-pill"),
                           discountLabel(in.discountText, in.amountCurrencySymbol),
                           QStringLiteral("local_offer_rounded"), hasDiscount};
    }
    case entry::DiyToolbarAction::location:
        // Whether the optional holds a label decides, not what the label says.
        if (!item.enabled && !in.locationLabel)
            return std::nullopt;
        return ToolbarPill{QStringLiteral("record-location-tile"), in.locationLabel.value_or(QStringLiteral("地点")),
                           QStringLiteral("place_rounded"), in.locationLabel.has_value()};
    case entry::DiyToolbarAction::excludeBudget:
        // A transfer has no such pill even with the flag set. For other types a set flag keeps the
        // pill in sight while the item is off.
        if (transfer || (!item.enabled && !in.excludeBudget))
            return std::nullopt;
        return ToolbarPill{QStringLiteral("editor-exclude-budget-pill"), QStringLiteral("不计预算"),
                           in.excludeBudget ? QStringLiteral("do_not_disturb_on_rounded")
                                            : QStringLiteral("pie_chart_rounded"),
                           in.excludeBudget};
    case entry::DiyToolbarAction::excludeExIn:
        // Follows the same rule as the budget pill, with its own flag.
        if (transfer || (!item.enabled && !in.excludeExIn))
            return std::nullopt;
        return ToolbarPill{QStringLiteral("editor-exclude-exin-pill"), QStringLiteral("不计收支"),
                           in.excludeExIn ? QStringLiteral("visibility_off_rounded")
                                          : QStringLiteral("bar_chart_rounded"),
                           in.excludeExIn};
    case entry::DiyToolbarAction::currency: {
        const bool foreign = in.amountCurrency != in.accountCurrency;
        // An enabled item needs at least two currencies to choose from, but a foreign amount shows
        // regardless. With an account in CNY and an amount in USD, the pill reads "USD" even if
        // the item is off; with both in CNY and a currencyCount of 1 it stays out.
        if (transfer || !((item.enabled && in.currencyCount > 1) || foreign))
            return std::nullopt;
        return ToolbarPill{QStringLiteral("editor-currency-pill"), in.amountCurrency,
                           QStringLiteral("currency_exchange_rounded"), foreign};
    }
    // These actions give no pill. They are listed without a default label so that a compiler with
    // switch warnings on can point out a newly added action.
    case entry::DiyToolbarAction::templates:
    case entry::DiyToolbarAction::frequentRemarks:
    case entry::DiyToolbarAction::keypadMultiplyDivide:
    case entry::DiyToolbarAction::autoSelectFirstCategory: return std::nullopt;
    }
    // Reached only by a value outside the listed actions, which then adds no pill.
    return std::nullopt;
}

} // namespace

std::vector<ToolbarPill> toolbarPills(const ToolbarPillInputs& in)
{
    std::vector<ToolbarPill> pills;
    // The last field is true only when an account is chosen; without one the pill stays, with the
    // fallback label.
    if (ledger::recordTypeOf(in.type) != ledger::RecordType::transfer)
        pills.push_back(ToolbarPill{QStringLiteral("asset"), in.accountName.value_or(QStringLiteral("不选账户")),
                                    QStringLiteral("account_balance_wallet_rounded"), in.accountName.has_value()});
    pills.push_back(ToolbarPill{QStringLiteral("editor-date-pill"), datePillLabel(in.recordTime, in.now),
                                QStringLiteral("schedule_rounded"), false});
    // The order of the items is the order of the pills, and an item without a pill leaves no gap.
    for (const entry::DiyToolbarItem& item : in.items) {
        if (std::optional<ToolbarPill> pill = optionalPill(in, item))
            pills.push_back(std::move(*pill));
    }
    return pills;
}

} // namespace zm::editor
