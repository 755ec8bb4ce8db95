// The account list's header and group figures: totals of assets,
// liabilities and unbilled card instalments in the anchor currency, the
// masking rules for hidden amounts, and the list's display preferences
// (preference "asset_list_display_prefs").
#pragma once

#include "core/decimal.h"
#include "domain/ledger/account_codes.h"
#include "domain/ledger/rate_table.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace zm::account {

// One account as the overview needs it (copied from an asset row).
struct OverviewAccount {
    qint64 id = 0;
    qint64 type = 0;
    qint64 subType = -1;
    BigInt balanceMinor; // in the account's currency
    qint64 isEffectiveAsset = 1; // loan accounts store it inverted
    qint64 status = ledger::kAccountActive;
    std::optional<QString> currency; // blank: the anchor
    std::optional<QString> creditInfo; // credit_info JSON text
};

// Whether an account counts in the totals: open, and is_effective_asset 1
// (0 for a loan account).
bool isCountedInOverview(const OverviewAccount& account);

struct AssetOverview {
    BigInt assetSumMinor;
    BigInt liabilitySumMinor; // includes unbilled instalments
    BigInt uncreditedInstallmentSumMinor;
    QStringList missingRateCurrencies; // insertion order, no duplicates

    BigInt netAsset() const { return assetSumMinor - liabilitySumMinor; }
    bool operator==(const AssetOverview&) const = default;
};

// Totals in the rate table's anchor currency. Codes without a usable rate
// are listed in missingRateCurrencies and their amounts used unconverted.
// Never fails: unreadable credit info counts as no instalments.
AssetOverview computeAssetOverview(const std::vector<OverviewAccount>& accounts, const ledger::RateTable& rates);

// Unbilled instalment principal and interest of a credit_info text, in the
// account's currency: the sum of "b" + "i" over the objects of "inst", or
// the older single "installment" total. Lenient: anything unreadable is 0.
BigInt uncreditedInstallment(const std::optional<QString>& creditInfoText);

// Whether the header totals show "***": always with hideAssetMoney or
// hideOverviewHeader; otherwise when a counted account's amount is hidden.
bool shouldMaskAssetOverviewSummary(const std::vector<OverviewAccount>& accounts,
                                    const QSet<qint64>& hiddenAmountAssetIds, bool hideAssetMoney,
                                    bool hideOverviewHeader);

// Whether a group subtotal shows "***": with the hide-all flag, or when one
// of the group's accounts is hidden.
bool shouldMaskAssetGroupSubtotal(const QList<qint64>& accountIds, const QSet<qint64>& hiddenAmountAssetIds,
                                  bool hideAll);

// The net asset of a group (credit instalments count as liability).
BigInt computeAssetGroupSubtotalMinor(const std::vector<OverviewAccount>& accounts, const ledger::RateTable& rates);

// "***" when masked, else the plain decimal text of the open accounts'
// subtotal ("-1234.56", no grouping, no symbol).
QString formatAssetGroupSubtotal(const std::vector<OverviewAccount>& accounts, const QSet<qint64>& hiddenAmountAssetIds,
                                 bool hideAll, const ledger::RateTable& rates);

// The masked ids closed over shared credit limits: hidden accounts join, and
// a card masks every card it shares a limit with, in both directions. Cards
// with unreadable credit info are left out of the sharing.
QSet<qint64> propagateSharedCreditPoolMaskedAssetIds(const std::vector<OverviewAccount>& accounts,
                                                     const QSet<qint64>& maskedIds);

// The order of the three account groups: known keys in the given order
// (trimmed, first occurrence), then the missing ones in the default order.
QStringList normalizeAssetGroupOrder(const std::optional<QStringList>& items);

// Display preferences of the account list. Immutable; every field is
// normalised on construction.
class AssetListDisplayPrefs {
public:
    static const QStringList& groupKeys(); // "normal", "credit", "debts"

    AssetListDisplayPrefs();
    AssetListDisplayPrefs(const std::optional<QStringList>& groupOrder, const QStringList& collapsedGroups,
                          const QList<qint64>& hiddenAmountAssetIds, bool hideOverviewHeader,
                          bool collapseZeroBalanceAssets);

    // The default value: every failed read yields it.
    static const AssetListDisplayPrefs& defaults();

    // Lenient: blank text, non-JSON or a non-object gives the defaults;
    // wrongly typed fields fall back one by one.
    static AssetListDisplayPrefs parse(const std::optional<QString>& text);

    const QStringList& groupOrder() const { return m_groupOrder; }
    const QStringList& collapsedGroups() const { return m_collapsedGroups; } // first-seen order
    const QList<qint64>& hiddenAmountAssetIds() const { return m_hiddenIds; } // first-seen order
    QSet<qint64> hiddenAmountAssetIdSet() const;
    bool hideOverviewHeader() const { return m_hideOverviewHeader; }
    bool collapseZeroBalanceAssets() const { return m_collapseZeroBalanceAssets; }

    // The five keys in fixed order, both sets sorted ascending.
    Json toJson() const;
    // Compact JSON text of toJson.
    QString encode() const;

    struct Changes {
        std::optional<QStringList> groupOrder;
        std::optional<QStringList> collapsedGroups;
        std::optional<QList<qint64>> hiddenAmountAssetIds;
        std::optional<bool> hideOverviewHeader;
        std::optional<bool> collapseZeroBalanceAssets;
    };
    AssetListDisplayPrefs copyWith(const Changes& changes) const;

    bool isGroupCollapsed(const QString& key) const { return m_collapsedGroups.contains(key); }
    // Flips the id's membership; an id below 1 changes nothing.
    AssetListDisplayPrefs toggleAssetHidden(qint64 id) const;
    // Flips the group's membership; an unknown key changes nothing.
    AssetListDisplayPrefs toggleGroupCollapsed(const QString& key) const;
    bool hasCustomHiddenAmounts() const { return m_hideOverviewHeader || !m_hiddenIds.isEmpty(); }
    // A copy with the header shown and no hidden accounts.
    AssetListDisplayPrefs showAllAmounts() const;

    bool operator==(const AssetListDisplayPrefs& other) const;
    size_t hash() const;

private:
    QStringList m_groupOrder;
    QStringList m_collapsedGroups;
    QList<qint64> m_hiddenIds;
    bool m_hideOverviewHeader = false;
    bool m_collapseZeroBalanceAssets = false;
};

} // namespace zm::account
