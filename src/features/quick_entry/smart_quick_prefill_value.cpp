/*
 * Flattens a prefill result into plain fields and rebuilds it, with a negative id or blank text
 * standing for an absent optional.
 */
#include "features/quick_entry/quick_entry_public.h"

#include "domain/entry/plain_amount.h"

namespace zm::quick_entry {

namespace {

// Any negative id means none, not just the -1 that of() writes; 0 remains an id.
std::optional<qint64> idOrNone(qint64 id) { return id < 0 ? std::nullopt : std::optional<qint64>(id); }

} // namespace

SmartQuickPrefillValue SmartQuickPrefillValue::of(const entry::SmartQuickPrefillResult& r)
{
    SmartQuickPrefillValue v;
    v.type = r.type();
    v.amount = r.amount().decimal();
    v.discount = r.hasDiscount() ? r.discount()->decimal() : QString();
    v.currency = r.currency().value_or(QString());
    v.categoryId = r.categoryId().value_or(-1);
    v.assetId = r.assetId().value_or(-1);
    v.toAssetId = r.toAssetId().value_or(-1);
    v.remark = r.remark();
    v.recordTime = r.recordTime();
    return v;
}

entry::SmartQuickPrefillResult SmartQuickPrefillValue::result() const
{
    entry::SmartQuickPrefillResult::Fields f;
    f.type = type;
    f.amount = entry::parsePlainAmount(amount);
    // Blank text, spaces included, leaves the discount unset and is never parsed.
    if (!discount.trimmed().isEmpty())
        f.discount = entry::parsePlainAmount(discount);
    // The trim only decides whether a currency is present; the text itself is passed on as it
    // stands.
    if (!currency.trimmed().isEmpty())
        f.currency = currency;
    f.categoryId = idOrNone(categoryId);
    f.assetId = idOrNone(assetId);
    f.toAssetId = idOrNone(toAssetId);
    f.remark = remark;
    f.recordTime = recordTime;
    return entry::SmartQuickPrefillResult(std::move(f));
}

} // namespace zm::quick_entry
