// Which account amounts a screen shows as "***": every amount when the
// settings hide asset money, otherwise the amounts of the accounts the user
// hid one by one in the account list's display preferences. The one rule
// every screen masks by; a screen gets it from ScreenInputs::amountMask()
// and writes the text with ui::amountText (ui/kit/amount_text.h).
#pragma once

#include "domain/account/account_overview.h"

#include <QList>
#include <QSet>

namespace zm::account {

struct AmountMask {
    bool hideAll = false;
    QSet<qint64> hiddenAccountIds;

    // The mask of the settings' hide-all flag and the display preferences.
    static AmountMask of(bool hideAssetMoney, const AssetListDisplayPrefs& prefs);

    // Whether an amount of account `accountId` is masked. Ids below 1 name
    // no account: only hide-all masks them.
    bool hides(qint64 accountId) const;
    // Whether an amount that involves any of `accountIds` (its own accounts
    // and the ones it moved through before) is masked.
    bool hidesAny(const QList<qint64>& accountIds) const;

    friend bool operator==(const AmountMask&, const AmountMask&) = default;
};

} // namespace zm::account
