/*
 * Combines the hide-all flag with the individually hidden accounts and answers whether one
 * account, or any in a list, is masked.
 */
#include "domain/account/amount_mask.h"

#include <algorithm>

namespace zm::account {

AmountMask AmountMask::of(bool hideAssetMoney, const AssetListDisplayPrefs& prefs)
{
    return AmountMask{hideAssetMoney, prefs.hiddenAmountAssetIdSet()};
}

bool AmountMask::hides(qint64 accountId) const
{
    return hideAll || (accountId > 0 && hiddenAccountIds.contains(accountId));
}

bool AmountMask::hidesAny(const QList<qint64>& accountIds) const
{
    // Also covers an empty list, for which any_of yields false.
    if (hideAll)
        return true;
    return std::any_of(accountIds.begin(), accountIds.end(), [this](qint64 id) { return hides(id); });
}

} // namespace zm::account
